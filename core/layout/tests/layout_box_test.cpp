// The layout box base: the tagged element-or-record field, what the
// destructor leaves behind, and what the box forwards to its content.
#include "core/layout/boxes/layout_box.h"

#include <gtest/gtest.h>

#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// Follows a layout box through its life: linked to an element, given a record and content, asked
// questions it passes on, then deleted. Ownership is checked from two sides: this counter rises as
// each record is destroyed, and the budget's Used() is compared before and after. The box owns the
// record and content handed to it, but nothing owns the box, so each test deletes its own. The
// counter outlives a single test, which is why SetUp zeroes it.
int records_freed = 0;

class CountedRecord : public LayoutRecord {
 public:
  using LayoutRecord::LayoutRecord;
  // Counting in the destructor makes replacing, releasing and deleting the box show up the same
  // way.
  ~CountedRecord() override { ++records_freed; }
};

Own<LayoutRecord> Record(CascadeNode* node = nullptr) {
  return MakeOwn<CountedRecord>(nullptr, node);
}

class LayoutBoxTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    records_freed = 0;
  }
  // A block box linked into the element, as the factory leaves it.
  BlockBox* MakeBox(MarkupNode* element, Own<BoxContent> content = nullptr) {
    // The content is moved in, so a test that wants to inspect it takes the raw pointer first.
    BlockBox* box = new (std::nothrow) BlockBox(element, std::move(content));
    element->SetLayoutBox(box);
    return box;
  }
};

TEST_F(LayoutBoxTest, TheElementIsFoundThroughTheRecordAndComesBackOnRelease) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  BlockBox* box = MakeBox(element);
  CascadeNode node;
  box->AttachLayoutRecord(Record(&node));
  ASSERT_NE(box->GetLayoutRecord(), nullptr);
  EXPECT_EQ(box->GetElement(), element);
  EXPECT_EQ(box->GetLayoutRecord()->GetElement(), element);
  EXPECT_EQ(box->GetLayoutRecord()->GetCascadeNode(), &node);
  // A second record takes the place of the first, which is freed.
  box->AttachLayoutRecord(Record());
  EXPECT_EQ(records_freed, 1);
  EXPECT_EQ(box->GetElement(), element);
  box->ReleaseLayoutRecord();
  EXPECT_EQ(records_freed, 2);
  EXPECT_EQ(box->GetLayoutRecord(), nullptr);
  EXPECT_EQ(box->GetElement(), element);
  // Releasing with no record attached does nothing, so the count stays at 2.
  box->ReleaseLayoutRecord();
  EXPECT_EQ(records_freed, 2);
  delete box;
}

TEST_F(LayoutBoxTest, DeletingABoxWithARecordClearsTheRightElementAndFreesTheRecord) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  MarkupNode* other = Element(HTML_ELEMENT_DIV);
  // A control: it carries the same mark, so clearing the mark on the wrong element would show.
  other->SetState(MarkupNode::STATE_ELEMENT_MARK, true);
  BlockBox* box = MakeBox(element);
  box->AttachLayoutRecord(Record());
  EXPECT_EQ(box->SetElementMark(true), element);
  EXPECT_TRUE(box->GetElementMark());
  // With a record attached the box reaches its element through that record, so the destructor
  // needs the element before the record is freed.
  delete box;
  EXPECT_EQ(records_freed, 1);
  EXPECT_FALSE(element->HasState(MarkupNode::STATE_ELEMENT_MARK));
  EXPECT_EQ(element->GetLayoutBox(), nullptr);
  EXPECT_TRUE(other->HasState(MarkupNode::STATE_ELEMENT_MARK));
}

TEST_F(LayoutBoxTest, AReplacedBoxLeavesTheNewLinkAlone) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  BlockBox* old_box = MakeBox(element);
  BlockBox* new_box = new (std::nothrow) BlockBox(element, nullptr);
  element->SetLayoutBox(new_box);
  // The destructor clears the element's link only if it still points at the box being deleted;
  // otherwise the element would lose new_box here.
  delete old_box;
  EXPECT_EQ(element->GetLayoutBox(), new_box);
  delete new_box;
  EXPECT_EQ(element->GetLayoutBox(), nullptr);
}

TEST_F(LayoutBoxTest, ABoxAndItsContentChargeAndRefundTheirOwnSizes) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  const int32_t before = Used();
  Own<ContentDouble> content = MakeOwn<ContentDouble>();
  // The charge is the size of the derived type, not of the content base class.
  EXPECT_EQ(Used() - before, int32_t(sizeof(ContentDouble)));
  BlockBox* box = MakeBox(element, std::move(content));
  EXPECT_EQ(Used() - before, int32_t(sizeof(ContentDouble) + sizeof(BlockBox)));
  delete box;
  EXPECT_EQ(Used(), before);
  // Destroyed without being freed, a node leaves the budget alone.
  {
    // The charge belongs to allocation, not construction. A refund made in the destructor would
    // take the budget below its starting figure here.
    BlockBox on_stack(element, nullptr);
    EXPECT_EQ(Used(), before);
  }
  EXPECT_EQ(Used(), before);
}

TEST_F(LayoutBoxTest, TheBoxForwardsToItsContentAndAnswersNothingWithoutOne) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  Own<ContentDouble> owned = MakeOwn<ContentDouble>();
  // Valid until the box is deleted, since the box owns the content from here on.
  ContentDouble* content = owned.get();
  content->width = 120;
  content->height = 40;
  BlockBox* box = MakeBox(element, std::move(owned));
  EXPECT_EQ(content->GetBox(), box);
  EXPECT_EQ(box->GetContent(), content);
  EXPECT_EQ(box->GetWidth(), 120);
  EXPECT_EQ(box->GetHeight(), 40);
  EXPECT_EQ(box->GetContainerContent(), nullptr);
  box->DropLayoutRecords();
  EXPECT_EQ(content->cleared, 1);
  delete box;

  BlockBox* empty = MakeBox(element);
  // True even though GetContent returns null just below, so HasContent is no substitute for a null
  // check.
  EXPECT_TRUE(empty->HasContent());
  EXPECT_EQ(empty->GetContent(), nullptr);
  EXPECT_EQ(empty->GetTableContent(), nullptr);
  EXPECT_EQ(empty->GetWidth(), 0);
  EXPECT_FALSE(empty->IsReplaced());
  EXPECT_EQ(empty->AddOption(element), -1);
  EXPECT_EQ(empty->GetScalePercent(), 100);
  // This box has no record either; the answer is -1, which cannot be mistaken for a border of 0.
  EXPECT_EQ(empty->GetRecordBorderRight(), -1);
  EXPECT_EQ(empty->GetRecordBorderBottom(), -1);
  empty->DropLayoutRecords();
  delete empty;
}

TEST_F(LayoutBoxTest, TheEighthFormOperationPassesTheRecordNodeAndRecordsOutOfMemory) {
  MarkupNode* element = Element(HTML_ELEMENT_SELECT);
  Own<ContentDouble> owned = MakeOwn<ContentDouble>();
  ContentDouble* content = owned.get();
  BlockBox* box = MakeBox(element, std::move(owned));
  CascadeNode node;
  box->AttachLayoutRecord(Record(&node));
  MarkupDocState state;
  PageDocumentDouble document;
  document.parse_state = &state;
  EXPECT_EQ(box->UpdateOption(&document, 3), 0);
  // The caller passes only the document and the index; the box supplies the node from its attached
  // record.
  EXPECT_EQ(content->updated_node, &node);
  EXPECT_EQ(content->updated_index, 3);
  EXPECT_FALSE(state.OutOfMemory());
  // The box does two things with this status: it flags the parse state reached through the
  // document, and still returns the status to the caller.
  content->update_answer = STATUS_NO_MEMORY.Value();
  EXPECT_EQ(box->UpdateOption(&document, 4), STATUS_NO_MEMORY.Value());
  EXPECT_TRUE(state.OutOfMemory());
  delete box;
}

TEST_F(LayoutBoxTest, ReleasedPluginContentIsOfferedForReuseOrDeleted) {
  struct Case {
    bool collecting;
    bool keeps;
    bool plugin;
    bool kept;         // the page layout state holds the content
    bool still_boxed;  // the box keeps its content
  };
  // The first three columns are the input, the last two the outcome. Plugin content released while
  // the document is collecting leaves the box: it is handed over if the document keeps it (row
  // one) and deleted if not (row two). When the document is not collecting, or the content is no
  // plugin, it stays in the box and is only deactivated (rows three and four).
  const Case cases[] = {
      {true, true, true, true, false},
      {true, false, true, false, false},
      {false, true, true, false, true},
      {true, true, false, false, true},
  };
  for (const Case& c : cases) {
    MarkupNode* element = Element(HTML_ELEMENT_EMBED);
    const int32_t before = Used();
    Own<ContentDouble> owned = MakeOwn<ContentDouble>();
    ContentDouble* content = owned.get();
    content->plugin = c.plugin;
    BlockBox* box = MakeBox(element, std::move(owned));
    PageDocumentDouble document;
    document.collecting_plugins = c.collecting;
    document.keeps_plugins = c.keeps;
    BoxContent* answer = box->ReleaseResources(&document);
    EXPECT_EQ(answer, c.kept ? content : nullptr);
    EXPECT_EQ(box->GetContent(), c.still_boxed ? content : nullptr);
    // In row two the content is already deleted and neither flag is set, so the pointer may be
    // compared but not followed; both flags guard against that.
    if (c.kept) {
      EXPECT_EQ(content->GetBox(), nullptr);
    }
    if (c.still_boxed) {
      EXPECT_EQ(content->deactivated, 1);
    }
    delete box;
    // Kept content no longer has a box to free it, so the test must.
    if (c.kept) delete answer;
    // Row two reaches this balance only because ReleaseResources itself deleted the content.
    EXPECT_EQ(Used(), before);
  }
}

}  // namespace
}  // namespace layout_test
