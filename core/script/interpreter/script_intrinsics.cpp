#include "core/script/interpreter/script_intrinsics.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/base/format/uni_integer.h"
#include "core/base/unicode/uni_case.h"
#include "core/script/interpreter/script_values.h"
#include "core/script/library/script_uri_text.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Allocation never collects and never moves characters, so a string's
// text can be read in place while the result is made.
StringCell* StringOf(ScriptEngineGlobals& g, const EngineValue& value) {
  return value.IsString() ? static_cast<StringCell*>(value.AsCell()) : value.ToString(g);
}
std::u16string_view TextOf(ScriptEngineGlobals& g, const EngineValue& value) { return StringText(StringOf(g, value)); }

double NumberOf(const EngineValue& value) noexcept { return value.IsNumber() ? value.AsNumber() : value.ToNumber(); }

EngineValue StringResult(ScriptEngineGlobals& g, std::u16string_view text) {
  return EngineValue::Reference(TAG_STRING, MakeString(g, text));
}

// Toward zero, NaN and the infinities giving 0, then into 0 .. length.
uint32_t ClampedPosition(const EngineValue& value, uint32_t length) noexcept {
  double d = NumberOf(value);
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  if (d <= 0) return 0;
  return d >= length ? length : static_cast<uint32_t>(d);
}

// The index of CharAt and CharCodeAt, or -1 when it names no unit.
int64_t UnitIndex(const EngineValue& index, size_t length) noexcept {
  double d = NumberOf(index);
  if (std::isnan(d)) d = 0;
  if (d < 0 || d >= static_cast<double>(length) || d != std::floor(d)) return -1;
  return static_cast<int64_t>(d);
}

bool IsAsciiLetterOrDigit(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

EngineValue IntrinsicCharAt(ScriptEngineGlobals& g, const EngineValue& s, const EngineValue& index) {
  std::u16string_view text = TextOf(g, s);
  int64_t at = UnitIndex(index, text.size());
  if (at < 0) return StringResult(g, u"");
  return StringResult(g, text.substr(static_cast<size_t>(at), 1));
}

EngineValue IntrinsicCharCodeAt(ScriptEngineGlobals& g, const EngineValue& s, const EngineValue& index) {
  std::u16string_view text = TextOf(g, s);
  int64_t at = UnitIndex(index, text.size());
  if (at < 0) return EngineValue::Number(NOT_A_NUMBER);
  return EngineValue::Int32(text[static_cast<size_t>(at)]);
}

EngineValue IntrinsicIndexOf(ScriptEngineGlobals& g, const EngineValue& s, const EngineValue& search,
                             const EngineValue& start, bool last) {
  std::u16string_view text = TextOf(g, s);
  std::u16string_view wanted = TextOf(g, search);
  uint32_t length = static_cast<uint32_t>(text.size());
  uint32_t from = last && std::isnan(NumberOf(start)) ? length : ClampedPosition(start, length);
  size_t found = last ? text.rfind(wanted, from) : text.find(wanted, from);
  return EngineValue::Int32(found == std::u16string_view::npos ? -1 : static_cast<int32_t>(found));
}

EngineValue IntrinsicSubstring(ScriptEngineGlobals& g, const EngineValue& s, const EngineValue& start,
                               const EngineValue& end) {
  StringCell* string = StringOf(g, s);
  uint32_t a = ClampedPosition(start, string->length);
  uint32_t b = ClampedPosition(end, string->length);
  if (a > b) std::swap(a, b);
  // A view over the same characters costs the same at any length; an
  // empty piece keeps no text alive.
  if (a == b) return StringResult(g, u"");
  return EngineValue::Reference(TAG_STRING, MakeSubstring(g, string, a, b - a));
}

EngineValue IntrinsicFromCharCode(ScriptEngineGlobals& g, const EngineValue& code) {
  double d = NumberOf(code);
  char16_t unit = static_cast<char16_t>(static_cast<uint32_t>(ScriptToInt32(d)) & 0xffff);
  return StringResult(g, std::u16string_view(&unit, 1));
}

EngineValue IntrinsicCompareSubstrings(ScriptEngineGlobals& g, const EngineValue* operands) {
  std::u16string_view first = TextOf(g, operands[0]);
  std::u16string_view second = TextOf(g, operands[2]);
  uint32_t i1 = ScriptToUint32(NumberOf(operands[1]));
  uint32_t i2 = ScriptToUint32(NumberOf(operands[3]));
  uint32_t n = ScriptToUint32(NumberOf(operands[4]));
  // Units past either end count as missing, and a missing unit is the smaller.
  for (uint64_t k = 0; k < n; ++k) {
    bool has_first = i1 + k < first.size();
    bool has_second = i2 + k < second.size();
    if (!has_first || !has_second) {
      return EngineValue::Int32(has_first == has_second ? 0 : has_first ? 1 : -1);
    }
    int difference = static_cast<int>(first[i1 + k]) - static_cast<int>(second[i2 + k]);
    if (difference != 0) return EngineValue::Int32(difference);
  }
  return EngineValue::Int32(0);
}

bool IsEscapeSafe(uint32_t code) noexcept {
  if (code < 128 && IsAsciiLetterOrDigit(static_cast<char16_t>(code))) return true;
  switch (code) {
    case '@': case '*': case '_': case '+': case '-': case '.': case '/': return true;
    default: return false;
  }
}

EngineValue IntrinsicChangeCase(ScriptEngineGlobals& g, const EngineValue& s, bool upper) {
  std::u16string text(TextOf(g, s));
  for (char16_t& unit : text) unit = upper ? UniToUpper(unit) : UniToLower(unit);
  return StringResult(g, text);
}

EngineValue IntrinsicParseInt(ScriptEngineGlobals& g, const EngineValue& s, const EngineValue& radix) {
  std::u16string_view text = TextOf(g, s);
  int32_t r = ScriptToInt32(NumberOf(radix));
  if (r == 0) r = 10;
  if (r < 2 || r > 36) return EngineValue::Number(NOT_A_NUMBER);
  EngineValue result;
  result.SetNumber(ParseIntText(text, r));
  return result;
}

EngineValue IntrinsicParseFloat(ScriptEngineGlobals& g, const EngineValue& s) {
  std::u16string_view text = TextOf(g, s);
  EngineValue result;
  result.SetNumber(StringToNumberValue(text, true, true));
  return result;
}

StringCell* ScriptUriEncode(ScriptEngineGlobals& g, std::u16string_view text, std::u16string_view keep) {
  std::u16string out;
  return EncodeUriText(text, keep, &out) ? MakeString(g, out) : nullptr;
}

StringCell* ScriptUriDecode(ScriptEngineGlobals& g, std::u16string_view text, std::u16string_view reserved) {
  std::u16string out;
  return DecodeUriText(text, reserved, &out) ? MakeString(g, out) : nullptr;
}

StringCell* IntrinsicNumberText(ScriptEngineGlobals& g, NumberTextForm form, const EngineValue& x,
                                const EngineValue& digits) {
  char buffer[128];
  double value = NumberOf(x);
  double count = NumberOf(digits);
  // Counts far past what any form gives stay out of range.
  double bounded = std::isnan(count) ? 0 : std::fmax(-1, std::fmin(count, 1000));
  int n = static_cast<int>(bounded);
  const char* text = nullptr;
  switch (form) {
    case NUMBER_TEXT_PRECISION: text = n > 0 ? FormatPrecision(buffer, value, n, sizeof buffer) : nullptr; break;
    case NUMBER_TEXT_FIXED: text = n >= 0 ? FormatFixed(buffer, value, n, sizeof buffer) : nullptr; break;
    case NUMBER_TEXT_EXPONENTIAL: text = FormatExponential(buffer, value, n, sizeof buffer); break;
  }
  return text == nullptr ? nullptr : MakeString8(g, text);
}

