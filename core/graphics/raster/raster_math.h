// The float arithmetic of the vector graphics: single precision throughout,
// with roots and trigonometry computed in double and narrowed back, and pi
// taken as 3.1415.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr float DEGREES_TO_RADIANS = 0.017452778f;
inline constexpr float RADIANS_TO_DEGREES = 57.29747f;
// The smallest step the geometry tells apart from zero.
inline constexpr float GEOMETRY_EPSILON = 1.1920899e-7f;

// Every float becomes an integer through here: NaN and values beyond the
// range any buffer index or fixed-point position can need are clamped first.
inline constexpr float RASTER_INT_LIMIT = 1073741824.0f;  // 2^30
inline int32_t TruncToInt(float v) {
  if (!(v > -RASTER_INT_LIMIT)) return -static_cast<int32_t>(RASTER_INT_LIMIT);
  if (v > RASTER_INT_LIMIT) return static_cast<int32_t>(RASTER_INT_LIMIT);
  return static_cast<int32_t>(v);
}
inline int32_t FloorToInt(float v) { return TruncToInt(std::floor(v)); }
inline int32_t CeilToInt(float v) { return TruncToInt(std::ceil(v)); }

inline float RasterSqrt(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }
inline float RasterCos(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
inline float RasterSin(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
inline float RasterAcos(float value) { return static_cast<float>(std::acos(static_cast<double>(value))); }
