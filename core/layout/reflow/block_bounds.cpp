// The overflow bounds of block-level boxes and the rectangles read from
// them.
#include <algorithm>

#include "core/layout/boxes/block_boxes.h"

// Overflow is kept as reaches past the box's own edges, which ExtendBounds widens, ResetBounds
// shrinks and GetBoundingRect turns back into a rectangle. Edges are subtracted in 64 bits, then
// clamped to the narrower fields of BoxRect.
int32_t BlockLevelBox::ExtendBounds(const LayoutRect& rect, int32_t /*extra*/) noexcept {
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  BoxRect box_rect;
  box_rect.x = static_cast<int16_t>(std::clamp<int64_t>(rect.left, INT16_MIN, INT16_MAX));
  // An inverted rectangle, such as left 30 and right 10, gives -20 and is clamped to width 0.
  box_rect.width = static_cast<uint16_t>(std::clamp<int64_t>(width, 0, BoxRect::UNLIMITED_WIDTH));
  box_rect.y = rect.top;
  box_rect.height = static_cast<int32_t>(std::clamp<int64_t>(height, 0, BoxRect::UNLIMITED_HEIGHT));
  return overflow_.Extend(box_rect, static_cast<int16_t>(GetWidth()), GetHeight()) ? 1 : 0;
}

void BlockLevelBox::ResetBounds(int32_t dx, int32_t dy, int32_t minimum) noexcept {
  overflow_.Shrink(dx, dy, minimum);
}

void BlockLevelBox::GetBoundingRect(BoxRect* out, bool with_overflow) const noexcept {
  const int32_t width = static_cast<int16_t>(GetWidth());
  if (with_overflow) {
    overflow_.ToRect(out, width, GetHeight());
    return;
  }
  // Without overflow the rectangle starts at the box's own corner, not its place in the container.
  out->x = 0;
  out->y = 0;
  out->width = static_cast<uint16_t>(std::max(width, 0));
  out->height = GetHeight();
}
