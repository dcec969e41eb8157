/*
 * Turns what a control's widget reports into state changes and events on the page. A report finds
 * the page through the binding's document, updates the element's field value where there is one to
 * update, and then has the page run its handling. Radio buttons add a step after the common click
 * handling, and selects add pointer events aimed at their options. State is stored before the page
 * is told, so what the page runs sees the new value.
 */
#include "core/forms/form_widget_listener.h"

#include <new>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/check_field_value.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/list_field_value.h"
#include "core/forms/select_widget_binding.h"
#include "core/widgets/base/ui_control.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Accepts a null node, and checks the namespace too because a type code alone doesn't make an
// element HTML.
bool IsHtml(const MarkupNode* node, int32_t type) {
  return node != nullptr && node->Type() == type && node->NamespaceIndex() == XML_NS_INDEX_HTML;
}

// Controls whose change event waits until the field is left.
bool IsTyped(const MarkupNode* element) {
  if (IsHtml(element, HTML_ELEMENT_TEXTAREA)) return true;
  if (!IsHtml(element, HTML_ELEMENT_INPUT)) return false;
  // Any input type not listed counts as untyped, so OnChange commits its change at once.
  switch (element->GetInputType()) {
    case FORM_INPUT_TEXT:
    case FORM_INPUT_PASSWORD:
    case FORM_INPUT_URL:
    case FORM_INPUT_WEEK:
    case FORM_INPUT_EMAIL:
    case FORM_INPUT_NUMBER:
    case FORM_INPUT_MONTH: return true;
    default: return false;
  }
}

}  // namespace

// An unknown variant gets the base listener. The result is null when memory runs out, so the
// caller must check it.
Own<FormWidgetListener> FormWidgetListener::Create(FormWidgetBinding* binding, MarkupNode* element,
                                                   int32_t variant) {
  switch (variant) {
    case VARIANT_RADIO: return Own<FormWidgetListener>(new (std::nothrow) RadioWidgetListener(binding, element));
    case VARIANT_SELECT: return Own<FormWidgetListener>(new (std::nothrow) SelectWidgetListener(binding, element));
    default: return Own<FormWidgetListener>(new (std::nothrow) FormWidgetListener(binding, element));
  }
}

// Null while the binding has no document or the document has no page, so callers check before use.
FormPageDocument* FormWidgetListener::Page() const {
  FormControlDocument* document = binding_ != nullptr ? binding_->GetDocument() : nullptr;
  return document != nullptr ? document->GetFormPage() : nullptr;
}

// Every error reaches the page as STATUS_NO_MEMORY, whatever it was; without a page it is dropped.
void FormWidgetListener::Report(Status status) const {
  if (!status.IsError()) return;
  if (FormPageDocument* page = Page()) page->RaiseErrorStatus(STATUS_NO_MEMORY);
}

void FormWidgetListener::OnClick(UiControl*, int32_t) {
  FormPageDocument* page = Page();
  if (IsHtml(element_, HTML_ELEMENT_INPUT)) {
    const int32_t type = element_->GetInputType();
    if (CheckFieldValue* value = type == FORM_INPUT_CHECKBOX || type == FORM_INPUT_RADIO
                                     ? CheckFieldValue::Of(element_)
                                     : nullptr) {
      if (type == FORM_INPUT_CHECKBOX) {
        // The stored bits keep the state before the click, so a cancelled
        // click can put it back; the checked state stays the new one.
        const bool checked = value->IsChecked(element_);
        // If the click ticked the box, checked is true: false is set, the bits are stored, then
        // true is set again. Storing last would save the new state.
        Report(value->SetChecked(element_, !checked, page, false));
        (void)value->StoreCheckedState(element_);
        Report(value->SetChecked(element_, checked, page, false));
      } else {
        (void)value->StoreCheckedState(element_);
      }
    }
  }
  // Runs for every clicked control, once the checked state is final.
  if (page != nullptr) Report(page->ApplyPseudoClassChanges(element_));
}

// The base goes first, so the radio's state is stored before CheckRadioButton runs.
void RadioWidgetListener::OnClick(UiControl* widget, int32_t datum) {
  FormWidgetListener::OnClick(widget, datum);
  Report(CheckRadioButton(binding_, element_, Page(), false));
}

// A key has no pointer position, so the click is placed at the widget's own document position with
// zero button words.
void FormWidgetListener::OnKeyActivate(UiControl* widget, int32_t) {
  FormPageDocument* page = Page();
  if (page == nullptr || widget == nullptr) return;
  WidgetPoint at;
  widget->GetDocumentPosition(&at);
  Report(page->HandleMouseEvent(EVENT_CLICK, element_, at.x, at.y, 0, 0));
}

void FormWidgetListener::OnChange(UiControl*, int32_t) {
  FieldValue* value = FieldValue::Of(element_);
  // Check boxes and radio buttons report through their clicks.
  if (value != nullptr && value->GetKind() == FieldValue::KIND_CHECK) return;
  FormPageDocument* page = Page();
  if (IsHtml(element_, HTML_ELEMENT_SELECT) && value != nullptr && value->GetKind() == FieldValue::KIND_LIST) {
    // Done even without a page, and before OnFieldValueChanged, which would otherwise run against
    // the old selection.
    const Status stored = static_cast<ListFieldValue*>(value)->StoreWidgetSelection(element_);
    if (stored == STATUS_NO_MEMORY && page != nullptr) page->RaiseErrorStatus(stored);
  }
  if (page == nullptr) return;
  // The last argument is false for typed fields, whose commit comes later through
  // OnChangeCommitted. Unlike Report, errors other than STATUS_NO_MEMORY are ignored here.
  const Status status = page->OnFieldValueChanged(element_, true, !IsTyped(element_));
  if (status == STATUS_NO_MEMORY) page->RaiseErrorStatus(status);
}

void FormWidgetListener::OnChangeCommitted(UiControl*) {
  if (FormPageDocument* page = Page()) Report(page->OnFieldValueChanged(element_, true, true));
}

// The element becomes the focused form element before the select event goes out, so handlers run
// with it in place.
void FormWidgetListener::OnSelectionChanged(UiControl*) {
  FormPageDocument* page = Page();
  if (page == nullptr) return;
  page->SetFocusedFormElement(element_);
  Report(page->HandleEvent(EVENT_SELECT, element_));
}

void SelectWidgetListener::OnMouse(UiControl* widget, int32_t index, int32_t, int32_t, int32_t button,
                                   int32_t pressed, int32_t value) {
  if (index == -1 || widget == nullptr) return;
  // A list box's rows are the page's own pointer events already.
  auto* select = dynamic_cast<SelectWidgetBinding*>(binding_);
  // The cast also gives null for a binding that isn't a select.
  if (select == nullptr || select->IsList()) return;
  MarkupNode* option = SelectWidgetBinding::FindOptionByIndex(element_, index);
  FormPageDocument* page = Page();
  if (option == nullptr || page == nullptr) return;
  WidgetPoint pointer;
  widget->GetPointerPosition(&pointer);
  WidgetPoint at;
  widget->GetDocumentPosition(&at);
  // Button in the low 16 bits, value in bits 16 to 23: button 1 with value 2 gives 0x20001. The
  // masks keep a negative number from spilling over the other field.
  const int32_t words = (button & 0xFFFF) | ((value & 0xFF) << 16);
  // The target is the option, not the select. Widget position plus pointer offset gives document
  // coordinates: 100 and 12 make 112.
  Report(page->HandleMouseEvent(pressed == 1 ? EVENT_MOUSEDOWN : EVENT_MOUSEUP, option, at.x + pointer.x,
                                at.y + pointer.y, words, 0));
}
