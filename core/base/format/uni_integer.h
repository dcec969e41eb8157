// Integers to and from 16-bit text. The parsers clamp to the 32-bit range
// and report overflow instead of wrapping; the formatters work on the
// unsigned magnitude, so INT32_MIN needs no special case.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// The value of a digit of any radix up to 36 (letters in either case), or
// 99 for a character that is no digit.
int UniDigitValue(uni_char c) noexcept;

// Room for any 32-bit value in any radix: 32 digits, a sign, a terminator.
inline constexpr int UNI_INTEGER_TEXT_SIZE = 34;

// The leading integer in base 2 to 36 (0: "0x" gives 16, a leading "0" gives
// 8, otherwise 10; 16 also skips "0x"), after white space (classes 27 to 29)
// and an optional sign. Clamped to the signed 32-bit range with *overflow set
// to true (false otherwise). *end is where reading stopped: the start of the
// text when no digit was read. Another base gives 0. Never raises, whatever
// the name says.
int32_t UniStrToOrRaise(const uni_char* text, const uni_char** end, int base, bool* overflow) noexcept;
// The same for unsigned 32-bit values: clamped to UINT32_MAX with overflow;
// a "-" negates modulo 2 to the 32 as strtoul does.
uint32_t UniStrToUL(const uni_char* text, const uni_char** end, int base, bool* overflow) noexcept;
// The decimal value at the start of the text; 0 for null or no digits.
int32_t UniAtoi(const uni_char* text) noexcept;

// The value in radix 2 to 36 with "-" first for a negative number, at most
// size - 1 characters and a terminator. Answers the characters written, or
// -1 when the text was cut (still terminated when size is above 0) or the
// radix is unusable (output empty).
int UniFormatIntBounded(int32_t value, uni_char* out, int radix, int size) noexcept;
// Unbounded forms for buffers of UNI_INTEGER_TEXT_SIZE; they answer the
// length written.
int UniFormatInt(int32_t value, uni_char* out) noexcept;
int UniFormatUnsigned(uint32_t value, uni_char* out, int radix = 10) noexcept;
int FormatIntWide(int32_t value, uni_char* out, int radix) noexcept;
