// PageFormDocument: a page's side of its form controls. Each control the
// page paints is attached to it: the control's focus and blur, its key and
// pointer events and its value changes go to the page's events, its
// widget's unhandled input passes through here (Enter in a single-line
// field submits its form), and the page keeps the focused control and the
// default button. It is also the window side the controls' widgets ask for
// their platform window and the page's host name.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/forms/form_page_document.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/radio_group.h"
#include "core/prefs/input/input_target.h"
#include "core/widgets/host/widget_view.h"

class MarkupNode;
class PageDocument;

class PageFormDocument final : public FormPageDocument, public WidgetWindowSide {
 public:
  explicit PageFormDocument(PageDocument* page) noexcept : page_(page), controls_(this) {}
  ~PageFormDocument() override;
  PageFormDocument(const PageFormDocument&) = delete;
  PageFormDocument& operator=(const PageFormDocument&) = delete;

  // The binding reports to this page from now on; its widget's input
  // passes through the binding to the page.
  void Attach(FormWidgetBinding* binding) noexcept;
  // Every binding that reports here lets go of the page, those of
  // elements taken out of the tree as well.
  void DetachAll() noexcept;
  // The element leaves the tree: the page holds it no longer.
  void ForgetElement(MarkupNode* element) noexcept;
  // A subtree enters the tree: its radio buttons join their groups, if
  // the groups were gathered already.
  void OnSubtreeInserted(MarkupNode* root) noexcept;

  FormControlDocument* Controls() noexcept { return &controls_; }
  // Set once the user changed a control of one of the page's forms, until
  // a form of the page is sent or the page's tree is dropped.
  bool HasPendingForm() const noexcept { return pending_form_; }
  void NoteUserChange(MarkupNode* control);
  void ClearPendingForm() noexcept { pending_form_ = false; }
  FormWidgetBinding* GetFocusedBinding() const noexcept { return controls_.focused; }
  PageDocument* Page() const noexcept { return page_; }

  // FormPageDocument.
  Status OnFieldValueChanged(MarkupNode* element, bool by_user, bool change_event) override;
  Status ApplyPseudoClassChanges(MarkupNode* element) override;
  MarkupNode* FindOwnerForm(MarkupNode* control) override;
  // The tree's radio groups, gathered on first use; radios painted later
  // join them, radios leaving the tree leave them. Null when out of memory.
  RadioGroupRegistry* GetRadioGroups() override;
  Status HandleEvent(int32_t event_type, MarkupNode* target) override;
  Status HandleMouseEvent(int32_t event_type, MarkupNode* target, int32_t x, int32_t y,
                          int32_t button, int32_t modifiers) override;
  Status HandleKeyEvent(int32_t event_type, MarkupNode* target, int32_t key,
                        int32_t modifiers) override;
  int32_t IncrementChangeCounter() override;
  MarkupNode* GetFocusedControl() override;
  void SetFocusedFormElement(MarkupNode* element) override;
  MarkupNode* GetDefaultButton() override { return default_button_; }
  void SetDefaultButton(MarkupNode* button) override;
  bool IsDisabled(MarkupNode* element) override;
  void RaiseErrorStatus(Status status) override;

  // WidgetWindowSide.
  void SetCursor(int32_t) override {}
  PortWindow* GetPlatformWindow() override;
  bool HasCurrentDocument() override { return true; }
  // The host of the page's own URL; null for one without a host.
  const uni_char* GetCurrentHostName() override;

 private:
  // What the bindings see of the page; the input target their widgets'
  // unhandled input reaches.
  class ControlSide final : public FormControlDocument, public InputTarget {
   public:
    explicit ControlSide(PageFormDocument* owner) noexcept : owner_(owner) {}
    FormPageDocument* GetFormPage() override { return owner_; }
    FormWidgetBinding* GetFocusedControl() override { return focused; }
    void SetFocusedControl(FormWidgetBinding* binding) override { focused = binding; }
    Status DispatchFocusEvent(MarkupNode* element, int32_t event_code) override;
    bool HasScriptEnvironment() override;
    bool DispatchKeyEvent(MarkupNode* element, int32_t key, int32_t modifiers,
                          int32_t event_code) override;
    void RaiseErrorStatus(Status status) override { owner_->RaiseErrorStatus(status); }
    // Enter in a focused single-line field submits its form.
    bool HandleInputAction(InputCommand* action) override;

    FormWidgetBinding* focused = nullptr;

   private:
    PageFormDocument* owner_;
  };

  bool IsGrouped(MarkupNode* radio);
  // A radio the groups were gathered without joins its group; without
  // memory for it every group goes, to be gathered again.
  void JoinRadioGroup(MarkupNode* radio) noexcept;
  [[nodiscard]] Status GatherRadioGroups(MarkupNode* root);

  PageDocument* page_;
  ControlSide controls_;
  // The bindings attached here, by their document links.
  ListHead bindings_;
  // Members are marked, so the page hears when they leave the tree.
  Own<RadioGroupRegistry> radio_groups_;
  MarkupNode* default_button_ = nullptr;
  int32_t change_counter_ = 0;
  bool gathering_ = false;
  bool pending_form_ = false;
  UniString host_name_;
};
