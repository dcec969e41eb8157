// SelectionFlagTraversal: sets (or clears) the holds-selection flag of the
// elements whose words lie between two points, invalidates those words on
// the view, and can collect their bounding rectangle. A third point, the
// pivot, is where a drag passes its anchor: there selecting turns into
// clearing.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/layout/traversal/rect_traversal.h"
#include "core/layout/traversal/selection_point.h"

class SelectionFlagTraversal : public ViewRectTraversal {
 public:
  SelectionFlagTraversal(LayoutPageDocument* document, BoxPaintView* view,
                         const SelectionPoint& from, const SelectionPoint& to, bool select,
                         bool collect) noexcept;

  bool IgnoresPaintOrder() noexcept override { return true; }
  bool ReadsLinesInOrder() noexcept override { return true; }
  // A box the walk does not enter: the range is behind, or the box holds
  // nothing on the way to its start. Walks that style the boxes they
  // enter ask first and spare these their style.
  bool RefusesBox(const LayoutBox* box) const noexcept;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  bool AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  // Until the start's word the walk flags nothing; once done it stops.
  MarkupNode* GetStartElement() noexcept override { return started ? nullptr : from.element; }

  // Collected: whether any word was, and their bounds (document
  // coordinates, inclusive).
  bool HasBounds() const noexcept { return maxX >= minX; }

  SelectionPoint from;
  SelectionPoint to;
  SelectionPoint pivot;
  int32_t started;
  int32_t done;
  int32_t select;
  int32_t collect;
  int32_t minX = 0x7FFFFFFF;
  int32_t minY = 0x7FFFFFFF;
  int32_t maxX = INT32_MIN;
  int32_t maxY = INT32_MIN;

 private:
  bool LeadsToStart(const MarkupNode* element) const noexcept;
  // Sets or clears the element's flag; a clear spares the element of the
  // pivot, whose other side stays selected. The callers flag the elements
  // of the ends they keep.
  void Flag(MarkupNode* element, bool on) noexcept;
  // The point's cached position from the word that holds it.
  void Place(SelectionPoint* point, const TraversalWordVisit& word) noexcept;
};
