/*
 * Paints the scrollbar corner and, when it has a grip, lets the user resize the window by dragging
 * it. A press on the grip stores the press point and starts the drag, each move then requests a
 * new window size, and the release ends it. Without a grip, presses are ignored.
 */
#include "core/display/view/scrollbar_corner.h"

#include "core/display/tree/view_node.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/display/view/view_hosts.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_painter_set.h"

Status ScrollbarCorner::Create(Own<ScrollbarCorner>* out) { return CreateWidget(out); }

void ScrollbarCorner::OnUpdate(int32_t /*a*/, uint32_t /*flags*/) {
  // The owner's setting wins; without one, the preference is read for the current document's host,
  // or with a null host when there is no document.
  if (owner_ != nullptr) {
    colorPreference_ = owner_->ScrollbarColorsEnabled() ? 1 : 0;
  } else {
    WidgetWindowSide* side = GetView() != nullptr ? GetView()->GetWindowSide() : nullptr;
    const uni_char* host =
        side != nullptr && side->HasCurrentDocument() ? side->GetCurrentHostName() : nullptr;
    colorPreference_ = ReadDisplayPref(DISPLAY_PREF_SCROLLBAR_COLORS, 0, host);
  }
  colors_.use = colorPreference_ != 0;
}

void ScrollbarCorner::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  WidgetPainterSet* set = dynamic_cast<WidgetPainterSet*>(painters);
  if (set == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  const bool grip = grip_;
  static_cast<void>(
      set->Draw([&](WidgetPainter* painter) { return painter->DrawSizeGrip(bounds, grip); }));
}

void ScrollbarCorner::OnPointerEnter(WidgetPoint /*point*/) {
  SetCursor(DEFAULT_CURSOR);
  if (grip_) SetCursor(GRIP_CURSOR);
}

void ScrollbarCorner::OnPointerDown(WidgetPoint point, int32_t /*button*/,
                                    int32_t /*click_count*/) {
  if (!grip_) return;
  press_ = point;
  dragging_ = true;
}

void ScrollbarCorner::OnPointerUp(WidgetPoint /*point*/, int32_t /*button*/,
                                  int32_t /*click_count*/) {
  // Cleared whatever grip_ says, so a drag still ends if the grip was switched off meanwhile.
  dragging_ = false;
}

void ScrollbarCorner::OnPointerMove(WidgetPoint point) {
  if (!dragging_ || window_ == nullptr) return;
  PixelRect rect;
  GetRect(&rect);
  int32_t node_x = 0, node_y = 0;
  if (viewNode_ != nullptr) viewNode_->GetPosition(&node_x, &node_y);
  // The corner's far edge follows the pointer: with rect.x 300, width 16, node_x 50, a press at 6
  // and the pointer at 26, the width is 386, the old edge 366 plus 20 moved. Summing in 64 bits
  // avoids overflow before the clamp.
  const int32_t width = ClampToInt32(int64_t{point.x} + rect.width + rect.x + node_x - press_.x);
  const int32_t height = ClampToInt32(int64_t{point.y} + rect.height + rect.y + node_y - press_.y);
  window_->RequestWindowSize(width, height);
  if (ViewNode* node = window_->GetWindowViewNode()) node->UpdateNow();
}
