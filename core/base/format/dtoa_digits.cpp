#include "core/base/format/dtoa_digits.h"

#include <double-conversion/double-to-string.h>
#include <double-conversion/string-to-double.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using double_conversion::DoubleToStringConverter;
using double_conversion::StringToDoubleConverter;

void SetText(DtoaDigits* out, const char* text) {
  out->length = static_cast<int>(std::strlen(text));
  std::memcpy(out->digits, text, out->length + 1);
  out->point = DTOA_SPECIAL_POINT;
}

// More significant digits than a double can need to round correctly.
constexpr int kMaxStrtodDigits = 780;
// Spans up to this length are narrowed as they stand.
constexpr int kNarrowSpan = 120;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

template <class Char>
int NumberSpan(const Char* text, int length) {
  int i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  int digits = 0;
  while (i < length && IsDigit(text[i])) ++i, ++digits;
  if (i < length && text[i] == '.') {
    ++i;
    while (i < length && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    int j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Rewrites an overlong number as "0.DDD...e<exponent>" with its leading
// significant digits and one sticky digit standing for any non-zero rest.
double ReducedStrtod(const uni_char* text, int span) {
  char reduced[kMaxStrtodDigits + 40];
  int n = 0;
  int i = 0;
  if (text[i] == '+' || text[i] == '-') reduced[n++] = static_cast<char>(text[i++]);
  reduced[n++] = '0';
  reduced[n++] = '.';
  int64_t exponent = 0;
  int significant = 0;
  bool sticky = false;
  bool after_point = false;
  for (; i < span && (IsDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    if (significant == 0 && text[i] == '0') {
      if (after_point) --exponent;
      continue;
    }
    if (!after_point) ++exponent;
    if (significant < kMaxStrtodDigits) {
      reduced[n++] = static_cast<char>(text[i]);
      ++significant;
    } else if (text[i] != '0') {
      sticky = true;
    }
  }
  if (significant == 0) reduced[n++] = '0';
  if (sticky) reduced[n++] = '1';
  if (i < span) {  // the exponent part
    ++i;
    bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    int64_t written = 0;
    for (; i < span; ++i) {
      if (written < 100000000) written = written * 10 + (text[i] - '0');
    }
    exponent += negative ? -written : written;
  }
  if (exponent > 100000000) exponent = 100000000;
  if (exponent < -100000000) exponent = -100000000;
  n += std::snprintf(reduced + n, sizeof(reduced) - n, "e%lld", static_cast<long long>(exponent));
  return DtoaStrtod(reduced, n, nullptr);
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
  static const StringToDoubleConverter converter(StringToDoubleConverter::ALLOW_TRAILING_JUNK, 0.0, 0.0,
                                                 nullptr, nullptr);
  int span = NumberSpan(text, length);
  int processed = 0;
  double value = span > 0 ? converter.StringToDouble(text, span, &processed) : 0.0;
  if (processed == 0) value = 0.0;
  if (consumed) *consumed = processed;
  return value;
}

double DtoaStrtod(const uni_char* text, int length, int* consumed) noexcept {
  // Numbers are ASCII, so a span narrows without loss; an overlong one is
  // reduced, which keeps the rounding exact without asking for memory.
  int span = NumberSpan(text, length);
  if (consumed) *consumed = span;
  if (span == 0) return 0.0;
  if (span > kNarrowSpan) return ReducedStrtod(text, span);
  char narrow[kNarrowSpan];
  for (int i = 0; i < span; ++i) narrow[i] = static_cast<char>(text[i]);
  return DtoaStrtod(narrow, span, nullptr);
}
