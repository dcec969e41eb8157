/*
 * Checks which input pixel a displacement filter shows at each target pixel, using inputs whose
 * pixels name their own coordinates. Number fills the input, a map of one flat colour sets the
 * shift, and Displace builds the filter, applies it over a whole target and returns the pixels to
 * compare. A map channel v moves the read by scale * (v / 255 - 0.5), rounded to whole pixels, and
 * a read that lands outside the input gives 0. The last test goes through small maps, an alpha
 * map, extreme scales and a null map.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/graphics/raster/filters/displacement_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::TestImage;

// A shift of 10 keeps part of a row inside the 24 columns but moves any row out of the 3 lines,
// and the first test relies on both.
constexpr int32_t W = 24, H = 3;

std::vector<uint32_t> Displace(RasterSurface* map, float scale, int32_t x_selector, int32_t y_selector,
                               TestImage* input) {
  VectorRasterizer factory;
  Own<DisplacementFilter> filter;
  EXPECT_EQ(factory.CreateDisplacementFilter(&filter, map, scale, x_selector, y_selector), STATUS_OK);
  // The fill colour matches no expected value, so a pixel that Apply left unwritten would show,
  // also where 0 is expected.
  TestImage target(input->Width(), input->Height(), 0x12345678);
  filter->SetInput(&input->surface, false);
  EXPECT_EQ(filter->Apply(target.Bytes(), target.Width(), target.Height(), target.Line(), 0, 0, target.Width(),
                          target.Height()),
            STATUS_OK);
  return target.Pixels();
}

void Number(TestImage& image) {
  for (int32_t y = 0; y < H; ++y) {
    // Pixel 10,1 becomes 0xFF00010A, so a wrong result tells which coordinates were read.
    for (int32_t x = 0; x < W; ++x) image.Set(x, y, 0xFF000000u | uint32_t(y << 8) | uint32_t(x));
  }
}

TEST(DisplacementFilterTest, MapValuesMoveByTheScaledOffsetFromTheMiddle) {
  TestImage input(W, H);
  Number(input);
  TestImage middle(W, H, 0x80808080);
  EXPECT_EQ(Displace(&middle.surface, 2, 0, 1, &input), input.Pixels());

  // Red 255 moves x by +10, blue 0 moves y by -10 (out of the rectangle).
  TestImage right(W, H, 0x80FF8000);
  // Here y reads green 128: 20 * (128 / 255 - 0.5) is 0.04 and rounds to no move. Columns 0 to 13
  // find a source 10 to the right and columns 14 to 23 find none.
  const std::vector<uint32_t> moved = Displace(&right.surface, 20, 0, 1, &input);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      const uint32_t expected = x + 10 < W ? input.Get(x + 10, y) : 0u;
      EXPECT_EQ(moved[size_t(y * W + x)], expected) << x << "," << y;
    }
  }
  // Red 0 moves x by -10; blue 128 keeps y, green 0 moves it off.
  TestImage left(W, H, 0x80000080);
  EXPECT_EQ(Displace(&left.surface, 20, 0, 2, &input)[10], input.Get(0, 0));
  for (uint32_t p : Displace(&left.surface, 20, 0, 1, &input)) EXPECT_EQ(p, 0u);
}

TEST(DisplacementFilterTest, SelectorsPickChannels) {
  TestImage input(W, H);
  Number(input);
  TestImage map(W, H, 0xFF008000);  // alpha 255, green 128, blue 0
  // At scale 4 a channel of 255 gives +2, 0 gives -2 and 128 rounds to 0. The y selector stays on
  // green, so the row holds. Selector -7 lies outside 0 to 3 and must act as alpha.
  struct Case {
    int32_t selector;
    int32_t dx;
  } const cases[] = {{0, -2}, {1, 0}, {2, -2}, {3, 2}, {-7, 2}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> out = Displace(&map.surface, 4, c.selector, 1, &input);
    EXPECT_EQ(out[size_t(W + 10)], input.Get(10 + c.dx, 1)) << c.selector;
  }
}

// Maps smaller than the rectangle, alpha maps and extreme scales read
// nothing outside either image.
TEST(DisplacementFilterTest, ReadsStayInsideTheMapAndTheInput) {
  TestImage input(W, H);
  Number(input);
  TestImage small(3, 2, 0x80808080);
  // The map's 128 shifts nothing at scale 2, so inside the 3 by 2 map the input comes through as
  // it was. Pixels the map doesn't cover must come out as 0, not as unmoved input.
  const std::vector<uint32_t> out = Displace(&small.surface, 2, 3, 3, &input);
  for (int32_t y = 0; y < H; ++y) {
    for (int32_t x = 0; x < W; ++x) {
      EXPECT_EQ(out[size_t(y * W + x)], x < 3 && y < 2 ? input.Get(x, y) : 0u) << x << "," << y;
    }
  }
  MemorySurface alpha;
  ASSERT_EQ(alpha.Allocate(W, H, SURFACE_ALPHA), STATUS_OK);
  std::memset(alpha.GetPixels(), 255, size_t(alpha.GetBytesPerLine()) * H);
  // Alpha 255 at scale 2 moves both axes by +1, so pixel 0,0 shows input 1,1.
  EXPECT_EQ(Displace(&alpha, 2, 3, 3, &input)[0], input.Get(1, 1));
  // Even the tiny 128 / 255 - 0.5 times these scales lands far outside the input or is infinite,
  // so the sum has to be range checked before it serves as an index.
  for (float scale : {1.0e30f, -INFINITY}) {
    for (uint32_t p : Displace(&small.surface, scale, 3, 0, &input)) EXPECT_EQ(p, 0u);
  }
  // A NaN scale must still give a valid read: pixel 0,0 shows input 0,0.
  EXPECT_EQ(Displace(&small.surface, NAN, 3, 0, &input)[0], input.Get(0, 0));
  VectorRasterizer factory;
  Own<DisplacementFilter> filter;
  EXPECT_EQ(factory.CreateDisplacementFilter(&filter, nullptr, 1, 0, 0), STATUS_ERROR);
}

}  // namespace
