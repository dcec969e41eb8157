/*
 * Checks the integer rectangle operations and the list that keeps rectangles apart from one
 * another. The rectangle tests run tables of cases, with emphasis on empty operands, touching
 * edges and coordinates near INT32_MAX. The list tests build a RectList through Push or
 * AddWithoutOverlap, then compare its items in order, since later steps such as MergeVertical
 * depend on position as well as content. List calls that allocate answer 1 on success and 0 when
 * memory runs out, and the last test checks what the list still holds after such a failure.
 */
#include "core/port/rect_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Compares the raw fields, so two empty rectangles with different fields count as different. The
// tables rely on this to tell {4, 4, 0, 6} from {0, 0, 0, 0}.
bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

MATCHER_P4(IsRect, x, y, width, height, "") { return Same(arg, PixelRect{x, y, width, height}); }

// Copies the items so that gmock can match a whole list at once. For an empty list both ends are
// the same pointer, which gives an empty vector even when Items() is null.
std::vector<PixelRect> ItemsOf(const RectList& list) {
  return std::vector<PixelRect>(list.Items(), list.Items() + list.Count());
}

TEST(PixelRectTest, OverlapNeedsASharedPixel) {
  // In the last case a ends at INT32_MAX + 9 and b at INT32_MAX, so they share the single column
  // INT32_MAX - 1. A right edge added up in 32 bits would overflow and lose that overlap.
  struct Case {
    PixelRect a, b;
    bool overlaps;
    PixelRect common;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {0, 0, 0, 0}},  // touching edges
      {{0, 0, 10, 10}, {0, 10, 5, 5}, false, {0, 0, 0, 0}},
      {{0, 0, 10, 10}, {9, 9, 5, 5}, true, {9, 9, 1, 1}},
      {{0, 0, 10, 10}, {2, 2, 0, 5}, false, {0, 0, 0, 0}},  // empty b
      {{-5, -5, 10, 10}, {0, 0, 10, 10}, true, {0, 0, 5, 5}},
      {{INT32_MAX - 1, 0, 10, 10},
       {INT32_MAX - 5, 0, 5, 5},
       true,
       {INT32_MAX - 1, 0, 1, 5}},  // right edge past 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelRect::Intersects(c.a, c.b), c.overlaps);
    EXPECT_EQ(PixelRect::Intersects(c.b, c.a), c.overlaps);
    // Starts with nonzero fields so that a call which leaves the output untouched on "no overlap"
    // is caught; zeros have to be written.
    PixelRect out{7, 7, 7, 7};
    PixelRect::Intersection(&out, c.a, c.b);
    EXPECT_TRUE(Same(out, c.common))
        << out.x << "," << out.y << "," << out.width << "," << out.height;
  }
}

TEST(PixelRectTest, IntersectWithKeepsAnEmptyTargetAndEmptiesOnAnEmptyOther) {
  // For the rectangles that lie apart, the left edge is max(0, 20) = 20 and the right edge min(10,
  // 25) = 10, giving width -10. Intersection would write zeros there; this in-place form keeps the
  // raw difference. An empty b is tested before an empty a, which is why two empty inputs give
  // zeros.
  struct Case {
    PixelRect a, b, out;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
      {{0, 0, 10, 10}, {2, 3, 0, 5}, {0, 0, 0, 0}},      // empty b clears a
      {{4, 4, 0, 6}, {0, 0, 10, 10}, {4, 4, 0, 6}},      // empty a stays
      {{4, 4, -3, 6}, {2, 3, -1, 5}, {0, 0, 0, 0}},      // both empty: b decides
      {{0, 0, 10, 10}, {20, 2, 5, 5}, {20, 2, -10, 5}},  // apart: a negative width is kept
      {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},    // touching edges share no pixel
      {{INT32_MAX - 1, 0, 10, 10}, {INT32_MAX - 5, 0, 5, 5}, {INT32_MAX - 1, 0, 1, 5}},
  };
  for (const Case& c : cases) {
    PixelRect a = c.a;
    PixelRect::IntersectWith(&a, c.b);
    EXPECT_TRUE(Same(a, c.out)) << a.x << "," << a.y << "," << a.width << "," << a.height;
    // Holds only if IsEmpty treats negative sizes like zero, as the kept width of -10 must count
    // as empty.
    EXPECT_EQ(PixelRect::Intersects(c.a, c.b), !a.IsEmpty());
  }
}

TEST(PixelRectTest, UnionIgnoresAnEmptyRectangleWherever_it_lies) {
  PixelRect out;
  PixelRect::Union(&out, PixelRect{-100, 500, 0, 3}, PixelRect{1, 2, 3, 4});
  EXPECT_THAT(out, IsRect(1, 2, 3, 4));
  PixelRect::Union(&out, PixelRect{1, 2, 3, 4}, PixelRect{900, 900, 5, -1});
  EXPECT_THAT(out, IsRect(1, 2, 3, 4));
  // The edges are left 0, top -3, right 7 and bottom 2, hence 7 by 5.
  PixelRect::Union(&out, PixelRect{0, 0, 2, 2}, PixelRect{5, -3, 2, 2});
  EXPECT_THAT(out, IsRect(0, -3, 7, 5));
}

TEST(PixelRectTest, ContainsPointExcludesRightAndBottomEdges) {
  // Covers columns 2 to 5 and rows 3 to 7; 2 + 4 = 6 and 3 + 5 = 8 are already outside.
  PixelRect r{2, 3, 4, 5};
  EXPECT_TRUE(PixelRect::ContainsPoint(r, 2, 3));
  EXPECT_TRUE(PixelRect::ContainsPoint(r, 5, 7));
  EXPECT_FALSE(PixelRect::ContainsPoint(r, 6, 7));
  EXPECT_FALSE(PixelRect::ContainsPoint(r, 5, 8));
  EXPECT_FALSE(PixelRect::ContainsPoint(r, 1, 3));
}

TEST(PixelRectTest, SubtractIfSingleKeepsOnlyOnePieceResults) {
  // Answer 1 means that a now holds the whole difference as one rectangle, which includes the
  // untouched a when b misses it. Answer 0 leaves a as it was, both for several pieces and for
  // none, so a caller cannot take 0 to mean "nothing left".
  struct Case {
    PixelRect b;
    int32_t answer;
    PixelRect after;
  } cases[] = {
      {{0, 0, 10, 4}, 1, {0, 4, 10, 6}},      // top cut: bottom piece left
      {{0, 6, 10, 4}, 1, {0, 0, 10, 6}},      // bottom cut
      {{0, 0, 3, 10}, 1, {3, 0, 7, 10}},      // left cut: right piece
      {{7, -2, 5, 20}, 1, {0, 0, 7, 10}},     // right cut: left piece
      {{2, 2, 4, 4}, 0, {0, 0, 10, 10}},      // four pieces
      {{0, 0, 4, 4}, 0, {0, 0, 10, 10}},      // two pieces
      {{-5, -5, 20, 20}, 0, {0, 0, 10, 10}},  // nothing left
      {{20, 20, 5, 5}, 1, {0, 0, 10, 10}},    // no overlap
  };
  for (const Case& c : cases) {
    PixelRect a{0, 0, 10, 10};
    EXPECT_EQ(PixelRect::SubtractIfSingle(&a, c.b), c.answer);
    EXPECT_TRUE(Same(a, c.after)) << a.x << "," << a.y << "," << a.width << "," << a.height;
  }
}

TEST(RectListTest, CapacityGrowsToOneThenByFour) {
  RectList list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 13; ++i) {
    ASSERT_EQ(list.Push(i, 0, 1, 1), 1);
    // Records the capacity only when it changes, so the vector lists the growth steps: pushes 1,
    // 2, 6 and 10 reallocate.
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 5, 9, 13}));
  EXPECT_EQ(list.Count(), 13);
  EXPECT_THAT(list[12], IsRect(12, 0, 1, 1));
  // False drops the items but keeps the buffer for reuse; true frees the buffer as well.
  list.Clear(false);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Capacity(), 13);
  list.Clear(true);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Items(), nullptr);
}

TEST(RectListTest, RemoveOffsetSwapAndSetSingle) {
  RectList list;
  ASSERT_EQ(list.Push(0, 0, 1, 1), 1);
  ASSERT_EQ(list.Push(1, 0, 1, 1), 1);
  ASSERT_EQ(list.Push(2, 0, 1, 1), 1);
  // The later items move down and keep their order, so the item at x = 1 is first and ends at 1 +
  // 10 = 11.
  list.RemoveAt(0);
  list.Offset(10, -5);
  EXPECT_THAT(ItemsOf(list), testing::ElementsAre(IsRect(11, -5, 1, 1), IsRect(12, -5, 1, 1)));
  RectList other;
  list.Swap(other);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(other.Count(), 2);
  ASSERT_EQ(other.SetSingle(4, 4, 2, 2), 1);
  EXPECT_THAT(ItemsOf(other), testing::ElementsAre(IsRect(4, 4, 2, 2)));
  // The buffer grown by three pushes is replaced by one of exactly one item, not merely reused.
  EXPECT_EQ(other.Capacity(), 1);
}

TEST(RectListTest, AddDifferenceGivesBandsAndSidePiecesInOrder) {
  RectList list;
  // The hole covers columns 2 to 5 and rows 3 to 7. The full-width band above comes first, then
  // the left and right pieces beside the hole, then the band below.
  ASSERT_EQ(list.AddDifference(PixelRect{0, 0, 10, 10}, PixelRect{2, 3, 4, 5}), 1);
  EXPECT_THAT(ItemsOf(list), testing::ElementsAre(IsRect(0, 0, 10, 3), IsRect(0, 3, 2, 5),
                                                  IsRect(6, 3, 4, 5), IsRect(0, 8, 10, 2)));
}

TEST(RectListTest, AddWithoutOverlapAddsOnlyTheUncoveredParts) {
  RectList list;
  ASSERT_EQ(list.Push(5, 5, 10, 10), 1);
  // The existing item is never cut. The new rectangle loses its shared 5 by 5 corner, and the
  // remaining 75 pixels are appended as a band and a side piece.
  ASSERT_EQ(list.AddWithoutOverlap(0, 0, 10, 10), 1);
  EXPECT_THAT(ItemsOf(list),
              testing::ElementsAre(IsRect(5, 5, 10, 10), IsRect(0, 0, 10, 5), IsRect(0, 5, 5, 5)));
  ASSERT_EQ(list.AddWithoutOverlap(6, 6, 3, 3), 1);  // inside an item
  EXPECT_EQ(list.Count(), 3);
  // Crossing two items: the pieces split again on the second one.
  ASSERT_EQ(list.AddWithoutOverlap(-2, 2, 20, 2), 1);
  int64_t area = 0;
  for (const PixelRect& r : ItemsOf(list)) area += int64_t{r.width} * r.height;
  // Before this call the items held 100 + 50 + 25 = 175 pixels. The sum equals the covered area
  // only if no pixel is counted twice, so the pairwise check below is needed too.
  EXPECT_EQ(area, 175 + (2 + 8) * 2);  // columns -2, -1 and 10 to 17 of rows 2 and 3
  for (int i = 0; i < list.Count(); ++i) {
    for (int j = i + 1; j < list.Count(); ++j)
      EXPECT_FALSE(PixelRect::Intersects(list[i], list[j]));
  }
}

TEST(RectListTest, MergeVerticalJoinsExactStacksOnly) {
  RectList list;
  ASSERT_EQ(list.Push(0, 5, 10, 5), 1);
  ASSERT_EQ(list.Push(0, 0, 10, 5), 1);
  ASSERT_EQ(list.Push(1, 10, 10, 5), 1);  // other x
  ASSERT_EQ(list.Push(0, 11, 10, 5), 1);  // a gap
  // The first item starts at row 5, where the second one ends, so they join although the upper one
  // was pushed later. The result takes the first item's place.
  list.MergeVertical();
  EXPECT_THAT(ItemsOf(list), testing::ElementsAre(IsRect(0, 0, 10, 10), IsRect(1, 10, 10, 5),
                                                  IsRect(0, 11, 10, 5)));
}

TEST(RectListTest, OutOfMemoryKeepsTheItems) {
  SweepAllocationFailures([] {
    RectList list;
    for (int i = 0; i < 7; ++i) {
      int32_t before = list.Count();
      // Seven pushes allocate at the first, second and sixth, so a failure can strike with 0, 1 or
      // 5 items stored.
      if (!list.Push(i, i, 1, 1)) {
        EXPECT_EQ(list.Count(), before);
        for (int k = 0; k < before; ++k) EXPECT_THAT(list[k], IsRect(k, k, 1, 1));
        return;
      }
    }
  });
  SweepAllocationFailures([] {
    RectList list;
    if (!list.Push(5, 5, 10, 10)) return;
    // A failure may come after some pieces have been added, so the count is checked only on
    // success. That items never overlap must hold either way.
    int32_t answer = list.AddWithoutOverlap(0, 0, 10, 10);
    if (answer) {
      EXPECT_EQ(list.Count(), 3);
    }
    for (int i = 0; i < list.Count(); ++i) {
      for (int j = i + 1; j < list.Count(); ++j)
        EXPECT_FALSE(PixelRect::Intersects(list[i], list[j]));
    }
  });
}

}  // namespace
