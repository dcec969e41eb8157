/*
 * Turns raw pointer actions into mouse events and keeps the elements under the pointer, pressed,
 * focused and highlighted, restyling them as they change. An action enters at PointerAction, waits
 * in pointerQueue while earlier events are in flight, then goes through Dispatch, which hit-tests
 * it and lets DispatchMove derive move, out and over events. Sent events other than clicks are
 * counted until OnPointerEventDone reports them finished and replays the queue. Elements stored
 * through the setters are marked, so that their removal reaches ForgetElement, which must drop the
 * pointers to them.
 */
#include "core/pages/interactive/interactive_document.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/form_input_type.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/page_selection.h"
#include "core/pages/spatial/spatial_navigator.h"
#include "core/xml/xml_ns_registry.h"

InteractivePageHost::~InteractivePageHost() = default;

namespace {

MarkupNode* NonGenerated(MarkupNode* node) {
  while (node && node->GeneratedKind() != MarkupNode::GENERATED_NONE) node = node->ParentNode();
  return node;
}

bool IsHoverStyled(const MarkupNode* node) {
  return node->HasState(MarkupNode::STATE_DYNAMIC_PSEUDO_DEPENDENT);
}

MarkupNode* LowestHoverContainer(MarkupNode* node) {
  for (; node; node = node->ParentNode()) {
    if (IsHoverStyled(node)) return node;
  }
  return nullptr;
}

// The outermost hover-styled ancestor-or-self of the node below the stop
// (the whole chain without one).
MarkupNode* HighestHoverContainerBelow(MarkupNode* node, const MarkupNode* stop) {
  MarkupNode* highest = nullptr;
  for (; node && node != stop; node = node->ParentNode()) {
    if (IsHoverStyled(node)) highest = node;
  }
  return highest;
}

// The element the events of a node go to: text is its element's.
MarkupNode* EventElementOf(MarkupNode* node) {
  while (node && !node->IsElement()) node = node->ParentNode();
  return node;
}

MarkupNode* DocumentElementOf(MarkupNode* root) {
  for (MarkupNode* child = root ? root->FirstChildNode() : nullptr; child;
       child = child->NextSiblingNode()) {
    if (child->IsElement()) return child;
  }
  return nullptr;
}

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         node->Type() == type;
}

bool IsFormControl(const MarkupNode* node) {
  return IsHtml(node, HTML_ELEMENT_INPUT) || IsHtml(node, HTML_ELEMENT_SELECT) ||
         IsHtml(node, HTML_ELEMENT_KEYGEN) || IsHtml(node, HTML_ELEMENT_TEXTAREA);
}

bool IsButtonInput(const MarkupNode* node) {
  if (!IsHtml(node, HTML_ELEMENT_INPUT)) return false;
  const int32_t type = node->GetInputType();
  return type == FORM_INPUT_SUBMIT || type == FORM_INPUT_RESET || type == FORM_INPUT_PUSHBUTTON;
}

}  // namespace

// Queued actions belong to the list once appended, so the ones never replayed are freed here.
InteractiveDocument::~InteractiveDocument() { pointerQueue.DeleteAll(); }

// An action also waits when nothing is in flight but older ones are still queued, or it would
// overtake them. A queued action answers handled at once, whatever its replay returns later.
int32_t InteractiveDocument::PointerAction(int32_t code, int32_t x, int32_t y, uint32_t button_word,
                                           uint32_t modifiers, bool outside_view) noexcept {
  if (eventsInFlight != 0 || (!pointerQueue.IsEmpty() && !drainingQueue)) {
    // A lost action is dropped: the pointer's next one brings the page up
    // to date again.
    (void)Queue(code, x, y, button_word, modifiers, outside_view);
    return POINTER_ACTION_HANDLED;
  }
  return Dispatch(code, x, y, button_word, modifiers, outside_view);
}

Status InteractiveDocument::Queue(int32_t code, int32_t x, int32_t y, uint32_t button_word,
                                  uint32_t modifiers, bool outside_view) noexcept {
  auto* last = static_cast<QueuedPointerAction*>(pointerQueue.Last());
  // Moves merge only with the last entry, so none slips across a press. After move, press, move to
  // 5,5, a further move to 9,9 just changes the third entry.
  if (code == PAGE_EVENT_MOUSEMOVE && last && last->code == PAGE_EVENT_MOUSEMOVE) {
    last->x = x;
    last->y = y;
    last->buttonWord = button_word;
    last->modifiers = modifiers;
    last->outsideView = outside_view;
    return STATUS_OK;
  }
  if (pointerQueue.Count() >= POINTER_QUEUE_CAP) {
    // Room comes from the oldest move; presses and releases stay.
    ListItem* move = pointerQueue.First();
    while (move && static_cast<QueuedPointerAction*>(move)->code != PAGE_EVENT_MOUSEMOVE)
      move = move->Next();
    // A new move never pushes out an older one, and a full queue without moves takes nothing more.
    // Both cases still answer STATUS_OK.
    if (!move || code == PAGE_EVENT_MOUSEMOVE) return STATUS_OK;
    delete move->Unlink();
  }
  Own<QueuedPointerAction> action = MakeOwn<QueuedPointerAction>();
  if (!action) return STATUS_NO_MEMORY;
  action->code = code;
  action->x = x;
  action->y = y;
  action->buttonWord = button_word;
  action->modifiers = modifiers;
  action->outsideView = outside_view;
  action.release()->AppendTo(&pointerQueue);
  return STATUS_OK;
}

int32_t InteractiveDocument::Dispatch(int32_t code, int32_t x, int32_t y, uint32_t button_word,
                                      uint32_t modifiers, bool outside_view) noexcept {
  const bool moved = x != lastPointerX || y != lastPointerY;
  // A press or click at a new place is preceded by a move there, so the pointer element is current
  // when the event is sent. With the last position 10,10, a press at 30,10 dispatches a move to
  // 30,10 first.
  if (code != PAGE_EVENT_MOUSEMOVE &&
      (moved || (!pointerElement && !outside_view) || (pointerElement && outside_view))) {
    (void)Dispatch(PAGE_EVENT_MOUSEMOVE, x, y, button_word, modifiers, outside_view);
  }
  if (code == PAGE_EVENT_MOUSEMOVE) {
    lastPointerX = x;
    lastPointerY = y;
  }
  if (!host_->GetRootElement()) return POINTER_ACTION_HANDLED;

  PointerHit hit;
  if (!outside_view) {
    Status status = host_->HitTest(x, y, &hit);
    // A hit test, even a failed one, ends a forced drain; the next replay waits for events again.
    forceDrain = false;
    if (status != STATUS_OK) {
      host_->RecordError(status);
      return POINTER_ACTION_HANDLED;
    }
  }
  if (!hit.element) hit.element = host_->GetBodyElement();

  switch (code) {
    case PAGE_EVENT_CLICK:
    case PAGE_EVENT_POINTER_FIRST:
    case PAGE_EVENT_POINTER_SECOND: {
      MarkupNode* target = pointerElement ? pointerElement : hit.element;
      MarkupNode* area = pointerElement ? pointerArea : nullptr;
      if (!target)
        return code == PAGE_EVENT_CLICK ? POINTER_ACTION_HANDLED : POINTER_ACTION_CLICKED;
      (void)Send(code, target, nullptr, area, hit, x, y, button_word, modifiers);
      return POINTER_ACTION_CLICKED;
    }
    case PAGE_EVENT_MOUSEDOWN:
    case PAGE_EVENT_MOUSEUP:
      if (code == PAGE_EVENT_MOUSEUP) capturedFormElement = nullptr;
      if (!pointerElement) return POINTER_ACTION_HANDLED;
      if (code == PAGE_EVENT_MOUSEUP) host_->ClearLinkStatus();
      (void)Send(code, pointerElement, nullptr, pointerArea, hit, x, y, button_word, modifiers);
      return POINTER_ACTION_HANDLED;
    case PAGE_EVENT_MOUSEMOVE:
      return DispatchMove(hit, moved, x, y, button_word, modifiers);
    default:
      return POINTER_ACTION_HANDLED;
  }
}

// Sends at most three events in a fixed order: move to the new target, out to the old, over to the
// new. Running out of memory in one ends the sequence.
int32_t InteractiveDocument::DispatchMove(const PointerHit& hit, bool moved, int32_t x, int32_t y,
                                          uint32_t button_word, uint32_t modifiers) noexcept {
  MarkupNode* target = NonGenerated(hit.element);
  MarkupNode* image = nullptr;
  if (MarkupNode* area = target ? host_->AreaAt(target, x, y) : nullptr) {
    // For an image map the area becomes the target and the image goes along beside it; pointerArea
    // later keeps this image, not the area.
    image = target;
    target = area;
  }
  if (moved || target != pointerElement) {
    if (target &&
        !Send(PAGE_EVENT_MOUSEMOVE, target, nullptr, image, hit, x, y, button_word, modifiers)) {
      return POINTER_ACTION_HANDLED;
    }
  }
  if (target == pointerElement) return POINTER_ACTION_HANDLED;
  MarkupNode* old = pointerElement;
  // Text and its element count as one place: passing from a paragraph to its own text updates the
  // pointer element without out and over events.
  if (old && target && EventElementOf(old) == EventElementOf(target)) {
    SetPointerElement(target, true);
    return POINTER_ACTION_HANDLED;
  }
  host_->ClearStatusText();
  // The pointer element is still the old one while out is sent, and stays so if memory runs out;
  // over is sent after the change.
  if (old &&
      !Send(PAGE_EVENT_MOUSEOUT, old, target, pointerArea, hit, x, y, button_word, modifiers)) {
    return POINTER_ACTION_HANDLED;
  }
  SetPointerElement(target, true);
  pointerArea = target ? image : nullptr;
  if (target) {
    (void)Send(PAGE_EVENT_MOUSEOVER, target, old, image, hit, x, y, button_word, modifiers);
  }
  return POINTER_ACTION_HANDLED;
}

// False means out of memory alone; other failures of the host count as sent.
bool InteractiveDocument::Send(int32_t code, MarkupNode* target, MarkupNode* related,
                               MarkupNode* area, const PointerHit& hit, int32_t x, int32_t y,
                               uint32_t button_word, uint32_t modifiers) noexcept {
  PointerEventInput input;
  input.type = code;
  input.target = target;
  input.related = related;
  input.element = area;
  input.extra_x = hit.x;
  input.extra_y = hit.y;
  input.document_x = x;
  input.document_y = y;
  // Only the low three bits pass: 12 becomes 4.
  input.modifiers = modifiers & 7;
  input.button_and_clicks = button_word;
  // Counted before the call, because the event may be reported done while the host still handles
  // it. A click is not counted and holds no later action back.
  if (code != PAGE_EVENT_CLICK) ++eventsInFlight;
  Status status = host_->HandleMouseEvent(input);
  if (status != STATUS_NO_MEMORY) return true;
  // The whole count is dropped, since an event that failed this way might never be reported done
  // and the queue would wait for good.
  eventsInFlight = 0;
  host_->RecordError(status);
  return false;
}

void InteractiveDocument::OnPointerEventDone() noexcept {
  // A forced drain skips the wait but still counts the event as done:
  // otherwise, with nothing queued to hit-test and clear the force, the
  // count would never come down and every later action would wait.
  if (eventsInFlight > 0) --eventsInFlight;
  if (eventsInFlight > 0 && !forceDrain) return;
  // A replayed action may finish its events at once and come back here; the inner call only lowers
  // the count and leaves the queue to the loop already running.
  if (drainingQueue) return;
  drainingQueue = true;
  while (ListItem* item = pointerQueue.First()) {
    // A replayed press or move that is itself in flight stops the loop, and its completion starts
    // it again.
    if (eventsInFlight > 0 && !forceDrain) break;
    // Taken out first: a handler run by the replay may queue behind it.
    Own<QueuedPointerAction> action(static_cast<QueuedPointerAction*>(item->Unlink()));
    (void)Dispatch(action->code, action->x, action->y, action->buttonWord, action->modifiers,
                   action->outsideView);
  }
  drainingQueue = false;
  if (pointerQueue.IsEmpty()) forceDrain = false;
}

void InteractiveDocument::RefreshHover(int32_t x, int32_t y, bool outside_view) noexcept {
  if (host_->IsBeingTornDown()) return;
  if (x == lastPointerX && y == lastPointerY) return;
  (void)PointerAction(PAGE_EVENT_MOUSEMOVE, x, y, 0, 0, outside_view);
}

void InteractiveDocument::ClearLinkStatusAndRefreshHover(int32_t x, int32_t y,
                                                         bool outside_view) noexcept {
  if (host_->IsBeingTornDown()) return;
  host_->ClearLinkStatus();
  RefreshHover(x, y, outside_view);
}

void InteractiveDocument::SetPointerElement(MarkupNode* element, bool restyle) noexcept {
  element = NonGenerated(element);
  if (element == pointerElement) return;
  MarkupNode* old = pointerElement;
  MarkupNode* old_root = hoverRoot;
  pointerElement = element;
  Mark(element);
  // Without restyling no hover container is kept, so the next change has no shared part to spare
  // and restyles its whole chains.
  hoverRoot = restyle ? LowestHoverContainer(element) : nullptr;
  Mark(hoverRoot);
  if (!restyle) return;
  // Only the part of each chain below their shared hover container
  // changes its :hover state.
  MarkupNode* shared = LowestHoverContainer(element);
  // Climbs from the new element to the first styled container that also holds the old root. Going
  // from one styled item of a styled list to another gives the list, so only the two items are
  // restyled.
  while (shared && !(old_root && shared->IsAncestorOf(old_root)))
    shared = LowestHoverContainer(shared->ParentNode());
  if (MarkupNode* left = HighestHoverContainerBelow(old, shared))
    Restyle(left, POINTER_RESTYLE_DYNAMIC);
  if (MarkupNode* entered = HighestHoverContainerBelow(element, shared))
    Restyle(entered, POINTER_RESTYLE_DYNAMIC);
}

// Raises the pointer element without events or restyling. The hover root follows when it lies
// inside the element, so that it is not left further down than the pointer element.
void InteractiveDocument::MovePointerElementUp(MarkupNode* element) noexcept {
  if (hoverRoot && element && element->IsAncestorOf(hoverRoot)) hoverRoot = element;
  pointerElement = element;
  Mark(element);
}

void InteractiveDocument::SetActiveElement(MarkupNode* element) noexcept {
  if (element == pressedElement) return;
  pressedElement = element;
  Mark(element);
  if (pressedRoot) Restyle(pressedRoot, POINTER_RESTYLE_ACTIVE);
  pressedRoot = LowestHoverContainer(element);
  Mark(pressedRoot);
  if (pressedRoot) Restyle(pressedRoot, POINTER_RESTYLE_ACTIVE);
}

void InteractiveDocument::SetFocusedElement(MarkupNode* element) noexcept {
  if (activation_) activation_->focusedByActivation = false;
  if (element == focusedElement) return;
  MarkupNode* old = focusedElement;
  focusedElement = element;
  Mark(element);
  if (old) Restyle(old, POINTER_RESTYLE_FOCUS);
  if (element) Restyle(element, POINTER_RESTYLE_FOCUS);
}

void InteractiveDocument::ClearHighlight(bool send_blur, bool clear_selection,
                                         bool forget_focus) noexcept {
  MarkupNode* former = navigationElement;
  bool quiet = false;
  if (former && host_->HasFocusedObject(former)) {
    host_->ReleaseObjectFocus(former, send_blur ? FOCUS_RELEASE_BLUR : FOCUS_RELEASE_QUIET);
    // The object is told itself whether to blur, so a second blur event must not follow.
    quiet = true;
  } else if (!former && focusedElement &&
             (IsFormControl(focusedElement) ||
              focusedElement->GetNamespaceType() == XML_NS_TYPE_SVG)) {
    quiet = true;
  }
  // Without a navigation element the focused one is blurred only if its focus is really being
  // given up.
  MarkupNode* blurred = former ? former : forget_focus ? focusedElement : nullptr;
  if (send_blur && !quiet && blurred) {
    Status status = host_->DispatchEvent(FOCUS_EVENT_BLUR, blurred, 0);
    if (status != STATUS_OK) host_->RecordError(status);
  }
  // For an area the focused element is used, which ActivateElement makes the map's image. It has
  // to be read before the fields below are reset.
  MarkupNode* shown = highlightIsArea ? focusedElement : highlightElement;
  if (shown && !host_->IsBeingTornDown()) host_->InvalidateHighlight(shown);
  highlightElement = nullptr;
  highlightSet = false;
  if (forget_focus) SetFocusedElement(nullptr);
  navigationElement = nullptr;
  highlightArea = nullptr;
  highlightIsArea = false;
  if (clear_selection && selection_) (void)selection_->ClearSelection(true, false);
  if (former && !former->IsText() && !host_->IsBeingTornDown()) {
    host_->SetHighlightedMark(former, false);
    Restyle(former, POINTER_RESTYLE_DYNAMIC);
  }
  host_->ClearStatusText();
}

void InteractiveDocument::SetNavigationElement(MarkupNode* element, bool clear_selection) noexcept {
  // Moving to a button keeps the page's selection, whatever the caller asked.
  if (IsHtml(element, HTML_ELEMENT_BUTTON) || IsButtonInput(element)) clear_selection = false;
  ClearHighlight(true, clear_selection, false);
  TakeNavigationElement(element);
  SetFocusedElement(element);
}

// Leaves highlight and focus untouched. After ClearHighlight there is no former element, so only
// the part for the new one runs.
void InteractiveDocument::TakeNavigationElement(MarkupNode* element) noexcept {
  MarkupNode* former = navigationElement;
  if (former == element) return;
  if (former && !former->IsText() && !host_->IsBeingTornDown()) {
    host_->SetHighlightedMark(former, false);
    Restyle(former, POINTER_RESTYLE_DYNAMIC);
  }
  if (element) host_->SetHighlightedMark(element, true);
  navigationElement = element;
  Mark(element);
  if (element) Restyle(element, POINTER_RESTYLE_DYNAMIC);
}

MarkupNode* InteractiveDocument::ElementAtPoint(int32_t x, int32_t y) noexcept {
  MarkupNode* root = host_->GetRootElement();
  if (!root) return nullptr;
  PointerHit hit;
  if (host_->HitTest(x, y, &hit) != STATUS_OK) return nullptr;
  return hit.element ? hit.element : DocumentElementOf(root);
}

// Must run while the element is still alive, since dropping it restyles its old chain. It matches
// just the element itself, so each removed descendant needs a call of its own.
void InteractiveDocument::ForgetElement(MarkupNode* element) noexcept {
  if (!element) return;
  if (pointerElement == element) SetPointerElement(nullptr, true);
  if (hoverRoot == element) hoverRoot = nullptr;
  if (pointerArea == element) pointerArea = nullptr;
  if (pressedElement == element) SetActiveElement(nullptr);
  if (pressedRoot == element) pressedRoot = nullptr;
  if (focusedElement == element) SetFocusedElement(nullptr);
  if (navigationElement == element) navigationElement = nullptr;
  if (highlightArea == element) highlightArea = nullptr;
  if (highlightElement == element) {
    highlightElement = nullptr;
    highlightSet = false;
  }
  if (keyboardFormElement == element) keyboardFormElement = nullptr;
  if (capturedFormElement == element) capturedFormElement = nullptr;
  if (selection_) selection_->ForgetElement(element);
  if (activation_) activation_->ForgetElement(element);
  if (navigator_) navigator_->ForgetElement(element);
}

// The state mark and restyle come before the events, and the first failing event ends the
// sequence.
Status InteractiveDocument::OnFieldValueChanged(MarkupNode* element, bool notify_change,
                                                bool user_change, int32_t source) noexcept {
  if (!element) return STATUS_OK;
  host_->MarkFieldChanged(element, user_change);
  if (element->IsInDocument()) Restyle(element, FORM_STATE_RESTYLE);
  if (user_change) RETURN_IF_ERROR(host_->DispatchEvent(FIELD_EVENT_INPUT, element, source));
  MarkupNode* changed = element;
  // The option itself gets input and change, but DOMControlValueChanged goes to its select. An
  // option of a datalist, or without an owner, sends none.
  if (IsHtml(element, HTML_ELEMENT_OPTION)) {
    changed = FindSelectOwner(element);
    if (IsHtml(changed, HTML_ELEMENT_DATALIST)) changed = nullptr;
  }
  if (changed)
    RETURN_IF_ERROR(host_->DispatchEvent(FIELD_EVENT_CONTROL_VALUE_CHANGED, changed, source));
  if (notify_change) RETURN_IF_ERROR(host_->DispatchEvent(FIELD_EVENT_CHANGE, element, source));
  return STATUS_OK;
}

void InteractiveDocument::SetVisibleSize(int32_t width, int32_t height, bool relayout) noexcept {
  const bool wider = width > visibleWidth;
  visibleWidth = width;
  visibleHeight = height;
  // Only a wider view can uncover space past the right edge. With scrollX 300, width 800 and a
  // document of 1000, the end would be 1100, so scrollX drops to 200; a document narrower than the
  // view gives 0.
  if (wider) {
    const int32_t document_width = host_->GetDocumentWidth();
    // 64-bit: a scroll near the limit plus a width must not wrap.
    if (static_cast<int64_t>(scrollX) + width > document_width)
      scrollX = std::max(0, document_width - width);
  }
  if (relayout) host_->MarkRootForLayout();
}

MarkupNode* InteractiveDocument::FindSelectOwner(MarkupNode* option) noexcept {
  for (MarkupNode* node = option ? option->ParentNode() : nullptr; node;
       node = node->ParentNode()) {
    if (IsHtml(node, HTML_ELEMENT_SELECT) || IsHtml(node, HTML_ELEMENT_DATALIST)) return node;
  }
  return nullptr;
}

// Callers get no status: a failure is recorded with the host, and during teardown nothing is
// restyled.
void InteractiveDocument::Restyle(MarkupNode* element, uint32_t mask) noexcept {
  if (host_->IsBeingTornDown()) return;
  Status status = host_->Restyle(element, mask);
  if (status != STATUS_OK) host_->RecordError(status);
}

void InteractiveDocument::Mark(MarkupNode* element) noexcept {
  // Removal then reaches ForgetElement for it.
  if (element) element->SetHasDocumentReferences(true);
}
