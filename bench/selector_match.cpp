// Selector matching on the pathological shapes backtracking makes costly:
// "u ~ i ~ i ~ b" on every element of a row of siblings, and a 30-compound
// descendant chain that fails at its top on every element of a deep nest.
// Each (compound, element) pair is tested once per match, so doubling the
// row or the depth at most doubles the time per element (the counter
// "per_element" is the time of one element's match). No peer: the figure is
// the growth from one size to the next.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/module/style_module.h"
#include "core/style/parser/css_parse.h"
#include "core/style/selectors/style_match_context.h"
#include "core/style/selectors/testing/selector_parse_target.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

class CoreSession {
 public:
  CoreSession() {
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (::Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    if (g_core.InstallModule(StyleModule::SLOT, &style_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
  }

 private:
  MarkupModule markup_;
  StyleModule style_;
};

MarkupNode* Element(int32_t type, MarkupNode* parent) {
  MarkupNode* node = MarkupNode::Create();
  if (!node) std::abort();
  node->SetType(type);
  node->SetNamespaceIndex(XML_NS_INDEX_HTML);
  if (parent) static_cast<TreeNode*>(node)->AppendTo(parent);
  return node;
}

// The one selector of "text {}".
struct ParsedSelector {
  explicit ParsedSelector(const std::string& text) {
    std::u16string sheet(text.begin(), text.end());
    sheet += u" {}";
    const CssTextPiece piece{reinterpret_cast<const uni_char*>(sheet.data()),
                             static_cast<int32_t>(sheet.size())};
    if (CssParseStyleSheet(&target, UrlHandle(), nullptr, &piece, 1).IsError() ||
        target.SelectorCount() != 1) {
      std::abort();
    }
  }
  const StyleSelector* Get() const { return target.SelectorAt(0); }
  SelectorParseTarget target;
};

void MatchAll(benchmark::State& run, const StyleSelector* selector,
              const std::vector<MarkupNode*>& elements) {
  StyleClassListCache cache;
  StyleMatchContext context;
  context.class_cache = &cache;
  context.strict_mode = true;
  int64_t matched = 0;
  for (auto _ : run) {
    for (MarkupNode* element : elements) {
      uint32_t dependencies = 0;
      matched += StyleSelector::Match(selector, &context, element, &dependencies);
    }
  }
  benchmark::DoNotOptimize(matched);
  run.counters["per_element"] = benchmark::Counter(
      static_cast<double>(elements.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GeneralSiblingRow(benchmark::State& run) {
  static CoreSession session;
  const int count = static_cast<int>(run.range(0));
  MarkupNode* root = Element(HTML_ELEMENT_DIV, nullptr);
  std::vector<MarkupNode*> elements;
  for (int i = 0; i < count; ++i)
    elements.push_back(Element(i % 50 == 49 ? HTML_ELEMENT_B : HTML_ELEMENT_I, root));
  ParsedSelector selector("u ~ i ~ i ~ b");
  MatchAll(run, selector.Get(), elements);
  MarkupNode::DeleteSubtree(root);
}
BENCHMARK(BM_GeneralSiblingRow)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_DescendantChain(benchmark::State& run) {
  static CoreSession session;
  const int depth = static_cast<int>(run.range(0));
  MarkupNode* root = Element(HTML_ELEMENT_DIV, nullptr);
  std::vector<MarkupNode*> elements;
  MarkupNode* parent = root;
  for (int i = 0; i < depth; ++i) {
    parent = Element(HTML_ELEMENT_SPAN, parent);
    elements.push_back(parent);
  }
  std::string text = "span";
  for (int i = 0; i < 29; ++i) text = "span " + text;
  ParsedSelector selector("u " + text);
  MatchAll(run, selector.Get(), elements);
  MarkupNode::DeleteSubtree(root);
}
BENCHMARK(BM_DescendantChain)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
