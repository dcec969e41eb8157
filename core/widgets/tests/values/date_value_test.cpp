/*
 * Checks the date, month, week, time and date-time values against fixed examples, mostly by
 * parsing a text, working on the value and writing it out again. The small helpers at the top turn
 * values into strings and compare the reported length with the one predicted where the type offers
 * both. Months count from 0 and weekdays from Monday as 0, while the text forms count months from
 * 1. Day, week and month numbers and milliseconds are measured from the start of 1970 and go
 * negative before it.
 */
#include "core/widgets/values/date_value.h"

#include <gtest/gtest.h>

#include <string>

#include "core/widgets/values/time_value.h"

namespace {

std::u16string DateText(const DateValue& d) {
  // One unit more than the form itself, for the terminator that the conversion to a string relies
  // on.
  uni_char buffer[DateValue::TEXT_LENGTH + 1];
  EXPECT_EQ(d.ToText(buffer), DateValue::TextLength());
  return buffer;
}

std::u16string WeekText(const IsoWeek& w) {
  uni_char buffer[IsoWeek::TEXT_LENGTH + 1];
  w.ToText(buffer);
  return buffer;
}

// Times vary in length, so the returned length, TextLength and the place of the terminator must
// all agree; callers size their buffers by these.
std::u16string TimeText(const TimeValue& t) {
  uni_char buffer[TimeValue::MAX_TEXT_LENGTH + 1];
  const int32_t length = t.ToText(buffer);
  EXPECT_EQ(length, t.TextLength());
  EXPECT_EQ(std::u16string(buffer).size(), static_cast<size_t>(length));
  return buffer;
}

// For literals meant to be valid. A text that does not parse is reported as a failure, but the
// test carries on with whatever d holds.
DateValue Date(const char16_t* text) {
  DateValue d;
  EXPECT_TRUE(DateValue::Parse(text, &d)) << std::string(text, text + std::char_traits<char16_t>::length(text));
  return d;
}

// Each text goes through all three parsers, so a text that suits one form must also be refused by
// the other two. Years below 1000 are accepted in a full date, even 0000, but not in a month or a
// week.
TEST(DateValueTest, ParsesExactlyTheFixedForms) {
  struct Case {
    const char16_t* text;
    bool date, month, week;
  };
  const Case cases[] = {
      {u"2008-02-29", true, false, false},  {u"2009-02-29", false, false, false},
      {u"0999-01-01", true, false, false},  {u"0000-01-01", true, false, false},
      {u"9999-12-31", true, false, false},  {u"2009-13-01", false, false, false},
      {u"2009-00-10", false, false, false}, {u"2009-04-31", false, false, false},
      {u"2009-1-01", false, false, false},  {u" 2009-01-01", false, false, false},
      {u"2009-01-01 ", false, false, false}, {u"+009-01-01", false, false, false},
      {u"2009/01/01", false, false, false}, {u"", false, false, false},
      {u"2009-06", false, true, false},     {u"0999-01", false, false, false},
      {u"1000-12", false, true, false},     {u"2009-6", false, false, false},
      {u"2004-W53", false, false, true},    {u"2009-W53", false, false, true},
      {u"0999-W01", false, false, false},   {u"2004-w01", false, false, false},
      {u"2004-W00", false, false, false},   {u"2004-W54", false, false, false},
      // A year with 52 weeks has no week 53 (it would be the next year's first).
      {u"2005-W53", false, false, false},   {u"2005-W52", false, false, true},
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    DateValue d;
    MonthValue m;
    IsoWeek w;
    EXPECT_EQ(DateValue::Parse(text, &d), c.date) << std::string(text.begin(), text.end());
    EXPECT_EQ(MonthValue::Parse(text, &m), c.month) << std::string(text.begin(), text.end());
    EXPECT_EQ(IsoWeek::Parse(text, &w), c.week) << std::string(text.begin(), text.end());
    if (c.date) {
      // Writing must give back the very same text, leading zeros included, as for 0999-01-01.
      EXPECT_EQ(DateText(d), text);
    }
    if (c.week) {
      EXPECT_EQ(WeekText(w), text);
    }
  }
  // A digit of another script is no digit.
  DateValue d;
  EXPECT_FALSE(DateValue::Parse(u"2009-01-0\u0661", &d));
  // A terminator inside the text ends nothing: the form is the whole text.
  EXPECT_FALSE(DateValue::Parse(std::u16string_view(u"2009-01-01\0", 11), &d));
}

TEST(DateValueTest, CalendarArithmetic) {
  // Weekdays count from Monday as 0, so 3 is a Thursday.
  EXPECT_EQ(DayOfWeek(Date(u"2004-01-01")), 3);
  EXPECT_EQ(DayOfWeek(Date(u"0000-01-01")), 5);  // as 0400-01-01, a Saturday
  EXPECT_EQ(Date(u"1969-12-31").DaysSinceEpoch(), -1);
  // 30 years of 365 days are 10950; 7 leap days from 1972 to 1996 make 10957 for 1 January 2000,
  // and 31 + 29 days more give 11017.
  EXPECT_EQ(Date(u"2000-03-01").DaysSinceEpoch(), 11017);
  EXPECT_EQ(Date(u"1970-01-01").DaysSinceEpoch(), 0);

  struct WeekCase {
    const char16_t* date;
    const char16_t* week;
  };
  for (const WeekCase& c : {WeekCase{u"2005-01-01", u"2004-W53"}, WeekCase{u"2008-12-29", u"2009-W01"},
                            WeekCase{u"2010-01-03", u"2009-W53"}, WeekCase{u"1970-01-01", u"1970-W01"}}) {
    // A week belongs to the year that holds its Thursday. 2005-01-01 is a Saturday whose Thursday
    // is 2004-12-30, so it falls in 2004-W53; 2008-12-29 is a Monday whose Thursday is 2009-01-01,
    // hence 2009-W01.
    EXPECT_EQ(WeekText(IsoWeekOfDate(Date(c.date))), std::u16string(c.week));
  }
  IsoWeek w;
  ASSERT_TRUE(IsoWeek::Parse(u"2004-W53", &w));
  // Week 53 of 2004 runs from Monday to Sunday across the new year, so its last day lies in 2005.
  EXPECT_EQ(DateText(w.FirstDay()), u"2004-12-27");
  EXPECT_EQ(DateText(w.LastDay()), u"2005-01-02");
  ASSERT_TRUE(IsoWeek::Parse(u"1970-W01", &w));
  EXPECT_EQ(w.ToNumber(), 0);
  ASSERT_TRUE(IsoWeek::Parse(u"1969-W52", &w));
  // The week before 1970-W01 is -1, so the numbering runs on through zero without a gap.
  EXPECT_EQ(w.ToNumber(), -1);

  struct DayCase {
    const char16_t* day;
    const char16_t* next;
  };
  // Each pair is tried in both directions, over the end of a month, of a year, and of February
  // with and without a leap day.
  for (const DayCase& c : {DayCase{u"2009-01-31", u"2009-02-01"}, DayCase{u"2009-12-31", u"2010-01-01"},
                           DayCase{u"2008-02-29", u"2008-03-01"}, DayCase{u"2009-02-28", u"2009-03-01"}}) {
    EXPECT_EQ(DateText(Date(c.day).NextDay()), std::u16string(c.next));
    EXPECT_EQ(DateText(Date(c.next).PreviousDay()), std::u16string(c.day));
  }
  MonthValue m{2009, 0};
  // Month 0 is January, so going back borrows a year and lands on 11, December.
  EXPECT_EQ(m.Previous().year, 2008);
  EXPECT_EQ(m.Previous().month, 11);
  EXPECT_EQ(m.Previous().Next().year, 2009);
  // (2009 - 1970) * 12 + 0 = 468.
  EXPECT_EQ(m.ToNumber(), 468);
  // A default MonthValue is month 0 of year 0, which gives -23640 and not the 0 of January 1970.
  EXPECT_EQ(MonthValue{}.ToNumber(), -1970 * 12);
  EXPECT_EQ(DateText(MonthValue{2008, 1}.LastDay()), u"2008-02-29");
}

TEST(DateValueTest, WordPackingAndOutOfRangeYears) {
  const DateValue d{2009, 5, 6};
  // The day is in the top byte, the month in the next and the year in the low 16 bits: 6, 5 and
  // 2009 = 0x07D9 give 0x060507D9.
  EXPECT_EQ(d.ToWord(), 0x060507D9u);
  const DateValue back = DateValue::FromWord(d.ToWord());
  EXPECT_EQ(back.year, 2009);
  EXPECT_EQ(back.month, 5);
  EXPECT_EQ(back.day, 6);
  // Only numbers can make such years; they never write past the form.
  EXPECT_EQ(DateText(DateValue{-5, 0, 1}).size(), 10u);
  EXPECT_EQ(DateText(DateValue{12000, 0, 1}).size(), 10u);
}

// The year decides first, then the month, then the day: 2008-12-31 is before 2009-01-01 although
// its month and day are larger. Equal values are neither before nor after each other.
TEST(DateValueTest, ComparisonsGoByFieldsInOrder) {
  EXPECT_TRUE(DateIsBefore(Date(u"2008-12-31"), Date(u"2009-01-01")));
  EXPECT_TRUE(DateIsAfter(Date(u"2009-02-01"), Date(u"2009-01-31")));
  EXPECT_FALSE(DateIsBefore(Date(u"2009-01-01"), Date(u"2009-01-01")));
  EXPECT_FALSE(DateIsAfter(Date(u"2009-01-01"), Date(u"2009-01-01")));
  EXPECT_TRUE(MonthIsBefore(MonthValue{2008, 11}, MonthValue{2009, 0}));
  EXPECT_TRUE(MonthIsAfter(MonthValue{2009, 1}, MonthValue{2009, 0}));
  EXPECT_FALSE(MonthIsAfter(MonthValue{2009, 1}, MonthValue{2009, 1}));
}

TEST(TimeValueTest, ParsesAndWritesWithThousandths) {
  struct Case {
    const char16_t* text;
    bool valid;
    const char16_t* written;
    double seconds;
  };
  const Case cases[] = {
      {u"12:34", true, u"12:34", 45240},
      {u"12:34:56", true, u"12:34:56", 45296},
      // Kept to thousandths, not cut to .78.
      {u"12:34:56.789", true, u"12:34:56.789", 45296.789},
      {u"12:34:56.5", true, u"12:34:56.50", 45296.5},
      {u"12:34:56.05", true, u"12:34:56.05", 45296.05},
      {u"12:34:56.123456", true, u"12:34:56.123", 45296.123},
      {u"12:34:56.1000000009", true, u"12:34:56.10", 45296.1},
      {u"00:00:00.000", true, u"00:00:00.00", 0},
      {u"23:59:59.999", true, u"23:59:59.999", 86399.999},
      {u"24:00", false, nullptr, 0},
      {u"12:60", false, nullptr, 0},
      {u"12:00:60", false, nullptr, 0},
      {u"1:00", false, nullptr, 0},
      {u"12:00:", false, nullptr, 0},
      {u"12:00:00.", false, nullptr, 0},
      {u"12:00:0", false, nullptr, 0},
      {u"12:00:00.5x", false, nullptr, 0},
      {u"12:00Z", false, nullptr, 0},
      {u"12-00", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    TimeValue t;
    const std::u16string text = c.text;
    ASSERT_EQ(TimeValue::Parse(text, &t), c.valid) << std::string(text.begin(), text.end());
    if (!c.valid) continue;
    EXPECT_EQ(TimeText(t), std::u16string(c.written));
    // 12:34 is 12 * 3600 + 34 * 60 = 45240 seconds.
    EXPECT_DOUBLE_EQ(t.ToSeconds(), c.seconds);
    TimeValue again;
    ASSERT_TRUE(TimeValue::Parse(TimeText(t), &again));
    // Compared exactly: text and seconds are cut at the same digit, so reading the written form
    // back loses nothing more.
    EXPECT_EQ(again.ToSeconds(), t.ToSeconds());
  }
  TimeValue t;
  ASSERT_TRUE(TimeValue::Parse(u"12:34:56.1234567891234", &t));
  // Of the 13 digits typed the first nine are kept as a whole number and the rest dropped;
  // fraction_digits tells how to scale it. Hundredths takes the first two, 12.
  EXPECT_EQ(t.fraction_digits, 9);
  EXPECT_EQ(t.fraction, 123456789);
  EXPECT_EQ(t.Hundredths(), 12);
}

// Sets a time from a count and the number of units in a second. The old value matters: 00:00:00
// keeps its seconds and gives 12:34:00, while 00:00 gains seconds only when the count needs them.
// Counts outside a day wrap, so -60000 is 23:59 and a day plus a minute is 00:01.
TEST(TimeValueTest, SetFromCount) {
  struct Case {
    const char16_t* before;
    int64_t count;
    const char16_t* after;
  };
  const Case cases[] = {
      {u"00:00", 45240000, u"12:34"},
      {u"00:00:00", 45240000, u"12:34:00"},
      {u"00:00", 45296500, u"12:34:56.50"},
      {u"00:00", 45296789, u"12:34:56.789"},
      {u"00:00", 45296780, u"12:34:56.78"},
      {u"00:00:00.5", 45296000, u"12:34:56"},
      {u"00:00", 86400000 + 60000, u"00:01"},
      {u"00:00", -60000, u"23:59"},
  };
  for (const Case& c : cases) {
    TimeValue t;
    ASSERT_TRUE(TimeValue::Parse(c.before, &t));
    t.SetFromCount(c.count, 1000);
    EXPECT_EQ(TimeText(t), std::u16string(c.after)) << c.count;
  }
  TimeValue t;
  t.SetFromCount(45296500, 1000);
  // The 500 left over is stored as 5 with one digit, without trailing zeros; the two-digit .50
  // arises only in writing.
  EXPECT_EQ(t.fraction, 5);
  EXPECT_EQ(t.fraction_digits, 1);
}

// The flag given to Parse decides about the Z: with true it is required, with false it is refused.
// No text here is accepted both ways.
TEST(DateTimeValueTest, ZoneRulesAndMilliseconds) {
  struct Case {
    const char16_t* text;
    bool with_zone, local;
  };
  const Case cases[] = {
      {u"2009-06-15T08:30Z", true, false},        {u"2009-06-15T08:30", false, true},
      {u"2009-06-15T08:30:15.25Z", true, false},  {u"2009-06-15t08:30", false, false},
      {u"2009-06-15 08:30", false, false},        {u"2009-02-29T08:30", false, false},
      {u"2009-06-15T", false, false},             {u"2009-06-15T08:30ZZ", false, false},
      {u"2009-06-15T8:30Z", false, false},
  };
  for (const Case& c : cases) {
    DateTimeValue v;
    const std::u16string text = c.text;
    EXPECT_EQ(DateTimeValue::Parse(text, true, &v), c.with_zone) << std::string(text.begin(), text.end());
    EXPECT_EQ(DateTimeValue::Parse(text, false, &v), c.local) << std::string(text.begin(), text.end());
  }
  DateTimeValue v;
  ASSERT_TRUE(DateTimeValue::Parse(u"1970-01-01T00:00Z", true, &v));
  EXPECT_EQ(v.ToMilliseconds(), 0);
  ASSERT_TRUE(DateTimeValue::Parse(u"1969-12-31T23:59:59.999", false, &v));
  // One millisecond before the epoch is -1, so the thousandths count forwards within a day whose
  // number is negative.
  EXPECT_EQ(v.ToMilliseconds(), -1);
  uni_char buffer[DateTimeValue::MAX_TEXT_LENGTH + 1];
  EXPECT_EQ(v.ToText(buffer, true), v.TextLength(true));
  // The value was parsed without a zone and is written with a Z, so the caller of ToText chooses
  // the suffix and the value does not remember it.
  EXPECT_EQ(std::u16string(buffer), u"1969-12-31T23:59:59.999Z");
  ASSERT_TRUE(DateTimeValue::Parse(u"2009-06-15T08:30", false, &v));
  // 14410 days of 86400 seconds plus 30600 for 08:30 make 1245054600 seconds, here in thousandths.
  EXPECT_EQ(v.ToMilliseconds(), 1245054600000.0);
  // 10 for the date, 1 for the T and 5 for 08:30; without a zone no Z is counted.
  EXPECT_EQ(v.ToText(buffer, false), 16);

  DateTimeValue a, b;
  ASSERT_TRUE(DateTimeValue::Parse(u"2009-06-15T08:30:00.001", false, &a));
  ASSERT_TRUE(DateTimeValue::Parse(u"2009-06-15T08:30", false, &b));
  // The dates are equal, so the one thousandth in the time has to decide.
  EXPECT_TRUE(DateTimeIsAfter(a, b));
  EXPECT_TRUE(DateTimeIsBefore(b, a));
  EXPECT_FALSE(DateTimeIsAfter(b, b));
  EXPECT_TRUE(TimeIsBefore(b.time, a.time));
  EXPECT_TRUE(TimeIsAfter(a.time, b.time));
  v.Clear();
  EXPECT_EQ(v.date.ToWord(), 0u);
  // Clear leaves the second at -1 and not 0, so a cleared time can be told from one at second 0.
  EXPECT_EQ(v.time.second, -1);
}

}  // namespace
