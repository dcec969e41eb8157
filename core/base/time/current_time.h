// The current time and local calendars as the core reads them: the wall
// clock and time-zone bias of the installed CoreClock.
#pragma once

#include <cstdint>

#include "core/base/time/core_clock.h"
#include "core/base/time/parsed_date.h"

// UTC milliseconds since 1970.
double GetCurrentTimeMs() noexcept;
// Whole seconds since 1970, truncated. A clock before 1970 (or not finite)
// reads as 0, one past the unsigned range as 0xFFFFFFFF.
uint32_t GetCurrentTimeSeconds() noexcept;
uint32_t TimeMsToSeconds(double ms) noexcept;

// The local calendar of a second count under the clock's current bias; none
// (null, or false with the record untouched) for a count outside 0 to
// 0xFFFFFFFF. The one-record form is overwritten by the next call on the
// same thread (the core thread); the other fills the caller's record.
const ParsedDate* SecondsToLocalCalendar(int64_t seconds) noexcept;
[[nodiscard]] bool SecondsToLocalCalendar(int64_t seconds, ParsedDate* out) noexcept;
int64_t LocalCalendarToSeconds(const ParsedDate& fields) noexcept;
