#include "core/base/time/current_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class CurrentTimeTest : public testing::Test {
 protected:
  void SetUp() override { SetCoreClock(&clock_); }
  void TearDown() override { SetCoreClock(nullptr); }
  ManualClock clock_;
};

TEST_F(CurrentTimeTest, ReadsTheInstalledWallClock) {
  clock_.SetWallMs(784111777999.0);
  EXPECT_EQ(GetCurrentTimeMs(), 784111777999.0);
  EXPECT_EQ(GetCurrentTimeSeconds(), 784111777u);
  clock_.Advance(1);
  EXPECT_EQ(GetCurrentTimeSeconds(), 784111778u);
}

TEST_F(CurrentTimeTest, SecondsOfOddClockReadings) {
  const struct {
    double ms;
    uint32_t seconds;
  } cases[] = {
      {0, 0},
      {999.999, 0},
      {-1, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {4294967295999.0, 0xFFFFFFFF},
      {4294967296000.0, 0xFFFFFFFF},
      {std::numeric_limits<double>::infinity(), 0xFFFFFFFF},
      {1e300, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    clock_.SetWallMs(c.ms);
    EXPECT_EQ(GetCurrentTimeSeconds(), c.seconds) << c.ms;
  }
}

TEST_F(CurrentTimeTest, LocalCalendarFollowsTheClockBias) {
  clock_.SetTimeZoneBiasSeconds(-3600);  // one hour east of Greenwich
  const ParsedDate* local = SecondsToLocalCalendar(784111777);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->hours, 9);
  EXPECT_EQ(LocalCalendarToSeconds(*local), 784111777);

  clock_.SetTimeZoneBiasSeconds(7200);
  ParsedDate date;
  ASSERT_TRUE(SecondsToLocalCalendar(3600, &date));
  EXPECT_EQ(date.day_of_month, 31);
  EXPECT_EQ(date.hours, 23);
  EXPECT_EQ(SecondsToLocalCalendar(-5), nullptr);
}

}  // namespace
