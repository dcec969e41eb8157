/*
 * Pins down how date texts from HTTP servers become seconds since 1970, and how the current year
 * and month follow the clock. The parser's answers fall into three kinds: 0 for text that is no
 * date, 1 for a date too early to use or a midnight of 1970, and otherwise the seconds, with years
 * past 2036 read as 2036. ParseDateFields is tested apart because it hands out scanned values
 * without a calendar check. Parsing needs the shared scratch buffers, which the fixture sets
 * before each of its tests and clears afterwards; the year and month test sets the shared clock
 * instead.
 */
#include "core/net/http_date.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/base/memory/scratch_buffers.h"
#include "core/base/time/core_clock.h"

namespace {

constexpr uint32_t NOV_6_1994 = 784111777;  // 1994-11-06 08:49:37 UTC
// 2036-11-06 08:49:37 UTC, which is also the answer for the same day and time in 2069, 2070 or
// year 4294967295.
constexpr uint32_t NOV_6_2036 = 2109574177;

// Without shared scratch buffers ParseHttpDate answers 0 even for a good date, so the tests of
// this fixture would fail for the wrong reason. Clearing the pointer in TearDown keeps it from
// outliving scratch_.
class HttpDateTest : public ::testing::Test {
 protected:
  void SetUp() override { CoreScratchBuffers::SetShared(scratch_.get()); }
  void TearDown() override { CoreScratchBuffers::SetShared(nullptr); }

  std::unique_ptr<CoreScratchBuffers> scratch_ = std::make_unique<CoreScratchBuffers>();
};

struct DateCase {
  const char* text;
  uint32_t seconds;
};

// The day is checked against the year as written, before that year is lowered to 2036: 29 Feb 2071
// gives 0 although 2036 has such a day, while 29 Feb 2072 gives noon of 29 Feb 2036. In 1970, one
// second past midnight on 1 February is the first instant to keep its own value, 31 * 86400 + 1 =
// 2678401.
TEST_F(HttpDateTest, ReadsTheFormsServersWrite) {
  const DateCase cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", NOV_6_1994},
      {"Sunday, 06-Nov-94 08:49:37 GMT", NOV_6_1994},
      {"Sun Nov  6 08:49:37 1994", NOV_6_1994},
      {"06 Nov 1994 08:49", NOV_6_1994 - 37},
      {"Sun, 06 Nov 1994 08:49 GMT", NOV_6_1994 - 37},
      {"Sunday, 06 November 1994 08:49:37 GMT", NOV_6_1994},
      {"Sunday, 06-November-1994 08:49:37 GMT", NOV_6_1994},
      {"Thursday, 01-01-2004 10:00:00", 1072951200},
      {"Tues, 06 Nov 1994 08:49:37", NOV_6_1994},    // the weekday is not checked
      {"Thurs, 06-Nov-1994 08:49:37", NOV_6_1994},
      {"sUN, 06 nOV 1994 08:49:37 gmt", NOV_6_1994},
      {"06-Nov-1994 08:49:37", NOV_6_1994},
      {"Sun, 06 Nov 1994 08:49:37 +0500", NOV_6_1994},  // a zone is ignored
      {"Sun,   06 Nov 1994   08:49:37", NOV_6_1994},
      {"Sun Nov 6 08:49:37 1994", NOV_6_1994},
      {"Sun November 6 08:49:37 1994", NOV_6_1994},
      {"Sun Nov 6, 1994, 08:49:37", NOV_6_1994},
      {"Sun November 6, 1994, 08:49:37", NOV_6_1994},
      {"Fri, 31 Dec 2036 23:59:59 GMT", 2114380799},
      {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
      {"Sun, 06 Nov 69 08:49:37", NOV_6_2036},  // 2069, read as 2036
      {"Sun, 06 Nov 70 08:49:37", 26729377},    // 1970
      {"Sun, 06 Nov 2070 08:49:37", NOV_6_2036},
      {"Sun, 06 Nov 4294967295 08:49:37", NOV_6_2036},
      {"Sun, 29 Feb 2072 12:00:00", 2087899200},
      {"Sun, 06 Nov 1968 08:49:37", 1},
      {"Thu, 15 Jan 1970 12:00:00", 1},
      {"Sun, 01 Mar 1970 00:00:00", 1},
      {"Sun, 00 Mar 1970 10:00:00", 1},
      {"Sun, 01 Feb 1970 00:00:01", 2678401},
      // No date.
      {"", 0},
      {"yesterday", 0},
      {"Nov 6 08:49:37 1994", 0},  // a month name is no day name
      {"Someday, 06 Nov 1994 08:49:37", 0},
      {"Sun, 06 Nov 1994", 0},
      {"Sun, 06 Xyz 1994 08:49:37", 0},
      {"Thursday, 01-13-2004 10:00:00", 0},
      {"Thursday, 01-00-2004 10:00:00", 0},
      {"Sunday, Nov 6 08:49:37 1994", 0},  // a full day name takes no month-first form
      {"Sun, 06.Nov.1994 08:49:37", 0},
      // Fields outside the calendar name no instant.
      {"Mon, 31 Apr 1995 10:00:00", 0},
      {"Mon, 29 Feb 1995 10:00:00", 0},
      {"Mon, 29 Feb 2071 10:00:00", 0},
      {"Mon, 00 May 1995 10:00:00", 0},
      {"Mon, 01 May 1995 24:00:00", 0},
      {"Mon, 01 May 1995 10:60:00", 0},
      {"Mon, 01 May 1995 10:00:60", 0},
      {"Mon, 99999999999 May 1995 10:00:00", 0},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(ParseHttpDate(c.text), c.seconds) << c.text;
  }
}

TEST_F(HttpDateTest, FieldsKeepTheDayNameAndTheScannedValues) {
  ParsedDate date;
  // Set beforehand to show that the call overwrites it with 0.
  date.daylight = 1;
  // Day, hour, minute and second are all out of range, yet the scan succeeds; ParseHttpDate is
  // what turns 31 April into 0. Months count from 0, so April is 3, and weekdays from Sunday as 0.
  ASSERT_EQ(ParseDateFields(u"Tuesday, 31-Apr-95 25:61:62", &date), 1);
  EXPECT_EQ(date.weekday, 2);
  EXPECT_EQ(date.day_of_month, 31);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.years_since_1900, 95);
  EXPECT_EQ(date.hours, 25);
  EXPECT_EQ(date.minutes, 61);
  EXPECT_EQ(date.seconds, 62);
  EXPECT_EQ(date.daylight, 0);

  // The same struct is used again, so the weekday 2 and the seconds 62 of the first text must be
  // replaced by 0 when the new text names neither.
  ASSERT_EQ(ParseDateFields(u"06 Nov 2001 08:49", &date), 1);
  EXPECT_EQ(date.weekday, 0);
  EXPECT_EQ(date.years_since_1900, 101);
  EXPECT_EQ(date.seconds, 0);
  EXPECT_EQ(ParseDateFields(nullptr, &date), 0);
}

TEST_F(HttpDateTest, WideAndNarrowFormsAgree) {
  EXPECT_EQ(ParseHttpDate16(u"Sun, 06 Nov 1994 08:49:37 GMT"), NOV_6_1994);
  EXPECT_EQ(ParseHttpDate16(nullptr), 0u);
  EXPECT_EQ(ParseHttpDate(std::string_view()), 0u);
  // A day name in another script is no day name; a digit of another script
  // is no number.
  EXPECT_EQ(ParseHttpDate16(u"\u0421\u0431, 06 Nov 1994 08:49:37"), 0u);
  EXPECT_EQ(ParseHttpDate16(u"\u0660\u0666 Nov 1994 08:49:37"), 0u);
}

TEST_F(HttpDateTest, TextIsCutAtTheScratchBufferAndAtAZeroByte) {
  // A date after 4096 characters of padding is never reached.
  std::string padded = "Sun," + std::string(4092, ' ') + " 06 Nov 1994 08:49:37";
  EXPECT_EQ(ParseHttpDate(padded), 0u);
  // "Sun," takes 4 characters and the date 20, so 4072 blanks bring the text to exactly 4096, with
  // the last digit of the seconds in the last place that is read.
  std::string fits = "Sun," + std::string(4096 - 4 - 20, ' ') + "06 Nov 1994 08:49:37";
  ASSERT_EQ(fits.size(), 4096u);
  EXPECT_EQ(ParseHttpDate(fits), NOV_6_1994);
  EXPECT_EQ(ParseHttpDate(fits + "9"), NOV_6_1994);  // read whole, second 379 would be no date
  // The length is given because a plain literal would end at its zero byte: 22 characters, the
  // zero and ":37" make 26. The seconds behind the zero are lost, hence the 37 less.
  EXPECT_EQ(ParseHttpDate(std::string_view("Sun, 06 Nov 1994 08:49\0:37", 26)), NOV_6_1994 - 37);
  CoreScratchBuffers::SetShared(nullptr);
  EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37"), 0u);
}

// Instants of 1970 to 2036 in the three forms, as Python's email.utils reads
// them; January 1970 and a midnight of 1970 answer 1 here by design.
TEST_F(HttpDateTest, AgreesWithPythonOnRandomInstants) {
  std::ifstream file(NIMBO_TEST_DATA "/http_dates.txt");
  ASSERT_TRUE(file.is_open());
  std::string line;
  int count = 0;
  int mismatches = 0;
  while (std::getline(file, line)) {
    // Data lines hold the seconds in decimal, a tab and the date text.
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    uint32_t expected = static_cast<uint32_t>(std::stoul(line.substr(0, tab)));
    constexpr uint32_t FEBRUARY_1970 = 31 * 86400;
    constexpr uint32_t YEAR_1971 = 365 * 86400;
    // For example, 5097600 is 59 * 86400, midnight of 1 March 1970, and so becomes 1.
    if (expected < FEBRUARY_1970 || (expected < YEAR_1971 && expected % 86400 == 0)) expected = 1;
    const std::string text = line.substr(tab + 1);
    // Every mismatch is counted, but just the first ten are printed.
    if (ParseHttpDate(text) != expected && ++mismatches <= 10) ADD_FAILURE() << text << " expected " << expected;
    ++count;
  }
  // Keeps a shortened data file from passing unnoticed.
  EXPECT_EQ(count, 30000);
  EXPECT_EQ(mismatches, 0);
}

// Months count from 1 here, unlike ParsedDate::month. The year is not held at 2036 either: one
// second after the end of 2036 the answer is January 2037.
TEST(CurrentYearMonthTest, FollowsTheClock) {
  ManualClock clock(0, 784111777000.0);
  SetCoreClock(&clock);
  int month = 0;
  EXPECT_EQ(GetCurrentYearMonth(&month), 1994);
  EXPECT_EQ(month, 11);
  clock.SetWallMs(2114380799000.0);  // 2036-12-31 23:59:59
  EXPECT_EQ(GetCurrentYearMonth(&month), 2036);
  EXPECT_EQ(month, 12);
  clock.SetWallMs(2114380800000.0);
  EXPECT_EQ(GetCurrentYearMonth(&month), 2037);
  EXPECT_EQ(month, 1);
  clock.SetWallMs(0);
  EXPECT_EQ(GetCurrentYearMonth(&month), 1970);
  EXPECT_EQ(month, 1);
  // The clock is a local variable, so the shared pointer must be cleared before it goes.
  SetCoreClock(nullptr);
}

}  // namespace
