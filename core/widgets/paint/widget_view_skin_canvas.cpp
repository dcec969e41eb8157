#include "core/widgets/paint/widget_view_skin_canvas.h"

#include "core/graphics/raster/port_painter.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/skin/painter_skin_canvas.h"

PixelRect WidgetViewSkinCanvas::ToPainter(const PixelRect& rect) const {
  int32_t tx = 0, ty = 0;
  view_->GetTranslation(&tx, &ty);
  return PixelRect{rect.x + tx, rect.y + ty, rect.width, rect.height};
}

void WidgetViewSkinCanvas::FillRect(int32_t color, const PixelRect& rect) {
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
  const PixelRect at = ToPainter(PixelRect{x, y, 0, 0});
  canvas.DrawImage(image, at.x, at.y, effect, value);
}

void WidgetViewSkinCanvas::DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x,
                                          int32_t phase_y, int32_t effect, int32_t value) {
  PainterSkinCanvas canvas(view_->GetPainter());
  canvas.DrawImageTiled(image, ToPainter(strip), phase_x, phase_y, effect, value);
}

void DrawDottedFocusRect(WidgetView* view, const PixelRect& rect) {
  PortPainter* painter = view ? view->GetPainter() : nullptr;
  if (painter == nullptr) return;
  int32_t tx = 0, ty = 0;
  view->GetTranslation(&tx, &ty);
  const int32_t x = rect.x + tx, y = rect.y + ty, w = rect.width, h = rect.height;
  for (int32_t i = 1; i < w - 1; i += 2) {
    painter->InvertRect(PixelRect{x + i, y, 1, 1});
    painter->InvertRect(PixelRect{x + i, y + h - 1, 1, 1});
  }
  for (int32_t i = 1; i < h - 1; i += 2) {
    painter->InvertRect(PixelRect{x, y + i, 1, 1});
    painter->InvertRect(PixelRect{x + w - 1, y + i, 1, 1});
  }
}
