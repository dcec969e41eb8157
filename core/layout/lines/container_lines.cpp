// The line operations of ContainerContent: feeding words, spaces and inline
// boxes into the open line, placing and closing lines, the bidi runs, and
// the traversal of lines.
#include <algorithm>
#include <climits>

#include "core/base/unicode/line_break_rule.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/lines/bidi_resolver.h"
#include "core/layout/lines/line_atomic_boxes.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/lines/line_segments.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

int32_t Border(int16_t width, int16_t style) noexcept {
  return style == CSS_KW_NONE || width < 0 ? 0 : width;
}

int32_t LeftExtras(const ComputedStyle* s) noexcept {
  return Border(s->borderLeftWidth, s->borderLeftStyle) + std::max<int32_t>(s->paddingLeft, 0);
}

int32_t Clamp16(int64_t value) noexcept {
  return static_cast<int32_t>(ClampLineValue(value, INT16_MIN, INT16_MAX));
}

// Widths of the 16-bit line fields, -0x7FFF to 0x7FFF.
int32_t ClampWidth(int64_t value) noexcept {
  return static_cast<int32_t>(ClampLineValue(value, -0x7FFF, 0x7FFF));
}

// Sums that stay inside the 16-bit line fields.
int32_t SumWidth(int32_t a, int64_t b) noexcept { return ClampWidth(int64_t(a) + b); }

// Latin letters, the commonest first characters, skip the table.
int32_t ClassOf(const char16_t* first) noexcept {
  if (!first) return BIDI_ON;
  const char16_t c = *first;
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return BIDI_L;
  return GetBidiClass(c);
}

// Narrow text stops at a block: walking from the line's first element to
// the end of the container's subtree, the first element with a box whose
// content is not inline, or that is a list item, ends the walk; only a
// block that is not a list item lets the line be narrowed.
bool TextRunEndsAtBlock(MarkupNode* container, MarkupNode* first) noexcept {
  if (!container || !first) return false;
  const TreeNode* end = container->NextAfterSubtree();
  for (TreeNode* node = first; node && node != end; node = node->Next()) {
    MarkupNode* element = static_cast<MarkupNode*>(node);
    if (element == container || !element->IsElement()) continue;
    LayoutNode* box = element->GetLayoutBox();
    if (!box) continue;
    if (element->Type() == HTML_ELEMENT_LI) return false;
    const BoxContent* content = box->GetContent();
    if (!content || !content->IsInline()) return true;
  }
  return false;
}

// How far across the line's content reaches, in the container's
// coordinates, when it passes the line and the box: text wider than its
// box is overflow that a scrolling box around scrolls to. Only across: the
// box's height is not yet known while its lines close.
bool LineReachPastBox(const ContainerReflowState& state, const LineItem* line,
                      const ComputedStyle* style, int32_t box_width, bool last_line,
                      TraversalRect* out) noexcept {
  const int32_t line_start = line->GetInlinePosition();
  const bool left = state.line_extent_left != INT_MAX && state.line_extent_left < line_start;
  const bool right = state.line_extent_right > line_start + line->GetWidth();
  if (!left && !right) return false;
  const int64_t origin =
      int64_t{line->GetX()} + LineAlignShift(line, style, last_line) - line_start;
  const int64_t from = left ? origin + state.line_extent_left : line->GetX();
  const int64_t to = right ? origin + state.line_extent_right : line->GetX();
  if (from >= 0 && to <= box_width) return false;
  out->left = static_cast<int32_t>(std::clamp<int64_t>(from, INT32_MIN, INT32_MAX));
  out->right = static_cast<int32_t>(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX));
  out->top = out->bottom = 0;
  return true;
}

}  // namespace

BidiResolver* ContainerContent::GetBidiResolver() const noexcept { return bidi_; }

bool ContainerContent::EnsureBidiResolver(LayoutContext* context, bool at_start) noexcept {
  if (!bidi_runs_) {
    bidi_runs_ = BidiResolver::NewRunList();
    if (!bidi_runs_) return false;
  } else {
    bidi_runs_->DeleteAll();
  }
  BidiResolver::Delete(bidi_);
  bidi_ = nullptr;
  const ComputedStyle* style = Style();
  // Made late too, the paragraph keeps its own direction: a right-to-left
  // one read from the left would show its runs in reverse.
  int32_t direction = 1;
  bool override_flag = false;
  if (style) {
    direction = style->direction == CSS_KW_RTL ? 2 : 1;
    override_flag = style->unicodeBidi == CSS_KW_BIDI_OVERRIDE;
  }
  bidi_ = BidiResolver::Create(bidi_runs_, direction, override_flag);
  if (!bidi_) return false;
  if (at_start || !reflow_state_) return true;
  // Made late: what the lines hold so far reads left to right.
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.First()); item; item = item->NextItem()) {
    if (!item->IsLine() || !item->HasContent(false)) continue;
    LineItem* line = static_cast<LineItem*>(item);
    if (bidi_->Push(BIDI_L, line->GetUsedWidth(), line->GetFirstElement(),
                    line->GetInlinePosition()) == BIDI_FAILED) {
      return false;
    }
  }
  ContainerReflowState* state = reflow_state_;
  const int32_t open = state->pending_word_width + state->pending_whitespace +
                       state->pending_width + state->committed_width;
  if (open != 0 &&
      bidi_->Push(BIDI_L, open, state->line_first_element, state->inline_position) == BIDI_FAILED) {
    return false;
  }
  if (context->bidi_mode == 1) context->bidi_mode = 2;
  return true;
}

bool ContainerContent::CheckBidi() const noexcept { return !bidi_ || !bidi_->HasFailed(); }

int32_t ContainerContent::PushBidi(LayoutContext* context, int32_t bidi_class, int32_t width,
                                   MarkupNode* element) noexcept {
  if (!bidi_ && !EnsureBidiResolver(context, false)) return LAYOUT_ABORT;
  int32_t position = 0;
  (void)GetLinePosition(nullptr, context, &position);
  const int32_t changed = bidi_->Push(bidi_class, width, element, position);
  if (changed == BIDI_FAILED) return LAYOUT_ABORT;
  if (changed != BIDI_NO_CHANGE && Side()) {
    // Earlier lines whose levels changed are painted again.
    for (LayoutItem* item = static_cast<LayoutItem*>(items_.Last()); item;
         item = item->PreviousItem()) {
      if (!item->IsLine()) continue;
      LineItem* line = static_cast<LineItem*>(item);
      TraversalRect rect{line->GetX(), line->GetY(), line->GetX() + line->GetWidth(),
                         line->GetY() + line->GetHeight()};
      Side()->Repaint(rect);
      if (line->GetInlinePosition() <= changed) break;
    }
  }
  return CONTENT_DONE;
}

bool ContainerContent::PushDirection(LayoutContext* context, bool right_to_left,
                                     bool override_flag) noexcept {
  if (!bidi_ && !EnsureBidiResolver(context, false)) return false;
  return bidi_->PushEmbedding(right_to_left, override_flag);
}

bool ContainerContent::PopDirection(LayoutContext* /*context*/) noexcept {
  return !bidi_ || bidi_->PopEmbedding();
}

inline void ContainerContent::CommitPendingWord() noexcept {
  ContainerReflowState* state = reflow_state_;
  // Between words nothing is pending: the sums below would change nothing.
  if ((state->pending_word_width | state->pending_word_minimum) == 0) [[likely]]
    return;
  state->pending_width = SumWidth(state->pending_width, state->pending_word_width);
  state->minimum_piece = SumWidth(state->minimum_piece, state->pending_word_minimum);
  state->pending_word_width = 0;
  state->pending_word_minimum = 0;
}

int32_t ContainerContent::AddWord(MarkupNode* element, LayoutContext* context, int32_t width,
                                  int32_t minimum, int32_t ascent, int32_t descent,
                                  int32_t /*line_height*/, int32_t top_extent,
                                  int32_t bottom_extent, int32_t left_overhang,
                                  int32_t right_overhang, const char16_t* first_character,
                                  bool flush_before, bool keep) noexcept {
  ContainerReflowState* const state = reflow_state_;
  if (!state) return LAYOUT_ABORT;
  width = ClampWidth(width);
  minimum = ClampWidth(minimum);
  if (width != 0 || minimum != 0) state->line_has_content = true;
  if (!state->line_first_element) state->line_first_element = element;
  // Each word after white space, and the line's first word, is a place
  // justification may widen. Counted once the word's line is known: a
  // flush before it closes the line it does not join.
  const bool opportunity =
      width != 0 &&
      (state->whitespace_pending || (state->committed_width == 0 && state->pending_width == 0 &&
                                     (!state->line || state->line->GetUsedWidth() == 0)));

  const int32_t bidi_class = ClassOf(first_character);
  // Left-to-right letters in a plain pass need no resolver.
  if (bidi_class != BIDI_L || bidi_ || context->bidi_mode == 0 || context->bidi_mode == 2) {
    const bool push_all = context->bidi_mode == 0 || context->bidi_mode == 2;
    const bool strong_rtl =
        (bidi_class >= BIDI_R && bidi_class <= BIDI_PDF) || bidi_class == BIDI_AN;
    if (push_all || strong_rtl || bidi_) {
      if (PushBidi(context, bidi_class, width, element) != CONTENT_DONE) return LAYOUT_ABORT;
    }
    if (bidi_class >= BIDI_LRE && bidi_class <= BIDI_PDF) return CONTENT_DONE;
    if (bidi_class >= BIDI_EN && bidi_class <= BIDI_CS) {
      state->number_width = SumWidth(state->number_width, width);
    }
  }

  // The line's widths stay within 16 bits each, so these sums cannot
  // overflow.
  const int32_t whitespace = state->pending_whitespace;
  const int32_t committed = state->committed_width;
  const int32_t pending = state->pending_width;
  const int32_t word_ascent = Clamp16(ascent);
  const int32_t word_descent = Clamp16(descent);
  const int32_t word_height = Clamp16(int64_t(word_ascent) + word_descent);
  const int32_t word_top = Clamp16(top_extent);
  const int32_t word_bottom = Clamp16(bottom_extent);
  if (flush_before || whitespace + pending + committed + width > LINE_MAX_WIDTH) {
    const int32_t status = FlushAtBreak(context, keep);
    if (status != CONTENT_DONE) return status;
    state->line_height = static_cast<int16_t>(word_height);
    state->line_ascent = static_cast<int16_t>(word_ascent);
    state->line_descent = static_cast<int16_t>(word_descent);
    int32_t position = 0;
    (void)GetLinePosition(nullptr, context, &position);
    state->extent_left = position - left_overhang;
    state->extent_right = position + width + right_overhang;
    state->extent_top = static_cast<int16_t>(word_top);
    state->extent_bottom = static_cast<int16_t>(word_bottom);
    state->committed_width = width;
    if (!state->line_first_element) state->line_first_element = element;
  } else {
    // No metric yet is the smallest value: the word's always wins over it.
    state->line_height = std::max<int16_t>(state->line_height, static_cast<int16_t>(word_height));
    state->line_ascent = std::max<int16_t>(state->line_ascent, static_cast<int16_t>(word_ascent));
    state->line_descent =
        std::max<int16_t>(state->line_descent, static_cast<int16_t>(word_descent));
    // The word starts after the pending whitespace, where the line's
    // position is: the whitespace counts once, or the line reaches a
    // space further right than its last word and may need a bar for it.
    const int32_t start =
        state->inline_position + committed + whitespace + pending + state->pending_word_width;
    state->extent_left = std::min(state->extent_left, start - left_overhang);
    state->extent_right = std::max(state->extent_right, start + width + right_overhang);
    state->extent_top = std::max<int16_t>(state->extent_top, static_cast<int16_t>(word_top));
    state->extent_bottom =
        std::max<int16_t>(state->extent_bottom, static_cast<int16_t>(word_bottom));
    state->committed_width = SumWidth(committed, whitespace + width);
    state->minimum_piece = SumWidth(state->minimum_piece, whitespace);
    state->pending_whitespace = 0;
    state->whitespace_pending = false;
    CommitPendingWord();
  }
  // Edges from here on come after the word.
  state->only_edges_since_piece = true;
  state->edges_after_piece = 0;
  state->unbreakable_after_piece = 0;
  if (opportunity) ++state->opportunities;
  state->minimum_piece = SumWidth(state->minimum_piece, minimum);
  if (first_character) state->previous_character = *first_character;
  return CONTENT_DONE;
}

bool ContainerContent::AddSpace(LayoutContext* context, int32_t width,
                                MarkupNode* element) noexcept {
  ContainerReflowState* const state = reflow_state_;
  if (!state) return false;
  width = std::max(width, 0);
  // The space starts where the line stands now.
  if (bidi_ && PushBidi(context, BIDI_WS, width, element) != CONTENT_DONE) return false;
  const int32_t whitespace = SumWidth(state->pending_whitespace, width);
  state->pending_whitespace = whitespace;
  state->whitespace_pending = true;
  state->line_has_content = true;
  state->only_edges_since_piece = true;
  state->edges_after_piece = 0;
  state->unbreakable_after_piece = 0;
  const int32_t position = state->inline_position + state->committed_width + whitespace +
                           state->pending_width + state->pending_word_width;
  state->extent_left = std::min(state->extent_left, position);
  CommitPendingWord();
  state->previous_character = u' ';
  return true;
}

bool ContainerContent::AddInlineBox(MarkupNode* element, int32_t width, int32_t minimum,
                                    int32_t left_overhang, int32_t top_extent,
                                    int32_t bottom_extent, int32_t /*descent*/,
                                    int32_t right_overhang) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return false;
  width = std::clamp(width, -0x7FFF, 0x7FFF);
  if (bidi_ && width != 0) {
    const int32_t position = state->inline_position + state->committed_width +
                             state->pending_whitespace + state->pending_width;
    if (bidi_->Push(BIDI_ON, width, element, position) == BIDI_FAILED) return false;
  }
  int32_t position = state->inline_position + state->committed_width + state->pending_whitespace +
                     state->pending_width + state->pending_word_width;
  state->pending_width = SumWidth(state->pending_width, width);
  state->minimum_piece = SumWidth(state->minimum_piece, width);
  state->piece_slack = SumWidth(state->piece_slack, std::max(0, width - minimum));
  if (!state->line_first_element) state->line_first_element = element;
  state->line_has_content = true;
  state->only_edges_since_piece = true;
  state->edges_after_piece = 0;
  state->unbreakable_after_piece = 0;
  state->extent_left = std::min(state->extent_left, position - left_overhang);
  state->extent_right = std::max(state->extent_right, position + width + right_overhang);
  state->extent_top =
      static_cast<int16_t>(std::max<int32_t>(state->extent_top, Clamp16(top_extent)));
  state->extent_bottom =
      static_cast<int16_t>(std::max<int32_t>(state->extent_bottom, Clamp16(bottom_extent)));
  state->previous_character = 0xFFFC;
  return true;
}

void ContainerContent::AddUnbreakableWidth(MarkupNode* /*element*/, int32_t width, bool flag,
                                           bool start_edge) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return;
  state->line_has_content = true;
  if (width == 0) return;
  if (!start_edge) {
    state->only_edges_since_piece = false;
  } else if (state->only_edges_since_piece) {
    state->edges_after_piece = SumWidth(state->edges_after_piece, width);
    if (!flag) state->unbreakable_after_piece = SumWidth(state->unbreakable_after_piece, width);
  }
  if (IsLineNearlyEmpty()) state->leading_edges = 0;
  if (HoldsOnlyEdges()) state->leading_edges = SumWidth(state->leading_edges, width);
  if (!flag) state->unbreakable = SumWidth(state->unbreakable, width);
  // The edge takes room on the line: what follows starts after it.
  state->pending_width = SumWidth(state->pending_width, width);
  state->line_width = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t(state->line_width) + width, INT32_MIN / 2, INT32_MAX / 2));
}

void ContainerContent::AddShrinkable(int32_t width) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || width <= 0) return;
  state->pending_whitespace = SumWidth(state->pending_whitespace, width);
}

int32_t ContainerContent::GetAvailableWidth(bool whole_line) const noexcept {
  const ContainerReflowState* state = reflow_state_;
  if (!state) return 0;
  if (whole_line) return state->content_width;
  // What the open line already holds counts too, or a box would be told of
  // room that is not there.
  const int32_t line_left =
      state->line ? state->line->GetWidth() - state->line->GetUsedWidth() : state->content_width;
  return line_left - state->committed_width - state->pending_word_width - state->pending_width;
}

bool ContainerContent::GetLinePosition(CascadeNode* /*node*/, LayoutContext* /*context*/,
                                       int32_t* position) noexcept {
  const ContainerReflowState* state = reflow_state_;
  if (!state) {
    *position = 0;
    return false;
  }
  *position = state->inline_position + state->committed_width + state->pending_whitespace +
              state->pending_width + state->pending_word_width;
  return true;
}

bool ContainerContent::CanBreakBefore(uint32_t character) const noexcept {
  const ContainerReflowState* state = reflow_state_;
  if (!state || state->previous_character == 0) return false;
  // A space last: the break lies in the space, so the rule reads a plain
  // letter before it, and only what never starts a line after spaces
  // (closing marks, stops) stays on this one.
  const bool space_last = state->previous_character == u' ';
  const uni_char before = space_last ? u'a' : static_cast<uni_char>(state->previous_character);
  return LineBreakBetween(before, static_cast<uni_char>(character),
                          state->whitespace_pending || space_last) == LINE_BREAK_ALLOWED;
}

int32_t ContainerContent::NextTabStop() const noexcept {
  const ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  if (!state || !side) return 0;
  const int32_t t = 8 * side->GetSpaceWidth();
  if (t <= 0) return 0;
  // From the line's start: what it holds and what waits to be placed.
  const int32_t held = state->line ? state->line->GetUsedWidth() : 0;
  const int64_t p = int64_t(held) + state->committed_width + state->pending_whitespace +
                    state->pending_width + state->pending_word_width;
  return static_cast<int32_t>(t * ((p + t + 1) / t) - p);
}

bool ContainerContent::IsLineNearlyEmpty() const noexcept {
  const ContainerReflowState* state = reflow_state_;
  return !state ||
         (state->committed_width == 0 && state->pending_width == 0 &&
          state->pending_word_width == 0 && (!state->line || state->line->GetUsedWidth() == 0));
}

bool ContainerContent::HoldsOnlyEdges() const noexcept {
  const ContainerReflowState* state = reflow_state_;
  return state && state->committed_width == 0 && state->pending_word_width == 0 &&
         state->pending_whitespace == 0 && state->pending_width == state->leading_edges &&
         (!state->line || state->line->GetUsedWidth() == 0);
}

bool ContainerContent::IsFirstLetterPending() const noexcept {
  return reflow_state_ && reflow_state_->first_letter && !reflow_state_->line_has_content &&
         IsEmpty();
}

int32_t ContainerContent::PrepareRelativeChild(LayoutContext* /*context*/) noexcept {
  if (!reflow_state_) return CONTENT_STOP;
  return reflow_state_->restart_pending ? LAYOUT_RESTART : CONTENT_DONE;
}

int32_t ContainerContent::FlushPendingRun(CascadeNode* /*node*/, LayoutContext* context,
                                          MarkupNode* /*element*/, bool keep_minimum) noexcept {
  const int32_t status = FlushLine(context, false, keep_minimum);
  return status == CONTENT_DONE || status == LAYOUT_RESTART ? status : CONTENT_STOP;
}

void ContainerContent::ResetLineState() noexcept {
  ContainerReflowState* state = reflow_state_;
  state->line_height = LINE_METRIC_NONE;
  state->line_ascent = LINE_METRIC_NONE;
  state->line_descent = LINE_METRIC_NONE;
  state->extent_left = INT_MAX;
  state->extent_right = 0;
  state->extent_top = 0;
  state->extent_bottom = 0;
  state->piece_top_aligned = 0;
  state->piece_bottom_aligned = 0;
}

int32_t ContainerContent::FlushLine(LayoutContext* context, bool end_line,
                                    bool keep_minimum) noexcept {
  ContainerReflowState* const state = reflow_state_;
  // Without a reflow state no line is open: nothing to do, and not an
  // error.
  if (!state) return CONTENT_STOP;
  if (end_line) CommitPendingWord();
  const bool waiting = end_line && state->line_first_element && !state->restart_pending;
  // White space after what the line holds, with nothing since (a float
  // came between), trails that content: left pending, it would count as
  // the trailing space of the next piece and shrink the line's width.
  const bool trailing_only = state->pending_whitespace > 0 && state->line &&
                             state->line->GetUsedWidth() > 0 && !state->line_closed;
  const bool place =
      state->committed_width != 0 || state->pending_width != 0 || waiting || trailing_only;
  if (place) {
    const int32_t whitespace = state->pending_whitespace;
    const int32_t opportunities = state->opportunities;
    const int32_t length = SumWidth(state->committed_width, state->pending_width);
    state->pending_whitespace = 0;
    state->opportunities = 0;
    state->committed_width = 0;
    state->pending_width = 0;
    state->leading_edges = 0;
    LineItem* line = state->line;
    bool new_line = !line;
    if (line) {
      // Held to the field's range like the band's height: a line taller
      // than that still fits a band that reads as open.
      const int32_t metric_height =
          state->line_ascent == LINE_METRIC_NONE
              ? 0
              : Clamp16(int64_t(state->line_ascent) + state->line_descent);
      // With nothing more to place, the space trailing the line hangs: a
      // float since placed beside it narrowed the line to its content.
      const int32_t used =
          line->GetUsedWidth() - (length == 0 ? line->GetTrailingWhitespace() : 0);
      new_line =
          (used > 0 && line->GetWidth() - used < length) || state->band_height < metric_height;
    }
    if (new_line) {
      // Closing the line before clears the mark the waiting content set,
      // which an empty line ended by a break needs to keep its height.
      const bool had_content = state->line_has_content;
      const int32_t status = NewLine(context, state->line_first_element, length);
      if (status != CONTENT_DONE) return status;
      state->line_has_content = had_content;
      line = state->line;
    }
    // Read after a new line: its strut may have raised them.
    const int32_t ascent = state->line_ascent == LINE_METRIC_NONE ? 0 : state->line_ascent;
    const int32_t descent = state->line_descent == LINE_METRIC_NONE ? 0 : state->line_descent;
    state->line_extent_left = std::min(state->line_extent_left, state->extent_left);
    state->line_extent_right = std::max(state->line_extent_right, state->extent_right);
    state->line_extent_top = std::max(state->line_extent_top, state->extent_top);
    state->line_extent_bottom = std::max(state->line_extent_bottom, state->extent_bottom);
    state->line_top_aligned = std::max(state->line_top_aligned, state->piece_top_aligned);
    state->line_bottom_aligned = std::max(state->line_bottom_aligned, state->piece_bottom_aligned);
    state->inline_position += whitespace + length;
    if (length != 0 || whitespace != 0 || state->line_has_content) {
      line->AddContent(length, whitespace, opportunities, ascent, descent);
    }
    // The space that trails the line, placed before a float came between,
    // is not counted in its widest width.
    const int32_t trailing =
        length == 0 && whitespace == 0 && !new_line ? line->GetTrailingWhitespace() : whitespace;
    const bool take_minimum = !(keep_minimum && whitespace == 0);
    if (take_minimum) {
      state->line_width = static_cast<int32_t>(ClampLineValue(
          int64_t(state->line_width) + whitespace + state->minimum_piece, 0, INT32_MAX / 2));
    }
    if (state->width_flags & WIDTH_REQUEST_REPORT) {
      const int32_t narrow = std::max(state->minimum_piece - state->piece_slack, 0);
      AddChildWidths(narrow, narrow + state->unbreakable,
                     std::max(state->line_width - trailing, 0));
    }
    if (take_minimum) {
      state->start_float_narrow = 0;
      state->start_float_minimum = 0;
      state->minimum_piece = 0;
      state->piece_slack = 0;
      state->unbreakable = 0;
    }
    if (!state->pending_first_element) state->pending_first_element = state->line_first_element;
    state->line_first_element = nullptr;
  } else if (!keep_minimum) {
    state->minimum_piece = 0;
    state->piece_slack = 0;
    state->unbreakable = 0;
  }
  state->only_edges_since_piece = false;
  state->edges_after_piece = 0;
  state->unbreakable_after_piece = 0;
  CommitPendingWord();
  ResetLineState();
  return CONTENT_DONE;
}

int32_t ContainerContent::FlushAtBreak(LayoutContext* context, bool keep_minimum) noexcept {
  return FlushKeepingStartEdges(context, false, keep_minimum);
}

int32_t ContainerContent::FlushKeepingStartEdges(LayoutContext* context, bool end_line,
                                                 bool keep_minimum) noexcept {
  ContainerReflowState* const state = reflow_state_;
  if (!state) return CONTENT_STOP;
  // The break lies before the start edges that came after the last word,
  // space or box: they take no room on the line it ends and open
  // whichever line the next piece takes.
  const int32_t edges = state->only_edges_since_piece ? state->edges_after_piece : 0;
  const int32_t unbreakable = edges != 0 ? state->unbreakable_after_piece : 0;
  state->pending_width = SumWidth(state->pending_width, -int64_t(edges));
  state->unbreakable = SumWidth(state->unbreakable, -int64_t(unbreakable));
  const int32_t status = FlushLine(context, end_line, keep_minimum);
  if (status == CONTENT_DONE && edges != 0) {
    state->pending_width = SumWidth(state->pending_width, edges);
    state->unbreakable = SumWidth(state->unbreakable, unbreakable);
    // Still the edges after the last piece, should the next wrap again;
    // on a line of its own they are all it holds.
    state->leading_edges = edges;
    state->edges_after_piece = edges;
    state->unbreakable_after_piece = unbreakable;
    state->only_edges_since_piece = true;
  }
  return status;
}

int32_t ContainerContent::NewLine(LayoutContext* context, MarkupNode* first_element,
                                  int32_t length) noexcept {
  ContainerReflowState* state = reflow_state_;
  ContentBoxSide* side = Side();
  int32_t status = CloseLine(context, CLOSE_NEW_LINE);
  if (status != CONTENT_DONE) return status;
  LayoutItem* previous_with_content = LastItemWithContent();
  // Usually the line just closed, which is the last item with content.
  LayoutItem* current = state->current_item;
  const bool previous_had_content =
      current && (current == previous_with_content || current->HasContent(false));
  LineItem* line = new (std::nothrow) LineItem();
  if (!line) return LAYOUT_ABORT;
  state->waiting_float = nullptr;
  state->line_float_extra = 0;
  state->line_float_placed = false;
  state->line_float_following = 0;
  state->line_float_counted = nullptr;
  state->line_float_beside = false;
  state->line_float_taken = 0;
  const ComputedStyle* style = side->GetStyle();
  const int32_t left = LeftExtras(style);
  int32_t y = state->y + state->PendingMargin();
  int32_t x = left;
  int32_t width = state->content_width;
  if (state->first_line) line->SetFlag(LINE_FIRST_LINE_STYLE, true);
  if (length == 0 && !previous_had_content) line->SetEmpty();
  InsertItem(line);
  state->line = line;
  state->line_closed = false;
  state->line_extent_left = INT_MAX;
  state->line_extent_right = 0;
  state->line_extent_top = 0;
  state->line_extent_bottom = 0;

  if (!side->IsQuirksMode()) {
    int32_t strut_height = 0;
    int32_t font_ascent = 0;
    int32_t font_descent = 0;
    side->GetStrut(&strut_height, &font_ascent, &font_descent);
    if (strut_height > 0 || font_ascent + font_descent > 0) {
      const int32_t ascent = font_ascent - (font_ascent + font_descent - strut_height) / 2;
      const int32_t descent = strut_height - ascent;
      auto raise = [](int16_t* field, int32_t value) {
        if (*field == LINE_METRIC_NONE || value > *field)
          *field = static_cast<int16_t>(Clamp16(value));
      };
      raise(&state->line_height, strut_height);
      raise(&state->line_ascent, ascent);
      raise(&state->line_descent, descent);
    }
  }

  if (FloatBands* floats = side->GetFloatBands()) {
    const int32_t metric =
        state->line_ascent == LINE_METRIC_NONE ? 0 : state->line_ascent + state->line_descent;
    const int32_t height = std::max<int32_t>(metric, state->line_height);
    const FloatBand band = floats->GetLineBand(y, left, state->content_width, length, height);
    // Where the first piece does not fit beside the floats, the line
    // starts lower, by the band that holds it.
    x = band.x;
    y = band.y;
    width = band.width;
    state->band_height = band.height;
    state->float_intrusion = static_cast<int16_t>(Clamp16(band.Intrusion(state->content_width)));
    // Beside floats that came before a forced break the line measures on
    // its own: a shrinking box is as wide as its widest line with the
    // floats that came on it, not wider by those that stand beside.
    if (state->after_forced_break) state->float_intrusion = 0;
  }

  const int32_t limit = context->maximum_width;
  if (limit > 0 && width > std::max(limit, length)) {
    const bool continues =
        previous_with_content && previous_with_content->IsLine() &&
        (static_cast<LineItem*>(previous_with_content)->GetFlagWord() & LINE_NARROWED) &&
        !static_cast<LineItem*>(previous_with_content)->EndsParagraph();
    const int32_t metric =
        state->line_ascent == LINE_METRIC_NONE ? 0 : state->line_ascent + state->line_descent;
    const int32_t height = std::max<int32_t>(metric, state->line_height);
    if ((continues || (height < 30 && side->AllowsNarrowing())) &&
        TextRunEndsAtBlock(side->GetElement(), first_element)) {
      const int32_t narrowed = std::max(limit, length);
      if (style->textAlign == CSS_KW_RIGHT) {
        x += width - narrowed;
      } else if (style->textAlign == CSS_KW_CENTER) {
        x += (width - narrowed) >> 1;
      }
      width = narrowed;
      line->SetFlag(LINE_NARROWED, true);
    }
  }

  if (!previous_with_content) {
    const bool rtl = style->direction == CSS_KW_RTL;
    if (state->marker && state->marker->offset < 0) {
      const int32_t size = -state->marker->offset;
      if (!rtl) x += size;
      width -= size;
      state->minimum_piece = SumWidth(state->minimum_piece, size);
      state->float_intrusion =
          static_cast<int16_t>(Clamp16(int64_t(state->float_intrusion) + size));
      if (style->lineHeight == ComputedStyle::LINE_HEIGHT_NORMAL &&
          (state->line_ascent == LINE_METRIC_NONE || state->line_ascent < state->marker->height)) {
        state->line_ascent = static_cast<int16_t>(Clamp16(state->marker->height));
      }
    }
    const int32_t indent = style->textIndent;
    width -= indent;
    if (!rtl) x += indent;
    state->float_intrusion =
        static_cast<int16_t>(Clamp16(int64_t(state->float_intrusion) + indent));
    if (indent > 0) state->minimum_piece = SumWidth(state->minimum_piece, indent);
  }
  line->Place(x, std::clamp(width, 0, LINE_MAX_WIDTH), y);
  line->SetFirstElement(first_element);
  line->SetInlinePosition(state->inline_position);
  return CONTENT_DONE;
}

void ContainerContent::StoreLineOverflow(LineItem* line) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (state->line_extent_left == INT_MAX && state->line_extent_top == 0 &&
      state->line_extent_bottom == 0) {
    line->ClearOverflow();
    return;
  }
  const int32_t line_start = line->GetInlinePosition();
  const bool left = state->line_extent_left != INT_MAX && state->line_extent_left < line_start;
  const bool right = state->line_extent_right > line_start + line->GetWidth();
  line->SetOverflow(state->line_extent_top, state->line_extent_bottom, left, right);
}

void ContainerContent::CountLine() noexcept {
  ContainerReflowState* state = reflow_state_;
  LineItem* line = state->line;
  const int32_t width = line ? line->GetUsedWidth() : 0;
  if (line && line->HasContent(false)) {
    if (state->number_width * 2 < width) {
      ++state->text_lines;
    } else if (state->number_width > 0 && state->figure_lines != -1) {
      ++state->figure_lines;
    }
  }
  state->number_width = 0;
}

int32_t ContainerContent::CloseLine(LayoutContext* context, int32_t reason) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return CONTENT_STOP;
  if (BlockItem* pending = state->pending_float) {
    state->pending_float = nullptr;
    PlaceFloat(context, nullptr, pending);
  }
  LayoutItem* current = state->current_item;
  const bool had_content = current && current->HasContent(false);
  if (had_content) {
    const bool is_line = current->IsLine();
    if (is_line) width_a_ &= ~EMPTY_SO_FAR;
    const bool was_closed = state->line_closed;
    if (!was_closed) {
      if (is_line) {
        LineItem* line = static_cast<LineItem*>(current);
        const int32_t used = line->GetUsedWidth() - line->GetTrailingWhitespace();
        if ((state->width_flags & WIDTH_REQUEST_SHRINK) && used > 0) {
          // Floats that came after its start and stand beside it or after
          // its words are in the extra; those before them are the ones it
          // began beside. The bands the others took, below it or waiting
          // to move down with it, do not stand beside it.
          if (state->line_float_placed) state->float_intrusion = state->line_float_intrusion;
          int64_t measured = int64_t{used} + state->line_float_extra;
          if (state->line_float_following > 0) {
            // The floats after its words stand below it: they widen the
            // box beside the words only as far as its room.
            const int64_t room = int64_t{state->content_width} - state->float_intrusion;
            measured = std::max(measured - state->line_float_following, std::min(measured, room));
          }
          ApplyMeasuredWidth(context, static_cast<int32_t>(std::min<int64_t>(measured, INT32_MAX / 2)));
        }
        // Boxes aligned with the bottom edge lower the baseline; those
        // aligned with the top reach below it.
        if (state->line_bottom_aligned > line->GetHeight()) {
          line->GrowAbove(state->line_bottom_aligned - line->GetHeight());
        }
        line->SetHeightAtLeast(state->line_top_aligned);
        state->line_top_aligned = 0;
        state->line_bottom_aligned = 0;
        line->SetHeightAtLeast(state->minimum_line_height);
        if (state->waiting_float) MoveWaitingFloat(context, line);
        StoreLineOverflow(line);
        TraversalRect reach;
        const bool past = LineReachPastBox(*state, line, Style(), GetWidth(),
                                           reason != CLOSE_NEW_LINE, &reach);
        PlaceChild(context, 0, 0, 0, 0, past ? &reach : nullptr);
      } else if (current->IsBlockBox() && context->content_classification) {
        const int32_t kind = current->GetContentClass();
        if (kind == 1 && state->figure_lines != -1) ++state->figure_lines;
        if (kind == 2) ++state->text_lines;
        if (kind == 3) state->figure_lines = -1;
      }
      if (context->paged_medium != PAGED_NONE) {
        const ComputedStyle* style = Style();
        const int32_t widows = std::max<int32_t>(style->widows, 1);
        const int32_t orphans = std::max<int32_t>(style->orphans, 0);
        int32_t count = 0;
        LayoutItem* mark = nullptr;
        for (LayoutItem* item = current; item && (item->IsLine() || item->IsVerticalSpace());
             item = item->PreviousItem()) {
          ++count;
          if (count == widows) mark = item;
        }
        if (mark && count - widows >= orphans) mark->SetBreakBefore(true);
        if (context->paged_medium == PAGED_PAGINATE) {
          const int32_t status = BreakAcrossPageBottom(context, current, reason);
          if (status != CONTENT_DONE) return status;
        }
      }
      const int16_t after = state->page_break_after;
      if (context->paged_medium == PAGED_PAGINATE &&
          (after == CSS_KW_ALWAYS || after == CSS_KW_LEFT || after == CSS_KW_RIGHT) &&
          !InsertKeywordBreaks(context, after)) {
        return LAYOUT_ABORT;
      }
      state->page_break_after = CSS_KW_AUTO;
      ContentBoxSide* side = Side();
      const bool root_end =
          reason == CLOSE_END_OF_BLOCK &&
          (side->IsFloatRoot() ||
           (side->GetElement() && (side->GetElement()->Type() == HTML_ELEMENT_BODY ||
                                   side->GetElement()->Type() == HTML_ELEMENT_HTML)));
      if (!root_end) {
        state->pending_positive = std::max(state->pending_positive, state->clearance_margin);
      }
      state->marker = nullptr;
      state->start_float_narrow = 0;
      state->start_float_minimum = 0;
    }
    if (is_line && (reason != CLOSE_NEW_LINE || was_closed)) {
      static_cast<LineItem*>(current)->SetPaintFlag(LINE_ENDS_PARAGRAPH, true);
    }
    state->line_closed = true;
  } else if (current && current->IsLine() && current == state->line) {
    // A line that ends holding nothing takes no room: it stays where the
    // flow is, not below the floats its first piece was to wait under,
    // or the lines after it would stand above it.
    LineItem* line = static_cast<LineItem*>(current);
    const int32_t flow_y = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{state->y} + state->PendingMargin(), HEIGHT_MIN, HEIGHT_MAX));
    if (line->GetY() > flow_y) line->Place(line->GetX(), line->GetWidth(), flow_y);
  }
  state->line_has_content = false;
  if (state->line == current) state->line = nullptr;
  // The out-of-flow boxes of the line follow it, in the order they came.
  LayoutItem* after = current && current->List() == &items_ ? current : nullptr;
  while (auto* box = static_cast<LayoutItem*>(state->line_positioned.First())) {
    box->Unlink();
    if (after) {
      box->InsertAfter(after);
    } else {
      box->PrependTo(&items_);
    }
    after = box;
  }
  if (context->paged_medium != PAGED_NONE && !HandleStalePageBreaks(context)) return LAYOUT_ABORT;
  if (had_content && state->first_line) {
    // What waits for the next line was measured in the first-line style:
    // it is dropped and laid out again from its first element.
    state->first_line = false;
    state->previous_character = 0;
    state->committed_width = 0;
    state->pending_width = 0;
    state->leading_edges = 0;
    state->edges_after_piece = 0;
    state->unbreakable_after_piece = 0;
    state->only_edges_since_piece = false;
    state->pending_word_width = 0;
    state->pending_word_minimum = 0;
    state->pending_whitespace = 0;
    state->whitespace_pending = false;
    state->opportunities = 0;
    state->minimum_piece = 0;
    state->piece_slack = 0;
    state->unbreakable = 0;
    state->restart_pending = true;
    ResetLineState();
    return LAYOUT_RESTART;
  }
  return CONTENT_DONE;
}

int32_t ContainerContent::BreakLine(LayoutContext* context, MarkupNode* element,
                                    bool flag) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return LAYOUT_ABORT;
  state->line_has_content = true;
  if (!state->line_first_element) state->line_first_element = element;
  int32_t status = FlushLine(context, true, false);
  if (status != CONTENT_DONE) return status;
  LineItem* line = state->line;
  if (!line && flag) {
    status = NewLine(context, element, 0);
    if (status != CONTENT_DONE) return status;
    line = state->line;
    int32_t strut = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    Side()->GetStrut(&strut, &ascent, &descent);
    line->AddContent(0, 0, 0, 0, 0);
    line->SetHeightAtLeast(strut);
  }
  if (line) line->SetPaintFlag(LINE_ENDS_PARAGRAPH, true);
  status = CloseLine(context, CLOSE_NEW_LINE);
  if (status == LAYOUT_RESTART) {
    state->line_first_element = element;
    return status;
  }
  if (status != CONTENT_DONE) return status;
  if (flag) {
    if (context->content_classification) CountLine();
    state->line_width = 0;
    state->left_float_share = 0;
    state->right_float_share = 0;
    state->after_forced_break = true;
  }
  state->line_closed = true;
  state->whitespace_pending = false;
  state->previous_character = 0;
  return CONTENT_DONE;
}

int32_t ContainerContent::EnsureLine(LayoutContext* context) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return LAYOUT_ABORT;
  if (state->line || !state->line_first_element) return CONTENT_DONE;
  return NewLine(context, state->line_first_element, 0);
}

int32_t ContainerContent::WrapLine(LayoutContext* context) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state) return LAYOUT_ABORT;
  const int32_t status = FlushKeepingStartEdges(context, true, false);
  if (status != CONTENT_DONE) return status;
  // The line closes when the next one is made.
  state->line = nullptr;
  return CONTENT_DONE;
}

int32_t ContainerContent::EndInline(LayoutContext* context) noexcept {
  const int32_t status = FlushLine(context, true, false);
  if (status != CONTENT_DONE) return status;
  return CloseLine(context, CLOSE_END_OF_BLOCK);
}

void ContainerContent::AddLineWidths(LayoutContext* /*context*/, int32_t /*flags*/,
                                     int32_t narrow_minimum, int32_t minimum, int32_t maximum,
                                     bool is_float, bool left) noexcept {
  ContainerReflowState* state = reflow_state_;
  if (!state || !(state->width_flags & WIDTH_REQUEST_REPORT)) return;
  if (maximum > state->float_maximum) {
    const int32_t growth = maximum - state->float_maximum;
    state->line_width =
        static_cast<int32_t>(std::min<int64_t>(int64_t(state->line_width) + growth, INT32_MAX / 2));
    state->float_maximum = maximum;
    (left ? state->left_float_share : state->right_float_share) += growth;
  }
  const ComputedStyle* style = Style();
  const bool rtl = style && style->direction == CSS_KW_RTL;
  // A space the line so far ends with trails it unless more follows,
  // which reports the line again.
  const bool trails = state->line && state->committed_width == 0 && state->pending_width == 0 &&
                      state->pending_whitespace == 0;
  const int32_t trailing = trails ? state->line->GetTrailingWhitespace() : 0;
  const int64_t line_maximum = int64_t(state->minimum_piece) + state->line_width - trailing;
  const int32_t top = static_cast<int32_t>(std::min<int64_t>(line_maximum, INT32_MAX / 2));
  const int32_t piece = std::max(state->minimum_piece - state->piece_slack, 0);
  if (is_float && left != rtl) {
    state->start_float_narrow = std::max(state->start_float_narrow, narrow_minimum);
    state->start_float_minimum = std::max(state->start_float_minimum, minimum);
    AddChildWidths(piece, piece + state->unbreakable, top);
  } else {
    AddChildWidths(narrow_minimum + piece, minimum + state->unbreakable + piece, top);
  }
}

LineItem* ContainerContent::FindLineAtPosition(int32_t position) const noexcept {
  LineItem* found = nullptr;
  for (LayoutItem* item = static_cast<LayoutItem*>(items_.First()); item; item = item->NextItem()) {
    if (!item->IsLine()) continue;
    LineItem* line = static_cast<LineItem*>(item);
    found = line;
    if (line->GetInlinePosition() <= position &&
        line->GetInlinePosition() + line->GetUsedWidth() > position) {
      return line;
    }
  }
  return found;
}

MarkupNode* ContainerContent::GetLineStartElement(MarkupNode* /*element*/,
                                                  int32_t position) const noexcept {
  const ContainerReflowState* state = reflow_state_;
  if (!state) return nullptr;
  if (state->current_item && state->current_item->IsLine()) {
    LineItem* line = static_cast<LineItem*>(state->current_item);
    if (line->GetInlinePosition() <= position &&
        position <= line->GetInlinePosition() + line->GetUsedWidth()) {
      return line->GetFirstElement();
    }
  }
  return state->line_first_element;
}

int32_t BuildLineSegments(ListHead* runs, const LineItem* line, LineSegment* segments,
                          int32_t capacity) noexcept {
  if (!runs || runs->IsEmpty()) return 0;
  const int32_t start = line->GetInlinePosition();
  const int32_t end = start + line->GetUsedWidth() - line->GetTrailingWhitespace();
  int32_t count = 0;
  for (BidiRun* run = static_cast<BidiRun*>(runs->First()); run;
       run = static_cast<BidiRun*>(run->Next())) {
    const int32_t run_end = run->start + run->width;
    if (run_end <= start || run->width <= 0) continue;
    if (run->start >= end) break;
    int32_t from = std::max(run->start, start);
    if (count > 0) {
      // What no run holds (the edges of inline elements) stays with the
      // piece of the lower level beside it, the one before on a tie: an
      // edge between a reversed run and the text around it keeps its side
      // of the reversed run. Runs of one level that meet are one piece.
      LineSegment& last = segments[count - 1];
      const int32_t last_end = last.start + last.width;
      if (from > last_end) {
        if (run->level < last.level) {
          from = last_end;
        } else {
          last.width = from - last.start;
        }
      }
      if (last.level == run->level) {
        last.width = std::min(run_end, end) - last.start;
        continue;
      }
    }
    if (count == capacity) return -1;
    LineSegment& segment = segments[count++];
    segment.start = from;
    segment.width = std::min(run_end, end) - from;
    segment.element = run->element;
    segment.level = run->level;
  }
  // The line's ends belong to its first and last pieces.
  if (count > 0) {
    segments[0].width += segments[0].start - start;
    segments[0].start = start;
    segments[count - 1].width =
        std::max(segments[count - 1].width, end - segments[count - 1].start);
  }
  return count;
}

int32_t LineSegmentTable::Build(ListHead* runs, const LineItem* line) noexcept {
  grown_.reset();
  const int32_t count = BuildLineSegments(runs, line, fixed_, KEPT);
  if (count >= 0) return count;
  // Each run that reaches into the line gives at most one segment.
  const int32_t start = line->GetInlinePosition();
  const int32_t end = start + line->GetUsedWidth() - line->GetTrailingWhitespace();
  int32_t reaching = 0;
  for (BidiRun* run = static_cast<BidiRun*>(runs->First()); run && run->start < end;
       run = static_cast<BidiRun*>(run->Next())) {
    if (run->start + run->width > start && run->width > 0) ++reaching;
  }
  grown_ = MakeOwnArray<LineSegment>(static_cast<size_t>(reaching));
  if (!grown_) return -1;
  return BuildLineSegments(runs, line, grown_.get(), reaching);
}

bool SegmentsReorder(const LineSegment* segments, int32_t count) noexcept {
  for (int32_t i = 0; i < count; ++i) {
    if (segments[i].level != segments[0].level || (segments[i].level & 1)) return true;
  }
  return false;
}

int32_t SegmentShift(ListHead* runs, const LineItem* line, int32_t start,
                     int32_t advance) noexcept {
  LineSegmentTable table;
  const int32_t count = table.Build(runs, line);
  LineSegment* segments = table.Get();
  if (!SegmentsReorder(segments, count)) return 0;
  ReorderSegments(segments, count);
  for (int32_t i = 0; i < count; ++i) {
    const LineSegment& segment = segments[i];
    if (start < segment.start || start >= segment.start + segment.width) continue;
    const int32_t from_run = start - segment.start;
    const int32_t left = (segment.level & 1) ? segment.width - from_run - advance : from_run;
    return segment.visual_x + left - (start - line->GetInlinePosition());
  }
  return 0;
}

void ReorderSegments(LineSegment* segments, int32_t count) noexcept {
  int32_t highest = 0;
  int32_t lowest_odd = BidiResolver::MAX_DEPTH;
  for (int32_t i = 0; i < count; ++i) {
    highest = std::max(highest, segments[i].level);
    if ((segments[i].level & 1) && segments[i].level < lowest_odd) lowest_odd = segments[i].level;
  }
  for (int32_t level = highest; level >= lowest_odd; --level) {
    for (int32_t i = 0; i < count;) {
      if (segments[i].level < level) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j < count && segments[j].level >= level) ++j;
      std::reverse(segments + i, segments + j);
      i = j;
    }
  }
  int32_t x = 0;
  for (int32_t i = 0; i < count; ++i) {
    segments[i].visual_x = x;
    x += segments[i].width;
  }
}

void LineItem::VisitSegment(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                            const LineSegment& segment, MarkupNode* end,
                            LineJustification* justification, int32_t white_space) noexcept {
  ContentBoxSide* side = container->GetBoxSide();
  LineWindow window;
  window.start = segment.start;
  window.end = segment.start + segment.width;
  window.mirrored = (segment.level & 1) != 0;
  justification->run_first_gap = segment.first_gap;
  justification->run_gaps = segment.gaps;
  justification->run_passed = 0;
  // A run begun on an earlier line holds this line's words from its first
  // element on.
  MarkupNode* element =
      segment.start > inline_position_ && segment.element ? segment.element : first_element_;
  while (element) {
    if (!side->VisitLineElement(traversal, node, this, element, justification, &window)) break;
    if (traversal->targetDone || traversal->failed || element == end) break;
    element = side->NextLineElement(element);
  }
  VisitReplacedBoxes(traversal, node, container, end, &window, justification, white_space);
}

void LineItem::VisitReplacedBoxes(BoxTraversal* traversal, CascadeNode* node,
                                  ContainerContent* container, MarkupNode* end,
                                  const LineWindow* window, const LineJustification* justification,
                                  int32_t white_space) noexcept {
  ContentBoxSide* side = container->GetBoxSide();
  MarkupNode* holder = side ? side->GetElement() : nullptr;
  LayoutCascade* cascade = LayoutCascade::Current();
  if (!holder || !cascade || !node) return;
  LineAtomicWalk walk(first_element_, holder, end);
  InlineBox* atomic = nullptr;
  while (MarkupNode* element = traversal->failed ? nullptr : walk.Next(&atomic)) {
    BoxContent* content = atomic->GetContent();
    if (!content->IsReplaced()) continue;
    const int32_t start = atomic->GetLineStart();
    if (start < inline_position_) continue;
    if (FindLineAt(container, start) != this) break;
    if (window && (start < window->start || start >= window->end)) continue;
    // A node pushed bare would answer the style of what stood there last,
    // the container's for a box first on its line: its margins would place
    // the box.
    const ComputedStyle* style = nullptr;
    CascadeNode* child = traversal->PushAtomicNode(node, atomic, &style);
    if (!child) return;
    LayoutRect rect;
    if (!style || !PlaceAtomicBoxOnLine(this, element, style, &rect)) continue;
    // In a run the box stands at its place in the run, from the run's
    // right edge when the run reads right to left.
    int32_t shift = 0;
    if (window) {
      const int32_t from_run = start - window->start;
      const int32_t margin_left = rect.left - (start - inline_position_);
      const int32_t margin_right =
          (style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE) ? 0
                                                                               : style->marginRight;
      const int32_t advance = margin_left + (rect.right - rect.left) + margin_right;
      const int32_t left =
          window->mirrored ? window->end - window->start - from_run - advance : from_run;
      shift = left - (start - inline_position_);
    }
    if (justification && justification->active) {
      shift += JustificationShiftIn(container, this, white_space, start);
    }
    ReplacedLinePlace place;
    place.offset = rect.left + shift;
    place.line_width = GetWidth();
    place.margin_bottom = style->marginBottom;
    place.style = style;
    place.baseline =
        rect.top + content->GetBaseline() + (content->HasEditableText() ? 0 : style->marginBottom);
    static_cast<ReplacedContent*>(content)->TraverseOnLine(traversal, child, this, place);
  }
}

void LineItem::Traverse(BoxTraversal* traversal, CascadeNode* node, ContainerContent* container,
                        MarkupNode* /*end*/) noexcept {
  if (traversal->state == TRAVERSAL_FIRST_PASS) return;
  ContentBoxSide* side = container->GetBoxSide();
  if (!side) return;
  traversal->Translate(GetX(), GetY());
  TraversalScratch scratch;
  if (!traversal->EnterLine(node, this, first_element_, &scratch)) {
    traversal->Translate(-GetX(), -GetY());
    traversal->targetDone = 0;
    return;
  }
  // The next line tells whether this one ends its paragraph.
  LayoutItem* next = NextItem();
  while (next && next->IsPageBreak()) next = next->NextItem();
  const bool last_line = EndsParagraph() || !next || !next->IsLine();
  MarkupNode* end_element =
      next && next->IsLine() ? static_cast<LineItem*>(next)->GetFirstElement() : nullptr;

  // Outside a pass the box keeps no record: the walk's node has the style.
  const ComputedStyle* style = side->GetStyle();
  if (!style) style = WalkedStyle(traversal, node);
  if (!style) {
    traversal->LeaveLine(node, this, first_element_, &scratch);
    traversal->Translate(-GetX(), -GetY());
    return;
  }
  const int32_t free = GetWidth() + GetTrailingWhitespace() - GetUsedWidth();
  const int32_t shift = LineAlignShift(this, style, last_line);
  LineJustification justification;
  const int32_t opportunities = GetOpportunities();
  if (style->textAlign == CSS_KW_JUSTIFY) {
    justification.active = opportunities >= 2 && !last_line && style->whiteSpace != CSS_KW_PRE &&
                           style->whiteSpace != CSS_KW_PRE_WRAP;
    justification.free_space = std::max(free, 0);
    justification.opportunities = opportunities;
  }
  traversal->Translate(shift, 0);

  LineSegmentTable table;
  const int32_t count = table.Build(container->GetBidiRuns(), this);
  LineSegment* segments = table.Get();
  // Runs all of one even level have nothing to reorder: the line is walked
  // as one.
  if (count < 0) {
    traversal->failed = 1;
  } else if (SegmentsReorder(segments, count)) {
    if (justification.active) {
      // The space is shared by the gaps of all the runs, in the order the
      // line shows them.
      justification.counting = segments;
      justification.counting_count = count;
      side->CountLineGaps(traversal, this, first_element_, style->whiteSpace, &justification);
      justification.counting = nullptr;
      justification.by_runs = true;
    }
    ReorderSegments(segments, count);
    int32_t gaps = 0;
    for (int32_t i = 0; i < count; ++i) {
      segments[i].first_gap = gaps;
      gaps += segments[i].gaps;
    }
    justification.opportunities = gaps + 1;
    // Text read across runs is read in their order, each run still at its
    // place.
    if (traversal->ReadsLinesInOrder()) {
      std::sort(segments, segments + count,
                [](const LineSegment& a, const LineSegment& b) { return a.start < b.start; });
    }
    for (int32_t i = 0; i < count && !traversal->targetDone && !traversal->failed; ++i) {
      traversal->Translate(segments[i].visual_x, 0);
      VisitSegment(traversal, node, container, segments[i], end_element, &justification,
                   style->whiteSpace);
      traversal->Translate(-segments[i].visual_x, 0);
    }
  } else {
    // The next line may start inside the element this one starts with, or
    // inside a later one, whose words up to this line's end are still its.
    for (MarkupNode* element = first_element_; element;) {
      if (!side->VisitLineElement(traversal, node, this, element, &justification, nullptr)) break;
      if (traversal->targetDone || traversal->failed || element == end_element) break;
      element = side->NextLineElement(element);
    }
    VisitReplacedBoxes(traversal, node, container, end_element, nullptr, &justification,
                       style->whiteSpace);
  }
  traversal->Translate(-shift, 0);
  traversal->LeaveLine(node, this, first_element_, &scratch);
  traversal->Translate(-GetX(), -GetY());
}
