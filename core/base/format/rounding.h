// Rounding of doubles as the style and layout code use it: to whole numbers
// by fixed rules, and to a number of decimal places.
#pragma once

#include <cstdint>

// Ceil for values of 0 and above, floor below.
double RoundAwayFromZero(double x) noexcept;
// Floor for values of 0 and above, ceil below.
double RoundTowardZero(double x) noexcept;

enum RoundMode : int32_t {
  ROUND_TOWARD_ZERO = 0,
  ROUND_HALF_AWAY_FROM_ZERO = 1,
  ROUND_AWAY_FROM_ZERO = 2,
};

// x with its fraction rounded to that many decimal places by the mode; any
// other mode leaves the fraction as it is. The arithmetic is binary: 2.675
// to 2 places is 2.67, its stored fraction lying just below .675.
double RoundToDigits(double x, int32_t digits, int32_t mode) noexcept;

// The nearest integer, a fraction of exactly one half upward (-2.5 gives
// -2). Values beyond 32 bits give the nearest bound and NaN gives 0.
int32_t RoundHalfUp(double x) noexcept;
