// Random copies, scaled copies and scrolls with negative, huge and
// overlapping rectangles on small buffers: nothing outside the destination's
// clip changes and nothing outside the source is read (the sanitizer
// watches the reads; the source is fenced by its own allocation).
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/graphics/raster/pixel_buffer.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Mostly small values, sometimes extreme ones.
  int32_t Coordinate() {
    uint8_t b = Byte();
    switch (b >> 5) {
      case 0: return INT32_MIN + (b & 31);
      case 1: return INT32_MAX - (b & 31);
      case 2: return -(b & 31);
      default: return b % 48 - 8;
    }
  }
  PixelRect Rect() { return PixelRect{Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }
};

struct Owned {
  Owned(int32_t w, int32_t h, uint32_t format, uint8_t seed) : bytes(size_t(w) * h * PixelFormat::BytesPerPixel(format)) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(seed + i * 37);
    PixelBuffer::Init(w, h, w * PixelFormat::BytesPerPixel(format), format, bytes.data(), nullptr, &buffer);
  }
  std::vector<uint8_t> bytes;
  PixelBuffer buffer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestPixelRoutines routines;
  Reader in{data, size};
  const uint32_t formats[2] = {0, 3};
  const uint32_t target_format = formats[in.Byte() & 1];
  const int32_t target_height = 1 + in.Byte() % 24;
  const int32_t target_width = 1 + in.Byte() % 24;
  Owned target(target_width, target_height, target_format, 1);
  target.buffer.blitMode = in.Byte() & 1 ? BLIT_ALPHA : BLIT_COPY;
  const uint32_t source_format = formats[in.Byte() & 1];
  const int32_t source_height = 1 + in.Byte() % 24;
  const int32_t source_width = 1 + in.Byte() % 24;
  Owned source(source_width, source_height, source_format, 2);
  source.buffer.blitMode = in.Byte() & 1 ? BLIT_ALPHA : BLIT_COPY;
  for (int op = 0; in.More() && op < 64; ++op) {
    PixelBuffer destination = target.buffer;
    uint8_t kind = in.Byte();
    if (kind & 8) {
      PixelBuffer sub;
      target.buffer.MakeSubBuffer(in.Rect(), &sub);
      if (sub.bounds.IsEmpty()) continue;
      destination = sub;
    }
    destination.SetClip(in.Rect());
    const std::vector<uint8_t> before = target.bytes;
    switch (kind % 3) {
      case 0: {
        PixelRect rect = in.Rect();
        int32_t sx = in.Coordinate(), sy = in.Coordinate();
        destination.BlitFrom(source.buffer, rect, sx, sy);
        break;
      }
      case 1: {
        PixelRect rect = in.Rect();
        destination.StretchBlitFrom(source.buffer, rect, in.Rect());
        break;
      }
      case 2: {
        PixelRect rect = in.Rect();
        int32_t dx = in.Coordinate(), dy = in.Coordinate();
        destination.Scroll(rect, dx, dy);
        break;
      }
    }
    // Every changed byte lies inside the destination's clip, in the
    // destination's coordinates (a sub-buffer's row may be wider than its
    // parent's, so positions are taken in the parent and moved).
    const int32_t bpp = target.buffer.bytesPerPixel;
    const int64_t shift_x = destination.originX - target.buffer.originX;
    const int64_t shift_y = destination.originY - target.buffer.originY;
    for (size_t i = 0; i < before.size(); ++i) {
      if (before[i] == target.bytes[i]) continue;
      const int64_t x = int64_t(i % size_t(target.buffer.stride)) / bpp - shift_x;
      const int64_t y = int64_t(i / size_t(target.buffer.stride)) - shift_y;
      fuzz::Check(x >= destination.clip.x && x < destination.clip.Right() && y >= destination.clip.y &&
                  y < destination.clip.Bottom());
    }
  }
  return 0;
}
