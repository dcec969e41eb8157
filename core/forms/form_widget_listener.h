// FormWidgetListener: what the user does to a form control's widget,
// turned into document work: the new state stored in the element's form
// value, the form events raised by the page, the form-state pseudo-classes
// applied again. The binding owns one for its widget; radio buttons and
// selects get the variants below.
//
// Core thread only; no locks.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/input/ui_control_listener.h"

class FormPageDocument;
class FormWidgetBinding;
class MarkupNode;

class FormWidgetListener : public UiControlListener {
 public:
  enum Variant : int32_t { VARIANT_BASE = 0, VARIANT_RADIO = 1, VARIANT_SELECT = 2 };

  static constexpr int32_t EVENT_CLICK = 7;
  static constexpr int32_t EVENT_MOUSEDOWN = 8;
  static constexpr int32_t EVENT_MOUSEUP = 9;
  static constexpr int32_t EVENT_SELECT = 23;

  // Null when out of memory.
  static Own<FormWidgetListener> Create(FormWidgetBinding* binding, MarkupNode* element, int32_t variant);

  FormWidgetListener(FormWidgetBinding* binding, MarkupNode* element) : binding_(binding), element_(element) {}

  // Check state update.
  void OnClick(UiControl* widget, int32_t datum) override;
  // A click event at the widget's document position.
  void OnKeyActivate(UiControl* widget, int32_t datum) override;
  // Typed text is only marked changed; other controls raise change now.
  void OnChange(UiControl* widget, int32_t extra) override;
  void OnChangeCommitted(UiControl* widget) override;
  void OnSelectionChanged(UiControl* widget) override;

 protected:
  // The page the binding's document belongs to, or null.
  FormPageDocument* Page() const;
  // A failed document call is reported to the window as out of memory.
  void Report(Status status) const;

  FormWidgetBinding* binding_;
  MarkupNode* element_;
};

// Its click also checks the radio button and unchecks its group.
class RadioWidgetListener final : public FormWidgetListener {
 public:
  using FormWidgetListener::FormWidgetListener;
  void OnClick(UiControl* widget, int32_t datum) override;
};

// A press or release on a drop-down row reaches that row's option.
class SelectWidgetListener final : public FormWidgetListener {
 public:
  using FormWidgetListener::FormWidgetListener;
  void OnMouse(UiControl* widget, int32_t index, int32_t x, int32_t y, int32_t button, int32_t pressed,
               int32_t value) override;
};
