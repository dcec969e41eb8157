/*
 * Maintains a table's column grid, the order of its captions and row groups, and its outer borders
 * while its boxes are laid out. BeginWidthPass opens a pass by saving each column's last widths
 * and clearing per-pass state; cells and col elements then extend the grid through EnsureColumns,
 * and rows use up its row spans through FindFreeColumn and EndRow. The column array and the layout
 * array in info_ share one capacity and are replaced together, so a pointer into either holds only
 * until the grid next grows. The collapsed variant folds edge cells' borders into the table's own
 * and asks for another layout through RequestRelayout when the table's half of the left, top or
 * right border grows.
 */
#include "core/layout/table/table_content.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/layout/page_layout_state.h"
#include "core/layout/content/content_box_side.h"

namespace {

// Columns grow in steps so a table built one cell at a time copies its
// grid a logarithmic number of times.
int32_t GrownCapacity(int32_t capacity, int32_t end) noexcept {
  // The limit is tested before doubling, so the product never passes MAX_COLUMNS. A capacity of 0
  // with end 1 gives 4; a capacity of 4 with end 5 gives 8, while end 20 gives 20.
  const int32_t doubled =
      capacity < TableColumn::MAX_COLUMNS / 2 ? capacity * 2 : TableColumn::MAX_COLUMNS;
  return std::min(TableColumn::MAX_COLUMNS, std::max({end, doubled, 4}));
}

// Returns raw memory with a default entry constructed in each slot, or null when allocation fails.
// The block is released with CoreFree and no destructor calls, so TableColumnLayout must stay a
// type that needs none.
TableColumnLayout* NewColumnLayout(int32_t count) noexcept {
  void* block = CoreAlloc(sizeof(TableColumnLayout) * static_cast<size_t>(count));
  if (!block) return nullptr;
  auto* layout = static_cast<TableColumnLayout*>(block);
  for (int32_t i = 0; i < count; ++i) new (&layout[i]) TableColumnLayout();
  return layout;
}

}  // namespace

// Frees the array that NewColumnLayout allocated; BeginWidthPass and GrowColumns free the one they
// replace themselves.
TableLayoutInfo::~TableLayoutInfo() { CoreFree(column_layout); }

// Both codes start at their defaults, so HasOwnFrameOrRules answers false until SetFrameAndRules
// stores something else.
TableContent::TableContent() noexcept
    : flags_((FRAME_DEFAULT << FRAME_SHIFT) | (RULES_DEFAULT << RULES_SHIFT)) {}

TableContent::~TableContent() {
  // Captions and row groups belong to their boxes, so they are only taken off the list here, not
  // deleted.
  items_.UnlinkAll();
  TableColumn::DeleteArray(columns_, column_capacity_);
  CoreFree(cells_);
}

// Each code is masked after shifting, so a value too large for its field loses its high bits
// instead of changing neighbouring flags.
void TableContent::SetFrameAndRules(uint32_t frame, uint32_t rules) noexcept {
  flags_ = (flags_ & ~(FRAME_MASK | RULES_MASK)) | ((frame << FRAME_SHIFT) & FRAME_MASK) |
           ((rules << RULES_SHIFT) & RULES_MASK);
}

bool TableContent::HasOwnFrameOrRules() const noexcept {
  const uint32_t frame = GetFrameCode();
  const uint32_t rules = GetRulesCode();
  // Code 0 counts as not set, just like the default code.
  return (frame != 0 && frame != FRAME_DEFAULT) || (rules != 0 && rules != RULES_DEFAULT);
}

void TableContent::SetFitState(int32_t state) noexcept {
  flags_ = (flags_ & ~FIT_MASK) | ((static_cast<uint32_t>(state) << FIT_SHIFT) & FIT_MASK);
}

void TableContent::SetReflowPending(bool pending) noexcept {
  flags_ = pending ? flags_ | FLAG_REFLOW_PENDING : flags_ & ~FLAG_REFLOW_PENDING;
}

// The flags are set in every case, but the element is registered only when a pass has made the
// layout info, that info has a layout state, and the box side has an element. Without those, the
// flags alone carry the request.
void TableContent::RequestRelayout() noexcept {
  flags_ |= FLAG_RELAYOUT | FLAG_REFLOW_PENDING;
  ContentBoxSide* side = GetBoxSide();
  MarkupNode* element = side ? side->GetElement() : nullptr;
  if (info_ && info_->layout_state && element) {
    info_->layout_state->AddElementReference(element, true);
  }
}

void TableContent::SetUsedWidth(int32_t width) noexcept {
  // The lower bound of 0 means that the initial -1, which stands for no width yet, cannot be
  // stored again this way.
  used_width_ = std::clamp(width, 0, static_cast<int32_t>(UNLIMITED));
}

// Also frees the per-column layout array. Until the next BeginWidthPass the spacing reads as 0 and
// the grid grows without a layout array.
void TableContent::ClearLayoutState() noexcept { info_.reset(); }

int32_t TableContent::GetFitPercent() const noexcept {
  // A table with no minimum, or one at least as wide as its minimum, fits fully. Otherwise a used
  // width of 300 against a minimum of 400 gives 75; a width still at -1 counts as 0 and gives 0.
  if (minimum_ <= 0 || used_width_ >= minimum_) return 100;
  return static_cast<int32_t>(int64_t{std::max(used_width_, 0)} * 100 / minimum_);
}

bool TableContent::GetNarrowWidths(int32_t /*layout_mode*/, int16_t* narrow_minimum,
                                   int16_t* minimum, int32_t* maximum) noexcept {
  *narrow_minimum = static_cast<int16_t>(narrow_minimum_);
  *minimum = static_cast<int16_t>(minimum_);
  *maximum = maximum_;
  return true;
}

void TableContent::GetBorderWidths(int32_t* top, int32_t* left, int32_t* right,
                                   int32_t* bottom) const noexcept {
  *top = style_.border_top;
  *left = style_.border_left;
  *right = style_.border_right;
  *bottom = style_.border_bottom;
}

// Must run before the rows and col elements of a pass report in. The new array is built before the
// old one is freed, so running out of memory leaves the earlier array, style and settings in
// place.
int32_t TableContent::BeginWidthPass(const TableWidthStyle& style,
                                     const TableWidthSettings& settings) noexcept {
  if (!info_) {
    info_ = MakeOwn<TableLayoutInfo>();
    if (!info_) return CONTENT_NO_MEMORY;
  }
  TableColumnLayout* layout = nullptr;
  if (column_count_ > 0) {
    // Sized by capacity rather than by count, so GrowColumns can add columns within the capacity
    // without touching this array.
    layout = NewColumnLayout(column_capacity_);
    if (!layout) return CONTENT_NO_MEMORY;
    for (int32_t i = 0; i < column_count_; ++i) {
      const TableColumn& column = columns_[i];
      // Saves what the columns held after the previous pass, before this pass changes them.
      layout[i].last_maximum = column.maximum_width;
      layout[i].last_narrow_minimum = column.narrow_minimum_width;
      layout[i].last_percent = column.HasPercent() ? static_cast<uint16_t>(column.Percent())
                                                   : TableColumnLayout::NO_PERCENT;
      layout[i].last_fixed = static_cast<int16_t>(column.FixedWidth());
    }
  }
  CoreFree(info_->column_layout);
  info_->column_layout = layout;
  info_->column_layout_count = layout ? column_capacity_ : 0;
  style_ = style;
  settings_ = settings;
  // Fixed layout needs a CSS width as well; with a width of 0 the table falls back to automatic
  // layout.
  info_->layout_mode = style.fixed_layout && style.css_width != 0 ? TableLayoutInfo::MODE_FIXED
                                                                  : TableLayoutInfo::MODE_AUTO;
  const bool collapsed = IsCollapsed();
  // Collapsed borders leave no gaps between cells, so the style's spacing is ignored.
  info_->horizontal_spacing = collapsed ? 0 : style.horizontal_spacing;
  info_->vertical_spacing = collapsed ? 0 : style.vertical_spacing;
  flags_ = style.right_to_left ? flags_ | FLAG_RIGHT_TO_LEFT : flags_ & ~FLAG_RIGHT_TO_LEFT;
  // Only the count is reset; the buffer and its capacity are kept for the cells of this pass.
  cell_count_ = 0;
  info_->element_columns = 0;
  info_->widest_cell_span = 0;
  for (int32_t i = 0; i < column_count_; ++i) {
    // Column elements and row spans left from the previous pass would otherwise tie columns to old
    // nodes or make FindFreeColumn skip free ones.
    columns_[i].element_box = nullptr;
    columns_[i].SetRowSpan(0);
  }
  return CONTENT_DONE;
}

// Gets both new arrays before changing any member, so false leaves the grid and its layout array
// as they were. The count never shrinks here.
bool TableContent::GrowColumns(int32_t end) noexcept {
  if (end <= column_capacity_) {
    column_count_ = std::max(column_count_, end);
    return true;
  }
  const int32_t capacity = GrownCapacity(column_capacity_, end);
  TableColumn* grown = TableColumn::NewArray(capacity);
  if (!grown) return false;
  TableColumnLayout* layout = nullptr;
  if (info_) {
    layout = NewColumnLayout(capacity);
    if (!layout) {
      TableColumn::DeleteArray(grown, capacity);
      return false;
    }
    if (info_->column_layout) {
      // Entries beyond the old count keep the values their constructor gave them.
      std::memcpy(static_cast<void*>(layout), info_->column_layout,
                  sizeof(TableColumnLayout) * static_cast<size_t>(info_->column_layout_count));
    }
    CoreFree(info_->column_layout);
    info_->column_layout = layout;
    info_->column_layout_count = capacity;
  }
  if (column_count_ > 0) {
    // Columns move by plain byte copy, so a field added to TableColumn must not own memory or
    // point into its own column.
    std::memcpy(static_cast<void*>(grown), columns_,
                sizeof(TableColumn) * static_cast<size_t>(column_count_));
  }
  TableColumn::DeleteArray(columns_, column_capacity_);
  columns_ = grown;
  column_capacity_ = capacity;
  column_count_ = end;
  return true;
}

bool TableContent::EnsureColumns(int32_t first, int32_t count, int32_t row_span,
                                 bool cells) noexcept {
  // Nothing to make is reported as success, so true does not prove that column first exists.
  if (first < 0 || first >= TableColumn::MAX_COLUMNS || count <= 0) return true;
  // Cutting count before the addition keeps first + count from overflowing for a huge span.
  const int32_t end =
      std::min(TableColumn::MAX_COLUMNS, first + std::min(count, TableColumn::MAX_COLUMNS));
  if (end > column_count_ && !GrowColumns(end)) return false;
  LoadRightBorder();
  if (info_) {
    info_->highest_column_used = std::max(info_->highest_column_used, end);
    if (cells) info_->widest_cell_span = std::max(info_->widest_cell_span, end - first);
  }
  // Counts up to the column where the cell starts, not to the end of its span: a cell at column 2
  // spanning 3 columns gives 3, not 5.
  if (cells) columns_with_cells_ = std::max(columns_with_cells_, first + 1);
  for (int32_t i = first; i < end; ++i) {
    // Spans are only raised, so where cells overlap the one reaching furthest down decides.
    if (columns_[i].RowSpan() < row_span) columns_[i].SetRowSpan(row_span);
  }
  return true;
}

bool TableContent::AddColumnElements(LayoutNode* element, int32_t span,
                                     int32_t css_width) noexcept {
  // element_columns is the running position of the col elements, so each new element starts where
  // the previous one ended.
  const int32_t first = info_ ? info_->element_columns : 0;
  if (first >= TableColumn::MAX_COLUMNS || span <= 0) return true;
  const int32_t count = std::min(span, TableColumn::MAX_COLUMNS - first);
  if (!EnsureColumns(first, count, 0, false)) return false;
  if (info_) info_->element_columns = first + count;
  for (int32_t i = first; i < first + count; ++i) {
    columns_[i].element_box = element;
    // Negative values are percentages and positive ones lengths; the clamp keeps both within the
    // 16-bit field.
    columns_[i].element_width =
        static_cast<int16_t>(std::clamp(css_width, -TableColumn::MAX_PERCENT, 0x7FFF));
    // The first column carries the whole span and the others 0: a span of 3 is stored as 3, 0, 0.
    columns_[i].element_span = static_cast<int16_t>(i == first ? count : 0);
  }
  ApplyFixedWidth(first, count, css_width, true);
  return true;
}

int32_t TableContent::FindFreeColumn(int32_t start, int32_t* x) const noexcept {
  const int32_t spacing = HorizontalSpacing();
  int32_t column = std::max(start, 0);
  // With row spans 2, 1, 0 and start 0 the answer is column 2, and x moves past two used widths
  // and two spacings. When every column is covered the answer is the column count, a column that
  // does not exist yet.
  while (column < column_count_ && columns_[column].RowSpan() > 0) {
    if (x) *x += columns_[column].used_width + spacing;
    ++column;
  }
  return column;
}

void TableContent::EndRow() noexcept {
  for (int32_t i = 0; i < column_count_; ++i) {
    // A cell with a row span of 3 leaves 2 after its own row, so its columns stay covered for
    // exactly two more rows.
    const int32_t span = columns_[i].RowSpan();
    if (span > 0) columns_[i].SetRowSpan(span - 1);
  }
  if (info_ && info_->layout_mode == TableLayoutInfo::MODE_FIXED) {
    info_->layout_mode = TableLayoutInfo::MODE_FIXED_SETTLED;
  }
}

void TableContent::BeginRowGroup() noexcept {
  for (int32_t i = 0; i < column_count_; ++i) columns_[i].SetRowSpan(0);
}

void TableContent::BeginRowGroup(ListItem* group, RowGroupKind kind) noexcept {
  BeginRowGroup();
  if (!group) return;
  // The markers point at items in the list, so they must let go of this group while its links to
  // its neighbours are still intact, before Unlink.
  if (group == first_bottom_caption_) first_bottom_caption_ = group->Next();
  if (group == last_top_caption_) last_top_caption_ = group->Previous();
  if (group == last_header_) last_header_ = nullptr;
  if (group == first_footer_) first_footer_ = nullptr;
  group->Unlink();
  switch (kind) {
    case RowGroupKind::HEADER:
      if (ListItem* after = last_header_ ? last_header_ : last_top_caption_) {
        group->InsertAfter(after);
      } else {
        group->PrependTo(&items_);
      }
      last_header_ = group;
      return;
    case RowGroupKind::FOOTER:
      if (first_bottom_caption_) {
        group->InsertBefore(first_bottom_caption_);
      } else {
        group->AppendTo(&items_);
      }
      // Later footers leave the marker alone, because bodies are placed before the first footer.
      if (!first_footer_) first_footer_ = group;
      return;
    case RowGroupKind::BODY:
      // Each body goes directly before the same marker, so bodies keep the order in which they
      // arrive.
      if (ListItem* before = first_footer_ ? first_footer_ : first_bottom_caption_) {
        group->InsertBefore(before);
      } else {
        group->AppendTo(&items_);
      }
      return;
  }
}

void TableContent::BeginCaption(ListItem* caption, bool top) noexcept {
  if (!caption) return;
  if (caption == first_bottom_caption_) first_bottom_caption_ = caption->Next();
  if (caption == last_top_caption_) last_top_caption_ = caption->Previous();
  caption->Unlink();
  if (!top) {
    // Row groups are inserted before the first of these captions, so appending at the end keeps
    // them after all the rows.
    caption->AppendTo(&items_);
    if (!first_bottom_caption_) first_bottom_caption_ = caption;
    return;
  }
  if (last_top_caption_) {
    caption->InsertAfter(last_top_caption_);
  } else {
    caption->PrependTo(&items_);
  }
  last_top_caption_ = caption;
}

// With a left border of 1, padding of 2 and spacing of 2, cells start at 5 in a left-to-right
// table.
int32_t TableContent::GetRowAreaStart() const noexcept {
  const TableWidthStyle& style = style_;
  const bool rtl = (flags_ & FLAG_RIGHT_TO_LEFT) != 0;
  return (rtl ? style.border_right + style.padding_right : style.border_left + style.padding_left) +
         HorizontalSpacing();
}

int32_t TableContent::GetRowAreaEnd() const noexcept {
  const TableWidthStyle& style = style_;
  const bool rtl = (flags_ & FLAG_RIGHT_TO_LEFT) != 0;
  // Measured from the start side too, so the far side's border and padding come off the width: 100
  // with 1, 2 and 2 gives 95.
  return GetWidth() -
         (rtl ? style.border_left + style.padding_left : style.border_right + style.padding_right) -
         HorizontalSpacing();
}

void TableContent::CountColumnCell(int32_t column, int32_t content_class) noexcept {
  // Once a cell of class 3 has set fit_marker, no further cells are counted.
  if (!info_ || settings_.ttt != 1 || info_->fit_marker != 0) return;
  TableColumn* target = GetColumn(column);
  if (!target) return;
  if (content_class == 1) {
    const uint32_t count =
        (target->span_word & TableColumn::CLASS1_MASK) >> TableColumn::CLASS1_SHIFT;
    // Counters stop at their largest value, because one more step would carry into the
    // neighbouring bits of span_word.
    if (count < 1023) target->span_word += 1u << TableColumn::CLASS1_SHIFT;
  } else if (content_class == 2) {
    const uint32_t count =
        (target->span_word & TableColumn::CLASS2_MASK) >> TableColumn::CLASS2_SHIFT;
    if (count < 63) target->span_word += 1u << TableColumn::CLASS2_SHIFT;
  } else if (content_class == 3) {
    info_->fit_marker = 1;
  }
}

bool TableContent::RecordCell(int32_t first, int32_t span, int32_t css_width,
                              int32_t narrow_minimum, int32_t minimum, int32_t maximum) noexcept {
  // Capacity runs 16, 32, 64 and so on; the members change only after the reallocation succeeds,
  // so a failure adds no record.
  if (cell_count_ == cell_capacity_) {
    const int32_t capacity = cell_capacity_ ? cell_capacity_ * 2 : 16;
    void* grown = CoreRealloc(cells_, sizeof(TableCellWidths) * static_cast<size_t>(capacity));
    if (!grown) return false;
    cells_ = static_cast<TableCellWidths*>(grown);
    cell_capacity_ = capacity;
  }
  cells_[cell_count_++] = {first, span, css_width, narrow_minimum, minimum, maximum};
  return true;
}

void CollapsedTableContent::ResetMinMaxWidths() noexcept {
  TableContent::ResetMinMaxWidths();
  borders_.Clear();
  own_borders_.Clear();
}

void CollapsedTableContent::GetBorderWidths(int32_t* top, int32_t* left, int32_t* right,
                                            int32_t* bottom) const noexcept {
  // An unset, negative width counts as 0. A border 5 wide gives 2 on the left or top and 3 on the
  // right or bottom.
  auto width = [](const BorderEdge& edge) { return edge.width < 0 ? 0 : int32_t{edge.width}; };
  // The outer halves round down on the top and left, up on the right and
  // bottom, so they add up with the cells' halves to the whole border.
  *top = width(borders_.top) / 2;
  *left = width(borders_.left) / 2;
  *right = (width(borders_.right) + 1) / 2;
  *bottom = (width(borders_.bottom) + 1) / 2;
}

// Padding and spacing play no part here; a left border of 5 starts the cells at 2.
int32_t CollapsedTableContent::GetRowAreaStart() const noexcept {
  const BorderEdge& start =
      (GetFlags() & FLAG_RIGHT_TO_LEFT) ? GetBorders().right : GetBorders().left;
  return start.width > 0 ? start.width / 2 : 0;
}

int32_t CollapsedTableContent::GetRowAreaEnd() const noexcept {
  const int32_t right = GetBorders().right.width > 0 ? GetBorders().right.width : 0;
  return GetWidth() - (right + 1) / 2;
}

void CollapsedTableContent::InitCollapsedBorders(const BorderSet& computed) noexcept {
  // Later calls return here, so borders that cells have already widened are not overwritten.
  if (borders_.top.width != -1) return;
  borders_ = computed;
  auto drawn = [](BorderEdge* edge) {
    // Raising a negative width to 0 also marks the borders as taken, even for a table without a
    // top border.
    if (edge->width < 0) edge->width = 0;
  };
  drawn(&borders_.top);
  drawn(&borders_.left);
  drawn(&borders_.right);
  drawn(&borders_.bottom);
  // Copied after the widths are raised to 0 and before any cell merges, as SettleRightEdge
  // restores the right side from this copy.
  own_borders_ = borders_;
  collapsed_word_ &= ~1u;
}

bool CollapsedTableContent::SettleRightEdge() noexcept {
  // If a cell widened the edge at 2 columns and the table ended with 3, that cell was not at the
  // real edge. An equal count means the widening stands.
  const bool short_row = right_widened_at_ > 0 && right_widened_at_ < GetColumnCount();
  right_widened_at_ = 0;
  if (!short_row) return false;
  borders_.right = own_borders_.right;
  RequestRelayout();
  return true;
}

bool CollapsedTableContent::MergeOuterBorder(int32_t side, const BorderEdge& edge) noexcept {
  BorderEdge* outer = side == 0   ? &borders_.top
                      : side == 1 ? &borders_.left
                      : side == 2 ? &borders_.right
                                  : &borders_.bottom;
  const int32_t before = outer->width < 0 ? 0 : outer->width;
  outer->ResolveConflict(edge);
  const int32_t after = outer->width < 0 ? 0 : outer->width;
  // A conflict can change the edge without changing its width; nothing moves then, so no layout is
  // asked for.
  if (after == before) return false;
  collapsed_word_ |= 1u;
  // Keeps the smallest count, since one widening by a short row is enough for SettleRightEdge to
  // act.
  if (side == 2 && (right_widened_at_ == 0 || GetColumnCount() < right_widened_at_)) {
    right_widened_at_ = GetColumnCount();
  }
  switch (side) {
    case 1:
    case 0:
      // Top and left: the table's half rounds down.
      if (after / 2 - before / 2 >= 1) {
        RequestRelayout();
        return true;
      }
      return false;
    default:
      if ((after + 1) / 2 > (before + 1) / 2) {
        // A wider right side changes the room for columns and needs a new layout; for the bottom,
        // only the return value tells the caller.
        if (side == 2) RequestRelayout();
        return true;
      }
      return false;
  }
}
