// The engine's classes of ASCII characters, one byte of flags each, shared by
// the lexer and the number conversions. Characters from 128 up are never
// classified by this table.
#pragma once

#include <cstdint>

inline constexpr uint8_t CHAR_IDENTIFIER_PART = 0x01;  // A-Z a-z 0-9 $ _
inline constexpr uint8_t CHAR_IDENTIFIER_START = 0x02;  // A-Z a-z $ _
inline constexpr uint8_t CHAR_HEX_DIGIT = 0x04;
inline constexpr uint8_t CHAR_DECIMAL_DIGIT = 0x08;
inline constexpr uint8_t CHAR_SPACE = 0x10;       // TAB, LF, VT, FF, CR, space
inline constexpr uint8_t CHAR_WORD_END = 0x20;    // identifier parts and the backslash: a keyword does not end here
inline constexpr uint8_t CHAR_STRING_PLAIN = 0x40;  // needs no care inside a string literal

namespace script_char_class_detail {

constexpr uint8_t ClassOf(int c) {
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  bool digit = c >= '0' && c <= '9';
  bool start = letter || c == '$' || c == '_';
  bool part = start || digit;
  uint8_t flags = 0;
  if (part) flags |= CHAR_IDENTIFIER_PART | CHAR_WORD_END;
  if (start) flags |= CHAR_IDENTIFIER_START;
  if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) flags |= CHAR_HEX_DIGIT;
  if (digit) flags |= CHAR_DECIMAL_DIGIT;
  if ((c >= 9 && c <= 13) || c == ' ') flags |= CHAR_SPACE;
  if (c == '\\') flags |= CHAR_WORD_END;
  if (c != 0 && c != '\n' && c != '\r' && c != '"' && c != '\'' && c != '\\') flags |= CHAR_STRING_PLAIN;
  return flags;
}

struct Table {
  uint8_t flags[128];
  constexpr Table() : flags() {
    for (int c = 0; c < 128; ++c) flags[c] = ClassOf(c);
  }
};

inline constexpr Table kTable;

}  // namespace script_char_class_detail

// 0 for every character from 128 up.
constexpr uint8_t ScriptCharClass(char16_t c) noexcept {
  return c < 128 ? script_char_class_detail::kTable.flags[c] : 0;
}
