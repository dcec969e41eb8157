/*
 * Carries a page's events, script requests and the user's input on to its script engine,
 * navigation manager, window and window list. Input actions mostly go down the chain of active
 * frames first and then work on the innermost page's interactive document, whose pointer,
 * highlight and focus state they share. URLs open either through the page's own navigation manager
 * or, for other windows and named targets, through the window list. Managers, windows and script
 * engines are looked up again on each call and may be absent, so the methods test for null and
 * give a neutral answer. Running out of memory is kept apart from other failures, and several
 * input actions raise it on the window.
 */
#include "core/pages/windows/window_page_events.h"

#include <new>

#include "core/base/format/substitute_args.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/open_confirmation.h"
#include "core/pages/events/page_element_events.h"
#include "core/pages/events/page_pointer_side.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/page_find.h"
#include "core/pages/interactive/window_find.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/script/engine_page_scripts.h"
#include "core/pages/script/page_script_environment.h"
#include "core/pages/stepping/element_stepper.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/port_clipboard.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Frames inside frames deeper than this take no input.
constexpr int32_t kMaxFrameDepth = 32;
// A task waits for a confirmation with this block reason.
constexpr int32_t BLOCK_FOR_CONFIRMATION = 4;
// The kinds WindowJump tells apart. Another value is no error: it steps over the whole range from
// STEP_TYPE_TEXT to STEP_TYPE_LAST.
constexpr int32_t JUMP_LINK = 0;
constexpr int32_t JUMP_HEADING = 1;
// A key that reached no handler and no action.
constexpr int32_t KEY_NOT_TAKEN = -1;
// The parts of the link menu a link offers; an image and a mail address
// add theirs.
constexpr uint32_t MENU_LINK = 2;
// These are bits added to MENU_LINK, so they must not overlap: an image inside a mail link gives 2
// | 4 | 16 = 22.
constexpr uint32_t MENU_IMAGE = 4;
constexpr uint32_t MENU_MAILTO = 16;
// Security levels of a page that came over a protected connection.
constexpr int32_t SECURITY_LOWEST_PROTECTED = 1;
// Both ends belong to the range: AskHost may ask for levels 1, 2 and 3, while 0 or 4 lets the form
// go without a question.
constexpr int32_t SECURITY_HIGHEST_PROTECTED = 3;

// Takes a null page, so the result of another lookup can be passed in unchecked. Null comes back
// for a page without an interactive host too.
PageInteractiveHost* InteractiveOf(PageDocument* page) noexcept {
  return page ? page->GetInteractive() : nullptr;
}

// Null without a page or an interactive host, so callers test the result before they click or
// activate.
ElementActivation* ActivationOf(PageDocument* page) noexcept {
  PageInteractiveHost* host = InteractiveOf(page);
  return host ? host->Activation()->Activation() : nullptr;
}

// The element an activation acts on: the one being pressed, the one under
// the pointer, the highlighted one, else the element at the last pointer
// position.
MarkupNode* CurrentElementOf(PageDocument* page) noexcept {
  // The order matters: a press in progress wins even when the pointer has since moved to another
  // element, and the keyboard's highlight counts only when neither pointer field is set.
  PageInteractiveHost* host = InteractiveOf(page);
  if (!host) return nullptr;
  InteractiveDocument* document = host->Document();
  if (document->pressedElement) return document->pressedElement;
  if (document->pointerElement) return document->pointerElement;
  if (document->navigationElement) return document->navigationElement;
  // The coordinates are the ones StorePointerPosition keeps in this document. Nothing may lie
  // there, so callers must expect null.
  return document->ElementAtPoint(document->lastPointerX, document->lastPointerY);
}

// The element a key goes to: the focused form control first.
MarkupNode* KeyTargetOf(PageDocument* page) noexcept {
  // The body is the last resort, so a key still reaches the page's handlers when nothing is
  // focused, pointed at or highlighted.
  PageInteractiveHost* host = InteractiveOf(page);
  if (!host) return nullptr;
  if (MarkupNode* control = host->Document()->GetKeyboardTarget()) return control;
  if (MarkupNode* current = CurrentElementOf(page)) return current;
  return host->GetBodyElement();
}

// The page must not be null. The loops that climb with this test the page before each step and
// take null as the end of the chain.
PageDocument* ParentOf(PageDocument* page) noexcept {
  return PageDocument::FromDocument(page->GetParentDocument());
}

// The page is the other page or one of the pages its frame lies in.
bool IsAncestorOrSelf(PageDocument* page, PageDocument* of) noexcept {
  // Depth 0 is the page itself, so it and up to 31 pages around it are compared. An ancestor 32
  // levels up is no longer found and the answer is false.
  for (int32_t depth = 0; of && depth < kMaxFrameDepth; ++depth, of = ParentOf(of))
    if (of == page) return true;
  return false;
}

// The host's word on a confirmation reaches it later: the reply keeps the
// request counted until then and goes with the answer.
class ConfirmationReply final : public WindowQuestionReply {
 public:
  // The reference taken here is given back in the destructor, so it is balanced both when the
  // answer comes and when AskHost drops the reply before asking.
  explicit ConfirmationReply(OpenConfirmation* confirmation) noexcept
      : confirmation_(confirmation) {
    confirmation_->AddRef();
  }
  ~ConfirmationReply() override { confirmation_->Release(); }
  // A copy would release a reference it never took, so copying is ruled out.
  ConfirmationReply(const ConfirmationReply&) = delete;
  ConfirmationReply& operator=(const ConfirmationReply&) = delete;

  // The reply deletes itself, so it must come from new and be answered once; nobody may touch it
  // after this call.
  void OnQuestionAnswered(int32_t answer) override {
    // Any answer but 1 counts as a refusal.
    confirmation_->Answer(answer == 1 ? 1 : 0);
    // This must stay last: the destructor gives up the reference that keeps the confirmation alive
    // while Answer runs.
    delete this;
  }

 private:
  OpenConfirmation* confirmation_;
};

}  // namespace

// Follows the active frames down to the innermost page, at most 32 steps. If the top page's active
// frame A has an active frame B, the result is B's page, or A's page while B has none. A null page
// gives null.
PageDocument* WindowPageEvents::ActivePageOf(PageDocument* page) noexcept {
  for (int32_t depth = 0; page && depth < kMaxFrameDepth; ++depth) {
    FrameNode* frame = page->GetActiveFrameNode();
    PageDocument* inner = frame ? frame->GetPageDocument() : nullptr;
    // A frame that names the page it lies in would otherwise keep the walk on the same page until
    // the depth runs out.
    if (!inner || inner == page) break;
    page = inner;
  }
  return page;
}

BrowserWindow* WindowPageEvents::Window() const noexcept { return page_->GetWindow(); }

// ---- Scripts.

bool WindowPageEvents::HasEnvironment() {
  // The scripts object can exist without a runtime, and only a runtime counts as an environment.
  PageScripts* scripts = page_->GetPageScripts();
  return scripts && scripts->Runtime() != nullptr;
}

int32_t WindowPageEvents::DispatchEvent(const DomEventData& event, ScriptTask* task) {
  PageScripts* scripts = page_->GetPageScripts();
  if (!scripts) return EVENT_WENT_ON;
  // SendEvent needs somewhere to report whether a handler ran, but the answer here does not depend
  // on it. A failure other than memory counts as an event that went on, so it does not hold back
  // the default action.
  bool ran = false;
  const Status sent = scripts->SendEvent(event.target, event.type, task, &ran);
  // Handlers that cancel come with the DOM's event objects; until then
  // every event goes on to its default action.
  return sent == STATUS_NO_MEMORY ? sent.Value() : EVENT_WENT_ON;
}

uint32_t WindowPageEvents::TaskFlags(ScriptTask* task) {
  // A null task, or one of another class, yields null from the cast and so no flags. The mask lets
  // through only the three flags about how the task opens windows.
  auto* engine_task = dynamic_cast<EngineScriptTask*>(task);
  if (!engine_task) return 0;
  return engine_task->Flags() &
         (TASK_OPENS_RUN_AS_SCRIPT | TASK_OPENS_NEW_WINDOW | TASK_OPENS_IN_BACKGROUND);
}

// A check that fails counts as a no: the referrer needs both a good status and a positive answer.
bool WindowPageEvents::ReferrerMayRunScripts(const UrlHandle& referrer) {
  bool may = false;
  return RequesterMayRunScripts(page_, referrer, &may).IsOk() && may;
}

Status WindowPageEvents::RunScriptUrl(const UrlHandle& url, ScriptTask* task, bool, bool) {
  return page_->RunScriptUrl(url, task);
}

bool WindowPageEvents::SchedulerHasRunningTask() {
  PageScripts* scripts = page_->GetPageScripts();
  ScriptTaskQueue* scheduler = scripts ? scripts->Scheduler() : nullptr;
  return scheduler && scheduler->IsRunning();
}

bool WindowPageEvents::IsLoadWaitRelated(ScriptTask* task) { return page_->IsInLoadWaitTask(task); }

// An action without a script task has nothing to hold up, so a null task or scheduler is a success
// and not an error.
Status WindowPageEvents::BlockTask(ScriptTask* task) {
  ScriptTaskQueue* scheduler = task ? task->Scheduler() : nullptr;
  return scheduler ? scheduler->Block(task, BLOCK_FOR_CONFIRMATION) : STATUS_OK;
}

// Gives the same reason as BlockTask, so the two calls pair up. The result is dropped because this
// method has no way to report it.
void WindowPageEvents::ReleaseTask(ScriptTask* task) {
  ScriptTaskQueue* scheduler = task ? task->Scheduler() : nullptr;
  if (scheduler) (void)scheduler->Unblock(task, BLOCK_FOR_CONFIRMATION);
}

// Reports 0, 0 wherever the window stands, so a caller that adds it to page coordinates gets them
// back unchanged. Both pointers must be valid.
void WindowPageEvents::ScreenOrigin(int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
}

// CurrentElementOf reads this position as its last resort, and ShowLinkMenu places the menu by it.
// It is kept in this page's own document, not in that of an active frame.
void WindowPageEvents::StorePointerPosition(int32_t x, int32_t y) {
  if (PageInteractiveHost* host = InteractiveOf(page_)) {
    host->Document()->lastPointerX = x;
    host->Document()->lastPointerY = y;
  }
}

bool WindowPageEvents::HasFormValue(MarkupNode* element) {
  return element && FieldValue::Of(element) != nullptr;
}

// Elements without a field value, and null, are passed over silently.
void WindowPageEvents::SetChangeSerial(MarkupNode* element, int32_t serial) {
  if (FieldValue* value = element ? FieldValue::Of(element) : nullptr)
    value->SetChangeSerial(serial);
}

// ---- Elements.

bool WindowPageEvents::DefaultAction(const DomEventData& event, ScriptTask* task) {
  // The answer is false whatever the page's action did; it says nothing about success.
  page_->RunElementDefaultAction(event, task);
  return false;
}

int32_t WindowPageEvents::SvgHandleEvent(const DomEventData&) { return 0; }

void WindowPageEvents::SvgDefaultAction(int32_t, MarkupNode*) {}

Status WindowPageEvents::NotifyEmbeddedJump(MarkupNode*) { return STATUS_OK; }

// ---- The navigation manager.

Status WindowPageEvents::JumpToFragment(const UrlHandle& url) {
  // A jump without a manager reports a status of its own, unlike the opens below, which answer
  // STATUS_OK when there is no manager to open anything.
  NavigationManager* manager = page_->GetNavigationManager();
  return manager ? manager->JumpToFragment(url, false) : Status(2);
}

Status WindowPageEvents::OpenDirect(const UrlHandle& url, const UrlHandle& referrer,
                                    const DirectOpenOptions& options, ScriptTask*) {
  // The URL opens where this page is shown, since the page's own manager takes it. Without a
  // manager the request is dropped and still counts as a success. The script task plays no part.
  NavigationManager* manager = page_->GetNavigationManager();
  if (!manager) return STATUS_OK;
  OpenUrlOptions open;
  // Several options arrive as integers; any value other than zero turns the rule on.
  open.expiry_rules = options.expiry_rules != 0;
  open.reload = options.reload;
  open.user_requested = options.user_requested != 0;
  open.open_blank_if_empty = options.open_blank_if_empty;
  open.from_user_action = options.from_user_action != 0;
  open.history_expiry = options.history_expiry != 0;
  open.direct = options.direct;
  open.trusted = options.trusted;
  // The page asked: its cross-scheme check reads the page.
  open.origin = page_->GetUrl();
  return manager->OpenUrl(url, referrer, open);
}

Status WindowPageEvents::QueueDeferredOpen(const OpenUrlRequest& request, ScriptTask*) {
  NavigationManager* manager = page_->GetNavigationManager();
  if (!manager) return STATUS_OK;
  // A request that names no referrer counts as coming from this page. The URL is only left with
  // the manager as its pending open, not opened through OpenUrl here.
  const UrlHandle referrer = request.referrer.IsEmpty() ? page_->GetUrl() : request.referrer;
  return manager->SetPendingOpen(request.url, referrer, request.force, request.user_word != 0);
}

// ---- The window list.

Status WindowPageEvents::OpenInNewWindow(const UrlHandle& url, int32_t, bool background,
                                         ScriptTask* task) {
  BrowserWindowList* windows = BrowserWindowList::Current();
  if (!windows) return STATUS_OK;
  OpenRequest request;
  request.frame_id = NEW_WINDOW_FRAME_ID;
  request.new_window = true;
  request.background = background;
  // A script's window goes through the popup rules; the user's own does
  // when asked for.
  request.popup = task != nullptr;
  // This and popup are opposites, both decided by the task: a click without a script gives popup
  // false and user_action true, and a script's call gives the reverse.
  request.user_action = task == nullptr;
  return windows->OpenUrlFromDocument(url, Window(), page_, request);
}

// Starts from the frame id given and lets a target name, when there is one, override it. The
// window list then opens the URL by the id, as a new window, or in a window of that name.
Status WindowPageEvents::OpenInWindow(const UrlHandle& url, int32_t frame_id,
                                      std::u16string_view target, int32_t, int32_t,
                                      ScriptTask* task) {
  BrowserWindowList* windows = BrowserWindowList::Current();
  BrowserWindow* window = Window();
  if (!windows || !window) return STATUS_OK;
  OpenRequest request;
  request.frame_id = frame_id;
  request.user_action = task == nullptr;
  // Declared outside the block because request.target may be a view of its characters, which must
  // last until OpenUrlFromDocument returns.
  UniString name;
  if (!target.empty()) {
    // The name is copied because ResolveTarget may rewrite it, along with the id.
    RETURN_IF_ERROR(name.Set(target.data(), static_cast<int>(target.size())));
    int32_t resolved = frame_id;
    page_->ResolveTarget(&name, &resolved);
    request.frame_id = resolved;
    // How the target came out is read from both values. An empty name with NEW_WINDOW_FRAME_ID
    // asks for a new window; an empty name with another id means that frame takes the URL, and
    // nothing more needs setting.
    if (name.Length() == 0 && resolved == NEW_WINDOW_FRAME_ID) {
      request.new_window = true;
      request.target = u"_blank";
    } else if (name.Length() > 0) {
      // No frame the page may reach has the name: a window of that name
      // takes the URL.
      request.target = std::u16string_view(name.CStr(), name.Length());
      request.names_window = true;
    }
  }
  return windows->OpenUrlFromDocument(url, window, page_, request);
}

// Null without a window, a manager or a current page. MoveFocus, WindowJump and FocusNextFrame
// then fall back on this page.
PageDocument* WindowPageEvents::WindowTopPage() {
  BrowserWindow* window = Window();
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  return manager ? manager->CurrentPage() : nullptr;
}

// The caller's frame_id is written only on success. A name that could not be copied is reported as
// not found.
bool WindowPageEvents::FindFrameByName(PageDocument* page, std::u16string_view name,
                                       int32_t* frame_id) {
  if (!page || name.empty()) return false;
  UniString text;
  if (text.Set(name.data(), static_cast<int>(name.size())).IsError()) return false;
  const int32_t id = page->FindFrameByName(text.CStr());
  // Zero is a valid id; only negative values mean that no frame has the name.
  if (id < 0) return false;
  *frame_id = id;
  return true;
}

bool WindowPageEvents::MayTargetFrame(PageDocument* requester, PageDocument* owner,
                                      int32_t frame_id) {
  if (!requester || !owner) return false;
  PageDocument* shown = PageDocument::FromDocument(owner->FindDocumentByFrameId(frame_id));
  // A frame with nothing in it yet is the window's to fill.
  if (!shown) return true;
  // A page may always send itself or a page around it elsewhere. For a requester in frame B inside
  // frame A, that covers B, A and the top page.
  if (IsAncestorOrSelf(shown, requester)) return true;
  // A frame whose document, or a document it lies in, is the requester's
  // own or of its origin.
  for (int32_t depth = 0; shown && depth < kMaxFrameDepth; ++depth, shown = ParentOf(shown))
    if (shown == requester || SameOriginUrls(requester->GetUrl(), shown->GetUrl())) return true;
  // Reached when neither the frame's page nor a page around it, within the depth limit, is the
  // requester or shares its origin. A neighbouring frame from another origin, under a top page
  // from another origin, ends here.
  return false;
}

// ---- The host.

void WindowPageEvents::AskHost(OpenConfirmation* confirmation) {
  // Each way out must either answer the confirmation or hand it to a reply that will, because a
  // script task may be blocked until the answer comes.
  const int32_t security = confirmation->DocumentSecurity();
  // A page at level 2 whose form goes to an http target is asked about. The same page with another
  // kind of target, or a page at level 0, is not.
  const bool leaves_protection = security >= SECURITY_LOWEST_PROTECTED &&
                                 security <= SECURITY_HIGHEST_PROTECTED &&
                                 confirmation->TargetIsHttp();
  BrowserWindow* window = Window();
  WindowControl* control = window ? window->GetWindowControl() : nullptr;
  // Tested before the control, so a window without one still sends the forms that need no
  // question.
  if (!leaves_protection) {
    confirmation->Answer(1);
    return;
  }
  // Without a host to ask, the form stays.
  UniString host;
  // Without a control the host name is not even read, since the first test decides. An error in
  // reading it refuses the form, because the question could not say where the data goes.
  if (!control || confirmation->GetTargetHost(&host).IsError()) {
    confirmation->Answer(0);
    return;
  }
  // The host name is an argument, never part of the format.
  const uni_char* format = u"The form goes to %1 without encryption. Send it?";
  const uni_char* target = host.CStr() ? host.CStr() : u"";
  uni_char probe[1];
  // The first pass only measures, into a buffer of one unit. The length leaves out the terminator,
  // hence the extra one below: the format has 46 characters besides %1, so a host name of 11 needs
  // 57 and the array gets 58.
  const int needed = SubstitutePercentArgs(probe, 1, format, target, nullptr, nullptr);
  Own<uni_char[]> text = MakeOwnArray<uni_char>(needed + 1);
  auto* reply = new (std::nothrow) ConfirmationReply(confirmation);
  if (!text || !reply) {
    // Only one of the two allocations may have failed. Deleting a null reply does nothing, and
    // deleting a real one gives back the reference it took.
    delete reply;
    confirmation->Answer(0);
    return;
  }
  // The text is freed when this method returns. The reply is held by a plain pointer and lives on
  // until its answer deletes it.
  SubstitutePercentArgs(text.get(), needed + 1, format, target, nullptr, nullptr);
  // The control answers every question it takes, at the latest as it goes.
  control->AskInsecureForm(text.get(), reply);
}

// ---- Input actions.

bool WindowPageEvents::ActivateCurrent(int32_t flags) {
  // The click goes to the innermost active page, while a memory failure is raised on the window of
  // the page this object serves.
  PageDocument* page = ActivePageOf(page_);
  ElementActivation* activation = ActivationOf(page);
  MarkupNode* element = CurrentElementOf(page);
  if (!activation || !element) return false;
  // The return value carries either the outcome of the click or a status value, which is why it is
  // compared with the number behind STATUS_NO_MEMORY.
  const int32_t answer = activation->ClickElement(element, static_cast<uint32_t>(flags));
  if (answer == STATUS_NO_MEMORY.Value()) {
    if (BrowserWindow* window = Window()) window->RaiseErrorStatus(STATUS_NO_MEMORY);
    return false;
  }
  return answer == 3;
}

namespace {

// The element a Tab walk starts from in the page.
MarkupNode* TabStartOf(PageInteractiveHost* host) noexcept {
  // TabIn reads this before and after a step, so the two results can be compared. It is null while
  // the page has neither a focused control nor a highlight.
  InteractiveDocument* document = host->Document();
  return document->keyboardFormElement ? document->keyboardFormElement
                                       : document->navigationElement;
}

// 1 moved, 0 not, -2 out of memory.
int32_t TabIn(PageDocument* page, bool forward, bool* came_round) noexcept {
  *came_round = false;
  PageInteractiveHost* host = InteractiveOf(page);
  // A frameset page is given no stepper and answers 0, which sends MoveFocus on to its frames.
  ElementStepper* stepper = host && !page->HasFrameset() ? host->Stepper() : nullptr;
  if (!stepper) return 0;
  // Must be read before the step, which moves the focus or the highlight.
  MarkupNode* from = TabStartOf(host);
  const int32_t answer = stepper->TabToElement(forward);
  if (stepper->lastStatus == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  // With stops A, B and C in document order, Tab from C lands on A; C does not precede A, so
  // came_round is set. From A to B it stays false, as it does when the walk had no starting
  // element.
  MarkupNode* to = TabStartOf(host);
  // The walk went round the page's end to its start (or back round), or
  // found no other stop than the one it started from.
  if (answer == 1 && from && to) *came_round = forward ? !from->Precedes(to) : !to->Precedes(from);
  return answer;
}

}  // namespace

// Steps inside the active page first and goes to other frames only when that page has no stop left
// or the walk came round. It starts at the window's top page because the frames are gone through
// from there.
bool WindowPageEvents::MoveFocus(bool forward) {
  PageDocument* top = WindowTopPage();
  if (!top) top = page_;
  const bool frames = top->HasFrameset() || top->GetInlineFrameRoot();
  // Getting the top page back means no frame with a page is active. FocusNextFrame takes its
  // direction as backwards, which is why forward is negated in each call here.
  PageDocument* page = ActivePageOf(top);
  // A frameset without an active frame starts in its first (or last).
  if (frames && page == top && top->FocusNextFrame(!forward)) page = ActivePageOf(top);
  bool came_round = false;
  int32_t answer = TabIn(page, forward, &came_round);
  // Past the page's last stop Tab goes on in the next frame's page, round
  // to the first frame after the last; each frame is tried once.
  for (int32_t tried = 0; frames && (answer == 0 || came_round) && tried < kMaxFrameDepth * 4;
       ++tried) {
    // At most 32 * 4 = 128 frames are tried, so a window whose frames hold no stops still comes to
    // an end.
    if (answer == STATUS_NO_MEMORY.Value()) break;
    PageDocument* left = page;
    if (!top->FocusNextFrame(!forward)) {
      // With no frame left in this direction, clearing the active frame lets the second call begin
      // again at the other end. If that fails too, no frame can take the focus.
      top->SetActiveFrameNode(nullptr);
      if (!top->FocusNextFrame(!forward)) break;
    }
    page = ActivePageOf(top);
    // With a single frame the search returns to the page it left. The earlier answer stands, so a
    // step that came round inside that page still counts as a move.
    if (page == left) break;
    if (PageInteractiveHost* host = InteractiveOf(left))
      host->Document()->ClearHighlight(true, false, true);
    // The next page's walk starts at its start.
    if (PageInteractiveHost* host = InteractiveOf(page)) {
      host->Document()->ClearNavigationElement();
      host->Document()->SetFocusedFormElement(nullptr);
    }
    // The walk in the new page has no starting element, so it cannot come round; from here on only
    // an answer of 0 leads to another frame.
    bool again = false;
    answer = TabIn(page, forward, &again);
    came_round = false;
  }
  if (answer == STATUS_NO_MEMORY.Value()) {
    if (BrowserWindow* window = Window()) window->RaiseErrorStatus(STATUS_NO_MEMORY);
    return false;
  }
  return answer == 1;
}

bool WindowPageEvents::WindowJump(int32_t kind, bool next) {
  PageDocument* top = WindowTopPage();
  PageDocument* page = ActivePageOf(top ? top : page_);
  PageInteractiveHost* host = InteractiveOf(page);
  ElementStepper* stepper = host && !page->HasFrameset() ? host->Stepper() : nullptr;
  if (!stepper) return false;
  // The widest range is the default, and the known kinds narrow it. Headings are taken as a run,
  // so the step types from H1 to H6 must stay next to each other and in order.
  int32_t lowest = STEP_TYPE_TEXT;
  int32_t highest = STEP_TYPE_LAST;
  if (kind == JUMP_LINK) {
    lowest = highest = STEP_TYPE_LINK;
  } else if (kind == JUMP_HEADING) {
    lowest = STEP_TYPE_H1;
    highest = STEP_TYPE_H6;
  }
  const int32_t answer = stepper->StepToElement(lowest, highest, next, false);
  Status status = stepper->lastStatus;
  // The link a jump lands on names itself where the status line reads.
  if (answer == 1 && kind == JUMP_LINK && status != STATUS_NO_MEMORY) status = ShowLinkName(page);
  // Another failure to show the link's name is dropped: the jump itself has happened and its
  // answer stands.
  if (status == STATUS_NO_MEMORY) {
    if (BrowserWindow* window = Window()) window->RaiseErrorStatus(STATUS_NO_MEMORY);
    return false;
  }
  return answer == 1;
}

// Without a highlighted link, or with one that has no name to show, the status line keeps its text
// and the result is a success.
Status WindowPageEvents::ShowLinkName(PageDocument* page) {
  BrowserWindowList* windows = BrowserWindowList::Current();
  if (!windows) return STATUS_OK;
  UrlHandle url;
  UniString target;
  RETURN_IF_ERROR(page->GetHighlightedLinkUrl(&url, &target));
  if (url.IsEmpty()) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_CONSOLE, &name));
  if (name.IsEmpty()) return STATUS_OK;
  return windows->SetStatusText(name.CStr(), 0, 0);
}

bool WindowPageEvents::FocusNextFrame(bool backwards) {
  PageDocument* top = WindowTopPage();
  return (top ? top : page_)->FocusNextFrame(backwards);
}

int32_t WindowPageEvents::SelectAll() {
  PageDocument* page = ActivePageOf(page_);
  PageInteractiveHost* host = InteractiveOf(page);
  if (!host) return FIND_NOT_FOUND;
  const int32_t answer = host->Find()->Selection()->SelectAll(true, nullptr);
  // A memory failure is passed on as it is; every other answer is reduced to found or not found.
  if (answer == STATUS_NO_MEMORY.Value()) return answer;
  return answer == FIND_FOUND ? FIND_FOUND : FIND_NOT_FOUND;
}

bool WindowPageEvents::DeselectAllInWindow() {
  PageDocument* pages[WINDOW_FIND_MAX_PAGES];
  const int32_t count = WindowFind::CollectPages(Window(), pages, WINDOW_FIND_MAX_PAGES);
  // Becomes true when either kind of selection was removed from at least one page. The loop does
  // not stop there, since the remaining pages must be cleared too.
  bool any = false;
  for (int32_t i = 0; i < count; ++i) {
    PageInteractiveHost* host = InteractiveOf(pages[i]);
    if (host && host->Find()->Selection()->SelectAll(false, nullptr) == FIND_FOUND) any = true;
    // The pointer's own selection goes too.
    if (pages[i]->HasSelection()) {
      pages[i]->ClearSelection(true, false);
      any = true;
    }
  }
  return any;
}

Status WindowPageEvents::CopySelection() {
  UniString text;
  RETURN_IF_ERROR(page_->GetSelectedText(&text));
  // Tested before the clipboard is created, so copying nothing is an error and leaves the
  // clipboard's present text alone. The selection is this page's own, not that of an active frame.
  if (text.Length() == 0) return STATUS_ERROR;
  Own<PortClipboard> clipboard;
  RETURN_IF_ERROR(PortClipboard::Create(&clipboard));
  return clipboard->SetText(text.CStr());
}

Status WindowPageEvents::FillPasswords() { return STATUS_ERROR; }

Status WindowPageEvents::ShowLinkMenu() {
  PageDocument* page = ActivePageOf(page_);
  PagePointerSide* pointer = page->GetPointerSide();
  BrowserWindowList* windows = BrowserWindowList::Current();
  BrowserWindow* window = Window();
  UrlHandle url;
  UniString target;
  // A failed lookup may have written to the URL, so it is emptied again. Without a pointer side it
  // is still empty from its construction.
  if (pointer && !pointer->HighlightedLink(&url, &target)) url = UrlHandle();
  // Comes before the test for an empty URL, so that a call without a link also replaces the link
  // an earlier menu left in the window list.
  if (windows) windows->SetMenuLink(window, url);
  WindowControl* control = window ? window->GetWindowControl() : nullptr;
  if (url.IsEmpty() || !control) return STATUS_ERROR;
  uint32_t kind = MENU_LINK;
  PageInteractiveHost* host = InteractiveOf(page);
  // Looks from the highlighted element outwards, so the image is found when it is that element or
  // lies around it.
  for (MarkupNode* node = host ? host->Document()->navigationElement : nullptr; node;
       node = node->ParentNode()) {
    if (node->GetNamespaceType() == XML_NS_TYPE_HTML && node->Type() == HTML_ELEMENT_IMG) {
      kind |= MENU_IMAGE;
      break;
    }
  }
  if (url.Type() == URL_TYPE_MAILTO) kind |= MENU_MAILTO;
  UniString name;
  // The form without credentials keeps a user name or password in the URL out of the text handed
  // to the menu.
  RETURN_IF_ERROR(url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name));
  // A view of the characters in name, so it is good only until this method returns.
  const std::u16string_view link(name.CStr() ? name.CStr() : u"", name.Length());
  // The menu stands where the pointer last was over the page.
  const InteractiveDocument* document = host ? host->Document() : nullptr;
  control->OnContextMenu(document ? document->lastPointerX : 0,
                         document ? document->lastPointerY : 0, kind, 0, link,
                         (kind & MENU_IMAGE) ? link : std::u16string_view(), u"");
  return STATUS_OK;
}

// Page scripts see the key first, then the element. Apart from a memory failure the answer is
// KEY_NOT_TAKEN, even when a handler ran.
int32_t WindowPageEvents::SendKey(int32_t event, int32_t key_code, uint32_t modifiers) {
  PageDocument* page = ActivePageOf(page_);
  MarkupNode* element = KeyTargetOf(page);
  MarkupDocument* markup = page->GetMarkupDocument();
  if (!element || !markup) return KEY_NOT_TAKEN;
  if (page->NeedsScriptForEvent(element, nullptr, event)) {
    if (PageScripts* scripts = page->GetPageScripts()) {
      bool ran = false;
      const Status sent = scripts->SendEvent(element, event, nullptr, &ran);
      if (sent == STATUS_NO_MEMORY) return sent.Value();
    }
  }
  // Lives on the stack, and the action points to it, so nothing may keep the action after
  // HandleEvent returns.
  PageElementEvents host(page, element);
  ElementEvent action;
  action.type = event;
  action.host = &host;
  action.state = markup->State();
  action.target = element;
  // Only the low 16 bits are the key: a code of 0x10041 becomes 0x41.
  action.key_or_button = static_cast<uint32_t>(key_code) & 0xFFFF;
  action.modifiers = modifiers;
  (void)element->HandleEvent(action);
  // The elements act on no key of their own: the key is the view's to use.
  return KEY_NOT_TAKEN;
}

// ---- Links.

Status WindowPageEvents::ReparseAsHtml() { return page_->ReparseAsHtml(false); }

Status WindowPageEvents::ActivateElement(MarkupNode* element) {
  // Works on this page itself, not on an active frame, since the element is given. The outcome of
  // the activation is dropped and the result is a success in every case.
  ElementActivation* activation = ActivationOf(page_);
  if (!activation || !element) return STATUS_OK;
  (void)activation->ActivateElement(element, 0, true, false, false, false);
  return STATUS_OK;
}

Status WindowPageEvents::ShowUrlStatus(const UrlHandle& url, MarkupNode* element) {
  BrowserWindow* window = Window();
  // Without an interactive document the window is left alone, so its hovered link, status line and
  // cursor stay as they were.
  return window && page_->HasInteractiveDocument() ? window->SetHoveredLink(url, element)
                                                   : STATUS_OK;
}
