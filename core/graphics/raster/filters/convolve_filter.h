// ConvolveFilter: a kernel of orderX by orderY weights applied, turned by 180
// degrees, around each pixel of the rectangle, with the duplicate, wrap and
// none edge rules; alpha is kept or convolved with the colours. Core thread
// only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/raster/raster_filter.h"

inline constexpr int32_t CONVOLVE_EDGE_DUPLICATE = 0;
inline constexpr int32_t CONVOLVE_EDGE_WRAP = 1;
inline constexpr int32_t CONVOLVE_EDGE_NONE = 2;
// Kernels of more taps than this are refused: documents choose the orders and
// every tap costs a read per pixel.
inline constexpr int64_t CONVOLVE_MAX_TAPS = 64 * 64;

class ConvolveFilter : public RasterFilter {
 public:
  // -1 for no values, an order below 1 or too many taps; -2 when the kernel
  // cannot be allocated (the old kernel is then kept).
  [[nodiscard]] Status SetKernel(const float* values, int32_t order_x, int32_t order_y);
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x, int32_t y,
               int32_t w, int32_t h) override;

  int32_t orderX = 0;
  int32_t orderY = 0;
  int32_t targetX = 0;
  int32_t targetY = 0;
  Own<float[]> kernel;
  float divisor = 1;
  float bias = 0;
  int32_t edgeMode = CONVOLVE_EDGE_NONE;
  uint8_t preserveAlpha = 1;
};
