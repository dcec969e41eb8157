// One window's navigation over 100 small pages from nginx (2 to 6 KB, one
// shared sheet, two images each), each followed from the one before and
// waited for until it is laid out and its load is complete, the core clock
// jumping over the delays it waits for: the aim is at most 5 ms a page
// (median of 5 runs). Back and forward over the entries the history keeps
// (its 30 lines and the shown page): at most 2 ms a step. Then a 30-page history's memory with the
// document limit at 2000 and at 200 KB, printed after each page: the
// budget's used bytes and the allocator's bytes in use. After each
// Enforce used is below the limit or every cached page has dropped its
// content; freeing 409600 bytes frees at least that or drops every cached
// page; after the history is cleared both are back at their start (the
// allocator's difference is printed: the URL layer keeps what it loaded).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/navigation_bench_window.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/graphics/testing/one_pixel_gif.h"
#include "core/pages/memory/cached_document_list.h"
#include "core/pages/navigation/history_entry.h"

namespace {

constexpr int kPages = 100;
constexpr int kRuns = 5;
constexpr int kKeptEntries = 30;

// Page i of a set: about 2 + i % 5 KB of text, the shared sheet, its two
// pictures and a link to the next page.
std::string PageText(const std::string& set, int i) {
  std::string page = "<!DOCTYPE html><html><head><title>Page " + std::to_string(i) +
                     "</title><link rel=stylesheet href=\"/site.css\"></head><body><h1>Page " +
                     std::to_string(i) + "</h1><img src=\"a" + std::to_string(i) +
                     ".gif\" width=32 height=32><img src=\"b" + std::to_string(i) +
                     ".gif\" width=32 height=32>";
  const size_t size = 2048 + static_cast<size_t>(i % 5) * 1024;
  for (int p = 0; page.size() + 200 < size; ++p)
    page += "<p>Paragraph " + std::to_string(p) +
            " of this page holds a few plain words, enough to fill a line or two.</p>";
  page += "<p><a href=\"/" + set + "/p" + std::to_string(i + 1) + ".html\">next</a></p>";
  return page + "</body></html>";
}

std::string SetName(const std::string& kind, int run) { return kind + std::to_string(run); }

std::map<std::string, std::string> Files() {
  std::map<std::string, std::string> files;
  files["site.css"] =
      "body { margin: 4px; font-size: 13px } h1 { font-size: 18px } p { margin: 6px 0 }"
      " img { border: 1px solid #888; margin: 2px }";
  auto add_set = [&](const std::string& set, int pages) {
    for (int i = 0; i < pages; ++i) {
      files[set + "/p" + std::to_string(i) + ".html"] = PageText(set, i);
      files[set + "/a" + std::to_string(i) + ".gif"] = test_images::OnePixelGif();
      files[set + "/b" + std::to_string(i) + ".gif"] = test_images::OnePixelGif();
    }
  };
  for (int run = 0; run < kRuns; ++run) add_set(SetName("r", run), kPages);
  for (int limit : {2000, 200}) add_set(SetName("m", limit), kKeptEntries);
  return files;
}

navigation_bench::WindowCore& Core() {
  static navigation_bench::WindowCore core(Files());
  return core;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The history emptied and its pages gone, so a run starts alike.
void ClearWindow(navigation_bench::WindowCore& core) {
  core.Manager()->ClearHistory();
  (void)core.PumpUntil([] { return true; });
}

CachedDocumentList* CachedPages() {
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  return budget ? dynamic_cast<CachedDocumentList*>(budget->Policy()) : nullptr;
}

void BM_OpenPagesAndStepThroughHistory(benchmark::State& state) {
  navigation_bench::WindowCore& core = Core();
  std::vector<double> page_ms, step_ms;
  int kept = 0;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      ClearWindow(core);
      const std::string set = SetName("r", run);
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kPages; ++i) core.Follow("/" + set + "/p" + std::to_string(i) + ".html");
      page_ms.push_back(Seconds(start) * 1e3 / kPages);

      kept = core.Manager()->GetEntryCount();
      BrowserWindow* window = core.Window();
      int steps = 0;
      start = std::chrono::steady_clock::now();
      for (int back = 1; back < kept; ++back, ++steps) {
        window->HistoryBack();
        if (!core.PumpUntil([&] { return core.Settled(); })) navigation_bench::Fail("back");
      }
      for (int forward = 1; forward < kept; ++forward, ++steps) {
        window->HistoryForward();
        if (!core.PumpUntil([&] { return core.Settled(); })) navigation_bench::Fail("forward");
      }
      step_ms.push_back(steps ? Seconds(start) * 1e3 / steps : 0);
      if (window->GetCurrentHistoryPosition() != window->GetHighestHistoryPosition())
        navigation_bench::Fail("forward did not reach the newest entry");
    }
  }
  state.counters["entries_kept"] = kept;
  state.counters["page_ms_median"] = Median(page_ms);
  state.counters["page_ms_worst_run"] = *std::max_element(page_ms.begin(), page_ms.end());
  state.counters["step_ms_median"] = Median(step_ms);
  state.counters["step_ms_worst_run"] = *std::max_element(step_ms.begin(), step_ms.end());
}
BENCHMARK(BM_OpenPagesAndStepThroughHistory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The rows of a 30-page history under the document limit (KB); the
// counters are how many checks failed.
void BM_HistoryMemory(benchmark::State& state) {
  navigation_bench::WindowCore& core = Core();
  DocMemoryBudget* budget = DocMemoryBudget::Current();
  CachedDocumentList* cached = CachedPages();
  if (!budget || !cached) navigation_bench::Fail("no document budget");
  const int limit_kb = static_cast<int>(state.range(0));
  const uint32_t default_limit = budget->Limit();
  int over_limit = 0, short_free = 0, used_not_back = 0, missing = 0;
  long long heap_delta = 0;
  for (auto _ : state) {
    ClearWindow(core);
    budget->SetLimit(static_cast<uint32_t>(limit_kb) * 1024);
    const int32_t start_used = budget->Used();
    const size_t start_heap = CoreAllocator::BytesInUse();
    std::printf("\"Document\" %d KB: at the start used %d, allocator %zu\n", limit_kb, start_used,
                start_heap);
    const std::string set = SetName("m", limit_kb);
    for (int i = 0; i < kKeptEntries; ++i) {
      core.Follow("/" + set + "/p" + std::to_string(i) + ".html");
      budget->Enforce();
      const bool within = static_cast<uint32_t>(budget->Used()) < budget->Limit();
      if (!within && !cached->Cached().IsEmpty()) ++over_limit;
      std::printf("  page %2d: used %8d, allocator %9zu, cached with content %2d%s\n", i + 1,
                  budget->Used(), CoreAllocator::BytesInUse(), cached->Cached().Count(),
                  within ? "" : " (over the limit)");
    }
    // Back over the history and forward again: pages the budget dropped
    // read their data again.
    int dropped = 0;
    for (HistoryEntry* e = core.Manager()->FirstEntry(); e; e = e->NextEntry()) {
      BaseDocument* document = e->GetDocument();
      if (document && document->GetType() == DOCUMENT_TYPE_PAGE &&
          !static_cast<PageDocument*>(document)->GetRootElement())
        ++dropped;
    }
    BrowserWindow* window = core.Window();
    const int steps = window->GetCurrentHistoryPosition() - window->GetLowestHistoryPosition();
    auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < 2 * steps; ++step) {
      if (step < steps)
        window->HistoryBack();
      else
        window->HistoryForward();
      if (!core.PumpUntil([&] { return core.Settled(); })) navigation_bench::Fail("a step");
      if (!core.Shown()->GetRootElement()) ++missing;
    }
    std::printf("  back and forward over %d entries (%d dropped): %.3f ms a step\n",
                core.Manager()->GetEntryCount(), dropped,
                steps ? Seconds(start) * 1e3 / (2 * steps) : 0.0);
    const int32_t before = budget->Used();
    (void)budget->FreeCachedDocuments(409600);
    const int32_t freed = before - budget->Used();
    if (freed < 409600 && !cached->Cached().IsEmpty()) ++short_free;
    std::printf("  freeing 409600: freed %d, cached with content %d\n", freed,
                cached->Cached().Count());
    ClearWindow(core);
    const size_t end_heap = CoreAllocator::BytesInUse();
    if (budget->Used() != start_used) ++used_not_back;
    heap_delta = static_cast<long long>(end_heap) - static_cast<long long>(start_heap);
    std::printf("  history cleared: used %d (start %d), allocator %zu (start %zu, %+lld)\n",
                budget->Used(), start_used, end_heap, start_heap, heap_delta);
  }
  budget->SetLimit(default_limit);
  state.counters["checks_over_limit"] = over_limit;
  state.counters["checks_short_free"] = short_free;
  state.counters["checks_used_not_back"] = used_not_back;
  state.counters["checks_page_missing"] = missing;
  state.counters["heap_delta_bytes"] = static_cast<double>(heap_delta);
}
BENCHMARK(BM_HistoryMemory)->Arg(2000)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
