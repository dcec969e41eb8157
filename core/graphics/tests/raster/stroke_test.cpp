/*
 * Compares stroking and dashing of VectorPath with cairo, and pins down exact results where they
 * can be worked out by hand. For the comparison one figure takes two routes: VectorPath turns it
 * into an outline that is filled to coverage, while CairoStroke strokes the same points directly,
 * and the two coverage maps are compared with a small tolerance. Dashing comes before stroking:
 * ApplyDashes gives a path of pieces, which is then stroked like any other. The remaining tests
 * cover caps, the miter limit, refused dash arrays and failing allocations.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/vector_path.h"
#include "core/graphics/testing/shapes.h"
#include "core/graphics/tests/raster/coverage_compare.h"

namespace {

using coverage_compare::H;
using coverage_compare::W;

// The first point is the move target and the others are line ends, so points must not be empty.
// For a closed figure the first point is not repeated at the end.
struct Figure {
  std::vector<std::pair<float, float>> points;
  bool closed;
};

const Figure FIGURES[] = {
    {{{8, 10}, {40, 14}, {22, 40}, {70, 60}, {60, 22}}, false},  // sharp and shallow turns
    {{{15, 15}, {62, 15}, {62, 62}, {15, 62}}, true},           // a closed square
    {{{10, 70}, {30, 52}, {50, 70}, {70, 52}}, false},
};

// Returns nothing, so errors are dropped on purpose; the result of stroking shows whether the path
// was built. CloseFigure(true) makes the closing edge a stroked one.
void Build(VectorPath* path, const Figure& f) {
  (void)path->MoveTo(f.points[0].first, f.points[0].second).IsOk();
  for (size_t i = 1; i < f.points.size(); ++i) (void)path->LineTo(f.points[i].first, f.points[i].second).IsOk();
  if (f.closed) (void)path->CloseFigure(true).IsOk();
}

// Draws the reference. The cairo surface works directly on the bytes vector and does not own it,
// so bytes has to outlive the surface; both end within this function.
std::vector<uint8_t> CairoStroke(const Figure& f, float width, int join, int cap, float limit,
                                 const std::vector<double>& dashes, double offset) {
  // Cairo requires its own row alignment, so a row may be longer than W bytes and rows must be
  // stepped by stride.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, W);
  std::vector<uint8_t> bytes(size_t(stride) * H, 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, W, H, stride);
  cairo_t* cr = cairo_create(surface);
  cairo_move_to(cr, f.points[0].first, f.points[0].second);
  for (size_t i = 1; i < f.points.size(); ++i) cairo_line_to(cr, f.points[i].first, f.points[i].second);
  if (f.closed) cairo_close_path(cr);
  cairo_set_line_width(cr, width);
  // Whatever is neither miter nor round becomes a bevel, and in the same way an unknown cap
  // becomes a square one.
  cairo_set_line_join(cr, join == LINE_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                          : join == LINE_JOIN_ROUND ? CAIRO_LINE_JOIN_ROUND
                                                    : CAIRO_LINE_JOIN_BEVEL);
  cairo_set_line_cap(cr, cap == LINE_CAP_BUTT ? CAIRO_LINE_CAP_BUTT
                         : cap == LINE_CAP_ROUND ? CAIRO_LINE_CAP_ROUND
                                                 : CAIRO_LINE_CAP_SQUARE);
  cairo_set_miter_limit(cr, limit);
  // With no dash array set, cairo strokes a solid line.
  if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), int(dashes.size()), offset);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_stroke(cr);
  cairo_destroy(cr);
  // FromA8 is given the surface as well as its bytes, so the surface is destroyed only afterwards.
  std::vector<uint8_t> out = coverage_compare::FromA8(surface, bytes, stride);
  cairo_surface_destroy(surface);
  return out;
}

TEST(StrokeTest, OutlinesAgreeWithCairoStroke) {
  for (const Figure& f : FIGURES) {
    for (int join : {LINE_JOIN_MITER, LINE_JOIN_ROUND, LINE_JOIN_BEVEL}) {
      for (int cap : {LINE_CAP_BUTT, LINE_CAP_ROUND, LINE_CAP_SQUARE}) {
        for (float width : {3.0f, 7.0f}) {
          VectorPath path;
          Build(&path, f);
          path.lineWidth = width;
          path.lineJoin = join;
          path.lineCap = cap;
          path.miterLimit = 4;
          VectorPath outline;
          ASSERT_EQ(path.StrokeToOutline(&outline, 0.1f, 0), STATUS_OK);
          const std::vector<uint8_t> ours = coverage_compare::OurCoverage(outline, 4, false);
          const std::vector<uint8_t> theirs = CairoStroke(f, width, join, cap, 4, {}, 0);
          // The figure's index comes from its address, which works only because f is a reference
          // into FIGURES and not a copy.
          const std::string what = "figure " + std::to_string(&f - FIGURES) + " join " + std::to_string(join) +
                                   " cap " + std::to_string(cap) + " width " + std::to_string(width);
          coverage_compare::ExpectClose(ours, theirs, coverage_compare::EdgePixels(outline), 4, what, 0.01);
        }
      }
    }
  }
}

TEST(StrokeTest, DashesAgreeWithCairoDashes) {
  // A negative offset starts earlier in the pattern: with a period of 9.2 + 4.1 = 13.3, an offset
  // of -3.3 equals 10.0, inside the gap with 3.3 left. A single entry serves as both dash and gap,
  // 6.3 each.
  struct Case {
    std::vector<float> dashes;
    float offset;
  } cases[] = {{{9.2f, 4.1f}, 0.3f}, {{9.2f, 4.1f}, -3.3f}, {{5.1f, 3.2f, 1.3f, 3.1f}, 7.7f}, {{6.3f}, 2.6f}};
  // Straight runs and a gentle bend. At a sharp corner a dash piece shorter
  // than the line width loses part of the next segment's body to the inner
  // join's cut at its cap, and a dash starting exactly at a corner gets no
  // join (it begins with the next segment), where cairo joins.
  const Figure dash_figures[] = {
      {{{6, 40}, {74, 40}}, false},
      {{{5, 20}, {40, 27}, {75, 20}, {75, 60}}, false},
  };
  for (const Figure& f : dash_figures) {
    for (const Case& c : cases) {
      VectorPath path;
      Build(&path, f);
      path.lineWidth = 4;
      path.lineJoin = LINE_JOIN_MITER;
      path.miterLimit = 10;
      path.lineCap = LINE_CAP_BUTT;
      // ApplyDashes takes a writable array and can scale it in place, so it gets a copy and the
      // case stays intact for cairo.
      std::vector<float> dashes = c.dashes;
      VectorPath dashed;
      ASSERT_EQ(path.ApplyDashes(&dashed, c.offset, int32_t(dashes.size()), dashes.data(), -1), STATUS_OK);
      VectorPath outline;
      // No width or join is set on dashed here; the stroke uses what the path holds after
      // ApplyDashes.
      ASSERT_EQ(dashed.StrokeToOutline(&outline, 0.1f, 0), STATUS_OK);
      const std::vector<uint8_t> ours = coverage_compare::OurCoverage(outline, 4, false);
      const std::vector<double> cairo_dashes(c.dashes.begin(), c.dashes.end());
      const std::vector<uint8_t> theirs = CairoStroke(f, 4, LINE_JOIN_MITER, LINE_CAP_BUTT, 10, cairo_dashes, c.offset);
      coverage_compare::ExpectClose(ours, theirs, coverage_compare::EdgePixels(outline), 4,
                                    "figure " + std::to_string(&f - dash_figures) + " offset " + std::to_string(c.offset), 0.01);
    }
  }
}

// A segment is four floats, start x and y and then end x and y. The start of segment 0 is taken
// first and then the end of each segment. Segment 0 is read without a check, so the outline must
// have at least one.
std::vector<std::pair<float, float>> OutlinePoints(VectorPath& outline) {
  std::vector<std::pair<float, float>> out;
  out.push_back({outline.GetSegment(0)[0], outline.GetSegment(0)[1]});
  for (uint32_t i = 0; i < outline.GetPointCount(); ++i) out.push_back({outline.GetSegment(i)[2], outline.GetSegment(i)[3]});
  return out;
}

TEST(StrokeTest, ButtSegmentIsItsRectangleAndMiterLimitDecides) {
  VectorPath line;
  ASSERT_EQ(line.MoveTo(0, 0), STATUS_OK);
  ASSERT_EQ(line.LineTo(10, 0), STATUS_OK);
  line.lineWidth = 2;
  VectorPath outline;
  ASSERT_EQ(line.StrokeToOutline(&outline, 0.25f, 0), STATUS_OK);
  float x, y, w, h;
  outline.GetBounds(&x, &y, &w, &h);
  EXPECT_EQ(x, 0);
  // A width of 2 reaches one unit to each side of the line, so the box runs from y = -1 to 1.
  EXPECT_EQ(y, -1);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 2);
  line.lineCap = LINE_CAP_SQUARE;
  ASSERT_EQ(line.StrokeToOutline(&outline, 0.25f, 0), STATUS_OK);
  outline.GetBounds(&x, &y, &w, &h);
  // A square cap adds half the width at both ends: from -1 to 11, hence 12 wide.
  EXPECT_EQ(x, -1);
  EXPECT_EQ(w, 12);

  // A right angle: miter ratio sqrt(2).
  struct Case {
    // 1.5 lies just above sqrt(2) = 1.414 and 1.4 just below, so the two limits bracket the point
    // where the miter is given up.
    float limit;
    bool mitred;
  } cases[] = {{0, false}, {1.5f, true}, {1.4f, false}};
  for (const Case& c : cases) {
    VectorPath corner;
    ASSERT_EQ(corner.MoveTo(0, 0), STATUS_OK);
    ASSERT_EQ(corner.LineTo(10, 0), STATUS_OK);
    ASSERT_EQ(corner.LineTo(10, 10), STATUS_OK);
    corner.lineWidth = 2;
    corner.lineJoin = LINE_JOIN_MITER;
    corner.miterLimit = c.limit;
    // The same outline object serves all cases, so each call has to replace its contents. Points
    // left from the 1.5 case would make the 1.4 case find a corner.
    ASSERT_EQ(corner.StrokeToOutline(&outline, 0.25f, 0), STATUS_OK);
    bool has_corner = false;
    // The outer edges y = -1 and x = 11 meet at (11, -1). A bevel never reaches that point, and
    // whole numbers make the exact comparison possible.
    for (auto [px, py] : OutlinePoints(outline)) has_corner |= px == 11 && py == -1;
    EXPECT_EQ(has_corner, c.mitred) << c.limit;
  }
}

TEST(StrokeTest, ClosedSquareLeavesItsInsideEmpty) {
  VectorPath square;
  ASSERT_EQ(square.MoveTo(20, 20), STATUS_OK);
  ASSERT_EQ(square.LineTo(60, 20), STATUS_OK);
  ASSERT_EQ(square.LineTo(60, 60), STATUS_OK);
  ASSERT_EQ(square.LineTo(20, 60), STATUS_OK);
  ASSERT_EQ(square.CloseFigure(true), STATUS_OK);
  square.lineWidth = 4;
  VectorPath outline;
  ASSERT_EQ(square.StrokeToOutline(&outline, 0.25f, 0), STATUS_OK);
  // The band is 4 wide, covering 18 to 22 and 58 to 62 on each axis. False selects the nonzero
  // rule, under which the middle is empty only if the inner ring winds against the outer one.
  EXPECT_FALSE(outline.ContainsPoint(40, 40, false));
  EXPECT_TRUE(outline.ContainsPoint(20, 40, false));
  EXPECT_TRUE(outline.ContainsPoint(61.5f, 40, true));
  EXPECT_FALSE(outline.ContainsPoint(63, 40, false));
}

TEST(StrokeTest, DashStartsAndRestartsPerFigure) {
  // {5, 5} with offset -3 starts in the gap with 3 left; 10 at the start of a dash.
  for (auto [offset, first_drawn] : {std::pair{-3.0f, 3.0f}, std::pair{10.0f, 0.0f}}) {
    VectorPath line;
    ASSERT_EQ(line.MoveTo(0, 0), STATUS_OK);
    ASSERT_EQ(line.LineTo(30, 0), STATUS_OK);
    float dashes[2] = {5, 5};
    VectorPath out;
    ASSERT_EQ(line.ApplyDashes(&out, offset, 2, dashes, -1), STATUS_OK);
    uint32_t i = 0;
    while (i < out.GetPointCount() && out.IsMoveSegment(i)) ++i;
    // Stops the test before segment i is read if the path holds nothing but moves.
    ASSERT_LT(i, out.GetPointCount());
    EXPECT_EQ(out.GetSegment(i)[0], first_drawn) << offset;
  }
  // Two figures both begin with a dash.
  VectorPath two;
  ASSERT_EQ(two.MoveTo(0, 0), STATUS_OK);
  ASSERT_EQ(two.LineTo(7, 0), STATUS_OK);
  ASSERT_EQ(two.MoveTo(0, 10), STATUS_OK);
  ASSERT_EQ(two.LineTo(7, 10), STATUS_OK);
  float dashes[2] = {5, 5};
  VectorPath out;
  ASSERT_EQ(two.ApplyDashes(&out, 0, 2, dashes, -1), STATUS_OK);
  std::vector<std::pair<float, float>> drawn;
  for (uint32_t i = 0; i < out.GetPointCount(); ++i) {
    // Gaps may be stored as hidden segments, so moves and unstroked segments are both left out.
    if (!out.IsMoveSegment(i) && out.IsSegmentStroked(i)) drawn.push_back({out.GetSegment(i)[0], out.GetSegment(i)[1]});
  }
  ASSERT_EQ(drawn.size(), 2u);
  // Each figure is 7 long: a dash from 0 to 5, then 2 of the gap. If the pattern ran on into the
  // second figure, 3 of the gap would remain and its dash would start at x = 3.
  EXPECT_EQ(drawn[1].first, 0);
  EXPECT_EQ(drawn[1].second, 10);
}

TEST(StrokeTest, BadDashesAndEmptyPathsAreRefused) {
  VectorPath line;
  VectorPath out;
  EXPECT_EQ(line.StrokeToOutline(&out, 0.25f, 0), STATUS_ERROR);
  ASSERT_EQ(line.MoveTo(0, 0), STATUS_OK);
  ASSERT_EQ(line.LineTo(100, 0), STATUS_OK);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> dashes;
    float offset, path_length;
    Status answer;
  } cases[] = {
      {{}, 0, -1, STATUS_ERROR},
      {{0, 0}, 0, -1, STATUS_ERROR},
      {{5, -1}, 0, -1, STATUS_ERROR},
      {{5, nan}, 0, -1, STATUS_ERROR},
      {{5, 5}, nan, -1, STATUS_ERROR},
      {{5, 5}, 0, 0, STATUS_ERROR},
      {{1e-6f, 1e-6f}, 0, -1, STATUS_NO_MEMORY},  // too fine to hold
      {{5, 5}, 1e30f, -1, STATUS_OK},             // whole periods skipped, no loop
      {{5, 5}, 0, 50, STATUS_OK},
  };
  for (Case& c : cases) {
    EXPECT_EQ(line.ApplyDashes(&out, c.offset, int32_t(c.dashes.size()), c.dashes.data(), c.path_length), c.answer)
        << c.dashes.size() << " " << c.offset;
  }
  // The line is 100 long and the dashes are meant for a length of 50, so each is doubled.
  std::vector<float> scaled = {5, 5};
  ASSERT_EQ(line.ApplyDashes(&out, 0, 2, scaled.data(), 50), STATUS_OK);
  EXPECT_EQ(scaled[0], 10);  // scaled in place to the path's real length
}

TEST(StrokeTest, OutOfMemoryWhileStrokingAndDashing) {
  SweepAllocationFailures([] {
    VectorPath path;
    if (path.MoveTo(0, 0).IsError()) return;
    for (int i = 1; i < 150; ++i) {
      if (path.LineTo(float(i * 3), float((i % 2) * 5)).IsError()) return;
    }
    path.lineJoin = LINE_JOIN_ROUND;
    path.lineCap = LINE_CAP_ROUND;
    path.lineWidth = 3;
    VectorPath outline;
    const Status stroked = path.StrokeToOutline(&outline, 0.25f, 0);
    if (stroked.IsError()) {
      EXPECT_EQ(stroked, STATUS_NO_MEMORY);
    }
    float dashes[2] = {2, 1};
    VectorPath dashed;
    // Runs even when stroking has failed, so a failed stroke must leave the source path usable.
    const Status cut = path.ApplyDashes(&dashed, 0, 2, dashes, -1);
    if (cut.IsError()) {
      EXPECT_EQ(cut, STATUS_NO_MEMORY);
    }
  });
}

}  // namespace
