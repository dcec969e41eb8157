/*
 * Checks the blend filter against three references: cairo's operators, the arithmetic formula
 * worked in doubles, and exact words for single pixels. The filter works on straight 0xAARRGGBB
 * words while cairo works on premultiplied ones, so the comparisons over whole pictures
 * premultiply both sides first and allow small rounding differences. The later tests call Apply
 * directly to pin down alpha-only inputs, offsets, clipping and refusals, and end with the
 * factories. An input has to be set before a filter is applied; without one Apply answers an
 * error.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/filters/blend_filter.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::Ch;
using filter_test::Premultiplied;
using filter_test::SamplePixels;
using filter_test::TestImage;

// The picture size that Ours and Theirs share. Pixel vectors passed to them must hold W * H words,
// since cairo is given the raw buffers with a line of W * 4 bytes.
constexpr int32_t W = 16, H = 16;

// Ours: the input onto the destination through the rasterizer.
std::vector<uint32_t> Ours(BlendFilter* filter, const std::vector<uint32_t>& src, const std::vector<uint32_t>& dst) {
  // Both images live only until this function returns, so a filter used here needs a new SetInput
  // before it is applied again.
  TestImage input(W, H, src), target(W, H, dst);
  filter->SetInput(&input.surface, false);
  VectorRasterizer rasterizer;
  rasterizer.target = &target.surface;
  EXPECT_EQ(rasterizer.ApplyFilter(filter, 0, 0, W, H), STATUS_OK);
  return target.Pixels();
}

// Premultiplies with rounding to nearest: 0x80804000 has alpha 128, so red 128 becomes 64, green
// 64 becomes 32, and the word is 0x80402000. Opaque words stay as they are and fully transparent
// ones become 0.
std::vector<uint32_t> ToCairo(const std::vector<uint32_t>& straight) {
  std::vector<uint32_t> out;
  for (uint32_t p : straight) {
    const uint32_t a = p >> 24;
    auto c = [&](int shift) { return uint32_t(std::lround(Ch(p, shift) * a / 255.0)); };
    out.push_back((a << 24) | (c(16) << 16) | (c(8) << 8) | c(0));
  }
  return out;
}

// Theirs: cairo's operator painting the source image over the destination,
// answered premultiplied.
std::vector<uint32_t> Theirs(cairo_operator_t op, double alpha, const std::vector<uint32_t>& src,
                             const std::vector<uint32_t>& dst) {
  // Cairo paints straight into d, so these copies keep the caller's pictures unchanged for the
  // other cases. They must outlive the surfaces made on them.
  std::vector<uint32_t> s = ToCairo(src), d = ToCairo(dst);
  cairo_surface_t* source = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(s.data()),
                                                                CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(d.data()),
                                                                CAIRO_FORMAT_ARGB32, W, H, W * 4);
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, op);
  cairo_paint_with_alpha(cr, alpha);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the surface is flushed before d is read as plain memory.
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  return d;
}

// One filter mode and the cairo operator it should equal. The slack is counted in steps of an
// 8-bit channel.
struct PeerCase {
  int32_t mode;
  cairo_operator_t op;
  uint8_t opacity;
  int slack;  // beyond the tolerance
};

// Compared premultiplied, where low alphas do not magnify rounding: within 1
// on opaque results and 2 on partly transparent ones, plus each mode's slack
// for its fixed-point arithmetic.
TEST(BlendFilterTest, ModesMatchCairoOperators) {
  // The last row passes a bare mode number, 77, and expects it to blend as over does.
  const PeerCase cases[] = {
      {BLEND_OVER, CAIRO_OPERATOR_OVER, 255, 0},
      {BLEND_NORMAL, CAIRO_OPERATOR_OVER, 255, 0},
      // The four blend modes divide products by 256 where cairo divides by 255.
      {BLEND_MULTIPLY, CAIRO_OPERATOR_MULTIPLY, 255, 2},
      {BLEND_SCREEN, CAIRO_OPERATOR_SCREEN, 255, 2},
      {BLEND_DARKEN, CAIRO_OPERATOR_DARKEN, 255, 2},
      {BLEND_LIGHTEN, CAIRO_OPERATOR_LIGHTEN, 255, 2},
      {BLEND_IN, CAIRO_OPERATOR_IN, 255, 0},
      {BLEND_ATOP, CAIRO_OPERATOR_ATOP, 255, 0},
      {BLEND_OUT, CAIRO_OPERATOR_OUT, 255, 0},
      // Xor's alpha and the faded alpha of opacity are shifted by 8 bits.
      {BLEND_XOR, CAIRO_OPERATOR_XOR, 255, 1},
      {BLEND_OPACITY, CAIRO_OPERATOR_OVER, 96, 1},
      {BLEND_COPY, CAIRO_OPERATOR_SOURCE, 255, 0},
      // Plus sums two truncated premultiplications, then divides again.
      {BLEND_PLUS, CAIRO_OPERATOR_ADD, 255, 1},
      {77, CAIRO_OPERATOR_OVER, 255, 0},
  };
  // Different seeds keep the two pictures apart; with equal ones, a filter that mixed up input and
  // destination could pass.
  const std::vector<uint32_t> src = SamplePixels(W * H, 1), dst = SamplePixels(W * H, 2);
  for (const PeerCase& c : cases) {
    BlendFilter filter(c.mode);
    filter.opacity = c.opacity;
    const std::vector<uint32_t> ours = ToCairo(Ours(&filter, src, dst));
    // Our opacity works on (sa × opacity) >> 8, so cairo is given that share.
    const double alpha = c.mode == BLEND_OPACITY ? c.opacity / 256.0 : 1.0;
    const std::vector<uint32_t> theirs = Theirs(c.op, alpha, src, dst);
    for (size_t i = 0; i < ours.size(); ++i) {
      // Cairo's alpha picks the base. Multiply, with a slack of 2, may differ by 3 where the
      // result is opaque and by 4 elsewhere.
      const int tolerance = ((theirs[i] >> 24) == 255 ? 1 : 2) + c.slack;
      for (int shift = 0; shift < 32; shift += 8) {
        const int diff = std::abs(Ch(ours[i], shift) - Ch(theirs[i], shift));
        EXPECT_LE(diff, tolerance) << "mode " << c.mode << " src " << std::hex << src[i] << " dst " << dst[i]
                                   << " ours " << ours[i] << " cairo " << theirs[i];
      }
    }
  }
}

// Arithmetic has no cairo operator: the reference is the feComposite formula
// on premultiplied values in doubles.
TEST(BlendFilterTest, ArithmeticFollowsTheCompositeFormula) {
  // The first two rows should give back the input and the destination unchanged. The third mixes
  // all but the constant, the fourth keeps the product alone, and the last adds a constant of 0.1
  // * 255 = 25.5 to each channel.
  const float ks[][4] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.25f, 0.25f, 0}, {1, 0, 0, 0}, {0, 0.5f, 0.5f, 0.1f}};
  const std::vector<uint32_t> src = SamplePixels(W * H, 3), dst = SamplePixels(W * H, 4);
  for (const auto& k : ks) {
    VectorRasterizer factory;
    Own<BlendFilter> filter;
    ASSERT_EQ(factory.CreateArithmeticFilter(&filter, k[0], k[1], k[2], k[3]), STATUS_OK);
    EXPECT_EQ(filter->mode, BLEND_ARITHMETIC);
    const std::vector<uint32_t> ours = Ours(filter.get(), src, dst);
    for (size_t i = 0; i < ours.size(); ++i) {
      // Index 0 is alpha in these arrays, and the colours follow it.
      double s[4], d[4], r[4], o[4];
      Premultiplied(src[i], s);
      Premultiplied(dst[i], d);
      Premultiplied(ours[i], o);
      for (int c = 0; c < 4; ++c) {
        // The formula is meant for values from 0 to 1. On a scale of 0 to 255 the product is
        // divided by 255 once and the constant multiplied by 255. With the third row and both
        // pixels at 255, this is 127.5 + 63.75 + 63.75 = 255.
        const double v = k[0] * s[c] * d[c] / 255 + k[1] * s[c] + k[2] * d[c] + 255 * k[3];
        r[c] = std::clamp(v, 0.0, 255.0);
      }
      // From 254.5 up the alpha rounds to 255, and the tighter tolerance applies.
      const bool opaque = r[0] >= 254.5;
      for (int c = 0; c < 4; ++c) {
        // Colour above alpha cannot be stored straight; it is capped.
        const double expected = c == 0 ? r[0] : std::min(r[c], std::round(r[0]));
        EXPECT_NEAR(o[c], expected, opaque ? 1.0 : 2.0)
            << "k " << k[0] << "," << k[1] << "," << k[2] << "," << k[3] << " src " << std::hex << src[i] << " dst "
            << dst[i] << " ours " << ours[i] << " channel " << c;
      }
    }
  }
}

struct PixelCase {
  const char* what;
  int32_t mode;
  uint32_t s, d, expected;
};

TEST(BlendFilterTest, EdgeCasesOfSinglePixels) {
  // Exact words, with no tolerance. In the multiply case red is 128 * 255 / 256 = 127.5, cut to
  // 0x7F, and green is 128 * 64 / 256 = 0x20. In the screen case green is 128 + 64 - 32 = 0xA0.
  // Where a result of 0 is expected, the colour bits must be cleared along with the alpha.
  const PixelCase cases[] = {
      {"over stores an opaque input unchanged", BLEND_OVER, 0xFF123456, 0x80ABCDEF, 0xFF123456},
      {"over leaves the destination under a transparent input", BLEND_OVER, 0x00123456, 0x80ABCDEF, 0x80ABCDEF},
      {"over onto transparent takes the input", BLEND_OVER, 0x40123456, 0x00ABCDEF, 0x40123456},
      {"in onto transparent", BLEND_IN, 0xFF123456, 0x00ABCDEF, 0},
      {"atop onto transparent", BLEND_ATOP, 0x80123456, 0x00ABCDEF, 0},
      {"out onto transparent gives the input", BLEND_OUT, 0x80123456, 0x00ABCDEF, 0x80123456},
      {"out onto opaque", BLEND_OUT, 0x80123456, 0xFFABCDEF, 0},
      {"atop an opaque input keeps the destination's alpha", BLEND_ATOP, 0xFF123456, 0x60ABCDEF, 0x60123456},
      {"xor of two opaque pixels", BLEND_XOR, 0xFF123456, 0xFFABCDEF, 0},
      // 0x80 premultiplied by 129/256 is 0x40 on each side.
      {"plus of two half pixels", BLEND_PLUS, 0x80800000, 0x80008000, 0xFF404000},
      {"copy replaces", BLEND_COPY, 0x10203040, 0xFFFFFFFF, 0x10203040},
      {"multiply of opaque pixels", BLEND_MULTIPLY, 0xFF808080, 0xFFFF4000, 0xFF7F2000},
      {"screen of opaque pixels", BLEND_SCREEN, 0xFF808080, 0xFFFF4000, 0xFFFFA080},
      {"darken leaves the destination under a transparent input", BLEND_DARKEN, 0x00000000, 0x20ABCDEF,
       0x20ABCDEF},
  };
  for (const PixelCase& c : cases) {
    BlendFilter filter(c.mode);
    EXPECT_EQ(filter.BlendPixel(c.s, c.d), c.expected) << c.what << " " << std::hex << filter.BlendPixel(c.s, c.d);
  }
}

TEST(BlendFilterTest, CopyOfAnAlphaOnlyInputLeavesBlackWithItsAlpha) {
  TestImage input(4, 2, 0x7F123456), target(4, 2, 0xFFFFFFFF);
  BlendFilter filter(BLEND_COPY);
  // The second argument asks for the input's alpha alone, so the colour 0x123456 must not reach
  // the target.
  filter.SetInput(&input.surface, true);
  ASSERT_EQ(filter.Apply(target.Bytes(), 4, 2, target.Line(), 0, 0, 4, 2), STATUS_OK);
  for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0x7F000000u);
}

// An 8-bit input reads as alpha: its rows are not long enough for words.
TEST(BlendFilterTest, AnAlphaSurfaceIsReadByTheByte) {
  MemorySurface mask;
  ASSERT_EQ(mask.Allocate(3, 2, SURFACE_ALPHA), STATUS_OK);
  // Fills by the surface's own line length, which may be more than the 3 bytes of a row.
  std::memset(mask.GetPixels(), 0x55, size_t(mask.GetBytesPerLine()) * 2);
  TestImage target(3, 2, 0xFF00FF00);
  BlendFilter filter(BLEND_COPY);
  // The alpha-only flag is false here, so it is the surface's format that has to make the filter
  // read bytes.
  filter.SetInput(&mask, false);
  ASSERT_EQ(filter.Apply(target.Bytes(), 3, 2, target.Line(), 0, 0, 3, 2), STATUS_OK);
  for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0x55000000u);
}

TEST(BlendFilterTest, InputOffsetMovesAndClipsToBothImages) {
  TestImage input(5, 1), target(6, 1, 0xFF000000);
  // Blue holds the column number plus one, so each target pixel tells which input pixel it came
  // from.
  for (int32_t x = 0; x < 5; ++x) input.Set(x, 0, 0xFF000000u | uint32_t(x + 1));
  BlendFilter filter(BLEND_COPY);
  filter.SetInput(&input.surface, false);
  // Target column 3 reads input column 0. Input columns 3 and 4 fall past the target's right edge,
  // and target columns 0 to 2 keep their black.
  filter.SetInputOffset(3, 0);
  ASSERT_EQ(filter.Apply(target.Bytes(), 6, 1, target.Line(), 0, 0, 6, 1), STATUS_OK);
  const std::vector<uint32_t> expected = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000001, 0xFF000002, 0xFF000003};
  EXPECT_EQ(target.Pixels(), expected);

  // A negative offset reads further into the input instead.
  TestImage again(6, 1, 0xFF000000);
  // Target column 0 now reads input column 2, whose value is 3. From target column 3 on the input
  // has run out, so those pixels stay untouched. The input set earlier is still in use.
  filter.SetInputOffset(-2, 0);
  ASSERT_EQ(filter.Apply(again.Bytes(), 6, 1, again.Line(), 0, 0, 6, 1), STATUS_OK);
  const std::vector<uint32_t> shifted = {0xFF000003, 0xFF000004, 0xFF000005, 0xFF000000, 0xFF000000, 0xFF000000};
  EXPECT_EQ(again.Pixels(), shifted);
}

TEST(BlendFilterTest, RefusesMissingImagesAndRectanglesOutsideThem) {
  TestImage input(4, 4, 0xFF112233), target(4, 4, 0xFF445566);
  BlendFilter filter(BLEND_COPY);
  // No input has been set yet.
  EXPECT_EQ(filter.Apply(target.Bytes(), 4, 4, target.Line(), 0, 0, 4, 4), STATUS_ERROR);
  filter.SetInput(&input.surface, false);
  EXPECT_EQ(filter.Apply(nullptr, 4, 4, target.Line(), 0, 0, 4, 4), STATUS_ERROR);
  // This rectangle starts exactly at the right edge and the next one ends before the top left
  // corner, so neither shares a pixel with the image.
  EXPECT_EQ(filter.Apply(target.Bytes(), 4, 4, target.Line(), 4, 0, 2, 2), STATUS_ERROR);
  EXPECT_EQ(filter.Apply(target.Bytes(), 4, 4, target.Line(), -9, -9, 3, 3), STATUS_ERROR);
  // A refused call must not have written anything.
  for (uint32_t p : target.Pixels()) EXPECT_EQ(p, 0xFF445566u);
  // A rectangle reaching past the images is cut to them, on every side.
  EXPECT_EQ(filter.Apply(target.Bytes(), 4, 4, target.Line(), -2, 3, 100, 100), STATUS_OK);
  // The rectangle asked for starts at column -2 and row 3, so what remains of it is row 3 across
  // all four columns. Row 2 must keep its old colour.
  EXPECT_EQ(target.Get(0, 3), 0xFF112233u);
  EXPECT_EQ(target.Get(3, 3), 0xFF112233u);
  EXPECT_EQ(target.Get(0, 2), 0xFF445566u);
}

TEST(BlendFilterTest, ArithmeticWithNonNumbersGivesTransparent) {
  BlendFilter filter(BLEND_ARITHMETIC);
  // A NaN factor makes the sum NaN. Converting that to an integer is undefined in C++, so the
  // expected 0 must come from a check made before the conversion.
  filter.k2 = std::nanf("");
  EXPECT_EQ(filter.BlendPixel(0xFF808080, 0xFF808080), 0u);
  // Resets k2 so that the NaN now comes from adding opposite infinities, which arises here because
  // no channel of either pixel is 0.
  filter.k2 = 1;
  filter.k1 = INFINITY;
  filter.k3 = -INFINITY;
  EXPECT_EQ(filter.BlendPixel(0xFF808080, 0xFF808080), 0u);
}

TEST(BlendFilterTest, FactoriesSetTheirModeAndFailCleanly) {
  VectorRasterizer factory;
  Own<BlendFilter> filter;
  ASSERT_EQ(factory.CreateBlendFilter(&filter, BLEND_XOR), STATUS_OK);
  EXPECT_EQ(filter->mode, BLEND_XOR);
  EXPECT_EQ(filter->opacity, 255);
  // The pointer already owns the xor filter from the call above, and must come back holding the
  // new one.
  ASSERT_EQ(factory.CreateOpacityFilter(&filter, 40), STATUS_OK);
  EXPECT_EQ(filter->mode, BLEND_OPACITY);
  EXPECT_EQ(filter->opacity, 40);
  const uint64_t failures = SweepAllocationFailures([&] {
    // Declared inside the body so that each run starts empty; after a failure it must still be
    // empty.
    Own<BlendFilter> made;
    const Status status = factory.CreateArithmeticFilter(&made, 1, 2, 3, 4);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(made, nullptr);
    }
  });
  // Exactly one failing run is expected, so a second allocation in the factory would show up here.
  EXPECT_EQ(failures, 1u);
}

}  // namespace
