// The CSS grammar over arbitrary text under each start mode, with the
// recording target: a sheet cut into segments at seams the input picks
// gives the trace and console messages of the whole text; no parse leaves
// objects outside the sheet's rules; a document's style attributes get at
// most 100 messages and one notice.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/testing/style_parse_run.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"

namespace {

struct Segment {
  const char16_t* text;
  uint32_t length;
};

// 0 a sheet, 1 a style attribute, 2 a property value, else a start code.
std::string ModeOf(uint8_t byte) {
  const int32_t pick = byte % 14;
  if (pick == 0) return "sheet";
  if (pick == 1) return "attribute";
  if (pick == 2) return "value MARGIN";
  return CSS_TOKEN_NAMES[CSS_START_RULE + pick - 3 - CSS_TOKEN_SPACE];
}

void Run(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::SeamTestText(data, size);
  const std::string mode = ModeOf(data[size - 1]);
  MarkupDocState state;
  state.SetStandardsMode(data[0] & 2);
  const std::string whole = RunStyleParse(text, {}, mode, &state);
  fuzz::Check(whole.rfind(CSS_OBJECTS_LEFT_BEHIND, 0) != 0);
  if (mode == "sheet") {
    std::vector<size_t> cuts;
    size_t at = 0;
    const std::vector<Segment> segments = fuzz::CutAtSeams<Segment>(text, data);
    for (size_t i = 0; i + 1 < segments.size(); ++i) cuts.push_back(at += segments[i].length);
    MarkupDocState again;
    again.SetStandardsMode(data[0] & 2);
    fuzz::Check(RunStyleParse(text, cuts, mode, &again) == whole);
  }
  if (mode == "attribute") {
    // The same document parsing the attribute again and again stops at the cap.
    MessageConsole* console = GetCoreConsole();
    const uint32_t before = console->Newest();
    for (int i = 0; i < 8 && state.CssAttributeErrorCount() < 100; ++i) RunStyleParse(text, {}, mode, &state);
    fuzz::Check(state.CssAttributeErrorCount() <= 100);
    fuzz::Check(console->Newest() - before <= 101);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  fuzz::Check(Core::Create().IsOk());
  {
    ConsoleModule console;
    UrlModule urls;
    fuzz::Check(g_core.InstallModule(ConsoleModule::SLOT, &console).IsOk());
    fuzz::Check(g_core.InstallModule(UrlModule::SLOT, &urls).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
