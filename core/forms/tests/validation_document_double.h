// A page document for validation and the form events over a parsed page:
// it records the events sent, the highlights and the messages shown, and
// its script side answers as each test sets it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/doctree/nodes/markup_node.h"
#include "core/forms/tests/form_test_page.h"
#include "core/forms/validation/form_script_task.h"
#include "core/forms/validation/form_validation.h"
#include "core/forms/validation/form_validation_document.h"

namespace forms_test {

// A task that keeps its listeners until the test finishes it.
class ScriptTaskDouble : public FormScriptTask {
 public:
  Status AddListener(Own<FormScriptTaskListener> listener) override {
    if (refuse) return STATUS_NO_MEMORY;
    listeners.push_back(std::move(listener));
    return STATUS_OK;
  }
  void SetInputFlags(int32_t flags) override { input_flags = flags; }
  // Tells every listener the task has finished, then drops them.
  void Finish() {
    std::vector<Own<FormScriptTaskListener>> finished = std::move(listeners);
    listeners.clear();
    for (auto& listener : finished) EXPECT_EQ(listener->OnScriptTaskEvent(this, SCRIPT_TASK_EVENT_FINISHED), STATUS_OK);
  }
  std::vector<Own<FormScriptTaskListener>> listeners;
  bool refuse = false;
  int32_t input_flags = 0;
};

class MessageLog : public ControlMessageDisplay {
 public:
  MessageLog() { ControlMessageDisplay::Install(this); }
  ~MessageLog() override { ControlMessageDisplay::Install(nullptr); }
  void ShowMessage(MarkupNode* control, const uni_char* text) override {
    ++count;
    if (recording) shown.emplace_back(ParsedPage::Label(control), std::u16string(text));
  }
  std::vector<std::pair<std::string, std::u16string>> shown;
  int count = 0;
  // Off while allocations are made to fail: the log itself allocates.
  bool recording = true;
};

class ValidationDocumentDouble : public PageAssociation<FormValidationDocument> {
 public:
  using PageAssociation::PageAssociation;

  // Validation.
  bool GetReportInvalid() override { return report_invalid; }
  void SetReportInvalid(bool on) override { report_invalid = on; }
  bool HasLayoutObject(MarkupNode*) override { return laid_out; }
  void HighlightElement(MarkupNode* element) override {
    if (recording) highlighted.push_back(ParsedPage::Label(element));
  }
  bool HasEventHandler(MarkupNode* element, int32_t event) override {
    return event == FORM_EVENT_INVALID && !handlers.empty() && handlers.count(ParsedPage::Label(element)) != 0;
  }
  Status ConstructScriptEnvironment() override {
    ++environments_built;
    return STATUS_OK;
  }
  Status MakeScriptTask(FormScriptTask*, FormScriptTask** out) override {
    ++tasks_made;
    *out = scheduler ? &task : nullptr;
    return STATUS_OK;
  }
  Status SendDomEvent(int32_t event, MarkupNode* target, FormScriptTask* in_task, bool* queued) override {
    if (recording) dom_events.push_back(std::to_string(event) + ":" + ParsedPage::Label(target));
    *queued = in_task != nullptr && queue_in_task;
    return STATUS_OK;
  }
  Status HandleFormEvent(int32_t event, MarkupNode* target) override {
    if (recording) events.push_back(std::to_string(event) + ":" + ParsedPage::Label(target));
    return STATUS_OK;
  }
  DocumentContext GetDocumentContext() override {
    DocumentContext context;
    context.state = &page_->State();
    return context;
  }

  // Off while allocations are made to fail: the records allocate.
  bool recording = true;
  bool report_invalid = false;
  bool laid_out = true;
  bool scheduler = true;
  bool queue_in_task = true;
  int tasks_made = 0;
  int environments_built = 0;
  std::set<std::string> handlers;
  std::vector<std::string> highlighted, dom_events, events;
  ScriptTaskDouble task;
};

}  // namespace forms_test
