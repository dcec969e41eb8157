// A page document for submission requests over a parsed page: its
// "submit" default action starts a request as the page's does, and it
// records what is opened, loaded, clicked, protected and posted.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/base/strings/uni_string.h"
#include "core/forms/submit/submit_request.h"
#include "core/forms/submit/submit_request_document.h"
#include "core/forms/tests/validation_document_double.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"

namespace forms_test {

// Returns the full address as narrow text for comparing. Each character is cut to a char, so only
// ASCII addresses come through unchanged; a null string gives an empty result.
inline std::string UrlText(const UrlHandle& url) {
  UniString name;
  EXPECT_EQ(url.CopyUniStringAttribute(URL_USTR_FULL, &name), STATUS_OK);
  std::string narrow;
  for (const uni_char* p = name.CStr(); p != nullptr && *p; ++p) narrow += static_cast<char>(*p);
  return narrow;
}

// Stands in for the page on both sides of a submission: the request calls it for what it needs,
// and it starts requests of its own when a submit event or a script's submit arrives. The fields
// at the end are switches a test sets beforehand and records it reads afterwards.
class SubmitRequestDocumentDouble : public ValidationDocumentDouble, public SubmitRequestDocument {
 public:
  using ValidationDocumentDouble::ValidationDocumentDouble;

  // One opened request.
  struct Opened {
    std::string url;
    std::string target;  // "(none)" for the document's own
    int32_t load_flags;
    bool with_task;
  };

  bool HasWmlContext() override { return wml_context; }

  // Submission.
  const MarkupDocState* GetDocState() override { return &page_->State(); }
  const char* GetForcedCharset() override { return nullptr; }
  Status OpenUrlInTarget(const UrlHandle& url, const uni_char* target, int32_t load_flags, FormScriptTask* in_task,
                         FormSubmissionDocument* submitter) override {
    // The request has to name this very document as the submitter. The cast is needed for
    // comparing, since with several bases the FormSubmissionDocument part need not be at the
    // address of the whole object.
    EXPECT_EQ(submitter, static_cast<FormSubmissionDocument*>(this));
    // Leaves before UrlText, which copies the address and expects that to succeed. While
    // allocations are made to fail, that copy could fail and break the test for a reason that has
    // nothing to do with the request.
    if (!recording) return STATUS_OK;
    std::string target_text = "(none)";
    if (target != nullptr) {
      target_text.clear();
      for (const uni_char* p = target; *p; ++p) target_text += static_cast<char>(*p);
    }
    opened.push_back({UrlText(url), target_text, load_flags, in_task != nullptr});
    return STATUS_OK;
  }
  void PostConsoleMessage(std::u16string_view text) override {
    if (recording) console.emplace_back(text);
  }

  // Requests.
  bool MayStartEvent() override { return may_start_event; }
  bool RefusesSubmission(FormScriptTask*) override { return refuse_submission; }
  void RecordSubmittingTask(FormScriptTask*) override { ++recorded_tasks; }
  void SetFormSubmitted() override { ++submitted; }
  FormScriptTask* GetRunningScriptTask() override { return running_task; }
  Status FireSubmitEvent(MarkupNode* form, MarkupNode* submitter, int32_t x, int32_t y,
                         FormScriptTask* in_task) override {
    submit_events.push_back(ParsedPage::Label(form) + "<" + ParsedPage::Label(submitter));
    // Plays a handler that cancels the event: the event is on record, but no request is made and
    // start_status keeps its old value.
    if (cancel_submit) return STATUS_OK;
    SubmitRequest request(this, form, submitter, x, y, in_task, false, load_flags);
    start_status = request.Start();
    // STATUS_ERROR means here that the request was refused, which is no failure for the one who
    // fired the event, so it becomes STATUS_OK. Other results, such as STATUS_NO_MEMORY, are
    // passed on. The true result stays in start_status.
    return start_status == STATUS_ERROR ? STATUS_OK : start_status;
  }
  Status SubmitWithoutEvent(MarkupNode* form, FormScriptTask* in_task, bool direct) override {
    if (!direct) ++hooks_run;
    // Differs from the event's path in having no submitter, no click position (-1, -1) and true as
    // the last argument but one.
    SubmitRequest request(this, form, nullptr, -1, -1, in_task, true, load_flags);
    start_status = request.Start();
    return start_status == STATUS_ERROR ? STATUS_OK : start_status;
  }
  Status ClickElement(MarkupNode* element) override {
    clicks.push_back(ParsedPage::Label(element));
    return STATUS_OK;
  }
  Status ProtectScriptObjects(MarkupNode* form, MarkupNode* submitter, bool protect) override {
    protections.push_back((protect ? "+" : "-") + ParsedPage::Label(form) + "<" + ParsedPage::Label(submitter));
    return STATUS_OK;
  }
  Status CheckWmlInputs(bool* passed) override {
    *passed = wml_inputs_pass;
    return STATUS_OK;
  }
  bool IsSameOrigin(const UrlHandle& url) override { return UrlText(url).rfind(same_origin_prefix, 0) == 0; }
  Status LoadSeedData(MarkupNode*, const UrlHandle& url, bool* loaded_already) override {
    seed_loads.push_back(UrlText(url));
    *loaded_already = seed_loaded_already;
    return STATUS_OK;
  }
  bool IsFormSeeded(MarkupNode*) override { return false; }
  Status ApplySeedDataWhenLoaded(MarkupNode* form) override {
    applied.push_back(ParsedPage::Label(form));
    return STATUS_OK;
  }

  bool wml_context = false;
  bool wml_inputs_pass = true;
  bool may_start_event = true;
  bool refuse_submission = false;
  bool cancel_submit = false;
  bool seed_loaded_already = false;
  uint8_t load_flags = 0;
  FormScriptTask* running_task = nullptr;
  // Also STATUS_OK when no request was ever started, so a test needs the opened or submit_events
  // records to tell the two apart.
  Status start_status = STATUS_OK;
  int submitted = 0;
  int recorded_tasks = 0;
  int hooks_run = 0;
  std::vector<Opened> opened;
  std::vector<std::u16string> console;
  std::vector<std::string> submit_events, clicks, protections, seed_loads, applied;
  std::string same_origin_prefix = "http://example.com/";
};

}  // namespace forms_test
