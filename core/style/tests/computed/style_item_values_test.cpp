/*
 * Checks how style values are packed into the words of a style item and read back. Numbers are
 * first saturated to the range of their field (single, pair or quad), whose lowest codes are kept
 * for markers such as auto, and then packed together with a unit. Keywords go through per-field
 * tables to small codes, which have to fit the bit fields that hold them. The expected words and
 * codes are written out as numbers, so a changed layout or a renumbered table fails here.
 */
#include "core/style/computed/style_item_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/style/computed/style_item.h"
#include "core/style/computed/style_item_codes.h"

namespace {

// The 16 bytes assume eight-byte pointers. The last check shows that a full 32-bit value is
// widened with zeros: sign extension would turn 0xFFFFFFFF into a word with all 64 bits set.
TEST(StyleItemTest, AnItemIsTwoWordsAndAPointer) {
  EXPECT_EQ(sizeof(StyleItem), 16u);
  int target = 0;
  const StyleItem item = StyleItem::MakePointer(STYLE_ITEM_QUOTES, 3, &target);
  EXPECT_EQ(item.Pointer(), &target);
  EXPECT_EQ(item.reserved, 0);
  EXPECT_EQ(item.spare, 0u);
  EXPECT_EQ(StyleItem::Make(STYLE_ITEM_COLOR, 0, 0xFFFFFFFFu).value, 0xFFFFFFFFu);
}

TEST(StyleItemValuesTest, MarkersReadBackAsMarkers) {
  // A pair with auto in its second half; a single holding -n-content-size.
  const uint32_t pair = PackPair(12, STYLE_UNIT_PX, STYLE_PAIR_AUTO, STYLE_UNIT_NUMBER);
  EXPECT_EQ(PairFirst(pair), 12);
  EXPECT_EQ(PairFirstUnit(pair), STYLE_UNIT_PX);
  EXPECT_EQ(PairSecond(pair), STYLE_PAIR_AUTO);
  EXPECT_EQ(PairSecondUnit(pair), STYLE_UNIT_NUMBER);
  // A single keeps its value in the low 28 bits, signed, and its unit in the top four. 0xF8000004
  // and 0x08000004 therefore hold the same value, -134217724, and differ in the unit bits alone.
  EXPECT_EQ(SingleValue(0xF8000004u), STYLE_SINGLE_CONTENT_SIZE);
  EXPECT_EQ(PackSingle(STYLE_SINGLE_CONTENT_SIZE, 0), 0x08000004u);
  EXPECT_EQ(SingleValue(PackSingle(STYLE_SINGLE_CONTENT_SIZE, 7)), STYLE_SINGLE_CONTENT_SIZE);
  // As a signed number this is -134217722. The six codes below it, from -134217728 to -134217723,
  // are left for markers, and content-size is one of them.
  EXPECT_EQ(uint32_t(STYLE_SINGLE_MIN), 0xF8000006u);
  EXPECT_EQ(SingleValue(PackSingle(STYLE_SINGLE_MAX, STYLE_UNIT_PC)), 0x7FFFFFF);
  // With -1 all 28 value bits are set, so this catches a value that spills into the unit and a
  // unit that spoils the sign on reading.
  EXPECT_EQ(SingleUnit(PackSingle(-1, STYLE_UNIT_PERCENT)), STYLE_UNIT_PERCENT);
  EXPECT_EQ(SingleValue(PackSingle(-1, STYLE_UNIT_PERCENT)), -1);
}

// Four sides with their units share one 32-bit word, which leaves real values just the range -27
// to 31. Both ends are stored here next to two markers, so a side that leaked into its neighbour
// would be noticed.
TEST(StyleItemValuesTest, FourSideGroupsKeepEachSide) {
  uint32_t word = 0;
  word = PackQuadSide(word, STYLE_SIDE_LEFT, -27, STYLE_UNIT_EM);
  word = PackQuadSide(word, STYLE_SIDE_TOP, 31, STYLE_UNIT_PX);
  word = PackQuadSide(word, STYLE_SIDE_RIGHT, STYLE_QUAD_AUTO, STYLE_UNIT_NUMBER);
  word = PackQuadSide(word, STYLE_SIDE_BOTTOM, STYLE_QUAD_NOT_GIVEN, STYLE_UNIT_EX);
  EXPECT_EQ(QuadValue(word, STYLE_SIDE_LEFT), -27);
  EXPECT_EQ(QuadUnit(word, STYLE_SIDE_LEFT), STYLE_UNIT_EM);
  EXPECT_EQ(QuadValue(word, STYLE_SIDE_TOP), 31);
  EXPECT_EQ(QuadUnit(word, STYLE_SIDE_TOP), STYLE_UNIT_PX);
  EXPECT_EQ(QuadValue(word, STYLE_SIDE_RIGHT), STYLE_QUAD_AUTO);
  EXPECT_EQ(QuadValue(word, STYLE_SIDE_BOTTOM), STYLE_QUAD_NOT_GIVEN);
  EXPECT_EQ(QuadUnit(word, STYLE_SIDE_BOTTOM), STYLE_UNIT_EX);
  // Rewriting a side leaves the others.
  word = PackQuadSide(word, STYLE_SIDE_TOP, 0, STYLE_UNIT_NUMBER);
  EXPECT_EQ(QuadValue(word, STYLE_SIDE_LEFT), -27);
  EXPECT_EQ(QuadValue(word, STYLE_SIDE_RIGHT), STYLE_QUAD_AUTO);
  // Each side owns four neighbouring flag bits, in the order percent, hundredths, attribute,
  // quirks. Top starts at bit 4, right at bit 8 and bottom at bit 12, so hundredths for top is bit
  // 5, 0x20, and quirks for bottom is bit 15, 0x8000.
  EXPECT_EQ(StyleQuadPercentFlag(STYLE_SIDE_BOTTOM), 0x1000);
  EXPECT_EQ(StyleQuadHundredthsFlag(STYLE_SIDE_TOP), 0x20);
  EXPECT_EQ(StyleQuadAttributeFlag(STYLE_SIDE_RIGHT), 0x400);
  EXPECT_EQ(StyleQuadQuirksFlag(STYLE_SIDE_BOTTOM), 0x8000);
}

// Clamping must stop short of the marker codes and not at the lowest number the bits can hold. A
// length of -134217724 stored unclamped as a single would read back as content-size; it has to
// become -134217722. The 64-bit extremes show that clamping happens before the value is narrowed.
TEST(StyleItemValuesTest, RealValuesNeverBecomeMarkers) {
  struct Case {
    // The input, followed by what each of the three widths makes of it: -28 fits a single and a
    // pair but is raised to -27 in a quad.
    int64_t value;
    int32_t single;
    int32_t pair;
    int32_t quad;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {-28, -28, -28, -27},
      {-2046, -2046, -2041, -27},
      {-134217726, -134217722, -2041, -27},
      {INT64_MIN, -134217722, -2041, -27},
      {2048, 2048, 2047, 31},
      {INT64_MAX, 134217727, 2047, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaturateSingle(c.value), c.single) << c.value;
    EXPECT_EQ(SaturatePair(c.value), c.pair) << c.value;
    EXPECT_EQ(SaturateQuad(c.value), c.quad) << c.value;
  }
}

// A whole number is stored as it is, with the flag off; a fraction is multiplied by 100 and
// rounded, with the flag on. Readers need the flag, since 150 can mean 150 or 1.5. For example,
// 33.333 gives 3333.3 and is stored as 3333, while -0.125 gives -12.5 and becomes -12.
TEST(StyleItemValuesTest, HundredthsAndFontSizes) {
  struct Case {
    double number;
    int64_t value;
    bool hundredths;
  };
  const Case cases[] = {
      {12, 12, false},     {1.5, 150, true}, {33.333, 3333, true},
      {-0.125, -12, true},  // half toward +infinity
      {0.005, 1, true},    {-7, -7, false},  {std::nan(""), 0, false},
  };
  for (const Case& c : cases) {
    const StyleHundredths h = EncodeHundredths(c.number);
    EXPECT_EQ(h.value, c.value) << c.number;
    EXPECT_EQ(h.hundredths, c.hundredths) << c.number;
  }
  EXPECT_EQ(SaturateFontSize(70000), STYLE_FONT_SIZE_LARGEST);
  EXPECT_EQ(SaturateFontSize(65531), 0xFFFBu);
  // Font sizes lose their fraction instead of being rounded: 16.75 gives 16.
  EXPECT_EQ(SaturateFontSize(16.75), 16u);
  EXPECT_EQ(SaturateFontSize(-3), 0u);
  EXPECT_EQ(SaturateFontSize(std::numeric_limits<double>::infinity()), STYLE_FONT_SIZE_LARGEST);
  // NaN needs its own answer, because converting it to an integer is undefined in C++ and
  // comparisons with it are false, so a plain clamp can let it through.
  EXPECT_EQ(SaturateFontSize(std::nan("")), 0u);
}

// The last two codes, 258 and 2048, have no item unit of their own and fall back to the plain
// number unit.
TEST(StyleItemValuesTest, UnitsOfDeclarations) {
  const std::pair<int32_t, uint32_t> cases[] = {
      {256, STYLE_UNIT_NUMBER}, {257, STYLE_UNIT_PERCENT}, {259, STYLE_UNIT_EM},
      {260, STYLE_UNIT_EX},     {261, STYLE_UNIT_PX},      {262, STYLE_UNIT_CM},
      {263, STYLE_UNIT_MM},     {264, STYLE_UNIT_IN},      {265, STYLE_UNIT_PT},
      {266, STYLE_UNIT_PC},     {258, STYLE_UNIT_NUMBER},  {2048, STYLE_UNIT_NUMBER},
  };
  for (const auto& [unit, item_unit] : cases) {
    EXPECT_EQ(StyleItemUnitOfDeclarationUnit(unit), item_unit) << unit;
  }
}

TEST(StyleItemValuesTest, BitFieldsStayInTheirBits) {
  // Starting from all ones shows two things at once: Set clears the old bits of its field (31
  // becomes 16, not 31 again), and the neighbouring fields stay full.
  uint32_t word = 0xFFFFFFFFu;
  word = BOX_DISPLAY.Set(word, 16);
  EXPECT_EQ(BOX_DISPLAY.Get(word), 16u);
  EXPECT_EQ(BOX_VISIBILITY.Get(word), 7u);
  EXPECT_EQ(BOX_FLOAT.Get(word), 7u);
  word = BOX_DISPLAY.Set(word, 0xFF);  // too wide a code is cut to the field
  EXPECT_EQ(BOX_DISPLAY.Get(word), 31u);
  EXPECT_EQ(MARQUEE_LOOP.Get(MARQUEE_LOOP.Set(0, STYLE_MARQUEE_LOOP_INFINITE)),
            STYLE_MARQUEE_LOOP_INFINITE);
  // Nine bits starting at bit 22, so the largest value reaches bit 30.
  EXPECT_EQ(PAGE_WIDOWS.Set(0, 511), 511u << 22);
  // This field starts at bit 29 and 5 is binary 101, so the top bit of the word is set; the shift
  // has to be done unsigned.
  EXPECT_EQ(TEXT_OVERFLOW_Y.Set(0, 5), 5u << 29);
  EXPECT_EQ(BorderStyleCode(PackBorder(STYLE_COLOR_INVERT, STYLE_BORDER_DOUBLE)),
            uint32_t(STYLE_BORDER_DOUBLE));
  EXPECT_EQ(BorderColor(PackBorder(STYLE_COLOR_INVERT, STYLE_BORDER_DOUBLE)), STYLE_COLOR_INVERT);
}

// A keyword number means something only together with its field: 4 gives code 4 for text-align, 19
// for display, 3 for font-variant and 0 for page-break-inside. The codes are stored in items, so
// encoder and readers must agree on them.
TEST(StyleItemCodesTest, KeywordsTakeTheirCodes) {
  struct Case {
    const StyleKeywordField* field;
    int32_t css_value;
    int32_t code;
  };
  const Case cases[] = {
      {&STYLE_CODES_TEXT_ALIGN, 67, 3},
      {&STYLE_CODES_TEXT_ALIGN, 113, 5},
      {&STYLE_CODES_TEXT_ALIGN, 4, 4},
      {&STYLE_CODES_TEXT_ALIGN, 99, 6},
      {&STYLE_CODES_FLOAT, 768, 4},
      {&STYLE_CODES_FLOAT, 769, 5},
      {&STYLE_CODES_DISPLAY, 60, 16},
      {&STYLE_CODES_DISPLAY, 47, 18},
      {&STYLE_CODES_DISPLAY, 4, 19},
      {&STYLE_CODES_DISPLAY, 9999, 20},
      {&STYLE_CODES_DISPLAY, 57, 11},
      {&STYLE_CODES_DISPLAY, 56, 14},
      {&STYLE_CODES_WHITE_SPACE, 159, 6},
      {&STYLE_CODES_WHITE_SPACE, 158, 3},
      {&STYLE_CODES_POSITION, 3, 3},
      {&STYLE_CODES_POSITION, 1, 0},
      {&STYLE_CODES_FONT_WEIGHT, 29, 10},
      {&STYLE_CODES_FONT_WEIGHT, 14, 13},
      {&STYLE_CODES_FONT_VARIANT, 4, 3},
      {&STYLE_CODES_LIST_TYPE, 359, 16},
      {&STYLE_CODES_LIST_TYPE, 1, 22},
      {&STYLE_CODES_LIST_TYPE, 363, 6},
      {&STYLE_CODES_CURSOR, 122, 10},
      {&STYLE_CODES_CURSOR, 127, 19},
      {&STYLE_CODES_CURSOR, 12, 20},
      {&STYLE_CODES_CURSOR, 14, 2},
      {&STYLE_CODES_BORDER_STYLE, 157, 11},
      {&STYLE_CODES_BORDER_STYLE, 12, 12},
      {&STYLE_CODES_PAGE_BREAK, 66, 5},
      {&STYLE_CODES_PAGE_BREAK_INSIDE, 4, 0},
      {&STYLE_CODES_EMPTY_CELLS, 4, 2},
      {&STYLE_CODES_OVERFLOW, 12, 3},
      {&STYLE_CODES_TEXT_TRANSFORM, 71, 2},
      {&STYLE_CODES_CAPTION_SIDE, 66, 3},
      {&STYLE_CODES_BACKGROUND_REPEAT, 143, 4},
      {&STYLE_CODES_MARQUEE_STYLE, 513, 2},
      {&STYLE_CODES_VERTICAL_ALIGN, 85, 7},
      {&STYLE_CODES_UNICODE_BIDI, 262, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeStyleKeyword(*c.field, c.css_value), c.code) << c.css_value;
  }
}

// Walks every code of every listed field and sends its keyword back through the encoder. A keyword
// listed under two codes would come back as one of them and fail for the other.
TEST(StyleItemCodesTest, EveryCodeDecodesToTheKeywordThatGivesIt) {
  const StyleKeywordField* fields[] = {
      &STYLE_CODES_TEXT_ALIGN,        &STYLE_CODES_FLOAT,
      &STYLE_CODES_DISPLAY,           &STYLE_CODES_VISIBILITY,
      &STYLE_CODES_WHITE_SPACE,       &STYLE_CODES_CLEAR,
      &STYLE_CODES_POSITION,          &STYLE_CODES_BOX_SIZING,
      &STYLE_CODES_FONT_WEIGHT,       &STYLE_CODES_FONT_STYLE,
      &STYLE_CODES_FONT_VARIANT,      &STYLE_CODES_TEXT_TRANSFORM,
      &STYLE_CODES_TABLE_LAYOUT,      &STYLE_CODES_CAPTION_SIDE,
      &STYLE_CODES_BORDER_COLLAPSE,   &STYLE_CODES_EMPTY_CELLS,
      &STYLE_CODES_DIRECTION,         &STYLE_CODES_UNICODE_BIDI,
      &STYLE_CODES_LIST_POSITION,     &STYLE_CODES_LIST_TYPE,
      &STYLE_CODES_OVERFLOW,          &STYLE_CODES_CURSOR,
      &STYLE_CODES_BORDER_STYLE,      &STYLE_CODES_PAGE_BREAK,
      &STYLE_CODES_PAGE_BREAK_INSIDE, &STYLE_CODES_BACKGROUND_ATTACHMENT,
      &STYLE_CODES_BACKGROUND_REPEAT, &STYLE_CODES_MARQUEE_STYLE,
      &STYLE_CODES_VERTICAL_ALIGN,
  };
  // No keyword is listed twice in a field, so decoding and encoding agree.
  for (const StyleKeywordField* field : fields) {
    for (int32_t code = 0; code < field->count; ++code) {
      const int32_t keyword = DecodeStyleKeyword(*field, code);
      // A negative result means that no keyword stands for this code, so there is nothing to
      // encode.
      if (keyword < 0) continue;
      EXPECT_EQ(EncodeStyleKeyword(*field, keyword), code) << "keyword " << keyword;
    }
    // The valid codes are 0 to count - 1; the first number past either end must give -1 and not
    // read outside the table.
    EXPECT_EQ(DecodeStyleKeyword(*field, field->count), -1);
    EXPECT_EQ(DecodeStyleKeyword(*field, -1), -1);
  }
  // The loop above trusts count, so a table that lost entries at its end could still pass it;
  // these totals catch that. The 21 display codes run from 0 to 20 and fit the five bits of
  // BOX_DISPLAY, which ends at 31.
  EXPECT_EQ(STYLE_CODES_DISPLAY.count, 21);
  EXPECT_EQ(STYLE_CODES_LIST_TYPE.count, 24);
  EXPECT_EQ(STYLE_CODES_CURSOR.count, 21);
}

}  // namespace
