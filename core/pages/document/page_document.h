// PageDocument: the document of one loaded URL in one frame of a window. It
// owns the markup document with its tree, its inline loads, the reflow
// state and the layout mode that decides how the page is reformatted for a
// narrow screen. The frames, display, input and script environment of a
// page add to it. Core thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/display/view/view_hosts.h"
#include "core/doctree/document/markup_document.h"
#include "core/pages/completion/manager_load_services.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/base_document.h"
#include "core/pages/document/page_element_changes.h"
#include "core/pages/document/page_object_types.h"
#include "core/pages/document/page_subtree_reactions.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/frames/page_inline_frames.h"
#include "core/pages/loading/inline_load_table.h"
#include "core/pages/loading/page_element_hooks.h"
#include "core/pages/loading/page_inline_loads.h"
#include "core/pages/loading/page_markup_environment.h"
#include "core/pages/loading/page_markup_host.h"
#include "core/pages/loading/page_reader_windows.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/url/resource/url_reader.h"

class DeferredElementCallback;
class DocumentStateRecord;
class InteractiveSide;
class LoadWaitTask;
class OpenConfirmation;
class PagePointerSide;
class PageInteractiveHost;
class PageFrameTrees;
class FormWidgetBinding;
class PageFormDocument;
class PageRepetitionDocument;
class PageLoadServices;
class PageViewGeometry;
class DocumentViewGeometry;
struct ViewPoint;
class PageScripts;
class PageRecord;
class PageSvgService;
struct PixelRect;
class LayoutWaiter;
class PageTreeLayout;
class DomEnv;
class DomRuntime;
class FrameNode;
class MarkupNode;
class ScriptAsyncPort;
class ScriptTask;
class ScriptTaskQueue;
class UrlRecord;

// The area paged media lay out in: the view's layout width (twice) and a
// height no page reaches (twice); the last two words are 0.
inline constexpr int32_t PAGE_AREA_UNBOUNDED_HEIGHT = 0x3FFFFFFF;
struct PageArea {
  int32_t width = 0;
  int32_t max_width = 0;
  int32_t height = 0;
  int32_t max_height = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Bits of the state flags.
inline constexpr uint32_t PAGE_STATE_LOAD_SENT = 1;
inline constexpr uint32_t PAGE_STATE_LOADING_FINISHED = 2;
inline constexpr uint32_t PAGE_STATE_LOAD_WAITS = 4;
// Bits of the view flags.
inline constexpr uint32_t PAGE_VIEW_LOADS_IMAGES = 1;
inline constexpr uint32_t PAGE_VIEW_SHOWS_IMAGES = 2;
inline constexpr uint32_t PAGE_VIEW_READER_RELEASED = 8;

// The frame id of a document at the top of a window.
inline constexpr int32_t TOP_FRAME_ID = -1;

// An object deleted together with the markup document.
class PageAuxiliary {
 public:
  virtual ~PageAuxiliary();
};

class PageDocument : public BaseDocument, public ViewPageDocument {
 public:
  PageDocument(NavigationManager* manager, const UrlHandle& url, int32_t view_width,
               int32_t view_height, int32_t frame_id, bool plugin_content);
  ~PageDocument() override;

  // The slots, in their order.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;
  void SetScrollX(int32_t x, bool repaint_highlight, int32_t flags) override;
  int GetType() const override { return DOCUMENT_TYPE_PAGE; }
  int32_t GetDocumentWidth() override;
  int32_t GetLayoutWidth() override { return GetDocumentWidth(); }
  int32_t GetNegativeOverflow() override { return 0; }
  int32_t GetDocumentHeight() override;
  int32_t GetLayoutHeight() override { return GetDocumentHeight(); }
  const uni_char* GetTitle(TextBuffer* buffer) override;
  int Undisplay(bool keep_data) override;
  int32_t CopySelectedText(uni_char* buffer, int32_t size) override;
  int32_t GetSelectedTextLength() override;
  bool HasSelection() override;
  void ClearSelection(bool flag, bool also_find) override;
  int HasFrameset() override { return frameset_root_ ? 1 : 0; }
  void UpdateSecurityState() override { inline_work_.UpdateSecurityState(); }
  virtual void EndFrameResize(int32_t, int32_t) {}
  virtual void LoseFocus();
  virtual Status SendDocumentEvent(int32_t, int32_t) { return STATUS_OK; }
  virtual Status SendKeyEvent(int32_t* result) {
    if (result) *result = 0;
    return STATUS_OK;
  }
  Status SendKeyEventDefault() { return SendKeyEvent(nullptr); }
  virtual Status StartLoading();

  // Layout mode.
  void UpdateLayoutMode(bool force);
  void RecomputeLayoutMode() { UpdateLayoutMode(true); }
  // Rendering-mode index 0-3 of a layout mode.
  static int32_t LayoutModeToIndex(int32_t mode) { return mode >= 1 && mode <= 3 ? mode - 1 : 3; }
  int32_t GetLayoutModeIndex() const { return LayoutModeToIndex(layout_mode_); }
  int32_t GetLayoutMode() const { return layout_mode_; }
  int32_t GetRfuSetting() const;
  int32_t GetWidthPercentage() const { return width_percentage_; }
  int32_t GetFrameMode() const { return frame_mode_; }
  int32_t GetMediaRenderMode() const { return media_render_mode_; }
  int32_t GetMapValue() const { return map_value_; }
  bool HasModeOverride() const { return mode_override_ != 0; }
  // The bit of the media type the page is laid out for.
  int32_t GetMediaType() const;
  int32_t GetModeMediaType() const;
  void SetModeMediaActive(bool active) { mode_media_active_ = active ? 1 : 0; }
  // Layout's narrow-width test: the content does not fit the view.
  bool IsNarrowerThanContent() const { return map_value_ == 2 && GetViewWidth() < minimum_width_; }
  void SetMinimumWidth(int32_t width) { minimum_width_ = static_cast<int16_t>(width); }
  void SetViewportDeclared(bool declared) { viewport_declared_ = declared; }

  void SetViewSize(int32_t width, int32_t height, bool reformat);
  // Text drawn at the percentage of its size; the page is laid out again.
  void SetTextScale(int32_t percent);
  // -1 when paragraphs are not limited.
  int32_t GetParagraphWidthLimit() const;
  // The page and every frame and inline frame in it lay out again to the
  // window's paragraph limit.
  void RefreshParagraphLimit();
  // The window's image and layout settings reach the page, its frames and
  // inline frames: images turned on load, turned off stop loading, a new
  // show flag rebuilds and repaints. 0, or -2 when memory ran out.
  int32_t ApplyViewSettings(bool show_images, bool load_images, int32_t layout_mode,
                            int32_t request);
  int32_t GetHistoryNavigationMode() const;
  void SetHistoryModeOverrides(int32_t first, int32_t second) {
    history_mode_overrides_[0] = first;
    history_mode_overrides_[1] = second;
  }
  void SetFrameLoadHandled(bool handled) { frame_load_handled_ = handled ? 1 : 0; }
  int32_t TakeNextSerial();
  PageDocument* GetViewOwnerDocument();
  bool IsLaidOutInParent() const;
  int32_t GetFrameId() const { return frame_id_; }

  void SetReplacedBy(PageDocument* document);
  PageDocument* GetReplaces() const { return replaces_; }
  PageDocument* GetReplacedBy() const { return replaced_by_; }
  bool IsShown() const { return ReservedWord() != 0; }
  uint32_t GetStateFlags() const { return state_flags_; }
  uint32_t GetViewFlags() const { return view_flags_; }

  MarkupDocument* GetMarkupDocument() const { return markup_document_.get(); }
  MarkupNode* GetRootElement() const {
    return markup_document_ ? markup_document_->Root() : nullptr;
  }
  InlineLoadTable& GetInlineLoads() { return inline_loads_; }
  PageInlineLoads& InlineWork() { return inline_work_; }
  // What its elements' attribute changes ask of the page.
  PageElementChanges* GetElementChanges() { return &element_changes_; }
  // What subtrees a script adds to or takes from its tree ask of the page.
  PageSubtreeReactions* GetSubtreeReactions() { return &subtree_reactions_; }
  // How its object elements are shown.
  PageObjectTypes* GetObjectTypes() { return &object_types_; }
  // What the page's markup document asks of the page as elements arrive.
  PageElementHooks& ElementWork() { return element_work_; }
  // The URL the content came from: the content URL, else where the
  // document URL was redirected to, else the document URL.
  UrlHandle GetContentUrl() const;

  // Blinking text: the document joins the one-second tick while it shows
  // some.
  void SetTicking(bool ticking);
  bool IsTicking() const { return ticking_ != 0; }
  virtual void RepaintBlinkingText();

  // Feeding the document URL's data. StartLoading answers 3 when the load
  // started.
  Status CreateReader();
  Status FeedData(bool flush);
  // Messages 83, 85 and 128 of URLs, handed on by the navigation manager.
  Status HandleUrlMessage(MessageId id, const UrlRecord* record, MessageParam param);
  // Reopens the reader and drops the first characters.
  Status SkipText(int32_t characters);
  int32_t GetTextPosition(const uni_char* at) const {
    return text_offset_ + static_cast<int32_t>(at - text_buffer_start_);
  }
  int32_t GetTextOffset() const { return text_offset_; }
  bool IsRootReady() const { return markup_document_ && markup_document_->IsRootReady(); }
  // Form seed loads have started and wait for the page's other loads;
  // loaded seeds are held back meanwhile.
  bool IsSeedingPending() const { return seeding_pending_; }
  void SetSeedingPending(bool pending) { seeding_pending_ = pending; }
  // A script opened the document for writing.
  bool IsScriptWriteOpen() const;
  bool IsWrapperDocument() const { return wrapper_document_ != 0; }
  bool IsDataRestarted() const { return data_restarted_ != 0; }
  bool HasReader() const { return reader_ != nullptr; }
  bool IsParseEndDone() const { return parse_end_done_ != 0; }
  void SetParseAsHtml(bool html) { parse_as_html_ = html ? 1 : 0; }
  // Shows an XML page again parsed as HTML; without synchronous, from
  // the message loop's next turn (a link activation runs inside the page).
  Status ReparseAsHtml(bool synchronous);
  // The data were read in a charset other than the URL's own now: they are
  // decoded again from the start into a new tree, from what is stored, so
  // nothing is requested again.
  Status DecodeStoredDataAgain();
  // 1 when sheets met while parsing apply now; else the late-layout message
  // is posted once and 0 answered.
  int32_t CanApplyStyleSheetNow();
  void FinishParsingWork();
  void PostDataArrived();
  const char* ReaderCharset() const;
  // The address the page's text is parsed under.
  const UrlHandle& ParseUrl() const;

  // Reflow scheduling. The navigation manager hands message 99 to Reflow
  // and 141 to ReleaseLayoutSuspension.
  void PostReflowMessage(bool immediate, bool reason);
  // An image that arrived after its element was laid out may have changed
  // the element's size: its box is laid out again.
  void ImageArrived(MarkupNode* element);
  // A reflow waiting for its message runs now (unless layout is held).
  void FlushPendingReflow();
  void PostStructureReflow();
  // 0 or a negative status.
  int32_t Reflow(bool layout, bool structure_changed, bool parents_first);
  // Message 99 arrived: with structure the immediate one.
  int32_t HandleReflowMessage(bool structure);
  int32_t SetOffsetInParent(int32_t offset);
  bool IsReflowPosted() const { return reflow_posted_ != 0; }
  bool IsReflowDelayed() const { return reflow_delayed_ != 0; }
  bool IsImmediateReflowPosted() const { return immediate_reflow_posted_ != 0; }
  bool IsReflowing() const { return reflowing_ != 0; }
  void SetLayoutHost(PageTreeLayout* host) { layout_host_ = host; }
  PageTreeLayout* GetLayoutHost() const { return layout_host_; }
  InteractiveSide* GetInteractiveSide() const { return interactive_side_; }
  // The page's own layout becomes its layout host; it goes before the tree.
  void AdoptLayout(Own<PageTreeLayout> layout);
  // The page's inline loads ask the host from now on.
  void AdoptInlineHost(Own<PageInlineHost> host) {
    owned_inline_host_ = std::move(host);
    inline_work_.SetHost(owned_inline_host_.get());
  }

  // Layout is held back while style sheets that block it load.
  bool IsLayoutSuspended() const { return layout_suspension_count_ > 0; }
  int32_t GetLayoutSuspensionCount() const { return layout_suspension_count_; }
  void SuspendLayout() {
    if (layout_suspension_count_ >= 0) ++layout_suspension_count_;
  }
  void ResumeLayout();
  void ReleaseLayoutSuspension();
  void CancelLayoutSuspension();
  void RunLayoutWaiters();
  void AddLayoutWaiter(LayoutWaiter* waiter);
  void RemoveLayoutWaiter(LayoutWaiter* waiter);
  void AddEventHandlerRecord(ListItem* record) { record->AppendTo(&event_handler_records_); }
  ListItem* FirstEventHandlerRecord() const { return event_handler_records_.First(); }

  // Deferred work (message 25): doomed frames, element callbacks and a
  // pending undisplay.
  Status PostDeferredWork();
  void RequestUndisplay();
  // The callback runs with the deferred work, posted by the first one
  // waiting. STATUS_NO_MEMORY leaves it out.
  Status AddDeferredElementCallback(DeferredElementCallback* callback);
  void AddDoomedFrame(ListItem* frame) { frame->AppendTo(&doomed_frames_); }
  bool IsDeferredWorkPosted() const { return deferred_work_posted_ != 0; }
  // Leaves every subscription; without drop_deferred a posted deferred work
  // still arrives.
  Status UnsubscribeAll(bool drop_deferred);

  // Scripts of the page: the scheduler is given by the script environment.
  void SetScriptScheduler(ScriptTaskQueue* scheduler) { script_scheduler_ = scheduler; }
  bool IsScriptRunning() const;
  bool IsScriptBusy() const;
  bool DeferViewUpdate();
  void OnScriptsIdle();
  bool NeedsLayout() const;
  void SetShown(bool shown) { SetReservedWord(shown ? 1 : 0); }

  // ---- Display, geometry, load completion, showing and hiding ----
  // The document as a page; null for other kinds.
  static PageDocument* FromDocument(BaseDocument* document) {
    return document && document->GetType() == DOCUMENT_TYPE_PAGE
               ? static_cast<PageDocument*>(document)
               : nullptr;
  }
  // Services of the parts built around the page; not owned, null while
  // there are none.
  void SetFrameTrees(PageFrameTrees* frames) { frame_trees_ = frames; }
  void SetInteractiveSide(InteractiveSide* side) { interactive_side_ = side; }
  void SetPageScripts(PageScripts* scripts) { page_scripts_ = scripts; }
  PageScripts* GetPageScripts() const { return page_scripts_; }
  // What the page's script elements run in; null without an environment.
  DomEnv* GetScriptDomEnv() const;
  void SetLoadServices(PageLoadServices* services) { load_services_ = services; }
  void SetViewGeometry(PageViewGeometry* geometry) { view_geometry_ = geometry; }
  // The page scrolls on its navigation manager's document view: the view
  // takes its content size and bars after each layout that changed, and its
  // kept position when the page is shown again. -2 leaves the page as it
  // was.
  Status AttachView();
  // After a layout that changed it, a shown page's content size reaches its
  // view with the bars, and a position kept for it is restored as far as
  // the content now reaches.
  void UpdateViews();
  // A page shown again without loading goes back to its kept position.
  void ApplyPendingScroll();
  void SetSvgService(PageSvgService* svg) { svg_service_ = svg; }
  PageSvgService* GetSvgService() const { return svg_service_; }
  PageFrameTrees* GetFrameTrees() const { return frame_trees_; }
  // The frames code builds the frameset and picks the active frame.
  void SetFramesetRoot(FrameNode* root) { frameset_root_ = root; }
  // Once the markup is known to be a frameset, the frames code builds the
  // root from its outermost frameset (taking back old frames of the same
  // elements), lays it out at the view's size and loads the frames; a page
  // with a root or an interactive document, or with "Frames" off, keeps
  // what it has. STATUS_NO_MEMORY leaves no root.
  Status BuildFrameset(ListHead* old_frames);
  // The frameset built again from the markup, taking back the frames of
  // elements still there; the others go. STATUS_NO_MEMORY.
  Status RebuildFrameset();
  // The frames laid out again for the view's size.
  void ReformatFrames();
  // Frames of the page's frameset (else of its inline frames), through
  // the frames' own documents. -1 and null when nothing matches.
  FrameNode* FindFrameById(int32_t id);
  int32_t FindFrameByName(const uni_char* name);
  // This page for its own frame id.
  BaseDocument* FindDocumentByFrameId(int32_t id);
  NavigationManager* FindNavigationManagerByFrameId(int32_t id);
  bool ContainsDocument(const BaseDocument* document);
  // The frames the page's markup made (not scripts), frameset first.
  int32_t CountFrames();
  // Every frame that shows a document goes to the window's history
  // position; one without passes it to its frames.
  void GoToHistoryPosition(int32_t position);
  // As the page is left: its scroll position (and the paged-media page
  // holding it) goes into its manager's current history entry, then each
  // frame's page stores its own.
  void StorePagePosition();
  // Keyboard focus to the next (or previous) frame in frame order across
  // nested framesets and frame documents, run on the top page; false when
  // there is none.
  bool FocusNextFrame(bool backwards);
  // The page's frame trees go, unless the page is still shown; with
  // unsubscribe the page first leaves its router.
  Status DeleteFrames(bool unsubscribe);

  // The frame goes: the page keeps it no longer as its active, resized or
  // scrolled-to frame.
  void ForgetFrame(const FrameNode* frame);
  // The frameset laid out for frame mode 1 (stacked in one column, each
  // frame its document's height) or 2 (each frame at least its document's
  // size); at the top level the frames' views take the sizes, a stack
  // shorter than the view grows its first shown frame to fill it, and the
  // view scrolls to the frame it waits for or up to the stack's end.
  void ApplyFrameMode();
  // The call for the navigation manager of every frame of the frameset,
  // else of the inline frames, parents before their children.
  template <class Call>
  void ForEachFrameManager(Call call) {
    ForEachFrameManagerOf(
        [](NavigationManager* manager, void* data) { (*static_cast<Call*>(data))(manager); },
        &call);
  }
  void ForEachFrameManagerOf(void (*call)(NavigationManager*, void*), void* data);
  // What a walk over pages and the pages their frames show does after the
  // call for a page: go on, leave out the pages below it, or stop.
  enum class PageWalk { ON, NOT_BELOW, STOP };
  // The call for this page, then for each page its frames show, parents
  // before their children, to a bounded depth; false when a call stopped it.
  template <class Call>
  bool ForEachPageInTree(Call call) {
    return ForEachPageInTreeOf(
        [](PageDocument* page, void* data) { return (*static_cast<Call*>(data))(page); }, &call);
  }
  bool ForEachPageInTreeOf(PageWalk (*call)(PageDocument*, void*), void* data);

  // A display preference as the page's host has it.
  int32_t ReadDisplayPref(int32_t index) const;
  FrameNode* GetFramesetRoot() const { return frameset_root_; }
  FrameNode* GetInlineFrameRoot() const { return inline_frame_root_; }
  // What the page's iframes ask as it is laid out and painted.
  PageInlineFrames* GetInlineFrames() { return &inline_frame_work_; }
  void SetActiveFrameNode(FrameNode* frame) { active_frame_ = frame; }
  FrameNode* GetActiveFrameNode() const { return active_frame_; }
  // The active frame kept for the window positions the frames' own
  // histories hold; -1 none.
  int32_t GetFramesActiveFrameId() const { return frames_active_frame_id_; }
  void SetFramesActiveFrameId(int32_t id) { frames_active_frame_id_ = id; }
  void SetRedisplayRequested(bool requested) { redisplay_requested_ = requested ? 1 : 0; }
  bool IsRedisplayRequested() const { return redisplay_requested_ != 0; }

  // 2 for a frameset, -4096 while the page cannot paint, else the
  // interactive side's answer.
  int32_t Display(const PixelRect& rect);
  // The view's paint: the rectangle within inclusive edges, relative to
  // the view position; only lack of memory is a failure.
  [[nodiscard]] Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                               DocumentView* view) override;
  // Whether the last paint showed fixed boxes or a fixed background, as
  // the interactive document records it; the view forgets it before a
  // whole paint.
  bool HasFixedPositionContent() override;
  // The scroll actions (line, page and whole-document scrolls) move the
  // page's view by the count; false for other actions and an unmoved view.
  bool HandleDocumentAction(InputCommand* action, int32_t count) override;
  void ClearFixedContentFlags() override;
  // What the view asks of the page's interactive side (page_view_answers):
  // hover at a view point after the page moved under the pointer, "focus"
  // when the view takes the keyboard, the frame showing this page made the
  // top page's active one, and the pressed element let go for a pan.
  void UpdateHoverAt(int32_t x, int32_t y) override;
  // A point of the page's view in document units: view points are screen
  // pixels, which at a zoom cover fewer units, and the page may be scrolled.
  ViewPoint ViewToDocument(const ViewPoint& point);
  void SendFocusEvent() override;
  void BecomeActiveFrame() override;
  bool IsActiveFrameOfTop() override;
  bool HasActiveElement() override;
  void ClearPressedElement() override;
  // The overflow the root element or the body hands the view.
  int32_t GetRootOverflowKeyword() override;
  // What the view's bars and frames ask: whether the page is a frameset,
  // its frame mode (0 frames of their own, 1 stacked, 2 fitted) and the
  // height of the root element's box.
  bool IsFramesetDocument() override { return frameset_root_ != nullptr; }
  int32_t GetViewFrameMode() override { return frame_mode_; }
  int32_t GetRootBoxHeight() override;
  void SetScrollY(int32_t y, bool repaint_highlight, int32_t flags) override;
  void LayoutFrameset();
  void SyncViewGeometry(bool scroll);
  bool IsLoadComplete();
  void RestyleLinksTo(const UrlHandle& url);
  Status ResetForReload(const UrlHandle& url, bool keep, bool drop_scripts);
  Status DoomFrame(FrameNode* frame);
  FrameNode* AddInlineFrame(int32_t width, int32_t height, MarkupNode* element, int32_t ignored,
                            int32_t load_word, int32_t show_word);
  bool IsUndisplaying() const { return undisplaying_ != 0; }
  // Going away or losing its laid-out content: embedded objects go too.
  bool IsBeingDiscarded() const { return destroying_ != 0 || undisplaying_ != 0; }
  // A full-page plug-in document (a wrapper around a plug-in's data).
  bool IsPluginContentPage() const { return plugin_content_ != 0; }
  // The element leaves the page: the inline frame it shows goes now, or
  // with the deferred work while the frame's scripts run. The element's
  // inline-load records go with the inline-load code.
  Status ForgetElementLoads(MarkupNode* element);
  // A link element leaves the page: its style sheet load goes, and the
  // sheet's URL with it when nothing else loads or listens to it.
  void ForgetLinkLoad(MarkupNode* element);
  // The element's load of exactly that kind goes; a URL nothing loads or
  // listens to any more leaves the page and its load stops.
  void RemoveInlineLoad(const UrlHandle& url, MarkupNode* element, int32_t kind);
  // The URL of the page's inline URL record for the URL record; empty when
  // the page has none.
  UrlHandle GetInlineUrlById(const UrlRecord* id);
  // The URL joins the list of URLs the element refers to, which the element
  // owns. STATUS_NO_MEMORY leaves the list as it was.
  Status AddElementUrlRecord(MarkupNode* element, const UrlHandle& url);
  // The element the remote debugger inspects (a text stands for its
  // element; null none); the old one and the new one are laid out again.
  void SetInspectedElement(MarkupNode* element);
  MarkupNode* GetInspectedElement() const { return inspected_element_; }
  // The page's information page (title, address, type, encoding and a
  // link opening in a new window for every URL its elements load) written
  // into the URL: 3, or 2 when it could not be written.
  int32_t WriteInfoPage(const UrlHandle& url);
  // A subtree left the tree: what the page held of it goes.
  void ForgetRemovedNodes(const MarkupNode* subtree);
  // Inline loads begun and done, as the page counts them.
  void CountInlineLoad(bool done);
  void ClearInlineLoads();
  // The loads still arriving stop and are no longer counted, and so do
  // the frames' (a page showing an image on its own keeps its load).
  // Answers 2.
  int32_t StopInlineLoads();

  // Paged media: positions are those of the document that owns the view.
  ListHead* GetPageList() { return &GetViewOwnerDocument()->page_list_; }
  void GetPageArea(PageArea* out);
  PageRecord* GetCurrentPage();
  void SetCurrentPage(PageRecord* page);
  int32_t GetCurrentPageTop();
  // Counting from 1; null past the end.
  PageRecord* GetPageByNumber(int32_t number);
  // A page after the given one (first without one), as tall as the view's
  // layout and open. Null when memory runs out, when the list holds
  // PAGE_LIST_CAP pages or when the page would start no further down than
  // the one before it.
  PageRecord* AppendPage(PageRecord* after);
  // Back to the first page alone, open again; a list without pages gets
  // its first. False when no first page could be made.
  bool ResetPages();
  // The first page that reaches below y; with create, pages are added
  // until one does (a y above a new page's top answers the page before).
  PageRecord* PageAt(int32_t y, bool create);
  // The page records of a page with its own content; a frameset has none.
  int32_t GetPageCount();
  int32_t GetPageNumber(const PageRecord* page);
  int32_t GetCurrentPageOffset();
  // INT32_MAX without a current page.
  int32_t GetCurrentPageBottom();

  Status FinishLoading();
  // A page shown again without loading does what its load's end did: a
  // frameset starts its refresh again, a page tells its interactive side,
  // then every frame's page does the same. STATUS_NO_MEMORY.
  Status RunLoadedActions();
  // The page is shown: its background sound plays, then every content of
  // its boxes, in tree order, is told so. STATUS_NO_MEMORY.
  Status OnDisplayed();
  // The end-of-load work once the tree is finished and no inline load is
  // outstanding.
  Status FinishLoadingWhenDone();
  bool HasInteractiveDocument() const { return interactive_document_ || interactive_side_; }
  Status SendLoadEventWhenComplete();
  Status SendLoadEvents(bool frames_only);
  bool IsAllLoaded();
  Status ScheduleClientRefresh();
  // The refresh to run for the record; empty when it is not the page's.
  UrlHandle GetRefreshUrl(const UrlRecord* record) const;
  Status StopLoading(bool finish, int32_t stopped);
  bool NeedsReload(int32_t kind) const;
  void SetDocumentUrl(const UrlHandle& url);
  void UpdateWindowAddress(const UrlHandle& url);
  Status SetShown(bool show, bool second);
  void MarkShown(bool show);
  bool IsHidden() const { return hidden_ != 0; }
  bool IsLoadFinished() const { return load_finished_ != 0; }
  bool IsLoadingStopped() const { return loading_stopped_ != 0; }
  bool WasBlank() const { return was_blank_ != 0; }
  const UrlHandle& GetIconUrl() const { return icon_url_; }
  Status SaveState();
  Status RestoreSavedState();
  Status RestoreStep(bool start);
  Status CreateLoadWaitTask();
  void OnLoadHandlersDone();
  // 3 when the restore must wait for the control's change handler, else 2.
  int32_t RestoreFormControl(MarkupNode* element);
  bool IsInLoadWaitTask(const ScriptTask* task);
  // The control whose "change" handler the task runs in, or null.
  MarkupNode* GetChangedFormValue(ScriptTask* task);
  DocumentStateRecord* GetSavedState() const { return saved_state_.get(); }
  LoadWaitTask* GetLoadWaitTask() const { return load_wait_task_; }
  void ForgetLoadWaitTask() { load_wait_task_ = nullptr; }

 private:
  // An integer preference read for the host of the page's URL.
  int32_t ReadHostPref(int32_t group, int32_t index) const;
  // The "load" events of the page reached by the walk: its frames' first.
  Status SendOwnLoadEvents();
  // The document an inline frame of the element shows.
  UrlHandle InlineFrameUrl(MarkupNode* element) const;

 public:
  // ---- end of display and completion ----

  // ---- Events, opening URLs, link targets and confirmations ----
  void SetEventServices(PageEventServices* services) { event_services_ = services; }
  // The page keeps the services it is given, and uses them.
  void AdoptEventServices(Own<PageEventServices> services) {
    event_services_ = services.get();
    owned_event_services_ = std::move(services);
  }
  PageEventServices* GetEventServices() const { return event_services_; }
  bool NeedsScriptForEvent(MarkupNode* element, MarkupNode* related, int32_t type);
  Status HandleEvent(int32_t type, MarkupNode* element, MarkupNode* target, uint32_t modifiers,
                     ScriptTask* task, bool* acted);
  Status HandleMouseEvent(const PointerEventInput& input);
  void SvgDefaultAction(int32_t type, MarkupNode* element);
  // 0, -2 or the status of a failed jump.
  Status OpenUrl(const OpenUrlRequest& request);
  // A named target that no frame has stays in *name, the frame id -1.
  void ResolveTarget(UniString* name, int32_t* frame_id);
  // A form's submission clears the pending-form mark only once it goes.
  Status AskConfirmation(const UrlHandle& url, std::u16string_view target, int32_t first_word,
                         int32_t second_word, ScriptTask* task, bool form_submission = false);
  OpenConfirmation* GetPendingConfirmation() const { return pending_confirmation_; }
  // The page lets go of its reference to the request.
  void ForgetConfirmation(OpenConfirmation* confirmation);
  void CancelConfirmation();
  // The scroll that brings the element's rectangle into the view; false
  // when nothing moves.
  static bool ComputeScrollIntoView(const PixelRect& element, const PixelRect& view,
                                    int32_t document_width, int32_t document_height, int32_t* out_x,
                                    int32_t* out_y, int32_t alignment);
  // The link page shown for a URL another application handles; *url then
  // names the new page.
  static Status MakeContentLinkPage(UrlHandle* url);
  // 3 handled, 2 not handled, -2 out of memory.
  int32_t HandleAction(const PageInputAction& action);
  // Without event services the page steps through its own elements: tab
  // order, links, headings and all elements.
  int32_t HandleActionOnPage(const PageInputAction& action);
  // The view's actions: those HandleAction knows, with the action's data
  // as their flags.
  Status HandlePageAction(InputCommand* action, bool* handled) override;
  int32_t SendKeyToDocument(int32_t key_code, uint32_t modifiers, int32_t event);
  // The form's submission request is built and run, with the button that
  // asked (may be null) and the point in its image; the two low modifier
  // bits are the load flags. Without a submitter and with zero_missing_x,
  // an x of -1 becomes 0. -1 when the page refused it.
  // The first form or isindex element the parser gave this form number is
  // submitted; nothing (0) when none has it.
  Status SubmitFormByNumber(int32_t number);
  Status SubmitFormFromElement(MarkupNode* form, MarkupNode* submitter, int32_t x, int32_t y,
                               bool from_script, uint32_t modifiers, bool zero_missing_x);
  // The default action of links and form elements.
  Status FollowLink(const UrlHandle& url, std::u16string_view target, int32_t event,
                    int32_t first_word, int32_t second_word, ScriptTask* task, MarkupNode* element);
  void ScrollToPoint(int32_t x, int32_t y);
  // A script of the runtime opens this shown page for writing (the URL may
  // be empty; the MIME type of a URL made here, "text/html" when empty):
  // -9 refused; 0 with *replacement null when the writes go into this page,
  // else with the page the manager made for them; 0 at once for a hidden
  // page or a runtime of no page.
  Status OpenForWriting(DomRuntime* runtime, const UrlHandle& url, std::string_view mime_type,
                        PageDocument** replacement);
  // The page's markup document for a script's writes, the write begun;
  // STATUS_NO_MEMORY leaves none.
  Status CreateMarkupDocumentForWrite();
  // A script's document.write and close: the text goes to the document
  // this page replaces, else to the page. 3 written, 2 not, -2.
  int32_t WriteText(ScriptTask* caller, std::u16string_view text);
  Status CloseWriting(ScriptTask* caller);
  // With debugger_wants, or while the remote debugger is attached, every
  // page gets its environment.
  Status EnsureEnvironmentForUserScripts(bool clear_state, bool force, bool debugger_wants);
  // With destroy the environment ends and the page forgets its runtime,
  // window object, scheduler and async port; without, only its scheduler
  // stops.
  void ShutDownScriptEnvironment(bool destroy);
  // The environment is made for a page whose window runs scripts (after the
  // budget's script-memory check): 0 when it exists, -1 when scripts may not
  // run or nothing makes environments, else the maker's failure.
  Status ConstructScriptEnvironment();
  // The text runs later in the page without scope objects: 0, -1 without
  // an environment, -3 when it has no port to run text through.
  Status EvalText(std::u16string_view text);
  // Runs the javascript: URL's decoded program text in the page, in a
  // thread that interrupts the given one (or none): 0, -1 when the page's
  // scripts are off, or the failure of making the environment, decoding
  // the text or queueing it. An empty text runs nothing.
  Status RunScriptUrl(const UrlHandle& url, ScriptTask* interrupted);
  // Whether a script of the runtime (running in the thread) may write into
  // this page: -9 refused, 3 into the page while it is parsed, 2 the page
  // is replaced.
  int32_t CheckRewriteAllowed(DomRuntime* runtime, ScriptTask* thread);
  // A task every document must see reaches the frames' pages (when it is
  // this page's own), else a thread waiting for it joins this page's
  // scheduler.
  Status SpreadTaskToFrames(ScriptTask* task);
  // Stops painting the page until it is shown again (with request), and
  // has its whole view painted afresh.
  void RequestRedisplay(bool request);
  // The remote debugger's process-wide word: set while it debugs.
  static void SetDebuggerAttached(bool attached) noexcept;
  static bool IsDebuggerAttached() noexcept;
  // An open of the URL leaves the page (and must pass its scripts first):
  // not for an empty or mailto: URL, nor for a fragment of the page's own
  // URL unless forced.
  bool OpenLeavesDocument(const UrlHandle& url, bool force) const;
  // Pointer input; coordinates are the document's.
  void SetPointerSide(PagePointerSide* side) { pointer_side_ = side; }
  PagePointerSide* GetPointerSide() const { return pointer_side_; }
  // The interactive side pointer actions go to; not owned.
  void SetInteractive(PageInteractiveHost* host) { interactive_ = host; }
  PageInteractiveHost* GetInteractive() const { return interactive_; }
  int32_t PointerMoved(int32_t event, int32_t x, int32_t y, int32_t words);
  void OnPointerDown(int32_t x, int32_t y, int32_t words);
  Status OnPointerMove(int32_t x, int32_t y, int32_t words, bool button_down);
  Status OnPointerUp(int32_t x, int32_t y, int32_t words);
  void OnPointerGesture(int32_t x, int32_t y, int32_t words, bool second_kind);
  // The form control under the document point, which takes the page's
  // pointer events there; null in a frameset.
  FormWidgetBinding* FormControlAt(int32_t x, int32_t y);
  // The default action of a press on the element.
  Status BeginPointerSelection(int32_t x, int32_t y, MarkupNode* element);
  // "DisableTextSelect" is off for the page's host.
  bool AllowsTextSelection() const;
  // "Allow script to receive right clicks" is on for the page's host.
  bool AllowsScriptRightClicks() const;
  // The word under a double press is selected.
  Status SelectUnitAtPress(int32_t x, int32_t y);
  // Three and four presses grow the selection to its sentence (2) and its
  // paragraph (3).
  Status ExpandPointerSelection(int32_t unit);
  // A press with the extending modifier moves the selection's end.
  Status ExtendPointerSelection(int32_t x, int32_t y);
  void ClearDragSelectionEnded() { drag_selection_ended_ = 0; }
  // The pointer's state was lost: no drag or deferred selection goes on.
  void DropPointerPressState();
  // The elements' own default actions for a pointer event, from its
  // target up, with the page answering them; without services the page
  // runs these itself.
  void RunElementDefaultAction(const DomEventData& event, ScriptTask* task);
  bool IsSelecting() const { return selecting_ != 0; }
  bool IsSelectionDeferred() const { return selection_deferred_ != 0; }
  bool IsFrameBorderPressed() const { return frame_border_press_ != 0; }
  bool DragSelectionEnded() const { return drag_selection_ended_ != 0; }
  // The link under the view point; an empty URL when there is none.
  Status GetLinkAtPoint(int32_t x, int32_t y, UrlHandle* url, UniString* target, int32_t* frame_id);
  // The highlighted link of the active document (through the active
  // frames); an empty URL when there is none.
  Status GetHighlightedLinkUrl(UrlHandle* url, UniString* target);
  // Before a jump inside the page: every embedded object in document order.
  Status NotifyEmbeddedObjectsOfJump();
  Status SetReplaces(PageDocument* document);
  // For selector matching.
  uint32_t GetElementStateBits(MarkupNode* element);
  // Adds a message with the page's URL, its password left out.
  Status LogConsoleMessage(std::u16string_view text, std::u16string_view more);
  // The page's side of its form controls, made on first use; null when
  // out of memory.
  PageFormDocument* GetFormDocument();
  PageFormDocument* FormDocumentIfMade() const { return form_document_.get(); }
  // A script disabled a control while handling an input event.
  bool HasControlDisabledDuringInput() const { return control_disabled_during_input_; }
  void SetControlDisabledDuringInput(bool on) { control_disabled_during_input_ = on; }
  // What the page's repetition templates and buttons ask of it, made on
  // first use; null when out of memory.
  PageRepetitionDocument* GetRepetitionDocument();
  // A form of this page, or of a page its frames show, holds values the
  // user changed and has not sent.
  bool HasPendingFormInTree();

 private:
  // The pointer side of the page whose selection this page's selection
  // calls reach: its own, or its active frame's for a frameset.
  PagePointerSide* SelectionSide();
  PageEventServices* event_services_ = nullptr;
  OpenConfirmation* pending_confirmation_ = nullptr;
  PagePointerSide* pointer_side_ = nullptr;
  PageInteractiveHost* interactive_ = nullptr;
  Own<PageFormDocument> form_document_;
  Own<PageRepetitionDocument> repetition_document_;
  bool control_disabled_during_input_ = false;

 public:
  // ---- end of events ----

 protected:
  PageDocument* ParentPage() const;
  bool InFrame() const { return frame_id_ != TOP_FRAME_ID; }
  int32_t ReadRenderModePref(int32_t mode_index, int32_t kind, bool with_host) const;
  int16_t WidthPercentageIn(const int32_t* limits, int32_t width) const;
  // The first parameter of the page's reflow and suspension messages.
  MessageParam FrameParam() const { return static_cast<MessageParam>(frame_id_); }
  void MarkReplaceableImages(MarkupNode* root);

 private:
  // The settings reach this page alone; the page's frames follow only when
  // something changed. Memory running out sets the answer to -2.
  PageWalk ApplyOwnViewSettings(bool show_images, bool load_images, int32_t layout_mode,
                                int32_t* answer);
  friend class PageInlineLoads;
  // Made first and gone last: the page's readers decode under it.
  PageDecodingWindow decoding_window_{this};
  // The fields, in their order.
  int32_t frame_id_;
  Own<DocumentStateRecord> saved_state_;
  int32_t owns_markup_ = 1;
  Own<PageAuxiliary> auxiliary_object_;
  Own<MarkupDocument> markup_document_;
  Own<UrlReader> reader_;
  UrlHandle content_url_;
  int32_t next_frame_id_ = 1;
  FrameNode* frameset_root_ = nullptr;
  FrameNode* active_frame_ = nullptr;
  int32_t frames_active_frame_id_ = -1;
  FrameNode* inline_frame_root_ = nullptr;
  BaseDocument* interactive_document_ = nullptr;
  int32_t redisplay_requested_ = 0;
  int32_t undisplay_pending_ = 0;
  int32_t frame_load_handled_ = 0;
  int32_t load_option_word_ = 0;
  int32_t hidden_ = 0;
  int32_t history_mode_overrides_[2] = {1, 1};
  int32_t parse_as_html_ = 0;
  int32_t pointer_moved_ = 0;
  int32_t selecting_ = 0;
  int32_t selection_deferred_ = 0;
  int32_t deferred_start_x_ = 0;
  int32_t deferred_start_y_ = 0;
  int32_t drag_selection_ended_ = 0;
  // The press grew the selection by a unit: it starts no new one.
  int32_t unit_press_ = 0;
  int32_t frame_border_press_ = 0;
  FrameNode* resized_frame_ = nullptr;
  int32_t frameset_made_ = 0;
  int32_t frames_inside_parent_ = 0;
  FrameNode* scroll_to_frame_ = nullptr;
  int32_t frames_without_scrolling_ = 0;
  int32_t frames_resized_ = 0;
  int32_t show_count_ = 0;
  int32_t mode_media_active_ = 0;
  int16_t media_render_mode_ = 0;
  int16_t frame_mode_ = 0;
  int32_t view_update_deferred_ = 0;
  DomRuntime* script_runtime_ = nullptr;
  ScriptTaskQueue* script_scheduler_ = nullptr;
  ScriptAsyncPort* async_port_ = nullptr;
  int32_t constructing_environment_ = 0;
  int32_t in_scheduler_check_ = 0;
  DomEnv* script_environment_ = nullptr;
  void* script_window_object_ = nullptr;
  uint32_t state_flags_ = 0;
  PageDocument* replaces_ = nullptr;
  PageDocument* replaced_by_ = nullptr;
  LoadWaitTask* load_wait_task_ = nullptr;
  ListHead event_handler_records_;
  ListHead layout_waiters_;
  ListHead doomed_frames_;
  int32_t text_offset_ = 0;
  const uni_char* text_buffer_start_ = nullptr;
  InlineLoadTable inline_loads_;
  ListHead detached_inline_urls_;
  int32_t inline_loads_started_ = 0;
  int32_t bytes_expected_ = 0;
  int32_t inline_loads_done_ = 0;
  int32_t bytes_loaded_ = 0;
  UrlHandle icon_url_;
  ListHead page_list_;
  int32_t offset_in_parent_ = 0;
  ListItem* current_page_ = nullptr;
  uint32_t view_flags_ = 0;
  int32_t loading_stopped_ = 0;
  int32_t load_finished_ = 0;
  int32_t data_restarted_ = 0;
  int32_t automatic_modes_ = 0;
  int32_t layout_mode_ = 0;
  int16_t width_percentage_ = 0;
  int16_t minimum_width_ = 0;
  int16_t map_value_ = 0;
  int16_t awb_value_ = 0;
  int32_t mode_width_ = -1;
  int32_t mode_override_ = 0;
  int32_t zoom_percentage_ = 100;
  int32_t wrapper_document_ = 0;
  int32_t plugin_content_;
  int32_t reflow_posted_ = 0;
  int32_t reflow_delayed_ = 0;
  int32_t immediate_reflow_posted_ = 0;
  int32_t deferred_work_posted_ = 0;
  // An element's removal ended the page's last inline load.
  int32_t loads_end_pending_ = 0;
  int32_t reflow_reason_ = 0;
  int32_t layout_suspension_count_ = 0;
  int32_t parse_end_done_ = 0;
  int32_t late_layout_posted_ = 0;
  int32_t ticking_ = 0;
  int32_t was_blank_ = 0;
  int32_t frame_setting_ = 1;
  MarkupNode* plugin_to_restart_ = nullptr;
  int32_t form_seed_pending_ = 0;
  bool seeding_pending_ = false;
  ListHead first_list_;
  ListHead second_list_;
  ListHead deferred_element_callbacks_;
  int32_t reflowing_ = 0;
  int32_t saving_ = 0;
  int32_t destroying_ = 0;
  int32_t focus_guard_ = 0;
  UrlPin info_page_url_;
  ListItem* confirmation_request_ = nullptr;
  MarkupNode* inspected_element_ = nullptr;
  void* focused_widget_binding_ = nullptr;
  MarkupNode* binding_element_ = nullptr;
  MarkupNode* open_widget_element_ = nullptr;

  // Not owned.
  PageTreeLayout* layout_host_ = nullptr;
  PageFrameTrees* frame_trees_ = nullptr;
  InteractiveSide* interactive_side_ = nullptr;
  PageScripts* page_scripts_ = nullptr;
  PageLoadServices* load_services_ = nullptr;
  PageViewGeometry* view_geometry_ = nullptr;
  PageSvgService* svg_service_ = nullptr;
  int32_t undisplaying_ = 0;
  Own<PageTreeLayout> owned_layout_;
  Own<PageEventServices> owned_event_services_;
  // The environment the maker made, when the page has no other set.
  Own<PageScripts> owned_scripts_;
  Own<DocumentViewGeometry> owned_view_geometry_;
  // The page's layout state holds a viewport declaration.
  bool viewport_declared_ = false;
  PageMarkupHost markup_host_{this};
  PageMarkupEnvironment markup_environment_{this};
  PageElementChanges element_changes_{this};
  PageSubtreeReactions subtree_reactions_{this};
  PageObjectTypes object_types_{this};
  // The window side of the inline loads, when the page's maker gave one;
  // it outlives the loads that call it.
  Own<PageInlineHost> owned_inline_host_;
  PageInlineLoads inline_work_{this};
  PageElementHooks element_work_{this};
  PageInlineFrames inline_frame_work_{this};
  // What a page asks of the manager that made it, unless told otherwise.
  ManagerLoadServices manager_services_{this};
};

// Work an element leaves for the next deferred-work message.
class DeferredElementCallback : public ListItem {
 public:
  // Runs once, after leaving the list; may delete itself.
  virtual void RunDeferred() = 0;
};
