// MorphologyFilter: erode (the minimum) or dilate (the maximum) of each
// channel over a window of 2r samples, rows first and then columns, windows
// cut at the rectangle's edges or wrapping around within it. Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/raster_filter.h"

inline constexpr int32_t MORPHOLOGY_ERODE = 0;
inline constexpr int32_t MORPHOLOGY_DILATE = 1;

class MorphologyFilter : public RasterFilter {
 public:
  // -2 when the working buffer cannot be allocated; another operation than
  // erode or dilate writes nothing.
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x, int32_t y,
               int32_t w, int32_t h) override;

  int32_t morphOp = MORPHOLOGY_ERODE;
  uint8_t wrap = 0;
  int32_t radiusX = 0;
  int32_t radiusY = 0;
};
