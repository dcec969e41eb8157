/*
 * Carries out the default actions of elements for one event by forwarding each request to the
 * page, its form document or its interactive document. The page and the target are borrowed
 * pointers kept for the life of the object, and the interactive document is looked up once, at
 * construction. Parts that may be absent are tested before use, so a page without them gives a
 * neutral answer instead of a failure. The press and selection calls share state held by the page
 * and the interactive document, so a later event sees what an earlier one left there.
 */
#include "core/pages/events/page_element_events.h"

#include <string_view>

#include "core/base/module/core.h"
#include "core/display/view/document_view.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/validation/form_validation.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/events/page_submit_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/input/input_router.h"

// The page is dereferenced here and must not be null. A page without interactive content leaves
// interactive_ null, and the press methods then do nothing or answer null.
PageElementEvents::PageElementEvents(PageDocument* page, MarkupNode* target) noexcept
    : page_(page),
      interactive_(page->GetInteractive() ? page->GetInteractive()->Document() : nullptr),
      target_(target) {}

// The page's scripts keep no queue that could refuse a navigation now.
bool PageElementEvents::MayNavigate() { return true; }

Status PageElementEvents::FollowLink(const UrlHandle& url, const uni_char* target, int32_t type,
                                     bool modifier1, bool modifier0, ScriptTask* thread,
                                     MarkupNode* element) {
  // A null target becomes an empty view, because building a string view from a null pointer is
  // undefined.
  return page_->FollowLink(url, target ? std::u16string_view(target) : std::u16string_view(), type,
                           modifier1 ? 1 : 0, modifier0 ? 1 : 0, thread, element);
}

Status PageElementEvents::SubmitForm(MarkupNode* form, MarkupNode* submitter, int32_t map_x,
                                     int32_t map_y, ScriptTask*, bool from_script,
                                     uint32_t modifiers) {
  return page_->SubmitFormFromElement(form, submitter, map_x, map_y, from_script, modifiers, false);
}

// Answers null when the page has no form document.
MarkupNode* PageElementEvents::OwnerForm(MarkupNode* control) {
  PageFormDocument* forms = page_->GetFormDocument();
  return forms ? forms->FindOwnerForm(control) : nullptr;
}

Status PageElementEvents::ResetForm(MarkupNode* form) {
  PageSubmitDocument document(page_);
  // The global function must be named with its scope, or the call would find this member instead.
  // The adapter lives on the stack and serves this one call.
  return ::ResetForm(&document, form);
}

void PageElementEvents::DropPendingPress() {
  if (interactive_) interactive_->SetActiveElement(nullptr);
}

MarkupNode* PageElementEvents::PressedElement() {
  return interactive_ ? interactive_->pressedElement : nullptr;
}

// The write goes through SetActiveElement, while PressedElement reads the field directly. Passing
// null has the effect of DropPendingPress.
void PageElementEvents::SetPressedElement(MarkupNode* element) {
  if (interactive_) interactive_->SetActiveElement(element);
}

bool PageElementEvents::HasPointerCapture() { return PageFormControls::PointerHolder() != nullptr; }

bool PageElementEvents::AllowsSelection() { return page_->AllowsTextSelection(); }

Status PageElementEvents::ExtendSelectionTo(int32_t x, int32_t y) {
  return page_->ExtendPointerSelection(x, y);
}

// A double press selects the word under it; the drag it began is over.
Status PageElementEvents::SelectWordAtPress(int32_t x, int32_t y) {
  // PressLeftSelection needs both the drag mark and a selection. If the mark stayed, the word
  // selected next could pass for text left by a drag.
  page_->ClearDragSelectionEnded();
  return page_->SelectUnitAtPress(x, y);
}

Status PageElementEvents::StartSelectionAt(int32_t x, int32_t y) {
  return page_->BeginPointerSelection(x, y, target_);
}

bool PageElementEvents::PressLeftSelection() {
  return page_->DragSelectionEnded() && page_->HasSelection();
}

// Where dragging pans, a press that left a selection was no drag over the
// text and still clicks.
bool PageElementEvents::AllowsClickOverSelection() {
  // A page without a window answers false.
  BrowserWindow* window = page_->GetWindow();
  return window && window->IsScrollPan();
}

Status PageElementEvents::HandleMouseEvent(int32_t type, MarkupNode* target, int32_t x, int32_t y,
                                           uint32_t key_or_button, uint32_t modifiers) {
  // The element, the related element and the task stay null, and the extra offsets stay 0.
  PointerEventInput input;
  input.type = type;
  input.target = target;
  input.document_x = x;
  input.document_y = y;
  input.modifiers = modifiers;
  input.button_and_clicks = key_or_button;
  return page_->HandleMouseEvent(input);
}

Status PageElementEvents::SendToPluginContent(MarkupNode* element, int32_t type, int32_t x,
                                              int32_t y, uint32_t key_or_button,
                                              uint32_t modifiers) {
  // The cast gives null for another kind of layout host and for none. The event is then dropped
  // without an error.
  auto* hosts = dynamic_cast<PageLayoutHosts*>(page_->GetLayoutHost());
  if (!hosts) return STATUS_OK;
  return hosts->Plugins()->SendEvent(element, type, x, y, key_or_button, modifiers);
}

void PageElementEvents::RaiseErrorStatus(Status status) {
  // Without a window to show the failure it is still recorded.
  if (BrowserWindow* window = page_->GetWindow()) {
    window->RaiseErrorStatus(status);
  } else {
    (void)RecordErrorCondition(status);
  }
}

bool PageElementEvents::InvokeScrollAction(int32_t action, int32_t amount) {
  InputRouter* router = InputRouter::Current();
  DocumentView* view = page_->GetDocumentView();
  // False tells the caller that nothing scrolled.
  if (!router || !view) return false;
  return router->InvokeAction(action, amount, nullptr, view->GetInputTarget());
}
