/*
 * Checks how transforms combine, invert and map points, using matrices small enough to work out by
 * hand. It then checks the queries that tell whether a transform keeps to the axes or to whole
 * pixels, and whether its numbers are finite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/graphics/raster/affine_transform.h"

namespace {

TEST(AffineTransformTest, MultiplyAppliesTheOtherFirst) {
  AffineTransform t;
  t.SetTranslation(10, 20);
  AffineTransform scale;
  scale.SetScale(2, 3);
  // The point (1, 1) is scaled to (2, 3) and then moved to (12, 23); the other order would give
  // (22, 63).
  t.Multiply(scale);
  float x = 1, y = 1;
  t.TransformPoint(&x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 23);
}

TEST(AffineTransformTest, InvertUndoesAndRefusesSingular) {
  AffineTransform t{2, 1, 5, 0, 4, -3};
  AffineTransform inverse = t;
  ASSERT_TRUE(inverse.Invert());
  float x = 7, y = -2;
  t.TransformPoint(&x, &y);
  inverse.TransformPoint(&x, &y);
  EXPECT_NEAR(x, 7, 1e-5);
  EXPECT_NEAR(y, -2, 1e-5);

  AffineTransform singular;
  singular.SetScale(0, 5);
  singular.e = 3;
  // A zero scale on one axis has no inverse. The refusal must leave the matrix as it was, which
  // the three checks below confirm.
  EXPECT_FALSE(singular.Invert());
  EXPECT_EQ(singular.a, 0);
  EXPECT_EQ(singular.d, 5);
  EXPECT_EQ(singular.e, 3);
}

TEST(AffineTransformTest, AlignmentTests) {
  AffineTransform quarter;
  quarter.SetRotation(90);  // pi is 3.1415: not exactly a quarter turn
  // With 3.1415 the cosine of 90 degrees comes to about 4.6e-5 instead of 0, so the quarter row in
  // the table expects neither kind of alignment.
  EXPECT_GT(std::fabs(quarter.a), 4e-5f);
  // The two answers are independent: a half-pixel shift, a scale or a mirror keeps the axes but
  // not the pixels, and an exact quarter turn does the reverse.
  struct Case {
    AffineTransform t;
    bool axis, pixel;
  } cases[] = {
      {AffineTransform{}, true, true},
      {AffineTransform{1, 0, 0.5f, 0, 1, 0}, true, false},
      {AffineTransform{1, 0, -7, 0, 1, 12}, true, true},
      {AffineTransform{-1, 0, 3, 0, -1, 4}, true, true},
      {AffineTransform{0, -1, 0, 1, 0, 0}, false, true},
      {AffineTransform{0, 1, 2, -1, 0, 0}, false, true},
      {AffineTransform{0, 1, 2, 1, 0, 0}, false, false},  // a mirror
      {AffineTransform{-1, 0, 0, 0, 1, 0}, true, false},
      {AffineTransform{2, 0, 0, 0, 2, 0}, true, false},
      {quarter, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.t.IsAxisAligned(), c.axis) << c.t.a << " " << c.t.c << " " << c.t.e;
    EXPECT_EQ(c.t.IsPixelAligned(), c.pixel) << c.t.a << " " << c.t.c << " " << c.t.e;
  }
  EXPECT_FALSE((AffineTransform{1, 0, std::numeric_limits<float>::infinity(), 0, 1, 0}.IsFinite()));
}

}  // namespace
