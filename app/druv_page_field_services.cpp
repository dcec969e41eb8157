/*
 * Applies the host's edit calls to whichever text widget has focus, and its script and form calls
 * to pages. The edit calls keep no widget between them: each looks the focus up again through
 * FocusedField, so a change of focus between two calls moves the second to another field. Without
 * a focused text field the getters give zeros, the void setters do nothing and SetText fails.
 * Scripts go to the window's current page, reached through its navigation manager.
 */
#include "app/druv_page_field_services.h"

#include "core/base/strings/uni_string.h"
#include "core/pages/completion/page_scripts.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/fields/number_widget.h"
#include "core/widgets/input/ui_control_listener.h"
#include "core/widgets/multiline/multiline_edit_widget.h"

// Both out pointers are cleared first, so callers may read them whatever the result. A null result
// means that nothing is focused or that the focused widget edits no text. After a non-null result
// with a null single, multi is set, and SetText relies on that.
UiControl* DruvFocusedFieldEdit::FocusedField(EditWidget** single, MultilineEditWidget** multi) {
  *single = nullptr;
  *multi = nullptr;
  UiControl* focused = UiControl::GetFocusedWidget();
  if (!focused) return nullptr;
  if (auto* number = dynamic_cast<NumberWidget*>(focused)) {
    *single = number->GetEdit();
    return *single;
  }
  *single = dynamic_cast<EditWidget*>(focused);
  *multi = dynamic_cast<MultilineEditWidget*>(focused);
  if (*single) return *single;
  return *multi;
}

// Bypasses FocusedField, so a focused widget that edits no text still reports its kind. 0 stands
// for no focus.
int32_t DruvFocusedFieldEdit::FocusedWidgetType() {
  UiControl* focused = UiControl::GetFocusedWidget();
  return focused ? focused->GetKind() : 0;
}

void DruvFocusedFieldEdit::GetSelection(int32_t* start, int32_t* end, int32_t* caret) {
  *start = *end = *caret = 0;
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  UiControl* field = FocusedField(&single, &multi);
  // The three outputs are already zero here, so the host reads an empty selection at the start of
  // the text.
  if (!field) return;
  field->GetSelection(start, end);
  *caret = field->GetCaretPosition();
}

void DruvFocusedFieldEdit::SetSelection(int32_t start, int32_t end) {
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  if (UiControl* field = FocusedField(&single, &multi)) {
    field->SetSelection(start, end);
    field->InvalidateAll();
  }
}

void DruvFocusedFieldEdit::SelectNothing() {
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  if (UiControl* field = FocusedField(&single, &multi)) field->ClearSelection();
}

void DruvFocusedFieldEdit::SelectAll() {
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  if (UiControl* field = FocusedField(&single, &multi)) field->SelectAll();
}

void DruvFocusedFieldEdit::SetCaret(int32_t position) {
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  if (UiControl* field = FocusedField(&single, &multi)) {
    field->SetCaretPosition(position);
    field->InvalidateAll();
  }
}

// With replace_selection the text goes in through InsertText, otherwise it replaces the whole
// content. Nothing is changed when the field is read-only or disabled, or when the copy fails.
Status DruvFocusedFieldEdit::SetText(std::u16string_view text, bool replace_selection) {
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  UiControl* field = FocusedField(&single, &multi);
  if (!field) return STATUS_ERROR;
  if (field->IsReadOnly() || !field->IsEnabled()) return STATUS_ERROR;
  // The widgets take terminated text.
  UniString copy;
  RETURN_IF_ERROR(copy.Set(text.data(), static_cast<int>(text.size())));
  Status status = STATUS_OK;
  if (single) {
    status =
        replace_selection ? single->InsertText(copy.CStr(), true) : single->SetText(copy.CStr());
  } else if (replace_selection) {
    status = multi->InsertText(copy.CStr(), true);
  } else {
    status = multi->SetText(copy.CStr());
    // Only a whole new multi-line text moves the caret here, to its end; after an insertion it
    // stays where InsertText left it.
    if (status.IsOk()) multi->SetCaretPosition(multi->GetTextLength(false));
  }
  // A failed change returns before the repaint and the listener's OnChange, so the page does not
  // hear of it.
  if (status.IsError()) return status;
  field->InvalidateAll();
  // A form field's widget keeps its change to itself until told; the
  // host's text is the user's.
  if (UiControlListener* listener = field->GetListener()) listener->OnChange(field, 0);
  return STATUS_OK;
}

void DruvFocusedFieldEdit::Leave() {
  EditWidget* single = nullptr;
  MultilineEditWidget* multi = nullptr;
  UiControl* field = FocusedField(&single, &multi);
  // Focus is released only while the field's input target still holds it.
  if (field && field->GetInputTarget()->IsFocused())
    field->GetInputTarget()->ReleaseFocus(INPUT_FOCUS_REASON_RELEASE);
}

namespace {

// Null for a null window, a window without a navigation manager or a manager without a page, so
// RunScript needs one check for all three.
PageDocument* CurrentPage(BrowserWindow* window) {
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  return manager ? manager->CurrentPage() : nullptr;
}

constexpr int32_t REFUSED = 1;

}  // namespace

// Answers 0 when EvalText took the text, 1 for a refusal, and the status value itself when memory
// runs out, so the host can tell that from a refusal.
int32_t DruvWindowPageScripts::RunScript(BrowserWindow* window, std::u16string_view text) {
  PageDocument* page = CurrentPage(window);
  if (!page) return REFUSED;
  // The environment is constructed before GetPageScripts is asked, so that a page which has run no
  // script yet can still take one.
  const Status made = page->ConstructScriptEnvironment();
  if (made == STATUS_NO_MEMORY) return made.Value();
  PageScripts* scripts = page->GetPageScripts();
  if (made.IsError() || !scripts || !scripts->IsEnabled()) return REFUSED;
  const Status queued = page->EvalText(text);
  if (queued == STATUS_NO_MEMORY) return queued.Value();
  return queued.IsOk() ? 0 : REFUSED;
}

// Host events reach a page's scripts through its object bindings; the
// engine's environment has none, so no page takes them yet.
int32_t DruvWindowPageScripts::DispatchHostEvent(DruvWindowControl*, std::u16string_view,
                                                 std::u16string_view) {
  return REFUSED;
}

// The cast gives null for a null document or one that is not a page, and both count as having no
// pending form.
bool DruvPagePendingForms::HasPendingForm(BaseDocument* document) {
  auto* page = dynamic_cast<PageDocument*>(document);
  return page && page->HasPendingFormInTree();
}
