// The validity of form controls as a word of bits, computed on demand from
// their constraint attributes and input types; the validation of a whole
// form before it is submitted, with "invalid" at every invalid control and
// one message for the first; the "forminput" and "formchange" broadcasts;
// and resetting a form.
//
// Core thread only. Page patterns run on the script engine's matcher with
// a step budget: running out counts as a match, as a bad pattern does.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class FormAssociationDocument;
class FormScriptTask;
class FormValidationDocument;
class MarkupNode;
class UniString;

using ValidityFlags = uint32_t;
inline constexpr ValidityFlags VALIDITY_TYPE_MISMATCH = 0x1;
inline constexpr ValidityFlags VALIDITY_RANGE_UNDERFLOW = 0x2;
inline constexpr ValidityFlags VALIDITY_RANGE_OVERFLOW = 0x4;
inline constexpr ValidityFlags VALIDITY_STEP_MISMATCH = 0x8;
inline constexpr ValidityFlags VALIDITY_TOO_LONG = 0x10;
inline constexpr ValidityFlags VALIDITY_PATTERN_MISMATCH = 0x20;
inline constexpr ValidityFlags VALIDITY_VALUE_MISSING = 0x40;
inline constexpr ValidityFlags VALIDITY_CUSTOM_ERROR = 0x8000;

// The custom validity message: code 12 of the form-state group.
inline constexpr int32_t ATTR_FORM_PRIVATE_CUSTOM_VALIDITY = 12;

// Steps a page pattern may take on one text before it counts as matching.
inline constexpr int32_t PATTERN_STEP_BUDGET = 200000;

// One submission attempt's validation: the script task "invalid" handlers
// run in, once one was needed, and whether one was handed to it.
struct ValidationRun {
  FormValidationDocument* document = nullptr;
  FormScriptTask* task = nullptr;
  bool waiting = false;
};

// With a proposed text the custom error is left out and the text stands
// for the value.
[[nodiscard]] Status ValidateControl(MarkupNode* control, ValidityFlags* bits, bool use_proposed,
                                     const uni_char* proposed);
[[nodiscard]] Status GetControlValidity(FormAssociationDocument* document, ValidityFlags* bits, MarkupNode* control);
[[nodiscard]] Status ValidateProposedValue(FormAssociationDocument* document, ValidityFlags* bits,
                                           MarkupNode* control, const uni_char* text);
// OR of the bits of the form's validated controls; with fire_events each
// invalid one gets "invalid".
[[nodiscard]] Status ValidateForm(ValidationRun* run, ValidityFlags* bits, MarkupNode* form, bool fire_events,
                                  FormScriptTask* triggering_task);
bool WillValidate(ValidationRun* run, MarkupNode* control, bool owned);
bool IsValidatable(const MarkupNode* control);
[[nodiscard]] Status DispatchInvalidEvent(ValidationRun* run, MarkupNode* control, FormScriptTask* triggering_task);
// 0 when shown or when no report is due; -1 for an empty text.
[[nodiscard]] Status ShowValidationMessage(FormValidationDocument* document, MarkupNode* control);
void ShowControlMessage(MarkupNode* control, const uni_char* text);

// STATUS_ERROR when the control carries none.
[[nodiscard]] Status GetCustomValidityMessage(const MarkupNode* control, UniString* out);
// The DOM's setCustomValidity: an empty or null text removes the message.
[[nodiscard]] Status SetCustomValidityMessage(MarkupNode* control, const uni_char* text);

[[nodiscard]] Status BroadcastFormInput(FormValidationDocument* document, MarkupNode* form);
[[nodiscard]] Status BroadcastFormChange(FormValidationDocument* document, MarkupNode* form);
// The default actions of "input" and "change" at a control: its owner
// form's broadcast; nothing for an output or a control without a form.
[[nodiscard]] Status FireFormInput(FormValidationDocument* document, MarkupNode* element);
[[nodiscard]] Status FireFormChange(FormValidationDocument* document, MarkupNode* element);
[[nodiscard]] Status ResetForm(FormValidationDocument* document, MarkupNode* form);

bool IsValidEmail(std::u16string_view text);
// True, with the type mismatch bit added, when the text is no e-mail.
bool IsInvalidEmail(ValidityFlags* bits, std::u16string_view text);
bool IsValidUrl(std::u16string_view text);
bool MatchesWholePattern(std::u16string_view expression, std::u16string_view text);
bool IsInsideDatalist(const MarkupNode* element);
// Whether the value lies on the grid of the control's step from base.
bool CheckStep(const MarkupNode* control, double base, double value, bool integer_steps, bool refuse_negative,
               double default_step);

// Where a control's message is shown. With none installed the bubble of
// the control's widget binding shows it (BubbleMessageDisplay).
class ControlMessageDisplay {
 public:
  virtual ~ControlMessageDisplay() = default;
  virtual void ShowMessage(MarkupNode* control, const uni_char* text) = 0;

  static void Install(ControlMessageDisplay* display);
  static ControlMessageDisplay* Installed();
};
