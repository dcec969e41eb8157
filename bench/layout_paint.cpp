// Painting screens of a generated page of 4,000 sections (a heading block,
// three paragraph blocks with a positioned note in one, and every tenth
// section a layer of its own) into a counting view: the time per screen at
// the page's top and at its end, at 240 x 320 and 480 x 640, with the boxes
// the walk reached (culled or not) and entered per screen and the time per
// 1,000 reached; and hit tests at points spread over the page. Then the
// same screens of the Python changelog that the reflow and hit-test
// benchmarks lay out (see python_changelog.h), laid out at each screen's
// width through the geometry harness. The aims: at most 2 ms per 1,000
// boxes reached, and a screen at the end within twice the time of one at
// the top.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "bench/python_changelog.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/container_content.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/testing/counting_paint_view.h"
#include "core/layout/paint/testing/null_paint_document.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/traversal/point_hit_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Times painting and hit testing on a page put together by hand from boxes of fixed size, and
// painting on one laid out by the harness. For the first, WithCore sets up a core, a cascade and a
// Page, hands the page to the benchmark body and takes it all down again; only the loop in the
// body is timed. Both paint benchmarks run CountingPaint. The changelog's core is made on first
// use and stays, so its benchmark is registered after those that make and delete a core per run.
constexpr int kSections = 4000;
constexpr int32_t kWidth = 480;

// Gives a box its size with no layout run: the numbers Page passes in are stored directly.
class SizedContent : public BlockContent {
 public:
  SizedContent(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
};

class Styles : public LayoutCascade {
 public:
  Styles() {
    // Makes this object the installed cascade, so only one Styles may be in use at a time; the
    // destructor leaves none installed.
    LayoutCascade::Install(this);
    for (ComputedStyle* style : {&plain, &filled, &positioned}) {
      style->Reset(nullptr, nullptr, false);
      style->backgroundImage = 0;
      // Clears the borders of all three styles, so it has to precede the bottom border that filled
      // gets below.
      for (int16_t* side : {&style->borderTopWidth, &style->borderLeftWidth,
                            &style->borderRightWidth, &style->borderBottomWidth}) {
        *side = 0;
      }
    }
    plain.backgroundColor = ComputedStyle::NO_COLOR;
    filled.backgroundColor = 0xEEEEEE;
    filled.borderBottomWidth = 1;
    filled.borderBottomStyle = CSS_KW_SOLID;
    positioned.backgroundColor = 0xFFFFCC;
    positioned.position = CSS_KW_RELATIVE;
  }
  ~Styles() override { LayoutCascade::Install(nullptr); }
  // Works the style out from the element's box, so Page stores no styles. A node without an
  // element or box gets plain. The positioned test has to precede the height test: a note is 20
  // high like a heading and would otherwise be taken for one.
  ComputedStyle* GetStyle(CascadeNode* node) override {
    MarkupNode* element = node ? node->Element() : nullptr;
    LayoutNode* box = element ? element->GetLayoutBox() : nullptr;
    if (!box) return &plain;
    if (box->IsPositioned()) return &positioned;
    return box->GetHeight() == 20 ? &filled : &plain;
  }
  // Hands out the shared object, so a change made through it would show on every box of that kind.
  ComputedStyle* EnsureOwnStyle(CascadeNode* node) override { return GetStyle(node); }
  bool DependsOnMeasuringContainer(CascadeNode*) override { return false; }
  ContainerContent* GetContainer(CascadeNode*) override { return nullptr; }
  ComputedStyle plain;
  ComputedStyle filled;
  ComputedStyle positioned;
};

class Page {
 public:
  Page() {
    root_ = Add<RelativeStackingBlockBox>(nullptr, 0, 0, kWidth, 0);
    int32_t y = 0;
    for (int i = 0; i < kSections; ++i) {
      const bool layer = i % 10 == 0;
      LayoutBox* section = layer ? Add<RelativeStackingBlockBox>(root_, 0, y, kWidth, 110)
                                 : Add<BlockBox>(root_, 0, y, kWidth, 110);
      if (layer) {
        // The entry has its z before it goes into the root's stacking context, which gets 400 of
        // them (sections 0, 10 and so on up to 3,990).
        section->GetListEntry()->SetZ(1);
        root_->GetStackingContext()->Insert(section->GetListEntry());
      }
      Add<BlockBox>(section, 0, 0, kWidth, 20);
      for (int p = 0; p < 3; ++p) {
        // Paragraphs start at 20, 50 and 80 and are 30 high, so with the heading they fill the
        // section's 110 exactly. The note spans 5 to 25 of the middle one and stays inside it.
        LayoutBox* paragraph = Add<BlockBox>(section, 8, 20 + 30 * p, kWidth - 16, 30);
        if (p == 1) Add<RelativeBlockBox>(paragraph, 200, 5, 60, 20);
      }
      y += 110;
    }
    height_ = y;
  }
  ~Page() {
    for (size_t i = boxes_.size(); i-- > 0;) delete boxes_[i];
    MarkupNode::DeleteSubtree(root_->GetElement());
  }
  MarkupNode* Root() const { return root_->GetElement(); }
  int32_t Height() const { return height_; }
  // 24,001 in all: the root, and six a section (the section itself, a heading, three paragraphs
  // and a note).
  int64_t Boxes() const { return static_cast<int64_t>(boxes_.size()); }

 private:
  // Makes an element and its box, links them, and hangs each in its own tree: the element under
  // the parent's element, the box in the item list of the parent's content. The two trees have to
  // stay parallel, since the walks are started from the root element but concern the boxes. A null
  // parent is for the root, which joins neither.
  template <class Box>
  LayoutBox* Add(LayoutBox* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
    MarkupNode* element = MarkupNode::Create();
    element->SetType(HTML_ELEMENT_DIV);
    element->SetNamespaceIndex(XML_NS_INDEX_HTML);
    if (parent) element->AppendTo(parent->GetElement());
    Own<BoxContent> content(new (std::nothrow) SizedContent(width, height));
    auto* box = new (std::nothrow) Box(element, std::move(content));
    element->SetLayoutBox(box);
    // Horizontal positions are narrowed to 16 bits, which the small x values here fit; y could not
    // be, as the last section starts at 439,890.
    box->SetHorizontalPosition(static_cast<int16_t>(x));
    box->SetVerticalPosition(y);
    if (parent) {
      static_cast<BlockItem*>(box)->AppendTo(
          &static_cast<ContainerContent*>(parent->GetContent())->Items());
    }
    boxes_.push_back(box);
    return box;
  }

  LayoutBox* root_ = nullptr;
  std::vector<LayoutBox*> boxes_;
  int32_t height_ = 0;
};

// Counts the boxes the paint enters.
class CountingPaint : public PaintTraversal {
 public:
  using PaintTraversal::PaintTraversal;
  // Lets the base class decide and passes its answer on unchanged, so counting does not alter the
  // walk. A refused box adds to visited only, so visited minus boxes is the number turned away.
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    const bool entered = PaintTraversal::EnterBox(parent, child, box, scratch);
    ++visited;
    if (entered) ++boxes;
    return entered;
  }
  // Every box the walk reaches, culled or not, and those it enters.
  int64_t visited = 0;
  int64_t boxes = 0;
};

// Runs body with a fresh core, module, cascade and page. The nesting fixes the teardown: page goes
// before styles, both before DestroyModules, and markup outlives that call but not the core.
template <class Body>
void WithCore(benchmark::State& state, const Body& body) {
  if (!Core::Create().IsOk()) {
    state.SkipWithError("no core");
    return;
  }
  {
    MarkupModule markup;
    if (!g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk() ||
        !RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) {
      state.SkipWithError("no markup module");
      return;
    }
    {
      Styles styles;
      Page page;
      body(page);
    }
    g_core.DestroyModules();
  }
  Core::Delete();
}

// Arguments: screen width, screen height, 0 for the top or 1 for the end.
void BM_PaintScreen(benchmark::State& state) {
  WithCore(state, [&](const Page& page) {
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    // For a screen 320 high at the end, top is 440,000 - 320 = 439,680.
    const int32_t top = state.range(2) ? page.Height() - height : 0;
    NullPaintDocument document;
    CountingPaintView view;
    view.view_y = top;
    view.visible_width = width;
    view.visible_height = height;
    int64_t boxes = 0;
    int64_t visited = 0;
    for (auto _ : state) {
      // Made anew for each pass, so the counts are of one screen. The rectangle includes its last
      // row and column, hence the - 1: 240 x 320 at the top runs from 0, 0 to 239, 319.
      CountingPaint paint(nullptr, &view, &document,
                          TraversalRect{0, top, width - 1, top + height - 1}, nullptr, 0, 0xFFFFFF,
                          0);
      if (paint.TraverseDocument(page.Root(), nullptr, false) != 0) {
        state.SkipWithError("paint failed");
        // Leaves only the lambda; WithCore still takes everything down.
        return;
      }
      boxes = paint.boxes;
      visited = paint.visited;
    }
    state.counters["page_boxes"] = static_cast<double>(page.Boxes());
    state.counters["boxes_entered"] = static_cast<double>(boxes);
    state.counters["boxes_visited"] = static_cast<double>(visited);
    state.counters["time_per_1000_visited"] = benchmark::Counter(
        static_cast<double>(visited) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  });
}

void BM_HitTest(benchmark::State& state) {
  WithCore(state, [&](const Page& page) {
    uint32_t seed = 12345;
    int64_t found = 0;
    for (auto _ : state) {
      // One point per pass. The seed starts the same in each run, so the points repeat; unsigned
      // arithmetic lets the product wrap.
      seed = seed * 1103515245u + 12345u;
      const int32_t x = static_cast<int32_t>((seed >> 8) % kWidth);
      const int32_t y = static_cast<int32_t>((seed >> 4) % static_cast<uint32_t>(page.Height()));
      if (HitTestAtPoint(page.Root(), x, y, nullptr)) ++found;
    }
    state.counters["found"] = static_cast<double>(found);
  });
}

// The changelog on a core of its own, made once the generated page's runs
// are over and kept to the end.
class ChangelogPaintDocument : public NullPaintDocument {
 public:
  MarkupDocState* GetParseState() override { return state; }
  // Not owned; null until the benchmark sets it to the state of the harness's document.
  MarkupDocState* state = nullptr;
};

struct Changelog {
  Changelog() {
    // The clock is set before the core is created. A step that fails below returns with loaded
    // still false, which HeightAt turns into 0.
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    loaded = harness->IsUsable() && harness->Load(bench_support::PythonChangelogPage(), 480);
  }
  // The page laid out at the width; its height, or 0.
  int32_t HeightAt(int32_t width) {
    if (!loaded) return 0;
    // width_ starts at 0, so the first call lays out even at 480, the width given to Load.
    // Repeated calls at one width skip the layout; after a failure width_ keeps its old value.
    if (width != width_) {
      if (!harness->Relayout(width)) return 0;
      width_ = width;
    }
    LayoutNode* box = harness->Document()->Root()->GetLayoutBox();
    const BoxContent* content =
        box && box->IsBlockContainer() ? static_cast<BlockBox*>(box)->GetContent() : nullptr;
    return content ? content->GetHeight() : 0;
  }

  ManualClock clock{0, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  bool loaded = false;
  int32_t width_ = 0;
};

// Arguments as BM_PaintScreen's.
void BM_PaintChangelogScreen(benchmark::State& state) {
  static Changelog changelog;
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const int32_t page_height = changelog.HeightAt(width);
  // Catches a failed layout (0) and also a page no taller than the screen, where the end position
  // would be 0 or negative.
  if (page_height <= height) {
    state.SkipWithError("no changelog laid out (python3.11-doc)");
    return;
  }
  const int32_t top = state.range(2) ? page_height - height : 0;
  ChangelogPaintDocument document;
  document.state = changelog.harness->Document()->State();
  CountingPaintView view;
  view.view_y = top;
  view.visible_width = width;
  view.visible_height = height;
  MarkupNode* root = changelog.harness->Document()->Root();
  int64_t boxes = 0;
  int64_t visited = 0;
  for (auto _ : state) {
    CountingPaint paint(changelog.harness->Page(), &view, &document,
                        TraversalRect{0, top, width - 1, top + height - 1}, nullptr, 0, 0xFFFFFF,
                        0);
    if (paint.TraverseDocument(root, nullptr, false) != 0) {
      state.SkipWithError("paint failed");
      return;
    }
    boxes = paint.boxes;
    visited = paint.visited;
  }
  state.counters["page_height"] = page_height;
  state.counters["boxes_entered"] = static_cast<double>(boxes);
  state.counters["boxes_visited"] = static_cast<double>(visited);
  state.counters["time_per_1000_visited"] = benchmark::Counter(
      static_cast<double>(visited) / 1000.0,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// The page is 480 wide for all four, so the 240-wide screens show only its left half.
BENCHMARK(BM_PaintScreen)
    ->Args({240, 320, 0})
    ->Args({240, 320, 1})
    ->Args({480, 640, 0})
    ->Args({480, 640, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintChangelogScreen)
    ->Args({240, 320, 0})
    ->Args({240, 320, 1})
    ->Args({480, 640, 0})
    ->Args({480, 640, 1})
    ->Unit(benchmark::kMicrosecond);
