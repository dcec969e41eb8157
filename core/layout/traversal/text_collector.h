// TextCollector: copies the text between two selection points out of the
// laid-out page, in tree order: "\r\n" where a paragraph, a forced break
// or a table row ends, a TAB between the cells of a row. Without a buffer
// it only counts; with one it never writes past its size and leaves room
// for the terminator.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/layout/traversal/selection_point.h"

class TextCollector : public TreeOrderTraversal {
 public:
  // The points are resolved here. A plain-text document gets no
  // separators of its own: its line ends are in its text.
  TextCollector(LayoutPageDocument* document, const SelectionPoint& from, const SelectionPoint& to,
                bool plain_text, uni_char* buffer, int32_t size) noexcept;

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
  bool EnterTableRow(LayoutNode* row, int32_t a, int32_t b) noexcept override;
  void LeaveTableRow(LayoutNode* row, TableContent* table, bool last) noexcept override;
  bool AcceptPositionedBox(MarkupNode* element, MarkupNode* containing) noexcept override;
  bool WantsSpaceItems(void* item, CascadeNode* node) noexcept override;
  void VisitSpaceItem(CascadeNode* node) noexcept override;
  void VisitWord(const TraversalWordVisit& word) noexcept override;

  SelectionPoint from;
  SelectionPoint to;
  int32_t started;
  int32_t done;
  int32_t newlinePending = 0;
  int32_t afterCell = 0;
  uni_char* buffer;
  int32_t size;
  // Characters produced, also those that did not fit.
  int32_t length = 0;

 private:
  // The element holds the start point or lies on the way to it.
  bool LeadsToStart(const MarkupNode* element) const noexcept;
  void StartAt(const MarkupNode* element) noexcept;
  void EndAt(const MarkupNode* element) noexcept;
  void Add(const uni_char* text, int32_t count) noexcept;
  void AddNewline() noexcept;

  bool plainText_;
  uni_char lastChar_ = 0;
};
