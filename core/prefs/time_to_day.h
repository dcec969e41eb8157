// TimeToDay: the day number of a time in milliseconds since the epoch, as
// the script engine's date code counts days.
#pragma once

#include <cmath>

// Days are counted down from the epoch too, so a time before it belongs to
// a negative day.
inline double TimeToDay(double time_ms) noexcept { return std::floor(time_ms * (1.0 / 86400000.0)); }
