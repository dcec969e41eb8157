#include "core/base/format/rounding.h"

#include <cmath>
#include <limits>

double RoundAwayFromZero(double x) noexcept { return x >= 0 ? std::ceil(x) : std::floor(x); }

double RoundTowardZero(double x) noexcept { return x >= 0 ? std::floor(x) : std::ceil(x); }

double RoundToDigits(double x, int32_t digits, int32_t mode) noexcept {
  const double whole = RoundTowardZero(x);
  const double fraction = x - whole;
  if (fraction == 0) return whole;
  const double scale = std::pow(10.0, digits);
  double f = fraction * scale;
  switch (mode) {
    case ROUND_TOWARD_ZERO:
      f = RoundTowardZero(f);
      break;
    case ROUND_HALF_AWAY_FROM_ZERO: {
      const double toward = RoundTowardZero(f);
      f = std::fabs(f - toward) < 0.5 ? toward : RoundAwayFromZero(f);
      break;
    }
    case ROUND_AWAY_FROM_ZERO:
      f = RoundAwayFromZero(f);
      break;
    default:
      break;
  }
  return whole + f / scale;
}

int32_t RoundHalfUp(double x) noexcept {
  if (std::isnan(x)) return 0;
  const double low = std::floor(x);
  const double high = std::ceil(x);
  const double nearest = low == high || x - low < high - x ? low : high;
  // A conversion outside the range is undefined; layout values only saturate.
  if (nearest >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (nearest <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(nearest);
}
