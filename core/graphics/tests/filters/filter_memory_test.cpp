// Every filter factory and every filter's Apply under an allocation failing
// in turn: a factory answers out of memory and hands back no filter, an
// Apply answers out of memory and leaves every target pixel as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/filters/blur_filter.h"
#include "core/graphics/raster/filters/color_filter.h"
#include "core/graphics/raster/filters/convolve_filter.h"
#include "core/graphics/raster/filters/displacement_filter.h"
#include "core/graphics/raster/filters/lighting_filter.h"
#include "core/graphics/raster/filters/morphology_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::SamplePixels;
using filter_test::TestImage;

constexpr int32_t W = 9, H = 7;

// Passes a filter of its own type on to the base handle the sweep works with. On failure it checks
// that the factory left its handle null and doesn't touch out, so the caller's handle stays null
// too. Taking made by pointer lets the factory call sit in the same argument list, as *made is
// only read in the body, after the factory has run.
template <class F>
Status Made(Own<RasterFilter>* out, Status status, Own<F>* made) {
  if (status != STATUS_OK) {
    EXPECT_EQ(*made, nullptr);
    return status;
  }
  *out = std::move(*made);
  return status;
}

TEST(FilterMemoryTest, FactoriesAndApplyFailCleanly) {
  VectorRasterizer factory;
  TestImage input(W, H, SamplePixels(size_t(W * H), 11));
  // The displacement filter gets a pointer to this surface, so the map is declared out here, where
  // it outlives each filter made below.
  TestImage map(W, H, SamplePixels(size_t(W * H), 12));
  const float kernel[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
  const float table[4] = {0, 0.5f, 1, 0.2f};
  const float linear[2] = {0.8f, 0.1f};
  const LightingRecord light{LIGHTING_SPECULAR, 1.2f, 8, 2, 0xFFFFC080};
  using Make = std::function<Status(Own<RasterFilter>*)>;
  // Each entry makes one kind of filter afresh on every call, as a sweep runs it many times. The
  // lambdas hold references to the factory, the map and the arrays above, so they can only run
  // inside this test.
  const std::vector<std::pair<std::string, Make>> kinds = {
      {"blend",
       [&](Own<RasterFilter>* out) {
         Own<BlendFilter> f;
         return Made(out, factory.CreateBlendFilter(&f, BLEND_SCREEN), &f);
       }},
      {"opacity",
       [&](Own<RasterFilter>* out) {
         Own<BlendFilter> f;
         return Made(out, factory.CreateOpacityFilter(&f, 100), &f);
       }},
      {"arithmetic",
       [&](Own<RasterFilter>* out) {
         Own<BlendFilter> f;
         return Made(out, factory.CreateArithmeticFilter(&f, 0.5f, 0.25f, 0.25f, 0.1f), &f);
       }},
      {"blur",
       [&](Own<RasterFilter>* out) {
         Own<BlurFilter> f;
         return Made(out, factory.CreateBlurFilter(&f, 2.5f, 0.7f, 0), &f);
       }},
      {"convolution",
       [&](Own<RasterFilter>* out) {
         Own<ConvolveFilter> f;
         return Made(out, factory.CreateConvolveFilter(&f, kernel, 3, 3, 1, 1, 0, 0, 1, 0), &f);
       }},
      {"morphology",
       [&](Own<RasterFilter>* out) {
         Own<MorphologyFilter> f;
         return Made(out, factory.CreateMorphologyFilter(&f, MORPHOLOGY_DILATE, 2, 1, false), &f);
       }},
      {"displacement",
       [&](Own<RasterFilter>* out) {
         Own<DisplacementFilter> f;
         return Made(out, factory.CreateDisplacementFilter(&f, &map.surface, 3, 0, 1), &f);
       }},
      {"colour matrix",
       [&](Own<RasterFilter>* out) {
         Own<ColorFilter> f;
         // Passed in as null, the pointer comes back aimed at the matrix values, which are then
         // filled in after the filter exists.
         float* matrix = nullptr;
         const Status status = factory.CreateColorMatrixFilter(&f, &matrix);
         // Only a successful call leaves something to write to. Entry 1 is the weight of green in
         // the red result, in rows of R, G, B, A and a constant.
         if (status == STATUS_OK) matrix[1] = 0.5f;
         return Made(out, status, &f);
       }},
      {"luminance",
       [&](Own<RasterFilter>* out) {
         Own<ColorFilter> f;
         return Made(out, factory.CreateLuminanceFilter(&f), &f);
       }},
      {"component transfer",
       [&](Own<RasterFilter>* out) {
         Own<ColorFilter> f;
         return Made(out,
                     factory.CreateComponentTransferFilter(
                         &f, TRANSFER_TABLE, table, 4, TRANSFER_LINEAR, linear, 2,
                         TRANSFER_DISCRETE, table, 4, 0, nullptr, 0),
                     &f);
       }},
      {"colour space",
       [&](Own<RasterFilter>* out) {
         Own<ColorFilter> f;
         return Made(out, factory.CreateColorSpaceFilter(&f, COLOR_SPACE_SRGB, COLOR_SPACE_LINEAR),
                     &f);
       }},
      {"distant light",
       [&](Own<RasterFilter>* out) {
         Own<LightingFilter> f;
         return Made(out, factory.CreateDistantLightFilter(&f, light, 30, 40, 0), &f);
       }},
      {"point light",
       [&](Own<RasterFilter>* out) {
         Own<LightingFilter> f;
         return Made(out, factory.CreatePointLightFilter(&f, light, 3, 2, 5), &f);
       }},
      {"spot light",
       [&](Own<RasterFilter>* out) {
         Own<LightingFilter> f;
         return Made(out, factory.CreateSpotLightFilter(&f, light, 0, 0, 6, 5, 4, 0, 2, 40), &f);
       }},
  };
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    // The handle lives inside the lambda, so each attempt starts from null and frees its filter
    // before the next one.
    const uint64_t made = SweepAllocationFailures([&] {
      Own<RasterFilter> filter;
      const Status status = make(&filter);
      if (status != STATUS_OK) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      }
      // Holds in both directions: no filter with an error, and no OK without a filter.
      EXPECT_EQ(filter == nullptr, status != STATUS_OK);
    });
    EXPECT_GT(made, 0u);
    // The sweep's filters are gone by now, so Apply gets one made with memory available.
    Own<RasterFilter> filter;
    ASSERT_EQ(make(&filter), STATUS_OK);
    filter->SetInput(&input.surface, false);
    TestImage target(W, H);
    // Seed 13 differs from the input's 11, so the target's starting pixels aren't simply the
    // input's.
    const std::vector<uint32_t> before = SamplePixels(size_t(W * H), 13);
    // Neither the restoring nor the comparing allocates: the sweep would
    // fail them too.
    auto unchanged = [&] {
      for (int32_t i = 0; i < W * H; ++i) {
        if (target.Get(i % W, i / W) != before[size_t(i)]) return false;
      }
      return true;
    };
    SweepAllocationFailures([&] {
      // An earlier attempt may have drawn into the target, so each one starts again from the same
      // pixels; otherwise unchanged would compare against a result.
      for (int32_t i = 0; i < W * H; ++i) target.Set(i % W, i / W, before[size_t(i)]);
      // The rectangle is 7 by 7 at 1,0 and leaves out columns 0 and 8, but unchanged looks at the
      // whole image.
      const Status status = filter->Apply(target.Bytes(), W, H, target.Line(), 1, 0, W - 2, H);
      // A successful Apply has rewritten the target, so the comparison with the old pixels only
      // makes sense after a failure.
      if (status == STATUS_OK) return;
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(unchanged());
    });
    // It still works once memory is back.
    ASSERT_EQ(filter->Apply(target.Bytes(), W, H, target.Line(), 1, 0, W - 2, H), STATUS_OK);
  }
}

}  // namespace
