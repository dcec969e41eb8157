/*
 * Puts the style sheet an element holds into the document's sheet set or takes it out again, and
 * tells whether a changed presentational attribute on an element matters for styling.
 */
#include "core/layout/cascade/page_style_sheet_hooks.h"

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_document.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/xml/xml_ns_registry.h"

int32_t PageStyleSheetHooks::AddStyleSheet(MarkupNode* element, bool disabled) noexcept {
  if (!set_ || !element) return -1;
  auto* sheet = reinterpret_cast<StyleSheet*>(
      element->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP, true));
  if (!sheet) return -1;
  // The disabled state is set before the linked test, so a sheet that is already in the set still
  // takes the new state.
  sheet->SetDisabled(disabled);
  // A sheet already in the set only moves when it is placed again.
  if (sheet->IsLinked()) return 0;
  const bool ordered = set_->Document() && set_->Document()->PlacesSheetsAtOnce();
  set_->AddSheet(sheet, ordered);
  return 0;
}

bool PageStyleSheetHooks::RemoveSheetOfElement(MarkupNode* element) noexcept {
  return set_ && element && set_->RemoveSheetOfElement(element);
}

bool PageStyleSheetHooks::NotePresentationalChange(MarkupNode* element) noexcept {
  return element && element->IsElement() && element->GetNamespaceType() == XML_NS_TYPE_HTML;
}
