#include "core/base/time/current_time.h"

#include <cmath>

#include "core/base/time/calendar.h"

double GetCurrentTimeMs() noexcept { return CurrentCoreClock()->WallMs(); }

uint32_t GetCurrentTimeSeconds() noexcept { return TimeMsToSeconds(GetCurrentTimeMs()); }

uint32_t TimeMsToSeconds(double ms) noexcept {
  // Compared before converting: a double outside the target range must never
  // reach an integer conversion.
  if (!(ms >= 0)) return 0;
  const double seconds = std::floor(ms / 1000.0);
  if (seconds >= 4294967295.0) return 0xFFFFFFFF;
  return static_cast<uint32_t>(seconds);
}

const ParsedDate* SecondsToLocalCalendar(int64_t seconds) noexcept {
  thread_local ParsedDate record;
  return SecondsToLocalCalendar(seconds, &record) ? &record : nullptr;
}

bool SecondsToLocalCalendar(int64_t seconds, ParsedDate* out) noexcept {
  return SecondsToLocalCalendar(seconds, CurrentCoreClock()->TimeZoneBiasSeconds(), out);
}

int64_t LocalCalendarToSeconds(const ParsedDate& fields) noexcept {
  return LocalCalendarToSeconds(fields, CurrentCoreClock()->TimeZoneBiasSeconds());
}
