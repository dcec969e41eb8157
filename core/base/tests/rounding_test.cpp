/*
 * Checks two rounding helpers against tables: one rounds to a number of decimal digits by a given
 * mode, the other rounds to a 32-bit integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/format/rounding.h"

namespace {

TEST(RoundToDigitsTest, RoundsTheFractionByMode) {
  struct Case {
    double x;
    int32_t digits;
    int32_t mode;
    double expected;
  };
  // Direction is judged by distance from zero, not by sign: -2.344 away from zero gives -2.35, and
  // -2.346 toward zero gives -2.34. Mode 9 returns 0.125 unrounded.
  const Case cases[] = {
      {2.375, 2, ROUND_HALF_AWAY_FROM_ZERO, 2.38},
      {1.25, 1, ROUND_HALF_AWAY_FROM_ZERO, 1.3},
      {2.344, 2, ROUND_TOWARD_ZERO, 2.34},
      {-1.5, 0, ROUND_HALF_AWAY_FROM_ZERO, -2},
      {3.14159, 3, ROUND_AWAY_FROM_ZERO, 3.142},
      // The stored fraction of 2.675 lies just below .675.
      {2.675, 2, ROUND_HALF_AWAY_FROM_ZERO, 2.67},
      {-2.344, 2, ROUND_AWAY_FROM_ZERO, -2.35},
      {-2.346, 2, ROUND_TOWARD_ZERO, -2.34},
      {7.0, 2, ROUND_AWAY_FROM_ZERO, 7.0},
      {0.125, 2, 9, 0.125},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(RoundToDigits(c.x, c.digits, c.mode), c.expected)
        << c.x << " to " << c.digits << " by mode " << c.mode;
  }
}

TEST(RoundHalfUpTest, TakesTiesUpwardAndSaturates) {
  struct Case {
    double x;
    int32_t expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Ties go to the greater integer, so -2.5 gives -2 while -2.6 gives -3. Values beyond the 32-bit
  // range stop at its limits, and NaN gives 0.
  const Case cases[] = {
      {0.5, 1},    {-0.5, 0},  {7.0, 7},   {2.5, 3},         {-2.5, -2},         {-2.6, -3},
      {2.4999, 2}, {1e12, INT32_MAX},      {-1e12, INT32_MIN}, {inf, INT32_MAX}, {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfUp(c.x), c.expected) << c.x;
}

}  // namespace
