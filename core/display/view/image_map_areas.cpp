#include "core/display/view/image_map_areas.h"

#include <cstdlib>
#include <utility>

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
