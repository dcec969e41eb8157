// The core a widget benchmark runs in: the widgets module on a fresh core,
// the classic painter, text measured with fixed advances and recording
// views, so the figures are the widgets' own.
#pragma once

#include <benchmark/benchmark.h>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/modules/module_slots.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/paint/classic_widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/testing/recording_widget_view.h"

class BenchTextSource : public TextViewSource {
 public:
  TextDrawingView* GetTextView(WidgetView*) override { return &view; }
  RecordingTextView view;
};

// Runs body inside the core; reports a skipped benchmark when the core
// cannot start.
template <class Body>
void RunWithWidgetCore(benchmark::State& state, Body&& body) {
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  {
    WidgetsModule widgets;
    BenchTextSource text;
    WidgetPainterSet painters(MakeOwn<ClassicWidgetPainter>(nullptr, nullptr));
    RecordingViewFactory views;
    RecordingWindowSide window_side;
    if (g_core.InstallModule(MODULE_SLOT_WIDGETS, &widgets).IsOk() &&
        RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) {
      views.window_side = &window_side;
      widgets.SetViewFactory(&views);
      widgets.SetPainterSet(&painters);
      TextViewSource::Install(&text);
      body();
      TextViewSource::Install(nullptr);
      g_core.DestroyModules();
    } else {
      state.SkipWithError("no widgets module");
    }
  }
  Core::Delete();
}
