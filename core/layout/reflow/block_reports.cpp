/*
 * Turns a block's geometry into reports for its container and the view. GetPlacedBounds shifts the
 * box's bounds to its position, and the edge, overflow and extent functions build on that result.
 * InvalidateArea instead works from the stored overflow bounds and the installed target's
 * translation. Coordinates are summed in 64 bits and then clamped, so large values saturate
 * instead of wrapping.
 */
#include "core/layout/reflow/block_reports.h"

#include <algorithm>

#include "core/layout/boxes/block_boxes.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Not owned: Install only swaps the pointer, so a target must be uninstalled before it is
// destroyed.
InvalidationTarget* g_invalidation_target = nullptr;

int16_t Clamp16(int64_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

ContainerReportSink::~ContainerReportSink() = default;

InvalidationTarget::~InvalidationTarget() = default;

InvalidationTarget* InvalidationTarget::Current() noexcept { return g_invalidation_target; }

void InvalidationTarget::Install(InvalidationTarget* target) noexcept {
  g_invalidation_target = target;
}

void GetPlacedBounds(const BlockBox* box, const ComputedStyle* style, BoxRect* out) noexcept {
  // A box that clips its content reports only itself.
  const bool clips =
      style && (style->overflowX != CSS_KW_VISIBLE || style->overflowY != CSS_KW_VISIBLE);
  // Clipping on either axis drops the overflow of both; a null style counts as not clipping.
  box->GetBoundingRect(out, !clips);
  out->x = Clamp16(int64_t{out->x} + box->GetHorizontalPosition());
  // Content reaching up without limit keeps its mark.
  if (out->y != static_cast<int32_t>(0xC0000000u)) {
    out->y = Clamp32(int64_t{out->y} + box->GetVerticalPosition());
  }
}

void GetPlacedRect(const BlockBox* box, const ComputedStyle* style, TraversalRect* out) noexcept {
  BoxRect placed;
  GetPlacedBounds(box, style, &placed);
  out->left = placed.x;
  out->top = placed.y;
  out->right = Clamp32(int64_t{placed.x} + placed.width);
  // The height is tested before the sum, since adding a negative y would turn the open bottom into
  // an ordinary edge.
  out->bottom = placed.height == BoxRect::UNLIMITED_HEIGHT
                    ? INT32_MAX
                    : Clamp32(int64_t{placed.y} + placed.height);
}

void ReportBoundsToContainer(const BlockBox* box, const ComputedStyle* style,
                             ContainerReportSink* container) noexcept {
  BoxRect rect;
  GetPlacedBounds(box, style, &rect);
  container->AddOverflow(rect);
}

void ReportExtentToContainer(const BlockBox* box, CascadeNode* node, const ComputedStyle* style,
                             ContainerReportSink* container) noexcept {
  BoxRect rect;
  GetPlacedBounds(box, style, &rect);
  // The bottom leaves overflow out: at y 100 with height 40 it is 140, however far the rectangle
  // reaches.
  const int32_t bottom = Clamp32(int64_t{box->GetVerticalPosition()} + box->GetHeight());
  container->AddChildBottom(node, bottom, rect, box->IsFloat());
}

void BlockBox::InvalidateArea(LayoutContext* /*context*/) noexcept {
  InvalidationTarget* target = InvalidationTarget::Current();
  if (!target) return;
  int32_t tx = 0, ty = 0;
  if (IsFixedPositioned()) {
    target->GetScrollPosition(&tx, &ty);
  } else {
    target->GetViewTranslation(&tx, &ty);
  }
  // The bounds count outward from the box's edges: with no translation, x 20, width 100, left 5
  // and right 3 give x 15 and width 108.
  const OverflowBounds& bounds = GetOverflowBounds();
  BoxRect rect;
  rect.x = Clamp16(int64_t{tx} + GetHorizontalPosition() - bounds.left);
  rect.y = Clamp32(int64_t{ty} + GetVerticalPosition() - bounds.top);
  // Clamped before the cast, because a negative sum would wrap to a large unsigned width.
  rect.width = static_cast<uint16_t>(
      std::clamp<int64_t>(int64_t{bounds.left} + bounds.right + static_cast<int16_t>(GetWidth()), 0,
                          BoxRect::UNLIMITED_WIDTH));
  rect.height = Clamp32(int64_t{bounds.top} + bounds.bottom + GetHeight());
  target->Invalidate(rect, InvalidationTarget::LAYOUT_CHANGE);
}
