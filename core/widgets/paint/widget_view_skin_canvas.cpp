/*
 * Turns the rectangles a skin element is drawn with into painter pixels and passes the drawing on.
 * Images go through a short-lived PainterSkinCanvas over the view's painter, while fills go
 * through the view unless the canvas is unscaled. The two flags set at construction choose between
 * these paths, and the focus rectangle at the end uses neither.
 */
#include "core/widgets/paint/widget_view_skin_canvas.h"

#include "core/graphics/raster/port_painter.h"
#include "core/port/port_bitmap.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/skin/painter_skin_canvas.h"

// At 100 %, at a scale of 0 or less, or without a view both flags stay false; otherwise exactly
// one is set.
WidgetViewSkinCanvas::WidgetViewSkinCanvas(WidgetView* view, bool unscaled) noexcept : view_(view) {
  const int32_t scale = view != nullptr ? view->GetScalePercent() : 100;
  if (scale > 0 && scale != 100) {
    unscaled_ = unscaled;
    scaled_ = !unscaled;
  }
}

PixelRect WidgetViewSkinCanvas::ToPainter(const PixelRect& rect) const {
  int32_t tx = 0, ty = 0;
  view_->GetTranslation(&tx, &ty);
  PixelRect at = rect;
  if (scaled_) view_->ScaleRectToScreen(&at, rect);
  // The translation is added after scaling, so it is not itself scaled.
  return PixelRect{at.x + tx, at.y + ty, at.width, at.height};
}

void WidgetViewSkinCanvas::FillRect(int32_t color, const PixelRect& rect) {
  if (unscaled_) {
    // The view would scale the fill; the painter takes it as it is.
    PortPainter* painter = view_->GetPainter();
    if (painter == nullptr) return;
    // The lowest byte is passed first: 0x336699 gives 0x99, 0x66, 0x33. The top byte is dropped
    // here as in the view's path below.
    const uint32_t c = static_cast<uint32_t>(color);
    painter->SetColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 0xFF);
    painter->FillRect(ToPainter(rect));
    return;
  }
  view_->SetColor(static_cast<uint32_t>(color) & 0xFFFFFF);
  view_->FillRect(rect);
}

void WidgetViewSkinCanvas::DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination,
                                           int32_t effect, int32_t value) {
  PainterSkinCanvas canvas(view_->GetPainter());
  canvas.DrawImageScaled(image, source, ToPainter(destination), effect, value);
}

void WidgetViewSkinCanvas::DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value) {
  PainterSkinCanvas canvas(view_->GetPainter());
  if (scaled_ && image != nullptr) {
    // A plain draw carries no target size, so the whole image is stretched to its own size scaled
    // with the view. A null image has no size to read and takes the plain call.
    const PixelRect whole{0, 0, image->GetWidth(), image->GetHeight()};
    canvas.DrawImageScaled(image, whole, ToPainter(PixelRect{x, y, whole.width, whole.height}), effect, value);
    return;
  }
  const PixelRect at = ToPainter(PixelRect{x, y, 0, 0});
  canvas.DrawImage(image, at.x, at.y, effect, value);
}

void WidgetViewSkinCanvas::DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x,
                                          int32_t phase_y, int32_t effect, int32_t value) {
  PainterSkinCanvas canvas(view_->GetPainter());
  // Only the strip is converted; the phases are passed on unchanged.
  canvas.DrawImageTiled(image, ToPainter(strip), phase_x, phase_y, effect, value);
}

void DrawDottedFocusRect(WidgetView* view, const PixelRect& rect) {
  PortPainter* painter = view ? view->GetPainter() : nullptr;
  if (painter == nullptr) return;
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  const int32_t x = rect.x + tx, y = rect.y + ty, w = rect.width, h = rect.height;
  // For a width of 6 this inverts columns 1 and 3, leaving the corners at 0 and 5 alone. The
  // rectangle is translated but not scaled.
  for (int32_t i = 1; i < w - 1; i += 2) {
    painter->InvertRect(PixelRect{x + i, y, 1, 1});
    painter->InvertRect(PixelRect{x + i, y + h - 1, 1, 1});
  }
  for (int32_t i = 1; i < h - 1; i += 2) {
    painter->InvertRect(PixelRect{x, y + i, 1, 1});
    painter->InvertRect(PixelRect{x + w - 1, y + i, 1, 1});
  }
}
