// The page on the screen: painting into its view, the sizes the view asks,
// the layout of a frameset, the view's geometry, whether the page and its
// frames finished loading, dropping the laid-out state of a page that
// leaves the screen, re-using a page for a new URL, and its inline frames.
#include <algorithm>
#include <string_view>

#include "core/base/messages/message_router.h"
#include "core/display/view/document_view.h"
#include "core/display/view/view_clamp.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/pages/completion/document_state_record.h"
#include "core/pages/completion/page_load_services.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/display/interactive_side.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/display/page_record.h"
#include "core/pages/display/page_svg_service.h"
#include "core/pages/display/page_view_geometry.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/scroll_by_action.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_match_host.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/pref_group.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The answer of a page that cannot paint yet.
constexpr int32_t DISPLAY_CANNOT_PAINT = -4096;
constexpr int32_t DISPLAY_FRAMESET = 2;
constexpr int32_t DISPLAY_FRAMES_SHOW_ACTIVE = 13;
constexpr int32_t UI_SHOW_SCROLLBARS = 20;
constexpr int32_t RM_MAS = 33;
// Print, projection and tv.
constexpr int32_t PAGED_MEDIA = 1 | 4 | 32;
// The frame is waiting for the deferred work to delete it.
constexpr uint32_t FRAME_FLAG_DOOMED = 0x400000;

// Every frame of a tree finished loading: each leaf frame's loader is done
// (a frame with children answers through them).
class LoadedFrames : public FrameVisitor {
 public:
  explicit LoadedFrames(PageFrameTrees* trees) : trees_(trees) {}
  bool Visit(FrameNode* frame) override {
    return trees_->HasChildren(frame) || trees_->HasFinishedLoading(frame);
  }

 private:
  PageFrameTrees* trees_;
};

// The link points at the URL: the same record with the same fragment, or a
// link whose redirect ends there.
bool LinksTo(const UrlHandle& link, const UrlHandle& url) {
  if (link.IsEmpty()) return false;
  if (link.Record() == url.Record()) {
    const char* a = link.GetAnchor();
    const char* b = url.GetAnchor();
    // With a fragment missing on one side only, the pointers differ and the answer is false; two
    // URLs without fragments match.
    if (!a || !b) return a == b;
    return std::string_view(a) == std::string_view(b);
  }
  UrlHandle target = link.GetUrlAttribute(URL_URL_REDIRECT);
  return !target.IsEmpty() && target.Record() == url.Record();
}

// The view's background over the rectangle; its edges are inclusive and
// stay inside 32 bits.
void ClearArea(DocumentView* view, const PixelRect& rect) {
  if (!view || !view->HasPainter() || rect.IsEmpty()) return;
  // Turns an exclusive edge into the last pixel inside: an edge of 15 gives 14, and one past the
  // 32-bit range gives INT32_MAX.
  auto last = [](int64_t edge) {
    return static_cast<int32_t>(std::min<int64_t>(edge - 1, INT32_MAX));
  };
  view->ClearRectEdges(rect.x, rect.y, last(rect.Right()), last(rect.Bottom()));
}

}  // namespace

PageFrameTrees::~PageFrameTrees() = default;
InteractiveSide::~InteractiveSide() = default;
PageViewGeometry::~PageViewGeometry() = default;
PageSvgService::~PageSvgService() = default;

namespace {

// The "Smooth Scrolling" display setting.
constexpr int32_t DISPLAY_SMOOTH_SCROLLING = 211;

// The page's view as the scroll actions read and move it.
class PageScrollingView final : public ScrollingView {
 public:
  // Borrows both pointers and uses the view unchecked, so it must be made with a view and live no
  // longer than the call it serves.
  PageScrollingView(const PageDocument* page, DocumentView* view) noexcept
      : page_(page), view_(view) {}
  void GetVisibleRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) override {
    PixelRect visible;
    view_->GetVisibleDocRect(&visible);
    int32_t view_x = 0, view_y = 0;
    view_->GetViewPosition(&view_x, &view_y);
    *x = view_x;
    *y = view_y;
    *width = visible.width;
    *height = visible.height;
  }
  void GetDocumentExtent(int32_t* left_overflow, int32_t* width, int32_t* height) override {
    *left_overflow = view_->GetLeftOverflow();
    *width = view_->GetContentWidth();
    *height = view_->GetContentHeight();
  }
  bool ScrollsSmoothly() override { return page_->ReadDisplayPref(DISPLAY_SMOOTH_SCROLLING) != 0; }
  void ScrollTo(int32_t x, int32_t y, bool /*animated*/) override {
    view_->ScrollTo(x, y, true, false);
  }

 private:
  const PageDocument* page_;
  DocumentView* view_;
};

}  // namespace

bool PageDocument::HandleDocumentAction(InputCommand* action, int32_t count) {
  DocumentView* view = GetDocumentView();
  if (!action || !view) return false;
  PageScrollingView scrolling(this, view);
  return ScrollByAction(&scrolling, action->ActionId(), count) != 0;
}

bool PageDocument::HasFixedPositionContent() {
  InteractiveDocument* document = interactive_ ? interactive_->Document() : nullptr;
  return document && (document->fixedContent != 0 || document->fixedBackground != 0);
}

void PageDocument::ClearFixedContentFlags() {
  if (InteractiveDocument* document = interactive_ ? interactive_->Document() : nullptr) {
    document->fixedContent = 0;
    document->fixedBackground = 0;
  }
}

// The root's when it scrolls or the body set none, else the body's: what
// the styles handed the viewport.
int32_t PageDocument::GetRootOverflowKeyword() {
  const MarkupDocState* state = markup_document_ ? markup_document_->State() : nullptr;
  if (!state) return 0;
  const int32_t root = state->RootViewportOverflow();
  const int32_t body = state->BodyViewportOverflow();
  return body != 0 && root != CSS_KW_SCROLL ? body : root;
}

int32_t PageDocument::GetRootBoxHeight() {
  MarkupNode* root = GetRootElement();
  LayoutNode* box = root ? root->GetLayoutBox() : nullptr;
  return box ? box->GetHeight() : 0;
}

// Answers DISPLAY_CANNOT_PAINT when the page cannot paint yet and DISPLAY_FRAMESET when the
// painting was left to the frames. Otherwise it is the interactive side's answer, which running
// out of memory for the inline frames replaces.
int32_t PageDocument::Display(const PixelRect& rect) {
  DocumentView* view = GetDocumentView();
  auto cannot_paint = [&]() {
    if (view) view->ResetBackgroundColor();
    ClearArea(view, rect);
    return DISPLAY_CANNOT_PAINT;
  };
  // A redisplay asked of this page or of a page around it holds the painting back, and only the
  // background is cleared. SetShown and ResetForReload take the request back.
  for (PageDocument* page = this; page; page = page->ParentPage())
    if (page->redisplay_requested_) return cannot_paint();
  if (frameset_root_) {
    if (frame_trees_) (void)frame_trees_->PaintFrames(frameset_root_, rect);
    return DISPLAY_FRAMESET;
  }
  if (!interactive_side_) return cannot_paint();

  MarkupDocState* state = markup_document_ ? markup_document_->State() : nullptr;
  MarkupNode* root = GetRootElement();
  // The two cases exclude each other: an XML or WML page without a parent has its area cleared
  // even while layout is suspended, and does not get the temporary root style.
  if (state && (state->IsXmlDocument() || state->IsWmlDocument()) && !GetParentDocument()) {
    ClearArea(view, rect);
  } else if (IsLayoutSuspended() && root && root->GetLayoutBox()) {
    interactive_side_->PaintRootWithTemporaryStyle(rect, view);
  }
  // Must come before the interactive side paints, as PaintPlaced then deals with the inline frames
  // after it. A negative answer from the paint leaves them out, and only running out of memory
  // there changes the answer.
  inline_frame_work_.BeginPaint();
  int32_t answer = interactive_side_->Display(rect, view);
  if (answer >= 0 && inline_frame_work_.PaintPlaced(rect) == STATUS_NO_MEMORY)
    answer = STATUS_NO_MEMORY.Value();

  if (InFrame() && view_geometry_) {
    PageDocument* top = PageDocument::FromDocument(GetTopDocument());
    // The border marks this page only when it is the document of the active frame in the top
    // page's frameset and the display setting asks for it. A frameset whose frames are laid out
    // inside the page gets none.
    bool marked = top && top != this && top->frameset_root_ && top->active_frame_ &&
                  top->active_frame_->GetCurrentDocument() == this && top->frame_trees_ &&
                  !top->frame_trees_->IsLaidOutInside(top->frameset_root_) &&
                  ReadHostPref(PREF_GROUP_DISPLAY, DISPLAY_FRAMES_SHOW_ACTIVE) != 0;
    if (marked) view_geometry_->DrawActiveFrameBorder();
  }
  return answer;
}

Status PageDocument::Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                             DocumentView* view) {
  // Both edges count as inside: left 0 and right 99 make a width of 100, and equal edges one
  // pixel. Only an edge before its opposite means there is nothing to paint.
  if (right < left || bottom < top) return STATUS_OK;
  // The view hands a rectangle relative to its position; the page is
  // cleared and walked in document coordinates.
  int32_t vx = 0, vy = 0;
  if (!view) view = GetDocumentView();
  if (view) view->GetViewPosition(&vx, &vy);
  const PixelRect rect{
      ClampToInt32(int64_t{left} + vx), ClampToInt32(int64_t{top} + vy),
      static_cast<int32_t>(std::min<int64_t>(int64_t{right} - left + 1, INT32_MAX)),
      static_cast<int32_t>(std::min<int64_t>(int64_t{bottom} - top + 1, INT32_MAX))};
  // Of the paint's answers just running out of memory is an error to the caller; a page that
  // cannot paint yet and a painted frameset both count as done.
  return Display(rect) == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

// Without an interactive side the answer is the frameset root's width, or 0 when there is no
// frameset. In the automatic modes, other than layout mode 0, the view's width stands in for the
// content's when the mode's setting is 0.
int32_t PageDocument::GetDocumentWidth() {
  if (!interactive_side_)
    return frameset_root_ && frame_trees_ ? frame_trees_->GetSizes(frameset_root_).width : 0;
  if (automatic_modes_ && layout_mode_ != 0 &&
      ReadRenderModePref(GetLayoutModeIndex(), RM_MAS, true) == 0)
    return GetViewWidth();
  return interactive_side_->GetWidth();
}

int32_t PageDocument::GetDocumentHeight() {
  if (!interactive_side_)
    return frameset_root_ && frame_trees_ ? frame_trees_->GetSizes(frameset_root_).height : 0;
  int32_t height = interactive_side_->GetHeight();
  auto* last_page = static_cast<PageRecord*>(page_list_.Last());
  if (!(GetMediaType() & PAGED_MEDIA) || !last_page) return height;
  // The last page is shown whole, however little of it is filled.
  DocumentView* view = GetDocumentView();
  // With the last page at 2000, a layout height of 800 and content ending at 2300, the answer is
  // 2800; content that reaches further down than that wins.
  int64_t bottom = int64_t{last_page->Top()} + (view ? view->GetLayoutHeight() : GetViewHeight());
  return static_cast<int32_t>(std::clamp<int64_t>(std::max<int64_t>(bottom, height), 0, INT32_MAX));
}

void PageDocument::GetPageArea(PageArea* out) {
  DocumentView* view = GetViewOwnerDocument()->GetDocumentView();
  const int32_t width = view ? view->GetLayoutWidth() : 0;
  *out = PageArea{width, width, PAGE_AREA_UNBOUNDED_HEIGHT, PAGE_AREA_UNBOUNDED_HEIGHT, 0, 0};
}

PageRecord* PageDocument::GetCurrentPage() {
  // Kept on the document that owns the view, so pages with the same view owner read and move one
  // current page.
  return static_cast<PageRecord*>(GetViewOwnerDocument()->current_page_);
}

void PageDocument::SetCurrentPage(PageRecord* page) {
  GetViewOwnerDocument()->current_page_ = page;
}

int32_t PageDocument::GetCurrentPageTop() {
  PageRecord* page = GetCurrentPage();
  return page ? page->Top() : 0;
}

// Numbers start at 1. The list is walked from its head, and a number past its end gives null, as
// does one below 1.
PageRecord* PageDocument::GetPageByNumber(int32_t number) {
  if (number < 1) return nullptr;
  ListItem* item = GetPageList()->First();
  for (int32_t at = 1; item && at < number; ++at) item = item->Next();
  return static_cast<PageRecord*>(item);
}

// For a page laid out in its parent the parent's answer is moved into this page's coordinates:
// 1000 in the parent becomes 700 for a page that starts at 300. Otherwise it is the current page's
// top less the view's translation, with 0 standing in for whichever is missing.
int32_t PageDocument::GetCurrentPageOffset() {
  if (IsLaidOutInParent())
    if (PageDocument* parent = ParentPage())
      return static_cast<int32_t>(std::clamp<int64_t>(
          int64_t{parent->GetCurrentPageOffset()} - offset_in_parent_, INT32_MIN, INT32_MAX));
  PageRecord* page = GetCurrentPage();
  DocumentView* view = GetDocumentView();
  int64_t offset = int64_t{page ? page->Top() : 0} - (view ? view->GetTranslationY() : 0);
  return static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

int32_t PageDocument::GetCurrentPageBottom() {
  if (IsLaidOutInParent())
    if (PageDocument* parent = ParentPage()) {
      int32_t above = parent->GetCurrentPageBottom();
      // INT32_MAX means that no page is current and so no bottom exists. It is passed down
      // untouched, as taking the offset away would turn it into an ordinary position.
      if (above == INT32_MAX) return above;
      return static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{above} - offset_in_parent_, INT32_MIN, INT32_MAX));
    }
  PageRecord* page = GetCurrentPage();
  if (!page) return INT32_MAX;
  DocumentView* view = GetDocumentView();
  int64_t bottom = int64_t{page->Top()} + page->Height() - (view ? view->GetTranslationY() : 0);
  return static_cast<int32_t>(std::clamp<int64_t>(bottom, INT32_MIN, INT32_MAX));
}

void PageDocument::SetScrollY(int32_t y, bool repaint_highlight, int32_t flags) {
  scroll_to_frame_ = nullptr;
  BaseDocument::SetScrollY(y, false, 0);
  if (interactive_side_) interactive_side_->ScrollY(y, repaint_highlight, flags);
}

// Answers 0 when the page must wait, because it is being shown or hidden or its scripts are
// running or busy, and also when another page replaces it; else 1. In history mode 2 the data is
// not kept, whatever keep_data says.
int PageDocument::Undisplay(bool keep_data) {
  if (show_count_ > 0 || IsScriptBusy() || IsScriptRunning()) return 0;
  undisplaying_ = 1;
  bool keep = keep_data && GetHistoryNavigationMode() != 2;
  // The saved state, and further down the interactive side, must let go of elements before the
  // tree is freed.
  if (saved_state_) saved_state_->ForgetElements();
  ClearInlineLoads();
  if (frame_trees_) {
    if (frameset_root_) {
      (void)frame_trees_->Undisplay(frameset_root_, keep);
    } else {
      if (interactive_side_) interactive_side_->DropState();
      if (inline_frame_root_) (void)frame_trees_->Undisplay(inline_frame_root_, keep);
    }
  } else if (interactive_side_) {
    interactive_side_->DropState();
  }
  int answer = 1;
  // The boxes hang off the tree's nodes, which never free them: they go
  // while the tree is still there, kept or not.
  if (owns_markup_ && layout_host_ && markup_document_) layout_host_->ReleaseTree();
  if (keep) {
    // The tree stays; it is laid out afresh once the page shows again.
    if (owns_markup_ && layout_host_ && GetRootElement())
      layout_host_->MarkRootForReflow(GetRootElement());
  } else {
    if (page_scripts_) page_scripts_->PageRestarts();
    if (owns_markup_) {
      auxiliary_object_.reset();
      markup_document_.reset();
      // The form values went with the tree: nothing the user typed is left.
      if (form_document_) form_document_->ClearPendingForm();
    }
    if (inline_frame_root_ && frame_trees_) frame_trees_->Delete(inline_frame_root_);
    inline_frame_root_ = nullptr;
    RunLayoutWaiters();
    layout_suspension_count_ = 0;
    parse_end_done_ = 0;
    icon_url_ = UrlHandle();
    inline_loads_started_ = bytes_expected_ = inline_loads_done_ = bytes_loaded_ = 0;
    // A page being replaced keeps its script environment and answers 0. SetShown cuts this link
    // when the replacing page is shown.
    if (replaced_by_) {
      answer = 0;
    } else if (page_scripts_) {
      ShutDownScriptEnvironment(true);
    }
  }
  undisplaying_ = 0;
  return answer;
}

void PageDocument::LayoutFrameset() {
  if (!frameset_root_ || !frame_trees_) return;
  PageDocument* owner = GetViewOwnerDocument();
  // The size comes from the frame that holds this page, else from the view, else from the page's
  // own view size, where outer and layout sizes are the same.
  FrameNode* frame = frame_trees_->FindFrameById(owner, frame_id_);
  FrameSizes sizes;
  if (frame) {
    sizes = frame_trees_->GetSizes(frame);
    if (frame_mode_ == 2) frame_trees_->SetScrollSize(frameset_root_, sizes.width, sizes.height);
  } else {
    DocumentView* view = GetDocumentView();
    if (view) {
      sizes.width = view->GetVisibleWidth();
      sizes.height = view->GetViewHeight();
      sizes.layout_width = view->GetLayoutWidth();
      sizes.layout_height = view->GetLayoutHeight();
    } else {
      sizes.width = sizes.layout_width = GetViewWidth();
      sizes.height = sizes.layout_height = GetViewHeight();
    }
    if (frame_mode_ == 2) frame_trees_->SetScrollSize(frameset_root_, sizes.width, sizes.height);
  }
  frame_trees_->SetLayoutSize(frameset_root_, sizes.layout_width, sizes.layout_height);
  frame_trees_->Layout(frameset_root_, sizes.width, sizes.height);
}

// With scroll set, the view is to follow the page's scroll position. It turns false when the view
// already stands there, and the interactive side then formats its content again for the size;
// while it stays true the side is resized without that.
void PageDocument::SyncViewGeometry(bool scroll) {
  DocumentView* view = GetDocumentView();
  // A frame on paged media takes the first branch even when its scrolling mode is 0, provided the
  // scrollbar setting is on.
  bool paged_frame = InFrame() && (GetMediaType() & PAGED_MEDIA) &&
                     ReadHostPref(PREF_GROUP_UI, UI_SHOW_SCROLLBARS) != 0;
  if (view && view_geometry_ && (view_geometry_->ScrollingMode() != 0 || paged_frame)) {
    int32_t x = 0, y = 0;
    view_geometry_->GetPosition(&x, &y);
    if (x == ScrollX() && y == ScrollY()) scroll = false;
    view_geometry_->SetContentSizeAndScroll(GetDocumentWidth(), GetDocumentHeight(),
                                            GetNegativeOverflow(), ScrollX(), ScrollY(), scroll);
    view_geometry_->RestorePagePosition();
    // Read after the geometry calls, since they may change the layout size.
    SetViewArea(view->GetLayoutWidth(), view->GetLayoutHeight());
  } else if (view && view_geometry_ && view_geometry_->HasViewNode()) {
    view_geometry_->SetContentSize(GetDocumentWidth(), GetDocumentHeight(), GetNegativeOverflow());
    view_geometry_->UpdateScrollbars();
    view_geometry_->UpdateLayoutSize();
    view_geometry_->RestorePagePosition();
    SetViewArea(view->GetLayoutWidth(), view->GetLayoutHeight());
  }
  if (interactive_side_) interactive_side_->Resize(GetViewWidth(), GetViewHeight(), !scroll);
}

// A frameset is complete when its frames are. Another page needs its tree, its URL's own data, its
// counted inline loads and its inline frames to be done, checked in that order; the first one
// still open gives false.
bool PageDocument::IsLoadComplete() {
  if (frameset_root_) {
    if (!frame_trees_) return true;
    LoadedFrames loaded(frame_trees_);
    return frame_trees_->ForEachFrame(frameset_root_, &loaded);
  }
  if (!markup_document_) return false;
  if (!markup_document_->IsComplete()) {
    MarkupDocState* state = markup_document_->State();
    // A tree not yet complete still passes when its data has ended and its script load queue is
    // idle.
    if (!state->EndOfDataSeen() || !state->GetScriptLoadQueue()->IsIdle()) return false;
  }
  NavigationManager* manager = GetNavigationManager();
  (void)manager;
  if (load_services_) {
    UrlHandle loading = load_services_->GetLoadingUrl();
    // Records are compared, not fragments, so a jump inside the page does not make it look
    // unfinished; another record as the loading URL does.
    if (loading.Record() != GetUrl().Record()) return false;
  }
  if (GetUrl().GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADING && !data_restarted_)
    return false;
  if (inline_loads_done_ < inline_loads_started_) return false;
  if (!inline_frame_root_ || !frame_trees_) return true;
  LoadedFrames loaded(frame_trees_);
  return frame_trees_->ForEachFrame(inline_frame_root_, &loaded);
}

// Takes false when a load starts and true when it ends. IsLoadComplete compares the two counts: 3
// started and 2 done keep the page unfinished, so a start without its end would hold it open.
void PageDocument::CountInlineLoad(bool done) {
  if (done)
    ++inline_loads_done_;
  else
    ++inline_loads_started_;
}

void PageDocument::ClearInlineLoads() {
  inline_loads_.DeleteAllEntries();
  // The counts go with the entries. Left behind, loads that no longer report their end would keep
  // IsLoadComplete false.
  inline_loads_started_ = bytes_expected_ = inline_loads_done_ = bytes_loaded_ = 0;
}

int32_t PageDocument::StopInlineLoads() {
  // A page whose URL is an image keeps its loads running; the answer is 2 either way.
  if (GetUrl().GetIntAttribute(URL_INT_IS_IMAGE) != 0) return 2;
  inline_work_.StopInlineLoads();
  if (frame_trees_) {
    if (frameset_root_)
      (void)frame_trees_->Stop(frameset_root_);
    else if (inline_frame_root_)
      (void)frame_trees_->Stop(inline_frame_root_);
  }
  return 2;
}

void PageDocument::RestyleLinksTo(const UrlHandle& url) {
  if (frame_trees_) {
    if (frameset_root_) frame_trees_->RestyleLinksTo(frameset_root_, url.Record());
    if (inline_frame_root_) frame_trees_->RestyleLinksTo(inline_frame_root_, url.Record());
  }
  MarkupNode* root = GetRootElement();
  // The frames were told first, so they are reached even when this page has no tree or its layout
  // is suspended.
  if (!root || IsLayoutSuspended() || url.IsEmpty()) return;
  // A visited link is styled apart from the others: its style is computed
  // again.
  UrlHandle deck_url;
  for (TreeNode* node = root; node; node = node->Next()) {
    MarkupNode* element = static_cast<MarkupNode*>(node);
    if (element->IsText() || !element->GetLayoutBox()) continue;
    const UrlHandle* link = GetPageAnchorUrl(this, element, &deck_url);
    if (link && LinksTo(*link, url)) element->MarkPropsDirty(markup_document_.get(), 0, true);
  }
}

// Empties the page so that it can load the URL in place. Saving comes first, while the old tree
// still stands, and its failure returns before anything else is reset.
Status PageDocument::ResetForReload(const UrlHandle& url, bool keep, bool drop_scripts) {
  RETURN_IF_ERROR(SaveState());
  if (page_scripts_) page_scripts_->PageRestarts();
  content_url_ = UrlHandle();
  load_option_word_ = 0;
  hidden_ = 0;
  parse_as_html_ = 0;
  loading_stopped_ = 0;
  load_finished_ = 0;
  data_restarted_ = 0;
  redisplay_requested_ = 0;
  if (interactive_side_) interactive_side_->DropState();

  // The state just saved outlives the tree, so it must not point into it when the tree goes a few
  // lines on.
  if (saved_state_) saved_state_->ForgetElements();
  if (owns_markup_) {
    if (layout_host_ && markup_document_) layout_host_->ReleaseTree();
    saving_ = 1;
    auxiliary_object_.reset();
    markup_document_.reset();
    saving_ = 0;
  }
  // Setting keep spares the page's message subscriptions and nothing more; the frames and inline
  // loads go in either case.
  if (!keep) (void)UnsubscribeAll(false);
  if (frame_trees_) {
    if (frameset_root_) frame_trees_->Delete(frameset_root_);
    if (inline_frame_root_) frame_trees_->Delete(inline_frame_root_);
  }
  // The active frame may belong to a tree just deleted, so its pointer is cleared with the roots.
  frameset_root_ = inline_frame_root_ = active_frame_ = nullptr;
  reader_.reset();

  if (load_services_) (void)load_services_->SetEntryUrl(this, url, true);
  SetUrl(url);

  RunLayoutWaiters();
  text_offset_ = 0;
  layout_suspension_count_ = 0;
  parse_end_done_ = 0;
  ClearInlineLoads();
  minimum_width_ = 0;
  // The base setters are called directly, so the interactive side is not asked to scroll as the
  // page's own SetScrollY would do.
  BaseDocument::SetScrollY(0, false, 0);
  BaseDocument::SetScrollX(0, false, 0);
  ShutDownScriptEnvironment(drop_scripts);
  return STATUS_OK;
}

Status PageDocument::ForgetElementLoads(MarkupNode* element) {
  if (!element || element->IsText()) return STATUS_OK;
  Status status = STATUS_OK;
  // While the page is being destroyed no frame is looked up here, and the element's loads are not
  // forgotten one by one.
  FrameNode* frame = inline_frame_root_ && frame_trees_ && !destroying_
                         ? frame_trees_->FindChildFor(inline_frame_root_, element)
                         : nullptr;
  if (frame) {
    PageDocument* shown = PageDocument::FromDocument(frame->GetCurrentDocument());
    // A running script may still stand on the frame's document.
    if (shown && (shown->IsScriptRunning() || shown->IsScriptBusy())) {
      status = DoomFrame(frame);
    } else {
      frame_trees_->Detach(frame);
      frame_trees_->Delete(frame);
    }
  }
  if (destroying_) return status;
  // Loads outside the element's slots (sheets, seed data, objects, the
  // URL of a processing instruction) are found only in the URLs' records;
  // other elements have them there only while parsed or bound to events.
  bool every_url = element->GetNamespaceType() != XML_NS_TYPE_HTML;
  switch (element->Type()) {
    case NODE_TYPE_ROOT:
    case NODE_TYPE_PROCESSING_INSTRUCTION:
    case HTML_ELEMENT_FORM:
    case HTML_ELEMENT_EMBED:
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_APPLET:
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_LINK:
    case HTML_ELEMENT_DATALIST:
      every_url = true;
      break;
    default:
      if (element->GetAttribute(XmlEventsListener::PRIVATE_CODE, ATTR_EVENT_BINDING, 0,
                                ATTR_GROUP_MARKUP, true) != 0)
        every_url = true;
      break;
  }
  // The page's load may have waited only for this element's loads; its
  // end is left to the deferred work, outside the tree's change.
  if (inline_work_.ForgetElement(element, every_url)) {
    loads_end_pending_ = 1;
    if (status.IsOk()) status = PostDeferredWork();
  }
  return status;
}

// The SVG service is asked first, and its URL wins when it claims the element. Otherwise only HTML
// elements have one: src for iframe, img and embed, data for the rest, and an empty URL when it
// does not resolve.
UrlHandle PageDocument::InlineFrameUrl(MarkupNode* element) const {
  UrlHandle url;
  if (svg_service_ && svg_service_->ClaimsElement(element, &url)) return url;
  if (element->GetNamespaceType() != XML_NS_TYPE_HTML || !markup_document_) return UrlHandle();
  int32_t type = element->Type();
  bool by_src =
      type == HTML_ELEMENT_IFRAME || type == HTML_ELEMENT_IMG || type == HTML_ELEMENT_EMBED;
  const UrlHandle* resolved = element->GetResolvedUrlAttribute(
      by_src ? HTML_ATTRIBUTE_SRC : HTML_ATTRIBUTE_DATA, 0, false, markup_document_->State());
  return resolved ? *resolved : UrlHandle();
}

// Owning a DoomedFrame means owning the frame: its end deletes the frame through the frame trees,
// which must still exist then.
DoomedFrame::~DoomedFrame() {
  if (trees_) trees_->Delete(frame_);
}

Status PageDocument::DoomFrame(FrameNode* frame) {
  if (!frame_trees_) return STATUS_OK;
  // Made before the frame is touched, so when memory runs out the frame stays attached and
  // unmarked.
  Own<DoomedFrame> doomed = MakeOwn<DoomedFrame>(frame, frame_trees_);
  if (!doomed) return STATUS_NO_MEMORY;
  frame_trees_->Detach(frame);
  frame->SetFlags(frame->GetFlags() | FRAME_FLAG_DOOMED);
  AddDoomedFrame(doomed.release());
  return PostDeferredWork();
}

// Looks for the element's frame among the present inline frames, then in the saved state, and
// makes a new one only when both have none. Null comes back without an element or frame trees, or
// when the inline root cannot be made.
FrameNode* PageDocument::AddInlineFrame(int32_t width, int32_t height, MarkupNode* element, int32_t,
                                        int32_t load_word, int32_t show_word) {
  if (!frame_trees_ || !element) return nullptr;
  if (!inline_frame_root_) {
    inline_frame_root_ = frame_trees_->CreateInlineRoot(this, GetDocumentView());
    if (!inline_frame_root_) return nullptr;
  }
  FrameNode* frame = frame_trees_->FindChildFor(inline_frame_root_, element);
  bool reused = false;
  if (!frame && saved_state_) {
    frame = saved_state_->TakeInlineFrame(element);
    reused = frame != nullptr;
  }
  if (!frame)
    return frame_trees_->CreateInlineFrame(inline_frame_root_, element, InlineFrameUrl(element),
                                           width, height, load_word);
  // Only a frame out of the saved state is given the current history position; one that was still
  // in place passes -1.
  int32_t position = reused && load_services_ ? load_services_->GetHistoryPosition() : -1;
  frame_trees_->ReuseFrame(inline_frame_root_, frame, element, width, height, position, show_word);
  if (MessageRouter* router = GetMessageRouter()) {
    MessageParam param = reinterpret_cast<MessageParam>(frame);
    // The subscription is for this one frame and is not made twice. The message is posted only
    // when the page is subscribed to it, and a failed subscription still returns the frame.
    if (!router->IsSubscribed(this, MSG_DOC_FRAME_DISPLAY, param) &&
        !router->Subscribe(this, MSG_DOC_FRAME_DISPLAY, param).IsOk())
      return frame;
    (void)router->Post(MSG_DOC_FRAME_DISPLAY, param, 0);
  }
  return frame;
}
