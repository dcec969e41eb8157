// Reflow of the Python 3.11 changelog (whatsnew/changelog.html of
// python3.11-doc, about 59,000 elements) with its theme's style sheets,
// through the geometry harness: the page is parsed once; timed per 1,000
// boxes are a full reflow from a fresh box tree at 800 px (styles, boxes,
// layout) and a relayout of the laid-out boxes at 600 px and back at 800 px
// with their styles kept, as the program relays boxes after a resize.
// The relayout reports the text measuring calls it made (none is the aim)
// and the full reflow the document budget's bytes per box. The harness
// reads no linked sheets and runs no scripts, so both runs get the page
// with its sheets (imports followed) set in a style element and its
// scripts taken out.
//
// The peer in the same run is Debian's headless chromium on the same page,
// timed inside the page: the root hidden and shown again with offsetHeight
// read (its first layout), and the body's width switched to 600 px and back
// with offsetHeight read (its relayout), each the median of 7 in a run and
// of 5 runs, per 1,000 of our boxes, cross-checked by the "Layout" events of
// chromium's own traces of those runs. It is skipped with an error when chromium cannot
// run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/chromium_page_output.h"
#include "bench/python_changelog.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/testing/geometry_harness.h"

namespace {

const std::string& Page() {
  static const std::string page = bench_support::PythonChangelogPage();
  return page;
}

struct ReflowBench {
  ReflowBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    ready = !Page().empty() && harness->IsUsable() && harness->Load(Page(), 800);
  }
  int64_t CountBoxes() {
    int64_t boxes = 0;
    for (TreeNode* at = harness->Document()->Root(); at; at = at->Next()) {
      boxes += static_cast<MarkupNode*>(at)->GetLayoutBox() != nullptr;
    }
    return boxes;
  }

  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  bool ready = false;
};

// Kept for the whole run: the page is parsed once.
ReflowBench& Bench() {
  static ReflowBench bench;
  return bench;
}

void PerThousandBoxes(benchmark::State& state, int64_t boxes) {
  state.counters["boxes"] = static_cast<double>(boxes);
  state.counters["time_per_1000_boxes"] = benchmark::Counter(
      static_cast<double>(boxes) / 1000.0,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FullReflowAt800(benchmark::State& state) {
  ReflowBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError(bench.harness ? bench.harness->Error().c_str() : "no core");
    return;
  }
  int64_t boxes = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    bench.harness->ReleaseBoxes();
    const int32_t before = DocMemoryBudget::Current()->Used();
    if (!bench.harness->Restyle() || !bench.harness->Relayout(800)) {
      state.SkipWithError(bench.harness->Error().c_str());
      return;
    }
    bytes = DocMemoryBudget::Current()->Used() - before;
    state.PauseTiming();
    boxes = bench.CountBoxes();
    state.ResumeTiming();
  }
  PerThousandBoxes(state, boxes);
  state.counters["budget_bytes_per_box"] = boxes ? static_cast<double>(bytes) / boxes : 0;
}

void BM_RelayoutTo600AndBack(benchmark::State& state) {
  ReflowBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError(bench.harness ? bench.harness->Error().c_str() : "no core");
    return;
  }
  bench.harness->ReleaseBoxes();
  if (!bench.harness->Restyle() || !bench.harness->Relayout(800)) {
    state.SkipWithError(bench.harness->Error().c_str());
    return;
  }
  const int64_t boxes = bench.CountBoxes();
  const int32_t measured = bench.harness->View()->measure_calls;
  int64_t passes = 0;
  for (auto _ : state) {
    if (!bench.harness->RelayoutKeepingStyles(600) || !bench.harness->RelayoutKeepingStyles(800)) {
      state.SkipWithError(bench.harness->Error().c_str());
      return;
    }
    ++passes;
  }
  // Two passes an iteration.
  PerThousandBoxes(state, boxes * 2);
  state.counters["measure_calls_per_pass"] =
      passes ? static_cast<double>(bench.harness->View()->measure_calls - measured) / (2 * passes)
             : 0;
}

// The page with the timing script before the end of its body.
std::string TimedPage() {
  std::string page = Page();
  const std::string script =
      "<pre id=\"out\"></pre><script>"
      "function median(f){var a=[];for(var i=0;i<7;i++)a.push(f());"
      "a.sort(function(x,y){return x-y;});return a[3];}"
      "var root=document.documentElement;"
      "var first=median(function(){root.style.display='none';root.offsetHeight;"
      "var s=performance.now();root.style.display='';root.offsetHeight;"
      "return performance.now()-s;});"
      "var again=median(function(){var s=performance.now();"
      "document.body.style.width='600px';document.body.offsetHeight;"
      "document.body.style.width='';document.body.offsetHeight;"
      "return performance.now()-s;});"
      "document.getElementById('out').textContent=first+' '+again;</script>";
  page.insert(page.rfind("</body>"), script);
  return page;
}

// The number after key in text from at on; -1 when there is none before end.
double NumberAfter(const std::string& text, const std::string& key, size_t at, size_t end) {
  const size_t found = text.find(key, at);
  if (found == std::string::npos || found >= end) return -1;
  return std::strtod(text.c_str() + found + key.size(), nullptr);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The same two figures from chromium's own "Layout" trace events of the
// whole page: the last seven that laid out most of its objects are the
// script's first layouts, and the fourteen after them, which start from
// the body alone, its seven pairs of relayouts.
bool TraceTimes(const std::string& trace, double* first, double* again) {
  struct Event {
    double ts, dur, dirty, total;
  };
  std::vector<Event> events;
  const std::string name = "\"name\":\"Layout\"";
  for (size_t at = trace.find(name); at != std::string::npos; at = trace.find(name, at + 1)) {
    const size_t start = trace.rfind("{\"args\"", at);
    const size_t end = trace.find('}', at);
    if (start == std::string::npos || end == std::string::npos) continue;
    events.push_back({NumberAfter(trace, "\"ts\":", at, end),
                      NumberAfter(trace, "\"dur\":", start, at),
                      NumberAfter(trace, "\"dirtyObjects\":", start, at),
                      NumberAfter(trace, "\"totalObjects\":", start, at)});
  }
  std::sort(events.begin(), events.end(),
            [](const Event& a, const Event& b) { return a.ts < b.ts; });
  double most = 0;
  for (const Event& e : events) most = std::max(most, e.total);
  size_t last_full = events.size();
  std::vector<double> firsts;
  for (size_t i = events.size(); i-- > 0 && firsts.size() < 7;) {
    if (events[i].dur < 0 || events[i].dirty * 2 < most) continue;
    firsts.push_back(events[i].dur / 1000.0);
    if (last_full == events.size()) last_full = i;
  }
  std::vector<double> relayouts;
  for (size_t i = last_full + 1; i < events.size() && relayouts.size() < 14; ++i) {
    if (events[i].dur >= 0 && events[i].total * 2 >= most)
      relayouts.push_back(events[i].dur / 1000.0);
  }
  if (firsts.size() < 7 || relayouts.size() < 14) return false;
  std::vector<double> pairs;
  for (size_t i = 0; i < 14; i += 2) pairs.push_back(relayouts[i] + relayouts[i + 1]);
  *first = Median(firsts);
  *again = Median(pairs);
  return true;
}

// Chromium's first layout and relayout of the page in ms, timed in the page
// and read from its trace (traced_* stay -1 without one); false when it did
// not run.
bool ChromiumTimes(double* first, double* again, double* traced_first, double* traced_again,
                   std::string* error) {
  char folder[] = "/tmp/nimbo_trace_XXXXXX";
  if (!mkdtemp(folder)) {
    *error = "no temporary folder";
    return false;
  }
  const std::string trace_file = std::string(folder) + "/trace.json";
  const std::string flags =
      "--enable-benchmarking --trace-startup=devtools.timeline --trace-startup-format=json"
      " --trace-startup-file=" +
      trace_file;
  std::string out;
  const bool ran =
      bench_support::ChromiumPageOutput(TimedPage(), 800, 600, flags, 120, &out, error);
  std::string trace;
  {
    std::ifstream in(trace_file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    trace = bytes.str();
  }
  std::remove(trace_file.c_str());
  rmdir(folder);
  if (!ran) return false;
  std::istringstream numbers(out);
  if (!(numbers >> *first >> *again)) {
    *error = "unreadable timings";
    return false;
  }
  *traced_first = *traced_again = -1;
  TraceTimes(trace, traced_first, traced_again);
  return true;
}

void BM_ChromiumPeer(benchmark::State& state) {
  ReflowBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError("no page");
    return;
  }
  bench.harness->ReleaseBoxes();
  if (!bench.harness->Restyle() || !bench.harness->Relayout(800)) {
    state.SkipWithError(bench.harness->Error().c_str());
    return;
  }
  const double thousands = static_cast<double>(bench.CountBoxes()) / 1000.0;
  // Five browser runs, each figure the median over them: one run's in-page
  // median of 7 still moves with whatever else the machine does.
  constexpr int kRuns = 5;
  std::vector<double> firsts, agains, traced_firsts, traced_agains;
  std::string error;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      double first = 0, again = 0, traced_first = -1, traced_again = -1;
      if (!ChromiumTimes(&first, &again, &traced_first, &traced_again, &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      firsts.push_back(first);
      agains.push_back(again);
      if (traced_first >= 0) traced_firsts.push_back(traced_first);
      if (traced_again >= 0) traced_agains.push_back(traced_again);
    }
  }
  state.counters["chromium_first_layout_ms_per_1000_boxes"] = Median(firsts) / thousands;
  state.counters["chromium_relayout_ms_per_1000_boxes"] = Median(agains) / thousands;
  // The cross-check: -1 when no run's trace held such layouts.
  state.counters["chromium_traced_first_layout_ms_per_1000_boxes"] =
      traced_firsts.empty() ? -1 : Median(traced_firsts) / thousands;
  state.counters["chromium_traced_relayout_ms_per_1000_boxes"] =
      traced_agains.empty() ? -1 : Median(traced_agains) / thousands;
}

BENCHMARK(BM_FullReflowAt800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayoutTo600AndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumPeer)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
