#include "core/display/view/image_map_areas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/display/view/view_clamp.h"

// The circle is the geometric one, with the edge pixel left out (r is the
// radius less one); every product is formed in 64 bits.
int32_t PointInCircleArea(const int32_t* coords, int32_t x, int32_t y) {
  const int64_t r = int64_t{coords[2]} - 1;
  const int64_t dx = std::llabs(int64_t{x} - coords[0]);
  const int64_t dy = std::llabs(int64_t{y} - coords[1]);
  if (r < 0 || dx > r || dy > r) return 0;
  return dx * dx + dy * dy <= r * r ? 1 : 0;
}

// Even-odd rule with a ray towards increasing y, in signed arithmetic so
// that negative coordinates count like any others.
int32_t PointInPolygonArea(const int32_t* coords, int32_t point_count, int32_t x, int32_t y) {
  int32_t n = point_count;
  if (n > 0 && coords[0] == coords[2 * (n - 1)] && coords[1] == coords[2 * (n - 1) + 1]) --n;
  if (n < 3) return 0;
  int32_t inside = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t from = i == 0 ? n - 1 : i - 1;
    int64_t x1 = coords[2 * from], y1 = coords[2 * from + 1];
    int64_t x2 = coords[2 * i], y2 = coords[2 * i + 1];
    if (x2 < x1) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    if (!(x1 < x && x <= x2)) continue;
    // Differences reach 33 bits, so their products need more than 64.
    const __int128 left = static_cast<__int128>(x2 - x1) * (y - y1);
    const __int128 right = static_cast<__int128>(y2 - y1) * (x - x1);
    if (left < right) inside ^= 1;
  }
  return inside;
}

namespace {

constexpr int64_t UNSCALED = 1000;

int64_t Factor(int32_t factor) { return factor > 0 ? factor : UNSCALED; }

// Coordinates come from the page: products wide enough for any of them.
int64_t Scaled(int32_t factor, int64_t value) {
  return static_cast<int64_t>(static_cast<__int128>(Factor(factor)) * value / UNSCALED);
}

}  // namespace

int32_t GetAreaOutline(const AreaOutlineShape& area, const PixelRect& image, PixelRect* bounds) {
  const int64_t x = image.x, y = image.y, width = image.width, height = image.height;
  const int32_t* c = area.coords;
  int64_t left = 0, top = 0, w = 0, h = 0;
  int32_t kind = AREA_OUTLINE_NONE;
  switch (area.shape) {
    case 0:
      left = x, top = y, w = width, h = height;
      kind = AREA_OUTLINE_RECT;
      break;
    case 1: {
      if (!c || area.count < 4) return AREA_OUTLINE_NONE;
      const int64_t x1 = std::min(Scaled(area.scale_x, c[0]), width);
      const int64_t y1 = std::min(Scaled(area.scale_y, c[1]), height);
      left = x + x1;
      top = y + y1;
      w = std::min(Scaled(area.scale_x, int64_t{c[2]} - c[0]), width - x1);
      h = std::min(Scaled(area.scale_y, int64_t{c[3]} - c[1]), height - y1);
      kind = AREA_OUTLINE_RECT;
      break;
    }
    case 2: {
      if (!c || area.count < 3) return AREA_OUTLINE_NONE;
      const int64_t r = Scaled(std::min(Factor(area.scale_x), Factor(area.scale_y)), c[2]);
      left = Scaled(area.scale_x, c[0]) + x - r + 1;
      top = Scaled(area.scale_y, c[1]) + y - r + 1;
      w = h = 2 * r;
      kind = AREA_OUTLINE_ELLIPSE;
      break;
    }
    case 3: {
      if (!c || area.count < 2) return AREA_OUTLINE_NONE;
      int64_t right = 0, bottom = 0;
      for (int32_t i = 0; i + 1 < area.count; i += 2) {
        right = std::max(right, Scaled(area.scale_x, c[i]));
        bottom = std::max(bottom, Scaled(area.scale_y, c[i + 1]));
      }
      left = x, top = y, w = right, h = bottom;
      kind = AREA_OUTLINE_POLYGON;
      break;
    }
    default:
      return AREA_OUTLINE_NONE;
  }
  *bounds = PixelRect{ClampToInt32(left), ClampToInt32(top), ClampToInt32(std::max<int64_t>(w, 0)),
                      ClampToInt32(std::max<int64_t>(h, 0))};
  // A polygon with every point on the corner's lines still outlines them.
  if (kind != AREA_OUTLINE_POLYGON && bounds->IsEmpty()) return AREA_OUTLINE_NONE;
  return kind;
}

void GetAreaOutlinePoint(const AreaOutlineShape& area, const PixelRect& image, int32_t i,
                         int32_t* x, int32_t* y) {
  *x = ClampToInt32(int64_t{image.x} + Scaled(area.scale_x, area.coords[2 * i]));
  *y = ClampToInt32(int64_t{image.y} + Scaled(area.scale_y, area.coords[2 * i + 1]));
}
