/*
 * Checks the lighting filters in three ways: against SVG's formulas in doubles, against
 * hand-worked colours, and by the fields the setters fill. Reference evaluates the formulas and
 * Ours runs a factory-made filter, both from the same pixels, LightingRecord and Light, so a case
 * is described once for the two. The input's alpha serves as a height map, and the kernels turn
 * its slopes into surface normals. Results are words of straight colour, which the comparison
 * premultiplies first.
 */
#include "core/graphics/raster/filters/lighting_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/tests/filters/filter_test_image.h"

namespace {

using filter_test::Ch;
using filter_test::SamplePixels;
using filter_test::TestImage;

// SVG 1.1's x kernels by region (row 0 top, 1 middle, 2 bottom; column
// likewise) and their factors; the y kernels are their transposes.
const int KERNEL_X[3][3][3][3] = {
    {{{0, 0, 0}, {0, -2, 2}, {0, -1, 1}},
     {{0, 0, 0}, {-2, 0, 2}, {-1, 0, 1}},
     {{0, 0, 0}, {-2, 2, 0}, {-1, 1, 0}}},
    {{{0, -1, 1}, {0, -2, 2}, {0, -1, 1}},
     {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}},
     {{-1, 1, 0}, {-2, 2, 0}, {-1, 1, 0}}},
    {{{0, -1, 1}, {0, -2, 2}, {0, 0, 0}},
     {{-1, 0, 1}, {-2, 0, 2}, {0, 0, 0}},
     {{-1, 1, 0}, {-2, 2, 0}, {0, 0, 0}}},
};
// The factors bring the kernels to one scale: a ramp rising by 1 per column gives 2 in every
// region, as 8 × 1/4 in the middle, 6 × 1/3 at the top, 4 × 1/2 at the left and 3 × 2/3 in a
// corner.
const double FACTOR_X[3][3] = {
    {2.0 / 3, 1.0 / 3, 2.0 / 3}, {0.5, 0.25, 0.5}, {2.0 / 3, 1.0 / 3, 2.0 / 3}};

// For a distant light x, y, z is the direction towards it; for the others it is a position in
// pixel units. A spot aims at ax, ay, az, and its cone is a half-angle in degrees, with 360 or
// more meaning no cone. Cases are brace-initialised, so the field order matters.
struct Light {
  int type;
  double x, y, z, ax, ay, az, exponent, cone;
};

// feDiffuseLighting and feSpecularLighting in doubles.
std::vector<uint32_t> Reference(const std::vector<uint32_t>& pixels, int w, int h,
                                const LightingRecord& rec, const Light& light) {
  // The surface height before scaling is the alpha as 0..1; the input's colour plays no part.
  auto A = [&](int x, int y) { return double(Ch(pixels[size_t(y * w + x)], 24)) / 255; };
  std::vector<uint32_t> out;
  const double lr[3] = {double(Ch(rec.lightColor, 16)), double(Ch(rec.lightColor, 8)),
                        double(Ch(rec.lightColor, 0))};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int ry = y == 0 ? 0 : y == h - 1 ? 2 : 1, rx = x == 0 ? 0 : x == w - 1 ? 2 : 1;
      double sx = 0, sy = 0;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          const int px = x + j - 1, py = y + i - 1;
          // With at least two rows and columns, a neighbour outside the image has weight 0 in its
          // region's kernel, so skipping it changes no sum and keeps A within the vector.
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          sx += KERNEL_X[ry][rx][i][j] * A(px, py);
          // The transpose swaps both index pairs, region and cell: the y kernel of the top middle
          // is the x kernel of the left middle, turned.
          sy += KERNEL_X[rx][ry][j][i] * A(px, py);
        }
      }
      // The minus sign leans the normal away from rising alpha; its z is 1 before the division by
      // the length.
      const double nx = -rec.surfaceScale * FACTOR_X[ry][rx] * sx,
                   ny = -rec.surfaceScale * FACTOR_X[rx][ry] * sy;
      const double nl = std::sqrt(nx * nx + ny * ny + 1);
      const double N[3] = {nx / nl, ny / nl, 1 / nl};
      double L[3] = {light.x, light.y, light.z};
      // A distant direction is used as given, so it has to be of unit length already. The other
      // lights need a vector per pixel, taken from the raised surface point and not from the image
      // plane.
      if (light.type != LIGHT_DISTANT) {
        L[0] = light.x - x;
        L[1] = light.y - y;
        L[2] = light.z - rec.surfaceScale * A(x, y);
        const double l = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
        for (double& v : L) v /= l;
      }
      double C[3] = {lr[0], lr[1], lr[2]};
      if (light.type == LIGHT_SPOT) {
        double S[3] = {light.ax - light.x, light.ay - light.y, light.az - light.z};
        const double sl = std::sqrt(S[0] * S[0] + S[1] * S[1] + S[2] * S[2]);
        // The cosine of the angle between the spot's axis and the ray from the light to this
        // pixel: 1 on the axis, negative behind the light.
        const double minus_ls = -(L[0] * S[0] + L[1] * S[1] + L[2] * S[2]) / sl;
        double f = minus_ls < 0 ? 0 : std::pow(minus_ls, light.exponent);
        const double inner = std::cos(light.cone * M_PI / 180),
                     outer = std::cos((light.cone + 1) * M_PI / 180);
        // Cosines fall as angles grow, so outer is below inner. For a cone of 30 they are 0.8572
        // and 0.8660, and a cosine of 0.8616, halfway between, halves the light.
        if (light.cone < 360 && minus_ls <= outer) {
          f = 0;
        } else if (light.cone < 360 && minus_ls < inner) {
          f *= (minus_ls - outer) / (inner - outer);
        }
        // The spot's colour is rounded to whole levels here, before the lighting constant
        // multiplies it.
        for (double& c : C) c = std::round(c * f);
      }
      auto byte = [](double v) { return uint32_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); };
      if (rec.kind == LIGHTING_DIFFUSE) {
        const double d = std::max(0.0, N[0] * L[0] + N[1] * L[1] + N[2] * L[2]) * rec.constant;
        out.push_back(0xFF000000u | byte(C[0] * d) << 16 | byte(C[1] * d) << 8 | byte(C[2] * d));
      } else {
        // The half vector between the light and an eye at (0, 0, 1). It has no length when the
        // light shines straight up from below, which the hl test turns into no highlight.
        double H[3] = {L[0], L[1], L[2] + 1};
        const double hl = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
        const double d = hl > 0 ? (N[0] * H[0] + N[1] * H[1] + N[2] * H[2]) / hl : 0;
        const double s = d > 0 ? rec.constant * std::pow(d, rec.specularExponent) : 0;
        // Premultiplied by the largest channel as the alpha; the word is
        // straight, so that alpha is divided out again.
        const double c[3] = {std::min(C[0] * s, 255.0), std::min(C[1] * s, 255.0),
                             std::min(C[2] * s, 255.0)};
        const double a = std::max({c[0], c[1], c[2]});
        // An alpha under 0.5 rounds to 0 and is written as a clear pixel, which also keeps a zero
        // out of the divisions below.
        if (byte(a) == 0) {
          out.push_back(0);
        } else {
          out.push_back(byte(a) << 24 | byte(c[0] * 255 / a) << 16 | byte(c[1] * 255 / a) << 8 |
                        byte(c[2] * 255 / a));
        }
      }
    }
  }
  return out;
}

std::vector<uint32_t> Ours(const std::vector<uint32_t>& pixels, int w, int h,
                           const LightingRecord& rec, const Light& light) {
  VectorRasterizer factory;
  Own<LightingFilter> filter;
  if (light.type == LIGHT_DISTANT) {
    EXPECT_EQ(factory.CreateDistantLightFilter(&filter, rec, float(light.x), float(light.y),
                                               float(light.z)),
              STATUS_OK);
  } else if (light.type == LIGHT_POINT) {
    EXPECT_EQ(factory.CreatePointLightFilter(&filter, rec, float(light.x), float(light.y),
                                             float(light.z)),
              STATUS_OK);
  } else {
    EXPECT_EQ(factory.CreateSpotLightFilter(
                  &filter, rec, float(light.x), float(light.y), float(light.z), float(light.ax),
                  float(light.ay), float(light.az), float(light.exponent), float(light.cone)),
              STATUS_OK);
  }
  // The target starts with a fill that none of the expected results use, so a pixel the filter
  // fails to write shows up in the comparison.
  TestImage input(w, h, pixels), target(w, h, 0x12345678);
  filter->SetInput(&input.surface, false);
  EXPECT_EQ(filter->Apply(target.Bytes(), w, h, target.Line(), 0, 0, w, h), STATUS_OK);
  return target.Pixels();
}

TEST(LightingFilterTest, MatchesTheDefinitionForEachLight) {
  const int w = 7, h = 5;
  const std::vector<uint32_t> pixels = SamplePixels(size_t(w * h), 31);
  const LightingRecord records[] = {
      {LIGHTING_DIFFUSE, 1.2f, 1, 2, 0xFFFFC080},
      {LIGHTING_SPECULAR, 0.8f, 4, 1.5f, 0xFF80FFFF},
  };
  // Makes the distant direction a unit vector, as Reference does not normalise it.
  const double r = 1 / std::sqrt(3.0);
  // The point light and the last spot stand right over pixel (3, 2). That spot's cone of 400 takes
  // the path without a cone, while the first spot shines in from outside the image with a cone of
  // 30.
  const Light lights[] = {
      {LIGHT_DISTANT, r, -r, r, 0, 0, 0, 0, 0},
      {LIGHT_POINT, 3, 2, 4, 0, 0, 0, 0, 0},
      {LIGHT_SPOT, -2, 2, 6, 4, 2, 0, 2, 30},
      {LIGHT_SPOT, 3, 2, 5, 3, 2, 0, 1, 400},
  };
  for (const LightingRecord& rec : records) {
    for (const Light& light : lights) {
      const std::vector<uint32_t> ours = Ours(pixels, w, h, rec, light),
                                  theirs = Reference(pixels, w, h, rec, light);
      // Compared premultiplied, where the specular alpha does not magnify
      // the rounding of small colours.
      for (size_t i = 0; i < ours.size(); ++i) {
        double o[4], t[4];
        filter_test::Premultiplied(ours[i], o);
        filter_test::Premultiplied(theirs[i], t);
        for (int k = 0; k < 4; ++k) {
          EXPECT_NEAR(o[k], t[k], 3)
              << "kind " << rec.kind << " light " << light.type << " pixel " << i << std::hex
              << " ours " << ours[i] << " reference " << theirs[i];
        }
      }
    }
  }
}

TEST(LightingFilterTest, FlatInputUnderALightAboveTakesTheFullColour) {
  // Equal alphas cancel in the kernels, whose weights sum to 0, so the normal is (0, 0, 1) at the
  // edges too. Under a light straight above, the diffuse product is then 1 and the light's colour
  // comes out unchanged.
  const std::vector<uint32_t> flat(20, 0x80000000);
  const LightingRecord diffuse{LIGHTING_DIFFUSE, 1, 1, 3, 0xFF80C040};
  for (uint32_t p : Ours(flat, 5, 4, diffuse, {LIGHT_DISTANT, 0, 0, 1, 0, 0, 0, 0, 0}))
    EXPECT_EQ(p, 0xFF80C040u);
  // Here the half vector equals the normal, so the exponent of 8 raises 1 and has no effect. The
  // alpha is C0, and dividing by it gives 80 × FF / C0 = AA and 40 × FF / C0 = 55.
  const LightingRecord specular{LIGHTING_SPECULAR, 1, 8, 3, 0xFF80C040};
  // The specular colour 80 C0 40 premultiplied by its largest channel, C0,
  // held straight.
  for (uint32_t p : Ours(flat, 5, 4, specular, {LIGHT_DISTANT, 0, 0, 1, 0, 0, 0, 0, 0}))
    EXPECT_EQ(p, 0xC0AAFF55u);
  // From below: diffuse is opaque black, specular transparent.
  for (uint32_t p : Ours(flat, 5, 4, diffuse, {LIGHT_DISTANT, 0, 0, -1, 0, 0, 0, 0, 0}))
    EXPECT_EQ(p, 0xFF000000u);
  for (uint32_t p : Ours(flat, 5, 4, specular, {LIGHT_DISTANT, 0, 0, -1, 0, 0, 0, 0, 0}))
    EXPECT_EQ(p, 0u);
}

TEST(LightingFilterTest, SpotConeFadesOverOneDegree) {
  LightingFilter filter;
  filter.SetSpotLight(0, 0, 10, 0, 0, 0, 1, 30);
  EXPECT_EQ(filter.hasCone, 1);
  // The factor is 3.1415 / 180, about 5e-7 short of M_PI / 180. At 30 degrees that moves the
  // cosine by some 8e-6, more than EXPECT_FLOAT_EQ lets through, so the factor must match the
  // filter's.
  EXPECT_FLOAT_EQ(filter.cosCone, std::cos(30 * 0.017452778f));
  EXPECT_FLOAT_EQ(filter.cosConeOuter, std::cos(31 * 0.017452778f));
  // A light 100 high over column 0 of a long flat row: the cone's edge
  // crosses the row near tan(5 degrees) × 100 = 8.7 columns out.
  const int w = 40;
  const std::vector<uint32_t> flat(size_t(w), 0);
  const LightingRecord rec{LIGHTING_DIFFUSE, 1, 1, 0, 0xFFFFFFFF};
  // With an exponent of 0 the spot has no falloff of its own, so what dims the row is the slant of
  // the light and the cone's edge.
  const std::vector<uint32_t> row = Ours(flat, w, 1, rec, {LIGHT_SPOT, 0, 0, 100, 0, 0, 0, 0, 5});
  int faded = 0;
  for (int x = 1; x < w; ++x) EXPECT_LE(Ch(row[size_t(x)], 0), Ch(row[size_t(x - 1)], 0)) << x;
  // By the formula, column 8 is still inside the cone at about 254, while columns 9 and 10 lie at
  // 5.1 and 5.7 degrees, within the fading band. The limit of 240 tells these from the slightly
  // slanted full light.
  for (uint32_t p : row) faded += Ch(p, 0) > 0 && Ch(p, 0) < 240;
  EXPECT_GE(faded, 1);
  EXPECT_EQ(row[0], 0xFFFFFFFFu);
  EXPECT_EQ(row[size_t(w - 1)], 0xFF000000u);
  // Pointing away from the surface leaves every pixel dark.
  for (uint32_t p : Ours(flat, w, 1, rec, {LIGHT_SPOT, 0, 0, 10, 0, 0, 20, 1, 400}))
    EXPECT_EQ(p, 0xFF000000u);
}

TEST(LightingFilterTest, OnePixelRectanglesReadOnlyWhatExists) {
  const LightingRecord rec{LIGHTING_DIFFUSE, 1, 1, 5, 0xFFFFFFFF};
  const std::vector<uint32_t> ramp = {0x00000000, 0x40000000, 0x80000000, 0xC0000000, 0xFF000000};
  // A column, a row and a single pixel: sizes at which a pixel lies on two opposite edges at once
  // and the 3 by 3 kernels would reach past the image.
  for (auto size : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
    const std::vector<uint32_t> pixels(ramp.begin(), ramp.begin() + size.first * size.second);
    const std::vector<uint32_t> out =
        Ours(pixels, size.first, size.second, rec, {LIGHT_DISTANT, 0, 0, 1, 0, 0, 0, 0, 0});
    // The ramp tilts the normal along its own axis only.
    if (size.first * size.second == 1) {
      EXPECT_EQ(out[0], 0xFFFFFFFFu);
    } else {
      // Pixel 2 is the middle of the ramp, with a lower alpha before it and a higher one after, so
      // its normal has to lean away from the light overhead.
      EXPECT_LT(Ch(out[2], 0), 255);
    }
  }
}

TEST(LightingFilterTest, FactoriesStoreTheRecordByKindAndFailCleanly) {
  VectorRasterizer factory;
  Own<LightingFilter> filter;
  ASSERT_EQ(
      factory.CreatePointLightFilter(&filter, {LIGHTING_SPECULAR, 0.5f, 7, 2, 0xFF102030}, 1, 2, 3),
      STATUS_OK);
  // The record's constant goes to the field of its own kind: 0.5 lands in specularConstant while
  // diffuseConstant stays at 1.
  EXPECT_EQ(filter->specularConstant, 0.5f);
  EXPECT_EQ(filter->specularExponent, 7);
  EXPECT_EQ(filter->diffuseConstant, 1);
  EXPECT_EQ(filter->lightType, LIGHT_POINT);
  // The body accepts success or STATUS_NO_MEMORY, and after a failure the caller's pointer must
  // still be null.
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<LightingFilter> made;
    const Status status = factory.CreateSpotLightFilter(&made, {}, 0, 0, 1, 0, 0, 0, 1, 20);
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(made, nullptr);
    }
  });
  EXPECT_EQ(failures, 1u);
}

}  // namespace
