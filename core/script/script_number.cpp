/*
 * Converts doubles to and from text, and to integers. Output runs in two steps: DoubleToDigits
 * gives digits and a decimal point position, then a formatter lays them out in a BoundedText under
 * a size limit. Input has white space, sign and prefix taken off first, and the rest goes to the
 * decimal reader or to the digit loop in ParseDigits. No state is kept between calls.
 */
#include "core/script/script_number.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/format/bounded_text.h"
#include "core/base/format/dtoa_digits.h"
#include "core/base/format/number_text.h"
#include "core/base/format/uni_integer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/script/script_char_class.h"

namespace {

// point is where the decimal point falls, counted from the first digit: 12345 with point 3 is
// 123.45. Plain notation covers -5 to 21, so 0.000001 (point -5) keeps its zeros, while 1e-7
// (point -6) takes an exponent of point - 1.
void PutShortest(BoundedText* out, const DtoaDigits& d) {
  const char* digits = d.digits;
  int count = d.length;
  int point = d.point;
  if (point < -5 || point > 21) {
    out->Put(digits[0]);
    if (count > 1) {
      out->Put('.');
      out->Put(digits + 1, count - 1);
    }
    out->PutExponent('e', point - 1, 1);
  } else if (point <= 0) {
    out->Put("0.", 2);
    out->Zeros(-point);
    out->Put(digits, count);
  } else if (count > point) {
    out->Put(digits, point);
    out->Put('.');
    out->Put(digits + point, count - point);
  } else {
    out->Put(digits, count);
    out->Zeros(point - count);
  }
}

// Writes the sign and the special texts; false when nothing more is to come.
bool PutSignAndSpecial(BoundedText* out, double value, const DtoaDigits& d) {
  // False for a NaN and for negative zero, so neither gets a minus.
  if (value < 0) out->Put('-');
  if (!d.IsSpecial()) return true;
  out->Put(d.digits, d.length);
  return false;
}


int ClampToInt(size_t size) { return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size); }

// Of ASCII only the space is in the separator classes.
bool IsUniSpace(uni_char c) { return c < 128 ? c == u' ' : UniIsWhiteSpace(c); }

size_t SkipNumberWhiteSpace(std::u16string_view text, size_t i) {
  while (i < text.size() && IsNumberWhiteSpace(text[i])) ++i;
  return i;
}

}  // namespace

bool IsNumberWhiteSpace(uni_char c) noexcept {
  if (c < 128) return c == 8 || (ScriptCharClass(c) & CHAR_SPACE) != 0;
  return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x3000 || c == 0x2028 ||
         c == 0x2029;
}

char* ScriptNumberToString(char* buffer, double value) noexcept {
  BoundedText out(buffer, SCRIPT_NUMBER_BUFFER_SIZE);
  if (std::isnan(value)) {
    out.Put("NaN", 3);
    return buffer;
  }
  if (value == 0) {
    out.Put('0');
    return buffer;
  }
  DtoaDigits d;
  (void)DoubleToDigits(value, DTOA_SHORTEST, 0, &d);  // the shortest mode takes any count
  if (PutSignAndSpecial(&out, value, d)) PutShortest(&out, d);
  return buffer;
}

int NumberToText(double value, uni_char* buffer) noexcept {
  char text[SCRIPT_NUMBER_BUFFER_SIZE];
  ScriptNumberToString(text, value);
  int length = 0;
  for (; text[length] != '\0'; ++length) buffer[length] = static_cast<uni_char>(text[length]);
  buffer[length] = 0;
  return length;
}

char* FormatExponential(char* buffer, double value, int fraction_digits, int bound) noexcept {
  DtoaDigits d;
  // The digit generator counts significant digits, hence one more for the digit before the point:
  // 1234.5 with 2 gives digits 123 and point 4, written 1.23e+3.
  Status status = fraction_digits < 0 ? DoubleToDigits(value, DTOA_SHORTEST, 0, &d)
                                      : DoubleToDigits(value, DTOA_PRECISION, fraction_digits + 1, &d);
  if (status != STATUS_OK) return nullptr;
  BoundedText out(buffer, bound);
  if (!PutSignAndSpecial(&out, value, d)) return buffer;
  out.Put(d.digits[0]);
  if (d.length > 1 || fraction_digits > 0) {
    out.Put('.');
    out.Put(d.digits + 1, d.length - 1);
    // Trailing zeros are not among the digits and are put back: 1200 with 3 fraction digits has
    // digits 12, so two zeros make 1.200e+3.
    if (fraction_digits > d.length - 1) out.Zeros(fraction_digits - (d.length - 1));
  }
  out.PutExponent('e', value == 0 ? 0 : d.point - 1, 1);
  return buffer;
}

char* FormatFixed(char* buffer, double value, int fraction_digits, int bound) noexcept {
  DtoaDigits d;
  if (DoubleToDigits(value, DTOA_FIXED, fraction_digits, &d) != STATUS_OK) return nullptr;
  BoundedText out(buffer, bound);
  if (!PutSignAndSpecial(&out, value, d)) return buffer;
  // Counts the places written after the point so that the last step can pad to fraction_digits:
  // 1234.5 with 2 writes one and becomes 1234.50; 0.05 with 3 writes two and becomes 0.050.
  int written_fraction = 0;
  if (d.point > 0) {
    int integer = d.length < d.point ? d.length : d.point;
    out.Put(d.digits, integer);
    out.Zeros(d.point - integer);
    if (d.length > d.point) {
      out.Put('.');
      out.Put(d.digits + d.point, d.length - d.point);
      written_fraction = d.length - d.point;
    } else if (fraction_digits > 0) {
      out.Put('.');
    }
  } else {
    out.Put('0');
    if (fraction_digits > 0) {
      out.Put('.');
      out.Zeros(-d.point);
      out.Put(d.digits, d.length);
      written_fraction = -d.point + d.length;
    }
  }
  if (fraction_digits > written_fraction) out.Zeros(fraction_digits - written_fraction);
  return buffer;
}

char* FormatPrecision(char* buffer, double value, int precision, int bound) noexcept {
  DtoaDigits d;
  if (DoubleToDigits(value, DTOA_PRECISION, precision, &d) != STATUS_OK) return nullptr;
  BoundedText out(buffer, bound);
  if (!PutSignAndSpecial(&out, value, d)) return buffer;
  int point = value == 0 ? 1 : d.point;
  if (point < -5 || point > precision) {
    // Padded to the precision even when one digit is all dtoa gives:
    // 1e21 to 3 digits is 1.00e+21.
    out.Put(d.digits[0]);
    if (precision > 1) {
      out.Put('.');
      out.Put(d.digits + 1, d.length - 1);
      out.Zeros(precision - d.length);
    }
    out.PutExponent('e', point - 1, 1);
  } else if (point >= 1) {
    int integer = d.length < point ? d.length : point;
    out.Put(d.digits, integer);
    out.Zeros(point - integer);
    // Counts the digits on both sides of the point, with the zeros filled in before it: 1200 to 6
    // has shown 4, and two zeros after the point give 1200.00.
    int shown = point > d.length ? point : d.length;
    if (d.length > point) {
      out.Put('.');
      out.Put(d.digits + point, d.length - point);
    } else if (shown < precision) {
      out.Put('.');
    }
    out.Zeros(precision - shown);
  } else {
    out.Put("0.", 2);
    out.Zeros(-point);
    out.Put(d.digits, d.length);
    out.Zeros(precision - d.length);
  }
  return buffer;
}

double ScriptStringToNumber(std::u16string_view text, size_t* consumed) noexcept {
  const uni_char* end = text.data();
  double value = ParseNumberText(text.data(), &end, ClampToInt(text.size()));
  size_t read = static_cast<size_t>(end - text.data());
  // Without a number the reader stops after the white space: nothing was read.
  size_t i = 0;
  while (i < read && IsUniSpace(text[i])) ++i;
  if (i == read) read = 0;
  if (consumed != nullptr) *consumed = read;
  return value;
}

double ParseDigits(std::u16string_view text, size_t* consumed, int radix) noexcept {
  if (radix == 10) return ScriptStringToNumber(text, consumed);
  double value = 0;
  size_t i = 0;
  // Stops at the first character whose digit value is not below the radix: 1Fg in radix 16 gives 1
  // * 16 + 15 = 31 with 2 consumed. The sum is a double, so long texts do not wrap.
  for (; i < text.size(); ++i) {
    int digit = UniDigitValue(text[i]);
    if (digit >= radix) break;
    value = value * radix + digit;
  }
  if (consumed != nullptr) *consumed = i;
  return value;
}

// The sign is taken off first and applied last, so that "-0" yields negative zero. strict_empty
// decides more than the empty case: it also turns off the hexadecimal form, so "0x10" is 16 under
// (false, false) but 0 under (true, true), which stops at the x.
double StringToNumberValue(std::u16string_view text, bool allow_trailing, bool strict_empty) noexcept {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  size_t i = SkipNumberWhiteSpace(text, 0);
  if (i == text.size()) return strict_empty ? kNaN : 0;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') {
    negative = text[i] == u'-';
    if (++i == text.size()) return kNaN;
  }
  // The decimal reader would take white space or a second sign here.
  if (IsUniSpace(text[i]) || text[i] == u'+' || text[i] == u'-') return kNaN;
  double value;
  std::u16string_view rest = text.substr(i);
  if (rest.substr(0, 8) == u"Infinity") {
    value = kInfinity;
    i += 8;
  } else {
    size_t consumed = 0;
    bool hex = !strict_empty && rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X');
    if (hex) {
      value = ParseDigits(rest.substr(2), &consumed, 16);
      if (consumed > 0) consumed += 2;
    } else if (rest[0] == u'i' || rest[0] == u'I' || rest[0] == u'n' || rest[0] == u'N') {
      value = ScriptStringToNumber(rest, &consumed);
    } else {
      // No white space or sign is left, so the decimal reader alone decides.
      int span = 0;
      value = DtoaStrtod(rest.data(), ClampToInt(rest.size()), &span);
      consumed = static_cast<size_t>(span);
    }
    if (consumed == 0) return kNaN;
    i += consumed;
  }
  if (!allow_trailing && SkipNumberWhiteSpace(text, i) != text.size()) return kNaN;
  return negative ? -value : value;
}

double ParseIntText(std::u16string_view text, int radix) noexcept {
  size_t i = SkipNumberWhiteSpace(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if ((radix == 10 || radix == 16) && text.size() - i >= 3 && text[i] == u'0' &&
      (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    i += 2;
    radix = 16;
  }
  // The digits are measured first, so that ParseDigits in radix 10 gets nothing but digits;
  // otherwise its decimal reader would take 1.5e3 whole instead of giving 1.
  size_t end = i;
  while (end < text.size() && UniDigitValue(text[end]) < radix) ++end;
  if (end == i) return std::numeric_limits<double>::quiet_NaN();
  double value = ParseDigits(text.substr(i, end - i), nullptr, radix);
  return negative ? -value : value;
}

// Drops the fraction toward zero and reduces modulo 2^32, because the final cast is undefined for
// a value out of range. -1.5 becomes -1 and then 4294967295; 4294967297 becomes 1. NaN and
// infinities give 0.
uint32_t ScriptToUint32(double value) noexcept {
  if (!std::isfinite(value) || value == 0) return 0;
  constexpr double kTwo32 = 4294967296.0;
  double n = value < 0 ? -std::floor(-value) : std::floor(value);
  if (n < 0 || n >= kTwo32) {
    n = (n > -kTwo32 && n < 0) ? n + kTwo32 : n - std::floor(n / kTwo32) * kTwo32;
  }
  if (n < 0) n += kTwo32;
  return static_cast<uint32_t>(n);
}

int32_t ScriptToInt32(double value) noexcept { return static_cast<int32_t>(ScriptToUint32(value)); }

double DoubleTruncate(double value) noexcept {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  // Below 0 the magnitude is under 1 and just the sign stays. With exponent e from 0 to 51 the low
  // 52 - e bits are the fraction: 2.75 has exponent 1, and clearing 51 bits leaves 2.
  if (exponent < 0) {
    bits &= 0x8000000000000000ull;
  } else if (exponent < 52) {
    bits &= ~((uint64_t{1} << (52 - exponent)) - 1);
  }
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

double MakeDouble(uint32_t high, uint32_t low) noexcept {
  uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double MakeNaN(const NaNPayload* payload) noexcept {
  if (payload == nullptr) return std::numeric_limits<double>::quiet_NaN();
  // The constant sets the whole exponent and the top fraction bit, so a payload of zero still
  // makes a NaN and not an infinity; the mask keeps the payload off the exponent.
  return MakeDouble(0x7ff80000u | (payload->high & 0x7ffffu), payload->low);
}

// Takes low before high, the reverse of MakeDouble. An exponent of all ones with a zero fraction
// is an infinity, so both words must be looked at.
bool IsNaNBits(uint32_t low, uint32_t high) noexcept {
  return (high & 0x7ff00000u) == 0x7ff00000u && ((high & 0xfffffu) != 0 || low != 0);
}
