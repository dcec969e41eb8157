// The table's width engine: what cells and col elements ask of the columns,
// the table's own widths, its used width and the columns' shares of it.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/layout/table/table_content.h"
#include "core/layout/tests/layout_fixture.h"

namespace {

struct Cell {
  int32_t first;
  int32_t span;
  int32_t css_width;
  int32_t minimum;
  int32_t maximum;
};

class TableWidthsTest : public layout_test::LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    start_used_ = Used();
    table_ = MakeOwn<TableContent>();
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    table_.reset();
    LayoutFixture::TearDown();
  }

  void Begin(const TableWidthStyle& style = {}, const TableWidthSettings& settings = {}) {
    ASSERT_EQ(table_->BeginWidthPass(style, settings), CONTENT_DONE);
  }
  void AddCells(const std::vector<Cell>& cells) {
    for (const Cell& cell : cells) {
      ASSERT_TRUE(table_->AddCellWidths(cell.first, cell.span, cell.css_width, cell.minimum,
                                        cell.minimum, cell.maximum));
    }
  }
  // The width pass as the table runs it: widths, used width, columns.
  void Lay(int32_t available) {
    table_->SettleColumns();
    preferred_ = table_->ComputeWidths();
    TableWidthReference reference;
    reference.available = available;
    (void)table_->ResolveWidth(reference, preferred_);
    (void)table_->FitColumns();
  }
  std::vector<int32_t> UsedWidths() const {
    std::vector<int32_t> widths;
    for (int32_t i = 0; i < table_->GetColumnCount(); ++i) {
      widths.push_back(table_->GetColumn(i)->used_width);
    }
    return widths;
  }

  Own<TableContent> table_;
  int32_t preferred_ = 0;
  int32_t start_used_ = 0;
};

TEST_F(TableWidthsTest, PercentagesPastAHundredAreCutForLaterColumns) {
  TableWidthStyle style;
  style.css_width = 500;
  Begin(style);
  AddCells({{0, 1, -60, 10, 10}, {1, 1, -60, 10, 10}});
  Lay(800);
  EXPECT_EQ(table_->GetUsedWidth(), 500);
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{300, 200}));
}

TEST_F(TableWidthsTest, PercentColumnRaisesThePreferredWidthButNotTheMaximum) {
  TableWidthStyle style;
  style.horizontal_spacing = 2;
  style.padding_left = style.padding_right = 3;
  style.border_left = style.border_right = 1;
  Begin(style);
  AddCells({{0, 1, -50, 100, 100}, {1, 1, 0, 300, 300}});
  Lay(1000);
  // 300 x 100 / 50, plus three spacings, the paddings and the borders.
  EXPECT_EQ(preferred_, 600 + 6 + 6 + 2);
  EXPECT_EQ(table_->GetMaximum(), 400 + 6 + 6 + 2);
  EXPECT_EQ(table_->GetUsedWidth(), 614);
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{300, 300}));
}

TEST_F(TableWidthsTest, SpanningCellWidensItsColumnsInProportion) {
  Begin();
  AddCells({{0, 1, 0, 100, 100}, {1, 1, 0, 300, 300}, {0, 2, 0, 800, 800}});
  table_->SettleColumns();
  EXPECT_EQ(table_->GetColumn(0)->minimum_width, 200);
  EXPECT_EQ(table_->GetColumn(1)->minimum_width, 600);
  EXPECT_GE(table_->GetColumn(0)->maximum_width, 200);
  EXPECT_NE(table_->GetColumn(0)->width_word & TableColumn::GREW, 0u);
}

TEST_F(TableWidthsTest, SpanningCellsApplyInSpanOrderWhateverTheirRows) {
  // The three-column cell comes first in the source; the two-column one
  // must shape the columns before it.
  Begin();
  AddCells({{0, 3, 0, 600, 600},
            {0, 1, 0, 100, 100},
            {1, 1, 0, 100, 100},
            {2, 1, 0, 100, 100},
            {0, 2, 0, 400, 400}});
  table_->SettleColumns();
  EXPECT_EQ(table_->GetColumn(0)->minimum_width, 240);
  EXPECT_EQ(table_->GetColumn(1)->minimum_width, 240);
  EXPECT_EQ(table_->GetColumn(2)->minimum_width, 120);
}

TEST_F(TableWidthsTest, FixedLayoutKeepsTheColElementWidthOverTheFirstRow) {
  TableWidthStyle style;
  style.css_width = 500;
  style.fixed_layout = true;
  Begin(style);
  ASSERT_TRUE(table_->AddColumnElements(nullptr, 1, 100));
  AddCells({{0, 1, 300, 10, 10}, {1, 1, 100, 10, 10}});
  table_->EndRow();
  // Later rows no longer set widths.
  AddCells({{1, 1, 400, 10, 10}});
  EXPECT_EQ(table_->GetColumn(0)->FixedWidth(), 100);
  EXPECT_EQ(table_->GetColumn(1)->FixedWidth(), 100);
  Lay(800);
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{250, 250}));
}

TEST_F(TableWidthsTest, FixedLayoutSharesASpanningCellsLengthAmongFreeColumns) {
  TableWidthStyle style;
  style.css_width = 600;
  style.fixed_layout = true;
  Begin(style);
  ASSERT_TRUE(table_->AddColumnElements(nullptr, 1, 100));
  // 301 less the col's 100 over the two free columns: 100 and the rest.
  AddCells({{0, 3, 301, 0, 0}});
  EXPECT_EQ(table_->GetColumn(0)->FixedWidth(), 100);
  EXPECT_EQ(table_->GetColumn(1)->FixedWidth(), 100);
  EXPECT_EQ(table_->GetColumn(2)->FixedWidth(), 101);
}

TEST_F(TableWidthsTest, SharesRoundCumulativelyToTheExactWidth) {
  TableWidthStyle style;
  style.css_width = 100;
  Begin(style);
  AddCells({{0, 1, 0, 10, 10}, {1, 1, 0, 10, 10}, {2, 1, 0, 10, 10}});
  Lay(800);
  const std::vector<int32_t> used = UsedWidths();
  EXPECT_EQ(std::accumulate(used.begin(), used.end(), 0), 100);
  EXPECT_EQ(used, (std::vector<int32_t>{33, 33, 34}));
}

TEST_F(TableWidthsTest, AutoTableTakesItsPreferredWidthWhenThereIsRoom) {
  struct Case {
    const char* name;
    int32_t available;
    int32_t expected_width;
    std::vector<int32_t> expected_columns;
  };
  const Case cases[] = {
      // Columns all get their maxima.
      {"room", 800, 300 + 3 * 5, {100, 200}},
      // Between minimum and maximum: the minimums grow toward the maxima.
      {"between", 200, 200, {65, 120}},
      // Below the minimum: the minimum.
      {"narrow", 50, 100 + 15, {40, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_ = MakeOwn<TableContent>();
    TableWidthStyle style;
    style.horizontal_spacing = 5;
    Begin(style);
    AddCells({{0, 1, 0, 40, 100}, {1, 1, 0, 60, 200}});
    Lay(c.available);
    EXPECT_EQ(table_->GetUsedWidth(), c.expected_width);
    EXPECT_EQ(UsedWidths(), c.expected_columns);
  }
}

TEST_F(TableWidthsTest, UsedWidthFollowsTheStyle) {
  struct Case {
    const char* name;
    int32_t css_width;
    int32_t min_width;
    int32_t max_width;
    bool content_box;
    int16_t tcs;
    int32_t expected;
  };
  // One column of minimum 50 and maximum 100, borders 2 and paddings 3 a
  // side, a 400 wide container.
  const Case cases[] = {
      {"auto shrinks to the preferred width", 0, 0, -1, true, 0, 110},
      {"a length is the content width", 200, 0, -1, true, 0, 210},
      {"a border-box length", 200, 0, -1, false, 0, 200},
      {"a length below the minimum", 20, 0, -1, true, 0, 60},
      {"a percentage of the container", -50, 0, -1, true, 0, 210},
      {"max-width caps auto", 0, 0, 80, true, 0, 90},
      // The length raised the narrow minimum, which max-width cannot cut.
      {"max-width below a length", 300, 0, 250, true, 0, 310},
      {"min-width raises auto", 0, 150, -1, true, 0, 160},
      {"tcs makes the length auto", 300, 0, -1, true, 1, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_ = MakeOwn<TableContent>();
    TableWidthStyle style;
    style.css_width = c.css_width;
    style.min_width = c.min_width;
    style.max_width = c.max_width;
    style.content_box = c.content_box;
    style.border_left = style.border_right = 2;
    style.padding_left = style.padding_right = 3;
    TableWidthSettings settings;
    settings.tcs = c.tcs;
    Begin(style, settings);
    AddCells({{0, 1, 0, 50, 100}});
    Lay(400);
    EXPECT_EQ(table_->GetUsedWidth(), c.expected);
  }
}

TEST_F(TableWidthsTest, NarrowFitBreaksColumnsIntoLines) {
  TableWidthSettings settings;
  settings.tfc = true;
  settings.narrow_mode = true;
  Begin({}, settings);
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(table_->AddCellWidths(i, 1, 0, 100, 150, 300));
  }
  Lay(250);
  EXPECT_TRUE(table_->IsFitted());
  // Two columns a line; each line ends at its room.
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{125, 125, 125, 125}));
}

TEST_F(TableWidthsTest, NarrowFitPutsATooWideColumnOnALineOfItsOwn) {
  TableWidthSettings settings;
  settings.tfc = true;
  settings.narrow_mode = true;
  Begin({}, settings);
  const int32_t narrow[] = {100, 400, 100};
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(table_->AddCellWidths(i, 1, 0, narrow[i], narrow[i], narrow[i]));
  }
  table_->SettleColumns();
  (void)table_->ComputeWidths();
  // The used width comes narrower than the widest column.
  table_->SetUsedWidth(250);
  ASSERT_EQ(table_->FitColumns(), CONTENT_STOP);
  // The first closes its line at the room; the wide one is cut to the
  // room as a line follows it; the last keeps its narrow minimum.
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{250, 250, 100}));
}

TEST_F(TableWidthsTest, NarrowMinimumBelowTheTablesHoldsInNormalRendering) {
  TableWidthStyle style;
  style.css_width = 100;
  Begin(style);
  AddCells({{0, 1, 0, 300, 400}});
  Lay(800);
  EXPECT_EQ(table_->GetUsedWidth(), 300);
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{300}));
  EXPECT_EQ(table_->GetFitPercent(), 100);
}

TEST_F(TableWidthsTest, OtherTableSettingsGiveEveryColumnTheWholeWidth) {
  TableWidthStyle style;
  style.css_width = 300;
  style.horizontal_spacing = 10;
  TableWidthSettings settings;
  settings.ttt = 0;
  Begin(style, settings);
  AddCells({{0, 1, 0, 10, 10}, {1, 1, 0, 10, 10}});
  Lay(800);
  EXPECT_TRUE(table_->IsFitted());
  EXPECT_EQ(UsedWidths(), (std::vector<int32_t>{280, 280}));
}

TEST_F(TableWidthsTest, ColumnsStopAt8191AndSpansAreCut) {
  Begin();
  const int32_t before = Used();
  ASSERT_TRUE(table_->EnsureColumns(0, 9000, 1, true));
  EXPECT_EQ(table_->GetColumnCount(), 8191);
  EXPECT_EQ(Used() - before, 8191 * TableColumn::BUDGET_BYTES);
  ASSERT_TRUE(table_->AddCellWidths(9000, 1, 0, 10, 10, 10));
  ASSERT_TRUE(table_->AddCellWidths(8190, 50, 0, 10, 10, 10));
  EXPECT_EQ(table_->GetColumnCount(), 8191);
  EXPECT_EQ(Used() - before, 8191 * TableColumn::BUDGET_BYTES);
  table_.reset();
  EXPECT_EQ(Used(), start_used_);
}

TEST_F(TableWidthsTest, RowSpansKeepColumnsTakenUntilTheirRowsEnd) {
  Begin();
  ASSERT_TRUE(table_->EnsureColumns(0, 1, 2, true));
  ASSERT_TRUE(table_->EnsureColumns(1, 1, 1, true));
  table_->EndRow();
  EXPECT_EQ(table_->FindFreeColumn(0, nullptr), 1);
  table_->EndRow();
  EXPECT_EQ(table_->FindFreeColumn(0, nullptr), 0);
}

TEST_F(TableWidthsTest, SpanWidthAddsTheSpacingInsideTheSpan) {
  TableWidthStyle style;
  style.css_width = 220;
  style.content_box = false;
  style.horizontal_spacing = 10;
  Begin(style);
  AddCells({{0, 1, 0, 50, 50}, {1, 1, 0, 50, 50}, {2, 1, 0, 50, 50}});
  Lay(800);
  ASSERT_EQ(UsedWidths(), (std::vector<int32_t>{60, 60, 60}));
  EXPECT_EQ(table_->GetSpanWidth(0, 2, true), 130);
  EXPECT_EQ(table_->GetSpanWidth(0, 3, true), 200);
  // Past the last column no spacing is added for it.
  EXPECT_EQ(table_->GetSpanWidth(2, 3, true), 60);
}

TEST_F(TableWidthsTest, ColumnXCountsEachColumnsLeastWidthAndASpacing) {
  TableWidthStyle style;
  style.horizontal_spacing = 3;
  style.fixed_layout = true;
  style.css_width = 500;
  Begin(style);
  ASSERT_TRUE(table_->AddColumnElements(nullptr, 1, 80));
  ASSERT_TRUE(table_->AddCellWidths(1, 1, 0, 30, 30, 30));
  ASSERT_TRUE(table_->AddCellWidths(2, 1, 0, 30, 30, 30));
  EXPECT_EQ(table_->GetColumnX(0), 3);
  // The col's fixed 80, then the second column's minimum (none in fixed
  // layout: its cells set no width).
  EXPECT_EQ(table_->GetColumnX(1), 3 + 80 + 3);
  EXPECT_EQ(table_->GetColumnX(2), 3 + 80 + 3 + 0 + 3);
}

TEST_F(TableWidthsTest, ColumnGrowthOutOfMemoryKeepsTheOldColumns) {
  Begin();
  ASSERT_TRUE(table_->AddCellWidths(0, 1, 0, 40, 40, 40));
  const int32_t before = Used();
  const uint64_t runs = SweepAllocationFailures([&] {
    if (table_->EnsureColumns(0, 40, 1, true)) return;
    EXPECT_EQ(table_->GetColumnCount(), 1);
    EXPECT_EQ(table_->GetColumn(0)->minimum_width, 40);
  });
  EXPECT_GT(runs, 1u);
  EXPECT_EQ(table_->GetColumnCount(), 40);
  EXPECT_EQ(table_->GetColumn(0)->minimum_width, 40);
  EXPECT_GT(Used(), before);
  table_.reset();
  EXPECT_EQ(Used(), start_used_);
}

TEST_F(TableWidthsTest, ASecondPassOverTheSameCellsGivesTheSameWidths) {
  struct Case {
    const char* name;
    std::vector<int32_t> col_widths;
    std::vector<Cell> cells;
    TableWidthStyle style = {};
    // Columns each col element makes; 1 when not given.
    std::vector<int32_t> col_spans = {};
  };
  TableWidthStyle fixed_percent;
  fixed_percent.fixed_layout = true;
  fixed_percent.css_width = -69;
  const Case cases[] = {
      // An auto col element must not wipe what a spanning cell asked.
      {"auto col", {0}, {{0, 2, 0, 200, 200}}},
      // A length over columns without fixed widths raises their maxima
      // once, not on every pass.
      {"spanning length", {}, {{0, 1, 0, 10, 10}, {1, 1, 0, 10, 10}, {0, 2, 300, 20, 500}}},
      // A col percentage is cut against the col elements before it, not
      // against what cells left in the columns.
      {"col percent after cell percents", {0, -74}, {{0, 1, -60, 10, 10}, {1, 1, 0, 10, 10}}},
      // A fixed-layout cell's percentage before a col percentage in its
      // range cuts that col percentage, as the next pass's col element does.
      {"fixed cell percent before a col percent in its range",
       {0, -115},
       {{1, 2, 603, 0, 0}, {0, 3, -111, 0, 0}},
       fixed_percent},
      // A col element's percentage over two columns is cut as one and
      // shared, as the col element shares it.
      {"fixed cell percent before a spanning col percent",
       {0, -80},
       {{0, 1, -50, 0, 0}},
       fixed_percent,
       {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table_ = MakeOwn<TableContent>();
    std::vector<int32_t> widths[2];
    int32_t maxima[2];
    for (int pass = 0; pass < 2; ++pass) {
      Begin(c.style);
      for (size_t i = 0; i < c.col_widths.size(); ++i) {
        const int32_t span = i < c.col_spans.size() ? c.col_spans[i] : 1;
        ASSERT_TRUE(table_->AddColumnElements(nullptr, span, c.col_widths[i]));
      }
      AddCells(c.cells);
      Lay(600);
      widths[pass] = UsedWidths();
      maxima[pass] = table_->GetMaximum();
    }
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_EQ(maxima[0], maxima[1]);
  }
}

TEST_F(TableWidthsTest, RowHeightsShareTheTablesHeight) {
  struct Case {
    const char* name;
    int32_t table_height;
    std::vector<TableRowHeight> rows;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {"flexible rows in proportion", 300, {{50, 0, false}, {100, 0, false}}, {100, 200}},
      {"percentage row first", 200, {{20, 50, false}, {20, 0, false}}, {100, 100}},
      {"a row taller than its percentage is fixed",
       200,
       {{150, 50, false}, {20, 0, false}},
       {150, 50}},
      {"fixed rows leave it to the first item", 100, {{20, 0, true}, {30, 0, true}}, {40, 60}},
      {"rows already fill the table", 50, {{30, 0, false}, {30, 0, false}}, {30, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    std::vector<TableRowHeight> rows = c.rows;
    table_->DistributeRowHeights(rows.data(), static_cast<int32_t>(rows.size()),
                                 static_cast<int32_t>(rows.size()), c.table_height);
    std::vector<int32_t> heights;
    for (const TableRowHeight& row : rows) heights.push_back(row.height);
    EXPECT_EQ(heights, c.expected);
  }
}

TEST_F(TableWidthsTest, CollapsedOuterHalvesAddUpWithTheCellsHalves) {
  Own<CollapsedTableContent> collapsed = MakeOwn<CollapsedTableContent>();
  ASSERT_NE(collapsed, nullptr);
  BorderSet borders;
  borders.top = borders.right = borders.bottom = borders.left = {3, 150, 0};
  collapsed->InitCollapsedBorders(borders);
  int32_t top, left, right, bottom;
  collapsed->GetBorderWidths(&top, &left, &right, &bottom);
  EXPECT_EQ(top, 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 2);
  EXPECT_EQ(bottom, 2);
  // A thicker left edge cell widens the table's left border.
  EXPECT_TRUE(collapsed->MergeOuterBorder(1, {7, 150, 0}));
  collapsed->GetBorderWidths(&top, &left, &right, &bottom);
  EXPECT_EQ(left, 3);
  EXPECT_TRUE(collapsed->IsRelayoutRequested());
}

}  // namespace
