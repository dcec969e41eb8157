// Matching runs a candidate from every character where the pattern may
// begin; all candidates take each character in turn, so the oldest is the
// first to complete. The gap after a word is one more character, which
// only a space of the pattern takes.
#include "core/layout/traversal/find_traversal.h"

#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/base/unicode/uni_case.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/forms/form_input_type.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/lines/line_item.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/layout/text/text_word.h"
#include "core/layout/traversal/traversal_words.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/multiline/multiline_edit_widget.h"

namespace {

constexpr uni_char NO_BREAK_SPACE = 0xA0;

// Most text is ASCII letters and digits, which neither end a word nor
// space one: answered without the character tables.
bool IsAsciiLetterOrDigit(uni_char c) noexcept {
  const uni_char folded = c | 0x20;
  return (folded >= u'a' && folded <= u'z') || (c >= u'0' && c <= u'9');
}

bool IsWhiteSpace(uni_char c) noexcept {
  if (IsAsciiLetterOrDigit(c)) return false;
  const int kind = UniCharClass(c);
  return kind >= UNI_CLASS_ZL && kind <= UNI_CLASS_ZS;
}

// Closing, opening and other punctuation end a word as white space does.
bool IsWordEnd(uni_char c) noexcept {
  if (IsAsciiLetterOrDigit(c)) return false;
  const int kind = UniCharClass(c);
  return IsWhiteSpace(c) || (kind >= UNI_CLASS_PE && kind <= UNI_CLASS_PS);
}

SelectionPoint PointIn(MarkupNode* element, const TraversalWordVisit& word, int32_t index) {
  SelectionPoint point;
  point.element = element;
  point.offset = word.word->start + index;
  point.resolved = 1;
  point.wordStart = word.text;
  point.wordOffset = index;
  return point;
}

// The widget of a control whose text may be searched: a text input or a
// text area, never a password.
UiControl* SearchableText(FormControlContent* control) noexcept {
  FormWidgetBinding* binding = control ? control->GetBinding() : nullptr;
  UiControl* widget = binding ? binding->GetWidget() : nullptr;
  if (!widget || binding->GetInputType() == FORM_INPUT_PASSWORD) return nullptr;
  if (auto* edit = dynamic_cast<EditWidget*>(widget))
    return edit->IsPasswordMode() ? nullptr : edit;
  return dynamic_cast<MultilineEditWidget*>(widget) ? widget : nullptr;
}

// The widget's own search, which selects the match; origin 0 goes on from
// the caret, 1 starts at the text's start, 2 at its end.
bool FindInControl(UiControl* widget, const uni_char* pattern, int32_t length, bool forward,
                   bool match_case, bool whole_words, int32_t origin) noexcept {
  int32_t kept_start = 0, kept_end = 0;
  widget->GetSelection(&kept_start, &kept_end);
  // From an end the search starts afresh: a selection left there would
  // count as the match found last time and be stepped over.
  if (origin != 0) widget->SetSelection(kept_end, kept_end);
  bool hit = false;
  if (auto* edit = dynamic_cast<EditWidget*>(widget)) {
    hit = edit->FindText(pattern, length, forward, match_case, whole_words, origin, true);
  } else {
    hit = static_cast<MultilineEditWidget*>(widget)->FindText(pattern, length, forward, match_case,
                                                              whole_words, origin, true);
  }
  if (!hit && origin != 0) widget->SetSelection(kept_start, kept_end);
  return hit;
}

// Answers of a whole word's end.
constexpr int32_t WORD_END_NONE = 0;
constexpr int32_t WORD_END_ACCEPT = 1;
constexpr int32_t WORD_END_PENDING = 2;

}  // namespace

SearchHitList::~SearchHitList() = default;

FindTraversal::FindTraversal(LayoutPageDocument* document, const uni_char* pattern,
                             const SelectionPoint& from, const FindOptions& options) noexcept
    : TreeOrderTraversal(document),
      from(from),
      pattern(pattern),
      forward(options.forward),
      matchCase(options.matchCase),
      wholeWords(options.wholeWords),
      includeFrom(options.includeFrom),
      linksOnly(options.linksOnly),
      // Backwards, and without a start point, every word counts.
      searching(options.forward && from.element ? 0 : 1) {
  state = TRAVERSAL_PLAIN;
  while (pattern && pattern[patternLength]) ++patternLength;
  (void)this->from.Resolve();
}

FindTraversal::~FindTraversal() { CoreFree(candidates_); }

bool FindTraversal::Init() noexcept {
  if (patternLength == 0) {
    // Nothing to look for.
    found = 1;
    return true;
  }
  const int32_t capacity = patternLength + 1;
  void* block = CoreAlloc(sizeof(Candidate) * static_cast<size_t>(capacity));
  if (!block) {
    failed = 1;
    return false;
  }
  candidates_ = static_cast<Candidate*>(block);
  for (int32_t i = 0; i < capacity; ++i) new (&candidates_[i]) Candidate();
  capacity_ = capacity;
  return true;
}

bool FindTraversal::CharMatches(uni_char text, uni_char wanted) const noexcept {
  if (text == wanted) return true;
  if (text == NO_BREAK_SPACE && wanted == u' ') return true;
  if (matchCase) return false;
  if (text < 0x80 && wanted < 0x80) {
    // ASCII letters differ from their other case in one bit only.
    const uni_char folded = text | 0x20;
    return folded == (wanted | 0x20) && folded >= u'a' && folded <= u'z';
  }
  return UniToLower(text) == UniToLower(wanted);
}

bool FindTraversal::IsPreWrap(CascadeNode* node, MarkupNode* element) noexcept {
  // The words of one element come in a row: ask its style once for them.
  if (node == styleNode_ && element == styleElement_) return preWrap_;
  LayoutCascade* cascade = LayoutCascade::Current();
  const ComputedStyle* style = cascade ? cascade->GetStyle(node) : nullptr;
  styleNode_ = node;
  styleElement_ = element;
  preWrap_ = style && style->whiteSpace == CSS_KW_PRE_WRAP;
  return preWrap_;
}

bool FindTraversal::OutsideLinks(const MarkupNode* element) const noexcept {
  return !element || !element->FindAnchorAncestor();
}

void FindTraversal::Drop(int32_t index) noexcept {
  for (int32_t i = index + 1; i < count_; ++i) candidates_[i - 1] = candidates_[i];
  --count_;
}

bool FindTraversal::Accept(const SelectionPoint& start, const SelectionPoint& end) noexcept {
  matchStart = start;
  matchEnd = end;
  // A later match of the page text wins over one in a control before it.
  foundControl = nullptr;
  // Backwards the last match before the start point wins: go on.
  if (!forward) return true;
  found = 1;
  targetDone = 1;
  return false;
}

void FindTraversal::AfterAccept() noexcept {
  if (!forward && pastFrom && count_ == 0 && !candidateEnd.element) found = 1;
}

void FindTraversal::ConfirmPending() noexcept {
  if (!candidateEnd.element) return;
  const SelectionPoint start = pendingStart_;
  const SelectionPoint end = candidateEnd;
  candidateEnd.Reset();
  pendingStart_.Reset();
  (void)Accept(start, end);
}

void FindTraversal::Step(uni_char c, const SelectionPoint& at, const SelectionPoint& end,
                         bool may_begin, bool boundary_before, int32_t boundary_after) noexcept {
  lastEnd_ = end;
  // Candidates that take the character go on; the others fail here.
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (CharMatches(c, pattern[candidates_[i].matched])) candidates_[kept++] = candidates_[i];
  }
  count_ = kept;
  if (may_begin && count_ < capacity_ && (!wholeWords || boundary_before) &&
      CharMatches(c, pattern[0])) {
    candidates_[count_].start = at;
    candidates_[count_].matched = 0;
    ++count_;
  }
  for (int32_t i = 0; i < count_; ++i) ++candidates_[i].matched;
  // All took one character: only the oldest can be complete.
  if (count_ > 0 && candidates_[0].matched == patternLength) {
    const SelectionPoint start = candidates_[0].start;
    Drop(0);
    if (!wholeWords || boundary_after == WORD_END_ACCEPT) {
      (void)Accept(start, end);
    } else if (boundary_after == WORD_END_PENDING) {
      pendingStart_ = start;
      candidateEnd = end;
    }
  }
  AfterAccept();
}

void FindTraversal::TakeSpace(const SelectionPoint& end) noexcept {
  lastEnd_ = end;
  int32_t kept = 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (pattern[candidates_[i].matched] != u' ') continue;
    ++candidates_[i].matched;
    candidates_[kept++] = candidates_[i];
  }
  count_ = kept;
  if (count_ > 0 && candidates_[0].matched == patternLength) {
    const SelectionPoint start = candidates_[0].start;
    Drop(0);
    (void)Accept(start, end);
  }
  AfterAccept();
}

void FindTraversal::VisitWord(const TraversalWordVisit& word) noexcept {
  if (found || !word.node || !word.text || !word.word) return;
  // The current match lies in a control further on.
  if (forward && fromControl) return;
  MarkupNode* element = word.node->Element();
  if (linksOnly && OutsideLinks(element)) {
    DropAll();
    return;
  }
  const int32_t count = word.count;
  const bool holds_from = from.element && element == from.element && word.text == from.wordStart;
  int32_t begin = 0;
  if (!searching) {
    if (!holds_from) return;
    searching = 1;
    begin = from.wordOffset + (includeFrom ? 0 : 1);
    if (begin >= count) return;
  }
  if (candidateEnd.element) {
    // A whole word that ended with its word stands when this word begins
    // a new one.
    const bool boundary = atBoxStart_ || word.word->Has(TextWord::FOLLOWS_WHITE_SPACE) ||
                          (count > 0 && IsWordEnd(word.text[0]));
    if (boundary) {
      ConfirmPending();
    } else {
      candidateEnd.Reset();
      pendingStart_.Reset();
    }
    if (found) return;
  }
  // Backwards, matches may only begin before the start point.
  int32_t limit = count;
  if (!forward && from.element) {
    if (!pastFrom && !holds_from && element != from.element && from.element->Precedes(element)) {
      pastFrom = 1;
    }
    if (pastFrom) limit = 0;
    if (holds_from) limit = from.wordOffset;
  }
  const bool pre_wrap = IsPreWrap(word.node, element);
  const bool gap_after =
      (IsFollowedBySpace(word) && !pre_wrap) || word.word->Has(TextWord::LINE_BREAK_AFTER);
  // A gap only matters to a running candidate.
  if (begin == 0 && IsPrecededBySpace(word)) {
    if (count_ > 0) {
      TakeSpace(PointIn(element, word, 0));
    } else {
      AfterAccept();
    }
  }
  for (int32_t i = begin; i < count && !found; ++i) {
    const uni_char c = word.text[i];
    if (count_ == 0 && (i >= limit || !CharMatches(c, pattern[0]))) {
      // No candidate runs and none begins here: the step would change
      // nothing but the point after it, which only a running candidate
      // reads.
      AfterAccept();
      continue;
    }
    const bool boundary_before =
        IsWhiteSpace(c) ||
        (i == 0 && (atBoxStart_ || word.word->Has(TextWord::FOLLOWS_WHITE_SPACE))) ||
        (i > 0 && IsWhiteSpace(word.text[i - 1]));
    int32_t boundary_after = WORD_END_NONE;
    if (i + 1 < count) {
      if (IsWordEnd(word.text[i + 1])) boundary_after = WORD_END_ACCEPT;
    } else {
      boundary_after = gap_after ? WORD_END_ACCEPT : WORD_END_PENDING;
    }
    Step(c, PointIn(element, word, i), PointIn(element, word, i + 1), i < limit, boundary_before,
         boundary_after);
  }
  atBoxStart_ = false;
  if (holds_from && !forward) {
    pastFrom = 1;
    AfterAccept();
  }
  if (!found && gap_after) {
    if (count_ > 0) {
      TakeSpace(PointIn(element, word, count + 1));
    } else {
      AfterAccept();
    }
  }
}

void FindTraversal::VisitFormControl(CascadeNode* /*node*/, FormControlContent* control) noexcept {
  if (found || linksOnly || !control) return;
  const bool continuing = control == fromControl;
  if (forward && !continuing && (fromControl || !searching)) return;
  if (!forward && !continuing && pastFrom) return;
  UiControl* widget = SearchableText(control);
  if (continuing) fromControl = nullptr;
  const bool hit =
      widget && FindInControl(widget, pattern, patternLength, forward, matchCase, wholeWords,
                              continuing ? 0
                              : forward  ? 1
                                         : 2);
  if (hit) {
    // No match runs into or out of a control.
    DropAll();
    candidateEnd.Reset();
    pendingStart_.Reset();
    matchStart.Reset();
    matchEnd.Reset();
    foundControl = control;
  }
  // Backwards the control that held the match is where the search ends.
  if (!forward && continuing) pastFrom = 1;
  if (hit && (forward || continuing)) {
    found = 1;
    targetDone = 1;
    return;
  }
  AfterAccept();
}

bool FindTraversal::EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                             TraversalScratch* scratch) noexcept {
  if (found) return false;
  // No match runs into a block.
  ConfirmPending();
  DropAll();
  atBoxStart_ = true;
  // The style asked last holds for one block's words: a walk run again
  // after a restyle asks afresh.
  styleNode_ = nullptr;
  if (found) return false;
  return BoxTraversal::EnterBox(parent, child, box, scratch);
}

void FindTraversal::LeaveBox(CascadeNode* /*child*/, LayoutBox* /*box*/,
                             TraversalScratch* /*scratch*/) noexcept {
  if (found) return;
  ConfirmPending();
  DropAll();
  atBoxStart_ = true;
  AfterAccept();
}

bool FindTraversal::EnterLine(CascadeNode* /*node*/, LineItem* /*line*/, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  return !found;
}

void FindTraversal::LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* /*element*/,
                              TraversalScratch* /*scratch*/) noexcept {
  if (found) return;
  ConfirmPending();
  // A wrap keeps the candidates that took the space before it; the end of
  // a paragraph's line is a space of its own.
  int32_t kept = 0;
  for (int32_t i = 0; i < count_ && !found; ++i) {
    Candidate candidate = candidates_[i];
    if (!IsWhiteSpace(pattern[candidate.matched - 1])) {
      if (!line->EndsParagraph() || !IsWhiteSpace(pattern[candidate.matched])) continue;
      ++candidate.matched;
    }
    candidates_[kept++] = candidate;
  }
  count_ = kept;
  if (count_ > 0 && candidates_[0].matched == patternLength) {
    // The pattern ends with the paragraph's end.
    const SelectionPoint start = candidates_[0].start;
    Drop(0);
    (void)Accept(start, lastEnd_);
  }
  AfterAccept();
  if (!found) WalkInlineBlocks(node, line);
}

bool FindTraversal::EnterTableRow(LayoutNode* /*row*/, int32_t /*a*/, int32_t /*b*/) noexcept {
  return !found;
}

bool FindTraversal::AcceptPositionedBox(MarkupNode* /*element*/,
                                        MarkupNode* /*containing*/) noexcept {
  return !found;
}

FindAllTraversal::FindAllTraversal(LayoutPageDocument* document, const uni_char* pattern,
                                   const FindOptions& options, SearchHitList* hits) noexcept
    : FindTraversal(document, pattern, SelectionPoint{}, options), hits_(hits) {
  forward = 1;
  searching = 1;
}

bool FindAllTraversal::Accept(const SelectionPoint& start, const SelectionPoint& end) noexcept {
  matchStart = start;
  matchEnd = end;
  // Matches do not overlap: each is marked and placed in one pass over
  // the page, one after the other.
  DropAll();
  if (hits_ && !hits_->AddSearchHit(start, end, false)) {
    failed = 1;
    found = 1;
    targetDone = 1;
    return false;
  }
  return true;
}

void FindAllTraversal::VisitFormControl(CascadeNode* /*node*/,
                                        FormControlContent* control) noexcept {
  if (found || linksOnly || !control) return;
  UiControl* widget = SearchableText(control);
  if (!widget || patternLength == 0) return;
  int32_t kept_start = 0, kept_end = 0;
  widget->GetSelection(&kept_start, &kept_end);
  const int32_t kept_caret = widget->GetCaretPosition();
  int32_t last = -1;
  for (int32_t origin = 1; !failed; origin = 0) {
    if (!FindInControl(widget, pattern, patternLength, true, matchCase, wholeWords, origin)) break;
    int32_t start = 0, end = 0;
    widget->GetSelection(&start, &end);
    // The selection stopped moving: every match was taken.
    if (start <= last) break;
    last = start;
    SelectionPoint from_point;
    from_point.element = control->FormElement();
    from_point.offset = start;
    SelectionPoint to_point = from_point;
    to_point.offset = end;
    if (hits_ && !hits_->AddSearchHit(from_point, to_point, false)) {
      failed = 1;
      found = 1;
      targetDone = 1;
    }
  }
  widget->SetSelection(kept_start, kept_end);
  if (kept_start == kept_end) widget->SetCaretPosition(kept_caret);
}
