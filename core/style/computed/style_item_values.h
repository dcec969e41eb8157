// The value packings of style items: 28-bit single lengths, 12-bit pairs,
// 6-bit four-side groups, colour words with their markers, border words,
// and the bit fields of the packed types. Packing saturates real values to
// a field's range, so a marker is written only on purpose.
#pragma once

#include <cstdint>

// Item units (4 bits; the four-side form keeps the first four in 2 bits).
enum StyleItemUnit : uint32_t {
  STYLE_UNIT_NUMBER = 0,
  STYLE_UNIT_EM = 1,
  STYLE_UNIT_PX = 2,
  STYLE_UNIT_EX = 3,
  STYLE_UNIT_CM = 4,
  STYLE_UNIT_MM = 5,
  STYLE_UNIT_IN = 6,
  STYLE_UNIT_PT = 7,
  STYLE_UNIT_PC = 8,
  STYLE_UNIT_PERCENT = 9,
  STYLE_UNIT_BORDER_KEYWORD = 10,  // thin 1, medium 3, thick 6
};

// The item unit of a declaration unit code; 0 for any other code.
uint32_t StyleItemUnitOfDeclarationUnit(int32_t unit) noexcept;

// Single values: 28 bits in bits 0-27, the unit in bits 28-31.
inline constexpr int32_t STYLE_SINGLE_INHERIT = -134217726;
inline constexpr int32_t STYLE_SINGLE_AUTO = -134217725;
inline constexpr int32_t STYLE_SINGLE_CONTENT_SIZE = -134217724;
inline constexpr int32_t STYLE_SINGLE_SKIN = -134217723;
inline constexpr int32_t STYLE_SINGLE_MIN = -134217722;
inline constexpr int32_t STYLE_SINGLE_MAX = 134217727;
inline constexpr uint16_t STYLE_SINGLE_FLAG_PERCENT = 0x1;
inline constexpr uint16_t STYLE_SINGLE_FLAG_HUNDREDTHS = 0x2;

// Pairs: the first value in bits 0-11 with its unit in 12-15, the second in
// 16-27 with its unit in 28-31.
inline constexpr int32_t STYLE_PAIR_INHERIT = -2046;
inline constexpr int32_t STYLE_PAIR_AUTO = -2045;
inline constexpr int32_t STYLE_PAIR_CONTENT_SIZE = -2044;
inline constexpr int32_t STYLE_PAIR_SKIN = -2043;
inline constexpr int32_t STYLE_PAIR_NOT_GIVEN = -2042;
inline constexpr int32_t STYLE_PAIR_MIN = -2041;
inline constexpr int32_t STYLE_PAIR_MAX = 2047;
inline constexpr uint16_t STYLE_PAIR_FLAG_FIRST_PERCENT = 0x1;
inline constexpr uint16_t STYLE_PAIR_FLAG_FIRST_HUNDREDTHS = 0x2;
inline constexpr uint16_t STYLE_PAIR_FLAG_SECOND_PERCENT = 0x10;
inline constexpr uint16_t STYLE_PAIR_FLAG_SECOND_HUNDREDTHS = 0x20;

// Four-side groups: one byte per side from bit 0 (left, top, right,
// bottom), a 6-bit value and a 2-bit unit (number, em, px, ex).
enum StyleQuadSide : int32_t {
  STYLE_SIDE_LEFT = 0,
  STYLE_SIDE_TOP = 1,
  STYLE_SIDE_RIGHT = 2,
  STYLE_SIDE_BOTTOM = 3,
};
inline constexpr int32_t STYLE_QUAD_INHERIT = -30;
inline constexpr int32_t STYLE_QUAD_AUTO = -29;
inline constexpr int32_t STYLE_QUAD_NOT_GIVEN = -28;
inline constexpr int32_t STYLE_QUAD_MIN = -27;
inline constexpr int32_t STYLE_QUAD_MAX = 31;
inline constexpr uint16_t StyleQuadPercentFlag(int32_t side) { return uint16_t(1u << (side * 4)); }
inline constexpr uint16_t StyleQuadHundredthsFlag(int32_t side) {
  return uint16_t(2u << (side * 4));
}

// Margin items also carry the declaration's origin: made from a
// presentational attribute, and a vertical margin of such an attribute on
// an element other than BODY in a quirks-mode document.
inline constexpr uint16_t StyleQuadAttributeFlag(int32_t side) {
  return uint16_t(4u << (side * 4));
}
inline constexpr uint16_t StyleQuadQuirksFlag(int32_t side) { return uint16_t(8u << (side * 4)); }
inline constexpr uint16_t STYLE_MARGIN_FIRST_ATTRIBUTE = 0x4;
inline constexpr uint16_t STYLE_MARGIN_FIRST_QUIRKS = 0x8;
inline constexpr uint16_t STYLE_MARGIN_SECOND_ATTRIBUTE = 0x40;
inline constexpr uint16_t STYLE_MARGIN_SECOND_QUIRKS = 0x80;

// A real value saturated into the field's range (markers are never made).
int32_t SaturateSingle(int64_t value) noexcept;
int32_t SaturatePair(int64_t value) noexcept;
int32_t SaturateQuad(int64_t value) noexcept;

// Packing takes a value already in range or a marker; only the field's bits
// are kept.
inline constexpr uint32_t PackSingle(int32_t value, uint32_t unit) {
  return (uint32_t(value) & 0x0FFFFFFFu) | (unit << 28);
}
inline constexpr int32_t SingleValue(uint32_t word) { return int32_t(word << 4) >> 4; }
inline constexpr uint32_t SingleUnit(uint32_t word) { return word >> 28; }

inline constexpr uint32_t PackPair(int32_t first, uint32_t first_unit, int32_t second,
                                   uint32_t second_unit) {
  return (uint32_t(first) & 0xFFFu) | ((first_unit & 0xFu) << 12) |
         ((uint32_t(second) & 0xFFFu) << 16) | ((second_unit & 0xFu) << 28);
}
inline constexpr int32_t PairFirst(uint32_t word) { return int32_t(word << 20) >> 20; }
inline constexpr uint32_t PairFirstUnit(uint32_t word) { return (word >> 12) & 0xFu; }
inline constexpr int32_t PairSecond(uint32_t word) { return int32_t(word << 4) >> 20; }
inline constexpr uint32_t PairSecondUnit(uint32_t word) { return word >> 28; }

inline constexpr uint32_t PackQuadSide(uint32_t word, int32_t side, int32_t value, uint32_t unit) {
  const uint32_t byte = (uint32_t(value) & 0x3Fu) | ((unit & 0x3u) << 6);
  const int32_t shift = side * 8;
  return (word & ~(0xFFu << shift)) | (byte << shift);
}
inline constexpr int32_t QuadValue(uint32_t word, int32_t side) {
  return int32_t((word >> (side * 8)) << 26) >> 26;
}
inline constexpr uint32_t QuadUnit(uint32_t word, int32_t side) {
  return (word >> (side * 8 + 6)) & 0x3u;
}

// Hundredths: a number with a fraction is kept as 100 times its value
// (rounded half up) and flagged; a whole number as it is. Either is then
// saturated into the field by the caller.
struct StyleHundredths {
  int64_t value;
  bool hundredths;
};
StyleHundredths EncodeHundredths(double number) noexcept;

// Colour words of the colour fields (27 or 28 bits).
inline constexpr uint32_t STYLE_COLOR_CURRENT = 0x2000000;
inline constexpr uint32_t STYLE_COLOR_BACKGROUND_NOT_GIVEN = 0x3000000;  // type 56
inline constexpr uint32_t STYLE_COLOR_INHERIT = 0x4000000;
inline constexpr uint32_t STYLE_COLOR_NOT_GIVEN = 0x5000000;
inline constexpr uint32_t STYLE_COLOR_TRANSPARENT = 0x6000000;
inline constexpr uint32_t STYLE_COLOR_INVERT = 0x7000000;
// A colour that ResolveColorValue still has to resolve (a named or system
// colour code); the flag the colour types set for it.
inline constexpr uint32_t STYLE_COLOR_UNRESOLVED = 0x1000000;
inline constexpr uint16_t STYLE_COLOR_FLAG_UNRESOLVED = 0x2;

// Border style codes (4 bits) of the border and outline types.
enum StyleBorderStyle : uint32_t {
  STYLE_BORDER_INHERIT = 0,
  STYLE_BORDER_NONE = 1,
  STYLE_BORDER_HIDDEN = 2,
  STYLE_BORDER_DOTTED = 3,
  STYLE_BORDER_DASHED = 4,
  STYLE_BORDER_SOLID = 5,
  STYLE_BORDER_DOUBLE = 6,
  STYLE_BORDER_GROOVE = 7,
  STYLE_BORDER_RIDGE = 8,
  STYLE_BORDER_INSET = 9,
  STYLE_BORDER_OUTSET = 10,
  STYLE_BORDER_HIGHLIGHT = 11,
  STYLE_BORDER_NOT_GIVEN = 12,
};
// Types 30 to 34 and 36: the colour in bits 0-27, the style in 28-31.
inline constexpr uint32_t PackBorder(uint32_t color, uint32_t style) {
  return (color & 0x0FFFFFFFu) | (style << 28);
}
inline constexpr uint32_t BorderColor(uint32_t word) { return word & 0x0FFFFFFFu; }
inline constexpr uint32_t BorderStyleCode(uint32_t word) { return word >> 28; }

// Type 2: the 16-bit size field.
inline constexpr uint32_t STYLE_FONT_SIZE_INHERIT = 0xFFFF;
inline constexpr uint32_t STYLE_FONT_SIZE_LARGER = 0xFFFE;
inline constexpr uint32_t STYLE_FONT_SIZE_SMALLER = 0xFFFD;
inline constexpr uint32_t STYLE_FONT_SIZE_NOT_GIVEN = 0xFFFC;
inline constexpr uint32_t STYLE_FONT_SIZE_LARGEST = 0xFFFB;
// A size in px saturated to 0 .. STYLE_FONT_SIZE_LARGEST (NaN gives 0).
uint32_t SaturateFontSize(double px) noexcept;

// Type 3.
inline constexpr uint32_t STYLE_FONT_FACE_INHERIT = 0x7FFFFFFF;
inline constexpr uint32_t STYLE_FONT_FACE_UNUSABLE = 0x7FFFFFFE;
// Type 11 and type 76.
inline constexpr uint32_t STYLE_Z_INDEX_INHERIT = 0x80000000;
inline constexpr uint32_t STYLE_Z_INDEX_AUTO = 0x80000001;
inline constexpr int32_t STYLE_Z_INDEX_LOWEST = -2147483646;
inline constexpr uint32_t STYLE_TABLE_BASELINE_INHERIT = 0x80000001;
inline constexpr uint32_t STYLE_TABLE_BASELINE_NOT_GIVEN = 0x80000000;
// Type 69: the loop count field.
inline constexpr uint32_t STYLE_MARQUEE_LOOP_LARGEST = 67108862;
inline constexpr uint32_t STYLE_MARQUEE_LOOP_INFINITE = 67108863;
// Type 81.
inline constexpr uint32_t STYLE_ALPHA_INHERIT = 0x100;

// A bit field of a packed value: width bits from shift.
struct StyleBitField {
  int32_t shift;
  int32_t width;
  constexpr uint32_t Get(uint32_t word) const { return (word >> shift) & ((1u << width) - 1); }
  constexpr uint32_t Set(uint32_t word, uint32_t code) const {
    const uint32_t mask = ((1u << width) - 1) << shift;
    return (word & ~mask) | ((code << shift) & mask);
  }
};

// Type 1, STYLE_ITEM_BOX.
inline constexpr StyleBitField BOX_DECORATION_LINES{0, 4};
inline constexpr StyleBitField BOX_DECORATION_INHERIT{4, 1};
inline constexpr StyleBitField BOX_DECORATION_GIVEN{5, 1};
inline constexpr StyleBitField BOX_TEXT_ALIGN{6, 3};
inline constexpr StyleBitField BOX_FLOAT{9, 3};
inline constexpr StyleBitField BOX_DISPLAY{12, 5};
inline constexpr StyleBitField BOX_VISIBILITY{17, 3};
inline constexpr StyleBitField BOX_WHITE_SPACE{20, 3};
inline constexpr StyleBitField BOX_CLEAR{23, 3};
inline constexpr StyleBitField BOX_POSITION{26, 3};
inline constexpr StyleBitField BOX_BOX_SIZING{29, 2};
inline constexpr uint16_t BOX_FLAG_ALIGN_FROM_ATTRIBUTE = 0x2;
// Type 2, STYLE_ITEM_FONT.
inline constexpr StyleBitField FONT_WEIGHT{0, 4};
inline constexpr StyleBitField FONT_STYLE{4, 3};
inline constexpr StyleBitField FONT_VARIANT{7, 2};
inline constexpr StyleBitField FONT_SIZE{9, 16};
inline constexpr StyleBitField FONT_SIZE_UNIT{25, 4};
inline constexpr uint16_t FONT_FLAG_SIZE_PERCENT = 0x1;
inline constexpr StyleBitField FONT_FLAG_SIZE_HUNDREDTHS{1, 7};
inline constexpr uint16_t FONT_FLAG_SIZE_FROM_ATTRIBUTE = 0x100;
// The size is a size keyword's (xx-small to xx-large).
inline constexpr uint16_t FONT_FLAG_SIZE_KEYWORD = 0x200;
// Which keyword: 1 xx-small to 8, the largest legacy size step.
inline constexpr StyleBitField FONT_FLAG_SIZE_KEYWORD_STEP{10, 4};
// On a family item: the family list is the generic monospace alone.
inline constexpr uint16_t FONT_FACE_FLAG_MONOSPACE_ALONE = 0x1;
// Type 4, STYLE_ITEM_COLOR.
inline constexpr uint16_t COLOR_FLAG_FONT_ELEMENT_QUIRKS = 0x4;
// Type 37, STYLE_ITEM_CURSOR.
inline constexpr uint16_t CURSOR_FLAG_INHERIT = 0x1;
inline constexpr StyleBitField CURSOR_FLAG_CODE{1, 8};
// Type 51, STYLE_ITEM_TEXT_TABLE.
inline constexpr StyleBitField TEXT_TRANSFORM{0, 3};
inline constexpr StyleBitField TEXT_TABLE_LAYOUT{3, 2};
inline constexpr StyleBitField TEXT_CAPTION_SIDE{5, 3};
inline constexpr StyleBitField TEXT_BORDER_COLLAPSE{8, 2};
inline constexpr StyleBitField TEXT_EMPTY_CELLS{10, 2};
inline constexpr StyleBitField TEXT_DIRECTION{12, 2};
inline constexpr StyleBitField TEXT_UNICODE_BIDI{14, 3};
inline constexpr StyleBitField TEXT_LIST_POSITION{17, 2};
inline constexpr StyleBitField TEXT_LIST_TYPE{19, 5};
inline constexpr StyleBitField TEXT_OVERFLOW_ELLIPSIS{24, 1};
inline constexpr StyleBitField TEXT_BACKGROUND_SIZE_LIST{25, 1};
inline constexpr StyleBitField TEXT_OVERFLOW_X{26, 3};
inline constexpr StyleBitField TEXT_OVERFLOW_Y{29, 3};
// Type 56, STYLE_ITEM_BACKGROUND.
inline constexpr StyleBitField BACKGROUND_COLOR{0, 27};
inline constexpr StyleBitField BACKGROUND_ATTACHMENT{27, 2};
inline constexpr StyleBitField BACKGROUND_REPEAT{29, 3};
// Type 60, STYLE_ITEM_PAGE.
inline constexpr StyleBitField PAGE_BREAK_AFTER{0, 3};
inline constexpr StyleBitField PAGE_BREAK_BEFORE{3, 3};
inline constexpr StyleBitField PAGE_BREAK_INSIDE{6, 2};
inline constexpr StyleBitField PAGE_MARKS{8, 3};
inline constexpr StyleBitField PAGE_NAME_KIND{11, 2};  // 0 none, 1 auto, 2 named
inline constexpr StyleBitField PAGE_ORPHANS{13, 9};
inline constexpr StyleBitField PAGE_WIDOWS{22, 9};
// Type 69, STYLE_ITEM_MARQUEE.
inline constexpr StyleBitField MARQUEE_STYLE{0, 2};
inline constexpr StyleBitField MARQUEE_DIRECTION{2, 2};
inline constexpr StyleBitField MARQUEE_SPEED{4, 2};
inline constexpr StyleBitField MARQUEE_LOOP{6, 26};
// Types 62 to 65, 71 to 75, 78: the keyword inherit; 72 to 75: another
// keyword.
inline constexpr uint16_t DECL_ITEM_FLAG_INHERIT = 0x1;
inline constexpr uint16_t NAV_FLAG_OTHER_KEYWORD = 0x2;
// Type 52: inherit.
inline constexpr uint16_t BACKGROUND_IMAGE_FLAG_INHERIT = 0x1;
// Type 76: the keyword code of the table frame and rules attribute.
inline constexpr StyleBitField TABLE_BASELINE_FLAG_RULES{1, 8};
