// The listener interfaces of a window control's ten positions, each with
// the default object a position holds when nothing is installed. A default
// never leaves the core waiting: notices are dropped and questions get a
// fixed answer at once; security questions are refused.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/pages/windows/window_control.h"
#include "core/url/auth/url_questions.h"
#include "embed/druv_listener.h"

// Position 1.
class WindowLoadingListener : public DruvListener {
 public:
  virtual void OnUrlChanged(std::u16string_view, bool /*new_document*/) {}
  virtual void OnLoadingStarted() {}
  virtual void OnProgress() {}
  virtual void OnLoadingEnded(int32_t /*kind*/) {}
  // The load's status line, which the loading records carry.
  virtual void OnProgressText(std::u16string_view) {}
  // A transfer of the document (an upload's body) began and ended.
  virtual void OnDocumentLoadingBegan() {}
  virtual void OnDocumentLoadingEnded() {}
  // True when the host took the URL.
  virtual bool OnUrlHandedOut(int32_t /*message_id*/, std::u16string_view) { return false; }
};

// The answer of a question that carries a text: null when refused.
class WindowTextReply {
 public:
  virtual ~WindowTextReply() = default;
  virtual void OnTextAnswered(const uni_char* text) = 0;
};

// Position 2.
class WindowUiListener : public DruvListener {
 public:
  virtual void OnClose() {}
  virtual void OnTitleChanged(std::u16string_view) {}
  virtual void OnResizeRequest(int32_t, int32_t) {}
  virtual void OnDocumentSize(int32_t, int32_t) {}
  virtual void OnIconChanged(bool /*has_icon*/) {}
  virtual void OnFormSubmitted() {}
  virtual void OnSecurityStateChanged(int32_t /*level*/, int32_t /*flag*/) {}
  virtual void OnHighlightMoved(std::u16string_view, std::u16string_view, uint8_t) {}
  virtual void OnHighlightGone() {}
  virtual void OnStatusText(std::u16string_view, std::u16string_view, uint8_t) {}
  virtual void OnStatusTextCleared() {}
  virtual void OnOwnStatusText(std::u16string_view) {}
  virtual void OnMailLink(std::u16string_view) {}
  // The MIME type is the core's own 8-bit text.
  virtual void OnDownloadDecision(std::u16string_view, std::u16string_view, const char*, int64_t /*length*/,
                                  bool /*has_handler*/) {}
  virtual int32_t DownloadAllowed() { return 1; }
  virtual void OnDocumentRead(std::u16string_view) {}
  virtual void OnViewRepainted() {}
  // Script dialogs: an alert is acknowledged, a confirm answers no, a
  // prompt is cancelled.
  virtual void ScriptAlert(std::u16string_view, std::u16string_view, WindowQuestionReply* reply) {
    reply->OnQuestionAnswered(1);
  }
  virtual void ScriptConfirm(std::u16string_view, std::u16string_view, WindowQuestionReply* reply) {
    reply->OnQuestionAnswered(2);
  }
  virtual void ScriptPrompt(std::u16string_view, std::u16string_view, std::u16string_view, WindowTextReply* reply) {
    reply->OnTextAnswered(nullptr);
  }
  virtual void OnScaleChanged(int32_t /*percent*/) {}
  // The offline question; the reply hears 1 (yes) or 2 later or at once.
  virtual Status AskOffline(std::u16string_view, WindowQuestionReply* reply) {
    reply->OnQuestionAnswered(1);
    return STATUS_OK;
  }
  // True when the host took a URL the core does not load.
  virtual bool OfferForeignUrl(std::u16string_view) { return true; }
  virtual int32_t OnRefresh(std::u16string_view) { return 1; }
  // A user name the server was not given before, and a repeated post: a
  // window without its own listener never approves either.
  virtual void AskUserName(std::u16string_view, std::u16string_view, std::u16string_view,
                           Own<UrlQuestion> question) {
    if (question) question->Answer(2);
  }
  virtual void AskRedirect(std::u16string_view, std::u16string_view, Own<UrlQuestion> question) {
    if (question) question->Answer(2);
  }
  // An insecure form is not sent without the user's word.
  virtual void AskInsecureForm(std::u16string_view, WindowQuestionReply* reply) {
    reply->OnQuestionAnswered(2);
  }
  virtual void OnUrlFailure(std::u16string_view) {}
  virtual void OnLoadErrorShown() {}
  // A plug-in's request to load a URL into the window.
  virtual int32_t OnPluginUrlRequest() { return 1; }
};

// Position 4.
class WindowContextMenuListener : public DruvListener {
 public:
  virtual void ShowMenu(int32_t, int32_t, uint32_t, const uni_char*, const uni_char*, const uni_char*) {}
  virtual void WithdrawMenu() {}
};

// Position 7.
class WindowStateListener : public DruvListener {
 public:
  // Methods 1 to 7: one state value each.
  virtual void OnStateValue(int32_t /*method*/, int32_t /*value*/) {}
  virtual void OnStateReset() {}
  virtual int32_t OnOutOfMemory() { return 0; }
  virtual int32_t OnMemoryLow() { return 0; }
};

// Position 8: certificates and the security password are refused.
class WindowSecurityDialogListener : public DruvListener {
 public:
  virtual void AskCertificate(WindowQuestionReply* reply) { reply->OnQuestionAnswered(2); }
  virtual void AskSecurityPassword(WindowTextReply* reply) { reply->OnTextAnswered(nullptr); }
};

// Position 9: no file is chosen.
class WindowFileChooserListener : public DruvListener {
 public:
  virtual bool IsIdle() { return true; }
  virtual void ChooseFile(std::u16string_view, bool /*multiple*/, WindowTextReply* reply) {
    reply->OnTextAnswered(nullptr);
  }
  virtual void Forget() {}
};

// Position 10.
class WindowHostTextListener : public DruvListener {
 public:
  // The host's text for the query; empty when it gives none.
  virtual Status QueryText(std::u16string_view, UniString* out) { return out->Set(u""); }
  virtual void TextPair(std::u16string_view, std::u16string_view) {}
};
