/*
 * Follows keyword and number attributes in both directions: from markup text to the stored number,
 * and from the stored number back to text. The first direction and the keyword names are checked
 * by plain calls. Reading back needs real nodes, because the answer can depend on the element and
 * its parent, so that test builds small trees and deletes them before the fixture's final check.
 * The last test covers which pairs of element and attribute take percentages or hold URLs to be
 * resolved.
 */
#include "core/doctree/attributes/attr_keywords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/text/document_text.h"

namespace {

// Keyword numbers from the value text, as the attribute parser finds them.
int32_t Keyword(const char* text) {
  // Widening char by char is enough for ASCII keywords, and the copy lives until the lookup has
  // returned its number.
  std::u16string wide(text, text + std::char_traits<char>::length(text));
  return LookupAttributeKeyword(wide);
}

// Each row runs the lookup and then the mapping. The element picks the rule: "circle" is 97 on a
// list, while on an input the list word "disc" falls back to 1, just as the unknown "xyzzy" does.
// A word known for one attribute can be refused by another, as "left" is for valign, which stores
// 0.
TEST(MapAttributeKeyword, MapsEachAttributesKeywordsToItsStoredNumbers) {
  struct Row {
    int32_t element;
    int32_t attribute;
    const char* value;
    // Plain numbers pin the stored values themselves, which named constants would not.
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
    // The check goes on after a mismatch, and the message tells which row it was.
    EXPECT_EQ(MapAttributeKeyword(row.element, row.attribute, Keyword(row.value)), row.stored)
        << row.value << " as attribute " << row.attribute << " on " << row.element;
  }
}

// The names are wide text here, so they are copied into strings to compare the characters and not
// the addresses. The last two checks compare the pointer itself, since a number without a keyword
// has no name at all.
TEST(CssKeywordNames, NameTheStoredKeywordIds) {
  EXPECT_EQ(std::u16string(GetCssKeywordName(CSS_KEYWORD_TEXT_BOTTOM)), u"text-bottom");
  EXPECT_EQ(std::u16string(GetCssKeywordName(CSS_KEYWORD_UPPER_LATIN)), u"upper-latin");
  EXPECT_EQ(std::u16string(GetCssKeywordName(CSS_KEYWORD_JUSTIFY)), u"justify");
  EXPECT_EQ(GetCssKeywordName(0), nullptr);
  EXPECT_EQ(GetCssKeywordName(70), nullptr);
}

using StoredNumberTextTest = doctree_test::DoctreeFixture;

// The rows cover three kinds of result: a fixed word, a number written out, and null when the
// stored number stands for nothing in that attribute. For example, input type 21 reads
// "datetime-local" while 26 has no text.
TEST_F(StoredNumberTextTest, StoredNumbersReadBackAsTheirMarkupText) {
  MarkupNode* ol = Element(HTML_ELEMENT_OL, XML_NS_INDEX_HTML);
  MarkupNode* li = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  MarkupNode* ul = Element(HTML_ELEMENT_UL, XML_NS_INDEX_HTML);
  // This item goes under the ul, to set it against the one under the ol.
  MarkupNode* loose_li = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, XML_NS_INDEX_HTML);
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, XML_NS_INDEX_HTML);
  // Stops before any node is linked or used if one could not be made.
  ASSERT_TRUE(ol && li && ul && loose_li && input && table);
  // The parent decides how an item's type reads. Under the ol, 1 gives "1" and lower latin gives
  // "a"; under the ul, 1 gives nothing and square gives its keyword name.
  li->AppendTo(ol);
  loose_li->AppendTo(ul);
  // A named colour is stored as a flag joined with the keyword's index, not as its colour value,
  // which is how "red" can come back as a word and not as rgb().
  const int32_t named_red = static_cast<int32_t>(COLOR_NAMED) | LookupColorKeywordIndex(u"red");
  struct Row {
    MarkupNode* element;
    int32_t code;
    // Colours keep red in the lowest byte: 0x563412 splits into 0x12, 0x34 and 0x56, which reads
    // "rgb(18, 52, 86)". Percentages are stored negated, so width -50 reads "50%" with the percent
    // flag and "-50" without it. INT32_MIN must read "2147483648%", a number too large for int32_t
    // once the sign is dropped.
    int32_t value;
    // The flag alone does not bring a percent sign: height 100 and border -7 are both passed with
    // it and read as plain "100" and "-7".
    bool percent;
    const char16_t* text;  // null: none
  } rows[] = {
      {table, HTML_ATTRIBUTE_DIR, CSS_KEYWORD_RTL, false, u"rtl"},
      {table, HTML_ATTRIBUTE_DIR, 0, false, nullptr},
      {input, HTML_ATTRIBUTE_TYPE, 21, false, u"datetime-local"},
      {input, HTML_ATTRIBUTE_TYPE, 26, false, nullptr},
      {ol, HTML_ATTRIBUTE_TYPE, CSS_KEYWORD_UPPER_ROMAN, false, u"I"},
      {li, HTML_ATTRIBUTE_TYPE, CSS_KEYWORD_LOWER_LATIN, false, u"a"},
      {li, HTML_ATTRIBUTE_TYPE, 1, false, u"1"},
      {loose_li, HTML_ATTRIBUTE_TYPE, CSS_KEYWORD_SQUARE, false, u"square"},
      {loose_li, HTML_ATTRIBUTE_TYPE, 1, false, nullptr},  // no style keyword
      {table, HTML_ATTRIBUTE_ALIGN, CSS_KEYWORD_TEXT_BOTTOM, false, u"text-bottom"},
      {table, HTML_ATTRIBUTE_BGCOLOR, 0x563412, false, u"rgb(18, 52, 86)"},
      {table, HTML_ATTRIBUTE_BGCOLOR, named_red, false, u"red"},
      {table, HTML_ATTRIBUTE_WIDTH, -50, true, u"50%"},
      {table, HTML_ATTRIBUTE_WIDTH, -50, false, u"-50"},
      {table, HTML_ATTRIBUTE_WIDTH, INT32_MIN, true, u"2147483648%"},
      {table, HTML_ATTRIBUTE_HEIGHT, 100, true, u"100"},
      {table, HTML_ATTRIBUTE_CLEAR, 3, false, u"all"},
      {table, HTML_ATTRIBUTE_CLEAR, 4, false, nullptr},
      {table, HTML_ATTRIBUTE_SHAPE, 3, false, u"poly"},
      {table, HTML_ATTRIBUTE_FRAME, 152, false, u"border"},
      {table, HTML_ATTRIBUTE_FRAME, 153, false, nullptr},
      {table, HTML_ATTRIBUTE_RULES, 17, false, u"all"},
      {table, HTML_ATTRIBUTE_RULES, 163, false, u"groups"},
      {table, HTML_ATTRIBUTE_RULES, 159, false, nullptr},
      {table, HTML_ATTRIBUTE_METHOD, 4, false, u"put"},
      {table, HTML_ATTRIBUTE_BEHAVIOR, 138, false, u"alternate"},
      {table, HTML_ATTRIBUTE_DIRECTION, 164, false, u"up"},
      {table, HTML_ATTRIBUTE_DIRECTION, 130, false, nullptr},
      {table, HTML_ATTRIBUTE_SCROLLING, 0, false, u"no"},
      {table, HTML_ATTRIBUTE_SCROLLING, 7, false, u"auto"},
      {table, HTML_ATTRIBUTE_BORDER, -7, true, u"-7"},
  };
  for (const Row& row : rows) {
    // The result may point into this buffer, so it is compared within the same turn of the loop.
    uni_char buffer[MarkupNode::NUMBER_TEXT_SIZE];
    const uni_char* text =
        row.element->NumberAttributeToText(row.code, XML_NS_TYPE_HTML, row.value, buffer, row.percent);
    if (!row.text) {
      EXPECT_EQ(text, nullptr) << row.code << " = " << row.value;
    } else {
      // A null here ends the test at once, because building a string from a null pointer on the
      // next line would be undefined.
      ASSERT_NE(text, nullptr) << row.code << " = " << row.value;
      EXPECT_EQ(std::u16string(text), row.text) << row.code << " = " << row.value;
    }
  }
  // Outside HTML every number is decimal, whatever the code.
  uni_char buffer[MarkupNode::NUMBER_TEXT_SIZE];
  // The code is that of dir, which in HTML reads back as a word; with the SVG type the same code
  // gives the digits.
  const uni_char* svg = table->NumberAttributeToText(HTML_ATTRIBUTE_DIR, XML_NS_TYPE_SVG, 184, buffer, false);
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(std::u16string(svg), u"184");
  // A width without the caller's buffer has nowhere to go.
  EXPECT_EQ(table->NumberAttributeToText(HTML_ATTRIBUTE_WIDTH, XML_NS_TYPE_HTML, 5, nullptr, false), nullptr);
  // Only the roots are listed. The two items hang under ol and ul and go with them, so naming them
  // here as well would delete them twice.
  for (MarkupNode* root : {ol, ul, input, table}) MarkupNode::DeleteSubtree(root);
  // This has to come after the deletions, since until then the nodes are still in use.
  ExpectAllReturned();
}

// Both answers depend on the pair, not on the attribute alone. Width takes a percentage on a table
// but not on an image, while height does on an iframe but not on a table. In the same way src is
// resolved on an image but not on an embed, and longdesc on a frame but not on a link.
TEST(AttributeClasses, PercentAndResolvedUrlAttributesByElement) {
  struct Row {
    int32_t element;
    int32_t code;
    bool percent;
    bool resolved_url;
  } rows[] = {
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_WIDTH, true, false},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_WIDTH, false, false},
      {HTML_ELEMENT_IFRAME, HTML_ATTRIBUTE_HEIGHT, true, false},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_HEIGHT, false, false},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_CELLPADDING, true, false},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_BORDER, false, false},
      {HTML_ELEMENT_APPLET, HTML_ATTRIBUTE_HSPACE, true, false},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_HSPACE, false, false},
      {HTML_ELEMENT_TBODY, HTML_ATTRIBUTE_CHAROFF, true, false},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_SRC, false, true},
      {HTML_ELEMENT_EMBED, HTML_ATTRIBUTE_SRC, false, false},
      {HTML_ELEMENT_BASE, HTML_ATTRIBUTE_HREF, false, true},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_HREF, false, false},
      {HTML_ELEMENT_INS, HTML_ATTRIBUTE_CITE, false, true},
      {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_USEMAP, false, true},
      {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_DATA, false, true},
      {HTML_ELEMENT_APPLET, HTML_ATTRIBUTE_CODEBASE, false, true},
      {HTML_ELEMENT_FRAME, HTML_ATTRIBUTE_LONGDESC, false, true},
      {HTML_ELEMENT_A, HTML_ATTRIBUTE_LONGDESC, false, false},
  };
  // Both questions are asked for every row, so a percent row also proves that the attribute is not
  // taken for a URL, and the reverse. The border row on a cell expects false from both.
  for (const Row& row : rows) {
    EXPECT_EQ(IsPercentAttribute(row.element, row.code), row.percent) << row.element << " " << row.code;
    EXPECT_EQ(IsResolvedUrlAttribute(row.element, row.code), row.resolved_url)
        << row.element << " " << row.code;
  }
}

}  // namespace
