/*
 * Paints gradients through the rasterizer and compares them with cairo's, pixel by pixel, for
 * linear and radial gradients under three spreads. Both sides get the same stops, and a small
 * difference per channel is allowed. The tests work out the gradient parameter of each pixel
 * themselves, only to leave out pixels beside the hard edge of a repeat. The remaining tests call
 * the span filler and the colour helpers directly for degenerate input, and check that a failed
 * allocation leaves no stops behind.
 */
#include "core/graphics/raster/gradient_paint.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/vector_rasterizer.h"

namespace {

constexpr int W = 64, H = 48;

struct Stop {
  float offset;
  uint32_t color;
};
// Outer stops at 0 and 1: how colours run between the last and the first
// stop of a repeated period differs from cairo's by definition.
const Stop STOPS[] = {{0, 0xFFFF2000u}, {0.5f, 0xFF10E060u}, {1, 0xFF2040FFu}};

// Paints the whole surface through the rasterizer, as a fill would.
std::vector<uint32_t> Ours(GradientPaint& paint) {
  VectorRasterizer r;
  EXPECT_EQ(r.Init(W, H, 4), STATUS_OK);
  MemorySurface surface;
  EXPECT_EQ(surface.Allocate(W, H, SURFACE_ARGB), STATUS_OK);
  // The flat memset, and the memcpy below, rely on rows without gaps, W * 4 = 256 bytes each.
  std::memset(surface.GetPixels(), 0, W * H * 4);
  r.SetTarget(&surface);
  r.SetPaint(&paint);
  EXPECT_EQ(r.FillRect(0, 0, W, H, nullptr), STATUS_OK);
  std::vector<uint32_t> out(W * H);
  std::memcpy(out.data(), surface.GetPixels(), W * H * 4);
  return out;
}

std::vector<uint32_t> Theirs(cairo_pattern_t* pattern) {
  // Adds the shared stops and takes over the pattern: it is destroyed at the end, so a caller must
  // set the extend mode before the call and not use the pattern afterwards.
  for (const Stop& s : STOPS) {
    // Every stop is opaque, so cairo's premultiplied pixels equal plain ARGB and can be compared
    // directly.
    cairo_pattern_add_color_stop_rgba(pattern, s.offset, ((s.color >> 16) & 255) / 255.0,
                                      ((s.color >> 8) & 255) / 255.0, (s.color & 255) / 255.0, 1);
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  // Finishes pending drawing before the pixel memory is read below.
  cairo_surface_flush(surface);
  std::vector<uint32_t> out(W * H);
  for (int y = 0; y < H; ++y)
    std::memcpy(&out[y * W],
                cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface),
                W * 4);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_pattern_destroy(pattern);
  return out;
}

// Returns the largest difference among the four bytes, not their sum, so the limit in the tests
// holds for each channel alone.
int ChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return most;
}

cairo_extend_t Extend(int32_t spread) {
  switch (spread) {
    case SPREAD_REPEAT:
      return CAIRO_EXTEND_REPEAT;
    case SPREAD_REFLECT:
      return CAIRO_EXTEND_REFLECT;
    default:
      return CAIRO_EXTEND_PAD;
  }
}

// Pixels whose gradient parameter lies near a wrap of repeat are a hard edge.
bool NearWrap(double t, int32_t spread) {
  // Only repeat jumps from the last colour to the first; pad and reflect are continuous, so all
  // their pixels are compared.
  if (spread != SPREAD_REPEAT) return false;
  // The distance into the current period, also for negative t: -0.01 gives 0.99 and counts as near
  // a wrap.
  const double f = t - std::floor(t);
  return f < 0.03 || f > 0.97;
}

TEST(GradientPaintTest, LinearAgreesWithCairo) {
  const float x1 = 14.5f, y1 = 9, x2 = 40, y2 = 30;
  for (int32_t spread : {SPREAD_PAD, SPREAD_REPEAT, SPREAD_REFLECT}) {
    GradientPaint paint;
    ASSERT_EQ(paint.SetLinear(3, x1, y1, x2, y2), STATUS_OK);
    for (uint32_t i = 0; i < 3; ++i) paint.SetStop(i, STOPS[i].offset, STOPS[i].color);
    paint.spreadX = spread;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x1, y1, x2, y2);
    cairo_pattern_set_extend(pattern, Extend(spread));
    const std::vector<uint32_t> ours = Ours(paint), theirs = Theirs(pattern);
    int checked = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double dx = x2 - x1, dy = y2 - y1;
        // Projects the pixel's centre on the line between the end points, with 0 at the first and
        // 1 at the second. Pixel (40, 30) gives (26 * 25.5 + 21.5 * 21) / 1091.25, about 1.02, so
        // it is skipped under repeat.
        const double t = ((x + 0.5 - x1) * dx + (y + 0.5 - y1) * dy) / (dx * dx + dy * dy);
        if (NearWrap(t, spread)) continue;
        ++checked;
        ASSERT_LE(ChannelDifference(ours[y * W + x], theirs[y * W + x]), 3)
            << "spread " << spread << " at " << x << "," << y << std::hex << " ours "
            << ours[y * W + x] << " theirs " << theirs[y * W + x];
      }
    // Makes sure that the skipping did not leave out most of the surface and let the test pass on
    // a few pixels.
    EXPECT_GT(checked, W * H / 2);
  }
}

TEST(GradientPaintTest, RadialWithFocusInsideAgreesWithCairo) {
  const float cx = 32, cy = 24, radius = 36, fx = 26, fy = 20;
  for (int32_t spread : {SPREAD_PAD, SPREAD_REPEAT, SPREAD_REFLECT}) {
    GradientPaint paint;
    ASSERT_EQ(paint.SetRadial(3, cx, cy, radius, fx, fy), STATUS_OK);
    for (uint32_t i = 0; i < 3; ++i) paint.SetStop(i, STOPS[i].offset, STOPS[i].color);
    paint.spreadX = spread;
    // Cairo describes a focus as a start circle of radius 0, with the outer circle as the end.
    cairo_pattern_t* pattern = cairo_pattern_create_radial(fx, fy, 0, cx, cy, radius);
    cairo_pattern_set_extend(pattern, Extend(spread));
    const std::vector<uint32_t> ours = Ours(paint), theirs = Theirs(pattern);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // Moves the focus to the origin and scales the outer circle to radius 1, which shortens
        // the formula below.
        const double dx = (x + 0.5 - fx) / radius, dy = (y + 0.5 - fy) / radius;
        const double ccx = (cx - fx) / radius, ccy = (cy - fy) / radius;
        const double cross = ccx * dy - ccy * dx;
        // Solves for the circle between focus and rim that passes through the pixel. With the
        // focus at the centre it reduces to the plain distance. It would be 0 / 0 at the focus
        // itself, but the focus has whole coordinates and pixel centres lie at halves.
        const double t = (dx * dx + dy * dy) /
                         (ccx * dx + ccy * dy + std::sqrt(dx * dx + dy * dy - cross * cross));
        if (NearWrap(t, spread)) continue;
        ASSERT_LE(ChannelDifference(ours[y * W + x], theirs[y * W + x]), 3)
            << "spread " << spread << " at " << x << "," << y << std::hex << " ours "
            << ours[y * W + x] << " theirs " << theirs[y * W + x];
      }
  }
}

TEST(GradientPaintTest, EdgeCasesOfParametersAndStops) {
  uint32_t row[4];
  uint16_t coverage[4] = {255, 255, 255, 255};
  auto fill = [&](GradientPaint& paint, int32_t x0, int32_t x1) {
    std::fill(row, row + 4, 0u);
    // Both ends of the span are included, so 0 to 3 fills all four pixels.
    paint.FillSpan(row, 0, x0, x1, coverage, 0);
  };
  // Coinciding end points: t = 0 everywhere, the first stop's colour.
  GradientPaint same;
  // The squared length of this line is 0, so projecting on it would divide by zero. The expected
  // colour is that of the stop at 0.3, since t = 0 lies before it.
  ASSERT_EQ(same.SetLinear(2, 5, 5, 5, 5), STATUS_OK);
  same.SetStop(0, 0.3f, 0xFF112233u);
  same.SetStop(1, 0.8f, 0xFF445566u);
  fill(same, 0, 3);
  EXPECT_EQ(row[0], 0xFF112233u);
  EXPECT_EQ(row[3], 0xFF112233u);
  fill(same, 2, 1);  // x1 < x0: nothing
  EXPECT_EQ(row[2], 0u);

  // A hard edge: two stops at one offset, no division by zero.
  GradientPaint hard;
  ASSERT_EQ(hard.SetLinear(3, 0, 0, 4, 0), STATUS_OK);
  hard.SetStop(0, 0, 0xFF0000FFu);
  hard.SetStop(1, 0.5f, 0xFF00FF00u);
  hard.SetStop(2, 0.5f, 0xFFFF0000u);
  fill(hard, 0, 3);
  // The last pixel lies beyond the middle, where both upper stops sit, and must take the later
  // one's colour.
  EXPECT_EQ(row[3], 0xFFFF0000u);
  EXPECT_NE(row[0], 0xFFFF0000u);

  // Without stops nothing is painted.
  GradientPaint none;
  ASSERT_EQ(none.SetLinear(0, 0, 0, 4, 0), STATUS_OK);
  fill(none, 0, 3);
  EXPECT_EQ(row[1], 0u);

  // A radius below the epsilon paints the last stop over the span, covered or not.
  GradientPaint dot;
  ASSERT_EQ(dot.SetRadial(2, 1, 1, 1e-8f, 1, 1), STATUS_OK);
  dot.SetStop(0, 0, 0xFF000000u);
  dot.SetStop(1, 1, 0xFFABCDEFu);
  // Pixel 1 has no coverage and is still expected to be painted, which sets this case apart from
  // an ordinary fill.
  coverage[1] = 0;
  fill(dot, 0, 3);
  EXPECT_EQ(row[1], 0xFFABCDEFu);
  coverage[1] = 255;

  // Spread none outside the gradient's domain gives the outside colour.
  GradientPaint outside;
  ASSERT_EQ(outside.SetLinear(2, 10, 0, 20, 0), STATUS_OK);
  outside.SetStop(0, 0, 0xFF0000FFu);
  outside.SetStop(1, 1, 0xFF00FF00u);
  outside.spreadX = SPREAD_NONE;
  outside.outsideColor = 0xFF777777u;
  // The gradient starts at x 10, so these four pixels all have a negative t and none takes a
  // stop's colour.
  fill(outside, 0, 3);
  EXPECT_EQ(row[2], 0xFF777777u);

  // A non-finite transform reaches no float-to-integer conversion.
  GradientPaint broken;
  ASSERT_EQ(broken.SetRadial(2, 1, 1, 5, 2, 2), STATUS_OK);
  broken.SetStop(0, 0, 0xFF000000u);
  broken.SetStop(1, 1, 0xFFFFFFFFu);
  broken.fromDevice.a = std::nanf("");
  // No colour is checked: a NaN parameter has no right one, and the call only has to finish
  // without an invalid conversion.
  fill(broken, 0, 3);
}

TEST(GradientPaintTest, InterpolationAndPixelWrites) {
  EXPECT_EQ(InterpolateColor(0x10203040u, 0xF0E0D0C0u, 0), 0x10203040u);
  // Half way is 255 * 128 / 256 = 127.5, cut to 0x7F in each channel; alpha is interpolated like
  // the others.
  EXPECT_EQ(InterpolateColor(0x00000000u, 0xFFFFFFFFu, 128), 0x7F7F7F7Fu);
  // Lane arithmetic rounds a falling channel down: 255 - 63.75 gives 191.
  EXPECT_EQ(InterpolateColor(0xFF000000u, 0x00FF00FFu, 64), 0xBF3F003Fu);
  uint32_t pixel = 0xFF102030u;
  // Full coverage does not help a clear sample: its white must not reach the pixel.
  WritePaintPixel(&pixel, 0x00FFFFFFu, 255);  // sampled alpha 0: left alone
  EXPECT_EQ(pixel, 0xFF102030u);
  WritePaintPixel(&pixel, 0xFF445566u, 255);  // opaque at full coverage overwrites
  EXPECT_EQ(pixel, 0xFF445566u);
}

TEST(GradientPaintTest, StopArraysFailCleanly) {
  SweepAllocationFailures([] {
    GradientPaint paint;
    const Status s = paint.SetRadial(8, 0, 0, 4, 0, 0);
    if (s.IsError()) {
      EXPECT_EQ(s, STATUS_NO_MEMORY);
      // The count must go back to 0 with the failure, so that nothing later takes the gradient to
      // have eight stops.
      EXPECT_EQ(paint.stopCount, 0u);
    }
  });
}

}  // namespace
