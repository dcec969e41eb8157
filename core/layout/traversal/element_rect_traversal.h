// ElementRectTraversal: the rectangle of one element in document
// coordinates: its content box (mode 0), its border box (mode 1), or what
// it paints with its descendants (mode 2); for an inline element the union
// of its fragments, for a text the union of its words. The walk goes down
// the way to the element only, in tree order.
//
// Core thread only.
#pragma once

#include <cstdint>

// The modes are the tree's: ELEMENT_RECT_CONTENT, ELEMENT_RECT_BORDER and
// ELEMENT_RECT_EXTENT.
#include "core/doctree/lookups/element_bounds.h"
#include "core/layout/traversal/rect_traversal.h"

class ElementRectTraversal : public ViewRectTraversal {
 public:
  ElementRectTraversal(LayoutPageDocument* document, BoxPaintView* view, MarkupNode* element,
                       int32_t mode) noexcept;

  // Boxes are reached in tree order, layers where the tree has them.
  bool IgnoresPaintOrder() noexcept override { return true; }
  // An element's last fragment then ends its rectangle on a line of both
  // directions too.
  bool ReadsLinesInOrder() noexcept override { return true; }
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override;
  void LeaveBox(CascadeNode* child, LayoutBox* box, TraversalScratch* scratch) noexcept override;
  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override;
  void LeaveInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment, bool last,
                      TraversalScratch* scratch) noexcept override;
  bool EnterLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void LeaveLine(CascadeNode* node, LineItem* line, MarkupNode* element,
                 TraversalScratch* scratch) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;
  // An image or form control on a line: the walk stands at its border box.
  void VisitReplacedContent(CascadeNode* node, ReplacedContent* content,
                            LineItem* line) noexcept override;
  bool EnterRowGroup(LayoutNode* group, int32_t a, int32_t b) noexcept override;
  void LeaveRowGroup(LayoutNode* group) noexcept override;
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  void LeaveTableRow(LayoutNode* row, TableContent* table, bool last) noexcept override;

  // Whether a rectangle was found, and it (inclusive edges) when it was.
  // A block without width or height still has its place: its right edge
  // is then one left of its left edge, or its bottom one above its top.
  bool GetResult(TraversalRect* out) const noexcept;

  MarkupNode* element;
  int32_t mode;
  int32_t visibleOnly = 1;
  int32_t started = 0;
  int32_t done = 0;
  int32_t ignoreDescendants = 0;
  // The characters of a text element whose words count; -1 for its end.
  int32_t charStart = 0;
  int32_t charEnd = -1;
  int32_t resultLeft = 0x7FFFFFFF;
  int32_t resultTop = 0x7FFFFFFF;
  int32_t resultRight = INT32_MIN;
  int32_t resultBottom = INT32_MIN;

 private:
  // The result holds the target box's rectangle.
  bool boxPlaced_ = false;
  // The start of the last line found to begin before the element.
  MarkupNode* lineBefore_ = nullptr;
  // The line start comes before the element, neither holding the other.
  bool StartsBefore(MarkupNode* first) noexcept;
  // Adds a rectangle of the current box's coordinates.
  void Add(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept;
  // The target box's own rectangle, kept even when it is empty.
  void SetBox(int64_t left, int64_t top, int64_t right, int64_t bottom) noexcept;
  void Finish() noexcept;
  // A row or row group, walked at its top with its extent from a to b:
  // it has no padding, so every mode starts from its border box.
  bool EnterTablePart(LayoutNode* part, int32_t a, int32_t b) noexcept;
  void LeaveTablePart(LayoutNode* part) noexcept;
};
