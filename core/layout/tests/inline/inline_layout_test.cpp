// Inline boxes laying out in a line: what they ask of the line container
// while the element is opened, its children laid out, and the element
// closed or its atomic box reserved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/inline/inline_layout_record.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/inline/line_container_double.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

using Calls = std::vector<std::string>;

class InlineLayoutTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    div_ = Element(HTML_ELEMENT_DIV);
    root_.SetElement(div_);
    Style(&div_style_);
    cascade_.styles[&root_] = &div_style_;
  }
  void TearDown() override {
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) delete *it;
    LayoutFixture::TearDown();
  }
  // Initial values with the line's font and no borders.
  void Style(ComputedStyle* style) {
    style->Reset(nullptr, nullptr, false);
    style->borderTopWidth = style->borderRightWidth = style->borderBottomWidth =
        style->borderLeftWidth = 0;
    style->CaptureFontMetrics(&line_.view);
    style->lineHeight = ComputedStyle::LINE_HEIGHT_NORMAL;
  }
  // An inline box for an element under parent, with its cascade node.
  template <class Content = InlineContent, class Kind = InlineBox>
  Kind* Box(MarkupNode* parent, CascadeNode* parent_node, ComputedStyle* style, CascadeNode** node,
            int32_t type = HTML_ELEMENT_SPAN) {
    MarkupNode* element = Element(type, parent);
    Kind* box = new (std::nothrow) Kind(element, MakeOwn<Content>());
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    *node = parent_node->PushChild(element);
    Style(style);
    cascade_.styles[*node] = style;
    return box;
  }

  CascadeDouble cascade_;
  RecordingLineContainer line_;
  CascadeNode root_;
  MarkupNode* div_ = nullptr;
  ComputedStyle div_style_;
  std::vector<LayoutNode*> boxes_;
};

TEST_F(InlineLayoutTest, PlainSpanOpensItsEdgesInTheLineAndClosesThem) {
  ComputedStyle style;
  CascadeNode* node = nullptr;
  InlineBox* box = Box(div_, &root_, &style, &node);
  style.marginLeft = 2;
  style.borderLeftWidth = 1;
  style.paddingLeft = 3;
  style.marginRight = 4;
  style.borderRightWidth = 1;
  style.paddingRight = 2;
  line_.line_position = 40;
  EXPECT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  EXPECT_EQ(box->GetLineStart(), 40);
  // The start edge carries the font's extras above and below (10 and 3).
  EXPECT_EQ(line_.calls,
            (Calls{"GetLinePosition", "AddUnbreakableWidth 6 10 3 0", "LayOutChildren open"}));
  line_.calls.clear();
  EXPECT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
  // Position: padding and border left 4, the end edge 7.
  EXPECT_EQ(line_.calls, (Calls{"AddUnbreakableWidth 7 0 0 0", "SetElementPosition 11"}));
  EXPECT_EQ(box->GetLayoutRecord(), nullptr);
  // Finishing again without a record has nothing to do.
  EXPECT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
}

TEST_F(InlineLayoutTest, NegativeMarginAndLineAlignmentShapeTheStartEdge) {
  ComputedStyle style;
  CascadeNode* node = nullptr;
  InlineBox* box = Box(div_, &root_, &style, &node);
  style.marginLeft = -5;
  style.paddingLeft = 2;
  style.verticalAlign = CSS_KW_TOP;
  ASSERT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  EXPECT_EQ(line_.calls[1], "AddUnbreakableWidth -3 0 0 5");
}

TEST_F(InlineLayoutTest, ClosingPassesThePositionToTheParentSpan) {
  ComputedStyle outer_style, inner_style;
  CascadeNode *outer_node = nullptr, *inner_node = nullptr;
  InlineBox* outer = Box(div_, &root_, &outer_style, &outer_node);
  InlineBox* inner = Box(outer->GetElement(), outer_node, &inner_style, &inner_node);
  inner_style.paddingLeft = 3;
  inner_style.marginRight = 2;
  ASSERT_EQ(outer->Layout(outer_node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  ASSERT_EQ(inner->Layout(inner_node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  ASSERT_EQ(inner->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
  // 3 of padding, 2 of margin, and the margins once more past the end.
  EXPECT_EQ(outer->GetInlineRecord()->position, 3 + 2 + 2);
}

TEST_F(InlineLayoutTest, ClosingAddsWhatWasLaidOutUpToTheEndTag) {
  ComputedStyle style, a_style, b_style, c_style;
  CascadeNode *node = nullptr, *a_node = nullptr, *b_node = nullptr, *c_node = nullptr;
  InlineBox* box = Box(div_, &root_, &style, &node);
  MarkupNode* span = box->GetElement();
  InlineBox* a = Box(span, node, &a_style, &a_node);
  MarkupNode* block = Element(HTML_ELEMENT_DIV, span);
  boxes_.push_back(new (std::nothrow) BlockBox(block, MakeOwn<BlockContent>()));
  block->SetLayoutBox(boxes_.back());
  InlineBox* b = Box(span, node, &b_style, &b_node);
  InlineBox* c = Box(span, node, &c_style, &c_node);
  static_cast<InlineContent*>(a->GetContent())->SetWidth(50);
  static_cast<InlineContent*>(b->GetContent())->SetWidth(5);
  static_cast<InlineContent*>(c->GetContent())->SetWidth(7);
  Element(HTML_ELEMENT_I, c->GetElement());
  span->SetCarriesEndTag(true);
  span->SetEndTagNode(c->GetElement());
  ASSERT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  line_.calls.clear();
  ASSERT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
  // What came before the block lies on earlier lines: only 5 + 7 count.
  EXPECT_EQ(line_.calls.back(), "SetElementPosition 12");
  // Of the inline children only those with children count; an open one
  // answers its own width.
  EXPECT_EQ(box->ChildrenWidth(), 7);
}

TEST_F(InlineLayoutTest, NowrapSpanInANormalParentAllowsABreakAfterIt) {
  struct Case {
    int16_t span, parent;
    bool allows;
  };
  for (const Case& c :
       {Case{CSS_KW_NOWRAP, CSS_KW_NORMAL, true}, Case{CSS_KW_NOWRAP, CSS_KW_NOWRAP, false},
        Case{CSS_KW_NORMAL, CSS_KW_NORMAL, false}}) {
    ComputedStyle style;
    CascadeNode* node = nullptr;
    InlineBox* box = Box(div_, &root_, &style, &node);
    style.whiteSpace = c.span;
    div_style_.whiteSpace = c.parent;
    line_.calls.clear();
    ASSERT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
    ASSERT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
    const bool allowed =
        std::find(line_.calls.begin(), line_.calls.end(), "AllowBreakAfter") != line_.calls.end();
    EXPECT_EQ(allowed, c.allows) << c.span << " in " << c.parent;
  }
}

TEST_F(InlineLayoutTest, BidiEmbeddingOpensWithTheElementAndClosesWithIt) {
  struct Case {
    int16_t bidi, direction;
    bool line_has_content;
    const char* push;
  };
  const Case cases[] = {
      {CSS_KW_EMBED, CSS_KW_RTL, true, "PushDirection 1 0"},
      {CSS_KW_BIDI_OVERRIDE, CSS_KW_RTL, true, "PushDirection 1 1"},
      {CSS_KW_EMBED, CSS_KW_LTR, true, "PushDirection 0 0"},
      {CSS_KW_EMBED, CSS_KW_LTR, false, "PushDirection 0 1"},
  };
  for (const Case& c : cases) {
    ComputedStyle style;
    CascadeNode* node = nullptr;
    InlineBox* box = Box(div_, &root_, &style, &node);
    style.unicodeBidi = c.bidi;
    style.direction = c.direction;
    line_.has_content = c.line_has_content;
    line_.calls.clear();
    ASSERT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
    EXPECT_EQ(line_.calls.front(), c.push);
    ASSERT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
    EXPECT_EQ(line_.calls.back(), "PopDirection");
  }
}

TEST_F(InlineLayoutTest, ResumingInsideLaysOutOnlyTheChildren) {
  ComputedStyle style;
  CascadeNode* node = nullptr;
  InlineBox* box = Box(div_, &root_, &style, &node);
  MarkupNode* child = Element(HTML_ELEMENT_B, box->GetElement());
  ASSERT_EQ(box->Layout(node, nullptr, child, 0), LAYOUT_CONTINUE);
  EXPECT_EQ(line_.calls, (Calls{"LayOutChildren stop 0"}));
}

TEST_F(InlineLayoutTest, WithoutALineOrWhenTheLineFailsTheBoxAborts) {
  ComputedStyle style;
  CascadeNode* node = nullptr;
  InlineBox* box = Box(div_, &root_, &style, &node);
  line_.present = false;
  EXPECT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_ABORT);
  line_.present = true;
  line_.fail_position = true;
  EXPECT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_ABORT);
  line_.fail_position = false;
  line_.fail_width = true;
  EXPECT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_ABORT);
  EXPECT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_ABORT);
}

TEST_F(InlineLayoutTest, ARecordThatCannotBeMadeAbortsAndLeavesNothingBehind) {
  ComputedStyle style;
  CascadeNode* node = nullptr;
  InlineBox* box = Box(div_, &root_, &style, &node);
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_ABORT);
  EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(box->GetLayoutRecord(), nullptr);
  EXPECT_TRUE(line_.calls.empty());
  EXPECT_EQ(box->GetElement()->GetLayoutBox(), box);
  // The next pass makes it.
  EXPECT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
}

TEST_F(InlineLayoutTest, InvalidatingGivesTheOpenPositionToContentAndParent) {
  ComputedStyle outer_style, inner_style;
  CascadeNode *outer_node = nullptr, *inner_node = nullptr;
  InlineBox* outer = Box(div_, &root_, &outer_style, &outer_node);
  InlineBox* inner = Box(outer->GetElement(), outer_node, &inner_style, &inner_node);
  inner_style.paddingLeft = 9;
  ASSERT_EQ(outer->Layout(outer_node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  ASSERT_EQ(inner->Layout(inner_node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  inner->InvalidateChanges(nullptr, 0);
  EXPECT_EQ(inner->GetContent()->GetWidth(), 9);
  EXPECT_EQ(outer->GetInlineRecord()->position, 9);
  EXPECT_EQ(inner->GetInlineRecord()->position, 0);
}

TEST_F(InlineLayoutTest, OnlyAContainerContentKeepsOverflowBounds) {
  ComputedStyle style, block_style;
  CascadeNode *node = nullptr, *block_node = nullptr;
  InlineBox* span = Box(div_, &root_, &style, &node);
  InlineBox* inline_block = Box<BlockContent>(div_, &root_, &block_style, &block_node);
  ASSERT_NE(span->GetLayoutRecord(node), nullptr);
  InlineLayoutRecord* record = inline_block->GetLayoutRecord(block_node);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(span->ExtendBounds(LayoutRect{-5, -5, 50, 50}, 0), 0);
  // The content is 0 wide and high: the rectangle reaches 5 left and above,
  // 20 right and 30 below.
  EXPECT_EQ(inline_block->ExtendBounds(LayoutRect{-5, -5, 20, 30}, 0), 1);
  EXPECT_EQ(record->overflow_left, 5);
  EXPECT_EQ(record->overflow_top, 5);
  EXPECT_EQ(record->reach_right, 20);
  EXPECT_EQ(record->reach_bottom, 30);
  EXPECT_EQ(inline_block->ExtendBounds(LayoutRect{0, 0, 10, 10}, 0), 0);
  // Unlimited width, and a reach beyond the 16-bit mark, are unlimited.
  EXPECT_EQ(inline_block->ExtendBounds(LayoutRect{0, 0, 0x7FFF, 100000}, 0), 1);
  EXPECT_EQ(record->reach_right, 0xFFFF);
  EXPECT_EQ(record->reach_bottom, 0xFFFF);
}

TEST_F(InlineLayoutTest, NarrowingModesEndTheLineAfterWideLinksAndRowsOfCells) {
  struct Case {
    int32_t mode;
    int32_t type;
    int32_t cells;
    int32_t content_width;
    bool breaks;
  };
  const Case cases[] = {
      {1, HTML_ELEMENT_A, 0, 120, true},   {2, HTML_ELEMENT_TD, 0, 120, true},
      {1, HTML_ELEMENT_TH, 0, 100, false}, {0, HTML_ELEMENT_A, 0, 120, false},
      {3, HTML_ELEMENT_A, 0, 120, false},  {1, HTML_ELEMENT_SPAN, 0, 120, false},
      {1, HTML_ELEMENT_TR, 2, 0, true},    {1, HTML_ELEMENT_TR, 1, 0, false},
  };
  PageDocumentDouble document;
  PageLayoutState* state = nullptr;
  for (const Case& c : cases) {
    ComputedStyle style;
    CascadeNode* node = nullptr;
    InlineBox* box = Box(div_, &root_, &style, &node, c.type);
    for (int32_t i = 0; i < c.cells; ++i) Element(HTML_ELEMENT_TD, box->GetElement());
    document.layout_mode = c.mode;
    LayoutContext context(state);
    context.document = &document;
    line_.line_content_width = c.content_width;
    line_.narrow_limit = 100;
    ASSERT_EQ(box->Layout(node, &context, nullptr, 0), LAYOUT_CONTINUE);
    line_.calls.clear();
    ASSERT_EQ(box->FinishLayout(&context, 0), LAYOUT_CONTINUE);
    EXPECT_EQ(line_.calls.back() == "BreakLine", c.breaks) << c.mode << " " << c.type;
  }
}

// An atomic content lays out as one piece: sized, then reserved in the
// line; a full line is broken and the box tried once more on the next.
TEST_F(InlineLayoutTest, AtomicBoxIsReservedAndRetriedOnAFullLine) {
  struct Case {
    int32_t answer;
    bool break_fails;
    int32_t expected;
    int32_t tries;
  };
  const Case cases[] = {
      {INLINE_BOX_PLACED, false, LAYOUT_CONTINUE, 1},
      // A line that refuses the box even when fresh is a failure.
      {INLINE_BOX_LINE_FULL, false, LAYOUT_ABORT, 2},
      {INLINE_BOX_LINE_FULL, true, LAYOUT_ABORT, 1},
      {0, false, LAYOUT_ABORT, 1},
  };
  for (const Case& c : cases) {
    ComputedStyle style;
    CascadeNode* node = nullptr;
    InlineBox* box = Box<ImageContent>(div_, &root_, &style, &node, HTML_ELEMENT_IMG);
    style.marginLeft = 1;
    style.marginRight = 2;
    style.marginTop = 3;
    style.marginBottom = 4;
    line_.inline_box_answer = c.answer;
    line_.fail_break = c.break_fails;
    line_.calls.clear();
    LayoutContext context(nullptr);
    EXPECT_EQ(box->Layout(node, &context, nullptr, 0), c.expected);
    // No baseline: the margin box stands on the line's baseline.
    const int32_t height = box->GetContent()->GetHeight() + 7;
    const std::string width = std::to_string(box->GetContent()->GetWidth());
    const std::string reserve = "AddInlineBox " + width + " 1 2 " + std::to_string(height) + " " +
                                std::to_string(height) + " 0";
    Calls expected;
    for (int32_t i = 0; i < c.tries; ++i) {
      expected.push_back(reserve);
      if (c.answer == INLINE_BOX_LINE_FULL) expected.push_back("BreakLine");
    }
    Calls seen;
    for (const std::string& call : line_.calls) {
      if (call.rfind("AddInlineBox", 0) == 0 || call == "BreakLine") seen.push_back(call);
    }
    EXPECT_EQ(seen, expected);
  }
}

TEST_F(InlineLayoutTest, RelativeSpanMovesTheOriginWhileItIsOpen) {
  ComputedStyle style;
  CascadeNode* node = nullptr;
  auto* box = Box<InlineContent, RelativeInlineBox>(div_, &root_, &style, &node);
  style.position = CSS_KW_RELATIVE;
  style.direction = CSS_KW_RTL;
  style.left = 4;
  style.right = 6;
  style.bottom = 9;
  box->SetMeasuredPosition(100, 50);
  line_.view_x = 10;
  line_.saved_x = 1;
  line_.saved_y = 2;
  ASSERT_EQ(box->Layout(node, nullptr, nullptr, 0), LAYOUT_CONTINUE);
  // Right wins in a right-to-left element; bottom raises.
  EXPECT_EQ(line_.calls[0], "MoveOrigin 94 41");
  EXPECT_EQ(line_.calls[1], "SetSavedTranslation 104 41");
  line_.calls.clear();
  ASSERT_EQ(box->FinishLayout(nullptr, 0), LAYOUT_CONTINUE);
  EXPECT_EQ(line_.calls.end()[-2], "MoveOrigin -94 -41");
  EXPECT_EQ(line_.calls.end()[-1], "SetSavedTranslation 1 2");
  EXPECT_EQ(line_.view_x, 10);
  EXPECT_EQ(line_.view_y, 0);
}

}  // namespace
}  // namespace layout_test
