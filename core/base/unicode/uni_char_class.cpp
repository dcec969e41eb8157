#include "core/base/unicode/uni_char_class.h"

#include <array>
#include <cstdint>

#include "core/base/unicode/unicode_tables.h"

int UniCharClass(uni_char c) {
  // Markup is mostly Latin-1: its classes are read from a table instead of
  // the range search, which the lexer otherwise pays for every character.
  static const std::array<uint8_t, 256> latin1 = [] {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
      table[i] = unicode_tables::LookupRange(unicode_tables::CHAR_CLASS, static_cast<uni_char>(i));
    }
    return table;
  }();
  if (c < 256) return latin1[c];
  return unicode_tables::LookupRange(unicode_tables::CHAR_CLASS, c);
}

bool UniIsPrintableLatin1(uni_char c) {
  return c >= 32 && c < 256 && UniCharClass(c) != UNI_CLASS_CC;
}
