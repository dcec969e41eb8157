// Keypad moves over a laid-out page of 5,000 links (blocks set out in a
// zigzag down the page) and a scroll container of 100 more, through the
// geometry harness: 1,000 moves cycling down, right, down, left and up,
// each searching the 800 x 600 view around the highlight, which follows the
// element found. Reported per move: the time (the aim is at most 2 ms,
// release, median) and the boxes judged; the same moves without narrowing
// judge more boxes, which shows what narrowing saves. No peer moves a
// keypad highlight the same way.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/pages/spatial/navigation_filter.h"
#include "core/pages/spatial/navigation_search.h"

namespace {

constexpr int32_t kLinks = 5000;
constexpr int32_t kMoves = 1000;

std::string GeneratedPage() {
  std::string page =
      "<!DOCTYPE html><html><head><style>html,body,div,a{display:block;margin:0;padding:0;"
      "border:0}body{font-family:\"DejaVu Sans\";font-size:13px;line-height:17px}"
      "a{width:120px;height:18px}.box{width:400px;height:200px;overflow:scroll}"
      "</style></head><body>";
  for (int32_t i = 0; i < kLinks; ++i) {
    if (i == kLinks / 2) {
      page += "<div class=box>";
      for (int32_t j = 0; j < 100; ++j) page += "<a href='/in'>in</a>";
      page += "</div>";
    }
    const int32_t column = (i * 7) % 5;
    page += "<a href='/l" + std::to_string(i) + "' style='margin-left:" +
            std::to_string(column * 130) + "px;margin-top:" + std::to_string(i % 3 ? -10 : 4) +
            "px'>link</a>";
  }
  return page + "</body></html>";
}

struct NavigationBench {
  NavigationBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    ready = harness->IsUsable() && harness->Load(GeneratedPage(), 800) && harness->LayOut() &&
            NavigationFilter::Create(NAV_FILTER_DEFAULT, &filter).IsOk();
    for (TreeNode* at = ready ? harness->Document()->Root() : nullptr; at && !first; at = at->Next()) {
      auto* element = static_cast<MarkupNode*>(at);
      if (element->IsElement() && element->Type() == HTML_ELEMENT_A) first = element;
    }
  }

  // The element's border box in document coordinates.
  static bool RectOf(MarkupNode* element, NavRect* out) {
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    LayoutRect rect;
    if (!box || !box->GetRect(nullptr, BOX_RECT_BORDER, &rect, 0, -1)) return false;
    *out = NavRect{rect.left, rect.top, rect.right, rect.bottom};
    return true;
  }

  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  MarkupElementFacts facts;
  Own<NavigationFilter> filter;
  MarkupNode* first = nullptr;
  bool ready = false;
};

NavigationBench& Bench() {
  static NavigationBench bench;
  return bench;
}

void RunMoves(benchmark::State& state, bool narrowing) {
  NavigationBench& bench = Bench();
  if (!bench.ready || !bench.first) {
    state.SkipWithError(bench.harness ? bench.harness->Error().c_str() : "no core");
    return;
  }
  static const int32_t kDirections[] = {NAV_DIRECTION_DOWN, NAV_DIRECTION_RIGHT,
                                        NAV_DIRECTION_DOWN, NAV_DIRECTION_LEFT, NAV_DIRECTION_UP};
  int64_t judged = 0;
  int64_t moves = 0;
  for (auto _ : state) {
    MarkupNode* at = bench.first;
    for (int32_t i = 0; i < kMoves; ++i) {
      NavRect start;
      if (!NavigationBench::RectOf(at, &start)) break;
      NavigationSearch::Setup setup;
      setup.visibleArea = NavRect{0, start.top - 300, 799, start.top + 299};
      setup.searchArea = setup.visibleArea;
      setup.direction = kDirections[i % 5];
      setup.filter = bench.filter.get();
      setup.facts = &bench.facts;
      setup.startElement = at;
      setup.startArea = start;
      NavigationSearch search(bench.harness->Page(), setup);
      if (!narrowing) search.narrowOff = 1;
      (void)search.Run(bench.harness->Document()->Root());
      judged += search.judged;
      ++moves;
      if (search.bestCandidate && search.bestCandidate->GetLayoutBox()) at = search.bestCandidate;
    }
  }
  state.counters["boxes_judged_per_move"] = moves ? static_cast<double>(judged) / moves : 0;
  state.counters["time_per_move"] = benchmark::Counter(
      static_cast<double>(kMoves), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}

void BM_SpatialMoves(benchmark::State& state) { RunMoves(state, true); }
void BM_SpatialMovesWithoutNarrowing(benchmark::State& state) { RunMoves(state, false); }

BENCHMARK(BM_SpatialMoves)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpatialMovesWithoutNarrowing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
