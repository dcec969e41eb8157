/*
 * Checks the image paint in two ways: whole fills are compared with cairo's output for the same
 * image and matrix, and small hand-computed cases pin down premultiplying and pixel ownership. A
 * paint starts by borrowing the caller's pixels and switches to its own copy when it has to change
 * them. The caller's array must therefore outlive the paint and must stay unmodified. The last
 * test builds paints from bitmaps, where the store format decides between borrowing and copying,
 * and repeats one build with failing allocations.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/pattern_paint.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace {

constexpr int W = 48, H = 40, IW = 7, IH = 5;

std::vector<uint32_t> Image() {
  std::vector<uint32_t> image(IW * IH);
  // Alpha is 255 throughout, so straight and premultiplied values are the same and the array can
  // go to cairo, which expects premultiplied pixels, without conversion.
  for (int i = 0; i < IW * IH; ++i) image[i] = 0xFF000000u | ((uint32_t(i) * 0x2F6B1Du) & 0x00FFFFFFu);
  return image;
}

std::vector<uint32_t> Ours(PatternPaint& paint) {
  VectorRasterizer r;
  EXPECT_EQ(r.Init(W, H, 4), STATUS_OK);
  MemorySurface surface;
  EXPECT_EQ(surface.Allocate(W, H, SURFACE_ARGB), STATUS_OK);
  // With SPREAD_NONE pixels outside the image receive nothing, so the surface must start
  // transparent to match cairo's newly created one.
  std::memset(surface.GetPixels(), 0, W * H * 4);
  r.SetTarget(&surface);
  r.SetPaint(&paint);
  EXPECT_EQ(r.FillRect(0, 0, W, H, nullptr), STATUS_OK);
  std::vector<uint32_t> out(W * H);
  // One block copy relies on the surface's rows being exactly W * 4 bytes apart.
  std::memcpy(out.data(), surface.GetPixels(), W * H * 4);
  return out;
}

// The image is taken by value because cairo reads it in place through a non-const pointer. The
// copy lives until the function returns, after the source surface is destroyed.
std::vector<uint32_t> Theirs(std::vector<uint32_t> image, const AffineTransform& m, cairo_extend_t extend,
                             cairo_filter_t filter) {
  cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(image.data()),
                                                                CAIRO_FORMAT_ARGB32, IW, IH, IW * 4);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.e, m.f);
  // A cairo pattern matrix maps from the drawing to the pattern, the same direction as fromDevice,
  // so it is passed without inverting.
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_pattern_set_extend(pattern, extend);
  cairo_pattern_set_filter(pattern, filter);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface);
  std::vector<uint32_t> out(W * H);
  // Cairo chooses the stride, so rows are copied one at a time into the tightly packed result.
  for (int y = 0; y < H; ++y)
    std::memcpy(&out[y * W], cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface), W * 4);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(source);
  return out;
}

int ChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  // The result is the largest gap in one channel, not a sum: 0xFF102030 against 0xFF112533 differs
  // by 1, 5 and 3 and gives 5.
  for (int shift = 0; shift < 32; shift += 8) most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
  return most;
}

TEST(PatternPaintTest, SamplingAgreesWithCairo) {
  // Device to image: a scale by about 1 / 2.5 with a slight rotation and an
  // offset, so no pixel centre falls on a texel boundary.
  AffineTransform from_device{0.39f, 0.07f, -3.27f, -0.05f, 0.41f, -2.13f};
  struct Spread {
    int32_t ours;
    cairo_extend_t theirs;
  } spreads[] = {{SPREAD_PAD, CAIRO_EXTEND_PAD},
                 {SPREAD_REPEAT, CAIRO_EXTEND_REPEAT},
                 {SPREAD_REFLECT, CAIRO_EXTEND_REFLECT},
                 {SPREAD_NONE, CAIRO_EXTEND_NONE}};
  for (const Spread& spread : spreads) {
    for (int32_t filter : {0, 1}) {
      // Declared before the paint, which borrows it, so that the paint is destroyed first.
      std::vector<uint32_t> image = Image();
      PatternPaint paint;
      ASSERT_EQ(paint.SetPixels(image.data(), IW, IH, IW * 4, false, false), STATUS_OK);
      paint.spreadX = paint.spreadY = spread.ours;
      paint.filter = filter;
      paint.fromDevice = from_device;
      const std::vector<uint32_t> ours = Ours(paint);
      const std::vector<uint32_t> theirs =
          Theirs(Image(), from_device, spread.theirs, filter ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
      int checked = 0, above_three = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // The pixel centre is mapped to image coordinates only to decide whether the pixel is
          // compared; neither renderer sees these values.
          float u = x + 0.5f, v = y + 0.5f;
          from_device.TransformPoint(&u, &v);
          // Where the image ends, none fades over half a texel in cairo's
          // bilinear filter and stops at once here.
          if (spread.ours == SPREAD_NONE && filter &&
              (std::fabs(u) < 1 || std::fabs(u - IW) < 1 || std::fabs(v) < 1 || std::fabs(v - IH) < 1))
            continue;
          // Nearest sampling of a centre on a texel edge may go either way.
          const float edge_u = std::fabs(u - std::round(u)), edge_v = std::fabs(v - std::round(v));
          if (!filter && (edge_u < 0.02f || edge_v < 0.02f)) continue;
          ++checked;
          const int difference = ChannelDifference(ours[y * W + x], theirs[y * W + x]);
          // Bilinear results may differ by 4, but only in one pixel of a hundred: with all 1920
          // pixels checked, at most 19 may exceed 3.
          above_three += difference > 3;
          // cairo weighs bilinear samples in 7 bits, this paint in 8.
          ASSERT_LE(difference, filter ? 4 : 3)
              << "spread " << spread.ours << " filter " << filter << " at " << x << "," << y << std::hex
              << " ours " << ours[y * W + x] << " theirs " << theirs[y * W + x];
        }
      // Guards against the skips above leaving too little to compare: more than 960 of the 1920
      // pixels must remain.
      EXPECT_GT(checked, W * H / 2);
      EXPECT_LE(above_three, checked / 100) << "spread " << spread.ours << " filter " << filter;
    }
  }
}

TEST(PatternPaintTest, PixelAlignedTransformsSampleNearestWithoutPremultiplying) {
  std::vector<uint32_t> image = {0x80FF0000u, 0xFF00FF00u, 0x400000FFu, 0xFFFFFFFFu};
  PatternPaint paint;
  ASSERT_EQ(paint.SetPixels(image.data(), 2, 2, 8, false, false), STATUS_OK);
  // Device column 3 maps to image column 0 and column 5 to image column 2, which wraps to 0 in the
  // two-pixel-wide image.
  paint.fromDevice.SetTranslation(-3, 0);
  paint.spreadX = paint.spreadY = SPREAD_REPEAT;
  uint32_t row[8] = {};
  uint16_t coverage[8];
  std::fill(coverage, coverage + 8, uint16_t(255));
  paint.FillSpan(row, 0, 0, 7, coverage, 0);
  // A whole-pixel shift never mixes neighbouring pixels, so straight colours can be used as they
  // are and no copy is made.
  EXPECT_FALSE(paint.isPremultiplied);
  EXPECT_EQ(image[0], 0x80FF0000u);  // the borrowed image is untouched
  EXPECT_EQ(row[3], 0x80FF0000u);     // column 0 over a transparent pixel
  EXPECT_EQ(row[4], 0xFF00FF00u);
  EXPECT_EQ(row[5], 0x80FF0000u);     // repeated

  // Bilinear with a scale premultiplies once, into an owned copy.
  paint.fromDevice.SetScale(0.5f, 0.5f);
  // The row keeps its earlier contents and is not looked at again; only the paint's switch to its
  // own pixels matters here.
  paint.FillSpan(row, 0, 0, 7, coverage, 0);
  EXPECT_TRUE(paint.isPremultiplied);
  EXPECT_TRUE(paint.ownsPixels);
  EXPECT_EQ(image[0], 0x80FF0000u);
}

TEST(PatternPaintTest, PremultiplyAndBack) {
  struct Case {
    uint32_t straight, premultiplied;
  } cases[] = {{0xFF123456u, 0xFF123456u}, {0x00FFFFFFu, 0u}, {0x80FF8000u, 0x80804000u}};
  // In the last case alpha is 128, so red becomes 255 * 128 / 255 = 128 and green 128 * 128 / 255
  // = 64, that is 0x80 and 0x40.
  for (const Case& c : cases) EXPECT_EQ(PremultiplyPixel(c.straight), c.premultiplied);
  // The way back is not exact: green 64 * 255 / 128 = 127.5 is cut to 0x7F, one below the original
  // 0x80.
  EXPECT_EQ(UnpremultiplyPixel(0x80804000u), 0x80FE7F00u);

  std::vector<uint32_t> image(16, 0x80FF8000u);
  PatternPaint paint;
  ASSERT_EQ(paint.SetPixels(image.data(), 4, 4, 16, false, false), STATUS_OK);
  ASSERT_EQ(paint.PremultiplyRect(1, 1, 1, 1), STATUS_OK);
  EXPECT_TRUE(paint.ownsPixels);
  // Pixels (0, 0) and (2, 2) are opposite corners of the 3 x 3 block around (1, 1); bilinear
  // sampling reads neighbours, so they must be converted too.
  EXPECT_EQ(paint.pixels[0], 0x80804000u);   // grown by a pixel to (0, 0)
  EXPECT_EQ(paint.pixels[2 * 4 + 2], 0x80804000u);
  EXPECT_EQ(image[0], 0x80FF8000u);
  ASSERT_EQ(paint.PremultiplyRect(0, 0, 3, 3), STATUS_OK);  // already premultiplied: nothing
  // A second conversion would have darkened this to 0x80402000.
  EXPECT_EQ(paint.pixels[0], 0x80804000u);
}

TEST(PatternPaintTest, BitmapsAreBorrowedDirectlyOrCopied) {
  Own<MemoryBitmap> direct = MemoryBitmap::Make(3, 2, true, false, 0, false);
  Own<MemoryBitmap> rgb = MemoryBitmap::Make(3, 2, false, false, 0, false);
  // Each channel is a multiple of 8, so the colours survive the trip through 5 and 6 bits and can
  // be compared exactly below.
  const uint32_t colors[3] = {0xFF102030u, 0xFF405060u, 0xFF708090u};
  for (int y = 0; y < 2; ++y) {
    ASSERT_EQ(direct->SetLine(colors, y), 0);
    ASSERT_EQ(rgb->SetLine(colors, y), 0);
  }
  VectorRasterizer r;
  ASSERT_EQ(r.Init(4, 4, 4), STATUS_OK);
  // Declared after the bitmaps so that the pattern that borrows pixels is gone before its bitmap.
  Own<PatternPaint> a, b;
  ASSERT_EQ(r.CreatePattern(&a, direct.get(), false), STATUS_OK);
  EXPECT_FALSE(a->ownsPixels);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a->pixels), direct->GetPixels());
  ASSERT_EQ(r.CreatePattern(&b, rgb.get(), false), STATUS_OK);
  EXPECT_TRUE(b->ownsPixels);
  EXPECT_EQ(b->pixels[1], 0xFF405060u);
  // The output still holds the pattern from the call before, so this also checks that a failure
  // clears it instead of leaving the old one.
  EXPECT_EQ(r.CreatePattern(&b, nullptr, false), STATUS_ERROR);
  EXPECT_EQ(b, nullptr);

  // Uses the bitmap whose pattern owns a converted copy, so the pixel allocation is swept as well.
  // A failing run must report lack of memory and hand out nothing half built.
  SweepAllocationFailures([&] {
    Own<PatternPaint> made;
    const Status s = r.CreatePattern(&made, rgb.get(), false);
    if (s.IsError()) {
      EXPECT_EQ(s, STATUS_NO_MEMORY);
      EXPECT_EQ(made, nullptr);
    }
  });
}

}  // namespace
