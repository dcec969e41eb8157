// The calendar arithmetic against python3's datetime over the ends of every
// year from 1 to 9999 and a day sample between; year 0 through the 400-year
// period of the Gregorian calendar.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/widgets/values/date_value.h"
#include "testing/one_shot_oracle.h"

namespace {

// A file that cannot be opened gives an empty string, which the test catches before running the
// script.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Months are stored from 0, so 1 is added to print them the usual way.
std::string Describe(const DateValue& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month + 1) + "-" + std::to_string(d.day);
}

// One line of the oracle's output for a day. Months here count from 1, unlike in DateValue, hence
// the - 1 in each comparison.
struct OracleDay {
  int year, month, day, weekday, iso_year, iso_week, monday_year, monday_month, monday_day;
  long days;
  std::string iso_text;
};

// Everything that can be said of one date, checked against the oracle's
// line; shift moves the date by whole 400-year periods.
void CheckDay(const OracleDay& o, int shift, int* failures) {
  const DateValue d{static_cast<int16_t>(o.year + shift), static_cast<uint8_t>(o.month - 1),
                    static_cast<uint8_t>(o.day)};
  // 400 Gregorian years have 146097 days, exactly 20871 weeks. Weekdays and week numbers therefore
  // repeat, and only the years and the day count move: a shift of -400 takes 146097 days off.
  const long period_days = 146097L * (shift / 400);
  const IsoWeek week = IsoWeekOfDate(d);
  const DateValue monday = week.FirstDay();
  const bool same = DayOfWeek(d) == o.weekday && week.year == o.iso_year + shift && week.week == o.iso_week &&
                    monday.year == o.monday_year + shift && monday.month == o.monday_month - 1 &&
                    monday.day == o.monday_day && d.DaysSinceEpoch() == o.days + period_days;
  // The right side runs only on a mismatch, so every failure is counted but just the first ten are
  // printed.
  if (!same && ++*failures <= 10) {
    ADD_FAILURE() << Describe(d) << ": weekday " << DayOfWeek(d) << " week " << week.year << "-W"
                  << int{week.week} << " monday " << Describe(monday) << " days " << d.DaysSinceEpoch()
                  << "; python: " << o.weekday << " " << o.iso_year << "-W" << o.iso_week << " " << o.days;
  }
}

// Reads the oracle's output as a stream of lines told apart by their first word: "W" lines say
// whether a year has a week 53, and the others describe one day.
TEST(CalendarPeerTest, AgreesWithPythonDatetime) {
  nimbo_testing::OneShotOracle oracle;
  const std::string script = ReadText(std::string(NIMBO_TEST_DATA) + "/calendar_oracle.py");
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(oracle.RunPython(script, {}, {}, 120000)) << oracle.Error();

  std::istringstream lines(oracle.Output());
  std::string kind;
  int failures = 0, days = 0, years = 0;
  while (lines >> kind) {
    if (kind == "W") {
      int year = 0, has_53 = 0;
      lines >> year >> has_53;
      IsoWeek week;
      const std::string week_text = std::to_string(year) + "-W53";
      // Widens char by char, which is correct because the text is plain ASCII.
      const std::u16string text(week_text.begin(), week_text.end());
      const bool parsed = IsoWeek::Parse(text, &week);
      // Parsing week 53 must succeed in exactly those years that have one, so accepting too much
      // is as wrong as refusing.
      if (parsed != (has_53 != 0) && ++failures <= 10) ADD_FAILURE() << year << "-W53 parsed " << parsed;
      ++years;
      continue;
    }
    OracleDay o;
    lines >> o.year >> o.month >> o.day >> o.weekday >> o.iso_year >> o.iso_week >> o.monday_year >>
        o.monday_month >> o.monday_day >> o.days >> o.iso_text;
    ++days;
    CheckDay(o, 0, &failures);
    // Python's dates begin at year 1, so the days of years 400 and 401 also stand in for years 0
    // and 1.
    if (o.year >= 400 && o.year <= 401) CheckDay(o, -400, &failures);

    // The text form, both ways.
    const std::u16string text(o.iso_text.begin(), o.iso_text.end());
    DateValue parsed;
    uni_char written[DateValue::TEXT_LENGTH + 1];
    const bool ok = DateValue::Parse(text, &parsed);
    // written is filled only after a successful parse; the condition below tests !ok first and so
    // does not read it otherwise.
    if (ok) parsed.ToText(written);
    if ((!ok || parsed.year != o.year || parsed.month != o.month - 1 || parsed.day != o.day ||
         std::u16string(written) != text) &&
        ++failures <= 10) {
      ADD_FAILURE() << o.iso_text << " does not read and write back";
    }
  }
  // The two counts make sure that the output was not empty or cut short, which would leave
  // failures at 0 as well.
  EXPECT_GT(days, 257000);
  // The years 1000 to 9999. Week text needs a four-digit year from 1000 up, so earlier years have
  // no such line.
  EXPECT_EQ(years, 9000);
  EXPECT_EQ(failures, 0);
}

}  // namespace
