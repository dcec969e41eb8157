// Relatively positioned inline boxes enter their stacking context's
// z-order list before their inline layout: at z 0, or at their z-index
// when they head a context of their own, and not again when a pass
// resumes inside them.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/box_records.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/inline/line_container_double.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

class RelativeInlineTest : public LayoutFixture {
 protected:
  void TearDown() override {
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) delete *it;
    LayoutFixture::TearDown();
  }
  template <class Kind>
  Kind* Box(ComputedStyle* style, CascadeNode* node) {
    MarkupNode* element = Element(HTML_ELEMENT_SPAN, div_);
    auto* box = new (std::nothrow) Kind(element, MakeOwn<InlineContent>());
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    node->SetElement(element);
    style->Reset(nullptr, nullptr, false);
    style->CaptureFontMetrics(&line_.view);
    style->lineHeight = ComputedStyle::LINE_HEIGHT_NORMAL;
    style->position = CSS_KW_RELATIVE;
    cascade_.styles[node] = style;
    return box;
  }

  CascadeDouble cascade_;
  RecordingLineContainer line_;
  ZOrderList list_;
  MarkupNode* div_ = Element(HTML_ELEMENT_DIV);
  std::vector<LayoutNode*> boxes_;
};

TEST_F(RelativeInlineTest, EntriesJoinTheListAtTheirZValue) {
  cascade_.stacking = &list_;
  ComputedStyle plain_style, stacking_style;
  CascadeNode plain_node, stacking_node;
  auto* plain = Box<RelativeInlineBox>(&plain_style, &plain_node);
  auto* stacking = Box<RelativeStackingInlineBox>(&stacking_style, &stacking_node);
  stacking_style.zIndex = -2;
  plain_style.zIndex = 7;  // No context of its own: the z-index is not its place.
  EXPECT_EQ(plain->Layout(&plain_node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  EXPECT_EQ(stacking->Layout(&stacking_node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  EXPECT_EQ(plain->GetListEntry()->GetZ(), 0);
  EXPECT_EQ(stacking->GetListEntry()->GetZ(), -2);
  // In z order: the negative one first.
  EXPECT_EQ(list_.Ordered()->First(), stacking->GetListEntry());
  EXPECT_EQ(list_.Ordered()->Last(), plain->GetListEntry());
  EXPECT_TRUE(list_.IsFirstNegative());
}

TEST_F(RelativeInlineTest, APassResumingInsideOrWithoutAListLeavesTheEntryAlone) {
  ComputedStyle style;
  CascadeNode node;
  auto* box = Box<RelativeStackingInlineBox>(&style, &node);
  style.zIndex = 3;
  EXPECT_EQ(box->Layout(&node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  EXPECT_FALSE(box->GetListEntry()->IsLinked());
  cascade_.stacking = &list_;
  MarkupNode* inside = Element(HTML_ELEMENT_B, box->GetElement());
  (void)box->Layout(&node, nullptr, inside, 0);
  EXPECT_FALSE(box->GetListEntry()->IsLinked());
}

}  // namespace
}  // namespace layout_test
