/*
 * Builds, combines, inverts and classifies 2 x 3 matrices. Multiply and Invert read from a copy of
 * the old values, since fields they have already overwritten are still needed for later ones. The
 * tests on the linear part allow an error of GEOMETRY_EPSILON, while Invert refuses only a
 * determinant of exactly 0.
 */
#include "core/graphics/raster/affine_transform.h"

#include <cmath>

#include "core/graphics/raster/raster_math.h"

namespace {

bool Near(float value, float target) { return std::fabs(value - target) <= GEOMETRY_EPSILON; }
// Floor and ceiling are 1 apart for any fraction, so with an epsilon below 1 even 2.001 is not
// whole.
bool IsWhole(float value) { return std::fabs(std::floor(value) - std::ceil(value)) <= GEOMETRY_EPSILON; }

}  // namespace

void AffineTransform::SetRotation(float degrees) {
  const float r = degrees * DEGREES_TO_RADIANS;
  const float cosine = RasterCos(r);
  const float sine = RasterSin(r);
  *this = AffineTransform{cosine, -sine, 0, sine, cosine, 0};
}

void AffineTransform::Multiply(const AffineTransform& o) {
  const AffineTransform t = *this;
  a = t.a * o.a + t.c * o.b;
  c = t.a * o.c + t.c * o.d;
  e = t.a * o.e + t.c * o.f + t.e;
  b = t.b * o.a + t.d * o.b;
  d = t.b * o.c + t.d * o.d;
  f = t.b * o.e + t.d * o.f + t.f;
}

bool AffineTransform::Invert() {
  const float det = a * d - c * b;
  if (det == 0) return false;
  const float k = 1 / det;
  const AffineTransform t = *this;
  a = k * t.d;
  c = -(k * t.c);
  e = (t.f * t.c - t.d * t.e) * k;
  b = -(k * t.b);
  d = k * t.a;
  f = -((t.f * t.a - t.b * t.e) * k);
  return true;
}

bool AffineTransform::IsAxisAligned() const {
  return std::fabs(c) <= GEOMETRY_EPSILON && std::fabs(b) <= GEOMETRY_EPSILON;
}

bool AffineTransform::IsPixelAligned() const {
  bool linear;
  // A quarter turn has a and d near 0 and b and c of opposite sign; a mirror, such as a 1 with d
  // -1, passes neither branch.
  if (Near(d, 0) && Near(a, 0)) {
    linear = (Near(c, -1) && Near(b, 1)) || (Near(c, 1) && Near(b, -1));
  } else {
    linear = Near(b, 0) && Near(c, 0) && ((Near(a, 1) && Near(d, 1)) || (Near(a, -1) && Near(d, -1)));
  }
  return linear && IsWhole(e) && IsWhole(f);
}

bool AffineTransform::IsFinite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
         std::isfinite(f);
}
