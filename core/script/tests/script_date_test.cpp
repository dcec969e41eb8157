#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/base/time/calendar.h"
#include "core/base/time/core_clock.h"
#include "core/script/script_date.h"

namespace {

// 2006-03-15 12:00:00 UTC.
constexpr double kNow = 1142424000000.0;

double Utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
  return MakeDate(ScriptMakeDay(year, month, day), MakeTime(hour, minute, second, 0));
}

class ScriptDateTest : public testing::Test {
 protected:
  ScriptDateTest() : clock_(0, kNow) { SetCoreClock(&clock_); }
  ~ScriptDateTest() override { SetCoreClock(nullptr); }
  // Bias as the clock gives it: UTC = local + bias, so west of Greenwich is positive.
  void SetZoneEastMinutes(int minutes) { clock_.SetTimeZoneBiasSeconds(-minutes * 60); }

  ManualClock clock_;
};

TEST(ScriptDate, YearArithmetic) {
  EXPECT_EQ(DaysInYear(1900), 365);
  EXPECT_EQ(DaysInYear(2000), 366);
  EXPECT_EQ(DaysInYear(2004), 366);
  EXPECT_EQ(DaysInYear(-4), 366);
  EXPECT_EQ(DayFromYear(1970), 0);
  EXPECT_EQ(DayFromYear(1969), -365);
  EXPECT_EQ(DayFromYear(2000), 10957);
  EXPECT_EQ(DayFromYear(1600), -135140);
  struct Case {
    double time;
    int64_t year;
  };
  const Case cases[] = {
      {-1, 1969},
      {0, 1970},
      {Utc(2000, 0, 1) - 1, 1999},
      {Utc(2000, 0, 1), 2000},
      {Utc(1600, 0, 1), 1600},
      {Utc(1600, 0, 1) - 1, 1599},
      {MAX_TIME_VALUE, 275760},
      {-MAX_TIME_VALUE, -271821},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptYearFromTime(c.time), c.year) << c.time;
}

TEST(ScriptDate, MakeDayCarriesMonthsIntoYears) {
  struct Case {
    double year, month, date;
    double day;
  };
  const Case cases[] = {
      {2005, 13, 1, ScriptMakeDay(2006, 1, 1)},
      {2005, -1, 1, ScriptMakeDay(2004, 11, 1)},
      {2005, -13, 1, ScriptMakeDay(2003, 11, 1)},
      {2004, 1, 29, ScriptMakeDay(2004, 2, 0)},
      {2005.9, 0.9, 1.9, ScriptMakeDay(2005, 0, 1)},
      {1970, 0, 1, 0},
      {2000, 0, 1, 10957},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptMakeDay(c.year, c.month, c.date), c.day) << c.year << " " << c.month;
  EXPECT_TRUE(std::isnan(ScriptMakeDay(INFINITY, 0, 1)));
  EXPECT_TRUE(std::isnan(ScriptMakeDay(2000, NAN, 1)));
  // Far years give a day far out of range, never a wrapped one.
  EXPECT_GT(std::fabs(ScriptMakeDay(2e9, 0, 1) * MS_PER_DAY), MAX_TIME_VALUE);
}

TEST(ScriptDate, MonthAndDateFromTime) {
  struct Case {
    double time;
    int month, date;
  };
  const Case cases[] = {
      {Utc(2004, 1, 29, 23, 59), 1, 29}, {Utc(2004, 2, 1), 2, 1},   {Utc(2005, 11, 31, 12), 11, 31},
      {Utc(1969, 11, 31, 23), 11, 31},   {Utc(1900, 1, 28), 1, 28}, {Utc(1900, 2, 1), 2, 1},
      {0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MonthFromTime(c.time), c.month) << c.time;
    EXPECT_EQ(DateFromTime(c.time), c.date) << c.time;
  }
  EXPECT_TRUE(std::isnan(MonthFromTime(NAN)));
}

TEST(ScriptDate, TimeClip) {
  EXPECT_EQ(ScriptTimeClip(8.64e15), 8.64e15);
  EXPECT_TRUE(std::isnan(ScriptTimeClip(8.64e15 + 1)));
  EXPECT_EQ(ScriptTimeClip(1.9), 1);
  EXPECT_EQ(ScriptTimeClip(-1.9), -1);
  EXPECT_TRUE(std::isnan(ScriptTimeClip(INFINITY)));
}

TEST_F(ScriptDateTest, LocalTimeFollowsTheClockBias) {
  SetZoneEastMinutes(60);
  EXPECT_EQ(LocalTZA(), 3600000);
  EXPECT_EQ(LocalTime(0), 3600000);
  EXPECT_EQ(UtcFromLocal(3600000), 0);
  SetZoneEastMinutes(-30);
  EXPECT_EQ(LocalTime(0), -1800000);
  EXPECT_TRUE(std::isnan(LocalTime(9e15)));
  EXPECT_EQ(ScriptCurrentTime(), kNow);
}

TEST_F(ScriptDateTest, ParseDateForms) {
  SetZoneEastMinutes(60);
  constexpr double kHour = 3600000;
  struct Case {
    const char16_t* text;
    double time;
  };
  const Case cases[] = {
      {u"Tue, 15 Nov 1994 08:12:31 GMT", 784887151000},
      {u"Nov 15 1994 8:12:31 PM GMT+0100", Utc(1994, 10, 15, 19, 12, 31)},
      {u"15 November 1994 12:00 AM UTC", Utc(1994, 10, 15, 0)},
      {u"15 Nov 1994 12:30 pm z", Utc(1994, 10, 15, 12, 30)},
      {u"2005/1/2", Utc(2005, 0, 2) - kHour},
      {u"2005-01-02", Utc(2005, 0, 2) - kHour},
      {u"1/2/2005", Utc(2005, 0, 2) - kHour},
      {u"13/2/2005", Utc(2005, 1, 13) - kHour},
      {u"1.2.05", Utc(1905, 1, 1) - kHour},
      {u"99-12-31", Utc(1999, 11, 31) - kHour},
      {u"10:30", Utc(2006, 2, 15, 10, 30) - kHour},
      {u"12 AM", Utc(2006, 2, 12) - kHour},
      {u"Jan 2 2005 10:00 -0800", Utc(2005, 0, 2, 18)},
      {u"Jan 2 2005 10:00 +0530", Utc(2005, 0, 2, 4, 30)},
      {u"Jan 2 2005 10:00 1000", Utc(2005, 0, 2, 0)},
      {u"Monday, January 3, 2005", Utc(2005, 0, 3) - kHour},
      {u"Jan 2 2005 24:00", Utc(2005, 0, 2) - kHour},
  };
  for (const Case& c : cases) {
    std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(ScriptParseDate(c.text), c.time) << label;
  }
  for (const char16_t* text : {u"", u"hello", u"   ,  ", u"Tuesday"}) EXPECT_TRUE(std::isnan(ScriptParseDate(text)));
}

TEST(ScriptDate, W3cDateTime) {
  struct Case {
    const char16_t* text;
    double time;
  };
  const double kNaN = NAN;
  const Case cases[] = {
      {u"2005-06-30T12:00:00.5+02:00", Utc(2005, 5, 30, 10, 0, 0.5)},
      {u"2005-06-30T12:00:00-00:30", Utc(2005, 5, 30, 12, 30)},
      {u"  2005-06-30T12:00:00Z", Utc(2005, 5, 30, 12)},
      {u"2005-06-30T12:00:00.125Z", Utc(2005, 5, 30, 12, 0, 0.125)},
      {u"2005-06-30T12:00:00", kNaN},
      {u"2005-06-30T12:00:00.Z", kNaN},
      {u"2005-13-30T12:00:00Z", kNaN},
      {u"2005-06-30 12:00:00Z", kNaN},
      {u"2005-06-30T12:00:00+13:00", kNaN},
      {u"2005-06-30T12:00:00+02", kNaN},
      {u"2005-6-30T12:00:00Z", kNaN},
  };
  for (const Case& c : cases) {
    std::string label(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    double time = ParseW3cDateTime(c.text);
    if (std::isnan(c.time)) {
      EXPECT_TRUE(std::isnan(time)) << label;
    } else {
      EXPECT_EQ(time, c.time) << label;
    }
  }
}

}  // namespace
