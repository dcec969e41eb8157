// Embedded windows, navigation and their history: the bodies behind their
// rows once the router has made the row's checks. Until a body is built its
// call answers that it is not available.
#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/pages/document/page_document.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/port_window.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_document_services.h"
#include "embed/calls/page_snapshot.h"
#include "embed/druv_call_types.h"
#include "embed/druv_globals.h"
#include "embed/druv_host_message.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/druv_window_control.h"
#include "embed/listeners/druv_host_sender.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

constexpr uint32_t CREATE_WINDOW = 21;
constexpr uint32_t DESTROY_WINDOW = 22;
constexpr uint32_t SET_WINDOW_RECT = 40;
constexpr uint32_t SET_HOST_VIEWPORT = 46;
constexpr uint32_t SHOW_WINDOW = 41;
constexpr uint32_t OPEN_URL = 48;
constexpr uint32_t OPEN_URL_DIRECT = 49;
constexpr uint32_t SET_LAYOUT_MODE = 70;
constexpr uint32_t GET_LAYOUT_MODE = 71;
constexpr uint32_t RESERVED_FIRST = 23;
constexpr uint32_t RESERVED_LAST = 35;
constexpr uint32_t SET_WINDOW_HOST_VIEW = 38;
constexpr uint32_t GET_WINDOW_RECT = 39;
constexpr uint32_t HIDE_WINDOW = 42;
constexpr uint32_t FOCUS_WINDOW = 43;
constexpr uint32_t UNFOCUS_WINDOW = 44;
constexpr uint32_t REPARENT_WINDOW_VIEW = 45;
constexpr uint32_t POST_URL = 47;
constexpr uint32_t OPEN_GENERATED_PAGE = 177;
constexpr uint32_t SHOW_PAGE_INFO = 280;
constexpr uint32_t GET_HISTORY_COUNTS = 50;
constexpr uint32_t GO_FORWARD = 51;
constexpr uint32_t GO_BACK = 52;
constexpr uint32_t GO_HISTORY = 53;
constexpr uint32_t STOP_LOADING = 54;
constexpr uint32_t RELOAD = 55;
constexpr uint32_t RELAYOUT = 56;
constexpr uint32_t GET_HISTORY_ENTRY = 61;
constexpr uint32_t CLEAR_HISTORY = 62;
constexpr uint32_t SAVE_PAGE = 85;
constexpr uint32_t SET_IMAGE_MODE = 72;
constexpr uint32_t GET_IMAGE_MODE = 73;
constexpr uint32_t SET_WINDOW_VALUE = 74;
constexpr uint32_t GET_WINDOW_VALUE = 75;
constexpr uint32_t GET_SUGGESTED_FILE_NAME = 84;
constexpr uint32_t ATTACH_WINDOW_OWNER = 86;
constexpr uint32_t DETACH_WINDOW_OWNER = 87;
constexpr uint32_t CLEAR_WINDOW_FLAG = 97;
constexpr uint32_t SET_WINDOW_FLAG = 98;
constexpr uint32_t STOP_WINDOW_LOADING = 197;
constexpr uint32_t SET_PRIMARY_WINDOW = 262;
constexpr uint32_t SET_WINDOW_STATE = 265;
constexpr uint32_t GET_WINDOW_STATE = 266;
constexpr uint32_t GET_WINDOW_TYPE = 271;
constexpr uint32_t HAS_PENDING_FORM = 278;
constexpr uint32_t TOGGLE_WINDOW_SETTING = 298;
constexpr uint32_t GET_CHILD_VIEW_COUNT = 299;
constexpr uint32_t NOTIFY_VIEWS = 300;

// Host message 45: the window's history was cleared.
constexpr int32_t HISTORY_CLEARED = 45;
// The window types that keep their own type when they become the primary
// window, and the type the primary window gets otherwise.
constexpr int32_t PRIMARY_WINDOW_TYPE = 16;
// What 271 answers without a window.
constexpr int32_t NO_WINDOW_TYPE = 20;

// The host's handles are taken only when they name the live instance and
// one of its windows.
DruvInstance* LiveInstance(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  return instance && instance == handle ? instance : nullptr;
}

DruvWindow* LiveWindow(const void* handle) { return DruvLiveWindow(handle); }

// (instance, out window, view)
int32_t CreateWindow(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  DruvWindow* window = instance->CreateWindowForView(call.Pointer<void>(2));
  if (auto* out = call.Pointer<void*>(1)) *out = window;
  return window ? 0 : -1;
}

// (instance, window)
int32_t DestroyWindow(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  return instance->DestroyWindow(call.Pointer<void>(1)) ? 0 : -2;
}

// (window, URL): 0 opened or a null URL, 1 not opened.
int32_t OpenUrl(DruvCall& call, bool direct) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (!direct && window->Control()) window->Control()->PrepareTypedOpen();
  const char* url = call.Pointer<const char>(1);
  if (!url) return 0;
  const int32_t opened = direct ? window->LoadUrlDirect(url) : window->LoadUrl(url);
  return opened != 0 ? 0 : 1;
}

// (window, rectangle): a size below 0 would wrap in the window's clamp.
int32_t SetWindowRect(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  const auto* rect = call.Pointer<const DruvRect>(1);
  if (!rect || rect->width < 0 || rect->height < 0) return -3;
  window->SetRect(PixelRect{rect->x, rect->y, rect->width, rect->height});
  return 0;
}

// (window, pixels, width, height, stride): the host's buffer of 16-bit
// rows. Sizes are 31-bit, a row holds its width and the whole buffer
// stays within 2 GB; a null buffer takes the overlay away.
int32_t SetHostViewport(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  auto* pixels = call.Pointer<uint8_t>(1);
  if (!pixels) {
    window->ReplaceOverlay(nullptr);
    return 0;
  }
  const intptr_t width = call.Int(2);
  const intptr_t height = call.Int(3);
  const intptr_t stride = call.Int(4);
  if (width <= 0 || height <= 0 || stride <= 0 || width > INT32_MAX || height > INT32_MAX ||
      stride > INT32_MAX || int64_t{stride} < 2 * int64_t{width} ||
      int64_t{stride} * int64_t{height} > int64_t{INT32_MAX}) {
    return -3;
  }
  auto* overlay = static_cast<DruvWindowOverlay*>(CoreAlloc(sizeof(DruvWindowOverlay)));
  if (!overlay) return -1;
  *overlay = DruvWindowOverlay{window, pixels, static_cast<int32_t>(width),
                               static_cast<int32_t>(height), static_cast<int32_t>(stride)};
  for (intptr_t row = 0; row < height; ++row) {
    // Rows start on an even byte: the pixels are 16-bit.
    std::memset(pixels + ((row * stride) & ~intptr_t{1}), 0xFF, static_cast<size_t>(2 * width));
  }
  window->ReplaceOverlay(overlay);
  return 0;
}

// (window, flag, UTF-8 path): the current page into the file; with the
// flag set the path is a folder the page's suggested name goes into. 0 when
// the file was written, else 1.
int32_t SavePage(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  BrowserWindow* browser = window ? DruvBrowserWindowOf(window) : nullptr;
  const char* path = call.Pointer<const char>(2);
  if (!browser || !path) return 1;
  uni_char* wide = Utf8ToUtf16Dup(path);
  if (!wide) return 1;
  SaveDocumentOptions options;
  options.name_is_path = call.Int(1) == 0;
  const int32_t saved = browser->SaveDocument(browser->GetCurrentUrl(), wide, options);
  CoreFree(wide);
  return saved == SAVE_DONE ? 0 : 1;
}

int32_t ShowWindow(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  window->Show();
  return 0;
}

int32_t SetLayoutMode(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  const intptr_t mode = call.Int(1);
  if (mode >= 0 && mode <= 6) window->SetLayoutMode(static_cast<int32_t>(mode));
  return 0;
}

constexpr int32_t NO_LAYOUT_MODE = 6;

int32_t GetLayoutMode(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  return window ? window->GetLayoutMode() : NO_LAYOUT_MODE;
}

// (window, value): the value is the browser window's host-view word; the
// platform window's mark follows whether it is set.
int32_t SetWindowHostView(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (PortWindow* port_window = window->GetPortWindow())
    port_window->SetHasHostView(call.args[1] != 0);
  return 0;
}

// (window, out rectangle)
int32_t GetWindowRect(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  PixelRect rect{};
  window->GetRect(&rect);
  if (auto* out = call.Pointer<DruvRect>(1)) {
    out->x = rect.x;
    out->y = rect.y;
    out->width = rect.width;
    out->height = rect.height;
  }
  return 0;
}

int32_t HideWindow(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  window->Hide();
  return 0;
}

// Focus is the platform window's activation; the view repaints either way.
int32_t SetWindowFocus(DruvCall& call, bool focus) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (PortWindow* port_window = window->GetPortWindow()) {
    port_window->Activate(focus ? 1 : 0);
    port_window->InvalidateAll();
  }
  return 0;
}

// (window, parent view): the parent is another embedded window here.
int32_t ReparentWindowView(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  DruvWindow* parent = LiveWindow(call.Pointer<void>(1));
  if (!window || !parent) return -3;
  PortWindow* parent_window = parent->GetPortWindow();
  if (!parent_window || !parent_window->GetView() || parent == window) return 1;
  if (PortWindow* port_window = window->GetPortWindow())
    port_window->SetParent(parent_window, nullptr);
  return 0;
}

// (window, URL, body, content type)
int32_t PostUrl(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  const char* name = call.Pointer<const char>(1);
  if (!name) return 0;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  UrlFacade* urls = UrlModule::Current() ? UrlModule::Current()->Facade() : nullptr;
  if (!browser || !browser->GetNavigationManager() || !urls) return 1;
  uni_char* wide = Utf8ToUtf16Dup(name);
  if (!wide) return 1;
  UrlHandle url;
  Status status = urls->GetUrl(&url, wide);
  CoreFree(wide);
  if (status.IsOk()) status = url.SetIntAttribute(URL_INT_METHOD, 1);
  const char* body = call.Pointer<const char>(2);
  if (status.IsOk()) status = url.SetRequestBody(body ? body : "", true, false);
  const char* type = call.Pointer<const char>(3);
  if (status.IsOk()) status = url.SetStringAttribute(URL_STR_BODY_TYPE, type ? type : "");
  // The URL is its own referrer.
  if (status.IsOk()) status = browser->GetNavigationManager()->OpenUrl(url, url);
  return status.IsOk() ? 0 : 1;
}

PageDocument* ShownPage(BrowserWindow* browser) {
  return browser ? dynamic_cast<PageDocument*>(browser->GetCurrentDocument()) : nullptr;
}

// The copy of the page opened in the target. 1 when it could not be
// opened.
int32_t OpenCopy(const UrlHandle& copy, BrowserWindow* target) {
  if (!target || !target->GetNavigationManager()) return 1;
  OpenUrlOptions options;
  // The copy's data is all there is: it is used as it is.
  options.expiry_rules = false;
  options.trusted = true;
  options.user_requested = true;
  return target->GetNavigationManager()->OpenUrl(copy, UrlHandle(), options).IsOk() ? 0 : 1;
}

// (window): the page copied into a new window of the source's size. The
// copy is written first: a page that cannot be copied (one without its
// tree) gets no new window, so the host is never offered an empty one.
int32_t OpenGeneratedPage(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  BrowserWindow* source = window ? DruvBrowserWindowOf(window) : nullptr;
  PageDocument* page = ShownPage(source);
  BrowserWindowList* list = BrowserWindowList::Current();
  UrlHandle copy;
  if (!page || !list || DruvWritePageSnapshot(page, &copy).IsError()) return 1;
  int32_t width = 0;
  int32_t height = 0;
  if (PortWindow* port_window = window->GetPortWindow()) port_window->GetSize(&width, &height);
  return OpenCopy(copy, list->OpenNewWindow(source, width, height, -1, -1, true, -1));
}

// (window, other window): the window's page copied into the other one.
int32_t ShowPageInfo(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  DruvWindow* other = LiveWindow(call.Pointer<void>(1));
  PageDocument* page = ShownPage(window ? DruvBrowserWindowOf(window) : nullptr);
  BrowserWindow* target = other ? DruvBrowserWindowOf(other) : nullptr;
  UrlHandle copy;
  if (!page || !target || DruvWritePageSnapshot(page, &copy).IsError()) return 1;
  return OpenCopy(copy, target);
}

// (window, out back, out forward)
int32_t GetHistoryCounts(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  const int32_t current = browser ? browser->GetCurrentHistoryPosition() : 0;
  const int32_t back = browser ? std::max(0, current - browser->GetLowestHistoryPosition()) : 0;
  const int32_t forward = browser ? std::max(0, browser->GetHighestHistoryPosition() - current) : 0;
  if (auto* out = call.Pointer<intptr_t>(1)) *out = back;
  if (auto* out = call.Pointer<intptr_t>(2)) *out = forward;
  return 0;
}

// 0 when the window moved, 1 when there was nothing to move to.
int32_t GoOneStep(DruvCall& call, bool forward) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  if (!control) return 1;
  return (forward ? control->GoForward() : control->GoBack()) != 0 ? 0 : 1;
}

// A host's offset within what 32-bit positions can reach, so that adding
// it cannot overflow.
int64_t ClampedOffset(intptr_t offset) {
  return std::clamp<int64_t>(offset, -(int64_t{1} << 32), int64_t{1} << 32);
}

// (window, offset): the target is clamped to the kept positions.
int32_t GoHistory(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser) return 1;
  const int64_t lowest = browser->GetLowestHistoryPosition();
  const int64_t highest = std::max<int64_t>(lowest, browser->GetHighestHistoryPosition());
  const int64_t target = std::clamp<int64_t>(
      static_cast<int64_t>(browser->GetCurrentHistoryPosition()) + ClampedOffset(call.Int(1)),
      lowest, highest);
  browser->SetHistoryPosition(static_cast<int32_t>(target), true);
  return 0;
}

int32_t StopLoading(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (EmbeddedWindowControl* control = DruvEmbeddedControlOf(window))
    static_cast<void>(control->Stop());
  return 0;
}

int32_t Reload(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (EmbeddedWindowControl* control = DruvEmbeddedControlOf(window)) control->Reload();
  return 0;
}

// (window, flag): non-zero reflows the current page soon, zero reformats
// the whole window now.
int32_t Relayout(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser) return 0;
  // The whole window's reformat is the browser window's own; until it
  // offers one, zero changes nothing here.
  if (call.Int(1) == 0) return 0;
  NavigationManager* manager = browser->GetNavigationManager();
  if (PageDocument* page = manager ? manager->CurrentPage() : nullptr)
    page->PostReflowMessage(true, false);
  return 0;
}

HistoryEntry* FindHistoryEntry(NavigationManager* manager, int32_t id) {
  for (HistoryEntry* entry = manager ? manager->FirstEntry() : nullptr; entry;
       entry = entry->NextEntry()) {
    if (entry->GetPosition() == id) return entry;
  }
  return nullptr;
}

// (window, offset, out URL, out title): both texts stay the window's.
int32_t GetHistoryEntry(DruvCall& call) {
  auto* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  char** url_buffer = window->HistoryUrlBuffer();
  char** title_buffer = window->HistoryTitleBuffer();
  CoreFree(*url_buffer);
  CoreFree(*title_buffer);
  *url_buffer = nullptr;
  *title_buffer = nullptr;
  auto* out_url = call.Pointer<const char*>(2);
  auto* out_title = call.Pointer<const char*>(3);
  if (out_url) *out_url = nullptr;
  if (out_title) *out_title = nullptr;

  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser) return -1;
  const int64_t id =
      static_cast<int64_t>(browser->GetCurrentHistoryPosition()) + ClampedOffset(call.Int(1));
  if (id <= 0 || id > INT32_MAX) return -1;
  HistoryEntry* entry = FindHistoryEntry(browser->GetNavigationManager(), static_cast<int32_t>(id));
  if (!entry) return -1;
  UniString url;
  if (entry->GetUrl().CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &url).IsError()) return -1;
  if (!DruvStoreResult(url_buffer, url.CStr())) return -1;
  if (!DruvStoreResult(title_buffer, entry->GetTitle().CStr())) {
    CoreFree(*url_buffer);
    *url_buffer = nullptr;
    return -1;
  }
  if (out_url) *out_url = *url_buffer;
  if (out_title) *out_title = *title_buffer;
  return 0;
}

// (window, out name): 0 with a name, else 1.
int32_t GetSuggestedFileName(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  auto* out = call.Pointer<const char*>(1);
  if (out) *out = nullptr;
  return window->GetSuggestedFileName(out) == 1 ? 0 : 1;
}

int32_t SetWindowOwner(DruvCall& call, bool attach) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (attach) {
    window->AttachOwnerListener();
  } else {
    window->DetachOwnerListener();
  }
  return 0;
}

int32_t HasPendingForm(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  return window && DruvHasPendingForm(DruvBrowserWindowOf(window)) ? 1 : 0;
}

// Keeps only the current entry, then tells the host.
int32_t ClearHistory(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  NavigationManager* manager = browser ? browser->GetNavigationManager() : nullptr;
  if (manager) {
    const int32_t current = browser->GetCurrentHistoryPosition();
    if (HistoryEntry* kept = manager->GetCurrentEntry()) {
      manager->RemoveEntries(INT32_MIN, kept->GetPosition() - 1);
      manager->RemoveEntries(kept->GetPosition() + 1, INT32_MAX);
      browser->SetHistoryBounds(kept->GetPosition(), kept->GetPosition());
    } else {
      manager->ClearHistory();
      browser->SetHistoryBounds(current, current);
    }
  }
  DruvHostMessage message;
  static_cast<void>(DruvHostSender(DruvInstance::Get()).Send(window, HISTORY_CLEARED, &message));
  return 0;
}

// Host modes 1, 2 and 3 are the core's 0, 1 and 2; 0 reads as 3.
int32_t SetImageMode(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  const intptr_t bits = call.Int(1) & 3;
  const int32_t core_mode = bits == 1 ? 0 : bits == 2 ? 1 : 2;
  if (EmbeddedWindowControl* control = DruvEmbeddedControlOf(window))
    control->SetImageMode(core_mode);
  return 0;
}

int32_t GetImageMode(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  EmbeddedWindowControl* control = window ? DruvEmbeddedControlOf(window) : nullptr;
  if (!control || !control->GetWindow()) return 3;
  return control->GetImageMode() + 1;
}

int32_t SetWindowValue(DruvCall& call) {
  if (EmbeddedWindowControl* control = DruvEmbeddedControlOf(LiveWindow(call.Pointer<void>(0)))) {
    control->SetWindowValue(static_cast<int32_t>(call.Int(1)));
  }
  return 0;
}

int32_t GetWindowValue(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return 1;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  return control ? control->GetWindowValue() : 1;
}

// 97 clears and 98 sets the window's layout option.
int32_t SetWindowFlag(DruvCall& call, int32_t value) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  if (EmbeddedWindowControl* control = DruvEmbeddedControlOf(window)) {
    control->SetLayoutOption(value);
  }
  return 0;
}

// The top navigation's own stop: the current URL stays.
int32_t StopWindowLoading(DruvCall& call) {
  BrowserWindow* browser = DruvBrowserWindowOf(LiveWindow(call.Pointer<void>(0)));
  NavigationManager* manager = browser ? browser->GetNavigationManager() : nullptr;
  if (!manager) return 1;
  manager->StopLoading(true, true, 0);
  return 0;
}

int32_t SetPrimaryWindow(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  DruvGlobals* globals = DruvGlobals::Get();
  if (!window || !globals || globals->PrimaryWindow()) return 1;
  if (BrowserWindow* browser = DruvBrowserWindowOf(window)) {
    const int32_t type = browser->GetType();
    if (type != 1 && type != 9 && type != 12) browser->SetType(PRIMARY_WINDOW_TYPE);
  }
  globals->SetPrimaryWindow(window);
  return 0;
}

int32_t SetWindowState(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  if (!control || !control->GetWindow()) return 1;
  control->SetWindowState(static_cast<int32_t>(call.Int(1)));
  return 0;
}

int32_t GetWindowState(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  if (!control || !control->GetWindow()) return 1;
  if (auto* out = call.Pointer<intptr_t>(1)) *out = control->GetWindowState();
  return 0;
}

int32_t GetWindowType(DruvCall& call) {
  BrowserWindow* browser = DruvBrowserWindowOf(LiveWindow(call.Pointer<void>(0)));
  return browser ? browser->GetType() : NO_WINDOW_TYPE;
}

// (window, value): toggles only when the value is the current one, so the
// host that passes 1 - v always ends with v.
int32_t ToggleWindowSetting(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (!window) return -2;
  DruvWindowControl* control = window->Control();
  if (!control || !DruvBrowserWindowOf(window)) return 1;
  const bool current = control->GetSettingValue();
  if ((call.Int(1) != 0) == current) control->ToggleSetting();
  return 0;
}

int32_t GetChildViewCount(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  PortWindow* port_window = window ? window->GetPortWindow() : nullptr;
  return port_window ? port_window->GetChildViewCount() : 0;
}

// The native children of the platform window hear that children are
// present (non-zero) or gone.
int32_t NotifyViews(DruvCall& call) {
  DruvWindow* window = LiveWindow(call.Pointer<void>(0));
  if (PortWindow* port_window = window ? window->GetPortWindow() : nullptr) {
    port_window->ShowNativeChildren(call.Int(1) != 0 ? 1 : 0);
  }
  return 0;
}

// Nothing is behind the reserved rows; the ones that take a window still
// refuse a handle that is not one.
int32_t Reserved(DruvCall& call) {
  if (call.row->type == RESERVED_FIRST && !LiveWindow(call.Pointer<void>(0))) return -2;
  return 1;
}

}  // namespace

EmbeddedWindowControl* DruvEmbeddedControlOf(DruvWindow* window) {
  return window ? dynamic_cast<EmbeddedWindowControl*>(window->Control()) : nullptr;
}

BrowserWindow* DruvBrowserWindowOf(DruvWindow* window) {
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  return control ? control->GetWindow() : nullptr;
}

bool DruvStoreResult(char** buffer, const uni_char* text) {
  CoreFree(*buffer);
  *buffer = Utf16ToUtf8Dup(text ? text : u"");
  return *buffer != nullptr;
}

DruvWindow* DruvLiveWindow(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || !instance->HasWindow(handle)) return nullptr;
  return static_cast<DruvWindow*>(const_cast<void*>(handle));
}

int32_t DruvRunWindowsCall(DruvCall& call) {
  switch (call.row->type) {
    case CREATE_WINDOW:
      return CreateWindow(call);
    case DESTROY_WINDOW:
      return DestroyWindow(call);
    case SET_HOST_VIEWPORT:
      return SetHostViewport(call);
    case SET_WINDOW_RECT:
      return SetWindowRect(call);
    case SHOW_WINDOW:
      return ShowWindow(call);
    case SET_LAYOUT_MODE:
      return SetLayoutMode(call);
    case GET_LAYOUT_MODE:
      return GetLayoutMode(call);
    case OPEN_URL:
      return OpenUrl(call, false);
    case OPEN_URL_DIRECT:
      return OpenUrl(call, true);
    case SET_WINDOW_HOST_VIEW:
      return SetWindowHostView(call);
    case GET_WINDOW_RECT:
      return GetWindowRect(call);
    case HIDE_WINDOW:
      return HideWindow(call);
    case FOCUS_WINDOW:
      return SetWindowFocus(call, true);
    case UNFOCUS_WINDOW:
      return SetWindowFocus(call, false);
    case REPARENT_WINDOW_VIEW:
      return ReparentWindowView(call);
    case POST_URL:
      return PostUrl(call);
    case OPEN_GENERATED_PAGE:
      return OpenGeneratedPage(call);
    case SHOW_PAGE_INFO:
      return ShowPageInfo(call);
    case GET_HISTORY_COUNTS:
      return GetHistoryCounts(call);
    case GO_FORWARD:
      return GoOneStep(call, true);
    case GO_BACK:
      return GoOneStep(call, false);
    case GO_HISTORY:
      return GoHistory(call);
    case STOP_LOADING:
      return StopLoading(call);
    case RELOAD:
      return Reload(call);
    case RELAYOUT:
      return Relayout(call);
    case GET_HISTORY_ENTRY:
      return GetHistoryEntry(call);
    case CLEAR_HISTORY:
      return ClearHistory(call);
    case SAVE_PAGE:
      return SavePage(call);
    case SET_IMAGE_MODE:
      return SetImageMode(call);
    case GET_IMAGE_MODE:
      return GetImageMode(call);
    case SET_WINDOW_VALUE:
      return SetWindowValue(call);
    case GET_WINDOW_VALUE:
      return GetWindowValue(call);
    case HAS_PENDING_FORM:
      return HasPendingForm(call);
    case GET_SUGGESTED_FILE_NAME:
      return GetSuggestedFileName(call);
    case ATTACH_WINDOW_OWNER:
      return SetWindowOwner(call, true);
    case DETACH_WINDOW_OWNER:
      return SetWindowOwner(call, false);
    case CLEAR_WINDOW_FLAG:
      return SetWindowFlag(call, 0);
    case SET_WINDOW_FLAG:
      return SetWindowFlag(call, 1);
    case STOP_WINDOW_LOADING:
      return StopWindowLoading(call);
    case SET_PRIMARY_WINDOW:
      return SetPrimaryWindow(call);
    case SET_WINDOW_STATE:
      return SetWindowState(call);
    case GET_WINDOW_STATE:
      return GetWindowState(call);
    case GET_WINDOW_TYPE:
      return GetWindowType(call);
    case TOGGLE_WINDOW_SETTING:
      return ToggleWindowSetting(call);
    case GET_CHILD_VIEW_COUNT:
      return GetChildViewCount(call);
    case NOTIFY_VIEWS:
      return NotifyViews(call);
    default:
      if (call.row->type >= RESERVED_FIRST && call.row->type <= RESERVED_LAST)
        return Reserved(call);
      return DRUV_NOT_AVAILABLE;
  }
}
