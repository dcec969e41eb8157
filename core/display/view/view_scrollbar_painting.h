// ViewScrollbarPainting: the widget view through which a document view
// outside the view tree paints the root widget of its own, and so the
// scroll bars under it. The bars live in view pixels, outside the
// document's scale and scroll position, so this view draws straight onto
// the painter it is given (or the document view's) with the translation
// the bars paint at.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/widgets/host/widget_view.h"

class DocumentView;

class ViewScrollbarPainting final : public WidgetView {
 public:
  explicit ViewScrollbarPainting(DocumentView* view) : view_(view) {}

  // View pixels: the bars' document positions are their rectangles' origins.
  void InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height,
                         int32_t deferrable) override;
  void GetTranslation(int32_t* x, int32_t* y) override {
    *x = tx_;
    *y = ty_;
  }
  void SetTranslation(int32_t x, int32_t y) override {
    tx_ = x;
    ty_ = y;
  }
  PortPainter* GetPainter() override;
  void SetPainter(PortPainter* painter) override { own_painter_ = painter; }
  void BeginClipping(const PixelRect& rect) override;
  void EndClipping() override;
  void SetColor(uint32_t color) override;
  void FillRect(const PixelRect& rect) override;
  void SetFont(int32_t, int32_t, int32_t, int32_t) override {}
  int32_t GetScalePercent() override { return 100; }
  int32_t ScaleToDoc(int32_t value) override { return value; }
  void ScaleRectToDoc(PixelRect* out, const PixelRect& rect) override { *out = rect; }
  void ScaleRectToScreen(PixelRect* out, const PixelRect& rect) override { *out = rect; }
  void GetViewPosition(int32_t* x, int32_t* y) override {
    *x = 0;
    *y = 0;
  }
  // The control host's node, once the host has one.
  WidgetViewNode* GetViewNode() override { return node_; }
  void SetViewNode(WidgetViewNode* node) { node_ = node; }
  WidgetWindowSide* GetWindowSide() override { return nullptr; }
  void OnWidgetTookPointer(UiControl*) override {}
  void GetPointerPosition(int32_t* x, int32_t* y) override;
  int32_t BeginPan(int32_t, int32_t, int32_t) override { return 0; }
  int32_t ContinuePan(int32_t, int32_t, InputTarget*) override { return 0; }
  int32_t EndPan(int32_t, int32_t) override { return 0; }
  void BeginPaintThrough(PortPainter* painter) override { own_painter_ = painter; }
  void EndPaintThrough() override { own_painter_ = nullptr; }

 private:
  DocumentView* view_;
  WidgetViewNode* node_ = nullptr;
  PortPainter* own_painter_ = nullptr;
  int32_t tx_ = 0;
  int32_t ty_ = 0;
  // Clips that could not be pushed; their ends pop nothing.
  int32_t failed_clips_ = 0;
  int32_t pushed_clips_ = 0;
};
