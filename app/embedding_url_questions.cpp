/*
 * Turns the URL layer's questions and its load-failure notice into calls on the host, converting
 * their UTF-16 texts to UTF-8 on the way. The two question methods differ only in kind, joining
 * text and buttons and meet in Ask, which puts the question into a HostDialogAnswer that the host
 * receives with the request. The host's button travels back through that object to the question,
 * once.
 */
#include "app/embedding_url_questions.h"

#include "core/base/strings/byte_string.h"

namespace {

// A text that cannot be converted goes out as the empty text.
std::string Utf8(std::u16string_view text) {
  ByteString narrow;
  if (narrow.SetUtf8(text.data(), static_cast<int>(text.size())).IsError() || !narrow.CStr()) return {};
  return std::string(narrow.CStr(), static_cast<size_t>(narrow.Length()));
}

}  // namespace

void HostDialogAnswer::Answer(int button) {
  if (!question_) return;
  // The question takes 1 as yes and 2 as no: button 1 gives 1, while 0, 3 or any other button
  // gives 2.
  question_->Answer(button == HOST_BUTTON_YES ? 1 : 2);
  // Dropping the question makes a later call return at the check above.
  question_.reset();
}

void EmbeddingUrlQuestions::Ask(MessageRouter* window, int kind, std::u16string_view first, std::u16string_view joint,
                                std::u16string_view second, std::u16string_view further, int buttons,
                                Own<UrlQuestion> question) {
  Own<HostDialogAnswer> answer = MakeOwn<HostDialogAnswer>(std::move(question));
  // Without memory for the request nobody is asked: the load waits no more.
  if (!answer) {
    if (question) question->Answer(2);
    return;
  }
  HostDialogRequest request;
  request.kind = kind;
  // A redirect from a to b reads "a -> b", a login for u at server s of URL a reads "a @ s" with u
  // in further.
  request.message = Utf8(first) + Utf8(joint) + Utf8(second);
  request.further = Utf8(further);
  request.buttons = buttons;
  host_->Dialog(window, request, std::move(answer));
}

void EmbeddingUrlQuestions::AskUserName(MessageRouter* window, std::u16string_view url, std::u16string_view server,
                                        std::u16string_view user, Own<UrlQuestion> question) {
  Ask(window, HOST_DIALOG_USER_NAME, url, u" @ ", server, user, HOST_BUTTONS_OK_CANCEL, std::move(question));
}

void EmbeddingUrlQuestions::AskRedirect(MessageRouter* window, std::u16string_view from, std::u16string_view to,
                                        Own<UrlQuestion> question) {
  Ask(window, HOST_DIALOG_REDIRECT, from, u" -> ", to, u"", HOST_BUTTONS_NAMED_OK_CANCEL, std::move(question));
}

void EmbeddingUrlQuestions::NotifyLoadFailure(MessageRouter* window, std::u16string_view url) {
  host_->UrlFailure(window, Utf8(url));
}
