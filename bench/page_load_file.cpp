// A generated 1 MB page (text, lists, tables and 200 images) opened as a
// file: URL in a browser window and waited for until it is laid out and its
// pictures are in, at view widths 240 and 800: the aim is at most 300 ms a
// page (release, median of 5). The core clock jumps to the next due message
// when nothing else is due, so the delays the pages wait for cost nothing.
// Beside it, in the same run, the markup document alone parses the same
// bytes as the page document's loader hands them over. Counters: the
// document budget's used bytes and the allocator's bytes in use while the
// page stands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/generated_page.h"
#include "bench/navigation_bench_window.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/graphics/testing/one_pixel_gif.h"

namespace {

constexpr int kRuns = 5;
constexpr int kImages = 200;

const std::string& PageText() {
  static const std::string text = bench_support::MakeGeneratedPage(".gif", kImages);
  return text;
}

// The page's files in a folder of the device the window core stands on:
// one copy of the page per run and width, so that no run reads what an
// earlier one cached.
class PageFolder {
 public:
  PageFolder() : root_(wince::StandIn::HostPath(u"\\Pages")) {
    std::filesystem::create_directories(root_);
    for (int i = 0; i < kImages; ++i)
      std::ofstream(root_ / ("image" + std::to_string(i) + ".gif"), std::ios::binary)
          << test_images::OnePixelGif();
  }
  ~PageFolder() { std::filesystem::remove_all(root_); }
  std::string Write(const std::string& name) {
    std::ofstream(root_ / name, std::ios::binary) << PageText();
    return "file:///Pages/" + name;
  }

 private:
  std::filesystem::path root_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void BM_FilePageLoadedToLaidOut(benchmark::State& state) {
  static navigation_bench::WindowCore core({});
  static PageFolder folder;
  const int32_t width = static_cast<int32_t>(state.range(0));
  std::vector<double> load_ms, parse_ms;
  int64_t budget_bytes = 0;
  int64_t heap_bytes = 0;
  int serial = 0;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      core.Manager()->ClearHistory();
      (void)core.PumpUntil([] { return true; });
      core.Window()->SetViewSize(width, 320);
      const std::string name =
          folder.Write("page" + std::to_string(width) + "_" + std::to_string(++serial) + ".html");
      UrlHandle url;
      if (UrlModule::Current()->Service()->MakeUrlNarrow(&url, nullptr, name, false).IsError())
        navigation_bench::Fail("no URL for " + name);
      OpenUrlOptions options;
      options.trusted = true;
      options.user_requested = true;
      const auto start = std::chrono::steady_clock::now();
      if (core.Manager()->OpenUrl(url, UrlHandle(), options).IsError())
        navigation_bench::Fail("no open of " + name);
      if (!core.PumpUntil([&] { return core.Settled(); }))
        navigation_bench::Fail(name + " did not settle");
      load_ms.push_back(MsSince(start));
      MarkupNode* root = core.Shown()->GetRootElement();
      if (!root || !root->GetLayoutBox()) navigation_bench::Fail(name + " was not laid out");
      int images = 0;
      for (TreeNode* node = root; node; node = node->Next())
        if (static_cast<MarkupNode*>(node)->Type() == HTML_ELEMENT_IMG) ++images;
      if (images != kImages) navigation_bench::Fail(name + " was not read whole");
      budget_bytes = DocMemoryBudget::Current()->Used();
      heap_bytes = static_cast<int64_t>(CoreAllocator::BytesInUse());

      doctree_testing::Utf8PageLoader loader(6144);
      doctree_testing::QuietPage host;
      const auto parse_start = std::chrono::steady_clock::now();
      {
        MarkupDocument document(&host, nullptr, nullptr, nullptr);
        if (!loader.Load(&document, PageText())) navigation_bench::Fail("the parse failed");
        benchmark::DoNotOptimize(document.Root());
      }
      parse_ms.push_back(MsSince(parse_start));
    }
  }
  core.Manager()->ClearHistory();
  (void)core.PumpUntil([] { return true; });
  state.counters["load_to_laid_out_ms_median"] = Median(load_ms);
  state.counters["markup_parse_ms_median"] = Median(parse_ms);
  state.counters["budget_used_bytes"] = static_cast<double>(budget_bytes);
  state.counters["allocator_bytes_in_use"] = static_cast<double>(heap_bytes);
}
BENCHMARK(BM_FilePageLoadedToLaidOut)
    ->Arg(240)
    ->Arg(800)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
