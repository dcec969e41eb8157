// What happens around a page's load: the end-of-load work, the "load"
// events of the page and its frames in order, client refresh, stopping, and
// whether a page kept in the history must be loaded again.
#include "core/base/messages/message_router.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/pages/completion/page_load_services.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/display/interactive_side.h"
#include "core/pages/display/page_frame_trees.h"
#include "core/pages/display/page_svg_service.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_seed_document.h"
#include "core/pages/loading/background_sound.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t WINDOW_TYPE_IMAGE = 9;
constexpr int32_t UI_ALWAYS_LOAD_FAVICON = 1;
constexpr int32_t NETWORK_CLIENT_REFRESH = 68;
// A local page that refreshes sooner would keep the device busy.
constexpr uint32_t FILE_REFRESH_MINIMUM_MS = 2000;
// Redirect chains are followed at most this far.
constexpr int32_t REDIRECT_STEPS = 16;

// NeedsReload asks this of the URLs in a redirect chain; a state other than these four counts as
// usable.
bool IsUnusableLoadState(int32_t state) {
  return state == URL_LOAD_STATE_UNLOADED || state == URL_LOAD_STATE_LOADING ||
         state == URL_LOAD_STATE_ABORTED || state == URL_LOAD_STATE_FAILED;
}

// Seconds to milliseconds without wrapping.
uint32_t RefreshDelayMs(int32_t seconds) {
  // The product is formed in 64 bits and then capped: 2,147,483 seconds give 2,147,483,000 ms,
  // while 2,147,484 would pass the signed limit and give 2,147,483,647. Negative delays are not
  // caught here; ScheduleClientRefresh turns them away first.
  int64_t ms = int64_t{seconds} * 1000;
  return ms > INT32_MAX ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(ms);
}

// Every frame of a tree is loaded as a whole.
class AllLoadedFrames : public FrameVisitor {
 public:
  explicit AllLoadedFrames(PageFrameTrees* trees) : trees_(trees) {}
  bool Visit(FrameNode* frame) override {
    // A false answer means the tree is not loaded yet. A document that is no page counts as
    // loaded, and a page answers through IsAllLoaded, which asks its own frames in the same way.
    if (BaseDocument* document = frame->GetCurrentDocument()) {
      PageDocument* page = PageDocument::FromDocument(document);
      return !page || page->IsAllLoaded();
    }
    // Without a document, a frame that has child frames does not hold the tree back; a leaf does
    // while its load phase is 1 or 2.
    if (trees_->HasChildren(frame)) return true;
    int32_t phase = trees_->LoadPhase(frame);
    return phase != 1 && phase != 2;
  }

 private:
  PageFrameTrees* trees_;
};

// Sends the load events of every frame document of a tree.
class FrameLoadEvents : public FrameVisitor {
 public:
  bool Visit(FrameNode* frame) override {
    if (PageDocument* page = PageDocument::FromDocument(frame->GetCurrentDocument())) {
      // Passing true keeps the frame's page from climbing to its parents, whose turn comes after
      // its own. The walk goes on after a failure, and the first error is kept.
      Status sent = page->SendLoadEvents(true);
      if (sent.IsError() && status.IsOk()) status = sent;
    }
    return true;
  }
  Status status = STATUS_OK;
};

// Sends "load" to the frameset elements nested in a frameset: a frame with
// frames of its own stands for one.
class FramesetLoadEvents : public FrameVisitor {
 public:
  FramesetLoadEvents(PageFrameTrees* trees, PageScripts* scripts)
      : trees_(trees), scripts_(scripts) {}
  bool Visit(FrameNode* frame) override {
    MarkupNode* element = trees_->HasChildren(frame) ? trees_->GetElement(frame) : nullptr;
    if (!element) return true;
    bool ran = false;
    // A failure ends this walk, because the next frame's result would overwrite it.
    status = scripts_->SendEvent(element, PAGE_EVENT_LOAD, nullptr, &ran);
    return status.IsOk();
  }
  Status status = STATUS_OK;

 private:
  PageFrameTrees* trees_;
  PageScripts* scripts_;
};

}  // namespace

// Does the end-of-load work once, then tries to send the load event. It can return STATUS_OK early
// while the icon loads; load_finished_ is then still 0, so a later call does the rest.
Status PageDocument::FinishLoading() {
  if (load_finished_) return STATUS_OK;
  BrowserWindow* window = GetWindow();
  const UrlHandle& url = GetUrl();
  if (window && window->GetType() != WINDOW_TYPE_IMAGE && !loading_stopped_ && IsTopLevel() &&
      icon_url_.IsEmpty() && ReadHostPref(PREF_GROUP_UI, UI_ALWAYS_LOAD_FAVICON) == 1 &&
      url.GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_HTML &&
      !(load_services_ && load_services_->SuppressesIcon()) &&
      (url.Type() == URL_TYPE_HTTP || url.Type() == URL_TYPE_HTTPS) && load_services_) {
    // The leading slash resolves from the server's root, so a page at /a/b.html asks for
    // /favicon.ico and not /a/favicon.ico.
    UrlModule* urls = UrlModule::Current();
    UrlHandle icon;
    if (urls)
      RETURN_IF_ERROR(urls->Facade()->GetUrlRelativeNarrow(&icon, url, "/favicon.ico", false));
    if (!icon.IsEmpty()) {
      Status started = load_services_->StartIconLoad(icon);
      // Failures other than lack of memory do not hold up the page, which then finishes without
      // the icon.
      if (started == STATUS_NO_MEMORY) return started;
      if (started.Value() == 3) {
        // The rest waits for the icon; the next call goes on without it.
        icon_url_ = icon;
        return STATUS_OK;
      }
    }
  }
  if (!page_scripts_) RETURN_IF_ERROR(RestoreSavedState());
  // Set before the steps below, so that a call coming back here from one of them returns at the
  // top. It also means that a step failing from here on is not tried again by a later call.
  load_finished_ = 1;
  // A refresh the page declared starts with its load's end; only a stored
  // copy confirmed by the server or a frameset would start it otherwise.
  RETURN_IF_ERROR(ScheduleClientRefresh());

  NavigationManager* manager = GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  PageDocument* parent = ParentPage();
  if (frame && parent && parent->frame_trees_ && parent->svg_service_) {
    MarkupNode* element = parent->frame_trees_->GetElement(frame);
    if (element && element->GetNamespaceType() == XML_NS_TYPE_SVG)
      parent->svg_service_->FrameDocumentLoaded(frame);
  }
  // A picture drawn through a frame the system made is complete with that
  // frame's document: the elements showing it are laid out and painted.
  if (frame && parent && parent->frame_trees_ && IsLoadComplete()) {
    MarkupNode* element = parent->frame_trees_->GetElement(frame);
    InlineImageFeeds* feeds = GetInlineImageFeeds();
    if (feeds && element && element->IsType(HTML_ELEMENT_IFRAME, XML_NS_TYPE_HTML) &&
        element->Origin() == NODE_ORIGIN_SYSTEM) {
      if (UrlImageFeeder* feeder = feeds->Find(url)) feeds->RepaintOwners(feeder);
    }
  }

  // An iframe sized by this page is laid out again with its laid-out size.
  if (frame && parent && IsLoadComplete() &&
      frame == parent->GetInlineFrames()->FindFrame(frame->GetOwnElement())) {
    // Pending layout is flushed first, so the parent hears of the load when this page's layout is
    // up to date.
    FlushPendingReflow();
    parent->GetInlineFrames()->FrameDocumentLoaded(frame);
  }

  if (IsTopLevel() && window && load_services_ && markup_document_ &&
      !markup_document_->GetBodyElement() && !viewport_declared_)
    load_services_->SetZoomLimits(ZoomLimits{});

  // Seeds held back while the page's other loads came are applied now.
  if (seeding_pending_) {
    PageSeedDocument seeds(this);
    if (OnSeedLoadsDone(&seeds) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
  }

  Status told = STATUS_OK;
  if (frameset_root_) {
    if (load_services_) load_services_->DocumentLoaded();
  } else if (interactive_side_) {
    // Only lack of memory stops the work here. A background sound that fails to play, for example,
    // still lets the load event go out.
    told = interactive_side_->DocumentLoaded();
    if (told != STATUS_NO_MEMORY) told = OnDisplayed();
  }
  if (told == STATUS_NO_MEMORY) return told;
  if (MessageRouter* router = GetMessageRouter())
    router->Unsubscribe(this, MSG_SCRIPT_URL_DONE, reinterpret_cast<MessageParam>(this));
  return SendLoadEventWhenComplete();
}

// Repeats the display part of the load's end without looking at load_finished_ or sending load
// events: a frameset schedules its refresh, another page tells its interactive side and calls
// OnDisplayed. Then it does the same for the pages in the frames, at every depth.
Status PageDocument::RunLoadedActions() {
  // Only lack of memory stops the walk; every frame's page gets its turn.
  Status answer = STATUS_OK;
  // Other errors are dropped, and a later success cannot clear a memory failure already noted.
  auto keep = [&answer](Status status) {
    if (status == STATUS_NO_MEMORY) answer = status;
  };
  if (frameset_root_) {
    keep(ScheduleClientRefresh());
  } else if (interactive_side_) {
    const Status told = interactive_side_->DocumentLoaded();
    keep(told);
    if (told != STATUS_NO_MEMORY) keep(OnDisplayed());
  }
  ForEachFrameManager([&keep](NavigationManager* manager) {
    if (PageDocument* page = manager->CurrentPage()) keep(page->RunLoadedActions());
  });
  return answer;
}

Status PageDocument::OnDisplayed() {
  RETURN_IF_ERROR(PlayBackgroundSound(this));
  if (layout_host_) RETURN_IF_ERROR(layout_host_->ActivateContents(GetRootElement()));
  return STATUS_OK;
}

// May be called after any step of the load: it waits until the tree is complete and the inline
// loads are done, and does nothing once load_finished_ is set.
Status PageDocument::FinishLoadingWhenDone() {
  if (load_finished_ || !markup_document_ || !markup_document_->IsComplete() ||
      !inline_work_.AreInlineLoadsDone())
    return STATUS_OK;
  return FinishLoading();
}

Status PageDocument::SendLoadEventWhenComplete() {
  bool complete = false;
  if (frameset_root_) {
    // A frameset is judged by its frames alone; without frame trees it has nothing to wait for.
    AllLoadedFrames loaded(frame_trees_);
    complete = !frame_trees_ || frame_trees_->ForEachFrame(frameset_root_, &loaded);
  } else {
    complete = IsLoadComplete();
  }
  if (!complete) return STATUS_OK;
  RETURN_IF_ERROR(SendLoadEvents(false));
  NavigationManager* manager = GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  PageDocument* parent = ParentPage();
  // The parent is told even when no event went out, since SendLoadEvents also answers STATUS_OK
  // while an ancestor is still loading.
  if (frame && parent && parent->frame_trees_) parent->frame_trees_->DocumentCompleted(frame);
  return STATUS_OK;
}

bool PageDocument::IsAllLoaded() {
  // The page's own flag comes first: SendLoadEvents sets it, so a page that has not got that far
  // holds back the pages above it even if its frames are ready.
  if (!(state_flags_ & PAGE_STATE_LOADING_FINISHED)) return false;
  FrameNode* root = frameset_root_ ? frameset_root_ : inline_frame_root_;
  if (!root || !frame_trees_) return true;
  AllLoadedFrames loaded(frame_trees_);
  return frame_trees_->ForEachFrame(root, &loaded);
}

// Marks this page loaded and sends the events from the topmost page down, once that whole tree is
// loaded. Say page A has an iframe with page B. If B ends first, A lacks its flag and nothing is
// sent; when A ends, both are loaded and A's SendOwnLoadEvents serves B and then A. With
// frames_only the climb is left out, because the call already comes from above.
Status PageDocument::SendLoadEvents(bool frames_only) {
  state_flags_ |= PAGE_STATE_LOADING_FINISHED;
  PageDocument* at = this;
  if (!frames_only) {
    for (PageDocument* parent = ParentPage(); parent; parent = parent->ParentPage()) {
      if (!parent->IsAllLoaded()) return STATUS_OK;
      parent->state_flags_ |= PAGE_STATE_LOADING_FINISHED;
      at = parent;
    }
    if (!at->IsAllLoaded()) return STATUS_OK;
  }
  return at->SendOwnLoadEvents();
}

// Sends in a fixed order: the frames' documents, this page's own event, its SVG event, the nested
// frameset elements, and last the element in the parent that holds this page.
Status PageDocument::SendOwnLoadEvents() {
  // Frame documents first: a frameset is loaded only once its frames are.
  FrameLoadEvents frames;
  if (frame_trees_) {
    if (frameset_root_) (void)frame_trees_->ForEachFrame(frameset_root_, &frames);
    if (inline_frame_root_) (void)frame_trees_->ForEachFrame(inline_frame_root_, &frames);
  }
  // The frames are served before this test on purpose: when one frame loads a new document inside
  // a page that has had its event, the new document still gets its own.
  if (state_flags_ & PAGE_STATE_LOAD_SENT) return frames.status;
  // Set before any handler runs, so a handler that leads back here does not get the event twice.
  state_flags_ |= PAGE_STATE_LOAD_SENT;
  if (page_scripts_) {
    bool ran = false;
    RETURN_IF_ERROR(page_scripts_->SendEvent(nullptr, PAGE_EVENT_LOAD, nullptr, &ran));
  }
  if (svg_service_) RETURN_IF_ERROR(svg_service_->SendLoadEvent());
  if (frameset_root_ && frame_trees_ && page_scripts_) {
    FramesetLoadEvents framesets(frame_trees_, page_scripts_);
    (void)frame_trees_->ForEachFrame(frameset_root_, &framesets);
    RETURN_IF_ERROR(framesets.status);
  }
  NavigationManager* manager = GetNavigationManager();
  FrameNode* frame = manager ? manager->GetFrame() : nullptr;
  PageDocument* parent = ParentPage();
  if (frame && parent && parent->page_scripts_ && parent->frame_trees_) {
    if (MarkupNode* element = parent->frame_trees_->GetElement(frame)) {
      bool ran = false;
      RETURN_IF_ERROR(parent->page_scripts_->SendEvent(element, PAGE_EVENT_LOAD, nullptr, &ran));
      // Noted only when a handler really ran on the parent's element.
      if (ran) frame_load_handled_ = 1;
    }
  }
  return frames.status;
}

Status PageDocument::ScheduleClientRefresh() {
  if (!markup_document_) return STATUS_OK;
  MarkupDocState* state = markup_document_->State();
  int32_t delay = state->RefreshDelay();
  // A negative delay stands for no declared refresh; zero is a valid one and goes on.
  if (delay < 0) return STATUS_OK;
  const UrlHandle& refresh = state->RefreshUrl();
  // A page refreshing itself, by an empty URL or by its own content's record, depends on the
  // preference. A refresh to another URL depends instead on the page not being hidden.
  bool itself = refresh.IsEmpty() || refresh.Record() == GetContentUrl().Record();
  bool allowed = itself ? ReadHostPref(PREF_GROUP_NETWORK, NETWORK_CLIENT_REFRESH) != 0 : !hidden_;
  if (!allowed || !load_services_) return STATUS_OK;
  const UrlHandle& target = refresh.IsEmpty() ? GetUrl() : refresh;
  uint32_t delay_ms = RefreshDelayMs(delay);
  // For a local target, delays of 0 and 1 second both become 2000 ms, while 2 seconds stay as they
  // are.
  if (target.Type() == URL_TYPE_FILE && delay_ms < FILE_REFRESH_MINIMUM_MS)
    delay_ms = FILE_REFRESH_MINIMUM_MS;
  // The page's own record is handed over, not the target's; GetRefreshUrl accepts that record and
  // answers with the URL to load.
  return load_services_->ScheduleRefresh(UrlHandle::OfRecord(GetUrl().Record()), delay_ms);
}

// An explicitly set content URL wins, then the redirect target, then the page's own URL, so the
// answer is empty only if that last one is.
UrlHandle PageDocument::GetContentUrl() const {
  if (!content_url_.IsEmpty()) return content_url_;
  UrlHandle target = GetUrl().GetUrlAttribute(URL_URL_REDIRECT);
  return target.IsEmpty() ? GetUrl() : target;
}

UrlHandle PageDocument::GetRefreshUrl(const UrlRecord* record) const {
  if (!markup_document_ || !record) return UrlHandle();
  const UrlHandle& url = GetUrl();
  // The record may be the page's own or that of its final redirect target; another record does not
  // belong to this page and gets an empty URL.
  if (record != url.GetFinalTarget().Record() && record != url.Record()) return UrlHandle();
  MarkupDocState* state = markup_document_->State();
  if (state->RefreshDelay() < 0) return UrlHandle();
  return state->RefreshUrl().IsEmpty() ? url : state->RefreshUrl();
}

// Ends the load in order: inline loads, reader, parse, frames, messages. With finish set, data
// still to be read is fed in and the load event is tried at the end. A failing step does not stop
// the later ones, and of several errors the first noted is returned.
Status PageDocument::StopLoading(bool finish, int32_t stopped) {
  // Set first because FinishLoading reads it and asks for no icon once it is nonzero.
  loading_stopped_ = stopped;
  Status answer = STATUS_OK;
  inline_work_.StopInlineLoads();
  if (reader_) {
    if (finish) {
      // The feeding must come before the reader is released below.
      Status fed = FeedData(true);
      if (fed == STATUS_NO_MEMORY) answer = fed;
    }
    reader_.reset();
  }
  view_flags_ |= PAGE_VIEW_READER_RELEASED;
  // What arrived is all the page gets: its parse ends here, so a page shown
  // before its first bytes came is left with a whole tree, not none.
  if (markup_document_ && !IsRootReady() && !IsScriptWriteOpen()) {
    bool needs_more = false;
    (void)markup_document_->LoadData(GetUrl(), u"", 0, &needs_more, false, 0);
    // LoadData's own answer is not used, so a shortage of memory is read from the tree's reports.
    if (markup_document_->OutOfMemoryReports() > 0 && answer.IsOk()) answer = STATUS_NO_MEMORY;
  }
  if (finish && IsRootReady() && !parse_end_done_) {
    // Set before the call so that the end-of-parse work is not done twice.
    parse_end_done_ = 1;
    FinishParsingWork();
  }
  if (frame_trees_) {
    Status frames = STATUS_OK;
    if (frameset_root_)
      frames = frame_trees_->Stop(frameset_root_);
    else if (inline_frame_root_)
      frames = frame_trees_->Stop(inline_frame_root_);
    if (frames.IsError() && answer.IsOk()) answer = frames;
  }
  // Subscriptions are dropped before the load event, whose handlers may run scripts.
  Status left = UnsubscribeAll(false);
  if (left.IsError() && answer.IsOk()) answer = left;
  if (finish) {
    Status sent = SendLoadEventWhenComplete();
    if (sent.IsError() && answer.IsOk()) answer = sent;
  }
  return answer;
}

// Decides whether a kept page must be fetched again. The must-revalidate mark and an unusable load
// state count for every kind; kind 2 skips the freshness test, and kind 1 passes true to it.
bool PageDocument::NeedsReload(int32_t kind) const {
  const UrlHandle& url = GetUrl();
  if (url.GetIntAttribute(URL_INT_MUST_REVALIDATE) != 0) return true;
  if (url.Type() == URL_TYPE_FILE && reader_) return true;
  UrlHandle step = url;
  // Steps 0 to 16 cover the page's own URL and up to 16 redirects, so a chain that loops back on
  // itself still ends.
  for (int32_t steps = 0; !step.IsEmpty() && steps <= REDIRECT_STEPS; ++steps) {
    if (IsUnusableLoadState(step.GetIntAttribute(URL_INT_LOAD_STATE))) return true;
    if (kind != 2 && step.NeedsRefetch(kind == 1)) return true;
    step = step.GetUrlAttribute(URL_URL_REDIRECT);
  }
  return false;
}

void PageDocument::SetDocumentUrl(const UrlHandle& url) {
  UniString name;
  // The old name has to be read before SetUrl replaces it.
  if (GetUrl().BuildUniName(URL_USTR_NAME, false, &name).IsOk() &&
      std::u16string_view(name.CStr(), name.Length()) == u"about:blank")
    was_blank_ = 1;
  SetUrl(url);
  // Here only the current history entry is changed; for a top-level page UpdateWindowAddress also
  // looks through the other entries.
  if (load_services_) {
    (void)load_services_->SetEntryUrl(this, url, true);
    int32_t phase = load_services_->GetLoadPhase();
    if (IsShown() && (phase == 0 || phase == NavigationManager::LOAD_PHASE_LOADING))
      load_services_->SetLoadingUrl(url);
  }
  UpdateWindowAddress(url);
  if (page_scripts_) page_scripts_->UrlChanged();
}

void PageDocument::UpdateWindowAddress(const UrlHandle& url) {
  if (!IsTopLevel() || !load_services_) return;
  // The name form shown to the user never carries a password.
  UniString address;
  if (url.BuildUniName(URL_USTR_NAME, false, &address).IsOk()) {
    const uni_char* fragment = url.GetUniAnchor();
    // If the fragment cannot be added whole, the address is emptied rather than shown cut short.
    if (fragment && (address.Append(u"#") != STATUS_OK || address.Append(fragment) != STATUS_OK))
      address.Free();
    load_services_->SetAddress(address);
  }
  // The level the secure connection reported; a plain page has none.
  int32_t level = url.GetIntAttribute(URL_INT_SECURITY_LEVEL);
  if (level != 0 && level != 10) load_services_->SetSecurityLevel(level);
  (void)load_services_->SetEntryUrl(this, url, false);
}
