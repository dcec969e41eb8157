// Boxes for a styled page of 20,000 elements made through the element
// layout entry in mode 2 (box only), then the boxes torn down: the time per
// 1,000 boxes and the budget bytes per box.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/testing/factory_doubles.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Builds one synthetic markup tree up front, then in each timed pass lays out its nodes one by one
// and releases the boxes again, so that the next pass starts from the same tree without boxes.
// BuildPage makes the nodes and sets styles through the chain double; MakeBoxes walks them and
// gives each a CascadeNode. Tree, doubles and layout context live between the setup of core and
// module and their teardown.
constexpr int kElements = 20000;

MarkupNode* Add(MarkupNode* parent, int32_t type) {
  MarkupNode* node = MarkupNode::Create();
  node->SetType(type);
  node->SetNamespaceIndex(XML_NS_INDEX_HTML);
  node->AppendTo(parent);
  return node;
}

// Sections of headings, paragraphs with styled spans and text, lists and
// small tables, some floated, positioned or scrolled.
MarkupNode* BuildPage(factory_testing::ChainDouble* chain, int* elements) {
  MarkupNode* root = MarkupNode::Create();
  MarkupNode* body = Add(Add(root, HTML_ELEMENT_HTML), HTML_ELEMENT_BODY);
  *elements = 3;
  // The bound is checked between sections, so the page overshoots it: a section is 43 nodes (1
  // div, 28 in paragraphs, 4 in the list, 10 in the table), and 3 + 466 * 43 = 20,041 is the total
  // reached.
  for (int section = 0; *elements < kElements; ++section) {
    MarkupNode* div = Add(body, HTML_ELEMENT_DIV);
    ComputedStyle& style = chain->StyleOf(div);
    // The periods 5, 7 and 11 share no factor, so styles also meet on one div: section 16 is both
    // floated and positioned.
    if (section % 5 == 1) style.cssFloat = CSS_KW_LEFT;
    if (section % 7 == 2) style.position = CSS_KW_RELATIVE;
    if (section % 11 == 3) style.overflowX = CSS_KW_HIDDEN;
    ++*elements;
    for (int p = 0; p < 4; ++p) {
      MarkupNode* para = Add(div, HTML_ELEMENT_P);
      for (int s = 0; s < 3; ++s) {
        MarkupNode* span = Add(para, HTML_ELEMENT_SPAN);
        if (s == 1) chain->StyleOf(span).position = CSS_KW_RELATIVE;
        MarkupNode* text = MarkupNode::Create();
        text->InitDocumentNode();
        (void)text->InitText(u"some words", 10, false, false);
        text->AppendTo(span);
        *elements += 2;
      }
      ++*elements;
    }
    MarkupNode* list = Add(div, HTML_ELEMENT_UL);
    for (int i = 0; i < 3; ++i) Add(list, HTML_ELEMENT_LI);
    MarkupNode* table = Add(div, HTML_ELEMENT_TABLE);
    MarkupNode* group = Add(table, HTML_ELEMENT_TBODY);
    for (int r = 0; r < 2; ++r) {
      MarkupNode* row = Add(group, HTML_ELEMENT_TR);
      for (int c = 0; c < 3; ++c) Add(row, HTML_ELEMENT_TD);
    }
    *elements = 0;
    // The recount takes in the root and the text nodes; its result is what the loop condition
    // sees.
    for (TreeNode* at = root; at; at = at->Next()) ++*elements;
  }
  return root;
}

// Mode 2 over the page in document order, the chain kept by depth.
int64_t MakeBoxes(MarkupNode* root, LayoutContext* context) {
  CascadeNode chain_root;
  std::vector<CascadeNode*> levels;
  int64_t boxes = 0;
  for (TreeNode* at = root; at; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    size_t depth = 0;
    for (TreeNode* up = at->Parent(); up; up = up->Parent()) ++depth;
    // Cuts the path back to this node's ancestors. Going from a text at depth 6 to the next span
    // at depth 5 leaves five entries, and levels[4] is their paragraph. This needs document order:
    // the parent must have been pushed before.
    levels.resize(depth);
    CascadeNode* parent = depth ? levels[depth - 1] : &chain_root;
    CascadeNode* node = parent->PushChild(element);
    levels.push_back(node);
    LayOutElement(node, context, ELEMENT_LAYOUT_MAKE_BOX);
    // Asked of the node itself, so one that got no box adds 0.
    boxes += element->GetLayoutBox() != nullptr;
  }
  return boxes;
}

void BM_LayOutElementMode2Page(benchmark::State& state) {
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  {
    // Declared outside the inner block so that it outlives DestroyModules, while the tree and the
    // doubles are gone before that call.
    MarkupModule markup;
    if (!g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk() ||
        !RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) {
      state.SkipWithError("no markup module");
      return;
    }
    {
      factory_testing::ChainDouble chain;
      factory_testing::HostDouble host;
      int elements = 0;
      MarkupNode* root = BuildPage(&chain, &elements);
      MarkupDocState doc_state;
      LayoutContext context(nullptr);
      context.parse_state = &doc_state;
      int64_t boxes = 0;
      int64_t bytes = 0;
      for (auto _ : state) {
        const int32_t before = DocMemoryBudget::Current()->Used();
        boxes = MakeBoxes(root, &context);
        // Read before the release below, while the boxes are still charged to the budget.
        bytes = DocMemoryBudget::Current()->Used() - before;
        host.ReleaseLayoutBoxes(root);
      }
      state.counters["elements"] = elements;
      state.counters["boxes"] = static_cast<double>(boxes);
      state.counters["bytes_per_box"] = boxes ? static_cast<double>(bytes) / boxes : 0;
      // Seconds per 1,000 boxes, shown with its unit prefix.
      state.counters["time_per_1000_boxes"] = benchmark::Counter(
          static_cast<double>(boxes) / 1000.0,
          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
      MarkupNode::DeleteSubtree(root);
    }
    g_core.DestroyModules();
  }
  Core::Delete();
}

}  // namespace

BENCHMARK(BM_LayOutElementMode2Page)->Unit(benchmark::kMillisecond);
