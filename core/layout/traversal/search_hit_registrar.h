// SearchHitRegistrar: after a find-all, walks the page once over the list
// of matches in document order: flags the elements whose text holds a
// match (or clears them), enters them in the interactive document's match
// index, and gives each match the rectangle of its words (of its control,
// for a match in a form control's text), which it invalidates on the view.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/traversal/rect_traversal.h"
#include "core/layout/traversal/selection_point.h"

// One match of a find-all with its rectangle (document coordinates,
// inclusive edges) once the registrar placed it.
struct SearchHit {
  SelectionPoint start;
  SelectionPoint end;
  TraversalRect rect;
  int32_t placed = 0;
};

// The interactive document's index of the elements that hold matches.
class SearchHitIndex {
 public:
  virtual ~SearchHitIndex();
  // False when memory ran out.
  virtual bool AddMatchElement(MarkupNode* element) = 0;
};

class SearchHitRegistrar : public ViewRectTraversal {
 public:
  // The hits are borrowed, in document order; select sets the elements'
  // holds-selection flag, else clears it. The index may be null.
  SearchHitRegistrar(LayoutPageDocument* document, BoxPaintView* view, SearchHit* hits,
                     int32_t count, bool select, SearchHitIndex* index) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  // Hits come in document order, as a line's runs are read.
  bool ReadsLinesInOrder() noexcept override { return true; }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  bool AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept override;
  void BeginTextBox(CascadeNode* node, TextBox* box, LineItem* line) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  // The matches in a form control's text take the control's rectangle.
  void VisitFormControl(CascadeNode* node, FormControlContent* control) noexcept override;

  // The hit being looked for or grown.
  int32_t current = 0;

 private:
  bool Remaining() const noexcept { return current < count_; }
  void Mark(MarkupNode* element) noexcept;
  void Grow(const TraversalWordVisit& word) noexcept;
  void Finish() noexcept;

  SearchHit* hits_;
  int32_t count_;
  bool select_;
  SearchHitIndex* index_;
  // The current hit's start was met.
  bool inside_ = false;
  MarkupNode* marked_ = nullptr;
};
