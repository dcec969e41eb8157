// NumberWidget: the field of a number input and the calendar's year field.
// A single-line edit holds the text and a spinner at its right end steps
// it within the limits on the grid of step base and step; each arrow is
// enabled only while a step its way can succeed. Every decision reads the
// edit's current text: the widget keeps no number of its own.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/values/form_number.h"

class EditWidget;
class SpinnerWidget;

class NumberWidget : public UiControl {
 public:
  NumberWidget();
  ~NumberWidget() override;

  // -2 when the widget or a child cannot be made.
  [[nodiscard]] static Status Create(Own<NumberWidget>* out);

  void SetMinimum(double value);
  void SetMaximum(double value);
  double GetMinimum() const { return minimum_; }
  double GetMaximum() const { return maximum_; }
  // The form code writes the grid directly; 0 is "any" (no stepping).
  void SetStepBase(double base) { step_base_ = base; }
  void SetStep(double step) { step_ = step; }
  void SetWrap(bool wrap) { wrap_ = wrap; }
  // Written as a form number, with notification.
  [[nodiscard]] Status SetValue(double value);
  void SelectAll() override;
  // What the field needs beside its text at that height.
  int32_t GetExtraWidth(int32_t height);
  // One step up (+1) or down (-1), from the limits when the text is no number.
  void Step(int32_t direction);
  // Whether the edit's whole text reads as a number, and which.
  bool ReadNumber(double* value) const;

  EditWidget* GetEdit() const { return edit_; }
  SpinnerWidget* GetSpinner() const { return spinner_; }

  // UiControl
  void EndChanges() override;
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void OnResized(int32_t width, int32_t height) override;
  // -1 for a text that is not a finite number; empty is accepted.
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  int32_t GetKind() const override { return WIDGET_KIND_NUMBER; }
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

 private:
  class ChildListener : public UiControlListener {
   public:
    explicit ChildListener(NumberWidget* owner) : owner_(owner) {}
    void OnClick(UiControl* widget, int32_t datum) override;
    void OnChange(UiControl* widget, int32_t extra) override;
    void OnChangeCommitted(UiControl* widget) override;

   private:
    NumberWidget* owner_;
  };

  void UpdateArrows();
  void ClickArrow(int32_t datum);

  ChildListener child_listener_{this};
  EditWidget* edit_ = nullptr;
  SpinnerWidget* spinner_ = nullptr;
  double minimum_ = FORM_NUMBER_NO_MINIMUM;
  double maximum_ = FORM_NUMBER_NO_MAXIMUM;
  double step_base_ = 0;
  double step_ = 1;
  bool wrap_ = false;
};

// Reads a whole text as the script engine reads numbers: true only when
// nothing follows the number and it is finite.
bool ReadWholeNumber(std::u16string_view text, double* value);
