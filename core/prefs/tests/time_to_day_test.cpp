#include "core/prefs/time_to_day.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TimeToDayTest, CountsWholeDaysFromTheEpochInBothDirections) {
  struct Case {
    double time;
    double day;
  } cases[] = {
      {0, 0},           {86399999, 0},         {86400000, 1},         {-1, -1},
      {-86400000, -1},  {-86400001, -2},       {8.64e15, 1e8},        {-8.64e15, -1e8},
      {1e3 * 86400 * 365.25 * 30 + 5, 10957},
  };
  for (const Case& c : cases) EXPECT_EQ(c.day, TimeToDay(c.time)) << c.time;
  EXPECT_TRUE(std::isnan(TimeToDay(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
