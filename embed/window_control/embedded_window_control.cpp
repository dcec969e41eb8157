/*
 * Joins a host's embedded window to the browser window the core runs for it. Attach makes that
 * window through the browser window list and starts hearing resizes; Detach undoes both. In
 * between, host commands go down to window_, its view or its navigation manager, and reports come
 * up through the listener pointers, often after a conversion between the host's numbers and the
 * window's. window_ is null outside that span, so commands test it and fall back to a fixed
 * answer. Scrollbar, small-screen and script settings are kept here and outlast the window.
 */
#include "embed/window_control/embedded_window_control.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/display/view/document_view.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/port_bitmap.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_target.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"
#include "embed/calls/druv_document_services.h"
#include "embed/druv_instance.h"
#include "embed/druv_message_boxes.h"
#include "embed/listeners/druv_edge_point_helper.h"
#include "embed/listeners/druv_pending_requests.h"
#include "embed/window_control/browser_window_seam.h"
#include "embed/window_control/druv_window_icons.h"

namespace {

// The host's number for small-screen rendering, one past the four layout modes. It is held in
// small_screen_ and not passed to the window as a layout mode.
constexpr int32_t SMALL_SCREEN_MODE = 5;
constexpr uint32_t TYPED_OPEN_TRIM_BYTES = 409600;
constexpr int32_t USER_DOCUMENT_MODE = 0;
constexpr int32_t PAGE_DOCUMENT_MODE = 1;

// A host's encoding index is a position here, so the order must stay. The table must also fill
// ENCODING_COUNT: missing entries would be null pointers, which GetEncodingIndex would read as
// strings. There is no iso-8859-12, so iso-8859-13 sits at 15.
constexpr const char* ENCODINGS[EmbeddedWindowControl::ENCODING_COUNT] = {
    "",
    "utf-8",
    "utf-16",
    "us-ascii",
    "iso-8859-1",
    "iso-8859-2",
    "iso-8859-3",
    "iso-8859-4",
    "iso-8859-5",
    "iso-8859-6",
    "iso-8859-7",
    "iso-8859-8",
    "iso-8859-9",
    "iso-8859-10",
    "iso-8859-11",
    "iso-8859-13",
    "iso-8859-14",
    "iso-8859-15",
    "koi8-r",
    "koi8-u",
    "windows-1250",
    "windows-1251",
    "windows-1252",
    "windows-1253",
    "windows-1254",
    "windows-1255",
    "windows-1256",
    "windows-1257",
    "windows-1258",
    "shift_jis",
    "iso-2022-jp",
    "big5",
    "euc-jp",
    "gb2312",
    "viscii",
    "euc-kr",
    "hz-gb-2312",
    "x-gbk",
    "euc-tw",
    "ws2",
    "ibm866",
    "tcvn",
    "x-vps",
    "autodetect-jp",
    "autodetect-zh",
};

}  // namespace

// The default objects are declared after these pointers and are not yet constructed here. Taking
// their addresses is fine, but nothing may be called through them until the constructor is done.
EmbeddedWindowControl::EmbeddedWindowControl() noexcept
    : loading_(&default_loading_),
      ui_(&default_ui_),
      third_(&default_third_),
      context_menu_(&default_context_menu_),
      fifth_(&default_fifth_),
      sixth_(&default_sixth_),
      state_(&default_state_),
      security_dialog_(&default_security_dialog_),
      file_chooser_(&default_file_chooser_),
      host_text_(&default_host_text_) {}

EmbeddedWindowControl::~EmbeddedWindowControl() { Detach(); }

int32_t EmbeddedWindowControl::Init() {
  ResetListeners();
  return 0;
}

// Position 10 is left out, so a host text listener stays installed through Init, a failed Attach
// and Detach.
void EmbeddedWindowControl::ResetListeners() {
  SetListener1(nullptr);
  SetListener2(nullptr);
  SetListener3(nullptr);
  SetListener4(nullptr);
  SetListener5(nullptr);
  SetListener6(nullptr);
  SetListener7(nullptr);
  SetListener8(nullptr);
  SetListener9(nullptr);
}

// As in the other setters, null falls back to the control's own default object. The pointers are
// therefore never null, and the reports call through them without a check.
void EmbeddedWindowControl::SetListener1(WindowLoadingListener* l) {
  loading_ = l ? l : &default_loading_;
}
void EmbeddedWindowControl::SetListener2(WindowUiListener* l) { ui_ = l ? l : &default_ui_; }
void EmbeddedWindowControl::SetListener3(DruvListener* l) { third_ = l ? l : &default_third_; }
void EmbeddedWindowControl::SetListener4(WindowContextMenuListener* l) {
  context_menu_ = l ? l : &default_context_menu_;
}
void EmbeddedWindowControl::SetListener5(DruvListener* l) { fifth_ = l ? l : &default_fifth_; }
void EmbeddedWindowControl::SetListener6(DruvListener* l) { sixth_ = l ? l : &default_sixth_; }
void EmbeddedWindowControl::SetListener7(WindowStateListener* l) {
  state_ = l ? l : &default_state_;
}
void EmbeddedWindowControl::SetListener8(WindowSecurityDialogListener* l) {
  security_dialog_ = l ? l : &default_security_dialog_;
}
void EmbeddedWindowControl::SetListener9(WindowFileChooserListener* l) {
  file_chooser_ = l ? l : &default_file_chooser_;
}
void EmbeddedWindowControl::SetListener10(WindowHostTextListener* l) {
  host_text_ = l ? l : &default_host_text_;
}

// A call refused at the first check, such as a second Attach, changes nothing: the existing window
// and the listeners stay. Only a failed CreateWindow resets the listeners.
int32_t EmbeddedWindowControl::Attach(PortWindow* port_window) {
  BrowserWindowList* list = BrowserWindowList::Current();
  if (window_ || !port_window || !list) return -1;
  // Set before CreateWindow, which is handed this control, so a call back during creation already
  // finds the platform window. The failure path has to clear it again.
  port_window_ = port_window;
  int32_t width = 0;
  int32_t height = 0;
  port_window->GetSize(&width, &height);
  window_ = list->CreateWindow(port_window, this, width, height);
  if (!window_) {
    port_window_ = nullptr;
    ResetListeners();
    return -1;
  }
  browser_window_seam::AttachPortWindow(window_, port_window);
  browser_window_seam::SetViewSize(window_, width, height);
  // Bars turned off before the window was made stay off.
  if (!show_scrollbars_) SetShowScrollbars(false);
  // Comes last, so resizes are heard once the browser window exists and has its first size.
  port_window->SetListener(this);
  return 0;
}

void EmbeddedWindowControl::OnResized(int32_t width, int32_t height) {
  browser_window_seam::SetViewSize(window_, width, height);
}

// May be called repeatedly, as when the host closes the window and the destructor follows: the
// second call finds window_ null and stops before the deletion.
void EmbeddedWindowControl::Detach() {
  // A question of this window that the host still holds is answered now,
  // while the window that asked it still exists.
  if (DruvInstance* instance = DruvInstance::Get()) instance->PendingRequests().CancelOwner(this);
  ResetListeners();
  // Unlike the numbered positions this one has no default object, so PassFocusOut tests it for
  // null.
  event_listener_ = nullptr;
  find_state_.reset();
  if (!window_) return;
  BrowserWindow* window = window_;
  // Cleared before DeleteWindow, so a command or a nested Detach arriving while the window is torn
  // down sees no window instead of a half-deleted one.
  window_ = nullptr;
  if (port_window_) port_window_->SetListener(nullptr);
  port_window_ = nullptr;
  if (BrowserWindowList* list = BrowserWindowList::Current()) list->DeleteWindow(window);
}

void EmbeddedWindowControl::Reload() {
  if (NavigationManager* manager = window_ ? window_->GetNavigationManager() : nullptr) {
    manager->Reload(true, false, 0, true);
  }
}

// With history positions from 1 to 3 and the window at 1, forward is possible and back is not.
bool EmbeddedWindowControl::CanGoForward() const {
  return window_ && window_->GetCurrentHistoryPosition() < window_->GetHighestHistoryPosition();
}

bool EmbeddedWindowControl::CanGoBack() const {
  return window_ && window_->GetLowestHistoryPosition() < window_->GetCurrentHistoryPosition();
}

int32_t EmbeddedWindowControl::GoForward() {
  if (!CanGoForward()) return 0;
  window_->HistoryForward();
  return 1;
}

int32_t EmbeddedWindowControl::GoBack() {
  if (!CanGoBack()) return 0;
  window_->HistoryBack();
  return 1;
}

// Answers 1 even without a window; the result of StopLoading is dropped.
int32_t EmbeddedWindowControl::Stop() {
  if (window_) static_cast<void>(window_->StopLoading());
  return 1;
}

bool EmbeddedWindowControl::IsLoading() const { return window_ && window_->IsLoading(); }

const uni_char* EmbeddedWindowControl::GetTitle() const {
  return window_ ? window_->GetTitle().CStr() : u"";
}

// Host modes 0, 1 and 2 become levels 1, 2 and 3, and values outside are pulled to the nearest
// end: mode 7 sets level 3, which GetImageMode reads back as 2.
void EmbeddedWindowControl::SetImageMode(int32_t mode) {
  // The window's own levels: 1 not shown, 2 shown, 3 loaded too.
  if (window_) window_->SetImageMode(mode <= 0 ? 1 : mode == 1 ? 2 : 3);
}

int32_t EmbeddedWindowControl::GetImageMode() const {
  // Without a window the answer is the host's mode for all images.
  if (!window_) return 2;
  return window_->GetImageMode() - 1;
}

void EmbeddedWindowControl::SetUserMode(bool user) {
  if (window_) window_->SetDocumentMode(user ? USER_DOCUMENT_MODE : PAGE_DOCUMENT_MODE);
}

bool EmbeddedWindowControl::IsUserMode() const {
  return window_ && window_->GetDocumentMode() == USER_DOCUMENT_MODE;
}

const char* EmbeddedWindowControl::EncodingName(int32_t index) {
  return index >= 0 && index < ENCODING_COUNT ? ENCODINGS[index] : nullptr;
}

Status EmbeddedWindowControl::SetEncoding(int32_t index) {
  if (!window_) return STATUS_OK;
  const char* name = EncodingName(index);
  // Index 0 and an index out of the table both arrive as the empty name, so an unknown index
  // removes a forced encoding rather than leaving the old one.
  return window_->SetForcedEncoding(name ? name : "", false);
}

int32_t EmbeddedWindowControl::GetEncodingIndex() const {
  if (!window_) return 0;
  const ByteString& forced = window_->GetForcedEncoding();
  if (forced.IsEmpty()) return 0;
  // Starts at 1 because entry 0 is the empty name, answered above. The comparison is exact,
  // including case.
  for (int32_t i = 1; i < ENCODING_COUNT; ++i) {
    if (std::string_view(forced.CStr()) == ENCODINGS[i]) return i;
  }
  return 0;
}

Status EmbeddedWindowControl::GetUrlName(UniString* name) const {
  if (!window_) return name->Set(u"");
  return window_->GetCurrentUrl().CopyUniStringAttribute(URL_USTR_NAME, name);
}

namespace {

// Shared by all controls. Whoever installs the source must remove it with null before destroying
// it.
DruvWindowIcons* g_icons = nullptr;

// The longest suggested name, in UTF-16 units, as the host's buffer takes
// it with its end.
constexpr int SUGGESTED_NAME_UNITS = 511;

// A name a host may store as it is: folder separators, drive colons and
// runs of dots that could climb out of a folder are dropped.
Status PlainFileName(std::u16string_view name, UniString* out) {
  RETURN_IF_ERROR(out->Set(u""));
  // The limit counts the units kept in out, not those read, so dropped characters use up none of
  // it.
  for (size_t i = 0; i < name.size() && out->Length() < SUGGESTED_NAME_UNITS; ++i) {
    const uni_char c = name[i];
    // Control characters below 0x20 go too. Dropped characters leave no gap: "a/b:c" becomes
    // "abc".
    if (c == u'/' || c == u'\\' || c == u':' || c < 0x20) continue;
    if (c == u'.' && i + 1 < name.size() && name[i + 1] == u'.') {
      while (i + 1 < name.size() && name[i + 1] == u'.') ++i;
      continue;
    }
    RETURN_IF_ERROR(out->AppendChar(c));
  }
  return STATUS_OK;
}

}  // namespace

void DruvSetWindowIcons(DruvWindowIcons* icons) { g_icons = icons; }
DruvWindowIcons* DruvCurrentWindowIcons() { return g_icons; }

void EmbeddedWindowControl::OnContextMenu(int32_t x, int32_t y, uint32_t flags,
                                          uint32_t second_flags, std::u16string_view link,
                                          std::u16string_view image, std::u16string_view text) {
  // The listener reads each text to its end; an absent one is none at all.
  const std::u16string link_text(link), image_text(image), selected(text);
  // The pointers lead into the local copies above, so they hold only until ShowMenu returns.
  context_menu_->ShowMenu(x, y, flags | second_flags, link.empty() ? nullptr : link_text.c_str(),
                          image.empty() ? nullptr : image_text.c_str(),
                          text.empty() ? nullptr : selected.c_str());
}

// The type is copied to give the listener a terminated string, valid for this call only. The
// question's kind is reduced to zero or not.
void EmbeddedWindowControl::AskDownload(const DownloadQuestion& question) {
  const std::string mime_type(question.mime_type);
  ui_->OnDownloadDecision(question.name, question.file_name, mime_type.c_str(), question.size,
                          question.kind != 0);
}

// Tells the listener whether there is an icon URL, not whether a picture has been decoded;
// GetWindowIcon can still answer -1 after a true.
void EmbeddedWindowControl::OnFaviconChanged() {
  ui_->OnIconChanged(window_ && !window_->GetFaviconUrl().IsEmpty());
}

// 0 with a bitmap in out, -2 when memory ran out, -1 for anything else: no window, no icon source
// or no image. out is null unless the answer is 0.
int32_t EmbeddedWindowControl::GetWindowIcon(Own<PortBitmap>* out) {
  out->reset();
  if (!window_ || !g_icons) return -1;
  const Status status = g_icons->CopyIcon(window_, out);
  // An OK status with no bitmap counts as having no icon, so a caller that gets 0 can use out
  // without a test.
  if (status.IsOk() && *out) return 0;
  out->reset();
  return status == STATUS_NO_MEMORY ? -2 : -1;
}

// Uses the same codes as GetWindowIcon, but out is left as it was when there is no window, source
// or icon.
int32_t EmbeddedWindowControl::GetWindowIconUrl(UniString* out) {
  if (!window_ || !g_icons) return -1;
  const UrlHandle icon = g_icons->IconUrl(window_);
  if (icon.IsEmpty()) return -1;
  const Status status = icon.CopyUniStringAttribute(URL_USTR_NAME, out);
  if (status == STATUS_NO_MEMORY) return -2;
  return status.IsError() ? -1 : 0;
}

// Takes the file name part of the current URL, widens it from UTF-8 and filters it through
// PlainFileName. A name of which nothing is left, such as "..", gives false. out may have been
// changed even then.
bool EmbeddedWindowControl::SuggestFileName(UniString* out) {
  if (!window_ || !window_->GetNavigationManager()) return false;
  const UrlHandle url = window_->GetCurrentUrl();
  if (url.IsEmpty()) return false;
  ByteString name;
  if (url.CopyStringAttribute(URL_STR_FILE_NAME, &name).IsError() || name.Length() == 0)
    return false;
  uni_char* wide = Utf8ToUtf16Dup(name.CStr());
  if (!wide) return false;
  const Status status = PlainFileName(wide, out);
  // Freed before the status is looked at, so the failing path releases it as well.
  CoreFree(wide);
  return status.IsOk() && out->Length() > 0;
}

int32_t EmbeddedWindowControl::SearchWithState(
    std::u16string_view text, const intptr_t (&values)[FindState::VALUE_COUNT],
    const intptr_t (&further)[FindState::FURTHER_COUNT]) {
  if (!window_) return 0;
  // The leading :: is needed, since the plain name would find this method. The address of
  // find_state_ is passed so the state can carry over between searches; Detach drops it.
  return ::SearchWithState(&find_state_, DruvCurrentPageSearch(), window_, text, values, further);
}

void EmbeddedWindowControl::FocusDocumentView() {
  // Counts requests, including those that find no view to focus.
  ++focus_requests_;
  DocumentView* view = window_ ? window_->GetDocumentView() : nullptr;
  if (view) view->TakeFocus(INPUT_FOCUS_REASON_WINDOW);
}

void EmbeddedWindowControl::PassFocusOut(int32_t angle, const PixelRect* focused) {
  if (!event_listener_) return;
  if (!focused) {
    event_listener_->SendEdgePoint(angle);
    return;
  }
  const DruvEdgePoint edge = DruvEdgePointHelper::EdgeMiddle(angle, focused->x, focused->y,
                                                             focused->width, focused->height);
  event_listener_->SendClampedPoint(angle, edge.x, edge.y);
}

// Without a window the level is 0, not 5; 5 stands for a value outside the range, so -1 and 7 both
// give 5.
int32_t EmbeddedWindowControl::GetSecurityLevel() const {
  const int32_t level = window_ ? window_->GetSecurityLevel() : 0;
  return level >= 0 && level <= 4 ? level : 5;
}

int32_t EmbeddedWindowControl::GetScale() const { return window_ ? window_->GetZoom() : 100; }

// All three values are set before the view is asked, so without a window the caller gets 0, 0 and
// 100.
void EmbeddedWindowControl::GetDocumentPosition(int32_t* scroll_x, int32_t* scroll_y,
                                                int32_t* zoom) const {
  *scroll_x = 0;
  *scroll_y = 0;
  *zoom = GetScale();
  if (DocumentView* view = window_ ? window_->GetDocumentView() : nullptr) {
    view->GetViewPosition(scroll_x, scroll_y);
  }
}

void EmbeddedWindowControl::SetShowScrollbars(bool show) {
  // Stored even when there is no view yet; Attach applies a stored false to the window it makes.
  show_scrollbars_ = show;
  DocumentView* view = window_ ? window_->GetDocumentView() : nullptr;
  if (!view) return;
  view->SetScrollingMode(show ? VIEW_SCROLLING_AUTO : VIEW_SCROLLING_NEVER);
  view->UpdateScrollbars(true);
}

void EmbeddedWindowControl::SetScaleOption(int32_t option) {
  scale_option_ = option;
  // The zoom is set again at its present value, after the new option is stored. SetScale would not
  // do here, as it returns early when the value is unchanged.
  if (window_ && window_->GetZoom() != 100) window_->SetZoom(window_->GetZoom());
}

// Clamped first and compared afterwards: 5 becomes 20, and if the window is already at 20 nothing
// is set. Without a window the value is lost, not kept for a later Attach.
void EmbeddedWindowControl::SetScale(int32_t percent) {
  if (!window_) return;
  const int32_t scale = std::clamp(percent, MIN_SCALE, MAX_SCALE);
  if (scale == window_->GetZoom()) return;
  // The window tells the UI listener through OnZoomChanged.
  window_->SetZoom(scale);
}

// Small screen hides the window's layout mode without changing it. A layout mode outside 1 to 4
// reads as 0, as does a missing window.
int32_t EmbeddedWindowControl::GetRenderingMode() const {
  if (small_screen_) return SMALL_SCREEN_MODE;
  const int32_t mode = browser_window_seam::GetLayoutMode(window_);
  return mode >= 1 && mode <= 4 ? mode : 0;
}

// Mode 5 sets the flag and leaves the layout mode alone. Any other value clears the flag and sets
// the layout mode, with values outside 1 to 4 taken as 0, so 7 ends in mode 0.
void EmbeddedWindowControl::SetRenderingMode(int32_t mode) {
  small_screen_ = mode == SMALL_SCREEN_MODE;
  if (small_screen_) return;
  browser_window_seam::SetLayoutMode(window_, mode >= 1 && mode <= 4 ? mode : 0);
}

// Without a window the type cannot be tested, and the stored word alone decides.
bool EmbeddedWindowControl::ScriptsDisabled() const {
  if (window_ && window_->GetType() == SCRIPTS_ALWAYS_TYPE) return false;
  return window_value_ != 0;
}

// 1 means the address was handed to the window, not that it loads: errors other than lack of
// memory also give 1. The two numbers are ignored.
int32_t EmbeddedWindowControl::OpenUrl(const uni_char* url, int32_t, int32_t) {
  if (!window_ || !url) return 0;
  // Searches, the site shortcut and the address itself: the window decides.
  if (window_->OpenTypedAddress(url) == STATUS_NO_MEMORY) return 0;
  return 1;
}

// Without a budget nothing happens; without a current document the trim still runs.
void EmbeddedWindowControl::PrepareTypedOpen() {
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  BaseDocument* current = window_ ? window_->GetCurrentDocument() : nullptr;
  if (!budget) return;
  // The shown document is the newest, so the trim takes older ones first,
  // and it stays out of the budget while the new address loads.
  if (current && budget->AddCachedDocument(current) == STATUS_NO_MEMORY) {
    // Running out of memory is recorded but does not stop the trim below.
    static_cast<void>(RecordErrorCondition(STATUS_NO_MEMORY));
  }
  static_cast<void>(budget->FreeCachedDocuments(TYPED_OPEN_TRIM_BYTES));
  if (current) budget->RemoveCachedDocument(current);
}

// Each path answers reply once, with 1 for yes and 2 for everything else. A message that cannot be
// copied is answered 2 without asking, so the form is not left waiting.
void EmbeddedWindowControl::AskResendForm(std::u16string_view text, WindowQuestionReply* reply) {
  UniString message;
  if (message.Set(text.data(), static_cast<int>(text.size())).IsError()) {
    reply->OnQuestionAnswered(2);
    return;
  }
  const int32_t answer = AskQuestionYesNo(window_, nullptr, message.CStr());
  reply->OnQuestionAnswered(answer == MESSAGE_BOX_ANSWER_YES ? 1 : 2);
}

// False when the URL's name cannot be copied, otherwise the listener's own answer. The text it
// receives points into a local string and ends with the call.
bool EmbeddedWindowControl::ShowLoadError(int32_t message_id, const UrlHandle& target) {
  UniString name;
  if (target.CopyUniStringAttribute(URL_USTR_NAME, &name).IsError()) return false;
  return loading_->OnUrlHandedOut(
      message_id, std::u16string_view(name.CStr(), static_cast<size_t>(name.Length())));
}

void EmbeddedWindowControl::DestroyEmbeddedWindow() {
  // Keep this call last: the hook is given the control to remove its window, and nothing of the
  // object is touched here afterwards.
  if (destroy_hook_) destroy_hook_(destroy_data_, this);
}
