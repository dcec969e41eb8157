// Test doubles of the embedding layer's side of windows: a window control
// that records what its window told it, and a host that makes such
// controls and attaches a window of the list to each. Header only, for the
// tests of windows and navigation. Core thread only.
#pragma once

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/own.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/window_control.h"

// Stands in for the front end in window tests: each callback appends a copy of what it was told to
// a vector the test reads afterwards, and where the core wants an answer it returns a public field
// the test may set beforehand. Everything is stored through Keep, which counts a record it cannot
// allocate in dropped instead of throwing. The host below hands out such controls, takes ownership
// when the core opens a window, and attaches a window of the list. On closing or destruction it
// deletes the window before its control. Reply objects are kept as plain pointers for the test to
// answer.
class RecordingWindowControl : public WindowControl {
 public:
  void OnLoadingStarted() override { Keep(&events, "started"); }
  void OnLoadingEnded(int32_t kind) override { Keep(&events, "ended " + std::to_string(kind)); }
  void OnUrlChanged(std::u16string_view name) override { Keep(&urls, name); }
  void OnClose() override { Keep(&events, "close"); }
  void OnProgressStatus(std::u16string_view status) override { Keep(&statuses, status); }
  void OnTransferStarted() override { Keep(&events, "transfer started"); }
  void OnTransferEnded() override { Keep(&events, "transfer ended"); }
  void OnLinkText(std::u16string_view text, std::u16string_view title) override {
    // Text and title go into two vectors, so the same index in both describes one link as long as
    // neither record was dropped.
    Keep(&link_texts, text);
    Keep(&link_titles, title);
  }
  void OnLinkTextCleared() override { Keep(&events, "link text cleared"); }
  void OnStatusLine(std::u16string_view text) override { Keep(&status_lines, text); }
  void OnTitleChanged(std::u16string_view title) override { Keep(&titles, title); }
  void OnFaviconChanged() override { Keep(&events, "favicon"); }
  void OnSecurityState(int32_t level, int32_t detail) override {
    Keep(&security, std::pair<int32_t, int32_t>(level, detail));
  }
  void OnProgress(const LoadProgressInfo& info) override {
    // With 2 of 5 resources and 300 of 1000 bytes this stores "2/5 300/1000", followed by "
    // transfer" when the transfer field is non-zero.
    Keep(&progress, std::to_string(info.resources_done) + "/" +
                        std::to_string(info.resources_total) + " " +
                        std::to_string(info.bytes_received) + "/" +
                        std::to_string(info.bytes_expected) + (info.transfer ? " transfer" : ""));
  }
  void OnContextMenu(int32_t, int32_t, uint32_t flags, uint32_t second_flags,
                     std::u16string_view link, std::u16string_view image,
                     std::u16string_view text) override {
    Keep(&menu_flags, std::pair<uint32_t, uint32_t>(flags, second_flags));
    Keep(&menu_links, link);
    Keep(&menu_images, image);
    Keep(&menu_texts, text);
  }
  Status StartTransfer(const UrlHandle&, std::u16string_view path, int32_t kind) override {
    Keep(&transfers, std::pair<std::u16string, int32_t>(std::u16string(path), kind));
    return transfer_answer;
  }
  Status AskQuestion(std::u16string_view text, WindowQuestionReply* reply) override {
    Keep(&questions, text);
    // Only the pointer is kept, and a later question replaces it. The question stays open until
    // the test calls OnQuestionAnswered on it.
    asked = reply;
    return STATUS_OK;
  }
  void AskInsecureForm(std::u16string_view text, WindowQuestionReply* reply) override {
    Keep(&insecure_forms, text);
    insecure_reply = reply;
  }
  void AskResendForm(std::u16string_view text, WindowQuestionReply* reply) override {
    Keep(&resend_forms, text);
    resend_reply = reply;
    if (resend_answer_at_once != 0) {
      // Cleared before the answer goes out: the call may run core code that asks again, and
      // clearing afterwards would wipe the newer reply.
      resend_reply = nullptr;
      reply->OnQuestionAnswered(resend_answer_at_once);
    }
  }
  int32_t OnRefresh(std::u16string_view target) override {
    Keep(&refreshes, target);
    return refresh_answer;
  }
  bool OfferUrl(std::u16string_view name) override {
    Keep(&offers, name);
    return takes_offers;
  }
  // Replaces the base class's fallback to OfferUrl, so a download question adds nothing to offers.
  void AskDownload(const DownloadQuestion& question) override {
    std::string line = std::string(question.mime_type) + " " + std::to_string(question.size) + " " +
                       std::to_string(question.kind);
    Keep(&downloads, line);
    Keep(&download_names, question.file_name);
  }
  bool ShowLoadError(int32_t message_id, const UrlHandle&) override {
    Keep(&errors, message_id);
    return shows_errors;
  }
  void DestroyEmbeddedWindow() override { Keep(&events, "destroy"); }
  void OnUrlStored(std::u16string_view url, std::u16string_view stored_path, std::string_view mime,
                   uint64_t, int32_t, std::u16string_view) override {
    // The type arrives as bytes and is widened one byte to one UTF-16 unit, without decoding,
    // which suits ASCII type names.
    Keep(&stored, std::u16string(url) + u" " + std::u16string(stored_path) + u" " +
                      std::u16string(mime.begin(), mime.end()));
  }
  void OnZoomChanged(int32_t percent) override { Keep(&zooms, percent); }
  void OnImageModeChanged(int32_t mode) override { Keep(&image_modes, mode); }
  void OnHighlightMoved() override { Keep(&events, "highlight moved"); }
  void OnHighlightGone() override { Keep(&events, "highlight gone"); }
  void PassFocusOut(int32_t angle, const PixelRect* focused) override {
    Keep(&events, "focus out " + std::to_string(angle) + (focused ? " from element" : ""));
  }
  void OnResizeRequested(int32_t width, int32_t height) override {
    Keep(&events, "resize " + std::to_string(width) + "x" + std::to_string(height));
  }
  bool ScriptsSuppressed() const override { return scripts_suppressed; }

  // The loading events only, in order.
  std::vector<std::string> LoadEvents() const {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of the string: "ended 2" is taken, while
    // "transfer ended" is left out although it contains the word.
    for (const std::string& e : events)
      if (e.rfind("started", 0) == 0 || e.rfind("ended", 0) == 0) out.push_back(e);
    return out;
  }

  std::vector<std::string> events;
  std::vector<std::u16string> urls;
  std::vector<std::u16string> questions;
  std::vector<std::u16string> insecure_forms;
  std::vector<std::u16string> resend_forms;
  std::vector<std::pair<std::u16string, int32_t>> transfers;
  // Succeeds unless the test changes it, unlike the base class, which answers
  // STATUS_NOT_SUPPORTED.
  Status transfer_answer = STATUS_OK;
  std::vector<std::u16string> refreshes;
  std::vector<std::u16string> offers;
  std::vector<std::u16string> statuses;
  std::vector<std::u16string> link_texts;
  std::vector<std::u16string> link_titles;
  std::vector<std::u16string> status_lines;
  std::vector<std::u16string> titles;
  std::vector<std::pair<int32_t, int32_t>> security;
  // "done/total received/expected [transfer]" of each progress record.
  std::vector<std::string> progress;
  std::vector<std::pair<uint32_t, uint32_t>> menu_flags;
  std::vector<std::u16string> menu_links;
  std::vector<std::u16string> menu_images;
  std::vector<std::u16string> menu_texts;
  // "type size kind" of each download question, and its file name.
  std::vector<std::string> downloads;
  std::vector<std::u16string> download_names;
  std::vector<int32_t> errors;
  std::vector<int32_t> zooms;
  std::vector<int32_t> image_modes;
  // "address stored-file type" of each URL the device stored.
  std::vector<std::u16string> stored;
  WindowQuestionReply* asked = nullptr;
  WindowQuestionReply* insecure_reply = nullptr;
  WindowQuestionReply* resend_reply = nullptr;
  // Non-zero: the resend question is answered so inside the call.
  int32_t resend_answer_at_once = 0;
  // Non-zero, so refreshes go ahead by default; a test sets 0 to hold them back.
  int32_t refresh_answer = 1;
  bool takes_offers = false;
  bool shows_errors = false;
  bool scripts_suppressed = false;
  // Records lost while the tests make allocations fail.
  int dropped = 0;

 private:
  // A host never lets a failed allocation of its own reach the core.
  template <class Records, class Value>
  void Keep(Records* records, const Value& value) {
    try {
      // Constructs the element in place from the value, so a string view becomes an owned string
      // that outlives the callback.
      records->emplace_back(value);
    } catch (const std::bad_alloc&) {
      ++dropped;
    }
  }
};

// Opens each new window at once: the control it made gets a window of the
// list and is kept until the window closes.
class RecordingWindowHost : public WindowHost {
 public:
  explicit RecordingWindowHost(BrowserWindowList* list) : list_(list) {}
  ~RecordingWindowHost() override {
    // The windows must go in this body, because controls_ is destroyed right after it and a window
    // would be left pointing at a dead control. A control without a window is skipped.
    for (Own<RecordingWindowControl>& control : controls_) {
      if (BrowserWindow* window = list_->FindByControl(control.get())) list_->DeleteWindow(window);
    }
  }

  Own<WindowControl> MakeWindowControl() override {
    if (refuse_controls) return nullptr;
    return MakeOwn<RecordingWindowControl>();
  }
  int32_t OpenNewWindow(Own<WindowControl>* control, const NewWindowRequest& request) override {
    try {
      requests.push_back(request);
      // The copy in requests holds only a view of this text, which may end with the call; this
      // string is the one to read later.
      pending_urls.emplace_back(request.pending_url);
      // Making room now means the emplace_back below cannot throw once the control has been
      // released. If this fails, the caller still owns the control.
      controls_.reserve(controls_.size() + 1);
    } catch (const std::bad_alloc&) {
      return STATUS_NO_MEMORY.Value();
    }
    // Checked after recording, so a refused request still appears in requests. The control has not
    // been touched and stays with the caller.
    if (refuse_windows) return -1;
    // The downcast holds only for controls of this type, such as those MakeWindowControl returns.
    auto* raw = static_cast<RecordingWindowControl*>(control->release());
    controls_.emplace_back(raw);
    if (!list_->CreateWindow(nullptr, raw, request.width, request.height)) {
      controls_.pop_back();
      return STATUS_NO_MEMORY.Value();
    }
    return 0;
  }
  void CloseWindow(WindowControl* control) override {
    try {
      // Recorded even when the control is not one of this host's, in which case nothing else
      // happens.
      closed.push_back(control);
    } catch (const std::bad_alloc&) {
    }
    for (size_t i = 0; i < controls_.size(); ++i) {
      if (controls_[i].get() != control) continue;
      // The window is closed and deleted while its control still exists; the erase after it
      // destroys the control.
      if (BrowserWindow* window = list_->FindByControl(control)) {
        (void)window->Close();
        list_->DeleteWindow(window);
      }
      controls_.erase(controls_.begin() + static_cast<long>(i));
      return;
    }
  }

  // A control the host made for a window the list made, or one the test
  // hands in for a window it creates itself.
  RecordingWindowControl* Adopt(Own<RecordingWindowControl> control) {
    // Creates no window. From here on the control is handled like one from OpenNewWindow:
    // CloseWindow and the destructor delete whatever window is attached to it.
    controls_.push_back(std::move(control));
    return controls_.back().get();
  }
  // The newest control still held, so after that one is closed this returns the one added before
  // it.
  RecordingWindowControl* LastControl() const { return controls_.empty() ? nullptr : controls_.back().get(); }

  std::vector<NewWindowRequest> requests;
  std::vector<std::u16string> pending_urls;
  // For comparing addresses only: CloseWindow destroys the control it finds, so these pointers may
  // dangle.
  std::vector<WindowControl*> closed;
  bool refuse_controls = false;
  bool refuse_windows = false;

 private:
  // Not owned; it must outlive the host, whose destructor still looks up and deletes windows
  // through it.
  BrowserWindowList* list_;
  std::vector<Own<RecordingWindowControl>> controls_;
};
