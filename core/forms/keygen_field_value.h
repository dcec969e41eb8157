// The value of a keygen element: which key size its drop-down shows. No
// key is ever generated or submitted for it.
#pragma once

#include <cstdint>

#include "core/forms/field_value.h"

class KeygenFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, Own<KeygenFieldValue>* out);
  // Asked before a key would be generated or sent: never.
  static bool HasKeyToSubmit(const MarkupNode*) { return false; }
  int32_t GetSelectedIndex() const { return selected_index_; }

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode*, UniString*) const override { return STATUS_OK; }
  Status SetText(MarkupNode*, const uni_char*) override { return STATUS_OK; }
  Status ResetToDefault(MarkupNode*) override { return STATUS_OK; }
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding* binding) override;

  Status GetCurrentText(UniString*) const noexcept override { return STATUS_OK; }
  Status SetCurrentText(std::u16string_view) noexcept override { return STATUS_OK; }

 private:
  KeygenFieldValue() : FieldValue(KIND_KEYGEN) {}

  int32_t selected_index_ = -1;
};
