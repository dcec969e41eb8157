#include "core/pages/layout/page_cascade_boxes.h"

#include <algorithm>

#include "core/doctree/hooks/layout_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/container_reflow_state.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/table/table_content.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"

bool PageCascadeBoxes::IsRunIn(LayoutNode* box) { return box && box->IsRunInInline(); }

bool PageCascadeBoxes::IsBlockBox(LayoutNode* box) { return box && box->IsBlockContainer(); }

bool PageCascadeBoxes::IsInlineBox(LayoutNode* box) { return box && box->IsInline(); }

bool PageCascadeBoxes::IsInlineBlockBox(LayoutNode* box) { return box && box->IsInlineBlock(); }

bool PageCascadeBoxes::IsTextBox(LayoutNode* box) { return box && box->IsText(); }

bool PageCascadeBoxes::IsPassThrough(LayoutNode* box) { return box && box->IsPassThrough(); }

bool PageCascadeBoxes::IsTableObject(LayoutNode* box) { return box && box->IsTableOrPart(); }

bool PageCascadeBoxes::IsTableRowGroup(LayoutNode* box) { return box && box->IsTableRowGroup(); }

bool PageCascadeBoxes::IsTableCell(LayoutNode* box) { return box && box->IsTableCell(); }

bool PageCascadeBoxes::IsPositioned(LayoutNode* box) { return box && box->IsPositioned(); }

bool PageCascadeBoxes::IsAbsolutePositioned(LayoutNode* box) {
  return box && box->IsAbsolutelyPositioned();
}

// Light nodes (text groups, placeholders) carry no content of their own.
bool PageCascadeBoxes::IsFullBox(LayoutNode* box) { return box && box->HasContent(); }

bool PageCascadeBoxes::IsContainerBox(LayoutNode* box) {
  return box && box->GetContainerContent() != nullptr;
}

TableContent* PageCascadeBoxes::GetTableContent(LayoutNode* box) {
  return box ? box->GetTableContent() : nullptr;
}

ContainerContent* PageCascadeBoxes::GetContainer(LayoutNode* box) {
  return box ? box->GetContainerContent() : nullptr;
}

FormattingContextLists* PageCascadeBoxes::GetFormattingContext(LayoutNode* box) {
  return box ? box->GetFormattingContext() : nullptr;
}

ZOrderList* PageCascadeBoxes::GetStackingContext(LayoutNode* box) {
  return box ? box->GetStackingContext() : nullptr;
}

int32_t PageCascadeBoxes::GetWidth(LayoutNode* box) { return box ? box->GetWidth() : 0; }

int32_t PageCascadeBoxes::GetHeight(LayoutNode* box) { return box ? box->GetHeight() : 0; }

uint32_t PageCascadeBoxes::GetBoxFlags(LayoutNode*) { return 0; }

bool PageCascadeBoxes::GetAbsoluteRecord(LayoutNode*, uint32_t*, uint32_t*, int32_t*) {
  return false;
}

int32_t PageCascadeBoxes::GetCellColumn(LayoutNode* box) {
  if (!box || !box->IsTableCell()) return -1;
  return static_cast<TableCellBox*>(box)->GetFirstColumn();
}

int32_t PageCascadeBoxes::GetColumnX(TableContent* table, int32_t column, int32_t spacing) {
  if (!table || column < 0) return 0;
  return table->GetColumnX(column) + spacing;
}

// Blocks and atomic inline boxes finish at the end of their own layout;
// a plain inline box adds its end edge when its element closes, after its
// children stand on the line. A box already finished has no record left
// and answers done.
int32_t PageCascadeBoxes::EndElement(LayoutNode* box, LayoutContext* context) {
  // Only inline boxes answer IsInline; the cast by their type is far
  // cheaper than a dynamic one, and every element's close asks.
  auto* inline_box = box && box->IsInline() ? static_cast<InlineBox*>(box) : nullptr;
  if (!inline_box || !inline_box->GetInlineRecord()) return END_ELEMENT_DONE;
  switch (inline_box->FinishLayout(context, 0)) {
    case LAYOUT_CONTINUE:
      return END_ELEMENT_DONE;
    case LAYOUT_RESTART:
      return END_ELEMENT_AGAIN;
    default:
      return END_ELEMENT_FAILED;
  }
}

void PageCascadeBoxes::DropReflowState(LayoutNode* box) {
  if (box) box->DropLayoutRecords();
}

void PageCascadeBoxes::UpdateOpenLayout(LayoutNode*, LayoutContext*) {}

void PageCascadeBoxes::EndLine(ContainerContent* container, LayoutContext* context) {
  if (container && container->GetReflowState()) (void)container->FlushLine(context, true, false);
}

namespace {

// The content height a child's vertical percentages take: the
// container's own when its style fixes one (a length, or a percentage of
// a height that is fixed), none (0) when it follows its content.
// Outside a pass the container's box keeps no style: the parent's is the
// container's.
int32_t AvailableHeight(ContainerContent* container, const ComputedStyle* parent) {
  int32_t height = HEIGHT_AUTO;
  if (const ContainerReflowState* state = container->GetReflowState()) {
    height = state->specified_height;
  } else {
    ContentBoxSide* side = container->GetBoxSide();
    const ComputedStyle* style = side && side->GetStyle() ? side->GetStyle() : parent;
    if (style) {
      height = container->ResolveHeight(style->height);
      if (height != HEIGHT_AUTO && style->boxSizing == CSS_KW_BORDER_BOX) {
        height -= content_extras::Top(style) + content_extras::Bottom(style);
      }
    }
  }
  return height == HEIGHT_AUTO ? 0 : std::max(height, 0);
}

}  // namespace

void PageCascadeBoxes::GetAvailableSize(ContainerContent* container, const ComputedStyle* parent,
                                        int32_t* width, int32_t* height) {
  *width = container && parent ? container->GetLineWidth(parent) : 0;
  *height = container ? AvailableHeight(container, parent) : 0;
}

bool PageCascadeBoxes::IsMeasuring(ContainerContent* container) {
  return container && container->IsMeasuring();
}

bool PageCascadeBoxes::IsBeingLaidOut(ContainerContent* container) {
  return container && container->GetReflowState() != nullptr;
}

bool PageCascadeBoxes::FlushDeferredInside(FormattingContextLists*, MarkupNode*, LayoutContext*) {
  return true;
}

bool PageCascadeBoxes::FlushStackingInside(ZOrderList*, MarkupNode*, LayoutContext*) {
  return true;
}
