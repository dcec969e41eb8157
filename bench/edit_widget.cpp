// Typing into a single-line field one character at a time: each keystroke
// inserts, merges into the undo record and scrolls to the caret, measured
// by the widget, on 5,000 and 10,000 characters. The target is below 100 us a keystroke, and
// 10,000 characters within 2.2x of 5,000.
#include <benchmark/benchmark.h>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/testing/widget_text_doubles.h"

namespace {

void TypeCharacters(benchmark::State& state) {
  const int64_t count = state.range(0);
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  {
    WidgetsModule widgets;
    FixedAdvanceMeasure measure;
    widgets.SetTextMeasure(&measure);
    if (!g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets).IsOk() ||
        !RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) {
      state.SkipWithError("no widgets module");
      Core::Delete();
      return;
    }
    int64_t checksum = 0;
    for (auto _ : state) {
      Own<EditWidget> edit;
      if (EditWidget::Create(&edit).IsError()) {
        state.SkipWithError("out of memory");
        break;
      }
      edit->SetMaxLength(static_cast<int32_t>(count));
      edit->SetRect(PixelRect{0, 0, 100, 20}, false);
      for (int64_t i = 0; i < count; ++i) {
        const uni_char typed[2] = {static_cast<uni_char>(u'a' + i % 26), 0};
        if (edit->InsertText(typed, false).IsError()) break;
        edit->ScrollToCaret(0);
        checksum += edit->GetHorizontalScroll();
      }
      benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(state.iterations() * count);
    g_core.DestroyModules();
  }
  Core::Delete();
}
BENCHMARK(TypeCharacters)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
