// NavigationScorer: scores a candidate rectangle against the start of a
// keypad move. Every rectangle is turned so that the move goes towards
// growing y, then judged by whether it lies in the direction and by its
// distance; the best candidate and a fallback (one beyond the start that
// is not in the direction) are kept.
//
// Scores are 64-bit and saturate: rotated coordinates from page styles
// reach the 32-bit limits, where the squares of the distances no longer
// fit in 32 bits. Core thread only.
#pragma once

#include <cstdint>

// Directions in degrees.
inline constexpr int32_t NAV_DIRECTION_RIGHT = 0;
inline constexpr int32_t NAV_DIRECTION_UP = 90;
inline constexpr int32_t NAV_DIRECTION_LEFT = 180;
inline constexpr int32_t NAV_DIRECTION_DOWN = 270;

inline constexpr int64_t NAV_SCORE_INSIDE = -10000;
inline constexpr int64_t NAV_SCORE_NOT_IN_DIRECTION = -10001;
inline constexpr int64_t NAV_SCORE_NONE = 1000000000;

// The answers of Consider.
inline constexpr int32_t NAV_CONSIDER_NOTHING = 0;
inline constexpr int32_t NAV_CONSIDER_BEST = 1;
inline constexpr int32_t NAV_CONSIDER_FALLBACK = 2;

bool IsNavigationDirection(int32_t direction) noexcept;

// Left, top, right, bottom.
struct NavRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const NavRect&) const = default;
};

// A rectangle turned for the direction: x, y, width, height.
struct RotatedRect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t w = 0;
  int64_t h = 0;
};

class NavigationScorer {
 public:
  // An unknown direction scores as a move down.
  static RotatedRect Rotate(const NavRect& rect, int32_t direction) noexcept;

  void Init(const NavRect& start, int32_t direction, bool has_start_element,
            bool start_is_union) noexcept;
  int32_t Consider(const NavRect& candidate) noexcept;
  int64_t GetBestScore() const noexcept { return bestScore; }
  void Rescore(const NavRect& candidate) noexcept;

  bool InDirection(const RotatedRect& c) const noexcept;
  int64_t Distance(const RotatedRect& c) const noexcept;
  int64_t Evaluate(const RotatedRect& c) const noexcept;

  int64_t bestScore = NAV_SCORE_NONE;
  int64_t fallbackScore = NAV_SCORE_NONE;
  int32_t direction = NAV_DIRECTION_DOWN;
  bool hasStartElement = false;
  RotatedRect start;
  bool startIsUnion = false;
};
