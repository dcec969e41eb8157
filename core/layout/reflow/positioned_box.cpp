/*
 * Works out the geometry of boxes placed by side offsets: what an auto margin or an auto far side
 * comes to, how much height is available, and which rectangle is clipped. Both axes run through
 * one solver, which writes its results back through the caller's pointers, so an input holding the
 * auto marker may hold a length afterwards. The available height depends on the viewport passed
 * in, not on the installed one, which is the only state kept here.
 */
#include "core/layout/reflow/positioned_box.h"

#include <algorithm>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// Returns 32 bits but keeps to the 16-bit range; INT16_MIN itself is never a result.
int32_t Clamp16(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT16_MIN + 1, INT16_MAX));
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

// The shared rule of both directions. Margins and the far side keep their
// own width of field, so a huge free space clamps instead of wrapping.
template <class ClampSide>
void Solve(int64_t containing, int64_t edges, int32_t* far, int32_t near, int32_t size,
           int32_t side_auto, int32_t* margin_near, int32_t* margin_far,
           const ClampSide& clamp_side) noexcept {
  const bool near_set = near != side_auto;
  const bool far_set = *far != side_auto;
  const bool size_set = size != side_auto;
  const bool near_auto = *margin_near == PositionedBox::AUTO_16;
  const bool far_auto = *margin_far == PositionedBox::AUTO_16;
  if (near_set && far_set && size_set) {
    // With 500 containing, size 200, sides 50 and 49 and no edges, 201 is free: auto margins get
    // 100 and 101. At -201 they get -100 and -101, still adding up to the free space.
    const int64_t free = containing - size - *far - near - edges;
    if (near_auto && far_auto) {
      // The near margin gets the smaller half of an odd space.
      *margin_near = Clamp16(free / 2);
      *margin_far = Clamp16(free - free / 2);
    } else if (near_auto) {
      *margin_near = Clamp16(free - *margin_far);
    } else if (far_auto) {
      *margin_far = Clamp16(free - *margin_near);
    }
    // With all three set the far side stays as given, even when no margin is auto to absorb the
    // difference.
    return;
  }
  // Zeroed before the far side is solved, or the auto marker would be subtracted as a length. When
  // the near side or the size is auto, the sides stay untouched.
  if (near_auto) *margin_near = 0;
  if (far_auto) *margin_far = 0;
  if (near_set && size_set && !far_set) {
    *far = clamp_side(containing - size - near - *margin_near - *margin_far - edges);
  }
}

// Percentages are stored negated: -25 of 300 gives 300 * -25 / -100 = 75. The product is taken in
// 64 bits.
int32_t Percent(int64_t containing, int32_t value) noexcept {
  return Clamp32(containing * value / -100);
}

}  // namespace

PositionedViewport::~PositionedViewport() = default;

namespace {

// Not owned: installing neither deletes the previous viewport nor keeps the new one alive, and it
// is null until the first install.
PositionedViewport* g_viewport = nullptr;

}  // namespace

PositionedViewport* PositionedViewport::Current() noexcept { return g_viewport; }

void PositionedViewport::Install(PositionedViewport* viewport) noexcept { g_viewport = viewport; }

void PositionedBox::SolveHorizontal(int32_t containing_width, int32_t edges, int32_t* right,
                                    int32_t left, int32_t width, int32_t* margin_left,
                                    int32_t* margin_right) noexcept {
  // Unlike the vertical case, no percentage is resolved here, so the width must come in as a
  // length or AUTO_16.
  Solve(containing_width, edges, right, left, width, AUTO_16, margin_left, margin_right,
        [](int64_t value) { return Clamp16(value); });
}

void PositionedBox::SolveVertical(int32_t containing_height, int32_t edges, int32_t* top,
                                  int32_t* bottom, int32_t* height, int32_t* margin_top,
                                  int32_t* margin_bottom) noexcept {
  // The cascade has already made a percentage top a length; a negative top
  // is an offset upwards, not a percentage.
  if (*height != AUTO_32 && *height < 0) *height = Percent(containing_height, *height);
  Solve(containing_height, edges, bottom, *top, *height, AUTO_32, margin_top, margin_bottom,
        [](int64_t value) { return Clamp32(value); });
}

int32_t PositionedBox::GetAvailableHeight(PositionedViewport* viewport, LayoutContext* context,
                                          const MarkupNode* element) noexcept {
  if (viewport->FrameAsksNoHeight()) return 0;
  uint32_t flags = 0;
  int32_t override_word = 0;
  int32_t kept = 0;
  const bool has_mode = context->document && context->document->GetLayoutMode() != 0;
  const bool not_document = element && element->Type() != 0;
  // The record is fetched only for a non-document element in a document with a nonzero layout
  // mode, and its outputs are read only once the fetch succeeds. Setting 1 takes the kept height
  // whatever the override word; setting 2 needs that word to be zero.
  if (has_mode && not_document && viewport->GetFrameRecord(&flags, &override_word, &kept) &&
      (flags & FRAME_KEEPS_HEIGHT) &&
      (context->setting_ifs == 1 || (context->setting_ifs == 2 && override_word == 0))) {
    return kept;
  }
  return viewport->GetViewportHeight();
}

void ClipRectOf(const ClipView& view, LayoutRect* out, const ComputedStyle* style,
                bool strict) noexcept {
  int32_t width = view.width;
  int32_t height = view.height;
  if (strict && style->overflowX == CSS_KW_HIDDEN && style->overflowY == CSS_KW_HIDDEN) {
    width = std::max(width - view.vertical_scroll_bar, 0);
    height = std::max(height - view.horizontal_scroll_bar, 0);
  }
  *out = LayoutRect{0, 0, width, height};
  // Two different markers: AUTO_16 in the left side drops the whole clip, while the CLIP_AUTO
  // values leave just their own edge at the view's. In a 300 by 200 view, a left of 10 with the
  // rest auto moves only the left edge. Set edges replace the view's and are not limited to it.
  if (style->clipLeft == ComputedStyle::AUTO_16 || !view.allows_clipping) return;
  if (style->clipRight != ComputedStyle::CLIP_AUTO_16) out->right = style->clipRight;
  if (style->clipBottom != ComputedStyle::CLIP_AUTO_32) out->bottom = style->clipBottom;
  if (style->clipLeft != ComputedStyle::CLIP_AUTO_16) out->left = style->clipLeft;
  if (style->clipTop != ComputedStyle::CLIP_AUTO_32) out->top = style->clipTop;
}
