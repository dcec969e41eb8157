// The value of a button element and of the button, hidden and repetition
// inputs: the element's value attribute itself.
#pragma once

#include "core/forms/field_value.h"

class ButtonFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, Own<ButtonFieldValue>* out);

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode* element, UniString* out) const override;
  // Null removes the attribute (the widget keeps its label until the next
  // push); a text becomes the attribute and the widget's label.
  Status SetText(MarkupNode* element, const uni_char* text) override;
  Status ResetToDefault(MarkupNode*) override { return STATUS_OK; }
  // Labels the widget; false always, as the value never moves there.
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding*) override { ClearInWidget(); }

  // Without an element there is no attribute to read or write.
  Status GetCurrentText(UniString* out) const noexcept override { return out->Set(u""); }
  Status SetCurrentText(std::u16string_view) noexcept override { return STATUS_OK; }

 private:
  ButtonFieldValue() : FieldValue(KIND_BUTTON) {}
};
