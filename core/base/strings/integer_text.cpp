#include "core/base/strings/integer_text.h"

#include "core/base/format/uni_integer.h"

int HexDigitValue(uni_char c) noexcept {
  int value = UniDigitValue(c);
  return value < 16 ? value : -1;
}

int HexPairValue(uni_char high, uni_char low) noexcept {
  int h = HexDigitValue(high);
  int l = HexDigitValue(low);
  if (h < 0 || l < 0) return -1;
  return h * 16 + l;
}

namespace {

template <class Char>
bool ParseDecimalText(std::basic_string_view<Char> text, int32_t* out) noexcept {
  size_t at = 0;
  const size_t size = text.size();
  while (at < size && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < size && (text[at] == Char('-') || text[at] == Char('+'))) negative = text[at++] == Char('-');
  if (at == size || text[at] < Char('0') || text[at] > Char('9')) return false;
  int64_t value = 0;
  for (; at < size && text[at] >= Char('0') && text[at] <= Char('9'); ++at) {
    value = value * 10 + (text[at] - Char('0'));
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  while (at < size && IsBlank(text[at])) ++at;
  if (at != size) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

template <class Char>
int FormatDecimalText(int32_t value, Char* out) noexcept {
  char digits[DECIMAL_TEXT_SIZE];
  int n = 0;
  // The magnitude as unsigned, so INT32_MIN needs no special case.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  int length = 0;
  if (value < 0) out[length++] = Char('-');
  while (n) out[length++] = Char(digits[--n]);
  out[length] = Char(0);
  return length;
}

}  // namespace

bool ParseDecimal(std::string_view text, int32_t* out) noexcept { return ParseDecimalText(text, out); }
bool ParseDecimal(std::u16string_view text, int32_t* out) noexcept { return ParseDecimalText(text, out); }

int FormatDecimal(int32_t value, char (&out)[DECIMAL_TEXT_SIZE]) noexcept { return FormatDecimalText(value, out); }
int FormatDecimal(int32_t value, uni_char (&out)[DECIMAL_TEXT_SIZE]) noexcept {
  return FormatDecimalText(value, out);
}
