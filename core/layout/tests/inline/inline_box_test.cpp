// Inline boxes in a line: vertical-align offsets, the extents a box
// computes and passes up its inline ancestors, relative offsets and
// justification shares.
#include <gtest/gtest.h>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/inline/inline_layout_record.h"
#include "core/layout/inline/inline_line_record.h"
#include "core/layout/inline/inline_metrics.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/testing/fixed_style_document_view.h"

namespace layout_test {
namespace {

struct AlignCase {
  const char* name;
  int16_t keyword;
  int16_t length;
  int32_t above;
  int32_t below;
  int16_t expected;
};

TEST(VerticalAlignOffsetTest, EveryKeywordAndLength) {
  // Parent font: ascent 9, descent 3, internal leading 2.
  const AlignCase cases[] = {
      {"baseline", CSS_KW_BASELINE, 0, 12, 4, 0},
      {"top", CSS_KW_TOP, 0, 12, 4, 0},
      {"bottom", CSS_KW_BOTTOM, 0, 12, 4, 0},
      {"length raises", 0, 5, 12, 4, -5},
      {"negative length lowers", 0, -7, 12, 4, 7},
      {"sub lowers by half the parent ascent", CSS_KW_SUB, 0, 12, 4, 4},
      {"super raises by as much", CSS_KW_SUPER, 0, 12, 4, -4},
      {"text-top", CSS_KW_TEXT_TOP, 0, 12, 4, 3},
      {"middle", CSS_KW_MIDDLE, 0, 12, 4, 1},
      {"middle truncates toward zero", CSS_KW_MIDDLE, 0, -3, 0, -4},
      {"text-bottom", CSS_KW_TEXT_BOTTOM, 0, 12, 4, 1},
      {"unknown keyword", CSS_KW_CENTER, 0, 12, 4, 0},
  };
  for (const AlignCase& c : cases) {
    ComputedStyle style;
    style.verticalAlign = c.keyword;
    style.verticalAlignLength = c.length;
    style.parentFontAscent = 9;
    style.parentFontDescent = 3;
    style.parentFontInternalLeading = 2;
    EXPECT_EQ(VerticalAlignOffset(&style, c.above, c.below), c.expected) << c.name;
  }
}

TEST(RelativeOffsetOfTest, DirectionDecidesBetweenLeftAndRight) {
  struct Case {
    int16_t direction;
    int16_t left, right;
    int32_t top, bottom;
    int32_t dx, dy;
  };
  const int16_t A16 = ComputedStyle::AUTO_16;
  const int32_t A32 = ComputedStyle::AUTO_32;
  const Case cases[] = {
      {CSS_KW_LTR, 5, 7, 3, 9, 5, 3},         {CSS_KW_LTR, A16, 7, A32, 9, -7, -9},
      {CSS_KW_RTL, 5, 7, A32, A32, -7, 0},    {CSS_KW_RTL, 5, A16, 2, A32, 5, 2},
      {CSS_KW_LTR, A16, A16, A32, A32, 0, 0},
  };
  for (const Case& c : cases) {
    ComputedStyle style;
    style.direction = c.direction;
    style.left = c.left;
    style.right = c.right;
    style.top = c.top;
    style.bottom = c.bottom;
    int32_t dx = 99, dy = 99;
    RelativeOffsetOf(&style, &dx, &dy);
    EXPECT_EQ(dx, c.dx);
    EXPECT_EQ(dy, c.dy);
  }
}

TEST(JustificationShareTest, SharesOverALineAddUpToItsExtraSpace) {
  // A line of 8 points (7 gaps) with 20 px spread over boxes of 1, 3, 0, 2
  // and 1 points.
  const int32_t points[] = {1, 3, 0, 2, 1};
  for (int32_t extra : {20, 7, 1, 0, 2000000000}) {
    int32_t index = 1;
    int64_t sum = 0;
    for (int32_t n : points) {
      const int32_t share = JustificationShare(extra, index, n, 8);
      EXPECT_GE(share, 0);
      sum += share;
      index += n;
    }
    EXPECT_EQ(sum, extra);
  }
  EXPECT_EQ(JustificationShare(20, 1, 0, 8), 0);
  // No gap to divide by.
  EXPECT_EQ(JustificationShare(20, 1, 1, 1), 0);
  EXPECT_EQ(JustificationShare(20, 1, 1, 0), 0);
}

class InlineBoxTest : public LayoutFixture {
 protected:
  void TearDown() override {
    for (auto it = boxes_.rbegin(); it != boxes_.rend(); ++it) delete *it;
    LayoutFixture::TearDown();
  }
  template <class Box>
  Box* Link(MarkupNode* element, Own<BoxContent> content) {
    Box* box = new (std::nothrow) Box(element, std::move(content));
    element->SetLayoutBox(box);
    boxes_.push_back(box);
    return box;
  }
  InlineBox* Span(MarkupNode* element) {
    return Link<InlineBox>(element, MakeOwn<InlineContent>());
  }
  // A style with the view's font: ascent 10, descent 3.
  void FontStyle(ComputedStyle* style, int32_t line_height_px) {
    style->CaptureFontMetrics(&view_);
    style->lineHeight = line_height_px * 1000;
    style->verticalAlign = CSS_KW_BASELINE;
    style->parentFontAscent = 10;
    style->parentFontDescent = 3;
  }

  FixedStyleDocumentView view_;
  std::vector<LayoutNode*> boxes_;
};

TEST_F(InlineBoxTest, PlainContentTakesLineHeightFontAndEdges) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV);
  MarkupNode* span = Element(HTML_ELEMENT_SPAN, div);
  InlineBox* box = Span(span);
  InlineLayoutRecord* record = box->GetLayoutRecord(nullptr);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->ascent, InlineLayoutRecord::NOT_COMPUTED);
  EXPECT_EQ(box->GetElement(), span);
  ComputedStyle style;
  FontStyle(&style, 20);
  style.borderTopWidth = 2;
  style.paddingTop = 1;
  style.borderBottomWidth = 0;
  style.paddingBottom = 4;
  box->ComputeVerticalMetrics(record, &style, &view_, -1);
  // Half leading (20 - 13) / 2 = 3 above the font ascent.
  EXPECT_EQ(record->height, 20);
  EXPECT_EQ(record->ascent, 13);
  EXPECT_EQ(record->descent, 7);
  EXPECT_EQ(record->top_extra, 13);
  EXPECT_EQ(record->bottom_extra, 7);
  EXPECT_EQ(record->shift, 0);
  EXPECT_EQ(record->line_aligned, 0);
}

TEST_F(InlineBoxTest, NestedSubShiftsAgainstTheParentAndGrowsItsExtras) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV);
  MarkupNode* outer = Element(HTML_ELEMENT_SPAN, div);
  MarkupNode* inner = Element(HTML_ELEMENT_SPAN, outer);
  InlineBox* outer_box = Span(outer);
  InlineBox* inner_box = Span(inner);
  ComputedStyle outer_style, inner_style;
  FontStyle(&outer_style, 13);
  FontStyle(&inner_style, 13);
  outer_style.verticalAlign = CSS_KW_SUPER;
  inner_style.verticalAlign = CSS_KW_SUB;
  InlineLayoutRecord* outer_record = outer_box->GetLayoutRecord(nullptr);
  InlineLayoutRecord* inner_record = inner_box->GetLayoutRecord(nullptr);
  outer_box->ComputeVerticalMetrics(outer_record, &outer_style, &view_, -1);
  EXPECT_EQ(outer_record->shift, -5);
  EXPECT_EQ(outer_record->ascent, 15);
  EXPECT_EQ(outer_record->top_extra, 10);
  inner_box->ComputeVerticalMetrics(inner_record, &inner_style, &view_, -1);
  // Sub lowers by 5 from a parent raised by 5: back on the line's
  // baseline. The parent's shift comes off the ascent and top extra and
  // onto the descent and bottom extra.
  EXPECT_EQ(inner_record->shift, 0);
  EXPECT_EQ(inner_record->ascent, 5 + 5);
  EXPECT_EQ(inner_record->descent, 8 - 5);
  EXPECT_EQ(inner_record->top_extra, 10 + 5);
  EXPECT_EQ(inner_record->bottom_extra, 3 - 5);
  // The parent takes the child's extras less its own shift: the top extra
  // grows (15 + 5), the bottom one does not (-2 - 5), and a parent that is
  // not line-aligned keeps its ascent and descent.
  EXPECT_EQ(outer_record->top_extra, 20);
  EXPECT_EQ(outer_record->bottom_extra, 3);
  EXPECT_EQ(outer_record->ascent, 15);
  EXPECT_EQ(outer_record->descent, -2);
}

TEST_F(InlineBoxTest, TopAlignedBoxLeavesItsParentAlone) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV);
  MarkupNode* outer = Element(HTML_ELEMENT_SPAN, div);
  MarkupNode* inner = Element(HTML_ELEMENT_SPAN, outer);
  InlineBox* outer_box = Span(outer);
  InlineBox* inner_box = Span(inner);
  ComputedStyle outer_style, inner_style;
  FontStyle(&outer_style, 13);
  FontStyle(&inner_style, 60);
  inner_style.verticalAlign = CSS_KW_TOP;
  inner_style.paddingBottom = 30;
  InlineLayoutRecord* outer_record = outer_box->GetLayoutRecord(nullptr);
  outer_box->ComputeVerticalMetrics(outer_record, &outer_style, &view_, -1);
  InlineLayoutRecord* inner_record = inner_box->GetLayoutRecord(nullptr);
  inner_box->ComputeVerticalMetrics(inner_record, &inner_style, &view_, -1);
  EXPECT_EQ(inner_record->line_aligned, 1);
  EXPECT_EQ(inner_record->top_or_bottom, 1);
  EXPECT_EQ(inner_record->shift, 0);
  // Its own 60 px line box (ascent 33 + 10) is not the parent's.
  EXPECT_EQ(inner_record->ascent, 33);
  EXPECT_EQ(outer_record->ascent, 10);
  EXPECT_EQ(outer_record->descent, 3);
  EXPECT_EQ(outer_record->line_aligned, 0);
  // The padding below still widens the parent's bottom extra.
  EXPECT_EQ(outer_record->top_extra, 10);
  EXPECT_EQ(outer_record->bottom_extra, 33);
}

TEST_F(InlineBoxTest, LineAlignedAncestorGrowsWithItsChildrenAndPassesItOn) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV);
  MarkupNode* outer = Element(HTML_ELEMENT_SPAN, div);
  MarkupNode* inner = Element(HTML_ELEMENT_SPAN, outer);
  InlineBox* outer_box = Span(outer);
  InlineBox* inner_box = Span(inner);
  ComputedStyle outer_style, inner_style;
  FontStyle(&outer_style, 13);
  FontStyle(&inner_style, 33);
  outer_style.verticalAlign = CSS_KW_BOTTOM;
  InlineLayoutRecord* outer_record = outer_box->GetLayoutRecord(nullptr);
  outer_box->ComputeVerticalMetrics(outer_record, &outer_style, &view_, -1);
  InlineLayoutRecord* inner_record = inner_box->GetLayoutRecord(nullptr);
  inner_box->ComputeVerticalMetrics(inner_record, &inner_style, &view_, -1);
  // The child inherits the line alignment; its 33 px line box (ascent 20,
  // descent 13) widens the aligned parent.
  EXPECT_EQ(inner_record->line_aligned, 1);
  EXPECT_EQ(outer_record->ascent, 20);
  EXPECT_EQ(outer_record->descent, 13);
  outer_box->ResetInlineExtents();
  EXPECT_EQ(outer_record->ascent, 0);
  EXPECT_EQ(outer_record->height, 0);
}

TEST_F(InlineBoxTest, AtomicInlineWithoutBaselineSitsOnItsBottomMargin) {
  MarkupNode* div = Element(HTML_ELEMENT_DIV);
  MarkupNode* img = Element(HTML_ELEMENT_IMG, div);
  InlineBox* box = Link<InlineBox>(img, MakeOwn<ImageContent>());
  ASSERT_TRUE(box->IsReplaced());
  ComputedStyle style;
  FontStyle(&style, 13);
  style.marginTop = 2;
  style.marginBottom = 3;
  InlineLayoutRecord* record = box->GetLayoutRecord(nullptr);
  box->ComputeVerticalMetrics(record, &style, &view_, -1);
  const int32_t height = box->GetContent()->GetHeight() + 5;
  EXPECT_EQ(record->height, height);
  EXPECT_EQ(record->ascent, height);
  EXPECT_EQ(record->descent, 0);
  EXPECT_EQ(record->bottom_extra, -3);
  // With a baseline the part below it counts.
  box->ComputeVerticalMetrics(record, &style, &view_, 0);
  EXPECT_EQ(record->ascent, 2);
  EXPECT_EQ(record->descent, height - 2);
}

}  // namespace
}  // namespace layout_test
