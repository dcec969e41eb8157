// The container's lines as inline boxes ask for them.
#include <gtest/gtest.h>

#include <memory>

#include "core/layout/lines/container_line_adapter.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

class LineAdapterTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    content_ = MakeOwn<ContainerContent>();
    content_->SetBoxSide(&side_);
    side_.container = content_.get();
    side_.box_width = 100;
    side_.quirks = true;
    ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
  }
  void TearDown() override {
    content_.reset();
    LayoutFixture::TearDown();
  }
  static InlineBoxPlacement Box(int32_t width, int32_t margin) {
    InlineBoxPlacement box;
    box.width = width;
    box.margin_left = margin;
    box.margin_right = margin;
    box.ascent = 8;
    box.descent = 2;
    return box;
  }

  ScriptedBoxSide side_;
  Own<ContainerContent> content_;
  LayoutContext context_{nullptr};
};

// The space before a box stays on the line with it: a box that fits only
// without that space goes on the next line.
TEST_F(LineAdapterTest, TheSpaceBeforeABoxCountsAgainstTheRoom) {
  struct Case {
    int32_t space;
    int32_t second;
    int32_t answer;
  } cases[] = {
      {5, 45, INLINE_BOX_PLACED},
      {5, 46, INLINE_BOX_LINE_FULL},
      {0, 50, INLINE_BOX_PLACED},
  };
  for (const Case& c : cases) {
    // A fresh line each time.
    ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
    ContainerLineAdapter line(content_.get(), &context_, nullptr);
    ASSERT_EQ(line.AddInlineBox(nullptr, Box(50, 0)), INLINE_BOX_PLACED);
    content_->AddShrinkable(c.space);
    EXPECT_EQ(line.AddInlineBox(nullptr, Box(c.second, 0)), c.answer) << c.space << " " << c.second;
  }
}

TEST_F(LineAdapterTest, BoxesGoOnTheLineUntilItIsFull) {
  ContainerLineAdapter line(content_.get(), &context_, nullptr);
  EXPECT_FALSE(line.LineHasContent());
  EXPECT_EQ(line.AddInlineBox(nullptr, Box(40, 5)), INLINE_BOX_PLACED);
  int32_t position = 0;
  ASSERT_TRUE(line.GetLinePosition(nullptr, &context_, &position));
  EXPECT_EQ(position, 50);
  EXPECT_TRUE(line.LineHasContent());
  EXPECT_EQ(line.AddInlineBox(nullptr, Box(50, 0)), INLINE_BOX_PLACED);
  EXPECT_EQ(line.GetLineContentWidth(), 100);
  // No room left: the box layer breaks the line and places it again.
  EXPECT_EQ(line.AddInlineBox(nullptr, Box(1, 0)), INLINE_BOX_LINE_FULL);
  ASSERT_TRUE(line.BreakLine(&context_, nullptr));
  EXPECT_FALSE(line.LineHasContent());
  // A box wider than an empty line still stands on it.
  EXPECT_EQ(line.AddInlineBox(nullptr, Box(300, 0)), INLINE_BOX_PLACED);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  EXPECT_EQ(
      DescribeItems(content_.get()),
      (std::vector<std::string>{"line 0,0 w=100/100 h=10 b=8", "line 0,10 w=300/100 h=10 b=8"}))
      << "each line is as high as the boxes standing on its baseline";
  LineItem* first = static_cast<LineItem*>(content_->Items().First());
  // A soft end does not end the paragraph.
  EXPECT_FALSE(first->EndsParagraph());
}

TEST_F(LineAdapterTest, EdgesCountAsWidthThatCannotWrap) {
  side_.table_cell = true;
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  ContainerLineAdapter line(content_.get(), &context_, nullptr);
  ASSERT_TRUE(line.AddUnbreakableWidth(nullptr, 12, 0, 0, 0));
  int32_t position = 0;
  ASSERT_TRUE(line.GetLinePosition(nullptr, &context_, &position));
  EXPECT_EQ(position, 12) << "what follows an edge starts after it";
  ASSERT_EQ(
      content_->AddWord(nullptr, &context_, 30, 30, 10, 2, 0, 0, 0, 0, 0, nullptr, false, false),
      CONTENT_DONE);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  ASSERT_TRUE(content_->GetNarrowWidths(0, &narrow, &minimum, &maximum));
  EXPECT_EQ(narrow, 30);
  EXPECT_EQ(minimum, 42);
  EXPECT_EQ(maximum, 42);
}

TEST_F(LineAdapterTest, WithoutALayoutNothingIsPlaced) {
  EXPECT_EQ(content_->PrepareRelativeChild(&context_), CONTENT_DONE);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  // Without a reflow state no line is open: the answer is the stop.
  EXPECT_EQ(content_->FlushLine(&context_, true, false), CONTENT_STOP);
  EXPECT_EQ(content_->FlushPendingRun(nullptr, &context_, nullptr, false), CONTENT_STOP);
  EXPECT_EQ(content_->PrepareRelativeChild(&context_), CONTENT_STOP);
  ContainerLineAdapter line(content_.get(), &context_, nullptr);
  EXPECT_EQ(line.AddInlineBox(nullptr, Box(10, 0)), -1);
  // An edge whose element closes after its lines ended has nowhere to go
  // and is no failure.
  EXPECT_TRUE(line.AddUnbreakableWidth(nullptr, 10, 0, 0, 0));
  EXPECT_FALSE(line.BreakLine(&context_, nullptr));
  EXPECT_EQ(line.LayOutChildren(nullptr, &context_, nullptr, 0), LAYOUT_ABORT);
}

}  // namespace
}  // namespace layout_test
