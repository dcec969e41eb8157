// DruvUiListener: a window's questions and notices for the user as host
// messages: dialog requests (31) answered later through the pending
// requests, foreign URLs (21), failed loads (61, 62) and insecure forms
// (26). DruvUrlQuestions passes the URL layer's questions to the UI
// listener of the window they are about, refusing them for any other.
//
// Threads: the core thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "embed/druv_listener.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/listeners/druv_pending_requests.h"
#include "embed/window_control/window_listeners.h"

class EmbeddedWindowControl;
class MessageRouter;

// One dialog request of code 31; the owner's requests are cancelled with it.
struct DruvDialogRequest {
  int32_t kind = 0;
  std::u16string_view message;
  std::u16string_view default_text;
  std::u16string_view further;
  bool oom_texts = false;
  // Kind 9: the request allows more than one file.
  bool multiple = false;
};

// Sends the request with an id from the current instance's table; without
// one (or without memory for the entry) the answer hears button 2 at once.
void SendDialogRequest(const DruvHostSender& sender, void* window, const void* owner,
                       const DruvDialogRequest& request, Own<DruvPendingAnswer> answer);

class DruvUiListener final : public WindowUiListener {
 public:
  static constexpr int32_t CODE_RESIZE = 2;
  static constexpr int32_t CODE_TITLE = 12;
  static constexpr int32_t CODE_DOCUMENT_SIZE = 13;
  static constexpr int32_t CODE_ICON = 14;
  static constexpr int32_t CODE_FORM = 15;
  static constexpr int32_t CODE_SECURITY = 16;
  static constexpr int32_t CODE_HIGHLIGHT = 17;
  static constexpr int32_t CODE_STATUS = 18;
  static constexpr int32_t CODE_OWN_STATUS = 19;
  static constexpr int32_t CODE_MAIL_LINK = 20;
  static constexpr int32_t CODE_DOWNLOAD = 22;
  static constexpr int32_t CODE_DOCUMENT_READ = 48;
  static constexpr int32_t CODE_REPAINTED = 53;
  static constexpr int32_t CODE_INSECURE_FORM = 26;
  static constexpr int32_t CODE_FOREIGN_URL = 21;
  static constexpr int32_t CODE_URL_FAILURE = 61;
  static constexpr int32_t CODE_ERROR_SHOWN = 62;

  DruvUiListener(DruvInstance* instance, void* window, EmbeddedWindowControl* control) noexcept
      : sender_(instance), window_(window), control_(control) {}

  void OnTitleChanged(std::u16string_view title) override { SendText(CODE_TITLE, title); }
  void OnResizeRequest(int32_t width, int32_t height) override { SendSize(CODE_RESIZE, width, height); }
  void OnDocumentSize(int32_t width, int32_t height) override { SendSize(CODE_DOCUMENT_SIZE, width, height); }
  void OnIconChanged(bool has_icon) override;
  void OnFormSubmitted() override { sender_.Send(window_, CODE_FORM, nullptr); }
  // Levels 0 to 4 as they are, any other as 5.
  void OnSecurityStateChanged(int32_t level, int32_t flag) override;
  void OnHighlightMoved(std::u16string_view first, std::u16string_view second, uint8_t value) override {
    SendPair(CODE_HIGHLIGHT, first, second, value);
  }
  void OnHighlightGone() override { sender_.Send(window_, CODE_HIGHLIGHT, nullptr); }
  void OnStatusText(std::u16string_view text, std::u16string_view title, uint8_t value) override {
    SendPair(CODE_STATUS, text, title, value);
  }
  void OnStatusTextCleared() override { sender_.Send(window_, CODE_STATUS, nullptr); }
  void OnOwnStatusText(std::u16string_view text) override { SendText(CODE_OWN_STATUS, text); }
  // The address goes as it is: decoding it first would let escaped
  // separators add recipients or header fields.
  void OnMailLink(std::u16string_view url) override { SendText(CODE_MAIL_LINK, url); }
  void OnDownloadDecision(std::u16string_view url, std::u16string_view name, const char* mime_type, int64_t length,
                          bool has_handler) override;
  void OnDocumentRead(std::u16string_view url) override { SendText(CODE_DOCUMENT_READ, url); }
  void OnViewRepainted() override { sender_.Send(nullptr, CODE_REPAINTED, nullptr); }
  void ScriptAlert(std::u16string_view text, std::u16string_view further, WindowQuestionReply* reply) override;
  void ScriptConfirm(std::u16string_view text, std::u16string_view further, WindowQuestionReply* reply) override;
  void ScriptPrompt(std::u16string_view text, std::u16string_view default_text, std::u16string_view further,
                    WindowTextReply* reply) override;
  Status AskOffline(std::u16string_view text, WindowQuestionReply* reply) override;
  bool OfferForeignUrl(std::u16string_view url) override;
  void AskUserName(std::u16string_view url, std::u16string_view server, std::u16string_view user,
                   Own<UrlQuestion> question) override;
  void AskRedirect(std::u16string_view from, std::u16string_view to, Own<UrlQuestion> question) override;
  void AskInsecureForm(std::u16string_view text, WindowQuestionReply* reply) override;
  void OnUrlFailure(std::u16string_view url) override;
  void OnLoadErrorShown() override;

 private:
  void SendText(int32_t code, std::u16string_view text);
  void SendSize(int32_t code, int32_t width, int32_t height);
  void SendPair(int32_t code, std::u16string_view first, std::u16string_view second, uint8_t value);
  void AskScript(int32_t kind, std::u16string_view text, std::u16string_view further, WindowQuestionReply* reply);
  DruvHostSender sender_;
  void* window_;
  EmbeddedWindowControl* control_;
};

class DruvUrlQuestions final : public DruvListener, public UrlQuestionListener {
 public:
  explicit DruvUrlQuestions(DruvInstance* instance) noexcept : instance_(instance) {}
  ~DruvUrlQuestions() override;
  // Becomes the URL layer's listener.
  void Install();

  void AskUserName(MessageRouter* window, std::u16string_view url, std::u16string_view server,
                   std::u16string_view user, Own<UrlQuestion> question) override;
  void AskRedirect(MessageRouter* window, std::u16string_view from, std::u16string_view to,
                   Own<UrlQuestion> question) override;
  void NotifyLoadFailure(MessageRouter* window, std::u16string_view url) override;

 private:
  WindowUiListener* ListenerOf(MessageRouter* router) const;

  DruvInstance* instance_;
};
