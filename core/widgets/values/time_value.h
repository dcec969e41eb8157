// The times of day of the time and date-time controls, and the date-time
// that joins a date and a time. A time holds up to nine fraction digits as
// typed; it is written and counted to thousandths, so a typed .789 is sent
// and stepped as .789, never cut to .78.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"
#include "core/widgets/values/date_value.h"

struct TimeValue {
  uint8_t hour = 0;
  int8_t minute = 0;
  int8_t second = -1;          // -1: no seconds part
  int8_t fraction_digits = 0;  // 0 to 9; 0: no fraction
  int32_t fraction = 0;        // the digits after the point as an integer

  static constexpr int32_t MAX_TEXT_LENGTH = 12;

  // HH:MM, HH:MM:SS or HH:MM:SS. followed by one or more digits.
  [[nodiscard]] static bool Parse(std::u16string_view text, TimeValue* out) noexcept;
  // Writes TextLength() characters and a terminator; answers the length.
  int32_t ToText(uni_char* buffer) const noexcept;
  // 5, 8, 11 (two fraction digits) or 12 (three).
  int32_t TextLength() const noexcept;
  // Seconds since midnight, to thousandths.
  double ToSeconds() const noexcept;
  // The time of day count units since midnight make, at units per second
  // (1000 for milliseconds); a count beyond one day wraps within the day.
  void SetFromCount(int64_t count, int64_t units_per_second) noexcept;
  void SetFraction(int32_t value, int32_t digit_count) noexcept;
  bool HasFraction() const noexcept { return second >= 0 && fraction_digits > 0; }
  // The fraction scaled to exactly two or three digits (0 without one).
  int32_t Hundredths() const noexcept;
  int32_t Thousandths() const noexcept;
  // 0 without a fraction, else 2, or 3 when the thousandths digit is not 0.
  int32_t FractionDigitsShown() const noexcept;
};

struct DateTimeValue {
  DateValue date;
  TimeValue time;

  static constexpr int32_t MAX_TEXT_LENGTH = 11 + TimeValue::MAX_TEXT_LENGTH + 1;

  // YYYY-MM-DDT followed by a time, and a final Z exactly when the zone is
  // required.
  [[nodiscard]] static bool Parse(std::u16string_view text, bool zone_required, DateTimeValue* out) noexcept;
  int32_t ToText(uni_char* buffer, bool with_zone) const noexcept;
  int32_t TextLength(bool with_zone) const noexcept;
  // UTC milliseconds since 1970-01-01T00:00, the scale of script dates.
  double ToMilliseconds() const noexcept;
  void Clear() noexcept;
};

bool TimeIsBefore(const TimeValue& a, const TimeValue& b) noexcept;
bool TimeIsAfter(const TimeValue& a, const TimeValue& b) noexcept;
bool DateTimeIsBefore(const DateTimeValue& a, const DateTimeValue& b) noexcept;
bool DateTimeIsAfter(const DateTimeValue& a, const DateTimeValue& b) noexcept;
