#include "embed/lists/druv_kiva_listener.h"

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/strings/utf_convert.h"
#include "core/pages/windows/browser_window.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_document_services.h"
#include "embed/druv_host_message.h"

namespace {

DruvKivaStore* g_store = nullptr;

std::u16string_view View(const uni_char* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// A UTF-8 copy for the host of a text that must not be empty.
int32_t CopyOut(std::u16string_view text, char** out) {
  if (text.empty()) return -1;
  UniString wide;
  if (wide.Set(text.data(), static_cast<int32_t>(text.size())).IsError()) return -2;
  char* copy = Utf16ToUtf8Dup(wide.CStr());
  if (!copy || !*copy) {
    CoreFree(copy);
    return -2;
  }
  *out = copy;
  return 0;
}

}  // namespace

void DruvSetKivaStore(DruvKivaStore* store) { g_store = store; }

DruvKivaStore* DruvKivaStoreService() { return g_store; }

DruvKivaListener::DruvKivaListener(DruvInstance* instance) noexcept
    : sender_(instance), store_(g_store) {
  if (!store_) return;
  while (store_->PageUrl(pages_)) ++pages_;
  while (store_->LoginUrl(logins_)) ++logins_;
  store_->SetEvents(this);
}

DruvKivaListener::~DruvKivaListener() {
  if (!store_) return;
  if (save_) store_->AnswerSave(save_, ANSWER_DROP);
  if (choice_) store_->CancelChoice(choice_);
  store_->SetEvents(nullptr);
}

void DruvKivaListener::LoginRemoved() {
  if (logins_ > 0) --logins_;
}

void DruvKivaListener::PageRemoved() {
  if (pages_ > 0) --pages_;
}

int32_t DruvKivaListener::AskSave(DruvKivaSaveRequest* request) {
  if (!request || !store_) return -2;
  // Copied before anything changes, so a copy that fails leaves the
  // request with the store.
  HostText site(View(store_->SaveRequestSite(request)));
  if (site.Failed()) return -2;
  if (save_) store_->AnswerSave(save_, ANSWER_DROP);
  save_ = request;
  DruvHostMessage message;
  message.words[0] = site.Word();
  if (sender_.Send(nullptr, CODE_ASK_SAVE, &message) == HOST_DECLINED && save_ == request) {
    save_ = nullptr;
    store_->AnswerSave(request, ANSWER_DROP);
  }
  return 0;
}

int32_t DruvKivaListener::ChooseLogin(DruvKivaChoice* choice) {
  if (!choice || !store_) return -2;
  const int32_t count = store_->ChoiceCount(choice);
  if (count < 0) return -2;
  Own<Own<HostText>[]> names = MakeOwnArray<Own<HostText>>(static_cast<size_t>(count) + 1);
  Own<const char*[]> words = MakeOwnArray<const char*>(static_cast<size_t>(count) + 1);
  if (!names || !words) return -2;
  for (int32_t i = 0; i < count; ++i) {
    names[i] = MakeOwn<HostText>(View(store_->ChoiceUser(choice, i)));
    if (!names[i] || names[i]->Failed()) return -2;
    words[i] = names[i]->CStr();
  }
  if (choice_ && choice_ != choice) store_->CancelChoice(choice_);
  choice_ = choice;
  DruvHostMessage message;
  message.words[0] = count;
  message.words[1] = reinterpret_cast<intptr_t>(words.get());
  static_cast<void>(sender_.Send(nullptr, CODE_CHOOSE_LOGIN, &message));
  return 0;
}

void DruvKivaListener::AnswerSave(int32_t answer) {
  DruvKivaSaveRequest* request = save_;
  if (!request) return;
  save_ = nullptr;
  store_->AnswerSave(request, answer);
}

bool DruvKivaListener::ChoiceIndexOk(int32_t index) {
  return index >= 0 && index < store_->ChoiceCount(choice_);
}

int32_t DruvKivaListener::ChooseLogin(int32_t index) {
  if (!choice_) return -1;
  if (!ChoiceIndexOk(index)) return -4;
  DruvKivaChoice* choice = choice_;
  choice_ = nullptr;
  store_->UseChoiceLogin(choice, index);
  return 0;
}

int32_t DruvKivaListener::CancelChoice() {
  if (!choice_) return -1;
  DruvKivaChoice* choice = choice_;
  choice_ = nullptr;
  store_->CancelChoice(choice);
  return 0;
}

int32_t DruvKivaListener::DeleteChoiceLogin(int32_t index) {
  if (!choice_) return -1;
  if (!ChoiceIndexOk(index)) return -4;
  store_->DeleteChoiceLogin(choice_, index);
  return 0;
}

int32_t DruvKivaListener::FillForm(DruvWindow* window) {
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  BaseDocument* document = browser ? browser->GetCurrentDocument() : nullptr;
  if (!document || !store_) return -1;
  const Status status = store_->FillForms(document);
  return status.IsError() ? status.Value() : 0;
}

int32_t DruvKivaListener::AnnounceForm(DruvWindow* window) {
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser || !browser->GetNavigationManager()) return -1;
  if (!DruvHasPendingForm(browser)) return 0;
  DruvHostMessage message;
  static_cast<void>(sender_.Send(window, CODE_FORM_STORED, &message));
  return 1;
}

std::u16string_view DruvKivaListener::SiteOf(std::u16string_view url) {
  const size_t scheme_end = url.find(u"://");
  if (scheme_end != std::u16string_view::npos) url.remove_prefix(scheme_end + 3);
  return url.substr(0, url.find(u'/'));
}

int32_t DruvKivaListener::GetItemSite(int32_t index, char** out) {
  if (!out || !store_ || index < 0 || index >= pages_ + logins_) return -1;
  *out = nullptr;
  const uni_char* url = index < pages_ ? store_->PageUrl(index) : store_->LoginUrl(index - pages_);
  return CopyOut(SiteOf(View(url)), out);
}

int32_t DruvKivaListener::GetItemUser(int32_t index, char** out) {
  if (!out || !store_ || index < 0 || index >= pages_ + logins_) return -1;
  *out = nullptr;
  const uni_char* user =
      index < pages_ ? store_->PageFirstValue(index) : store_->LoginUser(index - pages_);
  return CopyOut(View(user), out);
}

int32_t DruvKivaListener::DeleteItem(int32_t index) {
  if (!store_ || index < 0 || index >= pages_ + logins_) return -1;
  if (index < pages_) return store_->DeletePage(index).IsError() ? -2 : 0;
  const int32_t login = index - pages_;
  UniString url;
  UniString user;
  if (url.Set(store_->LoginUrl(login)).IsError() || user.Set(store_->LoginUser(login)).IsError())
    return -2;
  return store_->DeleteLogin(url.CStr(), user.CStr()).IsError() ? -2 : 0;
}
