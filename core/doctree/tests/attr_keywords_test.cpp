/*
 * Checks how the text of a keyword attribute becomes the number stored for it, and how stored
 * keyword ids are named. The text goes through two steps, first to a general keyword number and
 * then, by element and attribute, to the stored number. The tables cover recognised words, words
 * that belong to another attribute and words that are unknown, since each element has its own
 * fallback. No document or tree is needed.
 */
#include "core/doctree/attr_keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/text/document_text.h"

namespace {

// Keyword numbers from the value text, as the attribute parser finds them.
int32_t Keyword(const char* text) {
  // Each char is widened by itself, which is right for the plain ASCII words in the table; other
  // UTF-8 text would not be decoded.
  std::u16string wide(text, text + std::char_traits<char>::length(text));
  return LookupAttributeKeyword(wide);
}

// The same word may store different numbers. "text" is 1 on an input but 4 on a button, and
// "middle" as align is 67 on a cell, 0 on a column and 65 on a div. Fallbacks differ as well: the
// unknown "nonsense" gives 69 on an image and 65 on a heading. "POST" gives 1, so upper case is
// accepted.
TEST(MapAttributeKeyword, MapsEachAttributesKeywordsToItsStoredNumbers) {
  struct Row {
    int32_t element;
    int32_t attribute;
    const char* value;
    // Written as plain numbers, so a change in the numbering fails here instead of passing along
    // with a renamed or renumbered constant.
    int32_t stored;
  } rows[] = {
      {HTML_ELEMENT_P, HTML_ATTRIBUTE_DIR, "rtl", 185},
      {HTML_ELEMENT_P, HTML_ATTRIBUTE_DIR, "auto", 0},
      // type: input types, button types, list styles.
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_TYPE, "text", 1},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_TYPE, "password", 8},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_TYPE, "datetime-local", 21},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_TYPE, "move-down", 25},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_TYPE, "disc", 1},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_TYPE, "xyzzy", 1},
      {HTML_ELEMENT_BUTTON, HTML_ATTRIBUTE_TYPE, "reset", 5},
      {HTML_ELEMENT_BUTTON, HTML_ATTRIBUTE_TYPE, "move-up", 24},
      {HTML_ELEMENT_BUTTON, HTML_ATTRIBUTE_TYPE, "text", 4},
      {HTML_ELEMENT_UL, HTML_ATTRIBUTE_TYPE, "circle", 97},
      {HTML_ELEMENT_UL, HTML_ATTRIBUTE_TYPE, "square", 98},
      {HTML_ELEMENT_UL, HTML_ATTRIBUTE_TYPE, "circ", 1},
      // align on hr, on the replaced elements and on the rest.
      {HTML_ELEMENT_HR, HTML_ATTRIBUTE_ALIGN, "center", 67},
      {HTML_ELEMENT_HR, HTML_ATTRIBUTE_ALIGN, "top", 0},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALIGN, "top", 68},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALIGN, "absmiddle", 84},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALIGN, "absbottom", 85},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALIGN, "baseline", 69},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALIGN, "nonsense", 69},
      {HTML_ELEMENT_CAPTION, HTML_ATTRIBUTE_ALIGN, "middle", 0},
      {HTML_ELEMENT_CAPTION, HTML_ATTRIBUTE_ALIGN, "bottom", 69},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_ALIGN, "middle", 67},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_ALIGN, "justify", 64},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_ALIGN, "top", 0},
      {HTML_ELEMENT_COL, HTML_ATTRIBUTE_ALIGN, "justify", 64},
      {HTML_ELEMENT_COL, HTML_ATTRIBUTE_ALIGN, "middle", 0},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_ALIGN, "justify", 0},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_ALIGN, "right", 66},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_ALIGN, "middle", 65},  // 0 becomes left
      {HTML_ELEMENT_H6, HTML_ATTRIBUTE_ALIGN, "nonsense", 65},
      {HTML_ELEMENT_P, HTML_ATTRIBUTE_ALIGN, "bottom", 69},
      {HTML_ELEMENT_BR, HTML_ATTRIBUTE_CLEAR, "both", 3},
      {HTML_ELEMENT_BR, HTML_ATTRIBUTE_CLEAR, "all", 3},
      {HTML_ELEMENT_BR, HTML_ATTRIBUTE_CLEAR, "right", 2},
      {HTML_ELEMENT_BR, HTML_ATTRIBUTE_CLEAR, "none", 0},
      {HTML_ELEMENT_AREA, HTML_ATTRIBUTE_SHAPE, "circ", 2},
      {HTML_ELEMENT_AREA, HTML_ATTRIBUTE_SHAPE, "polygon", 3},
      {HTML_ELEMENT_AREA, HTML_ATTRIBUTE_SHAPE, "default", 0},
      {HTML_ELEMENT_AREA, HTML_ATTRIBUTE_SHAPE, "rect", 1},
      {HTML_ELEMENT_FORM, HTML_ATTRIBUTE_METHOD, "POST", 1},
      {HTML_ELEMENT_FORM, HTML_ATTRIBUTE_METHOD, "put", 0},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_VALIGN, "center", 84},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_VALIGN, "baseline", 80},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_VALIGN, "left", 0},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_BEHAVIOR, "alternate", 138},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_BEHAVIOR, "left", 0},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_DIRECTION, "down", 165},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_DIRECTION, "center", 0},
      {HTML_ELEMENT_IFRAME, HTML_ATTRIBUTE_SCROLLING, "no", 0},
      {HTML_ELEMENT_IFRAME, HTML_ATTRIBUTE_SCROLLING, "yes", 1},
      {HTML_ELEMENT_IFRAME, HTML_ATTRIBUTE_SCROLLING, "", 2},
      // Attributes without keyword rules store 0.
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_FRAME, "box", 0},
  };
  for (const Row& row : rows) {
    // A mismatch does not stop the loop, so one run reports all the wrong rows; the message names
    // the word, attribute and element.
    EXPECT_EQ(MapAttributeKeyword(row.element, row.attribute, Keyword(row.value)), row.stored)
        << row.value << " as attribute " << row.attribute << " on " << row.element;
  }
}

// A number that names no keyword gives null and not an empty text, so callers must test for it. 70
// shows that this also holds for a gap above 0, next to 69, which the table above stores for
// "baseline".
TEST(CssKeywordNames, NameTheStoredKeywordIds) {
  EXPECT_STREQ(GetCssKeywordName(CSS_KEYWORD_TEXT_BOTTOM), "text-bottom");
  EXPECT_STREQ(GetCssKeywordName(CSS_KEYWORD_UPPER_LATIN), "upper-latin");
  EXPECT_STREQ(GetCssKeywordName(CSS_KEYWORD_JUSTIFY), "justify");
  EXPECT_EQ(GetCssKeywordName(0), nullptr);
  EXPECT_EQ(GetCssKeywordName(70), nullptr);
}

}  // namespace
