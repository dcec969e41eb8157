// Every day from 0001-01-01 to 9999-12-31 written, parsed back, and asked
// its weekday, ISO week and days from 1970, beside a python3 script doing
// the same with datetime (fromisoformat, isoformat, weekday, isocalendar,
// toordinal), both timed as whole runs in this one program. The target is
// at least ten times python's time (release build, median of three runs);
// the python row is its whole command, start-up included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "core/widgets/values/date_value.h"
#include "testing/one_shot_oracle.h"

namespace {

void BM_EveryDay(benchmark::State& state) {
  for (auto _ : state) {
    int64_t sum = 0;
    int64_t days = 0;
    DateValue date{1, 0, 1};
    uni_char text[DateValue::TEXT_LENGTH + 1];
    for (;;) {
      date.ToText(text);
      DateValue parsed;
      if (!DateValue::Parse(std::u16string_view(text, DateValue::TEXT_LENGTH), &parsed)) {
        return state.SkipWithError("a written date did not parse");
      }
      const IsoWeek week = IsoWeekOfDate(parsed);
      sum +=
          DayOfWeek(parsed) + week.week + week.year + static_cast<int64_t>(parsed.DaysSinceEpoch());
      ++days;
      if (date.year == 9999 && date.month == 11 && date.day == 31) break;
      date = date.NextDay();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["days"] = static_cast<double>(days);
  }
}
BENCHMARK(BM_EveryDay)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr const char* DATETIME_SCRIPT = R"(
import datetime, sys
total = 0
day = datetime.date(1, 1, 1)
last = datetime.date(9999, 12, 31).toordinal()
epoch = datetime.date(1970, 1, 1).toordinal()
for n in range(1, last + 1):
    d = datetime.date.fromordinal(n)
    p = datetime.date.fromisoformat(d.isoformat())
    y, w, _ = p.isocalendar()
    total += p.weekday() + w + y + (p.toordinal() - epoch)
print(total)
)";

void BM_PythonEveryDay(benchmark::State& state) {
  for (auto _ : state) {
    nimbo_testing::OneShotOracle oracle;
    const auto start = std::chrono::steady_clock::now();
    if (!oracle.RunPython(DATETIME_SCRIPT, {}, {}, 600000)) {
      std::fprintf(stderr, "form_dates: python3 did not run: %s\n", oracle.Error().c_str());
      return state.SkipWithError("python3 did not run");
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_PythonEveryDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
