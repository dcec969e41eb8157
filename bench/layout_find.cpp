// Find-all of a common word over a generated page of about 1 MB of text
// (paragraphs of DejaVu Sans text in columns, some in links and inline
// elements) laid out through the geometry harness: the time of one walk
// that hands every match to a list, and the time per MB of the page's
// text. The aim is at most 20 ms per MB. The same over the Python
// changelog that the reflow and hit-test benchmarks lay out (see
// python_changelog.h), its text counted over the laid-out text nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/python_changelog.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/traversal/find_traversal.h"

namespace {

uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 8) & 0xFFFFFF;
}

const char* const kWords[] = {"the",  "layout", "box",    "line", "word",  "float",
                              "text", "width",  "flow",   "page", "style", "run",
                              "of",   "column", "height", "view", "edge",  "block"};

std::string GeneratedPage(size_t text_bytes, size_t* text_chars) {
  uint32_t seed = 7;
  std::string page =
      "<!DOCTYPE html><html><head><style>"
      "html,body,div,p{display:block;margin:0;padding:0;border:0}"
      "body{font-family:\"DejaVu Sans\";font-size:13px;line-height:17px;font-kerning:none}"
      "span,a{display:inline}.c{width:360px}</style></head><body>";
  size_t chars = 0;
  while (chars * 2 < text_bytes) {
    page += "<div class=\"c\"><p>";
    const int words = 20 + static_cast<int>(Next(&seed) % 60);
    for (int i = 0; i < words; ++i) {
      const std::string word = kWords[Next(&seed) % std::size(kWords)];
      const uint32_t wrap = Next(&seed) % 16;
      if (wrap == 0) {
        page += "<a href=\"http://example.com/\">" + word + "</a> ";
      } else if (wrap == 1) {
        page += "<span>" + word + "</span> ";
      } else {
        page += word + " ";
      }
      chars += word.size() + 1;
    }
    page += "</p></div>";
  }
  *text_chars = chars;
  return page + "</body></html>";
}

class CountingHits : public SearchHitList {
 public:
  bool AddSearchHit(const SelectionPoint&, const SelectionPoint&, bool) override {
    ++count;
    return true;
  }
  int64_t count = 0;
};

// One harness, holding the generated page or the changelog at 800 px.
struct FindBench {
  FindBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
  }

  bool Hold(bool changelog) {
    if (loaded && changelog == holds_changelog) return ready;
    if (!harness || !harness->IsUsable()) return false;
    if (loaded) harness->Unload();
    loaded = true;
    holds_changelog = changelog;
    chars = 0;
    ready = false;
    if (!changelog) {
      ready = harness->Load(GeneratedPage(1 << 20, &chars), 800) && harness->LayOut();
      return ready;
    }
    const std::string page = bench_support::PythonChangelogPage();
    if (page.empty() || !harness->Load(page, 800) || !harness->LayOut()) return false;
    // The text the walk reads: every text node that was laid out.
    for (TreeNode* at = harness->Document()->Root(); at; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      LayoutNode* box = node->GetLayoutBox();
      if (node->IsText() && box && box->IsText()) {
        chars += static_cast<size_t>(node->GetOwnTextLength());
      }
    }
    ready = chars > 0;
    return ready;
  }

  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  size_t chars = 0;
  bool loaded = false;
  bool holds_changelog = false;
  bool ready = false;
};

FindBench& Bench() {
  static FindBench bench;
  return bench;
}

// Argument: 0 for the generated page, 1 for the changelog.
void BM_FindAllCommonWord(benchmark::State& state) {
  FindBench& bench = Bench();
  if (!bench.Hold(state.range(0) != 0)) {
    state.SkipWithError(!bench.harness        ? "no core"
                        : state.range(0) != 0 ? "no changelog laid out (python3.11-doc)"
                                              : bench.harness->Error().c_str());
    return;
  }
  int64_t hits = 0;
  for (auto _ : state) {
    CountingHits list;
    FindAllTraversal all(nullptr, u"the", FindOptions{}, &list);
    if (!all.Init() || all.TraverseDocument(bench.harness->Document()->Root(), nullptr, false)) {
      state.SkipWithError("the walk failed");
      return;
    }
    hits = list.count;
  }
  const double megabytes = static_cast<double>(bench.chars * 2) / (1 << 20);
  state.counters["hits"] = static_cast<double>(hits);
  state.counters["text_mb"] = megabytes;
  state.counters["time_per_mb"] = benchmark::Counter(
      megabytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_FindAllCommonWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
