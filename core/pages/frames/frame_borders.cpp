// The borders a frameset draws between and around its frames: always one
// screen pixel per line, whatever the view's scale.
#include <algorithm>
#include <cstdint>

#include "core/display/view/document_view.h"
#include "core/doctree/names/colors.h"
#include "core/pages/frames/frame_node.h"
#include "core/port/pixel_rect.h"

namespace {

constexpr uint32_t BLACK = 0;

uint32_t SystemColor(int32_t index) { return COLOR_SYSTEM | static_cast<uint32_t>(index); }

void Fill(DocumentView* view, uint32_t color, int64_t x, int64_t y, int64_t width, int64_t height) {
  // Fill skips empty and negative sizes, so a gap of zero between touching frames paints nothing.
  if (width <= 0 || height <= 0) return;
  // Callers add in 64 bits; a sum past the 32-bit range is clamped to its edge here and does not
  // wrap.
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  view->SetColor(color);
  view->FillRect(PixelRect{clamp(x), clamp(y), clamp(width), clamp(height)});
}

// Pre-order within one tree, without recursion.
FrameNode* NextInTree(FrameNode* node, const FrameNode* top) {
  if (FrameNode* child = node->FirstChildFrame()) return child;
  // Climbs until a node has a next sibling; stopping at `top` keeps the walk off the siblings of
  // `top` itself.
  for (; node && node != top; node = node->GetParentFrame())
    if (FrameNode* next = node->NextFrame()) return next;
  return nullptr;
}

}  // namespace

void FrameNode::PaintBorders(DocumentView* view) noexcept {
  if (!view || !view->HasPainter()) return;
  // The returned scale is put back after the walk.
  const int32_t scale = view->SetScalePercent(100);
  for (FrameNode* node = this; node; node = NextInTree(node, this)) node->PaintOwnBorders(view);
  (void)view->SetScalePercent(scale);
}

void FrameNode::PaintOwnBorders(DocumentView* view) noexcept {
  // A zero width silences this node alone; PaintBorders still visits its children.
  if (border_width_ == 0) return;
  const int64_t x = GetAbsoluteX(), y = GetAbsoluteY(), w = width_, h = height_;
  const uint32_t face = SystemColor(0), shadow = SystemColor(1), light = SystemColor(2);
  if (IsEmpty()) {
    Fill(view, face, x, y, w, h);
  } else {
    const bool rows = IsRows();
    for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame()) {
      FrameNode* before = child->PreviousFrame();
      if (!before) continue;
      if (rows) {
        // The gap runs from the end of one frame to the start of the next: a frame at 0 with
        // height 100 and a next one at 105 give a band at 100, 5 high.
        const int64_t from = int64_t{before->GetAbsoluteY()} + before->height_;
        Fill(view, face, x, from, w, child->GetAbsoluteY() - from);
      } else {
        const int64_t from = int64_t{before->GetAbsoluteX()} + before->width_;
        Fill(view, face, from, y, child->GetAbsoluteX() - from, h);
      }
    }
  }
  if (flags_ & FLAG_BORDER_TOP) {
    // Side lines lie outside the frame's rectangle. With x 10 and w 100, the light line covers 8
    // to 111 and the black one 9 to 110, so they meet the vertical lines at the corners.
    Fill(view, light, x - 2, y - 2, w + 4, 1);
    Fill(view, BLACK, x - 1, y - 1, w + 2, 1);
  }
  if (flags_ & FLAG_BORDER_BOTTOM) {
    Fill(view, face, x, y + h, w, 1);
    Fill(view, shadow, x - 1, y + h + 1, w + 2, 1);
  }
  if (flags_ & FLAG_BORDER_LEFT) {
    Fill(view, light, x - 2, y - 2, 1, h + 4);
    Fill(view, BLACK, x - 1, y - 1, 1, h + 2);
  }
  if (flags_ & FLAG_BORDER_RIGHT) {
    Fill(view, face, x + w, y - 1, 1, h + 2);
    Fill(view, shadow, x + w + 1, y - 2, 1, h + 4);
  }
}
