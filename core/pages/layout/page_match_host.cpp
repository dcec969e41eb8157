#include "core/pages/layout/page_match_host.h"

#include "core/forms/association/form_association.h"
#include "core/forms/field_value.h"
#include "core/forms/validation/form_validation.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"

bool PageMatchHost::IsFormControlElement(const MarkupNode* element) const noexcept {
  return element && ::IsFormControlElement(element) && FieldValue::Of(element);
}

uint32_t PageMatchHost::GetPseudoClassBits(const MarkupNode* element) const noexcept {
  FieldValue* value = element ? FieldValue::Of(element) : nullptr;
  if (!value) return 0;
  // The states as the value gives them now: a control styled before its
  // first change matches its markup's state. They are kept as the states
  // its style was matched with, which a later change is held against.
  auto* control = const_cast<MarkupNode*>(element);
  ValidityFlags validity = 0;
  if (IsValidatable(control) && GetControlValidity(nullptr, &validity, control).IsError())
    validity = 0;
  const uint32_t bits = value->ComputePseudoClassBits(page_->GetFormDocument(), control, validity);
  value->StorePseudoClassBits(bits);
  return bits;
}

bool PageMatchHost::IsDisabled(const MarkupNode* element) const noexcept {
  return element && IsControlDisabled(element);
}
