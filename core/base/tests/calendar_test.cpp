/*
 * Checks the conversion between second counts and calendar fields, and the arithmetic on
 * millisecond time values. Known dates around leap years and range ends come first, then a sweep
 * against the C library, then fields and times outside their usual ranges. Conversions that refuse
 * their input must leave the output as it was, while the floating-point functions answer NaN.
 */
#include "core/base/time/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The year is written in full, while month, weekday and day of the year count from 0, with Sunday
// as weekday 0.
struct UtcCase {
  uint32_t seconds;
  int year, month, day, hours, minutes, secs, weekday, day_of_year;
};

TEST(CalendarTest, UtcCalendarOfKnownTimes) {
  // 29 February 2000 and 1 March 2100 are both day 59 of their year, 31 + 28, because 2100 has no
  // leap day.
  const UtcCase cases[] = {
      {0, 1970, 0, 1, 0, 0, 0, 4, 0},
      {951782400, 2000, 1, 29, 0, 0, 0, 2, 59},            // 2000 is a leap year
      {4107542399u, 2100, 1, 28, 23, 59, 59, 0, 58},       // 2100 is not
      {4107542400u, 2100, 2, 1, 0, 0, 0, 1, 59},
      {2114380799, 2036, 11, 31, 23, 59, 59, 3, 365},
      {2147483647, 2038, 0, 19, 3, 14, 7, 2, 18},
      {4294967295u, 2106, 1, 7, 6, 28, 15, 0, 37},         // end of the unsigned range
  };
  for (const UtcCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    const ParsedDate* date = SecondsToUtcCalendar(c.seconds);
    EXPECT_EQ(date->years_since_1900, c.year - 1900);
    EXPECT_EQ(date->month, c.month);
    EXPECT_EQ(date->day_of_month, c.day);
    EXPECT_EQ(date->hours, c.hours);
    EXPECT_EQ(date->minutes, c.minutes);
    EXPECT_EQ(date->seconds, c.secs);
    EXPECT_EQ(date->weekday, c.weekday);
    EXPECT_EQ(date->day_of_year, c.day_of_year);
    EXPECT_EQ(CalendarToSeconds(*date), int64_t{c.seconds});
  }
}

// The C library's gmtime is an independent reference for every hour-and-a-bit
// across the whole unsigned range.
TEST(CalendarTest, UtcCalendarAgreesWithTheCLibraryAndRoundTrips) {
  // The counter is 64 bits wide because a 32-bit one would wrap before passing the end and never
  // stop. The step is an hour and 7 seconds, and as 7 and 60 share no factor, the samples reach
  // every value of the seconds field.
  for (int64_t s = 0; s <= 0xFFFFFFFF; s += 3607) {
    const auto seconds = static_cast<uint32_t>(s);
    ParsedDate date;
    SecondsToUtcCalendar(seconds, &date);
    const time_t t = static_cast<time_t>(s);
    std::tm reference{};
    ASSERT_NE(gmtime_r(&t, &reference), nullptr);
    ASSERT_EQ(date.years_since_1900, reference.tm_year) << s;
    ASSERT_EQ(date.month, reference.tm_mon) << s;
    ASSERT_EQ(date.day_of_month, reference.tm_mday) << s;
    ASSERT_EQ(date.hours, reference.tm_hour) << s;
    ASSERT_EQ(date.minutes, reference.tm_min) << s;
    ASSERT_EQ(date.seconds, reference.tm_sec) << s;
    ASSERT_EQ(date.weekday, reference.tm_wday) << s;
    ASSERT_EQ(date.day_of_year, reference.tm_yday) << s;
    ASSERT_EQ(CalendarToSeconds(date), s);
  }
}

TEST(CalendarTest, OutOfRangeFieldsCarryOver) {
  ParsedDate date;
  date.years_since_1900 = 99;
  date.month = 12;  // January 2000
  date.day_of_month = 0;  // 31 December 1999
  // 1 January 2000 is 946684800, and day 0 is one day of 86400 seconds before it.
  EXPECT_EQ(CalendarToSeconds(date), 946598400);
  date.years_since_1900 = 101;
  date.month = -1;  // December 2000
  date.day_of_month = 1;
  date.hours = 24;
  // Hour 24 carries into the next day, so the result is 1 December 2000 plus one day.
  EXPECT_EQ(CalendarToSeconds(date), 975628800 + 86400);
  // Extreme fields compute without overflow.
  date.years_since_1900 = std::numeric_limits<int32_t>::max();
  date.month = std::numeric_limits<int32_t>::max();
  date.day_of_month = std::numeric_limits<int32_t>::min();
  // The years and months add up to about 2.3 billion years, or 7e16 seconds, which fits in 64
  // bits. The negative days take away only about 2e14, so the result stays positive.
  EXPECT_GT(CalendarToSeconds(date), int64_t{0});
}

TEST(CalendarTest, WideSecondCountsAndTheirLimits) {
  ParsedDate date;
  // One second before the epoch is 31 December 1969, 23:59:59. The division into days has to round
  // down, not toward zero.
  ASSERT_TRUE(SecondsToCalendar(-1, &date));
  EXPECT_EQ(date.years_since_1900, 69);
  EXPECT_EQ(date.month, 11);
  EXPECT_EQ(date.day_of_month, 31);
  EXPECT_EQ(date.hours, 23);
  EXPECT_EQ(date.weekday, 3);
  EXPECT_EQ(date.day_of_year, 364);
  EXPECT_EQ(CalendarToSeconds(date), -1);

  ASSERT_TRUE(SecondsToCalendar(-62135596800, &date));  // 0001-01-01
  EXPECT_EQ(date.years_since_1900, 1 - 1900);
  EXPECT_EQ(date.weekday, 1);

  ParsedDate untouched;
  // A marker value: a refused conversion must not write to its output.
  untouched.hours = 17;
  EXPECT_FALSE(SecondsToCalendar(std::numeric_limits<int64_t>::max(), &untouched));
  EXPECT_FALSE(SecondsToCalendar(std::numeric_limits<int64_t>::min(), &untouched));
  EXPECT_EQ(untouched.hours, 17);
}

TEST(CalendarTest, LocalCalendarAppliesTheBias) {
  ParsedDate date;
  // West of Greenwich one hour: UTC = local + 3600.
  ASSERT_TRUE(SecondsToLocalCalendar(0, 3600, &date));
  // The local time is 0 - 3600 seconds, which falls in 1969. A local time before the epoch is fine
  // as long as the UTC time is in range.
  EXPECT_EQ(date.years_since_1900, 69);
  EXPECT_EQ(date.hours, 23);
  EXPECT_EQ(LocalCalendarToSeconds(date, 3600), 0);

  ASSERT_TRUE(SecondsToLocalCalendar(784111777, -19800, &date));  // +05:30
  // 08:49:37 UTC plus five and a half hours is 14:19:37.
  EXPECT_EQ(date.hours, 14);
  EXPECT_EQ(date.minutes, 19);
  EXPECT_EQ(LocalCalendarToSeconds(date, -19800), 784111777);

  ParsedDate untouched;
  untouched.minutes = 42;
  // Here the UTC time must fit in 32 unsigned bits, so -1 is refused although SecondsToCalendar
  // accepts it.
  EXPECT_FALSE(SecondsToLocalCalendar(-1, 0, &untouched));
  EXPECT_FALSE(SecondsToLocalCalendar(int64_t{1} << 32, 0, &untouched));
  EXPECT_EQ(untouched.minutes, 42);
}

TEST(CalendarTest, MakeTimeAndMakeDate) {
  EXPECT_EQ(MakeTime(1, 2, 3, 4), 3723004.0);
  // Negative parts are simply added up, -3600000 + 0.5, and the fraction of a millisecond is kept.
  EXPECT_EQ(MakeTime(-1, 0, 0, 0.5), -3599999.5);
  EXPECT_EQ(MakeDate(1, 1), 86400001.0);
  EXPECT_EQ(MakeDate(-1, 0), -86400000.0);
  for (double bad : {NaN, INF, -INF}) {
    EXPECT_TRUE(std::isnan(MakeTime(bad, 0, 0, 0)));
    EXPECT_TRUE(std::isnan(MakeTime(0, bad, 0, 0)));
    EXPECT_TRUE(std::isnan(MakeTime(0, 0, bad, 0)));
    EXPECT_TRUE(std::isnan(MakeTime(0, 0, 0, bad)));
    EXPECT_TRUE(std::isnan(MakeDate(bad, 0)));
    EXPECT_TRUE(std::isnan(MakeDate(0, bad)));
  }
}

TEST(CalendarTest, WeekDayIsNeverNegative) {
  // Day 0 is a Thursday, 4. Four days earlier is Sunday, 0, and one millisecond before that must
  // wrap to Saturday, 6, not give -1.
  const struct {
    double time;
    double weekday;
  } cases[] = {
      {0, 4},                      // Thursday
      {-1, 3},                     // the last millisecond of 1969, a Wednesday
      {-4 * MS_PER_DAY, 0},
      {-4 * MS_PER_DAY - 1, 6},
      {-8.64e15, 2},               // 20 April -271821
      {8.64e15, 6},
      {951782400000.0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WeekDay(c.time), c.weekday) << c.time;
    // Negative zero compares equal to zero, so the check above would let it through.
    EXPECT_FALSE(std::signbit(WeekDay(c.time))) << c.time;
  }
  for (double huge : {1e300, -1e300, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
    const double weekday = WeekDay(huge);
    EXPECT_GE(weekday, 0.0);
    EXPECT_LT(weekday, 7.0);
  }
  EXPECT_TRUE(std::isnan(WeekDay(NaN)));
  EXPECT_TRUE(std::isnan(WeekDay(INF)));
  EXPECT_TRUE(std::isnan(WeekDay(-INF)));
}

TEST(CalendarTest, DayWithinYear) {
  EXPECT_EQ(DayWithinYear(0), 0);
  EXPECT_EQ(DayWithinYear(-1), 364);
  EXPECT_EQ(DayWithinYear(978307199000.0), 365);   // 31 December 2000
  EXPECT_EQ(DayWithinYear(4133980799000.0), 364);  // 31 December 2100
  EXPECT_EQ(DayWithinYear(951782400000.0), 59);    // 29 February 2000
  EXPECT_EQ(DayWithinYear(-8.64e15), 109);
  EXPECT_TRUE(std::isnan(DayWithinYear(NaN)));
  EXPECT_TRUE(std::isnan(DayWithinYear(INF)));
  // An hour past the largest time value still gets an answer, so that a local time east of
  // Greenwich works at the very end. More than a day past it gives NaN.
  EXPECT_EQ(DayWithinYear(8.64e15 + 3600000), 256);  // 13 September 275760, an hour east
  EXPECT_TRUE(std::isnan(DayWithinYear(8.64e15 + 86400001)));
  EXPECT_TRUE(std::isnan(DayWithinYear(-1e300)));
}

}  // namespace
