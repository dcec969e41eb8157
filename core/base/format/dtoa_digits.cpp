#include "core/base/format/dtoa_digits.h"

#include <double-conversion/double-to-string.h>
#include <double-conversion/strtod.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using double_conversion::DoubleToStringConverter;

void SetText(DtoaDigits* out, const char* text) {
  out->length = static_cast<int>(std::strlen(text));
  std::memcpy(out->digits, text, out->length + 1);
  out->point = DTOA_SPECIAL_POINT;
}

// More significant digits than a double can need to round correctly.
constexpr int kMaxStrtodDigits = 780;
// Written exponents are read up to this size: beyond it every number is 0
// or infinite anyway.
constexpr int64_t kExponentLimit = 100000000;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// One pass over an optional sign, digits, an optional "." and digits, and
// an exponent read only when it has digits. The leading significant digits
// are kept as they are read; a dropped non-zero digit leaves one sticky
// digit after them, which keeps the rounding exact without asking for memory.
template <class Char>
double ReadDecimal(const Char* text, int length, int* consumed) {
  int i = 0;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  char kept[kMaxStrtodDigits + 1];
  int n = 0;
  int64_t exponent = 0;  // of the last kept digit
  bool sticky = false;
  int digits = 0;
  for (; i < length && IsDigit(text[i]); ++i, ++digits) {
    const char c = static_cast<char>(text[i]);
    if (n == 0 && c == '0') continue;
    if (n < kMaxStrtodDigits) {
      kept[n++] = c;
    } else {
      ++exponent;
      sticky |= c != '0';
    }
  }
  if (i < length && text[i] == '.') {
    ++i;
    for (; i < length && IsDigit(text[i]); ++i, ++digits) {
      const char c = static_cast<char>(text[i]);
      if (n == 0 && c == '0') {
        --exponent;
      } else if (n < kMaxStrtodDigits) {
        kept[n++] = c;
        --exponent;
      } else {
        sticky |= c != '0';
      }
    }
  }
  if (digits == 0) {
    if (consumed) *consumed = 0;
    return 0.0;
  }
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    int j = i + 1;
    bool negative_exponent = false;
    if (j < length && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    if (j < length && IsDigit(text[j])) {
      int64_t written = 0;
      for (; j < length && IsDigit(text[j]); ++j) {
        if (written < kExponentLimit) written = written * 10 + (text[j] - '0');
      }
      exponent += negative_exponent ? -written : written;
      i = j;
    }
  }
  if (consumed) *consumed = i;
  if (n == 0) return negative ? -0.0 : 0.0;
  if (sticky) {
    kept[n++] = '1';
    --exponent;
  }
  exponent = std::clamp<int64_t>(exponent, -2 * kExponentLimit, 2 * kExponentLimit);
  const double value = double_conversion::Strtod(double_conversion::Vector<const char>(kept, n),
                                                 static_cast<int>(exponent));
  return negative ? -value : value;
}

}  // namespace

Status DoubleToDigits(double value, DtoaMode mode, int ndigits, DtoaDigits* out) noexcept {
  out->negative = std::signbit(value);
  if (std::isnan(value)) {
    SetText(out, "NaN");
    return STATUS_OK;
  }
  if (std::isinf(value)) {
    SetText(out, "Infinity");
    return STATUS_OK;
  }
  DoubleToStringConverter::DtoaMode converter_mode;
  switch (mode) {
    case DTOA_SHORTEST:
      converter_mode = DoubleToStringConverter::SHORTEST;
      ndigits = 0;
      break;
    case DTOA_PRECISION:
      if (ndigits > DTOA_MAX_PRECISION_DIGITS) return STATUS_OUT_OF_RANGE;
      if (ndigits < 1) ndigits = 1;
      converter_mode = DoubleToStringConverter::PRECISION;
      break;
    case DTOA_FIXED:
      if (ndigits < 0 || ndigits > DTOA_MAX_FRACTION_DIGITS) return STATUS_OUT_OF_RANGE;
      converter_mode = DoubleToStringConverter::FIXED;
      break;
    default:
      return STATUS_OUT_OF_RANGE;
  }
  bool sign = false;
  DoubleToStringConverter::DoubleToAscii(value, converter_mode, ndigits, out->digits, DtoaDigits::CAPACITY,
                                         &sign, &out->length, &out->point);
  if (value == 0) {
    SetText(out, "0");
    out->point = 1;
    return STATUS_OK;
  }
  while (out->length > 0 && out->digits[out->length - 1] == '0') --out->length;
  out->digits[out->length] = '\0';
  return STATUS_OK;
}

double DtoaStrtod(const char* text, int length, int* consumed) noexcept {
  return ReadDecimal(text, length, consumed);
}

double DtoaStrtod(const uni_char* text, int length, int* consumed) noexcept {
  return ReadDecimal(text, length, consumed);
}
