// Random border edges and outlines onto a small pixel buffer with a clip:
// whatever the widths, styles, mitres and lengths, no pixel outside the clip
// changes, and huge edges cost only what the clip shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/display/view/document_view.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int W = 32, H = 24;
constexpr uint32_t SENTINEL = 0xFF5A5A5Au;

// Takes up to four bytes and moves data and size past them. Missing bytes count as zero, so an
// exhausted input keeps giving 0.
int32_t Take(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  const size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return static_cast<int32_t>(v);
}

// Small values most of the time, so that edges meet the buffer often.
int32_t Coordinate(const uint8_t*& data, size_t& size) {
  const int32_t v = Take(data, size);
  // Multiples of four pass unchanged, huge ones included. Others fold into -79 to 47: 9 becomes 9
  // >> 2 = 2, then 2 - 16 = -14.
  return (v & 3) == 0 ? v : (v >> 2) % 64 - 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Six bytes go to the clip, the scale and the colour; the rest feeds the coordinates.
  if (size < 12) return 0;
  static TestPixelRoutines routines;
  std::vector<uint32_t> pixels(W * H, SENTINEL);
  PixelBuffer buffer;
  PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels.data()), nullptr, &buffer);
  BitmapPainter painter(nullptr);
  painter.Attach(&buffer);
  // The clip may be empty or run past the buffer, for example from column 30 with width 31.
  const PixelRect clip{data[0] % W, data[1] % H, data[2] % W, data[3] % H};
  const int32_t percents[] = {20, 33, 50, 75, 100, 101, 150, 300, 999, 1000};
  DocumentView view;
  (void)view.SetScalePercent(percents[data[4] % 10]);
  view.SetViewSize(W, H);
  view.SetPainter(&painter);
  view.SetColorRgb(data[5], 1, 2);
  data += 6;
  size -= 6;
  const int32_t view_y = Coordinate(data, size);
  const int32_t view_x = Coordinate(data, size);
  view.SetViewPosition(view_x, view_y);
  const int32_t translate_y = Coordinate(data, size);
  const int32_t translate_x = Coordinate(data, size);
  view.SetTranslation(translate_x, translate_y);
  if (painter.PushClip(clip) != STATUS_OK) return 0;
  const uint32_t colors[] = {VIEW_COLOR_CURRENT, VIEW_COLOR_INVERT, VIEW_COLOR_NONE, 0x00336699u};
  // Each round uses two bytes for kind and style, then up to 24 for six coordinates. Late
  // coordinates may therefore be 0.
  while (size >= 9) {
    const uint8_t kind = data[0];
    const int32_t style = 147 + (data[1] % 12);
    data += 2;
    size -= 2;
    const int32_t x = Coordinate(data, size), y = Coordinate(data, size);
    const int32_t length = Coordinate(data, size), width = Coordinate(data, size);
    const int32_t start_mitre = Coordinate(data, size), end_mitre = Coordinate(data, size);
    if (kind % 4 == 0) {
      view.DrawRect(PixelRect{x, y, length, width});
    } else if (kind % 4 == 1) {
      view.DrawBorderBox(x, y, length, width, style);
    } else {
      // Kind 22 shows the coding: 22 % 4 is 2, so an edge; (22 >> 2) % 4 is 1, so
      // VIEW_COLOR_INVERT; bit 16 is set and bit 32 is not.
      view.DrawBorderEdge(x, y, length, width, style, colors[(kind >> 2) % 4], kind & 16, kind & 32,
                          start_mitre, end_mitre);
    }
  }
  painter.PopClip();
  painter.Detach();
  for (int yy = 0; yy < H; ++yy)
    for (int xx = 0; xx < W; ++xx) {
      // Pixels inside the clip may hold anything; those outside must still have the fill value.
      if (!PixelRect::ContainsPoint(clip, xx, yy))
        fuzz::Check(pixels[size_t(yy) * W + xx] == SENTINEL);
    }
  return 0;
}
