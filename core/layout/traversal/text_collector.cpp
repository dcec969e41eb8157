// The text between two points. Before the start only what may hold it is
// entered; after the end nothing is.
#include "core/layout/traversal/text_collector.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/text/text_word.h"
#include "core/layout/traversal/traversal_words.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// A line break is two characters, and counts as two in the length.
constexpr uni_char NEWLINE[] = {u'\r', u'\n'};
constexpr uni_char TAB = u'\t';
constexpr uni_char SPACE = u' ';

}  // namespace

// Without a start element collecting begins at once; without an end element the walk is done
// before it begins. The points are resolved as copies, leaving the caller's untouched, because
// words are later matched by the address of their text.
TextCollector::TextCollector(LayoutPageDocument* document, const SelectionPoint& from,
                             const SelectionPoint& to, bool plain_text, uni_char* buffer,
                             int32_t size) noexcept
    : TreeOrderTraversal(document),
      from(from),
      to(to),
      started(from.element ? 0 : 1),
      done(to.element ? 0 : 1),
      buffer(buffer),
      size(size),
      plainText_(plain_text) {
  state = TRAVERSAL_PLAIN;
  (void)this->from.Resolve();
  (void)this->to.Resolve();
}

void TextCollector::Add(const uni_char* text, int32_t count) noexcept {
  if (count <= 0) return;
  lastChar_ = text[count - 1];
  // What fits before the terminator's place is written, so a cut text is
  // the text's own beginning with no hole where a piece did not fit.
  for (int32_t i = 0; buffer && i < count && int64_t{length} + i < int64_t{size} - 1; ++i) {
    buffer[length + i] = text[i];
  }
  // Grows by the whole count even where writing stopped. With size 5 and length 3, a piece of 4
  // writes one character and raises the length to 7; this is how a call without a buffer measures
  // the text.
  length += count;
}

void TextCollector::AddNewline() noexcept { Add(NEWLINE, 2); }

// A box without an element cannot be ruled out, so it is entered.
bool TextCollector::LeadsToStart(const MarkupNode* element) const noexcept {
  return !element || element == from.element || element->IsAncestorOf(from.element);
}

void TextCollector::StartAt(const MarkupNode* element) noexcept {
  if (!started && element && element == from.element) started = 1;
}

// Called on leaving, so the content of the end element is still collected. Setting the target as
// done also lets table parts that follow be skipped.
void TextCollector::EndAt(const MarkupNode* element) noexcept {
  if (started && !done && element && element == to.element) {
    done = 1;
    targetDone = 1;
  }
}

bool TextCollector::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                             TraversalScratch* scratch) noexcept {
  if (done) return false;
  MarkupNode* element = box->GetElement();
  if (!started && !LeadsToStart(element)) return false;
  // The base class decides first; a box it refuses must not start the text.
  if (!BoxTraversal::EnterBox(parent, child, box, scratch)) return false;
  const bool was_started = started;
  StartAt(element);
  // The box that starts the text adds no separator, so the text does not open with a tab or a line
  // break.
  if (!was_started || plainText_) return true;
  if (box->IsTableCell()) {
    // The tab goes between cells: "A" and "B" in one row give A, tab, B. A break left pending by
    // the previous cell's last line is dropped, or it would split the row.
    if (afterCell) Add(&TAB, 1);
    newlinePending = 0;
  }
  if (element && element->IsElement() && element->Type() == HTML_ELEMENT_P) AddNewline();
  return true;
}

void TextCollector::LeaveBox(CascadeNode* /*child*/, LayoutBox* box,
                             TraversalScratch* /*scratch*/) noexcept {
  if (!started || done) return;
  // Boxes inside a cell reset this as they are left; the cell itself is left after them and sets
  // it again.
  if (!plainText_) afterCell = box->IsTableCell() ? 1 : 0;
  EndAt(box->GetElement());
}

bool TextCollector::EnterInlineBox(CascadeNode* /*node*/, LayoutBox* box,
                                   const TraversalRect& /*fragment*/,
                                   const InlineFragment& /*data*/,
                                   TraversalScratch* /*scratch*/) noexcept {
  if (done) return false;
  MarkupNode* element = box->GetElement();
  if (!started && !LeadsToStart(element)) return false;
  StartAt(element);
  return true;
}

void TextCollector::LeaveInlineBox(CascadeNode* /*node*/, LayoutBox* box,
                                   const TraversalRect& /*fragment*/, bool last,
                                   TraversalScratch* /*scratch*/) noexcept {
  // An inline box broken over several lines ends the text only with its last fragment.
  if (last) EndAt(box->GetElement());
}

bool TextCollector::EnterLine(CascadeNode* /*node*/, LineItem* line, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  if (done) return false;
  if (started) {
    // The break is written when a further line begins, not when the paragraph ends, so the text
    // does not end with a break from its last paragraph.
    if (newlinePending) AddNewline();
    newlinePending = 0;
    return true;
  }
  // A line can hold the start only when it begins at or before it.
  MarkupNode* first = line->GetFirstElement();
  return first && from.element &&
         (first == from.element || first->IsAncestorOf(from.element) ||
          first->Precedes(from.element));
}

void TextCollector::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  if (done) return;
  // Inline blocks may hold the end point, which is why done is tested again afterwards.
  WalkInlineBlocks(node, line);
  if (started && !done && line->EndsParagraph()) newlinePending = 1;
}

bool TextCollector::EnterTableRow(LayoutNode* row, int32_t /*a*/, int32_t /*b*/) noexcept {
  if (done) return false;
  return started || LeadsToStart(row->GetElement());
}

void TextCollector::LeaveTableRow(LayoutNode* /*row*/, TableContent* /*table*/,
                                  bool /*last*/) noexcept {
  if (!started || done || plainText_) return;
  AddNewline();
  afterCell = 0;
  // The first cell of a following row drops this break, so it shows only before a line after the
  // table.
  newlinePending = 1;
}

bool TextCollector::AcceptPositionedBox(MarkupNode* element, MarkupNode* /*containing*/) noexcept {
  if (done) return false;
  return started || LeadsToStart(element);
}

bool TextCollector::WantsSpaceItems(void* /*item*/, CascadeNode* /*node*/) noexcept {
  return !done;
}

void TextCollector::VisitSpaceItem(CascadeNode* node) noexcept {
  MarkupNode* element = node ? node->Element() : nullptr;
  StartAt(element);
  // Written between the start and end tests, so an item that is both ends still gives one line
  // break.
  if (started && !done) AddNewline();
  EndAt(element);
}

void TextCollector::VisitWord(const TraversalWordVisit& word) noexcept {
  if (done || !word.node || !word.text) return;
  MarkupNode* element = word.node->Element();
  // Words are matched by address within the element. An unresolved point has a null word start and
  // matches nothing, as null texts were turned away above.
  const bool holds_from = element == from.element && word.text == from.wordStart;
  if (!started && !holds_from) return;
  const bool holds_to = element == to.element && word.text == to.wordStart;
  // A text that begins with its space after an element that ended without
  // one.
  if (started && !holds_from && lastChar_ != u' ' && !(holds_to && to.wordOffset <= 0) &&
      IsPrecededBySpace(word)) {
    Add(&SPACE, 1);
  }
  started = 1;
  const int32_t count = word.count;
  int32_t begin = holds_from ? from.wordOffset : 0;
  int32_t end = holds_to ? to.wordOffset : count;
  // With both ends in one word of 5, offsets 2 and 4 give two characters. An end offset of 6 is
  // cut to 5 here, and being past the word it takes in the following space below.
  begin = begin < 0 ? 0 : begin > count ? count : begin;
  end = end < begin ? begin : end > count ? count : end;
  Add(word.text + begin, end - begin);
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(word.node) : nullptr;
  // Without a current cascade there is no style, and the space is treated as ordinary.
  const bool space_after =
      IsFollowedBySpace(word) && !(style && style->whiteSpace == CSS_KW_PRE_WRAP);
  // The space belongs to the word before it: only a start before the
  // word's end and an end past it take it in.
  if (space_after && (!holds_from || from.wordOffset < count) &&
      (!holds_to || to.wordOffset > count)) {
    Add(&SPACE, 1);
  }
  // Set only after the trailing space was decided, so an end just past the word still includes it.
  if (holds_to) {
    done = 1;
    targetDone = 1;
  }
}
