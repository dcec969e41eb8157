#include <algorithm>
#include <climits>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/content/page_break_item.h"
#include "core/layout/content/vertical_space_item.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

int32_t Clamp16(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int32_t OuterWidth(BlockItem* box, const ComputedStyle* style) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(
      int64_t(box->GetItemWidth()) + style->marginLeft + style->marginRight, INT32_MIN, INT32_MAX));
}

// The container whose measure counts what this one measures: none above
// a box out of the flow.
ContainerContent* CountingParent(ContainerContent* content) noexcept {
  ContentBoxSide* side = content->GetBoxSide();
  return side && !side->IsAbsolutelyPositioned() ? side->GetParentContainer() : nullptr;
}

int32_t OuterHeight(BlockItem* box, const ComputedStyle* style) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(
      int64_t(box->GetHeight()) + style->marginTop + style->marginBottom, 0, INT32_MAX));
}

}  // namespace

// VerticalSpaceItem.

VerticalSpaceItem::VerticalSpaceItem(MarkupNode* element, int32_t y) noexcept
    : element_(element), word_(static_cast<uint32_t>(std::max(y, 0)) & Y_MASK) {}

VerticalSpaceItem::~VerticalSpaceItem() = default;

void* VerticalSpaceItem::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = CoreAlloc(size);
  if (block) DocMemoryBudget::IncreaseUsed(static_cast<int32_t>(size), false);
  return block;
}

void VerticalSpaceItem::operator delete(void* block, std::size_t size) noexcept {
  if (!block) return;
  DocMemoryBudget::DecreaseUsed(static_cast<int32_t>(size));
  CoreFree(block);
}

void VerticalSpaceItem::operator delete(void* block, const std::nothrow_t&) noexcept {
  CoreFree(block);
}

void VerticalSpaceItem::Traverse(BoxTraversal* traversal, CascadeNode* node,
                                 ContainerContent* container, MarkupNode* /*end*/) noexcept {
  if (!traversal->WantsSpaceItems(this, node)) return;
  ContentBoxSide* side = container ? container->GetBoxSide() : nullptr;
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  if (!style) return;
  int32_t offset = 0;
  LayoutItem* before = PreviousItem();
  if (before && before->IsLine()) {
    LineItem* line = static_cast<LineItem*>(before);
    if (!line->EndsParagraph()) offset = line->GetUsedWidth() - line->GetTrailingWhitespace();
  }
  // The style holds no offset of its own for right and centred text yet:
  // a right-aligned break stands at the line start.
  if (style->textAlign == CSS_KW_RIGHT) offset = 0;
  if (style->textAlign == CSS_KW_CENTER) offset = offset / 2;
  int32_t line_height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  side->GetStrut(&line_height, &ascent, &descent);
  const int32_t dx = offset + std::max<int32_t>(style->paddingLeft, 0);
  const int32_t dy = GetY() - line_height;
  traversal->Translate(dx, dy);
  traversal->VisitSpaceItem(node);
  traversal->Translate(-dx, -dy);
}

// Floats.

void ContainerContent::SetPendingFloat(BlockItem* float_box) noexcept {
  if (reflow_state_) reflow_state_->pending_float = float_box;
}

int32_t ContainerContent::BeginFloat(LayoutContext* context, CascadeNode* /*float_node*/,
                                     BlockItem* float_box) noexcept {
  ContainerReflowState* state = reflow_state_;
  const ComputedStyle* style = Style();
  if (!state || !style || !float_box) return LAYOUT_ABORT;
  int32_t status = FlushLine(context, false, false);
  if (status != CONTENT_DONE) return status;
  state->float_maximum = 0;
  state->run_in = false;
  const ComputedStyle* float_style = float_box->GetItemStyle();
  const int16_t clear = float_style ? float_style->clear : int16_t{CSS_KW_NONE};
  if (clear != CSS_KW_NONE) {
    state->start_float_narrow = 0;
    state->start_float_minimum = 0;
    if (clear == CSS_KW_LEFT || clear == CSS_KW_BOTH) {
      state->line_width -= state->left_float_share;
      state->left_float_share = 0;
    }
    if (clear == CSS_KW_RIGHT || clear == CSS_KW_BOTH) {
      state->line_width -= state->right_float_share;
      state->right_float_share = 0;
    }
  }
  if (!state->line && state->current_item) {
    status = CloseLine(context, CLOSE_BEFORE_BLOCK);
    if (status != CONTENT_DONE) return status;
  } else if (context->paged_medium != PAGED_NONE) {
    if (!HandleStalePageBreaks(context)) return LAYOUT_ABORT;
  }
  state->saved_float_intrusion = state->float_intrusion;
  const int32_t y = state->line ? state->line->GetY() : state->y + state->PendingMargin();
  float_box->SetPosition(content_extras::Left(style), y);
  return CONTENT_DONE;
}

void ContainerContent::PlaceFloat(LayoutContext* context, CascadeNode* /*float_node*/,
                                  BlockItem* float_box) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  const ComputedStyle* float_style = float_box ? float_box->GetItemStyle() : nullptr;
  if (!state || !side || !style || !float_style) return;
  const int32_t outer_width = OuterWidth(float_box, float_style);
  const int32_t outer_height = OuterHeight(float_box, float_style);
  LineItem* line = state->line;

  if (float_box->List() != &Items()) {
    float_box->Unlink();
    if (line && line->List() == &Items()) {
      float_box->InsertBefore(line);
    } else {
      if (LayoutItem* after = InsertionPoint(float_box)) {
        float_box->InsertAfter(after);
      } else {
        float_box->PrependTo(&Items());
      }
      if (context->paged_medium != PAGED_NONE) float_box->SetBreakMarks(true, true);
    }
  }

  FloatBands* floats = side->GetFloatBands();
  const int32_t left = content_extras::Left(style);
  int32_t top = float_box->GetY();
  const int32_t asked_top = top;
  // The first float placed while the line is open keeps what floats took
  // of the line before it: each float takes the band where it stands.
  if (line && !state->line_float_placed) {
    state->line_float_intrusion = state->float_intrusion;
    state->line_float_placed = true;
  }
  FloatBand band{left, top, state->content_width, 0x7FFF};
  bool lowered_by_earlier = false;
  bool lowered_by_clearance = false;
  bool held_unmeasured = false;
  if (floats) {
    const int32_t lowest_top = floats->GetLowestFloatTop();
    top = std::max(top, lowest_top);
    // One held down by a float that cleared stands in the row of floats
    // that clear began, below the floats it cleared: the line's words do
    // not carry it.
    lowered_by_earlier =
        top > asked_top && float_style->clear == CSS_KW_NONE && !floats->LastFloatClears();
    if (float_style->clear != CSS_KW_NONE) {
      const int32_t cleared = floats->GetClearanceY(float_style->clear, top);
      lowered_by_clearance = cleared > top;
      top = cleared;
    }
    band = floats->GetBand(top, left, state->content_width, outer_width, outer_height);
    const bool at_last_top = !lowered_by_clearance && band.y == top && lowest_top > asked_top;
    lowered_by_clearance = lowered_by_clearance && band.y == top;
    held_unmeasured = floats->NoteHeldDown(float_box, float_style->clear, band.y,
                                           lowered_by_clearance, at_last_top);
    state->float_intrusion = static_cast<int16_t>(Clamp16(band.Intrusion(state->content_width)));
  }
  top = band.y;
  // A float that does not fit beside what the line holds (any float, in
  // quirks mode) waits below the line; one standing below it already
  // waits for nothing.
  if (line && line->GetUsedWidth() > 0 && !state->waiting_float &&
      (line->GetHeight() > 0 ? top < line->GetY() + line->GetHeight() : top == line->GetY())) {
    const int32_t room = line->GetWidth() - line->GetUsedWidth() + line->GetTrailingWhitespace();
    if (side->IsQuirksMode() || outer_width > room) {
      state->waiting_float = float_box;
      state->waiting_float_reach = INT32_MIN;
    }
  }
  int32_t x = band.x;
  if (float_style->cssFloat == CSS_KW_RIGHT) {
    x = band.x + band.width - outer_width;
    if (x < 0 && float_box->AllowsFloatOverlap()) x = band.x;
  }
  if (context->paged_medium != PAGED_NONE) {
    if (LayoutPageList* pages = side->GetPageList()) (void)pages->SetCurrentPageAt(0);
  }
  // A shrinking float is placed at no width before it measures: beside the
  // line it is counted all the same, so that its widening reaches the
  // line's measure.
  if (line && outer_width >= 0 && !state->waiting_float) {
    const int32_t line_top = line->GetY();
    const int32_t line_bottom = line_top + line->GetHeight();
    const bool beside = line->GetHeight() > 0 ? top < line_bottom : top == line_top;
    // Held below the line only by the top of a float before it, it still
    // follows the line's words: a shrinking box measures them together,
    // or the line would wrap it away from them at the width found. So it
    // does held below by its clearance from floats that take nothing of
    // the line's measure (those inside a block of set width): how far down
    // they reach while the box measures is no part of the width found;
    // nor, held at the top of a float they held down, is that top.
    const bool clears_unmeasured = lowered_by_clearance && state->line_float_intrusion == 0 &&
                                   state->line_float_extra == 0;
    const bool follows = !beside && (lowered_by_earlier || clears_unmeasured || held_unmeasured) &&
                         line->GetUsedWidth() > 0 &&
                         (line->GetHeight() > 0 ? asked_top < line_bottom : asked_top == line_top);
    if (beside) {
      const int32_t floor = line->GetUsedWidth() - line->GetTrailingWhitespace();
      const int32_t width = std::max(line->GetWidth() - outer_width, floor);
      const int32_t shrink = line->GetWidth() - width;
      const int32_t line_x =
          float_style->cssFloat == CSS_KW_RIGHT ? line->GetX() : line->GetX() + shrink;
      line->Place(line_x, width, line_top);
      state->line_float_taken = shrink;
      state->saved_float_intrusion =
          static_cast<int16_t>(Clamp16(int64_t(state->saved_float_intrusion) + outer_width));
    }
    if (beside || follows) {
      // What a shrinking box measures: a percentage margin refers to the
      // width being found, so only the float's fixed parts count.
      int64_t measured = outer_width;
      if (float_style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_LEFT_PERCENTAGE)
        measured -= float_style->marginLeft;
      if (float_style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE)
        measured -= float_style->marginRight;
      // Nor does a percentage width, resolved against the room: only the
      // float's borders, paddings and a set minimum count.
      if (content_extras::IsPercentWidth(float_style->width)) {
        const int32_t extras = content_extras::Horizontal(float_style);
        int32_t fixed = extras;
        if (float_style->minWidth > 0) {
          fixed = float_style->boxSizing == CSS_KW_BORDER_BOX
                      ? std::max<int32_t>(float_style->minWidth, extras)
                      : float_style->minWidth + extras;
        }
        measured += int64_t{fixed} - float_box->GetItemWidth();
      }
      state->line_float_extra = static_cast<int32_t>(std::clamp<int64_t>(
          int64_t{state->line_float_extra} + std::max<int64_t>(measured, 0), 0, INT32_MAX / 2));
      if (follows) {
        state->line_float_following = static_cast<int32_t>(std::clamp<int64_t>(
            int64_t{state->line_float_following} + std::max<int64_t>(measured, 0), 0,
            INT32_MAX / 2));
      }
      state->line_float_counted = float_box;
      state->line_float_beside = beside;
      if (!beside) state->line_float_taken = 0;
    }
  }
  float_box->SetPosition(x + float_style->marginLeft, top + float_style->marginTop);
  if (state->waiting_float == float_box) state->waiting_float_top = top;
  if (floats) floats->RegisterFloat(float_box);
}

void ContainerContent::ReplaceFloat(LayoutContext* context, CascadeNode* float_node,
                                    BlockItem* float_box) noexcept {
  ContainerReflowState* state = reflow_state_;
  const ComputedStyle* style = Style();
  if (!state || !style || !float_box) return;
  const int32_t y = state->line ? state->line->GetY() : state->y + state->PendingMargin();
  float_box->SetPosition(content_extras::Left(style), y);
  PlaceFloat(context, float_node, float_box);
}

void ContainerContent::WidenCountedFloat(BlockItem* float_box, int32_t delta, int32_t shift_y) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || !float_box || delta <= 0) return;
  const bool counted = float_box == state->line_float_counted;
  if (counted) {
    state->line_float_extra = static_cast<int32_t>(
        std::min<int64_t>(int64_t{state->line_float_extra} + delta, INT32_MAX / 2));
    if (!state->line_float_beside) {
      state->line_float_following = static_cast<int32_t>(
          std::min<int64_t>(int64_t{state->line_float_following} + delta, INT32_MAX / 2));
    }
  }
  // Placed at the width it had before measuring, the float may no longer
  // fit where it stands, beside what the line holds or beside the floats
  // of its band: every box measuring around it counted it there.
  bool measured_around = false;
  for (ContainerContent* outer = this; outer && !measured_around; outer = CountingParent(outer)) {
    measured_around = outer->MeasuresItself();
  }
  if (!measured_around) return;
  LineItem* line = state->line;
  // Only a float standing beside the line takes room from it.
  const bool beside = counted && state->line_float_beside;
  const bool past_line =
      beside && line && line->GetUsedWidth() > 0 &&
      delta > line->GetWidth() - line->GetUsedWidth() + line->GetTrailingWhitespace();
  if (beside && line && !past_line) {
    // The line it stands beside gives up the room it grew into: what
    // follows on the line wraps there, as it does beside the float at its
    // final width.
    const ComputedStyle* float_style = float_box->GetItemStyle();
    const bool right = float_style && float_style->cssFloat == CSS_KW_RIGHT;
    line->Place(right ? line->GetX() : line->GetX() + delta, line->GetWidth() - delta, line->GetY());
    state->line_float_taken =
        static_cast<int32_t>(std::min<int64_t>(int64_t{state->line_float_taken} + delta, INT32_MAX));
  }
  if (!past_line && FitsInItsBand(float_box, shift_y)) return;
  for (ContainerContent* outer = this; outer; outer = CountingParent(outer)) {
    outer->NoteFloatOutgrewPlace();
  }
}

void ContainerContent::FinishCountedFloat(BlockItem* float_box) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || !float_box || float_box != state->line_float_counted) return;
  LineItem* line = state->line;
  const ComputedStyle* float_style = float_box->GetItemStyle();
  if (!line || !float_style || !state->line_float_beside || state->line_float_taken <= 0) return;
  if (OuterHeight(float_box, float_style) > 0) return;
  const int32_t taken = state->line_float_taken;
  state->line_float_taken = 0;
  state->line_float_beside = false;
  const bool right = float_style->cssFloat == CSS_KW_RIGHT;
  line->Place(right ? line->GetX() : line->GetX() - taken, line->GetWidth() + taken, line->GetY());
}

bool ContainerContent::FitsInItsBand(BlockItem* float_box, int32_t shift_y) noexcept {
  ContentBoxSide* side = Side();
  const ComputedStyle* style = Style();
  const ComputedStyle* float_style = float_box->GetItemStyle();
  FloatBands* floats = side ? side->GetFloatBands() : nullptr;
  if (!floats || !style || !float_style || !reflow_state_) return true;
  const int32_t outer_width = OuterWidth(float_box, float_style);
  // Where it was placed: a relative shift moves only where it is shown.
  const int64_t placed = int64_t{float_box->GetY()} - shift_y - float_style->marginTop;
  const int32_t top = static_cast<int32_t>(std::clamp<int64_t>(placed, INT32_MIN, INT32_MAX));
  const int32_t content_width = reflow_state_->content_width;
  const FloatBand band =
      floats->GetBandBefore(float_box->GetItemElement(), top, content_extras::Left(style),
                            content_width, outer_width, OuterHeight(float_box, float_style));
  // Wider than the whole content box, it stands where it is in any band.
  return band.y == top && (band.width >= outer_width || band.width >= content_width);
}

BlockItem* ContainerContent::TakePendingFloat(LayoutContext* context) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return nullptr;
  BlockItem* float_box = state->pending_float;
  state->pending_float = nullptr;
  if (float_box && float_box->CanPlaceNow()) PlaceFloat(context, nullptr, float_box);
  return float_box;
}

void ContainerContent::MoveWaitingFloat(LayoutContext* context, LineItem* line) noexcept {
  ContainerReflowState* state = reflow_state_;
  BlockItem* waiting = state->waiting_float;
  state->waiting_float = nullptr;
  if (!waiting || waiting->List() != &Items()) return;
  ContentBoxSide* side = Side();
  const int32_t delta = line->GetY() + line->GetHeight() - state->waiting_float_top;
  if (delta <= 0) return;
  FloatBands* floats = side ? side->GetFloatBands() : nullptr;
  // The floats moved after they were laid out: the blocks after them were
  // placed beside where they stood and are laid out again.
  if (context) context->resume_offset = 1;
  // The waiting float and every float placed after it, up to the line.
  for (LayoutItem* item = waiting; item && item != line; item = item->NextItem()) {
    if (!item->IsBlockBox()) continue;
    BlockItem* block = static_cast<BlockItem*>(item);
    if (!block->IsFloatBox()) continue;
    block->SetPosition(block->GetX(), block->GetY() + delta);
    if (floats) floats->RegisterFloat(block);
    if (side) {
      TraversalRect rect;
      rect.left = block->GetX();
      rect.top = block->GetY();
      rect.right = block->GetX() + block->GetItemWidth();
      rect.bottom = block->GetY() + block->GetHeight();
      side->Repaint(rect);
    }
  }
  // Their reach down, told where they stood beside the line, goes down
  // with them: a scroller around scrolls to where they end.
  const int32_t reach = state->waiting_float_reach;
  state->waiting_float_reach = INT32_MIN;
  if (reach == INT32_MIN) return;
  const int32_t bottom = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{reach} + delta, INT32_MIN + 1, INT32_MAX));
  if (GetScrollableContent()) {
    TraversalRect moved;
    moved.bottom = bottom;
    AddOverflow(moved);
    return;
  }
  NoteChildReach(bottom);
}

// Clearance and out-of-flow children.

int32_t ContainerContent::AddClearance(LayoutContext* context, MarkupNode* element, int32_t clear,
                                       int32_t extra_space) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side) return LAYOUT_ABORT;
  LayoutItem* before = state->current_item;
  const bool was_closed =
      state->line_closed || !before || !before->IsLine() || before->GetHeight() <= 0;
  int32_t status = FlushLine(context, true, false);
  if (status != CONTENT_DONE) return status;
  if (!state->line && state->first_line) {
    status = NewLine(context, element, 0);
    if (status != CONTENT_DONE) return status;
    int32_t line_height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    side->GetStrut(&line_height, &ascent, &descent);
    state->line->AddContent(0, 0, 0, 0, 0);
    state->line->SetHeightAtLeast(line_height);
  }
  status = CloseLine(context, CLOSE_NEW_LINE);
  if (status == LAYOUT_RESTART) {
    state->line_first_element = element;
    return status;
  }
  if (status != CONTENT_DONE) return status;
  if (context->content_classification) CountLine();

  int64_t y = int64_t(state->y) + state->PendingMargin();
  bool added = false;
  const int32_t mode = side->GetLayoutMode();
  if (was_closed && mode != 1 && mode != 2 && extra_space != 0) {
    y += extra_space;
    added = true;
  }
  bool cleared = false;
  if (clear != CSS_KW_NONE) {
    if (FloatBands* floats = side->GetFloatBands()) {
      const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(y, 0, HEIGHT_MAX));
      const int32_t below = floats->GetClearanceY(clear, at);
      if (below > at) {
        int32_t target = below;
        if (context->paged_medium == PAGED_PAGINATE && !InsertPageBreaksDownTo(context, &target)) {
          return LAYOUT_ABORT;
        }
        y = std::max<int64_t>(target, below);
        cleared = true;
      }
    }
  }
  state->line_width = 0;
  state->left_float_share = 0;
  state->right_float_share = 0;
  if (!added && !cleared) {
    state->line_closed = true;
    return CONTENT_DONE;
  }
  VerticalSpaceItem* space = new (std::nothrow)
      VerticalSpaceItem(element, static_cast<int32_t>(std::clamp<int64_t>(y, 0, HEIGHT_MAX)));
  if (!space) return LAYOUT_ABORT;
  if (cleared && context->paged_medium != PAGED_NONE) space->SetBreakBefore(true);
  InsertItem(space);
  PlaceChild(context, 0, 0, 0, 0, nullptr);
  state->line_closed = true;
  return CONTENT_DONE;
}

int32_t ContainerContent::PlaceOutOfFlowBox(LayoutContext* context, BlockItem* box) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || !box) return LAYOUT_ABORT;
  if (!state->line && !state->line_first_element) {
    const int32_t status = CloseLine(context, CLOSE_BEFORE_BLOCK);
    if (status != CONTENT_DONE) return status;
    if (box->List() != &Items()) {
      box->Unlink();
      InsertItem(box);
    }
    state->previous_character = 0x200B;
  } else {
    if (state->line) {
      box->SetStaticX(state->line->GetInlinePosition() + state->line->GetUsedWidth() +
                      state->committed_width + state->pending_width - 1);
    }
    // The box waits for its line to close and then follows it.
    box->Unlink();
    box->AppendTo(&state->line_positioned);
  }
  return CONTENT_DONE;
}

int32_t ContainerContent::GetStaticX(bool /*flag*/) const noexcept {
  const ContainerReflowState* state = reflow_state_;
  const ComputedStyle* style = Style();
  if (!style) return 0;
  if (state && state->line && style->direction != CSS_KW_RTL) {
    return state->line->GetX() + state->line->GetUsedWidth() + state->committed_width +
           state->pending_width;
  }
  return content_extras::Left(style);
}

int32_t ContainerContent::GetStaticY(bool flag) const noexcept {
  const ContainerReflowState* state = reflow_state_;
  if (!state) return 0;
  const LayoutItem* item = state->current_item;
  if (!item) return state->y;
  if (item->IsLine()) {
    const LineItem* line = static_cast<const LineItem*>(item);
    if (flag && line->GetUsedWidth() < line->GetWidth()) return line->GetY();
  }
  return item->GetY() + item->GetHeight();
}
