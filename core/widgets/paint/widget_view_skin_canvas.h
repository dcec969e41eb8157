// WidgetViewSkinCanvas: draws skin elements into the document view a
// widget paints into: fills through the view, images through the view's
// painter at the view's translation, scaled as the view is. Also the dotted focus rectangle both
// painters draw.
//
// Core thread only.
#pragma once

#include "core/port/pixel_rect.h"
#include "core/widgets/skin/skin_canvas.h"

class WidgetView;

class WidgetViewSkinCanvas : public SkinCanvas {
 public:
  // At a scale other than 100 % the element is drawn scaled with the view,
  // or, unscaled, at its own pixel sizes into a rectangle the caller gave
  // in the painter's pixels (a push button's face stays crisp that way).
  explicit WidgetViewSkinCanvas(WidgetView* view, bool unscaled = false) noexcept;

  void FillRect(int32_t color, const PixelRect& rect) override;
  void DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination, int32_t effect,
                       int32_t value) override;
  void DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value) override;
  void DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x, int32_t phase_y, int32_t effect,
                      int32_t value) override;

 private:
  PixelRect ToPainter(const PixelRect& rect) const;
  WidgetView* view_;
  bool scaled_ = false;
  bool unscaled_ = false;
};

// Inverts every other pixel of the rectangle's edges, starting one pixel
// in from each corner.
void DrawDottedFocusRect(WidgetView* view, const PixelRect& rect);
