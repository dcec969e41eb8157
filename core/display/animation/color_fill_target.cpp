/*
 * Holds one colour for its readers and passes rectangles and visibility changes on to an optional
 * listener.
 */
#include "core/display/animation/color_fill_target.h"

ColorFillListener::~ColorFillListener() = default;

void ColorFillTarget::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  color[0] = red;
  color[1] = green;
  color[2] = blue;
  color[3] = alpha;
}

void ColorFillTarget::GetColor(uint8_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = color[i];
}

void ColorFillTarget::NotifyRect(const PixelRect& rect) {
  if (listener) listener->OnColorFillRect(rect);
}

void ColorFillTarget::NotifyVisible(int32_t shown, int32_t extra) {
  // Without a listener the state is not recorded, so a later call can still report it. A change in
  // extra alone is not passed on.
  if (!listener || shown == shownState) return;
  listener->OnColorFillVisible(shown, extra);
  shownState = shown;
}
