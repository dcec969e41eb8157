/*
 * Checks how the words of a rel value become one relation code, and which nodes yield a link
 * record. The table test calls the parser directly on strings. The fixture tests build small node
 * trees by hand, ask LinkRecord::CreateFor for a record and compare its relation, its node and
 * whether it counts as a style sheet. Records refer to the nodes they came from, so the tests drop
 * records before deleting nodes and check last that all memory has been returned.
 */
#include "core/doctree/document/link_records.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/xml/xml_ns_registry.h"

namespace doctree_test {
namespace {

class LinkRecordTest : public DoctreeFixture {
 protected:
  // Static texts: the slots do not own them.
  static void Set(MarkupNode* node, int32_t code, const char16_t* value) {
    // The slot keeps the bare pointer, so the value must outlive the node, as string literals do.
    // A failed ASSERT here leaves only Set, and the calling test runs on.
    ASSERT_GE(node->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(value), false, 0, false, false,
                                 false, true, false),
              0);
  }
};

// Where several words are known, their order in the text does not decide: "next stylesheet" gives
// the style sheet relation although next stands first. Unknown words are passed over, so "bogus
// prev" still gives prev.
TEST(LinkRelation, WordsAreMatchedWithoutCaseInTableOrder) {
  const struct {
    std::u16string_view rel;
    int32_t code;
  } rows[] = {
      {u"Alternate StyleSheet", LINK_REL_ALTERNATE_STYLESHEET},
      {u"stylesheet alternate", LINK_REL_ALTERNATE_STYLESHEET},
      {u"SHORTCUT ICON", LINK_REL_ICON},
      {u"Next", LINK_REL_NEXT},
      {u"next stylesheet", LINK_REL_STYLESHEET},
      {u"alternate", LINK_REL_ALTERNATE},
      {u"bogus", LINK_REL_NONE},
      {u"bogus prev", LINK_REL_PREV},
      {u"", LINK_REL_NONE},
      {u"   ", LINK_REL_NONE},
      {u"  toc  home ", LINK_REL_CONTENTS},
      // Only a space separates words.
      {u"next\tprev", LINK_REL_NONE},
      {u"begin", LINK_REL_FIRST},
      {u"find", LINK_REL_SEARCH},
      {u"made", LINK_REL_MADE},
      {u"nExT", LINK_REL_NEXT},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ParseLinkRelation(row.rel), row.code) << std::string(row.rel.begin(), row.rel.end());
  }
  // Past 4095 characters nothing counts.
  std::u16string long_rel(4095, u' ');
  EXPECT_EQ(ParseLinkRelation(long_rel + u"next"), LINK_REL_NONE);
  // 4091 spaces and four letters end exactly at 4095, so the word counts. With one more space its
  // last letter is character 4096 and the word is lost.
  EXPECT_EQ(ParseLinkRelation(std::u16string(4091, u' ') + u"next"), LINK_REL_NEXT);
  EXPECT_EQ(ParseLinkRelation(std::u16string(4092, u' ') + u"next"), LINK_REL_NONE);
}

TEST_F(LinkRecordTest, RecordsComeFromLinksWithRelAndHrefInstructionsAndLinkText) {
  {
    MarkupNode* link = Element(HTML_ELEMENT_LINK, XML_NS_INDEX_HTML);
    Own<LinkRecord> record;
    // A rel without an href gives none.
    Set(link, HTML_ATTRIBUTE_REL, u"stylesheet");
    // Finding no link is not an error: the status is OK and the record stays null, so callers must
    // test both.
    ASSERT_EQ(LinkRecord::CreateFor(link, &record), STATUS_OK);
    EXPECT_EQ(record, nullptr);
    Set(link, HTML_ATTRIBUTE_HREF, u"a.css");
    ASSERT_EQ(LinkRecord::CreateFor(link, &record), STATUS_OK);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Relation(), LINK_REL_STYLESHEET);
    EXPECT_TRUE(record->IsFor(link));
    EXPECT_TRUE(LinkRecord::IsStyleSheet(*record));
    EXPECT_EQ(record->GetMediaTypes(), 0);

    // An alternate sheet counts as a style sheet only with a title.
    MarkupNode* alternate = Element(HTML_ELEMENT_LINK, XML_NS_INDEX_HTML);
    Set(alternate, HTML_ATTRIBUTE_REL, u"alternate stylesheet");
    Set(alternate, HTML_ATTRIBUTE_HREF, u"b.css");
    Own<LinkRecord> alternate_record;
    ASSERT_EQ(LinkRecord::CreateFor(alternate, &alternate_record), STATUS_OK);
    EXPECT_EQ(alternate_record->Relation(), LINK_REL_ALTERNATE_STYLESHEET);
    EXPECT_FALSE(LinkRecord::IsStyleSheet(*alternate_record));
    Set(alternate, HTML_ATTRIBUTE_TITLE, u"Big");
    // The record was made before the title was set, yet its answer changes, so the title is looked
    // up on the element at each call and not stored in the record.
    EXPECT_TRUE(LinkRecord::IsStyleSheet(*alternate_record));

    // An xml-stylesheet instruction, with and without the alternate flag.
    MarkupNode* instruction = Element(NODE_TYPE_PROCESSING_INSTRUCTION, 0);
    Own<LinkRecord> instruction_record;
    // The instruction carries neither rel nor href; unlike a link element it gives a record
    // without them.
    ASSERT_EQ(LinkRecord::CreateFor(instruction, &instruction_record), STATUS_OK);
    EXPECT_EQ(instruction_record->Relation(), LINK_REL_STYLESHEET);
    ASSERT_GE(instruction->SetAttribute(ATTR_PRIVATE_ALTERNATE_STYLESHEET, ATTR_BOOL, 1, false, ATTR_GROUP_MARKUP,
                                        true, false, false, false, false),
              0);
    ASSERT_EQ(LinkRecord::CreateFor(instruction, &instruction_record), STATUS_OK);
    EXPECT_EQ(instruction_record->Relation(), LINK_REL_ALTERNATE_STYLESHEET);
    EXPECT_FALSE(LinkRecord::IsStyleSheet(*instruction_record));

    // Link text: the nearest a with an href and no rel takes the relation
    // its text gives; one with a rel gives none.
    MarkupNode* anchor = Element(HTML_ELEMENT_A, XML_NS_INDEX_HTML);
    Set(anchor, HTML_ATTRIBUTE_HREF, u"2.html");
    MarkupNode* bold = Element(HTML_ELEMENT_B, XML_NS_INDEX_HTML);
    bold->AppendTo(anchor);
    MarkupNode* text = MarkupNode::Create();
    ASSERT_EQ(text->InitText(u"Next", 4, false, false), STATUS_OK);
    text->AppendTo(bold);
    MarkupNode* image = Element(HTML_ELEMENT_IMG, XML_NS_INDEX_HTML);
    Set(image, HTML_ATTRIBUTE_ALT, u"previous");
    image->AppendTo(anchor);
    Own<LinkRecord> text_record;
    // The search climbs from the text through the b to the a, and the record is for the a, not for
    // the text node it started from.
    ASSERT_EQ(LinkRecord::CreateFor(text, &text_record), STATUS_OK);
    ASSERT_NE(text_record, nullptr);
    EXPECT_TRUE(text_record->IsFor(anchor));
    EXPECT_EQ(text_record->Relation(), LINK_REL_NEXT);
    // An image supplies its alt text as the link text, here "previous".
    ASSERT_EQ(LinkRecord::CreateFor(image, &text_record), STATUS_OK);
    EXPECT_EQ(text_record->Relation(), LINK_REL_PREV);
    // An a element with a rel and no href gives none either way.
    Own<LinkRecord> none;
    MarkupNode* loose = MarkupNode::Create();
    ASSERT_EQ(loose->InitText(u"next", 4, false, false), STATUS_OK);
    // This text has no parent, so there is no a to find.
    ASSERT_EQ(LinkRecord::CreateFor(loose, &none), STATUS_OK);
    EXPECT_EQ(none, nullptr);
    Set(anchor, HTML_ATTRIBUTE_REL, u"up");
    // The a now has a rel, so its text "Next" no longer gives a relation, though the same call
    // gave one before.
    ASSERT_EQ(LinkRecord::CreateFor(text, &none), STATUS_OK);
    EXPECT_EQ(none, nullptr);
    // The a element itself, now with both.
    ASSERT_EQ(LinkRecord::CreateFor(anchor, &none), STATUS_OK);
    EXPECT_EQ(none->Relation(), LINK_REL_UP);
    // Other elements give none.
    ASSERT_EQ(LinkRecord::CreateFor(bold, &text_record), STATUS_OK);
    EXPECT_EQ(text_record, nullptr);

    record.reset();
    alternate_record.reset();
    instruction_record.reset();
    none.reset();
    // The b, its text and the image go with the anchor's subtree; the loose text was never
    // attached and needs its own entry.
    for (MarkupNode* node : {link, alternate, instruction, anchor, loose}) MarkupNode::DeleteSubtree(node);
  }
  // Checked outside the block, once the record owners declared in it are gone.
  ExpectAllReturned();
}

TEST_F(LinkRecordTest, ARecordThatCannotBeMadeLeavesNone) {
  MarkupNode* link = Element(HTML_ELEMENT_LINK, XML_NS_INDEX_HTML);
  Set(link, HTML_ATTRIBUTE_REL, u"next");
  Set(link, HTML_ATTRIBUTE_HREF, u"n.html");
  // Measured after the link and its attributes exist, so each run is held only to what the record
  // itself takes.
  const int32_t used = Used();
  uint64_t runs = SweepAllocationFailures([&] {
    Own<LinkRecord> record;
    const Status made = LinkRecord::CreateFor(link, &record);
    // Either the call succeeds with a record, or it reports no memory and leaves null; a success
    // without a record would fail here, since this link has both rel and href.
    EXPECT_TRUE(made == STATUS_OK ? record != nullptr : record == nullptr && made == STATUS_NO_MEMORY);
    record.reset();
    EXPECT_EQ(Used(), used);
  });
  EXPECT_GE(runs, 1u);
  // The link is shared by all runs of the sweep, so it is deleted only after the last one.
  MarkupNode::DeleteSubtree(link);
  ExpectAllReturned();
}

}  // namespace
}  // namespace doctree_test
