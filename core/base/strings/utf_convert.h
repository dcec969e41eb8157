// Conversions between UTF-8 and the core's UTF-16. Malformed input never
// stops a conversion: each maximal bad subsequence (overlong forms,
// surrogates, values past U+10FFFF, cut sequences) becomes one U+FFFD, and
// nothing is read past the given length. Copies come from CoreAlloc and are
// freed with CoreFree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

inline constexpr uint32_t UNI_REPLACEMENT_CHAR = 0xFFFD;

constexpr bool IsHighSurrogate(uint32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(uint32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// What a UTF-8 lead byte says of its sequence: the trail bytes that follow
// (-1 when the byte cannot lead one), the payload bits of the lead, and the
// range the first trail byte must lie in. That range alone rules out
// overlong forms, surrogates and values past U+10FFFF; later trail bytes
// lie in 0x80 to 0xBF. Every UTF-8 reader of the core decides by it.
struct Utf8Lead {
  int trail;
  uint32_t bits;
  unsigned char low;
  unsigned char high;
};

constexpr Utf8Lead ClassifyUtf8Lead(unsigned char lead) noexcept {
  if (lead < 0x80) return {0, lead, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {1, lead & 0x1Fu, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {2, lead & 0x0Fu, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {3, lead & 0x07u, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return {-1, 0, 0, 0};
}

// Whether byte may stand at trail position index (0: the first) of lead's
// sequence.
constexpr bool IsUtf8Trail(const Utf8Lead& lead, int index, unsigned char byte) noexcept {
  return index == 0 ? byte >= lead.low && byte <= lead.high : (byte & 0xC0) == 0x80;
}

// Writes a code point as one unit or a surrogate pair; answers the units.
int PutUtf16CodePoint(uint32_t code_point, uni_char* out) noexcept;

// Decodes one code point from [*text, end) and advances *text past it (at
// least one byte); a bad sequence answers U+FFFD.
uint32_t ReadUtf8CodePoint(const unsigned char** text, const unsigned char* end) noexcept;

// Joins a surrogate pair and advances past it; a lone surrogate answers
// U+FFFD and advances one unit. 0, without advancing, when nothing remains.
uint32_t ReadUtf16CodePoint(const uni_char** text, int* remaining) noexcept;

// Unit and byte counts of the converted forms of n units or bytes (-1: up to
// the terminator); -1 when the result would pass INT32_MAX.
int Utf16LengthOfUtf8(const char* text, int n) noexcept;
int Utf8LengthOfUtf16(const uni_char* text, int n) noexcept;
// Convert n units or bytes into an output that has room for the count the
// functions above answer; answer the count written (no terminator).
int DecodeUtf8(const char* text, int n, uni_char* out) noexcept;
int EncodeUtf8(const uni_char* text, int n, char* out) noexcept;

// New terminated copies: null for a null text or when memory runs out; an
// empty text gives a new empty string.
uni_char* Utf8ToUtf16Dup(const char* text) noexcept;
char* Utf16ToUtf8Dup(const uni_char* text) noexcept;

// Decodes the terminated UTF-8 text into buffer (size units, terminator
// included), never splitting a surrogate pair; answers the units written before
// the terminator. The status is STATUS_OK when all of it fit and
// STATUS_OUT_OF_RANGE when it was cut (or size is 0, when nothing is written at
// all).
int Utf8DecodeToBuffer(const char* text, uni_char* buffer, int size, Status* out_status) noexcept;
