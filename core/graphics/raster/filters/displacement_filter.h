// DisplacementFilter: moves each pixel of the rectangle by the scaled values
// of two channels of a displacement map, in 8.8 fixed point. Input and map
// are read from their first pixel; reads stay inside both. Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/raster_filter.h"

class DisplacementFilter : public RasterFilter {
 public:
  // A pixel whose map pixel or displaced input pixel lies outside the map,
  // the input or the rectangle becomes transparent black.
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x, int32_t y,
               int32_t w, int32_t h) override;

  float scale = 0;
  int32_t xChannelShift = 24;
  int32_t yChannelShift = 24;
  int32_t mapWidth = 0;
  int32_t mapHeight = 0;
  int32_t mapBytesPerLine = 0;
  const uint8_t* mapPixels = nullptr;
};
