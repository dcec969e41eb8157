// Absolutely positioned and fixed blocks: placed against the padding box
// of their nearest positioned ancestor (or the view), laid out like a
// block out of the flow, and moved again when they hang on the right or
// bottom edge of a block whose size was not known yet.
#include <algorithm>
#include <cstdint>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/reflow/block_reports.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/reflow/positioned_box.h"
#include "core/layout/reflow/reflow_host.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr uint32_t DIRTY_MARKS = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                                 MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_CHANGE_ORIGIN;
constexpr uint32_t WAS_DIRTY_MARKS =
    MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_TOLD;
constexpr int32_t AUTO_16 = PositionedBox::AUTO_16;
constexpr int32_t AUTO_32 = PositionedBox::AUTO_32;

int16_t Clamp16(int64_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN + 1, INT16_MAX));
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN + 1, INT32_MAX));
}

// A set margin as the solver takes it: the field's floor is the solver's
// mark of an auto margin, so a huge negative margin stops one above it.
int32_t SetMargin(uint32_t flags, uint32_t auto_flag, int32_t margin) noexcept {
  return (flags & auto_flag) ? AUTO_16 : std::max(margin, AUTO_16 + 1);
}

int32_t Border(int16_t width, int16_t style) noexcept {
  return style == CSS_KW_NONE || width < 0 ? 0 : width;
}

int32_t Padding(int16_t padding) noexcept { return padding > 0 ? padding : 0; }

bool IsNoMaximum(int32_t value) noexcept { return value < 0 || value == 32767; }

bool IsPercentage16(int16_t value) noexcept { return value >= -32765 && value <= -1; }

// The nearest ancestor whose box is positioned: the containing block.
LayoutNode* PositionedAncestor(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (box && box->IsPositioned()) return box;
  }
  return nullptr;
}

// A containing block's border box width. An inline block's own box is
// sized only once it is placed in its line, after its content: its
// content has the width already.
int32_t ContainingBorderWidth(const LayoutNode* box) noexcept {
  if (box->IsInlineBlock()) {
    if (const ContainerContent* content = box->GetContainerContent()) return content->GetWidth();
  }
  return box->GetWidth16();
}

// The vertical bar a scrolling containing block shows on its right: its
// padding box, the room its absolute boxes are placed in, ends left of it.
int32_t RightBarWidth(LayoutNode* box) noexcept {
  ScrollableContent* scroller = box ? box->GetScrollableContent() : nullptr;
  return scroller && !scroller->VerticalBarOnLeft() ? scroller->ShownBarWidth() : 0;
}

// The horizontal bar a scrolling containing block shows below its padding
// box: the bottoms and heights of its absolute boxes leave it out.
int32_t BottomBarHeight(LayoutNode* box) noexcept {
  ScrollableContent* scroller = box ? box->GetScrollableContent() : nullptr;
  return scroller ? scroller->ShownBarHeight() : 0;
}

// Whether a box that scrolls or clips stands between the element and its
// containing block: the box neither holds it nor scrolls to it.
bool ScrollerBeforeContainingBlock(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (!box) continue;
    if (box->IsPositioned()) return false;
    if (box->GetScrollableContent()) return true;
  }
  return false;
}

// Whether the box's offsets and margins were resolved against a width its
// containing inline block no longer has: styled while that block still
// measured itself (it stands at the whole room then), the box reaches
// where it will not stay once it is styled against the settled width.
// Blocks are left out: a shrinking scroller may settle its width only
// across passes, and a box styled against each width in turn would then
// never report its reach.
bool PlacedAgainstAnotherWidth(const LayoutNode* box, const ComputedStyle& style) noexcept {
  if (!(style.layoutFlags & ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH)) return false;
  if (box->IsFixedPositioned()) return false;
  const LayoutNode* ancestor = PositionedAncestor(box->GetElement());
  if (!ancestor || !ancestor->IsInlineBlock()) return false;
  return style.containingBlockWidth != PositionedBox::GetContainingWidth(box);
}

// The nearest box around the element that scrolls or clips, and its box.
ScrollableContent* NearestScroller(const MarkupNode* element, LayoutNode** out) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (ScrollableContent* scroller = box ? box->GetScrollableContent() : nullptr) {
      *out = box;
      return scroller;
    }
  }
  return nullptr;
}

// The ancestor whose height a box's vertical offsets and anchors take:
// the document's own box gives way to the view, as for a box without one.
LayoutNode* OffsetHeightAncestor(const MarkupNode* element) noexcept {
  LayoutNode* ancestor = PositionedAncestor(element);
  if (!ancestor || !ancestor->IsBlockContainer()) return ancestor;
  const MarkupNode* own = ancestor->GetElement();
  return own && own->Type() == 0 ? nullptr : ancestor;
}

const ComputedStyle* StyleOf(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade ? cascade->GetStyle(node) : nullptr;
}

// A block's borders; boxes without a style in this pass have none.
void BordersOf(LayoutNode* box, int32_t* left, int32_t* right, int32_t* top,
               int32_t* bottom) noexcept {
  *left = *right = *top = *bottom = 0;
  const ComputedStyle* style = box ? box->GetLayoutStyle() : nullptr;
  if (!style) return;
  *left = Border(style->borderLeftWidth, style->borderLeftStyle);
  *right = Border(style->borderRightWidth, style->borderRightStyle);
  *top = Border(style->borderTopWidth, style->borderTopStyle);
  *bottom = Border(style->borderBottomWidth, style->borderBottomStyle);
}

// Whether the box's offsets and margins were resolved before its
// containing block, a block, had any width: the first styles of a page
// see boxes not laid out yet. The box then reaches where it will not
// stay, and a scrolling box around would keep the bar that reach asks
// for; the styles computed after the pass take the width the block has,
// and the pass after them tells the reach. A scrolling block as wide as
// its bar alone leaves the box no width either: it was styled against
// the width it has.
bool StyledBeforeBlockHadWidth(const LayoutNode* box, const ComputedStyle& style) noexcept {
  if (!(style.layoutFlags & ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH)) return false;
  if (style.containingBlockWidth != 0 || box->IsFixedPositioned()) return false;
  const LayoutNode* ancestor = PositionedAncestor(box->GetElement());
  if (!ancestor || !ancestor->IsBlockContainer() || ancestor->IsInline()) return false;
  return PositionedBox::GetContainingWidth(box) > 0;
}

// Where the box would stand in the flow: the container's content edge at
// its current line. After content of the line being built, a box that was
// inline-level stands on that line after the content placed so far (white
// space waiting at its end is not placed yet); a block-level one stands
// below the line as it is so far.
void StaticPosition(ContainerContent* container, const ComputedStyle& own, int32_t* x,
                    int32_t* y) noexcept {
  *x = 0;
  *y = 0;
  ContainerReflowState* state = container ? container->GetReflowState() : nullptr;
  ContentBoxSide* side = container ? container->GetBoxSide() : nullptr;
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  if (!state || !style) return;
  *x = Border(style->borderLeftWidth, style->borderLeftStyle) + Padding(style->paddingLeft);
  *y = Clamp32(int64_t{state->y} + state->PendingMargin());
  if (!state->line_has_content) return;
  const LineItem* line = state->line;
  const int32_t content = Clamp32(int64_t{state->committed_width} + state->pending_width);
  const int32_t line_height = std::max<int32_t>(state->line_height, 0);
  int64_t start = line ? int64_t{line->GetX()} + line->GetUsedWidth() : *x;
  int64_t top = line ? line->GetY() : *y;
  if (!line) {
    // The line is not placed yet: it takes the band beside the floats
    // where what it holds so far fits.
    if (FloatBands* floats = side->GetFloatBands()) {
      const FloatBand band =
          floats->GetBand(*y, *x, state->content_width, std::max(content, 0), line_height);
      start = band.x;
      top = band.y;
    }
  }
  if (own.layoutFlags & ComputedStyle::LAYOUT_WAS_INLINE) {
    if (style->direction == CSS_KW_RTL) return;
    *x = Clamp32(start + content);
    *y = Clamp32(top);
    return;
  }
  const int32_t height = std::max(line ? line->GetHeight() : 0, line_height);
  *y = Clamp32(top + height);
}

// The block the element is laid out in, where its static place counts from.
LayoutBox* StaticContainer(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element ? element->ParentNode() : nullptr; up; up = up->ParentNode()) {
    LayoutNode* box = up->GetLayoutBox();
    if (box && box->IsBlockContainer()) return static_cast<LayoutBox*>(box);
  }
  return nullptr;
}

// Where the block inner lies in the block outer around it, summed from
// the places the blocks between hold in this layout (the root's
// coordinates when outer is none). False when a box other than a block
// stands between or is inner (an inline, an inline block, a table part):
// that place is the lines' or the table's, and the rectangle queries that
// find it build styles of their own for the elements they pass, which the
// next pass takes for a change and lays the page out again, without end.
bool BlockOffsetWithin(const LayoutNode* inner, const LayoutNode* outer, int32_t* x,
                       int32_t* y) noexcept {
  const MarkupNode* containing = outer ? outer->GetElement() : nullptr;
  int64_t dx = 0, dy = 0;
  const MarkupNode* at = inner->GetElement();
  for (; at && at != containing; at = BoxRectHost::ContainingOf(at)) {
    const LayoutNode* between = at->GetLayoutBox();
    if (!between || !between->IsBlockContainer() || between->IsInline()) return false;
    dx += static_cast<const BlockBox*>(between)->GetHorizontalPosition();
    dy += static_cast<const BlockBox*>(between)->GetVerticalPosition();
  }
  if (at != containing) return false;
  *x = Clamp32(dx);
  *y = Clamp32(dy);
  return true;
}

// Where the block the box is laid out in lies in its containing block.
// Nothing for a fixed box, which the view places, nor when the containing
// block is not a block or no plain walk of blocks reaches it.
void StaticContainerOffset(const LayoutNode* box, int32_t* x, int32_t* y) noexcept {
  *x = 0;
  *y = 0;
  if (box->IsFixedPositioned()) return;
  LayoutBox* container = StaticContainer(box->GetElement());
  LayoutNode* ancestor = PositionedAncestor(box->GetElement());
  if (!container || container == ancestor) return;
  if (ancestor && !ancestor->IsBlockContainer()) return;
  int32_t dx = 0, dy = 0;
  if (!BlockOffsetWithin(container, ancestor, &dx, &dy)) return;
  *x = dx;
  *y = dy;
}

// Moves the view translation for as long as it lives.
class ShiftedView {
 public:
  ShiftedView(int32_t dx, int32_t dy) noexcept
      : target_(InvalidationTarget::Current()), dx_(dx), dy_(dy) {
    if (target_) target_->Translate(dx_, dy_);
  }
  ~ShiftedView() {
    if (target_) target_->Translate(-dx_, -dy_);
  }
  ShiftedView(const ShiftedView&) = delete;
  ShiftedView& operator=(const ShiftedView&) = delete;

 private:
  InvalidationTarget* target_;
  int32_t dx_;
  int32_t dy_;
};

void SetHorizontalOffset(AbsolutePositionRecord* record, int16_t offset) noexcept {
  const uint32_t word = static_cast<uint32_t>(record->second);
  record->second =
      static_cast<int32_t>((word & ~0x00FFFF00u) | (uint32_t(static_cast<uint16_t>(offset)) << 8));
}

void SetWordA(AbsolutePositionRecord* record, uint32_t word) noexcept {
  record->first = (record->first & AbsolutePositionRecord::FIXED_BIT) | word;
}

}  // namespace

int32_t PositionedBox::GetContainingWidth(const LayoutNode* box) noexcept {
  LayoutNode* ancestor =
      box && !box->IsFixedPositioned() ? PositionedAncestor(box->GetElement()) : nullptr;
  if (!ancestor) {
    PositionedViewport* viewport = PositionedViewport::Current();
    return viewport ? std::max(0, viewport->GetViewportWidth()) : 0;
  }
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  BordersOf(ancestor, &left, &right, &top, &bottom);
  return std::max(0, ContainingBorderWidth(ancestor) - left - right - RightBarWidth(ancestor));
}

void AbsoluteBlockBox::LayoutOutOfFlow(CascadeNode* node, int32_t* width,
                                       LayoutContext* /*context*/) noexcept {
  const ComputedStyle* style = StyleOf(node);
  if (!style) return;
  const bool content_box = style->boxSizing == CSS_KW_CONTENT_BOX;
  const int32_t edges = content_box ? Border(style->borderLeftWidth, style->borderLeftStyle) +
                                          Border(style->borderRightWidth, style->borderRightStyle) +
                                          Padding(style->paddingLeft) + Padding(style->paddingRight)
                                    : 0;
  int32_t left = style->left;
  int32_t right = style->right;
  int32_t margin_left =
      SetMargin(style->layoutFlags, ComputedStyle::LAYOUT_MARGIN_LEFT_AUTO, style->marginLeft);
  int32_t margin_right =
      SetMargin(style->layoutFlags, ComputedStyle::LAYOUT_MARGIN_RIGHT_AUTO, style->marginRight);

  int32_t containing = *width;
  int32_t border_left = 0, border_right = 0, border_top = 0, border_bottom = 0;
  uint32_t word_b = static_cast<uint32_t>(absolute_.second) & ~IN_INLINE_ANCESTOR;
  LayoutNode* ancestor = IsFixedPositioned() ? nullptr : PositionedAncestor(GetElement());
  if (IsFixedPositioned() || ancestor) containing = PositionedBox::GetContainingWidth(this);
  sized_against_ = containing;
  if (ancestor) {
    if (ancestor->IsInline() && !ancestor->IsInlineBlock()) word_b |= IN_INLINE_ANCESTOR;
    BordersOf(ancestor, &border_left, &border_right, &border_top, &border_bottom);
  }
  absolute_.second = static_cast<int32_t>(word_b);

  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  const bool has_state = container && container->GetReflowState();
  const bool rtl = style->direction == CSS_KW_RTL;
  int32_t static_x = 0;
  int32_t static_y = 0;
  StaticPosition(container, *style, &static_x, &static_y);
  const bool both_auto = left == AUTO_16 && right == AUTO_16;
  if (both_auto) {
    if (rtl) {
      right = has_state ? std::max(0, containing - static_x) : 0;
    } else {
      left = has_state ? static_x : 0;
    }
  }
  int32_t box_width = style->width >= 0 ? style->width
                      : IsPercentage16(style->width)
                          ? Clamp16(int64_t{containing} * -style->width / 100)
                          : AUTO_16;
  int32_t solved_right = right;
  int32_t solved_left = left;
  int32_t ml = margin_left;
  int32_t mr = margin_right;
  PositionedBox::SolveHorizontal(containing, edges, &solved_right, solved_left, box_width, &ml,
                                 &mr);
  const int64_t used_side =
      (solved_left != AUTO_16 ? solved_left : 0) + (solved_right != AUTO_16 ? solved_right : 0);
  offsets_room_ = Clamp16(used_side);
  if (box_width == AUTO_16) {
    // Both offsets given leave the width between them.
    box_width = std::max<int64_t>(0, int64_t{containing} - ml - mr - edges - used_side);
  }
  int32_t clamped = box_width;
  if (!IsNoMaximum(style->maxWidth) && clamped > style->maxWidth) clamped = style->maxWidth;
  if (clamped < style->minWidth) clamped = style->minWidth;
  if (clamped != box_width) {
    box_width = clamped;
    solved_right = right;
    ml = margin_left;
    mr = margin_right;
    PositionedBox::SolveHorizontal(containing, edges, &solved_right, solved_left, box_width, &ml,
                                   &mr);
  }
  *width = Clamp16(int64_t{box_width} + edges);

  int64_t x;
  uint32_t word_a = static_cast<uint32_t>(absolute_.first) & ~(ANCHOR_RIGHT | 0x7FFEu);
  int16_t offset;
  if (both_auto || !has_state) {
    if (!rtl) {
      offset = STATIC_LEFT;
      x = int64_t{static_x} + ml;
    } else {
      word_a |= ANCHOR_RIGHT;
      offset = 0;
      x = int64_t{containing} - (containing - static_x) - mr - *width;
    }
  } else if (left == AUTO_16) {
    word_a |= ANCHOR_RIGHT | (static_cast<uint32_t>(std::min(border_right, 0x3FFF)) << 1);
    offset = Clamp16(-(int64_t{right} + mr));
    x = int64_t{containing} + offset - *width + border_left;
  } else {
    offset = Clamp16(int64_t{left} + ml);
    x = int64_t{offset} + border_left;
  }
  SetWordA(&absolute_, word_a);
  SetHorizontalOffset(&absolute_, offset);
  SetHorizontalPosition(Clamp16(x));
}

void AbsoluteBlockBox::ComputeOutOfFlowHeight(CascadeNode* node, int32_t* height,
                                              LayoutContext* context) noexcept {
  const ComputedStyle* style = StyleOf(node);
  if (!style) return;
  const bool content_box = style->boxSizing == CSS_KW_CONTENT_BOX;
  const int32_t edges = content_box
                            ? Border(style->borderTopWidth, style->borderTopStyle) +
                                  Border(style->borderBottomWidth, style->borderBottomStyle) +
                                  Padding(style->paddingTop) + Padding(style->paddingBottom)
                            : 0;
  int32_t margin_top =
      SetMargin(style->layoutFlags, ComputedStyle::LAYOUT_MARGIN_TOP_AUTO, style->marginTop);
  int32_t margin_bottom =
      SetMargin(style->layoutFlags, ComputedStyle::LAYOUT_MARGIN_BOTTOM_AUTO, style->marginBottom);
  int32_t containing = 0;
  int32_t border_left = 0, border_right = 0, border_top = 0, border_bottom = 0;
  LayoutNode* ancestor = IsFixedPositioned() ? nullptr : OffsetHeightAncestor(GetElement());
  PositionedViewport* viewport = PositionedViewport::Current();
  if (ancestor) {
    BordersOf(ancestor, &border_left, &border_right, &border_top, &border_bottom);
    containing =
        std::max(0, ancestor->GetHeight() - border_top - border_bottom - BottomBarHeight(ancestor));
  } else if (viewport && context) {
    containing = PositionedBox::GetAvailableHeight(viewport, context, GetElement());
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  const bool has_state = container && container->GetReflowState();
  int32_t static_x = 0;
  int32_t static_y = 0;
  StaticPosition(container, *style, &static_x, &static_y);

  int32_t top = style->top;
  int32_t bottom = style->bottom;
  const bool both_auto = top == AUTO_32 && bottom == AUTO_32;
  if (both_auto) top = has_state ? static_y : 0;
  int32_t box_height = *height;
  int32_t solved_top = top;
  int32_t solved_bottom = bottom;
  int32_t mt = margin_top;
  int32_t mb = margin_bottom;
  PositionedBox::SolveVertical(containing, edges, &solved_top, &solved_bottom, &box_height, &mt,
                               &mb);
  // Both sides set with an auto height: the box fills what they leave.
  if (box_height == AUTO_32 && solved_top != AUTO_32 && solved_bottom != AUTO_32) {
    box_height = Clamp32(
        std::max<int64_t>(0, int64_t{containing} - solved_top - solved_bottom - mt - mb - edges));
  }
  if (box_height != AUTO_32) {
    int32_t clamped = box_height;
    if (!IsNoMaximum(style->maxHeight) && clamped > style->maxHeight) clamped = style->maxHeight;
    if (clamped < style->minHeight) clamped = style->minHeight;
    if (clamped != box_height) {
      box_height = clamped;
      solved_bottom = bottom;
      mt = margin_top;
      mb = margin_bottom;
      PositionedBox::SolveVertical(containing, edges, &solved_top, &solved_bottom, &box_height, &mt,
                                   &mb);
    }
  }
  *height = box_height;

  uint32_t word_a = static_cast<uint32_t>(absolute_.first) & ~(ANCHOR_BOTTOM | 0x7FFF0000u);
  int64_t y;
  if (both_auto || !has_state) {
    absolute_.offset = STATIC_TOP;
    y = int64_t{both_auto ? top : (top == AUTO_32 ? 0 : top)} + mt;
  } else if (top == AUTO_32) {
    word_a |= ANCHOR_BOTTOM | (static_cast<uint32_t>(std::min(border_bottom, 0x7FFF)) << 16);
    absolute_.offset = Clamp32(-(int64_t{solved_bottom} + mb));
    // Placed once the containing block's height is known.
    y = int64_t{absolute_.offset} - border_bottom;
  } else {
    absolute_.offset = Clamp32(int64_t{solved_top} + mt);
    y = int64_t{absolute_.offset} + (ancestor ? border_top : 0);
  }
  SetWordA(&absolute_, word_a);
  y_ = Clamp32(y);
}

void AbsoluteBlockBox::ContainerToPlacementOrigin(int32_t* dx, int32_t* dy) noexcept {
  int32_t x = 0, y = 0;
  StaticContainerOffset(this, &x, &y);
  *dx = GetHorizontalOffset() == STATIC_LEFT ? 0 : -x;
  *dy = absolute_.offset == STATIC_TOP ? 0 : -y;
}

bool AbsoluteBlockBox::UpdateBottomAnchor(LayoutContext* context) noexcept {
  if (!(GetPlacementA() & ANCHOR_BOTTOM)) return false;
  LayoutNode* ancestor = IsFixedPositioned() ? nullptr : OffsetHeightAncestor(GetElement());
  int32_t available = 0;
  if (ancestor) {
    available = ancestor->IsInline() ? ancestor->GetLayoutHeight()
                                     : ancestor->GetHeight() - BottomBarHeight(ancestor);
  } else if (PositionedViewport* viewport = PositionedViewport::Current()) {
    available = viewport->GetViewportHeight();
  }
  const int32_t border_bottom = static_cast<int32_t>((GetPlacementA() >> 16) & 0x7FFF);
  const int32_t y =
      Clamp32(int64_t{available} + absolute_.offset - border_bottom - int64_t{GetHeight()});
  if (y == y_) return false;
  // In its own layout the box tells the view once it is placed, from
  // where it was shown: its place so far is a guess nobody saw.
  const bool tell = !GetBlockRecord();
  if (tell) InvalidateArea(context);
  y_ = y;
  if (tell) InvalidateArea(context);
  return true;
}

bool AbsoluteBlockBox::RepositionAfterMove(LayoutContext* context) noexcept {
  if (GetPlacementA() & ANCHOR_RIGHT) {
    LayoutNode* ancestor = IsFixedPositioned() ? nullptr : PositionedAncestor(GetElement());
    int32_t inner = 0;
    int32_t border_left = 0, border_right = 0, border_top = 0, border_bottom = 0;
    if (ancestor) {
      BordersOf(ancestor, &border_left, &border_right, &border_top, &border_bottom);
      inner =
          ContainingBorderWidth(ancestor) - border_left - border_right - RightBarWidth(ancestor);
    } else if (PositionedViewport* viewport = PositionedViewport::Current()) {
      inner = viewport->GetViewportWidth();
    }
    const int16_t x =
        Clamp16(int64_t{inner} + GetHorizontalOffset() - int64_t{GetWidth16()} + border_left);
    if (x != GetHorizontalPosition()) {
      const bool tell = !GetBlockRecord();
      if (tell) InvalidateArea(context);
      SetHorizontalPosition(x);
      if (tell) InvalidateArea(context);
    }
  }
  (void)UpdateBottomAnchor(context);
  return true;
}

int32_t AbsoluteBlockBox::RepositionAfterMove(LayoutContext* /*context*/, int32_t value) noexcept {
  if (value != KEPT_IN_SUBTREE) return 1;
  return RegisterWithContainingBlock() ? 1 : 0;
}

void AbsoluteBlockBox::RepositionIfPending(LayoutContext* context) noexcept {
  (void)UpdateBottomAnchor(context);
}

void AbsoluteBlockBox::ReportSizeChange(LayoutContext* context, bool /*width_changed*/,
                                        bool /*height_changed*/) noexcept {
  {
    // The containing block tells this while the view stands at its
    // origin; a side at its static place counts from the block between.
    int32_t cx = 0, cy = 0, dx = 0, dy = 0;
    StaticContainerOffset(this, &cx, &cy);
    ContainerToPlacementOrigin(&dx, &dy);
    ShiftedView view(cx + dx, cy + dy);
    (void)RepositionAfterMove(context);
  }
  // Sized while its containing block still measured itself (a shrinking
  // box narrow until its lines are in): the next pass sizes it again
  // against the width that block settled on.
  if (SizedByContainingWidth() && sized_against_ != PositionedBox::GetContainingWidth(this)) {
    if (BoxContent* content = GetContent()) content->SetReflowPending(true);
    GetBoxSide()->RecordForReflow();
  }
}

int32_t AbsoluteBlockBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* resume,
                                 int32_t resume_value) noexcept {
  const int32_t status = LayOutPositioned(node, context, resume, resume_value);
  if (status == LAYOUT_ABORT) DropLayoutRecords();
  return status;
}

int32_t AbsoluteBlockBox::LayOutPositioned(CascadeNode* node, LayoutContext* context,
                                           MarkupNode* resume, int32_t resume_value) noexcept {
  MarkupNode* element = GetElement();
  BoxContent* content = GetContent();
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!element || !content || !cascade || !context) return LAYOUT_ABORT;
  if (resume && resume != element && GetBlockRecord()) {
    int32_t status = content->LayoutChildren(node, context, resume, resume_value);
    if (status == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
    if (status != LAYOUT_CONTINUE) return status;
    return FinishLayout(context, 0);
  }
  // As for blocks: outside any container being laid out only the style
  // is made ready.
  ContainerContent* outer = cascade->GetContainer(node);
  if (!outer || !outer->GetReflowState()) return BaseLayout(this, node, context);
  BlockLayoutRecord* record = GetLayoutRecord(node);
  if (!record) return LAYOUT_ABORT;
  const bool was_dirty = element->HasState(WAS_DIRTY_MARKS);
  element->SetState(DIRTY_MARKS, false);
  const ComputedStyle* style = cascade->GetStyle(node);
  if (!style) return LAYOUT_ABORT;
  absolute_.first = style->position == CSS_KW_FIXED
                        ? (absolute_.first | AbsolutePositionRecord::FIXED_BIT)
                        : (absolute_.first & ~AbsolutePositionRecord::FIXED_BIT);
  if (BaseLayout(this, node, context) == LAYOUT_ABORT) return LAYOUT_ABORT;
  style = cascade->GetStyle(node);
  if (!style) return LAYOUT_ABORT;

  record->saved_x = GetHorizontalPosition();
  record->saved_y = y_;
  record->saved_width = GetWidth();
  record->saved_height = GetHeight();
  record->saved_box_width = GetBoxSide()->GetBoxWidth();
  record->saved_bounds = overflow_;
  record->offset = context->resume_offset;
  context->resume_offset = 0;

  uint32_t word_b = static_cast<uint32_t>(absolute_.second) & 0x00FFFF20u;
  if (style->width >= 0) word_b |= WIDTH_IS_LENGTH;
  if (IsPercentage16(style->width)) word_b |= WIDTH_FROM_CONTAINING;
  if (style->height != AUTO_32 && style->height < 0) word_b |= HEIGHT_FROM_CONTAINING;
  if (style->left != AUTO_16 || style->right != AUTO_16 || style->top != AUTO_32 ||
      style->bottom != AUTO_32) {
    word_b |= SIDES_SET;
  }
  if (style->left == AUTO_16 && style->right == AUTO_16) word_b |= STATIC_SIDES;
  absolute_.second = static_cast<int32_t>(word_b);
  horizontal_ &= ~(HORIZONTAL_FIXED_WIDTH | HORIZONTAL_BIT_20 | HORIZONTAL_BEFORE_RESUME);
  if (!IsPercentage16(style->width)) horizontal_ |= HORIZONTAL_FIXED_WIDTH;
  // The container keeps the box where it would have stood, for the walks.
  const int32_t placed = outer->PlaceOutOfFlowBox(context, this);
  if (placed == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  if (placed != CONTENT_DONE) return placed;

  const bool laid_out_before = (horizontal_ & HORIZONTAL_LAID_OUT) != 0;
  bool forced = was_dirty || !laid_out_before || context->paged_medium == PAGED_PAGINATE ||
                (context->stop_element && element->IsAncestorOf(context->stop_element));

  int32_t width = GetBoxSide()->GetBoxWidth();
  if (LayoutBox* parent = outer->GetBox()) width = parent->GetBoxSide()->GetBoxWidth();
  LayoutOutOfFlow(node, &width, context);
  WaitForSettledInlineBlock();
  if (width != record->saved_box_width) forced = true;
  GetBoxSide()->SetBoxWidth(width);
  // The content sizes itself once its width is known.
  if (content->Layout(node, context) != CONTENT_UNCHANGED) forced = true;
  int32_t height = style->height;
  ComputeOutOfFlowHeight(node, &height, context);
  // A height the sides decided is the content's to take.
  if (height != style->height && height != AUTO_32) {
    ComputedStyle* own = cascade->EnsureOwnStyle(node);
    if (!own) return LAYOUT_ABORT;
    if (own->height != height) forced = true;
    own->height = height;
  }

  if (ZOrderList* list = cascade->GetStackingContext(node)) {
    GetListEntry()->SetZ(style->zIndex == ComputedStyle::Z_INDEX_AUTO ? 0 : style->zIndex);
    list->Insert(GetListEntry());
  }
  InvalidationTarget* target = InvalidationTarget::Current();
  // The view stands at the origin of the block the box is laid out in;
  // its placement may count from the containing block's.
  ContainerToPlacementOrigin(&record->placement_dx, &record->placement_dy);
  record->translated_x = GetHorizontalPosition();
  record->translated_y = y_;
  if (target) {
    target->Translate(record->placement_dx, record->placement_dy);
    target->Translate(record->translated_x, record->translated_y);
  }

  if (!forced) {
    ZOrderList* list = cascade->GetStackingContext(node);
    const bool kept = !list || list->ReinsertWithin(element, context);
    (void)RepositionAfterMove(context);
    // Its content kept, the box may still have moved from where it was
    // shown.
    InvalidateChanges(context, 0);
    if (target) target->Translate(-record->placement_dx, -record->placement_dy);
    // Kept as it was, the box hands the flow after it what came before it:
    // blocks beside a float that changed are laid out again.
    context->resume_offset = record->offset;
    ReportExtent(node);
    ReleaseLayoutRecord();
    return kept && RegisterWithContainingBlock() ? LAYOUT_CONTINUE : LAYOUT_ABORT;
  }
  ClearBounds();
  ResetStackingList();
  StartOnFirstPage(node, context);
  int32_t status = content->LayoutChildren(node, context, nullptr, CONTENT_FROM_START);
  if (status == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  if (status != LAYOUT_CONTINUE) return status;
  return FinishLayout(context, 0);
}

void AbsoluteBlockBox::WaitForSettledInlineBlock() noexcept {
  if (!(GetPlacementA() & ANCHOR_RIGHT) && !SizedByContainingWidth()) return;
  LayoutNode* ancestor = IsFixedPositioned() ? nullptr : PositionedAncestor(GetElement());
  if (!ancestor || !ancestor->IsInlineBlock()) return;
  const ContainerContent* holder = ancestor->GetContainerContent();
  if (!holder || !holder->MeasuresItself()) return;
  if (BoxContent* content = GetContent()) content->SetReflowPending(true);
  GetBoxSide()->RecordForReflow();
}

bool AbsoluteBlockBox::RegisterWithContainingBlock() noexcept {
  const uint32_t word_b = GetPlacementB();
  if (!(GetPlacementA() & (ANCHOR_RIGHT | ANCHOR_BOTTOM)) &&
      !(word_b & (WIDTH_FROM_CONTAINING | HEIGHT_FROM_CONTAINING)) && !SizedByContainingWidth()) {
    return true;
  }
  LayoutNode* ancestor = IsFixedPositioned() ? nullptr : PositionedAncestor(GetElement());
  if (!ancestor || !ancestor->IsBlockContainer()) return true;
  BlockLayoutRecord* outer = static_cast<BlockBox*>(ancestor)->GetBlockRecord();
  if (!outer) return true;
  if (!ChangeChain::Push(&outer->changes, this, 0)) return false;
  absolute_.second = static_cast<int32_t>(word_b | REGISTERED);
  return true;
}

// Where the box reaches, told to its container whether the box was laid
// out or kept, so the container's bounds (and a scrolling box around it)
// cover it alike. A fixed box reports nothing, nor does one whose
// containing block lies outside a scrolling box around it: its reach,
// gathered by the boxes inside, would give that box bars. A scrolling box
// that is or holds the containing block scrolls to the box, once it lays
// out in its own room (placed while it measures, the box reaches where it
// will not stay), when a side places it across (at its static place it
// reports where the line stood when it was laid out) and against a block:
// an inline containing block is measured from the pass before. Nor does
// one placed against a width its containing block no longer has: the pass
// that styles it again reports where it stays. Nor one whose content still
// measures itself, laid out in the room its containing block leaves (none,
// in an inline block holding only this box): the pass at the width it
// settles on reports.
void AbsoluteBlockBox::ReportExtent(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  ContainerContent* container = cascade ? cascade->GetContainer(node) : nullptr;
  if (!container || IsFixedPositioned()) return;
  if (ScrollerBeforeContainingBlock(GetElement())) return;
  const ComputedStyle* style = cascade->GetStyle(node);
  if (style &&
      (PlacedAgainstAnotherWidth(this, *style) || StyledBeforeBlockHadWidth(this, *style))) {
    LayoutNode* scroller_box = nullptr;
    if (ScrollableContent* scroller = NearestScroller(GetElement(), &scroller_box)) {
      scroller->NoteReachUntold();
      // Untold to a measure, the reach is withheld from it: told at the
      // settled width, it has the box measure again beside its bar.
      if (scroller->LaysOutToMeasure()) scroller->NoteReachWithheld();
    }
    return;
  }
  if (const ContainerContent* own = GetContainerContent(); own && own->MeasuresItself()) {
    // A scrolling box measuring itself around goes without this reach,
    // static sides or not: it measures again if the reach, told in the
    // pass after, asks for a bar.
    LayoutNode* scroller_box = nullptr;
    ScrollableContent* scroller = NearestScroller(GetElement(), &scroller_box);
    if (scroller && scroller->LaysOutToMeasure()) {
      scroller->NoteReachWithheld();
    } else if (scroller) {
      // Around a scroller at its width the reach is only late: this pass
      // says nothing of the bar it asks for. A box that takes all its room
      // keeps what it laid out measuring, and would never tell the reach:
      // the pass after lays it out at its width to tell it.
      scroller->NoteReachUntold();
      if (BoxContent* content = GetContent()) content->SetReflowPending(true);
      GetBoxSide()->RecordForReflow();
    }
    return;
  }
  TraversalRect rect;
  GetPlacedRect(this, style, &rect);
  const int32_t bottom =
      (GetPlacementA() & ANCHOR_BOTTOM) ? y_ : Clamp32(int64_t{y_} + GetHeight());
  LayoutNode* scroller_box = nullptr;
  ScrollableContent* scroller = NearestScroller(GetElement(), &scroller_box);
  // Styled against another width (the one a scroller around measured in),
  // the box reaches where it may not stay.
  const bool stale = scroller && style &&
                     (style->layoutFlags & ComputedStyle::LAYOUT_DEPENDS_ON_WIDTH) &&
                     style->containingBlockWidth != PositionedBox::GetContainingWidth(this);
  const bool held = scroller && !scroller->LaysOutToMeasure() &&
                    !(GetPlacementB() & (STATIC_SIDES | IN_INLINE_ANCESTOR));
  // A box of no area, with nothing reaching out of it, covers nothing to
  // scroll to: its corner would give the boxes around it bounds, and a
  // scrolling box a bar.
  bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
  // A scrolling block of its own width, laid out at a new one, holds the
  // box placed by the percentages of the old: that reach would give the
  // block a bar it has at neither width. The pass that styles the box
  // again tells where it stays; until then this pass says nothing of the
  // bar, so the block keeps what it asked of a box around for it.
  LayoutNode* ancestor = PositionedAncestor(GetElement());
  if (stale && ancestor == scroller_box && !scroller->IsShrinkToFit(false) &&
      !scroller->LaysOutToMeasure()) {
    if (!empty) scroller->NoteReachUntold();
    empty = true;
  }
  // Nor does one wholly left of the scrolling box's padding edge or above
  // it, where no scrolling reaches: its far sides would still stretch the
  // content to scroll to (a box placed against the right of a scroller
  // narrower than the box), and a float between would carry them there in
  // its bounds even while the scrolling box measures. Right to left, the
  // content left of the edge is scrolled to.
  bool outside = false;
  if (scroller && !empty && ancestor &&
      (ancestor == scroller_box || (ancestor->IsBlockContainer() && !ancestor->IsInline()))) {
    int32_t dx = 0, dy = 0;
    const bool placed =
        ancestor == scroller_box || BlockOffsetWithin(ancestor, scroller_box, &dx, &dy);
    int32_t left = 0, right = 0, top = 0, bottom_border = 0;
    BordersOf(scroller_box, &left, &right, &top, &bottom_border);
    const ComputedStyle* own = scroller_box->GetLayoutStyle();
    const bool rtl = own && own->direction == CSS_KW_RTL;
    if (placed) {
      outside = (!rtl && int64_t{rect.right} + dx <= left) || int64_t{rect.bottom} + dy <= top;
      empty = outside;
    }
  }
  // A stale reach to nothing the box scrolls to says nothing of the bar
  // either: the bar is left to what the other boxes tell.
  if (stale && !empty) scroller->NoteReachStale();
  // Placed against the width a shrinking scroller had before (a relayout
  // at a new window styles the box against the old one), the box reaches
  // where it will not stay: told, that reach would settle the scroller's
  // bar, and its measure again, in this reflow. Untold, the bar is left to
  // the pass that styles the box against the width the scroller settled on.
  if (stale && !empty && ancestor == scroller_box && scroller->IsShrinkToFit(false) &&
      !scroller->LaysOutToMeasure() && !(GetPlacementB() & (STATIC_SIDES | IN_INLINE_ANCESTOR))) {
    scroller->NoteReachUntold();
    return;
  }
  // Held back while the scrolling box measures (placed against the room
  // it measures in, the box may stand anywhere), the reach comes in only
  // once it has its width: it measures again if that reach asks for a bar.
  // So does one at its static place as wide as a share of a width its
  // containing block does not keep: measured by it, the box covers what
  // it will not (nothing, at a width of nothing so far).
  const uint32_t word_b = GetPlacementB();
  const bool sized_by_measure = (word_b & WIDTH_FROM_CONTAINING) != 0;
  if (scroller && scroller->LaysOutToMeasure() && !(word_b & IN_INLINE_ANCESTOR) &&
      (!(word_b & STATIC_SIDES) || sized_by_measure)) {
    scroller->NoteReachWithheld();
    // The pass after lays the box out again to tell it: a block around it
    // kept there would hold the bounds the measure left it, without it.
    // Outside the edge as placed against the measuring room, the box may
    // stand inside it at the settled width, where its reach counts.
    if (!empty || outside) {
      if (BoxContent* content = GetContent()) content->SetReflowPending(true);
      GetBoxSide()->RecordForReflow();
    }
  } else if (held && !empty) {
    // Told in a pass after the scrolling box measured (a restyle moved
    // the box, which that measure passed by), the reach asks for the bar
    // as one withheld there does: a box that sizes to fit measures again
    // beside it, where it would show the bar inside its width.
    scroller->NoteReachWithheld();
  }
  container->ReportPositionedExtent(bottom, empty ? nullptr : &rect, held);
}

int32_t AbsoluteBlockBox::FinishLayout(LayoutContext* context, int32_t value) noexcept {
  BlockLayoutRecord* record = GetBlockRecord();
  BoxContent* content = GetContent();
  if (!record || !content) return LAYOUT_CONTINUE;
  int32_t status = content->FinishLayout(context);
  if (status == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
  if (status != CONTENT_DONE && status != CONTENT_UNCHANGED) return status;
  ChangeChain::Flush(&record->changes, context);
  // Placed against the right before its content gave it its width.
  (void)RepositionAfterMove(context);
  InvalidateChanges(context, value);
  // Back at the origin of the block the box is laid out in.
  if (InvalidationTarget* target = InvalidationTarget::Current()) {
    target->Translate(-record->placement_dx, -record->placement_dy);
  }
  ReturnToFlowPage(record->GetCascadeNode(), context);
  if (!RegisterWithContainingBlock()) return LAYOUT_ABORT;
  ReportExtent(record->GetCascadeNode());
  horizontal_ |= HORIZONTAL_LAID_OUT;
  DropLayoutRecords();
  return LAYOUT_CONTINUE;
}
