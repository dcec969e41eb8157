/*
 * Sends a window's user interface events to the host and carries the host's decisions back to
 * whoever asked. A question is wrapped in a DruvPendingAnswer, put into the instance's table and
 * sent with its id; the later answer finds the wrapper by that id and is translated for the asker.
 * Plain notices are sent and forgotten. Questions from the URL layer arrive with a message router,
 * and DruvUrlQuestions finds the window it belongs to before passing them on. Where no request can
 * be made, the asker is in general told the refusal value directly, so that it does not wait.
 */
#include "embed/listeners/druv_ui_listener.h"

#include "core/pages/windows/browser_window.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

// Borrows the text's buffer; the view is good only while the text lives unchanged.
std::u16string_view View(const UniString& text) {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

// first + joint + second, or nothing when memory runs out.
Status Join(std::u16string_view first, const uni_char* joint, std::u16string_view second, UniString* out) {
  RETURN_IF_ERROR(out->Set(first.data(), static_cast<int>(first.size())));
  RETURN_IF_ERROR(out->Append(joint));
  return out->Append(second.data(), static_cast<int>(second.size()));
}

// Owns its question, which is destroyed together with the answer. The host's button is reduced to
// two values: 2 when DecideDialog reports a refusal, 1 for every other decision.
class UrlQuestionAnswer final : public DruvPendingAnswer {
 public:
  UrlQuestionAnswer(int32_t kind, Own<UrlQuestion> question) noexcept
      : kind_(kind), question_(std::move(question)) {}
  void Answer(int32_t button, const char* text) override {
    question_->Answer(DecideDialog(kind_, button, text) == DIALOG_REFUSED ? 2 : 1);
  }

 private:
  int32_t kind_;
  Own<UrlQuestion> question_;
};

// Translates buttons as UrlQuestionAnswer does but only borrows the reply, which must stay alive
// until the request is answered. Cancelling by owner therefore has to happen before the reply goes
// away.
class ReplyAnswer final : public DruvPendingAnswer {
 public:
  ReplyAnswer(int32_t kind, WindowQuestionReply* reply) noexcept : kind_(kind), reply_(reply) {}
  void Answer(int32_t button, const char* text) override {
    reply_->OnQuestionAnswered(DecideDialog(kind_, button, text) == DIALOG_REFUSED ? 2 : 1);
  }

 private:
  int32_t kind_;
  WindowQuestionReply* reply_;
};

class PromptAnswer final : public DruvPendingAnswer {
 public:
  explicit PromptAnswer(WindowTextReply* reply) noexcept : reply_(reply) {}
  void Answer(int32_t button, const char* text) override {
    UniString converted;
    // OK without a text is converted as the empty text. Another button, or a conversion that
    // fails, reports null, which is how the asker learns that nothing was entered.
    if (button != HOST_BUTTON_OK || converted.SetFromUtf8(text ? text : "").IsError()) {
      reply_->OnTextAnswered(nullptr);
      return;
    }
    // The pointer belongs to the local string, so the receiver must copy what it wants to keep.
    reply_->OnTextAnswered(converted.CStr());
  }

 private:
  WindowTextReply* reply_;
};

}  // namespace

// Takes over the answer and makes sure it is either told at once or left in the table. The owner
// is the key by which CancelOwner later finds the request, while window only addresses the
// message; the listener below passes its control as the owner.
void SendDialogRequest(const DruvHostSender& sender, void* window, const void* owner,
                       const DruvDialogRequest& request, Own<DruvPendingAnswer> answer) {
  const DruvDialogKind* kind = FindDialogKind(request.kind);
  DruvInstance* instance = sender.Instance();
  if (!answer) return;
  // With no such dialog kind or no table to wait in, the host cannot be asked, so the answer is
  // cancelled on the spot.
  if (!kind || !instance) {
    answer->Answer(HOST_BUTTON_CANCEL, nullptr);
    return;
  }
  // The request goes into the table before the message is sent, because word 8 needs the id and a
  // host that answers from inside Send must already find it pending.
  const uintptr_t id = instance->PendingRequests().Add(owner, std::move(answer));
  // Add has told the answer button 2 in this case; it was moved away and must not be told again.
  if (id == 0) return;
  // These three stay in scope until Send has returned, since the words below are taken from them.
  HostText message(request.message, request.oom_texts);
  HostText default_text(request.default_text, request.oom_texts);
  HostText further(request.further);
  DruvHostMessage words;
  // Some kinds carry their number in the upper half of word 0 as well: a kind of 3 would be sent
  // there as 0x30000.
  if (kind->kind_in_first_word) words.words[0] = static_cast<intptr_t>(kind->kind) << 16;
  words.words[1] = kind->kind;
  words.words[2] = reinterpret_cast<intptr_t>(kind->title);
  words.words[3] = message.Word();
  if (request.kind == DIALOG_PROMPT) words.words[4] = default_text.Word();
  words.words[5] = further.Word();
  words.words[7] = kind->buttons;
  words.words[8] = static_cast<intptr_t>(id);
  // The host calls this function with word 8 as the context, which leads back to the table entry.
  words.words[9] = reinterpret_cast<intptr_t>(&DruvAnswerRequest);
  if (request.kind == DIALOG_FILE) words.words[16] = request.multiple ? 1 : 0;
  sender.Send(window, HOST_CODE_DIALOG, &words);
}

void DruvUiListener::SendText(int32_t code, std::u16string_view text) {
  HostText copy(text);
  DruvHostMessage message;
  message.words[0] = copy.Word();
  sender_.Send(window_, code, &message);
}

void DruvUiListener::SendSize(int32_t code, int32_t width, int32_t height) {
  DruvHostMessage message;
  message.words[2] = width;
  message.words[3] = height;
  sender_.Send(window_, code, &message);
}

void DruvUiListener::SendPair(int32_t code, std::u16string_view first, std::u16string_view second, uint8_t value) {
  HostText a(first);
  HostText b(second);
  DruvHostMessage message;
  message.words[0] = a.Word();
  message.words[1] = b.Word();
  message.words[2] = value;
  sender_.Send(window_, code, &message);
}

void DruvUiListener::OnIconChanged(bool has_icon) {
  DruvHostMessage message;
  message.words[0] = has_icon ? 1 : 0;
  sender_.Send(window_, CODE_ICON, &message);
}

void DruvUiListener::OnSecurityStateChanged(int32_t level, int32_t flag) {
  DruvHostMessage message;
  // Levels 0 to 4 pass unchanged and all others become 5, so both -1 and 7 are sent as 5.
  message.words[0] = level >= 0 && level <= 4 ? level : 5;
  message.words[1] = flag;
  sender_.Send(window_, CODE_SECURITY, &message);
}

// The MIME type is handed over as the caller's own pointer without a copy, with the empty text in
// place of null. As for the length, 3000000000 is sent as 2147483647 and -1 stays -1.
void DruvUiListener::OnDownloadDecision(std::u16string_view url, std::u16string_view name, const char* mime_type,
                                        int64_t length, bool has_handler) {
  HostText a(url);
  HostText b(name);
  DruvHostMessage message;
  message.words[0] = a.Word();
  message.words[1] = b.Word();
  message.words[2] = reinterpret_cast<intptr_t>(mime_type ? mime_type : "");
  // A length of 2^31 or more does not fit the host's word; a negative one
  // keeps its low word.
  message.words[3] = length >= (int64_t{1} << 31) ? 0x7FFFFFFF : static_cast<int32_t>(static_cast<uint32_t>(length));
  // The word is 1 or 2 and never 0, so having no handler is stated explicitly.
  message.words[4] = has_handler ? 1 : 2;
  sender_.Send(window_, CODE_DOWNLOAD, &message);
}

// Shared by alert and confirm, which differ only in the kind. The kind goes into both the answer
// and the request, so that the button is judged by the same dialog the host was shown.
void DruvUiListener::AskScript(int32_t kind, std::u16string_view text, std::u16string_view further,
                               WindowQuestionReply* reply) {
  Own<DruvPendingAnswer> answer = MakeOwn<ReplyAnswer>(kind, reply);
  if (!answer) {
    // Without memory nobody is asked: an alert is acknowledged, a confirm is no.
    reply->OnQuestionAnswered(kind == DIALOG_ALERT ? 1 : 2);
    return;
  }
  DruvDialogRequest request;
  request.kind = kind;
  request.message = text;
  request.further = further;
  request.oom_texts = true;
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}

void DruvUiListener::ScriptAlert(std::u16string_view text, std::u16string_view further, WindowQuestionReply* reply) {
  AskScript(DIALOG_ALERT, text, further, reply);
}

void DruvUiListener::ScriptConfirm(std::u16string_view text, std::u16string_view further,
                                   WindowQuestionReply* reply) {
  AskScript(DIALOG_CONFIRM, text, further, reply);
}

void DruvUiListener::ScriptPrompt(std::u16string_view text, std::u16string_view default_text,
                                  std::u16string_view further, WindowTextReply* reply) {
  // A prompt needs its own answer type because its reply takes a text instead of 1 or 2.
  Own<DruvPendingAnswer> answer = MakeOwn<PromptAnswer>(reply);
  if (!answer) {
    reply->OnTextAnswered(nullptr);
    return;
  }
  DruvDialogRequest request;
  request.kind = DIALOG_PROMPT;
  request.message = text;
  request.default_text = default_text;
  request.further = further;
  request.oom_texts = true;
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}

// On STATUS_NO_MEMORY the reply has not been told and the caller still has to deal with it. After
// STATUS_OK the reply is told through the pending request, possibly before this method returns.
Status DruvUiListener::AskOffline(std::u16string_view text, WindowQuestionReply* reply) {
  Own<DruvPendingAnswer> answer = MakeOwn<ReplyAnswer>(DIALOG_OFFLINE, reply);
  if (!answer) return STATUS_NO_MEMORY;
  DruvDialogRequest request;
  request.kind = DIALOG_OFFLINE;
  request.message = text;
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
  return STATUS_OK;
}

bool DruvUiListener::OfferForeignUrl(std::u16string_view url) {
  HostText text(url);
  DruvHostMessage message;
  message.words[0] = text.Word();
  // True only when Send returns 0; the URL is offered once and no request is left pending.
  return sender_.Send(window_, CODE_FOREIGN_URL, &message) == 0;
}

void DruvUiListener::AskUserName(std::u16string_view url, std::u16string_view server, std::u16string_view user,
                                 Own<UrlQuestion> question) {
  if (!question) return;
  UniString text;
  // Builds the dialog's message, for example a @ b for URL a and server b. The question has not
  // been handed on yet, so a failure can still answer it here.
  if (Join(url, u" @ ", server, &text).IsError()) {
    question->Answer(2);
    return;
  }
  Own<DruvPendingAnswer> answer = MakeOwn<UrlQuestionAnswer>(DIALOG_USER_NAME, std::move(question));
  // Without memory for the request the load is told no and waits no more.
  if (!answer) return;
  DruvDialogRequest request;
  request.kind = DIALOG_USER_NAME;
  // The request only views the local text, which must outlive SendDialogRequest.
  request.message = View(text);
  request.further = user;
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}

void DruvUiListener::AskRedirect(std::u16string_view from, std::u16string_view to, Own<UrlQuestion> question) {
  if (!question) return;
  UniString text;
  UniString name;
  // The window's own URL name is fetched as the further text. Without a control that step counts
  // as successful and the name stays empty.
  if (Join(from, u" -> ", to, &text).IsError() || (control_ ? control_->GetUrlName(&name) : STATUS_OK).IsError()) {
    question->Answer(2);
    return;
  }
  Own<DruvPendingAnswer> answer = MakeOwn<UrlQuestionAnswer>(DIALOG_REDIRECT, std::move(question));
  if (!answer) return;
  DruvDialogRequest request;
  request.kind = DIALOG_REDIRECT;
  request.message = View(text);
  request.further = View(name);
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}

// Uses a message of its own instead of the dialog record: word 0 is the request id and word 1 the
// text, with no answer function beside them. DIALOG_CONFIRM only decides how the returned button
// is read.
void DruvUiListener::AskInsecureForm(std::u16string_view text, WindowQuestionReply* reply) {
  DruvInstance* instance = sender_.Instance();
  Own<DruvPendingAnswer> answer = MakeOwn<ReplyAnswer>(DIALOG_CONFIRM, reply);
  // The answer object is dropped untold here, so the reply hears the refusal just once.
  if (!answer || !instance) {
    reply->OnQuestionAnswered(2);
    return;
  }
  const uintptr_t id = instance->PendingRequests().Add(control_, std::move(answer));
  if (id == 0) return;
  HostText words_text(text);
  DruvHostMessage message;
  message.words[0] = static_cast<intptr_t>(id);
  message.words[1] = words_text.Word();
  sender_.Send(window_, CODE_INSECURE_FORM, &message);
}

void DruvUiListener::OnUrlFailure(std::u16string_view url) {
  HostText text(url);
  DruvHostMessage message;
  message.words[0] = text.Word();
  sender_.Send(window_, CODE_URL_FAILURE, &message);
}

void DruvUiListener::OnLoadErrorShown() { sender_.Send(window_, CODE_ERROR_SHOWN, nullptr); }

DruvUrlQuestions::~DruvUrlQuestions() {
  // Unregisters only itself; a listener installed later stays in place.
  if (GetUrlQuestionListener() == this) SetUrlQuestionListener(nullptr);
}

void DruvUrlQuestions::Install() { SetUrlQuestionListener(this); }

// Matches by the router of each window's browser window, skipping controls of another type and
// those without a window yet. The result can be null, and the callers check for it.
WindowUiListener* DruvUrlQuestions::ListenerOf(MessageRouter* router) const {
  if (!router || !instance_) return nullptr;
  for (ListItem* item = instance_->Windows()->First(); item; item = item->Next()) {
    auto* control = dynamic_cast<EmbeddedWindowControl*>(static_cast<DruvWindow*>(item)->Control());
    if (control && control->GetWindow() && control->GetWindow()->GetMessageRouter() == router) {
      return control->UiListener();
    }
  }
  return nullptr;
}

void DruvUrlQuestions::AskUserName(MessageRouter* window, std::u16string_view url, std::u16string_view server,
                                   std::u16string_view user, Own<UrlQuestion> question) {
  if (WindowUiListener* listener = ListenerOf(window)) {
    listener->AskUserName(url, server, user, std::move(question));
    return;
  }
  // No window of this instance matches, so nobody can be asked and the question is refused instead
  // of left waiting.
  if (question) question->Answer(2);
}

void DruvUrlQuestions::AskRedirect(MessageRouter* window, std::u16string_view from, std::u16string_view to,
                                   Own<UrlQuestion> question) {
  if (WindowUiListener* listener = ListenerOf(window)) {
    listener->AskRedirect(from, to, std::move(question));
    return;
  }
  if (question) question->Answer(2);
}

void DruvUrlQuestions::NotifyLoadFailure(MessageRouter* window, std::u16string_view url) {
  // A failure in a window that is not found is dropped, as there is no one waiting for an answer.
  if (WindowUiListener* listener = ListenerOf(window)) listener->OnUrlFailure(url);
}
