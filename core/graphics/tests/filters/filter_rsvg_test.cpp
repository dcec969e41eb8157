// The blend, composite, colour and blur filters against rsvg-convert: each
// case is an SVG filter of one primitive over two small PNG images (the
// source graphic and an feImage), in sRGB, its result read back with libpng.
// Compared premultiplied: within 1 on opaque pixels and 2 on partly
// transparent ones, plus a case's slack; blurs within 3.
#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/encoding/mime_encode.h"
#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/filters/blur_filter.h"
#include "core/graphics/raster/filters/color_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"
#include "testing/one_shot_oracle.h"

namespace {

using filter_test::SamplePixels;
using filter_test::TestImage;

constexpr int32_t W = 13, H = 11;

// 0xAARRGGBB words as a PNG data URL, through libpng.
std::string DataUrl(const std::vector<uint32_t>& words) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = W;
  image.height = H;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, words.data(), 0, nullptr));
  std::vector<uint8_t> bytes(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, words.data(), 0, nullptr));
  std::string text(4 * ((size + 2) / 3), '\0');
  text.resize(MimeEncodeBase64(bytes.data(), size, text.data()));
  return "data:image/png;base64," + text;
}

std::vector<uint32_t> ReadPng(const std::string& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> out;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  image.format = PNG_FORMAT_BGRA;
  out.resize(size_t(image.width) * image.height);
  if (image.width != W || image.height != H ||
      !png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
    out.clear();
  }
  png_image_free(&image);
  return out;
}

struct Case {
  const char* primitive;  // reads "SourceGraphic" and "b"
  std::function<Own<RasterFilter>()> make;
  bool blends;  // onto the second image, else into a cleared target
  int tolerance;
};

// rsvg keeps images premultiplied in bytes, so a colour under a low alpha
// is lost to it and one under alpha 0 is gone: the inputs' alphas are 0
// (with no colour) or at least 128, where the colours survive to 1 level.
std::vector<uint32_t> Inputs(uint32_t seed) {
  static const uint32_t alphas[] = {0, 128, 200, 254, 255, 255};
  std::vector<uint32_t> out = SamplePixels(size_t(W * H), seed);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t a = alphas[(out[i] >> 4) % 6];
    out[i] = a ? (a << 24) | (out[i] & 0xFFFFFF) : 0;
  }
  return out;
}

Own<RasterFilter> Blend(int32_t mode) {
  VectorRasterizer factory;
  Own<BlendFilter> f;
  EXPECT_EQ(factory.CreateBlendFilter(&f, mode), STATUS_OK);
  return f;
}

Own<RasterFilter> Blur(float sx, float sy) {
  VectorRasterizer factory;
  Own<BlurFilter> f;
  EXPECT_EQ(factory.CreateBlurFilter(&f, sx, sy, 0), STATUS_OK);
  return f;
}

TEST(FilterRsvgTest, PrimitivesMatchRsvgConvert) {
  const std::vector<uint32_t> a = Inputs(21), b = Inputs(22);
  static const float MATRIX[20] = {0.6f, 0.3f, 0.1f, 0, 0.02f,  0.2f, 0.7f, 0.1f, 0,    0,
                                   0.1f, 0.2f, 0.7f, 0, -0.05f, 0.1f, 0.2f, 0,    0.6f, 0.1f};
  // Over, normal and atop onto opaque pixels shift by 8 bits in place of a
  // division by 255, truncated: one level more. rsvg scales colours by an
  // alpha function's result before clamping it, so the alpha function here
  // stays below 1 (the numpy test covers the clamp).
  const Case cases[] = {
      {"<feComposite in='SourceGraphic' in2='b' operator='over'/>",
       [] { return Blend(BLEND_OVER); }, true, 1},
      {"<feComposite in='SourceGraphic' in2='b' operator='in'/>", [] { return Blend(BLEND_IN); },
       true, 0},
      {"<feComposite in='SourceGraphic' in2='b' operator='out'/>", [] { return Blend(BLEND_OUT); },
       true, 0},
      {"<feComposite in='SourceGraphic' in2='b' operator='atop'/>",
       [] { return Blend(BLEND_ATOP); }, true, 1},
      // Xor's alpha is shifted by 8 bits.
      {"<feComposite in='SourceGraphic' in2='b' operator='xor'/>", [] { return Blend(BLEND_XOR); },
       true, 1},
      {"<feComposite in='SourceGraphic' in2='b' operator='arithmetic' k1='0.5' k2='0.25' k3='0.25' "
       "k4='0.1'/>",
       [] {
         VectorRasterizer factory;
         Own<BlendFilter> f;
         EXPECT_EQ(factory.CreateArithmeticFilter(&f, 0.5f, 0.25f, 0.25f, 0.1f), STATUS_OK);
         return Own<RasterFilter>(std::move(f));
       },
       true, 0},
      {"<feBlend in='SourceGraphic' in2='b' mode='normal'/>", [] { return Blend(BLEND_NORMAL); },
       true, 1},
      // The four blend modes divide products by 256.
      {"<feBlend in='SourceGraphic' in2='b' mode='multiply'/>",
       [] { return Blend(BLEND_MULTIPLY); }, true, 2},
      {"<feBlend in='SourceGraphic' in2='b' mode='screen'/>", [] { return Blend(BLEND_SCREEN); },
       true, 2},
      {"<feBlend in='SourceGraphic' in2='b' mode='darken'/>", [] { return Blend(BLEND_DARKEN); },
       true, 2},
      {"<feBlend in='SourceGraphic' in2='b' mode='lighten'/>", [] { return Blend(BLEND_LIGHTEN); },
       true, 2},
      {"<feColorMatrix in='SourceGraphic' type='matrix' values='0.6 0.3 0.1 0 0.02 0.2 0.7 0.1 0 0 "
       "0.1 0.2 0.7 0 "
       "-0.05 0.1 0.2 0 0.6 0.1'/>",
       [] {
         VectorRasterizer factory;
         Own<ColorFilter> f;
         float* values = const_cast<float*>(MATRIX);
         EXPECT_EQ(factory.CreateColorMatrixFilter(&f, &values), STATUS_OK);
         return Own<RasterFilter>(std::move(f));
       },
       false, 0},
      // The luminance weights are fixed-point and the sum truncated.
      {"<feColorMatrix in='SourceGraphic' type='luminanceToAlpha'/>",
       [] {
         VectorRasterizer factory;
         Own<ColorFilter> f;
         EXPECT_EQ(factory.CreateLuminanceFilter(&f), STATUS_OK);
         return Own<RasterFilter>(std::move(f));
       },
       false, 1},
      {"<feComponentTransfer in='SourceGraphic'><feFuncR type='table' tableValues='0 0.5 1 0.2'/>"
       "<feFuncG type='discrete' tableValues='0.1 0.9 0.4'/><feFuncB type='linear' slope='0.5' "
       "intercept='0.25'/>"
       "<feFuncA type='gamma' amplitude='0.8' exponent='0.5' offset='0.1'/></feComponentTransfer>",
       [] {
         VectorRasterizer factory;
         Own<ColorFilter> f;
         const float r[] = {0, 0.5f, 1, 0.2f}, g[] = {0.1f, 0.9f, 0.4f}, bl[] = {0.5f, 0.25f},
                     al[] = {0.8f, 0.5f, 0.1f};
         EXPECT_EQ(factory.CreateComponentTransferFilter(&f, TRANSFER_TABLE, r, 4,
                                                         TRANSFER_DISCRETE, g, 3, TRANSFER_LINEAR,
                                                         bl, 2, TRANSFER_GAMMA, al, 3),
                   STATUS_OK);
         return Own<RasterFilter>(std::move(f));
       },
       false, 0},
      // Below a deviation of 2 rsvg's kernel is narrower than the Gaussian
      // (at 1, 142 of 255 at the centre of a lone pixel where the definition
      // gives 41): those deviations are checked against the definition alone.
      {"<feGaussianBlur in='SourceGraphic' stdDeviation='7'/>", [] { return Blur(7, 7); }, false,
       3},
      {"<feGaussianBlur in='SourceGraphic' stdDeviation='2.5'/>", [] { return Blur(2.5f, 2.5f); },
       false, 3},
      {"<feGaussianBlur in='SourceGraphic' stdDeviation='4 2'/>", [] { return Blur(4, 2); }, false,
       3},
  };
  const std::string a_url = DataUrl(a), b_url = DataUrl(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.primitive);
    const std::string size = "width='" + std::to_string(W) + "' height='" + std::to_string(H) + "'";
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " +
        size +
        "><defs><filter id='f' filterUnits='userSpaceOnUse' primitiveUnits='userSpaceOnUse' x='0' "
        "y='0' " +
        size + " color-interpolation-filters='sRGB'><feImage xlink:href='" + b_url +
        "' x='0' y='0' " + size + " preserveAspectRatio='none' result='b'/>" + c.primitive +
        "</filter></defs><image xlink:href='" + a_url + "' x='0' y='0' " + size +
        " filter='url(#f)'/></svg>";
    nimbo_testing::OneShotOracle oracle;
    ASSERT_TRUE(oracle.Run({"rsvg-convert", "{dir}/case.svg"}, {{"case.svg", svg}}))
        << oracle.Error();
    const std::vector<uint32_t> theirs = ReadPng(oracle.Output());
    ASSERT_EQ(theirs.size(), size_t(W * H));

    TestImage input(W, H, a), target(W, H, c.blends ? b : std::vector<uint32_t>(size_t(W * H), 0));
    Own<RasterFilter> filter = c.make();
    ASSERT_NE(filter, nullptr);
    filter->SetInput(&input.surface, false);
    ASSERT_EQ(filter->Apply(target.Bytes(), W, H, target.Line(), 0, 0, W, H), STATUS_OK);
    for (int32_t i = 0; i < W * H; ++i) {
      double ours[4], ref[4];
      filter_test::Premultiplied(target.Get(i % W, i / W), ours);
      filter_test::Premultiplied(theirs[size_t(i)], ref);
      const int tolerance = c.tolerance >= 3 ? c.tolerance : (ref[0] >= 255 ? 1 : 2) + c.tolerance;
      for (int k = 0; k < 4; ++k) {
        EXPECT_LE(std::abs(ours[k] - ref[k]), tolerance + 0.5)
            << "pixel " << i % W << "," << i / W << " channel " << k << " ours " << ours[k]
            << " rsvg " << ref[k] << std::hex << " a " << a[size_t(i)] << " b " << b[size_t(i)];
      }
    }
  }
}

}  // namespace
