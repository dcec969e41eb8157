// Find in page over a laid-out page of about 1 MB (paragraphs of text, a
// searched word in every ninth one), through the geometry harness and the
// interactive document's find: a find-all (the aim is at most 60 ms),
// stepping through its hits (at most 20 us a step), and a find that wraps
// past the end to the page's first paragraph, against one full walk of
// the page's text (a find-all of a word the page does not hold; the aim
// is at most one walk). No peer finds in a page the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/pages/interactive/page_selection.h"
#include "core/pages/interactive/tree_selection_layout.h"

namespace {

constexpr int32_t kParagraphs = 9000;

std::string GeneratedPage() {
  std::string page =
      "<!DOCTYPE html><html><head><style>html,body,div,p{display:block;margin:0;padding:0;"
      "border:0}body{font-family:\"DejaVu Sans\";font-size:13px;line-height:17px}"
      "</style></head><body><p>opening words</p>";
  for (int32_t i = 0; i < kParagraphs; ++i) {
    page += "<p>Paragraph " + std::to_string(i) +
            " holds some plain words of ordinary text, enough of them to fill";
    page += i % 9 == 0 ? " a needle" : " a line";
    page += " and a little more after it.</p>";
  }
  return page + "</body></html>";
}

// Where text shows matters only to the rectangles a find answers, which
// the measurements do not read.
class BenchGeometry : public TextGeometry {
 public:
  bool GetElementRect(MarkupNode*, SelectionRect*) override { return false; }
  bool TextPointAt(int32_t, int32_t, TextPoint*) override { return false; }
  FindTextObject* ObjectOf(MarkupNode*) override { return nullptr; }
};

class BenchHost : public SelectionDocumentHost {
 public:
  MarkupNode* GetKeyboardFormElement() override { return nullptr; }
  void SetFocusedFormElement(MarkupNode*) override {}
  MarkupNode* GetFocusedElement() override { return nullptr; }
  int32_t UpdateHighlightDisplay() override { return 0; }
  void Repaint(const SelectionRect*) override {}
  void ScrollRectIntoView(const SelectionRect&) override {}
  void GetScrollPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void MoveNavigationHighlight(MarkupNode*) override {}
  void CleanUpElement(MarkupNode*) override {}
};

struct FindBench {
  FindBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    ready = harness->IsUsable() && harness->Load(GeneratedPage(), 800) && harness->LayOut();
    if (!ready) return;
    for (TreeNode* walk = harness->Document()->Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement() && node->Type() == HTML_ELEMENT_BODY) body = node;
    }
    ready = body != nullptr;
  }

  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  MarkupNode* body = nullptr;
  bool ready = false;
};

FindBench& Bench() {
  static FindBench bench;
  return bench;
}

SearchOptions OptionsFor(const std::u16string& text) {
  SearchOptions options;
  options.text = text.data();
  options.length = static_cast<int32_t>(text.size());
  return options;
}

void BM_FindInPage(benchmark::State& state) {
  FindBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError(bench.harness ? bench.harness->Error().c_str() : "no core");
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  BenchGeometry geometry;
  BenchHost host;
  TreeSelectionLayout layout(bench.body, &geometry);
  const std::u16string needle = u"needle";
  const std::u16string missing = u"zqxv";
  const std::u16string last = u"Paragraph " + std::u16string(u"8999");
  const std::u16string first = u"opening";
  double find_all = 0, steps = 0, walk = 0, wrap = 0;
  int64_t hits = 0, step_count = 0;
  for (auto _ : state) {
    PageSelection selection(&layout, &host);
    SearchOptions options = OptionsFor(needle);
    Clock::time_point start = Clock::now();
    if (selection.FindAll(&options, nullptr, 0) != FIND_FOUND) {
      state.SkipWithError("no hits");
      return;
    }
    find_all += seconds(start, Clock::now());
    hits = selection.hitList.Count();
    options.newSearch = false;
    start = Clock::now();
    for (int32_t i = 0; i < hits; ++i) {
      benchmark::DoNotOptimize(selection.FindNextHit(&options));
      ++step_count;
    }
    steps += seconds(start, Clock::now());

    SearchOptions none = OptionsFor(missing);
    start = Clock::now();
    benchmark::DoNotOptimize(selection.FindAll(&none, nullptr, 0));
    walk += seconds(start, Clock::now());

    // From the last paragraph the first one's words are found only by
    // wrapping around.
    SelectionRect rect;
    if (selection.FindText(last.data(), static_cast<int32_t>(last.size()), true, true, false, false,
                           false, 0, &rect) != FIND_FOUND) {
      state.SkipWithError("no last paragraph");
      return;
    }
    start = Clock::now();
    const int32_t wrapped = selection.FindText(first.data(), static_cast<int32_t>(first.size()),
                                               true, true, false, false, true, 0, &rect);
    wrap += seconds(start, Clock::now());
    if (wrapped != FIND_FOUND) {
      state.SkipWithError("the find did not wrap");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["find_all_ms"] = find_all / runs * 1e3;
  state.counters["next_hit_us"] = step_count ? steps / static_cast<double>(step_count) * 1e6 : 0;
  state.counters["full_walk_ms"] = walk / runs * 1e3;
  state.counters["wrapping_find_ms"] = wrap / runs * 1e3;
  state.counters["wrap_per_walk"] = walk > 0 ? wrap / walk : 0;
}

BENCHMARK(BM_FindInPage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
