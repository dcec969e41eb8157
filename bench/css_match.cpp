// StyleSheet::CollectMatches of every element of a generated page of about
// 10,000 elements against 500 rules (types, classes, ids, attributes,
// child and descendant combinators, :hover) into a winner record; time per
// element. Beside it the pathological sets: "a ~ a ~ a ~ b" over a run of
// siblings and a 30-compound descendant chain over a deep tree, each at
// two sizes, so that doubling the siblings or the depth shows what it does
// to the time per element.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/css_corpus.h"
#include "bench/style_bench_pages.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_parse.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/sheets/style_sheet.h"
#include "core/style/sheets/style_winner_record.h"

namespace {

StyleBenchCore& Bench() {
  static StyleBenchCore core;
  return core;
}

struct Page {
  doctree_testing::QuietPage quiet;
  MarkupDocument document{&quiet, nullptr, nullptr, nullptr};
  StyleSheet sheet{nullptr, false};
  std::vector<MarkupNode*> elements;
  bool ready = false;

  Page(const std::string& html, const std::string& css) {
    if (!Bench().ready) return;
    doctree_testing::Utf8PageLoader loader(4096);
    if (!loader.Load(&document, html)) return;
    for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement()) elements.push_back(node);
    }
    std::u16string text(css.begin(), css.end());
    const CssTextPiece piece{text.data(), static_cast<int32_t>(text.size())};
    ready = CssParseStyleSheet(&sheet, UrlHandle(), document.State(), &piece, 1) == STATUS_OK;
  }

  // Collects every element once; the rules that matched.
  int64_t CollectAll() {
    StyleClassListCache cache;
    StyleMatchContext context;
    context.doc_state = document.State();
    context.class_cache = &cache;
    context.strict_mode = document.State()->StandardsMode();
    StyleWinnerRecord record;
    int64_t matched = 0;
    for (MarkupNode* element : elements) {
      cache.Clear();
      record.Clear();
      uint32_t dependencies = 0;
      matched += sheet.CollectMatches(document.State(), element, &context, &record,
                                      CSS_MEDIA_SCREEN, true, 0, &dependencies, false, nullptr);
    }
    return matched;
  }
};

void Measure(benchmark::State& state, Page* page) {
  if (!page->ready) {
    state.SkipWithError("the page or the sheet did not build");
    return;
  }
  int64_t matched = 0;
  for (auto _ : state) {
    matched = page->CollectAll();
    benchmark::DoNotOptimize(matched);
  }
  state.counters["elements"] = static_cast<double>(page->elements.size());
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(page->elements.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CollectMatches(benchmark::State& state) {
  static Page page(GeneratedStylePage(10000, 6, ""),
                   GeneratedStyleRules(500, [](int r) -> std::string {
                     return "{ display: block; margin-left: " + std::to_string(r % 9) + "px }";
                   }));
  Measure(state, &page);
}
BENCHMARK(BM_CollectMatches)->Unit(benchmark::kMillisecond);

// "a ~ a ~ a ~ b" over a run of siblings.
void BM_GeneralSiblings(benchmark::State& state) {
  const int siblings = static_cast<int>(state.range(0));
  std::string html = "<!DOCTYPE html><html><body><div>";
  for (int i = 0; i < siblings; ++i) html += i % 97 == 96 ? "<b></b>" : "<a></a>";
  html += "</div></body></html>";
  Page page(html, "a ~ a ~ a ~ b { display: block }");
  Measure(state, &page);
}
BENCHMARK(BM_GeneralSiblings)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A chain of 30 descendant compounds over a deep tree, tried at every
// element of it.
void BM_DescendantChain(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  std::string html = "<!DOCTYPE html><html><body>";
  for (int i = 0; i < depth; ++i) html += "<div>";
  html += "<p></p>";
  for (int i = 0; i < depth; ++i) html += "</div>";
  html += "</body></html>";
  std::string selector;
  for (int i = 0; i < 29; ++i) selector += "div ";
  Page page(html, selector + "p, " + selector + "div { display: block }");
  Measure(state, &page);
}
BENCHMARK(BM_DescendantChain)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
