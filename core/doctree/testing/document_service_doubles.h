// Doubles of what the document tree tells the window's WML context, the SVG
// manager and a replacement handler, and of the SVG service's element
// answers: each records its calls in one log,
// "call:<tag>" apart by spaces, and answers as told.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/status/status.h"
#include "core/doctree/hooks/replacement_handler.h"
#include "core/doctree/hooks/svg_element_services.h"
#include "core/doctree/hooks/svg_manager.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/url_handle.h"

namespace doctree_testing {

// The element's tag name in lower case, in angle brackets.
inline std::string TagOf(const MarkupNode* element) {
  // A null element, or one without a tag name, gives "<>". Only A to Z are lowered, by the ASCII
  // distance of 32, and each character is narrowed to one byte, so the result suits plain ASCII
  // names.
  std::string out = "<";
  for (const uni_char* name = element ? element->GetTagName() : nullptr; name && *name; ++name)
    out += static_cast<char>(*name >= 'A' && *name <= 'Z' ? *name + 32 : *name);
  return out + ">";
}

// One log can be shared by several doubles, so that its text shows the order of calls across them.
// Add("begin") followed by Add("events", card) gives "begin events:<card>" for an element with the
// tag CARD.
class CallLog {
 public:
  void Add(const char* call, const MarkupNode* element = nullptr) {
    // The space goes before every entry but the first, so the text has none at either end and can
    // be compared whole.
    if (!text.empty()) text += ' ';
    text += call;
    if (element) text += ":" + TagOf(element);
  }
  std::string text;
};

// Logs the calls made to it and answers from the public fields, which a test may change between
// calls. The log is borrowed and must outlive the double.
class WmlWindowDouble : public WmlWindow {
 public:
  explicit WmlWindowDouble(CallLog* log, bool has_context = true)
      : log_(log), has_context_(has_context) {}
  bool HasWmlContext() override { return has_context_; }
  Status EnsureWmlContext() override {
    log_->Add("ensure");
    // A successful call makes the context, so HasWmlContext answers true from then on; a failing
    // answer leaves it as it was.
    if (ensure_answer == STATUS_OK) has_context_ = true;
    return ensure_answer;
  }
  Status BeginCard() override {
    log_->Add("begin");
    return STATUS_OK;
  }
  Status RegisterEvents(MarkupNode* element) override {
    log_->Add("events", element);
    return register_answer;
  }
  void ClearStateFlags(uint32_t bits) override {
    log_->Add("clear");
    // The bits add up over the calls: clearing 1 and then 4 leaves 5 here, while the log has
    // "clear" twice.
    cleared |= bits;
  }
  Status InitSelect(MarkupNode* select) override {
    log_->Add("init", select);
    return STATUS_OK;
  }
  Status StoreSelectValues(MarkupNode* select, bool initial) override {
    log_->Add(initial ? "store-initial" : "store", select);
    return STATUS_OK;
  }
  const uni_char* ResolveTaskUrlName(const MarkupNode* element, bool escaped) override {
    log_->Add(escaped ? "task-escaped" : "task", element);
    // Both names are null until the test sets them, and the escaped form is a field of its own,
    // not worked out from the other.
    return escaped ? task_url_escaped : task_url;
  }
  MarkupNode* SelectedOption(MarkupNode* select) override {
    log_->Add("selected", select);
    return selected;
  }
  Status RunPickTask(MarkupNode* option, bool* not_handled) override {
    // The out value is the opposite of pick_handled and is written whatever pick_answer says, so a
    // test can combine an error with either.
    log_->Add("pick", option);
    *not_handled = !pick_handled;
    return pick_answer;
  }
  Status PrepareTask(MarkupNode* element) override {
    log_->Add("prepare", element);
    return prepare_answer;
  }
  Status ResolveElementTask(MarkupNode* element, UrlHandle* url, uint32_t* flags) override {
    // The same URL and flags are answered for any element; the log alone tells which one was
    // asked.
    log_->Add("resolve", element);
    *url = task;
    *flags = task_flags;
    return STATUS_OK;
  }
  Status PostTask(uint32_t flags, const UrlHandle& url) override {
    // Only bit 0x10 chooses the entry: flags 0x11 log "post-refresh", flags 0x01 log "post-back".
    // The full flags are gathered in posted_flags, and the URL is not recorded.
    log_->Add(flags & 0x10 ? "post-refresh" : "post-back");
    posted_flags |= flags;
    (void)url;
    return STATUS_OK;
  }
  // Not logged: every removal passes here.
  void ForgetElementsIn(MarkupNode*) override { ++forgotten; }
  Status RaiseErrorStatus(Status status) override {
    log_->Add("raise");
    // Only an out-of-memory status can be turned into something else, by setting raise_answer; any
    // other status comes back as it was given.
    return status == STATUS_NO_MEMORY ? raise_answer : status;
  }
  int forgotten = 0;
  Status prepare_answer = STATUS_OK;
  UrlHandle task;
  uint32_t task_flags = 0;
  uint32_t posted_flags = 0;
  MarkupNode* selected = nullptr;
  bool pick_handled = true;
  Status pick_answer = STATUS_OK;
  Status raise_answer = STATUS_NO_MEMORY;

  Status ensure_answer = STATUS_OK;
  const uni_char* task_url = nullptr;
  const uni_char* task_url_escaped = nullptr;
  Status register_answer = STATUS_OK;
  uint32_t cleared = 0;

 private:
  CallLog* log_;
  bool has_context_;
};

// The SVG service's answers about an element, the same for every element.
class SvgElementServicesDouble : public SvgElementServices {
 public:
  const uni_char* GetClassText(const MarkupNode*) override { return class_text; }
  const uni_char* GetLinkUrlName(const MarkupNode*) override { return link_url; }
  const uni_char* class_text = nullptr;
  const uni_char* link_url = nullptr;
};

// Logs insertions and completions. Only the answer to an insertion can be made to fail; a
// completion answers OK.
class SvgManagerDouble : public SvgManager {
 public:
  explicit SvgManagerDouble(CallLog* log) : log_(log) {}
  Status ElementInserted(MarkupNode* element) override {
    log_->Add("svg-in", element);
    return inserted_answer;
  }
  Status ElementComplete(MarkupNode* element) override {
    log_->Add("svg-end", element);
    return STATUS_OK;
  }
  Status inserted_answer = STATUS_OK;

 private:
  CallLog* log_;
};

// Answers REPLACEMENT_WORKING for its first working_runs runs, then
// final_answer. A run may call on_run first (the handler writing into or
// stopping the document).
class ReplacementHandlerDouble : public ReplacementHandler {
 public:
  // With working_runs 2, runs one and two answer REPLACEMENT_WORKING and run three answers
  // final_answer and finishes. With 0 the first run finishes.
  ReplacementHandlerDouble(CallLog* log, int32_t working_runs, int32_t final_answer = 0,
                           bool* deleted = nullptr)
      : log_(log), working_runs_(working_runs), final_answer_(final_answer), deleted_(deleted) {}
  ~ReplacementHandlerDouble() override {
    // Lets a test see that the owner deleted the handler. The flag is the caller's and must still
    // exist at that time.
    if (deleted_) *deleted_ = true;
  }
  bool IsInWrite() const override { return in_write; }
  int32_t Run() override {
    log_->Add("run");
    // The callback comes before the counting, so in the run that is about to finish, IsFinished
    // still answers false while the callback acts on the document.
    if (on_run) on_run(on_run_data);
    if (working_runs_ > 0) {
      --working_runs_;
      return REPLACEMENT_WORKING;
    }
    finished_ = true;
    return final_answer_;
  }
  bool IsFinished() const override { return finished_; }

  bool in_write = false;
  void (*on_run)(void*) = nullptr;
  void* on_run_data = nullptr;

 private:
  CallLog* log_;
  int32_t working_runs_;
  int32_t final_answer_;
  bool* deleted_;
  bool finished_ = false;
};

}  // namespace doctree_testing
