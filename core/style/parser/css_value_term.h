// CssValueTerm: one term of a declaration's value as the grammar collects
// it for the property value parser, and the four-word value that the
// grammar keeps for every token and nonterminal on its stack.
#pragma once

#include <cstdint>

#include "core/style/parser/style_tokenizer.h"

inline constexpr uint32_t CSS_VALUE_NUMBER = 256;
inline constexpr uint32_t CSS_VALUE_PERCENTAGE = 257;
inline constexpr uint32_t CSS_VALUE_TIME = 258;
inline constexpr uint32_t CSS_VALUE_EMS = 259;
inline constexpr uint32_t CSS_VALUE_EXS = 260;
inline constexpr uint32_t CSS_VALUE_PX = 261;
inline constexpr uint32_t CSS_VALUE_CM = 262;
inline constexpr uint32_t CSS_VALUE_MM = 263;
inline constexpr uint32_t CSS_VALUE_IN = 264;
inline constexpr uint32_t CSS_VALUE_PT = 265;
inline constexpr uint32_t CSS_VALUE_PC = 266;
inline constexpr uint32_t CSS_VALUE_FREQ = 268;
inline constexpr uint32_t CSS_VALUE_ANGLE = 270;
inline constexpr uint32_t CSS_VALUE_DIMENSION = 273;
inline constexpr uint32_t CSS_VALUE_DPI = 278;
inline constexpr uint32_t CSS_VALUE_IDENT = 2048;
inline constexpr uint32_t CSS_VALUE_STRING = 2050;
inline constexpr uint32_t CSS_VALUE_HASH = 2054;
inline constexpr uint32_t CSS_VALUE_RGB = 2057;
inline constexpr uint32_t CSS_VALUE_URI = 2058;
inline constexpr uint32_t CSS_VALUE_ATTR = 2060;
inline constexpr uint32_t CSS_VALUE_COUNTER = 2061;
inline constexpr uint32_t CSS_VALUE_COUNTERS = 2062;
inline constexpr uint32_t CSS_VALUE_RECT = 2067;
inline constexpr uint32_t CSS_VALUE_SKIN = 2068;
inline constexpr uint32_t CSS_VALUE_RATIO = 2071;
inline constexpr uint32_t CSS_VALUE_LANGUAGE_STRING = 2072;
inline constexpr uint32_t CSS_VALUE_UNUSABLE = 65535;
// Number types carry this bit, string-like types CSS_VALUE_STRING_BIT.
inline constexpr uint32_t CSS_VALUE_NUMBER_BIT = 0x100;
inline constexpr uint32_t CSS_VALUE_STRING_BIT = 0x800;

struct CssValueTerm {
  uint32_t type;   // low 16 bits; a separator or lone character is its code
  int32_t start;   // the colour of CSS_VALUE_RGB
  int32_t length;
  union {
    float number;
    int32_t integer;  // CSS_VALUE_LANGUAGE_STRING
  };
};

// word: a nonterminal's flag or code (validity, property id, term type);
// token: what the tokenizer reported, or a nonterminal's span and number.
struct CssGrammarValue {
  int32_t word;
  StyleTokenValue token;
};
