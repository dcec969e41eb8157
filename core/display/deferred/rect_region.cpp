#include "core/display/deferred/rect_region.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"

namespace {

// Far below what the sizes could reach; a region is painted long before.
constexpr int64_t MAX_RECTS = int64_t{1} << 26;

}  // namespace

void RectRegion::Clear() {
  count = 0;
  bounds = PixelRect{};
}

Status RectRegion::Reserve(int32_t wanted) {
  if (wanted <= capacity) return STATUS_OK;
  int64_t grown = capacity == 0 ? 1 : capacity;
  // Eight at a time while small, as deferred backgrounds stay; an outline
  // of many boxes doubles, so adding its boxes is not quadratic.
  while (grown < wanted) grown += grown < 64 ? 8 : grown;
  if (grown > MAX_RECTS) return STATUS_NO_MEMORY;
  auto* fresh = static_cast<PixelRect*>(CoreAlloc(size_t(grown) * sizeof(PixelRect)));
  if (!fresh) return STATUS_NO_MEMORY;
  if (count > 0) std::memcpy(fresh, items, size_t(count) * sizeof(PixelRect));
  CoreFree(items);
  items = fresh;
  capacity = int32_t(grown);
  return STATUS_OK;
}

Status RectRegion::Add(const PixelRect& rect) {
  RETURN_IF_ERROR(Reserve(count + 1));
  items[count++] = rect;
  UnionBounds(rect);
  return STATUS_OK;
}

Status RectRegion::AddUnlessCovered(const PixelRect& rect) {
  // Nothing inside the bounds can contain a rectangle that reaches past
  // them: boxes added line after line down a page are never searched for.
  if (count > 0 && !bounds.ContainsRect(rect)) return Add(rect);
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].ContainsRect(rect)) return STATUS_OK;
  }
  return Add(rect);
}

void RectRegion::RemoveAt(int32_t index) {
  if (index < 0 || index >= count) return;
  std::memmove(items + index, items + index + 1, size_t(count - index - 1) * sizeof(PixelRect));
  --count;
  FollowBounds();
}

void RectRegion::FollowBounds() {
  if (count == 0) {
    bounds = PixelRect{};
  } else if (count == 1) {
    bounds = items[0];
  }
}

void RectRegion::UnionBounds(const PixelRect& rect) { bounds.UnionWith(rect); }

Status RectRegion::AddDifference(const PixelRect& a, const PixelRect& b) {
  PixelRect i;
  PixelRect::Intersection(&i, a, b);
  if (i.IsEmpty()) return Add(a);
  if (a.y < i.y) RETURN_IF_ERROR(Add(PixelRect{a.x, a.y, a.width, i.y - a.y}));
  if (a.x < i.x) RETURN_IF_ERROR(Add(PixelRect{a.x, i.y, i.x - a.x, i.height}));
  if (i.Right() < a.Right()) {
    RETURN_IF_ERROR(
        Add(PixelRect{int32_t(i.Right()), i.y, int32_t(a.Right() - i.Right()), i.height}));
  }
  if (i.Bottom() < a.Bottom()) {
    RETURN_IF_ERROR(
        Add(PixelRect{a.x, int32_t(i.Bottom()), a.width, int32_t(a.Bottom() - i.Bottom())}));
  }
  return STATUS_OK;
}

void RectRegion::Free() {
  CoreFree(items);
  items = nullptr;
  count = 0;
  capacity = 0;
  bounds = PixelRect{};
}

Status RectRegion::Reset(const PixelRect& rect) {
  Clear();
  RETURN_IF_ERROR(Reserve(1));
  items[0] = rect;
  count = 1;
  bounds = rect;
  return STATUS_OK;
}

Status RectRegion::AddDisjoint(const PixelRect& rect) {
  if (rect.IsEmpty()) return STATUS_OK;
  // Pieces still to add, the next one last: each piece of a split is added
  // in turn, as a nested add would, without nesting on the region's size.
  RectRegion pending;
  RETURN_IF_ERROR(pending.Add(rect));
  while (pending.count > 0) {
    const PixelRect piece = pending.items[--pending.count];
    int32_t i = 0;
    bool split = false;
    while (i < count) {
      const PixelRect& e = items[i];
      if (piece.ContainsRect(e)) {
        RemoveAt(i);
        continue;
      }
      if (PixelRect::Intersects(piece, e)) {
        RectRegion parts;
        RETURN_IF_ERROR(parts.AddDifference(piece, e));
        RETURN_IF_ERROR(pending.Reserve(pending.count + parts.count));
        for (int32_t k = parts.count - 1; k >= 0; --k)
          pending.items[pending.count++] = parts.items[k];
        split = true;
        break;
      }
      ++i;
    }
    if (!split) RETURN_IF_ERROR(Add(piece));
  }
  return STATUS_OK;
}

Status RectRegion::Subtract(const PixelRect& rect, bool keep) {
  if (count > 1 && !PixelRect::Intersects(rect, bounds)) return STATUS_OK;
  const int32_t present = count;
  int32_t i = 0;
  Status status = STATUS_OK;
  for (int32_t visited = 0; visited < present; ++visited) {
    const PixelRect e = items[i];
    if (!PixelRect::Intersects(e, rect)) {
      ++i;
      continue;
    }
    status = AddDifference(e, rect);
    if (status != STATUS_OK) break;
    if (keep) {
      PixelRect::Intersection(&items[i], e, rect);
      ++i;
    } else {
      RemoveAt(i);
    }
  }
  FollowBounds();
  return status;
}

bool RectRegion::IsNegligible() const {
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    sum += int64_t{items[i].height / 8} * (items[i].width / 8);
    if (sum > 8) return false;
  }
  return true;
}
