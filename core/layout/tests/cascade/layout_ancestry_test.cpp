// Layout ancestry: a run-in belongs to the block after it, elements without
// a box (display none) hand over to their parent, and table parts find
// their row group through the elements that hold their boxes.
#include "core/layout/cascade/layout_ancestry.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/testing/layout_node_double.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// A box that holds its children's boxes, a row group or not.
struct HolderBox : LayoutNodeDouble {
  using LayoutNodeDouble::LayoutNodeDouble;
  bool HoldsContent(int32_t) const noexcept override { return true; }
  bool IsTableRowGroup() const noexcept override { return row_group; }
  bool row_group = false;
};

class LayoutAncestryTest : public LayoutFixture {
 protected:
  void TearDown() override {
    for (LayoutNode* box : boxes_) delete box;
    boxes_.clear();
    LayoutFixture::TearDown();
  }
  template <class Box, class Content>
  MarkupNode* WithBox(MarkupNode* element) {
    Keep(element, new (std::nothrow) Box(element, MakeOwn<Content>()));
    return element;
  }
  MarkupNode* Block(MarkupNode* parent) {
    return WithBox<BlockBox, BlockContent>(Element(HTML_ELEMENT_DIV, parent));
  }
  MarkupNode* RunIn(MarkupNode* parent) {
    return WithBox<RunInBox, InlineContent>(Element(HTML_ELEMENT_SPAN, parent));
  }
  MarkupNode* Inline(MarkupNode* parent) {
    return WithBox<InlineBox, InlineContent>(Element(HTML_ELEMENT_SPAN, parent));
  }
  HolderBox* Holder(MarkupNode* element, bool row_group) {
    auto* box = new (std::nothrow) HolderBox(element);
    Keep(element, box);
    box->row_group = row_group;
    return box;
  }
  void Keep(MarkupNode* element, LayoutNode* box) {
    ASSERT_NE(box, nullptr);
    element->SetLayoutBox(box);
    boxes_.push_back(box);
  }

  std::vector<LayoutNode*> boxes_;
};

TEST_F(LayoutAncestryTest, ARunInBelongsToTheBlockThatFollowsIt) {
  MarkupNode* body = Block(nullptr);
  MarkupNode* run_in = RunIn(body);
  MarkupNode* hidden = Element(HTML_ELEMENT_DIV, body);  // display none: no box
  MarkupNode* span = Inline(body);
  MarkupNode* block = Block(body);
  MarkupNode* inside = Inline(block);

  EXPECT_EQ(FindNextBlockSibling(run_in), block);
  EXPECT_EQ(GetLayoutParentElement(run_in), block);
  EXPECT_TRUE(IsLayoutAncestor(block, run_in));
  EXPECT_TRUE(IsLayoutAncestor(body, run_in));
  EXPECT_TRUE(IsLayoutAncestor(run_in, run_in));
  EXPECT_FALSE(IsLayoutAncestor(run_in, block));
  EXPECT_FALSE(IsLayoutAncestor(inside, block));
  EXPECT_TRUE(IsLayoutAncestor(body, inside));

  // Elements that are not run-ins have their tree parent, with or without
  // a box.
  EXPECT_EQ(GetLayoutParentElement(hidden), body);
  EXPECT_EQ(GetLayoutParentElement(span), body);
  EXPECT_FALSE(IsLayoutAncestor(block, span));
  EXPECT_EQ(GetLayoutParentElement(body), nullptr);
}

TEST_F(LayoutAncestryTest, ARunInWithNoBlockAfterItHasNoLayoutParent) {
  MarkupNode* body = Block(nullptr);
  Block(body);
  MarkupNode* run_in = RunIn(body);
  Inline(body);
  Element(HTML_ELEMENT_DIV, body);

  EXPECT_EQ(FindNextBlockSibling(run_in), nullptr);
  EXPECT_EQ(GetLayoutParentElement(run_in), nullptr);
  EXPECT_FALSE(IsLayoutAncestor(body, run_in));
}

TEST_F(LayoutAncestryTest, ARunInInsideARunInChainEndsAtTheRoot) {
  // Two run-ins in a row both run into the block; the walk from the inner
  // element climbs through both.
  MarkupNode* body = Block(nullptr);
  MarkupNode* first = RunIn(body);
  MarkupNode* second = RunIn(body);
  MarkupNode* block = Block(body);
  MarkupNode* word = Inline(first);

  EXPECT_EQ(GetLayoutParentElement(first), block);
  EXPECT_EQ(GetLayoutParentElement(second), block);
  EXPECT_TRUE(IsLayoutAncestor(block, word));
  EXPECT_TRUE(IsLayoutAncestor(body, word));
  EXPECT_FALSE(IsLayoutAncestor(second, word));
}

TEST_F(LayoutAncestryTest, RowGroupsAreFoundThroughTheContainingElements) {
  MarkupNode* table = Element(HTML_ELEMENT_TABLE);
  MarkupNode* tbody = Element(HTML_ELEMENT_TBODY, table);
  MarkupNode* between = Element(HTML_ELEMENT_DIV, tbody);  // no box
  MarkupNode* tr = Element(HTML_ELEMENT_TR, between);
  MarkupNode* td = Element(HTML_ELEMENT_TD, tr);
  MarkupNode* text = Element(HTML_ELEMENT_SPAN, td);
  Holder(table, false);
  HolderBox* group = Holder(tbody, true);
  Holder(tr, false);
  Holder(td, false);

  EXPECT_EQ(FindRowGroupBox(text), group);
  EXPECT_EQ(FindRowGroupBox(td), group);
  EXPECT_EQ(FindRowGroupBox(tr), group);
  EXPECT_EQ(FindRowGroupBox(tbody), nullptr);
  EXPECT_EQ(FindRowGroupBox(table), nullptr);

  // A row group that lost its box (display none) is passed over.
  tbody->SetLayoutBox(nullptr);
  EXPECT_EQ(FindRowGroupBox(td), nullptr);
  tbody->SetLayoutBox(group);
}

}  // namespace
}  // namespace layout_test
