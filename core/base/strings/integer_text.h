// Integers to and from the text of the core's line-based files and protocol
// fields, in 8- and 16-bit text: one reading of "a decimal number" and of a
// hexadecimal digit, so the ini files, the preference groups and the URL and
// header parsers agree.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

// The blanks of those formats: space and tab.
constexpr bool IsBlank(char16_t c) noexcept { return c == u' ' || c == u'\t'; }
constexpr bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// The value of one hexadecimal digit character (either case), or -1. Bytes
// above 127 and negative chars are no digits.
int HexDigitValue(uni_char c) noexcept;
// The byte value of two hexadecimal digit characters, or -1 when either is
// not a hexadecimal digit.
int HexPairValue(uni_char high, uni_char low) noexcept;
inline int HexPairValue(char high, char low) noexcept {
  return HexPairValue(uni_char(static_cast<unsigned char>(high)), uni_char(static_cast<unsigned char>(low)));
}
// The digit character of a value 0 to 15.
constexpr char HexDigitChar(int value, bool upper = true) noexcept {
  return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 15];
}

// A whole decimal integer: blanks around it, an optional sign, at least one
// digit and nothing else. False (and *out untouched) for anything else or a
// value outside the signed 32-bit range.
bool ParseDecimal(std::string_view text, int32_t* out) noexcept;
bool ParseDecimal(std::u16string_view text, int32_t* out) noexcept;

// Room for any 32-bit value in decimal: ten digits, a sign, a terminator.
inline constexpr int DECIMAL_TEXT_SIZE = 12;
// The value in decimal, "-" first when negative, terminated; answers the
// length written.
int FormatDecimal(int32_t value, char (&out)[DECIMAL_TEXT_SIZE]) noexcept;
int FormatDecimal(int32_t value, uni_char (&out)[DECIMAL_TEXT_SIZE]) noexcept;
