// TableContent: the content of a table with separate borders;
// CollapsedTableContent of one whose borders collapse. The table owns its
// column grid: what every cell and col element asks of the columns, the
// table's narrow minimum, minimum and maximum widths, its used width and
// each column's share of it. Row, row-group and cell boxes call in while
// they are laid out. The flag word keeps the frame and rules codes of the
// table element.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/layout/boxes/border_set.h"
#include "core/layout/content/box_content.h"
#include "core/layout/table/table_column.h"
#include "core/layout/table/table_layout_info.h"

class ComputedStyle;
class ContentBoxSide;
class LayoutNode;

class TableContent : public BoxContent {
 public:
  static constexpr uint32_t FLAG_RELAYOUT = 1u << 0;
  static constexpr uint32_t FLAG_RESET_REQUESTED = 1u << 1;
  // The table places its rows itself (and keeps their heights).
  static constexpr uint32_t FLAG_ROWS_BY_TABLE = 1u << 2;
  static constexpr uint32_t FLAG_CELL_WAITS_FOR_HEIGHT = 1u << 3;
  static constexpr uint32_t FLAG_HEIGHT_PERCENT = 1u << 4;
  static constexpr int FRAME_SHIFT = 5;
  static constexpr uint32_t FRAME_MASK = 0x1Fu << FRAME_SHIFT;
  static constexpr int RULES_SHIFT = 10;
  static constexpr uint32_t RULES_MASK = 0xFu << RULES_SHIFT;
  // The columns were fitted to a given width: rows wrap their cells.
  static constexpr uint32_t FLAG_FITTED = 1u << 14;
  static constexpr int FIT_SHIFT = 15;
  static constexpr uint32_t FIT_MASK = 3u << FIT_SHIFT;
  static constexpr uint32_t FLAG_REFLOW_PENDING = 1u << 17;
  static constexpr uint32_t FLAG_RIGHT_TO_LEFT = 1u << 18;
  // The frame and rules codes of a table that sets neither.
  static constexpr uint32_t FRAME_DEFAULT = 8;
  static constexpr uint32_t RULES_DEFAULT = 5;

  // Fit states of the flag word.
  static constexpr int32_t FIT_UNKNOWN = 0;
  static constexpr int32_t FIT_WIDER = 1;
  static constexpr int32_t FIT_BY_CLASSES = 2;
  static constexpr int32_t FIT_FITS = 3;

  // No limit on a width.
  static constexpr int32_t UNLIMITED = 0x7FFF;

  TableContent() noexcept;
  ~TableContent() override;

  TableContent* GetTableContent() noexcept override { return this; }
  int32_t GetWidth() const noexcept override { return used_width_ < 0 ? 0 : used_width_; }
  int32_t GetHeight() const noexcept override { return height_; }
  // The table's own sizing before its rows: CONTENT_STOP when the columns
  // changed, CONTENT_UNCHANGED when they kept their widths.
  int32_t Layout(CascadeNode* node, LayoutContext* context) noexcept override;
  // From the table element itself a new pass starts; the box's child walk
  // lays out the rows and cells.
  int32_t LayoutChildren(CascadeNode* node, LayoutContext* context, MarkupNode* start,
                         int32_t position) noexcept override;
  // Cells that changed the columns settle them, and a relayout is asked.
  void AfterChildrenLayout(LayoutContext* context, MarkupNode* element) noexcept override;
  int32_t FinishLayout(LayoutContext* context) noexcept override;
  int32_t GetBaseline() noexcept override;
  void ClearLayoutState() noexcept override;
  bool IsReflowPending() const noexcept override { return (flags_ & FLAG_REFLOW_PENDING) != 0; }
  void SetReflowPending(bool pending) noexcept override;
  void ResetMinMaxWidths() noexcept override { flags_ |= FLAG_RESET_REQUESTED; }
  void InvalidateTableLayout() noexcept override { flags_ |= FLAG_RELAYOUT; }
  bool IsHeightPercentage() const noexcept override { return (flags_ & FLAG_HEIGHT_PERCENT) != 0; }
  int32_t GetContentClass() const noexcept override {
    return GetFitState() == FIT_BY_CLASSES ? 1 : 3;
  }
  int32_t GetFitPercent() const noexcept override;
  // The table's span offered to the traversal, then its captions and row
  // groups in order (traversal/table_walk.cpp).
  void Traverse(BoxTraversal* traversal, CascadeNode* node) noexcept override;
  bool GetNarrowWidths(int32_t layout_mode, int16_t* narrow_minimum, int16_t* minimum,
                       int32_t* maximum) noexcept override;

  virtual bool IsCollapsed() const noexcept { return false; }
  // The widths of the table's borders as its rows see them.
  virtual void GetBorderWidths(int32_t* top, int32_t* left, int32_t* right,
                               int32_t* bottom) const noexcept;
  virtual void LoadRightBorder() noexcept {}
  virtual void LoadBottomBorder() noexcept {}

  uint32_t GetFlags() const noexcept { return flags_; }
  void SetFrameAndRules(uint32_t frame, uint32_t rules) noexcept;
  uint32_t GetFrameCode() const noexcept { return (flags_ & FRAME_MASK) >> FRAME_SHIFT; }
  uint32_t GetRulesCode() const noexcept { return (flags_ & RULES_MASK) >> RULES_SHIFT; }
  // The table sets a frame or rules of its own.
  bool HasOwnFrameOrRules() const noexcept;
  int32_t GetFitState() const noexcept {
    return static_cast<int32_t>((flags_ & FIT_MASK) >> FIT_SHIFT);
  }
  void SetFitState(int32_t state) noexcept;
  bool IsFitted() const noexcept { return (flags_ & FLAG_FITTED) != 0; }

  // Starts a pass of the width engine with the table's style and the
  // document's settings: makes the layout info and the per-column layout
  // array. CONTENT_NO_MEMORY when they cannot be made.
  int32_t BeginWidthPass(const TableWidthStyle& style, const TableWidthSettings& settings) noexcept;
  TableLayoutInfo* GetLayoutInfo() const noexcept { return info_.get(); }

  // The column grid.
  int32_t GetColumnCount() const noexcept { return column_count_; }
  int32_t GetColumnsWithCells() const noexcept { return columns_with_cells_; }
  TableColumn* GetColumn(int32_t index) const noexcept {
    return index >= 0 && index < column_count_ ? &columns_[index] : nullptr;
  }
  // Grows the grid to first + count columns (cut below MAX_COLUMNS);
  // false when out of memory, with the old columns intact.
  bool EnsureColumns(int32_t first, int32_t count, int32_t row_span, bool cells) noexcept;
  // Columns made by a col or colgroup element after those of the earlier
  // ones; false when out of memory.
  bool AddColumnElements(LayoutNode* element, int32_t span, int32_t css_width) noexcept;
  // What a cell asks of its columns (a negative CSS width is a
  // percentage); false when the columns could not be made.
  bool AddCellWidths(int32_t first, int32_t span, int32_t css_width, int32_t narrow_minimum,
                     int32_t minimum, int32_t maximum) noexcept;
  // A width from a col element or a cell in fixed layout.
  void ApplyFixedWidth(int32_t first, int32_t count, int32_t css_width, bool from_column) noexcept;
  // Cuts the percentages of the col elements from column from on to what
  // the columns before each leave of 100, as a col element is cut.
  void CutElementPercents(int32_t from) noexcept;
  // Applies a cell to its columns; true when a column changed.
  bool ApplyCellWidths(int32_t first, int32_t span, int32_t css_width, int32_t narrow_minimum,
                       int32_t minimum, int32_t maximum) noexcept;
  // Every cell of the pass again, in order of increasing span.
  void ApplySpanningCells() noexcept;
  // Shares amount out over the columns [start, end] for kind; the shares
  // land in the layout array.
  void DistributeWidth(int32_t amount, int32_t start, int32_t end, TableWidthKind kind,
                       bool for_cell) noexcept;
  // The table's narrow minimum, minimum and maximum; answers the preferred
  // width.
  int32_t ComputeWidths() noexcept;
  // True when the used width changed.
  bool ResolveWidth(const TableWidthReference& reference, int32_t preferred) noexcept;
  static TableWidthReference WidthReferenceOf(ContentBoxSide* side,
                                              const LayoutContext* context) noexcept;
  // CONTENT_UNCHANGED, or CONTENT_STOP when a column changed or the
  // columns were fitted into lines (the rows must be laid out again).
  int32_t FitColumns() noexcept;
  // After the rows: cells that changed the columns settle them again.
  void SettleColumns() noexcept;
  // The fixed (or used) widths over a span plus the spacing inside it.
  int32_t GetSpanWidth(int32_t first, int32_t span, bool used) const noexcept;
  // Where column n starts as the columns' least widths place it: the
  // first spacing, then per column before it the larger of its minimum and
  // fixed width and a spacing.
  int32_t GetColumnX(int32_t column) const noexcept;
  // The first column from start that no cell of an earlier row still
  // covers; with x, the position of that column from x's value.
  int32_t FindFreeColumn(int32_t start, int32_t* x) const noexcept;
  // The end of a row: spans run down by one and fixed layout settles.
  void EndRow() noexcept;
  // A new row group: no row span reaches into it. With the group's item
  // (a row group box), the item joins the table's items: a header group
  // after the top captions and earlier headers, a footer group before the
  // bottom captions, any other group before the footers.
  enum class RowGroupKind { BODY, HEADER, FOOTER };
  void BeginRowGroup() noexcept;
  void BeginRowGroup(ListItem* group, RowGroupKind kind = RowGroupKind::BODY) noexcept;
  // A caption joins the items: a top caption after the earlier top ones
  // and before every row, any other after all the rows.
  void BeginCaption(ListItem* caption, bool top) noexcept;
  // Captions and row groups in the order they are placed.
  ListHead* GetItems() noexcept { return &items_; }
  // Where a row's cells start and must end (the start side is the right
  // for right-to-left tables).
  virtual int32_t GetRowAreaStart() const noexcept;
  virtual int32_t GetRowAreaEnd() const noexcept;
  // A cell that does not fit its row's line opens a new line of cells;
  // answers where it starts.
  int32_t WrapCell() const noexcept { return GetRowAreaStart(); }
  int32_t GetHorizontalSpacing() const noexcept { return HorizontalSpacing(); }
  // A cell of the row finished with a content class (ttt 1 only counts).
  void CountColumnCell(int32_t column, int32_t content_class) noexcept;
  // A single-column cell that finished tells its column what its content
  // is: the content's class is counted for the column (ttt 1 only).
  void SetColumnContentWidth(int32_t column, const BoxContent& content) noexcept {
    CountColumnCell(column, content.GetContentClass());
  }
  // Shares the table's height among its rows.
  void DistributeRowHeights(TableRowHeight* rows, int32_t count, int32_t first_item_rows,
                            int32_t table_height) const noexcept;
  // In table setting "ttt" 1: whether the table fits the available width
  // or is decided by its cells' content classes.
  void DecideFitState(int32_t available) noexcept;
  // Registers the element once for a follow-up reflow.
  void RequestRelayout() noexcept;
  // In fixed layout, while the first row sets the columns: a column its
  // cell gave a width takes `amount` more (a collapsed border shared with
  // the next cell came out wider), and the table lays out again.
  bool WidenFirstRowColumn(int32_t column, int32_t amount) noexcept;
  // The height the table's style asks for: a length, or a percentage of a
  // containing block whose height is given; HEIGHT_AUTO otherwise.
  static int32_t ResolveCssHeight(ContentBoxSide* side, int32_t value) noexcept;
  bool IsRelayoutRequested() const noexcept { return (flags_ & FLAG_RELAYOUT) != 0; }

  // Stacks the top captions, the row groups (spaced, inside the borders
  // and padding) and the other captions; a table whose height asks for
  // more than its rows take shares the rest among them first. The table's
  // height follows the last item's bottom.
  void PlaceItems() noexcept;
  // The first row's baseline from the table's top; -32768 without rows.
  int32_t GetFirstRowBaseline() const noexcept;
  // The top of the first row group and the bottom of the last, from the
  // table's top; both 0 without groups.
  int32_t GetFirstRowTop() const noexcept;
  int32_t GetRowsBottom() const noexcept;
  // Where the rows' area begins and ends across the table, as the last
  // pass left it.
  int32_t GetRowAreaX() const noexcept { return row_area_x_; }
  int32_t GetRowAreaWidth() const noexcept { return row_area_width_; }
  int32_t GetVerticalSpacing() const noexcept { return vertical_spacing_; }

  int32_t GetUsedWidth() const noexcept { return used_width_; }
  void SetUsedWidth(int32_t width) noexcept;
  int32_t GetNarrowMinimum() const noexcept { return narrow_minimum_; }
  int32_t GetMinimum() const noexcept { return minimum_; }
  int32_t GetMaximum() const noexcept { return maximum_; }
  void SetHeight(int32_t height) noexcept { height_ = height; }

 protected:
  uint32_t flags_;
  int32_t height_ = 0;

 private:
  bool GrowColumns(int32_t end) noexcept;
  // The table element's border attribute sets the frame and rules.
  void ApplyBorderAttribute() noexcept;
  bool RecordCell(int32_t first, int32_t span, int32_t css_width, int32_t narrow_minimum,
                  int32_t minimum, int32_t maximum) noexcept;
  bool HasAnyWidth(const TableColumn& column) const noexcept;
  bool TakesExtraWidth(const TableColumn& column) const noexcept;
  int32_t HorizontalSpacing() const noexcept { return info_ ? info_->horizontal_spacing : 0; }
  bool AnyPercentBefore(int32_t first, int32_t* sum) const noexcept;
  bool ApplyCellPercent(int32_t first, int32_t end, int32_t percent) noexcept;
  bool ApplyCellLength(int32_t first, int32_t end, int32_t length, int32_t counted) noexcept;
  bool ApplyCellSpread(int32_t first, int32_t end, int32_t wanted, TableWidthKind kind) noexcept;
  void FitIntoLines(int32_t width, int32_t count) noexcept;

  Own<TableLayoutInfo> info_;
  // What the table's style and the document's settings were at the last
  // pass; the borders are read after the pass too.
  TableWidthStyle style_;
  TableWidthSettings settings_;
  TableColumn* columns_ = nullptr;
  int32_t column_capacity_ = 0;
  int32_t column_count_ = 0;
  int32_t columns_with_cells_ = 0;
  int32_t used_width_ = -1;
  int32_t narrow_minimum_ = 0;
  int32_t minimum_ = 0;
  int32_t maximum_ = 0;
  // Top captions, row groups, then the other captions; not owned.
  ListHead items_;
  ListItem* last_top_caption_ = nullptr;
  ListItem* first_bottom_caption_ = nullptr;
  ListItem* last_header_ = nullptr;
  ListItem* first_footer_ = nullptr;
  // How many times the rows are being laid out again in the pass.
  static constexpr int32_t MAX_RELAYOUTS_IN_PASS = 2;
  int32_t relaying_ = 0;
  int32_t row_area_x_ = 0;
  int32_t row_area_width_ = 0;
  int32_t vertical_spacing_ = 0;
  // The cells the pass reported, applied again in span order.
  TableCellWidths* cells_ = nullptr;
  int32_t cell_count_ = 0;
  int32_t cell_capacity_ = 0;
};

class CollapsedTableContent : public TableContent {
 public:
  bool IsCollapsed() const noexcept override { return true; }
  void ResetMinMaxWidths() noexcept override;
  // Half the collapsed outer borders; the cells keep the other halves.
  void GetBorderWidths(int32_t* top, int32_t* left, int32_t* right,
                       int32_t* bottom) const noexcept override;
  const BorderSet& GetBorders() const noexcept { return borders_; }
  // The table's own borders, before any cell on its edge widened them:
  // what each edge cell's border meets.
  const BorderSet& GetOwnBorders() const noexcept { return own_borders_; }
  int32_t GetRowAreaStart() const noexcept override;
  int32_t GetRowAreaEnd() const noexcept override;
  // The table's own computed borders, taken once (while the first width
  // is -1).
  void InitCollapsedBorders(const BorderSet& computed) noexcept;
  // A cell on the table's edge folds its border into the outer border of
  // that side; true when the table must lay out again or move its rows.
  bool MergeOuterBorder(int32_t side, const BorderEdge& edge) noexcept;
  // As a pass begins: no cell has widened the right edge yet.
  void BeginBorderPass() noexcept { right_widened_at_ = 0; }
  // As a pass ends: a right edge that a cell widened while the table had
  // fewer columns (the last cell of a short first row) goes back to the
  // table's own, and the table lays out again for the cells at the real
  // edge to widen it. True when it did.
  bool SettleRightEdge() noexcept;

 private:
  BorderSet borders_;
  BorderSet own_borders_;
  uint32_t collapsed_word_ = 0;
  // The fewest columns the table had when a cell widened its right edge
  // in this pass; 0 for none.
  int32_t right_widened_at_ = 0;
};

// The table's style and the document's settings as the width engine reads
// them.
TableWidthStyle TableWidthStyleOf(const ComputedStyle& style) noexcept;
TableWidthSettings TableWidthSettingsOf(const LayoutContext* context,
                                        ContentBoxSide* side) noexcept;
