// What a submission request asks of the page document: its scheduler's
// and its own permission, the form-submitted flag, the running script task,
// the "submit" event through the password manager's form hook, clicks, the
// script objects kept from collection while a request waits, the WML input
// check, and the seed loads of forms whose submission replaces values.
// The page area implements it; until user data exists, "submit" is fired
// without the hook, and until the WML form check exists, the page answers
// for its WML context.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/forms/submit/form_submission_document.h"
#include "core/forms/validation/form_validation_document.h"

class FormScriptTask;
class MarkupNode;
class UrlHandle;

class SubmitRequestDocument : public virtual FormValidationDocument, public virtual FormSubmissionDocument {
 public:
  // The scheduler's permission query for a new user event now.
  virtual bool MayStartEvent() = 0;
  // The scheduler, or the document, refuses a submission from the task.
  virtual bool RefusesSubmission(FormScriptTask* task) = 0;
  virtual void RecordSubmittingTask(FormScriptTask* task) = 0;
  virtual void SetFormSubmitted() = 0;
  // Null when no script runs now.
  virtual FormScriptTask* GetRunningScriptTask() = 0;
  // The password manager's form hook, then "submit" at the form as a user
  // event; its default action calls RunSubmitDefaultAction.
  [[nodiscard]] virtual Status FireSubmitEvent(MarkupNode* form, MarkupNode* submitter, int32_t x, int32_t y,
                                               FormScriptTask* task) = 0;
  // A script's submit: the form's default action for "submit" without the
  // event, after the password manager's hook unless direct.
  [[nodiscard]] virtual Status SubmitWithoutEvent(MarkupNode* form, FormScriptTask* task, bool direct) = 0;
  // A click at the element (event 7), as a user's.
  [[nodiscard]] virtual Status ClickElement(MarkupNode* element) = 0;
  // Keeps the form's and the submitter's script objects from collection,
  // or lets them go; -2 leaves neither protected.
  [[nodiscard]] virtual Status ProtectScriptObjects(MarkupNode* form, MarkupNode* submitter, bool protect) = 0;
  // The WML inputs of the context pass their masks; a failure has shown
  // its error box.
  [[nodiscard]] virtual Status CheckWmlInputs(bool* passed) = 0;
  // Same scheme, host and port as the document, the redirects followed.
  virtual bool IsSameOrigin(const UrlHandle& url) = 0;
  // Loads the URL as the form's seed data (inline kind 8192), the form's
  // seeded marker removed; *loaded_already when the data is there.
  [[nodiscard]] virtual Status LoadSeedData(MarkupNode* form, const UrlHandle& url, bool* loaded_already) = 0;
  virtual bool IsFormSeeded(MarkupNode* form) = 0;
  [[nodiscard]] virtual Status ApplySeedDataWhenLoaded(MarkupNode* form) = 0;
};
