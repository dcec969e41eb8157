/*
 * Sets unitStart and unitEnd around a point in one walk over the page. The constructor resolves
 * the point and searches backwards through the tree for the element where the unit may begin.
 * VisitWord skips words until the walk reaches that element, then moves unitStart forward until
 * the word holding the point sets started, and from there moves unitEnd until done is set. The box
 * and space hooks turn borders into an end after the point, or into a fresh start before it.
 */
#include "core/layout/traversal/unit_traversal.h"

#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/text/text_word.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr uni_char FULL_STOP = u'.';

// Letters, digits and the apostrophe make up a word.
bool InWord(uni_char c) noexcept {
  const int kind = UniCharClass(c);
  return (kind >= UNI_CLASS_LL && kind <= UNI_CLASS_LU) ||
         (kind >= UNI_CLASS_ND && kind <= UNI_CLASS_NO) || c == u'\'';
}

bool IsWhiteSpace(uni_char c) noexcept {
  const int kind = UniCharClass(c);
  return kind >= UNI_CLASS_ZL && kind <= UNI_CLASS_ZS;
}

bool EndsUnitWalk(const MarkupNode* node) noexcept {
  if (node->IsElement() && node->Type() == HTML_ELEMENT_BR) return true;
  LayoutNode* box = node->GetLayoutBox();
  return box && (box->GetContainerContent() || box->GetTableContent());
}

}  // namespace

UnitTraversal::UnitTraversal(LayoutPageDocument* document, BoxPaintView* view,
                             const SelectionPoint& from, int32_t unit) noexcept
    : ViewRectTraversal(document, view, TraversalRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}),
      from(from),
      unit(unit) {
  state = TRAVERSAL_PLAIN;
  visitAll = 1;
  (void)this->from.Resolve();
  (void)this->from.Normalize();
  // The search reads the element and offset of from, so it has to follow Resolve and Normalize. A
  // word is looked for only from the point's own element on.
  unitStart.element =
      unit == SELECTION_UNIT_WORD || !from.element ? from.element : FindUnitStartElement();
}

MarkupNode* UnitTraversal::FindUnitStartElement() const noexcept {
  MarkupNode* remembered = from.element;
  for (TreeNode* at = from.element; at; at = at->Prev()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (node->IsText()) {
      remembered = node;
      if (unit != SELECTION_UNIT_SENTENCE) continue;
      const uni_char* text = node->GetTextOrNewline();
      // In the point's own text only what precedes the offset counts. With offset 5 in "A. Bc", i
      // runs 4, 3, 2, 1 and finds the full stop at 1.
      int32_t i = node == from.element ? from.offset : node->GetOwnTextLength();
      while (text && --i >= 0) {
        if (text[i] == FULL_STOP) return node;
      }
    } else if (node != from.element && EndsUnitWalk(node)) {
      // The loop runs backwards, so remembered is the first text after the break.
      return remembered;
    }
  }
  return remembered;
}

bool UnitTraversal::LeadsToStart(const MarkupNode* element) const noexcept {
  // A box without an element cannot be ruled out, so it is entered too.
  return !element || element == unitStart.element || element->IsAncestorOf(unitStart.element);
}

bool UnitTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                             TraversalScratch* scratch) noexcept {
  if (done) return false;
  if (!LeadsToStart(box->GetElement())) {
    // A block of its own breaks the unit.
    if (started) {
      done = 1;
    } else {
      // The box is skipped before the point was met, so the next word reported may begin a new
      // unit.
      startPending = 1;
    }
    return false;
  }
  return RectTraversal::EnterBox(parent, child, box, scratch);
}

void UnitTraversal::LeaveBox(CascadeNode* /*child*/, LayoutBox* /*box*/,
                             TraversalScratch* /*scratch*/) noexcept {
  // Leaving a box after the point ends the unit, which keeps it from running on into later text of
  // the parent.
  if (started) done = 1;
}

bool UnitTraversal::EnterLine(CascadeNode* /*node*/, LineItem* /*line*/, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  return !done;
}

bool UnitTraversal::EnterTableRow(LayoutNode* /*row*/, int32_t /*a*/, int32_t /*b*/) noexcept {
  return !done;
}

bool UnitTraversal::AcceptPositionedBox(MarkupNode* /*element*/,
                                        MarkupNode* /*containing*/) noexcept {
  return !done;
}

void UnitTraversal::VisitSpaceItem(CascadeNode* /*node*/) noexcept {
  if (started) done = 1;
}

void UnitTraversal::Place(SelectionPoint* point, MarkupNode* element,
                          const TraversalWordVisit& word, int32_t index) noexcept {
  point->element = element;
  point->wordStart = word.text;
  point->wordOffset = index;
  point->resolved = 1;
  point->position = SELECTION_POSITION_UNKNOWN;
  // Found() tests this flag, so it is cleared only once a bound is really placed.
  point->pending = 0;
  (void)point->Normalize();
}

void UnitTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (done || !word.node || !word.text || !word.word) return;
  MarkupNode* element = word.node->Element();
  // startPending is 1 from the beginning, so without this test the first word of the page would be
  // taken as the start.
  if (!reached_) {
    if (element != unitStart.element) return;
    reached_ = true;
  }
  const int32_t count = word.count;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(word.node) : nullptr;
  // Preformatted text can carry its white space in the word's own characters, so a leading blank
  // also marks a new word.
  const bool pre = style && style->whiteSpace == CSS_KW_PRE;
  const bool new_word = word.word->Has(TextWord::FOLLOWS_WHITE_SPACE) ||
                        (pre && count > 0 && IsWhiteSpace(word.text[0]));
  if (unit == SELECTION_UNIT_WORD && new_word) {
    if (started) {
      done = 1;
      return;
    }
    startPending = 1;
  }
  // The point is recognised by the address of the word's text, not by comparing characters.
  const bool holds_from = element == from.element && word.text == from.wordStart;
  int32_t scan = 0;
  if (!started) {
    if (!holds_from) {
      // Sentences and paragraphs begin at the first word after what
      // ended the last one.
      if (unit != SELECTION_UNIT_WORD && startPending) {
        Place(&unitStart, element, word, 0);
        startPending = 0;
      }
      // In "One. Two three" with the point in "three", "One." sets startPending, "Two" becomes
      // unitStart, and "three" sets started and leaves unitStart alone.
      if (unit == SELECTION_UNIT_SENTENCE && count > 0 && word.text[count - 1] == FULL_STOP) {
        startPending = 1;
      }
      return;
    }
    started = 1;
    scan = from.wordOffset < 0 ? 0 : from.wordOffset > count ? count : from.wordOffset;
    if (unit == SELECTION_UNIT_WORD) {
      // For "(don't)" with offset 3, begin moves back to 1 and end below moves on to 6, which
      // leaves out both brackets.
      int32_t begin = scan;
      while (begin > 0 && InWord(word.text[begin - 1])) --begin;
      Place(&unitStart, element, word, begin);
      startPending = 0;
    } else if (startPending) {
      Place(&unitStart, element, word, 0);
      startPending = 0;
    }
  }
  if (unit == SELECTION_UNIT_WORD) {
    int32_t end = scan;
    while (end < count && InWord(word.text[end])) ++end;
    Place(&unitEnd, element, word, end);
    // A run that reaches the end of this text may go on in the next reported piece, where scan is
    // 0 again, so done stays clear.
    if (end < count) done = 1;
    return;
  }
  Place(&unitEnd, element, word, count);
  // A paragraph has no closing mark in its text and goes on until one of the hooks sets done.
  if (unit == SELECTION_UNIT_SENTENCE && count > 0 && word.text[count - 1] == FULL_STOP) done = 1;
}
