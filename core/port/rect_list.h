// RectList: a growable list of rectangles, such as a view's invalid area,
// which it keeps free of overlaps. The order of the items means nothing. The
// integer answers are 1 on success and 0 when memory runs out.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/port/pixel_rect.h"

class RectList {
 public:
  RectList() = default;
  ~RectList() { Free(); }
  RectList(const RectList&) = delete;
  RectList& operator=(const RectList&) = delete;

  const PixelRect* Items() const { return items_; }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  const PixelRect& operator[](int32_t index) const { return items_[index]; }

  // Forgets the items without freeing them: for a list whose storage was
  // never its own or is freed elsewhere.
  void Init() {
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
  }

  void Swap(RectList& other) {
    std::swap(items_, other.items_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
  }

  void Offset(int32_t dx, int32_t dy) {
    for (int32_t i = 0; i < count_; ++i) {
      items_[i].x += dx;
      items_[i].y += dy;
    }
  }

  void Set(int32_t index, const PixelRect& rect) { items_[index] = rect; }

  void RemoveAt(int32_t index) {
    std::memmove(items_ + index, items_ + index + 1, sizeof(PixelRect) * (count_ - index - 1));
    --count_;
  }

  void Clear(bool free_storage) {
    if (free_storage) {
      Free();
      return;
    }
    count_ = 0;
  }

  void Free() {
    CoreFree(items_);
    Init();
  }

  // Room for one more item; the capacity grows by 4 (from 0 to 1).
  int32_t Reserve() {
    if (count_ < capacity_) return 1;
    if (capacity_ > INT32_MAX - 4) return 0;
    int32_t capacity = capacity_ == 0 ? 1 : capacity_ + 4;
    auto* items = static_cast<PixelRect*>(CoreAlloc(sizeof(PixelRect) * static_cast<size_t>(capacity)));
    if (!items) return 0;
    if (count_) std::memcpy(items, items_, sizeof(PixelRect) * count_);
    CoreFree(items_);
    items_ = items;
    capacity_ = capacity;
    return 1;
  }

  int32_t Push(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!Reserve()) return 0;
    items_[count_++] = PixelRect{x, y, width, height};
    return 1;
  }

  int32_t SetSingle(int32_t x, int32_t y, int32_t width, int32_t height) {
    Free();
    return Push(x, y, width, height);
  }

  // Appends the pieces of a outside b, which overlaps it: the bands above and
  // below take a's width, the side pieces the height of the common part.
  int32_t AddDifference(const PixelRect& a, const PixelRect& b) {
    PixelRect c;
    PixelRect::Intersection(&c, b, a);
    const PixelRect pieces[4] = {
        {a.x, a.y, a.width, c.y - a.y},
        {a.x, c.y, c.x - a.x, c.height},
        {static_cast<int32_t>(c.Right()), c.y, static_cast<int32_t>(a.Right() - c.Right()), c.height},
        {a.x, static_cast<int32_t>(c.Bottom()), a.width, static_cast<int32_t>(a.Bottom() - c.Bottom())},
    };
    for (const PixelRect& piece : pieces) {
      if (piece.IsEmpty()) continue;
      if (!Push(piece.x, piece.y, piece.width, piece.height)) return 0;
    }
    return 1;
  }

  // Adds only the parts of the rectangle that no item covers yet.
  int32_t AddWithoutOverlap(int32_t x, int32_t y, int32_t width, int32_t height) {
    const PixelRect rect{x, y, width, height};
    int32_t found = -1;
    for (int32_t i = 0; i < count_ && found < 0; ++i) {
      if (PixelRect::Intersects(rect, items_[i])) found = i;
    }
    if (found < 0) return Push(x, y, width, height);
    RectList pieces;
    if (!pieces.AddDifference(rect, items_[found])) return 0;
    for (int32_t i = 0; i < pieces.count_; ++i) {
      const PixelRect& piece = pieces.items_[i];
      if (!AddWithoutOverlap(piece.x, piece.y, piece.width, piece.height)) return 0;
    }
    return 1;
  }

  // One pass joining items stacked exactly on each other with the same x and
  // width; pairs that become joinable only later wait for the next call.
  void MergeVertical() {
    for (int32_t i = 0; i < count_; ++i) {
      for (int32_t j = 0; j < count_; ++j) {
        if (j == i) continue;
        PixelRect& a = items_[i];
        const PixelRect& b = items_[j];
        if (a.x != b.x || a.width != b.width) continue;
        if (a.Bottom() != b.y && a.y != b.Bottom()) continue;
        PixelRect::Union(&a, a, b);
        RemoveAt(j);
        if (j < i) --i;
        break;
      }
    }
  }

 private:
  PixelRect* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
