/*
 * Checks the colour filters: the matrix, luminance to alpha, component transfer and colour space
 * conversion. Filtered lays a list of pixels out as a one-row image, runs a filter over it and
 * returns the result, which the tests compare with formulas worked out in doubles and rounded by
 * Clamp. The table-driven filters are also checked directly through their 256-entry tables, one
 * per channel. The last test covers a failed allocation and applying without an input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/filters/color_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::Ch;
using filter_test::SamplePixels;
using filter_test::TestImage;

// The target starts with a fill value so that a pixel Apply skipped would show up in the
// comparison. The image is as wide as the list is long.
std::vector<uint32_t> Filtered(ColorFilter* filter, const std::vector<uint32_t>& pixels) {
  const int32_t w = int32_t(pixels.size());
  TestImage input(w, 1, pixels), target(w, 1, 0xDEADBEEF);
  filter->SetInput(&input.surface, false);
  EXPECT_EQ(filter->Apply(target.Bytes(), w, 1, target.Line(), 0, 0, w, 1), STATUS_OK);
  return target.Pixels();
}

// Rounds halves up, then limits to a byte: 127.5 gives 128, -14 gives 0 and 300 gives 255.
int Clamp(double v) { return int(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

TEST(ColorFilterTest, MatrixFollowsTheDefinitionAndKeepsAnIdentityAlphaRow) {
  const float saturate[20] = {0.6f, 0.5f, -0.1f, 0, 0, 0.2f, 0.7f, 0.1f, 0, 0.05f,
                              0.1f, 0.2f, 0.8f, 0,   0, 0.3f, 0.1f, 0.1f, 0.4f, 0.1f};
  const std::vector<uint32_t> pixels = SamplePixels(64, 21);
  VectorRasterizer factory;
  Own<ColorFilter> filter;
  // The factory takes the address of a mutable pointer because it can also hand one back, hence
  // the cast. The array itself is const and must not be written through it.
  float* source = const_cast<float*>(saturate);
  ASSERT_EQ(factory.CreateColorMatrixFilter(&filter, &source), STATUS_OK);
  const std::vector<uint32_t> ours = Filtered(filter.get(), pixels);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The matrix works on straight, not premultiplied, channels in the order red, green, blue,
    // alpha, whereas the pixel keeps alpha in its top byte.
    const double in[4] = {double(Ch(pixels[i], 16)), double(Ch(pixels[i], 8)), double(Ch(pixels[i], 0)),
                          double(Ch(pixels[i], 24))};
    for (int row = 0; row < 4; ++row) {
      const float* m = saturate + 5 * row;
      // The fifth column is an offset in units of full intensity, so 0.05 in the green row adds
      // 12.75.
      const int expected = Clamp(m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4] * 255);
      EXPECT_NEAR(Ch(ours[i], row == 3 ? 24 : 16 - 8 * row), expected, 1) << i << " row " << row;
    }
  }
  // A null matrix pointer is pointed at the filter's own, to be filled.
  float* fill = nullptr;
  ASSERT_EQ(factory.CreateColorMatrixFilter(&filter, &fill), STATUS_OK);
  ASSERT_EQ(fill, filter->matrix);
  // Entries 0, 6, 12 and 18 are the diagonal of the 4x5 matrix. Getting the input back relies on
  // the other entries already being 0, and on Apply using values written after the filter was
  // created.
  fill[0] = fill[6] = fill[12] = fill[18] = 1;
  EXPECT_EQ(Filtered(filter.get(), pixels), pixels);
}

TEST(ColorFilterTest, LuminanceToAlpha) {
  ColorFilter filter(COLOR_LUMINANCE_TO_ALPHA);
  // Input alpha plays no part: fully transparent red still gives 53 and half-transparent green
  // 182. The comparison is exact, and white gives 254 rather than 255, so a change in rounding
  // shows up here.
  const std::vector<uint32_t> out = Filtered(&filter, {0xFFFFFFFF, 0xFF000000, 0x00FF0000, 0x8000FF00, 0xFF0000FF});
  const std::vector<uint32_t> expected = {254u << 24, 0, 53u << 24, 182u << 24, 17u << 24};
  EXPECT_EQ(out, expected);
}

TEST(ColorFilterTest, TransferFunctionsFillTheirTables) {
  const float one[] = {0.4f};
  const float two[] = {0.2f, 0.8f};
  const float steps[] = {0, 1, 0.5f};
  const float line[] = {0.5f, 0.25f};
  const float unit_gamma[] = {1, 1, 0};
  const float square[] = {1, 2, 0};
  struct Case {
    const char* what;
    int32_t type;
    const float* params;
    int32_t count;
    // Gives the expected table entry for index i before rounding, on the 0 to 255 scale.
    double (*expected)(int i);
  } const cases[] = {
      {"identity", 0, nullptr, 0, [](int i) { return double(i); }},
      {"one table value is a constant", TRANSFER_TABLE, one, 1, [](int) { return 0.4 * 255; }},
      {"discrete switches at 128", TRANSFER_DISCRETE, two, 2,
       [](int i) { return (i < 128 ? 0.2 : 0.8) * 255; }},
      {"table interpolates", TRANSFER_TABLE, steps, 3,
       [](int i) {
         // Three values make two segments, so p runs from 0 to 2: i = 51 gives p = 0.4 and 102,
         // while i = 204 gives p = 1.6, which is 1 - 0.5 * 0.6 = 0.7 of full intensity.
         const double p = 2 * i / 255.0;
         return (p <= 1 ? p : 1 - 0.5 * (p - 1)) * 255;
       }},
      {"linear", TRANSFER_LINEAR, line, 2, [](int i) { return (0.5 * i / 255.0 + 0.25) * 255; }},
      {"unit gamma is the identity", TRANSFER_GAMMA, unit_gamma, 3, [](int i) { return double(i); }},
      {"gamma", TRANSFER_GAMMA, square, 3, [](int i) { return std::pow(i / 255.0, 2) * 255; }},
      {"empty table is the identity", TRANSFER_TABLE, one, 0, [](int i) { return double(i); }},
      {"empty discrete is the identity", TRANSFER_DISCRETE, nullptr, 3, [](int i) { return double(i); }},
      {"gamma missing its offset is the identity", TRANSFER_GAMMA, square, 2, [](int i) { return double(i); }},
  };
  for (const Case& c : cases) {
    ColorFilter filter(COLOR_COMPONENT_TRANSFER);
    // Sets one channel and then checks that the table of another is still the identity. The
    // discrete case splits where 2 * i / 255 passes 1, between 127 and 128.
    ASSERT_EQ(filter.SetChannelFunction(2, c.type, c.params, c.count), STATUS_OK);
    for (int i = 0; i < 256; ++i) {
      EXPECT_NEAR(filter.tables[2][i], Clamp(c.expected(i)), 1) << c.what << " at " << i;
      EXPECT_EQ(filter.tables[1][i], i);
    }
  }
  ColorFilter filter;
  // Channel numbers run from 0 to 3, so the values just outside on either side are refused.
  EXPECT_EQ(filter.SetChannelFunction(4, TRANSFER_LINEAR, line, 2), STATUS_ERROR);
  EXPECT_EQ(filter.SetChannelFunction(-1, TRANSFER_LINEAR, line, 2), STATUS_ERROR);
}

TEST(ColorFilterTest, ComponentTransferMapsEachChannelThroughItsTable) {
  VectorRasterizer factory;
  Own<ColorFilter> filter;
  const float invert[] = {-1, 1};
  const float half[] = {0.5f, 0};
  const float flat[] = {0.2f};
  ASSERT_EQ(factory.CreateComponentTransferFilter(&filter, TRANSFER_LINEAR, invert, 2, 0, nullptr, 0,
                                                  TRANSFER_DISCRETE, flat, 1, TRANSFER_LINEAR, half, 2),
            STATUS_OK);
  // The functions come in the order red, green, blue, alpha. Red inverts 0x10 to 0xEF, green has
  // no function and stays 0xC0, blue becomes 0.2 * 255 = 51 = 0x33, and alpha halves to 127.5,
  // rounded to 0x80.
  EXPECT_EQ(Filtered(filter.get(), {0xFF10C080}), (std::vector<uint32_t>{0x80EFC033}));
}

TEST(ColorFilterTest, ColourSpaceTables) {
  VectorRasterizer factory;
  Own<ColorFilter> to_linear, to_srgb;
  ASSERT_EQ(factory.CreateColorSpaceFilter(&to_linear, COLOR_SPACE_SRGB, COLOR_SPACE_LINEAR), STATUS_OK);
  ASSERT_EQ(factory.CreateColorSpaceFilter(&to_srgb, COLOR_SPACE_LINEAR, COLOR_SPACE_SRGB), STATUS_OK);
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    // The straight part of the sRGB curve covers indices up to 10 (10 / 255 = 0.039); from 11 on
    // the power applies.
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(to_linear->tables[0][i], Clamp(linear * 255), 1) << i;
    // The table's own form has no linear toe: it follows the power curve.
    EXPECT_NEAR(to_srgb->tables[0][i], Clamp((1.055 * std::pow(c, 1 / 2.4) - 0.055) * 255), 1) << i;
  }
  EXPECT_EQ(to_linear->tables[0][0], 0);
  EXPECT_EQ(to_linear->tables[0][255], 255);
  EXPECT_EQ(to_srgb->tables[0][0], 0);
  EXPECT_EQ(to_srgb->tables[0][255], 255);
  // Half-transparent black must come back unchanged, which shows that alpha is not converted.
  EXPECT_EQ(Filtered(to_srgb.get(), {0x80000000})[0], 0x80000000u);
  // Equal source and destination are refused, as is a value that names neither space, and no
  // filter is handed out.
  for (auto pair : {std::pair{0, 0}, std::pair{1, 1}, std::pair{0, 2}}) {
    Own<ColorFilter> refused;
    EXPECT_EQ(factory.CreateColorSpaceFilter(&refused, pair.first, pair.second), STATUS_ERROR);
    EXPECT_EQ(refused, nullptr);
  }
}

TEST(ColorFilterTest, FactoriesFailCleanlyAndApplyNeedsAnInput) {
  VectorRasterizer factory;
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<ColorFilter> filter;
    const Status status = factory.CreateLuminanceFilter(&filter);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(filter, nullptr);
    }
  });
  EXPECT_EQ(failures, 1u);
  // Built directly and given no input, so Apply has nothing to read and must report an error.
  ColorFilter filter;
  TestImage image(2, 2);
  EXPECT_EQ(filter.Apply(image.Bytes(), 2, 2, image.Line(), 0, 0, 2, 2), STATUS_ERROR);
}

}  // namespace
