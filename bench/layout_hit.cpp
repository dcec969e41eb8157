// The element under a point: 10,000 points spread over the Python 3.11
// changelog with its theme's sheets (see python_changelog.h) laid out
// through the geometry harness at 800 px, each asked of HitTestAtPoint; the
// time per 10,000 points. The aim is within 1.5 times chromium's.
//
// The peer in the same run is Debian's headless chromium on the same page
// and the same points, timed inside the page: document.elementFromPoint at
// each point, the view scrolled (untimed) so that the point lies in it,
// the median of 7 runs over all the points. It is skipped with an error
// when chromium cannot run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/chromium_page_output.h"
#include "bench/python_changelog.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/traversal/point_hit_traversal.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kViewHeight = 600;
constexpr int kPoints = 10000;

uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 8) & 0xFFFFFF;
}

struct HitBench {
  HitBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    if (!harness->IsUsable() || !harness->Load(bench_support::PythonChangelogPage(), kWidth) ||
        !harness->Relayout(kWidth)) {
      return;
    }
    MarkupNode* root = harness->Document()->Root();
    LayoutNode* box = root ? root->GetLayoutBox() : nullptr;
    // The document box holds the page: its content is as tall as it.
    const BoxContent* content =
        box && box->IsBlockContainer() ? static_cast<BlockBox*>(box)->GetContent() : nullptr;
    const int32_t height = content ? content->GetHeight() : 0;
    if (height <= 0) return;
    // The points in the order both sides ask them: down the page.
    uint32_t seed = 2024;
    for (int i = 0; i < kPoints; ++i) {
      const auto x = static_cast<int32_t>(Next(&seed) % kWidth);
      const auto y = static_cast<int32_t>(Next(&seed) % static_cast<uint32_t>(height));
      points.emplace_back(x, y);
    }
    std::sort(points.begin(), points.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    ready = true;
  }

  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  std::vector<std::pair<int32_t, int32_t>> points;
  bool ready = false;
};

HitBench& Bench() {
  static HitBench bench;
  return bench;
}

void BM_HitTestAtPoint(benchmark::State& state) {
  HitBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError(bench.harness ? bench.harness->Error().c_str() : "no core");
    return;
  }
  MarkupNode* root = bench.harness->Document()->Root();
  LayoutPageDocument* document = bench.harness->Page();
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& [x, y] : bench.points) {
      if (HitTestAtPoint(root, x, y, document)) ++found;
    }
  }
  state.counters["points"] = static_cast<double>(bench.points.size());
  state.counters["found"] = static_cast<double>(found);
}

// The page with the points and the timing script before the end of its
// body: each point's band of the page is scrolled into the view first,
// and only the look-ups are timed.
std::string TimedPage(const std::vector<std::pair<int32_t, int32_t>>& points) {
  std::string page = bench_support::PythonChangelogPage();
  std::string list = "[";
  for (const auto& [x, y] : points) {
    list += std::to_string(x) + "," + std::to_string(y) + ",";
  }
  list += "]";
  const std::string script = "<pre id=\"out\"></pre><script>var p=" + list +
                             ";function run(){var t=0,found=0,top=-1;"
                             "for(var i=0;i<p.length;i+=2){var y=p[i+1];"
                             "if(top<0||y<top||y>=top+" +
                             std::to_string(kViewHeight) +
                             "){window.scrollTo(0,y);top=window.scrollY;}"
                             "var s=performance.now();var e=document.elementFromPoint(p[i],y-top);"
                             "t+=performance.now()-s;if(e)found++;}return [t,found];}"
                             "var a=[],f=0;for(var k=0;k<7;k++){var r=run();a.push(r[0]);f=r[1];}"
                             "a.sort(function(x,y){return x-y;});"
                             "document.getElementById('out').textContent=a[3]+' '+f;</script>";
  page.insert(page.rfind("</body>"), script);
  return page;
}

// Chromium's time for all the points in ms and the points it found an
// element at; false when it did not run.
bool ChromiumTime(const std::vector<std::pair<int32_t, int32_t>>& points, double* ms, double* found,
                  std::string* error) {
  std::string out;
  if (!bench_support::ChromiumPageOutput(TimedPage(points), kWidth, kViewHeight,
                                         "--hide-scrollbars", 300, &out, error))
    return false;
  std::istringstream numbers(out);
  if (numbers >> *ms >> *found) return true;
  *error = "unreadable timing";
  return false;
}

void BM_ChromiumPeer(benchmark::State& state) {
  HitBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("no page");
    return;
  }
  double ms = 0, found = 0;
  std::string error;
  for (auto _ : state) {
    if (!ChromiumTime(bench.points, &ms, &found, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["chromium_ms_for_all_points"] = ms;
  state.counters["chromium_found"] = found;
}

BENCHMARK(BM_HitTestAtPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumPeer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
