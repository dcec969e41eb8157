// The cascade over a generated page of 10,000 elements (nested up to 9
// deep, with classes, ids and titles) with one style sheet of 500 rules
// (types, classes, ids, attributes, child and descendant combinators,
// :hover), built by the tree builder with boxes off. Timed: the chain
// pushed in document order and every element's style computed (matched
// declarations, presentational ones, its items, its style). A second pass
// over unchanged items shows what the item pool saves; a pass of matching
// alone gives the share spent matching.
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
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/testing/cascade_document_double.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/module/style_module.h"
#include "core/style/names/css_names.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/style/sheets/style_winner_record.h"

namespace {

// Starts the core in a fixed order: clock, core, the four modules, then their initialisation. The
// first failing step returns with ready still false, which callers must test. The modules are
// members because the core is given their addresses.
struct CascadeBenchCore {
  CascadeBenchCore() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk()) return;
    if (!g_core.InstallModule(StyleModule::SLOT, &style).IsOk()) return;
    if (!g_core.InstallModule(CascadePoolsModule::SLOT, &pools).IsOk()) return;
    if (!g_core.InstallModule(StyleItemPoolModule::SLOT, &items).IsOk()) return;
    ready = RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
  }
  ManualClock clock{0, 1.6e12};
  MarkupModule markup;
  StyleModule style;
  CascadePoolsModule pools;
  StyleItemPoolModule items;
  bool ready = false;
};

// The core is built on the first call and shared by every later benchmark in the process.
CascadeBenchCore& Bench() {
  static CascadeBenchCore core;
  return core;
}

// UpdateStyleProperties reaches the sheet set through this host once StyleAll has installed it.
// The leading :: on the inner call is needed because the member of the same name hides the free
// function.
class SheetCompilerHost : public StyleCompilerHost {
 public:
  void CollectMatchedDeclarations(MarkupDocState* state, MarkupNode* element,
                                  StyleWinnerRecord* winners, int32_t media_type, uint32_t pseudo,
                                  uint32_t* dependencies) override {
    ::CollectMatchedDeclarations(set, state, element, winners, media_type, pseudo, dependencies,
                                 nullptr);
  }
  // Not owned. It must be set before the first compile, which the Page constructor does last.
  DocStyleSheetSet* set = nullptr;
};

// Member order matters: document takes the address of quiet, and set that of cascade_document, so
// each is declared after what it points to. elements holds bare pointers into the document's tree
// and is valid only while document lives.
struct Page {
  doctree_testing::QuietPage quiet;
  MarkupDocument document{&quiet, nullptr, nullptr, nullptr};
  cascade_testing::CascadeDocumentDouble cascade_document;
  DocStyleSheetSet set{&cascade_document, nullptr, nullptr};
  SheetCompilerHost compiler;
  std::vector<MarkupNode*> elements;
  bool ready = false;

  Page(const std::string& html, const std::string& css) {
    if (!Bench().ready) return;
    doctree_testing::Utf8PageLoader loader(4096);
    if (!loader.Load(&document, html)) return;
    MarkupNode* style = nullptr;
    // The walk gathers elements in tree order, which StyleAll relies on when it pushes them. The
    // first HTML style element found becomes the owner of the sheet.
    for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsElement()) elements.push_back(node);
      if (!style && node->IsType(HTML_ELEMENT_STYLE, XML_NS_TYPE_HTML)) style = node;
    }
    if (!style) return;
    // Widening byte by byte is enough because the generated rules are plain ASCII. piece points
    // into text, so text has to stay alive until the sheet is built.
    std::u16string text(css.begin(), css.end());
    const CssTextPiece piece{text.data(), static_cast<int32_t>(text.size())};
    StyleSheetBuildRequest request;
    request.element = style;
    request.doc_state = document.State();
    request.pieces = &piece;
    request.count = 1;
    Own<StyleSheet> sheet;
    if (!CssBuildStyleSheet(request, &sheet).IsOk() || !sheet) return;
    // release() ends the local ownership, so the sheet is not deleted when the constructor
    // returns.
    set.AddSheet(sheet.release(), true);
    compiler.set = &set;
    ready = true;
  }

  // The chain in document order, every element's items compiled afresh
  // (fresh) or kept, and its style computed; the font sizes summed.
  int64_t StyleAll(bool fresh) {
    // The host is installed only for this pass and cleared at the end, so no global pointer to
    // compiler outlives the call.
    SetStyleCompilerHost(&compiler);
    ListHead chain;
    CascadeNode* first = AllocateCascadeNode();
    int64_t sum = 0;
    if (first) {
      first->AppendTo(&chain);
      // The first node has no parent style, so it is reset from nothing and serves as the base for
      // every element pushed after it.
      first->Style()->Reset(nullptr, document.State(), false);
      for (MarkupNode* element : elements) {
        // With fresh set, every element is recompiled. Without it, only elements lacking the
        // computed state are, so the first such pass over a new page would still compile
        // everything.
        if (fresh || !element->HasState(MarkupNode::STATE_STYLE_COMPUTED))
          UpdateStyleProperties(element, document.State(), CSS_MEDIA_SCREEN, 0, false);
        // Every push goes through first, not through the node returned for the previous element. A
        // null node adds nothing to the sum, which exists only to give the caller a result that
        // depends on the styles.
        CascadeNode* node = first->PushElement(document.State(), element, nullptr);
        if (node) sum += node->Style()->fontSize;
      }
    }
    chain.DeleteAll();
    SetStyleCompilerHost(nullptr);
    return sum;
  }

  // Calls the free function directly, so no compiler host is needed. Each element gets an empty
  // record, since a reused one would still hold the previous element's winners.
  void MatchAll() {
    for (MarkupNode* element : elements) {
      StyleWinnerRecord record;
      uint32_t dependencies = 0;
      CollectMatchedDeclarations(&set, document.State(), element, &record, CSS_MEDIA_SCREEN, 0,
                                 &dependencies, nullptr);
      benchmark::DoNotOptimize(record);
    }
  }
};

Page& BenchPage() {
  // The head supplies the style element the Page constructor looks for; without one the page never
  // becomes ready.
  static Page page(GeneratedStylePage(10000, 9, "<head><style id=s></style></head>"),
                   GeneratedStyleRules(500, [](int r) -> std::string {
                     // Starting from 100000 keeps all 500 colours distinct and six digits long.
                     // Rule 10, for example, gives colour #100010, a left margin of 1px and a font
                     // size of 13px.
                     return "{ color: #" + std::to_string(100000 + r) +
                            "; margin-left: " + std::to_string(r % 9) +
                            "px; font-size: " + std::to_string(10 + r % 7) + "px }";
                   }));
  return page;
}

void Report(benchmark::State& state, const Page& page) {
  state.counters["elements"] = static_cast<double>(page.elements.size());
  // The inverted rate turns elements styled per second into seconds per element. The count comes
  // from the walked tree, because html, head, style and body are styled along with the 10,000
  // generated elements.
  state.counters["per_element"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(page.elements.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["node_bytes"] = static_cast<double>(sizeof(CascadeNode) + sizeof(CascadeNodePart));
}

void BM_StyleEveryElement(benchmark::State& state) {
  Page& page = BenchPage();
  if (!page.ready) {
    state.SkipWithError("the page or the sheet did not build");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(page.StyleAll(true));
  Report(state, page);
}
BENCHMARK(BM_StyleEveryElement)->Unit(benchmark::kMillisecond);

void BM_StyleUnchangedItems(benchmark::State& state) {
  Page& page = BenchPage();
  if (!page.ready) {
    state.SkipWithError("the page or the sheet did not build");
    return;
  }
  // This untimed pass leaves the elements' items compiled, so that the timed passes measure
  // pushing and computing styles without compiling, whichever benchmark ran before.
  page.StyleAll(true);
  for (auto _ : state) benchmark::DoNotOptimize(page.StyleAll(false));
  Report(state, page);
}
BENCHMARK(BM_StyleUnchangedItems)->Unit(benchmark::kMillisecond);

// Reported per element like the full pass, so that dividing the two times gives the share spent
// matching.
void BM_MatchingAlone(benchmark::State& state) {
  Page& page = BenchPage();
  if (!page.ready) {
    state.SkipWithError("the page or the sheet did not build");
    return;
  }
  for (auto _ : state) page.MatchAll();
  Report(state, page);
}
BENCHMARK(BM_MatchingAlone)->Unit(benchmark::kMillisecond);

}  // namespace
