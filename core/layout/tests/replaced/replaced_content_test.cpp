// The replaced layer over a box side: the style read into the used size,
// the answers of a layout that found the same or a new size, the object
// asked only when CSS leaves the size open, a failing object, the size
// word's saturation, the widths reported to the box, the child walk from
// the first child, and the visits of a traversal.
#include <gtest/gtest.h>

#include "core/base/memory/own.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/tests/replaced/replaced_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

// Drives a replaced content through layout without a real box: ReplacedSide hands out the style
// and element, and IntrinsicDouble supplies the object's own size and counts how often it is
// asked. A test sets fields on the two doubles, calls Layout() and reads the resulting size back
// from the content. Content and side last for one test body, so a second Layout() starts from the
// size and flags the first one left. Several tests build on that carry-over, so their steps cannot
// be reordered freely.
class ReplacedContentTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    content_ = MakeOwn<IntrinsicDouble>();
    ASSERT_NE(content_, nullptr);
    content_->SetBoxSide(&side_);
    side_.element = Element(HTML_ELEMENT_IMG);
    context_.document = &document_;
  }
  void TearDown() override {
    // The content was given a pointer to side_. Releasing it here, while the members still exist
    // and before the base fixture is torn down, means its destructor never meets a box side that
    // is gone.
    content_.reset();
    LayoutFixture::TearDown();
  }
  int32_t Layout() { return content_->Layout(nullptr, &context_); }

  ReplacedSide side_;
  Own<IntrinsicDouble> content_;
  PageDocumentDouble document_;
  LayoutContext context_{nullptr};
};

// CONTENT_STOP answers a size that differs from the stored one, CONTENT_UNCHANGED a repeat. With
// 400 x 100 intrinsic, a width of 200 gives 200 * 100 / 400 = 50, and the later width of 100 gives
// 25.
TEST_F(ReplacedContentTest, AWidthFromStyleScalesTheImageAndRelayoutReportsTheSameSize) {
  content_->width = 400;
  content_->height = 100;
  side_.style.width = 200;
  EXPECT_EQ(Layout(), CONTENT_STOP);
  EXPECT_EQ(content_->GetWidth(), 200);
  EXPECT_EQ(content_->GetHeight(), 50);
  EXPECT_TRUE(content_->WasLaidOut());
  EXPECT_EQ(Layout(), CONTENT_UNCHANGED);
  side_.style.width = 100;
  EXPECT_EQ(Layout(), CONTENT_STOP);
  EXPECT_EQ(content_->GetHeight(), 25);
}

TEST_F(ReplacedContentTest, StyleExtrasMinMaxAndBoxSizingReachTheBorderBox) {
  content_->width = 400;
  content_->height = 100;
  side_.style.boxSizing = CSS_KW_BORDER_BOX;
  side_.style.width = 100;
  // Horizontal padding of 20 comes out of the 100 px border box before the ratio is applied: 80 /
  // 4 = 20 high, then 20 of vertical padding makes 40.
  side_.style.paddingLeft = side_.style.paddingRight = 10;
  side_.style.paddingTop = side_.style.paddingBottom = 10;
  (void)Layout();
  EXPECT_EQ(content_->GetWidth(), 100);
  EXPECT_EQ(content_->GetHeight(), 40);  // 80 x 20 inside

  // The style object carries over from the first half, so box-sizing, width and padding are all
  // put back; otherwise they would mix into the limits checked next.
  side_.style.boxSizing = CSS_KW_CONTENT_BOX;
  side_.style.width = ComputedStyle::AUTO_16;
  side_.style.paddingLeft = side_.style.paddingRight = 0;
  side_.style.paddingTop = side_.style.paddingBottom = 0;
  // The limits contradict each other on purpose. The minimum wins, so the 400 px image shrinks
  // only to 300, and its height follows at 300 / 4 = 75.
  side_.style.minWidth = 300;
  side_.style.maxWidth = 100;
  (void)Layout();
  EXPECT_EQ(content_->GetWidth(), 300);
  EXPECT_EQ(content_->GetHeight(), 75);
}

TEST_F(ReplacedContentTest, BothSizesFromStyleSkipTheObjectAndAPercentageHeightNeedsItsBlock) {
  side_.style.width = 120;
  side_.style.height = 60;
  (void)Layout();
  // The double still has a size of 0 x 0 here, so asking it could not have produced 120 x 60. The
  // size counts as known all the same.
  EXPECT_EQ(content_->asked, 0);
  EXPECT_TRUE(content_->IsSizeKnown());
  EXPECT_EQ(content_->GetWidth(), 120);
  EXPECT_EQ(content_->GetHeight(), 60);

  // A percentage height of a block without a height is auto.
  content_->width = 40;
  content_->height = 30;
  side_.style.width = ComputedStyle::AUTO_16;
  // Negative style sizes are percentages, so this is 50 %. The side answers no height ancestor
  // while containing_height is INT32_MIN, which leaves the percentage nothing to resolve against.
  side_.style.height = -50;
  (void)Layout();
  EXPECT_EQ(content_->asked, 1);
  EXPECT_EQ(content_->GetHeight(), 30);
  // The height was used as auto, yet the content still remembers that the style gave a percentage.
  EXPECT_TRUE(content_->IsHeightPercentage());
  // Now 50 % of 200 gives a height of 100, and the width follows the 40 x 30 ratio: 100 * 40 / 30
  // = 133.3, cut to 133.
  side_.containing_height = 200;
  (void)Layout();
  EXPECT_EQ(content_->GetHeight(), 100);
  EXPECT_EQ(content_->GetWidth(), 133);
}

TEST_F(ReplacedContentTest, AFailingObjectEndsLayoutAndKeepsTheSize) {
  content_->width = 40;
  content_->height = 30;
  (void)Layout();
  content_->status = STATUS_NO_MEMORY;
  // The double writes its sizes out before it returns the failure, so the 90 does reach the
  // caller. The old width of 40 shows that the answer is dropped when the status is an error.
  content_->width = 90;
  EXPECT_EQ(Layout(), STATUS_NO_MEMORY.Value());
  EXPECT_EQ(content_->GetWidth(), 40);
  EXPECT_EQ(content_->GetHeight(), 30);
}

TEST_F(ReplacedContentTest, TheSizeWordSaturatesAndKeepsItsBits) {
  content_->SetFlag(true);
  content_->SetHeightFlag(true);
  // The height is clamped to 32767, the largest signed 16-bit value, and must not spill into the
  // width or the flags kept beside it.
  EXPECT_EQ(content_->SetBorderBoxSize(nullptr, &context_, 50, 40000), CONTENT_STOP);
  EXPECT_EQ(content_->GetHeight(), 32767);
  EXPECT_EQ(content_->GetWidth(), 50);
  EXPECT_TRUE(content_->IsHeightPercentage());
  EXPECT_TRUE(content_->WasLaidOut());
  // The comparison is made with the clamped value, so asking for exactly 32767 after 40000 is no
  // change.
  EXPECT_EQ(content_->SetBorderBoxSize(nullptr, &context_, 50, 32767), CONTENT_UNCHANGED);

  // A height past the field from the object itself.
  content_->SetFlag(false);
  content_->width = 10;
  // Clamping the height does not scale the width down with it: 10 stays 10 although the ratio is
  // lost.
  content_->height = 50000;
  (void)Layout();
  EXPECT_EQ(content_->GetHeight(), 32767);
  EXPECT_EQ(content_->GetWidth(), 10);
}

TEST_F(ReplacedContentTest, AltTextShowsOnlyForDefiniteSizesAboveTenByTen) {
  // This has to be an ASSERT: without the attribute, the second half could pass merely because
  // there is no text to show.
  ASSERT_GE(side_.element->SetAttribute(HTML_ATTRIBUTE_ALT, ATTR_STRING,
                                        reinterpret_cast<uintptr_t>(u"logo"), false,
                                        XML_NS_INDEX_HTML, false, false, false, true, false),
            0);
  side_.style.width = 40;
  side_.style.height = 40;
  (void)Layout();
  EXPECT_TRUE(content_->ShowsAltText());
  side_.style.width = 8;
  side_.style.height = 8;
  (void)Layout();
  EXPECT_FALSE(content_->ShowsAltText());
}

TEST_F(ReplacedContentTest, FinishingReportsNarrowMinimumMinimumMaximumAndWidth) {
  content_->width = 400;
  content_->height = 100;
  // 50 % of the 600 px viewport width gives the 300 reported as width. The minimum falls to 1
  // because a percentage may shrink, while the maximum stays at the image's own 400.
  side_.style.width = -50;
  (void)Layout();
  EXPECT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  ASSERT_EQ(side_.reported.size(), 1u);
  EXPECT_EQ(side_.reported[0].minimum, 1);
  EXPECT_EQ(side_.reported[0].maximum, 400);
  EXPECT_EQ(side_.reported[0].width, 300);
  // Normal mode reads "RM4", whose "ifs" 2 with "imw" 0 takes nothing of it.
  EXPECT_EQ(side_.reported[0].narrow_minimum, 1);
}

TEST_F(ReplacedContentTest, ChildrenAreLaidOutFromTheFirstWhenResumedAtTheElement) {
  MarkupNode* child = Element(HTML_ELEMENT_SPAN, side_.element);
  (void)content_->LayoutChildren(nullptr, &context_, side_.element, 7);
  (void)content_->LayoutChildren(nullptr, &context_, child, 7);
  ASSERT_EQ(side_.reflow_starts.size(), 2u);
  // Resuming at the content's own element means starting over: the start becomes null and the
  // position 7 is replaced by CONTENT_FROM_START. A child passes through with its position
  // untouched.
  EXPECT_EQ(side_.reflow_starts[0], nullptr);
  EXPECT_EQ(side_.reflow_positions[0], CONTENT_FROM_START);
  EXPECT_EQ(side_.reflow_starts[1], child);
  EXPECT_EQ(side_.reflow_positions[1], 7);
}

TEST_F(ReplacedContentTest, TraversalsVisitVisibleElementsWhereTheLineHoldsThem) {
  // The size is set directly, so this test needs no Layout() and no intrinsic answer.
  content_->SetSize(30, 20);
  ReplacedVisits visits(&document_);
  content_->Traverse(&visits, nullptr);
  ReplacedLinePlace place;
  place.offset = 5;
  place.line_width = 100;
  place.baseline = 40;
  place.margin_bottom = 3;
  content_->TraverseOnLine(&visits, nullptr, nullptr, place);
  place.right_to_left = true;
  content_->TraverseOnLine(&visits, nullptr, nullptr, place);
  ASSERT_EQ(visits.visits.size(), 3u);
  EXPECT_EQ(visits.visits[0].x, 0);
  EXPECT_EQ(visits.visits[1].x, 5);
  // The box sits above the baseline by its height and bottom margin, 40 - 20 - 3 = 17.
  EXPECT_EQ(visits.visits[1].y, 40 - 20 - 3);
  // Right to left, the offset counts from the line's right end, 100 - 30 - 5 = 65.
  EXPECT_EQ(visits.visits[2].x, 100 - 30 - 5);
  EXPECT_EQ(visits.ends, 3);
  // Each visit has to undo its translation. A leftover would shift whatever is traversed next,
  // including the later visits here.
  EXPECT_EQ(visits.x, 0);
  EXPECT_EQ(visits.y, 0);

  side_.style.visibility = CSS_KW_HIDDEN;
  content_->Traverse(&visits, nullptr);
  content_->TraverseOnLine(&visits, nullptr, nullptr, place);
  place.wants_invisible = true;
  content_->TraverseOnLine(&visits, nullptr, nullptr, place);
  place.stopped = true;
  content_->TraverseOnLine(&visits, nullptr, nullptr, place);
  // Of the four hidden traversals only the one with wants_invisible adds a visit to the earlier
  // three; stopped suppresses it again even though wants_invisible is still set.
  EXPECT_EQ(visits.visits.size(), 4u);
}

TEST_F(ReplacedContentTest, ConstantAnswersOfTheFamily) {
  Own<FrameContent> frame = MakeOwn<FrameContent>();
  Own<TextAreaContent> area = MakeOwn<TextAreaContent>();
  Own<ImageContent> image = MakeOwn<ImageContent>();
  Own<PluginContent> plugin = MakeOwn<PluginContent>();
  ASSERT_TRUE(frame && area && image && plugin);
  EXPECT_TRUE(frame->AllowsZeroSize());
  EXPECT_TRUE(frame->IsInlineFrame());
  EXPECT_TRUE(area->AllowsZeroSize());
  EXPECT_TRUE(area->IsFormControl());
  EXPECT_FALSE(area->ShrinksPaddingInNarrowMode());
  EXPECT_FALSE(image->AllowsZeroSize());
  EXPECT_FALSE(image->KeepsIntrinsicRatio());  // not before its size is known
  EXPECT_TRUE(image->ShrinksPaddingInNarrowMode());
  EXPECT_TRUE(plugin->IsEmbeddedObject());
  EXPECT_TRUE(content_->IsAtomic());
  content_->SetReflowPending(true);
  EXPECT_TRUE(content_->IsReflowPending());
  content_->SetReflowPending(false);
  EXPECT_FALSE(content_->IsReflowPending());
}

}  // namespace
}  // namespace layout_test
