// Find in page over a shown page of about 1 MB (paragraphs of text, a
// searched word in every ninth one) loaded from nginx into a window and
// laid out, through the page's own find, which walks the laid-out boxes:
// a find-all (the aim is at most 60 ms), stepping through its hits (at
// most 20 us a step), and a find that wraps past the end to the page's
// first paragraph, against one full walk of the page's text (a find-all
// of a word the page does not hold; the aim is at most one walk). No peer
// finds in a page the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/navigation_bench_window.h"
#include "core/pages/interactive/page_find.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"

namespace {

constexpr int32_t kParagraphs = 9000;

std::string GeneratedPage() {
  std::string page =
      "<!DOCTYPE html><html><head><title>Find</title><style>body{margin:0;font-size:13px;"
      "line-height:17px}p{margin:0}</style></head><body><p>opening words</p>";
  for (int32_t i = 0; i < kParagraphs; ++i) {
    page += "<p>Paragraph " + std::to_string(i) +
            " holds some plain words of ordinary text, enough of them to fill";
    page += i % 9 == 0 ? " a needle" : " a line";
    page += " and a little more after it.</p>";
  }
  return page + "</body></html>";
}

struct FindBench {
  FindBench() : core({{"find.html", GeneratedPage()}}) {
    core.Window()->SetViewSize(800, 600);
    core.Follow("/find.html");
    auto* hosts = dynamic_cast<PageLayoutHosts*>(core.Shown()->GetLayoutHost());
    if (!hosts) navigation_bench::Fail("the page has no layout");
    find = hosts->Interaction()->Find();
  }
  navigation_bench::WindowCore core;
  PageFind* find = nullptr;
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
  PageFind* find = Bench().find;
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  const std::u16string needle = u"needle";
  const std::u16string missing = u"zqxv";
  const std::u16string last = u"Paragraph " + std::u16string(u"8999");
  const std::u16string first = u"opening";
  double find_all = 0, steps = 0, walk = 0, wrap = 0;
  int64_t hits = 0, step_count = 0;
  for (auto _ : state) {
    find->Clear();
    SearchOptions options = OptionsFor(needle);
    Clock::time_point start = Clock::now();
    if (find->FindAll(&options) != FIND_FOUND) {
      state.SkipWithError("no hits");
      return;
    }
    find_all += seconds(start, Clock::now());
    hits = find->Selection()->hitList.Count();
    options.newSearch = false;
    start = Clock::now();
    for (int64_t i = 0; i < hits; ++i) {
      benchmark::DoNotOptimize(find->FindNextHit(&options));
      ++step_count;
    }
    steps += seconds(start, Clock::now());

    find->Clear();
    SearchOptions none = OptionsFor(missing);
    start = Clock::now();
    benchmark::DoNotOptimize(find->FindAll(&none));
    walk += seconds(start, Clock::now());

    // From the last paragraph the first one's words are found only by
    // wrapping around.
    find->Clear();
    PageFindOptions forward;
    if (find->FindText(last.data(), static_cast<int32_t>(last.size()), forward, nullptr) !=
        FIND_FOUND) {
      state.SkipWithError("no last paragraph");
      return;
    }
    start = Clock::now();
    const int32_t wrapped =
        find->FindText(first.data(), static_cast<int32_t>(first.size()), forward, nullptr);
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
