// The embedding's side of the URL layer's questions (UI listener methods
// 45 to 47): each becomes one host message, its texts in UTF-8. A question
// goes out as a dialog request (code 31, kinds 10 and 11) whose answer the
// host gives once through the request; the notice goes out as code 61.
#pragma once

#include <string>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/url/auth/url_questions.h"

class MessageRouter;

inline constexpr int HOST_CODE_DIALOG = 31;
inline constexpr int HOST_CODE_URL_FAILURE = 61;
inline constexpr int HOST_DIALOG_USER_NAME = 10;
inline constexpr int HOST_DIALOG_REDIRECT = 11;
inline constexpr int HOST_BUTTONS_OK_CANCEL = 3;
inline constexpr int HOST_BUTTONS_NAMED_OK_CANCEL = 131;
inline constexpr int HOST_BUTTON_YES = 1;

// A dialog request waiting for the host's button. The first answer goes to
// the URL layer's question (button 1 yes, any other no); later ones are
// ignored.
class HostDialogAnswer {
 public:
  explicit HostDialogAnswer(Own<UrlQuestion> question) noexcept : question_(std::move(question)) {}
  void Answer(int button);

 private:
  Own<UrlQuestion> question_;
};

struct HostDialogRequest {
  int kind = 0;
  std::string message;  // w3
  std::string further;  // w5
  int buttons = 0;      // w7
};

// The host callback as far as these messages need it; the window is the
// router of the window's document.
class EmbeddingHost {
 public:
  virtual ~EmbeddingHost() = default;
  virtual void Dialog(MessageRouter* window, const HostDialogRequest& request, Own<HostDialogAnswer> answer) = 0;
  virtual void UrlFailure(MessageRouter* window, std::string_view url) = 0;
};

class EmbeddingUrlQuestions final : public UrlQuestionListener {
 public:
  explicit EmbeddingUrlQuestions(EmbeddingHost* host) noexcept : host_(host) {}
  void AskUserName(MessageRouter* window, std::u16string_view url, std::u16string_view server,
                   std::u16string_view user, Own<UrlQuestion> question) override;
  void AskRedirect(MessageRouter* window, std::u16string_view from, std::u16string_view to,
                   Own<UrlQuestion> question) override;
  void NotifyLoadFailure(MessageRouter* window, std::u16string_view url) override;

 private:
  void Ask(MessageRouter* window, int kind, std::u16string_view first, std::u16string_view joint, std::u16string_view second,
           std::u16string_view further, int buttons, Own<UrlQuestion> question);

  EmbeddingHost* host_;
};
