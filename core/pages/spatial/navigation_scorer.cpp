// The scoring runs on saturating 64-bit arithmetic, so that a hostile
// page's coordinates rank far away instead of wrapping round to near.
#include "core/pages/spatial/navigation_scorer.h"

#include <limits>

namespace {

constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t MIN = std::numeric_limits<int64_t>::min();

// A sum overflows only when both operands have the same sign, so the sign of b tells which limit
// was passed.
int64_t Add(int64_t a, int64_t b) noexcept {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return b > 0 ? MAX : MIN;
  return out;
}

// A difference overflows only when the signs differ: taking away a negative number passes the
// upper limit.
int64_t Sub(int64_t a, int64_t b) noexcept {
  int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? MAX : MIN;
  return out;
}

int64_t Mul(int64_t a, int64_t b) noexcept {
  int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return (a < 0) == (b < 0) ? MAX : MIN;
  return out;
}

// Both ranges are closed, so touching counts: 0 to 10 and 10 to 20 overlap.
bool Overlap(int64_t a, int64_t a_end, int64_t b, int64_t b_end) noexcept {
  return a <= b_end && b <= a_end;
}

}  // namespace

bool IsNavigationDirection(int32_t direction) noexcept {
  return direction == NAV_DIRECTION_RIGHT || direction == NAV_DIRECTION_UP ||
         direction == NAV_DIRECTION_LEFT || direction == NAV_DIRECTION_DOWN;
}

// After the turn, y + h is the edge facing the move. The rectangle 10, 20, 30, 50 turned for a
// move right becomes y 10, h 20, with its far edge at 30, the old right edge; x then runs across
// the move.
RotatedRect NavigationScorer::Rotate(const NavRect& rect, int32_t direction) noexcept {
  const int64_t x = rect.left;
  const int64_t y = rect.top;
  const int64_t w = int64_t{rect.right} - rect.left;
  const int64_t h = int64_t{rect.bottom} - rect.top;
  switch (direction) {
    case NAV_DIRECTION_RIGHT:
      return RotatedRect{-(y + h), x, h, w};
    case NAV_DIRECTION_UP:
      return RotatedRect{-(x + w), -(y + h), w, h};
    case NAV_DIRECTION_LEFT:
      return RotatedRect{y, -(x + w), h, w};
    default:
      return RotatedRect{x, y, w, h};
  }
}

// Turns the start once, as each candidate is compared in turned form. The best and fallback scores
// are not reset, so a new search needs a fresh scorer.
void NavigationScorer::Init(const NavRect& start_area, int32_t move_direction,
                            bool has_start_element, bool start_is_union) noexcept {
  direction = move_direction;
  hasStartElement = has_start_element;
  startIsUnion = start_is_union;
  start = Rotate(start_area, move_direction);
}

bool NavigationScorer::InDirection(const RotatedRect& c) const noexcept {
  const RotatedRect& s = start;
  const int64_t far_edge = s.y + s.h;
  // With a start element the candidate must begin past the start's near edge, and in any case it
  // must end past the far edge.
  if (hasStartElement && c.y < s.y + 1) return false;
  if (c.y + c.h < far_edge + 1) return false;
  if (c.y < far_edge + 1 && (c.x + c.w <= s.x || c.x >= s.x + s.w)) return false;
  const int64_t middle = c.x + c.w / 2;
  // A candidate that begins well before the far edge runs alongside the start, so its middle must
  // fall within the start's width or it must span that width entirely.
  if (c.y + 1 < far_edge && (middle < s.x || middle > s.x + s.w)) {
    return c.x <= s.x && c.x + c.w >= s.x + s.w;
  }
  if (Overlap(c.x, c.x + c.w, s.x, s.x + s.w)) return true;
  const int64_t gap = c.x < s.x ? s.x - c.x - c.w : c.x - s.x - s.w;
  // Off to the side, the gap may be up to twice the depth of the candidate's middle beyond the
  // start. With a start x of 0 to 10 and far edge 10, a candidate at y 15, 10 by 10, passes at x
  // 30 (gap 20, limit 20) and fails at x 31.
  return gap <= 2 * (c.y + c.h / 2 - far_edge);
}

int64_t NavigationScorer::Distance(const RotatedRect& c) const noexcept {
  const RotatedRect& s = start;
  int64_t dx = 0;
  if (!Overlap(c.x, c.x + c.w, s.x, s.x + s.w)) {
    dx = c.x < s.x ? s.x + s.w / 2 - (c.x + c.w) : c.x - s.w / 2 - s.x;
  }
  dx = Mul(dx, 10);
  // Moves left and right weigh sideways offset three times as much, which favours staying on the
  // same line.
  if (direction == NAV_DIRECTION_RIGHT || direction == NAV_DIRECTION_LEFT) dx = Mul(dx, 3);
  const int64_t dy = Mul(10, c.y - (s.y + s.h));
  int64_t percent = 0;
  if (s.w != 0) {
    const int64_t x = c.x > s.x ? c.x : s.x;
    int64_t w = c.x < s.x ? c.w - (s.x - c.x) : c.w;
    if (x + w > s.x + s.w) w = s.x + s.w - x;
    percent = w * 100 / s.w;
  }
  // Lower is better. The percentage of the start's width that is covered breaks near ties: 10
  // units ahead, in line and half covered gives 10000 - 50 + 100 = 10050. Adding 100 offsets full
  // cover, which keeps such scores clear of the negative marker values.
  return Add(Sub(Add(Mul(3, Mul(dx, dx)), Mul(dy, dy)), percent), 100);
}

int64_t NavigationScorer::Evaluate(const RotatedRect& c) const noexcept {
  const RotatedRect& s = start;
  const bool inside = c.x >= s.x && c.y >= s.y && c.x + c.w <= s.x + s.w && c.y + c.h <= s.y + s.h;
  const bool equal = c.x == s.x && c.y == s.y && c.w == s.w && c.h == s.h;
  if (inside && !equal) {
    if (startIsUnion) {
      const bool vertical = direction == NAV_DIRECTION_UP || direction == NAV_DIRECTION_DOWN;
      // For vertical moves, a candidate inside a union must end within 10 units of its far edge:
      // with the edge at 100, one ending at 90 stays and one ending at 85 is refused.
      if (vertical ? c.y + c.h + 10 < s.y + s.h : s.x + s.w / 2 < c.x + c.w / 2) {
        return NAV_SCORE_NOT_IN_DIRECTION;
      }
    }
    return NAV_SCORE_INSIDE;
  }
  if (!InDirection(c)) return NAV_SCORE_NOT_IN_DIRECTION;
  return Distance(c);
}

int32_t NavigationScorer::Consider(const NavRect& candidate) noexcept {
  const RotatedRect c = Rotate(candidate, direction);
  const int64_t score = Evaluate(c);
  // This marker is lower than any real score and would win the comparison below, so it has to be
  // caught first. Such a candidate can only become the fallback, and only if it begins at or
  // beyond the start's far edge.
  if (score == NAV_SCORE_NOT_IN_DIRECTION) {
    if (c.y < start.y + start.h) return NAV_CONSIDER_NOTHING;
    const int64_t distance = Distance(c);
    if (distance >= fallbackScore) return NAV_CONSIDER_NOTHING;
    fallbackScore = distance;
    return NAV_CONSIDER_FALLBACK;
  }
  // Ties keep the earlier candidate. Since the best begins at NAV_SCORE_NONE, distance has a
  // limit: straight ahead, 3162 units can still win and 3163 cannot.
  if (score >= bestScore) return NAV_CONSIDER_NOTHING;
  bestScore = score;
  return NAV_CONSIDER_BEST;
}

// Sets the score without comparing or testing the direction, so it may get worse. It is for
// callers that have already replaced the best themselves.
void NavigationScorer::Rescore(const NavRect& candidate) noexcept {
  bestScore = Distance(Rotate(candidate, direction));
}
