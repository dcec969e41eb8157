// Random text through every form value parser (date, week, month, time,
// date-time with and without zone, form numbers): a text that parses writes
// back within its form's length and parses again to the same value; a step
// from a parsed number lands on the grid within the limits or fails with
// one of the stepping statuses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/widgets/values/date_value.h"
#include "core/widgets/values/form_number.h"
#include "core/widgets/values/time_value.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

std::u16string Written(const uni_char* buffer, int32_t length) {
  Check(std::char_traits<char16_t>::length(buffer) == static_cast<size_t>(length));
  return std::u16string(buffer, static_cast<size_t>(length));
}

void CheckDates(const std::u16string& text) {
  uni_char buffer[DateTimeValue::MAX_TEXT_LENGTH + 1];
  DateValue date, date_again;
  if (DateValue::Parse(text, &date)) {
    const std::u16string written = Written(buffer, date.ToText(buffer));
    Check(written == text);
    Check(DateValue::Parse(written, &date_again) && date_again.ToWord() == date.ToWord());
    Check(DayOfWeek(date) >= 0 && DayOfWeek(date) < 7);
    const IsoWeek week = IsoWeekOfDate(date);
    Check(week.week >= 1 && week.week <= 53);
    Check(DateIsBefore(week.FirstDay(), date.NextDay()) && DateIsAfter(week.LastDay(), date.PreviousDay()));
  }
  MonthValue month, month_again;
  if (MonthValue::Parse(text, &month)) {
    const std::u16string written = Written(buffer, month.ToText(buffer));
    Check(written.size() == 7 && MonthValue::Parse(written, &month_again));
    Check(month_again.year == month.year && month_again.month == month.month);
  }
  IsoWeek week, week_again;
  if (IsoWeek::Parse(text, &week)) {
    const std::u16string written = Written(buffer, week.ToText(buffer));
    Check(written == text && IsoWeek::Parse(written, &week_again) && week_again.week == week.week);
    Check(IsoWeekOfDate(week.FirstDay()).week == week.week && IsoWeekOfDate(week.LastDay()).year == week.year);
  }
  TimeValue time, time_again;
  if (TimeValue::Parse(text, &time)) {
    const int32_t length = time.ToText(buffer);
    Check(length == time.TextLength() && length <= TimeValue::MAX_TEXT_LENGTH && length <= 12);
    const std::u16string written = Written(buffer, length);
    Check(TimeValue::Parse(written, &time_again) && time_again.ToSeconds() == time.ToSeconds());
    Check(time.ToSeconds() >= 0 && time.ToSeconds() < 86400);
  }
  for (bool zone : {false, true}) {
    DateTimeValue value, again;
    if (!DateTimeValue::Parse(text, zone, &value)) continue;
    const int32_t length = value.ToText(buffer, zone);
    Check(length == value.TextLength(zone) && length <= DateTimeValue::MAX_TEXT_LENGTH);
    const std::u16string written = Written(buffer, length);
    Check(DateTimeValue::Parse(written, zone, &again) && again.ToMilliseconds() == value.ToMilliseconds());
    Check(!DateTimeValue::Parse(text, !zone, &again));
  }
}

void CheckNumber(const std::u16string& text, uint8_t choice, int8_t count) {
  double value = 0;
  if (!ParseFormNumber(text, &value)) {
    Check(value == 0);
    return;
  }
  uni_char buffer[FORM_NUMBER_BUFFER_LENGTH];
  Check(FormatFormNumber(value, buffer) == STATUS_OK);
  Check(std::char_traits<char16_t>::length(buffer) < FORM_NUMBER_BUFFER_LENGTH);
  if (!std::isfinite(value)) return;
  // The grammar takes no "+" in an exponent (the writer puts one in numbers
  // from 1e21 on) and no exponent above 300: such texts do not read back.
  const std::u16string_view written(buffer);
  const size_t e = written.find(u'e');
  if (e != std::u16string_view::npos) {
    if (written.substr(e + 1, 1) == u"+") return;
    size_t digits = e + 1 + (written.substr(e + 1, 1) == u"-" ? 1 : 0);
    int32_t exponent = 0;
    for (; digits < written.size(); ++digits) exponent = exponent * 10 + (written[digits] - u'0');
    if (exponent > 300) return;
  }
  double again = 0;
  Check(ParseFormNumber(buffer, &again));
  Check(again == value || std::fabs(again - value) <= std::fabs(value) * 1e-9);

  static constexpr double kSteps[] = {0.1, 0.01, 1e-7, 3, 1, 0.5, 0, 60, 86400000};
  static constexpr double kBases[] = {0, 0.5, -1.5, 10};
  const double step = kSteps[choice % 9];
  const double base = kBases[(choice / 9) % 4];
  const bool limited = (choice & 0x40) != 0;
  const double minimum = limited ? base : FORM_NUMBER_NO_MINIMUM;
  const double maximum = limited ? base + 100 * step : FORM_NUMBER_NO_MAXIMUM;
  const bool wrap = limited && (choice & 0x80) != 0;
  for (bool lenient : {false, true}) {
    double out = 0;
    const Status status = StepNumber(value, minimum, maximum, base, step, count, wrap, lenient, &out);
    Check(status == STATUS_OK || status == STATUS_OUT_OF_RANGE || status == STATUS_NO_STEP);
    if (step == 0 || count == 0) Check(status == STATUS_NO_STEP);
    if (status != STATUS_OK) continue;
    Check(out >= minimum && out <= maximum);
    if (!lenient && std::fabs(out) < 1e12) {
      // A value within a ten-thousandth of a step from the grid counts as on
      // it, so a strict step from there stays as far off.
      const double q = (out - base) / step;
      Check(std::fabs(q - std::round(q)) <= 0.0001 + 1e-6 * std::fmax(1, std::fabs(q)));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick the stepping; then one byte a character, so
  // the fixed forms come up often, and the high bit makes wide characters.
  const uint8_t choice = data[0];
  const int8_t count = static_cast<int8_t>(data[1]);
  std::u16string text;
  for (size_t i = 2; i < size; ++i) {
    const uint8_t byte = data[i];
    text += byte < 0x80 ? static_cast<char16_t>(byte) : static_cast<char16_t>(0x600 + byte);
  }
  CheckDates(text);
  CheckNumber(text, choice, count);
  return 0;
}
