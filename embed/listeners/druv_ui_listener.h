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
  static constexpr int32_t CODE_INSECURE_FORM = 26;
  static constexpr int32_t CODE_FOREIGN_URL = 21;
  static constexpr int32_t CODE_URL_FAILURE = 61;
  static constexpr int32_t CODE_ERROR_SHOWN = 62;

  DruvUiListener(DruvInstance* instance, void* window, EmbeddedWindowControl* control) noexcept
      : sender_(instance), window_(window), control_(control) {}

  Status AskOffline(std::u16string_view text, WindowQuestionReply* reply) override;
  bool OfferForeignUrl(std::u16string_view url) override;
  void AskUserName(std::u16string_view url, std::u16string_view server, std::u16string_view user,
                   Own<UrlQuestion> question) override;
  void AskRedirect(std::u16string_view from, std::u16string_view to, Own<UrlQuestion> question) override;
  void AskInsecureForm(std::u16string_view text, WindowQuestionReply* reply) override;
  void OnUrlFailure(std::u16string_view url) override;
  void OnLoadErrorShown() override;

 private:
  // The window's URL as its name, for the further text of a request.
  Status WindowUrlName(UniString* name) const;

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
