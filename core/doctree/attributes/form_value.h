// The form value of a control as the tree reads it (forms make it and keep
// it in private 34 of group 23), and the records forms keep on elements in
// their private group 15: the per-document serial (code 10) and a
// repetition template's index counter (code 11).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_value_object.h"

inline constexpr int32_t ATTR_VALUE_TYPE_FIELD_VALUE = 2;
inline constexpr int32_t ATTR_GROUP_FORM_STATE = 15;
inline constexpr int32_t ATTR_FORM_PRIVATE_SERIAL = 10;
inline constexpr int32_t ATTR_FORM_PRIVATE_TEMPLATE_COUNTER = 11;

class FieldValueAccess : public AttrValueObject {
 public:
  bool IsType(int32_t type) const noexcept override { return type == ATTR_VALUE_TYPE_FIELD_VALUE; }
  // Check boxes and radio buttons hold an on/off state, the others a text.
  virtual bool HoldsOnOffState() const noexcept = 0;
  virtual bool IsOn() const noexcept = 0;
  virtual void SetOn(bool on) noexcept = 0;
  // The current text (what the user typed, not the default).
  virtual Status GetCurrentText(UniString* out) const noexcept = 0;
  virtual Status SetCurrentText(std::u16string_view text) noexcept = 0;
};

// A copied control's value takes the source's current one: its on/off
// state, or its text. Nothing happens unless both are form values.
Status TakeCurrentFieldValue(const AttrValueObject& source, AttrValueObject* copy) noexcept;
