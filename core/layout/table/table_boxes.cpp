// The table part boxes' side of table layout: rows take their cells'
// places from the table's grid and grow with them, groups stack their rows,
// cells read their spans and align in their rows, captions keep their side.
#include <algorithm>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_records.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

int32_t NumberAttribute(const MarkupNode* element, int32_t code, int32_t absent) noexcept {
  if (!element) return absent;
  // The absent value travels as a pointer-sized word; going through intptr_t both ways keeps a
  // negative number negative.
  return static_cast<int32_t>(static_cast<intptr_t>(element->GetAttribute(
      code, ATTR_NUMBER, static_cast<uintptr_t>(static_cast<intptr_t>(absent)), XML_NS_INDEX_HTML,
      false)));
}

// A negative width counts as no border, so the halves computed from it cannot be negative.
int32_t Width(const BorderEdge& edge) noexcept { return edge.width > 0 ? edge.width : 0; }

// The halves of a part's collapsed borders that lie inside it.
void InnerHalves(const BorderSet& borders, int32_t* top, int32_t* left, int32_t* right,
                 int32_t* bottom) noexcept {
  *top = (Width(borders.top) + 1) / 2;
  *left = (Width(borders.left) + 1) / 2;
  *right = Width(borders.right) / 2;
  *bottom = Width(borders.bottom) / 2;
}

template <class Record, class Box>
Record* EnsureRecord(Box* box) noexcept {
  // The cast relies on a box's record slot holding only the Record type its own accessors ask for.
  // A missing record is made on demand, and null comes back when that fails.
  if (auto* record = static_cast<Record*>(box->GetLayoutRecord())) return record;
  Own<Record> made = MakeOwn<Record>(box->GetElement(), nullptr);
  if (!made) return nullptr;
  // Taken before the move, which hands ownership to the box and leaves made empty.
  Record* record = made.get();
  box->AttachLayoutRecord(std::move(made));
  return record;
}

}  // namespace

// Cells.

int32_t TableCellBox::GetColspan() const noexcept {
  const int32_t span = NumberAttribute(GetElement(), HTML_ATTRIBUTE_COLSPAN, 1);
  // Zero and negative spans count as one column.
  return span <= 0 ? 1 : std::min(span, MAX_COLSPAN);
}

int32_t TableCellBox::GetRowspan() const noexcept {
  const int32_t span = NumberAttribute(GetElement(), HTML_ATTRIBUTE_ROWSPAN, 1);
  // In HTML a rowspan of 0 runs to the end of the row group, held here as the largest span.
  if (span == 0) return MAX_ROWSPAN;
  return span < 0 ? 1 : std::min(span, MAX_ROWSPAN);
}

int32_t TableCellBox::GetContentHeight() const noexcept {
  const BoxContent* content = GetContent();
  return content ? std::max(content->GetHeight(), 0) : 0;
}

int32_t TableCellBox::GetContentBaseline() const noexcept {
  BoxContent* content = GetContent();
  return content ? content->GetBaseline() : 0;
}

void TableCellBox::SetPlacement(int32_t x, int32_t width) noexcept {
  // Both values are stored in 16 bits, so anything past 32767 is cut there instead of wrapping to
  // a negative number.
  x_ = static_cast<int16_t>(std::clamp(x, 0, 0x7FFF));
  width_ = static_cast<int16_t>(std::clamp(width, 0, 0x7FFF));
}

void TableCellBox::SetFirstColumn(int32_t column) noexcept {
  const uint32_t clamped = static_cast<uint32_t>(std::clamp(column, 0, MAX_COLSPAN - 1));
  // The alignment shares this word, so only the column bits are replaced. SetAlignment does the
  // same the other way round.
  column_word_ = (column_word_ & ~FIRST_COLUMN_MASK) | clamped;
}

void TableCellBox::SetAlignment(int32_t alignment) noexcept {
  column_word_ = (column_word_ & ~ALIGN_MASK) |
                 ((static_cast<uint32_t>(alignment) << ALIGN_SHIFT) & ALIGN_MASK);
}

int32_t TableCellBox::AlignmentFor(int32_t vertical_align) noexcept {
  switch (vertical_align) {
    case CSS_KW_TOP:
      return ALIGN_TOP;
    case CSS_KW_BOTTOM:
      return ALIGN_BOTTOM;
    case CSS_KW_MIDDLE:
      return ALIGN_MIDDLE;
    // Any other keyword, such as a length or text alignment, falls back to the baseline.
    default:
      return ALIGN_BASELINE;
  }
}

int32_t TableCellBox::AlignOffset(int32_t alignment, int32_t available, int32_t content_height,
                                  int32_t row_baseline, int32_t content_baseline) noexcept {
  // Content taller than the space gets no room, so its offset is 0 under every alignment. With 100
  // available and content of 40, the room is 60: bottom gives 60 and middle 30.
  const int64_t room = std::max<int64_t>(0, int64_t{available} - content_height);
  switch (alignment) {
    case ALIGN_BASELINE: {
      // Kept so the content still fits the height it has.
      const int64_t offset = int64_t{row_baseline} - content_baseline;
      // A row baseline of 30 and a content baseline of 10 move the content down by 20. A content
      // baseline below the row's gives 0, not a negative offset.
      return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, room));
    }
    case ALIGN_BOTTOM:
      return static_cast<int32_t>(room);
    case ALIGN_MIDDLE:
      return static_cast<int32_t>(room / 2);
    default:
      return 0;
  }
}

void RuledTableCellBox::ApplyRules(const BorderSet& style_borders, uint32_t frame, uint32_t rules,
                                   const CellRulePosition& position) noexcept {
  // Starts from the style borders and overwrites only the sides a rule claims. The bottom is never
  // claimed: a line between two rows is the lower cell's top, and one between two columns is
  // normally the right cell's left.
  borders_ = style_borders;
  const BorderEdge rule{RULE_WIDTH, CSS_KW_INSET, RULE_COLOR};
  // The outer edge of the group asks the frame as well, while later rows ask the rules alone.
  const bool top = position.first_row_in_group
                       ? (frame == 2 || frame == 4 || frame == 8 || rules == 2)
                       : (rules == 5 || rules == 3);
  const bool left =
      position.first_column ? (frame == 5 || frame == 6 || frame == 8) : (rules == 5 || rules == 4);
  if (top) borders_.top = rule;
  if (left || (position.group_starts && rules == 2)) borders_.left = rule;
  if (position.group_ends && rules == 2) borders_.right = rule;
}

void CollapsingTableCellBox::ResolveCollapsedBorders(
    const BorderSet& own, const CollapsedBorderSources& sources) noexcept {
  // The cell's own edge meets up to four others in array order, with null entries skipped. A
  // hidden or absent line loses its width but keeps its style, so a later conflict still sees what
  // it was.
  auto resolve = [](BorderEdge edge, const BorderEdge* const* meeting) {
    for (int i = 0; i < 4; ++i) {
      if (meeting[i]) edge.ResolveConflict(*meeting[i]);
    }
    if (edge.style == CSS_KW_HIDDEN || edge.style == CSS_KW_NONE || edge.width < 0) edge.width = 0;
    return edge;
  };
  borders_.top = resolve(own.top, sources.top);
  borders_.left = resolve(own.left, sources.left);
  borders_.right = resolve(own.right, sources.right);
  borders_.bottom = resolve(own.bottom, sources.bottom);
  // The top and bottom as this cell's side of each line has them, without
  // the cells above and below.
  const BorderEdge* top_side[4] = {nullptr, sources.top[1], sources.top[2], sources.top[3]};
  top_own_ = resolve(own.top, top_side);
  const BorderEdge* bottom_side[4] = {nullptr, sources.bottom[1], sources.bottom[2],
                                      sources.bottom[3]};
  bottom_own_ = resolve(own.bottom, bottom_side);
  // Cleared last, once all the edges have been worked out from the given sources.
  collapsed_flags_ &= ~RESOLVE_AGAIN;
}

bool CollapsingTableCellBox::AskLineBelow(const BorderEdge& top) noexcept {
  // Gathers the tops of the cells below over several calls, as a wide cell can have more than one
  // under it. The line is then rebuilt from bottom_own_ and not from the last result.
  line_below_.ResolveConflict(top);
  BorderEdge line = bottom_own_;
  line.ResolveConflict(line_below_);
  if (line.style == CSS_KW_HIDDEN || line.style == CSS_KW_NONE || line.width < 0) line.width = 0;
  // The painter reads the line at once; only the half inside this cell
  // decides its row's height.
  const bool grows = Width(line) / 2 != Width(borders_.bottom) / 2;
  borders_.bottom = line;
  return grows;
}

void CollapsingTableCellBox::GetBorderHalves(int32_t* top, int32_t* left, int32_t* right,
                                             int32_t* bottom) const noexcept {
  // The odd pixel goes to the top and left halves. A 3 pixel line between two rows takes 1 from
  // the upper cell and 2 from the lower, so together they make exactly 3.
  InnerHalves(borders_, top, left, right, bottom);
}

// The rectangle is relative to the cell and reaches over the whole collapsed lines. A cell 50 wide
// with 3 pixel lines on both sides starts at x -1 and is 1 + 50 + 2 = 53 wide.
void CollapsingTableCellBox::GetPaintRect(int32_t* x, int32_t* y, int32_t* width,
                                          int32_t* height) const noexcept {
  // The outer halves: what each border leaves outside the cell.
  *x = -(Width(borders_.left) / 2);
  *y = -(Width(borders_.top) / 2);
  *width = (Width(borders_.right) + 1) / 2 + GetWidth() - *x;
  *height = (Width(borders_.bottom) + 1) / 2 + GetHeight() - *y;
}

// Captions.

void TableCaptionBox::SetPlacement(int32_t width, int32_t margin_left,
                                   int32_t caption_side) noexcept {
  const uint32_t w = static_cast<uint32_t>(std::clamp(width, 0, 0xFFFF));
  const uint32_t margin = static_cast<uint32_t>(std::clamp(margin_left, 0, 0x7FFF));
  // The whole word is rebuilt, so each call has to pass width, margin and side together.
  width_word_ = w | (margin << MARGIN_SHIFT) | (caption_side == CSS_KW_TOP ? CAPTION_TOP : 0u);
}

// Rows.

void TableRowBox::SetTop(int32_t top) noexcept {
  // The wrapped flag lives in the same word and has to survive a move. The clamp keeps a negative
  // top from spilling into the flag.
  top_ = (top_ & ROW_WRAPPED) | static_cast<uint32_t>(std::clamp(top, 0, INT32_MAX));
}

void TableRowBox::SetHeight(int32_t height) noexcept {
  height_ =
      (height_ & ROW_OVERFLOW_CHANGED) | static_cast<uint32_t>(std::clamp(height, 0, INT32_MAX));
}

void TableRowBox::SetWrappedRow(bool wrapped) noexcept {
  top_ = wrapped ? top_ | ROW_WRAPPED : top_ & ~ROW_WRAPPED;
}

void TableRowBox::SetStoredBaseline(int32_t baseline) noexcept {
  const uint32_t clamped = static_cast<uint32_t>(std::clamp(baseline, 0, 32767));
  // The baseline sits in the bits above ROW_BASELINE_SHIFT, and the flags below them stay as they
  // are.
  flags_ = (flags_ & ((1u << ROW_BASELINE_SHIFT) - 1)) | (clamped << ROW_BASELINE_SHIFT);
}

namespace {

// Calls visit(cell, line) for the row's cells in order; a line of cells
// begins at a cell standing where the first cell stands.
template <class Visit>
void ForEachCellLine(const ListHead& cells, Visit&& visit) noexcept {
  const auto* first = static_cast<const TableCellBox*>(cells.First());
  int32_t line = 0;
  for (const ListItem* item = cells.First(); item; item = item->Next()) {
    const auto* cell = static_cast<const TableCellBox*>(item);
    if (cell != first && cell->GetX() == first->GetX()) ++line;
    if (!visit(cell, line)) return;
  }
}

}  // namespace

int32_t TableRowBox::GetBaseline() const noexcept {
  // Stays -1 until a baseline-aligned cell is met, so a true baseline of 0 is not mistaken for
  // none.
  int64_t baseline = -1;
  int64_t lowest = 0;
  for (const ListItem* item = cells_.First(); item; item = item->Next()) {
    const auto* cell = static_cast<const TableCellBox*>(item);
    const int32_t height = cell->GetContentHeight();
    if (cell->GetAlignment() == TableCellBox::ALIGN_BASELINE) {
      baseline = std::max<int64_t>(baseline, cell->GetContentBaseline());
    }
    const int32_t offset =
        TableCellBox::AlignOffset(cell->GetAlignment(), GetHeight(), height, 0, 0);
    // Without a baseline cell the lowest content bottom serves instead: in a row 100 high, content
    // of 40 reaches 40 when aligned to the top and 100 when aligned to the bottom.
    lowest = std::max<int64_t>(lowest, int64_t{offset} + height);
  }
  return static_cast<int32_t>(std::min<int64_t>(baseline >= 0 ? baseline : lowest, 32767));
}

int32_t TableRowBox::GetWrappedLineHeight(const TableCellBox* cell) const noexcept {
  // Two passes are needed because the tallest cell may stand before the one asked about: the first
  // finds the line, the second measures it. A cell that is not in the row leaves -1, and the
  // result is 0.
  int32_t wanted = -1;
  ForEachCellLine(cells_, [&](const TableCellBox* at, int32_t line) {
    if (at == cell) wanted = line;
    return wanted < 0;
  });
  int32_t tallest = 0;
  ForEachCellLine(cells_, [&](const TableCellBox* at, int32_t line) {
    if (line == wanted) tallest = std::max(tallest, at->GetContentHeight());
    return line <= wanted;
  });
  return tallest;
}

int32_t TableRowBox::GetWrapOffset(const TableCellBox* cell) const noexcept {
  int64_t sum = 0;
  int32_t tallest = 0;
  int32_t current = 0;
  ForEachCellLine(cells_, [&](const TableCellBox* at, int32_t line) {
    // A line's height joins the sum only when the next line begins, so the cell's own line is
    // never counted. With lines of 20 and 30 above it, a cell gets 50.
    if (line != current) {
      sum += tallest;
      tallest = 0;
      current = line;
    }
    if (at == cell) return false;
    tallest = std::max(tallest, at->GetContentHeight());
    return true;
  });
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

TableRowRecord* TableRowBox::GetRowRecord() noexcept { return EnsureRecord<TableRowRecord>(this); }

TableRowRecord* TableRowBox::FindRowRecord() const noexcept {
  // Never creates a record, so the result is null until GetRowRecord has made one.
  return static_cast<TableRowRecord*>(GetLayoutRecord());
}

bool TableRowBox::IsWrapped(const TableContent* table) const noexcept {
  // In a fitted table every row counts as wrapped, whether or not a cell has moved to a new line.
  return IsWrappedRow() || (table && table->IsFitted());
}

bool TableRowBox::PlaceCell(LayoutContext* context, TableContent* table, TableCellBox* cell,
                            int32_t colspan, int32_t rowspan, int32_t cell_width, int32_t* x,
                            int32_t* width) noexcept {
  TableRowRecord* record = GetRowRecord();
  if (!record) return false;
  // The cell is linked before the table is asked for columns, so a false return from the table
  // steps below leaves it in the list with x and width unset.
  cell->ListItem::AppendTo(&cells_);
  colspan = std::clamp(colspan, 1, TableCellBox::MAX_COLSPAN);
  rowspan = std::clamp(rowspan, 1, TableCellBox::MAX_ROWSPAN);
  // Without a table, cells simply stand side by side at their own widths, and no first column is
  // stored.
  if (!table) {
    *x = record->x;
    *width = std::max(cell_width, 0);
    record->x += *width;
    record->column += colspan;
    cell->SetPlacement(*x, *width);
    return true;
  }
  // The row's x is passed by address, so the position is read from the record only after this
  // call.
  const int32_t column = table->FindFreeColumn(record->column, &record->x);
  if (!table->EnsureColumns(column, colspan, rowspan, true)) return false;
  if (!table->AddCellWidths(column, colspan, cell_width, 0, 0, 0)) return false;

  const int32_t ttt = context ? context->table_setting_ttt : 2;
  // Under these settings a spanning cell is given the width of its first column only.
  const bool first_only =
      ttt == 0 || (ttt == 1 && table->GetFitState() < TableContent::FIT_BY_CLASSES);
  int32_t placed = table->GetSpanWidth(column, first_only ? 1 : colspan, true);
  int32_t at = record->x;
  if (table->IsFitted()) {
    const int32_t end = table->GetRowAreaEnd();
    // The first cell of a line is never wrapped, however wide, as a new line would give it no more
    // room.
    const bool line_started = at > table->GetRowAreaStart();
    if (line_started && at + placed > end) {
      // A spanning cell stays on the line if its first column fits and is cut to what is left.
      // With the end at 300, a start of 250, a span of 100 and a first column of 40, it is placed
      // at 50 wide.
      if (colspan == 1 || at + table->GetSpanWidth(column, 1, true) > end) {
        SetWrappedRow(true);
        at = table->WrapCell();
      } else {
        placed = end - at;
      }
    }
  }
  *x = at;
  *width = placed;
  cell->SetPlacement(at, placed);
  cell->SetFirstColumn(column);
  // The record now holds where the next cell begins, spacing included, so cells must be placed in
  // order.
  record->x = at + placed + table->GetHorizontalSpacing();
  record->column = column + colspan;
  AddColumns(colspan);
  if (rowspan > 1) flags_ |= ROW_REPAINT;
  return true;
}

void TableRowBox::GrowHeight(TableRowGroupBox* group, int32_t amount) noexcept {
  if (amount == 0) return;
  // The amount may be negative; the sum is taken in 64 bits so that it cannot overflow before the
  // clamp.
  SetHeight(static_cast<int32_t>(std::clamp<int64_t>(int64_t{GetHeight()} + amount, 0, INT32_MAX)));
  if (group) group->GrowFrom(this, amount);
}

void TableRowBox::ExtendForSpans(TableRowGroupBox* group, int32_t height, int32_t above,
                                 bool count_spans) noexcept {
  // Here a negative height is a span count and not a size. The largest is kept, so -3 followed by
  // -2 leaves 3, capped at 511.
  if (count_spans && height < 0) {
    const uint32_t spans = std::min<uint32_t>(
        std::max<uint32_t>(flags_ & ROW_SPAN_MASK, static_cast<uint32_t>(-int64_t{height})), 511);
    flags_ = (flags_ & ~ROW_SPAN_MASK) | spans;
    return;
  }
  if (count_spans && height > 0) flags_ |= ROW_SPANNED_INTO;
  TableRowRecord* record = FindRowRecord();
  if (above >= 0 && record) {
    // The parts above and below are kept as separate maxima, because different cells can need
    // each. Heights of 40 with 30 above and 50 with 10 above need 30 + 40 = 70, more than either
    // alone.
    record->span_above = std::max(record->span_above, above);
    // Has to come before height is overwritten below, since it needs this cell's own height.
    record->span_below = std::max(record->span_below, height - above);
    height = std::max(height, record->span_above + record->span_below);
  }
  // A row with a fixed height still records its spans but does not grow for them.
  const bool fixed = (flags_ & ROW_FIXED_HEIGHT) != 0 || (record && record->fixed_height != 0);
  if (height > GetHeight() && !fixed) GrowHeight(group, height - GetHeight());
}

int32_t TableRowBox::DistanceToRow(int32_t n) const noexcept {
  const TableRowBox* last = this;
  // This row counts as the first, so n of 1 gives its own height. For tops 0, 22 and 44 with rows
  // 20 high, n of 3 gives 64. A span past the last row ends there.
  for (int32_t step = 1; step < n; ++step) {
    const TableRowBox* next = static_cast<const TableRowBox*>(last->ListItem::Next());
    if (!next) break;
    last = next;
  }
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{last->GetTop()} + last->GetHeight() - GetTop(), INT32_MAX));
}

TableCellBox* TableRowBox::FindCell(int32_t column) const noexcept {
  // Relies on first columns rising along the list: going backwards, the first cell that starts at
  // or before the column settles the answer. A cell at column 2 spanning 3 covers column 4 but not
  // 5.
  for (ListItem* item = cells_.Last(); item; item = item->Previous()) {
    auto* cell = static_cast<TableCellBox*>(item);
    const int32_t first = cell->GetFirstColumn();
    if (first == column) return cell;
    if (first < column) return column < first + cell->GetColspan() ? cell : nullptr;
  }
  return nullptr;
}

TableRowBox* TableRowBox::GetPreviousRow() const noexcept {
  return static_cast<TableRowBox*>(ListItem::Previous());
}

void CollapsingTableRowBox::GetBorderHalves(int32_t* top, int32_t* left, int32_t* right,
                                            int32_t* bottom) const noexcept {
  InnerHalves(borders_, top, left, right, bottom);
}

// Row groups.

int32_t TableRowGroupBox::GetHeight() const noexcept {
  // The height is the last row's bottom and is not stored, so it is right only while the rows'
  // tops are up to date. Spacing after the last row is not included.
  const auto* last = static_cast<const TableRowBox*>(rows_.Last());
  if (!last) return 0;
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{last->GetTop()} + last->GetHeight(), INT32_MAX));
}

TableRowGroupRecord* TableRowGroupBox::GetGroupRecord() noexcept {
  return EnsureRecord<TableRowGroupRecord>(this);
}

TableRowGroupRecord* TableRowGroupBox::FindGroupRecord() const noexcept {
  return static_cast<TableRowGroupRecord*>(GetLayoutRecord());
}

void TableRowGroupBox::AddRow(TableRowBox* row) noexcept {
  TableRowGroupRecord* record = FindGroupRecord();
  // Read before the row is appended; afterwards GetHeight would measure the new row itself, whose
  // top is not set yet.
  const int32_t position = record ? record->position : GetHeight();
  row->ListItem::AppendTo(&rows_);
  row->SetTop(position);
  // With a spacing of 2, a first row 20 high puts the next one at 22. Without a record, rows stand
  // directly under one another.
  if (record) record->position = position + row->GetHeight() + record->spacing;
}

void TableRowGroupBox::GrowFrom(TableRowBox* row, int32_t amount) noexcept {
  // Only later rows move; GrowHeight has already changed the row itself.
  for (ListItem* item = row->ListItem::Next(); item; item = item->Next()) {
    auto* later = static_cast<TableRowBox*>(item);
    later->SetTop(
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{later->GetTop()} + amount, 0, INT32_MAX)));
  }
  // The position for the next added row moves by the same amount, or AddRow would place it over
  // the grown rows.
  if (TableRowGroupRecord* record = FindGroupRecord()) {
    record->position =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{record->position} + amount, 0, INT32_MAX));
  }
}
