// A drop-down of 1,000 and 10,000 options in groups of 50: opening (the
// pop-up made, its list sharing the items and placed), a typeahead key and
// "Next item" while closed. The target is opening 10,000 options within 12x
// of 1,000.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/widget_bench_core.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/dropdown/dropdown_popup.h"
#include "core/widgets/dropdown/dropdown_widget.h"
#include "core/widgets/list/list_widget.h"

namespace {

// A pop-up window that only keeps its rectangle.
class SilentWindow : public PortWindow {
 public:
  // Reports success without creating a system window, so that opening the drop-down costs only the
  // widget's own work.
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override { return STATUS_OK; }
  void Show(int32_t) override {}
  void Hide(int32_t) override {}
  void SetPosition(int32_t, int32_t) override {}
  void SetSize(int32_t, int32_t) override {}
  // Position and size read back as zero, whatever was set before.
  void GetPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void GetSize(int32_t* w, int32_t* h) override { *w = *h = 0; }
};

// The factory that DropdownPopup calls for its window. On failure out is left untouched.
Status MakeSilentWindow(Own<PortWindow>* out) {
  Own<SilentWindow> window = MakeOwn<SilentWindow>();
  if (window == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(window);
  return STATUS_OK;
}

// Builds the closed drop-down untimed and hands it to body, which runs the timed loop. Everything
// happens inside RunWithWidgetCore, so the widget is gone before that call returns.
template <class Body>
void WithDropdown(benchmark::State& state, Body&& body) {
  const int64_t count = state.range(0);
  RunWithWidgetCore(state, [&] {
    // Installed before any pop-up can be opened, and removed again only after the drop-down is
    // destroyed.
    DropdownPopup::SetWindowFactory(&MakeSilentWindow);
    FontInfo face;
    Own<DropdownWidget> dropdown;
    bool made = DropdownWidget::Create(&dropdown).IsOk();
    if (made) {
      dropdown->SetFont(&face, 12, false, 4, 0, 0);
      dropdown->SetRect(PixelRect{0, 0, 120, 20}, false);
    }
    for (int64_t i = 0; made && i < count; ++i) {
      // Items 0 to 49 form the first group, so 1000 options make 20 groups. The count must be a
      // multiple of 50, or the last group would stay open.
      if (i % 50 == 0) made = dropdown->BeginGroup(u"group").IsOk();
      const std::u16string name = u"option " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
      made = made && dropdown->AddItem(name.c_str()).IsOk();
      if (made && i % 50 == 49) made = dropdown->EndGroup().IsOk();
    }
    if (made) {
      body(state, dropdown.get());
    } else {
      state.SkipWithError("out of memory");
    }
    dropdown.reset();
    DropdownPopup::SetWindowFactory(nullptr);
  });
}

void OpenDropdown(benchmark::State& state) {
  WithDropdown(state, [](benchmark::State& s, DropdownWidget* dropdown) {
    for (auto _ : s) {
      // Each pass also closes the pop-up, so the next one opens from the same state; the time
      // covers both.
      dropdown->Open();
      if (dropdown->GetPopup() == nullptr) {
        s.SkipWithError("the pop-up did not open");
        break;
      }
      (void)dropdown->Close(true);
    }
  });
}
BENCHMARK(OpenDropdown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void TypeaheadKey(benchmark::State& state) {
  WithDropdown(state, [](benchmark::State& s, DropdownWidget* dropdown) {
    int i = 0;
    for (auto _ : s) {
      // Each key starts a new search, as after a pause.
      list_typeahead::Reset();
      // Alternates a hit and a miss: every name begins with "option", so 'o' matches at once and
      // 'z' matches nothing.
      InputCommand key(list_action::KEY_PRESSED, i++ % 2 == 0 ? u'o' : u'z');
      benchmark::DoNotOptimize(dropdown->HandleInputAction(&key));
    }
  });
}
BENCHMARK(TypeaheadKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void NextItem(benchmark::State& state) {
  WithDropdown(state, [](benchmark::State& s, DropdownWidget* dropdown) {
    for (auto _ : s) {
      InputCommand next(list_action::NEXT_ITEM, 0);
      // When the command is not handled, the selection returns to the first item, so the loop can
      // run for any number of iterations.
      if (!dropdown->HandleInputAction(&next)) dropdown->SetSelection(0, true);
    }
  });
}
BENCHMARK(NextItem)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
