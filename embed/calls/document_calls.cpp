// The shown document, its view and its edit fields: the bodies behind their
// rows once the router has made the row's checks. Rows of page areas that
// are built apart go through the document services; without one they
// answer as for a page without that area.
#include <algorithm>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/display/view/document_view.h"
#include "core/doctree/names/colors.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/pages/windows/browser_window.h"
#include "core/port/port_clipboard.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_router.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_document_services.h"
#include "embed/druv_call_types.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_window.h"
#include "embed/listeners/druv_instance_listeners.h"
#include "embed/window_control/embedded_window_control.h"

namespace {

constexpr uint32_t FIND_TEXT = 57;
constexpr uint32_t RESET_FIND = 58;
constexpr uint32_t FOCUS_DOCUMENT_VIEW = 59;
constexpr uint32_t HIDE_WINDOW_VIEW = 60;
constexpr uint32_t GET_ZOOM_OPTION = 63;
constexpr uint32_t SET_ZOOM_OPTION = 64;
constexpr uint32_t GET_ZOOM = 65;
constexpr uint32_t SET_ZOOM = 66;
constexpr uint32_t GET_SECURITY_STATE = 67;
constexpr uint32_t GET_SCROLL_POSITION = 68;
constexpr uint32_t SCROLL_TO = 69;
constexpr uint32_t SET_ENCODING = 76;
constexpr uint32_t GET_ENCODING = 77;
constexpr uint32_t GET_WINDOW_ICON = 78;
constexpr uint32_t GET_WINDOW_ICON_URL = 79;
constexpr uint32_t RUN_SCRIPT = 80;
constexpr uint32_t GET_DOCUMENT_SIZE = 83;
constexpr uint32_t GET_WINDOW_TITLE = 90;
constexpr uint32_t ENABLE_SCROLLING = 91;
constexpr uint32_t DISABLE_SCROLLING = 92;
constexpr uint32_t NAVIGATE_DIRECTION = 93;
constexpr uint32_t ACTIVATE_HIGHLIGHT = 94;
constexpr uint32_t ACTIVATE_FOCUSED = 95;
constexpr uint32_t REFRESH_HIGHLIGHT = 96;
constexpr uint32_t GET_FOCUS_FLAGS = 100;
constexpr uint32_t SCROLL_VIEW_TO = 109;
constexpr uint32_t PREPARE_DOCUMENT_VIEW = 180;
constexpr uint32_t PREPARE_DOCUMENT_VIEW_CHECKED = 181;
constexpr uint32_t GET_FOCUSED_INPUT_KIND = 205;
constexpr uint32_t GET_FOCUSED_IMAGE_INFO = 207;
constexpr uint32_t SELECT_ALL = 211;
constexpr uint32_t GET_SELECTION_TEXT = 212;
constexpr uint32_t IS_LOADING = 213;
constexpr uint32_t SEND_SCRIPT_EVENT = 272;
constexpr uint32_t HAS_FEED_LINKS = 173;
constexpr uint32_t HAS_WIDGET_LINKS = 174;
constexpr uint32_t SEARCH_PAGE = 284;
constexpr uint32_t LEAVE_INPUT_FIELD = 292;
constexpr uint32_t GET_EDIT_SELECTION = 295;
constexpr uint32_t SET_EDIT_TEXT = 296;
constexpr uint32_t SET_EDIT_SELECTION = 297;
constexpr uint32_t COPY_SELECTION = 88;
constexpr uint32_t GET_BACKGROUND_COLOR = 89;
constexpr uint32_t SCROLL_TO_ELEMENT = 279;
constexpr uint32_t SEND_AUTHENTICATION = 81;
constexpr uint32_t CANCEL_AUTHENTICATION = 82;
constexpr uint32_t INVOKE_WINDOW_ACTION = 99;

// The highest index of the window control's encoding table.
constexpr intptr_t LAST_ENCODING = 44;
// The kinds 205 reports for the focused widget.
constexpr int32_t EDIT_FIELD_KIND = 4096;
constexpr int32_t SCROLLBAR_KIND = 0x400000;
// The description bits of the current element the host may read.
constexpr uint32_t ELEMENT_FLAG_BITS = (1u << 22) - 1;

DruvPageSearch* g_search = nullptr;
DruvPageSelection* g_selection = nullptr;
DruvSpatialNavigation* g_navigation = nullptr;
DruvFocusedEdit* g_edit = nullptr;
DruvPageScripts* g_scripts = nullptr;
DruvPendingForms* g_pending_forms = nullptr;

DruvWindow* LiveWindow(const DruvCall& call) { return DruvLiveWindow(call.Pointer<void>(0)); }

void SetOut(const DruvCall& call, int i, intptr_t value) {
  if (auto* out = call.Pointer<intptr_t>(i)) *out = value;
}

// A UTF-16 copy of a host text for one call; freed on every path.
class WideCopy {
 public:
  explicit WideCopy(const char* text) : text_(text ? Utf8ToUtf16Dup(text) : nullptr) {}
  ~WideCopy() { CoreFree(text_); }
  WideCopy(const WideCopy&) = delete;
  WideCopy& operator=(const WideCopy&) = delete;
  const uni_char* Get() const { return text_; }
  std::u16string_view View() const {
    return text_ ? std::u16string_view(text_) : std::u16string_view();
  }

 private:
  uni_char* text_;
};

// The match comes to the middle of the view on each axis where it lies
// outside the visible area.
void ScrollToMatch(BrowserWindow* browser, const PixelRect& match) {
  DocumentView* view = browser->GetDocumentView();
  if (!view) return;
  int32_t x = 0;
  int32_t y = 0;
  view->GetViewPosition(&x, &y);
  const int64_t w = view->GetVisibleWidth();
  const int64_t h = view->GetVisibleHeight();
  const int64_t left = match.x;
  const int64_t right = int64_t{match.x} + match.width;
  const int64_t top = match.y;
  const int64_t bottom = int64_t{match.y} + match.height;
  int64_t new_x = x;
  int64_t new_y = y;
  if (left < x || right > x + w) new_x = (left + right - w) / 2;
  if (top < y || bottom > y + h) new_y = (top + bottom - h) / 2;
  if (new_x == x && new_y == y) return;
  view->SetViewPosition(static_cast<int32_t>(std::clamp<int64_t>(new_x, INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<int64_t>(new_y, INT32_MIN, INT32_MAX)));
}

// (window, text, forward, match case, whole word, wrap)
int32_t FindText(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  WideCopy text(call.Pointer<const char>(1));
  if (!text.Get() || !*text.Get()) return 1;
  DruvPageSearch::Options options;
  options.forward = call.Int(2) != 0;
  options.match_case = call.Int(3) != 0;
  options.whole_word = call.Int(4) != 0;
  options.wrap = call.Int(5) != 0;
  options.repeat = window->FindStarted();
  window->SetFindStarted(true);
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!g_search || !browser) return 1;
  PixelRect match{};
  const int32_t found = g_search->Find(browser, text.View(), options, &match);
  if (found == STATUS_NO_MEMORY.Value()) {
    browser->RaiseErrorStatus(STATUS_NO_MEMORY);
    return 1;
  }
  if (found != DruvPageSearch::FOUND) return 1;
  ScrollToMatch(browser, match);
  return 0;
}

// (window, text, request): no result; the completion is called whenever the
// search ran.
int32_t SearchPage(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  const auto* text = call.Pointer<const uni_char>(1);
  auto* request = call.Pointer<DruvSearchRequest>(2);
  if (!window || !text || !request) return 0;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  BrowserWindow* browser = control ? control->GetWindow() : nullptr;
  if (!browser || !browser->GetCurrentDocument()) return 0;
  const intptr_t values[] = {request->option_a, request->option_b, 0};
  const intptr_t further[] = {request->option_c, request->wrap};
  static_cast<void>(control->SearchWithState(std::u16string_view(text), values, further));
  if (auto completion =
          reinterpret_cast<void (*)(DruvSearchRequest*, void*)>(request->completion)) {
    completion(request, request->user_data);
  }
  return 0;
}

// (window, out flag)
int32_t HasLinks(DruvCall& call, bool feeds) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  auto* out = call.Pointer<intptr_t>(1);
  if (!out) return 1;
  *out = feeds ? window->HasFeedLinks() : window->HasWidgetLinks();
  return 0;
}

// (window, out pixels, out width, out height)
int32_t GetWindowIcon(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  return window->GetWindowIcon(call.Pointer<void*>(1), call.Pointer<intptr_t>(2),
                               call.Pointer<intptr_t>(3)) == 0
             ? 0
             : 1;
}

// (window, out URL)
int32_t GetWindowIconUrl(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  return window->GetWindowIconUrl(call.Pointer<const char*>(1)) == 0 ? 0 : 1;
}

int32_t ResetFind(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  window->SetFindStarted(false);
  return 0;
}

int32_t FocusDocumentView(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  if (DruvWindowControl* control = window->Control()) control->FocusDocumentView();
  return 0;
}

// Only the platform window goes out of sight; its place among its
// siblings stays.
int32_t HideWindowView(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  if (PortWindow* port_window = window->GetPortWindow()) port_window->Hide(0);
  return 0;
}

int32_t GetZoomOption(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  SetOut(call, 1, control ? control->GetScaleOption() : 0);
  return 0;
}

int32_t SetZoomOption(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  if (DruvWindowControl* control = window->Control())
    control->SetScaleOption(static_cast<int32_t>(call.Int(1)));
  return 0;
}

int32_t GetZoom(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  SetOut(call, 1, control ? control->GetScale() : 100);
  return 0;
}

// The window clamps the percentage itself.
int32_t SetZoom(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  const intptr_t percent = std::clamp<intptr_t>(call.Int(1), INT32_MIN, INT32_MAX);
  if (DruvWindowControl* control = window->Control())
    control->SetScale(static_cast<int32_t>(percent));
  return 0;
}

int32_t GetSecurityState(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  SetOut(call, 1, control ? control->GetSecurityLevel() : 5);
  return 0;
}

int32_t GetScrollPosition(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  DocumentView* view = browser ? browser->GetDocumentView() : nullptr;
  if (!view) return 1;
  int32_t x = 0;
  int32_t y = 0;
  view->GetViewPosition(&x, &y);
  SetOut(call, 1, x);
  SetOut(call, 2, y);
  return 0;
}

// (window, x, y): the view moves, within the document's extent.
// (window, out four bytes): 255 and the red, green and blue of the active
// frame's page background; all 255 while the page sets none.
int32_t GetBackgroundColor(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  auto* bytes = call.Pointer<uint8_t>(1);
  if (!bytes) return 1;
  std::memset(bytes, 255, 4);
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  NavigationManager* manager = browser ? browser->GetNavigationManager() : nullptr;
  PageDocument* page = manager ? manager->CurrentPage() : nullptr;
  FrameNode* active = page ? page->GetActiveFrameNode() : nullptr;
  if (active && active->GetPageDocument()) page = active->GetPageDocument();
  PageTreeLayout* layout = page ? page->GetLayoutHost() : nullptr;
  if (!layout) return 1;
  const int32_t colour = layout->CanvasBackgroundColor();
  if (colour != -1) {
    const uint32_t rgb = ResolveColorValue(static_cast<uint32_t>(colour));
    bytes[1] = static_cast<uint8_t>(rgb);
    bytes[2] = static_cast<uint8_t>(rgb >> 8);
    bytes[3] = static_cast<uint8_t>(rgb >> 16);
  }
  return 0;
}

// (window, value, two words): the window keeps the value; 1.
int32_t ScrollToElement(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  EmbeddedWindowControl* control = window ? DruvEmbeddedControlOf(window) : nullptr;
  if (!control) return -3;
  control->SetElementValue(call.Int(1));
  return 1;
}

int32_t ScrollTo(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  DocumentView* view = browser ? browser->GetDocumentView() : nullptr;
  if (!view) return 1;
  int64_t max_x = INT32_MAX;
  int64_t max_y = INT32_MAX;
  if (BaseDocument* document = browser->GetCurrentDocument()) {
    max_x = std::max<int64_t>(0, int64_t{document->GetDocumentWidth()} - view->GetVisibleWidth());
    max_y = std::max<int64_t>(0, int64_t{document->GetDocumentHeight()} - view->GetVisibleHeight());
  }
  const int64_t x = std::clamp<int64_t>(call.Int(1), 0, max_x);
  const int64_t y = std::clamp<int64_t>(call.Int(2), 0, max_y);
  view->SetViewPosition(static_cast<int32_t>(x), static_cast<int32_t>(y));
  return 0;
}

// (window, index): an index past the table decodes automatically.
int32_t SetEncoding(DruvCall& call) {
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(LiveWindow(call));
  if (!control) return -2;
  const intptr_t index = call.Int(1);
  const bool known = index >= 0 && index <= LAST_ENCODING;
  const Status status = control->SetEncoding(known ? static_cast<int32_t>(index) : 0);
  if (status == STATUS_NO_MEMORY) return -1;
  return known ? 0 : 1;
}

int32_t GetEncoding(DruvCall& call) {
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(LiveWindow(call));
  if (!control) return -2;
  SetOut(call, 1, control->GetEncodingIndex());
  return 0;
}

// (window, script text): the text is UTF-8.
int32_t RunScript(DruvCall& call) {
  BrowserWindow* browser = DruvBrowserWindowOf(LiveWindow(call));
  if (!browser || !browser->GetCurrentDocument()) return 1;
  WideCopy text(call.Pointer<const char>(1));
  if (!text.Get()) return -1;
  if (!g_scripts) return 1;
  const int32_t answer = g_scripts->RunScript(browser, text.View());
  if (answer == STATUS_NO_MEMORY.Value()) return -1;
  return answer == 0 ? 0 : 1;
}

// (text, text): to the primary window's active document.
int32_t SendScriptEvent(DruvCall& call) {
  DruvGlobals* globals = DruvGlobals::Get();
  DruvWindow* primary = globals ? globals->PrimaryWindow() : nullptr;
  if (!primary || !primary->Control() || !g_scripts) return 1;
  WideCopy name(call.Pointer<const char>(0));
  WideCopy data(call.Pointer<const char>(1));
  if (!name.Get() || !data.Get()) return 1;
  return g_scripts->DispatchHostEvent(primary->Control(), name.View(), data.View()) == 0 ? 0 : 1;
}

int32_t GetDocumentSize(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  BaseDocument* document = browser ? browser->GetCurrentDocument() : nullptr;
  SetOut(call, 1, document ? document->GetDocumentWidth() : 0);
  SetOut(call, 2, document ? document->GetDocumentHeight() : 0);
  return 0;
}

// (window, out text): the text lives in the globals until the next title.
int32_t GetWindowTitle(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  EmbeddedWindowControl* control = DruvEmbeddedControlOf(window);
  DruvGlobals* globals = DruvGlobals::Get();
  if (!control || !globals) return 1;
  char* text = Utf16ToUtf8Dup(control->GetTitle());
  if (!text) return -1;
  const Status status = globals->WindowTitle()->Set(text);
  CoreFree(text);
  if (status.IsError()) return -1;
  if (auto* out = call.Pointer<const char*>(1)) *out = globals->WindowTitle()->CStr();
  return 0;
}

int32_t SetScrolling(DruvCall& call, bool on) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  DruvWindowControl* control = window->Control();
  if (!control) return 1;
  control->SetShowScrollbars(on);
  return 0;
}

// (window, direction, x, y, mode, flags)
int32_t NavigateDirection(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  const intptr_t direction = call.Int(1);
  if (!browser || direction < 0 || direction > 3 || !g_navigation) return 1;
  const intptr_t mode = call.Int(4);
  if (mode == 1) g_navigation->FocusCurrent(browser);
  const bool from_point = mode == 1;
  const int32_t x =
      from_point ? static_cast<int32_t>(std::clamp<intptr_t>(call.Int(2), INT32_MIN, INT32_MAX))
                 : 0;
  const int32_t y =
      from_point ? static_cast<int32_t>(std::clamp<intptr_t>(call.Int(3), INT32_MIN, INT32_MAX))
                 : 0;
  const bool moved = g_navigation->Navigate(browser, static_cast<int32_t>(direction) * 90,
                                            mode != 0, x, y, static_cast<int32_t>(call.Int(5)));
  return moved ? 0 : 1;
}

int32_t ActivateCurrent(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser) return 1;
  if (g_navigation) g_navigation->FocusCurrent(browser);
  return 0;
}

int32_t RefreshHighlight(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser) return 1;
  if (g_navigation) g_navigation->RefreshHighlight(browser);
  return 0;
}

int32_t GetFocusFlags(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -2;
  SetOut(call, 1, 0);
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser) return 1;
  if (g_navigation) SetOut(call, 1, g_navigation->CurrentElementFlags(browser) & ELEMENT_FLAG_BITS);
  return 0;
}

int32_t GetFocusedImageInfo(DruvCall& call) {
  BrowserWindow* browser = DruvBrowserWindowOf(LiveWindow(call));
  if (!browser || !browser->GetCurrentDocument() || !g_navigation) return 0;
  return g_navigation->CurrentImageInfo(browser) != 0 ? 1 : 0;
}

int32_t SelectAll(DruvCall& call) {
  DruvWindow* window = LiveWindow(call);
  if (!window) return -3;
  BrowserWindow* browser = DruvBrowserWindowOf(window);
  if (!browser || !browser->GetCurrentDocument() || !g_selection) return 1;
  const Status status = g_selection->SelectAll(browser);
  if (status == STATUS_NO_MEMORY) return -1;
  return status.IsError() ? 1 : 0;
}

// (window or none, user name, password, request): the pending credential
// question of that id gets them, whichever window the host names. The
// dispatcher wipes its copies of both texts as it frees them.
int32_t SendAuthentication(DruvCall& call) {
  const char* user = call.Pointer<const char>(1);
  const char* password = call.Pointer<const char>(2);
  static_cast<void>(
      DruvAuthenticationListener::Supply(DruvInstance::Get(), call.args[3], user, password));
  return 0;
}

// (window or none, request)
int32_t CancelAuthentication(DruvCall& call) {
  static_cast<void>(DruvAuthenticationListener::Cancel(DruvInstance::Get(), call.args[1]));
  return 0;
}

// (window): the page's selected text goes to the clipboard; no answer.
int32_t CopySelection(DruvCall& call) {
  BrowserWindow* browser = DruvBrowserWindowOf(LiveWindow(call));
  BaseDocument* document = browser ? browser->GetCurrentDocument() : nullptr;
  UniString text;
  if (!document || document->GetSelectedText(&text).IsError() || text.Length() == 0) return 0;
  Own<PortClipboard> clipboard;
  if (PortClipboard::Create(&clipboard).IsOk()) static_cast<void>(clipboard->SetText(text.CStr()));
  return 0;
}

// (window): the focused element is activated as its key would.
int32_t InvokeWindowAction(DruvCall& call) {
  if (!LiveWindow(call)) return -2;
  InputRouter* router = InputRouter::Current();
  return router && router->InvokeAction(INPUT_ACTION_ACTIVATE_ELEMENT, 0, nullptr, nullptr, nullptr,
                                        1, 4)
             ? 0
             : 1;
}

// (window, out text): a new UTF-16 copy the host frees.
int32_t GetSelectionText(DruvCall& call) {
  BrowserWindow* browser = DruvBrowserWindowOf(LiveWindow(call));
  BaseDocument* document = browser ? browser->GetCurrentDocument() : nullptr;
  auto* out = call.Pointer<uni_char*>(1);
  if (out) *out = nullptr;
  if (!document || !out) return 1;
  UniString text;
  if (document->GetSelectedText(&text).IsError() || text.Length() == 0) return 1;
  const size_t bytes = (static_cast<size_t>(text.Length()) + 1) * sizeof(uni_char);
  auto* copy = static_cast<uni_char*>(CoreAlloc(bytes));
  if (!copy) return 1;
  std::memcpy(copy, text.CStr(), bytes);
  *out = copy;
  return 0;
}

bool IsEditField(int32_t type) {
  return type == DruvFocusedEdit::SINGLE_LINE || type == DruvFocusedEdit::NUMBER_FIELD ||
         type == DruvFocusedEdit::MULTI_LINE;
}

// (instance, out kind)
int32_t GetFocusedInputKind(DruvCall& call) {
  if (DruvInstance::Get() != call.Pointer<void>(0)) return -3;
  const int32_t type = g_edit ? g_edit->FocusedWidgetType() : 0;
  if (type == 0) return 1;
  intptr_t kind = 0;
  if (type == DruvFocusedEdit::SINGLE_LINE || type == DruvFocusedEdit::MULTI_LINE)
    kind = EDIT_FIELD_KIND;
  if (type == DruvFocusedEdit::SCROLLBAR) kind = SCROLLBAR_KIND;
  SetOut(call, 1, kind);
  return 0;
}

int32_t LeaveInputField(DruvCall& call) {
  if (DruvInstance::Get() != call.Pointer<void>(0) || !g_edit) return 0;
  const int32_t type = g_edit->FocusedWidgetType();
  if (type == DruvFocusedEdit::SINGLE_LINE || type == DruvFocusedEdit::MULTI_LINE) g_edit->Leave();
  return 0;
}

// (out start, out end): the caret twice when nothing is selected.
int32_t GetEditSelection(DruvCall& call) {
  intptr_t start = -1;
  intptr_t end = -1;
  if (g_edit && IsEditField(g_edit->FocusedWidgetType())) {
    int32_t from = 0;
    int32_t to = 0;
    int32_t caret = 0;
    g_edit->GetSelection(&from, &to, &caret);
    start = from == 0 && to == 0 ? caret : from;
    end = from == 0 && to == 0 ? caret : to;
  }
  SetOut(call, 0, start);
  SetOut(call, 1, end);
  return 0;
}

// (replace selection, text): 1 replaces only the selection, 0 the whole
// text.
int32_t SetEditText(DruvCall& call) {
  if (!g_edit || !IsEditField(g_edit->FocusedWidgetType())) return 0;
  const auto* text = call.Pointer<const uni_char>(1);
  static_cast<void>(
      g_edit->SetText(text ? std::u16string_view(text) : std::u16string_view(), call.Int(0) == 1));
  return 0;
}

int32_t SetEditSelection(DruvCall& call) {
  if (!g_edit) return 0;
  const int32_t type = g_edit->FocusedWidgetType();
  if (!IsEditField(type)) return 0;
  // (0, -1) is the host's "everything"; other pairs are taken in order.
  if (call.Int(0) == 0 && call.Int(1) == -1) {
    g_edit->SelectAll();
    return 0;
  }
  const intptr_t lo = std::min(call.Int(0), call.Int(1));
  const intptr_t hi = std::max(call.Int(0), call.Int(1));
  if (lo < 0) {
    g_edit->SelectNothing();
    return 0;
  }
  const int32_t from = static_cast<int32_t>(std::min<intptr_t>(lo, INT32_MAX - 1));
  const int32_t to = static_cast<int32_t>(std::min<intptr_t>(hi, INT32_MAX - 1));
  g_edit->SetSelection(from, to);
  if (type != DruvFocusedEdit::MULTI_LINE) g_edit->SetCaret(to + 1);
  return 0;
}

}  // namespace

void DruvSetPageSearch(DruvPageSearch* search) { g_search = search; }
DruvPageSearch* DruvCurrentPageSearch() { return g_search; }
void DruvSetPendingForms(DruvPendingForms* forms) { g_pending_forms = forms; }

bool DruvHasPendingForm(BrowserWindow* window) {
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  BaseDocument* document = manager ? manager->GetCurrentDocument() : nullptr;
  return document && g_pending_forms && g_pending_forms->HasPendingForm(document);
}
void DruvSetPageSelection(DruvPageSelection* selection) { g_selection = selection; }
void DruvSetSpatialNavigation(DruvSpatialNavigation* navigation) { g_navigation = navigation; }
void DruvSetFocusedEdit(DruvFocusedEdit* edit) { g_edit = edit; }
void DruvSetPageScripts(DruvPageScripts* scripts) { g_scripts = scripts; }

int32_t DruvRunDocumentCall(DruvCall& call) {
  switch (call.row->type) {
    case IS_LOADING: {
      DruvWindow* window = DruvLiveWindow(call.Pointer<void>(0));
      return window ? window->IsLoading() : 0;
    }
    case FIND_TEXT:
      return FindText(call);
    case COPY_SELECTION:
      return CopySelection(call);
    case SEND_AUTHENTICATION:
      return SendAuthentication(call);
    case CANCEL_AUTHENTICATION:
      return CancelAuthentication(call);
    case INVOKE_WINDOW_ACTION:
      return InvokeWindowAction(call);
    case GET_WINDOW_ICON:
      return GetWindowIcon(call);
    case GET_WINDOW_ICON_URL:
      return GetWindowIconUrl(call);
    case HAS_FEED_LINKS:
      return HasLinks(call, true);
    case HAS_WIDGET_LINKS:
      return HasLinks(call, false);
    case RESET_FIND:
      return ResetFind(call);
    case FOCUS_DOCUMENT_VIEW:
      return FocusDocumentView(call);
    case HIDE_WINDOW_VIEW:
      return HideWindowView(call);
    case GET_ZOOM_OPTION:
      return GetZoomOption(call);
    case SET_ZOOM_OPTION:
      return SetZoomOption(call);
    case GET_ZOOM:
      return GetZoom(call);
    case SET_ZOOM:
      return SetZoom(call);
    case GET_SECURITY_STATE:
      return GetSecurityState(call);
    case GET_SCROLL_POSITION:
      return GetScrollPosition(call);
    case SCROLL_TO:
    case SCROLL_VIEW_TO:
      return ScrollTo(call);
    case GET_BACKGROUND_COLOR:
      return GetBackgroundColor(call);
    case SCROLL_TO_ELEMENT:
      return ScrollToElement(call);
    case SET_ENCODING:
      return SetEncoding(call);
    case GET_ENCODING:
      return GetEncoding(call);
    case RUN_SCRIPT:
      return RunScript(call);
    case GET_DOCUMENT_SIZE:
      return GetDocumentSize(call);
    case GET_WINDOW_TITLE:
      return GetWindowTitle(call);
    case ENABLE_SCROLLING:
      return SetScrolling(call, true);
    case DISABLE_SCROLLING:
      return SetScrolling(call, false);
    case NAVIGATE_DIRECTION:
      return NavigateDirection(call);
    case ACTIVATE_HIGHLIGHT:
    case ACTIVATE_FOCUSED:
      return ActivateCurrent(call);
    case REFRESH_HIGHLIGHT:
      return RefreshHighlight(call);
    case GET_FOCUS_FLAGS:
      return GetFocusFlags(call);
    case PREPARE_DOCUMENT_VIEW:
    case PREPARE_DOCUMENT_VIEW_CHECKED:
      return 0;
    case GET_FOCUSED_INPUT_KIND:
      return GetFocusedInputKind(call);
    case GET_FOCUSED_IMAGE_INFO:
      return GetFocusedImageInfo(call);
    case SELECT_ALL:
      return SelectAll(call);
    case GET_SELECTION_TEXT:
      return GetSelectionText(call);
    case SEND_SCRIPT_EVENT:
      return SendScriptEvent(call);
    case SEARCH_PAGE:
      return SearchPage(call);
    case LEAVE_INPUT_FIELD:
      return LeaveInputField(call);
    case GET_EDIT_SELECTION:
      return GetEditSelection(call);
    case SET_EDIT_TEXT:
      return SetEditText(call);
    case SET_EDIT_SELECTION:
      return SetEditSelection(call);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
