/*
 * Turns the core's window questions into host messages and routes the answers back to the core's
 * reply objects. Password and file questions hand a TextAnswer to SendDialogRequest, while a
 * certificate question builds its own message and stays in the instance's pending table until the
 * host answers or the question is withdrawn. Texts are passed as raw words, so whatever owns them
 * must outlive the host's use of them. The TLS part walks the instance's windows to find which
 * security listener a question belongs to.
 */
#include "embed/listeners/druv_window_dialogs.h"

#include "core/base/containers/ptr_vector.h"
#include "core/base/language/language_module.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/security/cert/cert_dialog.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_pending_requests.h"
#include "embed/listeners/druv_ui_listener.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

// Null stays the word 0, so the host can tell an absent text from an empty one. Otherwise the word
// points into the copy in the holder, which has to live until the message was sent.
intptr_t TextWord(const uni_char* text, Own<HostText>* holder) {
  if (!text) return 0;
  *holder = MakeOwn<HostText>(std::u16string_view(text));
  // Without memory for the copy the text goes as the empty one.
  return *holder ? (*holder)->Word() : reinterpret_cast<intptr_t>("");
}

// A null control, as the instance-wide TLS listener has, leaves the name empty and still counts as
// success, so its questions go out without an address.
Status WindowUrlName(EmbeddedWindowControl* control, UniString* name) {
  return control ? control->GetUrlName(name) : STATUS_OK;
}

// Borrows the string's buffer: the view is good only while the string lives unchanged.
std::u16string_view View(const UniString& text) {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

// Carries the host's answer to a text reply. Each call of Answer makes one call of the reply, with
// null standing for a refusal, an absent text or a failed conversion. Dropping the object
// unanswered does not call the reply, so code that gives up early has to do that itself.
class TextAnswer final : public DruvPendingAnswer {
 public:
  TextAnswer(int32_t kind, WindowTextReply* reply, DruvFileChooserListener* chooser) noexcept
      : kind_(kind), reply_(reply), chooser_(chooser) {}
  void Answer(int32_t button, const char* text) override {
    // The chooser is freed before the reply runs, so a reply that asks for another file at once is
    // not refused as a second request.
    if (chooser_) chooser_->Answered();
    UniString converted;
    if (DecideDialog(kind_, button, text) == DIALOG_REFUSED || !text || converted.SetFromUtf8(text).IsError()) {
      reply_->OnTextAnswered(nullptr);
      return;
    }
    // The text belongs to a local string, so the pointer is valid only during this call.
    reply_->OnTextAnswered(converted.CStr());
  }

 private:
  int32_t kind_;
  WindowTextReply* reply_;
  DruvFileChooserListener* chooser_;
};

}  // namespace

void DruvContextMenuListener::ShowMenu(int32_t x, int32_t y, uint32_t flags, const uni_char* link,
                                       const uni_char* image, const uni_char* selection) {
  // These hold the copies the words point at and are released on return, so the texts are good for
  // the host only while Send runs.
  Own<HostText> texts[3];
  DruvHostMessage message;
  message.words[0] = x;
  message.words[1] = y;
  // A document without flags sends 0x8000 and not 0, so the word is nonzero for every menu.
  message.words[2] = flags ? flags : NO_FLAGS;
  message.words[3] = TextWord(link, &texts[0]);
  message.words[4] = TextWord(image, &texts[1]);
  message.words[5] = TextWord(selection, &texts[2]);
  sender_.Send(window_, CODE_CONTEXT_MENU, &message);
}

void DruvSecurityDialogListener::AskSecurityPassword(WindowTextReply* reply) {
  UniString name;
  Own<DruvPendingAnswer> answer = MakeOwn<TextAnswer>(DIALOG_SECURITY_PASSWORD, reply, nullptr);
  // Nothing is sent if the answer object or the address cannot be made. The reply then hears null
  // at once, so the asker is not left waiting.
  if (!answer || WindowUrlName(control_, &name).IsError()) {
    reply->OnTextAnswered(nullptr);
    return;
  }
  DruvDialogRequest request;
  request.kind = DIALOG_SECURITY_PASSWORD;
  request.further = View(name);
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}

void DruvFileChooserListener::ChooseFile(std::u16string_view initial, bool multiple, WindowTextReply* reply) {
  UniString name;
  Own<DruvPendingAnswer> answer;
  // While a file request waits no answer is made, and the test below refuses the new one without
  // touching the flag of the first.
  if (!pending_) answer = MakeOwn<TextAnswer>(DIALOG_FILE, reply, this);
  if (!answer || WindowUrlName(control_, &name).IsError()) {
    reply->OnTextAnswered(nullptr);
    return;
  }
  // Has to be set before sending: without an instance or memory the answer is heard inside
  // SendDialogRequest and clears the flag. Set afterwards, it would stay on with no request
  // waiting, and later choices would be refused.
  pending_ = true;
  DruvDialogRequest request;
  request.kind = DIALOG_FILE;
  request.message = initial.empty() ? std::u16string_view(u".") : initial;
  request.further = View(name);
  request.oom_texts = true;
  request.multiple = multiple;
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}

namespace {

// The kind 7 request: the message and every text it points at live here,
// held by the pending table, until the host answers or the question goes.
class CertificateQuestionRequest final : public DruvPendingAnswer {
 public:
  explicit CertificateQuestionRequest(CertDialog* question) noexcept : question_(question) {}

  // False when a text cannot be converted or memory runs out.
  bool Build(const UniString& url_name) {
    // A language file without the text sends the empty one.
    UniString text;
    // Only lack of memory stops the build; any other failure goes on with the text as it is.
    if (GetLanguageString(DruvSecurityDialogListener::STRING_CERTIFICATE_QUESTION, &text) == STATUS_NO_MEMORY) {
      return false;
    }
    if (!Keep(View(text), &message.words[3]) || !Keep(View(url_name), &message.words[5])) return false;
    const int count = question_->ItemCount();
    if (count < 0) return false;
    // One block holds all records. With 3 certificates it has 3 * 8 + 1 = 25 words, and the record
    // of item 2 starts at word 16 with its texts in words 17 to 22. The extra word keeps the block
    // from being of size zero when the list is empty.
    records_ = MakeOwnArray<intptr_t>(static_cast<size_t>(count) * DruvSecurityDialogListener::RECORD_WORDS + 1);
    if (!records_) return false;
    for (int i = 0; i < count; ++i) {
      CertDialogItem* item = question_->FindItem(i);
      if (!item) return false;
      intptr_t* record = &records_[static_cast<size_t>(i) * DruvSecurityDialogListener::RECORD_WORDS];
      record[0] = item->Index();
      const UniString* texts[] = {&item->Name(),    &item->Subject(), &item->Issuer(),
                                  &item->ValidFrom(), &item->ValidTo(), &item->Information()};
      // The order of the texts is part of the message's layout: name, subject, issuer, valid from,
      // valid to, information, in words 1 to 6 of the record.
      for (int t = 0; t < 6; ++t) {
        if (!Keep(View(*texts[t]), &record[1 + t])) return false;
      }
    }
    const int remarks = question_->WarningCount();
    remarks_ = MakeOwnArray<intptr_t>(static_cast<size_t>(remarks > 0 ? remarks : 0) + 1);
    if (!remarks_) return false;
    for (int i = 0; i < remarks; ++i) {
      const UniString* line = question_->WarningLine(i);
      if (!line || !Keep(View(*line), &remarks_[i])) return false;
    }
    // The remaining words are filled once every text and both arrays exist. Word 8, the request's
    // id, is left to AskSecurityQuestion, as the id is known only after the request is in the
    // table.
    message.words[1] = DIALOG_CERTIFICATE;
    message.words[7] = BUTTONS_OK_CANCEL;
    message.words[9] = reinterpret_cast<intptr_t>(&DruvAnswerRequest);
    message.words[12] = count;
    message.words[13] = reinterpret_cast<intptr_t>(records_.get());
    message.words[14] = remarks;
    message.words[15] = reinterpret_cast<intptr_t>(remarks_.get());
    return true;
  }

  // Accepting and installing both answer true and differ in the choice bits; any other decision
  // declines.
  void Answer(int32_t button, const char* text) override {
    switch (DecideDialog(DIALOG_CERTIFICATE, button, text)) {
      case DIALOG_ACCEPTED:
        question_->Answer(true, CertDialog::CHOICE_OK | CertDialog::CHOICE_ACCEPT);
        break;
      case DIALOG_ACCEPTED_AND_INSTALLED:
        // A connection's question offers no root to install: the button
        // keeps the answer for the site instead.
        if (question_->from_connection && (question_->Choices() & CertDialog::CHOICE_REMEMBER)) {
          question_->Answer(true, CertDialog::CHOICE_ACCEPT | CertDialog::CHOICE_REMEMBER);
          break;
        }
        question_->Answer(true, CertDialog::CHOICE_OK | CertDialog::CHOICE_ITEM_ACTION);
        break;
      default:
        question_->Answer(false, CertDialog::CHOICE_DECLINE);
        break;
    }
  }

  // Public so that AskSecurityQuestion can add the id and send it. It lives in the request because
  // the host may read it until it answers.
  DruvHostMessage message;

 private:
  // Copies the text, stores its address in the word and keeps the copy with the request. The
  // vector holds pointers, so its growth does not move the copies and earlier words stay valid.
  // After false the word may point at a released copy, so the caller has to abandon the build.
  bool Keep(std::u16string_view text, intptr_t* word) {
    Own<HostText> copy = MakeOwn<HostText>(text);
    if (!copy || copy->Failed()) return false;
    *word = copy->Word();
    return texts_.Add(std::move(copy)).IsOk();
  }

  CertDialog* question_;
  OwningPtrVector<HostText> texts_;
  Own<intptr_t[]> records_;
  Own<intptr_t[]> remarks_;
};

}  // namespace

DruvSecurityDialogListener::~DruvSecurityDialogListener() = default;

// Returning false means that the question was neither stored nor sent, and the caller has to
// refuse it. True means the answer comes, or already came, through the request.
bool DruvSecurityDialogListener::AskSecurityQuestion(CertDialog& question, uint32_t) {
  DruvInstance* instance = sender_.Instance();
  UniString name;
  Own<CertificateQuestionRequest> request = MakeOwn<CertificateQuestionRequest>(&question);
  if (!instance || !request || WindowUrlName(control_, &name).IsError() || !request->Build(name)) return false;
  // Taken before the move below, which leaves the local owner empty; the request itself stays
  // where it is on the heap.
  DruvHostMessage* message = &request->message;
  // The question itself owns the request in the table: its withdrawal finds it.
  const uintptr_t id = instance->PendingRequests().Add(&question, std::move(request));
  if (id == 0) return true;  // answered as refused already
  message->words[8] = static_cast<intptr_t>(id);
  sender_.Send(window_, HOST_CODE_DIALOG, message);
  return true;
}

// Loops until the table has no request of this question left, so none can reach the question's
// pointer later.
void DruvSecurityDialogListener::WithdrawSecurityQuestion(CertDialog& question) {
  DruvInstance* instance = sender_.Instance();
  if (!instance) return;
  while (uintptr_t id = instance->PendingRequests().IdOfOwner(&question)) instance->PendingRequests().Remove(id);
}

// Unregisters only itself: if another object was installed since, that one stays in place.
DruvTlsQuestions::~DruvTlsQuestions() {
  if (CurrentTlsQuestionWindows() == this) SetTlsQuestionWindows(nullptr);
}

void DruvTlsQuestions::Install() { SetTlsQuestionWindows(this); }

// Compares the router with those of each embedded window. Null means no instance, no router, no
// match, or a matching window whose security listener is of another type.
TlsQuestionListener* DruvTlsQuestions::WindowListener(MessageRouter* window) {
  if (!window || !instance_) return nullptr;
  for (ListItem* item = instance_->Windows()->First(); item; item = item->Next()) {
    // Windows without a control, or with one of another type, give null here and are passed over.
    auto* control = dynamic_cast<EmbeddedWindowControl*>(static_cast<DruvWindow*>(item)->Control());
    BrowserWindow* browser = control ? control->GetWindow() : nullptr;
    // A page's loads report to the window's navigation, not the window.
    NavigationManager* navigation = browser ? browser->GetNavigationManager() : nullptr;
    if (browser && (browser->GetMessageRouter() == window ||
                    (navigation && navigation->GetMessageRouter() == window))) {
      return dynamic_cast<DruvSecurityDialogListener*>(control->SecurityDialogListener());
    }
  }
  return nullptr;
}
