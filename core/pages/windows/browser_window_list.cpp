#include "core/pages/windows/browser_window_list.h"

#include <algorithm>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/display/sheets/builtin_sheets_module.h"
#include "core/display/view/document_view.h"
#include "core/graphics/images/image_module.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/page_document.h"
#include "core/pages/memory/cached_document_list.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/reflow/blink_tick.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/window_control.h"
#include "core/pages/windows/window_progress_hook.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"

WindowOpenPermission::~WindowOpenPermission() = default;

namespace {

constexpr int32_t PREF_UI_IGNORE_TARGET = 10;
constexpr int32_t PREF_UI_SHOW_IMAGES = 19;
constexpr int32_t PREF_DISPLAY_LEFT_HANDED = 200;
constexpr int32_t PREF_DISPLAY_RTL_FLIPS = 205;

bool IgnoresTarget(BrowserWindow* window) {
  const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI);
  if (!ui) return false;
  UniString host;
  if (window) (void)window->GetCurrentUrl().CopyUniStringAttribute(URL_USTR_HOST, &host);
  return ui->GetInt(PREF_UI_IGNORE_TARGET, host.IsEmpty() ? nullptr : host.CStr()) != 0;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] + 32) : a[i];
    char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? char16_t(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

BrowserWindowList::BrowserWindowList() = default;

BrowserWindowList::~BrowserWindowList() {
  CloseAllWindows();
  // Whatever the host left is ours to delete.
  while (BrowserWindow* window = First()) DeleteWindow(window);
  Unregister();
  while (blink_users_ > 0) EndBlink();
}

BrowserWindowList* BrowserWindowList::Current() noexcept {
  if (!Core::Exists()) return nullptr;
  auto* module = dynamic_cast<BrowserWindowListModule*>(g_core.Module(BrowserWindowListModule::SLOT));
  return module ? module->List() : nullptr;
}

Status BrowserWindowList::Register() {
  if (registered_) return STATUS_OK;
  // Marked first, so what a failure part way leaves listed is taken back.
  registered_ = true;
  const Status status = [this]() -> Status {
    for (int32_t group : {PREF_GROUP_UI, PREF_GROUP_DISPLAY}) {
      if (PrefGroup* prefs = CurrentPrefGroup(group)) RETURN_IF_ERROR(prefs->AddListener(this));
    }
    if (Core::Exists() && g_core.MainRouter()) {
      static constexpr MessageId ids[] = {MSG_WINDOW_OPEN, MSG_WINDOW_CLOSE};
      RETURN_IF_ERROR(g_core.MainRouter()->SubscribeMany(this, 0, ids, 2));
    }
    return STATUS_OK;
  }();
  if (status != STATUS_OK) Unregister();
  return status;
}

void BrowserWindowList::Unregister() {
  if (!registered_) return;
  registered_ = false;
  for (int32_t group : {PREF_GROUP_UI, PREF_GROUP_DISPLAY}) {
    if (PrefGroup* prefs = CurrentPrefGroup(group)) prefs->RemoveListener(this);
  }
  if (Core::Exists() && g_core.MainRouter()) g_core.MainRouter()->UnsubscribeListener(this);
}

void BrowserWindowList::HandleMessage(MessageId id, MessageParam, MessageParam second) {
  if (id == MSG_WINDOW_CLOSE) {
    if (BrowserWindow* window = FindById(static_cast<int32_t>(second))) (void)window->Close();
  } else if (id == MSG_WINDOW_OPEN) {
    Own<OpenRecord> record(reinterpret_cast<OpenRecord*>(second));
    if (record) OpenRecordedWindow(record.get());
  }
}

void BrowserWindowList::OpenRecordedWindow(OpenRecord* record) {
  BrowserWindow* opener = FindById(record->opener_id);
  BrowserWindow* window = OpenNewWindow(opener, 0, 0, -1, -1, true, record->source_frame >= 0 ? 1 : -1);
  if (!window) return;
  if (opener) {
    window->SetDocumentMode(opener->GetDocumentMode());
    window->SetZoom(opener->GetZoom());
    window->SetTextScale(opener->GetTextScale());
    window->SetImageMode(opener->GetImageMode());
    if (!window->GetOpener()) window->SetOpener(opener, record->source_frame, false);
  }
  Status status = STATUS_OK;
  if (!record->name.IsEmpty()) status = window->SetName(record->name.CStr());
  if (status.IsOk() && window->GetNavigationManager()) {
    OpenUrlOptions options;
    options.origin = record->referrer;
    window->GetNavigationManager()->MarkWindowOrigin();
    status = window->GetNavigationManager()->OpenUrl(record->url, record->referrer, options);
  }
  if (!status.IsOk()) (void)RecordErrorCondition(status);
}

void BrowserWindowList::PrefIntChanged(int32_t group_id, int32_t index, int32_t value) {
  if (group_id == PREF_GROUP_UI && index == PREF_UI_SHOW_IMAGES) SetImageModeAll(value);
  if (group_id == PREF_GROUP_DISPLAY && (index == PREF_DISPLAY_LEFT_HANDED || index == PREF_DISPLAY_RTL_FLIPS)) {
    for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next())) {
      if (PageDocument* page = w->GetNavigationManager() ? w->GetNavigationManager()->CurrentPage() : nullptr)
        (void)page->Reflow(true, false, false);
    }
  }
}

BrowserWindow* BrowserWindowList::CreateWindow(void* platform_window, WindowControl* control, int32_t width,
                                               int32_t height) {
  Own<BrowserWindow> window = MakeOwn<BrowserWindow>(last_id_ + 1, platform_window, control);
  if (!window) return nullptr;
  if (!RecoveryFrame::Run([&] { window->Construct(); }).IsOk()) return nullptr;
  ++last_id_;
  if (DocumentView* view = window->GetDocumentView()) view->SetViewSize(width, height);
  BrowserWindow* raw = window.release();
  raw->AppendTo(&windows_);
  return raw;
}

void BrowserWindowList::DeleteWindow(BrowserWindow* window) {
  if (window) {
    for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next())) {
      if (w != window && w->GetOpener() == window) w->ClearOpener();
    }
    if (menu_link_window_ == window) menu_link_window_ = nullptr;
    window->Unlink();
    // Windows of the list are made by CreateWindow and deleted only here.
    delete window;
  }
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) budget->Enforce();
}

BrowserWindow* BrowserWindowList::First() const { return static_cast<BrowserWindow*>(windows_.First()); }

int32_t BrowserWindowList::Count() const {
  int32_t n = 0;
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next())) ++n;
  return n;
}

BrowserWindow* BrowserWindowList::FindById(int32_t id) const {
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next()))
    if (w->GetId() == id) return w;
  return nullptr;
}

BrowserWindow* BrowserWindowList::FindByControl(const WindowControl* control) const {
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next()))
    if (control && w->GetWindowControl() == control) return w;
  return nullptr;
}

void BrowserWindowList::MoveWindow(BrowserWindow* window, BrowserWindow* before) {
  window->Unlink();
  if (before && before->IsLinked())
    window->InsertBefore(before);
  else
    window->AppendTo(&windows_);
}

BrowserWindow* BrowserWindowList::OpenNewWindow(BrowserWindow* opener, int32_t width, int32_t height,
                                                int32_t scroll_bars, int32_t second_option, bool flag,
                                                int32_t open_mode) {
  UniString pending;
  if (!pending_url_.IsEmpty() && !pending.SetFrom8(pending_url_.CStr()).IsOk()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return nullptr;
  }
  // The text belonged to the one open that set it; a later window must not
  // carry it to the host.
  pending_url_.Free();
  if (!host_) return nullptr;
  Own<WindowControl> control = host_->MakeWindowControl();
  if (!control) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return nullptr;
  }
  WindowControl* raw = control.get();
  WindowHost::NewWindowRequest request;
  request.opener = opener ? opener->GetWindowControl() : nullptr;
  request.pending_url = std::u16string_view(pending.CStr());
  request.width = width;
  request.height = height;
  request.scroll_bars = scroll_bars;
  request.second_option = second_option;
  request.flag = flag;
  request.background = open_mode != 0 && open_mode != -1;
  int32_t answer = host_->OpenNewWindow(&control, request);
  BrowserWindow* window = answer >= 0 ? FindByControl(raw) : nullptr;
  if (!window) {
    if (answer == STATUS_NO_MEMORY.Value()) (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return nullptr;
  }
  return window;
}

BrowserWindow* BrowserWindowList::FindOrCreateWindowByName(BrowserWindow* source, std::u16string_view name,
                                                           int32_t* frame_id, bool create) {
  if (name.empty()) {
    *frame_id = -1;
    if (!source && create) return OpenNewWindow(nullptr, 0, 0, -1, -1, true, -1);
    return source;
  }
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next())) {
    if (std::u16string_view(w->GetName().CStr()) == name) return w;
  }
  if (source && IgnoresTarget(source) && source->GetType() != 12) return source;
  if (!create) return nullptr;
  *frame_id = -1;
  BrowserWindow* window = OpenNewWindow(nullptr, 0, 0, -1, -1, true, -1);
  if (!window) return nullptr;
  if (!window->SetName(name).IsOk()) {
    (void)RecordErrorCondition(STATUS_NO_MEMORY);
    return window;
  }
  window->SetOpener(source, -1, false);
  return window;
}

BrowserWindow* BrowserWindowList::OpenUrlInNewWindow(std::u16string_view text) {
  BrowserWindow* window = OpenNewWindow(nullptr, 0, 0, -1, -1, true, -1);
  UrlModule* urls = UrlModule::Current();
  if (!window || !urls || !urls->Facade()) return window;
  UrlHandle url;
  if (!urls->Facade()->MakeTypedUrl(&url, text).IsOk()) return nullptr;
  OpenUrlOptions options;
  options.trusted = true;
  options.user_requested = true;
  window->GetNavigationManager()->MarkWindowOrigin();
  if (!window->GetNavigationManager()->OpenUrl(url, UrlHandle(), options).IsOk()) return nullptr;
  return window;
}

int32_t BrowserWindowList::CheckPopup(const UrlHandle& url, const UrlHandle& referrer,
                                      std::u16string_view target, BaseDocument* source, bool popup) {
  return permission_ ? permission_->CheckOpen(url, referrer, target, source, popup) : 1;
}

Status BrowserWindowList::OpenUrlFromDocument(const UrlHandle& url, BrowserWindow* source,
                                              BaseDocument* document, const OpenRequest& request) {
  UrlHandle referrer = document ? document->GetUrl() : UrlHandle();
  const bool script = url.Type() == URL_TYPE_JAVASCRIPT;
  if (script && ((source && IsMenuWindowType(source->GetType())) ||
                 referrer.GetIntAttribute(URL_INT_STORAGE_KIND) == 1))
    return STATUS_OK;
  BrowserWindow* target = nullptr;
  int32_t frame_id = request.frame_id;
  bool opens_in_place = url.Type() == URL_TYPE_MAILTO;
  if (!request.new_window || opens_in_place) {
    std::u16string_view name = request.target;
    if (name.empty() || opens_in_place || EqualsIgnoringCase(name, u"_self") ||
        EqualsIgnoringCase(name, u"_parent") || EqualsIgnoringCase(name, u"_top")) {
      target = source;
      if (EqualsIgnoringCase(name, u"_top")) frame_id = -1;
    } else if (EqualsIgnoringCase(name, u"_blank")) {
      if (IgnoresTarget(source)) {
        target = source;
      } else if (!request.deferred) {
        int32_t answer = CheckPopup(url, referrer, name, document, request.popup);
        if (answer == 0 || answer < 0) return answer < 0 ? Status(answer) : STATUS_OK;
        target = OpenNewWindow(nullptr, 0, 0, -1, -1, true, request.background ? 1 : -1);
        if (target) target->SetOpener(source, -1, false);
        frame_id = -1;
      }
    } else {
      // A frame of the source window's page by that name comes first.
      PageDocument* top = !request.names_window && source && source->GetNavigationManager()
                              ? source->GetNavigationManager()->CurrentPage()
                              : nullptr;
      if (top) {
        UniString frame_name;
        RETURN_IF_ERROR(frame_name.Set(name.data(), static_cast<int>(name.size())));
        const int32_t id = top->FindFrameByName(frame_name.CStr());
        if (id >= 0) {
          target = source;
          frame_id = id;
        }
      }
      if (!target) target = FindOrCreateWindowByName(source, name, &frame_id, false);
      if (!target && !request.deferred) {
        if (source && source->GetType() == 0) {
          int32_t answer = CheckPopup(url, referrer, name, document, request.popup);
          if (answer == 0 || answer < 0) return answer < 0 ? Status(answer) : STATUS_OK;
        }
        target = FindOrCreateWindowByName(source, name, &frame_id, true);
      }
    }
  } else {
    if (request.user_action || request.popup) {
      int32_t answer = CheckPopup(url, referrer, request.target, document, request.popup);
      if (answer == 0 || answer < 0) return answer < 0 ? Status(answer) : STATUS_OK;
    }
    if (!request.deferred) {
      target = OpenNewWindow(nullptr, 0, 0, -1, -1, true, request.background ? 1 : -1);
      if (target) target->SetOpener(source, -1, false);
      else target = source;
      frame_id = -1;
    }
  }
  if (target && !IsMenuWindowType(target->GetType())) {
    NavigationManager* manager = target->GetFrameNavigationManager(frame_id);
    if (!manager) manager = target->GetNavigationManager();
    if (!manager) return STATUS_OK;
    OpenUrlOptions options;
    options.from_user_action = request.user_action;
    options.origin = referrer;
    if (request.deferred) return manager->SetPendingOpen(url, referrer, false, request.user_action);
    return manager->OpenUrl(url, referrer, options);
  }
  if (!target && request.deferred) {
    Own<OpenRecord> record = MakeOwn<OpenRecord>();
    if (!record) return STATUS_NO_MEMORY;
    record->url = url;
    record->referrer = referrer;
    RETURN_IF_ERROR(record->name.Set(request.target.data(), static_cast<int>(request.target.size())));
    record->background = request.background;
    record->load_flags = request.load_flags;
    record->opener_id = source ? source->GetId() : 0;
    record->source_frame = request.frame_id;
    record->further = request.further;
    if (!Core::Exists() || !g_core.MainRouter()) return STATUS_OK;
    if (g_core.MainRouter()->Post(MSG_WINDOW_OPEN, 0, reinterpret_cast<MessageParam>(record.get())))
      (void)record.release();
  }
  return STATUS_OK;
}

Status BrowserWindowList::SetPendingUrl(const char* text) {
  if (!text) {
    pending_url_.Free();
    return STATUS_OK;
  }
  return pending_url_.Set(text);
}

const uni_char* BrowserWindowList::GetStatusText(int32_t* value) const {
  if (value) *value = status_value_;
  return status_text_[0] ? status_text_ : nullptr;
}

Status BrowserWindowList::SetStatusText(const uni_char* text, int32_t kind, int32_t value) {
  const uni_char* given = text ? text : u"";
  std::u16string_view now(status_text_);
  std::u16string_view wanted(given);
  if (wanted.size() > STATUS_TEXT_CAPACITY) wanted = wanted.substr(0, STATUS_TEXT_CAPACITY);
  if (now == wanted) return STATUS_OK;
  status_value_ = value;
  status_kind_ = kind;
  std::copy(wanted.begin(), wanted.end(), status_text_);
  status_text_[wanted.size()] = 0;
  ++status_changes_;
  return STATUS_OK;
}

void BrowserWindowList::NotifyUrlChanged(const UrlHandle& url, BrowserWindow* skip) {
  if (url.IsEmpty()) return;
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next()))
    if (w != skip) w->RestyleLinksTo(url);
}

void BrowserWindowList::CloseAllWindows() {
  if (!host_) return;
  for (BrowserWindow* w = First(); w;) {
    BrowserWindow* next = static_cast<BrowserWindow*>(w->Next());
    host_->CloseWindow(w->GetWindowControl());
    w = next;
  }
}

void BrowserWindowList::LimitHistory(int32_t count) {
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next())) w->TrimHistory(count);
}

void BrowserWindowList::SetImageModeAll(int32_t mode) {
  for (BrowserWindow* w = First(); w; w = static_cast<BrowserWindow*>(w->Next())) w->SetImageMode(mode);
}

void BrowserWindowList::BeginBlink() {
  if (blink_users_++ == 0) BlinkTick::Get().AddUser();
}

void BrowserWindowList::EndBlink() {
  if (blink_users_ == 0) return;
  if (--blink_users_ == 0) BlinkTick::Get().RemoveUser();
}

BrowserWindowListModule::BrowserWindowListModule() noexcept = default;
BrowserWindowListModule::~BrowserWindowListModule() = default;

void BrowserWindowListModule::Init(const CoreStartupInfo&) {
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  if (keeps_cached_ && budget) {
    cached_ = MakeOwn<CachedDocumentList>(budget);
    if (!cached_) RaiseNoMemory();
    cached_->SetScriptService(scripts_);
    if (auto* images = dynamic_cast<ImageModule*>(g_core.Module(MODULE_SLOT_IMAGES)))
      cached_->SetImageManager(images->Manager());
    budget->SetCachedDocumentPolicy(cached_.get());
  }
  list_ = MakeOwn<BrowserWindowList>();
  if (!list_) RaiseNoMemory();
  RaiseIfError(list_->Register());
  // Loaders' progress reaches the windows from here on; a hook of another
  // owner (a test's) is left in place.
  if (!GetUrlWindowHook()) {
    progress_hook_ = MakeOwn<WindowProgressHook>(list_.get());
    if (!progress_hook_) RaiseNoMemory();
    SetUrlWindowHook(progress_hook_.get());
  }
  if (sheets_) {
    auto* folders = static_cast<FolderPrefGroup*>(CurrentPrefGroup(PREF_GROUP_FOLDERS));
    if (folders) RaiseIfError(sheets_->Start(folders, list_.get()));
  }
}

void BrowserWindowListModule::Destroy() {
  if (progress_hook_ && GetUrlWindowHook() == progress_hook_.get()) SetUrlWindowHook(nullptr);
  progress_hook_.reset();
  list_.reset();
  if (sheets_) sheets_->Stop();
  if (!cached_) return;
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  if (budget && budget->Policy() == cached_.get()) budget->SetCachedDocumentPolicy(nullptr);
  cached_.reset();
}

void BrowserWindowList::RestyleAllDocuments() {
  for (auto* item = windows_.First(); item; item = item->Next()) {
    NavigationManager* manager = static_cast<BrowserWindow*>(item)->GetNavigationManager();
    PageDocument* page = manager ? manager->CurrentPage() : nullptr;
    if (page && page->GetRootElement()) page->PostReflowMessage(true, true);
  }
}
