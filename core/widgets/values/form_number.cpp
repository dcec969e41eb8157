/*
 * Carries a form number from attribute text to a double, through stepping, and back to short text.
 * ReadNumberLimits builds limits, base and step with ParseFormNumber; StepNumber moves, wraps or
 * clamps a value and has SnapToStep put it on the grid. A fractional result is cleaned by writing
 * it with FormatFormNumber and parsing it back; a text the parser refuses leaves the value as it
 * was. The functions share no state.
 */
#include "core/widgets/values/form_number.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/script/script_number.h"

bool IsNaNDouble(double value) noexcept { return std::isnan(value); }

bool IsInfiniteDouble(double value) noexcept { return std::isinf(value); }

bool IsIntegralDouble(double value) noexcept { return std::ceil(value) == std::floor(value); }

double RoundHalfDown(double value) noexcept {
  const double up = std::ceil(value);
  return std::fabs(value - up) < 0.5 ? up : std::floor(value);
}

namespace {

bool IsDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }

constexpr int32_t MAX_EXPONENT = 300;

}  // namespace

bool ParseFormNumber(std::u16string_view text, double* out) noexcept {
  *out = 0;
  size_t at = 0;
  const bool negative = at < text.size() && text[at] == u'-';
  if (negative) ++at;
  // A digit must come first, so a lone sign, "+1" and ".5" fail here.
  if (at >= text.size() || !IsDigit(text[at])) return false;
  double value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) value = value * 10 + (text[at] - u'0');
  if (at < text.size() && text[at] == u'.') {
    ++at;
    if (at >= text.size() || !IsDigit(text[at])) return false;
    // Repeated multiplication, as pages' numbers have always been read here.
    double f = 0.1;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      value += (text[at] - u'0') * f;
      f *= 0.1;
    }
  }
  if (at < text.size() && text[at] == u'e') {
    ++at;
    const bool negative_exponent = at < text.size() && text[at] == u'-';
    if (negative_exponent) ++at;
    if (at >= text.size() || !IsDigit(text[at])) return false;
    int32_t exponent = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
      exponent = exponent * 10 + (text[at] - u'0');
      // Tested at each digit, so the exponent is at most 3009 here and cannot overflow however
      // long the text is.
      if (exponent > MAX_EXPONENT) return false;
    }
    const double factor = negative_exponent ? 0.1 : 10;
    for (int32_t i = 0; i < exponent; ++i) value *= factor;
  }
  if (at != text.size()) return false;
  *out = negative ? -value : value;
  return true;
}

namespace {

bool IsAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Adds one unit in the last digit of text[0, end), carrying through nines
// and over the point; a carry past the first digit puts a "1" before it.
void AddOneInLastDigit(char* text, size_t end) noexcept {
  const size_t first = text[0] == '-' ? 1 : 0;
  size_t i = end;
  while (i > first) {
    --i;
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      text[end] = 0;
      return;
    }
    text[i] = '0';
  }
  // Only nines stood before end and are now zeros: 99 becomes 100. The text grows by one, so the
  // buffer needs a spare byte.
  std::memmove(text + first + 1, text + first, end - first);
  text[first] = '1';
  text[end + 1] = 0;
}

}  // namespace

namespace {

// Trims text[0, length), a decimal without exponent; answers the new length.
size_t TrimDecimalTail(char* text, size_t length) noexcept {
  if (length < 10) return length;
  const char* point = static_cast<const char*>(std::memchr(text, '.', length));
  if (point == nullptr) return length;
  // Noise only shows in a text as long as a double's digits go.
  int32_t significant = 0;
  bool leading = true;
  for (size_t i = 0; i < length; ++i) {
    if (!IsAsciiDigit(text[i])) continue;
    if (text[i] != '0') leading = false;
    if (!leading) ++significant;
  }
  if (significant < 16) return length;
  const size_t fraction_start = static_cast<size_t>(point - text) + 1;
  // One run of zeros or nines, over seven long, that ends no more than
  // three digits before the end.
  for (size_t tail = 0; tail <= 3 && tail < length - fraction_start; ++tail) {
    // 0.30000000000000004 ends in 4, so tail 1 finds the 15 zeros and the cut leaves 0.3;
    // 0.7999999999999999 has its 15 nines at tail 0, and 0.7 is raised to 0.8.
    const size_t run_end = length - tail;
    const char digit = text[run_end - 1];
    if (digit != '0' && digit != '9') continue;
    size_t run_start = run_end;
    while (run_start > fraction_start && text[run_start - 1] == digit) --run_start;
    if (run_end - run_start <= 7) continue;
    if (tail > 0 && text[run_end] == digit) continue;
    size_t end = run_start;
    if (end == fraction_start) --end;  // the point goes too
    if (digit == '0') {
      text[end] = 0;
      return end;
    }
    AddOneInLastDigit(text, end);
    return std::strlen(text);
  }
  return length;
}

}  // namespace

void TrimFloatNoise(char* text) noexcept {
  const size_t length = std::strlen(text);
  char* exponent = std::strchr(text, 'e');
  if (exponent == nullptr) {
    TrimDecimalTail(text, length);
    return;
  }
  // The digits before an exponent carry the same noise (1e-7 read back is
  // 1.0000000000000009e-7).
  char suffix[16];
  const size_t suffix_length = length - static_cast<size_t>(exponent - text);
  if (suffix_length >= sizeof(suffix)) return;
  std::memcpy(suffix, exponent, suffix_length + 1);
  const size_t mantissa_length = TrimDecimalTail(text, static_cast<size_t>(exponent - text));
  // A trim takes at least eight characters and adds at most one, so an equal length means the
  // digits were left alone.
  if (mantissa_length == static_cast<size_t>(exponent - text)) {
    text[mantissa_length] = 'e';
    return;
  }
  std::memcpy(text + mantissa_length, suffix, suffix_length + 1);
  // 9.999999999999999e22 arrives here as 10e22; the sign is skipped so that -10e22 is caught too.
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (digits[0] == '1' && digits[1] == '0' && digits[2] == 'e') {
    // A carry made 10 x 10^n: the number's own text may be another form.
    ScriptNumberToString(text, std::strtod(text, nullptr));
  }
}

Status FormatFormNumber(double value, uni_char* buffer) noexcept {
  // Room for the script text and a carry of TrimFloatNoise.
  char text[SCRIPT_NUMBER_BUFFER_SIZE + 2];
  ScriptNumberToString(text, value);
  text[SCRIPT_NUMBER_BUFFER_SIZE] = 0;
  TrimFloatNoise(text);
  int32_t i = 0;
  for (; text[i] != 0 && i < FORM_NUMBER_BUFFER_LENGTH - 1; ++i) buffer[i] = static_cast<uni_char>(text[i]);
  buffer[i] = 0;
  return STATUS_OK;
}

NumberLimits ReadNumberLimits(bool is_range, const std::u16string_view* min, const std::u16string_view* max,
                              const std::u16string_view* step) noexcept {
  NumberLimits limits;
  if (is_range) {
    limits.minimum = 0;
    limits.maximum = 100;
  }
  double number = 0;
  // max is read before min, because min is held to it and then takes over the base: min, else max,
  // else 0. With max 5 and min 10, minimum and base are both 5.
  if (max != nullptr && ParseFormNumber(*max, &number)) {
    limits.maximum = number;
    limits.base = number;
  }
  if (min != nullptr && ParseFormNumber(*min, &number)) {
    limits.minimum = limits.maximum < number ? limits.maximum : number;
    limits.base = limits.minimum;
  }
  // A step that is unreadable, 0 or negative keeps the default 1; "any" gives 0, on which
  // StepNumber answers STATUS_NO_STEP.
  if (step != nullptr) {
    if (*step == u"any") {
      limits.step = 0;
    } else if (ParseFormNumber(*step, &number) && number > 0) {
      limits.step = number;
    }
  }
  return limits;
}

// step is a divisor and must not be 0. direction is the way the value has just moved, so an upward
// move is floored back to the grid: 1.2 raised by 1 is 2.2 and, with base 0, becomes 2.
double SnapToStep(double value, double base, double step, int32_t direction) noexcept {
  double q = (value - base) / step;
  // Within a ten-thousandth of a step the value counts as on the grid, so 0.1 + 0.2 at step 0.1 is
  // not moved; the trip through text below makes it 0.3.
  if (std::fabs(std::floor(q + 0.5) - q) > 0.0001) {
    q = direction > 0 ? std::floor(q) : std::ceil(q);
    value = q * step + base;
  }
  if (IsIntegralDouble(step) && IsIntegralDouble(base)) return RoundHalfDown(value);
  uni_char text[FORM_NUMBER_BUFFER_LENGTH];
  if (FormatFormNumber(value, text) != STATUS_OK) return value;
  double clean = 0;
  if (!ParseFormNumber(text, &clean)) return value;
  return clean;
}

Status StepNumber(double value, double minimum, double maximum, double base, double step, int32_t count,
                  bool wrap, bool lenient, double* out) noexcept {
  const double delta = count * step;
  if (delta == 0) return STATUS_NO_STEP;
  double w = value + delta;
  if (w == value) return STATUS_NO_STEP;
  // A strict step past a limit ends here, so wrap takes effect only on lenient ones.
  if (!lenient && (w > maximum || w < minimum)) return STATUS_OUT_OF_RANGE;
  bool wrapped = false;
  if (wrap) {
    if (w > maximum) {
      // The overshoot goes on from the other limit, as if both were one point: 11 within 0 to 10
      // becomes 1, and -1 becomes 9.
      w = w + minimum - maximum;
      wrapped = true;
    } else if (w < minimum) {
      w = (maximum - minimum) + w;
      wrapped = true;
    }
  }
  const double c = w < minimum ? minimum : (w > maximum ? maximum : w);
  int32_t direction = delta > 0 ? 1 : -1;
  // Flipped, the snap goes onward from the limit instead of back to it: within 0 to 10 at step 4
  // and base 0, 8 + 4 wraps to 2 and snaps to 4, not 0.
  if (wrapped) direction = -direction;
  const double z = SnapToStep(c, base, step, direction);
  if (!lenient && std::fabs(z - c) / std::fabs(step) > 0.000001) return STATUS_OUT_OF_RANGE;
  // A clamped value can snap back to its start: 9 + 3 within 0 to 10 is clamped to 10 and floored
  // to 9. A wrapped one has changed sides, so the test does not apply.
  if (!wrapped && ((delta > 0 && z <= value) || (delta < 0 && z >= value))) return STATUS_OUT_OF_RANGE;
  // Snapping can itself cross a limit: 0 + 20 within 0 to 10 wraps to 10, and the next grid point
  // is 20.
  if (z < minimum || z > maximum) return STATUS_OUT_OF_RANGE;
  *out = z;
  return STATUS_OK;
}
