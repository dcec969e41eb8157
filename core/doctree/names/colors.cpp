/*
 * Turns colour keywords into values or named-colour indexes, resolves those indexes, and writes
 * values as text. Both look-ups share one search, which tries only rows of the name's length and
 * yields a row position. That position is stored inside named colour values, so reordering the
 * rows changes what such a value means.
 */
#include "core/doctree/names/colors.h"

#include <cstdio>

#include "core/base/strings/integer_text.h"
#include "core/base/unicode/uni_case.h"
#include "core/doctree/names/color_table.h"
#include "core/port/port_ui_defaults.h"

namespace {

PortUiDefaults* g_system_colors = nullptr;

uni_char FoldLower(uni_char c) noexcept {
  if (c < 128) return c >= u'A' && c <= u'Z' ? c + 32 : c;
  return UniToLower(c);
}

int32_t FindRow(std::u16string_view name) noexcept {
  const ColorKeywordRow* row = kColorKeywords.Find(name.size(), [&](const char* stored) {
    for (size_t k = 0; k < name.size(); ++k) {
      // Only the input is folded, as the stored names are already lower case.
      if (FoldLower(name[k]) != static_cast<unsigned char>(stored[k])) return false;
    }
    return true;
  });
  return row ? static_cast<int32_t>(row - kColorKeywords.rows) : -1;
}

}  // namespace

int32_t LookupColorKeywordIndex(std::u16string_view name) noexcept {
  const int32_t row = FindRow(name);
  // Row 5 becomes 0x01000005. The row numbers stay far below bit 23, so they disturb neither flag,
  // and the result stays positive, apart from -1.
  return row < 0 ? -1 : static_cast<int32_t>(row | COLOR_NAMED);
}

int32_t LookupColorKeyword(std::u16string_view name) noexcept {
  const int32_t row = FindRow(name);
  return row < 0 ? -1 : static_cast<int32_t>(kColorKeywords.rows[row].value);
}

const char* GetColorKeywordName(int32_t index) noexcept {
  return index >= 0 && index < kColorKeywords.count ? kColorKeywords.rows[index].name : nullptr;
}

uint32_t ResolveColorValue(uint32_t value) noexcept {
  if ((value & COLOR_NAMED) == 0) return value;
  const uint32_t index = value & COLOR_INDEX_MASK;
  // COLOR_SYSTEM includes the COLOR_NAMED bit, so both bits are compared; a test for non-zero
  // would take each named colour for a system one.
  if ((value & COLOR_SYSTEM) == COLOR_SYSTEM) {
    return g_system_colors ? g_system_colors->GetUiColor(static_cast<int32_t>(index)) : 0;
  }
  return index < kColorKeywords.count ? kColorKeywords.rows[index].value : 0;
}

void SetSystemColorSource(PortUiDefaults* source) noexcept { g_system_colors = source; }

int32_t FormatColorValue(uint32_t value, uni_char* out, bool as_hex) noexcept {
  const unsigned red = value & 0xFF;
  const unsigned green = (value >> 8) & 0xFF;
  const unsigned blue = (value >> 16) & 0xFF;
  char text[COLOR_TEXT_SIZE];
  const int length = as_hex ? snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue)
                            : snprintf(text, sizeof text, "rgb(%u, %u, %u)", red, green, blue);
  // Runs through length itself to copy the terminator, which the returned count leaves out. The
  // value 0x0000FF has only red set and gives "#ff0000".
  for (int i = 0; i <= length; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return length;
}

void HexDigitPair(uint8_t byte, uni_char out[2]) noexcept {
  out[0] = static_cast<uni_char>(HexDigitChar(byte >> 4, false));
  out[1] = static_cast<uni_char>(HexDigitChar(byte & 15, false));
}
