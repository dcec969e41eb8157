/*
 * Stores attributes in a node's slots and checks what the readers make of them. A slot holds a
 * code, a kind and one pointer-sized value, which is a number, a borrowed pointer or a block the
 * node owns; the kind says how to read it and the code often decides how it is written. The tests
 * follow that path from SetAttribute to text by slot, by code and by name, through the iterator,
 * and through typed getters that add defaults and look at enclosing elements. Text that has to be
 * written out goes into a buffer passed by the caller. Tests end by deleting their trees and
 * checking that all memory came back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/element_attribute_iterator.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/tests/doctree_fixture.h"

namespace {

using doctree_test::DoctreeFixture;

// A value object with no stored text: it can only write itself into a buffer. Without a buffer
// from the caller there is nothing to return, which the last two rows of the table below show.
class WrittenValue : public AttrValueObject {
 public:
  Status AppendText(TextBuffer* buffer) const noexcept override { return buffer->Append(u"color: red"); }
};

using AttributeTextTest = DoctreeFixture;

TEST_F(AttributeTextTest, EachValueKindReadsBackAsText) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, XML_NS_INDEX_HTML);
  ASSERT_NE(table, nullptr);
  // Returns the slot index because the rows read by slot. With owns set, the node takes over the
  // block behind value; without it, the pointer is borrowed and must outlive the node.
  auto set = [&](int32_t code, uint32_t kind, uintptr_t value, bool owns, int32_t ns = 0) {
    int32_t index = table->SetAttribute(code, kind, value, owns, ns, false, false, false, true, false);
    EXPECT_GE(index, 0);
    return index;
  };
  Own<UrlAttrValue> url;
  ASSERT_EQ(UrlAttrValue::Create(u"a.html", &url), STATUS_OK);
  Own<IntListValue> list = IntListValue::Create(2);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Text().Set(u"1.5"), STATUS_OK);
  // The set calls run in row order while the table is being built, so the slots fill in that
  // order. The kind alone doesn't settle the text: a true flag reads "1" for one code and
  // "preserve" for another, and 185 under the direction code reads "rtl".
  struct Row {
    int32_t index;
    // Percentages are stored as negative numbers. With this set, -50 reads "50%"; without it, the
    // same value reads "-50".
    bool percent;
    bool with_buffer;
    const char16_t* text;  // null: none
  } rows[] = {
      {set(HTML_ATTRIBUTE_FRAMEBORDER, ATTR_BOOL, 1, false), false, false, u"1"},
      {set(HTML_ATTRIBUTE_HIDDEN, ATTR_BOOL, 0, false), false, false, u"false"},
      {set(11, ATTR_BOOL, 1, false, XML_NS_INDEX_XML), false, false, u"preserve"},
      {set(HTML_ATTRIBUTE_DIR, ATTR_NUMBER, 185, false), false, false, u"rtl"},
      {set(HTML_ATTRIBUTE_WIDTH, ATTR_NUMBER, static_cast<uintptr_t>(-50), false), true, true, u"50%"},
      {set(HTML_ATTRIBUTE_HEIGHT, ATTR_NUMBER, static_cast<uintptr_t>(-50), false), false, true, u"-50"},
      // A width written out needs the caller's buffer.
      {set(HTML_ATTRIBUTE_CHAROFF, ATTR_NUMBER, 3, false), false, false, nullptr},
      {set(HTML_ATTRIBUTE_ID, ATTR_STRING, reinterpret_cast<uintptr_t>(u"main"), false), false, false, u"main"},
      {set(MARKUP_UNKNOWN_ATTRIBUTE, ATTR_STRING, NamedTextBlock::Create(u"foo", 3, u"bar", 3), true),
       false, false, u"bar"},
      {set(HTML_ATTRIBUTE_BORDER, ATTR_NUMBER_TEXT, NumberTextBlock::Create(2, u"2px", 3), true), false,
       false, u"2px"},
      {set(HTML_ATTRIBUTE_HREF, ATTR_URL_TEXT, reinterpret_cast<uintptr_t>(url.release()), true), false,
       false, u"a.html"},
      {set(HTML_ATTRIBUTE_COORDS, ATTR_NUMBER_LIST, reinterpret_cast<uintptr_t>(list.release()), true),
       false, false, u"1.5"},
      {set(HTML_ATTRIBUTE_STYLE, ATTR_VALUE_OBJECT, reinterpret_cast<uintptr_t>(MakeOwn<WrittenValue>().release()), true),
       false, true, u"color: red"},
      {set(HTML_ATTRIBUTE_CLASS, ATTR_VALUE_OBJECT, reinterpret_cast<uintptr_t>(MakeOwn<WrittenValue>().release()), true),
       false, false, nullptr},
  };
  for (const Row& row : rows) {
    TextBuffer buffer;
    // Taken from the slot itself, since the code passed in chooses how the value is written.
    const int32_t code = table->Slots()[row.index].Code();
    const uni_char* text =
        table->GetAttributeAsStringAt(row.index, code, row.percent, row.with_buffer ? &buffer : nullptr);
    if (!row.text) {
      EXPECT_EQ(text, nullptr) << "slot " << row.index;
    } else {
      ASSERT_NE(text, nullptr) << "slot " << row.index;
      EXPECT_EQ(std::u16string(text), row.text) << "slot " << row.index;
    }
    // The text may lie in this buffer, so it is freed only after the comparison.
    buffer.Free();
  }
  // The code given chooses the text: a number read under a neutral code is
  // decimal.
  EXPECT_EQ(std::u16string(table->GetAttributeAsStringAt(rows[3].index, HTML_ATTRIBUTE_ID, false, nullptr)),
            u"185");
  // One before the first slot and one past the last: both give null.
  EXPECT_EQ(table->GetAttributeAsStringAt(-1, HTML_ATTRIBUTE_ID, false, nullptr), nullptr);
  EXPECT_EQ(table->GetAttributeAsStringAt(table->SlotCount(), HTML_ATTRIBUTE_ID, false, nullptr), nullptr);

  TextBuffer buffer;
  const uni_char* width = table->GetAttributeAsString(HTML_ATTRIBUTE_WIDTH, 0, true, false, &buffer);
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(std::u16string(width), u"50%");
  // An attribute that isn't there gives null even with a buffer at hand.
  EXPECT_EQ(table->GetAttributeAsString(HTML_ATTRIBUTE_ALIGN, 0, false, false, &buffer), nullptr);
  buffer.Free();
  // Releases the blocks handed over with owns set: the named text, the number text, the URL, the
  // list and both value objects. The check after it would show one left behind.
  MarkupNode::DeleteSubtree(table);
  ExpectAllReturned();
}

using ElementAttributeIteratorTest = DoctreeFixture;

TEST_F(ElementAttributeIteratorTest, ShowsTheNamedAttributesButNotThePrivateOnes) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, XML_NS_INDEX_HTML);
  ASSERT_NE(table, nullptr);
  // The third flag marks the attribute as an id and the fourth as specified; both come back
  // through the iterator below.
  ASSERT_GE(table->SetAttribute(HTML_ATTRIBUTE_ID, ATTR_STRING, reinterpret_cast<uintptr_t>(u"t"), false,
                                0, false, false, true, true, false),
            0);
  // The first flag makes this slot private. It stands between two visible ones, so the iterator
  // has to step over it and go on.
  ASSERT_GE(table->SetAttribute(47, ATTR_NUMBER, 5, false, ATTR_GROUP_MARKUP, true, false, false, false,
                                false),
            0);
  // With the fourth flag off, this is the one visible attribute that reports itself as not
  // specified.
  ASSERT_GE(table->SetAttribute(HTML_ATTRIBUTE_WIDTH, ATTR_NUMBER, static_cast<uintptr_t>(-25), false, 0,
                                false, false, false, false, false),
            0);
  // An unknown attribute has no code to name it, so its block carries the name in front of the
  // value. The value is empty here and must come back as empty text, not as null.
  ASSERT_GE(table->SetAttribute(MARKUP_UNKNOWN_ATTRIBUTE, ATTR_STRING,
                                NamedTextBlock::Create(u"data-x", 6, u"", 0), true, 0, false, false,
                                false, true, false),
            0);
  ElementAttributeIterator iterator;
  iterator.Init(table);
  // Three of the four slots: the count already leaves out the private one.
  EXPECT_EQ(iterator.Count(), 3);
  struct Seen {
    std::u16string name, text;
    bool specified, id;
  };
  std::vector<Seen> seen;
  ElementAttributeIterator::Attribute attribute;
  while (iterator.Advance(&attribute)) {
    // Name and text are copied out as they arrive. A null name is replaced first, because a string
    // can't be built from null; the text is taken as it is and so must not be null.
    seen.push_back({attribute.name ? attribute.name : u"(none)", attribute.text, attribute.specified,
                    attribute.id});
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].name, u"id");
  EXPECT_EQ(seen[0].text, u"t");
  EXPECT_TRUE(seen[0].specified && seen[0].id);
  EXPECT_EQ(seen[1].name, u"width");
  EXPECT_EQ(seen[1].text, u"25%");  // percentages as written
  EXPECT_FALSE(seen[1].specified);
  EXPECT_EQ(seen[2].name, u"data-x");
  EXPECT_EQ(seen[2].text, u"");

  // A second Init starts the walk again from the first slot. The raw walk skips the private slot
  // as well, but gives codes where the other gives text.
  iterator.Init(table);
  ElementAttributeIterator::RawAttribute raw;
  std::vector<int32_t> codes;
  while (iterator.AdvanceRaw(&raw)) codes.push_back(raw.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{HTML_ATTRIBUTE_ID, HTML_ATTRIBUTE_WIDTH, MARKUP_UNKNOWN_ATTRIBUTE}));
  // Once the walk has ended, another call still returns false.
  EXPECT_FALSE(iterator.AdvanceRaw(&raw));

  MarkupNode* text = MarkupNode::Create();
  ASSERT_NE(text, nullptr);
  iterator.Init(text);  // no slots at all
  EXPECT_EQ(iterator.Count(), 0);
  EXPECT_FALSE(iterator.Advance(&attribute));
  MarkupNode::DeleteSubtree(text);
  MarkupNode::DeleteSubtree(table);
  ExpectAllReturned();
}

using TypedGettersTest = DoctreeFixture;

// Negative values pass through the cast and come back intact, which percentages such as -50 depend
// on. Namespace 0 stands for the element's own.
int32_t SetNumber(MarkupNode* node, int32_t code, int32_t value, int32_t ns = 0) {
  return node->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(value), false, ns, false, false, false,
                            true, false);
}

// The node only borrows the text, so it must outlive the node; the string literals used here do.
int32_t SetText(MarkupNode* node, int32_t code, const char16_t* text, int32_t ns = 0) {
  return node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(text), false, ns, false, false,
                            false, true, false);
}

TEST_F(TypedGettersTest, InputTypesMethodsAndAutocomplete) {
  MarkupNode* input = Element(HTML_ELEMENT_INPUT, XML_NS_INDEX_HTML);
  MarkupNode* button = Element(HTML_ELEMENT_BUTTON, XML_NS_INDEX_HTML);
  MarkupNode* form = Element(HTML_ELEMENT_FORM, XML_NS_INDEX_HTML);
  MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  ASSERT_TRUE(input && button && form && div);
  // Without a type attribute each element has its own default: 1 for an input, 4 for a button.
  EXPECT_EQ(input->GetInputType(), 1);
  EXPECT_EQ(button->GetInputType(), 4);
  ASSERT_GE(SetNumber(input, HTML_ATTRIBUTE_TYPE, 9), 0);  // button
  // The stored number isn't always the answer: 9 on the input reads as 10, while 5 on the button
  // below stays 5.
  EXPECT_EQ(input->GetInputType(), 10);
  ASSERT_GE(SetNumber(button, HTML_ATTRIBUTE_TYPE, 5), 0);
  EXPECT_EQ(button->GetInputType(), 5);

  EXPECT_EQ(form->GetFormMethod(), 0);
  ASSERT_GE(SetNumber(form, HTML_ATTRIBUTE_METHOD, 1), 0);
  EXPECT_EQ(form->GetFormMethod(), 1);

  EXPECT_FALSE(form->IsAutocompleteOff());
  // Case doesn't matter, but the whole value has to match: the trailing blank in "off " below is
  // enough to make it fail.
  ASSERT_GE(SetText(form, HTML_ATTRIBUTE_AUTOCOMPLETE, u"oFf"), 0);
  EXPECT_TRUE(form->IsAutocompleteOff());
  ASSERT_GE(SetText(input, HTML_ATTRIBUTE_AUTOCOMPLETE, u"off "), 0);
  EXPECT_FALSE(input->IsAutocompleteOff());
  ASSERT_GE(SetText(div, HTML_ATTRIBUTE_AUTOCOMPLETE, u"off"), 0);
  EXPECT_FALSE(div->IsAutocompleteOff());  // only inputs and forms
  // None of the four was attached to another, so each has to be deleted by itself.
  for (MarkupNode* node : {input, button, form, div}) MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(TypedGettersTest, WmlAttributesComeBeforeHtmlOnes) {
  MarkupNode* wml = Element(WML_ELEMENT_SETVAR, XML_NS_INDEX_WML);
  ASSERT_NE(wml, nullptr);
  EXPECT_EQ(wml->GetNameText(), nullptr);
  // With no WML name present, the getter falls back to the HTML one.
  ASSERT_GE(SetText(wml, HTML_ATTRIBUTE_NAME, u"html-name", XML_NS_INDEX_HTML), 0);
  EXPECT_EQ(std::u16string(wml->GetNameText()), u"html-name");
  // The HTML name is still there and was added first, so the result below depends on the namespace
  // and not on slot order.
  ASSERT_GE(SetText(wml, WML_ATTRIBUTE_NAME, u"wml-name"), 0);
  EXPECT_EQ(std::u16string(wml->GetNameText()), u"wml-name");
  ASSERT_GE(SetText(wml, HTML_ATTRIBUTE_VALUE, u"v", XML_NS_INDEX_HTML), 0);
  EXPECT_EQ(std::u16string(wml->GetValueText()), u"v");
  ASSERT_GE(SetNumber(wml, WML_ATTRIBUTE_METHOD, 1), 0);
  // The two methods differ on purpose: a result of 1 can only come from the WML attribute.
  ASSERT_GE(SetNumber(wml, HTML_ATTRIBUTE_METHOD, 0, XML_NS_INDEX_HTML), 0);
  EXPECT_EQ(wml->GetFormMethod(), 1);
  MarkupNode::DeleteSubtree(wml);
  ExpectAllReturned();
}

TEST_F(TypedGettersTest, ListStylesAndCellColoursComeFromTheEnclosingElement) {
  MarkupNode* ul = Element(HTML_ELEMENT_UL, XML_NS_INDEX_HTML);
  MarkupNode* item = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  MarkupNode* nested = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  MarkupNode* ol = Element(HTML_ELEMENT_OL, XML_NS_INDEX_HTML);
  MarkupNode* typed = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  MarkupNode* loose = Element(HTML_ELEMENT_LI, XML_NS_INDEX_HTML);
  ASSERT_TRUE(ul && item && nested && ol && typed && loose);
  item->AppendTo(ul);
  // Puts one item directly inside another, so the search for a list has to climb more than one
  // level.
  nested->AppendTo(item);
  typed->AppendTo(ol);
  // Defaults when no type is set: 96 for the unordered list and 352 for the ordered one.
  EXPECT_EQ(ul->GetListStyleType(), 96);
  EXPECT_EQ(nested->GetListStyleType(), 96);  // through the outer item to the ul
  EXPECT_EQ(ol->GetListStyleType(), 352);
  ASSERT_GE(SetNumber(typed, HTML_ATTRIBUTE_TYPE, 356), 0);
  // The item's own type wins over the 352 its list would give.
  EXPECT_EQ(typed->GetListStyleType(), 356);
  ASSERT_GE(SetNumber(ul, HTML_ATTRIBUTE_TYPE, 98), 0);
  // The list was changed after the first read and the nested item follows, so the style is worked
  // out on each call.
  EXPECT_EQ(nested->GetListStyleType(), 98);
  // An item outside a list has nothing to climb to and gets 1.
  EXPECT_EQ(loose->GetListStyleType(), 1);

  MarkupNode* table = Element(HTML_ELEMENT_TABLE, XML_NS_INDEX_HTML);
  MarkupNode* tr = Element(HTML_ELEMENT_TR, XML_NS_INDEX_HTML);
  MarkupNode* td = Element(HTML_ELEMENT_TD, XML_NS_INDEX_HTML);
  MarkupNode* th = Element(HTML_ELEMENT_TH, XML_NS_INDEX_HTML);
  ASSERT_TRUE(table && tr && td && th);
  tr->AppendTo(table);
  td->AppendTo(tr);
  th->AppendTo(tr);
  // No cell, row or table colour is set yet, and -1 stands for none.
  EXPECT_EQ(td->GetCellBackgroundColor(), -1);
  ASSERT_GE(SetNumber(tr, HTML_ATTRIBUTE_BGCOLOR, 0x0000FF), 0);
  ASSERT_GE(SetNumber(th, HTML_ATTRIBUTE_BGCOLOR, 0x00FF00), 0);
  // Set after the row's colour and different from it, to show that the row comes before the table
  // for a cell without a colour of its own.
  ASSERT_GE(SetNumber(table, HTML_ATTRIBUTE_BGCOLOR, 0xFF0000), 0);
  EXPECT_EQ(td->GetCellBackgroundColor(), 0x0000FF);  // the row's
  EXPECT_EQ(th->GetCellBackgroundColor(), 0x00FF00);
  EXPECT_EQ(table->GetCellBackgroundColor(), 0xFF0000);
  EXPECT_EQ(tr->GetCellBackgroundColor(), -1);  // rows are no cells
  // Only the roots are listed; attached nodes go with them.
  for (MarkupNode* root : {ul, ol, loose, table}) MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();
}

using AttributeByNameTest = DoctreeFixture;

TEST_F(AttributeByNameTest, NamesFindTheirCodesOrTheirOwnSlots) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE, XML_NS_INDEX_HTML);
  ASSERT_NE(table, nullptr);
  ASSERT_GE(SetNumber(table, HTML_ATTRIBUTE_WIDTH, -50), 0);
  // The mixed case is deliberate: the lookup below asks for "DATA-role", so a name kept in a slot
  // must also match without regard to case.
  ASSERT_GE(table->SetAttribute(MARKUP_UNKNOWN_ATTRIBUTE, ATTR_STRING,
                                NamedTextBlock::Create(u"data-Role", 9, u"grid", 4), true, 0, false, false,
                                false, true, false),
            0);
  ASSERT_GE(SetText(table, SVG_ATTRIBUTE_CLASS, u"svg-class", XML_NS_INDEX_SVG), 0);
  TextBuffer buffer;
  struct Row {
    const char16_t* name;
    int32_t namespace_index;
    bool percent;
    const char16_t* text;
  } rows[] = {
      {u"WIDTH", 0, true, u"50%"},
      {u"width", XML_NS_INDEX_HTML, false, u"-50"},
      {u"DATA-role", 0, false, u"grid"},
      {u"class", XML_NS_INDEX_SVG, false, u"svg-class"},
      {u"class", 0, false, nullptr},  // not in the element's own namespace
      {u"height", 0, false, nullptr},
  };
  for (const Row& row : rows) {
    // The rows share one buffer, so a text is good only until the next lookup; each is compared
    // before the loop goes on.
    const uni_char* text = table->GetAttributeByName(row.name, row.namespace_index, row.percent, &buffer);
    if (!row.text) {
      // Narrows the first three characters for the message; each name in the table is at least
      // that long.
      EXPECT_EQ(text, nullptr) << std::string(row.name, row.name + 3);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), row.text);
    }
  }
  buffer.Free();
  MarkupNode::DeleteSubtree(table);
  ExpectAllReturned();
}

}  // namespace
