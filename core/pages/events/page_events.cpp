// A page acted on by the user or a script: events handed to the scripts and
// then to the elements' default actions, URLs opened in place, in a frame,
// in a new window or behind the page's scripts, link targets resolved to
// frames, and URLs that wait for the host's confirmation.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/scripts/script_load_queue.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/open_confirmation.h"
#include "core/pages/events/page_event_services.h"
#include "core/port/pixel_rect.h"
#include "core/prefs/pref_group.h"
#include "core/url/pages/generated_page.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/xml/xml_ns_registry.h"

PageEventServices::~PageEventServices() = default;

namespace {

// Index of the UI preference that, when nonzero, sends "_blank" links to the top frame instead of
// a new window.
constexpr int32_t UI_IGNORE_TARGET = 10;

bool IsSvg(const MarkupNode* node) { return node && node->GetNamespaceType() == XML_NS_TYPE_SVG; }

// Tests for null only, so an anchor that is present but empty still counts as a fragment.
bool HasFragment(const UrlHandle& url) {
  const char* anchor = url.GetAnchor();
  return anchor != nullptr;
}

int32_t Clamp64(int64_t value, int64_t low, int64_t high) {
  // std::clamp is undefined when the upper bound lies below the lower. A document 300 wide in a
  // view 400 wide gives an upper bound of -100, which is raised to 0, so the scroll position stays
  // at 0.
  if (high < low) high = low;
  return static_cast<int32_t>(std::clamp(value, low, high));
}

}  // namespace

// Decides whether an event is worth sending to the scripts. Once an environment exists, the answer
// is only whether scripts are enabled. Before that, the handlers on the element and its ancestors
// are searched, so that a page whose markup handles no such event never pays for building an
// environment.
bool PageDocument::NeedsScriptForEvent(MarkupNode* element, MarkupNode* related, int32_t type) {
  if (event_services_ && event_services_->HasEnvironment())
    return page_scripts_ && page_scripts_->IsEnabled();
  if (!page_scripts_) return false;
  auto handled_from = [this](MarkupNode* node, int32_t event) {
    for (; node; node = node->ParentNode())
      if (page_scripts_->HasHandler(node, event)) return true;
    return false;
  };
  if (handled_from(element, type)) return true;
  // Entering one element also means leaving another, so an out handler around the related element
  // is reason enough to start the scripts.
  if (type == PAGE_EVENT_MOUSEOVER) return handled_from(related, PAGE_EVENT_MOUSEOUT);
  // A release also counts when only the press has a handler on this path.
  if (type == PAGE_EVENT_MOUSEUP) return handled_from(element, PAGE_EVENT_MOUSEDOWN);
  return false;
}

// Runs a non-pointer event in a fixed order: change serial, scripts, SVG side, default action.
// *acted becomes true when a handler cancelled the event or the default action took it. Of the
// errors a dispatch can give, only lack of memory is returned; others still end in STATUS_OK.
Status PageDocument::HandleEvent(int32_t type, MarkupNode* element, MarkupNode* target,
                                 uint32_t modifiers, ScriptTask* task, bool* acted) {
  *acted = false;
  if (!event_services_) return STATUS_OK;
  // The serial is taken before the scripts run, so a change handler already finds the control
  // marked as changed.
  if (type == PAGE_EVENT_CHANGE && target && event_services_->HasFormValue(target))
    event_services_->SetChangeSerial(target, TakeNextSerial());
  int32_t kept = EVENT_WENT_ON;
  DomEventData event;
  event.type = type;
  event.modifiers = modifiers & 0xFF;
  event.target = target;
  event.element = element;
  if (NeedsScriptForEvent(target, nullptr, type)) {
    // The environment is built on first need. If that fails, the method returns before the default
    // action.
    if (!event_services_->HasEnvironment() && page_scripts_)
      RETURN_IF_ERROR(page_scripts_->Construct());
    kept = event_services_->DispatchEvent(event, task);
  }
  if (IsSvg(target)) {
    int32_t svg = event_services_->SvgHandleEvent(event);
    if (svg < 0) kept = svg;
  }
  if (kept == EVENT_CANCELLED) *acted = true;
  // The default action needs a plain EVENT_WENT_ON here, so an error from the scripts or the SVG
  // side stops it too. HandleMouseEvent is more lenient.
  if (kept == EVENT_WENT_ON && event_services_->DefaultAction(event, task)) *acted = true;
  return kept == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

void PageDocument::SvgDefaultAction(int32_t type, MarkupNode* element) {
  if (event_services_ && IsSvg(element)) event_services_->SvgDefaultAction(type, element);
}

// Translates a pointer event from document coordinates to the client and screen coordinates
// scripts read, then runs scripts, SVG side and default action in that order.
Status PageDocument::HandleMouseEvent(const PointerEventInput& input) {
  int32_t origin_x = 0, origin_y = 0;
  if (event_services_) event_services_->ScreenOrigin(&origin_x, &origin_y);
  // The click count sits in the high 16 bits and is at least 1 for scripts. The word 0x00020001
  // means button 1 with two clicks, and 0x00000001 counts as one click.
  int32_t clicks = std::max<int32_t>(1, static_cast<int32_t>(input.button_and_clicks >> 16));
  DomEventData event;
  event.type = input.type;
  switch (input.type) {
    case PAGE_EVENT_CLICK:
    case PAGE_EVENT_MOUSEDOWN:
    case PAGE_EVENT_MOUSEUP:
      event.detail = clicks;
      break;
    case PAGE_EVENT_POINTER_FIRST:
    case PAGE_EVENT_POINTER_SECOND:
      // These two types carry the whole word as a signed detail, not a button and a count, so it
      // must not be split.
      event.detail = static_cast<int32_t>(input.button_and_clicks);
      break;
    case PAGE_EVENT_DBLCLICK:
      event.detail = 2;
      break;
    default:
      break;
  }
  event.modifiers = input.modifiers & 0xFF;
  // With document_y 500 and a vertical scroll of 300, client_y is 200. If the view starts at 80 on
  // the screen, screen_y is 280.
  event.client_x = input.document_x - ScrollX();
  event.client_y = input.document_y - ScrollY();
  event.screen_x = origin_x + event.client_x;
  event.screen_y = origin_y + event.client_y;
  event.extra_x = input.extra_x;
  event.extra_y = input.extra_y;
  event.button = static_cast<int32_t>(input.button_and_clicks & 0xFFFF);
  event.target = input.target;
  event.element = input.element;
  event.related = input.related;
  event.document_x = input.document_x;
  event.document_y = input.document_y;
  event.key_or_button = input.button_and_clicks;
  // Without services no script hears the event; the elements still act.
  if (!event_services_) {
    RunElementDefaultAction(event, input.task);
    return STATUS_OK;
  }

  int32_t kept = EVENT_WENT_ON;
  if (NeedsScriptForEvent(input.target, input.related, input.type)) {
    if (!event_services_->HasEnvironment() && page_scripts_)
      RETURN_IF_ERROR(page_scripts_->Construct());
    kept = event_services_->DispatchEvent(event, input.task);
  }
  if (IsSvg(input.target)) {
    // The SVG side gets a copy because its detail differs: presses and releases carry 0 there,
    // while the default action below must still see the original event.
    DomEventData svg_event = event;
    svg_event.detail = input.type == PAGE_EVENT_DBLCLICK ? 2
                       : input.type == PAGE_EVENT_CLICK  ? clicks
                                                         : 0;
    int32_t svg = event_services_->SvgHandleEvent(svg_event);
    if (svg < 0) kept = svg;
  }
  // A pointer event keeps its default action even when its scripts ran
  // out of memory; only a cancel stops it.
  if (kept != EVENT_CANCELLED) {
    // Only moves update the stored position, and a cancelled move leaves the earlier one in place.
    if (input.type == PAGE_EVENT_MOUSEMOVE)
      event_services_->StorePointerPosition(input.document_x, input.document_y);
    (void)event_services_->DefaultAction(event, input.task);
  }
  return kept == STATUS_NO_MEMORY.Value() ? STATUS_NO_MEMORY : STATUS_OK;
}

// Tries the ways to open a URL from the narrowest to the widest: a jump inside this page, a script
// run, a new window, a direct open, and last an open queued behind the page's scripts. The order
// matters, since each step relies on the earlier ones having declined. Several refusals return
// STATUS_OK, so success does not prove that anything was opened.
Status PageDocument::OpenUrl(const OpenUrlRequest& in) {
  if (in.url.IsEmpty() || !event_services_) return STATUS_OK;
  if (in.task && event_services_->IsLoadWaitRelated(in.task)) return STATUS_OK;
  const bool same_record = in.url.Record() == GetUrl().Record();
  // A forced open skips the jump, because it must load the document again even when only the
  // fragment differs.
  if (same_record && HasFragment(in.url) && !in.force) {
    RETURN_IF_ERROR(NotifyEmbeddedObjectsOfJump());
    Status jumped = event_services_->JumpToFragment(in.url);
    if (jumped.IsError()) return jumped;
    // 3 means the jump was done. With any other answer that is no error the request goes on as an
    // ordinary open.
    if (jumped == Status(3)) return STATUS_OK;
  }
  OpenUrlRequest request = in;
  // Task flags only switch options on; a request that already asks for a new window keeps that
  // without the flag.
  if (request.task) {
    uint32_t flags = event_services_->TaskFlags(request.task);
    if (flags & TASK_OPENS_NEW_WINDOW) request.new_window = true;
    if (flags & TASK_OPENS_IN_BACKGROUND) request.new_window_background = true;
    if (flags & TASK_OPENS_RUN_AS_SCRIPT) request.run_as_script = true;
  }

  if (request.url.Type() == URL_TYPE_JAVASCRIPT) {
    if (!event_services_->HasEnvironment()) {
      if (!page_scripts_) return STATUS_OK;
      RETURN_IF_ERROR(page_scripts_->Construct());
    }
    // Checked again after Construct, since a page may have an environment and still have its
    // scripts disabled.
    if (!page_scripts_ || !page_scripts_->IsEnabled()) return STATUS_OK;
    // A script of another origin never runs here, whoever clicked.
    if (!event_services_->ReferrerMayRunScripts(request.referrer)) return STATUS_OK;
    bool user;
    // In mode 1 a forced request counts as the user's own. In other modes a forced script URL is
    // dropped.
    if (request.mode_word == 1) {
      user = request.force || request.user_word != 0;
    } else {
      if (request.force) return STATUS_OK;
      user = request.user_word != 0;
    }
    return event_services_->RunScriptUrl(request.url, request.task, user, request.run_as_script);
  }

  // This comes before the unload check below, because a new window leaves this document in place.
  if (request.new_window)
    return event_services_->OpenInNewWindow(request.url, request.second_word,
                                            request.new_window_background, request.task);

  bool deferred = false;
  // The open may end this document, so an unload handler on the first body or frameset needs an
  // environment now. Building it also lets the test below choose the queue.
  if (!event_services_->HasEnvironment() && page_scripts_) {
    MarkupNode* holder = nullptr;
    for (TreeNode* node = GetRootElement(); node; node = node->Next()) {
      int32_t type = static_cast<MarkupNode*>(node)->Type();
      if (type == HTML_ELEMENT_BODY || type == HTML_ELEMENT_FRAMESET) {
        holder = static_cast<MarkupNode*>(node);
        break;
      }
    }
    if (holder && page_scripts_->HasHandler(holder, PAGE_EVENT_UNLOAD))
      RETURN_IF_ERROR(page_scripts_->Construct());
  }
  if (event_services_->HasEnvironment() && page_scripts_ && page_scripts_->IsEnabled()) {
    // In mode 1 with no task running there is nothing to wait for, and the open goes ahead at
    // once.
    bool scheduling = request.mode_word != 1 || event_services_->SchedulerHasRunningTask();
    // An unforced fragment of this same record does not leave the page and needs no queue.
    bool elsewhere = !same_record || !HasFragment(request.url) || request.force;
    // A mail link does not replace the document, so it never waits.
    deferred = scheduling && elsewhere && request.url.Type() != URL_TYPE_MAILTO;
  }
  if (!deferred) {
    // The request's words go into differently named options, so match them by these assignments
    // and not by name. Options not set here keep their defaults.
    DirectOpenOptions options;
    options.expiry_rules = request.open_flag;
    options.reload = request.force;
    options.user_requested = request.second_word;
    options.from_user_action = request.mode_word;
    options.history_expiry = request.user_word;
    return event_services_->OpenDirect(request.url, request.referrer, options, request.task);
  }
  ScriptTask* passed = nullptr;
  // Only a task of another scheduler that opens an internal URL is passed along; otherwise the
  // queue receives null.
  if (request.task && request.task->Scheduler() != script_scheduler_ &&
      request.url.Type() == URL_TYPE_INTERNAL)
    passed = request.task;
  return event_services_->QueueDeferredOpen(request, passed);
}

// Turns a link target into a frame id. A resolved name is cleared, so a name still set on return
// tells the caller that no frame was found, and the id is then TOP_FRAME_ID. An empty name means
// this page's own frame. The reserved names are compared without regard to case, and before any
// frame names, so a frame called "_top" cannot take their place.
void PageDocument::ResolveTarget(UniString* name, int32_t* frame_id) {
  *frame_id = TOP_FRAME_ID;
  std::u16string_view text(name->CStr(), name->Length());
  if (text.empty()) {
    *frame_id = frame_id_;
    return;
  }
  if (UniStrCompareNoCase8(name->CStr(), "_self") == 0) {
    *frame_id = frame_id_;
  } else if (UniStrCompareNoCase8(name->CStr(), "_parent") == 0) {
    // A page without a parent treats "_parent" as "_top".
    PageDocument* parent = ParentPage();
    *frame_id = parent ? parent->GetFrameId() : TOP_FRAME_ID;
  } else if (UniStrCompareNoCase8(name->CStr(), "_top") == 0) {
    *frame_id = TOP_FRAME_ID;
  } else if (UniStrCompareNoCase8(name->CStr(), "_blank") == 0) {
    *frame_id =
        ReadHostPref(PREF_GROUP_UI, UI_IGNORE_TARGET) != 0 ? TOP_FRAME_ID : NEW_WINDOW_FRAME_ID;
  } else {
    // Without services no frame can be looked up, and the name is kept as unresolved.
    if (!event_services_) return;
    int32_t found = TOP_FRAME_ID;
    if (event_services_->FindFrameByName(this, text, &found)) {
      *frame_id = found;
    } else {
      // The page's own frames are searched first. Only a page inside a frame looks further, from
      // the window's top page.
      PageDocument* top = InFrame() ? event_services_->WindowTopPage() : nullptr;
      // A frame elsewhere in the window is a target only for a requester
      // that may reach its document.
      if (!top || top == this || !event_services_->FindFrameByName(top, text, &found) ||
          !event_services_->MayTargetFrame(this, top, found))
        return;
      *frame_id = found;
    }
  }
  (void)name->Set(u"");
}

// Asks the host before a URL is opened. Status 3 means the answer is still awaited, or that there
// are no services to ask; any other status is an error or the answer itself.
Status PageDocument::AskConfirmation(const UrlHandle& url, std::u16string_view target,
                                     int32_t first_word, int32_t second_word, ScriptTask* task,
                                     bool form_submission) {
  // A page holds at most one pending confirmation, so a new question withdraws the old one.
  CancelConfirmation();
  if (!event_services_) return Status(3);
  OpenConfirmation* request =
      OpenConfirmation::Create(this, event_services_, url, target, first_word, second_word);
  if (!request) return STATUS_NO_MEMORY;
  if (form_submission) request->MarkFormSubmission();
  // The host keeps its own reference when it keeps the request.
  event_services_->AskHost(request);
  int32_t answer = request->Proceed();
  if (answer == CONFIRMATION_WAITING) {
    Status attached = request->AttachTask(task);
    // The task could not be made to wait, so the request is withdrawn and the reference made here
    // is dropped.
    if (attached.IsError()) {
      request->Cancel();
      request->Release();
      return attached;
    }
    // The page's reference is the one made here.
    pending_confirmation_ = request;
    return Status(3);
  }
  // The answer is already known, so the page does not keep the request.
  request->Release();
  return Status(answer);
}

// Drops the page's reference if this confirmation is the pending one. A call about one already
// replaced does nothing, which keeps the newer one alive.
void PageDocument::ForgetConfirmation(OpenConfirmation* confirmation) {
  if (pending_confirmation_ != confirmation) return;
  pending_confirmation_ = nullptr;
  confirmation->Release();
}

void PageDocument::CancelConfirmation() {
  OpenConfirmation* pending = pending_confirmation_;
  if (!pending) return;
  // The field is cleared before Cancel, so a ForgetConfirmation call made meanwhile finds no match
  // and cannot release the same reference twice.
  pending_confirmation_ = nullptr;
  pending->Cancel();
  pending->Release();
}

// Computes the scroll position that shows an element and answers whether it differs from the
// current one. Alignment 0 centres the element and moves only on an axis where it is not fully
// visible; 1 puts its top at the top of the view; other values put its bottom at the bottom.
bool PageDocument::ComputeScrollIntoView(const PixelRect& element, const PixelRect& view,
                                         int32_t document_width, int32_t document_height,
                                         int32_t* out_x, int32_t* out_y, int32_t alignment) {
  // Widened to 64 bits so that sums of positions and sizes near the 32-bit limits do not overflow.
  const int64_t ex = element.x, ey = element.y, vx = view.x, vy = view.y;
  const int64_t vw = view.width, vh = view.height;
  // An element larger than the view counts as 8/10 of it, so its start stays in sight. In a view
  // 100 wide, an element at 300 that is 150 wide counts as 80, and centring gives 300 + 40 - 50 =
  // 290, which leaves its left edge 10 inside the view.
  const int64_t used_w = element.width > view.width ? vw * 8 / 10 : element.width;
  const int64_t used_h = element.height > view.height ? vh * 8 / 10 : element.height;
  int64_t x = vx, y = vy;
  const bool outside_x = ex < vx || ex + element.width > vx + vw;
  if (alignment == 0) {
    if (outside_x) x = Clamp64(ex + used_w / 2 - vw / 2, 0, int64_t{document_width} - vw);
    if (ey < vy || ey + element.height > vy + vh)
      y = Clamp64(ey + used_h / 2 - vh / 2, 0, int64_t{document_height} - vh);
  } else {
    y = alignment == 1 ? ey : ey + used_h - vh;
    if (ex + used_w > vx + vw) x = ex + used_w - vw;
  }
  // Aligning to the bottom can go above the document: an element at 20 and 30 high in a view of
  // 100 gives -50, which becomes 0. An element that lies wholly above the origin keeps its
  // negative position.
  if (y < 0 && ey + element.height >= 0) y = 0;
  *out_x = Clamp64(x, INT32_MIN, INT32_MAX);
  *out_y = Clamp64(y, INT32_MIN, INT32_MAX);
  return *out_x != view.x || *out_y != view.y;
}

// Replaces the URL with a generated internal page that redirects to the URL's name. The caller's
// handle changes only after the page is written, so a failure leaves it as it was.
Status PageDocument::MakeContentLinkPage(UrlHandle* url) {
  UrlModule* module = UrlModule::Current();
  if (!module) return STATUS_NOT_SUPPORTED;
  UniString name;
  RETURN_IF_ERROR(url->CopyUniStringAttribute(URL_USTR_NAME, &name));
  UrlHandle page;
  RETURN_IF_ERROR(module->Service()->GetNewInternalUrl(&page));
  RETURN_IF_ERROR(page.SetStringAttribute(URL_STR_CONTENT_TYPE, "text/html"));
  GeneratedPage writer(page, PAGE_FORM_HTML);
  std::u16string_view target(name.CStr(), name.Length());
  // The link's text and href are escaped as markup.
  RETURN_IF_ERROR(WriteRedirectPage(&writer, target, target));
  *url = page;
  return STATUS_OK;
}

namespace {
// A task blocked this way waits for its own earlier write.
constexpr int32_t BLOCK_FOR_WRITE = 3;
// Both preferences must be nonzero for user scripts alone to bring up an environment.
constexpr int32_t SCRIPT_USER_JAVASCRIPT = 10;
constexpr int32_t SCRIPT_ALWAYS_LOAD_USER_JAVASCRIPT = 4;
}  // namespace

// Prepares a document for a script to write into, either in this page or in a new one.
// *replacement is set only when a new page was made; null with STATUS_OK means that this page is
// used or that nothing was done.
Status PageDocument::OpenForWriting(DomRuntime* runtime, const UrlHandle& url,
                                    std::string_view mime_type, PageDocument** replacement) {
  *replacement = nullptr;
  // The caller is the page the runtime belongs to, which may differ from this one.
  PageDocument* caller = page_scripts_ && runtime ? page_scripts_->PageOfRuntime(runtime) : nullptr;
  if (!IsShown() || !caller) return STATUS_OK;
  PageScripts* caller_scripts = caller->page_scripts_;
  ScriptTask* thread = caller_scripts ? caller_scripts->CurrentThread(runtime, nullptr) : nullptr;
  const int32_t judged = CheckRewriteAllowed(runtime, thread);
  if (judged == -9) return Status(-9);
  // Writing in place needs permission and a script of this page's own runtime. Otherwise a new
  // document is created.
  const bool into_page = judged == 3 && page_scripts_->Runtime() == runtime;

  UrlHandle target = url;
  // An empty URL takes the caller's address, so written content resolves its links as the caller
  // does. A caller without an address leaves the target empty.
  if (target.IsEmpty() && !caller->GetUrl().IsEmpty()) {
    UrlModule* urls = UrlModule::Current();
    if (!urls) return STATUS_NOT_SUPPORTED;
    RETURN_IF_ERROR(urls->Facade()->GetUrlRelativeNarrow(&target, caller->GetUrl(), "", true));
    // Copied to a string because the attribute call needs a terminated text, which a string view
    // does not promise.
    const std::string type(mime_type.empty() ? std::string_view("text/html") : mime_type);
    RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_CONTENT_TYPE, type.c_str()));
  }

  if (into_page) {
    // A document is already there, so the text can go into it and its URL stays.
    if (markup_document_) return STATUS_OK;
    if (!target.IsEmpty()) {
      if (load_services_) load_services_->SetLoadingUrl(target);
      SetDocumentUrl(target);
    }
    return CreateMarkupDocumentForWrite();
  }
  if (!load_services_) return STATUS_NOT_SUPPORTED;
  RETURN_IF_ERROR(load_services_->CreateScriptDocument(thread, target));
  PageDocument* made = load_services_->CurrentPage();
  // The load services must now show a different page; otherwise no replacement was made.
  if (!made || made == this) return STATUS_NO_MEMORY;
  *replacement = made;
  // The new page resolves against the writer's base.
  MarkupDocument* writer = caller->markup_document_.get();
  if (writer && made->markup_document_ && writer->State()->HasBaseHref())
    made->markup_document_->State()->SetBaseHref(writer->State()->GetBaseUrl());
  return STATUS_OK;
}

// Answers 3 when the write is finished or there was nothing to do, 2 when the text was not taken,
// and a negative status when memory ran out.
int32_t PageDocument::WriteText(ScriptTask* caller, std::u16string_view text) {
  if (!IsShown() && !replaces_) return 3;
  // A page that stands in for another writes into that page's document.
  PageDocument* into = replaces_ ? replaces_ : this;
  // Without a document for the text nothing is written.
  if (!into->markup_document_) return 2;
  if (text.empty()) return 3;
  // A task still waiting for its own earlier write must not put new text into the queue.
  if (caller && caller->BlockReason() == BLOCK_FOR_WRITE) return 2;
  ScriptLoadQueue* queue = into->markup_document_->State()->GetScriptLoadQueue();
  Status written = queue->Write(caller, text, false);
  if (written == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  return written.IsError() ? 2 : 3;
}

// Closes the document WriteText writes to, using the same replaces_ rule. Closing one that was not
// opened by a script does nothing.
Status PageDocument::CloseWriting(ScriptTask* caller) {
  PageDocument* into = replaces_ ? replaces_ : this;
  if (!into->IsShown() || !into->IsScriptWriteOpen()) return STATUS_OK;
  return into->markup_document_->State()->GetScriptLoadQueue()->Close(caller);
}

// Builds the script environment for user scripts when the page has none. It goes ahead only if a
// debugger asks for it or both preferences are set.
Status PageDocument::EnsureEnvironmentForUserScripts(bool clear_state, bool force,
                                                     bool debugger_wants) {
  // Clears the low three bits and keeps the rest, so 0xF becomes 0x8. This happens even when an
  // environment already exists.
  if (clear_state) state_flags_ &= ~uint32_t{7};
  if (event_services_ && event_services_->HasEnvironment()) return STATUS_OK;
  // No environment is left at this point, so pointers into an earlier one must not be kept.
  script_runtime_ = nullptr;
  script_window_object_ = nullptr;
  script_scheduler_ = nullptr;
  async_port_ = nullptr;
  if (!debugger_wants && !IsDebuggerAttached() &&
      (ReadHostPref(PREF_GROUP_SCRIPT, SCRIPT_USER_JAVASCRIPT) == 0 ||
       ReadHostPref(PREF_GROUP_SCRIPT, SCRIPT_ALWAYS_LOAD_USER_JAVASCRIPT) == 0))
    return STATUS_OK;
  // Without a root element there is no content yet, and only a forced call builds the environment
  // that early.
  if (!force && !GetRootElement()) return STATUS_OK;
  return page_scripts_ ? page_scripts_->Construct() : STATUS_OK;
}

// Tells each embed and object element of a jump. The first error ends the walk, and OpenUrl then
// gives up the jump as well.
Status PageDocument::NotifyEmbeddedObjectsOfJump() {
  if (!event_services_) return STATUS_OK;
  for (TreeNode* node = GetRootElement(); node; node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    int32_t type = element->Type();
    // Type codes are compared only together with the HTML namespace, so elements of other
    // namespaces are passed over.
    if (element->GetNamespaceType() != XML_NS_TYPE_HTML ||
        (type != HTML_ELEMENT_EMBED && type != HTML_ELEMENT_OBJECT))
      continue;
    RETURN_IF_ERROR(event_services_->NotifyEmbeddedJump(element));
  }
  return STATUS_OK;
}

// Sets the page whose document WriteText and CloseWriting use; null returns them to this page's
// own.
Status PageDocument::SetReplaces(PageDocument* document) {
  replaces_ = document;
  // A page waiting to drop its layout does so once it no longer replaces
  // another.
  return undisplay_pending_ ? PostDeferredWork() : STATUS_OK;
}
