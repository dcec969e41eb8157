/*
 * Copies a bounded span with its escapes decoded, checks the count and the digits, then packs the
 * channels with red lowest.
 */
#include "core/style/parser/css_hex_color.h"

#include "core/style/parser/css_escapes.h"
#include "core/style/parser/style_tokenizer.h"

namespace {

constexpr int32_t SHORTEST = 3;
// Six digits each written as a full escape ("\000030 " is nine units).
constexpr int32_t LONGEST = 54;

}  // namespace

int32_t ParseHexColor(const StyleTokenizer* tokenizer, int32_t position, int32_t length) noexcept {
  // Tested before the copy, since digits has room for LONGEST + 1 units.
  if (length < SHORTEST || length > LONGEST) return -1;
  uni_char digits[LONGEST + 1];
  const int32_t count = tokenizer->CopyText(digits, position, length, true);
  if (count != 3 && count != 6) return -1;
  int32_t channels[3];
  for (int32_t i = 0; i < count; ++i) {
    if (!CssIsHexDigit(digits[i])) return -1;
  }
  for (int32_t c = 0; c < 3; ++c) {
    // "f80" gives 255, 136 and 0, so the word is 0x0088FF.
    channels[c] = count == 3 ? CssHexValue(digits[c]) * 17
                             : CssHexValue(digits[2 * c]) * 16 + CssHexValue(digits[2 * c + 1]);
  }
  return channels[0] | channels[1] << 8 | channels[2] << 16;
}
