// What a placed block tells its container and the view: its bounds at its
// place, with its content's overflow unless it clips it, and the area to
// paint again, fixed boxes at the scroll position.
#include "core/layout/reflow/block_reports.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

// One recorded AddChildBottom call, kept by value so a test can check it after the reporting
// function has returned.
struct Report {
  CascadeNode* child;
  int32_t bottom;
  BoxRect rect;
  bool is_float;
};

class SinkDouble : public ContainerReportSink {
 public:
  void AddOverflow(const BoxRect& rect) override { overflow.push_back(rect); }
  void AddChildBottom(CascadeNode* child, int32_t bottom, const BoxRect& rect,
                      bool is_float) override {
    bottoms.push_back(Report{child, bottom, rect, is_float});
  }
  std::vector<BoxRect> overflow;
  std::vector<Report> bottoms;
};

// Uses a different offset on each axis and a scroll position unlike the translation, so the
// expected rectangles show which of the two was applied.
class ViewDouble : public InvalidationTarget {
 public:
  void GetViewTranslation(int32_t* x, int32_t* y) override {
    *x = 100;
    *y = 1000;
  }
  void GetScrollPosition(int32_t* x, int32_t* y) override {
    *x = 0;
    *y = 400;
  }
  void Invalidate(const BoxRect& rect, int32_t flag) override {
    rects.push_back(rect);
    flags.push_back(flag);
  }
  std::vector<BoxRect> rects;
  std::vector<int32_t> flags;
};

void ExpectRect(const BoxRect& rect, int16_t x, uint16_t width, int32_t y, int32_t height) {
  EXPECT_EQ(rect.x, x);
  EXPECT_EQ(rect.width, width);
  EXPECT_EQ(rect.y, y);
  EXPECT_EQ(rect.height, height);
}

class BlockReportsTest : public ReflowFixture {
 protected:
  void SetUp() override {
    ReflowFixture::SetUp();
    style_.Reset(nullptr, nullptr, false);
  }
  ComputedStyle style_;
};

TEST_F(BlockReportsTest, TheContainerGetsTheBoundsAtTheBoxPlace) {
  BlockBox* box = Make<BlockBox>(nullptr, 10, 20, 100, 50);
  // The LayoutRect holds edges relative to the box, not a size: left -5 and right 120 give a width
  // of 125. At the box's place that starts at x 10 - 5 = 5, and the bottom edge 80 replaces the
  // box's own 50.
  box->ExtendBounds(LayoutRect{-5, 0, 120, 80}, 0);
  SinkDouble sink;
  ReportBoundsToContainer(box, &style_, &sink);
  ASSERT_EQ(sink.overflow.size(), 1u);
  ExpectRect(sink.overflow[0], 5, 125, 20, 80);

  ReportExtentToContainer(box, nullptr, &style_, &sink);
  ASSERT_EQ(sink.bottoms.size(), 1u);
  // The bottom is the box's own edge, 20 + 50 = 70, although the rectangle reported with it
  // reaches down to 20 + 80 = 100.
  EXPECT_EQ(sink.bottoms[0].bottom, 70);
  ExpectRect(sink.bottoms[0].rect, 5, 125, 20, 80);
  EXPECT_FALSE(sink.bottoms[0].is_float);

  // A box that clips its content reports only itself.
  style_.overflowY = CSS_KW_HIDDEN;
  ReportBoundsToContainer(box, &style_, &sink);
  // The sink still holds the first report, so this one is at index 1.
  ExpectRect(sink.overflow[1], 10, 100, 20, 50);

  FloatBox* floated = Float(nullptr, true, 0, 7, 30, 30);
  ReportExtentToContainer(floated, nullptr, &style_, &sink);
  EXPECT_TRUE(sink.bottoms[1].is_float);
  EXPECT_EQ(sink.bottoms[1].bottom, 37);
}

TEST_F(BlockReportsTest, LimitlessOverflowStaysLimitless) {
  BlockBox* box = Make<BlockBox>(nullptr, 10, 20, 100, 50);
  // A bottom edge of INT32_MAX stands for no limit and must come out as UNLIMITED_HEIGHT, not as a
  // sum with the box's y of 20. The right edge 10 lies inside the box, so the width stays 100.
  box->ExtendBounds(LayoutRect{0, 0, 10, INT32_MAX}, 0);
  SinkDouble sink;
  ReportBoundsToContainer(box, &style_, &sink);
  ExpectRect(sink.overflow[0], 10, 100, 20, BoxRect::UNLIMITED_HEIGHT);
}

TEST_F(BlockReportsTest, FarButFiniteOverflowStaysFinite) {
  BlockBox* box = Make<BlockBox>(nullptr, 10, 20, 100, 50);
  box->ExtendBounds(LayoutRect{0, -200000, 10, 10}, 0);
  // Extensions accumulate: the top stays at -200000 from the first call and the bottom becomes
  // 100050, so the height is 300050, large but still an exact number.
  box->ExtendBounds(LayoutRect{0, 0, 10, 100050}, 0);
  SinkDouble sink;
  ReportBoundsToContainer(box, &style_, &sink);
  ExpectRect(sink.overflow[0], 10, 100, 20 - 200000, 300050);
}

TEST_F(BlockReportsTest, InvalidationCoversTheOverflowInViewCoordinates) {
  ViewDouble view;
  // The installed target is a local object, so it has to be uninstalled before the test returns;
  // the assertions that can end the test early come after that.
  InvalidationTarget::Install(&view);
  BlockBox* box = Make<BlockBox>(nullptr, 10, 20, 100, 50);
  box->InvalidateArea(nullptr);
  box->ExtendBounds(LayoutRect{-5, -6, 120, 80}, 0);
  box->InvalidateArea(nullptr);
  AbsoluteBlockBox* fixed = Make<AbsoluteBlockBox>(nullptr, 3, 4, 10, 10);
  fixed->GetAbsoluteRecord()->first |= AbsolutePositionRecord::FIXED_BIT;
  fixed->InvalidateArea(nullptr);
  InvalidationTarget::Install(nullptr);
  // With no target installed this call must add nothing, which the count of three below confirms.
  box->InvalidateArea(nullptr);

  ASSERT_EQ(view.rects.size(), 3u);
  ExpectRect(view.rects[0], 110, 100, 1020, 50);
  // The translation is added to the extended bounds: 100 + 10 - 5 = 105 and 1000 + 20 - 6 = 1014,
  // with a height of 80 + 6 = 86.
  ExpectRect(view.rects[1], 105, 125, 1014, 86);
  // The fixed box takes the scroll position instead of the translation: 0 + 3 and 400 + 4.
  ExpectRect(view.rects[2], 3, 10, 404, 10);
  EXPECT_EQ(view.flags, (std::vector<int32_t>(3, InvalidationTarget::LAYOUT_CHANGE)));
}

}  // namespace
}  // namespace layout_test
