// BlendFilter: composites the input onto the destination with one of the
// fourteen blend and compositing modes (over, the four feBlend modes, in,
// atop, out, xor, over with opacity, arithmetic, copy and plus), on
// straight-alpha pixels. The canvas's compositing and SVG's groups use it.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/raster_filter.h"

inline constexpr int32_t BLEND_OVER = 0;
inline constexpr int32_t BLEND_MULTIPLY = 1;
inline constexpr int32_t BLEND_SCREEN = 2;
inline constexpr int32_t BLEND_DARKEN = 3;
inline constexpr int32_t BLEND_LIGHTEN = 4;
inline constexpr int32_t BLEND_NORMAL = 5;
inline constexpr int32_t BLEND_IN = 6;
inline constexpr int32_t BLEND_ATOP = 7;
inline constexpr int32_t BLEND_OUT = 8;
inline constexpr int32_t BLEND_XOR = 9;
inline constexpr int32_t BLEND_OPACITY = 10;
inline constexpr int32_t BLEND_ARITHMETIC = 11;
inline constexpr int32_t BLEND_COPY = 12;
inline constexpr int32_t BLEND_PLUS = 13;

class BlendFilter : public RasterFilter {
 public:
  BlendFilter() = default;
  explicit BlendFilter(int32_t blend_mode) : mode(blend_mode) {}
  // The input rectangle moved by the input offset onto the destination.
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x, int32_t y,
               int32_t w, int32_t h) override;
  // One input pixel s onto one destination pixel d.
  uint32_t BlendPixel(uint32_t s, uint32_t d) const;

  float k1 = 0, k2 = 0, k3 = 0, k4 = 0;
  int32_t mode = BLEND_OVER;
  uint8_t opacity = 255;
};
