// Random bitmaps, offsets, percentages and rectangles through the view's
// tiling: whatever the scale and position, no pixel outside the tiled
// rectangle's screen image changes, and a tiny tile over a huge rectangle
// costs only what the buffer shows.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int W = 32, H = 24;
constexpr uint32_t SENTINEL = 0xFF5A5A5Au;

int32_t Take(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  const size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return static_cast<int32_t>(v);
}

// Small values most of the time, so that rectangles meet the buffer often.
int32_t Coordinate(const uint8_t*& data, size_t& size) {
  const int32_t v = Take(data, size);
  return (v & 3) == 0 ? v : (v >> 2) % 64 - 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static TestPixelRoutines routines;
  std::vector<uint32_t> pixels(W * H, SENTINEL);
  PixelBuffer buffer;
  PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  BitmapPainter painter(nullptr);
  painter.Attach(&buffer);
  const int32_t bitmap_width = 1 + data[0] % 9, bitmap_height = 1 + data[1] % 9;
  Own<MemoryBitmap> bitmap =
      MemoryBitmap::Make(bitmap_width, bitmap_height, data[2] & 1, false, 0, false);
  if (!bitmap) return 0;
  std::vector<uint32_t> row(size_t(bitmap_width), 0);
  for (int32_t y = 0; y < bitmap_height; ++y) {
    for (int32_t x = 0; x < bitmap_width; ++x) row[size_t(x)] = 0xFF000000u | uint32_t(x * 40 + y);
    (void)bitmap->SetLine(row.data(), y);
  }
  const int32_t percents[] = {20, 33, 50, 75, 100, 101, 150, 300, 999, 1000};
  DocumentView view;
  (void)view.SetScalePercent(percents[data[3] % 10]);
  view.SetViewSize(W, H);
  view.SetPainter(&painter);
  const int32_t tile_percents[] = {1, 7, 50, 99, 100, 150, 1000};
  const int32_t scale_x = tile_percents[data[4] % 7], scale_y = tile_percents[data[5] % 7];
  data += 6;
  size -= 6;
  const int32_t view_y = Coordinate(data, size);
  const int32_t view_x = Coordinate(data, size);
  view.SetViewPosition(view_x, view_y);
  const PixelRect rect{Coordinate(data, size), Coordinate(data, size), Coordinate(data, size),
                       Coordinate(data, size)};
  const ViewPoint offset{Coordinate(data, size), Coordinate(data, size)};
  (void)view.DrawTiledBitmap(bitmap.get(), rect, offset, scale_x, scale_y);
  painter.Detach();
  // The rectangle's screen image, less the scaled view position.
  PixelRect screen;
  view.ScaleRectToScreen(&screen, rect.x, rect.y, rect.width, rect.height);
  const int64_t left = int64_t{screen.x} - view.GetScaledViewX();
  const int64_t top = int64_t{screen.y} - view.GetScaledViewY();
  // Past the 32-bit screen range the clamped image is no longer the one
  // drawn; there the draw only has to be safe.
  auto clamped = [](int64_t v) { return v <= INT32_MIN || v >= INT32_MAX; };
  if (clamped(screen.x) || clamped(screen.y) || clamped(screen.width) || clamped(screen.height) ||
      clamped(int64_t{screen.x} + screen.width) || clamped(int64_t{screen.y} + screen.height) ||
      clamped(view.GetScaledViewX()) || clamped(view.GetScaledViewY()))
    return 0;
  for (int yy = 0; yy < H; ++yy)
    for (int xx = 0; xx < W; ++xx) {
      const bool inside = rect.width > 0 && rect.height > 0 && xx >= left &&
                          xx < left + screen.width && yy >= top && yy < top + screen.height;
      if (!inside) fuzz::Check(pixels[size_t(yy) * W + xx] == SENTINEL);
    }
  return 0;
}
