// PageSubmitDocument: what a form's submission asks of the page it lies
// in: the page's tree and parse state, the window's forced charset, the
// "submit" event sent at the form through the page, validation's events
// and highlight, and the request opened in its target through the page's
// link following, and the check of a deck card's inputs against their
// formats when the window has a WML context. The page keeps no script
// tasks and no seed loads: a submission never waits for a script, and a
// form whose answer would replace its values is left as it is. Made for
// one submission.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/forms/submit/submit_request_document.h"
#include "core/pages/document/page_subtree_reactions.h"
#include "core/url/resource/url_handle.h"

class PageDocument;

class PageSubmitDocument final : public SubmitRequestDocument {
 public:
  explicit PageSubmitDocument(PageDocument* page) noexcept : page_(page), reactions_(page) {}

  bool WasSubmitted() const noexcept { return submitted_; }

  // FormAssociationDocument.
  MarkupNode* GetRoot() override;
  bool IsXmlDocument() override;
  bool IsWmlDocument() override;
  bool HasWmlContext() override;
  bool IsScriptingAllowed() override;
  MarkupNode* FindIndexedId(const uni_char* id, bool* has_index) override;
  // Objects show their fallback content while no plug-in shows them.
  bool ShowsObjectItself(MarkupNode*) override { return false; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  // The page's side of its controls; null when out of memory.
  FormPageDocument* GetPageDocument() override;

  // FormValidationDocument.
  bool GetReportInvalid() override { return report_invalid_; }
  void SetReportInvalid(bool on) override { report_invalid_ = on; }
  bool HasLayoutObject(MarkupNode* element) override;
  void HighlightElement(MarkupNode* element) override;
  bool HasEventHandler(MarkupNode* element, int32_t event) override;
  Status ConstructScriptEnvironment() override;
  Status MakeScriptTask(FormScriptTask* after, FormScriptTask** out) override;
  Status SendDomEvent(int32_t event, MarkupNode* target, FormScriptTask* task,
                      bool* queued) override;
  Status HandleFormEvent(int32_t event, MarkupNode* target) override;
  DocumentContext GetDocumentContext() override;

  // FormSubmissionDocument.
  const MarkupDocState* GetDocState() override;
  const char* GetForcedCharset() override;
  Status OpenUrlInTarget(const UrlHandle& url, const uni_char* target, int32_t load_flags,
                         FormScriptTask* task, FormSubmissionDocument* submitter) override;
  void PostConsoleMessage(std::u16string_view text) override;

  // SubmitRequestDocument.
  bool MayStartEvent() override { return true; }
  bool RefusesSubmission(FormScriptTask*) override { return false; }
  void RecordSubmittingTask(FormScriptTask*) override {}
  void SetFormSubmitted() override { submitted_ = true; }
  FormScriptTask* GetRunningScriptTask() override { return nullptr; }
  Status FireSubmitEvent(MarkupNode* form, MarkupNode* submitter, int32_t x, int32_t y,
                         FormScriptTask* task) override;
  Status SubmitWithoutEvent(MarkupNode* form, FormScriptTask* task, bool direct) override;
  Status ClickElement(MarkupNode* element) override;
  Status ProtectScriptObjects(MarkupNode*, MarkupNode*, bool) override { return STATUS_OK; }
  // The window has no WML context whose inputs could refuse.
  Status CheckWmlInputs(bool* passed) override;
  bool IsSameOrigin(const UrlHandle& url) override;
  // A submission whose answer replaces the form's values loads it as the
  // form's seed data.
  Status LoadSeedData(MarkupNode* form, const UrlHandle& url, bool* loaded_already) override;
  bool IsFormSeeded(MarkupNode* form) override;
  Status ApplySeedDataWhenLoaded(MarkupNode* form) override;

 private:
  PageDocument* page_;
  PageSubtreeReactions reactions_;
  bool report_invalid_ = false;
  // The seed data the last LoadSeedData asked for.
  UrlHandle seed_url_;
  bool submitted_ = false;
};
