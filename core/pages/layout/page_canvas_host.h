// PageCanvasHost: what a page's canvas objects ask of the page. Sizes come
// from the element's width and height attributes; a repaint asks the page's
// document view to redraw the element's box while the element is in the
// page's tree and has one; a canvas paints its bitmap through the view's
// translation and scale. Owned by its page, outliving its canvases' use of it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/canvas/canvas_element_host.h"

class Canvas;
class PageDocument;

class PageCanvasHost final : public CanvasElementHost, public CanvasView {
 public:
  explicit PageCanvasHost(PageDocument* page) noexcept : page_(page) {}

  int32_t GetSizeAttribute(MarkupNode* element, bool width) override;
  void RepaintElement(MarkupNode* element) override;
  void DrawBitmapScaled(PortBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) override;

  // The canvas object the element keeps; null without one.
  static Canvas* CanvasOf(const MarkupNode* element) noexcept;
  // The "Enable Canvas" display preference for the page's host.
  bool IsCanvasEnabled() const noexcept;

 private:
  PageDocument* page_;
};
