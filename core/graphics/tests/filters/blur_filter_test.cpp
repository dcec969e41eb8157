/*
 * Checks the Gaussian blur against a slow reference in doubles and then probes its limits.
 * BlurReference premultiplies the pixels and sends the rows, then the columns, through
 * AxisReference, which picks three box passes or a sampled kernel by the size of the deviation.
 * Blur drives the code under test over a whole image: build the filter through the factory, set
 * its input, then apply it. The other tests pin down window sizes, edge handling, the rectangle,
 * huge deviations and failed allocations.
 */
#include "core/graphics/raster/filters/blur_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::Ch;
using filter_test::Premultiplied;
using filter_test::SamplePixels;
using filter_test::TestImage;

using Value = std::array<double, 4>;  // premultiplied a, r, g, b
using Line = std::vector<Value>;

// SVG's definition, summed window by window in doubles.
Line BoxReference(const Line& in, int left, int right, bool wrap) {
  const int n = int(in.size());
  Line out(in.size());
  for (int i = 0; i < n; ++i) {
    Value sum{};
    for (int j = i - left; j <= i + right; ++j) {
      int at = j;
      // The second modulo is needed because % keeps the sign of a negative operand: with n = 4, j
      // = -1 gives -1, then 3, the last pixel.
      if (wrap) at = ((j % n) + n) % n;
      if (at < 0 || at >= n) continue;
      for (int c = 0; c < 4; ++c) sum[c] += in[size_t(at)][c];
    }
    // The divisor stays the full window width even where samples were skipped, so pixels beyond
    // the line count as transparent and the edges fade.
    for (int c = 0; c < 4; ++c) out[size_t(i)][c] = sum[c] / (left + right + 1);
  }
  return out;
}

// Blurs one line. From a deviation of 2 upwards it uses three box passes, below that a normalised
// Gaussian, and at 0 or less it returns the line unchanged.
Line AxisReference(Line line, double s, bool wrap) {
  if (s <= 0) return line;
  if (s >= 2) {
    // The box width from SVG's formula, rounded to nearest: s = 2 gives floor(3.76 + 0.5) = 4, and
    // s = 2.5 gives floor(4.70 + 0.5) = 5.
    const int d = int(std::floor(s * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
    const int e = d / 2;
    if (d % 2)
      return BoxReference(BoxReference(BoxReference(line, e, e, wrap), e, e, wrap), e, e, wrap);
    // An even window has no centre pixel, so the first two passes lean opposite ways and cancel,
    // and the third is one wider and centred. For d = 4 the widths are 4, 4 and 5.
    return BoxReference(BoxReference(BoxReference(line, e, e - 1, wrap), e - 1, e, wrap), e, e,
                        wrap);
  }
  // The kernel reaches three deviations to either side: s = 1 gives r = 3 and 7 taps, s = 0.5
  // gives r = 2 and 5 taps.
  const int r = int(std::ceil(3 * s));
  std::vector<double> w;
  double total = 0;
  for (int k = -r; k <= r; ++k) total += w.emplace_back(std::exp(-k * k / (2 * s * s)));
  const int n = int(line.size());
  Line out(line.size());
  for (int i = 0; i < n; ++i) {
    Value sum{};
    for (int k = -r; k <= r; ++k) {
      int at = i + k;
      if (wrap) at = ((at % n) + n) % n;
      if (at < 0 || at >= n) continue;
      // The weights are divided by the total of the whole kernel, not of the taps that hit the
      // line, so without wrapping this fades at the edges just as the boxes do.
      for (int c = 0; c < 4; ++c) sum[c] += w[size_t(k + r)] / total * line[size_t(at)][c];
    }
    out[size_t(i)] = sum;
  }
  return out;
}

// Works on premultiplied values so that the colour of transparent pixels does not bleed into their
// neighbours. The column pass reads what the row pass wrote back into image.
std::vector<Value> BlurReference(const std::vector<uint32_t>& pixels, int w, int h, double sx,
                                 double sy, bool wrap) {
  std::vector<Value> image(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    double p[4];
    Premultiplied(pixels[i], p);
    image[i] = {p[0], p[1], p[2], p[3]};
  }
  for (int y = 0; y < h; ++y) {
    Line row(image.begin() + y * w, image.begin() + (y + 1) * w);
    row = AxisReference(row, sx, wrap);
    std::copy(row.begin(), row.end(), image.begin() + y * w);
  }
  for (int x = 0; x < w; ++x) {
    Line column;
    for (int y = 0; y < h; ++y) column.push_back(image[size_t(y * w + x)]);
    column = AxisReference(column, sy, wrap);
    for (int y = 0; y < h; ++y) image[size_t(y * w + x)] = column[size_t(y)];
  }
  return image;
}

// Uses EXPECT because gtest's ASSERT needs a function returning void. If no filter was made it
// returns a failure status, which stops the caller at its own ASSERT.
Status Blur(TestImage* input, TestImage* target, float sx, float sy, int32_t edge_mode,
            bool alpha_only = false) {
  VectorRasterizer factory;
  Own<BlurFilter> filter;
  EXPECT_EQ(factory.CreateBlurFilter(&filter, sx, sy, edge_mode), STATUS_OK);
  if (!filter) return STATUS_NO_MEMORY;
  filter->SetInput(&input->surface, alpha_only);
  return filter->Apply(target->Bytes(), target->Width(), target->Height(), target->Line(), 0, 0,
                       target->Width(), target->Height());
}

TEST(BlurFilterTest, DeviationsGiveBoxSizesOrKernels) {
  struct Case {
    float s;
    int32_t size;
    // The size is the box width from 2 upwards and the tap count below it. Negative and NaN
    // deviations count as no blur, while a tiny positive one still gets the smallest kernel:
    // ceil(3e-9) = 1, so 3 taps.
    bool kernel;
  } const cases[] = {
      {2, 4, false}, {1, 7, true},   {0.5f, 5, true}, {3, 6, false},      {2.5f, 5, false},
      {0, 0, false}, {-1, 0, false}, {NAN, 0, false}, {1.0e-9f, 3, true},
  };
  for (const Case& c : cases) {
    BlurFilter filter;
    ASSERT_EQ(filter.SetStdDeviation(c.s, c.s), STATUS_OK);
    EXPECT_EQ(filter.boxSizeX, c.size) << c.s;
    EXPECT_EQ(filter.boxSizeY, c.size) << c.s;
    EXPECT_EQ(filter.kernelX != nullptr, c.kernel) << c.s;
  }
  BlurFilter one;
  ASSERT_EQ(one.SetStdDeviation(1, 1), STATUS_OK);
  // For deviation 1 the 7 weights must sum to 1, or the blur would change brightness, and must
  // mirror around the peak at index 3.
  float sum = 0;
  for (int i = 0; i < 7; ++i) sum += one.kernelX[size_t(i)];
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_EQ(one.kernelX[0], one.kernelX[6]);
  EXPECT_GT(one.kernelX[3], one.kernelX[2]);
  // Sizes this large do not fit an int32_t, so both a huge finite deviation and infinity have to
  // end at the same positive limit.
  BlurFilter huge;
  ASSERT_EQ(huge.SetStdDeviation(1.0e30f, INFINITY), STATUS_OK);
  EXPECT_GT(huge.boxSizeX, 0);
  EXPECT_EQ(huge.boxSizeX, huge.boxSizeY);
}

// Within 2 of the three-box definition, premultiplied; each of our box
// passes rounds where the definition does not. Small images take windows
// that reach past the whole line, and kernels wider than it.
TEST(BlurFilterTest, MatchesTheDefinitionOnBothEdgeModes) {
  struct Case {
    int w, h;
    float sx, sy;
    bool alpha_only;
  } const cases[] = {
      {13, 9, 0.6f, 1, false},    {13, 9, 1.5f, 0, false},   {13, 9, 2, 2, false},
      {13, 9, 2.5f, 3.7f, false}, {13, 9, 5, 0.3f, false},   {13, 9, 0, 2.5f, false},
      {4, 3, 3, 2.5f, false},     {2, 5, 1.5f, 1.9f, false}, {13, 9, 2.5f, 3.7f, true},
      {4, 3, 3, 1.2f, true},
  };
  for (int32_t edge_mode : {0, 1}) {
    for (const Case& k : cases) {
      std::vector<uint32_t> pixels = SamplePixels(k.w * k.h, 7);
      TestImage input(k.w, k.h, pixels), target(k.w, k.h);
      ASSERT_EQ(Blur(&input, &target, k.sx, k.sy, edge_mode, k.alpha_only), STATUS_OK);
      // An alpha-only input is read as black with its alpha kept, so the reference gets the same
      // pixels with their colour bits cleared.
      if (k.alpha_only) {
        for (uint32_t& p : pixels) p &= 0xFF000000u;
      }
      const std::vector<Value> expected =
          BlurReference(pixels, k.w, k.h, k.sx, k.sy, edge_mode != 0);
      const std::vector<uint32_t> ours = target.Pixels();
      for (size_t i = 0; i < ours.size(); ++i) {
        double got[4];
        Premultiplied(ours[i], got);
        for (int c = 0; c < 4; ++c) {
          EXPECT_NEAR(got[c], expected[i][c], 2.0)
              << k.w << "x" << k.h << " deviation " << k.sx << "," << k.sy << " alpha only "
              << k.alpha_only << " edge " << edge_mode << " pixel " << i << " channel " << c;
        }
      }
    }
  }
}

// With deviation 2 the three windows reach 2 + 1 + 2 = 5 pixels to the left and 1 + 2 + 2 = 5 to
// the right. Pixel (10, 10) of a 20x20 image therefore sees no edge and must keep its exact
// colour.
TEST(BlurFilterTest, UniformImagesFadeAtTheEdgesOnlyWithoutWrapping) {
  TestImage input(20, 20, 0xFF336699), faded(20, 20), wrapped(20, 20);
  ASSERT_EQ(Blur(&input, &faded, 2, 2, 0), STATUS_OK);
  ASSERT_EQ(Blur(&input, &wrapped, 2, 2, 1), STATUS_OK);
  for (uint32_t p : wrapped.Pixels()) EXPECT_EQ(p, 0xFF336699u);
  EXPECT_EQ(faded.Get(10, 10), 0xFF336699u);
  EXPECT_LT(Ch(faded.Get(0, 0), 24), 200);
  EXPECT_LT(Ch(faded.Get(0, 0), 24), Ch(faded.Get(1, 1), 24));

  // White under zero alpha premultiplies to nothing, so the output must be exactly 0 and must also
  // replace the old target pixels.
  TestImage clear(6, 6, 0x00FFFFFF), out(6, 6, 0x12345678);
  ASSERT_EQ(Blur(&clear, &out, 1, 3, 0), STATUS_OK);
  for (uint32_t p : out.Pixels()) EXPECT_EQ(p, 0u);
}

TEST(BlurFilterTest, ReadsAndWritesOnlyInsideTheRectangle) {
  // The input is white around a transparent 4x4 hole, and the hole is the rectangle. Deviation 3
  // means windows 6 wide, so reading one pixel outside would leave a trace of white inside.
  TestImage input(12, 12, 0xFFFFFFFF), target(12, 12, 0xFF00FF00);
  for (int y = 3; y < 7; ++y) {
    for (int x = 3; x < 7; ++x) input.Set(x, y, 0);
  }
  BlurFilter filter;
  ASSERT_EQ(filter.SetStdDeviation(3, 3), STATUS_OK);
  filter.SetInput(&input.surface, false);
  ASSERT_EQ(filter.Apply(target.Bytes(), 12, 12, target.Line(), 3, 3, 4, 4), STATUS_OK);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 3 && y < 7;
      EXPECT_EQ(target.Get(x, y), inside ? 0u : 0xFF00FF00u) << x << "," << y;
    }
  }
}

TEST(BlurFilterTest, NoDeviationCopiesAndAlphaOnlyDropsColour) {
  const std::vector<uint32_t> pixels = SamplePixels(20, 9);
  TestImage input(5, 4, pixels), copy(5, 4), alpha(5, 4);
  ASSERT_EQ(Blur(&input, &copy, 0, 0, 0), STATUS_OK);
  EXPECT_EQ(copy.Pixels(), pixels);
  // Blurs the y axis alone. The non-zero check on a middle pixel keeps an empty result from
  // passing.
  ASSERT_EQ(Blur(&input, &alpha, 0, 1, 0, true), STATUS_OK);
  for (uint32_t p : alpha.Pixels()) EXPECT_EQ(p & 0x00FFFFFFu, 0u);
  EXPECT_NE(alpha.Get(2, 2), 0u);
}

TEST(BlurFilterTest, HugeDeviationsStayBoundedAndFlat) {
  TestImage input(8, 8, 0xFF808080), target(8, 8);
  // One bright pixel on grey: when wrapped windows cover the line a great many times, its share is
  // spread evenly, so the result must match at every pixel, including where it came from.
  input.Set(0, 0, 0xFFFFFFFF);
  ASSERT_EQ(Blur(&input, &target, 1.0e30f, 1.0e30f, 1), STATUS_OK);
  for (uint32_t p : target.Pixels()) EXPECT_EQ(p, target.Get(0, 0));
}

TEST(BlurFilterTest, OutOfMemoryWritesNothing) {
  VectorRasterizer factory;
  const uint64_t made = SweepAllocationFailures([&] {
    Own<BlurFilter> filter;
    // Both deviations are below 2, so each axis needs a kernel besides the filter object, which
    // accounts for the 3 allocations expected. The filter is local to the lambda so that each
    // attempt starts from nothing.
    const Status status = factory.CreateBlurFilter(&filter, 1, 0.5f, 0);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(filter, nullptr);
    }
  });
  EXPECT_EQ(made, 3u);
  TestImage input(6, 5, 0xFF102030), target(6, 5, 0xFFABCDEF);
  Own<BlurFilter> filter;
  // Created outside the sweep so that the count below covers Apply alone.
  ASSERT_EQ(factory.CreateBlurFilter(&filter, 3, 3, 0), STATUS_OK);
  filter->SetInput(&input.surface, false);
  const uint64_t applied = SweepAllocationFailures([&] {
    const Status status = filter->Apply(target.Bytes(), 6, 5, target.Line(), 0, 0, 6, 5);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0xFFABCDEFu);
    }
  });
  EXPECT_EQ(applied, 1u);  // the ring, before anything is written
}

}  // namespace
