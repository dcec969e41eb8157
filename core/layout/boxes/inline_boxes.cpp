// Inline boxes in a line: their record, vertical extents passed up the
// inline ancestors, justification shares and the walk over their children.
#include "core/layout/boxes/inline_boxes.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/inline/inline_layout_record.h"
#include "core/layout/inline/inline_line_container.h"
#include "core/layout/inline/inline_line_record.h"
#include "core/layout/inline/inline_metrics.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The box of the nearest ancestor element that takes part in layout.
LayoutNode* ParentElementBox(const MarkupNode* element) noexcept {
  if (!element) return nullptr;
  for (MarkupNode* parent = element->ParentNode(); parent; parent = parent->ParentNode()) {
    LayoutNode* box = parent->GetLayoutBox();
    // Pass-through boxes are skipped as well as missing ones, so extents and positions handed to
    // "the parent" land on the first box above that really lays out.
    if (box && !box->IsPassThrough()) return box;
  }
  return nullptr;
}

// The record's fields are 16 bits: a box taller than they reach keeps their
// limit rather than wrapping to a height of the other sign.
int16_t Narrow(int32_t value) noexcept {
  // A value of 40000 is kept as 32767; a plain cast would have made it negative.
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// How far content reaching this far passes an edge at the box's size; an
// unlimited reach stays unlimited.
uint16_t OverflowPast(uint16_t reach, int32_t size) noexcept {
  // Subtracting the size from the unlimited mark would turn it into an ordinary finite overflow,
  // so it returns before the arithmetic.
  if (reach == 0xFFFF) return reach;
  // A reach of 120 on a box 100 wide leaves 20; a reach of 80 stays inside and gives 0. The 64-bit
  // difference cannot overflow, whatever the size.
  return static_cast<uint16_t>(std::clamp<int64_t>(int64_t{reach} - size, 0, 0xFFFF));
}

// Null when no resolver is current or the node is null. Layout and FinishLayout both turn that
// into LAYOUT_ABORT.
InlineLineContainer* LineOf(CascadeNode* node) noexcept {
  InlineLineResolver* resolver = InlineLineResolver::Current();
  return resolver && node ? resolver->GetLineContainer(node) : nullptr;
}

// Accepts a null node, so callers can pass node->Previous() directly and only need to test the
// style they get back.
const ComputedStyle* StyleAt(CascadeNode* node) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// Text counts its own width and inline boxes with content count what their children add up to.
// Everything else, empty text included, counts as 0.
int32_t WidthOf(const LayoutNode* box) noexcept {
  if (box->IsText()) return box->IsEmptyText() ? 0 : box->GetWidth();
  if (box->IsInline() && box->HasContent()) {
    return static_cast<const InlineBox*>(box)->ChildrenWidth();
  }
  return 0;
}

// The widths from the node back to the element, over preceding siblings
// and up through the ancestors in between. Only what follows the last block
// container stands in the element's last line.
int32_t WidthBackTo(const TreeNode* from, const MarkupNode* element) noexcept {
  // The walk below stops at the element. From a node outside it, the climb would run to the root
  // and sum unrelated boxes.
  if (!element->IsAncestorOf(from)) return 0;
  int32_t sum = 0;
  const TreeNode* at = from;
  bool count = true;
  while (at && at != element) {
    if (count) {
      if (const LayoutNode* box = static_cast<const MarkupNode*>(at)->GetLayoutBox()) {
        // Ends the whole walk, not just this step: anything before the block container stands on
        // an earlier line, so the sum so far is the answer.
        if (box->IsBlockContainer()) break;
        sum += WidthOf(box);
      }
    }
    // Siblings come before the parent. Starting at a node preceded by a text of width 30, inside
    // an inline that follows a text of width 20, the walk adds 30, climbs without counting the
    // inline itself, then adds 20.
    if (at->PrevSibling()) {
      at = at->PrevSibling();
      count = true;
    } else {
      // The parent holds what was already counted.
      at = at->Parent();
      count = false;
    }
  }
  return sum;
}

// In the narrowing render modes a wide link or cell, and a row of several
// cells, end their line.
bool EndsLineWhenNarrowed(LayoutContext* context, const MarkupNode* element,
                          InlineLineContainer* line) noexcept {
  if (!context || !context->document) return false;
  const int32_t mode = context->document->GetLayoutMode();
  // Outside modes 1 and 2 the element never forces a line end.
  if (mode != 1 && mode != 2) return false;
  if (element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) ||
      element->IsType(HTML_ELEMENT_TH, XML_NS_TYPE_HTML) ||
      element->IsType(HTML_ELEMENT_TD, XML_NS_TYPE_HTML)) {
    // Having the right type is not enough: the line's content must already be wider than the
    // limit. Content exactly at the limit does not end the line.
    return line->GetLineContentWidth() > line->GetNarrowElementLimit();
  }
  if (!element->IsType(HTML_ELEMENT_TR, XML_NS_TYPE_HTML)) return false;
  int32_t cells = 0;
  // Only direct children are looked at, so cells of a table nested inside a cell do not count for
  // this row.
  for (const TreeNode* child = element->FirstChild(); child; child = child->NextSibling()) {
    const MarkupNode* cell = static_cast<const MarkupNode*>(child);
    if (cell->IsType(HTML_ELEMENT_TD, XML_NS_TYPE_HTML) ||
        cell->IsType(HTML_ELEMENT_TH, XML_NS_TYPE_HTML)) {
      ++cells;
    }
  }
  return cells > 1;
}

// Marks that a fresh layout of the element clears.
constexpr uint32_t LAYOUT_DIRTY_MARKS =
    MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_BOX_TOLD |
    MarkupNode::STATE_CHANGE_ORIGIN;
// A width-measuring container has dropped these margins.
int32_t MarginLeft(const ComputedStyle* style) noexcept {
  // With the percentage flag set the margin counts as 0 here, whatever marginLeft holds. The line
  // arithmetic in Layout and FinishLayout goes through these two helpers so that both ends of the
  // box agree.
  return (style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_LEFT_PERCENTAGE) ? 0
                                                                             : style->marginLeft;
}
int32_t MarginRight(const ComputedStyle* style) noexcept {
  return (style->layoutFlags & ComputedStyle::LAYOUT_MARGIN_RIGHT_PERCENTAGE) ? 0
                                                                              : style->marginRight;
}

}  // namespace

// Creates the record on first use and hands its ownership to the box. A layout that resumes finds
// the same record, with its position and extents as they were left. Null means the record could
// not be made, which Layout treats as an abort.
InlineLayoutRecord* InlineBox::GetLayoutRecord(CascadeNode* node) noexcept {
  if (InlineLayoutRecord* record = GetInlineRecord()) return record;
  Own<LayoutRecord> made = MakeOwn<InlineLayoutRecord>(GetElement(), node);
  if (!made) return nullptr;
  AttachLayoutRecord(std::move(made));
  return GetInlineRecord();
}

// Null before GetLayoutRecord has attached a record and again after FinishLayout has released it,
// so callers test the result.
InlineLayoutRecord* InlineBox::GetInlineRecord() const noexcept {
  return static_cast<InlineLayoutRecord*>(LayoutBox::GetLayoutRecord());
}

// Works out the box's own height, ascent and descent, moves them by the shift inherited from the
// parent, stores them in the record and passes them up the ancestors. A negative content_baseline
// means the content reports none. Plain boxes call this at the start of Layout; others only from
// FinishLayout, once their content has a size.
void InlineBox::ComputeVerticalMetrics(InlineLayoutRecord* record, const ComputedStyle* style,
                                       const StyleDocumentView* view,
                                       int32_t content_baseline) noexcept {
  int32_t height = 0;
  int32_t above = 0;  // the part above the baseline
  int32_t below = 0;
  int32_t half_leading = 0;
  if (HasPlainContent()) {
    height = style->GetLineHeight(view);
    record->top_extra = Narrow(style->borderTopWidth + style->paddingTop + style->fontAscent);
    record->bottom_extra =
        Narrow(style->borderBottomWidth + style->paddingBottom + style->fontDescent);
    // Line height beyond the font's own is split above and below. With a line height of 20, font
    // ascent 12 and descent 4, half the leading is 2, giving an ascent of 14 and a descent of 6.
    half_leading = (height - style->fontAscent - style->fontDescent) / 2;
    above = style->fontAscent;
  } else {
    const BoxContent* content = GetContent();
    const int32_t content_height = content ? content->GetHeight() : 0;
    height = content_height + style->marginTop + style->marginBottom;
    const bool replaced = content && content->IsReplaced();
    // With margins of 5 and 5, content 30 high and a baseline at 22, the height is 40, above is 27
    // and below is 13. The extras leave the margins out again: 22 and 8.
    if (!replaced || content_baseline >= 0) {
      // A container that reports no baseline sits on its bottom.
      above = style->marginTop + (content_baseline >= 0 ? content_baseline : content_height);
      below = height - above;
    } else {
      // Replaced content without a baseline puts its bottom margin edge on the baseline. Content
      // 20 high with margins of 3 gives 26 above, a top_extra of 23 and a bottom_extra of -3, as
      // the content ends 3 above the baseline.
      above = height;
      below = 0;
    }
    record->top_extra = Narrow(above - style->marginTop);
    record->bottom_extra = Narrow(below - style->marginBottom);
  }
  record->height = Narrow(height);

  int32_t offset = 0;
  record->top_or_bottom = 0;
  // A box set to the line's top or bottom has no offset from the baseline. The offset stays 0 and
  // the parent's shift is not applied further down.
  if (style->verticalAlign == CSS_KW_TOP || style->verticalAlign == CSS_KW_BOTTOM) {
    record->top_or_bottom = 1;
    record->line_aligned = 1;
  } else if (style->verticalAlign != CSS_KW_BASELINE) {
    offset = VerticalAlignOffset(style, above + half_leading, height - half_leading - above);
  }
  // A positive offset lowers the box: it takes from the ascent and gives to the descent.
  int32_t ascent = above + half_leading - offset;
  // Taking the remainder keeps ascent plus descent equal to the height. An odd leading therefore
  // leaves its spare unit below: height 19 with font 12 and 4 gives 13 and 6.
  int32_t descent = height - ascent;
  int32_t top_extra = record->top_extra;
  int32_t bottom_extra = record->bottom_extra;
  record->shift = Narrow(offset);

  LayoutNode* parent = ParentElementBox(GetElement());
  if (parent && !record->top_or_bottom) {
    // The zeros matter: GetInlineExtents writes nothing when the parent has no record, and the box
    // then counts as unshifted.
    int16_t parent_ascent = 0, parent_descent = 0, parent_height = 0, parent_top = 0,
            parent_bottom = 0, parent_shift = 0;
    int32_t parent_aligned = 0;
    parent->GetInlineExtents(&parent_ascent, &parent_descent, &parent_height, &parent_top,
                             &parent_bottom, &parent_shift, &parent_aligned);
    ascent -= parent_shift;
    top_extra -= parent_shift;
    descent += parent_shift;
    bottom_extra += parent_shift;
    // The stored shift is the total down from the outermost inline, so a child needs to read only
    // its direct parent. A parent shift of 3 and an own offset of 2 store 5.
    record->shift = Narrow(parent_shift + offset);
    // Line alignment is inherited, so everything inside a top or bottom aligned box is marked too.
    if (parent_aligned) record->line_aligned = 1;
  }
  record->ascent = Narrow(ascent);
  record->descent = Narrow(descent);
  record->top_extra = Narrow(top_extra);
  record->bottom_extra = Narrow(bottom_extra);
  if (parent) {
    // Runs after the record is complete, and for top or bottom aligned boxes as well; the flag
    // tells the ancestors not to take such a box into their ascent and descent.
    parent->ExtendInlineExtents(record->ascent, record->descent, record->top_extra,
                                record->bottom_extra, record->top_or_bottom != 0);
  }
}

void InlineBox::GetInlineExtents(int16_t* ascent, int16_t* descent, int16_t* height,
                                 int16_t* top_extra, int16_t* bottom_extra, int16_t* shift,
                                 int32_t* line_aligned) noexcept {
  const InlineLayoutRecord* record = GetInlineRecord();
  // The outputs keep the caller's values when there is no record, so callers must set them
  // beforehand.
  if (!record) return;
  *ascent = record->ascent;
  *descent = record->descent;
  *height = record->height;
  *top_extra = record->top_extra;
  *bottom_extra = record->bottom_extra;
  *shift = record->shift;
  *line_aligned = record->line_aligned;
}

// Grows this record to cover a descendant and climbs on with the result. Extents only ever grow
// here; ResetInlineExtents is what brings them back to 0.
void InlineBox::ExtendInlineExtents(int16_t ascent, int16_t descent, int16_t top_extra,
                                    int16_t bottom_extra, bool top_or_bottom) noexcept {
  InlineLayoutRecord* record = GetInlineRecord();
  if (!record) return;
  const int32_t shift = record->shift;
  bool changed = false;
  // Ascent and descent grow only in a line-aligned box, and only for a descendant that is not
  // itself tied to the line's top or bottom. The extras below grow in either case.
  if (record->line_aligned && !top_or_bottom) {
    if (ascent - shift > record->ascent) {
      record->ascent = Narrow(ascent - shift);
      changed = true;
    }
    if (descent + shift > record->descent) {
      record->descent = Narrow(descent + shift);
      changed = true;
    }
  }
  const bool top_grew = top_extra - shift > record->top_extra;
  if (top_grew) record->top_extra = Narrow(top_extra - shift);
  const bool bottom_grew = bottom_extra + shift > record->bottom_extra;
  if (bottom_grew) record->bottom_extra = Narrow(bottom_extra + shift);
  changed = changed || bottom_grew || top_grew;
  // Stops the climb at the first ancestor that already covers the descendant.
  if (!changed) return;
  if (LayoutNode* parent = ParentElementBox(GetElement())) {
    // The flag sticks on the way up: once one level is top or bottom aligned, no ancestor above it
    // grows its ascent or descent from this call.
    parent->ExtendInlineExtents(record->ascent, record->descent, record->top_extra,
                                record->bottom_extra, record->top_or_bottom || top_or_bottom);
  }
}

void InlineBox::ResetInlineExtents() noexcept {
  InlineLayoutRecord* record = GetInlineRecord();
  // The climb ends at the first box that is not line-aligned, leaving that box and those above it
  // untouched. Shift and extras are kept even in the boxes that are reset.
  if (!record || !record->line_aligned) return;
  record->ascent = 0;
  record->descent = 0;
  record->height = 0;
  if (LayoutNode* parent = ParentElementBox(GetElement())) parent->ResetInlineExtents();
}

int32_t InlineBox::CountJustificationPoints(int32_t start, int32_t end,
                                            int32_t white_space) noexcept {
  const MarkupNode* element = GetElement();
  if (!element) return 0;
  int32_t sum = 0;
  for (TreeNode* child = element->FirstChild(); child; child = child->NextSibling()) {
    LayoutNode* box = static_cast<MarkupNode*>(child)->GetLayoutBox();
    if (!box) continue;
    const int32_t count = box->CountJustificationPoints(start, end, white_space);
    // Negative counts are dropped so that they cannot cancel the points of other children.
    if (count > 0) sum += count;
  }
  return sum;
}

void InlineBox::AddJustification(InlineLineRecord* line) noexcept {
  const int32_t points = CountJustificationPoints(0, -1, 0);
  // The share is taken from the index before this box's points are added to it. If the index is 2
  // and the box has 3 points, its share is worked out from 2, and the next box starts from 5.
  line->justify_offset +=
      JustificationShare(line->justify_extra, line->justify_index, points, line->justify_points);
  if (points > 0) line->justify_index += points;
}

// Visits the children in order until one answers 0, and returns the last answer. An element with
// no children, or none with boxes, answers 1 so that the caller goes on.
int32_t InlineBox::TraverseChildren(BoxTraversal* traversal, CascadeNode* node,
                                    InlineLineRecord* line, int32_t limit) noexcept {
  const MarkupNode* element = GetElement();
  if (!element) return 1;
  TreeNode* child = element->FirstChild();
  if (line->current_element && element->IsAncestorOf(line->current_element)) {
    // Resume at the child that holds the current element.
    for (TreeNode* at = line->current_element; at; at = at->Parent()) {
      if (at->Parent() == element) {
        child = at;
        break;
      }
    }
  }
  int32_t answer = 1;
  for (; child && answer; child = child->NextSibling()) {
    LayoutNode* box = static_cast<MarkupNode*>(child)->GetLayoutBox();
    if (!box) continue;
    answer = box->Traverse(traversal, node, limit);
    // The resume point serves the first visited box only; the siblings after it are walked from
    // their beginning.
    line->current_element = nullptr;
  }
  return answer;
}

// Opens the box in the line and lays out what it holds. Either the children resume at stop, or the
// box starts afresh: base layout, text direction, start edge, then the children in the line or,
// for a box with content of its own, LayOutAtomic. FinishLayout closes what is opened here.
// LAYOUT_ABORT is returned if the record, element, line or style is missing.
int32_t InlineBox::Layout(CascadeNode* node, LayoutContext* context, MarkupNode* stop,
                          int32_t limit) noexcept {
  InlineLayoutRecord* record = GetLayoutRecord(node);
  MarkupNode* element = GetElement();
  InlineLineContainer* line = LineOf(node);
  if (!record || !element || !line) return LAYOUT_ABORT;
  const ComputedStyle* style = StyleAt(node);
  if (!style) return LAYOUT_ABORT;
  EnterRelativeOffset(record, style, line);
  const bool plain = HasPlainContent();
  if (plain) {
    ComputeVerticalMetrics(record, style, line->GetView(), -1);
    // A box that starts before the limit has part of its width behind it. With a limit of 300, a
    // width of 40 and a line start at 100, the position becomes 160. Such a box skips the start
    // edge below, which needs a start at or past the limit.
    if (GetLineStart() < limit)
      record->position = limit - GetContent()->GetWidth() - GetLineStart();
  }
  // Resuming inside: the children continue where they stopped.
  if (stop && stop != element) return line->LayOutChildren(node, context, stop, limit);

  // Cleared before the base layout runs, so that a mark set during the layout is not wiped
  // afterwards.
  element->SetState(LAYOUT_DIRTY_MARKS, false);
  if (LayoutBox::Layout(node, context, stop, limit) == LAYOUT_ABORT) return LAYOUT_ABORT;
  // Base layout may have given the node a copy of its own.
  style = StyleAt(node);
  if (!style) return LAYOUT_ABORT;

  // FinishLayout pops the direction under the same condition; the two tests have to stay alike or
  // the pushes and pops no longer match.
  if (style->unicodeBidi != CSS_KW_NORMAL) {
    const bool override = style->unicodeBidi == CSS_KW_BIDI_OVERRIDE ||
                          (!line->LineHasContent() && style->direction == CSS_KW_LTR);
    if (!line->PushDirection(context, style->direction == CSS_KW_RTL, override)) {
      return LAYOUT_ABORT;
    }
  }

  if (plain && GetLineStart() >= limit) {
    record->position += style->paddingLeft + style->borderLeftWidth;
    int32_t start = 0;
    // Read before the start edge goes in, so the stored line start lies ahead of the box's own
    // margin, border and padding.
    if (!line->GetLinePosition(node, context, &start)) return LAYOUT_ABORT;
    SetLineStart(start);
    const int32_t margin = MarginLeft(style);
    const int32_t edge = margin + style->borderLeftWidth + style->paddingLeft;
    const bool aligned = record->line_aligned != 0;
    // A line-aligned box adds no extras to the line here. A negative margin is also passed on as a
    // positive amount: -6 gives 6 in the last argument, while the edge still includes the -6.
    if (!line->AddStartEdge(element, edge, aligned ? 0 : record->top_extra,
                            aligned ? 0 : record->bottom_extra, margin < 0 ? -margin : 0)) {
      return LAYOUT_ABORT;
    }
    // The lowest possible limit makes every nested plain box pass its own line start test, so each
    // adds its start edge as part of a fresh layout.
    limit = INT32_MIN;
  } else if (!plain) {
    int32_t start = 0;
    if (!line->GetLinePosition(node, context, &start)) return LAYOUT_ABORT;
    SetLineStart(start);
  }
  ResetStackingList();
  // LayOutAtomic uses the content without testing it, so boxes without content must leave here.
  if (plain || !GetContent()) return line->LayOutChildren(node, context, nullptr, limit);
  return LayOutAtomic(node, context);
}

int32_t InlineBox::LayOutAtomic(CascadeNode* node, LayoutContext* context) noexcept {
  BoxContent* content = GetContent();
  // Its own size first, then what it holds, then its place in the line.
  const int32_t sized = content->Layout(node, context);
  if (sized < 0) return LAYOUT_ABORT;
  const int32_t children = content->LayoutChildren(node, context, nullptr, CONTENT_FROM_START);
  // Any other answer goes straight to the caller, with the box not yet placed in the line.
  if (children != LAYOUT_CONTINUE && children != CONTENT_DONE) return children;
  int32_t placed = FinishLayout(context, 0);
  // A box that did not fit goes on the line the break began.
  if (placed == LAYOUT_RESTART) placed = FinishLayout(context, 0);
  return placed == LAYOUT_RESTART ? LAYOUT_ABORT : placed;
}

// Closes the box: adds the end edge of a plain box or places any other box in the line, then
// undoes the direction and offset that Layout set up and releases the record.
int32_t InlineBox::FinishLayout(LayoutContext* context, int32_t /*limit*/) noexcept {
  InlineLayoutRecord* record = GetInlineRecord();
  // With the record released the box is already finished, so a repeated call has nothing to do and
  // layout continues.
  if (!record) return LAYOUT_CONTINUE;
  CascadeNode* node = record->GetCascadeNode();
  MarkupNode* element = GetElement();
  InlineLineContainer* line = LineOf(node);
  const ComputedStyle* style = StyleAt(node);
  if (!line || !style) return LAYOUT_ABORT;

  if (BoxContent* content = GetContent()) {
    const int32_t finished = content->FinishLayout(context);
    if (finished == LAYOUT_RESTART || finished == LAYOUT_ABORT) return finished;
  }

  const bool end_tag_seen = element->CarriesEndTag();
  if (HasPlainContent()) {
    // What was laid out inside the element up to where its end tag came.
    const MarkupNode* end_node = end_tag_seen ? element->GetEndTagNode(false) : nullptr;
    if (end_node) record->position += WidthBackTo(end_node, element);
    // The counterpart of the start edge in Layout: padding 3, border 1 and margin 4 add 8 to the
    // position and to the line.
    const int32_t edge = style->paddingRight + style->borderRightWidth + MarginRight(style);
    record->position += edge;
    if (!line->AddUnbreakableWidth(element, edge, 0, 0, 0)) return LAYOUT_ABORT;
    if (style->whiteSpace == CSS_KW_NOWRAP) {
      // The break is allowed only where the text around has normal white space; it is the end of
      // the nowrap run, not a place inside it.
      const ComputedStyle* parent = StyleAt(node->Previous());
      if (parent && parent->whiteSpace == CSS_KW_NORMAL) line->AllowBreakAfter(element);
    }
    line->SetElementPosition(element, record->position);
    record->position += MarginRight(style) + MarginLeft(style);
  } else {
    // An inline block stands on the baseline of its last line and a form
    // control on its text's; other replaced content sits on its bottom.
    BoxContent* content = GetContent();
    int32_t baseline = -1;
    if (content && content->HasFormWidget()) {
      baseline = content->GetBaseline();
    } else if (content && IsInlineBlock() && !content->IsReplaced()) {
      baseline = content->GetTopBaseline(node, false);
    }
    // Has to come before the placement is filled in, which copies height, ascent, descent and
    // extras from the record.
    ComputeVerticalMetrics(record, style, line->GetView(), baseline);
    InlineBoxPlacement placement;
    placement.width = GetContent() ? GetContent()->GetWidth() : 0;
    placement.minimum = placement.width;
    int16_t narrow = 0;
    int16_t narrowest = 0;
    int32_t widest = 0;
    if (content && IsInlineBlock() && !content->IsReplaced() && content->IsShrinkToFit(false) &&
        content->GetNarrowWidths(0, &narrow, &narrowest, &widest)) {
      // The minimum never exceeds the width: a width of 80 with a narrowest of 50 gives 50, with
      // 90 it gives 80. Boxes that do not shrink to fit keep their full width as minimum.
      placement.minimum = std::min<int32_t>(placement.width, narrowest);
    }
    placement.margin_left = MarginLeft(style);
    placement.margin_right = MarginRight(style);
    placement.height = record->height;
    placement.ascent = record->ascent;
    placement.descent = record->descent;
    placement.top_extra = record->top_extra;
    placement.bottom_extra = record->bottom_extra;
    placement.overflow_left = record->overflow_left;
    // The record holds how far content reaches from the box's left edge, the line wants only the
    // part past its right edge: a reach of 130 at a width of 100 gives 30. Left and top are stored
    // as overflow already.
    placement.overflow_right = OverflowPast(record->reach_right, placement.width);
    placement.overflow_top = record->overflow_top;
    placement.overflow_bottom =
        OverflowPast(record->reach_bottom, GetContent() ? GetContent()->GetHeight() : 0);
    if (record->top_or_bottom) {
      placement.line_edge =
          style->verticalAlign == CSS_KW_TOP ? INLINE_BOX_AT_TOP : INLINE_BOX_AT_BOTTOM;
    }
    // The box stands in the parent's text, so the parent's white space decides about breaks around
    // it, not its own.
    if (const ComputedStyle* parent = StyleAt(node->Previous())) {
      placement.break_at_space =
          parent->whiteSpace != CSS_KW_NOWRAP && parent->whiteSpace != CSS_KW_PRE;
    }
    // Where the content's top lies relative to the baseline, negative when above it: a top margin
    // of 5 and an ascent of 27 give -22. Kept in the box because the record is released below.
    baseline_top_ = static_cast<int16_t>(
        std::clamp<int64_t>(int64_t(style->marginTop) - record->ascent, INT16_MIN, INT16_MAX));
    line_edge_ = placement.line_edge;
    const int32_t placed = line->AddInlineBox(element, placement);
    if (placed == INLINE_BOX_LINE_FULL) {
      // The restart makes LayOutAtomic call this method again on the new line. The direction and
      // the relative offset are still in place then, since they are undone only after a successful
      // placement.
      return line->BreakLine(context, element) ? LAYOUT_RESTART : LAYOUT_ABORT;
    }
    if (placed == INLINE_BOX_RESTART) return LAYOUT_RESTART;
    if (placed != INLINE_BOX_PLACED) return LAYOUT_ABORT;
    record->position += placement.width;
  }

  if (style->unicodeBidi != CSS_KW_NORMAL && !line->PopDirection(context)) return LAYOUT_ABORT;
  // Needs the saved translation in the record, so it has to run before the record is released.
  LeaveRelativeOffset(context, record, style, line);
  if (EndsLineWhenNarrowed(context, element, line) && !line->BreakLine(context, element)) {
    return LAYOUT_ABORT;
  }

  // An element still open goes on in the parent's line position.
  if (!end_tag_seen) {
    if (LayoutNode* parent = ParentElementBox(element)) {
      parent->ShiftRecordPosition(record->position);
    }
  }
  ReleaseLayoutRecord();
  return LAYOUT_CONTINUE;
}

void InlineBox::ShiftRecordPosition(int32_t delta) noexcept {
  if (InlineLayoutRecord* record = GetInlineRecord()) record->position += delta;
}

// Moves the line's origin by the box's measured place plus its relative offset. The earlier saved
// translation goes into this box's record, so nested relative boxes each restore the one outside
// them.
void RelativeInlineBox::EnterRelativeOffset(InlineLayoutRecord* record, const ComputedStyle* style,
                                            InlineLineContainer* line) noexcept {
  int32_t dx = 0, dy = 0;
  RelativeOffsetOf(style, &dx, &dy);
  line->MoveOrigin(measured_x_ + dx, measured_y_ + dy);
  line->GetSavedTranslation(&record->saved_translation_x, &record->saved_translation_y);
  int32_t x = 0, y = 0;
  // Read after the origin has moved, so that the translation saved for the descendants includes
  // this box's offset.
  line->GetViewTranslation(&x, &y);
  line->SetSavedTranslation(x, y);
}

void RelativeInlineBox::LeaveRelativeOffset(LayoutContext* context, InlineLayoutRecord* record,
                                            const ComputedStyle* style,
                                            InlineLineContainer* line) noexcept {
  // Positioned descendants placed while the origin was moved catch up first.
  if (ZOrderList* list = GetStackingContext()) {
    for (ListItem* item = list->Ordered()->First(); item; item = item->Next()) {
      const MarkupNode* element = static_cast<ZOrderEntry*>(item)->GetElement();
      if (LayoutNode* box = element ? element->GetLayoutBox() : nullptr) {
        box->RepositionIfPending(context);
      }
    }
  }
  int32_t dx = 0, dy = 0;
  RelativeOffsetOf(style, &dx, &dy);
  // Subtracts the same sum that EnterRelativeOffset added. The origin returns to its old place
  // only if the measured position and the style's offset have not changed in between.
  line->MoveOrigin(-(measured_x_ + dx), -(measured_y_ + dy));
  line->SetSavedTranslation(record->saved_translation_x, record->saved_translation_y);
}

void InlineBox::InvalidateChanges(LayoutContext* /*context*/, int32_t /*value*/) noexcept {
  InlineLayoutRecord* record = GetInlineRecord();
  if (!record) return;
  // The position gathered so far becomes the content's width, is then added to the parent's, and
  // is finally set to 0 so that a later call does not pass the same width up again.
  if (HasPlainContent()) static_cast<InlineContent*>(GetContent())->SetWidth(record->position);
  if (LayoutNode* parent = ParentElementBox(GetElement())) {
    parent->ShiftRecordPosition(record->position);
  }
  record->position = 0;
}

int32_t InlineBox::ChildrenWidth() const noexcept {
  const MarkupNode* element = GetElement();
  if (!element) return 0;
  // An element whose end tag has not been seen reports its own width instead of a sum over its
  // children.
  if (!element->CarriesEndTag()) return GetWidth();
  int32_t sum = 0;
  for (const TreeNode* child = element->FirstChild(); child; child = child->NextSibling()) {
    const LayoutNode* box = static_cast<const MarkupNode*>(child)->GetLayoutBox();
    if (!box) continue;
    if (box->IsText()) {
      sum += WidthOf(box);
    } else if (box->IsInline() && box->HasContent() && child->FirstChild()) {
      sum += static_cast<const InlineBox*>(box)->ChildrenWidth();
    }
  }
  return sum;
}

namespace {

constexpr int32_t BOUND_UNLIMITED = 0xFFFF;

// Raises the bound to the reach, capped at the unlimited mark.
bool Raise(uint16_t* bound, int64_t reach) noexcept {
  const int64_t capped = std::min<int64_t>(reach, BOUND_UNLIMITED);
  // The bound is never below 0, so a negative reach changes nothing, and neither does one equal to
  // the bound.
  if (capped <= *bound) return false;
  *bound = static_cast<uint16_t>(capped);
  return true;
}

}  // namespace

// Widens the record's bounds to take in the rectangle and returns 1 if any of the four grew.
// FinishLayout later turns the right and bottom reach into overflow past the box's size.
int32_t InlineBox::ExtendBounds(const LayoutRect& rect, int32_t /*extra*/) noexcept {
  const BoxContent* content = GetContent();
  InlineLayoutRecord* record = GetInlineRecord();
  if (!record || !content || !(GetContainerContent() || GetTableContent())) return 0;
  const int64_t x = rect.left;
  const int64_t y = rect.top;
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  // A rectangle starting at -12 overflows the left by 12; one starting at or right of 0 gives no
  // left overflow.
  bool grew = Raise(&record->overflow_left, -x);
  // Raise stands before the "|| grew" on purpose: the other way round, a first growth would skip
  // raising the remaining bounds.
  grew = Raise(&record->overflow_top, -y) || grew;
  // A rectangle 0x7FFF or more wide counts as unlimited wherever it starts. Otherwise the reach is
  // its right edge: left -12 and width 142 give 130.
  grew = Raise(&record->reach_right, width >= 0x7FFF ? BOUND_UNLIMITED : x + width) || grew;
  grew = Raise(&record->reach_bottom, height >= 0x7FFFFFFF ? BOUND_UNLIMITED : y + height) || grew;
  return grew ? 1 : 0;
}
