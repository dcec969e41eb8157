// Conversions between numbers and text by the language's rules: number to
// string, toFixed, toExponential and toPrecision, the string-to-number rules
// of ToNumber, parseFloat and parseInt, and the integer conversions. Digits
// and correctly rounded reading come from the core's dtoa-shaped routines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

inline constexpr int SCRIPT_NUMBER_BUFFER_SIZE = 32;

// The white space that the string-to-number rules skip.
bool IsNumberWhiteSpace(uni_char c) noexcept;

// The text of a number as ToString gives it: "NaN" for any NaN and "0" for
// both zeros. The buffer holds SCRIPT_NUMBER_BUFFER_SIZE bytes; answers it.
char* ScriptNumberToString(char* buffer, double value) noexcept;
// The same text widened and terminated; the buffer holds
// SCRIPT_NUMBER_BUFFER_SIZE characters. Answers the length.
int NumberToText(double value, uni_char* buffer) noexcept;

// The texts of toExponential (fraction digits below 0: as many as needed),
// toFixed and toPrecision, cut to bound - 1 characters and terminated.
// Null when the digit count is beyond what the digit generator gives.
char* FormatExponential(char* buffer, double value, int fraction_digits, int bound) noexcept;
char* FormatFixed(char* buffer, double value, int fraction_digits, int bound) noexcept;
char* FormatPrecision(char* buffer, double value, int precision, int bound) noexcept;

// Decimal text through the core's reader (white space, sign, inf and nan,
// no hexadecimal); *consumed is what was read, 0 when nothing was.
double ScriptStringToNumber(std::u16string_view text, size_t* consumed) noexcept;
// ToNumber of a string is (false, false), parseFloat (true, true), the host
// interface's text-to-number (false, true).
double StringToNumberValue(std::u16string_view text, bool allow_trailing, bool strict_empty) noexcept;
// parseInt once the radix (2 to 36) is fixed.
double ParseIntText(std::u16string_view text, int radix) noexcept;
// The digits of a radix from the start of the text; radix 10 reads decimal
// text as ScriptStringToNumber does.
double ParseDigits(std::u16string_view text, size_t* consumed, int radix) noexcept;

int32_t ScriptToInt32(double value) noexcept;
uint32_t ScriptToUint32(double value) noexcept;
// The fraction bits cleared; the sign of a zero is kept, infinities and NaN
// pass unchanged.
double DoubleTruncate(double value) noexcept;

struct NaNPayload {
  uint32_t high;  // its low 19 bits are kept
  uint32_t low;
};
// The quiet NaN, or one carrying the payload.
double MakeNaN(const NaNPayload* payload) noexcept;
double MakeDouble(uint32_t high, uint32_t low) noexcept;
bool IsNaNBits(uint32_t low, uint32_t high) noexcept;
