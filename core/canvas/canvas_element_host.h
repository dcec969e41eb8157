// CanvasElementHost and CanvasView: what a canvas needs from the layers
// above it. The host reads the element's size attributes and asks the
// document's view to repaint the element's box (when the element is in the
// document's tree and has one); the view draws a bitmap stretched into a box
// given in document coordinates. The composition fills both. Core thread only.
#pragma once

#include <cstdint>

class MarkupNode;
class PortBitmap;

class CanvasElementHost {
 public:
  virtual ~CanvasElementHost() = default;
  // The width or height attribute as a number; 0 or less when missing.
  virtual int32_t GetSizeAttribute(MarkupNode* element, bool width) = 0;
  virtual void RepaintElement(MarkupNode* element) = 0;
};

class CanvasView {
 public:
  virtual ~CanvasView() = default;
  // The whole bitmap into (x, y, width, height) of the document, through the
  // view's translation and scale.
  virtual void DrawBitmapScaled(PortBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
};
