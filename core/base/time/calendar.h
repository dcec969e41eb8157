// Calendar arithmetic of the core: whole seconds since 1970-01-01 00:00:00
// UTC to calendar fields and back (proleptic Gregorian calendar), and the day
// and time arithmetic on double millisecond time values. Everything here is
// exact integer arithmetic; no double is turned into an integer unless it is
// finite and in range.
#pragma once

#include <cstdint>

#include "core/base/time/parsed_date.h"

inline constexpr double MS_PER_DAY = 86400000.0;
inline constexpr int64_t SECONDS_PER_DAY = 86400;

// Days from 1970-01-01 to the first of the month; the month may lie outside
// 0-11 and is carried into the year.
int64_t DaysFromCalendar(int64_t year, int64_t month, int64_t day_of_month) noexcept;

// The UTC calendar of an unsigned second count. The one-record form answers
// a record overwritten by the next call on the same thread (the core thread);
// the second form fills the caller's record and shares nothing.
const ParsedDate* SecondsToUtcCalendar(uint32_t seconds) noexcept;
void SecondsToUtcCalendar(uint32_t seconds, ParsedDate* out) noexcept;

// Any second count whose year fits the record (a few hundred thousand years
// either side of 1970); false beyond that, with the record untouched.
[[nodiscard]] bool SecondsToCalendar(int64_t seconds, ParsedDate* out) noexcept;

// The exact inverse of SecondsToUtcCalendar: seconds, minutes, hours, day of
// month, month and year are read (each may lie outside its range and carries
// over); weekday, day of year and daylight are ignored.
int64_t CalendarToSeconds(const ParsedDate& fields) noexcept;

// Local calendar time, where UTC = local + bias (bias in seconds, positive
// west of Greenwich, daylight saving included). The second count is that of
// the core's clock, 0 to 0xFFFFFFFF; any other count does not convert (false,
// record untouched).
[[nodiscard]] bool SecondsToLocalCalendar(int64_t seconds, int32_t bias_seconds, ParsedDate* out) noexcept;
int64_t LocalCalendarToSeconds(const ParsedDate& fields, int32_t bias_seconds) noexcept;

// Time values: double milliseconds since 1970 UTC. A value that is not finite
// gives NaN.
double MakeTime(double hours, double minutes, double seconds, double milliseconds) noexcept;
double MakeDate(double day, double time) noexcept;
// 0 = Sunday to 6, never negative.
double WeekDay(double time) noexcept;
// 0 to 365; NaN also beyond 8.64e15 ms, the range of a time value.
double DayWithinYear(double time) noexcept;
