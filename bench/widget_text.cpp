// One line of widget text at the field's longest, 65,530 characters, and at
// half of it: words of Latin, Hebrew and Arabic letters, digits and
// punctuation. Each step on its own: cutting the text into runs
// (TextRunArray::Layout, levels by the full resolver), measuring the text,
// a hit test and a caret place at spread points. The target is the whole
// line within 2.2x of the half (no quadratic run building).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/port/pixel_rect.h"
#include "core/widgets/testing/recording_text_view.h"
#include "core/widgets/text/resolver_level_source.h"
#include "core/widgets/text/text_run.h"
#include "core/widgets/text/text_run_hooks.h"
#include "core/widgets/text/widget_text.h"

namespace {

constexpr int32_t LONGEST = WidgetText::DEFAULT_MAX_LENGTH;

// Words of one script each, with spaces, digits and punctuation between.
std::vector<uni_char> MixedLine(int32_t length) {
  static const uni_char* const WORDS[] = {u"field", u"\u05e9\u05dc\u05d5\u05dd", u"2024", u"\u0645\u0631\u062d\u0628\u0627",
                                          u"(text)", u"\u05d0\u05d1", u"value,", u"\u0661\u0662\u0663"};
  std::vector<uni_char> line;
  line.reserve(static_cast<size_t>(length) + 1);
  uint32_t seed = 12345;
  while (static_cast<int32_t>(line.size()) < length) {
    seed = seed * 1103515245u + 12345u;
    for (const uni_char* c = WORDS[(seed >> 16) % 8]; *c != 0; ++c) line.push_back(*c);
    line.push_back(u' ');
  }
  line.resize(static_cast<size_t>(length));
  line.push_back(0);
  return line;
}

// The full resolver gives the levels, as it does in the program.
struct ResolverScope {
  ResolverScope() { TextRunHooks::InstallLevelSource(&source); }
  ~ResolverScope() { TextRunHooks::InstallLevelSource(nullptr); }
  ResolverLevelSource source;
};

void LayoutRuns(benchmark::State& state) {
  const int32_t length = static_cast<int32_t>(state.range(0));
  const std::vector<uni_char> line = MixedLine(length);
  ResolverScope resolver;
  int64_t runs = 0;
  for (auto _ : state) {
    TextRunArray array;
    if (array.Layout(line.data(), length, false, false, false, 0, 0, true).IsError()) {
      state.SkipWithError("out of memory");
      break;
    }
    runs += array.Count();
  }
  benchmark::DoNotOptimize(runs);
  state.SetItemsProcessed(state.iterations() * length);
}

// A text laid out once; the body times one step on it.
template <class Step>
void OnMeasuredText(benchmark::State& state, Step&& step) {
  const int32_t length = static_cast<int32_t>(state.range(0));
  const std::vector<uni_char> line = MixedLine(length);
  ResolverScope resolver;
  RecordingTextView view;
  FakeTextOwner owner;
  owner.view = &view;
  WidgetText text;
  if (text.SetText(line.data(), &owner).IsError() || text.Measure().IsError()) {
    state.SkipWithError("out of memory");
    return;
  }
  step(&text, &owner, line);
  state.SetItemsProcessed(state.iterations() * length);
}

void Measure(benchmark::State& state) {
  OnMeasuredText(state, [&state](WidgetText* text, WidgetTextOwner* owner, const std::vector<uni_char>& line) {
    int64_t width = 0;
    for (auto _ : state) {
      // A new text each time, so every run is cut and measured again.
      if (text->SetText(line.data(), owner).IsError() || text->Measure().IsError()) {
        state.SkipWithError("out of memory");
        break;
      }
      width += text->GetWidth();
    }
    benchmark::DoNotOptimize(width);
  });
}

// Sixteen points spread over the line, as a drag across it would give.
constexpr int32_t POINTS = 16;

void HitTest(benchmark::State& state) {
  OnMeasuredText(state, [&state](WidgetText* text, WidgetTextOwner*, const std::vector<uni_char>&) {
    const int32_t width = text->GetWidth();
    const PixelRect field{0, 0, width + 4, 20};
    int64_t sum = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < POINTS; ++i) sum += text->HitTest(field, width / POINTS * i + 3);
    }
    benchmark::DoNotOptimize(sum);
  });
}

void CaretX(benchmark::State& state) {
  OnMeasuredText(state, [&state](WidgetText* text, WidgetTextOwner*, const std::vector<uni_char>& line) {
    const int32_t length = static_cast<int32_t>(line.size()) - 1;
    const PixelRect field{0, 0, text->GetWidth() + 4, 20};
    int64_t sum = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < POINTS; ++i) sum += text->GetCaretX(field, length / POINTS * i + 1, false);
    }
    benchmark::DoNotOptimize(sum);
  });
}

BENCHMARK(LayoutRuns)->Arg(LONGEST / 2)->Arg(LONGEST)->Unit(benchmark::kMicrosecond);
BENCHMARK(Measure)->Arg(LONGEST / 2)->Arg(LONGEST)->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTest)->Arg(LONGEST / 2)->Arg(LONGEST)->Unit(benchmark::kMicrosecond);
BENCHMARK(CaretX)->Arg(LONGEST / 2)->Arg(LONGEST)->Unit(benchmark::kMicrosecond);

}  // namespace
