// What the layout paint walk asks of the document view beyond box
// backgrounds.
#include <gtest/gtest.h>

#include "core/display/tests/view_paint_fixture.h"

namespace {

class ViewTraversalTest : public ViewPaintTest {};

TEST_F(ViewTraversalTest, AFixedAreaIsKeptOnTheScreenWhereItWasPainted) {
  view_.SetViewPosition(0, 30);
  view_.SetTranslation(5, 40);
  // With the position at 30 and the translation at 5, 40, the first area lands at 1+5, 2+40-30 =
  // 6, 12 and the second at 25, 12. Their union runs from x 6 to 29 and from y 12 to 18, hence 23
  // by 6.
  view_.RegisterFixedArea(PixelRect{1, 2, 10, 6});
  view_.RegisterFixedArea(PixelRect{20, 2, 4, 4});
  ASSERT_EQ(view_.GetFixedContentArea().held, 1);
  const PixelRect& area = view_.GetFixedContentArea().rect;
  // Translation added, scroll position taken off, both areas joined.
  EXPECT_EQ(area.x, 6);
  EXPECT_EQ(area.y, 12);
  EXPECT_EQ(area.width, 23);
  EXPECT_EQ(area.height, 6);
}

TEST_F(ViewTraversalTest, LeavingAnElementFlushesItsQueuedBackgrounds) {
  class ElementDeferral : public RecordingDeferral {
   public:
    bool HasPending() const override { return true; }
    void FlushElement(MarkupNode* element) override {
      flushed = element;
      ++count;
    }
    MarkupNode* flushed = nullptr;
    int count = 0;
  } deferral;
  view_.SetBackgroundDeferral(&deferral);
  auto* element = reinterpret_cast<MarkupNode*>(&deferral);  // only compared
  view_.FlushElementBackgrounds(element);
  EXPECT_EQ(deferral.flushed, element);
  EXPECT_EQ(deferral.count, 1);
  // The deferral is a local and view_ outlives it, so the pointer is taken back here. A flush with
  // no deferral set is a no-op.
  view_.SetBackgroundDeferral(nullptr);
  view_.FlushElementBackgrounds(element);
  EXPECT_EQ(deferral.count, 1);
}

}  // namespace
