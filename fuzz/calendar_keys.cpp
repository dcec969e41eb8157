// Byte-coded actions into a month calendar with random modes, limits and
// steps: arrow keys, Enter and Space, presses and hovers at random points,
// the month buttons, shown months and read-only. After each step the
// focused cell lies in the grid and is active, and a chosen day or week is
// one the calendar allows.
#include <cstdint>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_key_names.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/dates/calendar_widget.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;

const uint32_t kKeys[] = {INPUT_KEY_UP, INPUT_KEY_DOWN, INPUT_KEY_LEFT, INPUT_KEY_RIGHT, INPUT_KEY_ENTER,
                          INPUT_KEY_SPACE, 'x'};
// Holds zero and fractions as well as whole steps, so SetStep also meets values that are no whole
// number of units.
const double kSteps[] = {0, 1, 1.5, 2, 3, 7, 0.5, 12};

// Years run from 1970 to 2029, or in one pick of eight from 9970 to 10029: in_range 5 gives 1975
// or 9975. Months count from 0 and days from 1. The day is picked last because its range depends
// on year and month.
DateValue RandomDate(Bytes& in) {
  const int in_range = in.Pick(60);
  const int offset = in.Pick(8) == 0 ? 8400 : 400;
  const int16_t year = static_cast<int16_t>(1570 + in_range + offset);
  const uint8_t month = static_cast<uint8_t>(in.Pick(12));
  const uint8_t day = static_cast<uint8_t>(1 + in.Pick(DaysInMonth(year, month)));
  return DateValue{year, month, day};
}

void CheckState(CalendarWidget& calendar) {
  int32_t row = 0, column = 0;
  calendar.GetFocusedCell(&row, &column);
  // A negative row means that no cell has the focus. Column -1 stands for the week cell of the
  // row, hence the lower bound of -1.
  if (row >= 0) {
    fuzz::Check(row < CalendarWidget::ROWS && column >= -1 && column < CalendarWidget::COLUMNS);
    fuzz::Check(column >= 0 ? calendar.GetDayCell(row, column).active : calendar.GetWeekCell(row).active);
  }
  const MonthValue shown = calendar.GetShownMonth();
  fuzz::Check(shown.year >= CalendarWidget::FIRST_YEAR && shown.year <= CalendarWidget::LAST_YEAR && shown.month < 12);
}

// Checks each choice as it is told: the day or week is one the calendar
// allows at that moment.
class ChoiceCheck : public UiControlListener {
 public:
  // The test happens at the moment of choice because a later limit or step may rule out a day that
  // was allowed when chosen. A cleared choice has no date or week to test.
  void OnClick(UiControl* widget, int32_t) override {
    auto* calendar = static_cast<CalendarWidget*>(widget);
    if (calendar->clear_chosen) return;
    if (calendar->GetMode() == CalendarWidget::MODE_WEEK) {
      IsoWeek week;
      fuzz::Check(calendar->GetChosenWeek(&week) && calendar->IsWeekSelectable(week));
    } else {
      DateValue date;
      fuzz::Check(calendar->GetChosenDate(&date) && calendar->IsDateSelectable(date));
    }
  }
};

void Run(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  Own<CalendarWidget> calendar;
  if (CalendarWidget::Create(&calendar).IsError()) return;
  // Mode 0 leaves the calendar as created.
  const int mode = in.Pick(3);
  if (mode == 1) fuzz::Check(calendar->SetWeekMode().IsOk());
  if (mode == 2) fuzz::Check(calendar->SetMonthMode().IsOk());
  calendar->SetRect(PixelRect{0, 0, 180 + in.Pick(100), 160 + in.Pick(100)});
  ChoiceCheck check;
  calendar->SetListener(&check, true);
  for (int step = 0; step < 200 && !in.Done(); ++step) {
    Status status = STATUS_OK;
    switch (in.Pick(10)) {
      case 0:
      case 1:
      case 2: {
        // Three of the ten actions lead here, so keys come up more often than any other action.
        InputCommand key(154, static_cast<int32_t>(kKeys[in.Pick(sizeof(kKeys) / sizeof(kKeys[0]))]));
        calendar->HandleInputAction(&key);
        break;
      }
      case 3: {
        const int32_t button = in.Pick(4) == 0 ? 1 : 0;
        // Coordinates run from -10 to 289 while the widget is at most 279 by 259, so presses also
        // land outside it. The braces fix the order: x is read before y.
        calendar->OnPointerDown(WidgetPoint{in.Pick(300) - 10, in.Pick(300) - 10}, button, 1);
        break;
      }
      case 4:
        calendar->OnPointerMove(WidgetPoint{in.Pick(300) - 10, in.Pick(300) - 10});
        break;
      case 5:
        (in.Pick(2) == 0 ? calendar->GetPreviousButton() : calendar->GetNextButton())->Click(false);
        break;
      case 6:
        status = calendar->ShowMonth(RandomDate(in));
        break;
      case 7:
        status = in.Pick(2) == 0 ? calendar->SetMinimum(RandomDate(in)) : calendar->SetMaximum(RandomDate(in));
        break;
      case 8: {
        // Read in its own statement so that it comes before the pick in the call below.
        const double step = kSteps[in.Pick(sizeof(kSteps) / sizeof(kSteps[0]))];
        status = calendar->SetStep(in.Pick(5), step);
        break;
      }
      default:
        calendar->SetReadOnly(in.Pick(3) == 0);
        (void)calendar->SetEnabled(in.Pick(5) != 0);
        break;
    }
    // A refused month, limit or step is a valid answer; any other error is not.
    fuzz::Check(status.IsOk() || status == STATUS_OUT_OF_RANGE);
    CheckState(*calendar);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    WidgetsModule widgets;
    fuzz::Check(g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    // Run has destroyed its calendar by now, so no widget outlives the widgets module.
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
