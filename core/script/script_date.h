// Day and time arithmetic of Date objects over double time values
// (milliseconds since 1970 UTC), local time over the core clock's time-zone
// bias, the free-form date parser of Date.parse and the strict W3C date-time
// parser of the feed reader.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr double MAX_TIME_VALUE = 8.64e15;

int DaysInYear(int64_t year) noexcept;
// Days from 1970 to the first of January of the year.
int64_t DayFromYear(int64_t year) noexcept;
int64_t ScriptYearFromTime(double time) noexcept;
// 0 to 11 and 1 to 31; NaN for a time that is no time value.
double MonthFromTime(double time) noexcept;
double DateFromTime(double time) noexcept;
// The day number of a date; the month may lie outside 0 to 11. NaN when any
// argument is not finite.
double ScriptMakeDay(double year, double month, double date) noexcept;
// NaN beyond the range of a time value, else truncated toward zero.
double ScriptTimeClip(double time) noexcept;
double ScriptCurrentTime() noexcept;

// The local zone's distance from UTC in milliseconds, east positive.
double LocalTZA() noexcept;
double DaylightSavingTA(double time) noexcept;
double LocalTime(double time) noexcept;
double UtcFromLocal(double time) noexcept;

// NaN when the text holds no date.
double ScriptParseDate(std::u16string_view text) noexcept;
double ParseW3cDateTime(std::u16string_view text) noexcept;
