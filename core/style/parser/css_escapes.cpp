/*
 * Rewrites the text in one pass with a read index that never falls behind the write index, so a
 * result lands on units already read.
 */
#include "core/style/parser/css_escapes.h"

#include "core/base/strings/uni_cstring.h"

bool CssIsWideWhiteSpace(uni_char c) noexcept { return UniIsWhiteSpace(c); }

int32_t DecodeCssEscapes(uni_char* text, int32_t length) noexcept {
  int32_t out = 0;
  int32_t in = 0;
  while (in < length) {
    const uni_char c = text[in++];
    if (c != '\\' || in == length) {
      text[out++] = c;
      continue;
    }
    const uni_char next = text[in];
    if (next == '\r') {
      ++in;
      if (in < length && text[in] == '\n') ++in;
      continue;
    }
    if (next == '\n' || next == '\f') {
      ++in;
      continue;
    }
    if (!CssIsHexDigit(next)) {
      text[out++] = next ? next : 0xFFFD;
      ++in;
      continue;
    }
    uint32_t value = 0;
    for (int32_t digits = 0; digits < 6 && in < length && CssIsHexDigit(text[in]); ++digits) {
      // In "\41 g" the digits give 4 * 16 + 1 = 65, one blank is dropped and the result is "Ag".
      value = value * 16 + static_cast<uint32_t>(CssHexValue(text[in++]));
    }
    if (in < length && CssIsWhiteSpace(text[in])) ++in;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
    if (value == '\n') value = 11;
    if (value >= 0x10000) {
      value -= 0x10000;
      // Needs five or six digits, so at least six units were read. 0x1F600 gives 0xD83D and
      // 0xDE00.
      text[out++] = static_cast<uni_char>(0xD800 + (value >> 10));
      text[out++] = static_cast<uni_char>(0xDC00 + (value & 0x3FF));
    } else {
      text[out++] = static_cast<uni_char>(value);
    }
  }
  return out;
}
