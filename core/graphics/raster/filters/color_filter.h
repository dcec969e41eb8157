// ColorFilter: changes each pixel by itself: a 4 × 5 colour matrix, the
// luminance to alpha conversion, one transfer table per channel, or the
// conversion between sRGB and linear light. The canvas turns drawings into
// shadow colours with the transfer tables. Core thread only.
#pragma once

#include <cstdint>

#include "core/graphics/raster/raster_filter.h"

inline constexpr int32_t COLOR_MATRIX = 0;
inline constexpr int32_t COLOR_LUMINANCE_TO_ALPHA = 1;
inline constexpr int32_t COLOR_COMPONENT_TRANSFER = 2;
inline constexpr int32_t COLOR_SPACE_CONVERSION = 3;

inline constexpr int32_t TRANSFER_TABLE = 1;
inline constexpr int32_t TRANSFER_DISCRETE = 2;
inline constexpr int32_t TRANSFER_LINEAR = 3;
inline constexpr int32_t TRANSFER_GAMMA = 4;

inline constexpr int32_t COLOR_SPACE_SRGB = 0;
inline constexpr int32_t COLOR_SPACE_LINEAR = 1;

class ColorFilter : public RasterFilter {
 public:
  // Identity tables; the matrix from source when given, else all 0.
  explicit ColorFilter(int32_t filter_kind = COLOR_MATRIX, const float* source = nullptr);
  Status Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x, int32_t y,
               int32_t w, int32_t h) override;
  void SetMatrix(const float* values);
  // Channel 0 to 3 (red, green, blue, alpha); -1 for another channel. A
  // table or discrete function without values, or a function missing its
  // parameters, is the identity.
  [[nodiscard]] Status SetChannelFunction(int32_t channel, int32_t type, const float* parameters, int32_t count);
  // The first table for sRGB to linear light or back.
  void SetColorSpaceTable(bool to_linear);

  int32_t kind = COLOR_MATRIX;
  float matrix[20] = {};
  uint8_t tables[4][256] = {};
};
