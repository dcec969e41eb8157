/*
 * Checks the convolution filter against a direct evaluation of feConvolveMatrix in doubles. A
 * Kernel bundles the parameters, Make turns it into a filter through the factory, and Convolve
 * applies that filter to a whole image. Reference computes the same result as premultiplied
 * values, so the output of Convolve is premultiplied before the two are compared. Further tests
 * cover exact results on flat images, the choice of divisor, refused shapes and failed
 * allocations.
 */
#include "core/graphics/raster/filters/convolve_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::Ch;
using filter_test::Premultiplied;
using filter_test::SamplePixels;
using filter_test::TestImage;

// The weights are stored row by row and must number orderX * orderY, because the factory gets a
// bare pointer with no count. The target is the zero-based column and row of the kernel that sits
// on the output pixel, and bias is a fraction of full intensity.
struct Kernel {
  std::vector<float> values;
  int32_t orderX, orderY, targetX, targetY;
  float divisor, bias;
};

// The factory is gone by the time the caller uses the filter, so a filter must not depend on the
// factory that made it.
Own<ConvolveFilter> Make(const Kernel& k, int32_t edge_mode, int32_t preserve_alpha) {
  VectorRasterizer factory;
  Own<ConvolveFilter> filter;
  EXPECT_EQ(factory.CreateConvolveFilter(&filter, k.values.data(), k.orderX, k.orderY, k.targetX,
                                         k.targetY, k.divisor, k.bias, edge_mode, preserve_alpha),
            STATUS_OK);
  return filter;
}

// Fills the target with a marker first, so that pixels left unwritten do not pass for results.
std::vector<uint32_t> Convolve(const Kernel& k, int32_t edge_mode, int32_t preserve_alpha,
                               int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  Own<ConvolveFilter> filter = Make(k, edge_mode, preserve_alpha);
  TestImage input(w, h, pixels), target(w, h, 0xDEADBEEF);
  filter->SetInput(&input.surface, false);
  EXPECT_EQ(filter->Apply(target.Bytes(), w, h, target.Line(), 0, 0, w, h), STATUS_OK);
  return target.Pixels();
}

// feConvolveMatrix as SVG 1.1 defines it, in doubles: premultiplied unless
// alpha is preserved, the kernel turned by 180 degrees. Answers premultiplied.
std::vector<std::array<double, 4>> Reference(const Kernel& k, int32_t edge_mode,
                                             bool preserve_alpha, int w, int h,
                                             const std::vector<uint32_t>& pixels) {
  std::vector<std::array<double, 4>> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (int i = 0; i < k.orderY; ++i) {
        for (int j = 0; j < k.orderX; ++j) {
          // Places the kernel so that its target cell covers the output pixel: with orderX = 3 and
          // targetX = 0 the columns read are x to x + 2.
          int px = x - k.targetX + j, py = y - k.targetY + i;
          if (edge_mode == CONVOLVE_EDGE_DUPLICATE) {
            px = std::clamp(px, 0, w - 1);
            py = std::clamp(py, 0, h - 1);
          } else if (edge_mode == CONVOLVE_EDGE_WRAP) {
            px = ((px % w) + w) % w;
            py = ((py % h) + h) % h;
          } else if (px < 0 || py < 0 || px >= w || py >= h) {
            // A skipped sample counts as transparent black. The divisor is not reduced to make up
            // for it, which is why borders get darker.
            continue;
          }
          // Reads the weights backwards, which is the turn by 180 degrees: in a 3x2 kernel the top
          // left cell (i = 0, j = 0) takes the last weight, index 5.
          const double weight = k.values[size_t(k.orderX * k.orderY - 1 - (i * k.orderX + j))];
          const uint32_t p = pixels[size_t(py * w + px)];
          double v[4];
          if (preserve_alpha) {
            for (int c = 0; c < 4; ++c) v[c] = Ch(p, 24 - 8 * c);
          } else {
            Premultiplied(p, v);
          }
          for (int c = 0; c < 4; ++c) sum[c] += weight * v[c];
        }
      }
      std::array<double, 4> r;
      // Divides by the divisor as given, so this reference is for kernels with a non-zero one; the
      // fallback to the kernel sum has its own test. A bias of 0.05 adds 12.75.
      for (int c = 0; c < 4; ++c)
        r[size_t(c)] = std::clamp(sum[c] / k.divisor + k.bias * 255, 0.0, 255.0);
      if (preserve_alpha) {
        // Straight colours under the pixel's own alpha.
        r[0] = Ch(pixels[size_t(y * w + x)], 24);
        // The filter stores straight 8-bit colours in this mode, so the reference rounds before it
        // multiplies by alpha. Otherwise the two would round at different points.
        for (int c = 1; c < 4; ++c) r[size_t(c)] = std::round(r[size_t(c)]) * r[0] / 255;
      } else {
        // A premultiplied colour cannot exceed its alpha, but a bias or negative weights can push
        // the sum past it, so it is capped.
        for (int c = 1; c < 4; ++c) r[size_t(c)] = std::min(r[size_t(c)], r[0]);
      }
      out.push_back(r);
    }
  }
  return out;
}

TEST(ConvolveFilterTest, MatchesTheDefinitionOnEveryEdgeMode) {
  const int w = 9, h = 7;
  const std::vector<uint32_t> pixels = SamplePixels(w * h, 11);
  // The first kernel is lopsided, with its target in a corner, so a swapped axis or a missing turn
  // would show, and its weights sum to 6 over a divisor of 5, so bright areas overflow. The third
  // has a single weight at index 0, which the turn moves to j = 4; with targetX = 4 it reads the
  // pixel itself, where an unturned kernel would read x - 4.
  const Kernel kernels[] = {
      {{1, 2, 0, -1, 3, 1}, 3, 2, 0, 1, 5, 0},
      {{0.1f, 0.2f, 0.1f, 0.2f, 0.4f, 0.2f, 0.1f, 0.2f, 0.1f}, 3, 3, 1, 1, 1.6f, 0.05f},
      {{1, 0, 0, 0, 0}, 5, 1, 4, 0, 1, 0},
  };
  for (const Kernel& k : kernels) {
    for (int32_t edge_mode : {CONVOLVE_EDGE_DUPLICATE, CONVOLVE_EDGE_WRAP, CONVOLVE_EDGE_NONE}) {
      for (int32_t preserve : {0, 1}) {
        const std::vector<uint32_t> ours = Convolve(k, edge_mode, preserve, w, h, pixels);
        const auto expected = Reference(k, edge_mode, preserve != 0, w, h, pixels);
        for (size_t i = 0; i < ours.size(); ++i) {
          double got[4];
          Premultiplied(ours[i], got);
          for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got[c], expected[i][size_t(c)], 1.0)
                << "kernel " << k.orderX << "x" << k.orderY << " edge " << edge_mode << " preserve "
                << preserve << " pixel " << i << " channel " << c;
          }
        }
      }
    }
  }
}

TEST(ConvolveFilterTest, IdentityKernelReproducesTheInput) {
  const std::vector<uint32_t> pixels = SamplePixels(30, 5);
  const Kernel identity{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 3, 1, 1, 1, 0};
  // With alpha preserved the colours stay straight, so even transparent pixels must come back bit
  // for bit.
  EXPECT_EQ(Convolve(identity, CONVOLVE_EDGE_NONE, 1, 6, 5, pixels), pixels);
  const std::vector<uint32_t> round_trip = Convolve(identity, CONVOLVE_EDGE_NONE, 0, 6, 5, pixels);
  // Premultiplying to 8 bits and back loses colour precision at low alpha, so colours are compared
  // at full alpha and the rest by alpha alone.
  for (size_t i = 0; i < pixels.size(); ++i) {
    EXPECT_EQ(round_trip[i] >> 24, pixels[i] >> 24);
    if ((pixels[i] >> 24) == 255) {
      EXPECT_EQ(round_trip[i], pixels[i]);
    }
  }
}

TEST(ConvolveFilterTest, EdgeModeNoneDarkensTheBorderAndDuplicateDoesNot) {
  const std::vector<uint32_t> flat(25, 0xFF808080);
  const Kernel box{std::vector<float>(9, 1.0f), 3, 3, 1, 1, 9, 0};
  for (uint32_t p : Convolve(box, CONVOLVE_EDGE_DUPLICATE, 0, 5, 5, flat))
    EXPECT_EQ(p, 0xFF808080u);
  const std::vector<uint32_t> none = Convolve(box, CONVOLVE_EDGE_NONE, 0, 5, 5, flat);
  EXPECT_EQ(none[12], 0xFF808080u);
  // At the corner 4 * 255 / 9 = 113.3, and at index 2, the middle of the top row, 6 * 255 / 9 =
  // 170. Index 12 is the centre, where all taps hit.
  EXPECT_EQ(none[0] >> 24, 113u);  // 4 of 9 taps
  EXPECT_EQ(none[2] >> 24, 170u);  // 6 of 9
  // A kernel wider than the rectangle wraps more than once.
  const Kernel wide{std::vector<float>(49, 1.0f), 7, 7, 3, 3, 49, 0};
  for (uint32_t p :
       Convolve(wide, CONVOLVE_EDGE_WRAP, 0, 2, 3, std::vector<uint32_t>(6, 0xFF808080))) {
    EXPECT_EQ(p, 0xFF808080u);
  }
}

TEST(ConvolveFilterTest, DivisorZeroTakesTheKernelSum) {
  const std::vector<uint32_t> flat(16, 0xFF406080);
  // A zero, NaN or infinite divisor falls back to the sum of the weights, here 9 * 2 = 18, which
  // keeps a flat image as it is.
  for (float divisor : {0.0f, NAN, INFINITY}) {
    const Kernel box{std::vector<float>(9, 2.0f), 3, 3, 1, 1, divisor, 0};
    for (uint32_t p : Convolve(box, CONVOLVE_EDGE_DUPLICATE, 0, 4, 4, flat))
      EXPECT_EQ(p, 0xFF406080u) << divisor;
  }
  // A kernel summing to 0 divides by 1.
  const Kernel edge{{0, 0, 0, -1, 1, 0, 0, 0, 0}, 3, 3, 1, 1, 0, 0};
  // On a flat image the two weights cancel, so the colours become 0. Alpha is preserved here;
  // convolved as well, it would cancel too.
  for (uint32_t p : Convolve(edge, CONVOLVE_EDGE_DUPLICATE, 1, 4, 4, flat))
    EXPECT_EQ(p, 0xFF000000u);
}

TEST(ConvolveFilterTest, RefusesKernelsDocumentsCannotMean) {
  VectorRasterizer factory;
  // Large enough for every shape below, so a refusal comes from the numbers and not from missing
  // weights.
  const std::vector<float> many(65 * 65, 1.0f);
  struct Case {
    const char* what;
    const float* values;
    int32_t ox, oy, tx, ty;
  } const cases[] = {
      {"no values", nullptr, 3, 3, 1, 1},
      {"order 0", many.data(), 0, 3, 0, 1},
      {"negative order", many.data(), 3, -2, 1, 0},
      {"too many taps", many.data(), 65, 65, 1, 1},
      {"target right of the kernel", many.data(), 3, 3, 3, 1},
      {"target above the kernel", many.data(), 3, 3, 1, -1},
  };
  for (const Case& c : cases) {
    Own<ConvolveFilter> filter;
    EXPECT_EQ(factory.CreateConvolveFilter(&filter, c.values, c.ox, c.oy, c.tx, c.ty, 1, 0, 2, 1),
              STATUS_ERROR)
        << c.what;
    EXPECT_EQ(filter, nullptr);
  }
  // A filter without a kernel has an input here, yet Apply must still report an error.
  ConvolveFilter unset;
  TestImage image(2, 2);
  unset.SetInput(&image.surface, false);
  EXPECT_EQ(unset.Apply(image.Bytes(), 2, 2, image.Line(), 0, 0, 2, 2), STATUS_ERROR);
}

TEST(ConvolveFilterTest, OutOfMemoryLeavesNoFilterAndKeepsTheOldKernel) {
  VectorRasterizer factory;
  const float values[4] = {1, 2, 3, 4};
  SweepAllocationFailures([&] {
    Own<ConvolveFilter> filter;
    const Status status = factory.CreateConvolveFilter(&filter, values, 2, 2, 0, 0, 1, 0, 2, 1);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(filter, nullptr);
    }
  });
  ConvolveFilter filter;
  ASSERT_EQ(filter.SetKernel(values, 2, 2), STATUS_OK);
  // Fails the next allocation. A 4x1 kernel has as many weights as the 2x2 one, yet SetKernel asks
  // for new memory, and it must get it before touching the old order or weights.
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(filter.SetKernel(values, 4, 1), STATUS_NO_MEMORY);
  // Turns the failure off again so that it does not reach later allocations.
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(filter.orderX, 2);
  // The weights are kept in the order they were given, so the last one is still 4.
  EXPECT_EQ(filter.kernel[3], 4.0f);
}

}  // namespace

namespace {

// Apply takes a copy of the rectangle's weighed pixels; without room for it
// the destination is left as it was.
TEST(ConvolveFilterTest, OutOfMemoryInApplyWritesNothing) {
  const Kernel k{{1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, 3, 1, 1, 0, 0};
  // The filter is made before the sweep, so the single allocation counted below belongs to Apply
  // and not to the factory.
  Own<ConvolveFilter> filter = Make(k, CONVOLVE_EDGE_DUPLICATE, 0);
  TestImage input(6, 5, SamplePixels(30, 9)), target(6, 5, 0xFFABCDEF);
  filter->SetInput(&input.surface, false);
  const uint64_t made = SweepAllocationFailures([&] {
    const Status status = filter->Apply(target.Bytes(), 6, 5, target.Line(), 0, 0, 6, 5);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0xFFABCDEFu);
    }
  });
  EXPECT_EQ(made, 1u);
}

}  // namespace
