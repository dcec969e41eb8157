/*
 * Sets or clears the mark on the elements of the words from one point to another, moving through
 * two states, started and done. Before the start's word is met, the Enter methods admit only what
 * may lead to it. From there VisitWord marks and invalidates word after word until the end's word
 * sets done, after which everything is refused. Meeting the pivot on the way flips select, so one
 * walk can set marks on one side of it and clear them on the other.
 */
#include "core/layout/traversal/selection_flag_traversal.h"

#include <algorithm>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/text/text_box_words.h"
#include "core/style/computed/computed_style.h"

namespace {

// A point without an element holds no word, so a pivot that was left unset never matches.
bool Holds(const SelectionPoint& point, const MarkupNode* element,
           const TraversalWordVisit& word) noexcept {
  return point.element && point.element == element && point.wordStart == word.text;
}

int32_t Clamp(int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

// A from without an element starts the range at the first word visited; a to without one makes the
// walk done before it begins. The parameters hide the members of the same name, hence this-> in
// the Resolve calls, which must reach the members.
SelectionFlagTraversal::SelectionFlagTraversal(LayoutPageDocument* document, BoxPaintView* view,
                                               const SelectionPoint& from, const SelectionPoint& to,
                                               bool select, bool collect) noexcept
    : ViewRectTraversal(document, view, TraversalRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
      from(from),
      to(to),
      started(from.element ? 0 : 1),
      done(to.element ? 0 : 1),
      select(select ? 1 : 0),
      collect(collect ? 1 : 0) {
  state = TRAVERSAL_PLAIN;
  visitAll = 1;
  walkHiddenText = 1;
  (void)this->from.Resolve();
  (void)this->to.Resolve();
}

bool SelectionFlagTraversal::LeadsToStart(const MarkupNode* element) const noexcept {
  // A box without an element cannot be ruled out, so it counts as leading to the start.
  return !element || element == from.element || element->IsAncestorOf(from.element);
}

void SelectionFlagTraversal::Flag(MarkupNode* element, bool on) noexcept {
  if (!element) return;
  if (!on && element == pivot.element) return;
  LayoutNode* box = element->GetLayoutBox();
  if (box) (void)box->SetElementMark(on);
}

bool SelectionFlagTraversal::RefusesBox(const LayoutBox* box) const noexcept {
  return done || (!started && !LeadsToStart(box->GetElement()));
}

bool SelectionFlagTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                      TraversalScratch* scratch) noexcept {
  if (RefusesBox(box)) return false;
  return RectTraversal::EnterBox(parent, child, box, scratch);
}

bool SelectionFlagTraversal::EnterInlineBox(CascadeNode* /*node*/, LayoutBox* box,
                                            const TraversalRect& /*fragment*/,
                                            const InlineFragment& /*data*/,
                                            TraversalScratch* /*scratch*/) noexcept {
  if (done) return false;
  if (started) return true;
  // Before the start, an inline box is tested only if it has block or table content of its own;
  // any other is let through whatever its element.
  const bool holds_blocks = box->GetContainerContent() || box->GetTableContent();
  return !holds_blocks || LeadsToStart(box->GetElement());
}

bool SelectionFlagTraversal::EnterLine(CascadeNode* /*node*/, LineItem* line,
                                       MarkupNode* /*element*/,
                                       TraversalScratch* /*scratch*/) noexcept {
  if (done) return false;
  if (started) return true;
  // A line may begin in an earlier element and still reach the start further along, so one whose
  // first element precedes the start is entered too. A line that begins after the start's element
  // is skipped.
  MarkupNode* first = line->GetFirstElement();
  return first && (first == from.element || first->IsAncestorOf(from.element) ||
                   first->Precedes(from.element));
}

void SelectionFlagTraversal::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* /*element*/,
                                       TraversalScratch* /*scratch*/) noexcept {
  if (!done) WalkInlineBlocks(node, line);
}

bool SelectionFlagTraversal::EnterTableRow(LayoutNode* row, int32_t /*a*/, int32_t /*b*/) noexcept {
  if (done) return false;
  return started || LeadsToStart(row->GetElement());
}

bool SelectionFlagTraversal::AcceptPositionedBox(MarkupNode* element,
                                                 MarkupNode* /*containing*/) noexcept {
  if (done) return false;
  return started || LeadsToStart(element);
}

void SelectionFlagTraversal::Place(SelectionPoint* point, const TraversalWordVisit& word) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(word.node) : nullptr;
  // Keeps the measured prefix inside the word. With reading_x 200 and wordOffset 2, where the
  // first two characters measure 14 pixels, the position becomes 214; at offset 0 it is reading_x
  // itself.
  const int32_t before = std::clamp(point->wordOffset, 0, word.count);
  int32_t width = 0;
  if (style && before > 0) {
    style->ApplyFontToView(view);
    width =
        view->GetTextWidth(word.text, before, TextBoxWords::GetWordMeasureFlags(style, *word.word));
  }
  point->position = Clamp(int64_t{word.reading_x} + width);
  (void)point->Normalize();
}

void SelectionFlagTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (done || !word.node || !word.word) return;
  MarkupNode* element = word.node->Element();
  // Falls through to the end tests below, so a range inside a single word starts and ends in the
  // same call.
  if (!started) {
    if (!Holds(from, element, word)) return;
    started = 1;
    Place(&from, word);
    Flag(element, select);
  }
  if (SelectionPoint::Equals(from, to)) {
    done = 1;
  } else if (Holds(to, element, word)) {
    Place(&to, word);
    Flag(element, select);
    done = 1;
  } else {
    Flag(element, select);
    // The flip comes after Flag, so the pivot's word still gets the old value and the change takes
    // effect from the next word. A pivot at or before the start flips nothing.
    if (Holds(pivot, element, word) && SelectionPoint::IsBefore(from, pivot)) select = !select;
  }
  // Nothing after the end is looked at: the walk stops here.
  if (done) targetDone = 1;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(word.node) : nullptr;
  // GetFontAscent and GetFontDescent answer for the font last applied to the view, and Place may
  // not have measured anything, so the word's font is set here. The end's word also passes through
  // here, and so is repainted and collected before the walk stops.
  if (style) style->ApplyFontToView(view);
  const int32_t ascent = view->GetFontAscent();
  const int32_t descent = view->GetFontDescent();
  // The extra row makes the baseline + descent row part of the area: baseline 50, ascent 12 and
  // descent 4 give rows 38 to 54, 17 in all. The coordinates are the walk's own, without the
  // translation.
  view->InvalidateRect(PixelRect{word.x, word.baseline - ascent, word.width, ascent + descent + 1},
                       false);
  if (!collect) return;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  // The bounds start out inverted, so the first word sets all four. Unlike the invalidated area
  // they are in document coordinates, hence dx and dy.
  minX = std::min(minX, Clamp(int64_t{word.x} + dx));
  minY = std::min(minY, Clamp(int64_t{word.baseline} - ascent + dy));
  maxX = std::max(maxX, Clamp(int64_t{word.x} + word.width + dx - 1));
  maxY = std::max(maxY, Clamp(int64_t{word.baseline} + descent + dy));
}
