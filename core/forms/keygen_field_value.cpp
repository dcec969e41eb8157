/*
 * Carries the selected index between the stored value and the drop-down: PushToWidget hands it to
 * the binding, PullFromWidget reads it back, and in between a clone asks the binding, because the
 * stored index may lag behind the user's choice.
 */
#include "core/forms/keygen_field_value.h"

#include <new>

#include "core/forms/field_value_binding.h"

Status KeygenFieldValue::Create(MarkupNode*, Own<KeygenFieldValue>* out) {
  Own<KeygenFieldValue> value(new (std::nothrow) KeygenFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(value);
  return STATUS_OK;
}

Own<FieldValue> KeygenFieldValue::CloneForElement(MarkupNode* element) const {
  Own<KeygenFieldValue> copy(new (std::nothrow) KeygenFieldValue());
  if (copy == nullptr) return nullptr;
  copy->selected_index_ = selected_index_;
  if (IsInWidget()) {
    if (FieldValueBinding* binding = FieldValueBindingLookup::Find(element)) {
      copy->selected_index_ = binding->GetSelectedIndex();
    }
  }
  return copy;
}

bool KeygenFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (!SetInWidget()) return false;
  // With items present, -1 turns into 0 so that a row is selected; with none, the stored index is
  // passed on unchanged.
  if (binding->GetItemCount() == 0) {
    binding->ResizeToPreferredSize();
  } else if (selected_index_ == -1) {
    selected_index_ = 0;
  }
  binding->SelectIndex(selected_index_);
  return true;
}

void KeygenFieldValue::PullFromWidget(FieldValueBinding* binding) {
  if (!IsInWidget()) return;
  selected_index_ = binding->GetSelectedIndex();
  ClearInWidget();
}
