/*
 * Exercises the markup node from creation to deletion: its packed words, attribute slots,
 * namespace references, owned values and memory charges. The tests build nodes with the fixture's
 * Element or with MarkupNode::Create, fill slots through SetAttribute, read them back by code,
 * name or slot, and then delete the subtree. The pattern that ties them together is accounting:
 * reference counts and the memory charge are compared with their starting values once the nodes
 * are gone. A value stored as owned passes to the node only when SetAttribute succeeds. Tests that
 * install hooks or a pool in the shared module take them out again before they end.
 */
#include "core/doctree/nodes/markup_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/url/resource/url_handle.h"

namespace {

using namespace doctree_test;

// Copies the text with its terminator into a CoreAlloc block, since an owned ATTR_STRING value is
// released by the node and must not point into a std::u16string. The caller passes the result with
// the owned flag set and does not free it after a successful SetAttribute.
uintptr_t OwnedText(const std::u16string& text) {
  auto* block = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
  memcpy(block, text.c_str(), (text.size() + 1) * sizeof(uni_char));
  return reinterpret_cast<uintptr_t>(block);
}

// Builds the block for an attribute that carries its own name. Both lengths are passed explicitly,
// so a name with a NUL inside reaches Create whole instead of being cut at the NUL.
uintptr_t Named(const std::u16string& name, const std::u16string& value) {
  return NamedTextBlock::Create(name.data(), static_cast<int32_t>(name.size()), value.data(),
                                static_cast<int32_t>(value.size()));
}

// A null value becomes readable text, because building a string from a null pointer is undefined
// and would end the run instead of failing one comparison.
std::u16string Str(uintptr_t text) {
  return text ? std::u16string(reinterpret_cast<const uni_char*>(text)) : u"(null)";
}

// Plain attributes: a number, not owned, in the element's namespace.
int32_t SetNumber(MarkupNode* node, int32_t code, int32_t value, int32_t namespace_index = 0) {
  // The first false says the value is not owned, so the number is never treated as a pointer to
  // free. The second true from the end marks the attribute as specified. The result is the slot
  // index, or a negative number on failure.
  return node->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(value), false,
                            namespace_index, false, false, false, true, false);
}

// A number is held in the slot's value itself, so it is read without any conversion. The index is
// a raw slot position and is not checked against SlotCount.
int32_t NumberAt(MarkupNode* node, int32_t index) {
  return static_cast<int32_t>(node->Slots()[index].value);
}

using MarkupNodeTest = DoctreeFixture;

// A new node takes a reference on namespace entry 0, and changing the namespace moves that
// reference: entry 0 falls back to its old count while the SVG entry rises by one.
TEST_F(MarkupNodeTest, ANewNodeIsARootHoldingOneReferenceOnNoNamespace) {
  int32_t before = RefCount(0);
  MarkupNode* node = MarkupNode::Create();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Type(), NODE_TYPE_ROOT);
  EXPECT_EQ(node->NamespaceIndex(), 0);
  EXPECT_EQ(node->SlotCount(), 0);
  EXPECT_EQ(node->TypeWord(), 0u);
  EXPECT_EQ(node->StateWord(), 0u);
  EXPECT_EQ(RefCount(0), before + 1);
  EXPECT_EQ(Used(), MarkupNode::NODE_CHARGE);
  node->SetNamespaceIndex(XML_NS_INDEX_SVG);
  EXPECT_EQ(RefCount(0), before);
  EXPECT_EQ(RefCount(XML_NS_INDEX_SVG), counts_before_[XML_NS_INDEX_SVG] + 1);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// Type, namespace, origin and flags share one 32-bit word, and the states share another. Setting
// neighbours first and reading everything back shows that no setter writes outside its own bits.
TEST_F(MarkupNodeTest, WordsKeepTheirFieldsApart) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  node->SetOrigin(NODE_ORIGIN_IMPLIED_CAPTION);
  node->SetClosed(true);
  node->SetCarriesEndTag(true);
  node->SetHasDocumentReferences(true);
  EXPECT_EQ(node->Type(), HTML_ELEMENT_DIV);
  EXPECT_EQ(node->NamespaceIndex(), XML_NS_INDEX_HTML);
  EXPECT_EQ(node->Origin(), NODE_ORIGIN_IMPLIED_CAPTION);
  // The whole word is compared, so a stray bit fails the test even where no getter would show it.
  // The three flags set above fill bits 28 to 30.
  EXPECT_EQ(node->TypeWord(), static_cast<uint32_t>(HTML_ELEMENT_DIV | 1 << 9 | 7 << 17 | 7 << 28));
  node->SetGeneratedKind(MarkupNode::GENERATED_FIRST_LETTER);
  node->StoreDynamicState(5);
  node->SetState(MarkupNode::STATE_ELEMENT_MARK | MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE,
                 true);
  // The dynamic state 5 is stored from bit 21, which sets bits 21 and 23. The two state flags are
  // single bits, and setting them with one mask must leave the multi-bit fields untouched.
  EXPECT_EQ(node->StateWord(), 4u << 16 | 5u << 21 | 1u << 20 | 1u << 7);
  EXPECT_TRUE(node->HasElementMark());
  EXPECT_TRUE(node->IsImageReplacementCandidate());
  EXPECT_FALSE(node->HoldsPaintedInlineLoad());
  EXPECT_EQ(node->GeneratedKind(), MarkupNode::GENERATED_FIRST_LETTER);
  // IsType takes a namespace kind, not an index. The same type number under the SVG kind must not
  // match, because element numbers have meaning only within their kind.
  EXPECT_TRUE(node->IsType(HTML_ELEMENT_DIV, XML_NS_TYPE_HTML));
  EXPECT_FALSE(node->IsType(HTML_ELEMENT_DIV, XML_NS_TYPE_SVG));
  MarkupNode::DeleteSubtree(node);
}

// Whether a code means class depends on the attribute's namespace. Namespace 0 takes the element's
// own, so one number can set the bit on an HTML element and leave it clear on an SVG one.
TEST_F(MarkupNodeTest, ClassAttributeSetsTheClassBitForGood) {
  struct Row {
    int32_t type, namespace_index, code;
    bool is_private, sets_bit;
  } rows[] = {
      {HTML_ELEMENT_DIV, XML_NS_INDEX_HTML, HTML_ATTRIBUTE_CLASS, false, true},
      {HTML_ELEMENT_DIV, XML_NS_INDEX_XHTML, HTML_ATTRIBUTE_CLASS, false, true},  // the same kind
      {SVG_ELEMENT_RECT, XML_NS_INDEX_SVG, SVG_ATTRIBUTE_CLASS, false, true},
      {SVG_ELEMENT_RECT, XML_NS_INDEX_SVG, HTML_ATTRIBUTE_CLASS, false, false},  // 41 is not class in SVG
      {HTML_ELEMENT_DIV, XML_NS_INDEX_HTML, SVG_ATTRIBUTE_CLASS, false, false},
      {HTML_ELEMENT_DIV, XML_NS_INDEX_HTML, HTML_ATTRIBUTE_CLASS, true, false},  // private code 41
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    MarkupNode* node = Element(row.type, row.namespace_index);
    // The namespace argument has two uses: for a private attribute it holds a group, otherwise a
    // namespace index.
    int32_t group = row.is_private ? ATTR_GROUP_MARKUP : 0;
    int32_t index = node->SetAttribute(row.code, ATTR_STRING, OwnedText(u"a b"), true, group,
                                       row.is_private, false, false, true, false);
    ASSERT_GE(index, 0);
    EXPECT_EQ(node->HasClassAttribute(), row.sets_bit);
    node->RemoveAttributeAt(index);
    // Removal leaves the bit as it was. A true answer therefore says that a class attribute was
    // set at some time, not that one is still there, and callers must still look for the
    // attribute.
    EXPECT_EQ(node->HasClassAttribute(), row.sets_bit);
    MarkupNode::DeleteSubtree(node);
  }
  ExpectAllReturned();
}

// Covers lookups of attributes stored under their own name, where the case rule comes from the
// caller's flag, and of names that have a code.
TEST_F(MarkupNodeTest, NamesMatchWithoutCaseOnlyInHtml) {
  MarkupNode* html = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* xhtml = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_XHTML);
  for (MarkupNode* node : {html, xhtml}) {
    // Code 1 stands for an attribute without a code of its own; its name is the first part of the
    // value block. A lookup with code 1 therefore needs a name to compare.
    ASSERT_GE(node->SetAttribute(1, ATTR_STRING, Named(u"data-x", u"1"), true, 0, false, false,
                                 false, true, false),
              0);
  }
  // The empty and null names must find nothing, although slot 0 holds a code 1 attribute that a
  // careless match could return.
  struct Row {
    MarkupNode* node;
    const uni_char* name;
    bool case_sensitive;
    int32_t found;
  } rows[] = {
      {html, u"data-x", false, 0},  {html, u"DATA-X", false, 0},  {xhtml, u"data-x", true, 0},
      {xhtml, u"DATA-X", true, -1}, {html, u"data-y", false, -1}, {html, u"", false, -1},
      {html, nullptr, false, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    EXPECT_EQ(row.node->FindAttributeIndex(1, row.name, 0, row.case_sensitive, false, false),
              row.found);
  }
  // A name the table knows is searched by its code: "TITLE" finds title.
  ASSERT_EQ(SetNumber(html, HTML_ATTRIBUTE_TITLE, 7), 1);
  EXPECT_EQ(html->FindAttributeIndex(1, u"TITLE", 0, false, false, false), 1);
  EXPECT_EQ(html->FindAttributeIndex(1, u"TITLE", 0, true, false, false),
            -1);  // rejects upper case
  // The name of a coded attribute comes from the table, in lower case, while slot 0 answers from
  // the text in its own block.
  EXPECT_EQ(std::u16string(html->GetAttributeName(1)), u"title");
  EXPECT_EQ(std::u16string(html->GetAttributeName(0)), u"data-x");
  MarkupNode::DeleteSubtree(html);
  MarkupNode::DeleteSubtree(xhtml);
  ExpectAllReturned();
}

// HTML and XHTML have different indexes but the same kind, and an ordinary lookup compares kinds.
// An attribute stored under XHTML is thus found by the HTML index, by 0 through the element, and
// by NAMESPACE_ANY, but not by SVG.
TEST_F(MarkupNodeTest, XhtmlAndHtmlAttributesFindEachOther) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  ASSERT_EQ(SetNumber(node, HTML_ATTRIBUTE_ID, 3, XML_NS_INDEX_XHTML), 0);
  EXPECT_EQ(node->FindAttributeIndex(HTML_ATTRIBUTE_ID, nullptr, XML_NS_INDEX_HTML, false, false, false), 0);
  EXPECT_EQ(node->FindAttributeIndex(HTML_ATTRIBUTE_ID, nullptr, 0, false, false, false), 0);
  EXPECT_EQ(node->FindAttributeIndex(HTML_ATTRIBUTE_ID, nullptr, NAMESPACE_ANY, false, false, false), 0);
  EXPECT_EQ(node->FindAttributeIndex(HTML_ATTRIBUTE_ID, nullptr, XML_NS_INDEX_SVG, false, false, false), -1);
  // By URI only the namespace as stored counts.
  EXPECT_EQ(node->FindAttributeIndex(HTML_ATTRIBUTE_ID, nullptr, XML_NS_INDEX_XHTML, false, false, true), 0);
  EXPECT_EQ(node->FindAttributeIndex(HTML_ATTRIBUTE_ID, nullptr, XML_NS_INDEX_HTML40, false, false, true),
            -1);
  // Setting it again in the HTML namespace replaces it.
  EXPECT_EQ(SetNumber(node, HTML_ATTRIBUTE_ID, 4, XML_NS_INDEX_HTML), 0);
  // The count of one below matters as much as the value: a second id in another slot would hide
  // behind the first and make later reads depend on slot order.
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_ID, ATTR_NUMBER, 0, 0, false), 4u);
  EXPECT_EQ(node->CountAttributes(), 1);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// Namespace entries are told apart by URI and prefix together, but attribute lookup compares URIs
// alone. Two indexes can therefore name the same namespace, and comparing indexes directly is not
// enough.
TEST_F(MarkupNodeTest, UnknownNamespacesAreToldApartByUri) {
  int32_t a = MarkupNode::FindOrAddNamespace(u"urn:a", u"a");
  int32_t b = MarkupNode::FindOrAddNamespace(u"urn:b", u"b");
  int32_t a_again = MarkupNode::FindOrAddNamespace(u"urn:a", u"other");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(a_again, 0);
  ASSERT_NE(a, a_again);
  // Without a URI the prefix counts for nothing, and the answer is entry 0 rather than a new
  // entry.
  EXPECT_EQ(MarkupNode::FindOrAddNamespace(u"", u"p"), 0);
  EXPECT_EQ(MarkupNode::FindOrAddNamespace(u"urn:a", u"a"), a);

  MarkupNode* node = Element(NODE_TYPE_UNKNOWN_ELEMENT, a);
  ASSERT_EQ(node->SetAttribute(1, ATTR_STRING, Named(u"foo", u"in a"), true, a, false, true, false,
                               true, false),
            0);
  // The same name in another namespace is a second attribute, so it takes slot 1 and does not
  // replace slot 0.
  ASSERT_EQ(node->SetAttribute(1, ATTR_STRING, Named(u"foo", u"in b"), true, b, false, true, false,
                               true, false),
            1);
  EXPECT_EQ(node->FindAttributeIndex(1, u"foo", a, true, false, false), 0);
  EXPECT_EQ(node->FindAttributeIndex(1, u"foo", b, true, false, false), 1);
  EXPECT_EQ(node->FindAttributeIndex(1, u"foo", a_again, true, false, false),
            0);  // same URI, other prefix
  EXPECT_EQ(node->GetAttributeNamespaceByName(u"foo", b), b);
  EXPECT_EQ(node->GetAttributeNamespaceByName(u"bar", b), -1);
  EXPECT_TRUE(node->HasAttributeByName(1, u"foo", a_again));
  EXPECT_FALSE(node->HasAttributeByName(1, u"foo", XML_NS_INDEX_SVG));
  const uni_char* uri;
  const uni_char* prefix;
  ASSERT_TRUE(MarkupNode::GetNamespaceUriAndPrefix(b, &uri, &prefix));
  EXPECT_EQ(std::u16string(uri), u"urn:b");
  EXPECT_EQ(std::u16string(prefix), u"b");
  // For this built-in entry the call fails and also clears the output, so the urn:b pointer from
  // the call before cannot be mistaken for its answer.
  EXPECT_FALSE(MarkupNode::GetNamespaceUriAndPrefix(XML_NS_INDEX_HTML, &uri, &prefix));
  EXPECT_EQ(uri, nullptr);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
  // The node and its first attribute each held a reference on a. A count of zero after deletion
  // also shows that FindOrAddNamespace takes no reference itself.
  EXPECT_EQ(RefCount(a), 0);
  EXPECT_EQ(RefCount(b), 0);
}

// Slots are added in pairs and charged as they are allocated, not as they are used. Code 102 finds
// both slots taken, so it lands in slot 2 with the count at 4 and the charge at 32; code 103 then
// fits without growth.
TEST_F(MarkupNodeTest, ArrayGrowsByTwoAndReusesItsFreeSlot) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  struct Step {
    int32_t slot, slot_count, used;
  } steps[] = {
      {0, 2, 16}, {1, 2, 16}, {2, 4, 32}, {3, 4, 32}, {4, 6, 48}, {5, 6, 48},
  };
  int32_t code = 100;
  for (const Step& step : steps) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SetNumber(node, code, code), step.slot);
    EXPECT_EQ(node->SlotCount(), step.slot_count);
    EXPECT_EQ(Used() - MarkupNode::NODE_CHARGE, step.used);
    // At this step code 104 has just made the array grow to six, which leaves slot 5 without an
    // attribute.
    if (step.slot_count == 6 && step.slot == 4) {
      // The sixth slot is an empty private slot.
      EXPECT_TRUE(node->Slots()[5].IsSpecial());
      // A free slot is recognised by being special with code 0. CountAttributes skips it, so
      // SlotCount is not the number of attributes.
      EXPECT_EQ(node->Slots()[5].Code(), 0);
      EXPECT_EQ(node->CountAttributes(), 5);
    }
    ++code;
  }
  // Values written before each growth must still be in their old slots, since growing may not
  // reorder or lose them.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(NumberAt(node, i), 100 + i);
  // Each attribute and the node hold one reference on the HTML entry (via 0).
  EXPECT_EQ(RefCount(0), counts_before_[0] + 6);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// Removal fills the gap with the last attribute instead of shifting the rest, so slot order is not
// stable. A loop that removes while walking forward has to look at the same index again, because
// another attribute may now be there.
TEST_F(MarkupNodeTest, RemovingMovesTheLastAttributeIntoThePlace) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  ASSERT_EQ(node->SetAttribute(HTML_ATTRIBUTE_ID, ATTR_STRING, OwnedText(u"first"), true, 0, false, false,
                               false, true, false),
            0);
  ASSERT_EQ(SetNumber(node, HTML_ATTRIBUTE_WIDTH, 20, XML_NS_INDEX_XHTML), 1);
  ASSERT_EQ(node->SetAttribute(HTML_ATTRIBUTE_TITLE, ATTR_STRING, OwnedText(u"third"), true, 0, false, false,
                               true, false, true),
            2);
  // These are the top six bits of the slot's word, 26 to 31. They are set on the slot that will be
  // moved, to show that the move copies the attribute's fields and not the whole word.
  const uint32_t kept_bits = 0x3Fu << 26;
  node->Slots()[2].word |= kept_bits;

  // The result is the slot the attribute was in, here 0, or -1 when there is no such attribute, as
  // the repeated call below shows.
  EXPECT_EQ(node->RemoveAttribute(HTML_ATTRIBUTE_ID, 0, false), 0);
  const AttrEntry& moved = node->Slots()[0];
  EXPECT_EQ(moved.Code(), HTML_ATTRIBUTE_TITLE);
  EXPECT_EQ(Str(moved.value), u"third");
  EXPECT_TRUE(moved.IsId());
  EXPECT_FALSE(moved.IsSpecified());
  EXPECT_TRUE(moved.IsEventHandler());
  // Ownership has to travel with the value. If the flag were lost the text would leak, and if the
  // emptied slot kept it the text could be freed twice.
  EXPECT_TRUE(moved.OwnsValue());
  EXPECT_EQ(moved.word & kept_bits, 0u);  // the place keeps its own bits
  EXPECT_TRUE(node->Slots()[2].IsSpecial());
  EXPECT_EQ(node->Slots()[2].Code(), 0);
  EXPECT_EQ(node->CountAttributes(), 2);
  EXPECT_EQ(node->RemoveAttribute(HTML_ATTRIBUTE_ID, 0, false), -1);
  // The freed slot at the end is the next one used.
  EXPECT_EQ(SetNumber(node, HTML_ATTRIBUTE_HREF, 1), 2);
  // Three attributes had already made four slots, so filling the freed one needs no growth.
  EXPECT_EQ(node->SlotCount(), 4);
  node->RemoveAttributeAt(9);  // beyond the slots: nothing
  node->RemoveAttributeAt(2);  // the last one: emptied where it is
  EXPECT_EQ(node->CountAttributes(), 2);
  EXPECT_EQ(node->Slots()[1].Code(), HTML_ATTRIBUTE_WIDTH);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// Each stored kind answers some requested kinds and returns the caller's default for the rest. The
// node keeps the stored value; a read does not change it.
TEST_F(MarkupNodeTest, ReadingConvertsBetweenKinds) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  // The block holds both forms, the number 50 and the three units of text, so one attribute can
  // answer number and string requests.
  ASSERT_GE(node->SetAttribute(HTML_ATTRIBUTE_WIDTH, ATTR_NUMBER_TEXT, NumberTextBlock::Create(50, u"50%", 3),
                               true, 0, false, false, false, true, false),
            0);
  Own<UrlAttrValue> url_value;
  ASSERT_EQ(UrlAttrValue::Create(u"a.html", &url_value), STATUS_OK);
  // The pointer is released from its owner as it is handed over, because the slot is now
  // responsible for deleting it.
  ASSERT_GE(
      node->SetAttribute(HTML_ATTRIBUTE_HREF, ATTR_URL_TEXT, reinterpret_cast<uintptr_t>(url_value.release()),
                         true, 0, false, false, false, true, false),
      0);
  ASSERT_GE(
      node->SetAttribute(HTML_ATTRIBUTE_TITLE, ATTR_BOOL, 1, false, 0, false, false, false, true, false), 0);
  // A default that no stored value uses separates a missing or unconvertible attribute from a real
  // answer of 0.
  const uintptr_t absent = 0xABCD;
  EXPECT_EQ(Str(node->GetAttribute(HTML_ATTRIBUTE_WIDTH, ATTR_STRING, absent, 0, false)), u"50%");
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_WIDTH, ATTR_NUMBER, absent, 0, false), 50u);
  // Reading as a bool passes the number through unchanged, so true may be 50 and callers should
  // test for nonzero, not compare with 1.
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_WIDTH, ATTR_BOOL, absent, 0, false), 50u);
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_WIDTH, ATTR_URL, absent, 0, false), absent);
  EXPECT_EQ(Str(node->GetAttribute(HTML_ATTRIBUTE_HREF, ATTR_STRING, absent, 0, false)), u"a.html");
  // Zero and not the default: the attribute exists and can answer for a URL, but has no handle to
  // give. Callers must tell these two cases apart.
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_HREF, ATTR_URL, absent, 0, false), 0u);  // not resolved yet
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_HREF, ATTR_NUMBER, absent, 0, false), absent);
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_TITLE, ATTR_BOOL, absent, 0, false), 1u);
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_TITLE, ATTR_STRING, absent, 0, false), absent);
  EXPECT_EQ(node->GetAttribute(HTML_ATTRIBUTE_ID, ATTR_STRING, absent, 0, false), absent);
  EXPECT_TRUE(node->HasValueAttribute(HTML_ATTRIBUTE_WIDTH, 0));
  EXPECT_TRUE(node->HasValueAttribute(HTML_ATTRIBUTE_TITLE, 0));
  // HasValueAttribute accepts the number and bool kinds above but not URL text, although
  // HasAttribute finds the same attribute.
  EXPECT_FALSE(node->HasValueAttribute(HTML_ATTRIBUTE_HREF, 0));
  EXPECT_TRUE(node->HasAttribute(HTML_ATTRIBUTE_HREF, 0, false));
  // Code 1 alone matches nothing here, since it names no particular attribute.
  EXPECT_FALSE(node->HasAttribute(1, 0, false));
  EXPECT_FALSE(node->HasAttribute(HTML_ATTRIBUTE_HREF, ATTR_GROUP_MARKUP, true));
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

TEST_F(MarkupNodeTest, NamedAttributeIsNameNulValueNul) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  ASSERT_EQ(node->SetAttribute(1, ATTR_STRING, Named(u"data-x", u"1"), true, 0, false, false, false,
                               true, false),
            0);
  const uni_char* block = reinterpret_cast<const uni_char*>(node->Slots()[0].value);
  // Nine units are six for the name, a NUL, one for the value and a last NUL. The length is given
  // on both sides because a string built from the pointer alone would stop after the name.
  EXPECT_EQ(std::u16string(block, 9), std::u16string(u"data-x\0"
                                                     u"1\0",
                                                     9));
  EXPECT_EQ(std::u16string(NamedTextBlock::Value(node->Slots()[0].value)), u"1");
  // Setting the same name again replaces the value in place.
  ASSERT_EQ(node->SetAttribute(1, ATTR_STRING, Named(u"DATA-X", u"2"), true, 0, false, false, false,
                               true, false),
            0);
  EXPECT_EQ(std::u16string(NamedTextBlock::Value(node->Slots()[0].value)), u"2");
  AttrInfo info = node->GetAttributeInfoAt(0);
  // The new block replaces the old one entirely, so the spelling of the name changes too, even
  // though the match ignored case.
  EXPECT_EQ(std::u16string(info.name), u"DATA-X");
  EXPECT_TRUE(info.specified);
  EXPECT_EQ(node->GetAttributeInfoAt(1).name, nullptr);
  // A NUL inside a name must not shift the value.
  const std::u16string odd(u"a\0b", 3);
  // The inner NUL is replaced before the block is laid out. Otherwise the separator would seem to
  // come after "a" and the value would be read as "b".
  ASSERT_EQ(node->SetAttribute(1, ATTR_STRING, Named(odd, u"v"), true, 0, false, false, false, true,
                               false),
            1);
  EXPECT_EQ(std::u16string(node->GetAttributeName(1)), u"a\uFFFDb");
  EXPECT_EQ(std::u16string(NamedTextBlock::Value(node->Slots()[1].value)), u"v");
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// One private code can be used by several groups at once, because group and code together identify
// the attribute. The counts are taken after the node exists, so they show only what the attributes
// add.
TEST_F(MarkupNodeTest, PrivateAttributesHoldNoNamespaceReference) {
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  std::vector<int32_t> before = Counts();
  ASSERT_EQ(node->SetAttribute(ATTR_PRIVATE_SOURCE_TEXTS, ATTR_NUMBER, 5, false, ATTR_GROUP_MARKUP,
                               true, false, false, true, false),
            0);
  ASSERT_EQ(node->SetAttribute(ATTR_PRIVATE_SOURCE_TEXTS, ATTR_NUMBER, 6, false, ATTR_GROUP_FORMS,
                               true, false, false, true, false),
            1);
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(node->CountAttributes(), 0);
  EXPECT_EQ(node->GetAttributeName(0), nullptr);
  EXPECT_EQ(node->GetAttribute(ATTR_PRIVATE_SOURCE_TEXTS, ATTR_NUMBER, 0, ATTR_GROUP_FORMS, true),
            6u);
  EXPECT_EQ(node->GetAttribute(ATTR_PRIVATE_SOURCE_TEXTS, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true),
            5u);
  // A public lookup of the same number does not see private attributes and returns its default.
  EXPECT_EQ(node->GetAttribute(ATTR_PRIVATE_SOURCE_TEXTS, ATTR_NUMBER, 0, 0, false), 0u);
  ASSERT_EQ(SetNumber(node, HTML_ATTRIBUTE_ID, 1), 2);
  EXPECT_EQ(node->CountAttributes(), 1);
  EXPECT_EQ(node->CountElementAttributes(), 1);
  // The index here counts public attributes, not slots: id is in slot 2 but is number 0.
  EXPECT_EQ(node->GetAttributeInfoAt(0).name, std::u16string(u"id"));
  node->SetType(NODE_TYPE_COMMENT);
  // A node that is not an element reports no element attributes, even though its slots are still
  // filled.
  EXPECT_EQ(node->CountElementAttributes(), 0);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// The slot count has to fit in eight bits. Growth by two from 0 stops at 254, because 256 would
// not fit, while an array made with 253 slots can still reach 255.
TEST_F(MarkupNodeTest, SlotCountNeverPassesTwoHundredFiftyFive) {
  struct Row {
    int32_t allocated;  // slots made up front, all then filled
  } rows[] = {{0}, {253}, {255}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.allocated);
    MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    ASSERT_EQ(node->AllocateSlots(row.allocated), STATUS_OK);
    if (row.allocated > 0) {
      EXPECT_EQ(node->AllocateSlots(2), STATUS_ERROR);  // made once
    }
    // Filling goes on until SetAttribute refuses, so the limit is found by the node and not
    // assumed by the loop.
    int32_t code = 8;
    while (SetNumber(node, code, code) >= 0) ++code;
    int32_t expected_slots = row.allocated % 2 ? 255 : 254;
    EXPECT_EQ(node->SlotCount(), expected_slots);
    EXPECT_EQ(node->CountAttributes(), expected_slots);
    EXPECT_EQ(node->Type(), HTML_ELEMENT_DIV);  // the count did not spill into other fields
    EXPECT_EQ((node->TypeWord() >> 28) & 7, 0u);
    // Slots fill in order from code 8, so with 254 slots the last one, 253, holds 261. This shows
    // that the final growth kept its data.
    EXPECT_EQ(NumberAt(node, expected_slots - 1), 8 + expected_slots - 1);
    MarkupNode::DeleteSubtree(node);
    ExpectAllReturned();
  }
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  // A request over the limit is reported as lack of memory, unlike a second allocation, which is
  // an error, and it leaves the node without slots.
  EXPECT_EQ(node->AllocateSlots(256), STATUS_NO_MEMORY);
  EXPECT_EQ(node->SlotCount(), 0);
  MarkupNode::DeleteSubtree(node);
}

// The body runs repeatedly under failing allocations, so any step in it may come back empty. Three
// codes are enough to cover the first array, its free second slot and the growth from two to four.
TEST_F(MarkupNodeTest, GrowthOutOfMemoryChangesNothing) {
  uint64_t runs = SweepAllocationFailures([this] {
    MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    if (!node) return;
    for (int32_t code = 100; code < 103; ++code) {
      uintptr_t text = NamedTextBlock::Create(u"n", 1, u"v", 1);
      // Leaves the loop but not the function, since the node exists and still has to be deleted
      // below.
      if (!text) break;
      int32_t slots = node->SlotCount();
      int32_t references = RefCount(0);
      int32_t used = Used();
      // The state was recorded after the text was made, so any difference on failure comes from
      // this call alone.
      int32_t index =
          node->SetAttribute(code, ATTR_STRING, text, true, 0, false, false, false, true, false);
      if (index < 0) {
        EXPECT_EQ(node->SlotCount(), slots);
        EXPECT_EQ(RefCount(0), references);
        EXPECT_EQ(Used(), used);
        CoreFree(reinterpret_cast<void*>(text));  // still the caller's
        break;
      }
    }
    MarkupNode::DeleteSubtree(node);
    ExpectAllReturned();
  });
  EXPECT_GT(runs, 3u);
}

// Works on a bare slot entry to follow the reference by itself: Init takes one on entry 0, Set
// moves it to the new namespace, and a switch to a group gives it back.
TEST_F(MarkupNodeTest, SwitchingASlotToAGroupGivesBackItsReference) {
  AttrEntry entry;
  entry.Init();
  EXPECT_EQ(RefCount(0), counts_before_[0] + 1);
  entry.Set(HTML_ATTRIBUTE_ID, ATTR_NUMBER, 1, XML_NS_INDEX_HTML, false, false, false, false, true);
  EXPECT_EQ(RefCount(0), counts_before_[0]);
  EXPECT_EQ(RefCount(XML_NS_INDEX_HTML), counts_before_[XML_NS_INDEX_HTML] + 1);
  // Set returns the word as it was before, from which the caller can still read the old code.
  uint32_t previous =
      entry.Set(HTML_ATTRIBUTE_ID, ATTR_NUMBER, 2, ATTR_GROUP_MARKUP, false, true, false, false, true);
  EXPECT_EQ(previous & AttrEntry::CODE_MASK, static_cast<uint32_t>(HTML_ATTRIBUTE_ID));
  EXPECT_EQ(Counts(), counts_before_);
  EXPECT_EQ(entry.Namespace(), ATTR_GROUP_MARKUP);
  EXPECT_TRUE(entry.IsSpecial());
  entry.Destroy();  // special: no reference to drop
  EXPECT_EQ(Counts(), counts_before_);
  // A count never drops below zero.
  int32_t fresh = MarkupNode::FindOrAddNamespace(u"urn:zero", nullptr);
  ASSERT_GT(fresh, 0);
  AttrEntry other;
  // The word is written directly, without Init or Set, so no reference was taken for it. Both
  // Destroy calls then meet a count of zero and must leave it there.
  other.word = static_cast<uint32_t>(fresh) << AttrEntry::NAMESPACE_SHIFT;
  other.Destroy();
  other.Destroy();
  EXPECT_EQ(RefCount(fresh), 0);
}

// Counts its deletions.
struct CountedObject : ElementObject {
  // The counter belongs to the test and must outlive the object, which writes to it from its
  // destructor.
  explicit CountedObject(int* deleted) : deleted(deleted) {}
  ~CountedObject() override { ++*deleted; }
  int* deleted;
};

// Stores one or more values of many kinds as private attributes, then relies on a single deletion.
// A value is freed according to its kind, so a wrong kind would run the wrong release code on the
// pointer.
TEST_F(MarkupNodeTest, OwnedValuesAreFreedByTheirKind) {
  int deleted = 0;
  // Lives on the stack and stays out of any list. The node may only detach itself from such a
  // record; deleting it would be fatal.
  InlineLoadRecord unlisted;  // belongs to its URL's code
  ListHead loads;
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  // A failed ASSERT inside a lambda returns from the lambda only, so the test carries on with the
  // next value.
  auto set = [node](int32_t code, uint32_t kind, uintptr_t value) {
    ASSERT_GE(node->SetAttribute(code, kind, value, true, ATTR_GROUP_MARKUP, true, false, false,
                                 true, false),
              0);
  };
  set(10, ATTR_STRING, OwnedText(u"text"));
  set(11, ATTR_NUMBER_TEXT, NumberTextBlock::Create(3, u"3", 1));
  set(12, ATTR_URL, reinterpret_cast<uintptr_t>(MakeOwn<UrlHandle>().release()));
  Own<UrlAttrValue> url_value;
  ASSERT_EQ(UrlAttrValue::Create(u"x.png", &url_value), STATUS_OK);
  set(13, ATTR_URL_TEXT, reinterpret_cast<uintptr_t>(url_value.release()));
  set(14, ATTR_OBJECT, reinterpret_cast<uintptr_t>(new CountedObject(&deleted)));
  set(15, ATTR_EVENT_BINDING, reinterpret_cast<uintptr_t>(new CountedObject(&deleted)));
  // The list is cast to its ListHead base before it becomes an integer, as the stored address must
  // be that of the type it will be read back as.
  Own<TextPieceList> chunks = MakeOwn<TextPieceList>();
  ASSERT_EQ(chunks->Append(u"abc", 3, true), STATUS_OK);
  ASSERT_EQ(chunks->Append(u"de", 2, false), STATUS_OK);
  set(16, ATTR_ITEM_LIST, reinterpret_cast<uintptr_t>(static_cast<ListHead*>(chunks.release())));
  set(17, ATTR_NUMBER_LIST, reinterpret_cast<uintptr_t>(IntListValue::Create(4).release()));
  set(18, ATTR_PARAM_LIST, reinterpret_cast<uintptr_t>(ParamList::Create(1).release()));
  unlisted.SetElement(node);
  set(19, ATTR_INLINE_LOAD, reinterpret_cast<uintptr_t>(&unlisted));
  auto* listed = new InlineLoadRecord();
  listed->SetElement(node);
  // Membership of a list is what sets this record apart from the one above: a listed record is
  // deleted with the node, and its destruction takes it off the list.
  listed->AppendTo(&loads);
  set(20, ATTR_INLINE_LOAD, reinterpret_cast<uintptr_t>(listed));
  Own<QualifiedNameValue> name;
  XmlPrefixedName source;
  source.SetLocal(u"widget");
  ASSERT_EQ(QualifiedNameValue::Create(source, &name), STATUS_OK);
  set(ATTR_PRIVATE_ELEMENT_NAME, ATTR_VALUE_OBJECT,
      reinterpret_cast<uintptr_t>(static_cast<AttrValueObject*>(name.release())));
  set(21, ATTR_NUMBER, 0x1234);  // not a pointer: nothing to free
  EXPECT_GT(Used(), MarkupNode::NODE_CHARGE);

  MarkupNode::DeleteSubtree(node);
  // One deletion comes from the ATTR_OBJECT slot and one from the ATTR_EVENT_BINDING slot.
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(unlisted.Element(), nullptr);
  EXPECT_TRUE(loads.IsEmpty());  // the listed record was deleted
  ExpectAllReturned();           // and the leak check covers the rest
}

// The declaration is kept as a private value object on the node, so GetDoctypeInfo has nothing to
// return until that attribute is set.
TEST_F(MarkupNodeTest, DoctypeNodeAnswersItsDeclaration) {
  XmlDeclInfo source;
  ASSERT_EQ(source.SetDoctype(u"html", u"-//W3C//DTD XHTML 1.0 Strict//EN", nullptr, nullptr),
            STATUS_OK);
  Own<DoctypeInfoValue> value;
  ASSERT_EQ(DoctypeInfoValue::Create(source, &value), STATUS_OK);
  MarkupNode* node = MarkupNode::Create();
  ASSERT_NE(node, nullptr);
  node->SetType(NODE_TYPE_DOCTYPE);
  node->SetNamespaceIndex(XML_NS_INDEX_HTML);
  EXPECT_EQ(node->GetDoctypeInfo(), nullptr);
  ASSERT_EQ(node->SetAttribute(
                ATTR_PRIVATE_DOCTYPE_INFO, ATTR_VALUE_OBJECT,
                reinterpret_cast<uintptr_t>(static_cast<AttrValueObject*>(value.release())), true,
                ATTR_GROUP_MARKUP, true, false, false, true, false),
            0);
  const XmlDeclInfo* info = node->GetDoctypeInfo();
  ASSERT_NE(info, nullptr);
  // The node answers from its own copy, so the source can change or go away afterwards. A missing
  // system identifier stays null rather than becoming an empty string.
  EXPECT_NE(info, &source);
  EXPECT_EQ(std::u16string(info->Name()), u"html");
  EXPECT_EQ(std::u16string(info->PublicId()), u"-//W3C//DTD XHTML 1.0 Strict//EN");
  EXPECT_EQ(info->SystemId(), nullptr);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

// Counts the calls a destroyed element makes upward.
struct CountingHooks : ElementReleaseHooks {
  void DeletePluginObject(MarkupNode*) override { ++plugins; }
  void ForgetPointerTarget(MarkupNode*) override { ++targets; }
  int plugins = 0;
  int targets = 0;
};

struct CountedContext : SvgElementContext {
  explicit CountedContext(int* deleted) : deleted(deleted) {}
  ~CountedContext() override { ++*deleted; }
  int* deleted;
};

// The tree has six nodes: a root, an SVG rectangle, a div and three divs inside it. Deletion must
// reach all of them and report to the hooks on the way.
TEST_F(MarkupNodeTest, DeletingASubtreeFreesEveryNode) {
  CountingHooks hooks;
  module_.SetReleaseHooks(&hooks);
  int contexts = 0;
  MarkupNode* root = MarkupNode::Create();
  ASSERT_NE(root, nullptr);
  MarkupNode* svg = Element(SVG_ELEMENT_RECT, XML_NS_INDEX_SVG);
  // The node takes ownership of the context, which the count of one after deletion confirms.
  svg->SetSvgContext(new CountedContext(&contexts));
  EXPECT_NE(svg->GetSvgContext(), nullptr);
  svg->AppendTo(root);
  MarkupNode* div = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  div->AppendTo(root);
  Own<TextPieceList> forms_list = MakeOwn<TextPieceList>();
  ASSERT_EQ(forms_list->Append(u"x", 1, true), STATUS_OK);
  // The forms' list is emptied and deleted even when its slot does not own it.
  ASSERT_GE(
      div->SetAttribute(ATTR_PRIVATE_SOURCE_TEXTS, ATTR_ITEM_LIST,
                        reinterpret_cast<uintptr_t>(static_cast<ListHead*>(forms_list.release())),
                        false, ATTR_GROUP_FORMS, true, false, false, true, false),
      0);
  for (int i = 0; i < 3; ++i) Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML)->AppendTo(div);
  // One attribute still costs two slots, because the array starts with a pair.
  EXPECT_EQ(Used(), 6 * MarkupNode::NODE_CHARGE + 2 * MarkupNode::SLOT_CHARGE + 30);
  MarkupNode::DeleteSubtree(root);
  EXPECT_EQ(contexts, 1);
  EXPECT_EQ(hooks.plugins, 5);  // elements only
  // The root is counted here but not among the plugin calls, which makes six against five.
  EXPECT_EQ(hooks.targets, 6);
  ExpectAllReturned();
  // The hooks object is local, so the module must let go of it before the test returns.
  module_.SetReleaseHooks(nullptr);
}

// Deletion that called itself once per level could run out of stack on a chain this deep, so the
// subtree has to be walked iteratively.
TEST_F(MarkupNodeTest, DeepChainIsFreedWithoutRecursion) {
  constexpr int DEPTH = 100000;
  MarkupNode* root = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  MarkupNode* last = root;
  for (int i = 1; i < DEPTH; ++i) {
    MarkupNode* child = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
    ASSERT_NE(child, nullptr);
    child->AppendTo(last);
    last = child;
  }
  // The root itself counts as depth 1, so the last of 100000 nodes has depth 100000.
  EXPECT_EQ(last->Depth(), DEPTH);
  EXPECT_EQ(Used(), DEPTH * MarkupNode::NODE_CHARGE);
  // The count passes 65535 here, so a 16-bit counter would not hold it.
  EXPECT_EQ(RefCount(XML_NS_INDEX_HTML), counts_before_[XML_NS_INDEX_HTML] + DEPTH);
  MarkupNode::DeleteSubtree(root);
  ExpectAllReturned();
}

// Records what it takes back.
struct RecordingPool : PresentationArrayPool {
  // Only notes the pointer and count and frees nothing, which lets the test hand it an array from
  // the stack.
  void Release(void* entries, int32_t count) override {
    released = entries;
    released_count = count;
  }
  void* released = nullptr;
  int32_t released_count = 0;
};

// A presentation array comes from the heap or from a pool, and the flag given to SetPresentation
// decides how it is released. Dropping affects pooled arrays; freeing also releases a heap array
// and its charge.
TEST_F(MarkupNodeTest, PresentationArraysGoBackWhereTheyCameFrom) {
  RecordingPool pool;
  module_.SetPresentationPool(&pool);
  MarkupNode* node = Element(HTML_ELEMENT_DIV, XML_NS_INDEX_HTML);
  void* heap = MarkupNode::CreateHeapPresentation(5);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(Used(), MarkupNode::NODE_CHARGE + 5 * MarkupNode::PRESENTATION_ENTRY_BYTES);
  node->SetPresentation(heap, 5, false);
  EXPECT_EQ(node->PresentationCount(), 5);
  node->DropPresentationProperties();  // a heap array stays
  EXPECT_EQ(node->GetPresentation(), heap);
  node->FreePresentationProperties();
  EXPECT_EQ(node->GetPresentation(), nullptr);
  EXPECT_EQ(node->PresentationCount(), 0);
  EXPECT_EQ(Used(), MarkupNode::NODE_CHARGE);
  EXPECT_EQ(pool.released, nullptr);

  int64_t pooled_entries[3] = {};
  node->SetPresentation(pooled_entries, 3, true);
  // A second, unrelated state bit is set so that the check below can show that dropping clears the
  // pooled bit alone.
  node->SetState(MarkupNode::STATE_STYLE_COMPUTED, true);
  node->DropPresentationProperties();  // a pooled array goes back
  EXPECT_EQ(pool.released, pooled_entries);
  EXPECT_EQ(pool.released_count, 3);
  EXPECT_EQ(node->GetPresentation(), nullptr);
  EXPECT_FALSE(node->HasState(MarkupNode::STATE_POOLED_PRESENTATION));
  EXPECT_TRUE(node->HasState(MarkupNode::STATE_STYLE_COMPUTED));  // other bits kept

  EXPECT_EQ(MarkupNode::CreateHeapPresentation(0), nullptr);
  // Zero and 128 entries are both refused with null, so callers must check the result even when
  // memory is plentiful.
  EXPECT_EQ(MarkupNode::CreateHeapPresentation(128), nullptr);
  module_.SetPresentationPool(nullptr);
  MarkupNode::DeleteSubtree(node);
  ExpectAllReturned();
}

}  // namespace
