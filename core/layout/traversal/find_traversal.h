// FindTraversal: looks for a text in the laid-out page, forwards (the
// first match after a point) or backwards (the last one before it), with
// or without case, as whole words, or only in links. Matches run across
// the words and the wraps of one block but never across blocks; a space
// of the pattern matches the gap between words, a no-break space and the
// end of a paragraph's line. FindAllTraversal hands every match of the
// page to a list instead, the matches apart from one another.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/selection_point.h"

// Where a find-all puts its matches: the interactive document's list of
// search hits. False when memory ran out.
class SearchHitList {
 public:
  virtual ~SearchHitList();
  virtual bool AddSearchHit(const SelectionPoint& start, const SelectionPoint& end,
                            bool current) = 0;
};

struct FindOptions {
  bool forward = true;
  bool matchCase = false;
  bool wholeWords = false;
  // A match may begin at the start point itself, not only after it.
  bool includeFrom = false;
  bool linksOnly = false;
};

class FindTraversal : public TreeOrderTraversal {
 public:
  // The pattern is borrowed and ends with 0. An unset from searches the
  // whole page. The candidates are made by Init.
  FindTraversal(LayoutPageDocument* document, const uni_char* pattern, const SelectionPoint& from,
                const FindOptions& options) noexcept;
  ~FindTraversal() override;

  // False when memory ran out (the walk must not run).
  [[nodiscard]] bool Init() noexcept;

  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  bool AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  // Text inputs and text areas are searched by their own widgets: from
  // their start (forwards) or end (backwards), or the one in fromControl
  // from its selection; a match is selected in the control. Password
  // inputs are never searched.
  void VisitFormControl(CascadeNode* node, FormControlContent* control) noexcept override;

  // A match was found in the page's text: matchStart and matchEnd hold it.
  bool HasMatch() const noexcept { return matchStart.element != nullptr; }

  struct Candidate {
    SelectionPoint start;
    int32_t matched = 0;
  };

  SelectionPoint from;
  // The control that holds the current match: a forward search skips
  // what comes before it and goes on from its selection.
  FormControlContent* fromControl = nullptr;
  // The control the match was found in, selected there.
  FormControlContent* foundControl = nullptr;
  SelectionPoint matchStart;
  SelectionPoint matchEnd;
  // A whole-word match that ended with its word, waiting for a boundary.
  SelectionPoint candidateEnd;
  const uni_char* pattern;
  int32_t patternLength = 0;
  int32_t forward;
  int32_t matchCase;
  int32_t wholeWords;
  int32_t includeFrom;
  int32_t linksOnly;
  int32_t found = 0;
  int32_t pastFrom = 0;
  int32_t searching;

 protected:
  // A match from the candidate's start to the end point: true when the
  // search goes on.
  virtual bool Accept(const SelectionPoint& start, const SelectionPoint& end) noexcept;
  void DropAll() noexcept { count_ = 0; }

 private:
  bool CharMatches(uni_char text, uni_char wanted) const noexcept;
  // Each candidate in turn takes the character; a new one begins on it
  // when allowed. end is the point after it; boundary_after tells whether
  // a whole word may end there.
  void Step(uni_char c, const SelectionPoint& at, const SelectionPoint& end, bool may_begin,
            bool boundary_before, int32_t boundary_after) noexcept;
  // The candidates that want a space take the gap; the others fail.
  void TakeSpace(const SelectionPoint& end) noexcept;
  // A pending whole-word match is confirmed by a boundary.
  void ConfirmPending() noexcept;
  void Drop(int32_t index) noexcept;
  void AfterAccept() noexcept;
  bool OutsideLinks(const MarkupNode* element) const noexcept;
  // Whether the words of the node's element keep their spaces as text.
  bool IsPreWrap(CascadeNode* node, MarkupNode* element) noexcept;

  Candidate* candidates_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  // The candidate a pending whole-word match belongs to.
  SelectionPoint pendingStart_;
  // The point after the last character or gap taken.
  SelectionPoint lastEnd_;
  // No word was met yet since the last box edge: a word boundary.
  bool atBoxStart_ = true;
  // The element whose style was asked last, on the walk's node.
  CascadeNode* styleNode_ = nullptr;
  MarkupNode* styleElement_ = nullptr;
  bool preWrap_ = false;
};

class FindAllTraversal : public FindTraversal {
 public:
  FindAllTraversal(LayoutPageDocument* document, const uni_char* pattern,
                   const FindOptions& options, SearchHitList* hits) noexcept;
  // Every match of a searchable control goes to the list, as character
  // offsets of its element; the control's selection is put back.
  void VisitFormControl(CascadeNode* node, FormControlContent* control) noexcept override;

 protected:
  bool Accept(const SelectionPoint& start, const SelectionPoint& end) noexcept override;

 private:
  SearchHitList* hits_;
};
