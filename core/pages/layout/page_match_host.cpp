#include "core/pages/layout/page_match_host.h"

#include "core/forms/association/form_association.h"
#include "core/forms/field_value.h"
#include "core/forms/validation/form_validation.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"

bool PageMatchHost::IsFormControlElement(const MarkupNode* element) const noexcept {
  return element && ::IsFormControlElement(element) && FieldValue::Of(element);
}

bool ComputeControlFormStates(PageDocument* page, MarkupNode* element, uint32_t* states) noexcept {
  const FieldValue* value = element ? FieldValue::Of(element) : nullptr;
  if (!value) return false;
  ValidityFlags validity = 0;
  if (IsValidatable(element) && GetControlValidity(nullptr, &validity, element).IsError())
    validity = 0;
  *states = value->ComputePseudoClassBits(page->GetFormDocument(), element, validity);
  return true;
}

uint32_t PageMatchHost::GetPseudoClassBits(const MarkupNode* element) const noexcept {
  auto* control = const_cast<MarkupNode*>(element);
  uint32_t states = 0;
  if (!ComputeControlFormStates(page_, control, &states)) return 0;
  // The states as the value gives them now, so a control styled before its
  // first change matches its markup's state; they are kept as the ones its
  // style was matched with, which a later change is held against.
  FieldValue::Of(control)->StorePseudoClassBits(states);
  return states;
}

bool PageMatchHost::IsDisabled(const MarkupNode* element) const noexcept {
  return element && IsControlDisabled(element);
}
