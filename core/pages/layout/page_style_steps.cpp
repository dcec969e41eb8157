#include "core/pages/layout/page_style_steps.h"

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/pages/document/page_document.h"
#include "core/widgets/base/widget_prefs.h"

void PageStyleSteps::RecordBodyStyle(int32_t, uint32_t color) {
  body_color_ = static_cast<int32_t>(color & 0xFFFFFF);
}

bool PageStyleSteps::IsFormStylingEnabled() {
  return page_ == nullptr || page_->ReadDisplayPref(DISPLAY_PREF_STYLING_ON_FORMS) != 0;
}

bool PageStyleSteps::IsInTableRowGroupBox(const MarkupNode* element) {
  const MarkupNode* parent = element ? element->ParentNode() : nullptr;
  LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
  LayoutNode* parent_box = parent ? parent->GetLayoutBox() : nullptr;
  return box && parent_box && parent_box->IsTableRowGroup();
}

// Objects are shown as their element says; no class id is resolved here.
Status PageStyleSteps::ResolveObjectType(MarkupNode* element, int32_t* type) {
  *type = element ? element->Type() : 0;
  return STATUS_OK;
}

bool PageStyleSteps::HasTableContent(const MarkupNode* table) {
  LayoutNode* box = table ? table->GetLayoutBox() : nullptr;
  return box && box->GetTableContent();
}

bool PageStyleSteps::IsTableCellBox(const MarkupNode* cell) {
  LayoutNode* box = cell ? cell->GetLayoutBox() : nullptr;
  return box && box->IsTableCell();
}

int32_t PageStyleSteps::GetCellColumn(const MarkupNode* cell) {
  LayoutNode* box = cell ? cell->GetLayoutBox() : nullptr;
  if (!box || !box->IsTableCell()) return -1;
  return static_cast<TableCellBox*>(box)->GetFirstColumn();
}
