// The value of a check box or radio button: checked or not, whether its
// radio group has a checked button (which decides :indeterminate), and the
// state kept around a click so a cancelled click can be undone.
#pragma once

#include <cstdint>

#include "core/forms/field_value.h"

class FieldValueBinding;

class CheckFieldValue : public FieldValue {
 public:
  static constexpr uint8_t STATE_CHECKED = 1;
  static constexpr uint8_t STATE_GROUP_CHECKED = 2;
  static constexpr uint8_t STATE_STORED = 4;

  [[nodiscard]] static Status Create(MarkupNode* element, Own<CheckFieldValue>* out);
  // The check value of the element, or null for any other.
  static CheckFieldValue* Of(const MarkupNode* element);
  static bool IsRadio(const MarkupNode* element);

  bool IsChecked(MarkupNode* element) const;
  static bool IsDefaultChecked(const MarkupNode* element);
  // With notify the document hears of the change and checking a radio
  // unchecks the others of its group; document may be null.
  [[nodiscard]] Status SetChecked(MarkupNode* element, bool checked, FormPageDocument* document, bool notify);
  // A click's least: a check box toggles, a radio button becomes checked;
  // answers whether the state changed.
  [[nodiscard]] Status ToggleOnClick(MarkupNode* element, FormPageDocument* document, bool* changed);
  bool StoreCheckedState(MarkupNode* element);
  // With restore: back to the stored state, answering false; else whether
  // the state differs from it.
  bool RestoreOrCompare(MarkupNode* element, bool restore);
  bool GetGroupFlag() const { return (state_ & STATE_GROUP_CHECKED) != 0; }
  void SetGroupFlag(bool flag);

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  // The value attribute, else "on".
  Status GetText(MarkupNode* element, UniString* out) const override;
  Status SetText(MarkupNode*, const uni_char*) override { return STATUS_ERROR; }
  Status ResetToDefault(MarkupNode* element) override;
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding* binding) override;

  bool HoldsOnOffState() const noexcept override { return true; }
  bool IsOn() const noexcept override { return (state_ & STATE_CHECKED) != 0; }
  void SetOn(bool on) noexcept override { SetCheckedBit(on); }
  Status GetCurrentText(UniString* out) const noexcept override { return out->Set(u"on"); }
  Status SetCurrentText(std::u16string_view) noexcept override { return STATUS_ERROR; }

 private:
  CheckFieldValue() : FieldValue(KIND_CHECK) {}
  void SetCheckedBit(bool checked) {
    state_ = static_cast<uint8_t>(checked ? (state_ | STATE_CHECKED) : (state_ & ~STATE_CHECKED));
  }
};

// A radio button was checked through its widget: its group flag is set,
// the others of its group are unchecked, the widget (or else the value)
// shows it checked and the document hears of it.
[[nodiscard]] Status CheckRadioButton(FieldValueBinding* binding, MarkupNode* element, FormPageDocument* document,
                                      bool change_event);
