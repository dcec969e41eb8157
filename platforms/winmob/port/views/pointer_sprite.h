// PointerSprite: the screen overlay that follows the stylus: the host's
// image when it gave one, else a small red ellipse.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/pixel_buffer.h"
#include "platforms/winmob/port/views/screen_overlay.h"

class PointerSprite final : public ScreenOverlay {
 public:
  // The embedding layer's blend mode of an image that carries alpha.
  static constexpr int32_t IMAGE_WITH_ALPHA = 2;
  static constexpr uint32_t FILL_COLOUR = 0xFFCD0000;
  static constexpr uint32_t OUTLINE_COLOUR = 0xFF800000;

  // Describes the host's pixels (not owned; null draws the ellipse). False,
  // with nothing changed, when the stride cannot hold a row of the width or
  // the rows would not fit in memory.
  bool SetImage(int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* pixels,
                uint8_t* palette, int32_t blend_mode);
  void Paint(const PixelRect& rect, PixelBuffer* target) override;

 private:
  PixelBuffer image_;
  bool has_pixels_ = false;
};
