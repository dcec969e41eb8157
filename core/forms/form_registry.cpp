#include "core/forms/form_registry.h"

#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_page_document.h"
#include "core/forms/radio_group.h"

namespace FormRegistry {

Status RenameForm(FormPageDocument* document, MarkupNode* form) {
  if (document == nullptr || form == nullptr || document->GetRadioGroups() == nullptr)
    return STATUS_OK;
  MarkupNode* root = form;
  while (root->ParentNode() != nullptr) root = root->ParentNode();
  // Only a form attribute names a form by id; radio buttons owned by
  // ancestry or form number keep their groups. Every one is tried, so that
  // none stays in a group it no longer belongs to.
  Status first = STATUS_OK;
  for (TreeNode* walk = root; walk != nullptr; walk = walk->Next()) {
    auto* radio = static_cast<MarkupNode*>(walk);
    if (!CheckFieldValue::IsRadio(radio) || GetInheritedFormAttribute(radio) == nullptr) continue;
    const Status status = RegroupRadio(document, radio);
    if (first.IsOk()) first = status;
  }
  return first;
}

Status RegroupRadio(FormPageDocument* document, MarkupNode* input) {
  RadioGroupRegistry* registry = document != nullptr ? document->GetRadioGroups() : nullptr;
  if (registry == nullptr || input == nullptr) return STATUS_OK;
  return registry->Regroup(document, input);
}

Status RebuildRadioGroups(FormPageDocument* document, MarkupNode* const* inputs, int32_t count) {
  Status first = STATUS_OK;
  for (int32_t i = 0; i < count; ++i) {
    const Status status = RegroupRadio(document, inputs[i]);
    if (first.IsOk()) first = status;
  }
  return first;
}

}  // namespace FormRegistry
