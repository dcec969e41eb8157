// Tables of 500 rows by 20 columns with column spans every tenth row, row
// spans every 25th and two percentage columns, in auto and fixed layout,
// timed per 1,000 cells ("per_1000_cells").
//
// The page rows lay the table page out through the geometry harness, each
// cell holding inline blocks of its minimum and maximum widths: a full
// layout from a fresh box tree at 800 px (styles, boxes, layout) and a
// relayout of the laid-out boxes at 600 px and back with their styles
// kept, per pass. The peer in the same run is
// Debian's headless chromium on the same page, timed inside the page: the
// table's container hidden and shown again with offsetHeight read (its
// first layout), and its width switched to 600 px and back with
// offsetHeight read (its relayout, per pass, the switch repeated for at
// least 20 ms a sample), each the median of 7. It is skipped with an
// error when chromium cannot run.
//
// The width rows time the table width engine alone over the same cells'
// constraints, with no boxes and no content: a full pass from a fresh table
// and a pass of the same table after the container changes from 800 to
// 600 px.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/chromium_page_output.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/layout/table/table_content.h"
#include "core/layout/testing/geometry_harness.h"

namespace {

constexpr int32_t kRows = 500;
constexpr int32_t kColumns = 20;

struct Cell {
  int32_t colspan, rowspan, css_width, minimum, maximum;
};

// The rows as the page writes them.
std::vector<std::vector<Cell>> MakeRows() {
  std::vector<std::vector<Cell>> rows(kRows);
  std::vector<int32_t> covered(kColumns, 0);
  for (int32_t r = 0; r < kRows; ++r) {
    for (int32_t c = 0; c < kColumns;) {
      if (covered[c] > 0) {
        ++c;
        continue;
      }
      Cell cell{1, 1, 0, 20 + (r * 7 + c * 13) % 60, 0};
      cell.maximum = cell.minimum + (r * 11 + c * 5) % 200;
      if (r % 10 == 0 && c % 4 == 2) cell.colspan = 2;
      if (r % 25 == 0 && c == 5) cell.rowspan = 3;
      if (r == 0 && c == 0) cell.css_width = -10;
      if (r == 0 && c == 1) cell.css_width = -15;
      for (int32_t k = c; k < c + cell.colspan && k < kColumns; ++k) covered[k] = cell.rowspan;
      rows[r].push_back(cell);
      c += cell.colspan;
    }
    for (int32_t& left : covered) left = left > 0 ? left - 1 : 0;
  }
  return rows;
}

int32_t CellCount(const std::vector<std::vector<Cell>>& rows) {
  int32_t count = 0;
  for (const auto& row : rows) count += static_cast<int32_t>(row.size());
  return count;
}

// The table page as both browsers get it: the cells' inline blocks take
// their minimum and maximum widths (a space between them may break). The
// harness applies author sheets only, so the page's sheet gives the
// elements the displays chromium's defaults give them.
std::string TablePage(bool fixed) {
  std::ostringstream page;
  page << "<!DOCTYPE html><html><head><style>"
          "html,body,div{display:block;margin:0;padding:0;border:0}"
          "body{font-family:\"DejaVu Sans\";font-size:16px}"
          "table{display:table;font-size:0;border-collapse:separate;border:0;margin:0;padding:0}"
          "tbody{display:table-row-group}tr{display:table-row}"
          "td{display:table-cell;padding:0;border:0;vertical-align:middle}"
          "i{display:inline-block;height:2px}"
          "</style></head><body><div id=c>"
       << "<table id=t style=\"border-spacing:2px 0;table-layout:" << (fixed ? "fixed" : "auto")
       << ";" << (fixed ? "width:100%" : "") << "\">";
  for (const auto& row : MakeRows()) {
    page << "<tr>";
    for (const Cell& cell : row) {
      page << "<td colspan=" << cell.colspan << " rowspan=" << cell.rowspan;
      if (cell.css_width < 0) page << " style=\"width:" << -cell.css_width << "%\"";
      page << "><i style=\"width:" << cell.minimum << "px\"></i>";
      if (cell.maximum > cell.minimum) {
        page << " <i style=\"width:" << cell.maximum - cell.minimum << "px\"></i>";
      }
      page << "</td>";
    }
    page << "</tr>";
  }
  page << "</table></div></body></html>";
  return page.str();
}

// One core for every benchmark of the run (a second would not start), and
// one harness holding the page of the layout asked for last.
struct TableBench {
  TableBench() {
    SetCoreClock(&clock);
    if (!Core::Create().IsOk()) return;
    if (!modules.Install().IsOk()) return;
    if (!RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk()) return;
    harness = std::make_unique<geometry_testing::GeometryHarness>();
    ready = harness->IsUsable();
  }
  // The page of the layout loaded and laid out at 800 px.
  bool Show(bool fixed) {
    if (!ready) return false;
    if (loaded != (fixed ? 1 : 0)) {
      loaded = -1;
      if (!harness->Load(TablePage(fixed), 800)) return false;
      loaded = fixed ? 1 : 0;
    }
    harness->ReleaseBoxes();
    return harness->Restyle() && harness->Relayout(800);
  }
  // The cells that got a box.
  int64_t CountCells() {
    int64_t cells = 0;
    for (TreeNode* at = harness->Document()->Root(); at; at = at->Next()) {
      auto* node = static_cast<MarkupNode*>(at);
      cells += node->IsElement() && node->Type() == HTML_ELEMENT_TD && node->GetLayoutBox();
    }
    return cells;
  }
  // The table's border box, to set against chromium's.
  void TableSize(benchmark::State& state) {
    for (const geometry_testing::ElementBox& box : harness->Boxes()) {
      if (box.id != "t") continue;
      state.counters["table_width"] = box.width;
      state.counters["table_height"] = box.height;
    }
  }
  const char* Error() const { return harness ? harness->Error().c_str() : "no core or font"; }

  ManualClock clock{1000, 1.6e12};
  geometry_testing::GeometryModules modules;
  std::unique_ptr<geometry_testing::GeometryHarness> harness;
  bool ready = false;
  int32_t loaded = -1;
};

TableBench& Bench() {
  static TableBench bench;
  return bench;
}

void PerThousandCells(benchmark::State& state, int64_t cells) {
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["per_1000_cells"] = benchmark::Counter(
      static_cast<double>(cells) / 1000.0,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TablePageFullLayout(benchmark::State& state) {
  TableBench& bench = Bench();
  const bool fixed = state.range(0) != 0;
  state.SetLabel(fixed ? "fixed" : "auto");
  if (!bench.Show(fixed)) {
    state.SkipWithError(bench.Error());
    return;
  }
  const int64_t cells = bench.CountCells();
  for (auto _ : state) {
    bench.harness->ReleaseBoxes();
    if (!bench.harness->Restyle() || !bench.harness->Relayout(800)) {
      state.SkipWithError(bench.Error());
      return;
    }
  }
  PerThousandCells(state, cells);
  bench.TableSize(state);
}

void BM_TablePageRelayout(benchmark::State& state) {
  TableBench& bench = Bench();
  const bool fixed = state.range(0) != 0;
  state.SetLabel(fixed ? "fixed" : "auto");
  if (!bench.Show(fixed)) {
    state.SkipWithError(bench.Error());
    return;
  }
  const int64_t cells = bench.CountCells();
  for (auto _ : state) {
    if (!bench.harness->RelayoutKeepingStyles(600) || !bench.harness->RelayoutKeepingStyles(800)) {
      state.SkipWithError(bench.Error());
      return;
    }
  }
  // Two passes an iteration.
  PerThousandCells(state, cells * 2);
}

// The page with the timing script after the table's container.
std::string TimedPage(bool fixed) {
  std::string page = TablePage(fixed);
  const std::string script =
      "<pre id=\"out\"></pre><script>"
      "function median(f){var a=[];for(var i=0;i<7;i++)a.push(f());"
      "a.sort(function(x,y){return x-y;});return a[3];}"
      "var c=document.getElementById('c');"
      "var first=median(function(){c.style.display='none';c.offsetHeight;"
      "var s=performance.now();c.style.display='';c.offsetHeight;"
      "return performance.now()-s;});"
      // Pairs repeated until the sample is well above the page timer's
      // coarse steps: a relayout that changes nothing takes less than one.
      "var again=median(function(){var s=performance.now(),n=0,t=0;"
      "do{c.style.width='600px';c.offsetHeight;c.style.width='';c.offsetHeight;"
      "++n;t=performance.now()-s;}while(t<20);return t/n;});"
      "var t=document.getElementById('t');"
      "document.getElementById('out').textContent=first+' '+again+' '+"
      "document.querySelectorAll('td').length+' '+t.offsetWidth+' '+t.offsetHeight;</script>";
  page.insert(page.rfind("</body>"), script);
  return page;
}

void BM_ChromiumPeer(benchmark::State& state) {
  const bool fixed = state.range(0) != 0;
  state.SetLabel(fixed ? "fixed" : "auto");
  double first = 0, again = 0, cells = 0, width = 0, height = 0;
  for (auto _ : state) {
    std::string out, error;
    // Wider by its vertical scroll bar, so that the page gets 800 px.
    if (!bench_support::ChromiumPageOutput(TimedPage(fixed), 815, 600, "", 300, &out, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::istringstream numbers(out);
    if (!(numbers >> first >> again >> cells >> width >> height) || cells <= 0) {
      state.SkipWithError("unreadable timings");
      return;
    }
  }
  state.counters["cells"] = cells;
  state.counters["table_width"] = width;
  state.counters["table_height"] = height;
  state.counters["chromium_first_layout_ms_per_1000_cells"] = first * 1000 / cells;
  // The relayout to 600 px and back, per pass.
  state.counters["chromium_relayout_ms_per_1000_cells"] = again * 1000 / cells / 2;
}

void Pass(TableContent* table, const std::vector<std::vector<Cell>>& rows, bool fixed,
          int32_t available) {
  TableWidthStyle style;
  style.horizontal_spacing = 2;
  style.fixed_layout = fixed;
  style.css_width = fixed ? -100 : 0;
  if (table->BeginWidthPass(style, {}) != CONTENT_DONE) std::abort();
  for (const auto& row : rows) {
    int32_t column = 0;
    for (const Cell& cell : row) {
      column = table->FindFreeColumn(column, nullptr);
      if (!table->EnsureColumns(column, cell.colspan, cell.rowspan, true)) std::abort();
      if (!table->AddCellWidths(column, cell.colspan, cell.css_width, cell.minimum, cell.minimum,
                                cell.maximum)) {
        std::abort();
      }
      column += cell.colspan;
    }
    table->EndRow();
  }
  table->SettleColumns();
  const int32_t preferred = table->ComputeWidths();
  TableWidthReference reference;
  reference.available = available;
  (void)table->ResolveWidth(reference, preferred);
  (void)table->FitColumns();
}

// The width rows need only the running core.
void Session() { (void)Bench(); }

void BM_TableWidthsFullPass(benchmark::State& state) {
  Session();
  static const std::vector<std::vector<Cell>> rows = MakeRows();
  const bool fixed = state.range(0) != 0;
  for (auto _ : state) {
    Own<TableContent> table = MakeOwn<TableContent>();
    Pass(table.get(), rows, fixed, 800);
    benchmark::DoNotOptimize(table->GetColumn(0)->used_width);
  }
  const double cells = CellCount(rows);
  state.counters["per_1000_cells"] = benchmark::Counter(
      cells / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(fixed ? "fixed" : "auto");
}

void BM_TableWidthsRelayout(benchmark::State& state) {
  Session();
  static const std::vector<std::vector<Cell>> rows = MakeRows();
  const bool fixed = state.range(0) != 0;
  Own<TableContent> table = MakeOwn<TableContent>();
  Pass(table.get(), rows, fixed, 800);
  int32_t width = 600;
  for (auto _ : state) {
    Pass(table.get(), rows, fixed, width);
    width = width == 600 ? 800 : 600;
    benchmark::DoNotOptimize(table->GetColumn(0)->used_width);
  }
  const double cells = CellCount(rows);
  state.counters["per_1000_cells"] = benchmark::Counter(
      cells / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(fixed ? "fixed" : "auto");
}

}  // namespace

BENCHMARK(BM_TablePageFullLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablePageRelayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumPeer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableWidthsFullPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableWidthsRelayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
