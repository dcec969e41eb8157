#include "core/base/format/uni_integer.h"

#include "core/base/strings/uni_cstring.h"

namespace {

// The digits after white space, sign and prefix, as a magnitude that stops
// growing once it passes every 32-bit value.
struct ParsedInteger {
  uint64_t magnitude = 0;
  bool negative = false;
  bool any_digit = false;
  const uni_char* end = nullptr;
};

ParsedInteger ParseInteger(const uni_char* text, int base) {
  ParsedInteger result;
  result.end = text;
  if (!text || base == 1 || base < 0 || base > 36) return result;
  const uni_char* p = text;
  while (UniIsWhiteSpace(*p)) ++p;
  if (*p == '+' || *p == '-') result.negative = *p++ == '-';
  bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && UniDigitValue(p[2]) < 16;
  if ((base == 0 || base == 16) && hex_prefix) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = *p == '0' ? 8 : 10;
  }
  for (; UniDigitValue(*p) < base; ++p) {
    result.any_digit = true;
    if (result.magnitude <= UINT32_MAX) result.magnitude = result.magnitude * base + UniDigitValue(*p);
  }
  if (result.any_digit) result.end = p;
  return result;
}

int WriteDigits(uint32_t magnitude, bool negative, uni_char* out, unsigned radix) {
  uni_char digits[32];
  int n = 0;
  do {
    digits[n++] = static_cast<uni_char>("0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % radix]);
    magnitude /= radix;
  } while (magnitude);
  int length = 0;
  if (negative) out[length++] = '-';
  while (n) out[length++] = digits[--n];
  out[length] = 0;
  return length;
}

uint32_t Magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

}  // namespace

int UniDigitValue(uni_char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

int32_t UniStrToOrRaise(const uni_char* text, const uni_char** end, int base, bool* overflow) noexcept {
  ParsedInteger parsed = ParseInteger(text, base);
  if (end) *end = parsed.end;
  uint64_t limit = parsed.negative ? uint64_t{1} << 31 : INT32_MAX;
  bool clamped = parsed.magnitude > limit;
  if (overflow) *overflow = clamped;
  uint64_t magnitude = clamped ? limit : parsed.magnitude;
  return parsed.negative ? static_cast<int32_t>(0 - magnitude) : static_cast<int32_t>(magnitude);
}

uint32_t UniStrToUL(const uni_char* text, const uni_char** end, int base, bool* overflow) noexcept {
  ParsedInteger parsed = ParseInteger(text, base);
  if (end) *end = parsed.end;
  bool clamped = parsed.magnitude > UINT32_MAX;
  if (overflow) *overflow = clamped;
  if (clamped) return UINT32_MAX;
  uint32_t magnitude = static_cast<uint32_t>(parsed.magnitude);
  return parsed.negative ? 0u - magnitude : magnitude;
}

int32_t UniAtoi(const uni_char* text) noexcept { return UniStrToOrRaise(text, nullptr, 10, nullptr); }

int UniFormatIntBounded(int32_t value, uni_char* out, int radix, int size) noexcept {
  if (!out || size <= 0) return -1;
  if (radix < 2 || radix > 36) {
    out[0] = 0;
    return -1;
  }
  uni_char text[UNI_INTEGER_TEXT_SIZE];
  int length = WriteDigits(Magnitude(value), value < 0, text, radix);
  int written = length < size ? length : size - 1;
  for (int i = 0; i < written; ++i) out[i] = text[i];
  out[written] = 0;
  return written == length ? length : -1;
}

int UniFormatInt(int32_t value, uni_char* out) noexcept { return WriteDigits(Magnitude(value), value < 0, out, 10); }

int UniFormatUnsigned(uint32_t value, uni_char* out, int radix) noexcept {
  if (radix < 2 || radix > 36) radix = 10;
  return WriteDigits(value, false, out, radix);
}

int FormatIntWide(int32_t value, uni_char* out, int radix) noexcept {
  if (radix < 2 || radix > 36) radix = 10;
  return WriteDigits(Magnitude(value), value < 0, out, radix);
}
