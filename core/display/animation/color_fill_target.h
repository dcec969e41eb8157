// ColorFillTarget: the one receiver of images drawn as a plain colour area,
// which is also the embedding layer's system-colour hook. Its listener
// learns where such an image lies and whether it shows; the colour it
// holds fills the images' areas in every document view.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/display/view/view_hosts.h"
#include "core/port/pixel_rect.h"

class ColorFillListener {
 public:
  virtual ~ColorFillListener();
  virtual void OnColorFillRect(const PixelRect& rect) = 0;
  virtual void OnColorFillVisible(int32_t shown, int32_t extra) = 0;
};

class ColorFillTarget : public ViewColorFill {
 public:
  // Not owned; null clears it.
  void SetListener(ColorFillListener* new_listener) { listener = new_listener; }
  void ClearListener() { listener = nullptr; }
  void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  void GetColor(uint8_t out[4]) override;
  // Nothing without a listener.
  void NotifyRect(const PixelRect& rect);
  // Told to the listener only when the shown state changes.
  void NotifyVisible(int32_t shown, int32_t extra);

 private:
  ColorFillListener* listener = nullptr;
  uint8_t color[4] = {0, 0, 0, 0};
  int32_t shownState = 0;
};
