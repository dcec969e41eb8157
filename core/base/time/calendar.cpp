/*
 * Converts between second counts and calendar fields by way of a day number relative to
 * 1970-01-01. CalendarFromDays turns days into a date and DaysFromCalendar goes the other way, and
 * both count years from March so that a leap day falls last. FillCalendar and FieldsToSeconds add
 * the time of day, and the public functions wrap them with range checks or a zone bias. The
 * functions on double time values come last and answer NaN for input they cannot handle.
 */
#include "core/base/time/calendar.h"

#include <cmath>
#include <limits>

namespace {

constexpr double MAX_TIME_VALUE = 8.64e15;
// Keeps the year of any accepted second count well inside int32_t.
constexpr int64_t MAX_CALENDAR_SECONDS = int64_t{100000000} * 365 * SECONDS_PER_DAY;
constexpr int64_t MAX_CLOCK_SECONDS = 0xFFFFFFFF;

// Integer division truncates towards zero, which would put the second before 1970 on day 0.
// Rounding down gives -1 / 86400 = -1, the last day of 1969. The divisor must not be zero.
int64_t FloorDiv(int64_t value, int64_t divisor) noexcept {
  int64_t quotient = value / divisor;
  if (value % divisor != 0 && (value < 0) != (divisor < 0)) --quotient;
  return quotient;
}

// For a positive divisor the result lies in 0 to divisor - 1, so FloorMod(-1, 12) is 11.
int64_t FloorMod(int64_t value, int64_t divisor) noexcept { return value - FloorDiv(value, divisor) * divisor; }

// Year, month (0-11) and day of month of a day count since 1970, in 400-year
// eras starting on 1 March so that the leap day ends the year.
void CalendarFromDays(int64_t days, int64_t* year, int32_t* month, int32_t* day_of_month) noexcept {
  // Day 0 shows the path: 719468 is era 4, day 135080 of it, year 369 and day 306 of the March
  // year. That is March month 10, so January, day 1, and the year is 369 + 1600 + 1 = 1970.
  const int64_t shifted = days + 719468;  // days from 0000-03-01
  const int64_t era = FloorDiv(shifted, 146097);
  const int64_t day_of_era = shifted - era * 146097;
  // The corrections take out leap days before dividing by 365. Day 1460, the leap day ending the
  // first four years, becomes 1459 and stays in year 3, where plain division would give 4.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_march_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // From March on, each five months hold 153 days, so this finds the month without a table. Day 30
  // gives 152 / 153 = 0, still March, and day 31 gives 157 / 153 = 1, April.
  const int64_t march_month = (5 * day_of_march_year + 2) / 153;  // 0 = March
  *day_of_month = static_cast<int32_t>(day_of_march_year - (153 * march_month + 2) / 5 + 1);
  *month = static_cast<int32_t>(march_month < 10 ? march_month + 2 : march_month - 10);
  *year = year_of_era + era * 400 + (*month < 2 ? 1 : 0);
}

void FillCalendar(int64_t seconds, ParsedDate* out) noexcept {
  // Rounding down keeps the second of the day in 0 to 86399 for negative counts too: -1 becomes
  // day -1 at 23:59:59.
  const int64_t days = FloorDiv(seconds, SECONDS_PER_DAY);
  const int64_t second_of_day = seconds - days * SECONDS_PER_DAY;
  int64_t year = 0;
  int32_t month = 0;
  int32_t day_of_month = 0;
  CalendarFromDays(days, &year, &month, &day_of_month);
  out->seconds = static_cast<int32_t>(second_of_day % 60);
  out->minutes = static_cast<int32_t>(second_of_day / 60 % 60);
  out->hours = static_cast<int32_t>(second_of_day / 3600);
  out->day_of_month = day_of_month;
  out->month = month;
  out->years_since_1900 = static_cast<int32_t>(year - 1900);
  // 1970-01-01 was a Thursday, hence the 4. Day -5 gives FloorMod(-1, 7) = 6, a Saturday.
  out->weekday = static_cast<int32_t>(FloorMod(days + 4, 7));
  out->day_of_year = static_cast<int32_t>(days - DaysFromCalendar(year, 0, 1));
  out->daylight = 0;
}

// Fields are widened to 64 bits before they are multiplied, so values far outside their usual
// range carry over without overflowing int32_t.
int64_t FieldsToSeconds(const ParsedDate& fields) noexcept {
  const int64_t days = DaysFromCalendar(int64_t{fields.years_since_1900} + 1900, fields.month, fields.day_of_month);
  return days * SECONDS_PER_DAY + int64_t{fields.hours} * 3600 + int64_t{fields.minutes} * 60 + fields.seconds;
}

}  // namespace

int64_t DaysFromCalendar(int64_t year, int64_t month, int64_t day_of_month) noexcept {
  // Must run before the month is reduced, since it needs the original value: month 14 adds one
  // year and becomes 2, month -1 takes one year off and becomes 11.
  year += FloorDiv(month, 12);
  month = FloorMod(month, 12);
  const int64_t march_year = month < 2 ? year - 1 : year;
  const int64_t era = FloorDiv(march_year, 400);
  const int64_t year_of_era = march_year - era * 400;
  const int64_t march_month = month < 2 ? month + 10 : month - 2;
  const int64_t day_of_march_year = (153 * march_month + 2) / 5;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_march_year;
  // The day of the month is simply added, so day 0 is the last day of the month before and day 32
  // runs on into the next.
  return era * 146097 + day_of_era - 719468 + (day_of_month - 1);
}

const ParsedDate* SecondsToUtcCalendar(uint32_t seconds) noexcept {
  // One record per thread, so a second thread can never tear the core's.
  thread_local ParsedDate record;
  FillCalendar(seconds, &record);
  return &record;
}

void SecondsToUtcCalendar(uint32_t seconds, ParsedDate* out) noexcept { FillCalendar(seconds, out); }

bool SecondsToCalendar(int64_t seconds, ParsedDate* out) noexcept {
  if (seconds > MAX_CALENDAR_SECONDS || seconds < -MAX_CALENDAR_SECONDS) return false;
  FillCalendar(seconds, out);
  return true;
}

int64_t CalendarToSeconds(const ParsedDate& fields) noexcept { return FieldsToSeconds(fields); }

bool SecondsToLocalCalendar(int64_t seconds, int32_t bias_seconds, ParsedDate* out) noexcept {
  if (seconds < 0 || seconds > MAX_CLOCK_SECONDS) return false;
  // Only the UTC count is range-checked. The local one may be negative: count 0 with a bias of
  // 3600 is 1969-12-31 23:00.
  FillCalendar(seconds - bias_seconds, out);
  return true;
}

int64_t LocalCalendarToSeconds(const ParsedDate& fields, int32_t bias_seconds) noexcept {
  return FieldsToSeconds(fields) + bias_seconds;
}

double MakeTime(double hours, double minutes, double seconds, double milliseconds) noexcept {
  // Without this check an infinite argument could come out as infinity instead of NaN.
  if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) || !std::isfinite(milliseconds)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return hours * 3600000.0 + minutes * 60000.0 + seconds * 1000.0 + milliseconds;
}

double MakeDate(double day, double time) noexcept {
  if (!std::isfinite(day) || !std::isfinite(time)) return std::numeric_limits<double>::quiet_NaN();
  return day * MS_PER_DAY + time;
}

double WeekDay(double time) noexcept {
  if (!std::isfinite(time)) return std::numeric_limits<double>::quiet_NaN();
  // Stays in doubles: a finite time may be far outside any integer type.
  double weekday = std::fmod(std::floor(time / MS_PER_DAY) + 4.0, 7.0);
  // fmod takes the sign of its dividend, so day -5 gives -1 and needs the extra 7 to become 6.
  if (weekday < 0) weekday += 7.0;
  return weekday + 0.0;  // never -0
}

double DayWithinYear(double time) noexcept {
  // A local time may lie past the last time value by its zone's offset.
  if (!std::isfinite(time) || std::fabs(time) > MAX_TIME_VALUE + MS_PER_DAY) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // The range check above makes this cast valid. Rounding down assigns times before 1970 to the
  // day they fall in.
  const auto days = static_cast<int64_t>(std::floor(time / MS_PER_DAY));
  int64_t year = 0;
  int32_t month = 0;
  int32_t day_of_month = 0;
  CalendarFromDays(days, &year, &month, &day_of_month);
  return static_cast<double>(days - DaysFromCalendar(year, 0, 1));
}
