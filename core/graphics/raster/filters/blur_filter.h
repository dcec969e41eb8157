// BlurFilter: the Gaussian blur of the raster filters, along x and then y:
// three box blurs for a deviation of at least 2, an explicit normalised
// kernel below 2, none for a deviation of 0. The display's blurred layers use
// it. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/raster/raster_filter.h"

class BlurFilter : public RasterFilter {
 public:
  // Per axis: a box size, or the kernel's taps when the deviation is below 2;
  // a deviation of 0, below 0 or not a number blurs nothing along that axis.
  // -2 when a kernel cannot be allocated (the y axis is then not set).
  [[nodiscard]] Status SetStdDeviation(float sx, float sy);
  // Pixels outside the rectangle are transparent (edge mode 0) or wrap
  // around within it; -2 when the ring cannot be allocated (nothing is
  // written then).
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
               int32_t y, int32_t w, int32_t h) override;

  int32_t edgeMode = 0;
  int32_t boxSizeX = 0;
  int32_t boxSizeY = 0;
  Own<float[]> kernelX;
  Own<float[]> kernelY;
  // The working ring of one Apply, freed before it returns.
  Own<uint8_t[]> ring;
  uint32_t ringMask = 0;
};
