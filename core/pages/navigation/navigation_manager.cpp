/*
 * Runs one window's or frame's loads, from a request to a page in the history. OpenUrl decides
 * whether a URL is refused, jumped to within the shown page, run as script, given to a program or
 * loaded through StartLoad. Messages from the URL layer then come in by HandleMessage and move
 * load_phase_ on until a document is made, a file is saved or the load fails. StopLoading resets
 * the fields that describe a load, so callers set or restore them after it. history_ is kept
 * sorted by position, and current_entry_ is the entry shown.
 */
#include "core/pages/navigation/navigation_manager.h"

#include <algorithm>
#include <string>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/language/language_module.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/display/sheets/builtin_sheets_module.h"
#include "core/display/view/document_view.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/file/core_file.h"
#include "core/graphics/images/image_module.h"
#include "core/modules/module_slots.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/frames/frame_trees.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/navigation/embedded_object_url_request.h"
#include "core/pages/navigation/history_entry.h"
#include "core/pages/script/page_script_environment.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/pages/windows/window_control.h"
#include "core/pages/windows/window_inline_host.h"
#include "core/pages/windows/window_page_events.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/url/cache/cache_errors.h"
#include "core/url/model/url_authority.h"
#include "core/url/pages/error_page.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

ViewerActionSource::~ViewerActionSource() = default;

namespace {

ViewerActionSource* g_viewer_actions = nullptr;

// Console texts of refused opens; the URL is the entry's own field.
constexpr int32_t STRING_OPEN_REFUSED = static_cast<int32_t>(0xAC95AE5Fu);
constexpr int32_t STRING_SCHEME_UNSUPPORTED = static_cast<int32_t>(0x42B022DEu);
constexpr int32_t STRING_EXTERNAL_SCHEME = static_cast<int32_t>(0x722A82AFu);

// Load errors handled without a report.
constexpr int32_t ERROR_RESEND_FORM = 33049;
constexpr int32_t ERROR_QUIET_1 = 33366;
constexpr int32_t ERROR_QUIET_2 = 33044;
constexpr int32_t ERROR_OFFLINE = 32871;
constexpr int32_t ERROR_SCHEME_UNSUPPORTED = 20003;

constexpr int32_t PREF_DISPLAY_FRAMES = 12;
constexpr int32_t PREF_NETWORK_CACHE_HTTPS_AFTER_SESSIONS = 4;
constexpr int32_t PREF_NETWORK_EXPIRY_HISTORY = 5;
constexpr int32_t PREF_NETWORK_EXPIRY_LOAD = 6;

// A frame walks up through at most this many ancestors.
constexpr int MAX_ANCESTORS = 100;

// The record's address is the message id, so two handles to one record that differ only in their
// fragment have the same id.
MessageParam IdOf(const UrlHandle& url) { return reinterpret_cast<MessageParam>(url.Record()); }

// The fallback is used only when the whole group is missing; otherwise the group's own answer
// stands.
int32_t ReadIntPref(int32_t group_id, int32_t index, int32_t fallback) {
  const PrefGroup* group = CurrentPrefGroup(group_id);
  return group ? group->GetInt(index) : fallback;
}

// Content a page document shows by itself. DefaultViewerAction shows these without asking, and
// CreateDocument abandons a load of another type unless it is an image or goes to a plug-in.
bool IsShownContentCode(int code) {
  switch (code) {
    case CONTENT_HTML: case CONTENT_XML: case CONTENT_SVG: case CONTENT_WML: case CONTENT_WBMP:
    case CONTENT_TEXT: case CONTENT_TV: case CONTENT_SCRIPT: case CONTENT_CSS:
    case CONTENT_GIF: case CONTENT_JPEG: case CONTENT_XBM: case CONTENT_BMP: case CONTENT_PNG:
    case CONTENT_ICON:
      return true;
    default:
      return false;
  }
}

// Windows of these types keep just the entry they show: CreateDocument deletes the others, and
// Reload does nothing in them.
bool IsNoHistoryWindowType(int32_t type) { return type == 6 || type == 7 || type == 8 || type == 10; }

// The view points into holder, so holder must outlive it. Leading slashes are cut, so "/cache" and
// "cache" both come out as "cache".
std::string_view PathOf(const UrlHandle& url, ByteString* holder) {
  url.GetStringAttribute(URL_STR_PATH_QUERY, holder);
  std::string_view path(holder->IsEmpty() ? "" : holder->CStr());
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return path;
}

// Tests for presence, not length: an anchor that is there but empty counts as a fragment.
bool HasFragment(const UrlHandle& url) { return url.GetAnchor() != nullptr; }

bool SameFragment(const UrlHandle& a, const UrlHandle& b) {
  const char* x = a.GetAnchor();
  const char* y = b.GetAnchor();
  // With one side missing, x == y is true only when both are null, so an absent anchor differs
  // from an empty one.
  if (!x || !y) return x == y;
  return std::string_view(x) == std::string_view(y);
}

// A tree whose parse was cut off (memory ran out, or the load was
// stopped) is read again rather than shown as the page.
bool HoldsWholeTree(PageDocument* page) {
  MarkupDocument* tree = page->GetMarkupDocument();
  // The shortage is looked for twice, in the tree's reports and in its state. GoToPosition reads a
  // page that fails this test again, unless it is a frameset.
  return tree && page->IsParseEndDone() && tree->OutOfMemoryReports() == 0 &&
         !tree->State()->OutOfMemory();
}

// Parsed, and every sheet, image and script it loads has come or failed.
bool PageComplete(PageDocument* page) {
  // No page means nothing to wait for, so a manager whose document is missing or is not a page
  // counts as complete.
  if (!page) return true;
  // The released-reader flag stands in for the end of the parse; without it a page that has the
  // flag but no parse end would keep its window loading.
  const bool parsed =
      page->IsParseEndDone() || (page->GetViewFlags() & PAGE_VIEW_READER_RELEASED) != 0;
  return parsed && page->InlineWork().AreInlineLoadsDone();
}

}  // namespace

// The source is not owned. With a null source ChooseViewerAction falls back to
// DefaultViewerAction.
void SetViewerActionSource(ViewerActionSource* source) noexcept { g_viewer_actions = source; }

int32_t DefaultViewerAction(const UrlHandle& url) {
  const int code = url.GetIntAttribute(URL_INT_CONTENT_CODE);
  // This answer is not final: OnHeaders parks the load in LOAD_PHASE_TYPE_UNKNOWN and asks again
  // when more data comes.
  if (code == CONTENT_UNDETERMINED) return VIEWER_TYPE_UNKNOWN;
  if (IsShownContentCode(code) || url.GetIntAttribute(URL_INT_IS_IMAGE) != 0) return VIEWER_SHOW;
  // Application and download descriptors and DRM content go to the device
  // the way shown content goes to a document; a shortcut opens its address.
  if (code == CONTENT_JAD || code == CONTENT_DOWNLOAD_DESCRIPTOR || code == CONTENT_DRM ||
      code == CONTENT_SHORTCUT)
    return VIEWER_SHOW;
  // In RunViewerAction this ends the load and asks the host, or in a frame opens a page that links
  // to the content.
  return VIEWER_ASK;
}

// Works only on its inputs, in two steps: r and v first note whether validation is wanted, then
// the mode is picked. With expiry_rules on and the URL neither seen nor named by the shown page,
// an ordinary open has reload_word 0 and gives DOCUMENT_CACHE_BY_EXPIRY. A reload of the shown
// page without frames has reload_word 1 and r false: plain_reload set gives
// DOCUMENT_CACHE_VALIDATE, clear gives DOCUMENT_CACHE_RELOAD.
int ChooseCacheMode(const CacheModeInputs& in) {
  const bool seen = in.seen_in_load && in.loaded;
  bool r = false;
  bool v = false;
  // A pending replace leaves r and v false, so neither the record's generation nor revalidate
  // counts for it.
  if (!in.pending_replace) {
    r = in.current_generation;
    if (in.revalidate) {
      r = true;
      v = true;
    } else if (in.reload && in.shows_same_record && !in.keeps_frames) {
      // Reloading the shown record drops the credit for being of the current generation, so
      // plain_reload alone chooses between validating and fetching again.
      r = false;
    }
  }
  // A URL already fetched during this window load is not fetched twice: seen, loaded, expiry_rules
  // on and no validation due gives DOCUMENT_CACHE_USE even in a reload.
  if (seen || in.names_shown_document || !in.expiry_rules) {
    if (in.must_revalidate || v) return DOCUMENT_CACHE_VALIDATE;
    // The condition is the whole of "expiry_rules or not reload", so only a reload with
    // expiry_rules off gives DOCUMENT_CACHE_RELOAD here.
    if (in.loaded) return in.expiry_rules || !in.reload ? DOCUMENT_CACHE_USE : DOCUMENT_CACHE_RELOAD;
    return DOCUMENT_CACHE_BY_EXPIRY;
  }
  if (in.reload_word == 0) return DOCUMENT_CACHE_BY_EXPIRY;
  return r || in.plain_reload ? DOCUMENT_CACHE_VALIDATE : DOCUMENT_CACHE_RELOAD;
}

// Two targets are limited. A file URL may come from another file or from three internal pages; an
// internal URL asked for in a frame by a page that is not internal must be "blank". Other pairs
// pass, and an empty source leaves nothing to compare.
bool IsAllowedFromReferrer(const UrlHandle& u, const UrlHandle& source, bool in_frame) {
  if (source.IsEmpty()) return true;
  ByteString holder;
  if (u.Type() == URL_TYPE_FILE) {
    if (source.Type() == URL_TYPE_FILE) return true;
    if (source.Type() != URL_TYPE_INTERNAL) return false;
    std::string_view page = PathOf(source, &holder);
    // The comparison is with the whole path and query, so "cache" matches while "cache?x" does
    // not.
    return page == "drives" || page == "cache" || page == "history";
  }
  if (u.Type() == URL_TYPE_INTERNAL && in_frame && source.Type() != URL_TYPE_INTERNAL)
    return PathOf(u, &holder) == "blank";
  return true;
}

// The destructor deletes none of the three. A null frame gives the frame id -1, and a null window
// is allowed: the methods test window_ before they use it.
NavigationManager::NavigationManager(BrowserWindow* window, FrameNode* frame, BaseDocument* parent)
    : window_(window), frame_(frame), parent_document_(parent) {}

NavigationManager::~NavigationManager() {
  if (window_) window_->ForgetResendQuestions(this);
  // The pages go while router_ still points at a router; unsubscribing and deleting the router
  // come after.
  ClearHistory();
  // The card timer leaves the router before the router goes.
  wml_deck_.DropContext();
  // Unsubscribing leaves the merge message registered, so this is never
  // keyed on the subscribed flag.
  if (router_) router_->UnsubscribeListener(this);
  if (own_router_) {
    own_router_->UnsubscribeListener(this);
    // A load still listing the router (a frame page's inline load, say)
    // must not post to it once it is gone.
    UrlModule* urls = UrlModule::Current();
    if (urls && urls->Service()) urls->Service()->RemoveRouter(own_router_.get());
    own_router_.reset();
  }
  router_ = nullptr;
  queued_messages_.DeleteAll();
  loading_pin_.UnsetUrl();
  data_pin_.UnsetUrl();
}

// A second call keeps the router made before and only subscribes again if that is needed.
Status NavigationManager::CreateMessageRouter() {
  if (!own_router_) {
    own_router_ = MakeOwn<MessageRouter>();
    if (!own_router_) return STATUS_NO_MEMORY;
  }
  router_ = own_router_.get();
  return Subscribe(true);
}

Status NavigationManager::Subscribe(bool on) {
  if (!router_) return STATUS_OK;
  if (on) {
    if (subscribed_) return STATUS_OK;
    static constexpr MessageId ids[] = {
        MSG_NAV_SHOW_CONTENT, MSG_DOC_REFLOW,          MSG_DOC_SUSPENSION_END, MSG_URL_DATA_RESET,
        MSG_URL_LOAD_ERROR,   MSG_URL_HEADERS_READY,   MSG_URL_DATA_ARRIVED,   MSG_URL_LOADED,
        MSG_URL_NOT_MODIFIED, MSG_URL_RESTART,         MSG_NAV_OPEN_PENDING,   MSG_OBJECT_OPEN_URL,
        MSG_DOC_INLINE_TIMEOUT, MSG_NAV_REFRESH,       MSG_NAV_CLOSE_WINDOW,   MSG_NAV_MERGE_HISTORY,
        MSG_WML_REFRESH,      MSG_NAV_DRAIN};
    // subscribed_ is set only after this succeeds, so a failed attempt can be repeated with the
    // same call.
    RETURN_IF_ERROR(router_->SubscribeMany(this, 0, ids, static_cast<int>(std::size(ids))));
    subscribed_ = true;
    return STATUS_OK;
  }
  if (!subscribed_) return STATUS_OK;
  subscribed_ = false;
  // This drops all the messages at once, so the merge message is put back by itself: entries that
  // share a position can still be merged while the manager is otherwise unsubscribed.
  router_->UnsubscribeListener(this);
  return router_->Subscribe(this, MSG_NAV_MERGE_HISTORY, 0);
}

int32_t NavigationManager::GetFrameId() const { return frame_ ? frame_->GetId() : -1; }

void NavigationManager::HandOffLoadingUrl() {
  // Cleared before the window is called, so that a message handled during that call cannot hand
  // the URL over a second time.
  handoff_pending_ = false;
  const UrlHandle url = loading_url_;
  if (window_) {
    window_->HandToDownloadAgent(url);
    window_->SetCursorLoadState(2);
  }
  // The shown page stays; the content is the device's now.
  StopLoading(true, false, 0);
}

void NavigationManager::OnPendingHandOff(MessageId id) {
  // While this is set HandleUrlMessage ignores URL messages, so one raised by the stop or the
  // hand-off itself is not handled inside this one.
  in_message_ = true;
  // A load that fails hands nothing over: the device would get a part.
  if (id == MSG_URL_LOAD_ERROR)
    StopLoading(true, false, 0);
  else if (loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING)
    HandOffLoadingUrl();
  in_message_ = false;
}

// The pins and the view's update delay follow the step out of or into idle, not each change:
// STARTED to SHOWN alters nothing but the phase. Leaving idle pins loading_url_, so the URL has to
// be set before the phase, as StartLoad does.
void NavigationManager::SetLoadPhase(int32_t phase) {
  // Only the hand-off itself sets its phase: any other move forgets it.
  handoff_pending_ = false;
  if (load_phase_ != LOAD_PHASE_IDLE && phase == LOAD_PHASE_IDLE) {
    loading_pin_.UnsetUrl();
    data_pin_.UnsetUrl();
    if (view_) view_->EndUpdateDelay();
    user_requested_copy_ = false;
  } else if (load_phase_ == LOAD_PHASE_IDLE && phase != LOAD_PHASE_IDLE) {
    loading_pin_.SetUrl(loading_url_);
    if (window_ && !InFrame()) (void)window_->SetFavicon(nullptr);
    if (view_) view_->StartFirstUpdateDelay();
  }
  load_phase_ = phase;
}

// During a load the pin must move with the URL. In idle nothing is pinned, and SetLoadPhase pins
// the URL when the load begins.
void NavigationManager::SetLoadingUrl(const UrlHandle& url) {
  loading_url_ = url;
  if (load_phase_ != LOAD_PHASE_IDLE) loading_pin_.SetUrl(url);
}

BaseDocument* NavigationManager::GetCurrentDocument() const {
  return current_entry_ ? current_entry_->GetDocument() : nullptr;
}

// Null covers both no document and a document of another type, so callers need just one test
// before using page methods.
PageDocument* NavigationManager::CurrentPage() const {
  BaseDocument* document = GetCurrentDocument();
  return document && document->GetType() == DOCUMENT_TYPE_PAGE ? static_cast<PageDocument*>(document) : nullptr;
}

// Before the first entry exists, the URL being loaded answers for the current one.
const UrlHandle& NavigationManager::GetCurrentUrl() const {
  return current_entry_ ? current_entry_->GetUrl() : loading_url_;
}

// In the phases left out here the load still waits for its type, a file, the device or a restart,
// whatever the page says.
bool NavigationManager::IsLoadFinished() const {
  if (load_phase_ != LOAD_PHASE_IDLE && load_phase_ != LOAD_PHASE_SHOWN) return false;
  return PageComplete(CurrentPage());
}

// Equips a new page before it is read: the page adopts its layout hosts, inline loads and events,
// and the view is attached after them. When memory runs out midway, CreateDocument and
// ReuseDocument drop the page together with what it has adopted so far.
Status NavigationManager::GiveLayout(PageDocument* page) {
  // The page lays out and paints through hosts of its own, styled with the
  // browser's sheets beside its own.
  Own<PageLayoutHosts> hosts = MakeOwn<PageLayoutHosts>(page);
  if (!hosts) return STATUS_NO_MEMORY;
  if (BuiltinSheetsModule* sheets = BuiltinSheetsModule::Current()) hosts->SetGlobalSheets(sheets->Sheets());
  // Painting() is taken before the move below, because hosts is empty after it.
  page->SetInteractiveSide(hosts->Painting());
  page->AdoptLayout(std::move(hosts));
  Own<WindowInlineHost> inline_host = MakeOwn<WindowInlineHost>(page);
  if (!inline_host) return STATUS_NO_MEMORY;
  page->AdoptInlineHost(std::move(inline_host));
  // What the user and the page's scripts do on it reaches the window.
  Own<WindowPageEvents> events = MakeOwn<WindowPageEvents>(page);
  if (!events) return STATUS_NO_MEMORY;
  page->AdoptEventServices(std::move(events));
  RETURN_IF_ERROR(page->AttachView());
  // A frameset or inline frames are built through the one frames code.
  static FrameTrees frames;
  // One static object serves the pages equipped here. It lives to the end of the program, so no
  // page has to own it.
  page->SetFrameTrees(&frames);
  return STATUS_OK;
}

ViewWindow* NavigationManager::ViewSide::GetWindow() { return manager_->window_; }

// Asks the manager on each call, so after a history move the view gets the page shown then, not
// the one it started with.
ViewPageDocument* NavigationManager::ViewSide::GetCurrentDocument() { return manager_->CurrentPage(); }

int32_t NavigationManager::ViewSide::GetFrameId() { return manager_->GetFrameId(); }

void NavigationManager::RestyleLinksTo(const UrlHandle& url) {
  PageDocument* page = CurrentPage();
  if (!page || url.IsEmpty()) return;
  UrlHandle shown = page->GetUrl();
  // A redirected page is known by the address it ended at, so that one is compared with url.
  const UrlHandle target = shown.GetUrlAttribute(URL_URL_REDIRECT);
  if (!target.IsEmpty()) shown = target;
  // A page that is itself still loading url is passed over; once the load is idle it is restyled
  // like the others.
  if (shown.Record() == url.Record() && load_phase_ != LOAD_PHASE_IDLE) return;
  page->RestyleLinksTo(url);
}

void NavigationManager::UpdateViewSize() {
  if (!view_) return;
  PageDocument* page = CurrentPage();
  if (page && (page->GetViewWidth() != view_->GetViewWidth() || page->GetViewHeight() != view_->GetViewHeight()))
    page->SetViewSize(view_->GetViewWidth(), view_->GetViewHeight(), true);
}

// inline_expiry_mode_ is the mode the last OpenUrl chose, so the page's images and other parts
// follow the expiry rules of the page's own load. Without a page or window the answer is 0.
int32_t NavigationManager::SetViewSettings(bool show_images) {
  PageDocument* page = CurrentPage();
  if (!page || !window_) return 0;
  // A page that chose its own mode keeps it.
  const int32_t mode =
      window_->GetAutomaticModes() ? page->GetLayoutMode() : window_->GetLayoutMode();
  return page->ApplyViewSettings(show_images, window_->LoadsImages(), mode, inline_expiry_mode_);
}

// Only STATUS_NO_MEMORY goes further; other errors end here unheard. A caller for whom another
// error matters has to look at the status itself.
void NavigationManager::ReportError(Status status) {
  if (status != STATUS_NO_MEMORY) return;
  if (window_)
    window_->RaiseErrorStatus(status);
  else
    (void)RecordErrorCondition(status);
}

Status NavigationManager::TellUrlChanged(const UrlHandle& url) {
  // A frame has no address display of its own, so only the top manager looks for a control.
  WindowControl* control = window_ && !InFrame() ? window_->GetWindowControl() : nullptr;
  if (!control) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, true, &name));
  control->OnUrlChanged(std::u16string_view(name.CStr() ? name.CStr() : u""));
  return STATUS_OK;
}

void NavigationManager::TellWindowsUrlChanged(const UrlHandle& url) {
  // This window too: the page that loads the URL is passed over by
  // RestyleLinksTo, while the other frames of its frameset and a page's
  // own links to the part it jumped to must show the visit.
  if (BrowserWindowList* windows = BrowserWindowList::Current())
    windows->NotifyUrlChanged(url, nullptr);
}

Status NavigationManager::AddConsoleEntry(const UrlHandle& url, int32_t string_id,
                                          const char* fallback) {
  // A missing console is no error; the message is simply dropped.
  MessageConsole* console = GetCoreConsole();
  if (!console) return STATUS_OK;
  // A RaiseIfError inside the lambda leaves it early, and its status becomes the result of Run.
  return RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.window_id = window_ ? window_->GetId() : 0;
    RaiseIfError(url.BuildConsoleName(true, &entry.url));
    UniString text;
    // An id of 0 skips the lookup; a lookup that fails or finds an empty string ends at the
    // fallback text too.
    if (string_id != 0 && GetLanguageString(string_id, &text) == STATUS_OK && !text.IsEmpty()) {
      RaiseIfError(entry.message.Set(text.CStr()));
    } else {
      // Without a language file the message still says what happened.
      RaiseIfError(entry.message.SetFrom8(fallback));
    }
    console->AddMessage(entry);
  });
}

void NavigationManager::ConsoleRefusal(const UrlHandle& url, int32_t string_id) {
  ReportError(AddConsoleEntry(url, string_id, "Refused to open"));
}

void NavigationManager::ConsoleLoadError(const UrlHandle& url, int32_t error) {
  ReportError(AddConsoleEntry(url, CacheErrorText(error), "Loading failed"));
}

// Folds each error into STATUS_NO_MEMORY, the one status ReportError passes on.
Status NavigationManager::ConsoleMessage(const UrlHandle& url, int32_t string_id) {
  const Status status = AddConsoleEntry(url, string_id, "");
  return status.IsError() ? STATUS_NO_MEMORY : status;
}

// --- Downloads and hand-offs ------------------------------------------------

bool NavigationManager::IsExternalScheme(const UrlHandle& url) {
  const int type = url.Type();
  if (type == URL_TYPE_MAILTO || type == URL_TYPE_34) return true;
  // Tested before the facade is asked: a javascript: URL the facade does not support would
  // otherwise count as external.
  if (type == URL_TYPE_JAVASCRIPT) return false;
  UrlModule* urls = UrlModule::Current();
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  // Without a facade nothing can be loaded here, so the schemes not settled above all count as
  // external.
  return !facade || !facade->IsSupportedScheme(url);
}

// Answers 2 when the URL stays here, 3 when a program took it, or the value of a failed status.
// OpenUrl tests for the 3 as a plain number, so the two have to change together.
int32_t NavigationManager::HandOffTrustedProtocol(const UrlHandle& url) {
  constexpr int32_t STAYS = 2;
  constexpr int32_t HANDED_OFF = 3;
  if (url.IsEmpty()) return STATUS_MISSING.Value();
  auto* ui = static_cast<UiPrefGroup*>(CurrentPrefGroup(PREF_GROUP_UI));
  if (!ui) return STAYS;
  int32_t kind = 0;
  UniString application;
  const Status found = RecoveryFrame::Run([&]() -> Status {
    ByteString scheme8;
    url.GetStringAttribute(URL_STR_SCHEME, &scheme8);
    UniString scheme;
    RETURN_IF_ERROR(scheme.SetFrom8(scheme8.CStr()));
    const int32_t index = ui->FindTrustedProtocol(scheme.CStr());
    if (index < 0) return STATUS_ERROR;
    return ui->GetTrustedProtocol(index, &kind, &application);
  });
  if (!found.IsOk()) return STAYS;
  if (kind != TRUSTED_PROTOCOL_SYSTEM && kind != TRUSTED_PROTOCOL_APPLICATION) return STAYS;
  if (url.Type() == URL_TYPE_MAILTO) return STAYS;
  // The system kind has no program of its own: with application emptied, RunProgram below gets the
  // address itself as the thing to run.
  if (kind == TRUSTED_PROTOCOL_SYSTEM) application.Delete(0);
  // The program sees the address without credentials.
  UniString name;
  if (url.BuildUniName(URL_FORM_NO_CREDENTIALS, true, &name) == STATUS_NO_MEMORY)
    return STATUS_NO_MEMORY.Value();
  if (!window_ || name.IsEmpty()) return STAYS;
  const Status ran = application.IsEmpty() ? window_->RunProgram(name.CStr(), nullptr)
                                           : window_->RunProgram(application.CStr(), name.CStr());
  if (ran == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  // A program that did not run leaves the URL here.
  return ran.IsOk() ? HANDED_OFF : STAYS;
}

void NavigationManager::SetApplicationPath(const uni_char* text) {
  constexpr int MAX_UNITS = 255;
  if (!text || !*text) {
    application_path_.Delete(0);
    return;
  }
  int length = 0;
  while (length < MAX_UNITS && text[length]) ++length;
  // Kept as it was when the copy cannot be made.
  UniString copy;
  if (copy.Set(text, length).IsOk()) application_path_ = std::move(copy);
}

// --- Opening ---------------------------------------------------------------

Status NavigationManager::OpenUrl(const UrlHandle& url_in, const UrlHandle& referrer_in,
                                  const OpenUrlOptions& options) {
  // Copies: either may be a field this open changes.
  const UrlHandle u = url_in;
  const UrlHandle r = referrer_in;
  PageDocument* page = CurrentPage();
  const bool frames_on = ReadIntPref(PREF_GROUP_DISPLAY, PREF_DISPLAY_FRAMES, 1) != 0;
  // History moves and other loads read separate preferences; the 2 and the 0 apply only when the
  // network group is missing.
  const int32_t expiry_pref = options.history_expiry
                                  ? ReadIntPref(PREF_GROUP_NETWORK, PREF_NETWORK_EXPIRY_HISTORY, 2)
                                  : ReadIntPref(PREF_GROUP_NETWORK, PREF_NETWORK_EXPIRY_LOAD, 0);
  // Each open starts without it; OnLoadError sets it again when it puts an error page in place of
  // the content.
  error_target_ = false;

  // A direct open gives way to a different open that is already pending. With A loading and B
  // pending, a direct open of C ends here; with A loading and a fragment of A pending, C goes on.
  if (options.direct && !pending_open_url_.IsEmpty() && pending_open_url_.Record() != u.Record() &&
      !(pending_open_url_.Record() == loading_url_.Record() && HasFragment(pending_open_url_)))
    return STATUS_OK;

  // The document that asked decides, not the Referer it chose to send; a
  // user's activation inside a page is still that page's request.
  if (!options.trusted) {
    const UrlHandle& source = options.origin.IsEmpty() ? r : options.origin;
    if (!u.IsEmpty() && !IsAllowedFromReferrer(u, source, InFrame())) {
      ConsoleRefusal(u, STRING_OPEN_REFUSED);
      // The caller gets success, because the refusal has been told to the console and nothing is
      // left to undo.
      return STATUS_OK;
    }
  }
  // Set for refused jumps and real loads alike, this is the mode the page's own parts will use
  // through SetViewSettings.
  inline_expiry_mode_ = options.expiry_rules ? expiry_pref : 2;

  bool names_shown = false;
  if (page && !u.IsEmpty()) {
    const UrlHandle& shown = page->GetUrl();
    // With URL_INT_NO_SHARE on the shown URL the two addresses are compared as text, not by
    // record. A null CStr is read as "", since a string_view must not be built from null.
    if (shown.GetIntAttribute(URL_INT_NO_SHARE) != 0) {
      ByteString a, b;
      u.GetStringAttribute(URL_STR_FORM_11, &a);
      shown.GetStringAttribute(URL_STR_FORM_11, &b);
      names_shown = std::string_view(a.CStr() ? a.CStr() : "") == std::string_view(b.CStr() ? b.CStr() : "");
    } else {
      names_shown = u.Record() == shown.Record();
    }
  }
  // Only a fragment of the shown page counts as naming it from here on.
  names_shown = names_shown && !options.no_fragment_jump && page && HasFragment(u) && !options.reload;
  // JumpToFragment answers 3 when it made the jump and 2 when this is no case for one; after a 2
  // the URL is opened like an ordinary load.
  if (names_shown) {
    Status jumped = JumpToFragment(u, false);
    if (jumped == Status(3)) return STATUS_OK;
    if (jumped == STATUS_NO_MEMORY) return jumped;
  }

  // A javascript: URL runs in the shown document, whoever opened it.
  if (!options.direct && page && u.Type() == URL_TYPE_JAVASCRIPT) {
    return RunScriptUrlInShownPage(page, u, options.origin.IsEmpty() ? r : options.origin);
  }

  // ClearHistory is deleting the entries a new document would join, so nothing is opened
  // meanwhile.
  if (clearing_) return STATUS_OK;
  // Stops a page from loading itself in its own frames without end: if A holds a frame that asks
  // for A, the first ancestor matches and the open ends. Records are compared, so a different
  // fragment does not get past the test. An open the user requested skips it.
  if (!options.user_requested) {
    int passed = 0;
    for (BaseDocument* ancestor = parent_document_; ancestor; ancestor = ancestor->GetParentDocument()) {
      if (!u.IsEmpty() && ancestor->GetUrl().Record() == u.Record()) return STATUS_OK;
      // The hundredth ancestor is still passed; the hundred and first ends the open even if its
      // URL differs.
      if (++passed > MAX_ANCESTORS) return STATUS_OK;
    }
  }

  if (u.IsEmpty()) {
    // With something already shown, an empty URL only winds up the load state. Otherwise a blank
    // page is made: empty_document_ lets CreateDocument skip its tests of the URL's load state and
    // return to idle by itself.
    if (!options.open_blank_if_empty && current_entry_) return FinishWithoutLoad();
    empty_document_ = true;
    SetLoadingUrl(u);
    if (current_entry_) send_referrer_ = current_entry_->GetKindWord();
    referrer_ = r;
    return CreateDocument(false, false);
  }

  // A different address stops the load under way. Opening the same record with the same fragment
  // does not, so the reload words that Reload has just set reach StartLoad.
  if (u.Type() != URL_TYPE_JAVASCRIPT && !loading_url_.IsEmpty() &&
      !(loading_url_.Record() == u.Record() && SameFragment(loading_url_, u))) {
    // The entry a history move asked for belongs to this open, not to the
    // load it stops.
    const int32_t position = requested_position_;
    const int32_t direction = history_direction_;
    const bool replace = replace_entry_;
    StopLoading(false, false, 0);
    requested_position_ = position;
    history_direction_ = direction;
    replace_entry_ = replace;
  }

  // Only an open the user asked for may start a program: a page's own
  // loads never do.
  const bool asked_by_user = options.from_user_action || options.user_requested || options.trusted;
  // An external address from a user's action skips the trusted-protocol table and is offered to
  // the host further down.
  const bool external = options.from_user_action && IsExternalScheme(u);
  if (asked_by_user && !external) {
    const int32_t handed = HandOffTrustedProtocol(u);
    if (handed == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
    if (handed == 3) return STATUS_OK;
  }

  UrlModule* urls = UrlModule::Current();
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  // The URL layer knows mailto:, gopher and wais but has nothing that
  // loads them.
  const bool never_loaded =
      u.Type() == URL_TYPE_MAILTO || u.Type() == URL_TYPE_GOPHER || u.Type() == URL_TYPE_WAIS;
  // What goes in here has a loader. The rest of the method deals with scripts, mail and schemes
  // that nothing here loads.
  if (facade && facade->IsSupportedScheme(u) && u.Type() != URL_TYPE_JAVASCRIPT && !never_loaded)
    return StartLoad(u, r, options, names_shown, frames_on);

  const bool asked = options.from_user_action || options.user_requested;
  // With scripting off for the asking host a javascript: URL is a scheme
  // like any other that nothing here handles.
  bool runs_script = false;
  if (u.Type() == URL_TYPE_JAVASCRIPT) RETURN_IF_ERROR(ScriptingPrefOnFor(r, &runs_script));
  bool taken = false;
  // ftp gets this far only when the facade is missing or does not support it; a supported ftp URL
  // has gone to StartLoad above.
  if (u.Type() == URL_TYPE_FTP || u.Type() == URL_TYPE_GOPHER || u.Type() == URL_TYPE_WAIS) {
    // The host is told, but whatever it answers the load still fails.
    if (!external && asked && window_)
      (void)window_->AskExternalHandling(STRING_EXTERNAL_SCHEME, u);
    else if (!external)
      ConsoleRefusal(u, STRING_EXTERNAL_SCHEME);
  } else if (u.Type() == URL_TYPE_MAILTO && !external) {
    // The host writes the mail; nothing is loaded here.
    if (window_) RETURN_IF_ERROR(window_->SendUrlNameToUi(u));
    taken = true;
  } else if (!runs_script) {
    // The host may take an address of another scheme. With no window, no control or a refusal,
    // taken stays false and the URL ends as unsupported below.
    UniString name;
    RETURN_IF_ERROR(u.CopyUniStringAttribute(URL_USTR_NAME, &name));
    WindowControl* control = window_ ? window_->GetWindowControl() : nullptr;
    taken = control && control->OfferUrl(std::u16string_view(name.CStr() ? name.CStr() : u""));
  } else {
    return RunScriptUrlInNewDocument(u, r);
  }
  // An address the user's own action leads out of the browser is the
  // host's to take or leave.
  if (taken || external) return STATUS_OK;
  // An open nobody asked for leaves only a console entry, so a page's own failed request does not
  // push the shown page away with an error.
  if (!asked) {
    ConsoleRefusal(u, STRING_SCHEME_UNSUPPORTED);
    return STATUS_OK;
  }
  // OnLoadError acts only on the id of the loading URL and would pass another one to the shown
  // page, so loading_url_ has to be set first.
  SetLoadingUrl(u);
  RETURN_IF_ERROR(OnLoadError(IdOf(u), ERROR_SCHEME_UNSUPPORTED));
  return STATUS_OK;
}

Status NavigationManager::RunScriptUrlInNewDocument(const UrlHandle& u, const UrlHandle& r) {
  // Only a frame that loads nothing else, or loads from the asking
  // server, takes the script's document.
  if (CurrentPage()) return STATUS_OK;
  // An address already on its way in this frame gives way only when it has the same type and
  // server as the asking one.
  if (!loading_url_.IsEmpty() &&
      !(loading_url_.Type() == r.Type() && loading_url_.SameServer(r, 1)))
    return STATUS_OK;
  SetLoadingUrl(u);
  referrer_ = r;
  send_referrer_ = 1;
  empty_document_ = true;
  // Makes a blank page under the script's URL, so that the script has a document to run in.
  // empty_document_ must be set by now, since the URL has no load behind it.
  RETURN_IF_ERROR(CreateDocument(false, false));
  PageDocument* page = CurrentPage();
  // CreateDocument can succeed without leaving a page for u, and the script must not run in
  // another document.
  if (!page || page->GetUrl().Record() != u.Record()) return STATUS_OK;
  return RunScriptUrlInShownPage(page, u, UrlHandle());
}

Status NavigationManager::StartLoad(const UrlHandle& u, const UrlHandle& r, const OpenUrlOptions& options,
                                    bool names_shown_document, bool frames_on) {
  if (window_) window_->SetCursorLoadState(1);
  // Copied because the field is cleared a few lines on, while ChooseCacheMode still needs the old
  // value.
  const bool pending_replace = pending_replace_;
  // link_request_ still holds what the pending open left in it; it is overwritten just below, so
  // this order matters.
  if (options.from_user_action || link_request_) user_load_ = true;
  user_requested_copy_ = options.user_requested;
  // Does nothing when Reload or OnRefresh has already turned the mode on, which keeps the words
  // they chose.
  SetReloadMode(options.reload);
  pending_open_url_ = UrlHandle();
  pending_replace_ = false;
  link_request_ = options.from_user_action;
  if (window_) ReportError(window_->MarkVisited(u));

  // The URL goes before the phase, because leaving idle is what pins loading_url_.
  SetLoadingUrl(u);
  SetLoadPhase(LOAD_PHASE_STARTED);
  requested_url_ = u;
  // A reload repeats what the entry noted about sending a referrer, while a new load sends one.
  if (options.reload)
    send_referrer_ = current_entry_ ? current_entry_->GetKindWord() : send_referrer_;
  else
    send_referrer_ = 1;
  referrer_ = r;

  // Only the very first load of a window shows its address at once. Later ones leave the shown
  // page's address in place until CreateDocument reports the new one.
  if (!current_entry_ && !parent_document_) RETURN_IF_ERROR(TellUrlChanged(u));
  if (window_) window_->StartLoading(true, !InFrame());

  PageDocument* page = CurrentPage();
  CacheModeInputs in;
  in.seen_in_load = window_ && window_->WasSeenInLoad(u);
  in.loaded = u.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED;
  in.pending_replace = pending_replace;
  in.current_generation = u.GetIntAttribute(URL_INT_CURRENT_GENERATION) != 0;
  in.revalidate = revalidate_;
  in.reload = options.reload;
  in.shows_same_record = page && page->GetUrl().Record() == u.Record();
  in.keeps_frames = page && page->HasFrameset() && frames_on;
  in.names_shown_document = names_shown_document && page;
  in.expiry_rules = options.expiry_rules;
  in.must_revalidate = u.GetIntAttribute(URL_INT_MUST_REVALIDATE) != 0;
  in.reload_word = reload_word_;
  in.plain_reload = plain_reload_;
  DocumentLoadOptions load;
  load.history = history_direction_ != 0;
  load.cache_mode = ChooseCacheMode(in);
  load.user_requested = options.user_requested ? 1 : 0;
  last_cache_mode_ = load.cache_mode;
  // A send_referrer_ of 0 blanks the referrer for the request alone; referrer_ keeps the address
  // for the history entry.
  const int answer = LoadDocumentUrl(u, router_, send_referrer_ ? r : UrlHandle(), load);
  // Tested before the general failure, so that running out of memory is not shown as an
  // unsupported scheme.
  if (answer == STATUS_NO_MEMORY.Value()) {
    StopLoading(false, true, 0);
    return STATUS_NO_MEMORY;
  }
  if (answer < 0) {
    // A scheme without a loader fails like a load that could not start.
    return OnLoadError(IdOf(u), ERROR_SCHEME_UNSUPPORTED);
  }
  // The data is pinned only when a load came of the call, and SetLoadPhase lets the pin go on the
  // way back to idle.
  if (answer != DOCUMENT_LOAD_NOTHING) {
    if (window_) ReportError(window_->MarkSeenInLoad(u));
    RETURN_IF_ERROR(data_pin_.SetUrl(u));
  }
  return STATUS_OK;
}

// Shows another part of the page without loading it. Answers 3 when that was done, 2 when the URL
// does not name the shown page or the moment is wrong, or a failed status. Callers must not treat
// the 2 as an error.
Status NavigationManager::JumpToFragment(const UrlHandle& url, bool replace) {
  PageDocument* page = CurrentPage();
  // A page already shown may jump while its images or scripts are still coming. In the earlier
  // phases the page on view is about to be replaced, so a jump there would be lost.
  const bool phase_ok = load_phase_ == LOAD_PHASE_IDLE || (load_phase_ == LOAD_PHASE_SHOWN && !PageComplete(page));
  if (!phase_ok || !pending_open_url_.IsEmpty() || !page) return Status(2);
  if (url.Record() != page->GetUrl().Record() ||
      (!loading_url_.IsEmpty() && loading_url_.Record() != url.Record()))
    return Status(2);
  // During a load, or with replace, the current entry just takes the new address. Only a jump in a
  // finished page adds a step for the user to go back over.
  if (load_phase_ != LOAD_PHASE_IDLE || replace) {
    if (current_entry_) current_entry_->SetUrl(url);
  } else {
    const int32_t position = window_ ? window_->GetCurrentHistoryPosition() + 1
                                     : (current_entry_ ? current_entry_->GetPosition() + 1 : 1);
    // The entry left keeps where the page stood, for back to return there.
    page->StorePagePosition();
    // The new entry shares the page without owning it. DeleteEntry passes the ownership on when
    // the owning entry goes first.
    Own<HistoryEntry> entry = MakeOwn<HistoryEntry>(url, page, false, position);
    if (!entry) return STATUS_NO_MEMORY;
    if (current_entry_) {
      entry->SetReferrer(current_entry_->GetReferrer());
      entry->SetKindWord(current_entry_->GetKindWord());
    } else {
      entry->SetReferrer(referrer_);
      entry->SetKindWord(send_referrer_);
    }
    // The window's count moves only now that the entry exists, so a failed allocation costs no
    // position. Should the window answer a number other than the one foreseen, the entry takes the
    // window's.
    if (window_ && window_->NewHistoryPosition() != position) entry->SetPosition(window_->GetCurrentHistoryPosition());
    HistoryEntry* raw = entry.release();
    InsertEntry(raw);
    current_entry_ = raw;
    ++entry_count_;
  }
  // Set along with the entry, so that a later open of the same part is recognised as the address
  // already here.
  loading_url_ = url;
  RETURN_IF_ERROR(TellUrlChanged(url));
  if (!window_ || !window_->IsLoading()) {
    UrlHandle visited = url;
    ReportError(visited.MarkVisited(true));
    TellWindowsUrlChanged(url);
  }
  RETURN_IF_ERROR(ScrollToFragmentOf(page, url));
  return Status(3);
}

namespace {

// The newest entry at the position, or null when an older one comes first
// (*older then true).
HistoryEntry* EntryAtPosition(HistoryEntry* last, int32_t position, bool* older) {
  *older = false;
  // The list is sorted, so meeting a lower position proves that none matches. With entries at 1, 3
  // and 5 and position 4 wanted, 5 is passed, 3 is lower, and the answer is null with older set.
  for (HistoryEntry* e = last; e; e = e->PreviousEntry()) {
    if (e->GetPosition() == position) return e;
    if (e->GetPosition() < position) {
      *older = true;
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// When the window's position belongs to a frame's history, this list has only older entries. The
// id is then kept by the frameset page, not by an entry.
int32_t NavigationManager::GetActiveFrameForPosition() const {
  if (!window_) return -1;
  bool older = false;
  auto* last = static_cast<HistoryEntry*>(history_.Last());
  if (HistoryEntry* entry = EntryAtPosition(last, window_->GetCurrentHistoryPosition(), &older))
    return entry->GetActiveFrameId();
  PageDocument* page = CurrentPage();
  return older && page && page->HasFrameset() ? page->GetFramesActiveFrameId() : -1;
}

// Writes to the same place GetActiveFrameForPosition reads, by the same choice between entry and
// page; the two must stay alike.
void NavigationManager::SetActiveFrameForPosition(int32_t frame_id) {
  if (!window_) return;
  bool older = false;
  auto* last = static_cast<HistoryEntry*>(history_.Last());
  if (HistoryEntry* entry = EntryAtPosition(last, window_->GetCurrentHistoryPosition(), &older)) {
    entry->SetActiveFrameId(frame_id);
    return;
  }
  PageDocument* page = CurrentPage();
  if (older && page && page->HasFrameset()) page->SetFramesActiveFrameId(frame_id);
}

void NavigationManager::RestoreWindowActiveFrame() {
  // Only where keypad navigation runs does the window keep its frames.
  if (!window_ || !window_->ExistingSpatialNavigator()) return;
  if (NavigationManager* top = window_->GetNavigationManager()) top->RestoreActiveFrame();
}

void NavigationManager::RestoreActiveFrame() {
  PageDocument* page = CurrentPage();
  FrameNode* root = page ? page->GetFramesetRoot() : nullptr;
  if (!root || !page->HasFrameset()) return;
  const int32_t id = GetActiveFrameForPosition();
  // With no id saved, the first leaf frame becomes active. An id whose frame no longer exists
  // changes nothing.
  FrameNode* frame = id >= 0 ? page->FindFrameById(id) : root->FirstLeaf();
  if (!frame || frame == page->GetActiveFrameNode()) return;
  page->SetActiveFrameNode(frame);
  if (DocumentView* view = page->GetDocumentView()) view->InvalidateAll();
}

// With scroll set, a URL without a fragment, or with an empty one, does nothing. With it clear,
// even an empty name is passed on, so the target can follow an entry that names no part.
Status NavigationManager::ScrollToFragmentOf(PageDocument* page, const UrlHandle& url,
                                             bool scroll) {
  PageInteractiveHost* interactive = page->GetInteractive();
  if (!interactive || (scroll && !url.GetAnchor())) return STATUS_OK;
  UniString fragment;
  if (url.GetAnchor()) RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_FRAGMENT, &fragment));
  // An empty fragment keeps the page where it stands.
  if (scroll && fragment.IsEmpty()) return STATUS_OK;
  std::u16string name(fragment.CStr(), static_cast<size_t>(fragment.Length()));
  size_t length = name.size();
  // Unescaping can only shorten the text and reports the new length: "a%20b" goes from 5 units to
  // 3, and the resize cuts off the rest.
  UniUnescapeUrlInPlace(name.data(), &length);
  name.resize(length);
  MarkupNode* root = page->GetRootElement();
  // The target follows the tree; the scroll needs its boxes.
  interactive->Activation()->Activation()->ScrollToFragment(name.c_str(), root, root != nullptr,
                                                            scroll);
  return STATUS_OK;
}

void NavigationManager::Reload(bool from_user_action, bool plain, int32_t option, bool revalidate) {
  if (window_ && (!window_->HasCapability(WINDOW_CAN_RELOAD) || IsNoHistoryWindowType(window_->GetType())))
    return;
  if (clearing_) return;
  // StopLoading turns the reload mode off and resets its words, so it has to run before they are
  // set below.
  StopLoading(false, false, 0);
  if (!current_entry_ || !GetCurrentDocument()) return;
  current_entry_->SetScriptWritten(false);
  PageDocument* page = CurrentPage();
  const bool keep_frames =
      page && page->HasFrameset() && ReadIntPref(PREF_GROUP_DISPLAY, PREF_DISPLAY_FRAMES, 1) == 0;
  revalidate_ = revalidate;
  SetReloadMode(true);
  // Follows SetReloadMode, which writes defaults of its own into these fields when it changes the
  // mode.
  SetReloadWords(1, plain ? 1 : 0, 1, option);
  OpenUrlOptions options;
  options.reload = true;
  options.user_requested = true;
  options.open_blank_if_empty = keep_frames;
  options.from_user_action = from_user_action;
  options.trusted = true;
  const UrlHandle url = current_entry_->GetUrl();
  const UrlHandle referrer = current_entry_->GetReferrer().IsEmpty() ? referrer_ : current_entry_->GetReferrer();
  ReportError(OpenUrl(url, referrer, options));
}

// Returning early when nothing changes is needed: Reload sets the mode and then its own words, and
// StartLoad calls this again with the same value. Without the test, that second call would put the
// defaults back.
void NavigationManager::SetReloadMode(bool on) {
  if (reloading_ == on) return;
  reload_word_ = on ? 1 : 0;
  reloading_ = on;
  plain_reload_ = on ? 0 : 1;
  inline_reload_ = 0;
  reload_option_ = 1;
}

void NavigationManager::SetReloadWords(int32_t reload, int32_t plain, int32_t inline_reload, int32_t option) {
  reload_word_ = reload;
  plain_reload_ = plain;
  inline_reload_ = inline_reload;
  reload_option_ = option;
}

// Brings the manager back to idle, resets what belongs to one load and aborts loading_url_. The
// page shown stays; a reason other than 0 also stops its parsing, and end_loading ends the
// window's loading state whether or not the page is complete.
void NavigationManager::StopLoading(bool restore, bool end_loading, int32_t reason) {
  UrlModule* urls = UrlModule::Current();
  // This call and the one with false near the end bracket the stop, so no return may be put
  // between them.
  if (urls && urls->Facade()) urls->Facade()->NotifyStop(true);
  // Idle comes before the abort, so that OnHeaders passes a late message to the shown page and
  // chooses no viewer for it.
  SetLoadPhase(LOAD_PHASE_IDLE);
  revalidate_ = false;
  SetReloadMode(false);
  requested_position_ = -1;
  viewer_action_ = VIEWER_NOT_CHOSEN;
  refresh_open_ = false;
  replace_entry_ = false;
  empty_document_ = false;
  requested_url_ = UrlHandle();
  plain_reload_ = 0;
  reload_option_ = 1;
  int32_t state = URL_LOAD_STATE_NEVER;
  if (!loading_url_.IsEmpty()) {
    // Read before the abort, which can change it: the test below is about how the load stood when
    // the stop was asked for.
    state = loading_url_.GetIntAttribute(URL_INT_LOAD_STATE);
    if (router_) loading_url_.AbortLoad(router_);
  }
  if (BaseDocument* document = GetCurrentDocument()) {
    // A page stopped before its end keeps what arrived, parsed to a whole
    // tree.
    PageDocument* page = CurrentPage();
    if (reason != 0 && page) ReportError(page->StopLoading(restore, reason));
    // An address that had already failed or been aborted is forgotten. Otherwise the shown
    // document's URL comes back, except that a loading URL of the same record is kept, and with it
    // its fragment.
    if (state == URL_LOAD_STATE_FAILED || state == URL_LOAD_STATE_ABORTED)
      loading_url_ = UrlHandle();
    else if (loading_url_.Record() != document->GetUrl().Record())
      loading_url_ = document->GetUrl();
    if (window_ && !InFrame()) window_->SetSecurityState(10);
  } else {
    loading_url_ = UrlHandle();
  }
  if (urls && urls->Facade()) urls->Facade()->NotifyStop(false);
  EndLoadingIfDone(end_loading);
}

// A page is judged by its own completeness, which includes its images and scripts. Without one
// only the URL's load state can tell, and force ends the loading in either case.
void NavigationManager::EndLoadingIfDone(bool force) {
  if (!window_) return;
  bool done;
  if (PageDocument* page = CurrentPage())
    done = PageComplete(page);
  else
    done = loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING;
  if (!window_->IsLoading() || done || force) window_->EndLoading();
}

// True when data, parse and inline loads are all finished but the phase has not yet gone back to
// idle. The data and inline paths both test this, since either may be the last to end.
bool NavigationManager::ShownLoadIsDone() const {
  return load_phase_ == LOAD_PHASE_SHOWN && !loading_url_.IsEmpty() &&
         loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING && PageComplete(CurrentPage());
}

void NavigationManager::PageInlineLoadsEnded() {
  if (ShownLoadIsDone()) {
    ReportError(OnLoadFinished(IdOf(loading_url_), false));
    return;
  }
  EndLoadingIfDone(false);
}

// Opens the URL from a message of its own instead of inside the caller. There is one slot, so a
// later call replaces the URL of an earlier one.
Status NavigationManager::SetPendingOpen(const UrlHandle& url, const UrlHandle& referrer, bool replace, bool link) {
  link_request_ = link;
  // With nothing else pending, a part of the page already loading needs no second open; the load
  // goes on as it is.
  if (pending_open_url_.IsEmpty() && !url.IsEmpty() && url.Record() == loading_url_.Record() && HasFragment(url))
    return STATUS_OK;
  pending_open_url_ = url;
  pending_replace_ = replace;
  referrer_ = referrer;
  if (!url.IsEmpty() && router_ && router_->Post(MSG_NAV_OPEN_PENDING, IdOf(url), 0) != 1)
    return STATUS_NO_MEMORY;
  return STATUS_OK;
}

Status NavigationManager::OpenPendingUrl(MessageParam url_id, bool flag) {
  // A message acts only if it names the URL still pending. When A and then B were set, A's message
  // finds B's id and does nothing, and B's message opens B.
  if (clearing_ || pending_open_url_.IsEmpty() || IdOf(pending_open_url_) != url_id) return STATUS_OK;
  const UrlHandle url = pending_open_url_;
  // Emptied before the open, because JumpToFragment refuses to jump while an open is pending.
  pending_open_url_ = UrlHandle();
  // pending_replace_ itself stays set for StartLoad, which passes it to ChooseCacheMode and then
  // clears it. replace_entry_ is what makes CreateDocument take over the shown position.
  if (pending_replace_) replace_entry_ = true;
  const UrlHandle referrer = referrer_.IsEmpty() ? loading_url_ : referrer_;
  OpenUrlOptions options;
  // Going to a part of the referring page turns the expiry rules off, so a loaded copy is used as
  // it is unless validation or a reload is asked for.
  options.expiry_rules = !(url.Record() == referrer.Record() && HasFragment(url));
  options.reload = pending_replace_;
  options.user_requested = flag;
  options.from_user_action = link_request_;
  options.origin = referrer;
  return OpenUrl(url, referrer, options);
}

// Keeps at most one refresh waiting: the earlier message is cancelled by its target and frame id.
// An id of 0 cancels and schedules nothing.
void NavigationManager::ScheduleRefresh(MessageParam url_id, int32_t delay_ms) {
  // Naming the same target again leaves the waiting message alone, even when the delay differs.
  if (url_id == refresh_target_) return;
  if (router_ && refresh_target_) router_->CancelPending(MSG_NAV_REFRESH, refresh_target_, GetFrameId());
  refresh_target_ = url_id;
  refresh_delay_ = delay_ms;
  if (url_id && router_)
    (void)router_->Post(MSG_NAV_REFRESH, url_id, static_cast<MessageParam>(GetFrameId()),
                        static_cast<uint32_t>(std::max(delay_ms, 0)));
}

Status NavigationManager::OnRefresh(MessageParam url_id) {
  // A message that outlived its schedule no longer matches the target and is dropped.
  if (!url_id || url_id != refresh_target_) return STATUS_OK;
  refresh_target_ = 0;
  BaseDocument* document = GetCurrentDocument();
  if (!document) return STATUS_OK;
  // The refresh id names the target record; the page's own URL otherwise.
  UrlHandle target = UrlHandle::OfRecord(reinterpret_cast<UrlRecord*>(url_id));
  if (target.IsEmpty()) target = document->GetUrl();
  // The page's own refresh goes where it names.
  if (PageDocument* page = CurrentPage(); page && !page->GetRefreshUrl(target.Record()).IsEmpty())
    target = page->GetRefreshUrl(target.Record());
  const UrlHandle document_url = document->GetUrl();
  const bool same = target.Record() == document_url.Record();
  WindowControl* control = window_ ? window_->GetWindowControl() : nullptr;
  int32_t answer = 1;
  if (control) {
    UniString name;
    RETURN_IF_ERROR(target.CopyUniStringAttribute(URL_USTR_NAME, &name));
    answer = control->OnRefresh(std::u16string_view(name.CStr() ? name.CStr() : u""));
  }
  // The control's answer of 0 holds back only a refresh of the same page; one that goes elsewhere
  // continues.
  if (same && answer == 0) return STATUS_OK;
  revalidate_ = false;
  if (target.Type() == URL_TYPE_HTTP || target.Type() == URL_TYPE_HTTPS)
    RETURN_IF_ERROR(target.SetIntAttribute(URL_INT_METHOD, 0));
  // The stop switches the reload mode off, so a refresh of the same page sets it afterwards.
  StopLoading(false, false, 0);
  if (same) {
    SetReloadMode(true);
    SetReloadWords(1, 0, 1, 1);
  }
  refresh_open_ = !same;
  OpenUrlOptions options;
  options.reload = same;
  options.origin = document_url;
  // A URL kept as its own referrer would hold its record for good.
  return OpenUrl(target, same ? UrlHandle() : document_url, options);
}

// Holds one URL for ResumeDeferredUrl. A later call replaces it, and when the copy cannot be made
// the earlier one is still there.
Status NavigationManager::DeferUrl(const UrlHandle& url) {
  Own<UrlHandle> copy = MakeOwn<UrlHandle>(url);
  if (!copy) return STATUS_NO_MEMORY;
  deferred_url_ = std::move(copy);
  return STATUS_OK;
}

Status NavigationManager::ResumeDeferredUrl() {
  if (!deferred_url_) return STATUS_OK;
  // Taken out of the field first, so that an offline error during this open can store a URL there
  // again without it being lost on return.
  Own<UrlHandle> deferred = std::move(deferred_url_);
  if (window_ && window_->IsOffline() != OFFLINE_NOT_READ) return STATUS_OK;
  OpenUrlOptions options;
  options.trusted = true;
  return OpenUrl(*deferred, referrer_, options);
}

Status NavigationManager::OpenObjectUrl(EmbeddedObjectUrlRequest* object) {
  if (!object) return STATUS_OK;
  UrlHandle url;
  const Status asked = object->GetUrl(&url);
  if (asked == STATUS_NO_MEMORY) return asked;
  // An object that has no URL is nothing to report; only running out of memory goes back to the
  // caller.
  if (asked.IsError() || url.IsEmpty()) return STATUS_OK;
  // The object's page asks, so the page's limits hold; a click counts
  // only when the plug-in layer saw one.
  OpenUrlOptions options;
  options.origin = object->GetDocumentUrl();
  options.from_user_action = object->HasUserGesture();
  // As a direct open, it gives way to a different open that is already pending.
  options.direct = true;
  return OpenUrl(url, UrlHandle(), options);
}

// --- URL messages ------------------------------------------------------------

void NavigationManager::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  switch (id) {
    case MSG_URL_LOADED:
    case MSG_URL_HEADERS_READY:
    case MSG_URL_RESTART:
    case MSG_URL_NOT_MODIFIED:
    case MSG_URL_DATA_ARRIVED:
    case MSG_URL_LOAD_ERROR:
      ReportError(HandleUrlMessage(id, first, second));
      if (id == MSG_URL_DATA_ARRIVED && window_) window_->UpdateProgress();
      break;
    case MSG_URL_DATA_RESET:
      // The URL's data starts over: its image is decoded again from the start.
      if (InlineImageFeeds* feeds = GetInlineImageFeeds())
        feeds->ForgetImage(reinterpret_cast<const UrlRecord*>(first));
      break;
    case MSG_DOC_REFLOW:
      if (PageDocument* page = CurrentPage()) (void)page->HandleReflowMessage(second == 1);
      break;
    case MSG_DOC_SUSPENSION_END:
      if (PageDocument* page = CurrentPage()) page->ReleaseLayoutSuspension();
      break;
    case MSG_NAV_OPEN_PENDING:
      ReportError(OpenPendingUrl(first, second != 0));
      break;
    case MSG_NAV_REFRESH:
      ReportError(OnRefresh(first));
      break;
    case MSG_NAV_MERGE_HISTORY:
      MergeSamePositionEntries();
      break;
    case MSG_NAV_DRAIN:
      DrainQueue();
      break;
    // second packs the two flags of ShowContent: bit 0 is reload and bit 1 is plugin, so 2 means a
    // plug-in without reload.
    case MSG_NAV_SHOW_CONTENT: {
      bool failed = false;
      (void)ShowContent((second & 1) != 0, (second & 2) != 0, &failed);
      if (failed) ReportError(STATUS_NO_MEMORY);
      TellWindowsUrlChanged(loading_url_);
      break;
    }
    case MSG_WML_REFRESH:
      ReportError(ReuseDocument(false, false));
      break;
    case MSG_NAV_CLOSE_WINDOW:
      if (window_) (void)window_->Close();
      break;
    case MSG_OBJECT_OPEN_URL:
      ReportError(OpenObjectUrl(reinterpret_cast<EmbeddedObjectUrlRequest*>(first)));
      break;
    default:
      break;
  }
}

bool NavigationManager::IsLoadingId(MessageParam url_id) const {
  // An id of 0 names no record and never matches, whatever the final target is.
  if (loading_url_.IsEmpty() || url_id == 0) return false;
  if (IdOf(loading_url_) == url_id) return true;
  // After a redirect the URL layer reports on the target's record.
  return IdOf(loading_url_.GetFinalTarget()) == url_id;
}

int32_t NavigationManager::QueuedMessageCount() const { return queued_messages_.Count(); }

// With no page there is nobody to tell, and the message counts as handled.
Status NavigationManager::ForwardToDocument(MessageId id, MessageParam url_id, MessageParam second) {
  PageDocument* page = CurrentPage();
  if (!page) return STATUS_OK;
  return page->HandleUrlMessage(id, reinterpret_cast<const UrlRecord*>(url_id), second);
}

// The gate for all URL messages. While queue_flag_ is set they are stored for DrainQueue; during
// another message or while the history is cleared they are dropped; and once content is handed off
// only a hand-off still pending hears them.
Status NavigationManager::HandleUrlMessage(MessageId id, MessageParam url_id, MessageParam second) {
  if (queue_flag_) {
    auto* last = static_cast<QueuedMessage*>(queued_messages_.Last());
    // Only an exact repeat of the newest stored message is left out, so the order of different
    // ones is kept: data, data, loaded is stored as data, loaded.
    if (last && last->id == id && last->first == url_id && last->second == second) return STATUS_OK;
    Own<QueuedMessage> record = MakeOwn<QueuedMessage>();
    if (!record) return STATUS_NO_MEMORY;
    record->id = id;
    record->first = url_id;
    record->second = second;
    record.release()->AppendTo(&queued_messages_);
    return STATUS_OK;
  }
  if (in_message_ || clearing_) return STATUS_OK;
  if (load_phase_ == LOAD_PHASE_HANDED_OFF) {
    if (handoff_pending_ && IsLoadingId(url_id)) OnPendingHandOff(id);
    return STATUS_OK;
  }
  // Each way out below has to clear this again; a return that forgot it would make the manager
  // ignore later URL messages.
  in_message_ = true;
  // After a restart, data is ignored until the load is no longer running, and then the phase
  // becomes SHOWN. Another message puts the load back to STARTED, where OnHeaders can choose a
  // viewer afresh.
  if (IsLoadingId(url_id) && load_phase_ == LOAD_PHASE_RESTARTED) {
    if (id == MSG_URL_DATA_ARRIVED) {
      if (loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING) {
        SetLoadPhase(LOAD_PHASE_SHOWN);
        // A page read again to its end ends the load it restarted.
        if (ShownLoadIsDone()) {
          ReportError(OnLoadFinished(url_id, false));
        } else if (PageComplete(CurrentPage())) {
          EndLoadingIfDone(false);
        }
      }
      in_message_ = false;
      return STATUS_OK;
    }
    SetLoadPhase(LOAD_PHASE_STARTED);
  }
  Status status = STATUS_OK;
  // Headers and data give their status back to the caller; the other handlers report theirs here.
  switch (id) {
    case MSG_URL_LOADED: ReportError(OnLoadFinished(url_id, false)); break;
    case MSG_URL_HEADERS_READY: status = OnHeaders(url_id, true); break;
    case MSG_URL_RESTART: ReportError(OnRestart(url_id, second != 0)); break;
    case MSG_URL_NOT_MODIFIED: ReportError(OnNotModified(url_id)); break;
    case MSG_URL_DATA_ARRIVED: status = OnData(url_id); break;
    case MSG_URL_LOAD_ERROR: ReportError(OnLoadError(url_id, static_cast<int32_t>(second))); break;
    default: break;
  }
  in_message_ = false;
  return status;
}

// Replays one stored message per call and posts itself again while more are left, so other
// messages get their turn between them.
void NavigationManager::DrainQueue() {
  auto* record = static_cast<QueuedMessage*>(queued_messages_.First());
  if (!record) return;
  // Taken off the list before Own holds it, so the list is not left with a record that is deleted
  // at the end of this call.
  record->Unlink();
  Own<QueuedMessage> owned(record);
  // Must be off during the replay, or HandleUrlMessage would store the record again instead of
  // handling it.
  queue_flag_ = false;
  ReportError(HandleUrlMessage(record->id, record->first, record->second));
  if (!queued_messages_.IsEmpty()) {
    queue_flag_ = true;
    if (router_) (void)router_->Post(MSG_NAV_DRAIN, 0, 0);
  } else if (load_phase_ == LOAD_PHASE_IDLE) {
    // The last stored message is done and no load is running, so what the load left in the fields
    // is cleared.
    StopLoading(false, false, 0);
  }
}

// Settles what becomes of the content once its type can be known. Messages for other URLs, or in
// idle, belong to the shown page and its parts and are passed on.
Status NavigationManager::OnHeaders(MessageParam url_id, bool from_headers) {
  if (!IsLoadingId(url_id) || load_phase_ == LOAD_PHASE_IDLE)
    return ForwardToDocument(MSG_URL_HEADERS_READY, url_id, from_headers ? 1 : 0);
  // In the other phases a viewer has been chosen already, so repeated headers must not make a
  // second document.
  if (load_phase_ != LOAD_PHASE_STARTED && load_phase_ != LOAD_PHASE_TYPE_UNKNOWN) return STATUS_OK;

  const UrlHandle target = loading_url_.GetFinalTarget();
  // A redirect puts the final address into loading_url_ before the viewer is chosen, so the
  // document and its entry are made under that address.
  if (!target.IsEmpty() && target.Record() != loading_url_.Record()) {
    const bool secure = loading_url_.Type() == URL_TYPE_HTTPS || target.Type() == URL_TYPE_HTTPS;
    if (window_ && secure && user_load_ && !InFrame()) window_->SetSecurityState(10);
    if (window_) {
      UniString title;
      RETURN_IF_ERROR(loading_url_.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &title));
      // A request that carried a password (a GET form's query) is kept in
      // no history.
      if (!loading_url_.GetIntAttribute(URL_INT_SENT_PASSWORD))
        RETURN_IF_ERROR(window_->AddToGlobalHistory(loading_url_, std::u16string_view(title.CStr() ? title.CStr() : u"")));
      window_->ClearRedirects();
    }
    UrlHandle moved;
    // The part asked for survives the redirect: A with fragment "x" sent on to B is loaded as B
    // with fragment "x".
    if (HasFragment(loading_url_)) {
      RETURN_IF_ERROR(moved.CopyWithAnchor(target, loading_url_.GetAnchor()));
    } else {
      moved = target;
    }
    SetLoadingUrl(moved);
  }
  if (window_) window_->SetCursorLoadState(1);
  {
    UrlHandle visited = loading_url_;
    ReportError(visited.MarkVisited(true));
  }
  UniString application;
  RETURN_IF_ERROR(ChooseViewerAction(&application));
  // The choice is put back to open, since ChooseViewerAction keeps an answer it has. The next data
  // or headers then ask again.
  if (viewer_action_ == VIEWER_TYPE_UNKNOWN) {
    viewer_action_ = VIEWER_NOT_CHOSEN;
    SetLoadPhase(LOAD_PHASE_TYPE_UNKNOWN);
    return STATUS_OK;
  }
  if (viewer_action_ == VIEWER_SHOW || viewer_action_ == VIEWER_PLUGIN) {
    bool failed = false;
    (void)ShowContent(from_headers, viewer_action_ == VIEWER_PLUGIN, &failed);
    if (failed) return STATUS_NO_MEMORY;
  } else {
    RETURN_IF_ERROR(RunViewerAction(application));
  }
  empty_document_ = false;
  TellWindowsUrlChanged(loading_url_);
  return STATUS_OK;
}

Status NavigationManager::RunViewerAction(const UniString& application) {
  // A copy, because StopLoading below changes loading_url_ while the URL is still needed for the
  // host or for a link page.
  const UrlHandle url = loading_url_;
  handler_folder_.Delete(0);
  switch (viewer_action_) {
    case VIEWER_HOST_DOWNLOAD: {
      ByteString type;
      RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_MIME_TYPE, &type));
      MimeHandlerList* handlers = MimeHandlerModule::Current();
      MimeHandler* handler = nullptr;
      if (handlers) RETURN_IF_ERROR(handlers->FindByMimeType(type.CStr(), &handler));
      // For a handler with this flag the application field holds a folder, and an empty one counts
      // as no folder.
      const bool into_folder = handler && (handler->flags & MIME_FLAG_SAVE_INTO_FOLDER) &&
                               !handler->application.IsEmpty();
      if (into_folder) {
        // Saved once all of it is in.
        RETURN_IF_ERROR(handler_folder_.Set(handler->application.CStr()));
        SetLoadPhase(LOAD_PHASE_TO_FILE);
        return STATUS_OK;
      }
      StopLoading(true, true, 0);
      return window_ ? window_->AskDownload(url, handler ? 2 : 0) : STATUS_OK;
    }
    case VIEWER_OPEN_WITH_APPLICATION:
      // Without a program to open it, the content goes the same way as VIEWER_ASK, below the
      // switch.
      if (application.IsEmpty()) break;
      SetApplicationPath(application.CStr());
      SetLoadPhase(LOAD_PHASE_TO_FILE);
      return STATUS_OK;
    case VIEWER_SAVE_AND_OPEN:
    case VIEWER_SAVE_AND_RUN:
      // LOAD_PHASE_TO_FILE lets the data run in to its end; OnLoadFinished then calls
      // FinishSavedContent, which looks at viewer_action_ again.
      SetLoadPhase(LOAD_PHASE_TO_FILE);
      return STATUS_OK;
    case VIEWER_GIVE_URL_TO_APPLICATION: {
      Status ran = STATUS_OK;
      if (!application.IsEmpty() && window_) {
        // The program is given the address, not the data, so this load is broken off before the
        // program starts.
        url.AbortLoad(router_);
        UniString name;
        RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, true, &name));
        ran = window_->RunProgram(application.CStr(), name.CStr());
      }
      StopLoading(false, false, 0);
      if (window_) window_->SetCursorLoadState(2);
      return ran == STATUS_NO_MEMORY ? ran : STATUS_OK;
    }
    case VIEWER_IGNORE:
      StopLoading(false, true, 0);
      if (window_) window_->SetCursorLoadState(2);
      return STATUS_OK;
    default:
      break;
  }
  // Reached for VIEWER_ASK and for an open-with that names no program. restore is set, so the page
  // shown before stays on view.
  StopLoading(true, true, 0);
  if (InFrame() && parent_document_ && !user_requested_copy_) {
    // A frame shows a page that links to what it cannot show.
    UrlHandle page = url;
    RETURN_IF_ERROR(PageDocument::MakeContentLinkPage(&page));
    OpenUrlOptions options;
    // The page's data is all there is: it is used as it is.
    options.expiry_rules = false;
    options.open_blank_if_empty = true;
    options.trusted = true;
    return OpenUrl(page, parent_document_->GetUrl(), options);
  }
  // Ask: the load ends, the shown page stays and the host decides.
  return window_ ? window_->AskDownload(url) : STATUS_OK;
}

Status NavigationManager::SaveToDownloadFolder(const UrlHandle& url, UniString* path) {
  FolderTable* folders = CurrentFolderTable();
  return SaveIntoFolder(url, folders ? folders->GetPath(FOLDER_TEMP_DOWNLOAD) : nullptr, path);
}

Status NavigationManager::SaveIntoFolder(const UrlHandle& url, const uni_char* folder,
                                         UniString* path) {
  // Covers a missing folder table as well, from which SaveToDownloadFolder passes null. It also
  // makes the look at the folder's last character below valid.
  if (!folder || !*folder) return STATUS_MISSING;
  // The server's name is cleaned of separators, reserved characters and
  // "." or "..", so the file stays inside the folder.
  UniString source;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_FILE_NAME, &source));
  UniString full;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_NAME_NO_FRAGMENT, &full));
  uni_char name[256];
  SuggestFileNameFrom(source.CStr(), full.CStr(), url.GetIntAttribute(URL_INT_CONTENT_CODE), name,
                      256);
  // Nothing usable was left of the name, so no file is written.
  if (!name[0]) return STATUS_NOT_ALLOWED;
  const size_t length = UniStrLen(folder);
  // Adds a backslash only where the folder has none at its end: "D:\get" and "D:\get\" with the
  // name "a.zip" both give "D:\get\a.zip".
  RETURN_IF_ERROR(path->SetConcat(folder, folder[length - 1] == u'\\' ? u"" : u"\\", name));
  // May change the path, so the caller reads the name of the file really written from path and not
  // from what was joined above.
  RETURN_IF_ERROR(MakeUniqueFileName(path));
  return url.CopyDataToFile(path->CStr());
}

Status NavigationManager::FinishSavedContent() {
  const UrlHandle url = loading_url_;
  UniString path;
  Status saved = STATUS_OK;
  // Host downloads go to the folder RunViewerAction took from the type's handler; the other saved
  // content goes to the temporary download folder.
  if (viewer_action_ == VIEWER_HOST_DOWNLOAD) {
    saved = SaveIntoFolder(url, handler_folder_.CStr(), &path);
    handler_folder_.Delete(0);
  } else {
    saved = SaveToDownloadFolder(url, &path);
  }
  if (window_) window_->SetCursorLoadState(2);
  if (saved == STATUS_NO_MEMORY) return saved;
  // A file that could not be written is told on the console and ends there; only running out of
  // memory is returned.
  if (!saved.IsOk()) {
    ConsoleLoadError(url, 0);
    return STATUS_OK;
  }
  // Opening a saved file with its program waits for the user's say; only
  // the application the user named for the type runs, given the file.
  if (viewer_action_ == VIEWER_OPEN_WITH_APPLICATION && window_ && *GetApplicationPath()) {
    const Status ran = window_->RunProgram(GetApplicationPath(), path.CStr());
    if (ran == STATUS_NO_MEMORY) return ran;
  }
  // A file the server chose is opened only when the user says so each
  // time, and one that would run as a program never is.
  if ((viewer_action_ == VIEWER_SAVE_AND_OPEN || viewer_action_ == VIEWER_SAVE_AND_RUN) && window_)
    return window_->AskOpenSavedFile(path.CStr(), url);
  return STATUS_OK;
}

Status NavigationManager::ChooseViewerAction(UniString* application) {
  // Asks once per load: the first real answer stands until the load's end or a stop sets
  // VIEWER_NOT_CHOSEN.
  if (viewer_action_ != VIEWER_NOT_CHOSEN) return STATUS_OK;
  viewer_action_ = g_viewer_actions ? g_viewer_actions->ChooseActionForUrl(loading_url_, application)
                                    : DefaultViewerAction(loading_url_);
  // A negative answer is a status and not an action. It is returned as one, and the choice stays
  // open for the next message.
  if (viewer_action_ < 0) {
    const Status status(viewer_action_);
    viewer_action_ = VIEWER_NOT_CHOSEN;
    return status;
  }
  return STATUS_OK;
}

// Answers 1 when a document was asked for without running out of memory, else 0. An answer of 0 is
// an error only if failed is set; it also covers content that goes to a file or to the device.
int32_t NavigationManager::ShowContent(bool reload, bool plugin, bool* failed) {
  (void)reload;
  *failed = false;
  const int code = loading_url_.GetIntAttribute(URL_INT_CONTENT_CODE);
  switch (code) {
    case CONTENT_WAV:
    case CONTENT_MIDI:
      // A plug-in plays the sound inside a document; without one the content only waits for its
      // end.
      if (plugin) break;
      [[fallthrough]];
    // An application descriptor is no document: its finish hands it to the
    // device as a download descriptor's does.
    case CONTENT_JAD:
    case CONTENT_DOWNLOAD_DESCRIPTOR:
    // A shortcut opens the address it holds once it is in.
    case CONTENT_SHORTCUT:
      SetLoadPhase(LOAD_PHASE_TO_FILE);
      // A load that is already over may send no further message, so its finish is run from here.
      if (loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING)
        ReportError(OnLoadFinished(IdOf(loading_url_), false));
      return 0;
    case CONTENT_USER_CERT: case CONTENT_CA_CERT: case CONTENT_PEM: case CONTENT_PKCS12:
    case CONTENT_DRM:
      // The device takes these; it reads the whole content, so a load still
      // under way is handed off once it has finished.
      load_phase_ = LOAD_PHASE_HANDED_OFF;
      // While data is still coming handoff_pending_ marks the hand-off as due, and
      // OnPendingHandOff or OnLoadFinished completes it. Otherwise it happens at once.
      if (loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING) {
        handoff_pending_ = true;
        return 0;
      }
      HandOffLoadingUrl();
      return 0;
    case CONTENT_MIME_ARCHIVE:
      return 0;
    case CONTENT_UNKNOWN:
    case CONTENT_UNDETERMINED:
      // Content of no known type is shown as text, unless a plug-in is to show it.
      if (!plugin && loading_url_.SetIntAttribute(URL_INT_SET_CONTENT_CODE, CONTENT_TEXT) == STATUS_NO_MEMORY) {
        *failed = true;
        return 0;
      }
      break;
    default:
      break;
  }
  SetLoadPhase(LOAD_PHASE_SHOWN);
  PageDocument* page = CurrentPage();
  Status status;
  // A reload of the shown record, or a blank page, refills the current entry; other content gets
  // an entry from CreateDocument. Without this choice each reload would add a step to the history.
  if (empty_document_ || (page && reloading_ && page->GetUrl().Record() == loading_url_.Record()))
    status = ReuseDocument(plugin, false);
  else
    status = CreateDocument(plugin, false);
  if (status == STATUS_NO_MEMORY) {
    *failed = true;
    return 0;
  }
  return 1;
}

HistoryEntry* NavigationManager::FirstEntry() const { return static_cast<HistoryEntry*>(history_.First()); }

// Makes the page and its entry and starts the page reading before the history is touched. Then the
// old page is hidden, the new entry goes in, and a replaced entry is deleted last. empty_document_
// or without_checks skips the tests of the load's state.
Status NavigationManager::CreateDocument(bool plugin, bool without_checks) {
  if (!without_checks && !empty_document_) {
    const int32_t state = loading_url_.GetIntAttribute(URL_INT_LOAD_STATE);
    if (loading_url_.IsEmpty() || state == URL_LOAD_STATE_NEVER) {
      AbandonLoad();
      return STATUS_OK;
    }
    if (state == URL_LOAD_STATE_UNLOADED || state == URL_LOAD_STATE_FAILED) {
      StopLoading(false, false, 0);
      return STATUS_OK;
    }
    const int code = loading_url_.GetIntAttribute(URL_INT_CONTENT_CODE);
    // A type that no document can show ends the load here, and the page on view stays.
    if (!plugin && !IsShownContentCode(code) && loading_url_.GetIntAttribute(URL_INT_IS_IMAGE) == 0) {
      AbandonLoad();
      return STATUS_OK;
    }
  }
  const int32_t width = view_ ? view_->GetViewWidth() : 0;
  const int32_t height = view_ ? view_->GetViewHeight() : 0;
  const bool no_history = window_ && IsNoHistoryWindowType(window_->GetType());

  // Where the entry goes; the window's positions move only once it exists,
  // so a failure leaves the history as it was.
  HistoryEntry* old_entry = current_entry_;
  HistoryEntry* reused = nullptr;
  bool replaces = false;
  bool replaceable = false;
  bool new_position = false;
  const int32_t position =
      ChooseEntryPosition(replace_entry_, &replaces, &replaceable, &new_position);
  // A history move fills the entry that waits at its position without a document, and replaces
  // nothing. If several wait there, the last in the list is taken.
  if (requested_position_ >= 0) {
    replaces = false;
    for (HistoryEntry* e = FirstEntry(); e; e = e->NextEntry())
      if (e->GetPosition() == position && !e->GetDocument()) reused = e;
  }

  // Has to be done while the old page is still the current one, so that going back returns to the
  // same place.
  if (PageDocument* old = CurrentPage()) old->StorePagePosition();
  Own<PageDocument> made = MakeOwn<PageDocument>(this, loading_url_, width, height,
                                                 frame_ ? frame_->GetId() : TOP_FRAME_ID, plugin);
  if (!made || GiveLayout(made.get()) == STATUS_NO_MEMORY) {
    made.reset();
    ReportError(STATUS_NO_MEMORY);
    StopLoading(true, true, 0);
    return STATUS_NO_MEMORY;
  }
  Own<HistoryEntry> entry;
  if (!reused) {
    entry = MakeOwn<HistoryEntry>(loading_url_, nullptr, false, position);
    if (!entry) {
      ReportError(STATUS_NO_MEMORY);
      StopLoading(true, true, 0);
      return STATUS_NO_MEMORY;
    }
    entry->SetReferrer(referrer_);
    entry->SetKindWord(send_referrer_);
    entry->SetReplaceable(replaceable);
  }

  // The page starts reading before it joins the history, so running out
  // of memory leaves the history as it was.
  PageDocument* page = made.get();
  // Only running out of memory stops the page here; with another status it still joins the
  // history.
  const Status started = page->StartLoading();
  if (started == STATUS_NO_MEMORY) {
    made.reset();
    entry.reset();
    ReportError(STATUS_NO_MEMORY);
    StopLoading(true, true, 0);
    return STATUS_NO_MEMORY;
  }

  // A page left takes its pending refresh with it.
  if (PageDocument* old = CurrentPage()) {
    // What the user gave its controls comes back should its tree be
    // dropped and read again.
    ReportError(old->SaveState());
    ReportError(old->SetShown(false, false));
    ScheduleRefresh(0, 0);
  }
  if (no_history) {
    // These windows keep only the page they show.
    for (HistoryEntry* e = FirstEntry(); e;) {
      HistoryEntry* next = e->NextEntry();
      if (e != reused) {
        // Cleared before the delete, so that CurrentPage cannot reach a deleted entry.
        if (e == current_entry_) current_entry_ = nullptr;
        delete e;  // entries are owned by the list and deleted only here
        --entry_count_;
      }
      e = next;
    }
    // The loop may have deleted this entry, and the replace step below must not touch it.
    old_entry = nullptr;
  }
  HistoryEntry* target;
  if (reused) {
    reused->ReplaceDocument(std::move(made));
    target = reused;
  } else {
    entry->ReplaceDocument(std::move(made));
    target = entry.release();
    // The window's count moves only for a really new position. A replaced entry, a requested one
    // and a frame's first page use a number that exists already.
    if (window_ && new_position && !no_history) target->SetPosition(window_->NewHistoryPosition());
    InsertEntry(target);
    ++entry_count_;
    // The old entry goes only after the new one is in the list. If the insertion asked for a merge
    // because both had the same position, that merge later finds the older one gone and does
    // nothing for it.
    if (replaces && old_entry && old_entry != target) {
      if (old_entry == current_entry_) current_entry_ = nullptr;
      DeleteEntry(old_entry);
      old_entry = nullptr;
    }
  }
  current_entry_ = target;
  if (window_ && !InFrame()) {
    if (target->GetUrl().GetIntAttribute(URL_INT_KEEP_WINDOW_TYPE) == 0) window_->ResetWindowType();
    if (window_->GetCurrentHistoryPosition() != target->GetPosition())
      window_->SetHistoryPosition(target->GetPosition(), false);
  }
  if (frame_) frame_->SetCurrentDocument(page);
  // Comes once the old page is hidden and current_entry_ is the new one, so the budget is applied
  // to the pages as they now stand.
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) budget->Enforce();
  ReportError(page->SetShown(true, false));
  // The request and the replace are used up by this document; left set, they would steer the next
  // open to the wrong position.
  requested_position_ = -1;
  replace_entry_ = false;
  // The address the window shows follows the page, redirected or not.
  ReportError(TellUrlChanged(target->GetUrl()));
  if (window_ && !InFrame()) window_->PostUpdateTitle();
  // A blank document has no load whose end would bring the manager to idle, so that is done here.
  if (empty_document_) {
    empty_document_ = false;
    SetLoadPhase(LOAD_PHASE_IDLE);
    EndLoadingIfDone(false);
  }
  return STATUS_OK;
}

// Puts a new page into the current entry, which keeps its position and referrer, so the history
// grows by nothing.
Status NavigationManager::ReuseDocument(bool plugin, bool keep) {
  (void)keep;
  const int32_t state = loading_url_.GetIntAttribute(URL_INT_LOAD_STATE);
  if (!empty_document_) {
    if (loading_url_.IsEmpty() || state == URL_LOAD_STATE_NEVER) {
      AbandonLoad();
      return STATUS_OK;
    }
    if (state == URL_LOAD_STATE_UNLOADED) return STATUS_OK;
  }
  if (!current_entry_ || !GetCurrentDocument()) return STATUS_OK;
  // The elements that show a picture loaded again start their images over.
  if (auto* images = dynamic_cast<ImageModule*>(g_core.Module(MODULE_SLOT_IMAGES));
      images && images->Manager() &&
      images->Manager()->IsTypeSupported(loading_url_.GetIntAttribute(URL_INT_CONTENT_CODE))) {
    if (InlineImageFeeds* feeds = GetInlineImageFeeds()) feeds->UrlContentChanged(loading_url_);
  }
  const int32_t width = view_ ? view_->GetViewWidth() : 0;
  const int32_t height = view_ ? view_->GetViewHeight() : 0;
  // A page is made anew for the URL: the old one's tree and readers go.
  Own<PageDocument> made = MakeOwn<PageDocument>(this, loading_url_, width, height,
                                                 frame_ ? frame_->GetId() : TOP_FRAME_ID, plugin);
  // Up to here, and if the layout fails below, the old page is still in its entry and on view.
  if (!made) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(GiveLayout(made.get()));
  // Kept as a plain pointer, since made is empty once the entry takes the page.
  PageDocument* page = made.get();
  // A page left takes its pending refresh with it.
  if (PageDocument* old = CurrentPage()) {
    // Hidden before ReplaceDocument, which deletes the old page when the entry owns it.
    ReportError(old->SetShown(false, false));
    ScheduleRefresh(0, 0);
  }
  current_entry_->ReplaceDocument(std::move(made));
  current_entry_->SetUrl(loading_url_);
  if (frame_) frame_->SetCurrentDocument(page);
  ReportError(page->SetShown(true, false));
  if (window_ && !InFrame()) window_->ResetWindowType();
  Status started = page->StartLoading();
  if (started == STATUS_NO_MEMORY) return started;
  if (empty_document_) {
    empty_document_ = false;
    SetLoadPhase(LOAD_PHASE_IDLE);
    EndLoadingIfDone(false);
  } else if (!PageComplete(page)) {
    SetLoadPhase(LOAD_PHASE_SHOWN);
  }
  return UpdateTitle();
}

// New data takes one of three ways: it may settle the viewer first, it goes to the shown page to
// be read, or, for a file or the device, only the end of the load counts.
Status NavigationManager::OnData(MessageParam url_id) {
  empty_document_ = false;
  // Runs the header step from here when no viewer is chosen yet, either because data came first or
  // because the type was still unknown.
  if (IsLoadingId(url_id) && (load_phase_ == LOAD_PHASE_STARTED || load_phase_ == LOAD_PHASE_TYPE_UNKNOWN))
    RETURN_IF_ERROR(OnHeaders(url_id, false));
  Status status = STATUS_OK;
  switch (load_phase_) {
    case LOAD_PHASE_IDLE:
    case LOAD_PHASE_SHOWN:
      status = ForwardToDocument(MSG_URL_DATA_ARRIVED, url_id, 0);
      break;
    case LOAD_PHASE_TO_SCRIPT:
      break;
    case LOAD_PHASE_RESTARTED:
      if (!IsLoadingId(url_id)) {
        status = ForwardToDocument(MSG_URL_DATA_ARRIVED, url_id, 0);
        break;
      }
      [[fallthrough]];
    default:
      // These phases do not read the data piece by piece; they wait until the URL is no longer
      // loading and then finish.
      if (IsLoadingId(url_id) && loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING)
        ReportError(OnLoadFinished(url_id, false));
      break;
  }
  if (status == STATUS_NO_MEMORY) return status;
  // Data of a page's part may be the last thing the window waited for, although no load of this
  // manager is running.
  if (loading_url_.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING &&
      load_phase_ == LOAD_PHASE_IDLE && PageComplete(CurrentPage()))
    EndLoadingIfDone(false);
  // A page that finished reading its data ends the load it was shown for.
  if (IsLoadingId(url_id) && ShownLoadIsDone()) ReportError(OnLoadFinished(url_id, false));
  return status.IsOk() ? STATUS_OK : status;
}

Status NavigationManager::OnNotModified(MessageParam url_id) {
  if (!IsLoadingId(url_id)) return ForwardToDocument(MSG_URL_NOT_MODIFIED, url_id, 0);
  const int32_t phase = load_phase_;
  BaseDocument* document = GetCurrentDocument();
  // The page on view is still current, so only the load's fields are cleared and the page is left
  // as it is.
  if ((!window_ || !window_->IsLoading()) && !refresh_open_ && document &&
      document->GetUrl().Record() == loading_url_.Record()) {
    revalidate_ = false;
    SetReloadMode(false);
    requested_position_ = -1;
    viewer_action_ = VIEWER_NOT_CHOSEN;
    refresh_open_ = false;
    replace_entry_ = false;
    return STATUS_OK;
  }
  // Otherwise the cached copy is treated like a new answer: OnHeaders shows it or passes it on. A
  // load that did not reach SHOWN is finished at once if no page still has work to do.
  RETURN_IF_ERROR(OnHeaders(url_id, true));
  if (PageComplete(CurrentPage()) && load_phase_ != LOAD_PHASE_SHOWN) RETURN_IF_ERROR(OnLoadFinished(url_id, false));
  (void)phase;
  return STATUS_OK;
}

Status NavigationManager::OnRestart(MessageParam url_id, bool from_reader) {
  PageDocument* page = CurrentPage();
  if (!IsLoadingId(url_id) || (page && page->GetUrl().GetIntAttribute(URL_INT_IS_IMAGE) != 0))
    return ForwardToDocument(MSG_URL_RESTART, url_id, from_reader ? 1 : 0);
  // Read now, because OnLoadFinished takes the phase to idle.
  const int32_t old_phase = load_phase_;
  // true keeps the window in its loading state, since the same load is about to start over.
  RETURN_IF_ERROR(OnLoadFinished(url_id, true));
  SetLoadPhase(LOAD_PHASE_RESTARTED);
  revalidate_ = false;
  // If the content had been in use already, reload mode makes ShowContent refill the current entry
  // when the data comes again; otherwise the restart would add a second entry for the same page.
  if (!reloading_ && old_phase != LOAD_PHASE_STARTED && !from_reader) SetReloadMode(true);
  if (old_phase == LOAD_PHASE_SHOWN) return ForwardToDocument(MSG_URL_RESTART, url_id, from_reader ? 1 : 0);
  return STATUS_OK;
}

Status NavigationManager::OnLoadError(MessageParam url_id, int32_t error) {
  if (!IsLoadingId(url_id)) return ForwardToDocument(MSG_URL_LOAD_ERROR, url_id, static_cast<MessageParam>(error));
  // Saved for the offline case, which puts it back: there the load is only waiting and will need
  // its viewer.
  const int32_t action = viewer_action_;
  viewer_action_ = VIEWER_NOT_CHOSEN;
  bool reported = false;
  // A server can raise this at will: the form goes again only on the
  // user's word, asked once the failed load is wound up (a host may answer
  // at once, and the new load must outlive this one's ending).
  const bool resend = error == ERROR_RESEND_FORM && window_;
  // These errors skip the error page, and so does an error met while revalidating; reported stays
  // false for them.
  if (error == ERROR_RESEND_FORM || error == ERROR_QUIET_1 || error == ERROR_QUIET_2 ||
      revalidate_) {
    // Not shown.
  } else {
    const UrlHandle redirect = loading_url_.GetFinalTarget();
    const UrlHandle target = redirect.IsEmpty() ? loading_url_ : redirect;
    const int32_t offline = window_ ? window_->IsOffline() : OFFLINE_NOT_READ;
    // The URL is kept for ResumeDeferredUrl in both states, but the question is put only when it
    // has not been asked, so several failing loads lead to one question.
    if (error == ERROR_OFFLINE && (offline == OFFLINE_NOT_ASKED || offline == OFFLINE_ASKED)) {
      viewer_action_ = action;
      RETURN_IF_ERROR(DeferUrl(target));
      if (offline == OFFLINE_NOT_ASKED) RETURN_IF_ERROR(window_->AskGoOnline(target));
      return STATUS_OK;
    }
    // When the host takes the error, no error page is made and it counts as reported.
    const bool host_took = window_ && window_->AskExternalHandling(CacheErrorText(error), target);
    if (!host_took) {
      UrlModule* urls = UrlModule::Current();
      ErrorPageProvider* provider = urls && urls->Service() ? urls->Service()->GetErrorPageProvider() : nullptr;
      LoadErrorDisplay shown = LoadErrorDisplay::NOT_REPORTED;
      UrlHandle page_target;
      const Status status = ShowLoadError(loading_url_, error, revalidate_, provider, &shown, &page_target);
      if (status == STATUS_NO_MEMORY) return status;
      // The error page goes the way of ordinary content: it becomes the loading URL, the phase is
      // brought back to where a viewer is awaited, and OnData treats it as data that has arrived.
      if (shown == LoadErrorDisplay::ERROR_PAGE) {
        viewer_action_ = VIEWER_SHOW;
        SetLoadingUrl(page_target);
        if (load_phase_ == LOAD_PHASE_IDLE) SetLoadPhase(LOAD_PHASE_STARTED);
        if (load_phase_ != LOAD_PHASE_STARTED && load_phase_ != LOAD_PHASE_TYPE_UNKNOWN)
          SetLoadPhase(LOAD_PHASE_STARTED);
        error_target_ = true;
        return OnData(IdOf(page_target));
      }
      // What did arrive is shown through the normal steps, and the error goes to the console.
      if (shown == LoadErrorDisplay::LOADED_DATA) {
        if (load_phase_ == LOAD_PHASE_STARTED || load_phase_ == LOAD_PHASE_TYPE_UNKNOWN)
          RETURN_IF_ERROR(OnHeaders(url_id, true));
        else
          RETURN_IF_ERROR(OnData(url_id));
        ConsoleRefusal(target, CacheErrorText(error));
        return STATUS_OK;
      }
      reported = shown == LoadErrorDisplay::BY_PROVIDER;
    } else {
      reported = true;
    }
  }
  // An error without a report in a page already on view only stops the load; the window's loading
  // is not ended by force.
  if (!reported && load_phase_ == LOAD_PHASE_SHOWN) {
    StopLoading(true, false, 0);
    // resend is set only when there is a window, so window_ needs no test of its own here.
    return resend ? window_->AskResendForm(this) : STATUS_OK;
  }
  // A failed frame does not force the end of the window's loading, since other frames may still be
  // at work; a failed top load does.
  StopLoading(true, !InFrame(), 0);
  if (!InFrame()) {
    BaseDocument* document = GetCurrentDocument();
    loading_url_ = document ? document->GetUrl() : UrlHandle();
  }
  if (window_) window_->SetCursorLoadState(2);
  return resend ? window_->AskResendForm(this) : STATUS_OK;
}

Status NavigationManager::OnLoadFinished(MessageParam url_id, bool keep_window_loading) {
  if (!IsLoadingId(url_id)) return ForwardToDocument(MSG_URL_LOADED, url_id, 0);
  if (load_phase_ == LOAD_PHASE_HANDED_OFF) {
    if (handoff_pending_) HandOffLoadingUrl();
    return STATUS_OK;
  }
  // Has to be read before the phase goes idle on the next line. TO_FILE together with VIEWER_SHOW
  // is not a save: ShowContent uses it for descriptors and shortcuts, which are sorted out by
  // content code below.
  const bool saving = load_phase_ == LOAD_PHASE_TO_FILE && viewer_action_ != VIEWER_SHOW;
  SetLoadPhase(LOAD_PHASE_IDLE);
  history_direction_ = 0;
  empty_document_ = false;
  // Skipped for a restart, where the window has to go on showing that it loads.
  if (!keep_window_loading) EndLoadingIfDone(false);
  Status status = STATUS_OK;
  bool shortcut = false;
  if (saving) {
    status = FinishSavedContent();
  } else if (viewer_action_ == VIEWER_SHOW) {
    const int code = loading_url_.GetIntAttribute(URL_INT_CONTENT_CODE);
    if (code == CONTENT_JAD || code == CONTENT_DOWNLOAD_DESCRIPTOR || code == CONTENT_DRM) {
      // The hand-off stops the load, which clears the remaining fields, so nothing is left to do
      // after it.
      HandOffLoadingUrl();
      return STATUS_OK;
    }
    if (code == CONTENT_SHORTCUT) {
      shortcut = true;
    } else {
      status = UpdateTitle();
      // A page loaded for one of its parts shows that part.
      if (PageDocument* page = CurrentPage(); page && status.IsOk())
        status = ScrollToFragmentOf(page, page->GetUrl());
      if (window_) window_->SetCursorLoadState(2);
    }
  } else if (viewer_action_ == VIEWER_NOT_CHOSEN && !keep_window_loading) {
    // The load ended before a viewer was chosen, so there is nothing to show and the loading is
    // ended by force.
    StopLoading(true, true, 0);
  }
  // Tested again because the calls above may have started another load, whose fields must not be
  // cleared.
  if (load_phase_ == LOAD_PHASE_IDLE) {
    revalidate_ = false;
    SetReloadMode(false);
    requested_position_ = -1;
    replace_entry_ = false;
    viewer_action_ = VIEWER_NOT_CHOSEN;
  }
  // The shortcut's address is a new load of its own.
  if (shortcut) status = FinishShortcut();
  return status;
}

// Winds up the load state when an empty URL is opened over a shown entry. Nothing is aborted and
// the page is not touched.
Status NavigationManager::FinishWithoutLoad() {
  BaseDocument* document = GetCurrentDocument();
  // A load of another address that has not reached its page yet is left to run on.
  if (load_phase_ != LOAD_PHASE_IDLE && load_phase_ != LOAD_PHASE_SHOWN && document &&
      document->GetUrl().Record() != loading_url_.Record())
    return STATUS_OK;
  // A restarted load keeps its phase, so that the data still to come is recognised.
  if (load_phase_ != LOAD_PHASE_RESTARTED) SetLoadPhase(LOAD_PHASE_IDLE);
  user_load_ = false;
  link_request_ = false;
  history_direction_ = 0;
  EndLoadingIfDone(false);
  revalidate_ = false;
  SetReloadMode(false);
  requested_position_ = -1;
  viewer_action_ = VIEWER_NOT_CHOSEN;
  refresh_open_ = false;
  replace_entry_ = false;
  return STATUS_OK;
}

// Forgets a load that never began or whose content no document can show. Unlike StopLoading it
// does not abort the URL; it only resets the fields and makes the shown document's URL the loading
// one again.
void NavigationManager::AbandonLoad() {
  SetLoadPhase(LOAD_PHASE_IDLE);
  revalidate_ = false;
  SetReloadMode(false);
  refresh_open_ = false;
  replace_entry_ = false;
  requested_position_ = -1;
  viewer_action_ = VIEWER_NOT_CHOSEN;
  BaseDocument* document = GetCurrentDocument();
  loading_url_ = document ? document->GetUrl() : UrlHandle();
  EndLoadingIfDone(false);
  if (window_) window_->SetCursorLoadState(2);
}

Status NavigationManager::UpdateTitle() {
  // Only the top manager's page gives the window its title, so a frame changes nothing.
  if (InFrame() || !current_entry_) return STATUS_OK;
  PageDocument* page = CurrentPage();
  if (!page) return STATUS_OK;
  TextBuffer buffer;
  const uni_char* title = page->GetTitle(&buffer);
  UniString text;
  const bool from_url = !(title && *title);
  if (!from_url) {
    RETURN_IF_ERROR(text.Set(title));
  } else {
    // The address stands in for the title without its credentials.
    RETURN_IF_ERROR(current_entry_->GetUrl().BuildUniName(URL_FORM_NO_CREDENTIALS, true, &text));
  }
  const std::u16string_view view(text.CStr() ? text.CStr() : u"");
  RETURN_IF_ERROR(current_entry_->SetTitle(view));
  if (window_) {
    // from_url tells the window that the text is an address standing in for a missing title.
    RETURN_IF_ERROR(window_->SetTitle(view, false, from_url));
    RETURN_IF_ERROR(window_->EnforceHistoryLimit());
  }
  return STATUS_OK;
}

// --- History list ------------------------------------------------------------

void NavigationManager::InsertEntry(HistoryEntry* entry) {
  HistoryEntry* after = nullptr;
  // Stops at the first higher position, so after is the last entry not above the new one. With 1,
  // 2 and 4 in the list, a 3 goes after the 2; another 2 also goes after the first 2 and asks for
  // a merge.
  for (HistoryEntry* e = FirstEntry(); e; e = e->NextEntry()) {
    if (e->GetPosition() > entry->GetPosition()) break;
    after = e;
  }
  // Equal positions keep their order of arrival.
  if (after)
    entry->InsertAfter(after);
  else
    entry->PrependTo(&history_);
  // The merge waits for a message because callers make the new entry current only after this
  // returns; run here, it would still see the old one as the shown entry.
  if (after && after->GetPosition() == entry->GetPosition()) ScheduleMerge();
}

// One message serves all the insertions made before it is handled, so no second one is posted
// meanwhile.
void NavigationManager::ScheduleMerge() {
  if (merge_posted_ || !router_) return;
  merge_posted_ = true;
  // Without room for the message the entries stay apart until the next
  // insertion asks again.
  if (router_->Post(MSG_NAV_MERGE_HISTORY, 0, 0) != 1) merge_posted_ = false;
}

// Leaves the newest entry of each position. With A, B and C all at position 2, B's turn deletes A
// and C's turn deletes B. Only an entry behind the walk is deleted, so e and next stay valid.
void NavigationManager::MergeSamePositionEntries() {
  if (!merge_posted_) return;
  merge_posted_ = false;
  if (clearing_) return;
  bool retry = false;
  for (HistoryEntry* e = FirstEntry(); e;) {
    HistoryEntry* next = e->NextEntry();
    auto* older = static_cast<HistoryEntry*>(e->Previous());
    // The shown entry is spared even when it is the older of two.
    if (older && older->GetPosition() == e->GetPosition() && older != current_entry_) {
      BaseDocument* document = older->GetDocument();
      PageDocument* page = document && document->GetType() == DOCUMENT_TYPE_PAGE
                               ? static_cast<PageDocument*>(document)
                               : nullptr;
      // A page whose script is running cannot be deleted under it; the merge is asked for again
      // later unless GetReplaces is set.
      if (page && page->IsScriptRunning()) {
        if (!page->GetReplaces()) retry = true;
      } else {
        DeleteEntry(older);
      }
    }
    e = next;
  }
  if (retry) ScheduleMerge();
}

// Both ends belong to the range. The shown entry stays even when it lies inside.
void NavigationManager::RemoveEntries(int32_t from, int32_t to) {
  for (HistoryEntry* e = FirstEntry(); e;) {
    HistoryEntry* next = e->NextEntry();
    if (e != current_entry_ && e->GetPosition() >= from && e->GetPosition() <= to) {
      DeleteEntry(e);
    }
    e = next;
  }
}

// Does not touch current_entry_, so whoever deletes the shown entry clears that pointer first, as
// CreateDocument does.
void NavigationManager::DeleteEntry(HistoryEntry* entry) {
  // A document shared by a jump entry passes to the current entry when it
  // shares it, else to the first that does.
  if (entry->OwnsDocument()) {
    HistoryEntry* heir = nullptr;
    for (HistoryEntry* other = FirstEntry(); other; other = other->NextEntry()) {
      if (other == entry || other->GetDocument() != entry->GetDocument()) continue;
      if (!heir || other == current_entry_) heir = other;
    }
    // ReleaseDocument empties this entry first; otherwise the delete below would take the page
    // with it while the heir still points at it.
    if (heir) heir->ReplaceDocument(Own<BaseDocument>(entry->ReleaseDocument()));
  }
  delete entry;  // entries are owned by the list and deleted only here
  --entry_count_;
}

void NavigationManager::ClearHistory() {
  if (clearing_) return;
  // While this is set, new opens, URL messages, merges and history moves are turned away, so
  // nothing reaches the list halfway through.
  clearing_ = true;
  // Shared documents first, so no entry points at a deleted page.
  for (HistoryEntry* e = FirstEntry(); e;) {
    HistoryEntry* next = e->NextEntry();
    if (!e->OwnsDocument()) {
      delete e;  // entries are owned by the list and deleted only here
    }
    e = next;
  }
  // What is left are the entries that own their documents, and those go together with them.
  history_.DeleteAll();
  current_entry_ = nullptr;
  entry_count_ = 0;
  if (frame_) frame_->SetCurrentDocument(nullptr);
  clearing_ = false;
}

Status NavigationManager::GoToPosition(int32_t position) {
  if (clearing_) return STATUS_OK;
  if (PageDocument* shown = CurrentPage()) shown->StorePagePosition();
  HistoryEntry* found = nullptr;
  // Finds the newest entry at or below the position: with entries at 1, 3 and 5, position 4 shows
  // the entry at 3.
  for (HistoryEntry* e = FirstEntry(); e; e = e->NextEntry())
    if (e->GetPosition() <= position) found = e;
  // Below every entry (a frame's history starts after its page's): the
  // oldest.
  if (!found) found = FirstEntry();
  if (!found) return STATUS_OK;
  if (found == current_entry_) {
    // A move inside the shown page: the frames whose own history holds
    // the position move.
    if (PageDocument* page = CurrentPage()) page->GoToHistoryPosition(position);
    RestoreWindowActiveFrame();
    return STATUS_OK;
  }
  // Passed by address below, so that the purge can null it when it deletes the entry being left.
  HistoryEntry* previous = current_entry_;
  // The shown entry is kept while it stays shown.
  PurgeHttpsEntries(&previous, found);
  BaseDocument* document = found->GetDocument();
  if (!document) {
    // The page went (the budget dropped it, or the entry was copied): it
    // loads again into its own entry.
    StopLoading(false, false, 0);
    // Set after StopLoading, which resets it. CreateDocument then fills this entry instead of
    // adding one.
    requested_position_ = found->GetPosition();
    // StartLoad only asks whether this is 0; a nonzero value marks the load as a history move.
    history_direction_ = current_entry_ && current_entry_->GetPosition() > position ? 1 : 2;
    OpenUrlOptions options;
    options.history_expiry = true;
    options.trusted = true;
    // Without this, an entry that names a part of the page now shown could be answered by a jump,
    // and the empty entry would stay empty.
    options.no_fragment_jump = true;
    options.user_requested = true;
    return OpenUrl(found->GetUrl(), found->GetReferrer(), options);
  }
  StopLoading(false, false, 0);
  // old can be the same document as the one wanted, when two entries share a page; then it is
  // neither hidden nor saved.
  BaseDocument* old = GetCurrentDocument();
  if (old && old != document && old->GetType() == DOCUMENT_TYPE_PAGE) {
    auto* left = static_cast<PageDocument*>(old);
    ReportError(left->SaveState());
    ReportError(left->SetShown(false, false));
    ScheduleRefresh(0, 0);
  }
  current_entry_ = found;
  // Shown, the page takes the loading address as its own and its entry's.
  loading_url_ = found->GetUrl();
  // Even a kept page is a load to the host: it starts here and ends once
  // the page is shown, with the history's counts after the step. A move
  // inside one page is none.
  const bool new_document = old != document;
  if (window_ && new_document) window_->StartLoading(true, !InFrame());
  // Back or forward inside one page: the target follows the entry's part,
  // and the page returns to where it stood.
  if (old == document && document->GetType() == DOCUMENT_TYPE_PAGE)
    RETURN_IF_ERROR(ScrollToFragmentOf(static_cast<PageDocument*>(document), loading_url_, false));
  if (PageDocument* page = PageDocument::FromDocument(document)) {
    ReportError(page->SetShown(true, false));
    page->ApplyPendingScroll();
  }
  if (frame_) frame_->SetCurrentDocument(document);
  // The page left is a cached one now; the budget may drop the oldest.
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) budget->Enforce();
  // Hidden now, the entry left may go too.
  PurgeHttpsEntries(&previous, found);
  Status shown = TellUrlChanged(found->GetUrl());
  auto* page =
      document->GetType() == DOCUMENT_TYPE_PAGE ? static_cast<PageDocument*>(document) : nullptr;
  // A page whose tree was dropped has to be read again. Documents of other types, and framesets,
  // are taken as they are.
  const bool kept = !page || HoldsWholeTree(page) || page->HasFrameset();
  if (shown.IsOk() && !kept) RETURN_IF_ERROR(LoadDroppedPage(page, found));
  if (shown.IsOk() && page) {
    // A kept frameset's frames show their pages of the position.
    page->GoToHistoryPosition(position);
    // A page loading again does this at its load's end.
    if (kept) shown = page->RunLoadedActions();
  }
  // A page loading again ends its load when its data is in.
  if (new_document && (kept || shown.IsError())) EndLoadingIfDone(shown.IsError());
  RETURN_IF_ERROR(shown);
  RestoreWindowActiveFrame();
  return UpdateTitle();
}

Status NavigationManager::LoadDroppedPage(PageDocument* page, HistoryEntry* entry) {
  // The budget dropped the page's tree while it was hidden: its data
  // comes back from the cache where it is current, else from the server,
  // into the same page, which keeps its saved state.
  DocumentLoadOptions load;
  load.history = true;
  load.cache_mode = DOCUMENT_CACHE_BY_EXPIRY;
  last_cache_mode_ = load.cache_mode;
  // The page already sits in its entry, so the load starts in the phase that feeds data to the
  // shown page and OnHeaders chooses no viewer.
  SetLoadPhase(LOAD_PHASE_SHOWN);
  if (window_) window_->StartLoading(true, !InFrame());
  const UrlHandle referrer = entry->GetKindWord() ? entry->GetReferrer() : UrlHandle();
  const int answer = LoadDocumentUrl(loading_url_, router_, referrer, load);
  if (answer == STATUS_NO_MEMORY.Value()) {
    StopLoading(false, true, 0);
    return STATUS_NO_MEMORY;
  }
  // loading_url_ was set by GoToPosition, so the error is taken as this load's own and not passed
  // to the page.
  if (answer < 0) return OnLoadError(IdOf(loading_url_), ERROR_SCHEME_UNSUPPORTED);
  if (answer != DOCUMENT_LOAD_NOTHING) RETURN_IF_ERROR(data_pin_.SetUrl(loading_url_));
  const Status started = page->StartLoading();
  if (started == STATUS_NO_MEMORY) {
    // A tree cut off where memory ran out would pass for the whole page
    // the next time it shows: the page stops and drops it, to be read
    // again then.
    ReportError(page->StopLoading(false, 1));
    (void)page->Undisplay(false);
    StopLoading(false, true, 0);
    return STATUS_NO_MEMORY;
  }
  // Everything may have been there at once; no later message would then end the load, so it is
  // ended here.
  if (PageComplete(page)) {
    SetLoadPhase(LOAD_PHASE_IDLE);
    EndLoadingIfDone(false);
  }
  return STATUS_OK;
}

namespace {

// The managers of a document's own frames, framesets and inline frames;
// each carries on into its own document's frames.
template <class Visit>
void ForEachFrameManager(BaseDocument* document, Visit&& visit) {
  if (!document || document->GetType() != DOCUMENT_TYPE_PAGE) return;
  auto* page = static_cast<PageDocument*>(document);
  // The lambda is given itself as an argument, because it has no name to call itself by.
  auto walk = [&](auto& self, FrameNode* node) -> void {
    for (FrameNode* child = node ? node->FirstChildFrame() : nullptr; child;
         child = static_cast<FrameNode*>(child->Next())) {
      // The walk goes below a node only when it has no manager; a manager found is visited and not
      // descended into.
      if (NavigationManager* manager = child->GetNavigationManager())
        visit(manager);
      else
        self(self, child);
    }
  };
  walk(walk, page->GetFramesetRoot());
  walk(walk, page->GetInlineFrameRoot());
}

}  // namespace

// Only works out the place and leaves the history alone. The flags tell CreateDocument the rest:
// replaces to delete the shown entry, replaceable to mark the new one, new_position to move the
// window's count.
int32_t NavigationManager::ChooseEntryPosition(bool replace, bool* replaces, bool* replaceable,
                                               bool* new_position) const {
  *replaceable = false;
  *new_position = false;
  if (!replace && current_entry_) {
    bool earlier = false;
    for (HistoryEntry* e = current_entry_->PreviousEntry(); e && !earlier; e = e->PreviousEntry())
      earlier = e->GetPosition() != current_entry_->GetPosition();
    const UrlHandle& shown = current_entry_->GetUrl();
    bool blank =
        shown.IsEmpty() || shown.Type() == URL_TYPE_NONE || shown.Type() == URL_TYPE_JAVASCRIPT;
    if (!blank) {
      // A name that cannot be read is not taken for a blank page.
      ByteString name;
      blank = shown.CopyStringAttribute(URL_STR_NAME, &name).IsOk() &&
              std::string_view(name.CStr()) == "about:blank";
    }
    // A blank page at the start of the history gives way to what is opened next: in a window that
    // shows only about:blank at 1, the new page takes position 1 and back does not lead to the
    // blank.
    if (!earlier && !current_entry_->IsScriptWritten() && blank) {
      replace = true;
      *replaceable = true;
    } else {
      // A page replaced while it loads gives way the same way to the next.
      replace = current_entry_->IsReplaceable() && origin_kind_ == 5;
      *replaceable = replace;
    }
  }
  *replaces = replace && current_entry_;
  // A position asked for by a history move goes before all the other rules.
  if (requested_position_ >= 0) return requested_position_;
  if (*replaces) return current_entry_->GetPosition();
  if (!current_entry_ && parent_document_) {
    // A frame's first page belongs to the position of the page holding
    // the frame: the oldest of the parent's entries showing that page.
    const NavigationManager* parent = parent_document_->GetNavigationManager();
    const HistoryEntry* shown = parent ? parent->current_entry_ : nullptr;
    if (shown) {
      // If the parent page was entered at 4 and a jump inside it made 5, both entries hold the
      // same document, and the frame's first page gets 4.
      const HistoryEntry* oldest = shown;
      for (const HistoryEntry* e = shown->PreviousEntry();
           e && e->GetDocument() == shown->GetDocument(); e = e->PreviousEntry())
        oldest = e;
      return oldest->GetPosition();
    }
  }
  *new_position = true;
  // The count is only read here; CreateDocument moves it once the entry exists.
  if (window_) return window_->GetCurrentHistoryPosition() + 1;
  return current_entry_ ? current_entry_->GetPosition() + 1 : 1;
}

void NavigationManager::RenumberEntries(int32_t shift, int32_t* lowest, int32_t* highest) {
  for (HistoryEntry* e = FirstEntry(); e; e = e->NextEntry()) {
    const int32_t position = e->GetPosition();
    // Closes gaps as it goes. In a list without frames, with shift 0 and *highest at 2, positions
    // 3, 4 and 7 become 3, 4 and 5: the last has *highest 4, so it moves down by 7 - 4 - 1 = 2.
    // The INT32_MAX test keeps the sum from overflowing.
    const int32_t down =
        *highest < INT32_MAX && *highest + 1 < position ? shift + position - *highest - 1 : shift;
    if (down != 0) e->SetPosition(position - down);
    *lowest = std::min(*lowest, e->GetPosition());
    *highest = std::max(*highest, e->GetPosition());
    ForEachFrameManager(e->GetDocument(), [&](NavigationManager* frame) {
      frame->RenumberEntries(down, lowest, highest);
    });
  }
}

// Works only when the preference reads 0 and an https page is left for somewhere else. It then
// deletes the https entries that are not on the server being gone to, sparing next and the current
// entry.
void NavigationManager::PurgeHttpsEntries(HistoryEntry** previous, HistoryEntry* next) {
  HistoryEntry* left = previous ? *previous : nullptr;
  if (!left || !next || left == next) return;
  if (ReadIntPref(PREF_GROUP_NETWORK, PREF_NETWORK_CACHE_HTTPS_AFTER_SESSIONS, 1) != 0) return;
  const UrlHandle& to = next->GetUrl();
  const bool from_https = left->GetUrl().Type() == URL_TYPE_HTTPS;
  const bool to_https = to.Type() == URL_TYPE_HTTPS;
  // Moving between https pages of one server purges nothing.
  if (!from_https || (to_https && left->GetUrl().SameServer(to, 0))) return;
  for (auto* e = static_cast<HistoryEntry*>(history_.Last()); e;) {
    // Taken before the delete below, after which e can no longer be asked.
    HistoryEntry* older = e->PreviousEntry();
    if (e != next && e != current_entry_ && e->GetUrl().Type() == URL_TYPE_HTTPS &&
        !e->GetUrl().SameServer(to, 0)) {
      // The caller's pointer is cleared before the entry it names is deleted, and a later call
      // with it then returns at once.
      if (e == left) *previous = nullptr;
      DeleteEntry(e);
    }
    e = older;
  }
}

// Adds a position that has an address and a title but no page yet. GoToPosition loads the page
// into it when it is reached; current_entry_ and the window's count are not changed.
Status NavigationManager::AddEntryForUrl(const UrlHandle& url, bool plugin, int32_t position,
                                         std::u16string_view title) {
  (void)plugin;
  Own<HistoryEntry> entry = MakeOwn<HistoryEntry>(url, nullptr, false, position);
  if (!entry) return STATUS_NO_MEMORY;
  // The entry still belongs to this method here, so a title that cannot be stored deletes it and
  // the list is unchanged.
  RETURN_IF_ERROR(entry->SetTitle(title));
  InsertEntry(entry.release());
  ++entry_count_;
  return STATUS_OK;
}
