/*
 * Checks how VectorPath stores, closes, copies, flattens and hit-tests figures. Each test starts
 * with MoveTo, because the drawing calls need a current point, then adds lines, curves or arcs and
 * reads the result back as segments with flags. Curves and arcs are stored as short line segments,
 * so they are checked by point counts and by distance from the true shape. Moves between figures
 * are stored as hidden segments, which the bounds and fill queries must skip. Failing calls are
 * expected to leave the stored points unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/vector_path.h"

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Pt {
  float x, y;
  uint8_t flags;
};

// Takes only the end of each segment. The start of the very first figure is therefore missing from
// the list and has to be read from GetSegment(0)[0] and [1].
std::vector<Pt> PointsOf(VectorPath& path) {
  std::vector<Pt> out;
  for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
    const float* s = path.GetSegment(i);
    out.push_back(Pt{s[2], s[3], path.GetFlags(i)});
  }
  return out;
}

TEST(VectorPathTest, BuildingNeedsACurrentPointAndFiniteNumbers) {
  VectorPath path;
  EXPECT_EQ(path.LineTo(1, 1), STATUS_ERROR);
  EXPECT_EQ(path.JumpTo(1, 1), STATUS_ERROR);
  EXPECT_EQ(path.QuadTo(1, 1, 2, 2, 0.1f), STATUS_ERROR);
  EXPECT_EQ(path.CubicTo(1, 1, 2, 2, 3, 3, 0.1f), STATUS_ERROR);
  EXPECT_EQ(path.ArcTo(1, 1, 2, 2, 0, false, false, 0.1f), STATUS_ERROR);
  EXPECT_EQ(path.MoveTo(NaN, 0), STATUS_ERROR);
  ASSERT_EQ(path.MoveTo(0, 0), STATUS_OK);
  EXPECT_EQ(path.LineTo(0, 0), STATUS_OK);  // the current point again: nothing
  // The first move only sets the start and is not counted as a point either, so the path is still
  // empty.
  EXPECT_EQ(path.GetPointCount(), 0u);
  EXPECT_EQ(path.LineTo(INF, 0), STATUS_ERROR);
  EXPECT_EQ(path.CubicTo(1, 1, NaN, 2, 3, 3, 0.1f), STATUS_ERROR);
  EXPECT_EQ(path.ArcTo(5, 5, INF, 2, 0, false, false, 0.1f), STATUS_ERROR);
  EXPECT_EQ(path.QuadTo(5, 5, 1, 1, NaN), STATUS_ERROR);
  // None of the refused calls may leave a partly added curve behind.
  EXPECT_EQ(path.GetPointCount(), 0u);
  AffineTransform bad{1, 0, NaN, 0, 1, 0};
  ASSERT_EQ(path.LineTo(4, 0), STATUS_OK);
  // The transform is refused as a whole; the end point checked next still has its old x of 4.
  EXPECT_EQ(path.Transform(bad), STATUS_ERROR);
  EXPECT_EQ(path.GetSegment(0)[2], 4);
}

TEST(VectorPathTest, MovesCollapseAndStartFigures) {
  VectorPath path;
  ASSERT_EQ(path.MoveTo(1, 1), STATUS_OK);
  ASSERT_EQ(path.MoveTo(2, 2), STATUS_OK);
  ASSERT_EQ(path.MoveTo(3, 3), STATUS_OK);  // overwrites the move point
  ASSERT_EQ(path.LineTo(4, 4), STATUS_OK);
  std::vector<Pt> pts = PointsOf(path);
  ASSERT_EQ(pts.size(), 2u);
  // The first move is the path's start. The second is stored as a hidden segment from there, and
  // the third overwrites that segment's end, so segment 0 runs from (1, 1) to (3, 3).
  EXPECT_EQ(path.GetSegment(0)[0], 1);
  EXPECT_EQ(pts[0].x, 3);
  EXPECT_EQ(pts[0].flags, PATH_HIDDEN | PATH_MOVE);
  EXPECT_EQ(pts[1].x, 4);
  EXPECT_EQ(pts[1].flags, 0);
  EXPECT_TRUE(path.HasSeveralFigures());
  // A move takes no part in the fill, so a caller must expect null for such an index.
  EXPECT_EQ(path.GetFillSegment(0), nullptr);
  EXPECT_NE(path.GetFillSegment(1), nullptr);
  EXPECT_EQ(path.IsMoveSegment(0), 1);
  EXPECT_EQ(path.IsSegmentStroked(1), 1);
}

TEST(VectorPathTest, CloseFigureMarksOpenAndClosedFigures) {
  // Two lines plus a closing one give 3 points; three lines that already return to the start only
  // get their last one marked. The last case needs a fourth point because hiding the real last
  // line would remove it from the stroke.
  struct Case {
    bool back_to_start;
    bool stroked;
    size_t points;
    uint8_t last_flags;
  } cases[] = {
      {false, true, 3, PATH_FIGURE_END},
      {false, false, 3, PATH_FIGURE_END | PATH_HIDDEN},
      {true, true, 3, PATH_FIGURE_END},
      {true, false, 4, PATH_FIGURE_END | PATH_HIDDEN},  // a hidden zero-length segment
  };
  for (const Case& c : cases) {
    VectorPath path;
    ASSERT_EQ(path.MoveTo(0, 0), STATUS_OK);
    ASSERT_EQ(path.LineTo(10, 0), STATUS_OK);
    ASSERT_EQ(path.LineTo(10, 10), STATUS_OK);
    if (c.back_to_start) {
      ASSERT_EQ(path.LineTo(0, 0), STATUS_OK);
    }
    ASSERT_EQ(path.CloseFigure(c.stroked), STATUS_OK);
    std::vector<Pt> pts = PointsOf(path);
    ASSERT_EQ(pts.size(), c.points);
    EXPECT_EQ(pts.back().flags, c.last_flags);
    EXPECT_EQ(pts.back().x, 0);
    EXPECT_EQ(path.IsFigureClosed(), 1);
    // Once ended, an implicit close adds nothing more.
    ASSERT_EQ(path.CloseFigure(false), STATUS_OK);
    EXPECT_EQ(path.GetPointCount(), c.points);
  }
}

TEST(VectorPathTest, BlocksChainAcrossTheirBoundary) {
  VectorPath path;
  ASSERT_EQ(path.MoveTo(0, 0), STATUS_OK);
  // The y value alternates between 1 and 0, so each segment is sqrt(2) long and a segment joined
  // to the wrong neighbour shows up in its length.
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(path.LineTo(float(i), float(i % 2)), STATUS_OK);
  EXPECT_EQ(path.GetPointCount(), 300u);
  // A segment's start is the end of the point before it, so reading this one needs both sides of
  // the boundary between blocks.
  const float* s = path.GetSegment(128);
  EXPECT_EQ(s[0], 128);  // point 127
  EXPECT_EQ(s[2], 129);
  EXPECT_FLOAT_EQ(path.GetSegmentLength(128), std::sqrt(2.0f));
  EXPECT_EQ(path.RemoveLastPoint(), 1);
  EXPECT_EQ(path.GetPointCount(), 299u);

  VectorPath copy;
  ASSERT_EQ(copy.CopyFrom(path), STATUS_OK);
  EXPECT_EQ(copy.GetPointCount(), 299u);
  EXPECT_EQ(copy.GetSegment(256)[2], 257);
  AffineTransform shift;
  shift.SetTranslation(1, 0);
  ASSERT_EQ(copy.Transform(shift), STATUS_OK);
  // The path's start is kept apart from the points, and it must be shifted along with them: 0
  // becomes 1.
  EXPECT_EQ(copy.GetSegment(0)[0], 1);
  EXPECT_EQ(copy.GetSegment(128)[0], 129);
  EXPECT_EQ(path.GetSegment(128)[0], 128);  // the copy is deep
  EXPECT_FLOAT_EQ(copy.GetSegmentLength(200), std::sqrt(2.0f));

  ASSERT_EQ(path.Reset(600), STATUS_OK);
  EXPECT_EQ(path.GetPointCount(), 0u);
  // Resetting also forgets the current point, so a new MoveTo is needed before anything can be
  // drawn.
  EXPECT_FALSE(path.HasCurrentPoint());
}

TEST(VectorPathTest, CurvesFlattenWithinTheirTolerance) {
  VectorPath path;
  ASSERT_EQ(path.MoveTo(0, 0), STATUS_OK);
  // The end point comes first, then the two controls: this curve ends at (100, 0), not at (100,
  // 100).
  ASSERT_EQ(path.CubicTo(100, 0, 0, 100, 100, 100, 0.25f), STATUS_OK);
  const uint32_t n = path.GetPointCount();
  EXPECT_GT(n, 8u);
  EXPECT_LT(n, 200u);
  EXPECT_EQ(path.GetSegment(n - 1)[2], 100);
  // Every flattened point lies close to the curve from (0, 0) over the
  // controls (0, 100) and (100, 100) to (100, 0).
  for (uint32_t i = 0; i < n; ++i) {
    const float* s = path.GetSegment(i);
    float best = 1e9f;
    // Measures the distance to 4001 samples of the exact curve. The start and the zero coordinates
    // drop out of the Bezier sums, which is why some terms are absent. The limit of 0.5 leaves
    // room over the flattening tolerance of 0.25.
    for (int k = 0; k <= 4000; ++k) {
      const float t = k / 4000.0f, u = 1 - t;
      const float x = 3 * u * t * t * 100 + t * t * t * 100;
      const float y = 3 * u * u * t * 100 + 3 * u * t * t * 100;
      best = std::min(best, std::hypot(x - s[2], y - s[3]));
    }
    EXPECT_LT(best, 0.5f) << i;
  }

  VectorPath fine;
  ASSERT_EQ(fine.MoveTo(0, 0), STATUS_OK);
  ASSERT_EQ(fine.CubicTo(100, 0, 0, 100, 100, 100, 1e-5f), STATUS_OK);  // 16 t^2 under epsilon
  // 16 * 1e-10 is 1.6e-9, below the float epsilon of about 1.2e-7, so the curve is stored as one
  // line to its end.
  EXPECT_EQ(fine.GetPointCount(), 1u);

  // A huge curve with a fine tolerance stays bounded.
  VectorPath huge;
  ASSERT_EQ(huge.MoveTo(-1e30f, 0), STATUS_OK);
  // These coordinates are finite, but their squares exceed the float range, so the number of
  // points needs a bound that does not rest on measured flatness.
  ASSERT_EQ(huge.CubicTo(1e30f, 0, -1e30f, 1e30f, 1e30f, -1e30f, 0.01f), STATUS_OK);
  EXPECT_LE(huge.GetPointCount(), 65536u);
}

TEST(VectorPathTest, ArcsFollowTheEllipse) {
  // With a chord of 20 the radius must be at least 10, so the radii of 1 are scaled up until the
  // ellipse reaches both ends.
  struct Case {
    float x, y, rx, ry, phi;
    bool large, sweep;
    size_t min_points, max_points;
  } cases[] = {
      {0, 0, 5, 5, 0, false, false, 0, 0},          // ends at the current point
      {20, 0, 0, 5, 0, false, false, 1, 1},         // zero radius: a line
      {20, 0, 10, 10, 0, false, true, 4, 64},       // half circle
      {20, 0, 10, 10, 0, true, false, 4, 64},
      {20, 0, 1, 1, 0, false, true, 4, 64},         // radii scaled up
      {10, 10, 10, 20, 30, true, true, 8, 200},     // rotated ellipse, large arc
  };
  for (const Case& c : cases) {
    VectorPath path;
    ASSERT_EQ(path.MoveTo(0, 0), STATUS_OK);
    ASSERT_EQ(path.ArcTo(c.x, c.y, c.rx, c.ry, c.phi, c.large, c.sweep, 0.1f), STATUS_OK);
    EXPECT_GE(path.GetPointCount(), c.min_points);
    EXPECT_LE(path.GetPointCount(), c.max_points);
    if (path.GetPointCount()) {
      const float* last = path.GetSegment(path.GetPointCount() - 1);
      // Exact equality: the last point must be the requested end itself and not a value from sine
      // and cosine, or following segments would start slightly off.
      EXPECT_EQ(last[2], c.x);
      EXPECT_EQ(last[3], c.y);
    }
  }
  // The half circle from (0, 0) to (20, 0) around (10, 0): every point at
  // radius 10, on the side the sweep flag picks.
  for (bool sweep : {false, true}) {
    VectorPath path;
    ASSERT_EQ(path.MoveTo(0, 0), STATUS_OK);
    ASSERT_EQ(path.ArcTo(20, 0, 10, 10, 0, false, sweep, 0.05f), STATUS_OK);
    for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
      const float* s = path.GetSegment(i);
      EXPECT_NEAR(std::hypot(s[2] - 10, s[3]), 10, 0.1);
      // The last point is left out since it lies on y = 0, on neither side.
      if (i + 1 < path.GetPointCount()) {
        EXPECT_EQ(s[3] < 0, sweep) << i;  // positive angles run clockwise on the y-down screen
      }
    }
  }
}

TEST(VectorPathTest, BoundsSkipMovesAndStartAtTenThousand) {
  VectorPath empty;
  float x, y, w, h;
  empty.GetBounds(&x, &y, &w, &h);
  // The minimum starts at 10000 and the maximum at -10000, so an empty path gives a width of
  // -20000. Callers have to expect a negative size.
  EXPECT_EQ(x, 10000);
  EXPECT_EQ(w, -20000);
  VectorPath path;
  ASSERT_EQ(path.MoveTo(500, 500), STATUS_OK);
  ASSERT_EQ(path.MoveTo(20000, 3), STATUS_OK);  // a move: not counted
  ASSERT_EQ(path.LineTo(20001, 4), STATUS_OK);
  path.GetBounds(&x, &y, &w, &h);
  // The line's smallest x of 20000 does not get below the starting value of 10000, so the box is
  // too wide: 20001 - 10000 = 10001. The abandoned move to (500, 500) would have given x = 500 if
  // it counted.
  EXPECT_EQ(x, 10000);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(w, 10001);
  EXPECT_EQ(h, 1);
}

TEST(VectorPathTest, HitTestsUseTheFillRule) {
  // Two nested squares, the inner one wound the same way.
  VectorPath path;
  // Adds three sides and closes without a stroke; the hidden fourth side still bounds the fill. A
  // failing ASSERT inside leaves only the lambda, not the test.
  auto square = [&](float l, float t, float size) {
    ASSERT_EQ(path.MoveTo(l, t), STATUS_OK);
    ASSERT_EQ(path.LineTo(l + size, t), STATUS_OK);
    ASSERT_EQ(path.LineTo(l + size, t + size), STATUS_OK);
    ASSERT_EQ(path.LineTo(l, t + size), STATUS_OK);
    ASSERT_EQ(path.CloseFigure(false), STATUS_OK);
  };
  square(0, 0, 30);
  // Both squares wind the same way, so (15, 15) has winding number 2: inside by the nonzero rule,
  // outside by even-odd.
  square(10, 10, 10);
  struct Case {
    float x, y;
    bool nonzero, even_odd;
  } cases[] = {{5, 5, true, true}, {15, 15, true, false}, {40, 15, false, false}, {15, 35, false, false},
               {5, 10, true, true} /* the ray runs along an edge through a vertex */};
  for (const Case& c : cases) {
    EXPECT_EQ(path.ContainsPoint(c.x, c.y, false), c.nonzero) << c.x << "," << c.y;
    EXPECT_EQ(path.ContainsPoint(c.x, c.y, true), c.even_odd) << c.x << "," << c.y;
  }
  // A triangle whose vertex lies exactly on the ray is crossed once.
  VectorPath triangle;
  ASSERT_EQ(triangle.MoveTo(10, 0), STATUS_OK);
  ASSERT_EQ(triangle.LineTo(20, 10), STATUS_OK);
  ASSERT_EQ(triangle.LineTo(10, 20), STATUS_OK);
  ASSERT_EQ(triangle.CloseFigure(false), STATUS_OK);
  // The ray to the right meets the vertex (20, 10), where two edges end. Counting it for both
  // would give 2 crossings and put the point outside.
  EXPECT_TRUE(triangle.ContainsPoint(15, 10, true));
  EXPECT_FALSE(triangle.ContainsPoint(5, 10, true));

  EXPECT_TRUE(path.IntersectsRect(25, 25, 40, 40, false));   // a corner inside
  EXPECT_TRUE(path.IntersectsRect(-5, 12, 35, 13, false));   // edges cross, no end inside
  // No edge crosses this rectangle and no vertex lies in it, so the answer can come only from
  // testing one of its points against the fill.
  EXPECT_TRUE(path.IntersectsRect(2, 2, 4, 4, false));       // wholly inside the fill
  EXPECT_FALSE(path.IntersectsRect(12, 12, 14, 14, true));   // inside the hole
  EXPECT_FALSE(path.IntersectsRect(31, 0, 40, 40, false));
  // Edges that coincide with the rectangle's border still count as inside.
  EXPECT_TRUE(path.IsInsideRect(0, 0, 30, 30));
  EXPECT_FALSE(path.IsInsideRect(0, 0, 29, 30));
}

TEST(VectorPathTest, OutOfMemoryLeavesConsistentPaths) {
  SweepAllocationFailures([] {
    VectorPath path;
    if (path.MoveTo(0, 0).IsError()) return;
    for (int i = 1; i <= 300; ++i) {
      uint32_t before = path.GetPointCount();
      Status s = path.LineTo(float(i), 0);
      if (s.IsError()) {
        EXPECT_EQ(s, STATUS_NO_MEMORY);
        // A failed LineTo must not count a point it could not store.
        EXPECT_EQ(path.GetPointCount(), before);
        return;
      }
    }
    VectorPath copy;
    Status s = copy.CopyFrom(path);
    if (s.IsError()) {
      EXPECT_EQ(s, STATUS_NO_MEMORY);
      EXPECT_EQ(copy.GetPointCount(), 0u);
      // A failed copy also has no current point, so drawing is refused with STATUS_ERROR and does
      // not continue from a stale position.
      EXPECT_EQ(copy.LineTo(1, 1), STATUS_ERROR);
    } else {
      EXPECT_EQ(copy.GetPointCount(), 300u);
    }
  });
}

}  // namespace
