// Line layout beside floats: floats are placed one by one down a
// container, alternating left and right, and after each the band for a
// line beside it is asked for, as a container does while it lays its
// lines. The records of the lowest float bottoms stop each query at the
// first float lying wholly above the line, so the time per query
// ("per_query") stays flat from 100 to 10,000 floats. No peer: the figure
// is the growth from one size to the next.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/xml/xml_ns_registry.h"

namespace {

class CoreSession {
 public:
  CoreSession() {
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (::Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
  }

 private:
  MarkupModule markup_;
};

MarkupNode* Element(MarkupNode* parent) {
  MarkupNode* node = MarkupNode::Create();
  if (!node) std::abort();
  node->SetType(HTML_ELEMENT_DIV);
  node->SetNamespaceIndex(XML_NS_INDEX_HTML);
  if (parent) static_cast<TreeNode*>(node)->AppendTo(parent);
  return node;
}

// A float's content of a fixed height: each float reaches 30 px down,
// past the next one's top.
class FloatContent : public BlockContent {
 public:
  FloatContent() noexcept {
    width_ = 100;
    height_ = 30;
  }
};

// Shared by every size: the container and its elements.
struct Page {
  Page() : root(Element(nullptr)), box(new (std::nothrow) ScrollBlockBox(root, nullptr)) {
    root->SetLayoutBox(box);
  }
  MarkupNode* root;
  ScrollBlockBox* box;
};

void BM_PlaceFloatsAndLayLinesBeside(benchmark::State& state) {
  static CoreSession session;
  static Page page;
  const int32_t count = static_cast<int32_t>(state.range(0));
  std::vector<FloatBox*> floats;
  for (int32_t i = 0; i < count; ++i) {
    MarkupNode* element = Element(page.root);
    const bool left = i % 2 == 0;
    auto* box = new (std::nothrow) FloatBox(element, MakeOwn<FloatContent>());
    if (!box) std::abort();
    box->SetHorizontalPosition(left ? 0 : 200);
    box->SetVerticalPosition(i * 20);
    box->SetFloatFlags(left ? FloatBox::FLOAT_LEFT | 100u : 0u);
    element->SetLayoutBox(box);
    floats.push_back(box);
  }
  FloatList* list = page.box->GetFormattingContext()->Floats();
  int64_t queries = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < count; ++i) {
      list->RegisterFloat(floats[i]);
      int32_t y = i * 20 + 5, x = 0, width = 300;
      benchmark::DoNotOptimize(list->GetFreeBand(page.box, &y, &x, &width, false, 50, 16));
    }
    queries += count;
    list->UnlinkAll();
  }
  state.counters["per_query"] = benchmark::Counter(
      static_cast<double>(queries), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (FloatBox* box : floats) delete box;
}
BENCHMARK(BM_PlaceFloatsAndLayLinesBeside)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
