// The month calendar's ShowMonth with limits and a step, for every month
// from 1583 to 9999, in date and week mode. The target is below 20 µs a
// month (the per_month counter, in seconds).
#include <benchmark/benchmark.h>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/dates/calendar_widget.h"

namespace {

void ShowEveryMonth(benchmark::State& state, bool week_mode) {
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  {
    // The module lives on the stack and g_core keeps its address, so the scope must not end before
    // DestroyModules has run. The calendar is released before that, as it is a widget of this
    // module.
    WidgetsModule widgets;
    (void)g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets);
    (void)RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); });
    Own<CalendarWidget> calendar;
    if (CalendarWidget::Create(&calendar).IsError()) {
      state.SkipWithError("no calendar");
    } else {
      if (week_mode) (void)calendar->SetWeekMode();
      (void)calendar->SetMinimum(DateValue{1600, 2, 15});
      (void)calendar->SetMaximum(DateValue{9990, 9, 20});
      (void)calendar->SetStep(0, week_mode ? 2 : 3);
      int64_t months = 0;
      for (auto _ : state) {
        // Years outside the limits are shown too, so months that are wholly out of range count in
        // the average. Months run from 0 to 11, and one iteration shows 8,417 x 12 = 101,004 of
        // them.
        for (int16_t year = 1583; year <= 9999; ++year) {
          for (uint8_t month = 0; month < 12; ++month) {
            benchmark::DoNotOptimize(calendar->ShowMonth(DateValue{year, month, 1}));
            ++months;
          }
        }
      }
      // A rate is months per second; inverted, it is seconds per month. At 20 µs a month, one
      // iteration would take about 2 seconds.
      state.counters["per_month"] =
          benchmark::Counter(static_cast<double>(months), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    calendar.reset();
    g_core.DestroyModules();
  }
  Core::Delete();
}

void BM_ShowMonthDateMode(benchmark::State& state) { ShowEveryMonth(state, false); }
void BM_ShowMonthWeekMode(benchmark::State& state) { ShowEveryMonth(state, true); }

BENCHMARK(BM_ShowMonthDateMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMonthWeekMode)->Unit(benchmark::kMillisecond);

}  // namespace
