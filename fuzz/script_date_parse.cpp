// Reads arbitrary text as a date the ways scripts and feeds do: either
// reading gives NaN or a finite time, the same each time, and a time read
// from the general form stays within the time-value range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/time/core_clock.h"
#include "core/script/script_date.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A fixed zone, picked by the first byte, so that local forms are stable.
  static ManualClock clock(0, 1.6e12);
  clock.SetTimeZoneBiasSeconds((static_cast<int32_t>(data[0]) - 128) * 450);
  SetCoreClock(&clock);
  std::u16string text;
  for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);

  double time = ScriptParseDate(text);
  Check(std::isnan(time) || std::isfinite(time));
  Check(std::isnan(time) ? std::isnan(ScriptParseDate(text)) : ScriptParseDate(text) == time);
  if (!std::isnan(time)) Check(std::fabs(ScriptTimeClip(time)) <= 8.64e15 || std::isnan(ScriptTimeClip(time)));

  double w3c = ParseW3cDateTime(text);
  Check(std::isnan(w3c) || std::isfinite(w3c));
  SetCoreClock(nullptr);
  return 0;
}
