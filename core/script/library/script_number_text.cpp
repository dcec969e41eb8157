/*
 * Writes the integer part of a double as digits by repeated division, in 32-bit arithmetic for
 * small magnitudes and by fmod on the double for larger ones. Both loops fill a buffer lowest
 * digit first, which is read backwards at the end.
 */
#include "core/script/library/script_number_text.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/script/interpreter/engine_value.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

StringCell* NumberToRadixText(ScriptEngineGlobals& g, double value, int radix) {
  if (radix < 2 || radix > 36 || radix == 10 || !std::isfinite(value)) {
    EngineValue number;
    number.SetDouble(value);
    return number.ToString(g);
  }
  static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  bool negative = value < 0;
  double magnitude = negative ? -value : value;
  char reversed[1025];
  int count = 0;
  if (magnitude < 2147483647.0) {
    auto rest = static_cast<uint32_t>(ScriptToInt32(magnitude));
    // 255 in radix 16 leaves 15 twice, giving "ff".
    while (rest != 0) {
      reversed[count++] = DIGITS[rest % static_cast<uint32_t>(radix)];
      rest /= static_cast<uint32_t>(radix);
    }
  } else {
    // The remainder taken off first leaves an exact quotient; a product
    // with 1 / radix can round to the wrong integer and change digits.
    while (magnitude >= 1 && count < static_cast<int>(sizeof reversed)) {
      double digit = std::fmod(magnitude, radix);
      reversed[count++] = DIGITS[ScriptToInt32(digit)];
      magnitude = (magnitude - digit) / radix;
    }
  }
  std::string text;
  // A value such as -0.5 truncates to zero and leaves no digits, so it reads "0" without a sign.
  if (count == 0) text = "0";
  if (negative && count > 0) text.push_back('-');
  while (count > 0) text.push_back(reversed[--count]);
  return MakeString8(g, text);
}
