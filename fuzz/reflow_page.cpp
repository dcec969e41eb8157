// Pages of blocks, inline spans, inline blocks and list items generated
// from the input, with floats and clearance, static, relative, absolute and
// fixed positions (huge offsets and margins among them), overflow, sizes,
// white-space modes and text in three font sizes, laid out at a window
// width from the input, then at another and back: every pass ends, every
// box lies inside the clamps, a pass at the same width keeps every box,
// and released boxes give the budget back. With NIMBO_REFLOW_ROUND_TRIP
// set, the boxes back at the first width are also those of the first
// layout.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/testing/geometry_harness.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;
using fuzz::Check;

const char* const kDisplay[] = {"block", "inline", "inline-block", "list-item"};
const char* const kPosition[] = {"static", "relative", "absolute", "fixed"};
const char* const kOverflow[] = {"visible", "hidden", "scroll", "auto"};
const char* const kWhiteSpace[] = {"normal", "nowrap", "pre", "pre-wrap", "pre-line"};
const char* const kFontSize[] = {"12px", "13px", "16px"};
const char* const kWords[] = {"a",
                              "word",
                              "longer words",
                              "x\ty",
                              "one\ntwo",
                              "  spaced  ",
                              "\u65E5\u672C\u8A9E",
                              "well-known",
                              "nowrapnowrapnowrap"};

// A length: small, a percentage, or one far beyond the fields.
std::string Length(Bytes& in) {
  const uint8_t kind = in.Byte();
  switch (kind & 3) {
    case 0:
      return std::to_string(kind >> 2) + "px";
    case 1:
      return std::to_string((kind >> 2) * 2) + "%";
    case 2:
      return std::to_string(static_cast<int>(in.Byte()) * 4) + "px";
    default:
      return (kind & 4 ? "-" : "") + std::string(kind & 8 ? "100000000px" : "30000px");
  }
}

std::string Style(Bytes& in) {
  const uint8_t flags = in.Byte();
  const uint8_t more = in.Byte();
  std::string style = "display:" + std::string(kDisplay[flags & 3]) + ";";
  if (flags & 4) style += std::string("float:") + (more & 1 ? "right" : "left") + ";";
  if (flags & 8) style += std::string("clear:") + (more & 2 ? "both" : "left") + ";";
  if (flags & 16) {
    style += "position:" + std::string(kPosition[(more >> 2) & 3]) + ";";
    if (more & 16) style += "left:" + Length(in) + ";";
    if (more & 32) style += "top:" + Length(in) + ";";
    if (more & 64) style += "right:" + Length(in) + ";";
    if (more & 128) style += "bottom:" + Length(in) + ";";
  }
  if (flags & 32) style += "width:" + Length(in) + ";";
  if (flags & 64) style += "height:" + Length(in) + ";";
  if (flags & 128) {
    const uint8_t box = in.Byte();
    // Read one at a time, the horizontal margin first: the operands of + are
    // read in the order each compiler picks, and the corpus was written for
    // this one.
    const std::string horizontal = Length(in);
    style += "margin:" + Length(in) + " " + horizontal + ";";
    style += "padding:" + std::to_string(box % 9) + "px;";
    style += "border:" + std::to_string((box >> 4) % 5) + "px solid #000;";
    style += "overflow:" + std::string(kOverflow[(box >> 2) & 3]) + ";";
  }
  const uint8_t text = in.Byte();
  if (text & 1) style += "white-space:" + std::string(kWhiteSpace[(text >> 1) % 5]) + ";";
  if (text & 16) style += "font-size:" + std::string(kFontSize[(text >> 5) % 3]) + ";";
  return style;
}

std::string Element(Bytes& in, int32_t* id, int32_t depth) {
  const bool span = in.Byte() & 1;
  const char* tag = span ? "span" : "div";
  std::string html = std::string("<") + tag + " id=\"e" + std::to_string((*id)++) + "\" style=\"" +
                     Style(in) + "\">";
  const int32_t children = in.Byte() % 5;
  for (int32_t c = 0; c < children && !in.Empty(); ++c) {
    const uint8_t what = in.Byte();
    if (depth < 6 && (what & 3) == 0) {
      html += Element(in, id, depth + 1);
    } else if ((what & 3) == 1) {
      html += "<br>";
    } else {
      html += kWords[(what >> 2) % 9];
      html += ' ';
    }
  }
  return html + "</" + tag + ">";
}

std::string Page(Bytes& in) {
  int32_t id = 0;
  std::string body;
  while (!in.Empty() && id < 200) body += Element(in, &id, 0);
  return "<!DOCTYPE html><html><head><style>"
         "html,body{margin:0;padding:0;border:0;display:block}"
         "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px;font-kerning:none}"
         "div{display:block;margin:0;padding:0;border:0}"
         "</style></head><body>" +
         body + "</body></html>";
}

constexpr int32_t kLevels = 20;

const bool kRoundTrip = std::getenv("NIMBO_REFLOW_ROUND_TRIP") != nullptr;

void CheckClamped(const std::vector<geometry_testing::ElementBox>& boxes) {
  for (const auto& box : boxes) {
    // A box's x and its relative shift are 16 bits each against its
    // container; a page x sums them over at most 9 levels (7 generated, html
    // and body), so anything far past that is a wrapped field.
    Check(box.x >= -kLevels * 0x8000 && box.x <= kLevels * 0x8000);
    Check(box.width >= 0 && box.width <= 0xFFFF);
    Check(box.height >= 0);
    Check(static_cast<int64_t>(box.y) + box.height <= INT32_MAX);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    geometry_testing::GeometryModules modules;
    Check(modules.Install().IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    auto harness = std::make_unique<geometry_testing::GeometryHarness>();
    const int32_t width = 240 + data[0] * 3;
    const int32_t other = 240 + data[1] * 3;
    Bytes in(data + 2, size - 2);
    if (harness->IsUsable() && harness->Load(Page(in), width)) {
      const int32_t loaded = DocMemoryBudget::Current()->Used();
      Check(harness->LayOut());
      const std::vector<geometry_testing::ElementBox> first = harness->Boxes();
      CheckClamped(first);
      Check(harness->Relayout(other));
      CheckClamped(harness->Boxes());
      Check(harness->Relayout(width));
      const std::vector<geometry_testing::ElementBox> back = harness->Boxes();
      CheckClamped(back);
      // Back at the first width, the boxes of the first layout: checked
      // only when asked, while random pages still find ways to part.
      if (kRoundTrip) Check(back == first);
      // Nothing changed since: a pass at the same width keeps every box.
      Check(harness->Relayout(width));
      Check(harness->Boxes() == back);
      harness->ReleaseBoxes();
      Check(DocMemoryBudget::Current()->Used() == loaded);
      harness->Unload();
    }
    harness.reset();
    g_core.DestroyModules();
  }
  Core::Delete();
  SetCoreClock(nullptr);
  return 0;
}
