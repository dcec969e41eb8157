/*
 * Passes the drawing of the scroll-bar widgets on to a painter, shifting each filled or clipped
 * rectangle by the current translation, and hands invalidation and pointer queries to the document
 * view. The painter is looked up anew for each call, and without one the drawing calls do nothing.
 * Clip calls must come in pairs, because two counters decide whether an end has a clip to pop.
 */
#include "core/display/view/view_scrollbar_painting.h"

#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/raster/port_painter.h"

namespace {

PixelRect Moved(const PixelRect& rect, int32_t dx, int32_t dy) {
  return PixelRect{ClampToInt32(int64_t{rect.x} + dx), ClampToInt32(int64_t{rect.y} + dy),
                   rect.width, rect.height};
}

}  // namespace

void ViewScrollbarPainting::InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                              int32_t) {
  view_->InvalidateViewPixels(PixelRect{x, y, width, height});
}

PortPainter* ViewScrollbarPainting::GetPainter() {
  return own_painter_ ? own_painter_ : view_->GetPainter();
}

void ViewScrollbarPainting::BeginClipping(const PixelRect& rect) {
  PortPainter* painter = GetPainter();
  // After one failed push the clips nested in it count as failed too. Ends arrive innermost first,
  // so they use up the failures before popping: one push and two failures, then three ends, pop
  // once.
  if (failed_clips_ > 0 || !painter || painter->PushClip(Moved(rect, tx_, ty_)) != STATUS_OK) {
    ++failed_clips_;
    return;
  }
  ++pushed_clips_;
}

void ViewScrollbarPainting::EndClipping() {
  if (failed_clips_ > 0) {
    --failed_clips_;
    return;
  }
  if (pushed_clips_ == 0) return;
  --pushed_clips_;
  if (PortPainter* painter = GetPainter()) painter->PopClip();
}

void ViewScrollbarPainting::SetColor(uint32_t color) {
  if (PortPainter* painter = GetPainter()) {
    // The lowest byte is passed first: 0x00102030 becomes 48, 32, 16, with alpha fixed at 255.
    painter->SetColor(color & 255, color >> 8 & 255, color >> 16 & 255, 255);
  }
}

void ViewScrollbarPainting::FillRect(const PixelRect& rect) {
  if (PortPainter* painter = GetPainter()) painter->FillRect(Moved(rect, tx_, ty_));
}

void ViewScrollbarPainting::GetPointerPosition(int32_t* x, int32_t* y) {
  ViewPoint point;
  view_->GetPointerPosition(&point);
  *x = point.x;
  *y = point.y;
}
