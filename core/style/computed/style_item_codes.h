// The keyword codes inside the packed style item types: for each field, the
// CssValue each code stands for, by code. The compiler encodes a keyword by
// its field's table and the style computation decodes a code by the same
// table, so the two cannot drift apart.
#pragma once

#include <cstdint>

struct StyleKeywordField {
  // CssValue by code; -1 for a code no keyword gives (not given, unused).
  const int16_t* values;
  int32_t count;
  // The code of a keyword the table does not list.
  int32_t not_given;
};

// The code of a CssValue (inherit is CSS_KW_INHERIT), or the field's
// not-given code.
int32_t EncodeStyleKeyword(const StyleKeywordField& field, int32_t css_value) noexcept;
// The CssValue of a code, or -1 when no keyword gives it.
int32_t DecodeStyleKeyword(const StyleKeywordField& field, int32_t code) noexcept;

// Internal keyword codes: text-align's "default", and the floats an align
// attribute of left or right gives.
inline constexpr int16_t CSS_KW_DEFAULT = 113;
inline constexpr int16_t CSS_KW_FLOAT_LEFT_FROM_ATTRIBUTE = 768;
inline constexpr int16_t CSS_KW_FLOAT_RIGHT_FROM_ATTRIBUTE = 769;

extern const StyleKeywordField STYLE_CODES_TEXT_ALIGN;
extern const StyleKeywordField STYLE_CODES_FLOAT;
extern const StyleKeywordField STYLE_CODES_DISPLAY;
extern const StyleKeywordField STYLE_CODES_VISIBILITY;
extern const StyleKeywordField STYLE_CODES_WHITE_SPACE;
extern const StyleKeywordField STYLE_CODES_CLEAR;
extern const StyleKeywordField STYLE_CODES_POSITION;
extern const StyleKeywordField STYLE_CODES_BOX_SIZING;
// Weights 1 to 9 are numbers; the table gives the keywords around them.
extern const StyleKeywordField STYLE_CODES_FONT_WEIGHT;
extern const StyleKeywordField STYLE_CODES_FONT_STYLE;
extern const StyleKeywordField STYLE_CODES_FONT_VARIANT;
extern const StyleKeywordField STYLE_CODES_TEXT_TRANSFORM;
extern const StyleKeywordField STYLE_CODES_TABLE_LAYOUT;
extern const StyleKeywordField STYLE_CODES_CAPTION_SIDE;
extern const StyleKeywordField STYLE_CODES_BORDER_COLLAPSE;
extern const StyleKeywordField STYLE_CODES_EMPTY_CELLS;
extern const StyleKeywordField STYLE_CODES_DIRECTION;
extern const StyleKeywordField STYLE_CODES_UNICODE_BIDI;
extern const StyleKeywordField STYLE_CODES_LIST_POSITION;
extern const StyleKeywordField STYLE_CODES_LIST_TYPE;
extern const StyleKeywordField STYLE_CODES_OVERFLOW;
extern const StyleKeywordField STYLE_CODES_CURSOR;
extern const StyleKeywordField STYLE_CODES_BORDER_STYLE;
extern const StyleKeywordField STYLE_CODES_PAGE_BREAK;
extern const StyleKeywordField STYLE_CODES_PAGE_BREAK_INSIDE;
extern const StyleKeywordField STYLE_CODES_BACKGROUND_ATTACHMENT;
extern const StyleKeywordField STYLE_CODES_BACKGROUND_REPEAT;
extern const StyleKeywordField STYLE_CODES_MARQUEE_STYLE;
// The keyword index of type 12's second value.
extern const StyleKeywordField STYLE_CODES_VERTICAL_ALIGN;
