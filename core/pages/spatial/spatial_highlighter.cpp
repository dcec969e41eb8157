/*
 * Makes the element a keypad move found the page's highlighted one, using the target's primitives.
 * HighlightElement chooses between plain activation and the form path in ActivateFormElement, then
 * plays the pointer's way from the old element to the new one as events. ActivateFormElement
 * remembers the last input, select, keygen or textarea with its target, and BeginEditing starts
 * editing only while both still match. Failed steps are recorded on the target.
 */
#include "core/pages/spatial/spatial_highlighter.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t INPUT_IMAGE = 7;

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// Takes 2 to 5, 9 to 11, 13, 14 and 19 to 25. The 0 a target reports for an element without a form
// object falls outside, so such an element is no button by this test.
bool IsButtonType(int32_t type) noexcept {
  return (type >= 2 && type <= 5) || (type >= 9 && type <= 11) || type == 13 || type == 14 ||
         (type >= 19 && type <= 25);
}

// The inputs that act as buttons by their own type.
bool IsButtonInput(const MarkupNode* element) noexcept {
  // Reads the type from the element itself, not from its form object, and takes fewer values than
  // IsButtonType: 2 passes there but not here.
  if (!IsHtml(element, HTML_ELEMENT_INPUT)) return false;
  const int32_t type = element->GetInputType();
  return type == 4 || type == 5 || type == 10 || (type >= 22 && type <= 25);
}

// Following first children while they are not text.
MarkupNode* InnermostFirst(MarkupNode* element) noexcept {
  // Null gives null. A link whose first child is a span holding text gives the span, as the walk
  // stops above the text.
  MarkupNode* at = element;
  while (at && at->FirstChildNode() && !at->FirstChildNode()->IsText()) at = at->FirstChildNode();
  return at;
}

}  // namespace

SpatialHighlightTarget::~SpatialHighlightTarget() = default;

bool SpatialHighlighter::IsButtonLike(SpatialHighlightTarget* target, MarkupNode* element) noexcept {
  if (IsHtml(element, HTML_ELEMENT_BUTTON)) return true;
  if (IsHtml(element, HTML_ELEMENT_INPUT) && element->GetInputType() == INPUT_IMAGE) return true;
  return IsButtonType(target->GetControlInputType(element));
}

int32_t SpatialHighlighter::ActivateFormElement(SpatialHighlightTarget* target,
                                                MarkupNode* element) noexcept {
  target->SetNavigationFocus();
  if (IsHtml(element, HTML_ELEMENT_INPUT) || IsHtml(element, HTML_ELEMENT_SELECT) ||
      IsHtml(element, HTML_ELEMENT_KEYGEN) || IsHtml(element, HTML_ELEMENT_TEXTAREA)) {
    // An input that is a button is remembered here too; BeginEditing turns it down later by its
    // type.
    activatedFormElement = element;
    activatedTarget = target;
  }
  const bool button_like = IsButtonLike(target, element);
  if (button_like) {
    const Status status = target->HighlightControl(element, scrollOnHighlight);
    if (status != STATUS_OK) target->RecordErrorCondition(status);
  } else {
    target->FocusControl(element);
  }
  target->SetHighlightElement(element);
  // A failed HighlightControl is recorded and still answers 1, while a field whose attribute
  // cannot be set answers 0.
  if (!button_like) {
    const Status status = target->SetHighlightedAttribute(element, true);
    if (status != STATUS_OK) {
      target->RecordErrorCondition(status);
      return 0;
    }
  }
  return 1;
}

int32_t SpatialHighlighter::BeginEditing(SpatialHighlightTarget* target,
                                         MarkupNode* current) noexcept {
  // Any mismatch drops the remembered pair, so further calls give 0 until a form element is
  // activated again.
  if (!current || current != activatedFormElement || target != activatedTarget) {
    activatedFormElement = nullptr;
    activatedTarget = nullptr;
    return 0;
  }
  if (!facts_->HasControlObject(current) || IsButtonType(target->GetControlInputType(current))) {
    return 0;
  }
  target->SetNavigationFocus();
  target->FocusControl(current);
  Status status = target->InvokeInputAction(SPATIAL_ACTION_EDIT, SPATIAL_ACTION_EDIT_MODE);
  // The highlight attribute goes only once the edit action has succeeded.
  if (status == STATUS_OK) status = target->SetHighlightedAttribute(current, false);
  if (status != STATUS_OK) target->RecordErrorCondition(status);
  return 1;
}

Status SpatialHighlighter::HighlightElement(SpatialHighlightTarget* target, MarkupNode* element,
                                            bool send_pointer_events,
                                            const NavRect& rect) noexcept {
  if (!element) return STATUS_OK;
  // The element is already the navigation element: its form activation runs again, and no pointer
  // events follow.
  if (element == target->GetNavigationElement()) {
    (void)ActivateFormElement(target, element);
    return STATUS_OK;
  }
  // Read before the activation below can change it; the hover events need the element being left.
  MarkupNode* old = target->GetNavigationElement();
  target->TakeFocusForHighlight();
  const bool div = IsHtml(element, HTML_ELEMENT_DIV);
  const bool control_like = facts_->HasControlObject(element) ||
                            (IsHtml(element, HTML_ELEMENT_INPUT) &&
                             element->GetInputType() == INPUT_IMAGE) ||
                            IsHtml(element, HTML_ELEMENT_BUTTON) || IsButtonInput(element);
  Status status = STATUS_OK;
  // A div with a pointer handler is activated like a link. A div without one takes the form path
  // and is scrolled separately afterwards.
  if (div && facts_->HasPointerHandler(element, true)) {
    status = target->ActivateElement(element, scrollOnHighlight && !IsHtml(element, HTML_ELEMENT_AREA));
  } else if (!control_like && !div) {
    status = target->ActivateElement(element, scrollOnHighlight && !IsHtml(element, HTML_ELEMENT_AREA));
  } else {
    (void)ActivateFormElement(target, element);
    if (div && scrollOnHighlight) status = target->ScrollIntoViewCentred(element);
  }
  if (status != STATUS_OK) {
    target->RecordErrorCondition(status);
    return status;
  }
  if (!send_pointer_events) return STATUS_OK;
  // The pointer leaves the old element and enters the new one where the
  // highlight begins.
  const int32_t x = rect.left;
  const int32_t y = rect.top;
  MarkupNode* entered = InnermostFirst(element);
  if (MarkupNode* left = InnermostFirst(old)) {
    status = target->Dispatch(left, SPATIAL_EVENT_BLUR, nullptr, x, y);
  }
  MarkupNode* pointer = target->GetPointerElement();
  if (status == STATUS_OK && pointer) {
    status = target->Dispatch(pointer, SPATIAL_EVENT_MOUSEOUT, element, x, y);
  }
  // Each event goes out only if those before it succeeded, and the pointer element changes last,
  // so the mouse-out still reaches the former one.
  if (status == STATUS_OK) status = target->Dispatch(entered, SPATIAL_EVENT_MOUSEMOVE, old, x, y);
  if (status == STATUS_OK) status = target->Dispatch(entered, SPATIAL_EVENT_MOUSEOVER, old, x, y);
  if (status == STATUS_OK) status = target->SetPointerElement(entered);
  if (status != STATUS_OK) target->RecordErrorCondition(status);
  return status;
}
