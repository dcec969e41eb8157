// Random start and candidate rectangles, negative and huge, in every
// direction through the keypad scorer: no overflow, the inside score only
// for a candidate strictly inside the start, and a candidate that is not in
// the direction never becomes the best.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "core/pages/spatial/navigation_scorer.h"
#include "fuzz/fuzz_support.h"

namespace {

int32_t Take(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  const size_t n = size < 4 ? size : 4;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return static_cast<int32_t>(v);
}

// Near values most of the time, so that candidates meet the start often;
// now and then anything up to the 32-bit limits.
int32_t Coordinate(const uint8_t*& data, size_t& size) {
  const int32_t v = Take(data, size);
  return (v & 3) == 0 ? v : (v >> 2) % 400 - 100;
}

// Edges in order, as the search hands them (it skips empty rectangles).
NavRect Rect(const uint8_t*& data, size_t& size) {
  const int32_t x1 = Coordinate(data, size), y1 = Coordinate(data, size);
  const int32_t x2 = Coordinate(data, size), y2 = Coordinate(data, size);
  return NavRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool StrictlyInside(const RotatedRect& c, const RotatedRect& s) {
  const bool inside = c.x >= s.x && c.y >= s.y && c.x + c.w <= s.x + s.w && c.y + c.h <= s.y + s.h;
  return inside && !(c.x == s.x && c.y == s.y && c.w == s.w && c.h == s.h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 18) return 0;
  static const int32_t kDirections[] = {0, 90, 180, 270};
  const int32_t direction = kDirections[data[0] & 3];
  const bool has_start = data[0] & 4;
  const bool is_union = data[0] & 8;
  ++data;
  --size;
  NavigationScorer scorer;
  scorer.Init(Rect(data, size), direction, has_start, is_union);
  while (size >= 4) {
    const NavRect candidate = Rect(data, size);
    const RotatedRect c = NavigationScorer::Rotate(candidate, direction);
    const int64_t score = scorer.Evaluate(c);
    if (score == NAV_SCORE_INSIDE) fuzz::Check(StrictlyInside(c, scorer.start));
    const int64_t best = scorer.GetBestScore();
    const int32_t answer = scorer.Consider(candidate);
    if (answer == NAV_CONSIDER_BEST) {
      fuzz::Check(score != NAV_SCORE_NOT_IN_DIRECTION);
      fuzz::Check(score < best && scorer.GetBestScore() == score);
      // The overlap share is at most 100, so a distance never turns
      // negative unless a sum wrapped.
      if (score != NAV_SCORE_INSIDE) fuzz::Check(score >= 0);
    }
  }
  return 0;
}
