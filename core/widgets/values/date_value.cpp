/*
 * Turns date, month and week records into text and back and does their calendar arithmetic. A
 * parser checks length and separators, reads the digit groups with ReadDigits, whose -1 fails the
 * range tests, and writes its result only on success. Months count from 0 in the records and from
 * 1 in the text. Day steps carry through the month steps, which carry the year; week conversions
 * rest on weekday and day-number formulas.
 */
#include "core/widgets/values/date_value.h"

#include <cmath>

#include "core/base/time/calendar.h"

namespace form_value_text {

int32_t ReadDigits(std::u16string_view text, size_t at, int32_t count) noexcept {
  if (at + static_cast<size_t>(count) > text.size()) return -1;
  int32_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t c = text[at + i];
    if (c < u'0' || c > u'9') return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

// Fills from the right, so digits beyond count are lost (123 in two digits is 23), and writes no
// terminator. value must not be negative, as its remainders would give characters below '0'.
void WriteDigits(uni_char* out, int32_t value, int32_t count) noexcept {
  for (int32_t i = count - 1; i >= 0; --i) {
    out[i] = static_cast<uni_char>(u'0' + value % 10);
    value /= 10;
  }
}

}  // namespace form_value_text

using form_value_text::ReadDigits;
using form_value_text::WriteDigits;

namespace {

// Only a value made from a number can hold another year; it still writes
// four digits, so no text is longer than its form.
int32_t WritableYear(int32_t year) noexcept { return year < 0 ? 0 : (year > 9999 ? 9999 : year); }

int32_t WriteYearMonth(uni_char* out, int32_t year, int32_t month) noexcept {
  WriteDigits(out, WritableYear(year), 4);
  out[4] = u'-';
  WriteDigits(out + 5, month + 1, 2);
  return 7;
}

}  // namespace

bool IsLeapYear(int32_t year) noexcept { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) noexcept {
  static constexpr int8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 11) return 31;
  return kDays[month] + (month == 1 && IsLeapYear(year) ? 1 : 0);
}

// Gauss's weekday formula on a year that starts in March, so that a leap day falls at its end:
// January and February are months 11 and 12 of the year before. For 1970-01-01 the year is 1969, m
// is 11 and the month term 28; 1 + 28 + 69 + 17 + 4 - 38 + 69 = 150, which leaves 3, Thursday.
int32_t DayOfWeek(const DateValue& date) noexcept {
  int32_t year = date.year;
  // The calendar repeats after 400 years, a whole number of weeks, so the year can move into 1700
  // to 2099 and keep its weekdays: 1600 becomes 2000, 2100 becomes 1700.
  if (year < 1700) {
    year += 400 * ((2099 - year) / 400);
  } else if (year > 2099) {
    year -= 400 * ((year - 1700) / 400);
  }
  int32_t m;
  if (date.month < 2) {
    year -= 1;
    m = date.month + 11;
  } else {
    m = date.month - 1;
  }
  const int32_t c = year / 100;
  const int32_t y = year % 100;
  const int32_t month_term = -static_cast<int32_t>(-2.6 * m + 0.2);
  // 69 shifts the formula from Sunday as 0 to Monday as 0 and keeps the sum positive, since %
  // would keep a minus sign.
  return (date.day + month_term + y + y / 4 + c / 4 - 2 * c + 69) % 7;
}

IsoWeek IsoWeekOfDate(const DateValue& date) noexcept {
  const int64_t month = date.month;
  const int64_t a = (13 - month) / 12;
  const int64_t y = date.year + 4800 - a;
  // j is the Julian day number, a multiple of 7 on a Monday; taking j % 7 away makes the days of
  // one week alike before the 400, 100 and 4 year cycles are cut off. 1970-01-01 is 2440588 with
  // remainder 3; d4 is 365, d1 is 0 and the week is 1.
  const int64_t j = date.day + (153 * (month + 12 * a) - 304) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  const int64_t d4 = (((j + 31741 - (j % 7)) % 146097) % 36524) % 1461;
  const int64_t l = d4 / 1460;
  const int64_t d1 = ((d4 - l) % 365) + l;
  const int32_t week = static_cast<int32_t>(d1 / 7 + 1);
  int32_t year = date.year;
  // Days around New Year can belong to the neighbouring year's week: 2021-01-01 is in 2020-W53,
  // 2018-12-31 in 2019-W01.
  if (date.month == 0 && week > 50) --year;
  if (date.month == 11 && week == 1) ++year;
  return IsoWeek{static_cast<int16_t>(year), static_cast<uint8_t>(week)};
}

int32_t IsoWeeksInYear(int32_t year) noexcept {
  // 28 December always lies in the last week of its year.
  return IsoWeekOfDate(DateValue{static_cast<int16_t>(year), 11, 28}).week;
}

// Dates.

bool DateValue::Parse(std::u16string_view text, DateValue* out) noexcept {
  if (text.size() != TEXT_LENGTH || text[4] != u'-' || text[7] != u'-') return false;
  const int32_t year = ReadDigits(text, 0, 4);
  const int32_t month = ReadDigits(text, 5, 2);
  const int32_t day = ReadDigits(text, 8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month - 1)) return false;
  *out = DateValue{static_cast<int16_t>(year), static_cast<uint8_t>(month - 1), static_cast<uint8_t>(day)};
  return true;
}

int32_t DateValue::ToText(uni_char* buffer) const noexcept {
  WriteYearMonth(buffer, year, month);
  buffer[7] = u'-';
  WriteDigits(buffer + 8, day, 2);
  buffer[TEXT_LENGTH] = 0;
  return TEXT_LENGTH;
}

double DateValue::DaysSinceEpoch() const noexcept { return static_cast<double>(DaysFromCalendar(year, month, day)); }

DateValue DateValue::NextDay() const noexcept {
  if (day < DaysInMonth(year, month)) return DateValue{year, month, static_cast<uint8_t>(day + 1)};
  const MonthValue next = Month().Next();
  return DateValue{next.year, next.month, 1};
}

DateValue DateValue::PreviousDay() const noexcept {
  if (day > 1) return DateValue{year, month, static_cast<uint8_t>(day - 1)};
  return Month().Previous().LastDay();
}

// Months.

bool MonthValue::Parse(std::u16string_view text, MonthValue* out) noexcept {
  if (text.size() != TEXT_LENGTH || text[4] != u'-') return false;
  const int32_t year = ReadDigits(text, 0, 4);
  const int32_t month = ReadDigits(text, 5, 2);
  // This also catches the -1 of a bad digit. A date, unlike a month or week, accepts years below
  // 1000.
  if (year < 1000 || month < 1 || month > 12) return false;
  *out = MonthValue{static_cast<int16_t>(year), static_cast<uint8_t>(month - 1)};
  return true;
}

int32_t MonthValue::ToText(uni_char* buffer) const noexcept {
  WriteYearMonth(buffer, year, month);
  buffer[TEXT_LENGTH] = 0;
  return TEXT_LENGTH;
}

double MonthValue::ToNumber() const noexcept { return (static_cast<double>(year) - 1970) * 12 + month; }

MonthValue MonthValue::Previous() const noexcept {
  const int16_t y = static_cast<int16_t>(month == 0 ? year - 1 : year);
  // Adding 11 instead of taking 1 keeps January from giving -1, which the unsigned month cannot
  // hold.
  return MonthValue{y, static_cast<uint8_t>((month + 11) % 12)};
}

MonthValue MonthValue::Next() const noexcept {
  const int16_t y = static_cast<int16_t>(month == 11 ? year + 1 : year);
  return MonthValue{y, static_cast<uint8_t>((month + 1) % 12)};
}

DateValue MonthValue::FirstDay() const noexcept { return DateValue{year, month, 1}; }

DateValue MonthValue::LastDay() const noexcept {
  return DateValue{year, month, static_cast<uint8_t>(DaysInMonth(year, month))};
}

// Weeks.

bool IsoWeek::Parse(std::u16string_view text, IsoWeek* out) noexcept {
  if (text.size() != TEXT_LENGTH || text[4] != u'-' || text[5] != u'W') return false;
  const int32_t year = ReadDigits(text, 0, 4);
  const int32_t week = ReadDigits(text, 6, 2);
  if (year < 1000 || week < 1 || week > 53) return false;
  // A week 53 the year does not have would name the next year's first week.
  if (week == 53 && IsoWeeksInYear(year) != 53) return false;
  *out = IsoWeek{static_cast<int16_t>(year), static_cast<uint8_t>(week)};
  return true;
}

int32_t IsoWeek::ToText(uni_char* buffer) const noexcept {
  WriteDigits(buffer, WritableYear(year), 4);
  buffer[4] = u'-';
  buffer[5] = u'W';
  WriteDigits(buffer + 6, week, 2);
  buffer[TEXT_LENGTH] = 0;
  return TEXT_LENGTH;
}

// 4 January always lies in week 1, so that week's Sunday is January 4 + (6 - w), or 10 - w. The
// loop turns the day count n into month and day, passing into the next year if need be: for
// 2020-W53 w is 5 and n is 369, and taking off 366 days leaves 3 January 2021.
DateValue IsoWeek::LastDay() const noexcept {
  const int32_t w = DayOfWeek(DateValue{year, 0, 4});
  int32_t n = 10 - w + 7 * (week - 1);
  MonthValue month{year, 0};
  while (n > month.Days()) {
    n -= month.Days();
    month = month.Next();
  }
  return DateValue{month.year, month.month, static_cast<uint8_t>(n)};
}

DateValue IsoWeek::FirstDay() const noexcept {
  DateValue day = LastDay();
  for (int i = 0; i < 6; ++i) day = day.PreviousDay();
  return day;
}

double IsoWeek::ToNumber() const noexcept {
  // 1970-01-04, the Sunday of 1970-W01, is day 3.
  return std::trunc((LastDay().DaysSinceEpoch() - 3) / 7);
}

// Comparisons, field by field in record order.

bool MonthIsBefore(const MonthValue& a, const MonthValue& b) noexcept {
  return a.year != b.year ? a.year < b.year : a.month < b.month;
}

// With the arguments swapped, equal months are neither before nor after each other.
bool MonthIsAfter(const MonthValue& a, const MonthValue& b) noexcept { return MonthIsBefore(b, a); }

bool DateIsBefore(const DateValue& a, const DateValue& b) noexcept {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

bool DateIsAfter(const DateValue& a, const DateValue& b) noexcept { return DateIsBefore(b, a); }
