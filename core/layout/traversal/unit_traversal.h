// UnitTraversal: finds the word, sentence or paragraph around a point of
// the laid-out text. A sentence begins after the last full stop before the
// point and ends with the first word ending in one; a paragraph runs from
// the block (or break) before the point to the end of its block; a word is
// the run of letters, digits and apostrophes around the point.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/traversal/rect_traversal.h"
#include "core/layout/traversal/selection_point.h"

inline constexpr int32_t SELECTION_UNIT_WORD = 1;
inline constexpr int32_t SELECTION_UNIT_SENTENCE = 2;
inline constexpr int32_t SELECTION_UNIT_PARAGRAPH = 3;

class UnitTraversal : public ViewRectTraversal {
 public:
  UnitTraversal(LayoutPageDocument* document, BoxPaintView* view, const SelectionPoint& from,
                int32_t unit) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  bool ReadsLinesInOrder() noexcept override { return true; }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  bool AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept override;
  bool WantsSpaceItems(void* /*item*/, CascadeNode* /*node*/) noexcept override { return !done; }
  void VisitSpaceItem(CascadeNode* node) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;

  // Both bounds were placed.
  bool Found() const noexcept { return !unitStart.pending && !unitEnd.pending; }

  SelectionPoint from;
  int32_t unit;
  SelectionPoint unitStart;
  SelectionPoint unitEnd;
  int32_t startPending = 1;
  int32_t started = 0;
  int32_t done = 0;

 private:
  bool LeadsToStart(const MarkupNode* element) const noexcept;
  void Place(SelectionPoint* point, MarkupNode* element, const TraversalWordVisit& word,
             int32_t index) noexcept;
  // The text where a sentence or paragraph around the point may begin.
  MarkupNode* FindUnitStartElement() const noexcept;

  // The walk has met unitStart's element.
  bool reached_ = false;
};
