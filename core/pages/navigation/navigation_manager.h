// NavigationManager: the page loader of one browser window or one frame.
// Every request to show a URL there arrives at OpenUrl; it decides whether
// to refuse it, jump inside the shown document, hand it to that document or
// start a load, then turns the URL layer's reports on its own router into a
// page document with a history entry. It keeps the history list of its
// window or frame. Core thread only: the in-message guard and the clearing
// flag keep URL messages and opens from re-entering.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/display/view/view_hosts.h"
#include "core/doctree/wml/wml_deck_window.h"
#include "core/url/resource/url_handle.h"

class BaseDocument;
class BrowserWindow;
class DocumentScroller;
class DocumentView;
class FrameNode;
class HistoryEntry;
class InputTarget;
class MessageRouter;
class PageDocument;

// Load phases.
inline constexpr int32_t LOAD_PHASE_IDLE = 0;
inline constexpr int32_t LOAD_PHASE_STARTED = 1;
inline constexpr int32_t LOAD_PHASE_TYPE_UNKNOWN = 2;
inline constexpr int32_t LOAD_PHASE_TO_FILE = 3;
inline constexpr int32_t LOAD_PHASE_HANDED_OFF = 4;
inline constexpr int32_t LOAD_PHASE_TO_SCRIPT = 5;
inline constexpr int32_t LOAD_PHASE_SHOWN = 6;
inline constexpr int32_t LOAD_PHASE_RESTARTED = 7;

// Viewer actions.
inline constexpr int32_t VIEWER_ASK = 0;
inline constexpr int32_t VIEWER_SHOW = 2;
inline constexpr int32_t VIEWER_HOST_DOWNLOAD = 1;
inline constexpr int32_t VIEWER_OPEN_WITH_APPLICATION = 3;
inline constexpr int32_t VIEWER_SAVE_AND_OPEN = 4;
inline constexpr int32_t VIEWER_SAVE_AND_RUN = 5;
inline constexpr int32_t VIEWER_PLUGIN = 6;
inline constexpr int32_t VIEWER_GIVE_URL_TO_APPLICATION = 7;
inline constexpr int32_t VIEWER_IGNORE = 8;
inline constexpr int32_t VIEWER_TYPE_UNKNOWN = 98;
inline constexpr int32_t VIEWER_NOT_CHOSEN = 99;

// Chooses what is done with a loaded URL's content: the handlers by MIME
// type fill this. Without one, content a document shows is shown, content
// of an unknown type waits for its type and anything else asks the user.
class ViewerActionSource {
 public:
  virtual ~ViewerActionSource();
  // A viewer action; the handler application goes to application.
  virtual int32_t ChooseActionForUrl(const UrlHandle& url, UniString* application) = 0;
};
void SetViewerActionSource(ViewerActionSource* source) noexcept;
int32_t DefaultViewerAction(const UrlHandle& url);

// The trailing options of OpenUrl.
struct OpenUrlOptions {
  // The expiry preferences decide whether cached data may be used; off:
  // data already loaded is used as it is.
  bool expiry_rules = true;
  bool reload = false;
  // The user asked for it: no frame-recursion check.
  bool user_requested = false;
  // An empty URL makes an empty document even while an entry is shown.
  bool open_blank_if_empty = false;
  // An activation by the user: refused schemes get an error page.
  bool from_user_action = false;
  // Inline loads follow "Check Expiry History".
  bool history_expiry = false;
  // The request already went through the shown document.
  bool direct = false;
  // Typed addresses, bookmarks, host calls and generated pages: no
  // cross-scheme check.
  bool trusted = false;
  // Never a jump inside the shown document.
  bool no_fragment_jump = false;
  // The document that asked, when it is not the referrer sent (a request
  // sent without a Referer still has one); the cross-scheme check reads it.
  UrlHandle origin;
};

// The cache mode of a document load (a DOCUMENT_CACHE_ mode).
struct CacheModeInputs {
  bool seen_in_load = false;  // asked for before during this page's load
  bool loaded = false;        // load state 2
  bool pending_replace = false;
  bool current_generation = false;  // integer 76
  bool revalidate = false;
  bool reload = false;
  bool shows_same_record = false;  // the shown document's URL record is u's
  bool keeps_frames = false;       // the shown document has frames and "Frames" is on
  bool names_shown_document = false;
  bool expiry_rules = true;
  bool must_revalidate = false;  // integer 65
  int32_t reload_word = 0;
  int32_t plain_reload = 1;
};
int ChooseCacheMode(const CacheModeInputs& in);

// Whether a request from the source URL (empty: none) may open u here.
bool IsAllowedFromReferrer(const UrlHandle& u, const UrlHandle& source, bool in_frame);

class EmbeddedObjectUrlRequest;

class NavigationManager : public MessageListener {
 public:
  NavigationManager(BrowserWindow* window = nullptr, FrameNode* frame = nullptr,
                    BaseDocument* parent = nullptr);
  ~NavigationManager() override;
  NavigationManager(const NavigationManager&) = delete;
  NavigationManager& operator=(const NavigationManager&) = delete;

  // What the document view asks of this manager.
  ViewNavigationManager* ForView() noexcept { return &view_side_; }

  // Makes the manager's own router and subscribes on it. STATUS_NO_MEMORY.
  Status CreateMessageRouter();
  Status Subscribe(bool on);
  bool IsSubscribed() const { return subscribed_; }
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

  BrowserWindow* GetWindow() const { return window_; }
  void SetWindow(BrowserWindow* window) { window_ = window; }
  DocumentView* GetDocumentView() const { return view_; }
  // The load ended in the error page shown in place of what was asked for.
  bool ShowsLoadError() const { return error_target_; }
  void SetDocumentView(DocumentView* view) { view_ = view; }
  DocumentScroller* GetScroller() const { return scroller_; }
  void SetScroller(DocumentScroller* scroller) { scroller_ = scroller; }
  // The document containing this manager's frame; null at top level.
  BaseDocument* GetParentDocument() const { return parent_document_; }
  void SetParentDocument(BaseDocument* document) { parent_document_ = document; }
  // The part of the view that takes the keyboard focus.
  InputTarget* GetViewInputTarget() const { return view_input_target_; }
  void SetViewInputTarget(InputTarget* target) { view_input_target_ = target; }
  // The manager's router: its own once made, or one its owner lends it.
  MessageRouter* GetMessageRouter() const { return router_; }
  void SetMessageRouter(MessageRouter* router) { router_ = router; }
  FrameNode* GetFrame() const { return frame_; }
  void SetFrame(FrameNode* frame) { frame_ = frame; }
  int32_t GetFrameId() const;

  // Load phases; SetLoadPhase pins the loading URL while a load runs.
  int32_t GetLoadPhase() const { return load_phase_; }
  void SetLoadPhase(int32_t phase);
  // Gives the loading URL to the device and ends the load.
  void HandOffLoadingUrl();
  // A message about handed off content whose data was still coming.
  void OnPendingHandOff(MessageId id);
  static constexpr int32_t LOAD_PHASE_LOADING = LOAD_PHASE_SHOWN;
  int32_t GetViewerAction() const { return viewer_action_; }
  const UrlHandle& GetLoadingUrl() const { return loading_url_; }
  void SetLoadingUrl(const UrlHandle& url);
  const UrlHandle& GetReferrer() const { return referrer_; }

  // Opening.
  Status OpenUrl(const UrlHandle& url, const UrlHandle& referrer, const OpenUrlOptions& options = {});
  Status JumpToFragment(const UrlHandle& url, bool replace);
  // The frame keypad navigation keeps active at the window's position: the
  // entry at the position holds it, or, for positions the frames' own
  // histories hold, the frameset page shown. -1 none.
  int32_t GetActiveFrameForPosition() const;
  void SetActiveFrameForPosition(int32_t frame_id);
  // The shown frameset's kept frame (its first without one) becomes its
  // active frame.
  void RestoreActiveFrame();
  void Reload(bool from_user_action, bool plain, int32_t option, bool revalidate);
  void StopLoading(bool restore, bool end_loading, int32_t reason);
  void EndLoadingIfDone(bool force);
  // The shown page's last inline load is in: a page whose own data had
  // already ended finishes its load, as if its data ended now.
  void PageInlineLoadsEnded();
  void SetReloadMode(bool on);
  void SetReloadWords(int32_t reload, int32_t plain, int32_t inline_reload, int32_t option);
  // The reload and inline-reload words as bits 1 and 2: how the page's
  // inline loads use the cache.
  int32_t InlineReloadWords() const {
    return (reload_word_ != 0 ? 1 : 0) | (inline_reload_ != 0 ? 2 : 0);
  }
  Status SetPendingOpen(const UrlHandle& url, const UrlHandle& referrer, bool replace, bool link);
  Status OpenPendingUrl(MessageParam url_id, bool flag);
  const UrlHandle& GetPendingOpenUrl() const { return pending_open_url_; }
  void ScheduleRefresh(MessageParam url_id, int32_t delay_ms);
  Status OnRefresh(MessageParam url_id);
  Status DeferUrl(const UrlHandle& url);
  Status ResumeDeferredUrl();
  bool HasDeferredUrl() const { return deferred_url_ != nullptr; }
  void MarkWindowOrigin() { origin_kind_ = 1; }
  void ReportError(Status status);
  // The last cache mode handed to the URL layer (-1 before any load).
  int GetLastCacheMode() const { return last_cache_mode_; }

  // URL messages.
  Status HandleUrlMessage(MessageId id, MessageParam url_id, MessageParam second);
  Status OnHeaders(MessageParam url_id, bool from_headers);
  Status OnData(MessageParam url_id);
  Status OnNotModified(MessageParam url_id);
  Status OnRestart(MessageParam url_id, bool from_reader);
  Status OnLoadError(MessageParam url_id, int32_t error);
  Status OnLoadFinished(MessageParam url_id, bool keep_window_loading);
  Status ChooseViewerAction(UniString* application);
  // 1 when the content goes to a document here.
  int32_t ShowContent(bool reload, bool plugin, bool* failed);
  Status CreateDocument(bool plugin, bool without_checks);
  Status ReuseDocument(bool plugin, bool keep);
  // A page shown again from the history after the memory budget dropped
  // its tree loads its data again into itself.
  Status LoadDroppedPage(PageDocument* page, HistoryEntry* entry);
  // The page takes its layout hosts, with the browser's sheets when the
  // core has them, and the frames code. STATUS_NO_MEMORY.
  static Status GiveLayout(PageDocument* page);
  Status FinishWithoutLoad();
  void AbandonLoad();
  Status UpdateTitle();
  bool IsQueueing() const { return queue_flag_; }
  void SetQueueing(bool on) { queue_flag_ = on; }
  int32_t QueuedMessageCount() const;

  // Downloads and hand-offs.
  // mailto: and the external URL type are external, javascript: never;
  // otherwise a scheme the URL layer does not load.
  static bool IsExternalScheme(const UrlHandle& url);
  // Message 22: the URL an embedded object asks for opens as a request of
  // the object's document, from the user only when the plug-in layer
  // reports a gesture.
  Status OpenObjectUrl(EmbeddedObjectUrlRequest* object);
  // 3 when the URL went to the program its scheme's trusted-protocol entry
  // names (mailto: URLs stay here), 2 when it stays; STATUS_MISSING for no
  // URL, STATUS_NO_MEMORY.
  int32_t HandOffTrustedProtocol(const UrlHandle& url);
  // The application the saved content opens with: at most 255 units; null
  // or empty clears it.
  void SetApplicationPath(const uni_char* text);
  // The URL of an Internet shortcut file (its "URL" in "InternetShortcut",
  // relative to the shortcut) opens in the window as a link of the
  // shortcut's page would: the shortcut is referrer and origin, so it
  // reaches nothing that page could not, and a script URL never runs.
  // STATUS_ERROR without the section, the key or a window;
  // STATUS_NOT_ALLOWED for a script URL; else the open's status.
  Status OpenShortcutFile(const uni_char* file, BrowserWindow* window, const UrlHandle& shortcut);
  const uni_char* GetApplicationPath() const { return application_path_.CStr(); }
  // Saves the URL's data into the folder ("Temporary Download Directory"
  // for the first) under its cleaned suggested name, made unique; path gets
  // the file's path. STATUS_NOT_ALLOWED when no name fits.
  Status SaveToDownloadFolder(const UrlHandle& url, UniString* path);
  Status SaveIntoFolder(const UrlHandle& url, const uni_char* folder, UniString* path);
  // A load error, or a language text, on the message console with the URL.
  void ConsoleLoadError(const UrlHandle& url, int32_t error);
  Status ConsoleMessage(const UrlHandle& url, int32_t string_id);

  // The history list.
  HistoryEntry* FirstEntry() const;
  HistoryEntry* GetCurrentEntry() const { return current_entry_; }
  int32_t GetEntryCount() const { return entry_count_; }
  void InsertEntry(HistoryEntry* entry);
  // Entries that came to share a position are merged soon after (message
  // 49): the older one goes, unless its page is running scripts.
  void ScheduleMerge();
  void MergeSamePositionEntries();
  bool IsMergePosted() const { return merge_posted_; }
  // The position of the entry a new document gets: the requested one, the
  // shown entry's when it is replaced, else a new one (new_position; the
  // window makes it once the entry exists). An empty, javascript: or
  // about:blank first entry is replaced, and the new entry is replaceable
  // then. No state changes.
  int32_t ChooseEntryPosition(bool replace, bool* replaces, bool* replaceable,
                              bool* new_position) const;
  // Deletes the entries numbered from..to (inclusive), never the current one.
  void RemoveEntries(int32_t from, int32_t to);
  void ClearHistory();
  Status GoToPosition(int32_t position);
  // Closes the gaps above the highest position: each entry moves down by
  // the shift, and further when it stands past highest + 1; lowest and
  // highest widen to the positions in use. The frames shown do the same.
  void RenumberEntries(int32_t shift, int32_t* lowest, int32_t* highest);
  // With "Cache HTTPS After Sessions" off, leaving an https server for
  // another server drops every https entry of a server other than next's
  // (never next nor the shown entry); previous is cleared when it goes.
  void PurgeHttpsEntries(HistoryEntry** previous, HistoryEntry* next);
  Status AddEntryForUrl(const UrlHandle& url, bool plugin, int32_t position, std::u16string_view title);
  bool IsClearing() const { return clearing_; }

  BaseDocument* GetCurrentDocument() const;
  PageDocument* CurrentPage() const;
  const UrlHandle& GetCurrentUrl() const;
  // Finished: idle or shown, and the document (if any) loaded as a whole.
  bool IsLoadFinished() const;
  void UpdateViewSize();
  // The shown page takes the window's image and layout settings, with
  // the show flag given; 0, or -2 when memory ran out.
  int32_t SetViewSettings(bool show_images);
  // The shown page restyles its links to the URL, now visited; not while
  // the URL is the shown page's own and still loading.
  void RestyleLinksTo(const UrlHandle& url);
  // The WML decks shown here share its context.
  WmlDeckWindow* GetWmlDeckWindow() noexcept { return &wml_deck_; }

 private:
  // The shown page scrolls to the element the URL's fragment names ("top":
  // the page's top) when it is laid out; an empty fragment stays put.
  // Without scroll only the page's target follows the URL's part.
  Status ScrollToFragmentOf(PageDocument* page, const UrlHandle& url, bool scroll = true);
  // The window's top page takes its kept active frame, when the window
  // navigates by keypad.
  void RestoreWindowActiveFrame();

  struct QueuedMessage : ListItem {
    MessageId id;
    MessageParam first;
    MessageParam second;
  };

  bool IsLoadingId(MessageParam url_id) const;
  // The shown page has all its data and inline loads: its load can end.
  bool ShownLoadIsDone() const;
  Status ForwardToDocument(MessageId id, MessageParam url_id, MessageParam second);
  // A javascript: URL opened while no document is shown runs in an empty
  // document made for it.
  Status RunScriptUrlInNewDocument(const UrlHandle& url, const UrlHandle& referrer);
  Status StartLoad(const UrlHandle& url, const UrlHandle& referrer, const OpenUrlOptions& options,
                   bool names_shown_document, bool frames_on);
  void DrainQueue();
  // Unlinks and deletes the entry; a document it shares passes on first.
  void DeleteEntry(HistoryEntry* entry);
  bool InFrame() const { return frame_ != nullptr || parent_document_ != nullptr; }
  // What is done with content no document here shows, by viewer action.
  Status RunViewerAction(const UniString& application);
  // The saved content's end, by viewer action, once its data is in.
  Status FinishSavedContent();
  // A downloaded shortcut, once in, opens from its data file.
  Status FinishShortcut();
  void ConsoleRefusal(const UrlHandle& url, int32_t string_id);
  Status AddConsoleEntry(const UrlHandle& url, int32_t string_id, const char* fallback);
  // The window's host is told the address it shows, without credentials.
  Status TellUrlChanged(const UrlHandle& url);
  // Every window restyles its links to the URL, now visited.
  void TellWindowsUrlChanged(const UrlHandle& url);

  // The manager as its document view sees it.
  class ViewSide final : public ViewNavigationManager {
   public:
    explicit ViewSide(NavigationManager* manager) noexcept : manager_(manager) {}
    ViewWindow* GetWindow() override;
    int32_t GetLoadState() override { return manager_->GetLoadPhase(); }
    bool IsTopDocument() override { return !manager_->InFrame(); }
    ViewPageDocument* GetCurrentDocument() override;
    // The frame's id, so that a frame's view taking the focus makes its
    // frame the active one; -1 at the top.
    int32_t GetFrameId() override;

   private:
    NavigationManager* manager_;
  };

  BrowserWindow* window_;
  ViewSide view_side_{this};
  Own<MessageRouter> own_router_;
  MessageRouter* router_ = nullptr;
  FrameNode* frame_;
  BaseDocument* parent_document_;
  DocumentView* view_ = nullptr;
  DocumentScroller* scroller_ = nullptr;
  InputTarget* view_input_target_ = nullptr;
  ListHead history_;
  HistoryEntry* current_entry_ = nullptr;
  int32_t entry_count_ = 0;
  ListHead queued_messages_;
  bool queue_flag_ = false;
  int32_t load_phase_ = LOAD_PHASE_IDLE;
  // Handed off content whose data is still coming.
  bool handoff_pending_ = false;
  UrlHandle loading_url_;
  UrlHandle requested_url_;
  UrlPin loading_pin_;
  UrlDataPin data_pin_;
  UrlHandle referrer_;
  int32_t send_referrer_ = 1;
  int32_t viewer_action_ = VIEWER_NOT_CHOSEN;
  UrlHandle pending_open_url_;
  bool pending_replace_ = false;
  bool revalidate_ = false;
  bool reloading_ = false;
  bool refresh_open_ = false;
  bool replace_entry_ = false;
  bool in_message_ = false;
  bool clearing_ = false;
  bool merge_posted_ = false;
  bool subscribed_ = false;
  bool error_target_ = false;
  int32_t requested_position_ = -1;
  bool empty_document_ = false;
  int32_t reload_word_ = 0;
  int32_t plain_reload_ = 1;
  int32_t inline_reload_ = 0;
  int32_t reload_option_ = 1;
  int32_t inline_expiry_mode_ = 2;
  int32_t history_direction_ = 0;
  MessageParam refresh_target_ = 0;
  int32_t refresh_delay_ = 0;
  bool link_request_ = false;
  bool user_load_ = false;
  bool user_requested_copy_ = false;
  int32_t origin_kind_ = 1;
  Own<UrlHandle> deferred_url_;
  int last_cache_mode_ = -1;
  UniString application_path_;
  // The folder the handler of the loading content saves into, when it has one.
  UniString handler_folder_;

  // What the WML decks shown here ask of the manager.
  class WmlSide final : public WmlDeckHost {
   public:
    explicit WmlSide(NavigationManager* manager) noexcept : manager_(manager) {}
    MessageRouter* Router() override { return manager_->router_; }
    MarkupDocState* CurrentDocumentState() override;
    PageDocumentView* CurrentView() override;
    const UrlHandle* CurrentUrl() override;
    UrlHandle PreviousUrl() override;
    Status SetPendingLoad(const UrlHandle& url, bool user_initiated) override;
    void AccessRefused() override;
    void ClearHistoryBehind() override;
    Status RaiseErrorStatus(Status status) override;

   private:
    NavigationManager* manager_;
  };
  WmlSide wml_side_{this};
  // A deck's select options as the forms keep their choice.
  class WmlOptions final : public WmlSelectState {
   public:
    bool IsSelected(const MarkupNode* option) override;
    Status SetSelected(MarkupNode* option, bool selected) override;
  };
  WmlOptions wml_options_;
  WmlDeckWindow wml_deck_{&wml_side_, &wml_options_};
};
