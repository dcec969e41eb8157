// What col elements and cells ask of the columns: fixed layout's widths,
// and the minimum, maximum and percentages cells of auto layout report.
#include <algorithm>

#include "core/base/memory/core_alloc.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_shares.h"

namespace {

// Limits a width to 0 through 32767, so the casts to the int16_t width fields lose nothing.
int32_t Clamp16(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0x7FFF));
}

// Maximum widths are held in 32 bits and may go higher than the minimums, up to 65535.
int32_t ClampMaximum(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0xFFFF));
}

}  // namespace

bool TableContent::HasAnyWidth(const TableColumn& column) const noexcept {
  return column.maximum_width > 0 || column.minimum_width > 0 || column.narrow_minimum_width > 0 ||
         column.FixedWidth() > 0 || column.HasPercent();
}

// A percentage column takes no extra. A cell's own fixed width also holds the column, except in
// quirks mode when the content maximum is larger: fixed 50 with maximum 80 may still grow. In auto
// layout a column that nothing has given a width stays out as well.
bool TableContent::TakesExtraWidth(const TableColumn& column) const noexcept {
  if (column.HasPercent()) return false;
  const bool quirks = settings_.quirks;
  const int32_t fixed = column.FixedWidth();
  const bool free = fixed == 0 || (column.width_word & TableColumn::FIXED_BY_LAYOUT) != 0 ||
                    (quirks && fixed < column.maximum_width);
  if (!free) return false;
  if (info_ && info_->layout_mode == TableLayoutInfo::MODE_AUTO) return HasAnyWidth(column);
  return true;
}

// Returns false and changes nothing unless fixed layout is in its first mode and the column's
// width is a positive one marked FIXED_BY_LAYOUT. On success the minimums and maximum move with
// the fixed width, and a relayout is requested because widths already handed out are stale.
bool TableContent::WidenFirstRowColumn(int32_t column, int32_t amount) noexcept {
  if (!info_ || info_->layout_mode != TableLayoutInfo::MODE_FIXED) return false;
  if (amount <= 0 || column < 0 || column >= column_count_) return false;
  TableColumn& widened = columns_[column];
  if (!(widened.width_word & TableColumn::FIXED_BY_LAYOUT) || widened.FixedWidth() <= 0) {
    return false;
  }
  const int32_t width = Clamp16(int64_t{widened.FixedWidth()} + amount);
  widened.SetFixedWidth(width);
  widened.narrow_minimum_width = widened.minimum_width = static_cast<int16_t>(width);
  widened.maximum_width = width;
  info_->widths_changed = true;
  RequestRelayout();
  return true;
}

// A negative css_width is a percentage, a positive one a length, and 0 is auto. A cell's width
// counts only in MODE_FIXED, while a col element's counts in every mode. widths_changed is set
// before the early returns, so even a call that alters no column marks the table.
void TableContent::ApplyFixedWidth(int32_t first, int32_t count, int32_t css_width,
                                   bool from_column) noexcept {
  const int32_t mode = info_ ? info_->layout_mode : TableLayoutInfo::MODE_AUTO;
  if (info_) info_->widths_changed = true;
  if (!from_column && mode != TableLayoutInfo::MODE_FIXED) return;
  if (first < 0 || first >= column_count_ || count <= 0) return;
  const int32_t end = std::min(column_count_, first + count);
  const bool settled = mode == TableLayoutInfo::MODE_FIXED_SETTLED;
  auto takes_part = [&](const TableColumn& column) {
    // A cell claims just the columns that have neither a percentage nor a fixed width, so earlier
    // claims stand. A col element overrides what is there.
    return from_column || (!column.HasPercent() && column.FixedWidth() == 0);
  };

  if (css_width < 0) {
    if (!from_column && columns_[first].HasPercent()) return;
    // In auto layout a col element shares 100 with the col elements before
    // it only, since cells there never cut col percentages: what cells of
    // an earlier pass left in the columns must not change it. In fixed
    // layout the cells before it cut it in the first pass, and count again.
    int32_t before = 0;
    for (int32_t i = 0; i < first; ++i) {
      if (from_column && mode == TableLayoutInfo::MODE_AUTO) {
        if (columns_[i].element_width < 0) before += -columns_[i].element_width;
      } else if (columns_[i].HasPercent()) {
        before += columns_[i].Percent();
      }
    }
    // The columns before this range use up part of 100: a width of 50% after 70 is cut to 30, and
    // after 100 or more to 0.
    const int32_t percent = std::min(-css_width, std::max(0, 100 - before));
    int32_t parts = 0;
    for (int32_t i = first; i < end; ++i) parts += takes_part(columns_[i]) ? 1 : 0;
    // The division drops its remainder, so 50 over three columns gives 16 to each.
    // CutElementPercents divides the same way, and the two must stay in step.
    const int32_t share = parts > 0 ? percent / parts : 0;
    for (int32_t i = first; i < end && parts > 0; ++i) {
      TableColumn& column = columns_[i];
      if (!takes_part(column)) continue;
      column.SetPercent(share);
      // In settled mode a percentage replaces the length, so the old fixed width and the widths
      // derived from it are cleared.
      if (settled) {
        column.SetFixedWidth(0);
        column.narrow_minimum_width = column.minimum_width = 0;
        column.maximum_width = 0;
      }
    }
    // The col percentages after the cell's first column, in its range or
    // past it, are cut by what the columns before them now hold, so that
    // the next pass's col elements, counting those columns, cut them the
    // same.
    if (!from_column) CutElementPercents(first + 1);
    return;
  }

  int64_t length = css_width;
  if (!from_column && end - first > 1) {
    // A spanning cell's width holds the spacing between its columns.
    length -= int64_t{HorizontalSpacing()} * (end - first - 1);
    // Columns that already have a fixed width keep it, and the cell's remaining columns share what
    // is left. A width of 200 over three columns with spacing 2 and one column fixed at 50 leaves
    // 200 - 4 - 50 = 146, or 73 for each of the other two.
    for (int32_t i = first; i < end; ++i) length -= columns_[i].FixedWidth();
    length = std::max<int64_t>(0, length);
  }
  // An auto width is a length of 0, which gives no column a width: were
  // it applied it would wipe what the cells asked of the column.
  if (length == 0) return;
  int32_t parts = 0;
  int32_t receivers = 0;
  for (int32_t i = first; i < end; ++i) {
    if (!takes_part(columns_[i])) continue;
    ++parts;
    if (columns_[i].FixedWidth() == 0) ++receivers;
  }
  if (parts == 0 || receivers == 0) return;
  const int64_t share = length / parts;
  int64_t given = 0;
  int32_t seen = 0;
  for (int32_t i = first; i < end; ++i) {
    TableColumn& column = columns_[i];
    if (!takes_part(column) || column.FixedWidth() != 0) continue;
    ++seen;
    // The last receiver takes what the division left over, so 100 over three empty columns becomes
    // 33, 33 and 34.
    const int32_t width = Clamp16(seen == receivers ? length - given : share);
    given += width;
    column.SetFixedWidth(width);
    // The mark lets TakesExtraWidth still treat the column as free and WidenFirstRowColumn widen
    // it later.
    column.width_word |= TableColumn::FIXED_BY_LAYOUT;
    column.narrow_minimum_width = column.minimum_width = static_cast<int16_t>(width);
    column.maximum_width = width;
    if (settled) column.ClearPercent();
  }
}

// Walks the col elements from the given column on and cuts their percentages again from the stored
// element_width, not from the already cut values, so repeated calls do not shrink them further. If
// a cell put 50 in column 0 and an 80% col element made columns 1 and 2, those get min(80, 50) / 2
// = 25 each.
void TableContent::CutElementPercents(int32_t from) noexcept {
  const int32_t elements = std::min(info_ ? info_->element_columns : 0, column_count_);
  from = std::max(from, 0);
  int32_t before = 0;
  for (int32_t i = 0; i < from && i < column_count_; ++i) {
    if (columns_[i].HasPercent()) before += columns_[i].Percent();
  }
  int32_t i = from;
  while (i < elements) {
    const TableColumn& column = columns_[i];
    // Columns that do not start a percentage col element keep what they hold and add it to the
    // sum. This includes the rest of an element whose first column lies before the starting point.
    if (column.element_span <= 0 || column.element_width >= 0) {
      if (column.HasPercent()) before += column.Percent();
      ++i;
      continue;
    }
    // The same share as the col element gave its columns.
    const int32_t span = column.element_span;
    const int32_t percent = std::min(-int32_t{column.element_width}, std::max(0, 100 - before));
    const int32_t share = percent / span;
    const int32_t end = std::min(elements, i + span);
    for (; i < end; ++i) {
      columns_[i].SetPercent(share);
      // The rounded share is added, not the percentage before division, because ApplyFixedWidth
      // sums what the columns hold.
      before += share;
    }
  }
}

// Takes in one cell's widths. Outside auto layout they go straight to ApplyFixedWidth. In auto
// layout the cell is recorded, then applied at once if it covers one column, or left for
// ApplySpanningCells if it covers more. False means the columns or the record could not be made; a
// cell past the column limit is ignored and returns true.
bool TableContent::AddCellWidths(int32_t first, int32_t span, int32_t css_width,
                                 int32_t narrow_minimum, int32_t minimum,
                                 int32_t maximum) noexcept {
  if (first < 0 || first >= TableColumn::MAX_COLUMNS || span <= 0) return true;
  span = std::min(span, TableColumn::MAX_COLUMNS - first);
  if (!EnsureColumns(first, span, 0, true)) {
    if (info_) info_->widths_changed = true;
    return false;
  }
  if (info_ && info_->layout_mode != TableLayoutInfo::MODE_AUTO) {
    ApplyFixedWidth(first, span, css_width, false);
    return true;
  }
  if (!RecordCell(first, span, css_width, narrow_minimum, minimum, maximum)) {
    if (info_) info_->widths_changed = true;
    return false;
  }
  // How a spanning cell will change its columns is not known until it is applied, so the widths
  // are marked as changed beforehand.
  if (span > 1) {
    if (info_) info_->widths_changed = true;
    return true;
  }
  if (ApplyCellWidths(first, span, css_width, narrow_minimum, minimum, maximum) && info_) {
    info_->widths_changed = true;
  }
  return true;
}

// Has DistributeWidth share the wanted width over the columns, then copies the shares from
// column_layout into the field that kind names. Without that array nothing is spread. The two
// minimums take a share only if it is larger, while the maximum takes it whenever it differs.
bool TableContent::ApplyCellSpread(int32_t first, int32_t end, int32_t wanted,
                                   TableWidthKind kind) noexcept {
  if (!info_ || !info_->column_layout) return false;
  DistributeWidth(wanted, first, end - 1, kind, true);
  bool changed = false;
  for (int32_t i = first; i < end; ++i) {
    TableColumn& column = columns_[i];
    const TableColumnLayout& layout = info_->column_layout[i];
    if (layout.flags & TableColumnLayout::GREW_IN_AUTO) column.width_word |= TableColumn::GREW;
    switch (kind) {
      case TableWidthKind::NARROW:
        if (layout.share > column.narrow_minimum_width) {
          column.narrow_minimum_width = static_cast<int16_t>(Clamp16(layout.share));
          changed = true;
        }
        break;
      case TableWidthKind::MINIMUM:
        if (layout.share > column.minimum_width) {
          column.minimum_width = static_cast<int16_t>(Clamp16(layout.share));
          changed = true;
        }
        break;
      case TableWidthKind::MAXIMUM:
        if (layout.share != column.maximum_width) {
          column.maximum_width = ClampMaximum(layout.share);
          changed = true;
        }
        break;
    }
  }
  return changed;
}

// Raises the range to the cell's percentage by giving the missing part to columns without one, in
// proportion to their maximum widths. For 60% over columns holding 20%, none with maximum 100 and
// none with maximum 300, the missing 40 splits into 10 and 30.
bool TableContent::ApplyCellPercent(int32_t first, int32_t end, int32_t percent) noexcept {
  int32_t sum = 0;
  for (int32_t i = first; i < end; ++i) sum += columns_[i].HasPercent() ? columns_[i].Percent() : 0;
  if (percent <= sum) return false;
  if (end - first == 1) {
    columns_[first].SetPercent(percent);
    return true;
  }
  int64_t total = 0;
  int32_t free = 0;
  for (int32_t i = first; i < end; ++i) {
    if (columns_[i].HasPercent()) continue;
    ++free;
    total += columns_[i].maximum_width;
  }
  // When every column already has a percentage there is nowhere to put the rest, and the columns
  // keep theirs.
  if (free == 0) return false;
  // With all maxima at 0 there is no proportion to follow, so the free columns count equally.
  const bool evenly = total == 0;
  CumulativeShares shares(percent - sum, evenly ? free : total);
  for (int32_t i = first; i < end; ++i) {
    if (columns_[i].HasPercent()) continue;
    columns_[i].SetPercent(shares.Next(evenly ? 1 : columns_[i].maximum_width));
  }
  return true;
}

// Brings the columns up to a cell's length. A range whose fixed widths already reach it is left
// alone, so the larger demand on a column wins whatever order the cells come in.
bool TableContent::ApplyCellLength(int32_t first, int32_t end, int32_t length,
                                   int32_t counted) noexcept {
  int64_t sum = 0;
  for (int32_t i = first; i < end; ++i) sum += columns_[i].FixedWidth();
  if (sum >= length) return false;
  if (end - first == 1) {
    columns_[first].SetFixedWidth(length);
    return true;
  }
  if (sum == 0) {
    // Without fixed widths the maxima grow until they hold the length, so
    // a cell applied again (every pass, and again in span order) adds
    // nothing more.
    int64_t maxima = 0;
    for (int32_t i = first; i < end; ++i) maxima += columns_[i].maximum_width;
    if (maxima >= length) return false;
    // The shortfall is split evenly, not by size: maxima of 50 and 70 under a length of 200 lack
    // 80 and become 90 and 110.
    CumulativeShares grow(length - maxima, end - first);
    for (int32_t i = first; i < end; ++i) {
      columns_[i].maximum_width = ClampMaximum(int64_t{columns_[i].maximum_width} + grow.Next(1));
    }
    (void)counted;
    return true;
  }
  // The fixed widths are shared cumulatively so they add up to the length
  // and the next pass finds nothing more to do.
  CumulativeShares shares(length, sum);
  for (int32_t i = first; i < end; ++i) {
    TableColumn& column = columns_[i];
    if (column.FixedWidth() > 0) {
      column.SetFixedWidth(shares.Next(column.FixedWidth()));
    } else {
      // A column without a fixed width has its maximum scaled by the same ratio. With fixed widths
      // 30 and 60 and a length of 180, those become 60 and 120, and a maximum of 40 in a third
      // column becomes 80.
      column.maximum_width = ClampMaximum(int64_t{column.maximum_width} * length / sum);
    }
  }
  return true;
}

// Applies one cell in a set order: its CSS width first, then the minimum, the narrow minimum and
// the maximum. Each step compares the cell's demand with the columns' current sum and acts only on
// a shortfall. Later steps rely on earlier ones having raised the larger fields too, so the sums
// are taken again before use.
bool TableContent::ApplyCellWidths(int32_t first, int32_t span, int32_t css_width,
                                   int32_t narrow_minimum, int32_t minimum,
                                   int32_t maximum) noexcept {
  if (first < 0 || first >= column_count_ || span <= 0) return false;
  const int32_t end = std::min(column_count_, first + span);
  const int32_t count = end - first;
  const int32_t spacing = HorizontalSpacing();
  const bool narrow_mode = settings_.narrow_mode;
  int32_t with_cells = 0;
  for (int32_t i = first; i < end; ++i) with_cells += i < columns_with_cells_ ? 1 : 0;
  // The cell also covers the spacing between its columns, which the columns themselves must not be
  // charged for. Columns past the last one with cells have no such spacing: a minimum of 100 over
  // three columns with cells and spacing 2 asks 96 of them.
  const int64_t inner = int64_t{std::max(with_cells - 1, 0)} * spacing;
  int64_t nm = std::max<int64_t>(0, narrow_minimum - inner);
  int64_t mn = std::max<int64_t>(0, minimum - inner);
  int64_t mx = std::max<int64_t>(0, maximum - inner);
  const int64_t fixed = css_width > 0 ? std::max<int64_t>(0, css_width - inner) : 0;
  if (fixed > 0) mx = std::min(mx, fixed);
  if (count > 1) {
    // A spanning cell asks for at least one unit per column but one, plus the spacing of columns
    // without cells. For four columns, two of them with cells, and spacing 2 the floor is 3 + 4 =
    // 7.
    const int64_t floor = (count - 1) + int64_t{spacing} * (count - with_cells);
    nm = std::max(nm, floor);
    mn = std::max(mn, floor);
    mx = std::max(mx, floor);
    if (info_) {
      info_->spanning_narrow_minimum =
          static_cast<int16_t>(std::max<int64_t>(info_->spanning_narrow_minimum, Clamp16(nm)));
    }
  }
  // Outside narrow mode the narrow minimum is a copy of the minimum, here and in the columns
  // below.
  if (!narrow_mode) nm = mn;

  bool changed = false;
  auto snapshot = [&](int64_t* sum_nm, int64_t* sum_min, int64_t* sum_max) {
    *sum_nm = *sum_min = *sum_max = 0;
    for (int32_t i = first; i < end; ++i) {
      *sum_nm += columns_[i].narrow_minimum_width;
      *sum_min += columns_[i].minimum_width;
      *sum_max += columns_[i].maximum_width;
    }
  };

  if (css_width < 0) {
    changed = ApplyCellPercent(first, end, std::min(-css_width, TableColumn::MAX_PERCENT));
  } else if (fixed > 0) {
    changed = ApplyCellLength(first, end, Clamp16(fixed), std::max(with_cells, 1));
  }

  int64_t sum_nm, sum_min, sum_max;
  snapshot(&sum_nm, &sum_min, &sum_max);
  if (sum_min < mn) {
    if (count == 1) {
      columns_[first].minimum_width = static_cast<int16_t>(Clamp16(mn));
    } else {
      ApplyCellSpread(first, end, Clamp16(mn), TableWidthKind::MINIMUM);
    }
    for (int32_t i = first; i < end; ++i) {
      TableColumn& column = columns_[i];
      if (!narrow_mode) column.narrow_minimum_width = column.minimum_width;
      // Raising a minimum may lift it past the maximum, which must stay at least as large.
      column.maximum_width = std::max<int32_t>(column.maximum_width, column.minimum_width);
    }
    changed = true;
  }
  if (narrow_mode) {
    snapshot(&sum_nm, &sum_min, &sum_max);
    if (sum_nm < nm) {
      if (count == 1) {
        columns_[first].narrow_minimum_width = static_cast<int16_t>(Clamp16(nm));
      } else {
        ApplyCellSpread(first, end, Clamp16(nm), TableWidthKind::NARROW);
      }
      for (int32_t i = first; i < end; ++i) {
        TableColumn& column = columns_[i];
        // The same upkeep from below: a raised narrow minimum pushes up both the minimum and the
        // maximum.
        column.minimum_width = std::max(column.minimum_width, column.narrow_minimum_width);
        column.maximum_width = std::max<int32_t>(column.maximum_width, column.narrow_minimum_width);
      }
      changed = true;
    }
  }
  snapshot(&sum_nm, &sum_min, &sum_max);
  if (sum_max < mx) {
    if (count == 1) {
      columns_[first].maximum_width = ClampMaximum(mx);
    } else {
      ApplyCellSpread(first, end, ClampMaximum(mx), TableWidthKind::MAXIMUM);
    }
    changed = true;
  }
  return changed;
}

// Applies the recorded spanning cells from the smallest span to the largest, so a wide cell
// spreads only what the narrower ones have not already claimed.
void TableContent::ApplySpanningCells() noexcept {
  if (cell_count_ == 0) return;
  // A cell of one column was applied as it came, and every step of the
  // application only raises a column's widths, so applying it again
  // before the spanning cells changes nothing: only the spanning cells
  // are sorted and applied.
  int32_t widest = 1;
  int32_t spanning = 0;
  for (int32_t i = 0; i < cell_count_; ++i) {
    widest = std::max(widest, cells_[i].span);
    spanning += cells_[i].span > 1 ? 1 : 0;
  }
  if (spanning == 0) return;
  // A counting sort by span keeps the cells' order within each span.
  auto* starts =
      static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * static_cast<size_t>(widest + 2)));
  auto* order = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * static_cast<size_t>(spanning)));
  // Without memory for the sort no spanning cell is applied, and the widths stay marked as
  // changed.
  if (!starts || !order) {
    CoreFree(starts);
    CoreFree(order);
    if (info_) info_->widths_changed = true;
    return;
  }
  std::fill(starts, starts + widest + 2, 0);
  for (int32_t i = 0; i < cell_count_; ++i) {
    // Counting at span + 1 makes the running sum below leave in starts[s] the first slot for span
    // s, which is why the array needs widest + 2 entries. Spans 2, 3, 2 give starts[2] = 0 and
    // starts[3] = 2, so order becomes 0, 2, 1.
    if (cells_[i].span > 1) ++starts[cells_[i].span + 1];
  }
  for (int32_t s = 1; s <= widest + 1; ++s) starts[s] += starts[s - 1];
  for (int32_t i = 0; i < cell_count_; ++i) {
    if (cells_[i].span > 1) order[starts[cells_[i].span]++] = i;
  }
  for (int32_t k = 0; k < spanning; ++k) {
    const TableCellWidths& cell = cells_[order[k]];
    (void)ApplyCellWidths(cell.first, cell.span, cell.css_width, cell.narrow_minimum, cell.minimum,
                          cell.maximum);
  }
  CoreFree(starts);
  CoreFree(order);
}
