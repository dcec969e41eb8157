#include "embed/dialogs/dialog_page_manager.h"

#include <string_view>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_window.h"
#include "embed/calls/druv_call_router.h"
#include "embed/druv_embedding_module.h"
#include "embed/druv_host_message.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"
#include "embed/listeners/druv_dialog_kinds.h"
#include "embed/listeners/druv_host_sender.h"

namespace {

DialogPageScripts* g_scripts = nullptr;

constexpr int32_t CUSTOM_BUTTONS = 3;

// Whether the document's URL is the page's own: a file: URL ending in the
// page's file and token.
bool IsPagesUrl(std::u16string_view url, const DialogPage& page) {
  const std::u16string_view own(page.PageUrl().CStr(),
                                static_cast<size_t>(page.PageUrl().Length()));
  if (url == own) return true;
  if (url.substr(0, 5) != u"file:") return false;
  const size_t slash = own.rfind(u'/');
  if (slash == std::u16string_view::npos) return false;
  const std::u16string_view tail = own.substr(slash);
  return url.size() > tail.size() && url.substr(url.size() - tail.size()) == tail;
}

bool TokenIs(const DialogValue& value, const DialogPage& page) {
  return value.kind == DialogValue::TEXT && value.text == page.Token();
}

void FocusOwner(DruvWindow* owner) {
  if (DruvWindowControl* control = owner ? owner->Control() : nullptr) control->FocusDocumentView();
}

}  // namespace

void DruvSetDialogPageScripts(DialogPageScripts* scripts) { g_scripts = scripts; }
DialogPageScripts* DruvDialogPageScripts() { return g_scripts; }

DialogPageManager* DialogPageManager::Current() {
  return DruvEmbeddingModule::Get().dialog_page_manager.get();
}

DialogPageManager::~DialogPageManager() {
  CloseAll(nullptr);
  if (registered_ && g_scripts) g_scripts->UnregisterFunction(FUNCTION_NAME);
}

Status DialogPageManager::Init() {
  if (!g_scripts || registered_) return STATUS_OK;
  RETURN_IF_ERROR(g_scripts->RegisterFunction(FUNCTION_NAME, FUNCTION_SIGNATURE));
  registered_ = true;
  return STATUS_OK;
}

int32_t DialogPageManager::Open(DruvInstance* instance, DruvWindow* owner, Own<DialogPage> page,
                                bool fill_owner, bool announce, int32_t x, int32_t y) {
  // Without the script side no page could ever answer.
  if (!g_scripts || !registered_ || !instance || !owner || FindByOwner(owner)) return -1;
  if (!page) return -2;
  const int32_t opened = page->Open(owner, x, y);
  if (opened != 0) return opened;
  if (fill_owner) {
    PixelRect rect{};
    owner->GetRect(&rect);
    page->PageWindow()->SetRect(PixelRect{0, 0, rect.width, rect.height});
  }
  DialogPage* raw = page.release();
  raw->AppendTo(&pages_);
  if (announce) {
    DruvHostMessage message;
    static_cast<void>(DruvHostSender(instance).Send(raw->PageWindow(), CODE_PAGE_OPENED, &message));
  }
  return 0;
}

int32_t DialogPageManager::OpenDialog(DruvInstance* instance, DruvWindow* owner, int32_t code,
                                      const DruvHostMessage& request) {
  if (code != HOST_CODE_DIALOG && code != DialogPage::CODE_INSECURE_FORM) return -1;
  Own<DialogRequest> copy = MakeOwn<DialogRequest>();
  if (!copy) return -2;
  const Status copied = code == HOST_CODE_DIALOG
                            ? copy->CopyFrom(request)
                            : InsecureFormPage::CopyRequest(request, copy.get());
  if (copied.IsError()) return copied == STATUS_NO_MEMORY ? -2 : -1;
  Own<DialogPage> page;
  if (code == HOST_CODE_DIALOG) {
    page = MakeOwn<DialogPage>(instance, std::move(copy));
  } else {
    page = MakeOwn<InsecureFormPage>(instance, std::move(copy));
  }
  return Open(instance, owner, std::move(page), false, true);
}

int32_t DialogPageManager::OpenCustomDialog(DruvInstance* instance, DruvWindow* owner,
                                            const DruvCustomDialog& request) {
  if (!request.page_name) return -1;
  Own<DialogRequest> copy = MakeOwn<DialogRequest>();
  if (!copy) return -2;
  copy->code = DialogPage::CODE_CUSTOM;
  copy->kind = DialogPage::CUSTOM_KIND;
  copy->buttons = CUSTOM_BUTTONS;
  copy->answer = request.answer;
  copy->context = request.context;
  if (copy->page_name.Set(request.page_name).IsError() ||
      copy->title.Set("Gears Dialog").IsError() ||
      copy->message.Set(request.message ? request.message : "").IsError()) {
    return -2;
  }
  return Open(instance, owner, MakeOwn<DialogPage>(instance, std::move(copy)), true, true);
}

int32_t DialogPageManager::OpenAuthDialog(DruvInstance* instance, DruvWindow* owner,
                                          const DruvHostMessage& request) {
  Own<AuthDialogPage> page = MakeOwn<AuthDialogPage>(instance);
  if (!page) return -2;
  const Status copied = page->CopyFrom(request);
  if (copied.IsError()) return copied == STATUS_NO_MEMORY ? -2 : -1;
  return Open(instance, owner, std::move(page), false, false);
}

int32_t DialogPageManager::OpenPopupMenu(DruvInstance* instance, DruvWindow* owner,
                                         const DruvMenuRequest& request) {
  Own<DialogRequest> copy = MakeOwn<DialogRequest>();
  if (!copy) return -2;
  copy->code = DialogPage::CODE_CONTEXT_MENU;
  return Open(instance, owner, MakeOwn<PopupMenuPage>(instance, std::move(copy), request), false,
              false, request.x, request.y);
}

int32_t DialogPageManager::OpenKeyboard(DruvInstance* instance, DruvWindow* owner) {
  Own<DialogRequest> request = MakeOwn<DialogRequest>();
  if (!request) return -2;
  request->code = KeyboardPage::CODE_NATIVE_EDIT;
  return Open(instance, owner, MakeOwn<KeyboardPage>(instance, std::move(request)), false, false);
}

int32_t DialogPageManager::HandleScriptCall(const DialogScriptCall& call) {
  if (call.count < 3 || !call.arguments) return 0;
  const DialogValue* arguments = call.arguments;
  if (arguments[0].kind != DialogValue::OBJECT) return BAD_THIS;
  for (ListItem* item = pages_.First(); item; item = item->Next()) {
    auto* page = static_cast<DialogPage*>(item);
    // Only the page's own window, of the dialog type, showing its own URL
    // with its token is heard.
    BrowserWindow* browser = DruvBrowserWindowOf(page->PageWindow());
    if (!browser || browser != call.window || !TokenIs(arguments[1], *page) ||
        !IsPagesUrl(call.document_url, *page)) {
      continue;
    }
    if (browser->GetType() != DialogPage::PAGE_WINDOW_TYPE) return 0;
    const DialogValue& what = arguments[2];
    if (what.kind == DialogValue::FUNCTION) {
      static_cast<void>(page->Fill(call.environment, what.object));
    } else if (what.kind == DialogValue::TEXT || what.kind == DialogValue::NUMBER) {
      page->Result(arguments + 2, call.count - 2);
      if (page->Answered()) Remove(page, true);
    }
    return 0;
  }
  return 0;
}

bool DialogPageManager::AnswerFromHost(DruvWindow* window, const DialogValue* values,
                                       int32_t count) {
  DialogPage* page = window ? FindByOwner(window) : nullptr;
  if (!page && window) page = FindByPageWindow(window);
  if (!page) return false;
  page->Result(values, count);
  if (page->Answered()) Remove(page, false);
  return true;
}

void DialogPageManager::Remove(DialogPage* page, bool window_runs) {
  page->Unlink();
  DruvWindow* owner = page->Owner();
  if (window_runs) {
    // The page window's own script is running: it goes before the next
    // slice, once nothing of it runs.
    DruvWindow* window = page->ReleasePageWindow();
    DruvInstance* instance = DruvInstance::Get();
    if (window && instance && instance->HasWindow(window)) {
      if (PortWindow* port_window = window->GetPortWindow()) port_window->Hide(0);
      static_cast<void>(instance->CloseWindowLater(window->Control()));
    }
  }
  delete page;  // the list owned it
  FocusOwner(owner);
}

void DialogPageManager::CloseAll(DruvWindow* owner) {
  ListItem* item = pages_.First();
  while (item) {
    auto* page = static_cast<DialogPage*>(item);
    item = item->Next();
    if (owner && page->Owner() != owner) continue;
    page->Closed();
    Remove(page, false);
  }
}

void DialogPageManager::CloseForWindow(DruvWindow* page_window) {
  DialogPage* page = FindByPageWindow(page_window);
  if (!page) return;
  page->ReleasePageWindow();
  Remove(page, false);
}

DialogPage* DialogPageManager::FindByOwner(DruvWindow* owner) const {
  for (ListItem* item = pages_.First(); item; item = item->Next()) {
    if (static_cast<DialogPage*>(item)->Owner() == owner) return static_cast<DialogPage*>(item);
  }
  return nullptr;
}

DialogPage* DialogPageManager::FindByPageWindow(DruvWindow* page_window) const {
  for (ListItem* item = pages_.First(); item; item = item->Next()) {
    auto* page = static_cast<DialogPage*>(item);
    if (page_window && page->PageWindow() == page_window) return page;
  }
  return nullptr;
}

void DialogPageManager::SyncToRequest(int32_t code) {
  for (ListItem* item = pages_.First(); item; item = item->Next()) {
    auto* page = static_cast<DialogPage*>(item);
    DruvWindow* window = page->PageWindow();
    if (!window) continue;
    if (code != 0 && page->RequestCode() != code) {
      if (PortWindow* port_window = window->GetPortWindow()) port_window->Hide(0);
      continue;
    }
    window->Show();
    if (DruvWindowControl* control = window->Control()) control->FocusDocumentView();
  }
}
