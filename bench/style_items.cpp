// The style item compiler on a page-sized load: 10,000 elements whose
// winning declarations are replayed from 500 real declaration blocks of
// the style sheets the style tests read (the text between the braces of
// each innermost block, parsed as a style attribute). Each run compiles and
// interns every element's items from scratch. Reports the time per
// element, the item pool's records per element and its bytes per element.
// No peer does this; track it against the project's history.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/css_corpus.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/utf_convert.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/computed/style_item_pool.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/values/style_declaration_target.h"
#include "core/url/resource/url_handle.h"

namespace {

constexpr int ELEMENTS = 10000;
// Both the most blocks taken from the corpus and the fewest the benchmark accepts.
constexpr size_t BLOCKS = 500;

// The innermost non-empty blocks, comments and strings stepped over.
std::vector<std::u16string> Blocks() {
  const std::string text = CssCorpusBytes();
  std::vector<std::u16string> out;
  // Index of the latest opening brace not yet closed, or npos when there is none.
  size_t open = std::string::npos;
  for (size_t i = 0; i < text.size() && out.size() < BLOCKS; ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) break;
      // Lands on the closing slash, which the loop's own increment then passes. An unclosed
      // comment ends the scan.
      i = end + 1;
    } else if (c == '"' || c == '\'') {
      // A string also ends at a newline, so a stray quote hides at most the rest of its line. A
      // backslash steps over the next character, so an escaped quote does not end the string.
      while (++i < text.size() && text[i] != c && text[i] != '\n') {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '{') {
      // An inner brace overwrites the outer one, which is how only innermost blocks are kept. In
      // "@media x{a{b:c}}" open moves from 8 to 10, the brace at 14 yields "b:c", and the last
      // brace finds npos and yields nothing.
      open = i;
    } else if (c == '}' && open != std::string::npos) {
      const std::string block = text.substr(open + 1, i - open - 1);
      // A block without a colon holds no declaration and is dropped.
      if (block.find(':') != std::string::npos) {
        std::u16string wide(Utf16LengthOfUtf8(block.data(), int(block.size())), u' ');
        wide.resize(DecodeUtf8(block.data(), int(block.size()), wide.data()));
        out.push_back(wide);
      }
      open = std::string::npos;
    }
  }
  return out;
}

// Stands in for selector matching: whatever the element, it offers the declarations of list. The
// caller must point list at a block before each compile.
class ReplayHost : public StyleCompilerHost {
 public:
  const StyleDeclList* list = nullptr;
  void CollectMatchedDeclarations(MarkupDocState*, MarkupNode*, StyleWinnerRecord* winners, int32_t,
                                  uint32_t, uint32_t*) override {
    // Later declarations outweigh earlier ones.
    uint16_t weight = 0;
    // Weights start at 1 and rise by one per declaration, so a property declared twice in a block
    // goes to the later one. Being 16 bits wide, they stay in order for up to 65,535 declarations.
    for (StyleDecl* decl = list->FirstDecl(); decl; decl = decl->NextDecl()) {
      winners->Offer(decl, ++weight, false);
    }
  }
};

void BM_UpdateStyleProperties(benchmark::State& state) {
  const std::vector<std::u16string> blocks = Blocks();
  // Tested before the core exists, so this return has nothing to tear down.
  if (blocks.size() < BLOCKS) {
    state.SkipWithError("the corpus is missing: run tools/setup");
    return;
  }
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  {
    // The inner scope makes the modules and the document go away before Core::Delete, while
    // DestroyModules still runs with the modules alive.
    MarkupModule markup;
    CascadePoolsModule pools;
    StyleItemPoolModule item_pool;
    bool ready = g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk() &&
                 g_core.InstallModule(CascadePoolsModule::SLOT, &pools).IsOk() &&
                 g_core.InstallModule(StyleItemPoolModule::SLOT, &item_pool).IsOk() &&
                 RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
    UrlHandle base;
    MarkupDocState document;
    document.SetStandardsMode(true);
    std::vector<StyleDeclList*> lists;
    for (const std::u16string& block : blocks) {
      Status status = STATUS_OK;
      // A block that gives no list is left out. As Blocks returns at most 500, a single one left
      // out makes the size test below fail.
      if (StyleDeclList* list = CssParseStyleAttributeList(block, base, &document, &status)) {
        lists.push_back(list);
      }
    }
    std::vector<MarkupNode*> elements;
    for (int e = 0; ready && e < ELEMENTS; ++e) {
      MarkupNode* element = MarkupNode::Create();
      if (!element) break;
      element->SetType(HTML_ELEMENT_DIV);
      elements.push_back(element);
    }
    // A failed setup skips the timing but still falls through to the clean-up, which frees
    // whatever was made.
    if (!ready || lists.size() < BLOCKS || elements.size() < size_t(ELEMENTS)) {
      state.SkipWithError("setting up the page failed");
    } else {
      ReplayHost host;
      SetStyleCompilerHost(&host);
      uint32_t seed = 12345;
      std::vector<const StyleDeclList*> winners;
      for (int e = 0; e < ELEMENTS; ++e) {
        seed = seed * 1103515245u + 12345u;
        // Styles are assigned before timing, from a fixed seed, so every run replays the same mix.
        // The shift drops the generator's low bits, which repeat with short periods.
        winners.push_back(lists[(seed >> 8) % lists.size()]);
      }
      // Baseline for the bytes figure, taken once the lists and elements exist so that they are
      // not counted.
      const int32_t used_before = DocMemoryBudget::Current()->Used();
      int32_t records = 0;
      int64_t bytes = 0;
      for (auto _ : state) {
        for (int e = 0; e < ELEMENTS; ++e) {
          host.list = winners[size_t(e)];
          benchmark::DoNotOptimize(
              UpdateStyleProperties(elements[size_t(e)], &document, MEDIA_SCREEN, 0, true));
        }
        // The counts are read before the items are freed, while all 10,000 elements still hold
        // them. Freeing then makes the next iteration compile from scratch, and the pause keeps
        // both steps out of the time.
        state.PauseTiming();
        records = item_pool.Pool()->RecordCount();
        bytes = DocMemoryBudget::Current()->Used() - used_before;
        for (MarkupNode* element : elements) element->FreePresentationProperties();
        state.ResumeTiming();
      }
      // host is local to this block, so the global pointer has to be cleared before it goes.
      SetStyleCompilerHost(nullptr);
      state.SetItemsProcessed(int64_t(state.iterations()) * ELEMENTS);
      state.counters["records_per_element"] = double(records) / ELEMENTS;
      state.counters["bytes_per_element"] = double(bytes) / ELEMENTS;
      state.counters["ns_per_element"] =
          benchmark::Counter(double(ELEMENTS), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
    }
    // The elements were never joined into a tree, so each is deleted as its own root. Elements and
    // lists go before the modules are destroyed.
    for (MarkupNode* element : elements) MarkupNode::DeleteSubtree(element);
    for (StyleDeclList* list : lists) list->Release();
    g_core.DestroyModules();
  }
  Core::Delete();
}

}  // namespace

BENCHMARK(BM_UpdateStyleProperties)->Unit(benchmark::kMillisecond);
