/*
 * Checks how MarkupNode turns an attribute's code and text into a typed value, and whether that
 * value can be stored, read back and freed. A test builds a TokenAttribute, runs it through
 * ParseAttributeValue, and gets the outcome as one Parsed record of status, code, kind, value and
 * flags. The value then goes onto the element, which frees it when deleted, or is freed by the
 * test itself. Tests that need a style parser, SVG parser or script handlers attach a recording
 * environment to a MarkupDocState and look at what it was told. Most tests end by checking that
 * memory came back, so ownership has to be settled on each path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_keywords.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/url/resource/url_handle.h"

namespace {

using namespace doctree_test;

// Collects the results of one parse so that a test can compare them and later pass them on to
// Store or Discard. A kind of 0 means that no value was made, and then there is nothing to store
// or free.
struct Parsed {
  // Success does not imply a value: a frameset's empty rows attribute parses with STATUS_OK and
  // kind 0.
  Status status = STATUS_OK;
  int32_t code = 0;
  uint32_t kind = 0;
  // Read according to kind: ATTR_NUMBER keeps the number itself here, while the text, list and
  // object kinds keep an address cast to an integer.
  uintptr_t value = 0;
  // True when whoever holds the value has to free it. It stays false for plain numbers and for the
  // shared empty text.
  bool owns = false;
  bool handler = false;
  bool id = false;
};

// Wraps ParseAttributeValue for the tests and settles who frees the result. Each parsed value that
// owns memory must end in exactly one place: on an element through SetAttribute, or freed by hand
// with Discard or CoreFree.
class AttributeValueParseTest : public DoctreeFixture {
 protected:
  // A null value is an attribute written without one.
  Parsed Parse(MarkupNode* element, int32_t code, const char16_t* value,
               MarkupDocState* state = nullptr, int32_t namespace_index = 0,
               const char16_t* name = nullptr, int32_t* next_slot = nullptr) {
    // Without a state the parser has no environment to ask, so a style stays plain text. Without
    // next_slot the parse counts as being outside a tree build, which changes how a repeated
    // handler is treated.
    TokenAttribute token;
    token.code = code;
    token.namespace_index = namespace_index;
    token.value = value;
    // A missing value and an empty one both get length 0 and differ only in the pointer. The
    // parser tells them apart: a DIV's event attribute gives ATTR_STRING for u"x" but kind 0 for
    // null.
    token.value_length = value ? static_cast<int32_t>(std::u16string_view(value).size()) : 0;
    token.name = name;
    token.name_length = name ? static_cast<int32_t>(std::u16string_view(name).size()) : 0;
    // take is false because the text belongs to the caller, often as a literal, and must not end
    // up owned by an element.
    return ParseToken(element, &token, false, state, next_slot);
  }
  // With take, the token's value buffer may be kept by the parsed value.
  static Parsed ParseToken(MarkupNode* element, TokenAttribute* token, bool take,
                           MarkupDocState* state = nullptr, int32_t* next_slot = nullptr) {
    Parsed out;
    out.status = element->ParseAttributeValue(state, token, take, &out.value, &out.kind, &out.owns,
                                              &out.handler, token, next_slot);
    // Code and id are read from the token after the call because parsing may change them. Code 300
    // on a DIV, for example, comes back as MARKUP_UNKNOWN_ATTRIBUTE.
    out.code = token->code;
    out.id = token->id != 0;
    return out;
  }
  // A private attribute of a group, as the tree builder makes it.
  static TokenAttribute Private(int32_t group, int32_t code, const char16_t* value) {
    // The group travels in namespace_index, and special marks the token as private. Unlike in
    // Parse, value must not be null here, since its length is measured without a check.
    TokenAttribute token;
    token.code = code;
    token.namespace_index = group;
    token.special = 1;
    token.value = value;
    token.value_length = static_cast<int32_t>(std::u16string_view(value).size());
    return token;
  }
  // Stored on the element as the tree builder stores it.
  int32_t Store(MarkupNode* element, const Parsed& parsed, int32_t namespace_index = 0) {
    // Returns the slot index, or a negative number on failure. On success the element takes over
    // an owned value; on failure it still belongs to the caller, who has to Discard it. The code
    // comes from the parse result, not from the test row, so a name turned into an unknown
    // attribute is stored as one.
    return element->SetAttribute(parsed.code, parsed.kind, parsed.value, parsed.owns,
                                 namespace_index, false, false, parsed.id, true, parsed.handler);
  }
  // Frees a value that is not stored.
  static void Discard(const Parsed& parsed) {
    // Builds a temporary entry whose word packs the ownership bit and the kind, so that FreeValue
    // releases the value by the same rules as an entry on an element. Call it only for values that
    // were not stored, or the memory would be freed twice.
    AttrEntry made;
    made.word = (parsed.owns ? AttrEntry::OWNS_BIT : 0) | (parsed.kind << AttrEntry::KIND_SHIFT);
    made.value = parsed.value;
    made.FreeValue();
  }
  // Meant for the number kinds only. With ATTR_NUMBER_TEXT the value is the address of a block
  // holding both number and text; otherwise the value is cast back to 32 bits, so a stored -3
  // comes out as -3. A string's address would give a meaningless number.
  static int32_t NumberOf(const Parsed& parsed) {
    return parsed.kind == ATTR_NUMBER_TEXT ? NumberTextBlock::Number(parsed.value)
                                           : static_cast<int32_t>(parsed.value);
  }
  // Copies the text while the local buffer is still alive, since the returned pointer may refer to
  // it. A null result becomes u"<null>" because a std::u16string cannot be built from a null
  // pointer, and the comparison then fails with a readable message.
  std::u16string ReadBack(MarkupNode* element, int32_t index, int32_t code) {
    TextBuffer buffer;
    const uni_char* text = element->GetAttributeAsStringAt(index, code, false, &buffer);
    return text ? std::u16string(text) : u"<null>";
  }
};

constexpr int32_t HTML = XML_NS_INDEX_HTML;

// Takes each row through parse, store and read back. A number that reproduces its text can be kept
// bare, as with an image width of "100". When it cannot, the text is kept beside it: "100px" gives
// 100 but must read back as "100px", and a colspan of "5000" counts as 1 yet still reads "5000".
TEST_F(AttributeValueParseTest, HtmlRowsStoreKindValueAndText) {
  // No row expects this number, so it cannot be confused with a real result.
  constexpr int32_t ANY = INT32_MIN;  // the number is not looked at
  struct Row {
    int32_t element;
    int32_t code;
    const char16_t* value;
    // 0 marks rows where the parser succeeds but makes no attribute, such as a bgproperties of
    // "fixedx"; number and read_back are not used for them.
    uint32_t kind;
    // The number after the attribute's own limits are applied. An image width of "50%" becomes
    // -50, so the sign marks a percentage, while an input size of "10%" is plain 10. Font sizes
    // with a sign count from 3 here: "+2" gives 5, "+9" stops at 7 and "-9" stops at 1.
    int32_t number;
    // Differs from value where the parser rewrites white space or dashes. A title of "  a\n b\t "
    // reads back as "a b", while alt keeps its outer spaces and its tab and loses the newline with
    // the space after it. In a comment node "a--b--" becomes "ab--".
    const char16_t* read_back;
  } rows[] = {
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_COLSPAN, u"5000", ATTR_NUMBER_TEXT, 1, u"5000"},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_COLSPAN, u"-3", ATTR_NUMBER_TEXT, 0, u"-3"},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_COLSPAN, u" 7", ATTR_NUMBER_TEXT, 7, u" 7"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_REPEAT_MIN, u"-3", ATTR_NUMBER, -3, u"-3"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_WIDTH, u"50%", ATTR_NUMBER_TEXT, -50, u"50%"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_WIDTH, u"100", ATTR_NUMBER, 100, u"100"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_WIDTH, u"100px", ATTR_NUMBER_TEXT, 100, u"100px"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_WIDTH, u"wide", ATTR_STRING, ANY, u"wide"},
      {HTML_ELEMENT_CANVAS, HTML_ATTRIBUTE_WIDTH, u"0", ATTR_STRING, ANY, u"0"},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_BORDER, nullptr, ATTR_NUMBER_TEXT, 1, u""},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_BORDER, u"thick", ATTR_NUMBER_TEXT, 1, u"thick"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_BORDER, nullptr, ATTR_NUMBER_TEXT, 0, u""},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_HSPACE, u"999", ATTR_NUMBER_TEXT, 253, u"999"},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_ROWSPAN, u"100000", ATTR_NUMBER_TEXT, 32767, u"100000"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"+2", ATTR_NUMBER_TEXT, 5, u"+2"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"+9", ATTR_NUMBER_TEXT, 7, u"+9"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"-9", ATTR_NUMBER_TEXT, 1, u"-9"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"4", ATTR_NUMBER, 4, u"4"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"+", ATTR_STRING, ANY, u"+"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"abc", ATTR_STRING, ANY, u"abc"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u"-x", ATTR_STRING, ANY, u"-x"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_SIZE, u" 5pt", ATTR_NUMBER_TEXT, 5, u" 5pt"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_SIZE, u"10em", ATTR_STRING, ANY, u"10em"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_SIZE, u"10%", ATTR_NUMBER_TEXT, 10, u"10%"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_SIZE, u"10.5", ATTR_NUMBER_TEXT, 10, u"10.5"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_SIZE, u"", ATTR_STRING, ANY, u""},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_TYPE, u"I", ATTR_NUMBER, 354, u"I"},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_TYPE, u"a", ATTR_NUMBER, 355, u"a"},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_TYPE, u"x", ATTR_NUMBER_TEXT, 1, u"x"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_TYPE, u"x", ATTR_STRING, ANY, u"x"},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_START, u"", ATTR_STRING, ANY, u""},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_START, u"  ", ATTR_NUMBER_TEXT, 1, u"  "},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_START, u"0", ATTR_NUMBER, 0, u"0"},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_START, u"abc", ATTR_NUMBER_TEXT, 1, u"abc"},
      {HTML_ELEMENT_OL, HTML_ATTRIBUTE_START, u"5", ATTR_NUMBER, 5, u"5"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_START, u"fileopen,MouseOver", ATTR_NUMBER_TEXT, 2,
       u"fileopen,MouseOver"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_START, u"mouseover", ATTR_NUMBER_TEXT, 1, u"mouseover"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_START, u"x,mouseover", ATTR_NUMBER_TEXT, 0, u"x,mouseover"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_START, u"3", ATTR_STRING, ANY, u"3"},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_LOOP, u"", ATTR_NUMBER_TEXT, 2147483647, u""},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_LOOP, u"INFINITE", ATTR_NUMBER_TEXT, 2147483647,
       u"INFINITE"},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_LOOP, nullptr, ATTR_NUMBER_TEXT, 2147483647, u""},
      {HTML_ELEMENT_MARQUEE, HTML_ATTRIBUTE_LOOP, u"3", ATTR_NUMBER, 3, u"3"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_HIDDEN, u"FALSE", ATTR_NUMBER_TEXT, 0, u"FALSE"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_HIDDEN, u"", ATTR_NUMBER_TEXT, 1, u""},
      {HTML_ELEMENT_SELECT, HTML_ATTRIBUTE_MULTIPLE, u"false", ATTR_NUMBER_TEXT, 0, u"false"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_CHECKED, u"FALSE", ATTR_NUMBER_TEXT, 1, u"FALSE"},
      {HTML_ELEMENT_TD, HTML_ATTRIBUTE_NOWRAP, nullptr, ATTR_NUMBER_TEXT, 1, u""},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_NOWRAP, nullptr, 0, ANY, nullptr},
      {HTML_ELEMENT_FRAME, HTML_ATTRIBUTE_FRAMEBORDER, u"1", ATTR_NUMBER_TEXT, 1, u"1"},
      {HTML_ELEMENT_FRAME, HTML_ATTRIBUTE_FRAMEBORDER, u"yes", ATTR_NUMBER_TEXT, 0, u"yes"},
      {HTML_ELEMENT_FONT, HTML_ATTRIBUTE_COLOR, u"red", ATTR_NUMBER_TEXT, 0xFF, u"red"},
      {HTML_ELEMENT_BODY, HTML_ATTRIBUTE_BGCOLOR, u"#00ff00", ATTR_NUMBER_TEXT, 0xFF00, u"#00ff00"},
      {HTML_ELEMENT_BODY, HTML_ATTRIBUTE_TEXT, u"", ATTR_STRING, ANY, u""},
      {HTML_ELEMENT_BODY, HTML_ATTRIBUTE_BGPROPERTIES, u"Fixed", ATTR_NUMBER_TEXT, 1, u"Fixed"},
      {HTML_ELEMENT_BODY, HTML_ATTRIBUTE_BGPROPERTIES, u"fixedx", 0, ANY, nullptr},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_TABINDEX, u"12", ATTR_NUMBER, 12, u"12"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_TABINDEX, u"-1", ATTR_NUMBER, -1, u"-1"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_TABINDEX, u"12x", ATTR_STRING, ANY, u"12x"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_DIR, u"rtl", ATTR_NUMBER, CSS_KEYWORD_RTL, u"rtl"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_DIR, u"RTL", ATTR_NUMBER_TEXT, CSS_KEYWORD_RTL, u"RTL"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_ALIGN, u"", ATTR_NUMBER_TEXT, 0, u""},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_FRAME, u"box", ATTR_NUMBER, ANY, u"box"},
      {HTML_ELEMENT_TABLE, HTML_ATTRIBUTE_FRAME, u"bogus", ATTR_STRING, ANY, u"bogus"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_TITLE, u"  a\n b\t ", ATTR_STRING, ANY, u"a b"},
      {HTML_ELEMENT_IMG, HTML_ATTRIBUTE_ALT, u" a\t\n b ", ATTR_STRING, ANY, u" a\tb "},
      {HTML_ELEMENT_LI, HTML_ATTRIBUTE_VALUE, u"7", ATTR_NUMBER, 7, u"7"},
      {HTML_ELEMENT_INPUT, HTML_ATTRIBUTE_VALUE, u"7", ATTR_STRING, ANY, u"7"},
      {HTML_ELEMENT_TEXTAREA, HTML_ATTRIBUTE_ROWS, u"5", ATTR_NUMBER, 5, u"5"},
      {HTML_ELEMENT_FRAMESET, HTML_ATTRIBUTE_ROWS, u"", 0, ANY, nullptr},
      {HTML_ELEMENT_FRAMESET, HTML_ATTRIBUTE_ROWS, u"*,2*", ATTR_STRING, ANY, u"*,2*"},
      {NODE_TYPE_COMMENT, HTML_ATTRIBUTE_CONTENT, u"a--b--", ATTR_STRING, ANY, u"ab--"},
      {NODE_TYPE_COMMENT, HTML_ATTRIBUTE_CONTENT, u"----x", ATTR_STRING, ANY, u"x"},
      {HTML_ELEMENT_EMBED, HTML_ATTRIBUTE_PLUGINSPACE, u"  a   b ", ATTR_STRING, ANY, u"a b"},
      {HTML_ELEMENT_APPLET, HTML_ATTRIBUTE_CODE, u" x\n", ATTR_STRING, ANY, u"x"},
      {HTML_ELEMENT_PARAM, HTML_ATTRIBUTE_NAME, u"\tn\r\nm ", ATTR_STRING, ANY, u"n m"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_CLASS, u" c ", ATTR_STRING, ANY, u" c "},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_EVENT, u"x", ATTR_STRING, ANY, u"x"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_EVENT, nullptr, 0, ANY, nullptr},
      {HTML_ELEMENT_A, HTML_ATTRIBUTE_HREF, u" a b", ATTR_URL_TEXT, ANY, u" a b"},
      {HTML_ELEMENT_A, HTML_ATTRIBUTE_HREF, nullptr, ATTR_URL_TEXT, ANY, u""},
      {HTML_ELEMENT_OBJECT, HTML_ATTRIBUTE_DATA, u"  a \n b ", ATTR_URL_TEXT, ANY, u"a b"},
      {HTML_ELEMENT_FORM, HTML_ATTRIBUTE_ACTION, u" a\tb", ATTR_URL_TEXT, ANY, u" a\tb"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_STYLE, u"color: red", ATTR_STRING, ANY, u"color: red"},
      {HTML_ELEMENT_LINK, HTML_ATTRIBUTE_MEDIA, u"screen", ATTR_STRING, ANY, u"screen"},
      {HTML_ELEMENT_DIV, HTML_ATTRIBUTE_REPEAT_TEMPLATE, u"t", ATTR_STRING, ANY, u"t"},
  };
  // Each row has to be taken by reference: the trace works out the row's index from its address,
  // and a copy would not lie inside the array.
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    MarkupNode* element = Element(row.element, HTML);
    Parsed parsed = Parse(element, row.code, row.value);
    ASSERT_EQ(parsed.status, STATUS_OK);
    EXPECT_EQ(parsed.code, row.code);
    EXPECT_EQ(parsed.kind, row.kind);
    EXPECT_FALSE(parsed.handler);
    // Nothing was made, so there is nothing to store or free except the element.
    if (row.kind == 0) {
      MarkupNode::DeleteSubtree(element);
      continue;
    }
    // Relies on ATTR_NUMBER sorting below the kinds that hold an address. A bare number needs no
    // memory and the shared empty text belongs to nobody; any other value in this table must be
    // owned, or it would leak.
    EXPECT_EQ(parsed.owns, parsed.kind > ATTR_NUMBER &&
                               parsed.value != reinterpret_cast<uintptr_t>(MARKUP_EMPTY_TEXT));
    if (row.number != ANY) {
      EXPECT_EQ(NumberOf(parsed), row.number);
    }
    // From here on the element owns the value, and deleting the element frees it.
    int32_t index = Store(element, parsed);
    ASSERT_GE(index, 0);
    // Looking the attribute up by code must lead to the slot that Store reported.
    EXPECT_EQ(element->FindAttributeIndex(row.code, nullptr, 0, false, false, false), index);
    EXPECT_EQ(ReadBack(element, index, row.code), row.read_back);
    MarkupNode::DeleteSubtree(element);
  }
  // Comes after the elements are deleted, because until then they still hold the stored values.
  ExpectAllReturned();
}

// The answer depends on the attribute, not just on the text. "FALSE" makes hidden false but leaves
// checked true, and a title or width counts as true even when its text is "t" or "0".
TEST_F(AttributeValueParseTest, BooleansReadBackThroughTheirKeptText) {
  struct Row {
    int32_t element_namespace;
    int32_t element;
    int32_t namespace_index;
    int32_t code;
    const char16_t* value;
    // The three title rows show how this works with specified_only. An attribute stored as not
    // specified is still seen by an ordinary lookup, but a lookup for specified ones only answers
    // false.
    bool specified;
    bool specified_only;
    bool expected;
  } rows[] = {
      {HTML, HTML_ELEMENT_DIV, 0, HTML_ATTRIBUTE_HIDDEN, u"FALSE", true, false, false},
      {HTML, HTML_ELEMENT_DIV, 0, HTML_ATTRIBUTE_HIDDEN, u"", true, false, true},
      {HTML, HTML_ELEMENT_INPUT, 0, HTML_ATTRIBUTE_CHECKED, u"FALSE", true, false, true},
      {HTML, HTML_ELEMENT_FRAME, 0, HTML_ATTRIBUTE_FRAMEBORDER, u"0", true, false, true},
      {HTML, HTML_ELEMENT_DIV, 0, HTML_ATTRIBUTE_TITLE, u"t", true, false, true},
      {HTML, HTML_ELEMENT_DIV, 0, HTML_ATTRIBUTE_TITLE, u"t", false, false, true},
      {HTML, HTML_ELEMENT_DIV, 0, HTML_ATTRIBUTE_TITLE, u"t", false, true, false},
      {HTML, HTML_ELEMENT_DIV, 0, HTML_ATTRIBUTE_WIDTH, u"0", true, false, true},
      {XML_NS_INDEX_WML, WML_ELEMENT_CARD, 0, WML_ATTRIBUTE_NEWCONTEXT, u"false", true, false,
       false},
      {XML_NS_INDEX_WML, WML_ELEMENT_CARD, 0, WML_ATTRIBUTE_NEWCONTEXT, u"true", true, false, true},
      {HTML, HTML_ELEMENT_PRE, XML_NS_INDEX_XML, 11, u"default", true, false, false},
      {HTML, HTML_ELEMENT_PRE, XML_NS_INDEX_XML, 11, u"preserve", true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    MarkupNode* element = Element(row.element, row.element_namespace);
    Parsed parsed = Parse(element, row.code, row.value, nullptr, row.namespace_index);
    ASSERT_NE(parsed.kind, 0u);
    // Calls SetAttribute directly because Store passes true for the specified flag, and this table
    // needs both settings.
    ASSERT_GE(element->SetAttribute(parsed.code, parsed.kind, parsed.value, parsed.owns,
                                    row.namespace_index, false, false, false, row.specified, false),
              0);
    int32_t lookup_namespace = row.namespace_index;
    EXPECT_EQ(element->GetBooleanAttribute(row.code, nullptr, lookup_namespace, row.specified_only),
              row.expected);
    // This attribute is not put on the element, so the lookup must answer false whatever the row
    // has stored.
    EXPECT_FALSE(element->GetBooleanAttribute(HTML_ATTRIBUTE_NOHREF, nullptr, lookup_namespace, false));
    MarkupNode::DeleteSubtree(element);
  }
  ExpectAllReturned();
}

// An empty value and a missing one give the same address, so one element can hold it in two slots.
// Because neither slot owns it, deleting the element must not free it at all, let alone twice.
TEST_F(AttributeValueParseTest, EmptyStringsShareOneUnownedText) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  Parsed a = Parse(element, HTML_ATTRIBUTE_CLASS, u"");
  Parsed b = Parse(element, HTML_ATTRIBUTE_LANG, nullptr);
  EXPECT_EQ(a.kind, ATTR_STRING);
  EXPECT_EQ(a.value, b.value);
  EXPECT_FALSE(a.owns);
  EXPECT_FALSE(b.owns);
  ASSERT_GE(Store(element, a), 0);
  ASSERT_GE(Store(element, b), 0);
  MarkupNode::DeleteSubtree(element);
  ExpectAllReturned();
}

// Uses the same text for both attributes, so the difference in the flag can only come from the
// attribute's code. Neither value is stored, hence the two Discard calls.
TEST_F(AttributeValueParseTest, IdSetsTheIdFlag) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  Parsed id = Parse(element, HTML_ATTRIBUTE_ID, u"x");
  Parsed name = Parse(element, HTML_ATTRIBUTE_NAME, u"x");
  EXPECT_TRUE(id.id);
  EXPECT_FALSE(name.id);
  Discard(id);
  Discard(name);
  MarkupNode::DeleteSubtree(element);
}

// A separator after a number opens another entry, even at the end of the text: "10,20,30," gives a
// fourth number 0, and " 3 " gives 3 and 0. A dot separates too, so "1.5" is 1 and 5. Negative
// numbers come out as 0, as in "-4,2", and "+-7" gives a single 0.
TEST_F(AttributeValueParseTest, CoordinatesReadEveryNumberOfTheText) {
  struct Row {
    const char16_t* text;
    std::vector<int32_t> numbers;
  } rows[] = {
      {u"10,20,30,", {10, 20, 30, 0}},
      {u"1.5", {1, 5}},
      {u"-4,2", {0, 2}},
      {u" 3 ", {3, 0}},
      {u"+-7", {0}},
  };
  for (const Row& row : rows) {
    // Narrows the text one character at a time for the trace, which works because the rows hold
    // only ASCII.
    SCOPED_TRACE(std::string(row.text, row.text + std::u16string_view(row.text).size()));
    MarkupNode* element = Element(HTML_ELEMENT_AREA, HTML);
    Parsed parsed = Parse(element, HTML_ATTRIBUTE_COORDS, row.text);
    ASSERT_EQ(parsed.kind, ATTR_NUMBER_LIST);
    // The list is still owned by parsed here and moves to the element with Store below, so it is
    // inspected first.
    auto* list = reinterpret_cast<IntListValue*>(parsed.value);
    EXPECT_EQ(std::vector<int32_t>(list->Items(), list->Items() + list->Count()), row.numbers);
    ASSERT_GE(Store(element, parsed), 0);
    // The element is new and holds a single attribute, so the index is 0. The original text is
    // kept along with the numbers, since "10,20,30," could not be rebuilt from 10, 20, 30, 0.
    EXPECT_EQ(ReadBack(element, 0, HTML_ATTRIBUTE_COORDS), row.text);
    MarkupNode::DeleteSubtree(element);
  }
  ExpectAllReturned();
}

// Whatever code goes in, these cases must come out as MARKUP_UNKNOWN_ATTRIBUTE, with name and
// value together in one owned block. Without the name the attribute could not be found again, as
// the code no longer tells it apart.
TEST_F(AttributeValueParseTest, UnknownNamesKeepNameAndValue) {
  struct Row {
    int32_t namespace_index;
    int32_t element;
    int32_t code;
  } rows[] = {
      {HTML, HTML_ELEMENT_DIV, MARKUP_UNKNOWN_ATTRIBUTE},
      {HTML, HTML_ELEMENT_DIV, HTML_ATTRIBUTE_ROLE},  // kept by name
      {HTML, HTML_ELEMENT_DIV, 300},                  // outside the table
      {XML_NS_INDEX_WML, WML_ELEMENT_CARD, WML_ATTRIBUTE_MULTIPLE},
      {XML_NS_INDEX_SVG, SVG_ELEMENT_RECT, SVG_ATTRIBUTE_ID},  // no document state
      {XML_NS_INDEX_XML, HTML_ELEMENT_DIV, 12},
      {XML_NS_INDEX_XLINK, HTML_ELEMENT_DIV, 11},
      {XML_NS_INDEX_MATHML, HTML_ELEMENT_DIV, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    MarkupNode* element = Element(row.element, row.namespace_index);
    // The token carries namespace index 0, and the row's namespace belongs to the element. A code
    // is therefore read in the element's own namespace when the token names none.
    Parsed parsed = Parse(element, row.code, u"v a", nullptr, 0, u"foo");
    ASSERT_EQ(parsed.status, STATUS_OK);
    EXPECT_EQ(parsed.code, MARKUP_UNKNOWN_ATTRIBUTE);
    ASSERT_EQ(parsed.kind, ATTR_STRING);
    EXPECT_TRUE(parsed.owns);
    // Both strings are reached from the same address, which is why there is a single value to
    // free.
    EXPECT_EQ(std::u16string(NamedTextBlock::Name(parsed.value)), u"foo");
    EXPECT_EQ(std::u16string(NamedTextBlock::Value(parsed.value)), u"v a");
    int32_t index = Store(element, parsed);
    EXPECT_EQ(element->FindAttributeIndex(1, u"foo", 0, false, false, false), index);
    TextBuffer buffer;
    // The name was stored as "foo", so finding it as "FOO" shows that this lookup ignores case.
    EXPECT_EQ(std::u16string(element->GetAttributeByName(u"FOO", NAMESPACE_ANY, false, &buffer)),
              u"v a");
    MarkupNode::DeleteSubtree(element);
  }
  ExpectAllReturned();
}

// Here the namespace comes from the token while the element stays a WML card, so the same code can
// mean different things: 8 sets the id flag in the XML namespace but not in XLink. A missing value
// also varies, giving a string for localsrc and no attribute for XLink code 8.
TEST_F(AttributeValueParseTest, WmlAndXmlRows) {
  struct Row {
    int32_t namespace_index;
    int32_t code;
    const char16_t* value;
    uint32_t kind;
    int32_t number;
    // A WML id sets the flag only when it has text: "c1" does, the empty string does not.
    bool id;
  } rows[] = {
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_MODE, u"NoWrap", ATTR_NUMBER_TEXT, 0, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_MODE, u"wrap", ATTR_NUMBER_TEXT, 1, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_METHOD, u"post", ATTR_NUMBER_TEXT, 1, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_CACHE_CONTROL, u"no-cache", ATTR_NUMBER_TEXT, 0, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_EMPTYOK, u"True", ATTR_NUMBER_TEXT, 1, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_ORDERED, u"yes", ATTR_NUMBER_TEXT, 0, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_TABINDEX, u"4", ATTR_NUMBER, 4, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_ID, u"c1", ATTR_STRING, 0, true},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_ID, u"", ATTR_STRING, 0, false},
      {XML_NS_INDEX_WML, WML_ATTRIBUTE_LOCALSRC, nullptr, ATTR_STRING, 0, false},
      {XML_NS_INDEX_XML, 11, u"Preserve", ATTR_NUMBER_TEXT, 1, false},
      {XML_NS_INDEX_XML, 11, u"default", ATTR_NUMBER_TEXT, 0, false},
      {XML_NS_INDEX_XML, 8, u"x", ATTR_STRING, 0, true},
      {XML_NS_INDEX_XML, 9, u"en", ATTR_STRING, 0, false},
      {XML_NS_INDEX_XLINK, 9, u"new", ATTR_STRING, 0, false},
      {XML_NS_INDEX_XLINK, 8, nullptr, 0, 0, false},
      {XML_NS_INDEX_XLINK, 8, u"#a", ATTR_STRING, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    MarkupNode* element = Element(WML_ELEMENT_CARD, XML_NS_INDEX_WML);
    Parsed parsed = Parse(element, row.code, row.value, nullptr, row.namespace_index);
    ASSERT_EQ(parsed.status, STATUS_OK);
    EXPECT_EQ(parsed.code, row.code);
    EXPECT_EQ(parsed.kind, row.kind);
    EXPECT_EQ(parsed.id, row.id);
    // String rows are skipped, because their value is an address and number is just a filler
    // there.
    if (row.kind == ATTR_NUMBER || row.kind == ATTR_NUMBER_TEXT) {
      EXPECT_EQ(NumberOf(parsed), row.number);
    }
    if (row.kind) {
      ASSERT_GE(Store(element, parsed, row.namespace_index), 0);
    }
    MarkupNode::DeleteSubtree(element);
  }
  ExpectAllReturned();
}

// With a WML document as owner of the state, a table's align is kept as plain text, so "LCR"
// survives as a string. A DIV parsed with the same state still takes the keyword path, so the
// exception depends on both the document and the element.
TEST_F(AttributeValueParseTest, WmlDocumentTablesKeepAlignText) {
  // Declared before the state that points to it, so it is destroyed after the state.
  WmlDocument document;
  MarkupDocState state;
  state.SetOwner(&document);
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, HTML);
  Parsed parsed = Parse(table, HTML_ATTRIBUTE_ALIGN, u"LCR", &state);
  EXPECT_EQ(parsed.kind, ATTR_STRING);
  ASSERT_GE(Store(table, parsed), 0);
  EXPECT_EQ(ReadBack(table, 0, HTML_ATTRIBUTE_ALIGN), u"LCR");
  MarkupNode* div = Element(HTML_ELEMENT_DIV, HTML);
  Parsed keyword = Parse(div, HTML_ATTRIBUTE_ALIGN, u"LCR", &state);
  EXPECT_EQ(keyword.kind, ATTR_NUMBER_TEXT);
  Discard(keyword);
  MarkupNode::DeleteSubtree(table);
  MarkupNode::DeleteSubtree(div);
  ExpectAllReturned();
}

// Signed sizes are added to the base font size in the state: with 5, "+1" gives 6 and "-1" gives
// 4.
TEST_F(AttributeValueParseTest, FontSizeCountsFromTheBaseFont) {
  MarkupDocState state;
  state.SetBasefontSize(5);
  MarkupNode* font = Element(HTML_ELEMENT_FONT, HTML);
  Parsed plus = Parse(font, HTML_ATTRIBUTE_SIZE, u"+1", &state);
  Parsed minus = Parse(font, HTML_ATTRIBUTE_SIZE, u"-1", &state);
  EXPECT_EQ(NumberOf(plus), 6);
  EXPECT_EQ(NumberOf(minus), 4);
  // These values were not stored, and each is a single block holding number and text, so one
  // CoreFree is enough.
  CoreFree(reinterpret_cast<void*>(plus.value));
  CoreFree(reinterpret_cast<void*>(minus.value));
  MarkupNode::DeleteSubtree(font);
}

// During a build the first handler for an event is kept and a later one dropped; outside a build
// the later one replaces it. Passing next_slot or leaving it out is what selects between the two.
TEST_F(AttributeValueParseTest, HandlersFirstOneWinsAndTheDocumentHears) {
  RecordingEnvironment environment;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  // Slots are reserved up front because SetAttributeAt writes to a given index, whereas
  // SetAttribute finds a place itself.
  ASSERT_EQ(element->AllocateSlots(2), STATUS_OK);
  int32_t next_slot = 0;
  Parsed first = Parse(element, HTML_ATTRIBUTE_ONCLICK, u"a()", &state, 0, nullptr, &next_slot);
  EXPECT_EQ(first.kind, ATTR_STRING);
  EXPECT_TRUE(first.handler);
  // Advancing next_slot matters: the filled slots before it are how the next parse can see that a
  // click handler is already there.
  element->SetAttributeAt(next_slot++, first.code, first.kind, first.value, 0, first.owns, false,
                          false, true, first.handler);
  Parsed second = Parse(element, HTML_ATTRIBUTE_ONCLICK, u"b()", &state, 0, nullptr, &next_slot);
  // The repeated handler yields no value, so there is nothing to store or free.
  EXPECT_EQ(second.kind, 0u);
  // One entry after two parses: the dropped handler is not reported to the environment.
  EXPECT_EQ(environment.noted, std::vector<int32_t>{7});
  // The element has no script object yet, so the handler text is only stored.
  EXPECT_TRUE(environment.compiled.empty());

  // Outside a build a handler replaces; with a script object it is compiled
  // at once, and a failure to do so is a memory failure.
  int dummy = 0;
  element->SetScriptObject(reinterpret_cast<ScriptObject*>(&dummy));
  // No next_slot is passed, so the handler already on the element does not block this one.
  Parsed replacing = Parse(element, HTML_ATTRIBUTE_ONCLICK, u"c()", &state);
  EXPECT_EQ(replacing.kind, ATTR_STRING);
  ASSERT_EQ(environment.compiled.size(), 1u);
  EXPECT_EQ(environment.compiled[0], (std::pair<int32_t, std::u16string>{7, u"c()"}));
  ASSERT_GE(Store(element, replacing), 0);
  environment.compile_status = STATUS_NO_MEMORY;
  Parsed failed = Parse(element, HTML_ATTRIBUTE_ONMOUSEOVER, u"d()", &state);
  // The failure reaches the caller as a status, with kind 0, so the caller gets no text that it
  // would have to free.
  EXPECT_EQ(failed.status, STATUS_NO_MEMORY);
  EXPECT_EQ(failed.kind, 0u);
  // Cleared before the element is deleted, because the pointer refers to a local int and not to a
  // real script object.
  element->SetScriptObject(nullptr);
  TextBuffer buffer;
  // Slot 0 held "a()" after the build, so reading "c()" shows that Store replaced the handler in
  // place.
  EXPECT_EQ(std::u16string(element->GetAttributeAsStringAt(0, HTML_ATTRIBUTE_ONCLICK, false,
                                                           &buffer)),
            u"c()");
  MarkupNode::DeleteSubtree(element);
  ExpectAllReturned();
}

// With an environment attached, style and media text become objects. The same style text parsed
// without a state, as in the table of HTML rows, stays ATTR_STRING.
TEST_F(AttributeValueParseTest, StyleAndMediaGoToTheirParsers) {
  RecordingEnvironment environment;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  Parsed style = Parse(element, HTML_ATTRIBUTE_STYLE, u"color: red", &state);
  ASSERT_EQ(style.kind, ATTR_VALUE_OBJECT);
  EXPECT_TRUE(style.owns);
  // The cast holds because the recording environment made this object; it keeps the text it was
  // given.
  EXPECT_EQ(reinterpret_cast<MarkedStyle*>(style.value)->text, u"color: red");
  ASSERT_GE(Store(element, style), 0);
  // Text the parser makes nothing of stays text.
  EXPECT_EQ(Parse(element, HTML_ATTRIBUTE_STYLE, u"", &state).kind, ATTR_STRING);
  Parsed media = Parse(element, HTML_ATTRIBUTE_MEDIA, u"print", &state);
  EXPECT_EQ(media.kind, ATTR_VALUE_OBJECT);
  ASSERT_GE(Store(element, media), 0);
  MarkupNode::DeleteSubtree(element);
  ExpectAllReturned();
}

// On an SVG element most of the attributes tried here go to the environment's SVG parser, while
// id, event handlers and a script's type are handled as text or handlers without it.
TEST_F(AttributeValueParseTest, SvgAttributesGoToTheSvgParserButTheListedOnes) {
  RecordingEnvironment environment;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  MarkupNode* rect = Element(SVG_ELEMENT_RECT, XML_NS_INDEX_SVG);
  Parsed width = Parse(rect, SVG_ATTRIBUTE_WIDTH, u"10", &state);
  // The expected numbers match the lengths of the texts: "10" gives 2, "x" gives 1 and "#a" gives
  // 2.
  EXPECT_EQ(NumberOf(width), 2);
  Parsed type = Parse(rect, SVG_ATTRIBUTE_TYPE, u"x", &state);
  EXPECT_EQ(NumberOf(type), 1);
  Parsed href = Parse(rect, 8, u"#a", &state, XML_NS_INDEX_XLINK);
  EXPECT_EQ(NumberOf(href), 2);
  // The first two tokens carried namespace index 0 and are recorded under the SVG namespace, so
  // the element's namespace was filled in before the call. The XLink token keeps its own.
  EXPECT_EQ(environment.svg_calls,
            (std::vector<std::pair<int32_t, int32_t>>{{SVG_ATTRIBUTE_WIDTH, XML_NS_INDEX_SVG},
                                                      {SVG_ATTRIBUTE_TYPE, XML_NS_INDEX_SVG},
                                                      {8, XML_NS_INDEX_XLINK}}));
  for (const Parsed& p : {width, type, href}) CoreFree(reinterpret_cast<void*>(p.value));

  // Kept as a string, with the line break removed: "a\nb" is stored as "ab".
  Parsed id = Parse(rect, SVG_ATTRIBUTE_ID, u"a\nb", &state);
  EXPECT_EQ(id.kind, ATTR_STRING);
  EXPECT_TRUE(id.id);
  EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(id.value)), u"ab");
  ASSERT_GE(Store(rect, id), 0);
  Parsed click = Parse(rect, SVG_ATTRIBUTE_ONCLICK, u"f()", &state);
  EXPECT_TRUE(click.handler);
  EXPECT_EQ(click.kind, ATTR_STRING);
  ASSERT_GE(Store(rect, click), 0);
  // The number is the same one that an HTML click handler reports, so the environment sees one
  // event number for both namespaces.
  EXPECT_EQ(environment.noted, std::vector<int32_t>{7});
  // The same type attribute went to the SVG parser on the rect but stays plain text on a script
  // element.
  MarkupNode* script = Element(SVG_ELEMENT_SCRIPT, XML_NS_INDEX_SVG);
  Parsed script_type = Parse(script, SVG_ATTRIBUTE_TYPE, u"text/ecmascript", &state);
  EXPECT_EQ(script_type.kind, ATTR_STRING);
  ASSERT_GE(Store(script, script_type), 0);
  // Still three calls, so id, onclick and the script's type did not reach the SVG parser.
  EXPECT_EQ(environment.svg_calls.size(), 3u);
  MarkupNode::DeleteSubtree(rect);
  MarkupNode::DeleteSubtree(script);
  ExpectAllReturned();
}

// Each attribute is kept as a string on the element and also fills in part of a shared listener,
// which is made once and found again by the later parses.
TEST_F(AttributeValueParseTest, XmlEventsAttributesFillOneListener) {
  RecordingEnvironment environment;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  // Fewer slots than the five rows, so the loop has to cope with the reserved slots running out.
  ASSERT_EQ(element->AllocateSlots(4), STATUS_OK);
  int32_t next_slot = 0;
  struct Row {
    int32_t code;
    const char16_t* value;
  } rows[] = {{10, u"click"}, {11, u"capture"}, {14, u"obs"}, {15, u"stop"}, {16, u"nocancel"}};
  for (const Row& row : rows) {
    Parsed parsed = Parse(element, row.code, row.value, &state, XML_NS_INDEX_XML_EVENTS, nullptr,
                          &next_slot);
    ASSERT_EQ(parsed.kind, ATTR_STRING);
    // Checked after every parse, since next_slot is passed by address and the parse may move it.
    // SetAttributeAt needs a slot that exists; once they are used up the value goes through
    // SetAttribute instead.
    if (next_slot < element->SlotCount()) {
      element->SetAttributeAt(next_slot++, parsed.code, parsed.kind, parsed.value,
                              XML_NS_INDEX_XML_EVENTS, parsed.owns, false, false, true, false);
    } else {
      ASSERT_GE(Store(element, parsed, XML_NS_INDEX_XML_EVENTS), 0);
    }
  }
  // Five attributes, but only one registration.
  ASSERT_EQ(environment.registered.size(), 1u);
  EXPECT_EQ(environment.rebinds, 2);  // the event name and the observer
  // The listener sits on the element as a private attribute of the markup group, and it must be
  // the very object that was registered. The element owns it, so the pointer is good only until
  // the element is deleted.
  auto* listener = reinterpret_cast<XmlEventsListener*>(
      element->GetAttribute(XmlEventsListener::PRIVATE_CODE, ATTR_EVENT_BINDING, 0,
                            ATTR_GROUP_MARKUP, true));
  ASSERT_EQ(listener, environment.registered[0]);
  EXPECT_EQ(std::u16string(listener->EventName()), u"click");
  EXPECT_EQ(std::u16string(listener->ObserverId()), u"obs");
  EXPECT_TRUE(listener->Capture());
  EXPECT_TRUE(listener->StopPropagation());
  // "nocancel" was parsed, yet the flag stays false, while "capture" and "stop" turn theirs on.
  EXPECT_FALSE(listener->CancelDefault());
  // No row supplies a target, so the id stays null instead of empty.
  EXPECT_EQ(listener->TargetId(), nullptr);
  MarkupNode::DeleteSubtree(element);

  // Without scripting only the strings are kept.
  environment.scripting = false;
  MarkupNode* other = Element(HTML_ELEMENT_DIV, HTML);
  Parsed parsed = Parse(other, 10, u"click", &state, XML_NS_INDEX_XML_EVENTS);
  EXPECT_EQ(parsed.kind, ATTR_STRING);
  ASSERT_GE(Store(other, parsed, XML_NS_INDEX_XML_EVENTS), 0);
  // A count of 1 shows that no listener was added beside the string.
  EXPECT_EQ(other->CountAttributes(), 1);
  MarkupNode::DeleteSubtree(other);
  ExpectAllReturned();
}

// When the environment cannot set up its WML context the attribute itself still parses normally,
// and the shortage shows only in the state. A caller that checks nothing but the status would miss
// it.
TEST_F(AttributeValueParseTest, WmlContextFailureOnlyMarksTheState) {
  RecordingEnvironment environment;
  environment.wml_status = STATUS_NO_MEMORY;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  MarkupNode* card = Element(WML_ELEMENT_CARD, XML_NS_INDEX_WML);
  Parsed parsed = Parse(card, WML_ATTRIBUTE_TITLE, u"t", &state);
  EXPECT_EQ(parsed.status, STATUS_OK);
  EXPECT_EQ(parsed.kind, ATTR_STRING);
  EXPECT_TRUE(state.OutOfMemory());
  CoreFree(reinterpret_cast<void*>(parsed.value));
  MarkupNode::DeleteSubtree(card);
}

// Private tokens are sorted by group and code. The element name becomes an object, from which
// "..my:widget" reads back as the tag name "widget".
TEST_F(AttributeValueParseTest, PrivateAttributesOfTheMarkupGroup) {
  MarkupNode* element = Element(NODE_TYPE_UNKNOWN_ELEMENT, HTML);
  TokenAttribute token = Private(ATTR_GROUP_MARKUP, ATTR_PRIVATE_ELEMENT_NAME, u"..my:widget");
  Parsed name = ParseToken(element, &token, false);
  ASSERT_EQ(name.status, STATUS_OK);
  ASSERT_EQ(name.kind, ATTR_VALUE_OBJECT);
  EXPECT_TRUE(name.owns);
  // Calls SetAttribute directly because Store passes false for the sixth argument, and this
  // private attribute is stored with true.
  element->SetAttribute(ATTR_PRIVATE_ELEMENT_NAME, name.kind, name.value, name.owns,
                        ATTR_GROUP_MARKUP, true, false, false, false, false);
  EXPECT_EQ(std::u16string(element->GetStoredTagName()), u"widget");

  // The match is exact: code 38 accepts "yes" but makes nothing of "Yes". Code 47 is kept as text
  // in the markup group and gives nothing in the forms group.
  struct Row {
    int32_t group;
    int32_t code;
    const char16_t* value;
    uint32_t kind;
  } rows[] = {
      {ATTR_GROUP_MARKUP, 38, u"yes", ATTR_BOOL},
      {ATTR_GROUP_MARKUP, 38, u"Yes", 0},
      {ATTR_GROUP_MARKUP, 47, u"kept", ATTR_STRING},
      {ATTR_GROUP_MARKUP, 99, u"x", 0},
      {ATTR_GROUP_FORMS, 47, u"x", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // The whole token is replaced for each row, so nothing the previous parse changed in it
    // carries over.
    token = Private(row.group, row.code, row.value);
    Parsed parsed = ParseToken(element, &token, false);
    ASSERT_EQ(parsed.status, STATUS_OK);
    EXPECT_EQ(parsed.kind, row.kind);
    if (parsed.kind == ATTR_STRING) {
      EXPECT_TRUE(parsed.owns);
      EXPECT_EQ(std::u16string(reinterpret_cast<const uni_char*>(parsed.value)), row.value);
      // The row values are not stored, so the copied string is freed here.
      CoreFree(reinterpret_cast<void*>(parsed.value));
    }
  }
  MarkupNode::DeleteSubtree(element);
  ExpectAllReturned();
}

// With take set, the parser may keep the caller's buffer instead of copying it, and the token then
// has to give the buffer up.
TEST_F(AttributeValueParseTest, HandedOverBuffersAreKeptNotCopied) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  // Comes from CoreAlloc because the element will free it later, so a literal or a buffer on the
  // stack would not do. Four units hold "abc" and its terminator, while value_length counts only
  // the three characters.
  auto* buffer = static_cast<uni_char*>(CoreAlloc(4 * sizeof(uni_char)));
  std::u16string_view text = u"abc";
  std::copy(text.begin(), text.end(), buffer);
  buffer[3] = 0;
  TokenAttribute token;
  token.code = HTML_ATTRIBUTE_CLASS;
  token.value = buffer;
  token.value_length = 3;
  Parsed parsed = ParseToken(element, &token, true);
  ASSERT_EQ(parsed.status, STATUS_OK);
  EXPECT_EQ(parsed.value, reinterpret_cast<uintptr_t>(buffer));
  // Clearing the token's pointer leaves a single owner; if it stayed set, the token's holder might
  // free the buffer as well.
  EXPECT_EQ(token.value, nullptr);
  EXPECT_TRUE(parsed.owns);
  ASSERT_GE(element->SetAttribute(token.code, parsed.kind, parsed.value, parsed.owns, 0, false,
                                  false, false, true, false),
            0);
  MarkupNode::DeleteSubtree(element);
  ExpectAllReturned();
}

// The last argument decides whether a missing attribute may be added. With false the first call
// changes nothing and returns false; once the attribute exists, false is enough to change "1" to
// "2" without adding a second entry.
TEST_F(AttributeValueParseTest, UnknownAttributesSetByName) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV, HTML);
  EXPECT_FALSE(element->SetUnknownAttribute(u"data-x", u"1", false));
  EXPECT_EQ(element->CountAttributes(), 0);
  EXPECT_TRUE(element->SetUnknownAttribute(u"data-x", u"1", true));
  EXPECT_TRUE(element->SetUnknownAttribute(u"data-x", u"2", false));
  EXPECT_EQ(element->CountAttributes(), 1);
  TextBuffer buffer;
  EXPECT_EQ(std::u16string(element->GetAttributeByName(u"data-x", NAMESPACE_ANY, false, &buffer)),
            u"2");
  MarkupNode::DeleteSubtree(element);
  ExpectAllReturned();
}

// Repeats parse and store under failing allocations for values that are built in different ways.
// Whichever step fails, the run must end with either a complete value or none, and with no memory
// left over.
TEST_F(AttributeValueParseTest, OutOfMemoryLeavesNothingMade) {
  RecordingEnvironment environment;
  MarkupDocState state;
  state.SetEnvironment(&environment);
  struct Row {
    int32_t element;
    int32_t namespace_index;
    int32_t code;
    const char16_t* value;
  } rows[] = {
      {HTML_ELEMENT_TD, HTML, HTML_ATTRIBUTE_WIDTH, u"50%"},
      {HTML_ELEMENT_AREA, HTML, HTML_ATTRIBUTE_COORDS, u"1,2,3"},
      {HTML_ELEMENT_A, HTML, HTML_ATTRIBUTE_HREF, u"x"},
      {HTML_ELEMENT_OBJECT, HTML, HTML_ATTRIBUTE_DATA, u" x  y"},
      {HTML_ELEMENT_FORM, HTML, HTML_ATTRIBUTE_ACTION, u"a b"},
      {HTML_ELEMENT_DIV, HTML, HTML_ATTRIBUTE_STYLE, u"a:b"},
      {HTML_ELEMENT_DIV, HTML, 1, u"v"},
      {HTML_ELEMENT_DIV, XML_NS_INDEX_XML_EVENTS, 10, u"click"},
      {SVG_ELEMENT_RECT, XML_NS_INDEX_SVG, SVG_ATTRIBUTE_ID, u"i"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    uint64_t runs = SweepAllocationFailures([&] {
      MarkupNode* element = Element(row.element, row.namespace_index);
      // Creating the element can itself fail under the sweep, and then there is nothing to clean
      // up.
      if (!element) return;
      Parsed parsed = Parse(element, row.code, row.value, &state, 0, u"n");
      if (parsed.status == STATUS_OK) {
        // The parse worked but the element could not take the value, so it still belongs to this
        // code and has to be freed here.
        if (Store(element, parsed) < 0) Discard(parsed);
      } else {
        // Running out of memory is the only failure accepted, and kind 0 confirms that no
        // half-made value was handed out.
        EXPECT_EQ(parsed.status, STATUS_NO_MEMORY);
        EXPECT_EQ(parsed.kind, 0u);
      }
      MarkupNode::DeleteSubtree(element);
      // Checked inside each run, so a leak shows up in the run that caused it and not at the end
      // of the sweep.
      ExpectAllReturned();
    });
    // Guards against a sweep that did not run the body at all and would otherwise pass unnoticed.
    EXPECT_GT(runs, 0u);
  }
}

}  // namespace
