/*
 * Builds each destination pixel by looking up an offset in the map and fetching the input pixel
 * that lies that far away. Apply first has PrepareFilterArea clip the rectangle, then turns the
 * scale into a factor f and a bias g in 8.8 fixed point, and runs the per-pixel loop on whole
 * numbers.
 */
#include "core/graphics/raster/filters/displacement_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/graphics/raster/filters/filter_area.h"

namespace {

// Beyond this a displacement leaves every rectangle; it keeps 8.8 products
// within 32 bits.
constexpr float MAX_SCALE = 1.0e6f;

}  // namespace

Status DisplacementFilter::Apply(uint8_t* pixels, int32_t width, int32_t height,
                                 int32_t bytes_per_line, int32_t x, int32_t y, int32_t w,
                                 int32_t h) {
  if (!mapPixels || mapWidth <= 0 || mapHeight <= 0 || mapBytesPerLine < mapWidth)
    return STATUS_ERROR;
  FilterArea area;
  RETURN_IF_ERROR(
      PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  const bool map_is_alpha = int64_t{mapBytesPerLine} < int64_t{mapWidth} * 4;
  const int32_t map_line = map_is_alpha ? mapBytesPerLine : mapBytesPerLine & ~3;
  const float s = std::isnan(scale) ? 0.0f : std::clamp(scale, -MAX_SCALE, MAX_SCALE);
  // Rounded down from a half, not towards 0: a negative scale would
  // otherwise lose a level and shift pixels by one.
  const int32_t f = int32_t(std::floor(s * (1.0f / 255) * 256 + 0.5f));
  // g centres the offsets, so a channel of 128 moves next to nothing. With scale 10, f is 10 and g
  // is 1280: channel 255 gives (2550 - 1280 + 128) >> 8 = 5, 128 gives 0 and 0 gives -5.
  const int32_t g = int32_t(std::floor(s * 127.5f * (1.0f / 255) * 256 + 0.5f));
  const int xs = std::clamp(xChannelShift, 0, 24), ys = std::clamp(yChannelShift, 0, 24);
  for (int32_t oy = 0; oy < area.height; ++oy) {
    for (int32_t ox = 0; ox < area.width; ++ox) {
      uint32_t out = 0;
      if (ox < mapWidth && oy < mapHeight) {
        const uint8_t* row = mapPixels + int64_t{oy} * map_line;
        uint32_t m;
        if (map_is_alpha) {
          m = uint32_t{row[ox]} << 24;
        } else {
          std::memcpy(&m, row + int64_t{ox} * 4, 4);
        }
        const int32_t dx = (f * int32_t(Channel(m, xs)) - g + 128) >> 8;
        const int32_t dy = (f * int32_t(Channel(m, ys)) - g + 128) >> 8;
        // The sums are 64-bit and are narrowed only after the bounds test below has passed.
        const int64_t sx = int64_t{ox} + dx, sy = int64_t{oy} + dy;
        if (sx >= 0 && sx < area.width && sy >= 0 && sy < area.height && sx < area.inputWidth &&
            sy < area.inputHeight) {
          out = area.Input(int32_t(sx), int32_t(sy));
        }
      }
      area.SetDst(ox, oy, out);
    }
  }
  return STATUS_OK;
}
