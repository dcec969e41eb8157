// Backslash escapes of CSS names, strings and URLs, decoded when the text of
// a token is taken out of the style source.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

inline bool CssIsHexDigit(uni_char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int32_t CssHexValue(uni_char c) noexcept {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool CssIsWideWhiteSpace(uni_char c) noexcept;

// CSS white space: TAB to CR, the space and the Unicode separators.
inline bool CssIsWhiteSpace(uni_char c) noexcept {
  if (c < 128) return c == ' ' || (c >= 9 && c <= 13);
  return CssIsWideWhiteSpace(c);
}

// Decodes the escapes of length units in place and answers the decoded
// length, never more than length. A backslash before a line end drops both;
// 1 to 6 hex digits give that code point (a white-space unit after them is
// dropped); before any other unit it gives that unit. A line feed is stored
// as 11, a code point above 0xFFFF as a surrogate pair; 0 (in hex or as
// the unit after the backslash), a surrogate and anything above 0x10FFFF
// become U+FFFD so that no decoded text ends early or holds half a pair. A
// backslash that ends the text stays.
int32_t DecodeCssEscapes(uni_char* text, int32_t length) noexcept;
