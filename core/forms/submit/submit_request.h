// The road from a submit button, Enter in a field or a script's submit to
// the opened URL: "submit" through the page, then the checks (the page's
// permission, validation with "invalid" events, WML masks) and the request,
// opened in its target or, for a form that replaces its values, loaded as
// the form's seed data. A request that must wait for "invalid" handlers
// goes on as a listener of their script task. The offline switch lives
// here too.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/forms/validation/form_script_task.h"
#include "core/forms/validation/form_validation.h"

class MarkupNode;
class SubmitRequestDocument;

// The two load flag bits the window layer takes when the URL is opened.
inline constexpr uint8_t SUBMIT_LOAD_FLAGS_MASK = 0x3;

inline constexpr char16_t MAXLENGTH_ONLY_MESSAGE[] =
    u"Form had field with violated maxlength property. Submitted anyway for compatibility reasons.";
inline constexpr char16_t OTHER_DOMAIN_VALUES_MESSAGE[] =
    u"Will not replace form values with data from another domain.\n\nDocument wanted to get form values from ";

// A click on a submit or image input.
[[nodiscard]] Status SubmitFromButton(SubmitRequestDocument* document, MarkupNode* form, MarkupNode* submitter,
                                      int32_t x, int32_t y);
// A script's submit: no "submit" event and no validation.
[[nodiscard]] Status SubmitFromScript(SubmitRequestDocument* document, MarkupNode* form, FormScriptTask* task,
                                      bool direct);
// Enter in a form field.
[[nodiscard]] Status SubmitImplicitly(SubmitRequestDocument* document, MarkupNode* element, int32_t input_flags);
// 1 when the maxlength message was posted: the bits hold a too-long text
// and nothing else.
int32_t ReportMaxlengthOnly(SubmitRequestDocument* document, ValidityFlags bits);

class SubmitRequest : public FormScriptTaskListener {
 public:
  SubmitRequest(SubmitRequestDocument* document, MarkupNode* form, MarkupNode* submitter, int32_t x, int32_t y,
                FormScriptTask* task, bool from_script, uint8_t load_flags);
  // A copy protects nothing until it asks.
  SubmitRequest(const SubmitRequest& other);
  SubmitRequest& operator=(const SubmitRequest&) = delete;
  // Lets the script objects go when this request protected them.
  ~SubmitRequest() override;

  // -1 when the page refuses; 0 also when validation stopped the request
  // or it now waits for "invalid" handlers; -2 when out of memory.
  [[nodiscard]] Status Start();
  [[nodiscard]] Status Perform();
  // The end of the task "invalid" handlers ran in: validated again, then
  // performed.
  [[nodiscard]] Status OnScriptTaskEvent(FormScriptTask* task, int32_t event) override;
  [[nodiscard]] Status ProtectScriptObjects(bool protect);
  // No key-generation control ever has a key to submit.
  Status GenerateKeys();

 private:
  SubmitRequestDocument* document_;
  MarkupNode* form_;
  MarkupNode* submitter_;
  int32_t x_;
  int32_t y_;
  FormScriptTask* task_;
  bool from_script_;
  uint8_t load_flags_;
  bool protected_ = false;
  bool keys_generated_ = false;
};

// What the window list does once the switch has turned: every window
// checks its pending load again. The pages area installs it.
using PendingLoadsRecheck = Status (*)();
void InstallPendingLoadsRecheck(PendingLoadsRecheck recheck);

// 3 when offline after the call, 2 when online; with toggle the network
// preference turns first.
[[nodiscard]] Status ToggleOfflineMode(bool toggle);
// Raises a negative answer of ToggleOfflineMode.
bool IsOfflineModeAfterToggle(bool toggle);
