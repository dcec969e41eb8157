// OpenConfirmation: a URL the host must confirm before the page opens it.
// The page keeps one pending at a time while the script that asked waits.
// The request is counted: the page holds one reference while it is
// pending, and the host holds one for as long as it keeps the request, so
// an answer given while the page still asks, or after the page has gone,
// never frees what a caller still uses. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/url/resource/url_handle.h"

class PageDocument;
class PageEventServices;

// Answers of Proceed: waiting for the host, or done.
inline constexpr int32_t CONFIRMATION_WAITING = 2;
inline constexpr int32_t CONFIRMATION_DONE = 3;

class OpenConfirmation {
 public:
  // One reference, the caller's; null when memory runs out.
  static OpenConfirmation* Create(PageDocument* page, PageEventServices* services,
                                  const UrlHandle& url, std::u16string_view target,
                                  int32_t first_word, int32_t second_word) noexcept;

  void AddRef() noexcept { ++references_; }
  void Release() noexcept;

  // What the host can ask.
  Status GetTargetHost(UniString* out) const;
  Status GetDocumentHost(UniString* out) const;
  bool TargetIsHttp() const;
  int32_t DocumentSecurity() const;

  // The host's answer: 0 opens nothing. Acted on at once when the page
  // waits for it; a second answer is ignored.
  void Answer(int32_t value);
  int32_t Proceed();
  // The page forgets the request: nothing opens, a waiting task goes on.
  void Cancel();
  // The script task waits until the answer arrives or it ends.
  Status AttachTask(ScriptTask* task);
  // A form's submission: once it goes, the page's typed values are no
  // longer pending.
  void MarkFormSubmission() noexcept { form_submission_ = true; }

  bool IsAnswered() const noexcept { return answered_; }
  bool IsCancelled() const noexcept { return cancelled_; }
  bool IsWaiting() const noexcept { return waiting_; }
  ScriptTask* WaitingTask() const noexcept { return task_; }
  const UrlHandle& Url() const noexcept { return url_; }
  int32_t References() const noexcept { return references_; }

 private:
  // Ends of the watched task.
  class TaskWatch : public ScriptTaskListener {
   public:
    explicit TaskWatch(OpenConfirmation* owner) noexcept : owner_(owner) {}
    Status Signal(int32_t code) override;

   private:
    OpenConfirmation* owner_;
  };

  OpenConfirmation(PageDocument* page, PageEventServices* services, int32_t first_word,
                   int32_t second_word) noexcept;
  ~OpenConfirmation();
  void ReleaseTask();

  TaskWatch watch_{this};
  PageDocument* page_;
  PageEventServices* services_;
  UrlHandle url_;
  UniString target_;
  int32_t first_word_;
  int32_t second_word_;
  ScriptTask* task_ = nullptr;
  bool answered_ = false;
  bool waiting_ = false;
  bool cancelled_ = false;
  bool acted_ = false;
  bool form_submission_ = false;
  int32_t answer_ = 0;
  int32_t references_ = 1;
};
