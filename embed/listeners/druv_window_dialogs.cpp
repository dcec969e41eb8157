#include "embed/listeners/druv_window_dialogs.h"

#include "core/pages/windows/browser_window.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_ui_listener.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

intptr_t TextWord(const uni_char* text, Own<HostText>* holder) {
  if (!text) return 0;
  *holder = MakeOwn<HostText>(std::u16string_view(text));
  // Without memory for the copy the text goes as the empty one.
  return *holder ? (*holder)->Word() : reinterpret_cast<intptr_t>("");
}

Status WindowUrlName(EmbeddedWindowControl* control, UniString* name) {
  return control ? control->GetUrlName(name) : STATUS_OK;
}

std::u16string_view View(const UniString& text) {
  return std::u16string_view(text.CStr(), static_cast<size_t>(text.Length()));
}

class TextAnswer final : public DruvPendingAnswer {
 public:
  TextAnswer(int32_t kind, WindowTextReply* reply, DruvFileChooserListener* chooser) noexcept
      : kind_(kind), reply_(reply), chooser_(chooser) {}
  void Answer(int32_t button, const char* text) override {
    if (chooser_) chooser_->Answered();
    UniString converted;
    if (DecideDialog(kind_, button, text) == DIALOG_REFUSED || !text || converted.SetFromUtf8(text).IsError()) {
      reply_->OnTextAnswered(nullptr);
      return;
    }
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
  Own<HostText> texts[3];
  DruvHostMessage message;
  message.words[0] = x;
  message.words[1] = y;
  message.words[2] = flags ? flags : NO_FLAGS;
  message.words[3] = TextWord(link, &texts[0]);
  message.words[4] = TextWord(image, &texts[1]);
  message.words[5] = TextWord(selection, &texts[2]);
  sender_.Send(window_, CODE_CONTEXT_MENU, &message);
}

void DruvSecurityDialogListener::AskSecurityPassword(WindowTextReply* reply) {
  UniString name;
  Own<DruvPendingAnswer> answer = MakeOwn<TextAnswer>(DIALOG_SECURITY_PASSWORD, reply, nullptr);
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
  if (!pending_) answer = MakeOwn<TextAnswer>(DIALOG_FILE, reply, this);
  if (!answer || WindowUrlName(control_, &name).IsError()) {
    reply->OnTextAnswered(nullptr);
    return;
  }
  pending_ = true;
  DruvDialogRequest request;
  request.kind = DIALOG_FILE;
  request.message = initial.empty() ? std::u16string_view(u".") : initial;
  request.further = View(name);
  request.oom_texts = true;
  request.multiple = multiple;
  SendDialogRequest(sender_, window_, control_, request, std::move(answer));
}
