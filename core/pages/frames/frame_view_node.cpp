/*
 * Turns one frame's view coordinates into its parent view's by adding the frame's absolute place.
 * Shown state and container position are asked of the view node above, which may ask its own
 * parent, so answers build up along the chain of nested frames. Where no node is above, the base
 * is zero.
 */
#include "core/pages/frames/frame_view_node.h"

#include <algorithm>
#include <limits>

#include "core/display/view/document_view.h"
#include "core/pages/frames/frame_node.h"
#include "core/port/pixel_rect.h"

namespace {

// Callers add in 64 bits first, so 2147483647 plus 10 is held at 2147483647 instead of
// overflowing.
int32_t Clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool FrameViewNode::IsShownInTree() {
  DocumentViewNode* above = parent_ ? parent_->GetViewNode() : nullptr;
  return !above || above->IsShownInTree();
}

void FrameViewNode::Invalidate(const PixelRect& rect) {
  DocumentViewNode* above = parent_ ? parent_->GetViewNode() : nullptr;
  if (!above) return;
  PixelRect moved = rect;
  moved.x = Clamp32(int64_t{rect.x} + frame_->GetAbsoluteX());
  moved.y = Clamp32(int64_t{rect.y} + frame_->GetAbsoluteY());
  above->Invalidate(moved);
}

void FrameViewNode::GetContainerPosition(int32_t* x, int32_t* y) {
  int32_t base_x = 0, base_y = 0;
  if (DocumentViewNode* above = parent_ ? parent_->GetViewNode() : nullptr)
    above->GetContainerPosition(&base_x, &base_y);
  *x = Clamp32(int64_t{base_x} + frame_->GetAbsoluteX());
  *y = Clamp32(int64_t{base_y} + frame_->GetAbsoluteY());
}
