// CalendarWidget: the month calendar of a date field's pop-up, for choosing
// a day, a week or a month. It shows one month as six weeks of seven days
// from Monday, with weekday names above, ISO week numbers on the left
// (day and week modes), a top row of previous-month button, month name,
// next-month button and year field, and a bottom row of today and clear
// buttons. Days outside the limits or off the step grid are grey and
// cannot be chosen; a choice is stored and the listener told.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"
#include "core/widgets/values/date_value.h"

class ButtonWidget;
class DateFieldWidget;
class EditWidget;
class NumberWidget;

class CalendarWidget : public UiControl {
 public:
  static constexpr int32_t ROWS = 6;
  static constexpr int32_t COLUMNS = 7;
  static constexpr int32_t FIRST_YEAR = 1582;
  static constexpr int32_t LAST_YEAR = 9999;
  enum Mode : int32_t { MODE_DATE = 0, MODE_WEEK = 1, MODE_MONTH = 2 };

  struct DayCell {
    PixelRect rect{};
    int32_t day = 0;
    bool selectable = false;  // may be chosen now
    bool active = false;      // allowed by limits and step
    bool sunday = false;
  };
  struct WeekCell {
    PixelRect rect{};
    int32_t week = 0;
    bool selectable = false;
    bool active = false;
  };

  CalendarWidget();
  ~CalendarWidget() override;

  // STATUS_NO_MEMORY when the calendar or one of its parts cannot be made.
  [[nodiscard]] static Status Create(Own<CalendarWidget>* out);

  // Fills the grid for the date's month, kept within the limits and from
  // January 1582 on; STATUS_OUT_OF_RANGE for a year outside 0 to 9999,
  // which changes nothing.
  [[nodiscard]] Status ShowMonth(const DateValue& date);
  [[nodiscard]] Status SetWeekMode();
  [[nodiscard]] Status SetMonthMode();
  // STATUS_OUT_OF_RANGE for a year outside 0 to 9999.
  [[nodiscard]] Status SetMinimum(const DateValue& date);
  [[nodiscard]] Status SetMaximum(const DateValue& date);
  // In the owner's units: days, weeks or months by mode.
  [[nodiscard]] Status SetStep(double base, double step);
  bool GetChosenDate(DateValue* out) const;
  bool GetChosenWeek(IsoWeek* out) const;
  bool IsDateSelectable(const DateValue& date) const;
  bool IsWeekSelectable(const IsoWeek& week) const;
  // Focus coming in from the date field: the first top-row control, or
  // the last active day.
  void FocusFirst();
  void FocusLast();

  // The date field reads and writes these directly.
  bool clear_chosen = false;
  DateFieldWidget* owner = nullptr;

  int32_t GetMode() const { return mode_; }
  MonthValue GetShownMonth() const { return MonthValue{shown_.year, shown_.month}; }
  const DayCell& GetDayCell(int32_t row, int32_t column) const { return cells_[row][column]; }
  const WeekCell& GetWeekCell(int32_t row) const { return weeks_[row]; }
  const PixelRect& GetGridRect() const { return grid_; }
  // The focused cell: column -1 for a week cell, row -1 for none.
  void GetFocusedCell(int32_t* row, int32_t* column) const;
  void GetHoveredCell(int32_t* row, int32_t* column) const {
    *row = hover_row_;
    *column = hover_column_;
  }
  ButtonWidget* GetClearButton() const { return clear_; }
  ButtonWidget* GetTodayButton() const { return today_; }
  ButtonWidget* GetPreviousButton() const { return previous_; }
  ButtonWidget* GetNextButton() const { return next_; }
  EditWidget* GetMonthLabel() const { return month_label_; }
  NumberWidget* GetYearField() const { return year_; }

  // UiControl
  bool SetEnabled(bool enabled) override;
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns = 0, int32_t rows = 0) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnResized(int32_t width, int32_t height) override;
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

 private:
  class ChildListener : public UiControlListener {
   public:
    explicit ChildListener(CalendarWidget* owner) : owner_(owner) {}
    void OnClick(UiControl* widget, int32_t datum) override;
    void OnChange(UiControl* widget, int32_t extra) override;

   private:
    CalendarWidget* owner_;
  };
  // Measures and draws in a share of the widget's font size.
  class ScaledTextOwner : public WidgetTextOwnerAdapter {
   public:
    explicit ScaledTextOwner(UiControl* widget) : WidgetTextOwnerAdapter(widget), widget_(widget) {}
    bool GetTextFont(WidgetTextFont* font) override;
    int32_t GetTextAlignment() override { return 1; }
    int32_t numerator = 1;
    int32_t denominator = 1;

   private:
    UiControl* widget_;
  };

  [[nodiscard]] Status MakeButton(ButtonWidget** out, int32_t caption_id);
  [[nodiscard]] Status MakeArrow(ButtonWidget** out, const char* skin, const uni_char* text);
  [[nodiscard]] Status ShowShownMonthAgain() { return ShowMonth(shown_); }
  int32_t FirstWeekday() const;
  // The date a cell stands for, and whether it lies in the shown month.
  DateValue CellDate(int32_t row, int32_t column, int32_t* month_offset) const;
  bool HitCell(WidgetPoint point, int32_t* row, int32_t* column) const;
  void ChooseCell(int32_t row, int32_t column);
  void Tell();
  void FocusCell(int32_t row, int32_t column);
  void FocusChild(UiControl* child);
  int32_t FocusedChildIndex() const;
  bool MoveCellFocus(uint32_t key);
  bool MoveChildFocus(uint32_t key);
  bool FocusFirstActiveCell();
  int32_t TextWidth(const uni_char* text, int32_t numerator, int32_t denominator);
  void DrawText(const PixelRect& box, const uni_char* text, uint32_t colour, bool underline);
  void FillBox(const PixelRect& rect, uint32_t colour);
  void DrawDottedRect(const PixelRect& rect);
  void UpdateActiveFlags();

  ChildListener child_listener_{this};
  DayCell cells_[ROWS][COLUMNS];
  WeekCell weeks_[ROWS];
  ButtonWidget* clear_ = nullptr;
  ButtonWidget* today_ = nullptr;
  ButtonWidget* previous_ = nullptr;
  EditWidget* month_label_ = nullptr;
  ButtonWidget* next_ = nullptr;
  NumberWidget* year_ = nullptr;
  DateValue shown_{2000, 0, 1};
  ScaledTextOwner text_owner_{this};
  WidgetText text_;
  DateValue chosen_date_{0, 0, 1};
  IsoWeek chosen_week_{0, 0};
  DateValue maximum_{};
  DateValue minimum_{};
  bool has_maximum_ = false;
  bool has_minimum_ = false;
  bool day_focus_ = false;
  bool week_focus_ = false;
  int32_t focus_row_ = 0;
  int32_t focus_column_ = 0;
  bool has_step_ = false;
  double step_base_ = 0;
  double step_ = 0;
  int32_t hover_row_ = -1;
  int32_t hover_column_ = -1;
  PixelRect grid_{};
  int32_t mode_ = MODE_DATE;
  bool read_only_ = false;
  bool cells_enabled_ = true;
  bool showing_ = false;
};

// Language texts of the calendar, with English when the file has none.
void GetCalendarText(int32_t id, UniString* out);
