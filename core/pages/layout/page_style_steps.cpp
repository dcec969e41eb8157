/*
 * Answers what the cascade asks of the page while one element is styled, reading the page's
 * preferences, its object types and the layout boxes of the nodes it is handed. A null page, node
 * or box is an ordinary case with an answer of its own. The body's colour is the one value kept
 * between calls: RecordBodyStyle stores it and GetRecordedBodyColor hands it out.
 */
#include "core/pages/layout/page_style_steps.h"

#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/factory/factory_services.h"
#include "core/pages/document/page_document.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/xml/xml_ns_registry.h"

void PageStyleSteps::RecordBodyStyle(int32_t, uint32_t color) {
  // Dropping the top byte keeps the value from being negative, so it can't be confused with the
  // initial -1: 0xFF336699 is stored as 0x336699.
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

// An object styles as what it shows; one still undecided as an object.
Status PageStyleSteps::ResolveObjectType(MarkupNode* element, int32_t* type) {
  *type = element ? element->Type() : 0;
  if (!page_ || !element || !element->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML))
    return STATUS_OK;
  int32_t kind = HTML_ELEMENT_OBJECT;
  const int32_t answer = page_->GetObjectTypes()->Resolve(element, true, &kind);
  if (answer == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  // Any other answer leaves the element's own type in place and still counts as success.
  if (answer == OBJECT_TYPE_RESOLVED) *type = kind;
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
