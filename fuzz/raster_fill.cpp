// Byte-coded paths (moves, lines, curves, arcs, NaN, infinities, 1e30) filled
// under both rules at every quality, with clip boxes and masks: afterwards
// the rasterizer's buffers are clear (coverage, sample grid, edge buckets)
// and the dirty box lies inside the target.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/graphics/raster/vector_rasterizer.h"
#include "fuzz/fuzz_support.h"

namespace {

// Decodes one byte string into a rasterizer, a target, sometimes a mask, and then up to four
// drawing calls. Each round sets clip, colour and fill rule, builds a path and picks path fill,
// rectangle fill or clear. The rasterizer and target live through all rounds, so coverage left
// behind by one call would leak into the next; that is why the buffers are tested after each call.
// The reader yields zeros once the input runs out, so a round cut short still completes.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Bytes 0 to 5 give the special values; any other takes a second byte as a fraction. 50 then 128
  // gives 10 * 0.37 + 0.5 = 4.2. The ordinary range is about -12.6 to 80.5, past both edges of a
  // 64-pixel target. Exhausted input reads as NaN.
  float Coordinate() {
    const uint8_t b = Byte();
    switch (b) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return -std::numeric_limits<float>::infinity();
      case 3: return 1e30f;
      case 4: return -1e30f;
      case 5: return 3e38f;
      default: return (b - 40) * 0.37f + Byte() / 256.0f;
    }
  }
};

void BuildPath(Reader& in, VectorPath* path) {
  const int ops = 1 + in.Byte() % 24;
  for (int i = 0; i < ops && in.More(); ++i) {
    const uint8_t op = in.Byte() % 6;
    float v[7];
    // All seven values are consumed whatever the operation, so changing an operation byte does not
    // change how many coordinates are read.
    for (float& x : v) x = in.Coordinate();
    Status s;
    switch (op) {
      case 0: s = path->MoveTo(v[0], v[1]); break;
      case 1: s = path->LineTo(v[0], v[1]); break;
      case 2: s = path->QuadTo(v[0], v[1], v[2], v[3], 0.05f + (in.Byte() % 8) * 0.1f); break;
      case 3: s = path->CubicTo(v[0], v[1], v[2], v[3], v[4], v[5], 0.05f + (in.Byte() % 8) * 0.1f); break;
      case 4: {
        const bool sweep = in.Byte() & 1;
        const bool large_arc = in.Byte() & 1;
        s = path->ArcTo(v[0], v[1], v[2], v[3], v[4], large_arc, sweep, 0.1f);
        break;
      }
      case 5: s = path->CloseFigure(in.Byte() & 1); break;
    }
    // An error does not end the path: the remaining segments are still added, and whatever was
    // accepted gets filled.
    fuzz::Check(s == STATUS_OK || s == STATUS_ERROR);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const uint32_t width = 1 + in.Byte() % 64, height = 1 + in.Byte() % 64;
  VectorRasterizer r;
  if (r.Init(width, height, in.Byte() % 10).IsError()) return 0;
  MemorySurface target;
  const int32_t format = in.Byte() & 1;
  // The target can be one pixel narrower than the rasterizer, so a width of 1 may become a request
  // for 0.
  if (target.Allocate(int32_t(width - in.Byte() % 2), int32_t(height), format).IsError()) return 0;
  std::memset(target.GetPixels(), 0x5A, size_t(target.GetBytesPerLine()) * target.GetHeight());
  MemorySurface mask;
  RasterSurface* use_mask = nullptr;
  if (in.Byte() & 1) {
    if (mask.Allocate(int32_t(width) + 2, int32_t(height) + 2, in.Byte() & 1).IsError()) return 0;
    // 71 is odd, so any 256 consecutive bytes hold every value once.
    for (int64_t i = 0; i < int64_t{mask.GetBytesPerLine()} * mask.GetHeight(); ++i) mask.GetPixels()[i] = uint8_t(i * 71);
    mask.offsetX = -(in.Byte() % 3);
    mask.offsetY = -(in.Byte() % 3);
    // The box may be reversed or reach past the mask: y1 goes up to 69 and y0 up to 7, while the
    // mask is at most 66 high.
    const int32_t y1 = in.Byte() % 70;
    const int32_t y0 = in.Byte() % 8;
    const int32_t x1 = in.Byte() % 70;
    const int32_t x0 = in.Byte() % 8;
    mask.MarkDirty(x0, x1, y0, y1);
    use_mask = &mask;
  }
  r.SetTarget(&target);
  for (int fill = 0; fill < 4 && in.More(); ++fill) {
    // Read into locals first, since the order in which call arguments are evaluated is unspecified
    // and the same bytes must decode alike everywhere.
    const float clip_h = in.Coordinate();
    const float clip_w = in.Coordinate();
    const float clip_y = in.Coordinate();
    const float clip_x = in.Coordinate();
    r.SetClip(clip_x, clip_y, clip_w, clip_h);
    r.SetColor(uint32_t(in.Byte()) << 24 | 0x336699);
    r.evenOdd = in.Byte() & 1;
    r.blendOver = (in.Byte() % 4) != 0;
    VectorPath path;
    BuildPath(in, &path);
    // An inverted box stands for nothing drawn; the bounds test below is skipped unless the call
    // widens it.
    target.dirtyX0 = target.dirtyY0 = INT32_MAX;
    target.dirtyX1 = target.dirtyY1 = 0;
    const uint8_t kind = in.Byte() % 3;
    Status s;
    if (kind == 0) {
      s = r.FillPath(&path, use_mask);
    } else if (kind == 1) {
      const uint8_t h = in.Byte();
      const uint8_t w = in.Byte();
      const int32_t y = int32_t(in.Byte()) - 20;
      const int32_t x = int32_t(in.Byte()) - 20;
      s = r.FillRect(x, y, w, h, use_mask);
    } else {
      // Reads inside a braced list run left to right, so this needs no locals.
      AffineTransform t{in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(), in.Coordinate(),
                        in.Coordinate()};
      const bool transformed = in.Byte() & 1;
      const float h = in.Coordinate();
      const float w = in.Coordinate();
      const float y = in.Coordinate();
      const float x = in.Coordinate();
      s = r.ClearRect(x, y, w, h, 0x11223344, transformed ? &t : nullptr);
    }
    fuzz::Check(s == STATUS_OK || s == STATUS_ERROR || s == STATUS_NO_MEMORY);
    // Holds for failed calls too: an error or lack of memory must not leave coverage behind.
    fuzz::Check(r.BuffersAreClear());
    if (kind != 2 && target.dirtyX0 <= target.dirtyX1) {
      fuzz::Check(target.dirtyX0 >= 0 && target.dirtyX1 < target.GetWidth());
      fuzz::Check(target.dirtyY0 >= 0 && target.dirtyY1 < target.GetHeight());
    }
  }
  return 0;
}
