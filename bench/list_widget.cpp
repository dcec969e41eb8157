// A list box of 1,000 and 10,000 options in groups of 50: measuring every
// row, painting the rows in view scrolled to the middle, mapping an option
// to its item index and a typeahead key. The target is painting and
// typeahead on 10,000 options within 1.5x of 1,000.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/widget_bench_core.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/list/list_widget.h"

namespace {

template <class Body>
void WithList(benchmark::State& state, Body&& body) {
  const int64_t count = state.range(0);
  RunWithWidgetCore(state, [&] {
    RecordingWidgetView view;
    FontInfo face;
    Own<ListWidget> list;
    bool made = ListWidget::Create(&list, false).IsOk();
    if (made) {
      list->SetDocumentView(&view);
      list->SetFont(&face, 12, false, 4, 0, 0);
      list->SetRect(PixelRect{0, 0, 120, 154}, false);
    }
    for (int64_t i = 0; made && i < count; ++i) {
      if (i % 50 == 0) made = list->BeginGroup(u"group").IsOk();
      const std::u16string name = std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" option";
      made = made && list->AddItem(name.c_str()).IsOk();
      if (made && i % 50 == 49) made = list->EndGroup().IsOk();
    }
    if (made) {
      list->UpdateScrollbar();
      body(state, list.get(), &view);
    } else {
      state.SkipWithError("out of memory");
    }
  });
}

void MeasureAllRows(benchmark::State& state) {
  WithList(state, [](benchmark::State& s, ListWidget* list, RecordingWidgetView*) {
    for (auto _ : s) list->MeasureAll();
  });
}
BENCHMARK(MeasureAllRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void PaintVisibleRows(benchmark::State& state) {
  WithList(state, [](benchmark::State& s, ListWidget* list, RecordingWidgetView* view) {
    list->Select(list->GetModel()->OptionCount() / 2, true);
    for (auto _ : s) {
      view->log.Clear();
      list->Paint(PixelRect{0, 0, 120, 154}, 0);
    }
  });
}
BENCHMARK(PaintVisibleRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void MapOptionToItem(benchmark::State& state) {
  WithList(state, [](benchmark::State& s, ListWidget* list, RecordingWidgetView*) {
    const ListModel* model = list->GetModel();
    int32_t option = 0;
    for (auto _ : s) {
      benchmark::DoNotOptimize(model->OptionToItemIndex(option));
      option = (option + 7919) % model->OptionCount();
    }
  });
}
BENCHMARK(MapOptionToItem)->Arg(1000)->Arg(10000)->Unit(benchmark::kNanosecond);

void TypeaheadKey(benchmark::State& state) {
  WithList(state, [](benchmark::State& s, ListWidget* list, RecordingWidgetView*) {
    int i = 0;
    for (auto _ : s) {
      // Each key starts a new search, as after a pause.
      list_typeahead::Reset();
      InputCommand key(list_action::KEY_PRESSED, u'a' + (i++ % 26));
      benchmark::DoNotOptimize(list->HandleInputAction(&key));
    }
  });
}
BENCHMARK(TypeaheadKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
