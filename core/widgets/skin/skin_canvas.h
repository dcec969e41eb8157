// SkinCanvas: what drawing a skin element asks of the view it paints into:
// opaque fills and image draws (scaled, at natural size, tiled) with an
// image effect. Document views implement it; the painter canvas draws on
// a PortPainter. Clipping against the caller's clip is done before these
// calls; an implementation only keeps to its own surface.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class PortBitmap;

inline constexpr int32_t SKIN_EFFECT_NONE = 0;
inline constexpr int32_t SKIN_EFFECT_BRIGHTEN = 1;
inline constexpr int32_t SKIN_EFFECT_HALF_TRANSPARENT = 4;
inline constexpr int32_t SKIN_EFFECT_OPACITY = 8;

class SkinCanvas {
 public:
  virtual ~SkinCanvas() = default;
  // color: red in the low byte.
  virtual void FillRect(int32_t color, const PixelRect& rect) = 0;
  virtual void DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination,
                               int32_t effect, int32_t value) = 0;
  virtual void DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value) = 0;
  // Repeats the image over the strip; the first copy starts phase_x and
  // phase_y pixels into the image.
  virtual void DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x, int32_t phase_y,
                              int32_t effect, int32_t value) = 0;
};
