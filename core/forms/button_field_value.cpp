/*
 * Holds no text of its own: reads and writes go straight to the element's value attribute.
 * PushToWidget marks the value as in the widget and copies the attribute there as a label, and
 * SetText renews that label only while the mark is set. PullFromWidget just drops the mark, since
 * the attribute was current all along.
 */
#include "core/forms/button_field_value.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"

Status ButtonFieldValue::Create(MarkupNode*, Own<ButtonFieldValue>* out) {
  Own<ButtonFieldValue> value(new (std::nothrow) ButtonFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(value);
  return STATUS_OK;
}

Own<FieldValue> ButtonFieldValue::CloneForElement(MarkupNode*) const {
  return Own<FieldValue>(new (std::nothrow) ButtonFieldValue());
}

Status ButtonFieldValue::GetText(MarkupNode* element, UniString* out) const {
  const uni_char* text = element != nullptr ? element->GetValueText() : nullptr;
  return out->Set(text != nullptr ? text : u"");
}

Status ButtonFieldValue::SetText(MarkupNode* element, const uni_char* text) {
  if (element == nullptr) return STATUS_OK;
  if (text == nullptr) {
    element->RemoveAttribute(HTML_ATTRIBUTE_VALUE, 0, false);
    return STATUS_OK;
  }
  // The terminator is copied too, and memcpy wants bytes: for "Go" that is (2 + 1) * 2 = 6.
  const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(uni_char);
  auto* copy = static_cast<uni_char*>(CoreAlloc(bytes));
  if (copy == nullptr) return STATUS_NO_MEMORY;
  std::memcpy(copy, text, bytes);
  // On success the attribute owns the copy, so it is freed here only after a failure and may still
  // be read below for the label.
  if (element->SetAttribute(HTML_ATTRIBUTE_VALUE, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true, 0, false,
                            false, false, true, false) < 0) {
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  if (IsInWidget()) {
    if (FieldValueBinding* binding = FieldValueBindingLookup::Find(element)) return binding->SetText(copy);
  }
  return STATUS_OK;
}

bool ButtonFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (IsInWidget()) return false;
  SetInWidget();
  MarkupNode* element = binding->GetElement();
  const uni_char* label = element != nullptr ? element->GetValueText() : nullptr;
  (void)binding->SetText(label != nullptr ? label : u"");
  return false;
}
