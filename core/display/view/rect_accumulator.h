// RectAccumulator: the union of the rectangles added over a period, such as
// the screen areas of fixed boxes painted since the last full paint.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

struct RectAccumulator {
  int32_t held = 0;
  PixelRect rect;

  void Add(const PixelRect& other) {
    if (held) {
      rect.UnionWith(other);
    } else {
      rect = other;
    }
    held = 1;
  }
  void Clear() {
    held = 0;
    rect = PixelRect{};
  }
};
