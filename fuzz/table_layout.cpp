// Tables built from the input (header, body and footer groups of rows of
// cells with spans, widths, content heights and vertical alignments,
// captions on either side, separate or collapsed borders, spacing,
// padding, a table height, a table nested in a cell) laid out as a page:
// every pass ends, every box lies inside the
// clamps, a second pass and a pass at another width and back give the
// same boxes, and released boxes give the budget back.
#include <cstdint>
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

// Four entries match the two-bit field that Cell takes from its flags.
const char* const kAlign[] = {"top", "middle", "bottom", "baseline"};
// Groups may repeat and come in any order, so a tfoot can stand before the thead or between two
// bodies.
const char* const kGroups[] = {"tbody", "thead", "tfoot"};

std::string Cell(Bytes& in, int32_t id);

// Writes one table and, through itself, the tables nested in it. The id counter is shared by
// pointer, so ids stay unique over the page and boxes can be told apart.
std::string Table(Bytes& in, int32_t* id, int32_t depth) {
  const uint8_t flags = in.Byte();
  std::string html = "<table id=\"e" + std::to_string((*id)++) + "\" style=\"";
  if (flags & 1) html += "border-collapse:collapse;";
  // The vertical spacing is read first although CSS wants the horizontal one first in the text.
  const std::string spacing_y = std::to_string(in.Byte() % 9);
  const std::string spacing_x = std::to_string(in.Byte() % 9);
  html += "border-spacing:" + spacing_x + "px " + spacing_y + "px;";
  html += "border:" + std::to_string(in.Byte() % 7) + "px solid #000;";
  html += "padding:" + std::to_string(in.Byte() % 6) + "px;";
  if (flags & 2) html += "height:" + std::to_string(in.Byte() * 2) + "px;";
  // Reaches 765px, which fits the 800px page but not the 640px one, so the second width can force
  // an overflow.
  if (flags & 4) html += "width:" + std::to_string(in.Byte() * 3) + "px;";
  if (flags & 8) html += "table-layout:fixed;";
  html += "\">";
  if (flags & 16) {
    // Read into locals because the order of reads inside one long concatenation would not be
    // certain.
    const int height = in.Byte() % 40;
    const int margin = in.Byte() % 5;
    const char* side = in.Byte() & 1 ? "bottom" : "top";
    html += "<caption id=\"e" + std::to_string((*id)++) + "\" style=\"caption-side:" + side +
            ";margin:" + std::to_string(margin) +
            "px\"><div style=\"height:" + std::to_string(height) + "px\"></div></caption>";
  }
  const int32_t rows = 1 + in.Byte() % 5;
  // Each table at depth 0 or 1 may hold one nested table and depth 2 none, so a page has at most
  // three tables and the recursion ends.
  int32_t nested = depth < 2 ? 1 : 0;
  const char* group = kGroups[0];
  for (int32_t r = 0; r < rows && !in.Empty(); ++r) {
    // The first row must open a group. Later rows start a new one when the low three bits of a
    // byte are zero, closing the old group first.
    if (r == 0 || (in.Byte() & 7) == 0) {
      if (r > 0) html += std::string("</") + group + ">";
      group = kGroups[in.Byte() % 3];
      html += std::string("<") + group + " id=\"e" + std::to_string((*id)++) + "\">";
    }
    html += "<tr id=\"e" + std::to_string((*id)++) + "\"";
    const uint8_t row = in.Byte();
    if (row & 1) html += " style=\"height:" + std::to_string(in.Byte() % 60) + "px\"";
    html += ">";
    // A row may have no cells at all, which leaves a gap for spans from above to fill.
    const int32_t cells = in.Byte() % 5;
    for (int32_t c = 0; c < cells; ++c) {
      if (nested > 0 && (in.Byte() & 15) == 0) {
        --nested;
        // The inner table is built before the cell's own tag, so its ids are lower than that of
        // the cell around it.
        const std::string inner = Table(in, id, depth + 1);
        html += "<td id=\"e" + std::to_string((*id)++) + "\">" + inner + "</td>";
        continue;
      }
      html += Cell(in, (*id)++);
    }
    html += "</tr>";
  }
  html += std::string("</") + group + "></table>";
  return html;
}

// Spans run from 0 to 3, so zero spans and spans that reach past the last row or column both
// occur.
std::string Cell(Bytes& in, int32_t id) {
  const uint8_t flags = in.Byte();
  std::string html = "<td id=\"e" + std::to_string(id) + "\"";
  if (flags & 1) html += " colspan=\"" + std::to_string(in.Byte() % 4) + "\"";
  if (flags & 2) html += " rowspan=\"" + std::to_string(in.Byte() % 4) + "\"";
  html += " style=\"vertical-align:" + std::string(kAlign[(flags >> 2) & 3]) + ";";
  html += "padding:" + std::to_string(in.Byte() % 5) + "px;";
  if (flags & 16) html += "border:" + std::to_string(in.Byte() % 6) + "px solid #000;";
  // Read whether or not the flag is set, because the inner div uses it too. With the flag, the
  // cell and its content ask for the same width, and padding and border come on top.
  const int32_t width = in.Byte();
  if (flags & 32) html += "width:" + std::to_string(width) + "px;";
  if (flags & 64) html += "height:" + std::to_string(in.Byte() % 50) + "px;";
  html += "\"><div style=\"width:" + std::to_string(width) +
          "px;height:" + std::to_string(in.Byte() % 70) + "px\"></div></td>";
  return html;
}

// The style sheet sets the display types and margins itself, so the layout does not hang on
// built-in element defaults. The div after the table shows whether following content lands at the
// same place in each pass.
std::string Page(Bytes& in) {
  int32_t id = 0;
  return std::string(
             "<!DOCTYPE html><html><head><style>"
             "html,body{margin:0;padding:0;border:0;display:block}"
             "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
             "div{display:block;margin:0;padding:0;border:0}"
             "table{display:table;font-size:0;line-height:0;margin:0}"
             "caption{display:table-caption}tbody{display:table-row-group}"
             "thead{display:table-header-group}tfoot{display:table-footer-group}"
             "tr{display:table-row}td{display:table-cell}"
             "</style></head><body><div>") +
         Table(in, &id, 0) + "</div><div id=\"after\" style=\"height:5px\"></div></body></html>";
}

void CheckClamped(const std::vector<geometry_testing::ElementBox>& boxes) {
  for (const auto& box : boxes) {
    // Widths must fit 16 unsigned bits, while heights only have to be non-negative.
    Check(box.width >= 0 && box.width <= 0xFFFF);
    Check(box.height >= 0);
  }
}

}  // namespace

// Lays the page out at 800, again at 800, at 640 and at 800 once more, with the boxes of the first
// pass as the reference.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManualClock clock(0, 1.6e12);
  SetCoreClock(&clock);
  Check(Core::Create().IsOk());
  {
    geometry_testing::GeometryModules modules;
    Check(modules.Install().IsOk());
    Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    // Held by pointer so that it can be destroyed before the modules it works with are shut down.
    auto harness = std::make_unique<geometry_testing::GeometryHarness>();
    Bytes in(data, size);
    if (harness->IsUsable() && harness->Load(Page(in), 800)) {
      // Counts the loaded page but no boxes yet, so it is the level to reach again after
      // ReleaseBoxes.
      const int32_t loaded = DocMemoryBudget::Current()->Used();
      Check(harness->LayOut());
      const std::vector<geometry_testing::ElementBox> first = harness->Boxes();
      CheckClamped(first);
      Check(harness->Relayout(800));
      // Laying out twice at one width must change nothing; a difference means that a pass depends
      // on what the last one left behind.
      Check(harness->Boxes() == first);
      Check(harness->Relayout(640));
      CheckClamped(harness->Boxes());
      Check(harness->Relayout(800));
      // Sizes cached during the narrow pass must not leak into the wide one.
      Check(harness->Boxes() == first);
      harness->ReleaseBoxes();
      // Compared before Unload, because the baseline still includes the page itself.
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
