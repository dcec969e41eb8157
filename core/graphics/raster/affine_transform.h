// AffineTransform: the 2 x 3 matrix of the vector graphics, stored row by
// row as a, c, e, b, d, f: x' = a x + c y + e, y' = b x + d y + f.
#pragma once

struct AffineTransform {
  float a = 1, c = 0, e = 0;
  float b = 0, d = 1, f = 0;

  void SetIdentity() { *this = AffineTransform{}; }
  void SetScale(float sx, float sy) { *this = AffineTransform{sx, 0, 0, 0, sy, 0}; }
  void SetTranslation(float tx, float ty) { *this = AffineTransform{1, 0, tx, 0, 1, ty}; }
  void SetRotation(float degrees);
  // this = this x other: the result applies other first.
  void Multiply(const AffineTransform& other);
  // False, and unchanged, when the determinant is exactly 0.
  bool Invert();
  void Assign(const AffineTransform& other) { *this = other; }
  void TransformPoint(float* x, float* y) const {
    const float ox = *x, oy = *y;
    *x = a * ox + c * oy + e;
    *y = b * ox + d * oy + f;
  }
  // No rotation or skew.
  bool IsAxisAligned() const;
  // Maps the pixel grid onto itself: whole quarter turns and whole
  // translations only.
  bool IsPixelAligned() const;
  bool IsFinite() const;
};
