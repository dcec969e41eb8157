/*
 * Defines the keyword tables by which packed style items store a CSS keyword as a small code. The
 * code is the keyword's index in its table, so inserting or moving an entry changes the meaning of
 * stored codes and of the literals that the item compiler compares against. Each StyleKeywordField
 * joins a table with the code for a keyword it does not list. EncodeStyleKeyword searches a table
 * and DecodeStyleKeyword indexes it.
 */
#include "core/style/computed/style_item_codes.h"

#include <cstddef>

namespace {

// Keyword codes of the style sheet parser that the tables use besides
// those of css_keyword_values.h.
constexpr int16_t INHERIT = 4, FIXED = 3, AUTO = 12, NORMAL = 14, NONE = 1;
constexpr int16_t ITALIC = 25, OBLIQUE = 26, SMALL_CAPS = 27, BOLD = 28, BOLDER = 29, LIGHTER = 30;
constexpr int16_t CAPITALIZE = 70, UPPERCASE = 71, LOWERCASE = 72;
constexpr int16_t LEFT = 65, RIGHT = 66, CENTER = 67, JUSTIFY = 64, TOP = 68, BOTTOM = 69;

constexpr int16_t TEXT_ALIGN[] = {LEFT, RIGHT, JUSTIFY, CENTER, INHERIT, CSS_KW_DEFAULT, -1};
constexpr int16_t FLOAT[] = {
    NONE, LEFT, RIGHT, INHERIT, CSS_KW_FLOAT_LEFT_FROM_ATTRIBUTE, CSS_KW_FLOAT_RIGHT_FROM_ATTRIBUTE,
    -1};
// Code 7 is an unused slot; the entry for not given is the last one, 20.
constexpr int16_t DISPLAY[] = {NONE, 48, 49, 63, 50, 51, 52, -1, 53,      54, 55,
                               57,   58, 59, 56, 62, 60, 61, 47, INHERIT, -1};
constexpr int16_t VISIBILITY[] = {260, 148, 5, INHERIT, -1};
// Not given is code 5 here, with one more keyword behind it at 6.
constexpr int16_t WHITE_SPACE[] = {NORMAL, 17, 9, 158, INHERIT, -1, 159};
constexpr int16_t CLEAR[] = {NONE, LEFT, RIGHT, 11, INHERIT, -1};
// The first keyword and not given share code 0, so the two cannot be told apart in an item.
constexpr int16_t POSITION[] = {31, 13, 10, FIXED, INHERIT};
constexpr int16_t BOX_SIZING[] = {161, 160, INHERIT, -1};
// Codes 1 to 9 are left free because the item compiler stores numeric weights there directly; the
// keywords lie around them at 0 and 10 to 13.
constexpr int16_t FONT_WEIGHT[] = {INHERIT, -1, -1,     -1,      -1,   -1,     -1, -1,
                                   -1,      -1, BOLDER, LIGHTER, BOLD, NORMAL, -1};
constexpr int16_t FONT_STYLE[] = {INHERIT, NORMAL, ITALIC, OBLIQUE, -1};
// inherit is not listed, so it encodes as 3, not given.
constexpr int16_t FONT_VARIANT[] = {-1, NORMAL, SMALL_CAPS, -1};
constexpr int16_t TEXT_TRANSFORM[] = {NONE, CAPITALIZE, UPPERCASE, LOWERCASE, INHERIT, -1};
constexpr int16_t TABLE_LAYOUT[] = {AUTO, FIXED, INHERIT};
constexpr int16_t CAPTION_SIDE[] = {TOP, BOTTOM, LEFT, RIGHT, INHERIT, -1};
constexpr int16_t BORDER_COLLAPSE[] = {5, 6, INHERIT, -1};
// Has no slot for not given: an unlisted keyword encodes as 2, which is inherit.
constexpr int16_t EMPTY_CELLS[] = {8, 7, INHERIT};
constexpr int16_t DIRECTION[] = {184, 185, INHERIT, -1};
constexpr int16_t UNICODE_BIDI[] = {NORMAL, 261, 262, INHERIT, -1};
constexpr int16_t LIST_POSITION[] = {104, 105, INHERIT, -1};
// The values from 96 to 99 and from 352 on include the LIST_MARKER codes that FormatListMarker
// takes.
constexpr int16_t LIST_TYPE[] = {INHERIT, 96,  97,  98,  99,  352, 363, 353, 354, 357, 355,  360,
                                 356,     361, 362, 358, 359, 364, 365, 366, 367, 368, NONE, -1};
constexpr int16_t OVERFLOW[] = {260, 148, 2, AUTO, INHERIT, -1};
constexpr int16_t CURSOR[] = {-1,  112, 113, 114, 115, 116, 117, 118, 119, 120, 122,
                              121, 123, 124, 125, 126, -1,  -1,  -1,  127, AUTO};
constexpr int16_t BORDER_STYLE[] = {INHERIT, NONE, 148, 149, 150, 151, 152,
                                    153,     154,  155, 156, 157, -1};
constexpr int16_t PAGE_BREAK[] = {INHERIT, AUTO, 38, 39, LEFT, RIGHT};
constexpr int16_t PAGE_BREAK_INSIDE[] = {AUTO, -1, 38, 39};
constexpr int16_t BACKGROUND_ATTACHMENT[] = {INHERIT, 2, FIXED};
constexpr int16_t BACKGROUND_REPEAT[] = {INHERIT, 140, 141, 142, 143};
constexpr int16_t MARQUEE_STYLE[] = {2, 512, 513};
// ReadSlot in the item compiler writes these codes as literals, from 0 for baseline to 8 for
// inherit, so both must change together.
constexpr int16_t VERTICAL_ALIGN[] = {80, TOP, BOTTOM, 81, 82, 83, 84, 85, INHERIT};

// Takes the count from the array's type, so a table and its count cannot disagree.
template <std::size_t N>
constexpr StyleKeywordField Field(const int16_t (&values)[N], int32_t not_given) {
  return {values, int32_t(N), not_given};
}

}  // namespace

const StyleKeywordField STYLE_CODES_TEXT_ALIGN = Field(TEXT_ALIGN, 6);
const StyleKeywordField STYLE_CODES_FLOAT = Field(FLOAT, 6);
const StyleKeywordField STYLE_CODES_DISPLAY = Field(DISPLAY, 20);
const StyleKeywordField STYLE_CODES_VISIBILITY = Field(VISIBILITY, 4);
const StyleKeywordField STYLE_CODES_WHITE_SPACE = Field(WHITE_SPACE, 5);
const StyleKeywordField STYLE_CODES_CLEAR = Field(CLEAR, 5);
const StyleKeywordField STYLE_CODES_POSITION = Field(POSITION, 0);
const StyleKeywordField STYLE_CODES_BOX_SIZING = Field(BOX_SIZING, 3);
const StyleKeywordField STYLE_CODES_FONT_WEIGHT = Field(FONT_WEIGHT, 14);
const StyleKeywordField STYLE_CODES_FONT_STYLE = Field(FONT_STYLE, 4);
const StyleKeywordField STYLE_CODES_FONT_VARIANT = Field(FONT_VARIANT, 3);
const StyleKeywordField STYLE_CODES_TEXT_TRANSFORM = Field(TEXT_TRANSFORM, 5);
const StyleKeywordField STYLE_CODES_TABLE_LAYOUT = Field(TABLE_LAYOUT, 0);
const StyleKeywordField STYLE_CODES_CAPTION_SIDE = Field(CAPTION_SIDE, 5);
const StyleKeywordField STYLE_CODES_BORDER_COLLAPSE = Field(BORDER_COLLAPSE, 3);
const StyleKeywordField STYLE_CODES_EMPTY_CELLS = Field(EMPTY_CELLS, 2);
const StyleKeywordField STYLE_CODES_DIRECTION = Field(DIRECTION, 3);
const StyleKeywordField STYLE_CODES_UNICODE_BIDI = Field(UNICODE_BIDI, 4);
const StyleKeywordField STYLE_CODES_LIST_POSITION = Field(LIST_POSITION, 3);
const StyleKeywordField STYLE_CODES_LIST_TYPE = Field(LIST_TYPE, 23);
const StyleKeywordField STYLE_CODES_OVERFLOW = Field(OVERFLOW, 5);
// Any keyword the cursor table does not list is the default cursor.
const StyleKeywordField STYLE_CODES_CURSOR = Field(CURSOR, 2);
const StyleKeywordField STYLE_CODES_BORDER_STYLE = Field(BORDER_STYLE, 12);
const StyleKeywordField STYLE_CODES_PAGE_BREAK = Field(PAGE_BREAK, 1);
const StyleKeywordField STYLE_CODES_PAGE_BREAK_INSIDE = Field(PAGE_BREAK_INSIDE, 0);
const StyleKeywordField STYLE_CODES_BACKGROUND_ATTACHMENT = Field(BACKGROUND_ATTACHMENT, 1);
const StyleKeywordField STYLE_CODES_BACKGROUND_REPEAT = Field(BACKGROUND_REPEAT, 1);
const StyleKeywordField STYLE_CODES_MARQUEE_STYLE = Field(MARQUEE_STYLE, 0);
const StyleKeywordField STYLE_CODES_VERTICAL_ALIGN = Field(VERTICAL_ALIGN, 0);

int32_t EncodeStyleKeyword(const StyleKeywordField& field, int32_t css_value) noexcept {
  // Without this test -1 would match the first unused slot: in the display table it would give 7
  // and not 20.
  if (css_value < 0) return field.not_given;
  for (int32_t code = 0; code < field.count; ++code) {
    if (field.values[code] == css_value) return code;
  }
  return field.not_given;
}

// Unused slots hold -1 themselves, so they answer the same as a code outside the table.
int32_t DecodeStyleKeyword(const StyleKeywordField& field, int32_t code) noexcept {
  if (code < 0 || code >= field.count) return -1;
  return field.values[code];
}
