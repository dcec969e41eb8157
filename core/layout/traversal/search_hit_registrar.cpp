/*
 * Walks the page's words once and matches them against a sorted list of hits, with current as a
 * cursor that only moves forward. VisitWord opens a hit at its start word, widens its rectangle
 * word by word, and closes it at its end word, where Finish invalidates the rectangle and steps to
 * the next hit. While a hit is open, BeginTextBox marks the further elements it runs into. Once
 * the cursor has passed the last hit, the Enter methods refuse what follows. The hits must
 * therefore come in the order in which the walk meets their words.
 */
#include "core/layout/traversal/search_hit_registrar.h"

#include <algorithm>

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/paint/box_paint_view.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/style/computed/computed_style.h"

namespace {

// Compares the word's address in the text, not its characters, so two equal words at different
// places stay distinct. The point's wordOffset plays no part: a hit covers its words whole.
bool Holds(const SelectionPoint& point, const TraversalWordVisit& word,
           const MarkupNode* element) noexcept {
  return point.element == element && point.wordStart == word.text;
}

int32_t Clamp(int64_t v) noexcept {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

SearchHitIndex::~SearchHitIndex() = default;

SearchHitRegistrar::SearchHitRegistrar(LayoutPageDocument* document, BoxPaintView* view,
                                       SearchHit* hits, int32_t count, bool select,
                                       SearchHitIndex* index) noexcept
    : ViewRectTraversal(document, view, TraversalRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
      hits_(hits),
      count_(hits ? count : 0),
      select_(select),
      index_(index) {
  state = TRAVERSAL_PLAIN;
  // Hits can lie anywhere on the page, so no box may be skipped for its position.
  visitAll = 1;
  // Resolve sets the wordStart that Holds compares, so it has to run before the first word is
  // visited.
  for (int32_t i = 0; i < count_; ++i) {
    (void)hits_[i].start.Resolve();
    (void)hits_[i].end.Resolve();
  }
}

bool SearchHitRegistrar::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                                  TraversalScratch* scratch) noexcept {
  return Remaining() && RectTraversal::EnterBox(parent, child, box, scratch);
}

bool SearchHitRegistrar::EnterLine(CascadeNode* /*node*/, LineItem* /*line*/,
                                   MarkupNode* /*element*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  return Remaining();
}

void SearchHitRegistrar::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* /*element*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  if (Remaining()) WalkInlineBlocks(node, line);
}

bool SearchHitRegistrar::EnterTableRow(LayoutNode* /*row*/, int32_t /*a*/, int32_t /*b*/) noexcept {
  return Remaining();
}

bool SearchHitRegistrar::AcceptPositionedBox(MarkupNode* /*element*/,
                                             MarkupNode* /*containing*/) noexcept {
  return Remaining();
}

void SearchHitRegistrar::Mark(MarkupNode* element) noexcept {
  // Repeats are caught only against the last element marked. VisitWord clears marked_ at each new
  // hit, so an element that holds two hits is passed to the index twice.
  if (!element || element == marked_) return;
  marked_ = element;
  LayoutNode* box = element->GetLayoutBox();
  if (box) (void)box->SetElementMark(select_);
  if (index_ && !index_->AddMatchElement(element)) failed = 1;
}

void SearchHitRegistrar::BeginTextBox(CascadeNode* node, TextBox* /*box*/,
                                      LineItem* /*line*/) noexcept {
  // A match that runs on into this text holds it too.
  if (inside_ && node) Mark(node->Element());
}

void SearchHitRegistrar::Grow(const TraversalWordVisit& word) noexcept {
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(word.node) : nullptr;
  // The ascent and descent read below belong to the view's current font, so the word's own font is
  // applied first.
  if (style) style->ApplyFontToView(view);
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  TraversalRect& rect = hits_[current].rect;
  // Sums are taken in 64 bits and clamped, and the edges are inclusive. With x 10, width 30 and dx
  // 100 the word covers columns 110 to 139; with baseline 50, ascent 12, descent 4 and dy 0 it
  // covers rows 38 to 53.
  const int32_t left = Clamp(int64_t{word.x} + dx);
  const int32_t top = Clamp(int64_t{word.baseline} - view->GetFontAscent() + dy);
  const int32_t right = Clamp(int64_t{word.x} + word.width + dx - 1);
  const int32_t bottom = Clamp(int64_t{word.baseline} + view->GetFontDescent() + dy - 1);
  // The first word replaces the rectangle instead of widening it, so what rect held before does
  // not count as long as placed was 0.
  if (!hits_[current].placed) {
    rect = TraversalRect{left, top, right, bottom};
    hits_[current].placed = 1;
    return;
  }
  rect.left = std::min(rect.left, left);
  rect.top = std::min(rect.top, top);
  rect.right = std::max(rect.right, right);
  rect.bottom = std::max(rect.bottom, bottom);
}

void SearchHitRegistrar::Finish() noexcept {
  const TraversalRect& rect = hits_[current].rect;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  // The view takes the rectangle in the walk's coordinates.
  view->InvalidateRect(PixelRect{Clamp(int64_t{rect.left} - dx), Clamp(int64_t{rect.top} - dy),
                                 Clamp(int64_t{rect.right} - rect.left + 1),
                                 Clamp(int64_t{rect.bottom} - rect.top + 1)},
                       false);
  inside_ = false;
  ++current;
}

void SearchHitRegistrar::VisitWord(const TraversalWordVisit& word) noexcept {
  if (!word.node) return;
  MarkupNode* element = word.node->Element();
  // Several matches may begin and end in one word.
  while (Remaining()) {
    if (!inside_) {
      // The next hit starts in a later word, so this one is finished with.
      if (!Holds(hits_[current].start, word, element)) return;
      inside_ = true;
      marked_ = nullptr;
      Mark(element);
    }
    Grow(word);
    // Tested after Grow, so that the end's word is part of the rectangle too. If the end lies
    // further on, inside_ stays set and the next word carries on growing the same hit.
    if (!Holds(hits_[current].end, word, element)) return;
    Finish();
  }
}

void SearchHitRegistrar::VisitFormControl(CascadeNode* /*node*/,
                                          FormControlContent* control) noexcept {
  MarkupNode* element = control ? control->FormElement() : nullptr;
  if (!element) return;
  int32_t dx = 0, dy = 0;
  GetRectOffset(&dx, &dy);
  const TraversalRect rect{dx, dy, Clamp(int64_t{dx} + control->GetWidth() - 1),
                           Clamp(int64_t{dy} + control->GetHeight() - 1)};
  // Several matches in one control all take its whole rectangle and are finished here in a row. A
  // text match that is still open is left alone, since its end word is yet to come.
  while (Remaining() && !inside_ && hits_[current].start.element == element) {
    marked_ = nullptr;
    Mark(element);
    hits_[current].rect = rect;
    hits_[current].placed = 1;
    Finish();
  }
}
