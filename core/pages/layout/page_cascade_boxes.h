// PageCascadeBoxes: the cascade chain's questions about boxes answered by
// layout's own boxes and contents, for the pages being laid out.
//
// Core thread only.
#pragma once

#include "core/layout/cascade/cascade_node.h"

// Declares no data members and no constructor, so nothing about a page is kept here between calls:
// each question carries the box, content or context it is about. The calls that end an element or
// a line, update an open layout or flush a context are also handed the LayoutContext they work in.
// Each method overrides one of CascadeBoxes, so a signature changed there must be changed here too
// or this class stops compiling.
class PageCascadeBoxes final : public CascadeBoxes {
 public:
  bool IsRunIn(LayoutNode* box) override;
  bool IsBlockBox(LayoutNode* box) override;
  bool IsInlineBox(LayoutNode* box) override;
  bool IsInlineBlockBox(LayoutNode* box) override;
  bool IsTextBox(LayoutNode* box) override;
  bool IsPassThrough(LayoutNode* box) override;
  bool IsTableObject(LayoutNode* box) override;
  bool IsTableRowGroup(LayoutNode* box) override;
  bool IsTableCell(LayoutNode* box) override;
  bool IsPositioned(LayoutNode* box) override;
  bool IsAbsolutePositioned(LayoutNode* box) override;
  bool IsFullBox(LayoutNode* box) override;
  bool IsContainerBox(LayoutNode* box) override;
  TableContent* GetTableContent(LayoutNode* box) override;
  ContainerContent* GetContainer(LayoutNode* box) override;
  FormattingContextLists* GetFormattingContext(LayoutNode* box) override;
  ZOrderList* GetStackingContext(LayoutNode* box) override;
  int32_t GetWidth(LayoutNode* box) override;
  int32_t GetHeight(LayoutNode* box) override;
  uint32_t GetBoxFlags(LayoutNode* box) override;
  bool GetAbsoluteRecord(LayoutNode* box, uint32_t* flags, uint32_t* position,
                         int32_t* left) override;
  int32_t GetCellColumn(LayoutNode* box) override;
  // Takes the table's content and not its box, so a caller that holds only a box needs
  // GetTableContent first.
  int32_t GetColumnX(TableContent* table, int32_t column, int32_t spacing) override;
  int32_t EndElement(LayoutNode* box, LayoutContext* context) override;
  void DropReflowState(LayoutNode* box) override;
  void UpdateOpenLayout(LayoutNode* box, LayoutContext* context) override;
  void EndLine(ContainerContent* container, LayoutContext* context) override;
  // Returns nothing, so the two out values are the whole answer and a caller gets no separate sign
  // of failure.
  void GetAvailableSize(ContainerContent* container, const ComputedStyle* parent, int32_t* width,
                        int32_t* height) override;
  bool IsMeasuring(ContainerContent* container) override;
  bool IsBeingLaidOut(ContainerContent* container) override;
  bool FlushDeferredInside(FormattingContextLists* context, MarkupNode* element,
                           LayoutContext* layout) override;
  bool FlushStackingInside(ZOrderList* context, MarkupNode* element,
                           LayoutContext* layout) override;
};
