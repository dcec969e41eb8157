/*
 * Joins the controls a page paints to the page: events at a control go into the page's event
 * handling, value changes and focus go to its interactive document. Attach links a binding into a
 * list and sets the path its unhandled input takes, from widget through binding to controls_;
 * DetachAll undoes this before the object dies. Radio groups are built by one tree walk when first
 * asked for, and from then on Attach, OnSubtreeInserted and ForgetElement keep them in step with
 * the tree. Owner forms are looked up through a short-lived PageSubmitDocument.
 */
#include "core/pages/forms/page_form_document.h"

#include "core/base/module/core.h"
#include "core/base/strings/byte_string.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association.h"
#include "core/forms/check_field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/submit/submit_request.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/events/page_submit_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/windows/browser_window.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/url/resource/url_attributes.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widget_prefs.h"

namespace {

// The fields Enter submits from: those that edit one line of text.
bool IsSingleLineField(int32_t type) {
  // A type not listed here makes HandleInputAction return false, so Enter stays unhandled by the
  // page.
  switch (type) {
    case FORM_INPUT_TEXT:
    case FORM_INPUT_PASSWORD:
    case FORM_INPUT_URL:
    case FORM_INPUT_EMAIL:
    case FORM_INPUT_NUMBER:
    case FORM_INPUT_DATE:
    case FORM_INPUT_WEEK:
    case FORM_INPUT_TIME:
    case FORM_INPUT_MONTH:
    case FORM_INPUT_DATETIME:
    case FORM_INPUT_DATETIME_LOCAL:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Made on first use. Null when memory runs out, and the next call then tries again.
PageFormDocument* PageDocument::GetFormDocument() {
  if (!form_document_) form_document_ = MakeOwn<PageFormDocument>(this);
  return form_document_.get();
}

// Bindings can outlive the page and point at controls_, a member of this object, so they are cut
// loose before it is destroyed.
PageFormDocument::~PageFormDocument() {
  DetachAll();
  PageFormControls::ForgetWindowSide(this);
}

void PageFormDocument::Attach(FormWidgetBinding* binding) noexcept {
  // A binding that already reports here is left alone, so attaching it twice does not link it into
  // bindings_ twice.
  if (binding == nullptr || binding->GetDocument() == &controls_) return;
  binding->SetDocument(&controls_);
  binding->GetDocumentLink()->AppendTo(&bindings_);
  // A radio the groups were gathered without joins its group now.
  JoinRadioGroup(binding->GetElement());
  // Input the widget leaves goes to its binding, then to the page.
  if (UiControl* widget = binding->GetWidget()) {
    widget->GetInputTarget()->SetParentTarget(binding);
    // Its first layout could not know the page's site; the widget's view
    // answers for the page from now on.
    if (ReadDisplayPref(DISPLAY_PREF_STYLING_ON_FORMS, 1, GetCurrentHostName()) == 0) {
      binding->RemovePageStyling();
      widget->InvalidateAll();
    }
  }
  // Last link of the input path: what the binding leaves unhandled reaches
  // ControlSide::HandleInputAction.
  binding->SetParentTarget(&controls_);
}

void PageFormDocument::JoinRadioGroup(MarkupNode* radio) noexcept {
  // Before the groups exist there is nothing to join, as the first gathering walks the whole tree
  // and finds this radio too. IsGrouped keeps a radio that is attached after its subtree was
  // inserted from being added a second time.
  if (!radio_groups_ || !CheckFieldValue::IsRadio(radio) || !CheckFieldValue::Of(radio) ||
      IsGrouped(radio))
    return;
  PageSubmitDocument document(page_);
  // A registry that lacks one radio would give wrong groups, so a failed Add drops it whole and
  // the next GetRadioGroups starts over.
  if (radio_groups_->Add(this, ::FindOwnerForm(&document, radio), radio).IsError())
    radio_groups_.reset();
  else
    radio->SetHasDocumentReferences(true);
}

void PageFormDocument::OnSubtreeInserted(MarkupNode* root) noexcept {
  if (!radio_groups_ || root == nullptr) return;
  const TreeNode* end = root->NextAfterSubtree();
  // The registry is tested on each step because JoinRadioGroup may drop it when memory runs out;
  // the rest of the walk would then be wasted.
  for (TreeNode* at = root; at != nullptr && at != end && radio_groups_; at = at->Next())
    JoinRadioGroup(static_cast<MarkupNode*>(at));
}

void PageFormDocument::DetachAll() noexcept {
  // Walked by the list, not the tree: a control taken out of the tree
  // keeps its binding, which may outlive the page.
  while (FormWidgetBinding* binding = FormWidgetBinding::FromDocumentLink(bindings_.First())) {
    if (UiControl* widget = binding->GetWidget())
      widget->GetInputTarget()->SetParentTarget(nullptr);
    binding->SetParentTarget(nullptr);
    // First is read anew on each pass, so the loop ends only if letting go of the page also takes
    // the binding out of bindings_.
    binding->SetDocument(nullptr);
  }
  controls_.focused = nullptr;
  default_button_ = nullptr;
  radio_groups_.reset();
}

void PageFormDocument::ForgetElement(MarkupNode* element) noexcept {
  if (element == default_button_) default_button_ = nullptr;
  // Taken out of its group, not by dropping the groups: a change event
  // of the group's own walk may be what removes it.
  if (radio_groups_ && CheckFieldValue::IsRadio(element)) radio_groups_->Remove(this, element);
  // Only the focus is dropped. The binding stays in bindings_, where DetachAll still finds it.
  if (controls_.focused && controls_.focused->GetElement() == element) controls_.focused = nullptr;
}

void PageFormDocument::NoteUserChange(MarkupNode* control) {
  // A control outside a form does not count. Once the flag is set, further changes skip the owner
  // lookup until ClearPendingForm.
  if (!pending_form_ && FindOwnerForm(control)) pending_form_ = true;
}

Status PageFormDocument::OnFieldValueChanged(MarkupNode* element, bool by_user, bool change_event) {
  PageInteractiveHost* host = page_->GetInteractive();
  if (host == nullptr) return STATUS_OK;
  // The flags go on with change_event first, the reverse of this method's own order. Both are
  // bool, so the compiler would not notice a mix-up.
  return host->Document()->OnFieldValueChanged(element, change_event, by_user, 0);
}

Status PageFormDocument::ApplyPseudoClassChanges(MarkupNode* element) {
  PageInteractiveHost* host = page_->GetInteractive();
  return host != nullptr ? host->Restyle(element, FORM_STATE_RESTYLE) : STATUS_OK;
}

MarkupNode* PageFormDocument::FindOwnerForm(MarkupNode* control) {
  PageSubmitDocument document(page_);
  // The leading :: is needed: inside the class the plain name finds this member and hides the free
  // function.
  return ::FindOwnerForm(&document, control);
}

bool PageFormDocument::IsGrouped(MarkupNode* radio) {
  RadioGroup* group = radio_groups_->FindGroupOf(this, radio);
  // A group found for the radio does not prove that the radio is in it, so the member list is
  // searched. The caller must have checked that radio_groups_ is set.
  return group != nullptr && group->Members().Find(radio) >= 0;
}

RadioGroupRegistry* PageFormDocument::GetRadioGroups() {
  if (radio_groups_) return radio_groups_.get();
  // A button unchecked while its group is gathered asks again: no second
  // gathering starts inside the first.
  MarkupNode* root = page_->GetRootElement();
  // Callers must be ready for null: it also comes back while the page has no root element, or from
  // a call made during the gathering.
  if (root == nullptr || gathering_) return nullptr;
  gathering_ = true;
  const Status gathered = GatherRadioGroups(root);
  // Cleared before the result is looked at, so a failed gathering can be tried again later.
  gathering_ = false;
  return gathered.IsOk() ? radio_groups_.get() : nullptr;
}

Status PageFormDocument::GatherRadioGroups(MarkupNode* root) {
  // Filled as a local and stored only when the walk is complete. An error on the way frees it and
  // leaves radio_groups_ null, so no half-filled registry is ever seen.
  Own<RadioGroupRegistry> registry = MakeOwn<RadioGroupRegistry>();
  if (!registry) return STATUS_NO_MEMORY;
  PageSubmitDocument document(page_);
  for (TreeNode* at = root; at != nullptr; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    if (!CheckFieldValue::IsRadio(element) || !CheckFieldValue::Of(element)) continue;
    RETURN_IF_ERROR(registry->Add(this, ::FindOwnerForm(&document, element), element));
    element->SetHasDocumentReferences(true);
  }
  radio_groups_ = std::move(registry);
  return STATUS_OK;
}

Status PageFormDocument::HandleEvent(int32_t event_type, MarkupNode* target) {
  bool acted = false;
  return page_->HandleEvent(event_type, target, target, 0, nullptr, &acted);
}

Status PageFormDocument::HandleMouseEvent(int32_t event_type, MarkupNode* target, int32_t x,
                                          int32_t y, int32_t button, int32_t modifiers) {
  PointerEventInput input;
  input.type = event_type;
  input.element = target;
  input.target = target;
  input.document_x = x;
  input.document_y = y;
  input.modifiers = static_cast<uint32_t>(modifiers);
  // The low 16 bits hold the button and the bits above them the click count, here 1: button 2
  // gives 0x10002. The mask keeps a negative button from spilling into the count, so -1 gives
  // 0x1FFFF.
  input.button_and_clicks = (static_cast<uint32_t>(button) & 0xFFFF) | (1u << 16);
  return page_->HandleMouseEvent(input);
}

Status PageFormDocument::HandleKeyEvent(int32_t event_type, MarkupNode* target, int32_t,
                                        int32_t modifiers) {
  bool acted = false;
  return page_->HandleEvent(event_type, target, target, static_cast<uint32_t>(modifiers), nullptr,
                            &acted);
}

// The sum is done unsigned because signed overflow is undefined: 2147483647 is followed by
// -2147483648. Compare serials for equality, not by size.
int32_t PageFormDocument::IncrementChangeCounter() {
  // Wraps at its width, as a serial.
  change_counter_ = static_cast<int32_t>(static_cast<uint32_t>(change_counter_) + 1u);
  return change_counter_;
}

MarkupNode* PageFormDocument::GetFocusedControl() {
  return controls_.focused != nullptr ? controls_.focused->GetElement() : nullptr;
}

void PageFormDocument::SetFocusedFormElement(MarkupNode* element) {
  if (PageInteractiveHost* host = page_->GetInteractive())
    host->Document()->SetFocusedFormElement(element);
}

void PageFormDocument::SetDefaultButton(MarkupNode* button) {
  default_button_ = button;
  // Marked, so the page hears when it leaves the tree.
  if (button != nullptr) button->SetHasDocumentReferences(true);
}

bool PageFormDocument::IsDisabled(MarkupNode* element) {
  return element->IsDisabled(page_->GetMarkupDocument());
}

void PageFormDocument::RaiseErrorStatus(Status status) {
  // A page without a window has nowhere to raise the error, so it is recorded instead.
  if (BrowserWindow* window = page_->GetWindow()) {
    window->RaiseErrorStatus(status);
    return;
  }
  (void)RecordErrorCondition(status);
}

PortWindow* PageFormDocument::GetPlatformWindow() {
  BrowserWindow* window = page_->GetWindow();
  return window != nullptr ? window->GetPlatformWindow() : nullptr;
}

const uni_char* PageFormDocument::GetCurrentHostName() {
  ByteString host;
  const UrlHandle& url = page_->GetUrl();
  if (url.IsEmpty() || url.CopyStringAttribute(URL_STR_HOST, &host, true) != STATUS_OK ||
      host.CStr() == nullptr || host.CStr()[0] == 0)
    return nullptr;
  if (host_name_.SetFromUtf8(host.CStr()).IsError()) return nullptr;
  // The string belongs to host_name_, which the next call overwrites, so a caller must not keep
  // the pointer.
  return host_name_.CStr();
}

Status PageFormDocument::ControlSide::DispatchFocusEvent(MarkupNode* element, int32_t event_code) {
  return owner_->HandleEvent(event_code, element);
}

bool PageFormDocument::ControlSide::HasScriptEnvironment() {
  return owner_->page_->GetEventServices() != nullptr;
}

bool PageFormDocument::ControlSide::DispatchKeyEvent(MarkupNode* element, int32_t,
                                                     int32_t modifiers, int32_t event_code) {
  bool acted = false;
  const Status status = owner_->page_->HandleEvent(
      event_code, element, element, static_cast<uint32_t>(modifiers), nullptr, &acted);
  // Only running out of memory is raised; other failures are dropped, and the caller just learns
  // whether the page acted.
  if (status == STATUS_NO_MEMORY) owner_->RaiseErrorStatus(status);
  return acted;
}

bool PageFormDocument::ControlSide::HandleInputAction(InputCommand* action) {
  // Plain Enter only: with Shift or another modifier held the action is left unhandled.
  if (action == nullptr || action->ActionId() != INPUT_ACTION_KEY_PRESSED ||
      action->Modifiers() != 0 ||
      static_cast<uint32_t>(action->Data()) != FormWidgetBinding::ENTER_KEY)
    return false;
  if (focused == nullptr || !IsSingleLineField(focused->GetInputType())) return false;
  MarkupNode* element = focused->GetElement();
  if (element == nullptr) return false;
  PageSubmitDocument document(owner_->page_);
  const Status status = SubmitImplicitly(&document, element, 0);
  if (status == STATUS_NO_MEMORY) owner_->RaiseErrorStatus(status);
  // The key counts as handled once a submission was tried, even if it failed.
  return true;
}
