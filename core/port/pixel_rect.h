// PixelRect: the integer rectangle of the painter, the pixel buffers, the
// platform's views and the images. Right and bottom edges are exclusive; a
// rectangle whose width or height is 0 or less is empty.
#pragma once

#include <algorithm>
#include <cstdint>

struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  // Edges in 64 bits: x + width may lie past the 32-bit range.
  int64_t Right() const { return int64_t{x} + width; }
  int64_t Bottom() const { return int64_t{y} + height; }

  static PixelRect* Set(PixelRect* rect, int32_t x, int32_t y, int32_t width, int32_t height) {
    *rect = PixelRect{x, y, width, height};
    return rect;
  }
  static void Clear(PixelRect* rect) { *rect = PixelRect{}; }

  static bool Intersects(const PixelRect& a, const PixelRect& b) {
    return !a.IsEmpty() && !b.IsEmpty() && a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() &&
           b.y < a.Bottom();
  }

  // The other's own emptiness does not matter: an empty rectangle within
  // the bounds counts as contained.
  bool ContainsRect(const PixelRect& other) const {
    return !IsEmpty() && other.x >= x && other.y >= y && other.Right() <= Right() &&
           other.Bottom() <= Bottom();
  }

  // This rectangle becomes the union of both, as Union makes it.
  PixelRect& UnionWith(const PixelRect& other) {
    Union(this, *this, other);
    return *this;
  }

  static bool ContainsPoint(const PixelRect& rect, int32_t x, int32_t y) {
    return rect.x <= x && x < rect.Right() && rect.y <= y && y < rect.Bottom();
  }

  // In place: an empty b empties a, an empty a stays as it is; rectangles
  // that do not overlap leave a with a width or height of 0 or less.
  static void IntersectWith(PixelRect* a, const PixelRect& b) {
    if (b.IsEmpty()) {
      Clear(a);
      return;
    }
    if (a->IsEmpty()) return;
    int32_t left = std::max(a->x, b.x);
    int32_t top = std::max(a->y, b.y);
    int64_t right = std::min(a->Right(), b.Right());
    int64_t bottom = std::min(a->Bottom(), b.Bottom());
    *a = PixelRect{left, top, Clamp(right - left), Clamp(bottom - top)};
  }

  // The zero rectangle when they share no pixel.
  static void Intersection(PixelRect* out, const PixelRect& a, const PixelRect& b) {
    if (!Intersects(a, b)) {
      Clear(out);
      return;
    }
    int32_t left = std::max(a.x, b.x);
    int32_t top = std::max(a.y, b.y);
    int64_t right = std::min(a.Right(), b.Right());
    int64_t bottom = std::min(a.Bottom(), b.Bottom());
    *out = PixelRect{left, top, static_cast<int32_t>(right - left),
                     static_cast<int32_t>(bottom - top)};
  }

  // The size saturates where the covering rectangle would be wider than
  // 32 bits can say.
  static void Union(PixelRect* out, const PixelRect& a, const PixelRect& b) {
    if (a.IsEmpty()) {
      *out = b;
      return;
    }
    if (b.IsEmpty()) {
      *out = a;
      return;
    }
    int32_t left = std::min(a.x, b.x);
    int32_t top = std::min(a.y, b.y);
    int64_t right = std::max(a.Right(), b.Right());
    int64_t bottom = std::max(a.Bottom(), b.Bottom());
    *out = PixelRect{left, top, Saturate(right - left), Saturate(bottom - top)};
  }

  // Replaces a by a minus b when that difference is one rectangle: 1, or 1
  // with a unchanged when they do not overlap; 0 with a unchanged when
  // nothing or several pieces would be left.
  static int32_t SubtractIfSingle(PixelRect* a, const PixelRect& b) {
    if (!Intersects(*a, b)) return 1;
    PixelRect c;
    Intersection(&c, b, *a);
    bool top = a->y < c.y;
    bool left = a->x < c.x;
    bool right = c.Right() < a->Right();
    bool bottom = c.Bottom() < a->Bottom();
    if (top + left + right + bottom != 1) return 0;
    if (top) {
      *a = PixelRect{a->x, a->y, a->width, c.y - a->y};
    } else if (left) {
      *a = PixelRect{a->x, c.y, c.x - a->x, c.height};
    } else if (right) {
      *a = PixelRect{static_cast<int32_t>(c.Right()), c.y,
                     static_cast<int32_t>(a->Right() - c.Right()), c.height};
    } else {
      *a = PixelRect{a->x, static_cast<int32_t>(c.Bottom()), a->width,
                     static_cast<int32_t>(a->Bottom() - c.Bottom())};
    }
    return 1;
  }

 private:
  static int32_t Saturate(int64_t size) {
    return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
  }
  static int32_t Clamp(int64_t size) { return size < INT32_MIN ? INT32_MIN : Saturate(size); }
};
