// Input on a page: the keypad's and menus' actions, key events sent into
// the document, links followed from an element's default action, scrolling
// to a point, and the page's console messages.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/status/raise.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association.h"
#include "core/forms/submit/submit_request.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/events/page_submit_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/pref_group.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t EVENT_KEYPRESS = 16;
constexpr int32_t EVENT_KEYDOWN = 17;
constexpr int32_t EVENT_KEYUP = 18;
// Only this key is taken with modifier flags 4 alone.
constexpr uint32_t MODIFIERS_ALONE = 4;
constexpr int32_t KEY_TAKEN_WITH_MODIFIERS = 57386;
constexpr int32_t KEY_SOURCE_DOCUMENT = 2;
// HandleAction and its helpers answer with these two values or with STATUS_NO_MEMORY's value.
constexpr int32_t HANDLED = 3;
constexpr int32_t NOT_HANDLED = 2;
constexpr int32_t JUMP_LINK = 0;
constexpr int32_t JUMP_HEADING = 1;
constexpr int32_t JUMP_ELEMENT = 2;
// Paged media: print, projection and tv.
constexpr int32_t PAGED_MEDIA_MASK = 0x25;
constexpr int32_t SCROLL_PAGED = 1;
// The right edge of the view that counts as outside it.
constexpr int32_t HORIZONTAL_MARGIN = 50;

int32_t Handled(bool acted) { return acted ? HANDLED : NOT_HANDLED; }

// Out of memory keeps its own value, so that HandlePageAction can turn it back into a status. Any
// other error just counts as not handled.
int32_t FromStatus(Status status) {
  if (status == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
  return status.IsError() ? NOT_HANDLED : HANDLED;
}

}  // namespace

// An answer of zero or more from SendKey counts as handled, whatever its exact value; a negative
// one other than out of memory does not.
int32_t PageDocument::SendKeyToDocument(int32_t key_code, uint32_t modifiers, int32_t event) {
  if (!event_services_) return NOT_HANDLED;
  int32_t answer = event_services_->SendKey(event, key_code, modifiers);
  if (answer == STATUS_NO_MEMORY.Value()) return answer;
  return answer >= 0 ? HANDLED : NOT_HANDLED;
}

// The event services take the actions when the page has them. Without them HandleActionOnPage
// offers the few that step through the elements.
int32_t PageDocument::HandleAction(const PageInputAction& action) {
  PageEventServices* s = event_services_;
  if (!s) return HandleActionOnPage(action);
  switch (action.id) {
    case ACTION_ACTIVATE_ELEMENT:
      return Handled(s->ActivateCurrent(action.flags));
    case ACTION_FOCUS_NEXT_WIDGET:
    case ACTION_FOCUS_PREVIOUS_WIDGET:
      return Handled(s->MoveFocus(action.id == ACTION_FOCUS_NEXT_WIDGET));
    case ACTION_NEXT_URL:
    case ACTION_PREVIOUS_URL:
      return Handled(s->WindowJump(JUMP_LINK, action.id == ACTION_NEXT_URL));
    case ACTION_NEXT_HEADING:
    case ACTION_PREVIOUS_HEADING:
      return Handled(s->WindowJump(JUMP_HEADING, action.id == ACTION_NEXT_HEADING));
    case ACTION_NEXT_ELEMENT:
    case ACTION_PREVIOUS_ELEMENT:
      return Handled(s->WindowJump(JUMP_ELEMENT, action.id == ACTION_NEXT_ELEMENT));
    case ACTION_FOCUS_NEXT_FRAME:
    case ACTION_FOCUS_PREVIOUS_FRAME:
      return Handled(s->FocusNextFrame(action.id == ACTION_FOCUS_PREVIOUS_FRAME));
    case ACTION_LINK_POPUP_MENU:
      return FromStatus(s->ShowLinkMenu());
    case ACTION_SELECT_ALL:
      return s->SelectAll();
    case ACTION_DESELECT_ALL:
      return Handled(s->DeselectAllInWindow());
    case ACTION_COPY:
      return FromStatus(s->CopySelection());
    case ACTION_FILL_PASSWORDS:
      return FromStatus(s->FillPasswords());
    case ACTION_KEY_EVENT: {
      if (action.key_source != KEY_SOURCE_DOCUMENT) return NOT_HANDLED;
      // With modifiers 4, key 57386 passes this test and any other key stops here; with modifiers
      // 5 every key passes.
      if (action.modifiers == MODIFIERS_ALONE && action.key_code != KEY_TAKEN_WITH_MODIFIERS)
        return NOT_HANDLED;
      int32_t event;
      switch (action.key_kind) {
        case KEY_DOWN:
          event = EVENT_KEYDOWN;
          break;
        case KEY_UP:
          event = EVENT_KEYUP;
          break;
        case KEY_PRESS:
          event = EVENT_KEYPRESS;
          break;
        default:
          return NOT_HANDLED;
      }
      return SendKeyToDocument(action.key_code, action.modifiers, event);
    }
    default:
      return NOT_HANDLED;
  }
}

// Flattens the command into a PageInputAction and maps the answer back: 3 sets handled, out of
// memory becomes the returned status, and anything else is STATUS_OK with handled left false. A
// null action is no error.
Status PageDocument::HandlePageAction(InputCommand* action, bool* handled) {
  *handled = false;
  if (!action) return STATUS_OK;
  PageInputAction page_action;
  page_action.id = action->ActionId();
  page_action.flags = action->Data();
  page_action.modifiers = static_cast<uint32_t>(action->Modifiers());
  // A key's notice carries the key action: its kind, source and key.
  if (const InputCommand* key = action->CarriedAction();
      key && page_action.id == ACTION_KEY_EVENT) {
    page_action.key_kind = key->ActionId();
    page_action.key_source = key->SourceKind();
    page_action.key_code = key->Data();
  }
  const int32_t answer = HandleAction(page_action);
  if (answer == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  *handled = answer == HANDLED;
  return STATUS_OK;
}

// Stepping works on the page's own interactive document, so a frameset page or one without such a
// document handles nothing here.
int32_t PageDocument::HandleActionOnPage(const PageInputAction& action) {
  ElementStepper* stepper = interactive_ && !frameset_root_ ? interactive_->Stepper() : nullptr;
  if (!stepper) return NOT_HANDLED;
  // The two types bound a range: links pass one type twice, headings run from H1 to H6.
  auto step = [&](int32_t lowest, int32_t highest, bool forward) {
    const int32_t answer = stepper->StepToElement(lowest, highest, forward, false);
    // lastStatus is checked before the answer is used, since a step that ran out of memory must
    // not pass for one that found no element.
    if (stepper->lastStatus == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
    return Handled(answer == 1);
  };
  switch (action.id) {
    case ACTION_FOCUS_NEXT_WIDGET:
    case ACTION_FOCUS_PREVIOUS_WIDGET: {
      const int32_t answer = stepper->TabToElement(action.id == ACTION_FOCUS_NEXT_WIDGET);
      if (stepper->lastStatus == STATUS_NO_MEMORY) return STATUS_NO_MEMORY.Value();
      return Handled(answer == 1);
    }
    case ACTION_NEXT_URL:
    case ACTION_PREVIOUS_URL:
      return step(STEP_TYPE_LINK, STEP_TYPE_LINK, action.id == ACTION_NEXT_URL);
    case ACTION_NEXT_HEADING:
    case ACTION_PREVIOUS_HEADING:
      return step(STEP_TYPE_H1, STEP_TYPE_H6, action.id == ACTION_NEXT_HEADING);
    case ACTION_NEXT_ELEMENT:
    case ACTION_PREVIOUS_ELEMENT:
      return step(STEP_TYPE_TEXT, STEP_TYPE_LAST, action.id == ACTION_NEXT_ELEMENT);
    default:
      return NOT_HANDLED;
  }
}

// A click may first reparse the page or activate the element, a pointer move just updates the
// shown link, and a submit goes straight to the checks below. Click and submit then share one
// path: confirmation if the URL's attribute demands it, otherwise the event services, otherwise
// the window list.
Status PageDocument::FollowLink(const UrlHandle& url, std::u16string_view target, int32_t event,
                                int32_t first_word, int32_t second_word, ScriptTask* task,
                                MarkupNode* element) {
  if (event == PAGE_EVENT_CLICK) {
    ByteString name;
    RETURN_IF_ERROR(url.CopyStringAttribute(URL_STR_NAME, &name));
    // This name is a command, not an address to load: the click asks for a reparse as HTML and
    // opens nothing, even on a page without event services.
    if (std::string_view(name.CStr()) == "nimbo:forcehtml")
      return event_services_ ? event_services_->ReparseAsHtml() : STATUS_OK;
    if (element && event_services_) RETURN_IF_ERROR(event_services_->ActivateElement(element));
  } else if (event == PAGE_EVENT_MOUSEOVER) {
    // The window keeps the link under the pointer and shows it; the
    // "Display Link Title" setting decides only whether its title shows.
    if (event_services_) return event_services_->ShowUrlStatus(url, element);
    BrowserWindow* window = GetWindow();
    return window && HasInteractiveDocument() ? window->SetHoveredLink(url, element) : STATUS_OK;
  }
  if (event != PAGE_EVENT_CLICK && event != PAGE_EVENT_SUBMIT) return STATUS_OK;
  // Told before any confirmation, so a link the host later refuses has been reported too.
  if (event_services_) event_services_->LinkFollowed();
  if (url.GetIntAttribute(URL_INT_NEVER_SHARE) != 0) {
    Status asked =
        AskConfirmation(url, target, first_word, second_word, task, event == PAGE_EVENT_SUBMIT);
    // The value 3 equals CONFIRMATION_DONE and is no failure, so the caller gets STATUS_OK
    // instead.
    return asked == Status(3) ? STATUS_OK : asked;
  }
  if (event_services_) {
    const Status opened =
        event_services_->OpenInWindow(url, frame_id_, target, first_word, second_word, task);
    // Typed values stop being pending once the submission has opened; after a failed opening they
    // are kept.
    if (!opened.IsError() && event == PAGE_EVENT_SUBMIT && form_document_)
      form_document_->ClearPendingForm();
    return opened;
  }
  // Without services the window list opens it from this page, for this
  // window and frame, as the user asked.
  BrowserWindowList* windows = BrowserWindowList::Current();
  BrowserWindow* window = GetWindow();
  if (!windows || !window) return STATUS_OK;
  OpenRequest request;
  request.frame_id = frame_id_;
  request.target = target;
  request.user_action = true;
  return windows->OpenUrlFromDocument(url, window, this, request);
}

Status PageDocument::SubmitFormFromElement(MarkupNode* form, MarkupNode* submitter, int32_t x,
                                           int32_t y, bool from_script, uint32_t modifiers,
                                           bool zero_missing_x) {
  if (!form) return STATUS_OK;
  // Here -1 stands for a missing coordinate. With no submitter and the flag set, (-1, -1) goes on
  // as (0, -1); y stays as given.
  if (!submitter && zero_missing_x && x == -1) x = 0;
  PageSubmitDocument document(this);
  // The modifiers are masked before they are narrowed to eight bits, so no bit outside the load
  // flags reaches the request.
  SubmitRequest request(&document, form, submitter, x, y, nullptr, from_script,
                        static_cast<uint8_t>(modifiers & SUBMIT_LOAD_FLAGS_MASK));
  return request.Start();
}

// Walks the tree from the root and submits the first form or isindex whose number matches, with no
// submitter and both coordinates left at -1. No match submits nothing and is no error.
Status PageDocument::SubmitFormByNumber(int32_t number) {
  for (TreeNode* node = GetRootElement(); node; node = node->Next()) {
    auto* element = static_cast<MarkupNode*>(node);
    if (element->GetNamespaceType() != XML_NS_TYPE_HTML ||
        (element->Type() != HTML_ELEMENT_FORM && element->Type() != HTML_ELEMENT_ISINDEX))
      continue;
    if (GetFormNumber(element) == number)
      return SubmitFormFromElement(element, nullptr, -1, -1, false, 0, false);
  }
  return STATUS_OK;
}

// A document taller than the view is scrolled to y even if y is already visible, while the
// horizontal position changes just when x is out of view. The sums are done in 64 bits, so adding
// the view width to a large scroll position does not overflow.
void PageDocument::ScrollToPoint(int32_t x, int32_t y) {
  const int64_t view_width = GetViewWidth();
  const int64_t view_height = GetViewHeight();
  const int64_t document_height = GetDocumentHeight();
  const int64_t document_width = GetDocumentWidth();
  if (document_height > view_height) {
    // With a document 2000 high and a view of 600, y 1900 scrolls to 1400 and y -20 to 0. The test
    // above keeps the upper bound over zero, as clamp needs bounds in order.
    int64_t to = std::clamp<int64_t>(y, 0, document_height - view_height);
    bool paged = (GetMediaType() & PAGED_MEDIA_MASK) != 0;
    SetScrollY(static_cast<int32_t>(to), false, paged ? SCROLL_PAGED : 0);
  }
  const int64_t left = ScrollX();
  // With left at 100 and a view 800 wide, x from 100 to 850 is inside and 851 is not.
  const bool inside = x >= left && x <= left + view_width - HORIZONTAL_MARGIN;
  if (!inside && document_width > view_width) {
    int64_t to = std::clamp<int64_t>(x, 0, document_width - view_width);
    SetScrollX(static_cast<int32_t>(to), false, 0);
  }
}

// Without a console the text is dropped and the call still succeeds. The message is logged as an
// HTML error, with more joined to text without a separator.
Status PageDocument::LogConsoleMessage(std::u16string_view text, std::u16string_view more) {
  MessageConsole* console = GetCoreConsole();
  if (!console) return STATUS_OK;
  ConsoleEntry entry;
  entry.source = CONSOLE_SOURCE_HTML;
  entry.severity = CONSOLE_SEVERITY_ERROR;
  NavigationManager* manager = GetNavigationManager();
  if (manager && manager->GetWindow()) entry.window_id = manager->GetWindow()->GetId();
  RETURN_IF_ERROR(GetUrl().BuildConsoleName(false, &entry.url));
  RETURN_IF_ERROR(entry.message.Set(text.data(), static_cast<int>(text.size())));
  RETURN_IF_ERROR(entry.message.Append(more.data(), static_cast<int>(more.size())));
  // AddMessage's own result is dropped; the caller gets the status Run returns for the call.
  return RecoveryFrame::Run([&] { (void)console->AddMessage(entry); });
}
