// BrowserWindow: one browser window (one tab of the front end). It owns the
// navigation manager of its top frame, the view that frame is painted
// through and a router of its own; its host drives it through its window
// control and hears from it only through that control. The window list
// makes and destroys windows. Core thread only; BeginCall/EndCall make
// closing safe while a call from the host is on the stack.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/list_item.h"
#include "core/base/containers/ptr_hash_table.h"
#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/display/view/view_hosts.h"
#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_listener.h"
#include "core/pages/spatial/spatial_navigator.h"
#include "core/pages/windows/window_control.h"
#include "core/url/resource/url_handle.h"

class BaseDocument;
class BrowserWindow;
class DocumentView;
class ImageContentProvider;
class MarkupNode;
class MessageRouter;
class NavigationManager;
class PageViewInput;
class PortPainter;
class PortSystemInfo;
class PortWindow;
class UrlImageFeeder;
class WindowSpatialSide;

// Capability bits of a window.
inline constexpr uint32_t WINDOW_CAN_KEEP_HISTORY = 1;
inline constexpr uint32_t WINDOW_CAN_RELOAD = 4;

// Offline prompt states.
inline constexpr int32_t OFFLINE_NOT_READ = 0;
inline constexpr int32_t OFFLINE_NOT_ASKED = 1;
inline constexpr int32_t OFFLINE_ASKED = 2;
inline constexpr int32_t OFFLINE_DECLINED = 3;

// The capability flags of a window type; 0 for types without a row.
uint32_t WindowTypeCapabilities(int32_t type);
// Window types that keep no history and never take URLs from documents.
bool IsMenuWindowType(int32_t type);
// The auto-scroll edge margin for a screen density; -1 keeps the margin.
int32_t AutoScrollMarginForDpi(int32_t dpi);

// BrowserWindow::SuggestFileName's name from the server's name (source,
// may be empty) and the URL's name without fragment (full), both terminated
// or null, for content of the code.
void SuggestFileNameFrom(const uni_char* source, const uni_char* full, int content_code, uni_char* out,
                         int32_t size);

// The network layer's count of connections waiting for a free slot, for
// the status line of a load that waits.
class DeferredConnectionCounter {
 public:
  virtual ~DeferredConnectionCounter();
  virtual int32_t CountDeferred() = 0;
};

// The user data's search engines, each chosen by a one-letter key. Not
// owned; none installed means no engine has any key.
class TypedSearchEngines {
 public:
  virtual ~TypedSearchEngines();
  // The search address of the key's engine for the query in out.
  // STATUS_MISSING when no engine has the key; any failure drops the search.
  virtual Status BuildSearchUrl(uni_char key, std::u16string_view query, UniString* out) = 0;
};
void SetTypedSearchEngines(TypedSearchEngines* engines) noexcept;
TypedSearchEngines* CurrentTypedSearchEngines() noexcept;

// How a typed address opens.
struct TypedOpenOptions {
  // The expiry preferences decide whether cached data may be used.
  bool expiry_rules = true;
  bool reload = false;
  bool user_requested = true;
  // The user name in an http or https address is taken for its server
  // without a question.
  bool accept_user_name = true;
  // A bare host gets a guessed scheme, and the open counts as the user's.
  bool from_user = true;
};

// "name#anchor" (a null name counts as empty); without an anchor a copy of
// the name. Null when memory runs out; the caller deletes it with delete[].
uni_char* BuildNameWithAnchor(const uni_char* name, const uni_char* anchor);

// The user data's saving of a page with its inline files. Not owned; none
// installed means such saves fail.
class PageWithInlinesSaver {
 public:
  virtual ~PageWithInlinesSaver();
  // Saves the URL's page and its inline files at the path in the charset
  // (null: the page's own).
  virtual Status SaveWithInlines(const UrlHandle& url, const uni_char* path, const char* charset,
                                 BrowserWindow* window, int32_t option) = 0;
};
void SetPageWithInlinesSaver(PageWithInlinesSaver* saver) noexcept;

// How BrowserWindow::SaveDocument saves.
struct SaveDocumentOptions {
  // The host is handed a transfer of the URL into the file.
  bool transfer = false;
  // The transfer's kind is 1, else 2.
  bool transfer_kind_one = false;
  // The page with its inline files.
  bool with_inlines = false;
  // The folder is the whole path.
  bool name_is_path = false;
  int32_t option = 0;
};
inline constexpr int32_t SAVE_DONE = 3;
inline constexpr int32_t SAVE_NOT_DONE = 2;

class BrowserWindow : public ListItem,
                      public MessageListener,
                      public WindowQuestionReply,
                      public ViewWindow {
 public:
  BrowserWindow(int32_t id = 0, void* platform_window = nullptr, WindowControl* control = nullptr);
  ~BrowserWindow() override;
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // Second phase: the top navigation manager, the router and the view.
  // Raises on failure (the window list runs it inside a recovery frame).
  void Construct();

  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void OnQuestionAnswered(int32_t answer) override { OnOfflineReply(answer); }

  int32_t GetId() const { return id_; }
  WindowControl* GetWindowControl() const { return control_; }
  // The platform window's handle it was made for.
  void* GetPlatformHandle() const { return platform_window_; }
  // The platform window the window's view and its top-level frames sit in.
  PortWindow* GetPlatformWindow() override { return port_window_; }
  MessageRouter* GetMessageRouter() const { return router_.get(); }
  NavigationManager* GetNavigationManager() const { return manager_.get(); }
  DocumentView* GetDocumentView() const { return view_.get(); }
  // The page side of the view's pointer input: what the window's view
  // node reports of the pointer goes here.
  PageViewInput* GetViewInput() const { return view_input_.get(); }
  const UniString& GetName() const { return name_; }
  Status SetName(std::u16string_view name) { return name_.Set(name.data(), static_cast<int>(name.size())); }

  // Window type and capabilities.
  int32_t GetType() const { return type_; }
  void SetType(int32_t type) { type_ = type; }
  // Whether the window's pages may have a script environment: scripts are
  // allowed in the window and the document it loaded last is not a part of
  // a message kept on the device.
  bool GetScriptSwitch() const { return script_switch_ && !shows_stored_part_; }
  void SetScriptSwitch(bool on) { script_switch_ = on; }
  // Recorded for each document the window loads.
  void SetShowsStoredPart(bool stored) { shows_stored_part_ = stored; }
  void ApplyWindowType(int32_t type) { capabilities_ = WindowTypeCapabilities(type); }
  // Types 2, 3 and 4 become ordinary windows.
  void ResetWindowType();
  bool HasCapability(uint32_t bits) const { return (capabilities_ & bits) != 0; }
  bool HasAllCapabilities(uint32_t bits) const { return (capabilities_ & bits) == bits; }
  void AddCapabilities(uint32_t bits) { capabilities_ |= bits; }
  void RemoveCapabilities(uint32_t bits) { capabilities_ &= ~bits; }
  uint32_t GetCapabilities() const { return capabilities_; }
  // A restricted window shows only what it was opened for.
  bool IsRestrictedWindow() const { return type_ == 6 || type_ == 7 || type_ == 10 || restricted_; }
  void SetRestricted(bool restricted) { restricted_ = restricted; }

  // Loading lifecycle.
  void StartLoading(bool reset_progress, bool reset_security);
  void EndLoading();
  int32_t StopLoading();
  bool IsLoading() const;
  bool IsStartPosted() const { return start_posted_; }
  bool IsEndPosted() const { return end_posted_; }
  bool IsStopping() const { return stopping_; }

  // URLs asked for during the current load.
  Status MarkSeenInLoad(const UrlHandle& url);
  bool WasSeenInLoad(const UrlHandle& url) const;
  Status MarkVisited(const UrlHandle& url);

  // History positions of the top navigation manager's entries.
  int32_t NewHistoryPosition();
  void SetHistoryPosition(int32_t position, bool go);
  void ClampHistoryPosition();
  void HistoryForward();
  // Back, and the page shown then restyles its links to the page left.
  void HistoryBack();
  void TrimHistory(int32_t limit);
  Status EnforceHistoryLimit();
  void RenumberHistory();
  void SetHighestHistoryPosition(int32_t position);
  void RequestRenumber() { renumber_ = true; }
  int32_t GetCurrentHistoryPosition() const { return current_position_; }
  int32_t GetLowestHistoryPosition() const { return lowest_position_; }
  int32_t GetHighestHistoryPosition() const { return highest_position_; }
  void SetHistoryBounds(int32_t lowest, int32_t highest) {
    lowest_position_ = lowest;
    highest_position_ = highest;
  }

  // Deferred closing.
  void BeginCall() { ++call_depth_; }
  void EndCall();
  int32_t Close();
  bool IsClosePending() const { return close_pending_; }

  // The offline prompt.
  int32_t IsOffline();
  Status AskGoOnline(const UrlHandle& url);
  void OnOfflineReply(int32_t answer);
  int32_t GetOfflineState() const { return offline_state_; }

  Status Clone(BrowserWindow** out, bool background);

  // The opener relation.
  void SetOpener(BrowserWindow* opener, int32_t frame_id, bool flag);
  BrowserWindow* GetOpener() const { return opener_; }
  int32_t GetOpenerFrameId() const { return opener_frame_id_; }
  BaseDocument* GetOpenerDocument(bool require_flag) const;
  void GetOpenerUrl(UrlHandle* out) const { *out = opener_url_; }
  void SetOpenerId(const BrowserWindow* window) { opener_id_ = window ? window->GetId() : 0; }
  BrowserWindow* GetOpenerWindow() const;
  void ClearOpener();

  BaseDocument* GetCurrentDocument() const;
  UrlHandle GetCurrentUrl() const;
  // The page shown restyles its links to the URL, now visited.
  void RestyleLinksTo(const UrlHandle& url);
  NavigationManager* GetFrameNavigationManager(int32_t frame_id) const;
  // Opens the URL with the loader the selector picks: with bit 15 the top
  // one, else the frame whose id its low 16 bits give (negative: the top).
  // No loader found opens nothing. Answers the open's failure, else 0.
  Status OpenUrlInFrame(const UrlHandle& url, const UrlHandle& referrer, bool expiry_rules,
                        bool reload, int32_t frame_selector, bool user_requested,
                        bool from_user_action);
  // Opens the URL where a target named it: the frame of the id (negative:
  // the top one), its load stopped first, or for -2 a new window, unless
  // "Ignore Target" keeps it in this one's top frame. A new window goes
  // behind this one when asked. Running out of memory is recorded.
  void OpenUrlInTarget(const UrlHandle& url, const UrlHandle& referrer, int32_t frame_id,
                       bool user_requested, bool background);

  // Opens what the user typed: "k query" searches with the engine of the
  // letter key k, "/." is the address of the UI preference "Site Shortcut
  // URL" (while that is empty, the text itself), else the text normalised
  // as an address. 0 when nothing opens (no text, no address), else the
  // open's status; STATUS_NO_MEMORY is recorded as well.
  Status OpenTypedAddress(const uni_char* text, const TypedOpenOptions& options = {});
  // The same for UTF-8 text; text that is not UTF-8 fails as its
  // conversion does.
  Status OpenTypedAddressUtf8(const char* text, const TypedOpenOptions& options = {});

  // Failures met inside the window: memory ones ask for cleanups.
  // Gives the URL's content to the device (the platform's hand-off, made,
  // prepared, run and deleted here); what fails is raised as the window's
  // error status.
  void HandToDownloadAgent(const UrlHandle& url);
  // A local name for saving the URL's content into out (size characters,
  // terminator included): its server's or its path's name, or the host past
  // its first label, without \ / : * ? " < > | or control characters, never
  // "." or "..", with ".html" or ".wml" for pages that lack it. Empty when
  // nothing fits.
  void SuggestFileName(const UrlHandle& url, uni_char* out, int32_t size) const;
  // Saves the URL's document into the folder under its suggested name
  // ("default" and the URL's extension when there is none): a page saved
  // under a name ending in ".TXT" as its text in the forced encoding, else
  // the loaded bytes. SAVE_DONE, SAVE_NOT_DONE, or STATUS_NO_MEMORY.
  int32_t SaveDocument(const UrlHandle& url, const uni_char* folder,
                       const SaveDocumentOptions& options);
  void RaiseErrorStatus(Status status) override;

  // The "Open link" actions. The shown page's highlighted link opens here
  // (its target's frame, else the top one) or, for a new page, in a new
  // window, behind this one when asked; false without a link.
  bool OpenHighlightedLink(bool new_page, bool background, Status* status) override;
  // The link a menu was opened for: action 45 opens it in this window's top
  // frame, 46 to 49 in a new window (48 and 49 behind this one); false when
  // none is pending for this window.
  bool OpenPendingLink(int32_t action_id, Status* status) override;

  // What the document view asks of its window.
  int32_t GetWindowType() override { return type_; }
  void OnUpdatesResumed() override;
  // A window shows its documents; none paints content of its own.
  bool HasContentOfItsOwn() override { return false; }
  // The view's scroll-bar corner is the window's resize grip where the
  // view reaches the platform window's bottom-right corner; a drag of it
  // asks the window control for the size.
  bool ReachesPlatformCorner(int32_t right, int32_t bottom) override;
  void RequestWindowSize(int32_t width, int32_t height) override;
  ViewNode* GetWindowViewNode() override;

  // The platform window the page is shown in (not owned; null detaches):
  // the document view moves into the view tree under it, so the screen's
  // repaints reach the page.
  void AttachPortWindow(PortWindow* window);
  PortWindow* GetPortWindow() const { return port_window_; }
  // The document view's size in pixels; the current page lays out again.
  void SetViewSize(int32_t width, int32_t height);
  // Paints the rectangle of the view (view pixels) with the painter: the
  // current page, or the background without one. -2 when memory ran out.
  [[nodiscard]] Status PaintPage(const PixelRect& rect, PortPainter* painter);

  // The link under the pointer: the status line shows its name, with the
  // title the element or its ancestors give while link titles are shown.
  // -2 when the line could not be set; the link is kept all the same.
  Status SetHoveredLink(const UrlHandle& url, MarkupNode* element);
  // The status line is emptied with the link.
  void ClearHoveredLink();
  const UrlHandle& GetHoveredLink() const { return hovered_link_; }
  // The status line shows a link's text; false once it was cleared.
  bool IsLinkStatusShown() const { return link_status_shown_; }

  // The page's security: the lowest level reported since the last reset
  // (10); the host hears of each fall, levels above 3 as 5.
  void SetSecurityState(int32_t level, int32_t detail = 0, const uni_char* text = nullptr);
  int32_t GetSecurityLevel() const { return security_level_; }
  const UniString& GetSecurityText() const { return security_text_; }

  // The pointer: a page's own cursor (CSS) while the load state allows it,
  // else the busy ones while loading in browsing windows, else the arrow.
  void SetCursor(int32_t kind, bool explicit_kind = false);
  int32_t GetCursorForState() const;
  int32_t GetCursorForStateIgnoringExplicit() const;
  void ResetExplicitCursor();
  void SetCursorLoadState(int32_t state);
  int32_t GetCursorLoadState() const { return cursor_load_state_; }
  void ReapplyCursor() { SetCursor(GetCursorForState()); }
  int32_t GetCurrentCursor() const { return current_cursor_; }

  // The load's counters for the progress listener.
  void ReportTransfer(int32_t bytes, bool started, const uni_char* text);
  void UpdateProgress();
  void SetUploadProgress(int32_t done, int32_t total, int32_t bytes_done, int32_t bytes_total);
  void ResetLoadProgress();
  const LoadProgressInfo& GetProgressInfo() const { return progress_; }
  // The size the host expects a transfer to have.
  void SetExpectedTransferSize(int32_t bytes) { expected_transfer_size_ = bytes; }
  // A loader's progress of the kind, its text (may be null) filled into the
  // kind's language text: the status line changes only when its text does.
  // Kind 14 keeps its text apart; kinds 11 and 12 start and end a transfer.
  void SetProgressStatus(int32_t kind, const uni_char* text);
  const UniString& GetProgressStatus() const { return status_text_; }
  // Not owned; null: the waiting count is left out.
  void SetConnectionCounter(DeferredConnectionCounter* counter) { connections_ = counter; }

  // The status line a page's script sets, and its default; null clears.
  // STATUS_NO_MEMORY leaves the old text.
  Status SetStatusText(const uni_char* text);
  Status SetDefaultStatusText(const uni_char* text);
  // The line shown: the status text, else the default one.
  const uni_char* GetShownStatusText() const;
  // A link's text (or a title) shown on the status line; both empty take
  // it away again.
  Status SetStatusMessage(const uni_char* text, int32_t flag, const uni_char* title);
  Status ShowUrlStatus(const UrlHandle& url, int32_t flag, const uni_char* title);
  // As SetStatusMessage with the name and its anchor as "name#anchor"
  // (the name alone without an anchor).
  Status SetStatusMessageWithName(const uni_char* name, const uni_char* anchor, int32_t flag,
                                  const uni_char* title);

  // The title: trimmed, "..." when empty; the host gets it cut to 124
  // characters and "..." from 128 on. Without force an equal title is not
  // told again. STATUS_NO_MEMORY.
  Status SetTitle(std::u16string_view title, bool force = false, bool from_url = false);
  const UniString& GetTitle() const { return title_; }
  bool IsTitleFromUrl() const { return title_from_url_; }
  void PostUpdateTitle();
  void UpdateTitle();
  // The URL and title enter the installed global history, when there is
  // one, the window keeps history and the URL may be kept: not a request
  // that carried credentials or a password, nor a page kept out of
  // history, and only of the schemes history holds.
  Status AddToGlobalHistory(const UrlHandle& url, std::u16string_view title);
  // The page's icon: a loaded URL (an http one answered 200 or 304)
  // becomes it; one still loading makes the page load its icon again;
  // null takes it away. STATUS_NO_MEMORY.
  Status SetFavicon(const UrlHandle* url);
  const UrlHandle& GetFaviconUrl() const { return favicon_url_; }
  // The icon's image as decoded so far; empty without an icon.
  ImageHandle GetFaviconImage() const;
  bool HasFavicon() const { return !GetFaviconImage().IsEmpty(); }
  // An icon not wholly decoded is decoded from the data its feeder holds.
  // STATUS_NO_MEMORY.
  Status DecodeFavicon();
  // Asks the host what to do with the URL's content (kind as the download
  // question's; folder may be null). STATUS_NO_MEMORY.
  Status AskDownload(const UrlHandle& url, int32_t kind = 0, const uni_char* folder = nullptr);
  // The host shows the error itself; true when it did.
  bool AskExternalHandling(int32_t message_id, const UrlHandle& target);
  // Hands the URL's absolute name to the host's user interface (a mail
  // address to write to); STATUS_NO_MEMORY.
  Status SendUrlNameToUi(const UrlHandle& url);

  // The device's shell for programs; not owned. Null: the window list's.
  void SetSystemInfo(PortSystemInfo* system) { system_ = system; }
  // Runs the program with one argument (may be null), handed over in
  // quotes. STATUS_NOT_ALLOWED for an argument or program that could leave
  // its quotes or holds control characters, STATUS_NOT_SUPPORTED without
  // a shell, else the shell's answer.
  Status RunProgram(const uni_char* program, const uni_char* argument);
  // Opens the file with its associated program: 1 when it ran. A file that
  // would run as a program itself is never opened.
  int32_t OpenFile(const uni_char* path);
  // Asks the user, naming the file and the URL's host, whether to open the
  // file saved from the URL; a yes opens it as OpenFile does. A file that
  // would run as a program itself stays saved and unasked.
  Status AskOpenSavedFile(const uni_char* path, const UrlHandle& url);
  // Asks the user, naming the host, whether the manager's current page
  // sends its first form again; only a yes while that page is still shown
  // sends it. A page without that form, or one already asked about, is
  // not asked.
  Status AskResendForm(NavigationManager* manager);
  // The manager goes: its questions still open answer nothing.
  void ForgetResendQuestions(const NavigationManager* manager);
  // The redirect targets met during the current load.
  int32_t GetRedirectCount() const { return redirect_count_; }
  void ClearRedirects() { redirect_count_ = 0; }

  // Display settings the pages read.
  int32_t GetLayoutMode() const { return layout_mode_; }
  // The current page is laid out again in the mode.
  void SetLayoutMode(int32_t mode);
  bool GetAutomaticModes() const { return automatic_modes_; }
  void SetAutomaticModes(bool on) { automatic_modes_ = on; }
  int32_t GetZoom() const { return zoom_; }
  // Clamped to 20..1000 %; the window's view is scaled and laid out again.
  void SetZoom(int32_t percent);
  int32_t GetZoomPercent() override { return zoom_; }
  void ApplyZoom(int32_t percent) override { SetZoom(percent); }
  int32_t GetTextScale() const { return text_scale_; }
  void SetTextScale(int32_t percent) { text_scale_ = percent; }
  int32_t GetDocumentMode() const { return document_mode_; }
  void SetDocumentMode(int32_t mode) { document_mode_ = mode; }
  int32_t GetImageMode() const;
  void SetImageMode(int32_t mode);
  const ByteString& GetForcedEncoding() const { return forced_encoding_; }
  // Without keep the shown page is loaded again and decoded under it.
  Status SetForcedEncoding(std::string_view encoding, bool keep = true);
  bool IsPresentationMode() const { return presentation_; }
  void SetPresentationMode(bool on) { presentation_ = on; }
  // Frames are laid out without scrolling; a forced frame mode (-1: none).
  bool WantsFramesWithoutScrolling() const { return frames_without_scrolling_; }
  void SetFramesWithoutScrolling(bool on) { frames_without_scrolling_ = on; }
  int32_t GetForcedFrameMode() const { return forced_frame_mode_; }
  void SetForcedFrameMode(int32_t mode) { forced_frame_mode_ = mode; }
  // Paragraphs are kept narrower than the view; the limit the host gives
  // (-1: none).
  bool LimitsParagraphWidth() const { return limits_paragraph_width_; }
  void SetLimitsParagraphWidth(bool on) { limits_paragraph_width_ = on; }
  int32_t GetParagraphLimit() const { return paragraph_limit_; }
  // A new limit lays the shown page out again.
  void SetParagraphLimit(int32_t limit);
  bool LoadsImages() const { return loads_images_; }
  void SetLoadsImages(bool on) { loads_images_ = on; }
  bool ShowsImages() const { return shows_images_; }
  void SetShowsImages(bool on) { shows_images_ = on; }
  bool ShowsScrollBars() const { return show_scroll_bars_; }
  int32_t GetFrameLayoutOverride() const { return frame_layout_override_; }
  int32_t GetAutoScrollMargin() const { return auto_scroll_margin_; }
  // Once per window: the margin from the screen's density, 15 when it is
  // not known.
  void ComputeAutoScrollMargin(int32_t dpi, bool known);

  // Whether dragging pans the page: the window's own value once toggled,
  // else the display preference "Scroll Is Pan".
  bool IsScrollPan() const;
  // The first toggle inverts the preference's value; each stores the
  // negation of the current one.
  void ToggleScrollPan() { scroll_pan_override_ = IsScrollPan() ? 0 : 1; }

  // Made and initialised on first use; null when memory runs out (the
  // next call tries again).
  SpatialNavigator* GetSpatialNavigator() override;
  SpatialNavigator* ExistingSpatialNavigator() const { return spatial_navigator_.get(); }
  // A keypad move in the direction (0, 90, 180 or 270); when nothing more
  // lies that way the focus leaves the page there. 1 when it moved.
  int32_t MoveFocus(int32_t direction);
  // The focus leaves the page in the direction, from the highlighted
  // element's edge when it has a box.
  void ReportNavigationEdge(int32_t direction);

 private:
  class SavedFileQuestion;
  class ResendFormQuestion;

  PortSystemInfo* SystemInfo() const;

  // The window's settings changed: the shown page lays out anew with them
  // (its frames too); pages kept in the history take them when shown
  // again. Only with the flag. STATUS_NO_MEMORY when the layout ran out.
  Status Reformat(bool flag = true);

  // The top frame loads nothing, or shows what it loads.
  bool IsNavigationIdle() const;
  // The record's four counters from the current page.
  void FillProgressFromPage();
  void TellProgress();
  void TellStatusLine();

  int32_t id_;
  void* platform_window_;
  WindowControl* control_;
  uint32_t capabilities_ = 0;
  int32_t offline_state_ = OFFLINE_NOT_READ;
  int32_t frame_layout_override_ = -1;
  int32_t scroll_pan_override_ = -1;  // none
  Own<DocumentView> view_;
  Own<NavigationManager> manager_;
  Own<PageViewInput> view_input_;
  PortWindow* port_window_ = nullptr;
  bool painting_ = false;
  bool paint_out_of_memory_ = false;
  Own<MessageRouter> router_;
  UniString title_;
  UniString name_;
  int32_t cursor_load_state_ = 2;
  PortSystemInfo* system_ = nullptr;
  bool restricted_ = false;
  // Read through the tree alone: pages have no handler host for it.
  MarkupElementFacts element_facts_;
  Own<WindowSpatialSide> spatial_side_;
  Own<SpatialNavigator> spatial_navigator_;
  UrlHandle hovered_link_;
  bool link_status_shown_ = false;
  int32_t layout_mode_ = 0;
  bool automatic_modes_ = false;
  bool mode_is_one_or_two_ = false;
  int32_t zoom_ = 100;
  int32_t text_scale_ = 100;
  bool presentation_ = false;
  bool frames_without_scrolling_ = false;
  int32_t forced_frame_mode_ = -1;
  bool limits_paragraph_width_ = false;
  int32_t paragraph_limit_ = -1;
  int32_t flex_root_width_ = 0;
  bool loads_images_ = true;
  bool shows_images_ = true;
  int32_t auto_scroll_margin_ = 0;
  bool auto_scroll_margin_known_ = false;
  int64_t bytes_loaded_ = 0;
  uint32_t load_start_seconds_ = 0;
  int32_t opener_id_ = 0;
  bool show_scroll_bars_ = true;
  bool script_switch_ = true;
  bool shows_stored_part_ = false;
  bool highlight_switch_ = true;
  bool loading_ = false;
  bool start_posted_ = false;
  bool end_posted_ = false;
  int32_t document_mode_ = 1;
  ByteString forced_encoding_;
  int32_t security_level_ = 10;
  UniString security_text_;
  int32_t current_cursor_ = 0;
  int32_t explicit_cursor_ = 0;
  bool explicit_cursor_set_ = false;
  UniString script_status_;
  UniString default_status_;
  bool title_from_url_ = false;
  UrlHandle favicon_url_;
  // The feeder holding the icon's data; one reference is ours.
  UrlImageFeeder* favicon_feeder_ = nullptr;
  // Decodes the icon while the window feeds it; nobody is told.
  class FaviconListener final : public ImageListener {
   public:
    void OnImageChanged() override {}
    void OnImageFailed(Status) override {}
  };
  FaviconListener favicon_listener_;
  void ReleaseFavicon();
  // A new icon's type from its first bytes when the server named none.
  // STATUS_NO_MEMORY.
  static Status GuessIconType(ImageContentProvider* data, UrlHandle* icon);
  LoadProgressInfo progress_;
  int32_t expected_transfer_size_ = 0;
  int32_t current_position_ = 0;
  int32_t lowest_position_ = 1;
  int32_t highest_position_ = 0;
  bool renumber_ = false;
  bool stopping_ = false;
  bool title_update_posted_ = false;
  int32_t type_ = 0;
  BrowserWindow* opener_ = nullptr;
  int32_t opener_frame_id_ = -1;
  bool opener_flag_ = false;
  UrlHandle opener_url_;
  int32_t call_depth_ = 0;
  bool close_pending_ = false;
  // URL records asked for during the current load; the set's flag.
  PtrHashTable seen_in_load_;
  bool seen_in_load_on_ = true;
  int32_t redirect_count_ = 0;
  bool status_posted_ = false;
  int32_t last_status_kind_ = 0;
  UniString status_text_;
  UniString status14_text_;
  bool transfer_shown_ = false;
  DeferredConnectionCounter* connections_ = nullptr;
  // Questions about saved files the host has not answered yet.
  ListHead saved_file_questions_;
  // Questions about sending a form again, not answered yet.
  ListHead resend_questions_;
};
