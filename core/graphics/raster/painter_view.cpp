/*
 * Forwards painting and pointer events from the platform's view tree to two optional listeners.
 * Both listeners receive the one listenerCookie, which holds whatever the last setter call stored.
 * The painter is borrowed and is bound to a buffer only for the length of one Paint call.
 */
#include "core/graphics/raster/painter_view.h"

PainterView::PainterView(BitmapPainter* view_painter, int32_t x, int32_t y, int32_t width, int32_t height)
    : painter(view_painter) {
  rect = PixelRect{x, y, width, height};
}

PainterView::~PainterView() {
  if (parent) CompositorView::Detach(parent, this);
}

bool PainterView::IsReadyToPaint() { return paintListener ? paintListener->CanPaintNow() : true; }

void PainterView::Paint(const PixelRect& bounds, PixelBuffer* target) {
  if (!paintListener || !painter) {
    CompositorView::Paint(bounds, target);
    return;
  }
  painter->Attach(target);
  // The listener draws only under a clip that was really pushed, so PopClip matches a successful
  // PushClip; Detach follows in both cases.
  if (painter->PushClip(bounds).IsOk()) {
    paintListener->Paint(bounds, listenerCookie);
    painter->PopClip();
  }
  painter->Detach();
}

void PainterView::OnPointerDown(int32_t, int32_t, int32_t button, int32_t click_count) {
  if (button < 1 || button > 3) return;
  // Recorded even without a listener, since IsButtonDown reads it; button 3 lands in slot 2.
  buttonDown[button - 1] = 1;
  if (inputListener) inputListener->ButtonPressed(button - 1, uint8_t(click_count), listenerCookie);
}

void PainterView::OnPointerUp(int32_t, int32_t, int32_t button) {
  if (button < 1 || button > 3) return;
  buttonDown[button - 1] = 0;
  if (inputListener) inputListener->ButtonReleased(button - 1, listenerCookie);
}

void PainterView::OnPointerMove(int32_t x, int32_t y) {
  if (inputListener) inputListener->PointerMoved(PainterPoint{x, y}, listenerCookie);
}

void PainterView::OnPointerLeave() {
  if (inputListener) inputListener->PointerLeft();
}

bool PainterView::OnWheel(int32_t value, bool flag) {
  return inputListener ? inputListener->WheelTurned(value, flag ? 1 : 0) : false;
}
