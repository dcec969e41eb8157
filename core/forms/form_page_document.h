// What form controls ask of the page document they belong to: the change
// notices, the event entry points of its interactive part, the change
// counter behind change events, the focused control and the default button,
// and the window's error status. The page area implements it.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;
class RadioGroupRegistry;

class FormPageDocument {
 public:
  virtual ~FormPageDocument() = default;
  // The control's value changed; by_user for changes the user made, and a
  // change event only when asked for.
  virtual Status OnFieldValueChanged(MarkupNode* element, bool by_user, bool change_event) = 0;
  // The form-state pseudo-classes of the control are computed and applied
  // again.
  virtual Status ApplyPseudoClassChanges(MarkupNode* element) = 0;
  // The form a control belongs to, or null.
  virtual MarkupNode* FindOwnerForm(MarkupNode* control) = 0;
  // The markup document's radio groups; null while it has none.
  virtual RadioGroupRegistry* GetRadioGroups() = 0;
  // A generic, a pointer and a key event for the element; each answers
  // whether the event was taken.
  virtual Status HandleEvent(int32_t event_type, MarkupNode* target) = 0;
  virtual Status HandleMouseEvent(int32_t event_type, MarkupNode* target, int32_t x, int32_t y, int32_t button,
                                  int32_t modifiers) = 0;
  virtual Status HandleKeyEvent(int32_t event_type, MarkupNode* target, int32_t key, int32_t modifiers) = 0;
  // Counts the change events dispatched to controls; wraps at its width.
  virtual int32_t IncrementChangeCounter() = 0;
  virtual MarkupNode* GetFocusedControl() = 0;
  // The control whose text selection the page's selection follows.
  virtual void SetFocusedFormElement(MarkupNode* element) = 0;
  // The button marked default for the focused form, or null.
  virtual MarkupNode* GetDefaultButton() = 0;
  virtual void SetDefaultButton(MarkupNode* button) = 0;
  // The tree's answer for a control: its own disabled attribute or that of
  // a disabled ancestor that disables it.
  virtual bool IsDisabled(MarkupNode* element) = 0;
  // A failure no caller can answer, shown by the window.
  virtual void RaiseErrorStatus(Status status) = 0;
};
