#include "core/layout/lines/container_line_adapter.h"

#include <algorithm>

#include "core/doctree/hooks/layout_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/lines/line_item.h"

LineAdapterHost::~LineAdapterHost() = default;

bool ContainerLineAdapter::GetLinePosition(CascadeNode* node, LayoutContext* context,
                                           int32_t* position) {
  return container_->GetLinePosition(node, context, position);
}

bool ContainerLineAdapter::AddUnbreakableWidth(MarkupNode* element, int32_t width,
                                               int32_t /*top_extra*/, int32_t /*bottom_extra*/,
                                               int32_t negative_margin) {
  // An element that closes after its container finished its lines has no
  // open line left to take its edge.
  if (!container_->GetReflowState()) return true;
  // The part of a negative margin the edge takes back is no width that
  // cannot wrap.
  container_->AddUnbreakableWidth(element, width + negative_margin, false);
  if (negative_margin) container_->AddUnbreakableWidth(element, -negative_margin, true);
  return true;
}

bool ContainerLineAdapter::AddStartEdge(MarkupNode* element, int32_t width, int32_t /*top_extra*/,
                                        int32_t /*bottom_extra*/, int32_t negative_margin) {
  if (!container_->GetReflowState()) return true;
  container_->AddUnbreakableWidth(element, width + negative_margin, false, true);
  if (negative_margin) container_->AddUnbreakableWidth(element, -negative_margin, true, true);
  return true;
}

int32_t ContainerLineAdapter::AddInlineBox(MarkupNode* element,
                                           const InlineBoxPlacement& placement) {
  const int64_t outer = int64_t(placement.width) + placement.margin_left + placement.margin_right;
  const int32_t width = static_cast<int32_t>(std::clamp<int64_t>(outer, -0x7FFF, 0x7FFF));
  const ContainerReflowState* open = container_->GetReflowState();
  if (!open) return -1;
  // What stands before a space ends there: the box starts a piece of its
  // own, so the widths a table cell or float is measured by do not join it
  // to its neighbours.
  if (placement.break_at_space && open->whitespace_pending) {
    const int32_t flushed = container_->FlushAtBreak(context_, false);
    if (flushed == LAYOUT_RESTART) return INLINE_BOX_RESTART;
    if (flushed != CONTENT_DONE) return -1;
  }
  // The space before the box stays on the line when the box does.
  int64_t room = int64_t(container_->GetAvailableWidth(false)) - open->pending_whitespace;
  // What waits to be placed may itself go to the next line, as after a
  // break inside a word: the box then joins it there if they fit.
  const int64_t piece =
      int64_t(open->committed_width) + open->pending_width + open->pending_word_width;
  const LineItem* held = open->line;
  if (width > room && held && held->GetUsedWidth() > 0 &&
      held->GetWidth() - held->GetUsedWidth() < piece) {
    room = container_->GetAvailableWidth(true) - piece;
  }
  // A line that holds only start edges takes the box however wide: the
  // edges go with it.
  if (width > room && !container_->IsLineNearlyEmpty() && !container_->HoldsOnlyEdges()) {
    return INLINE_BOX_LINE_FULL;
  }
  const int32_t above = placement.ascent + placement.top_extra + placement.overflow_top;
  const int32_t below = placement.descent + placement.bottom_extra + placement.overflow_bottom;
  const int64_t outer_minimum =
      int64_t(placement.minimum) + placement.margin_left + placement.margin_right;
  const int32_t minimum = static_cast<int32_t>(std::clamp<int64_t>(outer_minimum, -0x7FFF, width));
  if (!container_->AddInlineBox(element, width, minimum, placement.overflow_left, above, below,
                                placement.descent, placement.overflow_right)) {
    return -1;
  }
  // The box stands on the baseline as a word does: the line's height and
  // baseline take its parts above and below.
  ContainerReflowState* state = container_->GetReflowState();
  auto raise = [](int16_t* field, int32_t value) {
    const int16_t narrowed = static_cast<int16_t>(std::clamp(value, -0x7FFF, 0x7FFF));
    if (*field == LINE_METRIC_NONE || narrowed > *field) *field = narrowed;
  };
  const int32_t height = static_cast<int32_t>(
      std::min<int64_t>(int64_t(placement.ascent) + placement.descent, 0x7FFF));
  // One aligned with an edge of the line makes the line at least as high
  // once all it holds is known.
  if (placement.line_edge == INLINE_BOX_AT_TOP) {
    state->piece_top_aligned = std::max(state->piece_top_aligned, static_cast<int16_t>(height));
  } else if (placement.line_edge == INLINE_BOX_AT_BOTTOM) {
    state->piece_bottom_aligned =
        std::max(state->piece_bottom_aligned, static_cast<int16_t>(height));
  } else {
    raise(&state->line_ascent, placement.ascent);
    raise(&state->line_descent, placement.descent);
    raise(&state->line_height, height);
  }
  return INLINE_BOX_PLACED;
}

bool ContainerLineAdapter::BreakLine(LayoutContext* context, MarkupNode* element) {
  (void)element;
  const int32_t status = container_->WrapLine(context);
  return status == CONTENT_DONE || status == LAYOUT_RESTART;
}

bool ContainerLineAdapter::PushDirection(LayoutContext* context, bool right_to_left,
                                         bool override_flag) {
  return container_->PushDirection(context, right_to_left, override_flag);
}

bool ContainerLineAdapter::PopDirection(LayoutContext* context) {
  return container_->PopDirection(context);
}

bool ContainerLineAdapter::LineHasContent() { return !container_->IsLineNearlyEmpty(); }

void ContainerLineAdapter::AllowBreakAfter(MarkupNode* /*element*/) {
  (void)container_->FlushLine(context_, false, false);
}

void ContainerLineAdapter::SetElementPosition(MarkupNode* /*element*/, int32_t /*position*/) {}

int32_t ContainerLineAdapter::LayOutChildren(CascadeNode* node, LayoutContext* context,
                                             MarkupNode* stop, int32_t limit) {
  return host_ ? host_->LayOutChildren(node, context, stop, limit) : LAYOUT_ABORT;
}

int32_t ContainerLineAdapter::GetLineContentWidth() {
  const ContainerReflowState* state = container_->GetReflowState();
  if (!state) return 0;
  const int32_t held = state->line ? state->line->GetUsedWidth() : 0;
  return held + state->committed_width + state->pending_whitespace + state->pending_width;
}

int32_t ContainerLineAdapter::GetNarrowElementLimit() {
  return host_ ? host_->GetNarrowElementLimit() : INT32_MAX;
}

void ContainerLineAdapter::MoveOrigin(int32_t dx, int32_t dy) {
  if (host_) host_->MoveOrigin(dx, dy);
}

void ContainerLineAdapter::GetSavedTranslation(int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (host_) host_->GetSavedTranslation(x, y);
}

void ContainerLineAdapter::SetSavedTranslation(int32_t x, int32_t y) {
  if (host_) host_->SetSavedTranslation(x, y);
}

void ContainerLineAdapter::GetViewTranslation(int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (host_) host_->GetViewTranslation(x, y);
}

const StyleDocumentView* ContainerLineAdapter::GetView() {
  return host_ ? host_->GetView() : nullptr;
}
