/*
 * Parses, writes, compares and counts times of day, alone or joined to a date. Parse builds a
 * value in a local and copies it out only after the last check, so a failed parse leaves the
 * caller's value as it was. A second of -1 means there is no seconds part, and the text, the
 * counts and SetFromCount go by it. Fractions keep up to nine digits but are brought to two or
 * three by ScaleFraction before they are written, compared or counted, so later digits make no
 * difference to the order of two times.
 */
#include "core/widgets/values/time_value.h"

#include "core/base/time/calendar.h"

using form_value_text::ReadDigits;
using form_value_text::WriteDigits;

namespace {

constexpr int32_t MAX_FRACTION_DIGITS = 9;

// The fraction of digit_count digits brought to exactly wanted digits,
// truncating.
int32_t ScaleFraction(int32_t fraction, int32_t digit_count, int32_t wanted) noexcept {
  for (; digit_count < wanted; ++digit_count) fraction *= 10;
  for (; digit_count > wanted; --digit_count) fraction /= 10;
  return fraction;
}

}  // namespace

bool TimeValue::Parse(std::u16string_view text, TimeValue* out) noexcept {
  // The shortest text is HH:MM, five units; testing the size first keeps text[2] in range.
  if (text.size() < 5 || text[2] != u':') return false;
  const int32_t hour = ReadDigits(text, 0, 2);
  const int32_t minute = ReadDigits(text, 3, 2);
  if (hour < 0 || minute < 0) return false;
  TimeValue value{static_cast<uint8_t>(hour), static_cast<int8_t>(minute), -1, 0, 0};
  if (text.size() > 5) {
    if (text.size() < 8 || text[5] != u':') return false;
    const int32_t second = ReadDigits(text, 6, 2);
    if (second < 0 || second >= 60) return false;
    value.second = static_cast<int8_t>(second);
    if (text.size() > 8) {
      // A point needs at least one digit after it, so ten units is the least with a fraction.
      if (text[8] != u'.' || text.size() < 10) return false;
      for (size_t i = 9; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return false;
        // Digits past the ninth are read but dropped, so nothing overflows.
        if (value.fraction_digits < MAX_FRACTION_DIGITS) {
          value.fraction = value.fraction * 10 + (c - u'0');
          ++value.fraction_digits;
        }
      }
    }
  }
  // The two-digit reads give at most 99, which fits the narrow fields, so the range can be tested
  // this late.
  if (hour >= 24 || minute >= 60) return false;
  *out = value;
  return true;
}

int32_t TimeValue::Hundredths() const noexcept {
  return HasFraction() ? ScaleFraction(fraction, fraction_digits, 2) : 0;
}

int32_t TimeValue::Thousandths() const noexcept {
  return HasFraction() ? ScaleFraction(fraction, fraction_digits, 3) : 0;
}

int32_t TimeValue::FractionDigitsShown() const noexcept {
  if (!HasFraction()) return 0;
  // Two digits are the least shown: .5 gives 500 thousandths and is written as .50, while .789
  // needs all three.
  return Thousandths() % 10 != 0 ? 3 : 2;
}

int32_t TimeValue::TextLength() const noexcept {
  if (second < 0) return 5;
  const int32_t shown = FractionDigitsShown();
  return shown == 0 ? 8 : 9 + shown;
}

// The buffer must hold one unit more than TextLength(), for the terminator. The lengths set here
// have to agree with that method.
int32_t TimeValue::ToText(uni_char* buffer) const noexcept {
  WriteDigits(buffer, hour, 2);
  buffer[2] = u':';
  WriteDigits(buffer + 3, minute, 2);
  int32_t length = 5;
  if (second >= 0) {
    buffer[5] = u':';
    WriteDigits(buffer + 6, second, 2);
    length = 8;
    const int32_t shown = FractionDigitsShown();
    if (shown == 3) {
      buffer[8] = u'.';
      WriteDigits(buffer + 9, Thousandths(), 3);
      length = 12;
    } else if (shown == 2) {
      buffer[8] = u'.';
      WriteDigits(buffer + 9, Hundredths(), 2);
      length = 11;
    }
  }
  buffer[length] = 0;
  return length;
}

double TimeValue::ToSeconds() const noexcept {
  double seconds = (static_cast<double>(hour) * 60 + minute) * 60;
  if (second >= 0) seconds += second;
  // Example: 01:02:03.5 is (60 + 2) * 60 = 3720, plus 3, plus 500 / 1000, so 3723.5.
  if (HasFraction()) seconds += Thousandths() / 1000.0;
  return seconds;
}

void TimeValue::SetFraction(int32_t value, int32_t digit_count) noexcept {
  fraction = value;
  fraction_digits = static_cast<int8_t>(digit_count);
}

void TimeValue::SetFromCount(int64_t count, int64_t units_per_second) noexcept {
  const int64_t u = units_per_second > 0 ? units_per_second : 1;
  // A time of day: a count outside one day comes round within it rather
  // than make an hour of 24 or more.
  const int64_t day = 86400 * u;
  count %= day;
  // The remainder keeps the sign of the count: -1 at 1000 units per second becomes 86399999, which
  // is 23:59:59.999.
  if (count < 0) count += day;
  // Both are read before the fields change, since they decide which parts the new time keeps.
  const bool had_seconds = second >= 0;
  const bool had_fraction = HasFraction();
  hour = static_cast<uint8_t>(count / (3600 * u));
  count -= int64_t{hour} * 3600 * u;
  minute = static_cast<int8_t>(count / (60 * u));
  const int64_t rest = count - int64_t{minute} * 60 * u;
  // A time without seconds that lands on a whole minute stays without them: 3600000 at 1000 gives
  // 01:00, but 3601000 gives 01:00:01.
  if (!had_seconds && rest <= 0) {
    fraction_digits = 0;
    fraction = 0;
    return;
  }
  second = static_cast<int8_t>(rest / u);
  const int64_t ms = (rest - int64_t{second} * u) * 1000 / u;
  if (ms > 0) {
    // The fewest digits that hold the value are stored: 500 ms as 5 with one digit, 120 as 12 with
    // two, 123 as 123 with three.
    if (ms % 100 == 0) {
      SetFraction(static_cast<int32_t>(ms / 100), 1);
    } else if (ms % 10 == 0) {
      SetFraction(static_cast<int32_t>(ms / 10), 2);
    } else {
      SetFraction(static_cast<int32_t>(ms), 3);
    }
  } else if (had_fraction) {
    SetFraction(0, 0);
  }
}

// Date-times.

bool DateTimeValue::Parse(std::u16string_view text, bool zone_required, DateTimeValue* out) noexcept {
  // The least is ten units of date, the T and five of time, and one more for the Z.
  if (text.size() < (zone_required ? 17u : 16u) || text[10] != u'T') return false;
  if (zone_required) {
    if (text.back() != u'Z') return false;
    text.remove_suffix(1);
  }
  DateTimeValue value;
  if (!DateValue::Parse(text.substr(0, 10), &value.date)) return false;
  if (!TimeValue::Parse(text.substr(11), &value.time)) return false;
  *out = value;
  return true;
}

int32_t DateTimeValue::TextLength(bool with_zone) const noexcept {
  return 11 + time.TextLength() + (with_zone ? 1 : 0);
}

int32_t DateTimeValue::ToText(uni_char* buffer, bool with_zone) const noexcept {
  date.ToText(buffer);
  buffer[10] = u'T';
  // The time's terminator is overwritten by the Z when there is one, so a new terminator follows.
  int32_t length = 11 + time.ToText(buffer + 11);
  if (with_zone) buffer[length++] = u'Z';
  buffer[length] = 0;
  return length;
}

double DateTimeValue::ToMilliseconds() const noexcept {
  const double day = static_cast<double>(DaysFromCalendar(date.year, date.month, date.day));
  // The -1 of a missing seconds part must not be counted as a second.
  const double seconds = time.second >= 0 ? time.second : 0;
  return MakeDate(day, MakeTime(time.hour, time.minute, seconds, time.Thousandths()));
}

void DateTimeValue::Clear() noexcept {
  date = DateValue{0, 0, 0};
  time = TimeValue{};
}

bool TimeIsBefore(const TimeValue& a, const TimeValue& b) noexcept { return a.ToSeconds() < b.ToSeconds(); }

bool TimeIsAfter(const TimeValue& a, const TimeValue& b) noexcept { return a.ToSeconds() > b.ToSeconds(); }

bool DateTimeIsBefore(const DateTimeValue& a, const DateTimeValue& b) noexcept {
  return a.ToMilliseconds() < b.ToMilliseconds();
}

bool DateTimeIsAfter(const DateTimeValue& a, const DateTimeValue& b) noexcept {
  // The times are compared only when the dates are equal.
  if (DateIsAfter(a.date, b.date)) return true;
  if (DateIsBefore(a.date, b.date)) return false;
  return TimeIsAfter(a.time, b.time);
}
