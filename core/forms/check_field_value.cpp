/*
 * Keeps the state of a check box or radio button as bits in state_, with the widget as the
 * authority while the value is in it. IsChecked hides that split, and SetChecked writes to
 * whichever side holds the state. For radios, SetChecked and CheckRadioButton also keep the group
 * flag and the other buttons in step. StoreCheckedState has to run before RestoreOrCompare, which
 * reads the bit it leaves.
 */
#include "core/forms/check_field_value.h"

#include <new>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/forms/radio_group.h"
#include "core/xml/xml_ns_registry.h"

Status CheckFieldValue::Create(MarkupNode* element, Own<CheckFieldValue>* out) {
  Own<CheckFieldValue> value(new (std::nothrow) CheckFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  // The attribute gives 1 | 2 = 3: checked, and so its group has a checked button.
  if (IsDefaultChecked(element)) value->state_ = STATE_CHECKED | STATE_GROUP_CHECKED;
  *out = std::move(value);
  return STATUS_OK;
}

CheckFieldValue* CheckFieldValue::Of(const MarkupNode* element) {
  FieldValue* value = FieldValue::Of(element);
  return value != nullptr && value->GetKind() == KIND_CHECK ? static_cast<CheckFieldValue*>(value) : nullptr;
}

bool CheckFieldValue::IsRadio(const MarkupNode* element) {
  return element->Type() == HTML_ELEMENT_INPUT && element->NamespaceIndex() == XML_NS_INDEX_HTML &&
         element->GetInputType() == FORM_INPUT_RADIO;
}

bool CheckFieldValue::IsDefaultChecked(const MarkupNode* element) {
  return element != nullptr && element->HasAttribute(HTML_ATTRIBUTE_CHECKED, XML_NS_INDEX_HTML, false);
}

bool CheckFieldValue::IsChecked(MarkupNode* element) const {
  if (IsInWidget()) {
    // A nonzero length from the widget means checked; state_ may be out of date meanwhile and
    // serves only when no binding is found.
    if (FieldValueBinding* binding = FieldValueBindingLookup::Find(element)) return binding->GetText(nullptr, true) != 0;
  }
  return (state_ & STATE_CHECKED) != 0;
}

void CheckFieldValue::SetGroupFlag(bool flag) {
  state_ = static_cast<uint8_t>(flag ? (state_ | STATE_GROUP_CHECKED) : (state_ & ~STATE_GROUP_CHECKED));
}

Status CheckFieldValue::SetChecked(MarkupNode* element, bool checked, FormPageDocument* document, bool notify) {
  if (IsInWidget()) {
    if (FieldValueBinding* binding = FieldValueBindingLookup::Find(element)) {
      RETURN_IF_ERROR(binding->SetText(checked ? u"true" : u"false"));
      if (checked && IsRadio(element)) return CheckRadioButton(binding, element, document, false);
      return STATUS_OK;
    }
  }
  const bool was_checked = (state_ & STATE_CHECKED) != 0;
  if (IsRadio(element)) {
    if (checked) {
      // This runs before the test for an unchanged state, so checking a radio that is already
      // checked still puts its group in order.
      SetGroupFlag(true);
      if (notify) RETURN_IF_ERROR(UncheckOtherRadios(element, document));
    } else if (was_checked && notify && document != nullptr && document->GetRadioGroups() != nullptr) {
      RadioGroup* group = document->GetRadioGroups()->FindGroupOf(document, element);
      // The group loses its flag only when this was its last checked button.
      if (group != nullptr && !group->HasOtherChecked(element)) group->SetCheckedFlag(document, false);
    }
  }
  if (was_checked == checked) return STATUS_OK;
  SetCheckedBit(checked);
  if (notify && document != nullptr) return document->OnFieldValueChanged(element, false, false);
  return STATUS_OK;
}

Status CheckFieldValue::ToggleOnClick(MarkupNode* element, FormPageDocument* document, bool* changed) {
  const bool was_checked = IsChecked(element);
  const bool checked = IsRadio(element) ? true : !was_checked;
  *changed = checked != was_checked;
  // Clicking a checked radio ends here with no change, while a check box goes from one state to
  // the other.
  if (!*changed) return STATUS_OK;
  return SetChecked(element, checked, document, true);
}

bool CheckFieldValue::StoreCheckedState(MarkupNode* element) {
  const bool checked = IsChecked(element);
  state_ = static_cast<uint8_t>(checked ? (state_ | STATE_STORED) : (state_ & ~STATE_STORED));
  return checked;
}

bool CheckFieldValue::RestoreOrCompare(MarkupNode* element, bool restore) {
  // Restoring passes no document on, so no change notice comes of it.
  const bool stored = (state_ & STATE_STORED) != 0;
  if (!restore) return IsChecked(element) != stored;
  (void)SetChecked(element, stored, nullptr, false);
  return false;
}

Own<FieldValue> CheckFieldValue::CloneForElement(MarkupNode* element) const {
  Own<CheckFieldValue> copy(new (std::nothrow) CheckFieldValue());
  if (copy == nullptr) return nullptr;
  copy->state_ = state_;
  // The copied checked bit may lag behind the widget, so it is overwritten with the live state;
  // the group and stored bits go over as they are.
  copy->SetCheckedBit(IsChecked(element));
  return copy;
}

Status CheckFieldValue::GetText(MarkupNode* element, UniString* out) const {
  const uni_char* text = element != nullptr ? element->GetValueText() : nullptr;
  return out->Set(text != nullptr ? text : u"on");
}

Status CheckFieldValue::ResetToDefault(MarkupNode* element) {
  SetFlags(FLAG_CHANGED | FLAG_CHANGED_BY_USER, false);
  return SetChecked(element, IsDefaultChecked(element), nullptr, false);
}

bool CheckFieldValue::PushToWidget(FieldValueBinding* binding) {
  // SetInWidget is false on a repeated push, so a widget already in charge is not overwritten with
  // an older state_.
  if (!SetInWidget()) return false;
  // The state stays here too until the widget shows it.
  if (binding->SetText((state_ & STATE_CHECKED) != 0 ? u"true" : u"false").IsError()) ClearInWidget();
  return false;
}

void CheckFieldValue::PullFromWidget(FieldValueBinding* binding) {
  if (!IsInWidget()) return;
  SetCheckedBit(binding->GetText(nullptr, true) != 0);
  ClearInWidget();
}

Status CheckRadioButton(FieldValueBinding* binding, MarkupNode* element, FormPageDocument* document,
                        bool change_event) {
  CheckFieldValue* value = CheckFieldValue::Of(element);
  if (value == nullptr) return STATUS_ERROR;
  value->SetGroupFlag(true);
  RETURN_IF_ERROR(UncheckOtherRadios(element, document));
  if (binding != nullptr && value->IsInWidget()) {
    RETURN_IF_ERROR(binding->SetText(u"true"));
  } else {
    // The others are unchecked by now and the notice follows below, so notify is off; with it on,
    // the document could hear of one change twice.
    RETURN_IF_ERROR(value->SetChecked(element, true, document, false));
  }
  if (document != nullptr) return document->OnFieldValueChanged(element, false, change_event);
  return STATUS_OK;
}
