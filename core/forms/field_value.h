// FieldValue: the value a form control element owns in its form-value
// slot. It holds the control's value while no widget shows it, and knows
// through its value-in-widget flag when the value lives in the bound widget
// instead, so every read and write then goes through the element's binding.
// It also keeps the control's change flags, its form-state pseudo-class
// bits and the serial of its last change event. One subclass a kind.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/form_value.h"
#include "core/forms/field_value_binding.h"

class FieldValueBinding;
class FormPageDocument;
class MarkupDocState;
class MarkupNode;

// Form-state pseudo-class bits as selector matching tests them.
inline constexpr uint32_t PSEUDO_CLASS_DEFAULT = 0x1000;
inline constexpr uint32_t PSEUDO_CLASS_INVALID = 0x2000;
inline constexpr uint32_t PSEUDO_CLASS_VALID = 0x4000;
inline constexpr uint32_t PSEUDO_CLASS_IN_RANGE = 0x8000;
inline constexpr uint32_t PSEUDO_CLASS_OUT_OF_RANGE = 0x10000;
inline constexpr uint32_t PSEUDO_CLASS_REQUIRED = 0x20000;
inline constexpr uint32_t PSEUDO_CLASS_OPTIONAL = 0x40000;
inline constexpr uint32_t PSEUDO_CLASS_READ_ONLY = 0x80000;
inline constexpr uint32_t PSEUDO_CLASS_READ_WRITE = 0x100000;
inline constexpr uint32_t PSEUDO_CLASS_ENABLED = 0x200000;
inline constexpr uint32_t PSEUDO_CLASS_DISABLED = 0x400000;
inline constexpr uint32_t PSEUDO_CLASS_CHECKED = 0x800000;
inline constexpr uint32_t PSEUDO_CLASS_INDETERMINATE = 0x1000000;

// input, select, keygen, button, output and textarea of HTML.
bool IsFormControlElement(const MarkupNode* element);

class FieldValue : public FieldValueAccess {
 public:
  enum Kind : int32_t {
    KIND_TEXT = 1,
    KIND_TEXT_AREA = 2,
    KIND_LIST = 3,
    KIND_CHECK = 4,
    KIND_DATE_TIME = 5,
    KIND_NUMBER = 6,
    KIND_OUTPUT = 7,
    KIND_KEYGEN = 8,
    KIND_BUTTON = 9,
  };
  static constexpr uint32_t FLAG_KIND_MASK = 0x1F;
  static constexpr uint32_t FLAG_IN_WIDGET = 0x20;
  static constexpr uint32_t FLAG_PASSWORD_MANAGER = 0x40;
  static constexpr uint32_t FLAG_CHANGED = 0x100;
  static constexpr uint32_t FLAG_CHANGED_BY_USER = 0x200;
  static constexpr uint32_t FLAG_SCRIPT_CHANGE_EVENT = 0x800;

  ~FieldValue() override;

  // The value kind the element needs: STATUS_NOT_SUPPORTED when it needs
  // none (or none of a kind made here), STATUS_NO_MEMORY.
  [[nodiscard]] static Status CreateForElement(MarkupNode* element, const MarkupDocState* state,
                                               Own<FieldValue>* out);

  // The same as the tree's owned object: what the markup environment's
  // CreateFormValue answers.
  [[nodiscard]] static Status CreateAttrValue(MarkupNode* element, Own<AttrValueObject>* out);
  // The value in the element's form-value slot, or null.
  static FieldValue* Of(const MarkupNode* element);

  int32_t GetKind() const { return static_cast<int32_t>(flags_ & FLAG_KIND_MASK); }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
  uint8_t GetState() const { return state_; }
  bool IsInWidget() const { return (flags_ & FLAG_IN_WIDGET) != 0; }
  // False when the flag was set already.
  bool SetInWidget();
  void ClearInWidget() { flags_ &= ~FLAG_IN_WIDGET; }

  // The form-state pseudo-classes of the element afresh; validity is the
  // element's validity word from validation (0: valid; 2 under the
  // minimum, 4 over the maximum).
  uint32_t ComputePseudoClassBits(FormPageDocument* document, MarkupNode* element, uint32_t validity) const;
  void StorePseudoClassBits(uint32_t bits);
  // Always exactly one of valid and invalid, of read-only and read-write.
  uint32_t GetPseudoClassBits() const;

  // "text", "checkbox", "number", "button", a date-time kind's type name,
  // else empty.
  virtual const uni_char* GetTypeName() const;
  // The document dispatches a change event: its counter moves on, and the
  // value keeps the new count.
  void NoteChangeEvent(FormPageDocument* document);
  int32_t GetChangeSerial() const { return change_serial_; }
  // A page that counts its own change events hands the value its count.
  void SetChangeSerial(int32_t serial) { change_serial_ = serial; }

  // A widget kept across a rebuild of the element's box: it lives with
  // the value, so it goes when the element goes.
  void ParkBinding(Own<FieldValueBinding> binding);
  Own<FieldValueBinding> TakeParkedBinding() { return std::move(parked_); }
  FieldValueBinding* GetParkedBinding() const { return parked_.get(); }

  // The new value of an input whose type changed keeps the old value's
  // widget and password-manager flags, and the text between two text
  // values where neither is a file input: a file input's paths are only
  // ever the user's own choice.
  [[nodiscard]] static Status TakeStateFrom(FieldValue* new_value, const FieldValue& old_value);

  // The widget text for a submission (line breaks of a hard-wrapped area).
  [[nodiscard]] static Status ReadWidgetText(FieldValueBinding* binding, UniString* out);
  [[nodiscard]] static Status ReadElementWidgetText(MarkupNode* element, UniString* out);

  // A value of the same kind, reading the widget when the element's value
  // lives there; null when memory runs out.
  virtual Own<FieldValue> CloneForElement(MarkupNode* element) const = 0;
  [[nodiscard]] virtual Status GetText(MarkupNode* element, UniString* out) const = 0;
  // Null text where a kind allows it.
  [[nodiscard]] virtual Status SetText(MarkupNode* element, const uni_char* text) = 0;
  [[nodiscard]] virtual Status ResetToDefault(MarkupNode* element) = 0;
  // False, doing nothing, when the value is in the widget already.
  virtual bool PushToWidget(FieldValueBinding* binding) = 0;
  virtual void PullFromWidget(FieldValueBinding* binding) = 0;
  [[nodiscard]] virtual Status Step(MarkupNode* element, int32_t count);
  virtual void GetSelection(MarkupNode* element, int32_t* start, int32_t* end) const;
  virtual void SetSelection(MarkupNode* element, int32_t start, int32_t end);
  virtual int32_t GetCaretPosition(MarkupNode* element) const;
  virtual void SetCaretPosition(MarkupNode* element, int32_t position);

  // The tree's side: a copy for a copied element, moving with the element.
  Status Copy(Own<AttrValueObject>* out) const noexcept override;
  bool Adopt(MarkupDocument* document) noexcept override;
  bool HoldsOnOffState() const noexcept override { return false; }
  bool IsOn() const noexcept override { return false; }
  void SetOn(bool) noexcept override {}

 protected:
  explicit FieldValue(Kind kind) : flags_(static_cast<uint32_t>(kind)) {}
  // The texts a value holds when it is not in the widget.
  [[nodiscard]] virtual Status TakeTextFrom(const FieldValue&) { return STATUS_OK; }
  virtual bool IsFileInput() const { return false; }

  uint8_t state_ = 0;

 private:
  uint32_t flags_;
  Own<FieldValueBinding> parked_;
  uint32_t pseudo_word_ = 0;
  int32_t change_serial_ = -1;
};
