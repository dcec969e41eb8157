#include "core/base/format/format_double.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/base/format/bounded_text.h"
#include "core/base/format/dtoa_digits.h"
#include "core/base/status/status.h"

namespace {

void PutExponentForm(BoundedText& text, const DtoaDigits& d, char letter, int mantissa_chars, bool point) {
  text.Put(d.digits[0]);
  int mantissa = 1;
  if (d.length > 1 || point) {
    text.Put('.');
    ++mantissa;
  }
  text.Put(d.digits + 1, d.length - 1);
  mantissa += d.length - 1;
  text.Zeros(mantissa_chars - mantissa);
  text.PutExponent(letter, d.point - 1, 2);
}

void PutFixed(BoundedText& text, const DtoaDigits& d, int precision) {
  if (d.point > 0) {
    int integer = d.point < d.length ? d.point : d.length;
    text.Put(d.digits, integer);
    text.Zeros(d.point - integer);
  } else {
    text.Put('0');
  }
  if (precision == 0) return;
  text.Put('.');
  int written = 0;
  if (d.point < 0) {
    int zeros = -d.point < precision ? -d.point : precision;
    text.Zeros(zeros);
    written = zeros;
  }
  int first = d.point > 0 ? d.point : 0;
  for (int i = first; i < d.length && written < precision; ++i, ++written) text.Put(d.digits[i]);
  text.Zeros(precision - written);
}

void PutGeneral(BoundedText& text, const DtoaDigits& d, char letter, int precision) {
  if (d.point < -3 || d.point > precision) {
    PutExponentForm(text, d, letter, d.length > 1 ? precision + 1 : 1, false);
    return;
  }
  if (d.point <= 0) {
    text.Put("0.", 2);
    text.Zeros(-d.point);
    text.Put(d.digits, d.length);
    return;
  }
  int integer = d.point < d.length ? d.point : d.length;
  text.Put(d.digits, integer);
  text.Zeros(d.point - integer);
  if (d.length > d.point) {
    text.Put('.');
    text.Put(d.digits + d.point, d.length - d.point);
  }
}

// From 2^53 on every double is a whole number, so its fixed form is its exact
// decimal digits and zeros. They are found here by dividing the binary value
// by 10^9 limb by limb, far faster than the general fixed conversion, which
// turns to big-number arithmetic for large values.
void WholeNumberDigits(double value, DtoaDigits* d) {
  int exponent = 0;
  double fraction = std::frexp(value, &exponent);  // value = fraction * 2^exponent
  uint64_t significand = static_cast<uint64_t>(std::ldexp(fraction, 53));
  int shift = exponent - 53;
  constexpr int LIMBS = 1024 / 32 + 2;
  uint32_t limbs[LIMBS] = {};  // least significant first
  int word = shift / 32;
  unsigned __int128 placed = static_cast<unsigned __int128>(significand) << (shift % 32);
  for (int i = 0; i < 3; ++i) limbs[word + i] = static_cast<uint32_t>(placed >> (32 * i));
  int used = LIMBS;
  while (used > 0 && limbs[used - 1] == 0) --used;
  // Nine digits at a time, least significant group first.
  char reversed[DtoaDigits::CAPACITY];
  int count = 0;
  while (used > 0) {
    uint64_t remainder = 0;
    for (int i = used - 1; i >= 0; --i) {
      uint64_t current = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<uint32_t>(current / 1000000000u);
      remainder = current % 1000000000u;
    }
    while (used > 0 && limbs[used - 1] == 0) --used;
    for (int i = 0; i < 9 && (used > 0 || remainder); ++i) {
      reversed[count++] = static_cast<char>('0' + remainder % 10);
      remainder /= 10;
    }
  }
  d->point = count;
  int start = 0;
  while (start < count && reversed[start] == '0') ++start;  // trailing zeros of the number
  d->length = count - start;
  for (int i = 0; i < d->length; ++i) d->digits[i] = reversed[count - 1 - i];
  d->digits[d->length] = '\0';
}

}  // namespace

int FormatDoubleC(double value, char* buffer, int size, char conversion, int precision) noexcept {
  BoundedText text(buffer, size);
  if (precision < 0 || precision > FORMAT_DOUBLE_MAX_PRECISION) {
    text.Finish();
    return STATUS_OUT_OF_RANGE.Value();
  }
  value = std::fabs(value);
  DtoaDigits d;
  Status status = STATUS_OK;
  switch (conversion) {
    case 'e':
    case 'E':
      status = DoubleToDigits(value, DTOA_PRECISION, precision + 1, &d);
      break;
    case 'f':
    case 'F':
      if (value >= 9007199254740992.0 && std::isfinite(value)) {
        WholeNumberDigits(value, &d);
      } else {
        status = DoubleToDigits(value, DTOA_FIXED, precision, &d);
      }
      break;
    case 'g':
    case 'G':
      if (precision == 0) precision = 1;
      status = DoubleToDigits(value, DTOA_PRECISION, precision, &d);
      break;
    default:
      return text.Finish();
  }
  if (status.IsError()) {
    text.Finish();
    return status.Value();
  }
  if (d.IsSpecial()) {
    text.Put(d.digits, d.length);
    return text.Finish();
  }
  switch (conversion) {
    case 'e':
    case 'E':
      PutExponentForm(text, d, conversion, precision > 0 ? precision + 2 : 1, precision > 0);
      break;
    case 'f':
    case 'F':
      PutFixed(text, d, precision);
      break;
    default:
      PutGeneral(text, d, conversion == 'G' ? 'E' : 'e', precision);
      break;
  }
  return text.Finish();
}
