// RectRegion: the part of a deferred background still to be painted, as a
// list of rectangles. Regions built with AddDisjoint never hold two
// rectangles that overlap; the bounds only grow, except that they follow the
// region down to one rectangle or none.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

class RectRegion {
 public:
  RectRegion() = default;
  ~RectRegion() { Free(); }
  RectRegion(const RectRegion&) = delete;
  RectRegion& operator=(const RectRegion&) = delete;

  int32_t Count() const { return count; }
  const PixelRect& At(int32_t index) const { return items[index]; }
  const PixelRect& Bounds() const { return bounds; }
  bool IsEmpty() const { return count == 0; }

  // Empties the region; the storage stays for reuse.
  void Clear();
  // Room for at least wanted rectangles.
  [[nodiscard]] Status Reserve(int32_t wanted);
  [[nodiscard]] Status Add(const PixelRect& rect);
  // Nothing when one rectangle already contains the new one.
  [[nodiscard]] Status AddUnlessCovered(const PixelRect& rect);
  // Later rectangles move down.
  void RemoveAt(int32_t index);
  void UnionBounds(const PixelRect& rect);
  // Appends a minus b: the band above, the pieces left and right of the
  // overlap, the band below, each only when not empty.
  [[nodiscard]] Status AddDifference(const PixelRect& a, const PixelRect& b);
  void Free();
  // The region holds exactly the rectangle.
  [[nodiscard]] Status Reset(const PixelRect& rect);
  // Adds what of the rectangle the region does not hold yet, keeping the
  // rectangles apart.
  [[nodiscard]] Status AddDisjoint(const PixelRect& rect);
  // Takes the rectangle out; with keep the covered area stays and only the
  // rectangles are cut along the rectangle's edges.
  [[nodiscard]] Status Subtract(const PixelRect& rect, bool keep);
  // Too little left to be worth tracking.
  bool IsNegligible() const;

 private:
  // One rectangle left or none: the bounds are exactly what remains.
  void FollowBounds();

  PixelRect* items = nullptr;
  int32_t count = 0;
  PixelRect bounds;
  int32_t capacity = 0;
};
