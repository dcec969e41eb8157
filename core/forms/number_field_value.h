// The value of a number or range input: a finite number, or none. Texts
// that are not form numbers never change it.
#pragma once

#include "core/forms/field_value.h"

class NumberFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, Own<NumberFieldValue>* out);
  // Null or empty: no number. STATUS_ERROR, keeping the number, for a text
  // that is no finite form number.
  [[nodiscard]] Status SetFromText(const uni_char* text);
  bool HasNumber() const { return state_ != 0; }
  double GetNumber() const { return number_; }

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode* element, UniString* out) const override;
  Status SetText(MarkupNode* element, const uni_char* text) override;
  Status ResetToDefault(MarkupNode* element) override;
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding* binding) override;
  // count strict steps within the element's limits and on its grid.
  Status Step(MarkupNode* element, int32_t count) override;

  Status GetCurrentText(UniString* out) const noexcept override;
  Status SetCurrentText(std::u16string_view text) noexcept override;

 private:
  NumberFieldValue() : FieldValue(KIND_NUMBER) {}
  FieldValueBinding* WidgetOf(MarkupNode* element) const;

  double number_ = 0;
};
