/*
 * Keeps a one-eighth-scale copy of a window in a host buffer. Update cuts a painted screen
 * rectangle to the window, maps it to document coordinates and back, and samples the screen once
 * for each thumbnail pixel. A sample is the mean of eight neighbouring pixels in one screen row,
 * not of an 8 x 8 block.
 */
#include "platforms/winmob/port/views/screen_thumbnail.h"

#include <cstring>

namespace {

constexpr int16_t kMask = 0x0707;

// Values beyond 32 bits stop at the nearest limit instead of wrapping.
int32_t Narrow(int64_t value) {
  return value > INT32_MAX   ? INT32_MAX
         : value < INT32_MIN ? INT32_MIN
                             : static_cast<int32_t>(value);
}

// Stride 5 puts row 1 at byte 4 and row 3 at byte 14.
int64_t RowOffset(int64_t row, int64_t stride) { return (row * stride) & ~int64_t{1}; }

}  // namespace

ScreenThumbnail::ScreenThumbnail(ThumbnailWindow* window, uint8_t* pixels, int32_t width,
                                 int32_t height, int32_t stride)
    : window_(window), pixels_(pixels), width_(width), height_(height), stride_(stride) {
  // A negative width would turn into a huge size in the memset.
  if (!pixels_ || width_ <= 0) return;
  for (int32_t row = 0; row < height_; ++row)
    std::memset(pixels_ + RowOffset(row, stride_), 0xFF, size_t(width_) * 2);
}

// With the window at x 10, no scroll and zoom 50, screen x 30 becomes (30 - 10) * 100 / 50 = 40.
// Divisions cut toward zero, so going there and back can lose pixels.
PixelRect ScreenThumbnail::ScreenToDocument(const PixelRect& r, int32_t wx, int32_t wy, int32_t sx,
                                            int32_t sy, int32_t zoom) {
  if (zoom <= 0) return PixelRect{};
  return PixelRect{Narrow((int64_t{r.x} - wx) * 100 / zoom + sx),
                   Narrow((int64_t{r.y} - wy) * 100 / zoom + sy),
                   Narrow(int64_t{r.width} * 100 / zoom), Narrow(int64_t{r.height} * 100 / zoom)};
}

PixelRect ScreenThumbnail::DocumentToScreen(const PixelRect& r, int32_t wx, int32_t wy, int32_t sx,
                                            int32_t sy, int32_t zoom) {
  return PixelRect{Narrow(wx + (int64_t{r.x} - sx) * zoom / 100),
                   Narrow(wy + (int64_t{r.y} - sy) * zoom / 100),
                   Narrow(int64_t{r.width} * zoom / 100), Narrow(int64_t{r.height} * zoom / 100)};
}

uint16_t ScreenThumbnail::Average(const uint16_t* pixels) {
  // Each byte is split into its eighth and its low three bits, summed apart so that the low byte
  // never spills into the high one: eight 0xFFFF give 0xF8F8 + 0x0707 = 0xFFFF. The shifts keep
  // the sign, so the high byte is averaged as a signed value; unsigned types would change some
  // results.
  const int16_t keep = static_cast<int16_t>(static_cast<int16_t>(~kMask) >> 3);
  int16_t high = 0;
  int16_t low = 0;
  for (int i = 0; i < 8; ++i) {
    const int16_t p = static_cast<int16_t>(pixels[i]);
    high = static_cast<int16_t>(high + ((p >> 3) & keep));
    low = static_cast<int16_t>(low + (p & kMask));
  }
  return static_cast<uint16_t>(static_cast<int16_t>(high + ((low >> 3) & keep)));
}

void ScreenThumbnail::Update(const uint8_t* screen, int32_t screen_width, int32_t screen_height,
                             int32_t screen_stride, const PixelRect& rect) {
  if (!pixels_ || !screen || !window_) return;
  PixelRect window;
  int32_t sx = 0, sy = 0, zoom = 0;
  window_->GetThumbnailView(&window, &sx, &sy, &zoom);
  if (zoom <= 0) return;
  PixelRect shown;
  PixelRect::Intersection(&shown, rect, window);
  if (shown.IsEmpty()) return;
  PixelRect d = ScreenToDocument(shown, window.x, window.y, sx, sy, zoom);
  const PixelRect limit{0, 0, Narrow(int64_t{width_} * 8), Narrow(int64_t{height_} * 8)};
  PixelRect::Intersection(&d, d, limit);
  if (d.IsEmpty()) return;
  d.height = (d.height - d.y % 8) / 8 * 8;
  d.width = (d.width - d.x % 8) / 8 * 8;
  d.x += d.x % 8;
  d.y += d.y % 8;
  if (d.width <= 0 || d.height <= 0) return;
  const PixelRect s = DocumentToScreen(d, window.x, window.y, sx, sy, zoom);
  // Rounding may have shrunk the rectangle, so the loops use the one these screen pixels map to.
  // Its sides are divisors below and must be positive.
  const PixelRect again = ScreenToDocument(s, window.x, window.y, sx, sy, zoom);
  if (again.width <= 0 || again.height <= 0) return;
  for (int64_t r = 0; r < again.height; r += 8) {
    const int64_t row = s.y + r * s.height / again.height;
    const int64_t thumb_row = (int64_t{again.y} + r) / 8;
    // The screen and the thumbnail are read and written only inside.
    if (row < 0 || row >= screen_height || thumb_row < 0 || thumb_row >= height_) continue;
    for (int64_t c = 0; c < again.width; c += 8) {
      const int64_t column = s.x + c * s.width / again.width;
      const int64_t thumb_column = (int64_t{again.x} + c) / 8;
      // Eight pixels are read from column on, so all of them must lie within the row.
      if (column < 0 || column + 8 > screen_width || thumb_column < 0 || thumb_column >= width_)
        continue;
      uint16_t eight[8];
      std::memcpy(eight, screen + RowOffset(row, screen_stride) + column * 2, sizeof eight);
      const uint16_t mean = Average(eight);
      std::memcpy(pixels_ + RowOffset(thumb_row, stride_) + thumb_column * 2, &mean, 2);
    }
  }
}
