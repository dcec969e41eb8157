/*
 * Checks the integer geometry under the view: joining rectangles, converting between document and
 * screen units, and testing and outlining image map areas. The conversions run on a bare
 * DocumentView whose scale stays in force until it is set again, so each case sets its percentage
 * first. Scaling to the screen drops the fraction, while scaling to the document rounds positive
 * values up. Many cases sit at the ends of the 32-bit range, where results must stop at the limit
 * and not wrap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/display/view/image_map_areas.h"
#include "core/display/view/rect_accumulator.h"

namespace {

// Compares the numbers, not the covered area, so two empty rectangles with different fields are
// not the same.
bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Scales by edges: the far edge is scaled as a position and the size is the difference.
// ScaleRectValuesToScreen scales the size by itself and can give another result.
PixelRect ToScreen(const DocumentView& view, const PixelRect& r) {
  PixelRect out;
  view.ScaleRectToScreen(&out, r.x, r.y, r.width, r.height);
  return out;
}

TEST(PixelRectJoin, ContainsAndUnionKeepTheirEdgeRules) {
  const PixelRect box{0, 0, 10, 10};
  EXPECT_TRUE(box.ContainsRect(PixelRect{2, 2, 0, 5}));  // empty but inside
  EXPECT_TRUE(box.ContainsRect(box));
  EXPECT_FALSE(box.ContainsRect(PixelRect{5, 5, 6, 1}));
  // An empty rectangle contains nothing, not even an empty one at its own corner.
  EXPECT_FALSE((PixelRect{0, 0, 0, 10}).ContainsRect(PixelRect{0, 0, 0, 0}));
  // Right edges past the 32-bit range do not wrap.
  EXPECT_FALSE(
      (PixelRect{INT32_MAX - 1, 0, 1, 1}).ContainsRect(PixelRect{INT32_MAX - 1, 0, INT32_MAX, 1}));

  PixelRect empty{3, 4, 0, -2};
  const PixelRect other_empty{7, 8, -1, 0};
  // When both are empty the result takes the argument's numbers as they are, negative size
  // included. An empty argument leaves a non-empty rectangle unchanged, as the next case shows.
  EXPECT_TRUE(Same(empty.UnionWith(other_empty), other_empty));
  PixelRect a{1, 1, 2, 2};
  EXPECT_TRUE(Same(a.UnionWith(PixelRect{50, 50, 0, 9}), PixelRect{1, 1, 2, 2}));
  EXPECT_TRUE(Same(a.UnionWith(PixelRect{-3, 2, 1, 10}), PixelRect{-3, 1, 6, 11}));

  RectAccumulator acc;
  acc.Add(PixelRect{5, 5, 0, 0});
  // Even an empty rectangle marks the accumulator as held. The next non-empty one replaces it and
  // is not stretched to reach (5, 5).
  EXPECT_EQ(acc.held, 1);
  acc.Add(PixelRect{1, 2, 3, 4});
  EXPECT_TRUE(Same(acc.rect, PixelRect{1, 2, 3, 4}));
  acc.Add(PixelRect{10, 10, 1, 1});
  EXPECT_TRUE(Same(acc.rect, PixelRect{1, 2, 10, 9}));
}

TEST(ViewScale, PercentagesReduceAndRefuseZeroOrBelow) {
  DocumentView view;
  struct Case {
    int32_t percent, got;
  } cases[] = {{150, 150}, {75, 75}, {125, 125}, {33, 33}, {20, 20}, {1000, 1000}, {100, 100}};
  int32_t previous = 100;
  for (const Case& c : cases) {
    // The setter returns the percentage that was in force before the call, which is why the loop
    // carries the previous value along.
    EXPECT_EQ(view.SetScalePercent(c.percent), previous);
    EXPECT_EQ(view.GetScalePercent(), c.got);
    previous = c.got;
  }
  EXPECT_EQ(view.ScaleToScreen(7), 7);  // back at 1/1
  (void)view.SetScalePercent(150);
  // A refused percentage also returns the current one, so the return value alone does not tell a
  // refusal from a change; the scale stays at 3/2.
  EXPECT_EQ(view.SetScalePercent(0), 150);
  EXPECT_EQ(view.SetScalePercent(-50), 150);
  EXPECT_EQ(view.GetScalePercent(), 150);
  EXPECT_EQ(view.ScaleToScreen(2), 3);
}

TEST(ViewScale, ConversionsRoundAsTheTableSays) {
  DocumentView view;
  // At 100 % everything is unchanged, negative and empty included.
  EXPECT_EQ(view.ScaleToScreen(-17), -17);
  EXPECT_EQ(view.ScaleToDoc(-17), -17);
  EXPECT_TRUE(Same(ToScreen(view, PixelRect{-5, 3, 0, -2}), PixelRect{-5, 3, 0, -2}));
  EXPECT_EQ(view.ScaleLineWidth(0), 0);

  // To the screen the fraction is cut towards zero: 150 % of 3 is 4.5 and gives 4, 75 % of -3 is
  // -2.25 and gives -2. To the document, the results match adding the divisor less one before a
  // truncating division: 3 at 1000 % gives 1, and -3 at 75 % gives (-12 + 2) / 3, which is -3.
  struct Case {
    int32_t percent, value, to_screen, to_doc;
  } cases[] = {
      {150, 1, 1, 1}, {150, 3, 4, 2},   {50, 1, 0, 2},    {50, 3, 1, 6},
      {20, 7, 1, 35}, {1000, 3, 30, 1}, {75, -3, -2, -3},
  };
  for (const Case& c : cases) {
    (void)view.SetScalePercent(c.percent);
    EXPECT_EQ(view.ScaleToScreen(c.value), c.to_screen) << c.percent << "% of " << c.value;
    EXPECT_EQ(view.ScaleToDoc(c.value), c.to_doc) << c.percent << "% of " << c.value;
  }

  // By edges, (1, 1, 1, 1) at 150 % runs from 1 to 3 and is 2 wide; by values its width of 1
  // scales to 1. At 50 % the edges 2 and 3 both become 1, and the width of 0 is raised to 1 so
  // that the box stays visible.
  struct RectCase {
    int32_t percent;
    PixelRect doc, by_edges, by_values;
  } rects[] = {
      {50, {2, 0, 1, 1}, {1, 0, 1, 1}, {1, 0, 1, 1}},
      {50, {1, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}},
      {150, {1, 1, 1, 1}, {1, 1, 2, 2}, {1, 1, 1, 1}},
      // A negative size keeps its sign unless it scales to 0; by values only
      // a positive height is raised.
      {50, {4, 4, 3, -1}, {2, 2, 1, -1}, {2, 2, 1, 0}},
      {50, {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}},
  };
  for (const RectCase& c : rects) {
    (void)view.SetScalePercent(c.percent);
    PixelRect values;
    view.ScaleRectValuesToScreen(&values, c.doc.x, c.doc.y, c.doc.width, c.doc.height);
    EXPECT_TRUE(Same(ToScreen(view, c.doc), c.by_edges))
        << c.percent << "% " << c.doc.x << "," << c.doc.width;
    EXPECT_TRUE(Same(values, c.by_values)) << c.percent << "% " << c.doc.x << "," << c.doc.width;
  }
  (void)view.SetScalePercent(50);
  // A scaled line is at least 1 wide, even for a negative width. At 100 % the value passes through
  // unchanged, so 0 stays 0 there.
  EXPECT_EQ(view.ScaleLineWidth(1), 1);
  EXPECT_EQ(view.ScaleLineWidth(-4), 1);
  EXPECT_EQ(view.ScaleLineWidth(6), 3);
}

TEST(ViewScale, ProductsNeverWrapAtOddScales) {
  DocumentView view;
  (void)view.SetScalePercent(999);
  // The product 5000000 * 999 does not fit in 32 bits although the result does, so the
  // multiplication needs a wider type.
  EXPECT_EQ(view.ScaleToScreen(5000000), 49950000);
  EXPECT_EQ(view.ScaleToScreen(INT32_MAX), INT32_MAX);
  EXPECT_EQ(view.ScaleToScreen(INT32_MIN), INT32_MIN);
  (void)view.SetScalePercent(101);
  EXPECT_EQ(view.ScaleToDoc(2000000000), 1980198020);
  PixelRect r = ToScreen(view, PixelRect{INT32_MAX - 10, 0, INT32_MAX, 1});
  // Both edges lie past the range and stop at its end, so the width may shrink but must not turn
  // negative.
  EXPECT_EQ(r.x, INT32_MAX);
  EXPECT_GE(r.width, 0);
}

TEST(ViewScale, EnclosingDocRectCoversItsScreenRect) {
  DocumentView view;
  std::mt19937 random(7);
  for (int32_t percent : {20, 33, 50, 75, 101, 125, 150, 300, 999, 1000}) {
    (void)view.SetScalePercent(percent);
    for (int round = 0; round < 400; ++round) {
      std::uniform_int_distribution<int32_t> pos(-100000, 100000), size(0, 5000);
      // Positions on both sides of zero matter: cutting towards zero moves a negative edge right
      // and a positive one left, so rounding that works for one sign can fail to cover with the
      // other. Sizes include 0.
      const PixelRect screen{pos(random), pos(random), size(random), size(random)};
      PixelRect doc;
      view.GetEnclosingDocRect(&doc, screen);
      // The way back has to cover the screen rectangle, not equal it, since a document unit may
      // span several pixels.
      const PixelRect back = ToScreen(view, doc);
      ASSERT_LE(back.x, screen.x) << percent;
      ASSERT_LE(back.y, screen.y) << percent;
      ASSERT_GE(back.Right(), screen.Right()) << percent;
      ASSERT_GE(back.Bottom(), screen.Bottom()) << percent;
    }
  }
  (void)view.SetScalePercent(100);
  PixelRect same;
  view.GetEnclosingDocRect(&same, PixelRect{-3, 4, 5, 6});
  EXPECT_TRUE(Same(same, PixelRect{-3, 4, 5, 6}));
}

TEST(ViewScale, EnclosingDocRectEndsAtTheRangeLimits) {
  DocumentView view;
  // At 1 % a document coordinate would be a hundred times the screen one, far outside 32 bits, so
  // both edges have to be limited before the width is taken.
  for (int32_t percent : {1, 20, 1000, 2000000000}) {
    (void)view.SetScalePercent(percent);
    PixelRect doc;
    view.GetEnclosingDocRect(&doc, PixelRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    view.GetEnclosingDocRect(&doc, PixelRect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX});
    EXPECT_GE(doc.width, 0);
  }
}

TEST(ViewScale, ScaledViewPositionAndUnscaledPaintRoundTrip) {
  DocumentView view;
  (void)view.SetScalePercent(150);
  view.SetViewPosition(7, -7);
  EXPECT_EQ(view.GetScaledViewX(), 10);  // 10.5 truncated
  EXPECT_EQ(view.GetScaledViewY(), -10);
  view.SetTranslation(4, 2);

  UnscaledPaintState state;
  view.BeginUnscaledPaint(&state, PixelRect{2, 3, 4, 5});
  // (6, 5, 4, 5) at 3/2 by edges is (9, 7, 6, 8); less the scaled position.
  EXPECT_TRUE(Same(state.rect, PixelRect{-1, 17, 6, 8}));
  // During an unscaled paint the view stands at 100 % with no position or translation, so drawing
  // uses pixels directly. The state holds the old values, and EndUnscaledPaint needs it to put
  // them back.
  EXPECT_EQ(view.GetScalePercent(), 100);
  EXPECT_EQ(view.GetTranslationX(), 0);
  EXPECT_EQ(view.GetScaledViewX(), 0);
  view.EndUnscaledPaint(state);
  int32_t x, y;
  view.GetViewPosition(&x, &y);
  EXPECT_EQ(view.GetScalePercent(), 150);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -7);
  EXPECT_EQ(view.GetTranslationX(), 4);
  EXPECT_EQ(view.GetTranslationY(), 2);
  EXPECT_EQ(view.GetScaledViewX(), 10);
}

TEST(ViewScale, GreatestCommonDivisorOnSignedValues) {
  EXPECT_EQ(GreatestCommonDivisor(100, 150), 50);
  EXPECT_EQ(GreatestCommonDivisor(100, 33), 1);
  EXPECT_EQ(GreatestCommonDivisor(12, 0), 12);
  // INT32_MIN % -1 overflows in C++, so this pair needs care. The result keeps its sign and is not
  // made positive.
  EXPECT_EQ(GreatestCommonDivisor(INT32_MIN, -1), -1);
}

// The areas are centre x, centre y and radius. For radius 10 the table accepts points at distance
// 9 and refuses (8, 5) at about 9.43, so the rim and points close inside it do not count.
TEST(ImageMapAreas, CircleIsTheGeometricOne) {
  const int32_t circle[] = {0, 0, 10};
  struct Case {
    int32_t x, y, inside;
  } cases[] = {{9, 0, 1},
               {6, 6, 1},
               {10, 0, 0},
               {7, 7, 0},
               {-9, 0, 1},
               {0, -9, 1},
               // The product test took these, 12 % outside the circle.
               {9, 4, 0},
               {8, 5, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PointInCircleArea(circle, c.x, c.y), c.inside) << c.x << "," << c.y;
  // The point and the centre are up to 2^32 - 1 apart on each axis, so the sum of the two squares
  // does not fit in 64 bits.
  const int32_t far[] = {INT32_MIN, INT32_MAX, INT32_MAX};
  EXPECT_EQ(PointInCircleArea(far, INT32_MAX, INT32_MIN), 0);
  EXPECT_EQ(PointInCircleArea(far, INT32_MIN, INT32_MAX), 1);
  // A radius of 0 holds no point, not even its centre.
  const int32_t dot[] = {5, 5, 0};
  EXPECT_EQ(PointInCircleArea(dot, 5, 5), 0);
}

TEST(ImageMapAreas, PolygonEvenOddWithSignedEnds) {
  const int32_t square[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  // The count is in points, not numbers. The square repeats its first point at the end; the
  // four-point lists below do not, and their last edge is closed for them.
  EXPECT_EQ(PointInPolygonArea(square, 5, 5, 5), 1);
  EXPECT_EQ(PointInPolygonArea(square, 5, 15, 5), 0);
  EXPECT_EQ(PointInPolygonArea(square, 5, 5, 11), 0);
  const int32_t two[] = {0, 0, 10, 10};
  EXPECT_EQ(PointInPolygonArea(two, 2, 5, 5), 0);
  // Three points, but the last repeats the first, which leaves a line without an inside.
  const int32_t closed_triangle[] = {0, 0, 10, 10, 0, 0};
  EXPECT_EQ(PointInPolygonArea(closed_triangle, 3, 2, 1), 0);
  // Across x = 0, with negative coordinates, the square still counts.
  const int32_t across[] = {-10, -10, 10, -10, 10, 10, -10, 10};
  EXPECT_EQ(PointInPolygonArea(across, 4, 0, 0), 1);
  EXPECT_EQ(PointInPolygonArea(across, 4, -5, 5), 1);
  EXPECT_EQ(PointInPolygonArea(across, 4, 11, 0), 0);
  const int32_t huge[] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN,
                          INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX};
  EXPECT_EQ(PointInPolygonArea(huge, 4, 0, 0), 1);
}

// Outline bounds over an image at (100, 50), 40 by 20.
TEST(ImageMapAreas, OutlinesArePlacedAndScaledOverTheirImage) {
  const PixelRect image{100, 50, 40, 20};
  const int32_t circle[] = {10, 10, 5};
  const int32_t rect[] = {5, 5, 15, 10};
  const int32_t past[] = {50, 5, 60, 10};
  const int32_t poly[] = {8, 8, 30, 2, 12, 16, 99};
  const int32_t short_list[] = {1, 2, 3};
  const int32_t huge[] = {INT32_MAX, INT32_MIN, INT32_MAX};
  const struct {
    const char* name;
    // Holds the shape number, the coordinates, how many there are, and the horizontal and vertical
    // scale in thousandths. A scale below 1 counts as 1000, and a circle's radius uses the smaller
    // of the two.
    AreaOutlineShape area;
    int32_t kind;
    // A circle's box starts one pixel after centre less radius: at scale 500, centre 10 becomes 5
    // and radius 5 becomes 2, so x is 100 + 5 - 2 + 1 = 104. The tripled rectangle would end at 45
    // by 30 but is cut to the 40 by 20 image, leaving 25 by 5. A polygon's bounds start at the
    // image corner, not at its smallest coordinates.
    PixelRect bounds;
  } cases[] = {
      {"circle halved", {2, circle, 3, 500, 500}, AREA_OUTLINE_ELLIPSE, {104, 54, 4, 4}},
      {"circle", {2, circle, 3, 1000, 1000}, AREA_OUTLINE_ELLIPSE, {106, 56, 10, 10}},
      {"circle by the smaller scale",
       {2, circle, 3, 2000, 500},
       AREA_OUTLINE_ELLIPSE,
       {119, 54, 4, 4}},
      {"rect", {1, rect, 4, 1000, 1000}, AREA_OUTLINE_RECT, {105, 55, 10, 5}},
      {"rect tripled, kept to the image",
       {1, rect, 4, 3000, 3000},
       AREA_OUTLINE_RECT,
       {115, 65, 25, 5}},
      {"rect past the image's width", {1, past, 4, 1000, 1000}, AREA_OUTLINE_NONE, {}},
      {"poly from the corner, odd number left out",
       {3, poly, 7, 1000, 1000},
       AREA_OUTLINE_POLYGON,
       {100, 50, 30, 16}},
      {"default", {0, nullptr, 0, 500, 500}, AREA_OUTLINE_RECT, {100, 50, 40, 20}},
      {"too few numbers", {1, short_list, 3, 1000, 1000}, AREA_OUTLINE_NONE, {}},
      {"no numbers", {2, nullptr, 0, 1000, 1000}, AREA_OUTLINE_NONE, {}},
      {"unknown shape", {7, rect, 4, 1000, 1000}, AREA_OUTLINE_NONE, {}},
      {"unscaled below 1", {1, rect, 4, 0, -5}, AREA_OUTLINE_RECT, {105, 55, 10, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PixelRect bounds{-1, -1, -1, -1};
    EXPECT_EQ(GetAreaOutline(c.area, image, &bounds), c.kind);
    // Without an outline only the returned kind is checked, not what bounds holds.
    if (c.kind == AREA_OUTLINE_NONE) continue;
    EXPECT_EQ(bounds.x, c.bounds.x);
    EXPECT_EQ(bounds.y, c.bounds.y);
    EXPECT_EQ(bounds.width, c.bounds.width);
    EXPECT_EQ(bounds.height, c.bounds.height);
  }
  // Coordinates at the ends of the range and a large scale stay in range.
  PixelRect bounds;
  EXPECT_EQ(GetAreaOutline({2, huge, 3, INT32_MAX, INT32_MAX}, image, &bounds),
            AREA_OUTLINE_ELLIPSE);
  // Centre and radius both stop at INT32_MAX and cancel out, leaving 100 + 1. The doubled radius
  // stops at INT32_MAX as the width.
  EXPECT_EQ(bounds.x, 101);
  EXPECT_EQ(bounds.y, INT32_MIN);
  EXPECT_EQ(bounds.width, INT32_MAX);
}

}  // namespace
