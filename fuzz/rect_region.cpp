// Random adds, disjoint adds and subtractions with and without keep on a
// region beside a bitmap of the pixels it should cover: a disjoint region
// never holds two rectangles that overlap, its pixels are the bitmap's, and
// keep never changes the area.
#include "core/display/deferred/rect_region.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr int N = 48;
// The bitmap reaches past every rectangle the input can make.
constexpr int LOW = -8, G = 2 * N;

int64_t Area(const RectRegion& region) {
  int64_t area = 0;
  for (int32_t i = 0; i < region.Count(); ++i) {
    area += int64_t{region.At(i).width} * region.At(i).height;
  }
  return area;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RectRegion region;
  std::vector<uint8_t> bits(G * G, 0);
  for (size_t at = 0; at + 5 <= size && at < 5 * 64; at += 5) {
    const int kind = data[at] % 3;
    const PixelRect r{int32_t(data[at + 1] % (N + 8)) - 4, int32_t(data[at + 2] % (N + 8)) - 4,
                      int32_t(data[at + 3] % (N / 2)), int32_t(data[at + 4] % (N / 2))};
    const int64_t before = Area(region);
    if (kind == 0) {
      fuzz::Check(region.AddDisjoint(r) == STATUS_OK);
    } else {
      fuzz::Check(region.Subtract(r, kind == 1) == STATUS_OK);
      if (kind == 1) fuzz::Check(Area(region) == before);
    }
    for (int y = LOW; y < LOW + G; ++y) {
      for (int x = LOW; x < LOW + G; ++x) {
        if (!PixelRect::ContainsPoint(r, x, y)) continue;
        const size_t bit = size_t(y - LOW) * G + size_t(x - LOW);
        if (kind == 0) bits[bit] = 1;
        if (kind == 2) bits[bit] = 0;
      }
    }
    for (int32_t i = 0; i < region.Count(); ++i) {
      fuzz::Check(!region.At(i).IsEmpty());
      for (int32_t k = i + 1; k < region.Count(); ++k) {
        fuzz::Check(!PixelRect::Intersects(region.At(i), region.At(k)));
      }
    }
    int64_t set = 0;
    for (uint8_t b : bits) set += b;
    fuzz::Check(Area(region) == set);
    for (int32_t i = 0; i < region.Count(); ++i) {
      const PixelRect& e = region.At(i);
      for (int y = e.y; y < e.Bottom(); ++y) {
        for (int x = e.x; x < e.Right(); ++x) {
          fuzz::Check(x >= LOW && y >= LOW && x < LOW + G && y < LOW + G &&
                      bits[size_t(y - LOW) * G + size_t(x - LOW)]);
        }
      }
    }
  }
  return 0;
}
