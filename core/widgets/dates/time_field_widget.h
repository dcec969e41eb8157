// TimeFieldWidget: the control of time inputs: a masked single-line edit
// that takes only digits, with a spinner at its right end. The mask shows
// the separators of the time form and spaces where digits go. The arrows
// and the Up and Down keys step the part under the caret (hours, minutes,
// seconds or fraction) or whole steps, within the limits, wrapping at
// midnight when there are none. Parts the mask does not show (seconds,
// fractions) of a value set by the form survive until the user edits.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/values/time_value.h"

class EditWidget;
class SpinnerWidget;

class TimeFieldWidget : public UiControl {
 public:
  static constexpr int32_t LEVEL_COUNT = 5;
  static constexpr double DAY_MS = 86400000;

  TimeFieldWidget();
  ~TimeFieldWidget() override;

  // STATUS_NO_MEMORY when the field or a child cannot be made.
  [[nodiscard]] static Status Create(Own<TimeFieldWidget>* out);
  // The mask of a precision level (0 to 4): the text form with every digit
  // a space.
  static const uni_char* MaskOf(int32_t level);

  // Shows the time at the field's precision; -2 when out of memory.
  [[nodiscard]] Status SetValue(const TimeValue& time);
  // The typed time, completed from the value set when the mask hides parts.
  bool GetTime(TimeValue* out) const;
  // Neither empty nor the bare mask.
  bool HasText() const;
  [[nodiscard]] Status SetPrecision(int32_t level);
  int32_t GetPrecision() const { return precision_; }
  void SetMinimum(bool set, const TimeValue& time);
  void SetMaximum(bool set, const TimeValue& time);
  // step in milliseconds.
  void SetStep(bool set, const TimeValue& base, double step);
  bool HasStep() const { return has_step_; }
  double GetStep() const { return step_; }
  TimeValue GetStepBase() const { return step_base_; }
  bool GetMinimum(TimeValue* out) const;
  bool GetMaximum(TimeValue* out) const;
  // One step up (+1) or down (-1) by the caret's part or the step.
  void Step(int32_t direction);
  // Empties the field to its mask.
  void Clear();

  EditWidget* GetEdit() const { return edit_; }
  SpinnerWidget* GetSpinner() const { return spinner_; }

  // UiControl
  bool SetEnabled(bool enabled) override;
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns = 0, int32_t rows = 0) override;
  void OnResized(int32_t width, int32_t height) override;
  // Null or empty empties the field; -1 for a text that is no time.
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

 private:
  class ChildListener : public UiControlListener {
   public:
    explicit ChildListener(TimeFieldWidget* owner) : owner_(owner) {}
    void OnClick(UiControl* widget, int32_t datum) override;
    void OnChangeCommitted(UiControl* widget) override;

   private:
    TimeFieldWidget* owner_;
  };

  bool ParseShown(TimeValue* out) const;
  void UpdateArrows();
  double UpperLimitMs() const;
  bool Wraps() const { return !has_minimum_ && !has_maximum_; }
  bool LimitsConsistent() const;
  void TellChange();

  ChildListener child_listener_{this};
  EditWidget* edit_ = nullptr;
  SpinnerWidget* spinner_ = nullptr;
  TimeValue minimum_{};
  TimeValue maximum_{};
  TimeValue step_base_{};
  double step_ = 0;
  bool has_minimum_ = false;
  bool has_maximum_ = false;
  bool has_step_ = false;
  int32_t precision_ = 0;
  TimeValue stored_{};
  bool has_stored_ = false;
  bool read_only_ = false;
};
