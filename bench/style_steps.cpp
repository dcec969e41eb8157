// The style steps around the items over every element of a generated page
// of about 10,000 elements (blocks, lists, tables, images, links, forms):
// the HTML defaults and the fix-ups, once without a render mode and once
// in narrow mode 1 with its adaptation and font sizes; time per element.
// No peer does the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "core/layout/cascade/html_defaults.h"
#include "core/layout/cascade/render_mode.h"
#include "core/layout/cascade/style_fixups.h"
#include "core/prefs/pref_module.h"
#include "core/style/computed/computed_style.h"
#include "core/style/testing/fixed_style_document_view.h"

namespace {

// Each step of the constructor needs the one before it, and a failed step returns early with ready
// still false. The core is given pointers to the clock and the two modules, so this object must
// outlive their use; Core0 keeps it in a static for that reason.
struct StepsCore {
  StepsCore() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!g_core.InstallModule(PrefModule::SLOT, &prefs).IsOk()) return;
    if (!g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk()) return;
    ready = RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk();
  }
  ManualClock clock{0, 1.6e12};
  PrefModule prefs;
  MarkupModule markup;
  bool ready = false;
};

StepsCore& Core0() {
  static StepsCore core;
  return core;
}

// A linear congruential step whose product wraps modulo 2^32. The low bits of such a sequence
// repeat quickly (the lowest one just alternates), so the shift drops eight of them and 24 bits
// remain. From seed 3 the state becomes 3310558080 and the result 12931867, which modulo 5 is 2,
// so the first block is 3 deep.
uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (*seed >> 8) & 0xFFFFFF;
}

// Entry i of kClosings closes entry i of kOpenings, with several tags closed in reverse order.
// Both tables must keep 12 entries, since GeneratedPage picks modulo 12.
const char* const kOpenings[] = {
    "<div>",         "<p>",          "<ul><li>", "<h1>", "<a href=x>", "<table><tr><td>",
    "<font size=5>", "<blockquote>", "<span>",   "<b>",  "<i>",        "<div align=center>",
};
const char* const kClosings[] = {
    "</div>",  "</p>",          "</li></ul>", "</h1>", "</a>", "</td></tr></table>",
    "</font>", "</blockquote>", "</span>",    "</b>",  "</i>", "</div>",
};

// The fixed seed gives the same page on each call. A block averages 3 picks of 1.25 tags plus
// about half an image or input, so 2500 blocks write some 10,700 opening tags.
std::string GeneratedPage(int blocks) {
  uint32_t seed = 3;
  std::string page = "<!DOCTYPE html><html><body>";
  for (int b = 0; b < blocks; ++b) {
    std::vector<int> open;
    const int depth = 1 + static_cast<int>(Next(&seed) % 5);
    for (int d = 0; d < depth; ++d) {
      const int pick = static_cast<int>(Next(&seed) % 12);
      page += kOpenings[pick];
      open.push_back(pick);
    }
    page += Next(&seed) % 3 == 0 ? "<img width=20 height=10 alt=x>" : "text";
    if (Next(&seed) % 5 == 0) page += "<input size=10>";
    // Closing from the back nests the tags properly and ends the block at the level where it
    // began.
    while (!open.empty()) {
      page += kClosings[open.back()];
      open.pop_back();
    }
  }
  return page + "</body></html>";
}

class Document : public RenderModeDocument {
 public:
  RenderModeState GetRenderModeState() override { return state; }
  void GetImageSize(const MarkupNode*, int32_t* width, int32_t* height) override {
    *width = *height = 0;
  }
  RenderModeState state;
};

struct Page {
  // host is declared before markup because markup takes its address: it is built first and
  // destroyed last.
  Page() : markup(&host, nullptr, nullptr, nullptr) {
    doctree_testing::Utf8PageLoader loader(4096);
    loader.Load(&markup, GeneratedPage(2500));
    // Gathering the elements here keeps the tree walk and the other nodes out of the timed loop.
    // The pointers belong to markup's tree and are valid only as long as it is.
    for (TreeNode* walk = markup.Root(); walk; walk = walk->Next()) {
      auto* element = static_cast<MarkupNode*>(walk);
      if (element->IsElement()) elements.push_back(element);
    }
  }
  doctree_testing::QuietPage host;
  MarkupDocument markup;
  std::vector<MarkupNode*> elements;
};

void RunSteps(benchmark::State& state, int32_t mode) {
  if (!Core0().ready) {
    state.SkipWithError("the core did not start");
    return;
  }
  Page page;
  Document document;
  document.state.mode = mode;
  document.state.layout_width = 240;
  // Read sees the state as it stands now, so mode and layout width have to be set before it.
  const RenderModeSettings settings = RenderModeSettings::Read(document.state);
  FixedStyleDocumentView view;
  // One fixed parent serves all elements, whatever their real place in the tree, so no result
  // feeds into the next.
  ComputedStyle parent, style;
  parent.Reset(nullptr, nullptr, false);
  parent.fontSize = 16;
  parent.fontSizeFixed = 256;
  parent.containingBlockWidth = 240;
  for (auto _ : state) {
    for (MarkupNode* element : page.elements) {
      // The style object is reused, so it is reset for each element to keep out values from the
      // one before. The width is set after the reset, whatever that does to the field.
      style.Reset(&parent, nullptr, false);
      style.containingBlockWidth = parent.containingBlockWidth;
      HtmlDefaultsInput defaults;
      defaults.style = &style;
      defaults.element = element;
      defaults.parent = &parent;
      (void)ApplyHtmlDefaults(defaults);
      // The font size step runs between the defaults and the fix-ups, and with sizing off the row
      // times those two alone.
      if (settings.sizing_kind != RENDER_FONT_OFF)
        ApplyRenderModeFontSize(&style, element, &parent, settings.current, settings.upper,
                                settings.sizing_kind, 0);
      StyleFixupInput in;
      in.style = &style;
      in.parent = &parent;
      in.element = element;
      in.view = &view;
      in.render = &settings;
      in.render_document = &document;
      (void)ApplyStyleFixups(in);
      benchmark::DoNotOptimize(style.display);
    }
  }
  // The flags multiply the element count by the iterations, divide by the time and invert: 2 ms
  // for a page of 10,000 elements gives 2e-7 s, or 200 ns.
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(page.elements.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["elements"] = static_cast<double>(page.elements.size());
}

void BM_StepsWithoutRenderMode(benchmark::State& state) { RunSteps(state, 0); }
void BM_StepsInNarrowMode1(benchmark::State& state) { RunSteps(state, 1); }
BENCHMARK(BM_StepsWithoutRenderMode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepsInNarrowMode1)->Unit(benchmark::kMillisecond);

}  // namespace
