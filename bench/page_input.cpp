// Pointer moves over a laid-out page of about 1 MB (paragraphs of text
// with links), through the geometry harness: 10,000 moves at spread-out
// points go through the interactive document (hit test, event targets,
// mouseout and mouseover, hover restyling, each event finished at once),
// against the layout's hit test alone at the same points in the same run.
// Reported: the time per move of each and their ratio (the aim is at most
// 1.3). No peer moves a pointer over a page the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/traversal/point_hit_traversal.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_hit_test.h"

namespace {

// Each paragraph comes to about 130 bytes of markup once its number has four digits, so 9000 of
// them make a little over 1 MB. The count also sets the range the vertical start points are drawn
// from.
constexpr int32_t kParagraphs = 9000;
constexpr int32_t kMoves = 10000;

// The style sheet removes margins and fixes the line height at 17 px, so a paragraph that fits on
// one line is 17 px high. The point generator relies on that when it takes kParagraphs * 17 as the
// page's height.
std::string GeneratedPage() {
  std::string page =
      "<!DOCTYPE html><html><head><style>html,body,div,p{display:block;margin:0;padding:0;"
      "border:0}body{font-family:\"DejaVu Sans\";font-size:13px;line-height:17px}"
      "</style></head><body>";
  for (int32_t i = 0; i < kParagraphs; ++i) {
    page += "<p>Paragraph " + std::to_string(i) + " holds some plain words and <a href='/l" +
            std::to_string(i) +
            "'>a link of its own</a> with more text after it, to fill the line.</p>";
  }
  return page + "</body></html>";
}

// Answers the document's questions about the root and the hit test from the harness and stubs the
// other callbacks, so the host adds next to nothing to the time of a move.
class BenchPage : public InteractivePageHost {
 public:
  explicit BenchPage(geometry_testing::GeometryHarness* harness) : harness_(harness) {}
  MarkupNode* GetRootElement() override {
    return static_cast<MarkupNode*>(harness_->Document()->Root());
  }
  Status HitTest(int32_t x, int32_t y, PointerHit* hit) override {
    return HitTestPage(GetRootElement(), x, y, harness_->Page(), hit);
  }
  MarkupNode* AreaAt(MarkupNode*, int32_t, int32_t) override { return nullptr; }
  MarkupNode* GetBodyElement() override { return nullptr; }
  // Only counts the event. It doesn't report the event as finished, so the benchmark's loop does
  // that through OnPointerEventDone.
  Status HandleMouseEvent(const PointerEventInput&) override {
    ++events;
    return STATUS_OK;
  }
  // Hover restyling is requested but not carried out, so the move time leaves out the cost of
  // recomputing styles.
  Status Restyle(MarkupNode*, uint32_t) override { return STATUS_OK; }
  Status DispatchEvent(int32_t, MarkupNode*, int32_t) override { return STATUS_OK; }
  void MarkFieldChanged(MarkupNode*, bool) override {}
  bool HasFocusedObject(MarkupNode*) override { return false; }
  void ReleaseObjectFocus(MarkupNode*, int32_t) override {}
  void SetHighlightedMark(MarkupNode*, bool) override {}
  int32_t GetDocumentWidth() override { return 800; }
  void MarkRootForLayout() override {}
  void ClearLinkStatus() override {}
  void ClearStatusText() override {}
  void RecordError(Status) override {}
  bool IsBeingTornDown() override { return false; }

  int64_t events = 0;

 private:
  // Borrowed: the harness must outlive the page.
  geometry_testing::GeometryHarness* harness_;
};

// Builds the page once, in steps that each need the one before. An early return leaves ready false
// and harness null, while a failed load or layout leaves the harness there to supply its error
// text.
struct InputBench {
  InputBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    ready = harness->IsUsable() && harness->Load(GeneratedPage(), 800) && harness->LayOut();
    // Points spread over the page, a few pixels apart in runs, as a
    // dragged pointer reports them.
    uint32_t seed = 12345;
    int32_t x = 10, y = 10;
    for (int32_t i = 0; i < kMoves; ++i) {
      // The seed is fixed and unsigned arithmetic wraps, so each run of the program visits the
      // same points.
      seed = seed * 1103515245u + 12345u;
      // Every 50th move jumps to a new place, which makes 200 runs of 50 points. The jump at i = 0
      // replaces the starting 10, 10.
      if (i % 50 == 0) {
        x = static_cast<int32_t>(seed >> 8) % 780;
        y = static_cast<int32_t>(seed >> 4) % (kParagraphs * 17);
      } else {
        // Steps 1 to 16 px to the right and wraps at 790, so 785 plus 10 becomes 5. The next line
        // moves down by 0 to 7 px.
        x = (x + static_cast<int32_t>(seed >> 28) + 1) % 790;
        y += static_cast<int32_t>(seed >> 29);
      }
      points.push_back({x, y});
    }
  }

  struct Point {
    int32_t x, y;
  };
  // Members are destroyed in reverse order, so the harness goes before the modules and the clock
  // it was built over.
  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  std::vector<Point> points;
  bool ready = false;
};

InputBench& Bench() {
  // Built on the first call, before the timed loop begins, and kept until the program exits.
  static InputBench bench;
  return bench;
}

void BM_PointerMovesAgainstHitTest(benchmark::State& state) {
  InputBench& bench = Bench();
  if (!bench.ready) {
    state.SkipWithError(bench.harness ? bench.harness->Error().c_str() : "no core");
    return;
  }
  using Clock = std::chrono::steady_clock;
  MarkupNode* root = static_cast<MarkupNode*>(bench.harness->Document()->Root());
  BenchPage page(bench.harness.get());
  double hit_seconds = 0, move_seconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (const InputBench::Point& point : bench.points)
      benchmark::DoNotOptimize(HitTestAtPoint(root, point.x, point.y, bench.harness->Page()));
    const Clock::time_point middle = Clock::now();
    // Created after the middle reading, so its construction counts as move time. Its destruction
    // comes after the end reading and doesn't.
    InteractiveDocument document(&page);
    // Events are finished before the next point is sent, so each move starts with none in flight.
    for (const InputBench::Point& point : bench.points) {
      document.PointerAction(PAGE_EVENT_MOUSEMOVE, point.x, point.y, 0, 0, false);
      while (document.GetEventsInFlight() > 0) document.OnPointerEventDone();
    }
    const Clock::time_point end = Clock::now();
    hit_seconds += std::chrono::duration<double>(middle - start).count();
    move_seconds += std::chrono::duration<double>(end - middle).count();
  }
  // Both totals are divided by all the moves made: 0.02 s over 10,000 moves is reported as 2
  // microseconds.
  const double moves = static_cast<double>(kMoves) * static_cast<double>(state.iterations());
  state.counters["hit_test_us"] = hit_seconds / moves * 1e6;
  state.counters["pointer_move_us"] = move_seconds / moves * 1e6;
  state.counters["ratio"] = hit_seconds > 0 ? move_seconds / hit_seconds : 0;
  state.counters["events_per_move"] = static_cast<double>(page.events) / moves;
}

BENCHMARK(BM_PointerMovesAgainstHitTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
