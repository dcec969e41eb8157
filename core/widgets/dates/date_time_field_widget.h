// DateTimeFieldWidget: the control of datetime and datetime-local inputs:
// a date field and a time field side by side, and for datetime the label
// "UTC". It keeps the time part's limits and step grid right for the
// chosen day, and fills in the other part when the user sets one: noon for
// a new day, a default day for a typed time.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/values/time_value.h"

class DateFieldWidget;
class EditWidget;
class TimeFieldWidget;

class DateTimeFieldWidget : public UiControl {
 public:
  static constexpr double DAY_MS = 86400000;

  DateTimeFieldWidget();
  ~DateTimeFieldWidget() override;

  // STATUS_NO_MEMORY when the field or a part cannot be made.
  [[nodiscard]] static Status Create(Own<DateTimeFieldWidget>* out);

  [[nodiscard]] Status SetValue(const DateValue& date, const TimeValue& time);
  // Only with a day and a time.
  bool GetValue(DateTimeValue* out) const;
  // A day or a time.
  bool HasValue() const;
  void SetMinimum(const DateTimeValue& limit);
  void SetMaximum(const DateTimeValue& limit);
  void ClearMinimum();
  void ClearMaximum();
  // Milliseconds since the epoch and milliseconds.
  void SetStep(double base, double step);
  // Set for datetime inputs (the zone is written and needed), clear for
  // datetime-local; -2 when the label cannot be made.
  [[nodiscard]] Status SetShowZone(bool show);
  bool ShowsZone() const { return show_zone_; }

  DateFieldWidget* GetDatePart() const { return date_; }
  TimeFieldWidget* GetTimePart() const { return time_; }
  EditWidget* GetZoneLabel() const { return zone_; }

  // UiControl
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns = 0, int32_t rows = 0) override;
  void OnResized(int32_t width, int32_t height) override;
  // -1 for a text that is not a date-time of the field's form.
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

 private:
  class PartListener : public UiControlListener {
   public:
    explicit PartListener(DateTimeFieldWidget* owner) : owner_(owner) {}
    void OnChange(UiControl* widget, int32_t extra) override;

   private:
    DateTimeFieldWidget* owner_;
  };

  [[nodiscard]] Status MakeZoneLabel();
  void UpdateTimeLimits();
  void ApplyStepForDay(const DateValue& day);
  void OnDateChanged();
  void OnTimeChanged();
  int32_t ZoneWidth();

  PartListener part_listener_{this};
  DateFieldWidget* date_ = nullptr;
  TimeFieldWidget* time_ = nullptr;
  EditWidget* zone_ = nullptr;
  DateTimeValue minimum_{};
  DateTimeValue maximum_{};
  bool has_minimum_ = false;
  bool has_maximum_ = false;
  bool has_step_ = false;
  double step_base_ = 0;
  double step_ = 0;
  bool show_zone_ = false;
};
