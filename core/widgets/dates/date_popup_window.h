// DatePopupWindow: the pop-up of a date field, holding its calendar one
// pixel inside the window, in the document's scale.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/widgets/popup/form_popup_window.h"

class CalendarWidget;
class DateFieldWidget;

class DatePopupWindow : public FormPopupWindow {
 public:
  explicit DatePopupWindow(DateFieldWidget* owner) : owner_(owner) {}
  ~DatePopupWindow() override;

  void SetCalendar(CalendarWidget* calendar) { calendar_ = calendar; }
  CalendarWidget* GetCalendar() const { return calendar_; }
  // Percent; 0 or less counts as 100.
  void SetScale(int32_t percent) { scale_ = percent > 0 ? percent : 100; }
  int32_t GetScale() const { return scale_; }
  void MarkSetUp() { set_up_ = true; }
  bool IsSetUp() const { return set_up_; }
  // Whether a press on the field has been passed on into the calendar.
  bool pressed_passed = false;
  // The screen rectangle it was shown at.
  PixelRect shown_at{};

  void OnResized(int32_t width, int32_t height) override;
  void OnCloseRequested() override;
  void OnWindowGone() override;
  void OnFocusLost(InputTarget* new_target, InputTarget* old_target, int reason) override;

 private:
  DateFieldWidget* owner_;
  CalendarWidget* calendar_ = nullptr;
  int32_t scale_ = 100;
  bool set_up_ = false;
};
