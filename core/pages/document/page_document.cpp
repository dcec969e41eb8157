/*
 * Runs a page from construction to teardown: it takes its settings from the window, picks a layout
 * mode from the width, the frame or the preferences, and has the tree restyled or reflowed when
 * these change. UpdateLayoutMode is the centre of this; the constructor forces it and SetViewSize
 * calls it when the width changes. Window-wide settings walk the page tree and are applied page by
 * page. Work that must wait comes back through HandleMessage, where posted flags tell live
 * messages from stale ones. The destructor depends on its order, because tree, layout, scripts and
 * frames point to each other.
 */
#include "core/pages/document/page_document.h"

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_router.h"
#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/pages/completion/document_state_record.h"
#include "core/pages/completion/load_wait_task.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/document_view_geometry.h"
#include "core/pages/document/url_host_source.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/forms/page_repetition_document.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/reflow/blink_tick.h"
#include "core/pages/reflow/layout_waiter.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/prefs/host/host_pref_reads.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/url_attributes.h"

namespace {

// Render-mode key kinds.
constexpr int32_t RM_FXF = 0;
constexpr int32_t RM_TTT = 7;
constexpr int32_t RM_IFL = 19;
constexpr int32_t RM_MDS = 34;
constexpr int32_t RM_MCS = 10;
constexpr int32_t RM_MSH = 11;
constexpr int32_t RM_AWB = 15;
constexpr int32_t RM_MRM = 17;
constexpr int32_t RM_MFP = 20;
constexpr int32_t RM_RFU = 22;
constexpr int32_t RM_MAP = 39;
constexpr int32_t UI_HISTORY_NAVIGATION_MODE = 9;

// The media bit of a "mrm" value.
int32_t MediaBitOf(int32_t media_render_mode) {
  // Zero also ends up as the screen bit, so UpdateLayoutMode tests for zero before it asks for the
  // bit.
  if (media_render_mode == 1) return MEDIA_HANDHELD;
  if (media_render_mode == 4) return MEDIA_PROJECTION;
  return MEDIA_SCREEN;
}

// Inline URLs are filed by their URL's record.
const void* RecordKey(const ListItem* record) {
  return static_cast<const InlineUrlRecord*>(record)->Url().Record();
}

}  // namespace

PageAuxiliary::~PageAuxiliary() = default;
PageTreeLayout::~PageTreeLayout() = default;

PageDocument::PageDocument(NavigationManager* manager, const UrlHandle& url, int32_t view_width,
                           int32_t view_height, int32_t frame_id, bool plugin_content)
    : BaseDocument(manager, url, view_width, view_height),
      frame_id_(frame_id),
      inline_loads_(&RecordKey),
      plugin_content_(plugin_content ? 1 : 0) {
  // A page made without a manager has no window and keeps its members' defaults.
  if (BrowserWindow* window = GetWindow()) {
    layout_mode_ = window->GetLayoutMode();
    automatic_modes_ = window->GetAutomaticModes() ? 1 : 0;
    zoom_percentage_ = window->GetZoom();
    if (window->LoadsImages()) view_flags_ |= PAGE_VIEW_LOADS_IMAGES;
    if (window->ShowsImages()) view_flags_ |= PAGE_VIEW_SHOWS_IMAGES;
  }
  if (manager) load_services_ = &manager_services_;
  // Forced, so the mode is worked out even if the width equals the initial mode_width_. There is
  // no tree to restyle at this point; only the page's own values are set.
  UpdateLayoutMode(true);
  state_flags_ &= ~(PAGE_STATE_LOAD_SENT | PAGE_STATE_LOADING_FINISHED | PAGE_STATE_LOAD_WAITS);
}

PageDocument::~PageDocument() {
  // Each neighbour's link is cleared only if it still points here, since SetReplacedBy may have
  // paired it with another page since.
  if (replaces_ && replaces_->replaced_by_ == this) replaces_->replaced_by_ = nullptr;
  if (replaced_by_ && replaced_by_->replaces_ == this) replaced_by_->replaces_ = nullptr;
  replaces_ = replaced_by_ = nullptr;
  destroying_ = 1;
  // Controls that outlive the page report to it no more.
  if (form_document_) form_document_->DetachAll();
  // A host that answers later finds the request cancelled.
  CancelConfirmation();
  // What the tree's teardown sends reaches no handler and no action.
  event_services_ = nullptr;
  // The scheduler owns the task and may run it after the page is gone.
  if (load_wait_task_) load_wait_task_->DetachPage();
  load_wait_task_ = nullptr;
  // The page's own layout lets go of the boxes while the tree is there,
  // and stays to hear the tree go.
  if (layout_host_) layout_host_->ReleaseTree();
  // Only the plain pointer is dropped; a layout the page owns lives on in owned_layout_ until the
  // tree has been dealt with.
  layout_host_ = nullptr;
  interactive_side_ = nullptr;
  if (DocMemoryBudget* budget = DocMemoryBudget::Current()) budget->RemoveCachedDocument(this);
  doomed_frames_.DeleteAll();
  // The frames code made the trees for this page; they go with it.
  if (frame_trees_) {
    if (frameset_root_) frame_trees_->Delete(frameset_root_);
    if (inline_frame_root_) frame_trees_->Delete(inline_frame_root_);
  }
  frameset_root_ = inline_frame_root_ = active_frame_ = nullptr;
  RunLayoutWaiters();
  event_handler_records_.UnlinkAll();
  inline_loads_.DeleteAllEntries();
  detached_inline_urls_.DeleteAll();
  page_list_.DeleteAll();
  if (owns_markup_) {
    auxiliary_object_.reset();
    markup_document_.reset();
  }
  // The tree's script queue has let go of its threads; the environment's
  // scheduler ends what is left.
  if (owned_scripts_ && page_scripts_ == owned_scripts_.get()) page_scripts_ = nullptr;
  owned_scripts_.reset();
  // A tree the page does not own outlives its layout.
  if (markup_document_) markup_document_->State()->SetStyleSource(nullptr);
  // Comes after the style source is cleared, because AdoptLayout gave the tree a source taken from
  // this layout.
  owned_layout_.reset();
  if (show_count_ <= 0) {
    reader_.reset();
    icon_url_ = UrlHandle();
  }
  (void)UnsubscribeAll(true);
  detached_inline_urls_.UnlinkAll();
  first_list_.DeleteAll();
  second_list_.DeleteAll();
  deferred_element_callbacks_.UnlinkAll();
  // Takes the page off the blink tick's list, which would otherwise keep a pointer to a destroyed
  // page.
  SetTicking(false);
  info_page_url_.UnsetUrl();
}

// Inline loads see each message first and may consume it. The late-layout and deferred-work
// messages act only while their posted flag is set, so a message that arrives after the flag was
// cleared does nothing.
void PageDocument::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  if (inline_work_.HandleMessage(id, first, second)) return;
  if (id == MSG_DOC_POINTER_DONE) {
    if (interactive_) interactive_->Document()->OnPointerEventDone();
    return;
  }
  if (id == MSG_DOC_START_LOADING) {
    // Unsubscribed before the reparse, so the reparse can subscribe again without losing its new
    // entry.
    if (MessageRouter* router = GetMessageRouter())
      router->Unsubscribe(this, MSG_DOC_START_LOADING, reinterpret_cast<MessageParam>(this));
    (void)ReparseAsHtml(true);
    return;
  }
  if (id == MSG_DOC_LATE_LAYOUT) {
    if (!late_layout_posted_) return;
    // Cleared before the work, so that work may post the message again.
    late_layout_posted_ = 0;
    FinishParsingWork();
    return;
  }
  if (id != MSG_DOC_DEFERRED_WORK || !deferred_work_posted_) return;
  deferred_work_posted_ = 0;
  doomed_frames_.DeleteAll();
  // Each callback is unlinked before it runs, so it may queue itself again or go away. The loop
  // takes the first entry anew each time instead of holding a position in a list that callbacks
  // can change.
  while (ListItem* item = deferred_element_callbacks_.First()) {
    item->Unlink();
    static_cast<DeferredElementCallback*>(item)->RunDeferred();
  }
  // While a script runs or is busy the flag stays set, and a later deferred-work message tries
  // again. A page shown again in the meantime keeps its content; only the request is dropped.
  if (undisplay_pending_ && !IsScriptRunning() && !IsScriptBusy()) {
    undisplay_pending_ = 0;
    if (!IsShown()) (void)Undisplay(false);
  }
  if (loads_end_pending_) {
    loads_end_pending_ = 0;
    if (IsShown()) inline_work_.EndWhenDone();
  }
}

const uni_char* PageDocument::GetTitle(TextBuffer* buffer) {
  const uni_char* title = nullptr;
  if (!markup_document_ || !markup_document_->GetTitle(buffer, &title).IsOk()) return nullptr;
  return title;
}

void PageDocument::LoseFocus() {
  (void)SendDocumentEvent(0, 0);
  pointer_moved_ = 0;
  drag_selection_ended_ = 0;
  frame_border_press_ = 0;
}

// Null for the top page and also when the parent is another kind of document, so the cast is made
// only after the type check.
PageDocument* PageDocument::ParentPage() const {
  BaseDocument* parent = GetParentDocument();
  return parent && parent->GetType() == DOCUMENT_TYPE_PAGE ? static_cast<PageDocument*>(parent)
                                                           : nullptr;
}

// Answers 0 when there is no display group or the mode has no such key, so callers can't tell a
// missing setting from one stored as 0. With with_host a value set for the page's host can take
// the place of the general one.
int32_t PageDocument::ReadRenderModePref(int32_t mode_index, int32_t kind, bool with_host) const {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  if (!display) return 0;
  int32_t index = DisplayPrefGroup::RenderModePrefIndex(mode_index, kind);
  if (index < 0) return 0;
  if (!with_host) return display->GetInt(index);
  UrlHostSource host(GetUrl());
  return ReadHostIntegerPref(display, index, &host);
}

int32_t PageDocument::ReadHostPref(int32_t group_id, int32_t index) const {
  const PrefGroup* group = CurrentPrefGroup(group_id);
  if (!group) return 0;
  UrlHostSource host(GetUrl());
  return ReadHostIntegerPref(group, index, &host);
}

// layout_host_ is a plain pointer to the layout owned here. A tree that is already present gets
// its style source now, so this has to be called again, or the source set elsewhere, when the tree
// arrives later.
void PageDocument::AdoptLayout(Own<PageTreeLayout> layout) {
  owned_layout_ = std::move(layout);
  layout_host_ = owned_layout_.get();
  if (markup_document_ && layout_host_)
    markup_document_->State()->SetStyleSource(layout_host_->StyleSource());
}

// Mode 0 has no render-mode keys of its own, so it gets a fixed answer.
int32_t PageDocument::GetRfuSetting() const {
  if (layout_mode_ == 0) return 3;
  return ReadRenderModePref(GetLayoutModeIndex(), RM_RFU, false);
}

// Works in stages: the width in document pixels, the mode from frame, parent or width limits, the
// values that hang on that mode, and last a restyle or reflow of the tree. Without force, an
// unchanged width ends it at once, so a caller that changed something else must pass true.
void PageDocument::UpdateLayoutMode(bool force) {
  int32_t old_mode = layout_mode_;
  DocumentView* view = GetDocumentView();
  int32_t width = view ? view->GetVisibleScreenWidth() : GetViewWidth();
  // Zoom makes the usable width smaller or larger: 800 screen pixels at 200 percent leave 400, at
  // 50 percent 1600. A zoom of zero or less is passed over, which also avoids the division by
  // zero.
  if (zoom_percentage_ != 100 && zoom_percentage_ > 0) width = width * 100 / zoom_percentage_;
  if (!force && width == mode_width_) return;
  mode_width_ = width;

  int32_t limits[4];
  for (int32_t mode = 0; mode < 4; ++mode) limits[mode] = ReadRenderModePref(mode, RM_MCS, true);
  media_render_mode_ = 0;

  int32_t mode = layout_mode_;
  PageDocument* parent = ParentPage();
  FrameNode* frame = GetNavigationManager() ? GetNavigationManager()->GetFrame() : nullptr;
  if (InFrame()) {
    // A frame with its own mode keeps it in three bits of its flags; otherwise it takes the parent
    // page's. The width limits choose a mode only outside frames.
    if (frame && (frame->GetFlags() & FrameNode::FLAG_OWN_LAYOUT_MODE))
      mode = static_cast<int32_t>((frame->GetFlags() >> FrameNode::LAYOUT_MODE_SHIFT) & 7);
    else if (parent)
      mode = parent->layout_mode_;
  } else if (automatic_modes_) {
    mode = 0;
    // The first limit above the width decides. With limits 200, 400, 600 and 800, a width of 300
    // gives mode 2, a width of exactly 400 gives mode 3, and 900 passes them all and stays at mode
    // 0.
    for (int32_t index = 0; index < 4; ++index) {
      if (width < limits[index]) {
        mode = index + 1;
        break;
      }
    }
  }
  layout_mode_ = mode;

  BrowserWindow* window = GetWindow();
  // A frame in its parent's mode copies the parent's values instead of reading preferences, so
  // both are shown alike even where the parent's came from the window.
  if (InFrame() && parent && mode == parent->layout_mode_) {
    frame_mode_ = parent->frame_mode_;
    map_value_ = parent->map_value_;
    awb_value_ = parent->awb_value_;
  } else {
    frame_mode_ = 0;
    map_value_ = 0;
    awb_value_ = 0;
    if (mode != 0) {
      int32_t index = GetLayoutModeIndex();
      // The built-in host list behind "msh" 1 is an empty setting here.
      mode_override_ = ReadRenderModePref(index, RM_MSH, true) == 2 ? 1 : 0;
      map_value_ = static_cast<int16_t>(ReadRenderModePref(index, RM_MAP, true));
      awb_value_ = static_cast<int16_t>(ReadRenderModePref(index, RM_AWB, false));
      media_render_mode_ = static_cast<int16_t>(ReadRenderModePref(index, RM_MRM, false));
      frame_mode_ = static_cast<int16_t>(ReadRenderModePref(index, RM_MFP, false));
      int32_t media_flags = markup_document_ ? markup_document_->State()->MediaFlags() : 0;
      // When the document has style for the very medium this mode stands for, the mode gives way
      // to 0 and the document's own style decides. An override from the preferences keeps the
      // mode. Without a tree the media flags are 0 and the mode stays.
      if (media_render_mode_ != 0 && (media_flags & MediaBitOf(media_render_mode_)) &&
          !mode_override_)
        mode = 0;
      if (viewport_declared_) mode = 0;
      layout_mode_ = mode;
    }
    // Tests the local mode, so a mode turned to 0 just above counts here as well. The window's
    // forced frame mode comes last and wins over everything before it; -1 means none is forced.
    if (mode == 0 && window && window->WantsFramesWithoutScrolling()) frame_mode_ = 2;
    if (window && window->GetForcedFrameMode() != -1)
      frame_mode_ = static_cast<int16_t>(window->GetForcedFrameMode());
  }
  frames_inside_parent_ = frame_mode_ == 1 ? 1 : 0;
  frames_without_scrolling_ = frame_mode_ == 2 ? 1 : 0;
  // The tree's presentational attributes and sheets follow the page's mode.
  if (markup_document_) markup_document_->State()->SetLayoutMode(layout_mode_);

  // A page with a frameset has no boxes of its own to restyle; its frames hold pages with their
  // own modes.
  if (frameset_root_) return;
  int32_t fxf = 0;
  if (layout_mode_ != 0) {
    fxf = ReadRenderModePref(GetLayoutModeIndex(), RM_FXF, true);
    // Only these two settings use the percentage; with others the former value stays and isn't
    // read as current.
    if (fxf == 1 || fxf == 2) width_percentage_ = WidthPercentageIn(limits, width);
  }
  MarkupNode* root = GetRootElement();
  if (!root || !layout_host_) return;
  // A new mode needs a restyle, since sheets and attributes depend on it. In an unchanged mode
  // only the percentage can have moved with the width, for which a reflow is enough.
  if (layout_mode_ != old_mode) {
    // For these keys no rendering mode reads as the value 2.
    auto value_in = [this](int32_t mode, int32_t kind) {
      // Going from mode 0 to a mode whose setting is 2 therefore counts as no change, and going to
      // one whose setting is 1 as a change.
      return mode == 0 ? 2 : ReadRenderModePref(LayoutModeToIndex(mode), kind, false);
    };
    bool text_sizes_changed = value_in(old_mode, RM_MDS) != value_in(layout_mode_, RM_MDS);
    bool images_kept =
        layout_mode_ == 0 || ReadRenderModePref(GetLayoutModeIndex(), RM_IFL, false) == 1;
    bool ttt_changed = value_in(old_mode, RM_TTT) != value_in(layout_mode_, RM_TTT);
    layout_host_->RestyleForLayoutMode(root, text_sizes_changed, images_kept, ttt_changed);
  } else if (fxf == 1 || fxf == 2) {
    layout_host_->MarkRootForReflow(root);
  }
}

// Tells how far the width has come through the current mode's band, from 0 to 100. In mode 2 with
// limits 200 and 400, a width of 250 gives 50 * 100 / 200 = 25. A mode set by a frame or the
// window may not match the width, so the width is first clamped to the band.
int16_t PageDocument::WidthPercentageIn(const int32_t* limits, int32_t width) const {
  // A band whose limits are equal or zero counts as passed whole.
  auto percent_in = [width](int32_t low, int32_t high) -> int16_t {
    if (high <= low) return 100;
    int32_t clamped = width < low ? low : width > high ? high : width;
    return static_cast<int16_t>((clamped - low) * 100 / (high - low));
  };
  switch (layout_mode_) {
    case 1:
      return percent_in(0, limits[0]);
    case 2:
      return percent_in(limits[0], limits[1]);
    case 3:
      return percent_in(limits[1], limits[2]);
    default:
      return percent_in(limits[2], limits[3]);
  }
}

// Presentation goes first, but only if the document has projection style; then the mode's medium
// if it is active; otherwise the screen.
int32_t PageDocument::GetMediaType() const {
  BrowserWindow* window = GetWindow();
  int32_t media_flags = markup_document_ ? markup_document_->State()->MediaFlags() : 0;
  if (window && window->IsPresentationMode() && (media_flags & MEDIA_PROJECTION))
    return MEDIA_PROJECTION;
  if (mode_media_active_) return MediaBitOf(media_render_mode_);
  return MEDIA_SCREEN;
}

// Answers the mode's medium whether or not it is active, unlike GetMediaType.
int32_t PageDocument::GetModeMediaType() const { return MediaBitOf(media_render_mode_); }

void PageDocument::SetViewSize(int32_t width, int32_t height, bool reformat) {
  int32_t old_width = GetViewWidth();
  int32_t old_height = GetViewHeight();
  SetViewArea(width, height);
  if (width != old_width) {
    // A wider view could reach past the content's right edge. With a document 1000 wide, scrolled
    // to 300 and a view growing from 600 to 800, 300 + 800 is too far and the position becomes
    // 200. A document narrower than the view would give a negative position, so it goes to 0.
    if (width > old_width && ScrollX() > 0) {
      int32_t document_width = GetDocumentWidth();
      if (ScrollX() + width > document_width) {
        int32_t x = document_width - width;
        SetScrollX(x < 0 ? 0 : x, false, 0);
      }
    }
    // The mode depends on the width alone, so a change of height doesn't come here. Pages in mode
    // 0 without automatic modes have nothing to work out again.
    if (automatic_modes_ || layout_mode_ != 0) UpdateLayoutMode(false);
  }
  if (width == old_width && height == old_height) return;
  if (frameset_root_) {
    if (reformat) ReformatFrames();
    return;
  }
  // Lines and percentages follow the new size at the next reflow.
  if (MarkupNode* root = GetRootElement(); root && layout_host_) {
    layout_host_->MarkRootForReflow(root);
    PostReflowMessage(true, false);
  }
}

void PageDocument::SetTextScale(int32_t percent) {
  if (MarkupNode* root = GetRootElement(); root && layout_host_)
    layout_host_->MarkRootForReflow(root);
  if (DocumentView* view = GetDocumentView()) view->SetTextScale(percent);
}

// Answers -1 for no limit. The limit applies only when the window asks for it and uses neither
// automatic modes nor a layout mode, which fit text to the width in their own way.
int32_t PageDocument::GetParagraphWidthLimit() const {
  BrowserWindow* window = GetWindow();
  if (!window || !window->LimitsParagraphWidth() || window->GetAutomaticModes() ||
      window->GetLayoutMode() != 0)
    return -1;
  BaseDocument* top = const_cast<PageDocument*>(this)->GetTopDocument();
  // A document written for handhelds already fits a small screen.
  if (top->GetType() == DOCUMENT_TYPE_PAGE) {
    const MarkupDocument* markup = static_cast<PageDocument*>(top)->GetMarkupDocument();
    const PageLayoutState* layout = markup ? markup->LayoutState() : nullptr;
    if (layout && layout->IsHandheldDocument()) return -1;
  }
  if (window->GetParagraphLimit() != -1) return window->GetParagraphLimit();
  // Measured on the top document, so text in a narrow frame gets the same limit as the rest. A
  // view 1000 wide gives 950; one 60 wide gives 57, raised to 80.
  int32_t limit = top->GetViewWidth() * 95 / 100;
  return limit < 80 ? 80 : limit;
}

void PageDocument::RefreshParagraphLimit() {
  ForEachPageInTree([](PageDocument* page) {
    if (MarkupNode* root = page->GetRootElement(); root && page->layout_host_) {
      page->layout_host_->MarkRootForReflow(root);
      page->PostReflowMessage(true, false);
    }
    return PageWalk::ON;
  });
}

// Pages with a frameset are passed over without changes, but the walk goes on to the pages in
// their frames. The answer stays 0 unless reloading images runs out of memory.
int32_t PageDocument::ApplyViewSettings(bool show_images, bool load_images, int32_t layout_mode,
                                        int32_t) {
  int32_t answer = 0;
  ForEachPageInTree([&](PageDocument* page) {
    if (page->frameset_root_) return PageWalk::ON;
    return page->ApplyOwnViewSettings(show_images, load_images, layout_mode, &answer);
  });
  return answer;
}

// Brings the page in line with the new settings and tells the walk whether to go below it. Only
// real changes cause a restyle or reflow, so a call with the settings already in force costs
// little.
PageDocument::PageWalk PageDocument::ApplyOwnViewSettings(bool show_images, bool load_images,
                                                          int32_t layout_mode, int32_t* answer) {
  if (!HasInteractiveDocument()) return PageWalk::NOT_BELOW;
  const bool image_page = GetUrl().GetIntAttribute(URL_INT_IS_IMAGE) != 0;
  bool images_on = false;
  if (load_images != ((view_flags_ & PAGE_VIEW_LOADS_IMAGES) != 0)) {
    if (load_images)
      view_flags_ |= PAGE_VIEW_LOADS_IMAGES;
    else
      view_flags_ &= ~PAGE_VIEW_LOADS_IMAGES;
    // The flag is changed for an image page too, but its loads are left alone, since the picture
    // is the page's content.
    if (!image_page) {
      if (load_images) {
        images_on = true;
        if (inline_work_.ReloadImages(false) == STATUS_NO_MEMORY.Value()) {
          *answer = STATUS_NO_MEMORY.Value();
          return PageWalk::NOT_BELOW;
        }
      } else {
        inline_work_.StopImageLoads();
      }
    }
  }
  // A page that is itself an image always shows it.
  const bool show = show_images || image_page;
  const bool show_changed = show != ((view_flags_ & PAGE_VIEW_SHOWS_IMAGES) != 0);
  if (show_changed) {
    if (show)
      view_flags_ |= PAGE_VIEW_SHOWS_IMAGES;
    else
      view_flags_ &= ~PAGE_VIEW_SHOWS_IMAGES;
  }
  bool changed = false;
  bool restyle = show_changed;
  MarkupNode* root = GetRootElement();
  BrowserWindow* window = GetWindow();
  if (MarkupDocState* state = markup_document_ ? markup_document_->State() : nullptr;
      state && state->LayoutMode() != layout_mode) {
    // Presentational attributes and sheets follow the mode.
    state->SetLayoutMode(layout_mode);
    changed = restyle = true;
  } else if (window) {
    // Modes 1 and 2 count as one narrow group here: a page in mode 1 under a window in mode 2 is
    // unchanged, while one in mode 3 is not. This only sends the walk on; it causes no restyle.
    const bool narrow = layout_mode_ == 1 || layout_mode_ == 2;
    const bool window_narrow = window->GetLayoutMode() == 1 || window->GetLayoutMode() == 2;
    changed = narrow != window_narrow;
  }
  // Pictures or their alternative texts: the boxes are made again.
  if (restyle && root && layout_host_) {
    layout_host_->RestyleForLayoutMode(root, false, show, false);
    PostReflowMessage(true, false);
    if (DocumentView* view = GetDocumentView()) view->InvalidateAll();
  }
  // A zoom change counts as a change by itself, so the walk goes on below even if images and mode
  // stayed the same.
  if (window && zoom_percentage_ != window->GetZoom()) {
    zoom_percentage_ = window->GetZoom();
    if (root && layout_host_) {
      layout_host_->MarkRootForReflow(root);
      PostReflowMessage(true, false);
    }
  } else if (!images_on && !show_changed && !changed) {
    return PageWalk::NOT_BELOW;
  }
  return PageWalk::ON;
}

// The value 1 leaves the choice to the next source: first the second override, then the user's
// setting for the host, then the first override. If all three are 1, frame_load_handled_ decides
// between 2 and 3. Without the preference group the answer is 0.
int32_t PageDocument::GetHistoryNavigationMode() const {
  if (history_mode_overrides_[1] != 1) return history_mode_overrides_[1];
  int32_t mode = 0;
  if (const PrefGroup* ui = CurrentPrefGroup(PREF_GROUP_UI)) {
    UrlHostSource host(GetUrl());
    mode = ReadHostIntegerPref(ui, UI_HISTORY_NAVIGATION_MODE, &host);
  }
  if (mode != 1) return mode;
  if (history_mode_overrides_[0] != 1) return history_mode_overrides_[0];
  return frame_load_handled_ ? 2 : 3;
}

// Numbers come from the top page's counter, so pages in different frames of one window don't get
// the same one. If the top document is not a page, this page counts for itself.
int32_t PageDocument::TakeNextSerial() {
  BaseDocument* top = GetTopDocument();
  PageDocument* page =
      top->GetType() == DOCUMENT_TYPE_PAGE ? static_cast<PageDocument*>(top) : this;
  return page->next_frame_id_++;
}

bool PageDocument::IsLaidOutInParent() const {
  FrameNode* frame = GetNavigationManager() ? GetNavigationManager()->GetFrame() : nullptr;
  return frame && (frame->GetFlags() & FrameNode::FLAG_LAID_OUT_IN_PARENT);
}

// Climbs from frame to frame while each is laid out inside its parent, and stops at the first page
// that isn't, or whose parent is not a page.
PageDocument* PageDocument::GetViewOwnerDocument() {
  PageDocument* document = this;
  while (document->IsLaidOutInParent()) {
    PageDocument* parent = document->ParentPage();
    if (!parent) break;
    document = parent;
  }
  return document;
}

// Sets both directions of the link, which the destructor of either page undoes.
void PageDocument::SetReplacedBy(PageDocument* document) {
  replaced_by_ = document;
  if (document) document->replaces_ = this;
}

void PageDocument::SetTicking(bool ticking) {
  // Without this check a repeated call would add or remove the page twice.
  if (ticking == (ticking_ != 0)) return;
  if (ticking) {
    // If adding fails, ticking_ stays 0, so a later call tries again and no removal is attempted
    // for a page that was not added.
    if (BlinkTick::Get().AddPage(this) != STATUS_OK) return;
    ticking_ = 1;
  } else {
    BlinkTick::Get().RemovePage(this);
    ticking_ = 0;
  }
}

void PageDocument::RequestRedisplay(bool request) {
  // False leaves an earlier request standing; it only skips making a new one, and the view is
  // repainted either way.
  if (request) redisplay_requested_ = 1;
  DocumentView* view = GetDocumentView();
  if (!view) return;
  // Its next paint sets the page's background again.
  view->ResetBackgroundColor();
  view->InvalidateAll();
}
