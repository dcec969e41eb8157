/*
 * Works out where an inline box that counts as one piece stands among its container's lines. Boxes
 * and lines share a running inline position, which picks the line and gives the box's offset in
 * it. FindAtomicBoxOnLines takes that line-relative rectangle and adds the line's own place and
 * the shifts for alignment, run order and justification. The walk, the style lookup and the line
 * tests serve callers that go through the content themselves.
 */
#include "core/layout/lines/line_atomic_boxes.h"

#include <algorithm>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/inline/inline_line_container.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/lines/line_segments.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// A percentage margin was dropped by the line as the box layer drops it.
int32_t MarginLeft(const ComputedStyle* style) noexcept {
  return (style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_LEFT_PERCENTAGE) ? 0
                                                                             : style->marginLeft;
}

}  // namespace

InlineBox* AtomicBoxOf(MarkupNode* element) noexcept {
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  // Whatever an inline box holds other than a plain run is one piece.
  if (!box || !box->IsInline() || box->HasPlainContent() || !box->GetContent()) return nullptr;
  // The cast rests on the IsInline test above.
  return static_cast<InlineBox*>(box);
}

MarkupNode* LineAtomicWalk::Next(InlineBox** atomic) noexcept {
  while (at_ && at_ != end_) {
    MarkupNode* element = at_;
    if (!holder_ || !holder_->IsAncestorOf(element)) break;
    LayoutNode* box = element->GetLayoutBox();
    if (!box || !box->IsInline()) {
      // An element without a box is stepped into, since its descendants may still have boxes; one
      // with a box that is not inline is passed over with its whole subtree.
      at_ = static_cast<MarkupNode*>(box ? element->NextAfterSubtree() : element->Next());
      continue;
    }
    InlineBox* found = AtomicBoxOf(element);
    if (!found) {
      at_ = static_cast<MarkupNode*>(element->Next());
      continue;
    }
    // The walk moves on before it returns, past the subtree, so boxes nested inside this one are
    // not reported on their own.
    at_ = static_cast<MarkupNode*>(element->NextAfterSubtree());
    *atomic = found;
    return element;
  }
  // Clearing the position makes each later call return null at once; *atomic is left as it was.
  at_ = nullptr;
  return nullptr;
}

int32_t LineAlignShift(const LineItem* line, const ComputedStyle* style, bool last_line) noexcept {
  if (!line || !style) return 0;
  const bool rtl = style->direction == CSS_KW_RTL;
  // Trailing whitespace is given back to the line: width 300, trailing 4 and used 254 leave 50
  // free. The result is negative when the line overflows.
  const int32_t free = line->GetWidth() + line->GetTrailingWhitespace() - line->GetUsedWidth();
  if (style->textAlign == CSS_KW_JUSTIFY) {
    // A line that justification stretches already fills the width and needs no shift. Only a
    // right-to-left line that stays unstretched moves over to the right edge.
    return rtl && (last_line || line->GetOpportunities() <= 1) ? std::max(free, 0) : 0;
  }
  if (style->textAlign == CSS_KW_RIGHT || style->textAlign == CSS_KW_CENTER) {
    const bool center = style->textAlign == CSS_KW_CENTER;
    // With 50 free, center gives 25 and right gives 50. An overflowing left-to-right line stays at
    // 0 so that its start is not pushed out on the left.
    if (!rtl) return std::max(center ? free / 2 : free, 0);
    // Right to left, an overflow of -20 is kept whole, even for center, so the line sticks out on
    // the left and its start stays at the right edge.
    return center && free > 0 ? free / 2 : free;
  }
  if (rtl && style->textAlign != CSS_KW_LEFT) return free;
  return 0;
}

int32_t JustificationShiftAt(ContainerContent* container, LineItem* line,
                             const ComputedStyle* style, bool last_line,
                             int32_t position) noexcept {
  if (!container || !line || !style || style->textAlign != CSS_KW_JUSTIFY || last_line) return 0;
  // Opportunities are one more than the gaps, so fewer than two means there is no gap to widen.
  if (line->GetOpportunities() < 2 || style->whiteSpace == CSS_KW_PRE ||
      style->whiteSpace == CSS_KW_PRE_WRAP) {
    return 0;
  }
  return JustificationShiftIn(container, line, style->whiteSpace, position);
}

int32_t JustificationShiftIn(ContainerContent* container, LineItem* line, int32_t white_space,
                             int32_t position) noexcept {
  ContentBoxSide* side = container->GetBoxSide();
  const int32_t free = line->GetWidth() + line->GetTrailingWhitespace() - line->GetUsedWidth();
  if (!side || free <= 0) return 0;
  LineJustification justification;
  justification.active = true;
  justification.free_space = free;
  justification.opportunities = line->GetOpportunities();
  LineSegmentTable table;
  const int32_t count = table.Build(container->GetBidiRuns(), line);
  LineSegment* segments = table.Get();
  // When the runs keep their order, gaps counted in content order are already the gaps shown to
  // the left, and the counting by run is skipped.
  const bool by_runs = SegmentsReorder(segments, count);
  int32_t first_gap = 0;
  int32_t gaps = 0;
  bool mirrored = false;
  if (by_runs) {
    // As the line's walk counts them: the gaps of each run, and those the
    // line shows before the run that holds the position.
    justification.counting = segments;
    justification.counting_count = count;
    // This first pass only fills in the gaps of each segment. The counting pointer is cleared
    // after it so that the second pass answers the query alone.
    side->CountLineGaps(nullptr, line, line->GetFirstElement(), white_space, &justification);
    justification.counting = nullptr;
    // The holder is the last segment starting at or before the position: starts 0, 10, 25 and
    // position 12 give segment 1. This needs content order, so it comes before ReorderSegments,
    // and start, level and gaps are copied out because the reordering moves the entries.
    int32_t holder = 0;
    while (holder + 1 < count && segments[holder + 1].start <= position) ++holder;
    const int32_t holder_start = segments[holder].start;
    justification.query_from = holder_start;
    mirrored = (segments[holder].level & 1) != 0;
    gaps = segments[holder].gaps;
    ReorderSegments(segments, count);
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
      // In display order the holder is found again by its start, and the total so far is the
      // number of gaps shown before it.
      if (segments[i].start == holder_start) first_gap = total;
      total += segments[i].gaps;
    }
    justification.opportunities = total + 1;
  }
  justification.querying = true;
  justification.query_to = position;
  side->CountLineGaps(nullptr, line, line->GetFirstElement(), white_space, &justification);
  const int32_t passed = justification.query_gaps;
  // Say 2 gaps are shown before a run that has 3, and 1 of those is passed. A left-to-right run
  // gives index 3; in a mirrored run the passed gap lies to the right, so the index is 2 + 3 - 1 =
  // 4.
  const int32_t index = !by_runs   ? passed
                        : mirrored ? first_gap + gaps - passed
                                   : first_gap + passed;
  return JustificationOffset(free, index, justification.opportunities);
}

const ComputedStyle* WalkedStyle(BoxTraversal* traversal, CascadeNode* node) noexcept {
  if (!node) return nullptr;
  const bool bare = !traversal->document || !traversal->document->GetParseState();
  // The rect host is asked only when the traversal has no document or its document has no parse
  // state. If it has no style for the element, the current cascade is asked as usual.
  BoxRectHost* rect_host = bare ? BoxRectHost::Current() : nullptr;
  if (MarkupNode* element = rect_host ? node->Element() : nullptr) {
    if (const ComputedStyle* own = rect_host->GetElementStyle(element)) return own;
  }
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade ? cascade->GetStyle(node) : nullptr;
}

// Relies on lines being in order of inline position, since it stops at the first one past the
// target. Of several lines with the same start the last wins: starts 0, 40, 40, 90 and position 40
// give the third. A position before the first line gives null.
LineItem* FindLineAt(ContainerContent* container, int32_t position) noexcept {
  LineItem* found = nullptr;
  for (auto* item = static_cast<LayoutItem*>(container->Items().First()); item;
       item = item->NextItem()) {
    if (!item->IsLine() || !item->HasContent(false)) continue;
    auto* line = static_cast<LineItem*>(item);
    if (line->GetInlinePosition() > position) break;
    found = line;
  }
  return found;
}

bool LineHoldsStart(const LineItem* line, int64_t position) noexcept {
  const int64_t start = line->GetInlinePosition();
  if (position < start) return false;
  // The range is half open, and the 64-bit start keeps the sum from overflowing.
  if (position < start + line->GetUsedWidth()) return true;
  if (position > start) return false;
  // Only a position equal to the start of a line with no used width gets here. The next line with
  // content decides: for position 40, a next line at 50 leaves it here, while one at 40 takes it.
  for (const LayoutItem* item = line->NextItem(); item; item = item->NextItem()) {
    if (!item->IsLine() || !item->HasContent(false)) continue;
    return static_cast<const LineItem*>(item)->GetInlinePosition() > position;
  }
  return true;
}

bool PlaceAtomicBoxOnLine(const LineItem* line, MarkupNode* element, const ComputedStyle* style,
                          LayoutRect* out) noexcept {
  InlineBox* box = AtomicBoxOf(element);
  if (!box || !line || !style || !box->GetContent()) return false;
  const int64_t width = box->GetContent()->GetWidth();
  const int64_t height = box->GetContent()->GetHeight();
  // Relative to the line: a box starting at 130 on a line at 100 with a margin of 5 has its left
  // at 35.
  const int64_t left = int64_t(box->GetLineStart()) - line->GetInlinePosition() + MarginLeft(style);
  int64_t top = int64_t(line->GetBaselineOffset()) + box->GetBaselineTop();
  if (box->GetLineEdge() == INLINE_BOX_AT_TOP) {
    top = style->marginTop;
  } else if (box->GetLineEdge() == INLINE_BOX_AT_BOTTOM) {
    // Boxes aligned to a line edge ignore the baseline. With line height 40, bottom margin 3 and
    // box height 20 the top is 17.
    top = int64_t(line->GetHeight()) - style->marginBottom - height;
  }
  auto clamp = [](int64_t v) {
    // With both edges held to half the range, right minus left still fits in 32 bits for the
    // caller that subtracts them.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  *out = LayoutRect{clamp(left), clamp(top), clamp(left + width), clamp(top + height)};
  return true;
}

bool FindAtomicBoxOnLines(ContainerContent* container, const ComputedStyle* container_style,
                          MarkupNode* element, const ComputedStyle* style,
                          LayoutRect* out) noexcept {
  InlineBox* box = AtomicBoxOf(element);
  if (!box || !container) return false;
  LineItem* line = FindLineAt(container, box->GetLineStart());
  if (!line) return false;
  LayoutItem* next = line->NextItem();
  while (next && next->IsPageBreak()) next = next->NextItem();
  // Page breaks are skipped first, so a line that merely ends a page is not taken for the last
  // one, which would go without justification.
  const bool last_line = line->EndsParagraph() || !next || !next->IsLine();
  LayoutRect place;
  // Success also proves that style is not null, which the margin code below relies on. The local
  // rectangle keeps *out untouched on failure.
  if (!PlaceAtomicBoxOnLine(line, element, style, &place)) return false;
  // On a line of both directions the box stands where its run shows it.
  const int32_t margin_right =
      (style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE) ? 0 : style->marginRight;
  // The advance is the box with both margins, percentage margins counting as zero on either side.
  const int32_t advance = MarginLeft(style) + (place.right - place.left) + margin_right;
  const int32_t dx =
      line->GetX() + LineAlignShift(line, container_style, last_line) +
      SegmentShift(container->GetBidiRuns(), line, box->GetLineStart(), advance) +
      JustificationShiftAt(container, line, container_style, last_line, box->GetLineStart());
  const int32_t dy = line->GetY();
  *out = LayoutRect{place.left + dx, place.top + dy, place.right + dx, place.bottom + dy};
  return true;
}
