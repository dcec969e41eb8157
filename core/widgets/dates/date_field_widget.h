// DateFieldWidget: the control of date, week and month inputs. It looks
// like a closed drop-down showing the value's text; pressing it or Enter
// opens a pop-up with a month calendar, and choosing a day, a week, today
// or clear sets the field and closes the pop-up. The value and the limits
// are the calendar values; limits are kept as days so the calendar can
// grey out days. The pop-up is destroyed only from core message 6, never
// inside one of the calendar's own calls.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/paint/dropdown_paint_source.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"
#include "core/widgets/values/date_value.h"

class CalendarWidget;
class DatePopupWindow;

class DateFieldWidget : public UiControl, public DropdownPaintSource {
 public:
  enum Kind : int32_t { KIND_MONTH = 0, KIND_WEEK = 1, KIND_DATE = 2 };

  DateFieldWidget();
  ~DateFieldWidget() override;

  // STATUS_NO_MEMORY when the widget cannot be made.
  [[nodiscard]] static Status Create(Own<DateFieldWidget>* out);

  void SetKind(int32_t kind) { kind_ = kind; }
  // The widest text the kind shows, which the field's width is measured by,
  // and the room the field takes beside it.
  static const uni_char* SampleText(int32_t kind);
  static constexpr int32_t EXTRA_WIDTH = 28;
  int32_t GetKind() const override { return WIDGET_KIND_GENERIC; }
  int32_t GetFieldKind() const { return kind_; }
  // The value by kind; a month keeps day 0.
  void SetDate(const DateValue& date);
  void SetWeek(const IsoWeek& week);
  void SetMonth(const MonthValue& month);
  bool HasValue() const { return has_value_; }
  void ClearValue() { has_value_ = false; }
  DateValue GetDate() const { return date_; }
  IsoWeek GetWeek() const { return week_; }
  MonthValue GetMonth() const { return MonthValue{date_.year, date_.month}; }
  // False when a limit of the same day is set already.
  bool SetMinDate(const DateValue& date);
  bool SetMaxDate(const DateValue& date);
  bool SetMinWeek(const IsoWeek& week) { return SetMinDate(week.FirstDay()); }
  bool SetMaxWeek(const IsoWeek& week) { return SetMaxDate(week.LastDay()); }
  bool SetMinMonth(const MonthValue& month) { return SetMinDate(month.FirstDay()); }
  bool SetMaxMonth(const MonthValue& month) { return SetMaxDate(month.LastDay()); }
  void ClearMinDate() { has_minimum_ = false; }
  void ClearMaxDate() { has_maximum_ = false; }
  bool GetMinDate(DateValue* out) const;
  bool GetMaxDate(DateValue* out) const;
  // Step 0 removes a step; in days, weeks or months by kind.
  void SetStep(double base, double step);
  bool HasStep() const { return has_step_; }
  void ToggleDropdown();
  // At once only from the message handler or when no calendar call is on
  // the stack; otherwise the pop-up hides now and goes with message 6.
  void ClosePopup(bool immediately);
  DatePopupWindow* GetPopup() const { return popup_; }
  bool IsPopupShown() const override { return popup_ != nullptr; }
  // The value's text is painted by the field, inside the painters' content.
  bool PaintsFieldItself() const override { return true; }
  ListWidgetItem* GetShownItem() override { return nullptr; }
  WidgetText* GetFieldText() override { return nullptr; }
  CalendarWidget* GetCalendar() const;
  // Told by the pop-up as its window goes.
  void OnPopupWindowGone();

  // UiControl
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns = 0, int32_t rows = 0) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerLeave() override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  // Empty: no value; -1 for a text that is not of the kind's form.
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

 protected:
  // The pop-up and its platform window; tests put a recording one here.
  [[nodiscard]] virtual Status MakePopup(Own<DatePopupWindow>* out);

 private:
  class CalendarListener : public UiControlListener {
   public:
    explicit CalendarListener(DateFieldWidget* owner) : owner_(owner) {}
    void OnClick(UiControl* widget, int32_t datum) override;
    void OnMouse(UiControl* widget, int32_t index, int32_t x, int32_t y, int32_t button, int32_t pressed,
                 int32_t click_count) override;

   private:
    DateFieldWidget* owner_;
  };
  class MessagePart : public MessageListener {
   public:
    explicit MessagePart(DateFieldWidget* owner) : owner_(owner) {}
    void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

   private:
    DateFieldWidget* owner_;
  };

  [[nodiscard]] Status OpenPopup();
  void DestroyPopup();
  void OnCalendarChoice();
  void ClearPopupShown();
  bool FocusInsideCalendar() const;

  CalendarListener calendar_listener_{this};
  MessagePart message_part_{this};
  bool subscribed_ = false;
  bool read_only_ = false;
  DateValue minimum_{};
  DateValue maximum_{};
  bool has_minimum_ = false;
  bool has_maximum_ = false;
  bool has_value_ = false;
  bool hover_ = false;
  bool has_step_ = false;
  double step_base_ = 0;
  double step_ = 0;
  DateValue date_{};
  IsoWeek week_{};
  int32_t kind_ = KIND_DATE;
  DatePopupWindow* popup_ = nullptr;
  bool close_posted_ = false;
  WidgetTextOwnerAdapter text_owner_{this};
  WidgetText text_;
};
