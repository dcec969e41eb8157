/*
 * Answers whether an element is disabled by trying the control rule first and turning to the
 * repetition side of the page only when that rule says no.
 */
#include "core/forms/association/form_disabled_rule.h"

#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association.h"
#include "core/forms/repetition/repetition_template.h"

bool FormDisabledRule::IsDisabled(const MarkupNode* element, const MarkupDocument* document) {
  if (element == nullptr) return false;
  if (IsControlDisabled(element)) return true;
  // With no finder, or nothing found by it, the answer stays false; the repetition question is
  // never asked without its document.
  RepetitionDocument* repetition = finder_ != nullptr ? finder_(document) : nullptr;
  return repetition != nullptr &&
         IsDisabledRepetitionButton(repetition, const_cast<MarkupNode*>(element));
}

void FormDisabledRule::Install(MarkupModule* module) noexcept {
  if (module != nullptr) module->SetDisabledRule(this);
}

void FormDisabledRule::Remove(MarkupModule* module) noexcept {
  if (module != nullptr && module->DisabledRule() == this) module->SetDisabledRule(nullptr);
}
