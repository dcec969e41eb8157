// Default actions of elements. One loop carries the event from the element
// up through its non-generated ancestors until one acts, so a deep tree
// costs no stack.
#include "core/base/strings/text_buffer.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

ElementEventHost::~ElementEventHost() = default;

namespace {

constexpr int32_t EVENT_CLICK = 7;
constexpr int32_t EVENT_MOUSEDOWN = 8;
constexpr int32_t EVENT_MOUSEUP = 9;
constexpr int32_t EVENT_MOUSEOVER = 10;
constexpr int32_t EVENT_MOUSEMOVE = 11;
constexpr int32_t EVENT_MOUSEOUT = 12;
constexpr int32_t EVENT_WHEEL_X = 14;
constexpr int32_t EVENT_WHEEL_Y = 15;
constexpr int32_t EVENT_CHANGE = 24;
constexpr int32_t EVENT_SUBMIT = 25;
constexpr int32_t EVENT_RESET = 26;
constexpr int32_t EVENT_DBLCLICK = 29;
// Compared with the low half of key_or_button; with this button a press, release or double click
// that reaches the document does nothing there.
constexpr uint32_t MOUSE_BUTTON_NONE_OF_THE_DOCUMENT = 2;
// The input types whose click submits their form.
constexpr int32_t INPUT_TYPE_SUBMIT = 4;
constexpr int32_t INPUT_TYPE_IMAGE = 7;

enum class Step {
  kBubble,  // the parent's turn
  kStop,    // acted, or nothing more may act
};

bool IsHtml(const MarkupNode* node, int32_t type) noexcept { return node->IsType(type, XML_NS_TYPE_HTML); }

// For mouse events key_or_button packs two numbers: 0x00020000 is button 0 with a click count of
// 2.
uint32_t Button(const ElementEvent& event) noexcept { return event.key_or_button & 0xFFFF; }
uint32_t ClickCount(const ElementEvent& event) noexcept { return event.key_or_button >> 16; }
bool IsWheel(const ElementEvent& event) noexcept {
  return event.type == EVENT_WHEEL_X || event.type == EVENT_WHEEL_Y;
}
// The wheel's amount, negative left or up.
int32_t WheelAmount(const ElementEvent& event) noexcept {
  // The low half is read as a signed 16-bit number, so 0xFFFD is an amount of -3.
  return static_cast<int16_t>(event.key_or_button & 0xFFFF);
}

// The element's end tag came before the target: misnested markup put the
// target outside it.
bool EndsBeforeTarget(const MarkupNode* element, const MarkupNode* target) noexcept {
  // An element without an end tag node counts as still open, so it is taken to hold the target.
  const MarkupNode* end = element->GetEndTagNode(false);
  return end && target && end->Precedes(target);
}

void Record(const ElementEvent& event, Status status) noexcept {
  // Other failures are dropped here: the action simply does not happen, and HandleEvent answers 0
  // either way.
  if (status == STATUS_NO_MEMORY) event.host->RaiseErrorStatus(status);
}

// The element's target name, or the nearest preceding base element's.
const uni_char* LinkTarget(const MarkupNode* element, TextBuffer* buffer) noexcept {
  // The name may lie in the caller's buffer, so callers keep that buffer alive until FollowLink
  // has returned. An empty target attribute counts as none.
  const uni_char* own = element->GetAttributeAsString(HTML_ATTRIBUTE_TARGET, XML_NS_INDEX_HTML, false, false, buffer);
  if (own && *own) return own;
  // Going backwards, the first base that has a target attribute decides, even when its value is
  // empty; a base without one is passed over.
  for (const MarkupNode* walk = element->PrevNonGenerated(); walk; walk = walk->PrevNonGenerated()) {
    if (IsHtml(walk, HTML_ELEMENT_BASE) && walk->HasAttribute(HTML_ATTRIBUTE_TARGET, XML_NS_INDEX_HTML, false))
      return walk->GetAttributeAsString(HTML_ATTRIBUTE_TARGET, XML_NS_INDEX_HTML, false, false, buffer);
  }
  return nullptr;
}

bool IsPointerLink(int32_t type) noexcept { return type == EVENT_CLICK || type == EVENT_MOUSEOVER; }

// Serves both following and pointing: the type passed on tells the host whether the link was
// clicked or the pointer is merely over it.
void FollowLink(const ElementEvent& event, const UrlHandle& url, const uni_char* target, int32_t type,
                MarkupNode* element) noexcept {
  Record(event, event.host->FollowLink(url, target, type, (event.modifiers & 2) != 0,
                                       (event.modifiers & 1) != 0, event.thread, element));
}

Step ActOnAnchorOrArea(MarkupNode* element, const ElementEvent& event) noexcept {
  if (!IsPointerLink(event.type)) return Step::kBubble;
  // HandleEvent's climb from child to parent already skips ancestors that closed too early. This
  // catches an anchor at which the walk starts, or which it reaches through a generated child, and
  // it ends the event for the outer elements too.
  if (IsHtml(element, HTML_ELEMENT_A) && EndsBeforeTarget(element, event.target)) return Step::kStop;
  // A click that may not navigate is used up here, while a pointer over the link still shows its
  // address.
  if (event.type == EVENT_CLICK && !event.host->MayNavigate()) return Step::kStop;
  const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false, event.state);
  // An anchor without a usable href is no link, so an outer element or the document gets its turn
  // with the event.
  if (!url || url->IsEmpty()) return Step::kBubble;
  TextBuffer target;
  FollowLink(event, *url, LinkTarget(element, &target), event.type, element);
  return Step::kStop;
}

Status AppendSigned(TextBuffer* buffer, int32_t value) noexcept {
  // Widened before negating because -(-2147483648) does not fit in 32 signed bits; as 2147483648
  // it fits the unsigned argument.
  const int64_t wide = value;
  if (wide < 0) RETURN_IF_ERROR(buffer->AppendChar(u'-'));
  return buffer->AppendUnsigned(static_cast<uint32_t>(wide < 0 ? -wide : wide));
}

// A server-side map: the anchor's href with the point in the image.
Step ActOnServerMap(MarkupNode* image, const ElementEvent& event) noexcept {
  // Moves count here, unlike for a plain anchor, because the address contains the point and
  // changes as the pointer moves within the image.
  if (!IsPointerLink(event.type) && event.type != EVENT_MOUSEMOVE) return Step::kBubble;
  MarkupNode* anchor = image->FindAnchorAncestor();
  if (!anchor) return Step::kBubble;
  if (event.type == EVENT_CLICK && !event.host->MayNavigate()) return Step::kStop;
  TextBuffer href;
  const uni_char* text = anchor->GetAnchorHref(event.wml, false, &href);
  TextBuffer query;
  // An href of "/map" with the point 12, -3 becomes "/map?12,-3". Each step runs only while the
  // status is still good, so the first failure is the one recorded below.
  Status status = query.Append(text ? text : u"");
  if (status == STATUS_OK) status = query.AppendChar(u'?');
  if (status == STATUS_OK) status = AppendSigned(&query, event.map_x);
  if (status == STATUS_OK) status = query.AppendChar(u',');
  if (status == STATUS_OK) status = AppendSigned(&query, event.map_y);
  UrlHandle url;
  if (status == STATUS_OK) status = image->ResolveUrl(&url, query.CStr(), event.state, HTML_ATTRIBUTE_HREF);
  if (status != STATUS_OK) {
    Record(event, status);
  } else {
    TextBuffer target;
    // The host is told of a mouseover, the type it gets for pointing at other links as well.
    const int32_t type = event.type == EVENT_MOUSEMOVE ? EVENT_MOUSEOVER : event.type;
    FollowLink(event, url, LinkTarget(anchor, &target), type, image);
  }
  // A click stops here even when building the address failed; otherwise the enclosing anchor would
  // follow its href without the point.
  return event.type == EVENT_CLICK ? Step::kStop : Step::kBubble;
}

bool IsDisabled(const MarkupNode* element) noexcept;

// A click on a submit or image input, or on a submit button, submits the
// control's own form with the control as the submitter.
Step ActOnFormControl(MarkupNode* control, const ElementEvent& event) noexcept {
  // A disabled control does not swallow the click: the event climbs on, as it does for other input
  // types and for a control without a form.
  if (event.type != EVENT_CLICK || IsDisabled(control)) return Step::kBubble;
  const int32_t type = control->GetInputType();
  if (type != INPUT_TYPE_SUBMIT && type != INPUT_TYPE_IMAGE) return Step::kBubble;
  MarkupNode* form = event.host->OwnerForm(control);
  if (!form) return Step::kBubble;
  // The thread goes along only for an event raised by a script; for the user's own click the host
  // gets null.
  Record(event, event.host->SubmitForm(form, control, event.map_x, event.map_y,
                                       event.from_script ? event.thread : nullptr,
                                       event.from_script, event.modifiers));
  return Step::kStop;
}

// Handles the submit and reset events themselves. The submitter is the event's related element
// here, whereas a clicked control passes itself.
Step ActOnForm(MarkupNode* form, const ElementEvent& event) noexcept {
  if (event.type == EVENT_RESET) {
    Record(event, event.host->ResetForm(form));
    return Step::kStop;
  }
  if (event.type == EVENT_SUBMIT) {
    Record(event, event.host->SubmitForm(form, event.related, event.map_x, event.map_y,
                                         event.from_script ? event.thread : nullptr, event.from_script,
                                         event.modifiers));
    return Step::kStop;
  }
  return Step::kBubble;
}

// A deck's pick: a select's change or an option's click runs the chosen
// option's task, and the event goes on up.
Step ActOnWmlPick(MarkupNode* element, const ElementEvent& event) noexcept {
  if (!event.wml || !event.wml->HasWmlContext()) return Step::kBubble;
  const bool select = IsHtml(element, HTML_ELEMENT_SELECT);
  // The two elements wait for different events, a select for change and an option for click, so
  // one pick inside a select is not taken for the other's.
  if (event.type != (select ? EVENT_CHANGE : EVENT_CLICK)) return Step::kBubble;
  // Exactly one of the first two arguments is non-null and tells which kind of element was picked.
  const int32_t result = MarkupNode::RunWmlSelectTask(select ? element : nullptr, select ? nullptr : element, event.wml);
  if (result == STATUS_NO_MEMORY.Value()) Record(event, STATUS_NO_MEMORY);
  return Step::kBubble;
}

// A deck's anchor or do runs its task: a click readies and follows it,
// a pointer over it shows where it goes.
Step ActOnWmlTask(MarkupNode* element, const ElementEvent& event) noexcept {
  // The caller has checked that the window has a WML context, so wml is used without a test here.
  const bool click = event.type == EVENT_CLICK;
  if (!click && event.type != EVENT_MOUSEOVER && event.type != EVENT_MOUSEMOVE) return Step::kBubble;
  WmlWindow* wml = event.wml;
  if (click) {
    // Preparing comes before resolving, and for a click alone: pointing at the element must show
    // its address without readying the task.
    const Status prepared = wml->PrepareTask(element);
    if (prepared != STATUS_OK) {
      Record(event, prepared);
      return Step::kStop;
    }
  }
  UrlHandle url;
  uint32_t flags = 0;
  const Status resolved = wml->ResolveElementTask(element, &url, &flags);
  if (resolved != STATUS_OK) {
    Record(event, resolved);
    return Step::kStop;
  }
  // A task that leads nowhere lets the event climb on, though a click has already prepared it.
  if (url.IsEmpty()) return Step::kBubble;
  if (!click) {
    FollowLink(event, url, nullptr, EVENT_MOUSEOVER, element);
    return Step::kStop;
  }
  // Flag 0x4 asks the host to confirm first; a refusal drops this task but lets the click climb
  // on.
  if ((flags & 0x4) && !event.host->ConfirmWmlTask(element)) return Step::kBubble;
  // Flag 0x10 is tested before 0x8 and passes all the flags on: 0x18 is posted as 0x18, while 0x8
  // together with 0x4 is posted as 0x8 alone. With neither flag the click follows the URL as a
  // link.
  if (flags & 0x10)
    Record(event, wml->PostTask(flags, url));
  else if (flags & 0x8)
    Record(event, wml->PostTask(0x8, url));
  else
    FollowLink(event, url, nullptr, EVENT_CLICK, element);
  return Step::kStop;
}

Step ActOnHtml(MarkupNode* element, const ElementEvent& event) noexcept {
  switch (element->Type()) {
    case HTML_ELEMENT_SELECT:
    case HTML_ELEMENT_OPTION:
      return ActOnWmlPick(element, event);
    case HTML_ELEMENT_A:
    case HTML_ELEMENT_AREA:
      return ActOnAnchorOrArea(element, event);
    case HTML_ELEMENT_IMG:
      if (element->HasAttribute(HTML_ATTRIBUTE_ISMAP, XML_NS_INDEX_HTML, false))
        return ActOnServerMap(element, event);
      return Step::kBubble;
    case HTML_ELEMENT_FORM:
    case HTML_ELEMENT_ISINDEX:
      return ActOnForm(element, event);
    case HTML_ELEMENT_INPUT:
    case HTML_ELEMENT_BUTTON:
      return ActOnFormControl(element, event);
    case HTML_ELEMENT_OBJECT:
    case HTML_ELEMENT_EMBED:
      // The content acts on its own and the event goes on up.
      Record(event, event.host->SendToPluginContent(element, event.type, event.x, event.y,
                                                    event.key_or_button, event.modifiers));
      return Step::kBubble;
    default:
      return Step::kBubble;
  }
}

// The wheel is offered before the namespace is looked at, so an element of any namespace can take
// it.
Step ActOn(MarkupNode* element, const ElementEvent& event) noexcept {
  // The first widget up the tree that scrolls, or could, takes the wheel.
  if (IsWheel(event)) {
    return event.host->ScrollElementWidget(element, event.type == EVENT_WHEEL_X, WheelAmount(event))
               ? Step::kStop
               : Step::kBubble;
  }
  switch (element->GetNamespaceType()) {
    case XML_NS_TYPE_HTML:
      return ActOnHtml(element, event);
    // Without a WML context the whole walk ends at the first WML element, so neither its ancestors
    // nor the document act on the event.
    case XML_NS_TYPE_WML:
      // WML elements act only through the window's WML context.
      if (!event.wml || !event.wml->HasWmlContext()) return Step::kStop;
      if (element->Type() == WML_ELEMENT_ANCHOR || element->Type() == WML_ELEMENT_DO)
        return ActOnWmlTask(element, event);
      return Step::kBubble;
    default:
      return Step::kBubble;
  }
}

// A prevented event ends at the target; a prevented press is forgotten
// first.
bool EndsAtTarget(const ElementEvent& event) noexcept {
  if (!event.prevented) return false;
  // A prevented press still climbs, so plug-in content on its path receives it; PressOnDocument
  // tests the prevented mark again and starts no selection.
  if (event.type == EVENT_MOUSEDOWN) {
    event.host->DropPendingPress();
    return false;
  }
  return true;
}

bool IsDisabled(const MarkupNode* element) noexcept {
  return element->IsDisabled(element->GetMarkupDocument());
}

void PressOnDocument(const ElementEvent& event) noexcept {
  ElementEventHost* host = event.host;
  // A press is ignored while an earlier one is still remembered, which is why ReleaseOnDocument
  // must clear it.
  if (Button(event) != 0 || event.prevented || host->PressedElement() || host->HasPointerCapture() ||
      (event.target && IsHtml(event.target, HTML_ELEMENT_OPTION)))
    return;
  // With modifier bit 2 a first click extends the selection. Without it a count of 2 selects a
  // word, and any other count starts a new selection.
  if (event.modifiers & 2) {
    if (ClickCount(event) <= 1 && host->AllowsSelection()) Record(event, host->ExtendSelectionTo(event.x, event.y));
  } else if (ClickCount(event) == 2) {
    Record(event, host->SelectWordAtPress(event.x, event.y));
  } else {
    Record(event, host->StartSelectionAt(event.x, event.y));
  }
  // Remembered whichever branch ran, since the release compares its own target with this element
  // to decide whether a click took place.
  host->SetPressedElement(event.target);
}

void ReleaseOnDocument(const ElementEvent& event) noexcept {
  ElementEventHost* host = event.host;
  MarkupNode* pressed = host->PressedElement();
  // Cleared before any of the returns below; a press left behind would make PressOnDocument refuse
  // the next one.
  host->SetPressedElement(nullptr);
  // Pressing on one element and releasing on another makes no click.
  if (!pressed || pressed != event.target || IsDisabled(pressed) || Button(event) != 0) return;
  // A press that left a selection was a drag rather than a click, unless modifier bit 1 or 2 is
  // held or the host allows such clicks.
  if (host->PressLeftSelection() && (event.modifiers & 3) == 0 && !host->AllowsClickOverSelection()) return;
  Record(event, host->HandleMouseEvent(EVENT_CLICK, pressed, event.x, event.y, event.key_or_button, event.modifiers));
  // The second click of a pair sends click and then dblclick; a count of 3 sends click alone.
  if (ClickCount(event) == 2)
    Record(event, host->HandleMouseEvent(EVENT_DBLCLICK, pressed, event.x, event.y, event.key_or_button,
                                         event.modifiers));
}

void ActOnDocument(const ElementEvent& event) noexcept {
  if (IsWheel(event)) {
    const int32_t amount = WheelAmount(event);
    if (amount == 0) return;
    const bool horizontal = event.type == EVENT_WHEEL_X;
    // The direction picks the action and the size goes along without its sign: a vertical amount
    // of -3 invokes action 57 with 3.
    const int32_t action = horizontal ? (amount < 0 ? 55 : 56) : (amount < 0 ? 57 : 58);
    (void)event.host->InvokeScrollAction(action, amount < 0 ? -amount : amount);
    return;
  }
  // Must follow the wheel branch, because a wheel event keeps its amount in the same bits and an
  // amount of 2 would pass for this button.
  if (Button(event) == MOUSE_BUTTON_NONE_OF_THE_DOCUMENT) return;
  switch (event.type) {
    case EVENT_MOUSEDOWN:
      PressOnDocument(event);
      break;
    case EVENT_MOUSEUP:
      ReleaseOnDocument(event);
      break;
    case EVENT_DBLCLICK:
      event.host->SetPressedElement(event.target);
      break;
    default:
      break;
  }
}

bool RunsQueuedActions(const ElementEvent& event) noexcept {
  // Covers types 8 to 12, mousedown to mouseout, and the two wheel types; click (7) and dblclick
  // (29) are left out.
  return !event.from_script && ((event.type >= EVENT_MOUSEDOWN && event.type <= EVENT_MOUSEOUT) ||
                                event.type == EVENT_WHEEL_X || event.type == EVENT_WHEEL_Y);
}

}  // namespace

int32_t MarkupNode::HandleEvent(const ElementEvent& event) noexcept {
  if (!event.state || !event.host) return 0;
  if (EndsAtTarget(event)) return 0;
  bool image_used = false;
  MarkupNode* element = this;
  while (element) {
    // A generated element acts through its owner.
    if (element->GeneratedKind() != 0) {
      // Takes the direct parent, generated or not, so nested generated elements are passed one by
      // one until a real one is found.
      element = element->ParentNode();
      continue;
    }
    if (ActOn(element, event) == Step::kStop) break;
    MarkupNode* next = nullptr;
    // From a map the walk jumps to the image that uses it, then climbs from there: area, map,
    // image, the image's parents. The jump is made once, as an image lying inside its own map
    // would otherwise loop for ever.
    if (!image_used && event.image && IsHtml(element, HTML_ELEMENT_MAP)) {
      next = event.image;
      image_used = true;
    } else {
      next = element->ParentNonGenerated();
      while (next && EndsBeforeTarget(next, event.target)) next = next->ParentNonGenerated();
    }
    // Reached when the last element let the event pass; an element that stops it keeps the
    // document from acting.
    if (!next) ActOnDocument(event);
    element = next;
  }
  // Runs after the walk whether or not an element stopped it, but not for a prevented event that
  // returned early above.
  if (this == event.target && RunsQueuedActions(event)) event.host->RunQueuedActions();
  return 0;
}
