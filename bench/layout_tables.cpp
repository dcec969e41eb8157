// The table width engine over a 500-row by 20-column table with column
// spans every tenth row, row spans every 25th and two percentage columns,
// in auto and fixed layout: a full pass from a fresh table (every cell
// reported, spanning cells applied in span order, the table's widths, its
// used width and the columns' shares) and a relayout of the same table
// after the container changes from 800 to 600 px. The figure is the time
// per 1,000 cells ("per_1000_cells"). The peer is headless chromium laying
// out the same table (bench/layout_tables_chromium.py prints its first
// layout and its relayout after a width change, per 1,000 cells).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/layout/table/table_content.h"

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

constexpr int32_t kRows = 500;
constexpr int32_t kColumns = 20;

struct Cell {
  int32_t colspan, rowspan, css_width, minimum, maximum;
};

// The rows as the page writes them (the peer's script builds the same).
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

// One core for every benchmark of the run: a second would not start.
void Session() { static CoreSession session; }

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

BENCHMARK(BM_TableWidthsFullPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableWidthsRelayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
