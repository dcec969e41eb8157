// Restyling after dynamic-state changes on a laid-out page of 10,000
// elements whose sheet has :hover rules reaching three siblings on: the
// hover moved to the elements under 1,000 points spread over the page,
// each move restyled and laid out again (and, apart, the marks alone), and
// a form-state change on 500 check boxes. Budget: at most 2 ms per move
// (release build, median of 5). The elements each pass marks for
// restyling are counted once, outside the timed runs, and printed. No
// other program restyles a page this way, so the budget is absolute.
#include "core/doctree/layout/restyle.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/forms/check_field_value.h"
#include "core/layout/testing/geometry_harness.h"
#include "core/layout/text/testing/fixed_advance_view.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/testing/reader_charsets.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t kElements = 10000;
constexpr int32_t kControls = 500;
constexpr int32_t kMoves = 1000;
constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 320;
constexpr int32_t kSpans = kElements - 2 * kControls;

std::string Markup() {
  std::string sheet;
  std::ifstream file(NIMBO_SOURCE_DIR "/data/browser.css");
  sheet.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (sheet.empty()) std::abort();
  std::string page = "<style>" + sheet +
                     "</style><style>body{margin:0}"
                     ".c{display:inline-block;width:40px;height:16px}"
                     ".c:hover{color:red}"
                     ".c:hover+.c{background:#eee}"
                     ".c:hover+.c+.c{background:#ddd}"
                     ".c:hover+.c+.c+.c{color:blue}"
                     "input:checked+span{color:green}</style><div>";
  for (int32_t i = 0; i < kElements - 2 * kControls; ++i) page += "<span class=c>x</span>";
  page += "</div><form>";
  for (int32_t i = 0; i < kControls; ++i) page += "<input type=checkbox><span>b</span>";
  return page + "</form>";
}

int32_t CountMarked(MarkupNode* root) {
  int32_t count = 0;
  for (TreeNode* walk = root; walk; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement() && node->HasState(MarkupNode::STATE_STYLE_STALE)) ++count;
  }
  return count;
}

class RestylePage {
 public:
  RestylePage() {
    SetCoreClock(&clock_);
    if (!Core::Create().IsOk()) std::abort();
    if (!modules_.Install().IsOk()) std::abort();
    if (!g_core.InstallModule(CharsetModule::SLOT, &charsets_).IsOk()) std::abort();
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) std::abort();
    SetUrlReaderHook(&hook_);
    setting_ = std::make_unique<PageSetting>();
    UrlHandle url;
    if (!UrlModule::Current()
             ->Facade()
             ->GetUrlNarrow(&url, "http://bench.test/restyle.html")
             .IsOk())
      std::abort();
    (void)url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING);
    const std::string markup = Markup();
    if (!AppendGeneratedText(url, GENERATED_RAW, std::u16string(markup.begin(), markup.end()))
             .IsOk() ||
        !FinishGeneratedData(url).IsOk())
      std::abort();
    setting_->view.SetViewSize(kWidth, kHeight);
    page_ = MakeOwn<PageDocument>(&setting_->manager, url, kWidth, kHeight, TOP_FRAME_ID, false);
    if (!page_ || page_->StartLoading() != Status(3) || !page_->FeedData(false).IsOk())
      std::abort();
    Own<PageLayoutHosts> hosts = MakeOwn<PageLayoutHosts>(page_.get());
    if (!hosts) std::abort();
    hosts_ = hosts.get();
    hosts_->SetView(&view_);
    page_->AdoptLayout(std::move(hosts));
    if (page_->Reflow(true, false, false) != 0) std::abort();
    for (TreeNode* walk = page_->GetRootElement(); walk; walk = walk->Next()) {
      auto* node = static_cast<MarkupNode*>(walk);
      if (node->IsType(HTML_ELEMENT_INPUT, XML_NS_TYPE_HTML)) controls_[control_count_++] = node;
      if (node->IsType(HTML_ELEMENT_SPAN, XML_NS_TYPE_HTML) && span_count_ < kSpans)
        spans_[span_count_++] = node;
    }
    if (control_count_ != kControls) std::abort();
  }
  ~RestylePage() {
    hosts_ = nullptr;
    page_.reset();
    setting_.reset();
    SetUrlReaderHook(nullptr);
    g_core.DestroyModules();
    Core::Delete();
    SetCoreClock(nullptr);
  }

  // The move's element: 1,000 of the page's spans spread over it, as the
  // pointer's points would find them. It becomes the hovered element as a
  // move makes it: the chains it left and entered are restyled.
  void Move(int32_t move) {
    MarkupNode* element = spans_[(move * 7919) % span_count_];
    page_->GetInteractive()->Document()->SetPointerElement(element, true);
  }
  void LayOut() {
    if (page_->Reflow(true, false, false) != 0) std::abort();
  }
  // Each check box toggled as a tap would, and what its new form states
  // reach restyled.
  void ChangeFormStates() {
    for (int32_t i = 0; i < control_count_; ++i) {
      MarkupNode* control = controls_[i];
      CheckFieldValue* value = CheckFieldValue::Of(control);
      PageFormDocument* forms = page_->GetFormDocument();
      if (!value || !forms ||
          !value->SetChecked(control, !value->IsChecked(control), forms, true).IsOk() ||
          !forms->ApplyPseudoClassChanges(control).IsOk())
        std::abort();
    }
  }
  MarkupNode* Root() { return page_->GetRootElement(); }
  int32_t SpanCount() const { return span_count_; }

 private:
  ManualClock clock_{0, 1.6e12};
  geometry_testing::GeometryModules modules_;
  CharsetModule charsets_;
  ReaderCharsets hook_;
  std::unique_ptr<PageSetting> setting_;
  FixedAdvanceView view_;
  Own<PageDocument> page_;
  PageLayoutHosts* hosts_ = nullptr;
  MarkupNode* controls_[kControls] = {};
  MarkupNode* spans_[kSpans] = {};
  int32_t span_count_ = 0;
  int32_t control_count_ = 0;
};

void BM_HoverOverAThousandPoints(benchmark::State& state) {
  RestylePage page;
  // The elements each move marks, counted before its layout runs.
  if (page.SpanCount() != kSpans) std::abort();
  int64_t marked = 0;
  for (int32_t move = 0; move < kMoves; ++move) {
    page.Move(move);
    marked += CountMarked(page.Root());
    page.LayOut();
  }
  std::printf("hover: %lld elements marked for restyling over %d moves\n",
              static_cast<long long>(marked), kMoves);
  for (auto _ : state) {
    for (int32_t move = 0; move < kMoves; ++move) {
      page.Move(move);
      page.LayOut();
    }
  }
  state.counters["us_per_move"] = benchmark::Counter(
      static_cast<double>(kMoves) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_HoverOverAThousandPoints)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same moves without the layout after each: the restyle marks alone.
void BM_HoverMarksOnly(benchmark::State& state) {
  RestylePage page;
  for (auto _ : state) {
    for (int32_t move = 0; move < kMoves; ++move) page.Move(move);
    state.PauseTiming();
    page.LayOut();
    state.ResumeTiming();
  }
  state.counters["us_per_move"] = benchmark::Counter(
      static_cast<double>(kMoves) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_HoverMarksOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FormStatesOfFiveHundredControls(benchmark::State& state) {
  RestylePage page;
  page.ChangeFormStates();
  std::printf("form states: %d elements marked for restyling by %d controls\n",
              CountMarked(page.Root()), kControls);
  page.LayOut();
  for (auto _ : state) {
    page.ChangeFormStates();
    page.LayOut();
  }
}
BENCHMARK(BM_FormStatesOfFiveHundredControls)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
