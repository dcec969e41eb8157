// Paths built from byte codes (with NaN, infinities and 1e30), copied,
// transformed, measured and hit-tested, then stroked with every join, cap
// and miter limit and dashed with random arrays: every call answers 0, -1 or
// -2, and outlines stay within a bound of points.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/graphics/raster/vector_path.h"
#include "fuzz/fuzz_support.h"

namespace {

// Reading past the end gives 0 instead of failing, so an operation begun on the last bytes still
// gets its operands. Its missing numbers come out as NaN, because Number turns code 0 into NaN.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Codes 0 to 3 take one byte and give the special values; the others take a second byte for the
  // fraction. Bytes 130 and 64 give (130 - 128) * 0.5 + 64 / 512 = 1.125, and such values lie
  // between -62 and 64.
  float Number() {
    const uint8_t b = Byte();
    switch (b) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return -1e30f;
      case 3: return 1e30f;
      default: return (b - 128) * 0.5f + Byte() / 512.0f;
    }
  }
};

bool Known(Status s) { return s == STATUS_OK || s == STATUS_ERROR || s == STATUS_NO_MEMORY; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  VectorPath path;
  const int ops = 1 + in.Byte() % 32;
  for (int i = 0; i < ops && in.More(); ++i) {
    float v[7];
    // Seven numbers are consumed before the operation is chosen, even by one that needs none of
    // them.
    for (float& x : v) x = in.Number();
    // Runs from 0.02 to 1.52, so the tolerance is never 0.
    const float tolerance = 0.02f + (in.Byte() % 16) * 0.1f;
    Status s;
    switch (in.Byte() % 8) {
      case 0: s = path.MoveTo(v[0], v[1]); break;
      case 1: s = path.LineTo(v[0], v[1]); break;
      case 2: s = path.QuadTo(v[0], v[1], v[2], v[3], tolerance); break;
      case 3: s = path.CubicTo(v[0], v[1], v[2], v[3], v[4], v[5], tolerance); break;
      case 4: {
        // The flags are read in statements of their own because the order in which call arguments
        // are evaluated is unspecified.
        const bool sweep = in.Byte() & 1;
        const bool large_arc = in.Byte() & 1;
        s = path.ArcTo(v[0], v[1], v[2], v[3], v[4], large_arc, sweep, tolerance);
        break;
      }
      case 5: s = path.CloseFigure(in.Byte() & 1); break;
      case 6: s = path.JumpTo(v[0], v[1]); break;
      case 7: (void)path.RemoveLastPoint(); break;
    }
    fuzz::Check(Known(s));
  }
  VectorPath copy;
  if (copy.CopyFrom(path).IsError()) return 0;
  fuzz::Check(copy.GetPointCount() == path.GetPointCount());
  // Braces evaluate from left to right, so the six numbers are taken in a fixed order.
  AffineTransform m{in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number()};
  fuzz::Check(Known(copy.Transform(m)));
  float x, y, w, h;
  copy.GetBounds(&x, &y, &w, &h);
  const float px = in.Number(), py = in.Number();
  (void)copy.ContainsPoint(px, py, in.Byte() & 1);
  const bool even_odd = in.Byte() & 1;
  // The absolute value keeps the rectangle from being turned inside out by ordinary numbers; NaN
  // and infinities still get through.
  const float bottom = py + std::fabs(in.Number());
  const float right = px + std::fabs(in.Number());
  (void)copy.IntersectsRect(px, py, right, bottom, even_odd);
  (void)copy.IsInsideRect(px, py, px + 10, py + 10);
  for (uint32_t i = 0; i < copy.GetPointCount(); ++i) (void)copy.GetSegmentLength(i);

  // The style goes on path, which the transform of copy has left alone. The miter limit runs from
  // 0 to 9.75 and the width from 0.1 to 31.6.
  path.lineJoin = in.Byte() % 3;
  path.lineCap = in.Byte() % 3;
  path.miterLimit = (in.Byte() % 40) * 0.25f;
  path.lineWidth = 0.1f + (in.Byte() % 64) * 0.5f;
  const uint32_t source_points = path.GetPointCount();
  VectorPath outline;
  const Status stroked = path.StrokeToOutline(&outline, 0.05f + (in.Byte() % 8) * 0.1f, 0);
  fuzz::Check(Known(stroked));
  // Joins and caps add at most a flattened half circle per segment end.
  if (stroked.IsOk()) fuzz::Check(outline.GetPointCount() <= 8 + uint64_t{path.GetPointCount()} * 2 * 70000);
  (void)source_points;

  // Zero to four dashes; with none, ApplyDashes gets a count of 0 and a pointer that may be null.
  std::vector<float> dashes(in.Byte() % 5);
  for (float& d : dashes) d = in.Number();
  VectorPath dashed;
  const float path_length = in.Number();
  const float offset = in.Number();
  const Status cut =
      path.ApplyDashes(&dashed, offset, int32_t(dashes.size()), dashes.data(), path_length);
  fuzz::Check(Known(cut));
  if (cut.IsOk()) {
    VectorPath dash_outline;
    fuzz::Check(Known(dashed.StrokeToOutline(&dash_outline, 0.25f, 0)));
  }
  return 0;
}
