// Overflow bounds: how content beyond a box grows them, how they shrink,
// and the rectangle they give back, limitless edges included.
#include <gtest/gtest.h>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/tests/reflow/reflow_fixture.h"

namespace layout_test {
namespace {

// Each extend case starts from empty bounds, grows them by one rectangle around a 100 by 50 box
// and reads them back as a rectangle, so both directions are held against the same row. Further
// tests shrink preset bounds, then join and compare plain rectangles. The last one runs the same
// arithmetic through a real BlockBox, which keeps its bounds from one call to the next until they
// are cleared.
constexpr uint32_t NO_LIMIT = OverflowBounds::UNLIMITED;

// rect and back list x, width, y, height, while bounds says how far content sticks out past the
// left, right, top and bottom edges. In the first row the right edge is -10 + 130 = 120, 20 past
// the box; going back, the width is 10 + 100 + 20 = 130.
struct ExtendCase {
  const char* name;
  BoxRect rect;
  bool grows;
  OverflowBounds bounds;
  BoxRect back;
};

// A box 100 wide and 50 high.
const ExtendCase EXTEND_CASES[] = {
    {"reaching out on every side", {-10, 130, -5, 70}, true, {10, 20, 5, 15}, {-10, 130, -5, 70}},
    {"inside the box", {10, 20, 10, 20}, false, {0, 0, 0, 0}, {0, 100, 0, 50}},
    {"without a width limit",
     {0, BoxRect::UNLIMITED_WIDTH, 0, 10},
     true,
     {0, NO_LIMIT, 0, 0},
     {0, BoxRect::UNLIMITED_WIDTH, 0, 50}},
    {"without a height limit",
     {0, 10, 0, BoxRect::UNLIMITED_HEIGHT},
     true,
     {0, 0, 0, NO_LIMIT},
     {0, 100, 0, BoxRect::UNLIMITED_HEIGHT}},
    // Reaches past 16 bits stay finite; only the rectangle's 16-bit width
    // reads as limitless.
    {"far above the box", {0, 10, -100000, 10}, true, {0, 0, 100000, 0}, {0, 100, -100000, 100050}},
    {"far below the box", {0, 10, 0, 200000}, true, {0, 0, 0, 199950}, {0, 100, 0, 200000}},
    {"just past 16 bits below", {0, 10, 0, 65586}, true, {0, 0, 0, 65536}, {0, 100, 0, 65586}},
    {"far to the right",
     {30000, 40000, 0, 10},
     true,
     {0, 69900, 0, 0},
     {0, BoxRect::UNLIMITED_WIDTH, 0, 50}},
};

TEST(OverflowBoundsTest, ExtendAndBackToARectangle) {
  for (const ExtendCase& c : EXTEND_CASES) {
    SCOPED_TRACE(c.name);
    OverflowBounds bounds;
    EXPECT_EQ(bounds.Extend(c.rect, 100, 50), c.grows);
    EXPECT_EQ(bounds.left, c.bounds.left);
    EXPECT_EQ(bounds.right, c.bounds.right);
    EXPECT_EQ(bounds.top, c.bounds.top);
    EXPECT_EQ(bounds.bottom, c.bounds.bottom);
    BoxRect back;
    bounds.ToRect(&back, 100, 50);
    EXPECT_EQ(back.x, c.back.x);
    EXPECT_EQ(back.width, c.back.width);
    EXPECT_EQ(back.y, c.back.y);
    EXPECT_EQ(back.height, c.back.height);
    // The same rectangle again adds nothing.
    EXPECT_FALSE(bounds.Extend(c.rect, 100, 50));
  }
}

// A set, finite right or bottom loses dx or dy but stops at the minimum: 20 - 50 with minimum 3
// gives 3. A bound of 0 stays 0 even with minimum 9, and a negative dx widens, 20 + 5 = 25.
TEST(OverflowBoundsTest, ShrinkMovesOnlySetLimitedBoundsAndKeepsTheMinimum) {
  struct Case {
    OverflowBounds before;
    int32_t dx, dy, minimum;
    uint32_t right, bottom;
  } cases[] = {
      {{0, 20, 0, 15}, 5, 10, 0, 15, 5},           {{0, 20, 0, 15}, 50, 50, 3, 3, 3},
      {{0, 20, 0, 15}, 50, 50, 0, 0, 0},           {{0, 0, 0, NO_LIMIT}, 5, 5, 9, 0, NO_LIMIT},
      {{0, NO_LIMIT, 0, 0}, 5, 5, 9, NO_LIMIT, 0}, {{7, 20, 7, 15}, -5, 0, 0, 25, 15},
  };
  for (const Case& c : cases) {
    OverflowBounds bounds = c.before;
    bounds.Shrink(c.dx, c.dy, c.minimum);
    EXPECT_EQ(bounds.right, c.right);
    EXPECT_EQ(bounds.bottom, c.bottom);
    EXPECT_EQ(bounds.left, c.before.left);
    EXPECT_EQ(bounds.top, c.before.top);
  }
}

TEST(BoxRectTest, UnionHoldsBothAndKeepsLimitlessSides) {
  BoxRect a{0, 10, 0, 10};
  a.Union(BoxRect{-5, 10, 20, 5});
  EXPECT_EQ(a.x, -5);
  EXPECT_EQ(a.width, 15);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.height, 25);

  BoxRect limitless{0, BoxRect::UNLIMITED_WIDTH, 0, BoxRect::UNLIMITED_HEIGHT};
  // The origin moves by 20 and 30, but the limitless marker must not be added to, or it would turn
  // into an ordinary size.
  limitless.Union(BoxRect{-20, 5, -30, 5});
  EXPECT_EQ(limitless.x, -20);
  EXPECT_EQ(limitless.width, BoxRect::UNLIMITED_WIDTH);
  EXPECT_EQ(limitless.y, -30);
  EXPECT_EQ(limitless.height, BoxRect::UNLIMITED_HEIGHT);

  // Two far apart do not wrap the width.
  BoxRect wide{-32000, 10, 0, 1};
  // From -32000 to 32000 + 5000 is 69000, more than 16 bits hold, so the width turns limitless.
  wide.Union(BoxRect{32000, 5000, 0, 1});
  EXPECT_EQ(wide.width, BoxRect::UNLIMITED_WIDTH);
}

TEST(BoxRectTest, DiffersComparesEveryField) {
  const BoxRect base{1, 2, 3, 4};
  EXPECT_FALSE(base.Differs(BoxRect{1, 2, 3, 4}));
  EXPECT_TRUE(base.Differs(BoxRect{0, 2, 3, 4}));
  EXPECT_TRUE(base.Differs(BoxRect{1, 3, 3, 4}));
  EXPECT_TRUE(base.Differs(BoxRect{1, 2, 4, 4}));
  EXPECT_TRUE(base.Differs(BoxRect{1, 2, 3, 5}));
  // A difference of exactly 0x10000 vanishes when cut to 16 bits, so y and height have to be
  // compared at full width.
  EXPECT_TRUE(base.Differs(BoxRect{1, 2, 3 + 0x10000, 4}));
  EXPECT_TRUE(base.Differs(BoxRect{1, 2, 3, 4 + 0x20000}));
}

class BlockBoundsTest : public ReflowFixture {};

TEST_F(BlockBoundsTest, ABlockKeepsTheOverflowOfItsContentAroundItsOwnSize) {
  BlockBox* box = Make<BlockBox>(nullptr, 0, 0, 100, 50);
  BoxRect rect;
  box->GetBoundingRect(&rect, true);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.width, 100);
  EXPECT_EQ(rect.height, 50);

  // LayoutRect takes left, top, right and bottom edges, so 120 and 65 mean 20 and 15 beyond the
  // box. The answer is 1 when a bound grew and 0 when the rectangle already fit.
  EXPECT_EQ(box->ExtendBounds(LayoutRect{-10, -5, 120, 65}, 0), 1);
  EXPECT_EQ(box->ExtendBounds(LayoutRect{0, 0, 10, 10}, 0), 0);
  box->GetBoundingRect(&rect, true);
  EXPECT_EQ(rect.x, -10);
  EXPECT_EQ(rect.width, 130);
  EXPECT_EQ(rect.y, -5);
  EXPECT_EQ(rect.height, 70);
  box->GetBoundingRect(&rect, false);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.width, 100);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.height, 50);

  // Shrinks the kept bounds instead of emptying them: 20 - 15 = 5 and 15 - 5 = 10.
  box->ResetBounds(15, 5, 0);
  EXPECT_EQ(box->GetOverflowBounds().right, 5);
  EXPECT_EQ(box->GetOverflowBounds().bottom, 10);

  // A rectangle wider than a width field can say reaches without limit.
  EXPECT_EQ(box->ExtendBounds(LayoutRect{0, 0, 100000, 10}, 0), 1);
  box->GetBoundingRect(&rect, true);
  EXPECT_EQ(rect.width, BoxRect::UNLIMITED_WIDTH);
  box->ClearBounds();
  box->GetBoundingRect(&rect, true);
  EXPECT_EQ(rect.width, 100);
}

}  // namespace
}  // namespace layout_test
