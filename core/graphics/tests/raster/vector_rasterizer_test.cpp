/*
 * Checks a rasterizer's pixel output against independent answers: Cairo's coverage, a
 * point-in-path rule worked out here, and hand-computed pixel values. A typical test initialises a
 * rasterizer with a size and a quality, attaches a target, sets colour and clip, fills or clears,
 * then reads back pixels and the target's dirty box. That box has inclusive bounds and is empty
 * when its first column is past its last. Colour, clip and blend mode stay on the rasterizer
 * between calls, so the order of calls inside a test matters. The last tests cover filters, block
 * moves, failing allocations and the clipping of a filter's input.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/raster_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/testing/shapes.h"
#include "core/graphics/tests/raster/coverage_compare.h"

namespace {

using coverage_compare::W;
using coverage_compare::H;
using coverage_compare::OurCoverage;
using coverage_compare::Target;

TEST(VectorRasterizerTest, FillsAgreeWithCairo) {
  for (const test_shapes::Shape& shape : test_shapes::FillShapes()) {
    for (bool even_odd : {false, true}) {
      for (int quality : {4, 8}) {
        VectorPath path;
        shape.build(&path);
        // Both renderers are given the same built path, so a mismatch comes from the rasterizing
        // and not from how the shape was made.
        const std::vector<uint8_t> theirs = coverage_compare::CairoFill(path, even_odd);
        const std::vector<uint8_t> ours = OurCoverage(path, quality, even_odd);
        coverage_compare::ExpectClose(ours, theirs, coverage_compare::EdgePixels(path), quality,
                                      shape.name + (even_odd ? " even-odd" : " non-zero") + " quality " +
                                          std::to_string(quality));
      }
    }
  }
}

// The pixel-centre rule computed here: a centre exactly on a crossing counts
// as left of it, and a sub-scanline centre in [ya, yb) is crossed.
bool CentreInside(VectorPath& path, double cx, double cy, bool even_odd) {
  // Casts a ray leftwards from the centre and adds up the edges it crosses. Under even-odd each
  // crossing adds 1 and the parity decides; under non-zero an edge running to smaller y adds 1,
  // one running to larger y takes 1 away, and any sum but 0 is inside.
  int winding = 0;
  for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
    // A move only starts a contour and draws no edge, so counting it would add a crossing that is
    // not there.
    if (path.IsMoveSegment(i)) continue;
    const float* s = path.GetSegment(i);
    const double y0 = s[1], y1 = s[3];
    // A horizontal edge is never crossed by a horizontal ray, and it would divide by zero below.
    if (y0 == y1) continue;
    const double ya = std::min(y0, y1), yb = std::max(y0, y1);
    // The half-open range counts a vertex shared by two edges once: with edges from y 1 to 4 and
    // from 4 to 6, a centre at y 4 meets only the second.
    if (!(cy >= ya && cy < yb)) continue;
    const double xc = s[0] + (cy - y0) * (s[2] - s[0]) / (y1 - y0);
    // The comparison is strict, which makes ties fall to the left: for the rectangle from 2.5 to
    // 5.5, centre 2.5 has passed no edge and is outside, while centre 5.5 has passed only the left
    // edge and is inside. Columns 3 to 5 fill.
    if (cx > xc) winding += even_odd ? 1 : (y0 > y1 ? 1 : -1);
  }
  return even_odd ? (winding & 1) != 0 : winding != 0;
}

TEST(VectorRasterizerTest, QualityZeroSamplesPixelCentres) {
  struct Case {
    const char* name;
    std::function<void(VectorPath*)> build;
  } cases[] = {
      {"half-pixel rectangle", [](VectorPath* p) { test_shapes::Polygon(p, {{2.5f, 1}, {5.5f, 1}, {5.5f, 4}, {2.5f, 4}}); }},
      {"whole-pixel rectangle", [](VectorPath* p) { test_shapes::Polygon(p, {{2, 1}, {5, 1}, {5, 4}, {2, 4}}); }},
      {"opposite coincident edges",
       [](VectorPath* p) {
         // The two squares share the line x = 30, where one edge runs down and the other up. At
         // centre 30.5 the crossings are +1, -1 and +1, so the sum is 1 and the count 3: both
         // rules fill across the seam without a gap.
         test_shapes::Polygon(p, {{10, 10}, {30, 10}, {30, 30}, {10, 30}});
         test_shapes::Polygon(p, {{30, 10}, {50, 10}, {50, 30}, {30, 30}});
       }},
      {"same-direction overlap",
       [](VectorPath* p) {
         // Between x 20 and 30 both rectangles run the same way round and the winding is 2, so
         // non-zero fills the overlap and even-odd leaves it empty.
         test_shapes::Polygon(p, {{10, 40}, {30, 40}, {30, 60}, {10, 60}});
         test_shapes::Polygon(p, {{20, 40}, {40, 40}, {40, 60}, {20, 60}});
       }},
  };
  for (const Case& c : cases) {
    for (bool even_odd : {false, true}) {
      VectorPath path;
      c.build(&path);
      const std::vector<uint8_t> ours = OurCoverage(path, 0, even_odd);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Quality 0 takes one sample per pixel, so coverage is either 0 or 255 and can be
          // compared exactly, ties included.
          const uint8_t expected = CentreInside(path, x + 0.5, y + 0.5, even_odd) ? 255 : 0;
          ASSERT_EQ(ours[y * W + x], expected) << c.name << " " << even_odd << " at " << x << "," << y;
        }
    }
  }
  // The shapes of the fill test away from their ties.
  for (const test_shapes::Shape& shape : test_shapes::FillShapes()) {
    VectorPath path;
    shape.build(&path);
    const std::vector<uint8_t> ours = OurCoverage(path, 0, false);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool inside = CentreInside(path, x + 0.5, y + 0.5, false);
        // A centre whose answer changes when it moves a thousandth of a pixel sideways lies
        // practically on an edge, where rounding of the crossing may decide either way. Such
        // pixels are left out, the rest must match exactly.
        if (inside != CentreInside(path, x + 0.5 + 1e-3, y + 0.5, false) ||
            inside != CentreInside(path, x + 0.5 - 1e-3, y + 0.5, false))
          continue;
        ASSERT_EQ(ours[y * W + x], inside ? 255 : 0) << shape.name << " at " << x << "," << y;
      }
  }
}

TEST(VectorRasterizerTest, ClipSnapsColumnsAndEdgesLeftOfItFillTheFirstColumn) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(W, H, 4), STATUS_OK);
  Target t;
  r.SetTarget(&t.surface);
  r.SetColor(0xFF0000FFu);
  // The last two arguments are a width and a height. The right side is 2.5 + 7.9 = 10.4, and both
  // sides round down, so the clip starts at column 2 and stops before column 10.
  r.SetClip(2.5f, 0, 7.9f, 10);  // columns 2 to 9
  VectorPath path;
  // The left edge at -5.3 lies outside the clip, yet its coverage has to carry into column 2;
  // dropping the edge would leave the row unfilled. The polygon spans y 1 to 5, hence dirty rows 1
  // to 4.
  test_shapes::Polygon(&path, {{-5.3f, 1}, {40, 1}, {40, 5}, {-5.3f, 5}});
  ASSERT_EQ(r.FillPath(&path, nullptr), STATUS_OK);
  EXPECT_EQ(t.At(1, 2), 0u);
  EXPECT_EQ(t.At(2, 2), 0xFF0000FFu);  // fully covered at the clip's edge
  EXPECT_EQ(t.At(9, 2), 0xFF0000FFu);
  EXPECT_EQ(t.At(10, 2), 0u);
  EXPECT_EQ(t.surface.dirtyX0, 2);
  EXPECT_EQ(t.surface.dirtyX1, 9);
  EXPECT_EQ(t.surface.dirtyY0, 1);
  EXPECT_EQ(t.surface.dirtyY1, 4);

  // Entirely right of the clip: no pixel changes, the last clip column is
  // still counted dirty.
  Target right;
  r.SetTarget(&right.surface);
  r.SetClip(0, 0, 20, 20);
  VectorPath far;
  test_shapes::Polygon(&far, {{30, 3}, {40, 3}, {40, 6}, {30, 6}});
  ASSERT_EQ(r.FillPath(&far, nullptr), STATUS_OK);
  // Column 19 is the last one of the 20 wide clip. The rows are still the shape's own, 3 to 5.
  EXPECT_EQ(right.surface.dirtyX0, 19);
  EXPECT_EQ(right.surface.dirtyY1, 5);
  for (int x = 0; x < W; ++x) EXPECT_EQ(right.At(x, 4), 0u);
  // Entirely below: nothing, and the dirty box stays empty.
  Target below;
  r.SetTarget(&below.surface);
  VectorPath low;
  // No clip is set after the change of target, so it is the earlier 20 by 20 clip that puts this
  // triangle, at y 30 to 40, below the drawable area.
  test_shapes::Polygon(&low, {{3, 30}, {6, 30}, {6, 40}});
  ASSERT_EQ(r.FillPath(&low, nullptr), STATUS_OK);
  EXPECT_GT(below.surface.dirtyX0, below.surface.dirtyX1);
  // A clip inside one pixel holds no whole column or row: nothing is drawn.
  r.SetClip(0.2f, 0.2f, 0.5f, 0.5f);
  VectorPath cover;
  test_shapes::Polygon(&cover, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_EQ(r.FillPath(&cover, nullptr), STATUS_OK);
  EXPECT_EQ(below.At(0, 0), 0u);
  EXPECT_TRUE(r.BuffersAreClear());
}

// Channels move towards the source by alpha / 256, not 255. In the last case red goes from 100 to
// 100 + (200 - 100) * 128 / 256 = 150 (0x96), and blue from 200 down to 100 (0x64). This is also
// why alpha 255 over black gives 254.
TEST(VectorRasterizerTest, BlendArgbRounding) {
  struct Case {
    uint32_t r, g, b, alpha, dst, expected;
  } cases[] = {
      {10, 20, 30, 0, 0xFF445566u, 0xFF445566u},      // alpha 0 onto opaque
      {255, 255, 255, 255, 0xFF000000u, 0xFFFEFEFEu},  // 254: full coverage is stored, not blended
      {10, 20, 30, 77, 0x00FFFFFFu, 0x4D0A141Eu},      // onto transparent: the source as it is
      {255, 0, 0, 255, 0xFE0000FFu, 0xFFFE0000u},      // alpha 254 + 255 clamps to 255
      {200, 100, 0, 128, 0xFF6464C8u, 0xFF966464u},
  };
  for (const Case& c : cases) EXPECT_EQ(BlendArgb(c.r, c.g, c.b, c.alpha, c.dst), c.expected) << std::hex << c.expected;
  // Partly transparent destination: a = da + alpha - da * alpha / 256.
  const uint32_t mixed = BlendArgb(200, 0, 0, 100, 0x80000000u | (50u << 16));
  // Here 128 * 100 / 256 is 50, so the alpha is 228 - 50 = 178.
  EXPECT_EQ(mixed >> 24, uint32_t(128 + 100 - (128 * 100) / 256));
}

TEST(VectorRasterizerTest, SpansComposeMasksColoursAndModes) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(8, 4, 4), STATUS_OK);
  Target t(SURFACE_ARGB, 8, 4);
  r.SetTarget(&t.surface);
  // An 8-bit mask of 128 under full coverage blends at 128.
  MemorySurface mask;
  ASSERT_EQ(mask.Allocate(8, 4, SURFACE_ALPHA), STATUS_OK);
  // An alpha surface takes one byte per pixel, so 8 by 4 pixels are 32 bytes.
  std::memset(mask.GetPixels(), 128, 32);
  // The pixels were written directly, so the covered area is declared by hand. The bounds are
  // inclusive and come as first and last column, then first and last row.
  mask.MarkDirty(0, 7, 0, 3);
  for (int x = 0; x < 8; ++x) t.Set(x, 0, 0xFF000000u);
  r.SetColor(0xFFFFFFFFu);
  ASSERT_EQ(r.FillRect(0, 0, 8, 1, &mask), STATUS_OK);
  EXPECT_EQ(t.At(3, 0), BlendArgb(255, 255, 255, 128, 0xFF000000u));
  // A mask that lets nothing through leaves the dirty box alone.
  std::memset(mask.GetPixels(), 0, 32);
  // Empties the box by hand, as the fill before has widened it; otherwise the check below could
  // not tell whether this fill touched it.
  t.surface.dirtyX0 = INT32_MAX;
  t.surface.dirtyX1 = 0;
  ASSERT_EQ(r.FillRect(0, 1, 8, 1, &mask), STATUS_OK);
  EXPECT_GT(t.surface.dirtyX0, t.surface.dirtyX1);
  // Luminance masks: opaque white passes, opaque black and transparent stop.
  MemorySurface luminance;
  ASSERT_EQ(luminance.Allocate(8, 4, SURFACE_ARGB), STATUS_OK);
  // The pattern repeats every three columns, so columns 0, 1 and 2 show the three cases. The third
  // is white with alpha 0: only its alpha can stop the fill, since its colour alone would pass.
  const uint32_t mask_pixels[3] = {0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) std::memcpy(luminance.GetPixels() + y * 32 + 4 * x, &mask_pixels[x % 3], 4);
  luminance.MarkDirty(0, 7, 0, 3);
  r.SetColor(0xFF00FF00u);
  ASSERT_EQ(r.FillRect(0, 2, 8, 1, &luminance), STATUS_OK);
  EXPECT_EQ(t.At(0, 2), 0xFF00FF00u);
  EXPECT_EQ(t.At(1, 2), 0u);
  EXPECT_EQ(t.At(2, 2), 0u);
  // Alpha 0 draws nothing over; in copy mode it replaces.
  t.Set(5, 3, 0xFF123456u);
  r.SetColor(0x00ABCDEFu);
  ASSERT_EQ(r.FillRect(4, 3, 2, 1, nullptr), STATUS_OK);
  EXPECT_EQ(t.At(5, 3), 0xFF123456u);
  // Copy mode stores the colour word as it is, so the colour bits survive although alpha is 0. The
  // flag stays set until it is put back, which the test does below.
  r.blendOver = false;
  ASSERT_EQ(r.FillRect(4, 3, 2, 1, nullptr), STATUS_OK);
  EXPECT_EQ(t.At(5, 3), 0x00ABCDEFu);
  r.blendOver = true;
  EXPECT_TRUE(r.BuffersAreClear());
}

TEST(VectorRasterizerTest, CopyModeLeavesUntouchedPixelsAlone) {
  // A rotated clear covers part of each row's span; pixels outside the shape
  // keep their colour and alpha.
  VectorRasterizer r;
  ASSERT_EQ(r.Init(W, H, 4), STATUS_OK);
  Target t;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) t.Set(x, y, x < 40 ? 0xFF336699u : 0u);
  r.SetTarget(&t.surface);
  AffineTransform rotate;
  rotate.SetRotation(45);
  AffineTransform shift;
  shift.SetTranslation(40, 10);
  // The square is turned about its own corner first and then shifted. Half its diagonal is about
  // 21.2, so the diamond has its top at (40, 10), reaches from about x 18.8 to 61.2 and ends near
  // y 52.4.
  shift.Multiply(rotate);
  ASSERT_EQ(r.ClearRect(0, 0, 30, 30, 0x00000000u, &shift), STATUS_OK);
  // A clear replaces pixels instead of blending them, but the caller's blend mode must be the same
  // afterwards, or later fills would overwrite too.
  EXPECT_TRUE(r.blendOver);
  EXPECT_EQ(t.At(40, 30), 0u);        // inside: cleared
  EXPECT_EQ(t.At(15, 12), 0xFF336699u);  // outside, left of the diamond
  EXPECT_EQ(t.At(65, 12), 0u);        // outside, transparent stays transparent
  EXPECT_EQ(t.At(60, 40), 0u);
}

TEST(VectorRasterizerTest, RectanglesFillAndClearWithinTheClip) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(20, 10, 4), STATUS_OK);
  Target t(SURFACE_ARGB, 20, 10);
  r.SetTarget(&t.surface);
  r.SetColor(0xFF112233u);
  r.SetClip(0, 0, 15, 10);
  // The rectangle runs from x -10 to 10, so columns 0 to 9 remain, in rows 2 to 4.
  ASSERT_EQ(r.FillRect(-10, 2, 20, 3, nullptr), STATUS_OK);
  EXPECT_EQ(t.At(0, 2), 0xFF112233u);
  EXPECT_EQ(t.At(9, 4), 0xFF112233u);
  EXPECT_EQ(t.At(10, 4), 0u);
  EXPECT_EQ(t.surface.dirtyX0, 0);
  EXPECT_EQ(t.surface.dirtyX1, 9);
  // Clear to transparent black: exactly the clipped rectangle, while the
  // dirty box widens by the rectangle as asked.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) t.Set(x, y, 0xFFFFFFFFu);
  // Asked for columns 12 to 19 in rows 1 and 2; the clip ends at 15, so only columns 12 to 14
  // change, while the dirty box reaches 19.
  ASSERT_EQ(r.ClearRect(12, 1, 8, 2, 0, nullptr), STATUS_OK);
  EXPECT_EQ(t.At(11, 1), 0xFFFFFFFFu);
  EXPECT_EQ(t.At(14, 2), 0u);
  EXPECT_EQ(t.At(15, 2), 0xFFFFFFFFu);
  EXPECT_EQ(t.At(14, 3), 0xFFFFFFFFu);
  EXPECT_EQ(t.surface.dirtyX1, 19);
  // A position that is not a number cannot be clipped to anything, so the call must report an
  // error.
  EXPECT_EQ(r.ClearRect(std::nanf(""), 0, 1e30f, 5, 0, nullptr), STATUS_ERROR);
}

TEST(VectorRasterizerTest, AlphaTargetsSaturateAndFullCoverageFitsSixteenBits) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(10, 10, 8), STATUS_OK);
  Target t(SURFACE_ALPHA, 10, 10);
  r.SetTarget(&t.surface);
  VectorPath path;
  test_shapes::Polygon(&path, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_EQ(r.FillPath(&path, nullptr), STATUS_OK);
  EXPECT_EQ(t.Alpha8(5, 5), 255);
  VectorPath half;
  // The right edge at 5.5 covers half of column 5. Added to the 255 already there it has to stop
  // at 255 and not wrap round the byte; in copy mode the half alone remains, 127.5 cut to 127.
  test_shapes::Polygon(&half, {{0, 0}, {5.5f, 0}, {5.5f, 10}, {0, 10}});
  ASSERT_EQ(r.FillPath(&half, nullptr), STATUS_OK);
  EXPECT_EQ(t.Alpha8(5, 5), 255);  // saturated
  r.blendOver = false;
  ASSERT_EQ(r.FillPath(&half, nullptr), STATUS_OK);
  EXPECT_EQ(t.Alpha8(5, 5), 127);  // replaced by the half coverage
  EXPECT_EQ(t.Alpha8(4, 5), 255);
}

TEST(VectorRasterizerTest, NoTargetAndOversizedTargets) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(10, 10, 12), STATUS_OK);
  // A quality above the highest, 8, is lowered to it and is not an error.
  EXPECT_EQ(r.quality, 8);
  VectorPath path;
  test_shapes::Polygon(&path, {{0, 0}, {5, 0}, {5, 5}});
  EXPECT_EQ(r.FillPath(&path, nullptr), STATUS_ERROR);
  EXPECT_EQ(r.FillRect(0, 0, 2, 2, nullptr), STATUS_ERROR);
  // One column wider than the rasterizer was initialised for. Such a target is refused, which
  // shows as a null target.
  Target big(SURFACE_ARGB, 11, 10);
  r.SetTarget(&big.surface);
  EXPECT_EQ(r.target, nullptr);
}

TEST(VectorRasterizerTest, HugeAndNonFiniteCoordinatesStayInside) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(W, H, 4), STATUS_OK);
  Target t;
  r.SetTarget(&t.surface);
  r.SetColor(0xFFFFFFFFu);
  VectorPath path;
  test_shapes::Polygon(&path, {{-1e30f, -1e30f}, {1e30f, 5}, {40, 1e30f}});
  AffineTransform blow_up;
  // 1e30 times 1e30 is past the largest float and becomes infinite, while 40 becomes 4e31 and
  // stays finite, so the path mixes both kinds.
  blow_up.SetScale(1e30f, 1e30f);
  ASSERT_EQ(path.Transform(blow_up), STATUS_OK);  // now infinite points
  EXPECT_EQ(r.FillPath(&path, nullptr), STATUS_OK);
  VectorPath steep;
  // The first edge crosses 1e30 columns within about 0.0001 of a row. Its slope, near 1e34 columns
  // per row, is still a finite float but far beyond any 32-bit integer, so it must be limited
  // before conversion.
  test_shapes::Polygon(&steep, {{0, 10}, {1e30f, 10.0001f}, {0, 20}});
  EXPECT_EQ(r.FillPath(&steep, nullptr), STATUS_OK);
  EXPECT_TRUE(r.BuffersAreClear());
}

TEST(VectorRasterizerTest, OutOfMemoryKeepsOldBuffersAndFails) {
  SweepAllocationFailures([] {
    VectorRasterizer r;
    // Setup that fails just ends the run; the expectations concern only the resize and the fill.
    if (r.Init(16, 16, 4).IsError()) return;
    const Status resized = r.Init(32, 8, 4);
    if (resized.IsError()) {
      EXPECT_EQ(resized, STATUS_NO_MEMORY);
      // A failed resize must leave the first size in force, so that the rasterizer can still be
      // used with its old buffers.
      EXPECT_EQ(r.width, 16u);
    }
    MemorySurface surface;
    // Sized from the rasterizer, so the surface fits whether the resize took effect (32 by 8) or
    // not (16 by 16).
    if (surface.Allocate(int32_t(r.width), int32_t(r.height), SURFACE_ARGB).IsError()) return;
    r.SetTarget(&surface);
    VectorPath path;
    if (path.MoveTo(1, 1).IsError()) return;
    for (int i = 0; i < 200; ++i) {
      // The points have x from 1 to 7 and y 1 or 4, inside either size. It is their number, 200
      // segments, that puts load on the buffers.
      if (path.LineTo(float(1 + i % 7), float(1 + (i * 3) % 6)).IsError()) return;
    }
    const Status filled = r.FillPath(&path, nullptr);
    if (filled.IsError()) {
      EXPECT_EQ(filled, STATUS_NO_MEMORY);
    }
    // This must hold after a failed fill as well: leftovers from an abandoned fill would otherwise
    // be found by the next one.
    EXPECT_TRUE(r.BuffersAreClear());
  });
}

// Inverts red and blue of its rectangle.
class SwapFilter : public RasterFilter {
 public:
  Status Apply(uint8_t* pixels, int32_t, int32_t, int32_t bytes_per_line, int32_t x, int32_t y, int32_t w,
               int32_t h) override {
    // Keeps the rectangle as it was handed over, so the test can see how the rasterizer clipped
    // it.
    calls.push_back({x, y, w, h});
    // Flips only the first byte of each pixel, which reads back as the low byte of the pixel
    // value. Nothing is checked against the size here: the caller must pass a rectangle that lies
    // inside the pixels.
    for (int32_t row = y; row < y + h; ++row)
      for (int32_t col = x; col < x + w; ++col) pixels[row * bytes_per_line + 4 * col] ^= 0xFF;
    return STATUS_OK;
  }
  std::vector<std::array<int32_t, 4>> calls;
};

TEST(VectorRasterizerTest, FiltersAndBlockMovesStayInsideTheTarget) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(10, 10, 4), STATUS_OK);
  SwapFilter filter;
  EXPECT_EQ(r.ApplyFilter(&filter, 0, 0, 5, 5), STATUS_ERROR);
  Target t(SURFACE_ARGB, 10, 10);
  r.SetTarget(&t.surface);
  // Columns -3 to 2 keep 0 to 2, and rows 8 to 17 keep 8 and 9, so the filter sees x 0, y 8, width
  // 3, height 2.
  ASSERT_EQ(r.ApplyFilter(&filter, -3, 8, 6, 10), STATUS_OK);
  ASSERT_EQ(filter.calls.size(), 1u);
  EXPECT_EQ(filter.calls[0], (std::array<int32_t, 4>{0, 8, 3, 2}));
  EXPECT_EQ(t.At(2, 9), 0xFFu);
  EXPECT_EQ(t.surface.dirtyY1, 9);

  // Gives each pixel its own number, y * 10 + x, so a moved pixel tells where it came from.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) t.Set(x, y, uint32_t(y * 10 + x));
  ASSERT_EQ(r.MoveBlock(0, 0, 10, 10, 3, 2), STATUS_OK);  // overlapping, partly outside
  EXPECT_EQ(t.At(3, 2), 0u);
  // The source is (6, 7), number 76. The areas overlap, so copying order matters: going from the
  // top row down, (6, 7) would already be overwritten when it is read and 30 would arrive here.
  EXPECT_EQ(t.At(9, 9), 76u);
  ASSERT_EQ(r.MoveBlock(-50, -50, 100, 100, -4, 0), STATUS_OK);
  // Moved left by 4, this pixel comes from (4, 2), which the first move filled from (1, 0), number
  // 1.
  EXPECT_EQ(t.At(0, 2), 1u);
  // Adding position, size and distance here passes 32 bits, so the clipping must not wrap round; a
  // block moved wholly outside is still a success.
  ASSERT_EQ(r.MoveBlock(0, 0, INT32_MAX, INT32_MAX, INT32_MAX, 0), STATUS_OK);
}

TEST(RasterFilterTest, ClipToInputClipsAllFourSides) {
  MemorySurface input;
  ASSERT_EQ(input.Allocate(10, 8, SURFACE_ARGB), STATUS_OK);
  SwapFilter filter;
  filter.SetInput(&input, false);
  EXPECT_EQ(filter.inputBytesPerLine, 40);
  // The input is 10 by 8 and the destination 12 by 12. Cutting one side moves the other along with
  // it: source x -3 becomes 0, destination x goes from 0 to 3 and the width drops from 6 to 3. In
  // the second case the width is the smaller of 10 - 2 and 12 - 3, which is 8.
  struct Case {
    int32_t sx, sy, dx, dy, w, h;
    int32_t answer;
    int32_t out[6];
  } cases[] = {
      {10, 0, 0, 0, 5, 5, -1, {}},                       // starts at the input's width
      {2, 1, 3, 0, 20, 20, 0, {2, 1, 3, 0, 8, 7}},
      {-3, 0, 0, 0, 6, 4, 0, {0, 0, 3, 0, 3, 4}},        // left of the input
      {0, 0, -2, -1, 6, 4, 0, {2, 1, 0, 0, 4, 3}},       // left of and above the destination
      {0, 0, -20, 0, 6, 4, -1, {}},
  };
  for (const Case& c : cases) {
    int32_t v[6] = {c.sx, c.sy, c.dx, c.dy, c.w, c.h};
    EXPECT_EQ(filter.ClipToInput(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], 12, 12, false), c.answer);
    // With the answer -1 nothing is left to filter, and the six values are not checked.
    if (c.answer == 0) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
    }
  }
  // The sign decides which side moves, so neither start goes below 0. The 4 by 4 block still fits,
  // as source rows 3 to 6 lie within the 8.
  filter.SetInputOffset(2, -3);
  int32_t v[6] = {0, 0, 0, 0, 4, 4};
  EXPECT_EQ(filter.ClipToInput(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], 12, 12, true), 0);
  EXPECT_EQ(v[2], 2);  // a positive offset moves the destination
  EXPECT_EQ(v[1], 3);  // a negative one the source
}

}  // namespace
