// Random column constraints (narrow minimums, minimums, maximums, fixed and
// percentage widths, spans, col elements, fixed layout, columns fitted into
// lines) and table widths through the table's width engine: used widths are
// never negative, every column holds its minimum once the table holds the
// sum of the minimums, the columns add up to the content width less the
// spacing whenever the narrow minimums fit, a second pass over the same
// cells gives the same widths, and the columns give the budget back.
#include <cstdint>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/layout/table/table_content.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// Reads run from front to back and give 0 once the data is used up, so a short input still decodes
// into a complete Input.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Low byte first, always 0 to 65535: 0x34 then 0x12 give 0x1234. The two reads sit in separate
  // statements because the operands of | have no fixed order of evaluation.
  int32_t Short() {
    const uint8_t low = Byte();
    const uint8_t high = Byte();
    return low | high << 8;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Input {
  TableWidthStyle style;
  TableWidthSettings settings;
  TableWidthReference reference;
  bool collapsed = false;
  std::vector<int32_t> col_widths;
  std::vector<TableCellWidths> cells;
};

// A CSS width: auto, a length or a percentage.
int32_t CssWidth(Bytes& in, int32_t limit) {
  // Kind and value are both read before the switch, so a width takes three bytes even when it
  // comes out as auto.
  const uint8_t kind = in.Byte();
  const int32_t value = in.Short();
  switch (kind % 4) {
    case 1:
      return value % limit;
    case 2:
      // Percentages travel as negative numbers, here 0 to -129, so some exceed 100: a value of 250
      // gives -120. A remainder of 0 is the same as auto.
      return -(value % 130);
    default:
      return 0;
  }
}

Input Read(Bytes& in) {
  Input input;
  const uint8_t flags = in.Byte();
  input.style.fixed_layout = (flags & 1) != 0;
  // The next two settings share one flag bit, so they are on or off together.
  input.settings.tfc = (flags & 2) != 0;
  input.settings.narrow_mode = (flags & 2) != 0;
  input.style.content_box = (flags & 4) == 0;
  input.collapsed = (flags & 8) != 0;
  input.settings.quirks = (flags & 16) != 0;
  input.style.css_width = CssWidth(in, 3000);
  input.style.horizontal_spacing = static_cast<int16_t>(in.Byte() % 16);
  input.style.border_left = static_cast<int16_t>(in.Byte() % 16);
  input.style.border_right = static_cast<int16_t>(in.Byte() % 16);
  input.style.padding_left = static_cast<int16_t>(in.Byte() % 16);
  input.style.padding_right = static_cast<int16_t>(in.Byte() % 16);
  input.reference.available = in.Short() % 4000;
  const int32_t cols = in.Byte() % 4;
  for (int32_t i = 0; i < cols; ++i) input.col_widths.push_back(CssWidth(in, 600));
  // The input's length decides the number of cells, up to 64. A cell cut short by the end of the
  // data is still added, its missing fields read as zeros.
  while (!in.Empty() && input.cells.size() < 64) {
    TableCellWidths cell;
    const uint8_t place = in.Byte();
    cell.first = place % 24;
    cell.span = 1 + (in.Byte() % 6);
    // Now and then a cell far out or spanning far.
    if (place == 0xFF) cell.first = 8185;
    if (place == 0xFE) cell.span = 9000;
    cell.css_width = CssWidth(in, 800);
    cell.minimum = in.Short() % 600;
    // The remainder runs from 0 to the minimum, which keeps narrow minimum <= minimum <= maximum;
    // the + 1 avoids a division by zero when the minimum is 0. A minimum of 10 and a byte of 25
    // give 10 - 25 % 11 = 7.
    cell.narrow_minimum = cell.minimum - in.Byte() % (cell.minimum + 1);
    cell.maximum = cell.minimum + in.Short() % 900;
    input.cells.push_back(cell);
  }
  return input;
}

struct Result {
  std::vector<int32_t> used;
  int32_t table_width = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool operator==(const Result&) const = default;
};

// Feeds one full pass in the engine's order: begin, column elements, cells row by row, settle,
// compute, resolve, fit. Run calls it twice on one table, so state that outlives BeginWidthPass
// and alters a width shows up as a difference between the results.
Result Pass(TableContent* table, const Input& input) {
  Check(table->BeginWidthPass(input.style, input.settings) == CONTENT_DONE);
  for (int32_t width : input.col_widths) Check(table->AddColumnElements(nullptr, 1, width));
  int32_t row_cells = 0;
  for (const TableCellWidths& cell : input.cells) {
    Check(table->AddCellWidths(cell.first, cell.span, cell.css_width, cell.narrow_minimum,
                               cell.minimum, cell.maximum));
    // Rows end after every fourth cell, whatever columns the cells cover, so cells in a row may
    // overlap or come out of order. A last row of fewer than four gets no EndRow.
    if (++row_cells == 4) {
      table->EndRow();
      row_cells = 0;
    }
  }
  table->SettleColumns();
  const int32_t preferred = table->ComputeWidths();
  (void)table->ResolveWidth(input.reference, preferred);
  (void)table->FitColumns();
  Result result;
  for (int32_t i = 0; i < table->GetColumnCount(); ++i) {
    result.used.push_back(table->GetColumn(i)->used_width);
  }
  result.table_width = table->GetUsedWidth();
  result.minimum = table->GetMinimum();
  result.maximum = table->GetMaximum();
  return result;
}

void CheckColumns(TableContent* table, const Input& input) {
  const int32_t count = table->GetColumnCount();
  Check(count <= TableColumn::MAX_COLUMNS);
  // Sums are kept in 64 bits so that adding up many wide columns cannot overflow.
  int64_t used = 0, minimums = 0, narrow = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TableColumn* column = table->GetColumn(i);
    Check(column->used_width >= 0);
    Check(column->Percent() <= TableColumn::MAX_PERCENT);
    used += column->used_width;
    minimums += column->minimum_width;
    narrow += column->narrow_minimum_width;
  }
  // The sum rules below apply only to a table with columns, not fitted into lines and with a
  // bounded width.
  if (count == 0 || table->IsFitted() || table->GetUsedWidth() >= TableContent::UNLIMITED) return;
  int32_t top, left, right, bottom;
  table->GetBorderWidths(&top, &left, &right, &bottom);
  int64_t content = int64_t{table->GetUsedWidth()} - left - right;
  if (!table->IsCollapsed()) content -= input.style.padding_left + input.style.padding_right;
  // Fixed layout counts only together with a width that isn't auto; without one the table is
  // checked as automatic.
  const bool auto_layout = !input.style.fixed_layout || input.style.css_width == 0;
  const int32_t n = auto_layout ? table->GetColumnsWithCells() : count;
  const int64_t spacing = table->IsCollapsed() ? 0 : input.style.horizontal_spacing;
  // Spacing stands before, between and after the columns, hence n + 1 gaps: 3 columns with spacing
  // 2 in a content width of 100 leave 92.
  const int64_t room = content - spacing * (n + 1);
  if (room >= minimums) {
    for (int32_t i = 0; i < count; ++i) {
      Check(table->GetColumn(i)->used_width >= table->GetColumn(i)->minimum_width);
    }
  }
  // With less room than the narrow minimums need, no particular sum is demanded.
  if (room >= narrow && room >= 0) Check(used == room);
}

void Run(Bytes& in) {
  const Input input = Read(in);
  // The cast gives both arms of the conditional the same type.
  Own<TableContent> table = input.collapsed ? Own<TableContent>(MakeOwn<CollapsedTableContent>())
                                            : MakeOwn<TableContent>();
  Check(table != nullptr);
  const Result first = Pass(table.get(), input);
  CheckColumns(table.get(), input);
  const Result second = Pass(table.get(), input);
  CheckColumns(table.get(), input);
  Check(first == second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WithMarkupCore([&] {
    // Sampled before Run, whose table is a local and so is destroyed before the figure is
    // compared.
    const int32_t used = DocMemoryBudget::Current()->Used();
    Bytes in(data, size);
    Run(in);
    Check(DocMemoryBudget::Current()->Used() == used);
  });
  return 0;
}
