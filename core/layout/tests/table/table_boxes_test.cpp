// Table part boxes against a real table grid: spans, placing cells in rows
// (with row spans and wrap mode), rows growing in their groups, alignment
// in the row, collapsed halves and the caption's width word.
#include <gtest/gtest.h>

#include <vector>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/box_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_records.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

// A cell content of a set height and baseline.
class SizedContent : public BoxContent {
 public:
  // Height and baseline are set apart, so a test can give content whose baseline lies above its
  // lower edge, such as 20 high with a baseline of 16.
  SizedContent(int32_t height, int32_t baseline) noexcept : height_(height), baseline_(baseline) {}
  int32_t GetHeight() const noexcept override { return height_; }
  int32_t GetBaseline() noexcept override { return baseline_; }
  // Answers done without touching any argument, so the content keeps its set size and needs no
  // real layout pass.
  int32_t LayoutChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    return CONTENT_DONE;
  }

 private:
  int32_t height_;
  int32_t baseline_;
};

// Owns the boxes a test makes. The helpers hand out raw pointers, which stay valid while the
// vectors grow because the vectors hold owners and not the boxes themselves. A box is gone once
// TearDown has run.
class TableBoxesTest : public layout_test::LayoutFixture {
 protected:
  void TearDown() override {
    // Parts go before what holds them: cells, then rows, then groups, then the table. The base
    // fixture comes last, since the boxes were built on elements it made.
    cells_.clear();
    rows_.clear();
    groups_.clear();
    table_.reset();
    LayoutFixture::TearDown();
  }

  // A span of -1 leaves the attribute off the element, while 0 is written as a real value. The
  // tests need both, because a missing rowspan and a rowspan of 0 give different results.
  MarkupNode* Cell(int32_t colspan = -1, int32_t rowspan = -1) {
    MarkupNode* element = Element(HTML_ELEMENT_TD);
    if (colspan >= 0) SetNumber(element, HTML_ATTRIBUTE_COLSPAN, colspan);
    if (rowspan >= 0) SetNumber(element, HTML_ATTRIBUTE_ROWSPAN, rowspan);
    return element;
  }
  // Returns void because the fatal ASSERT macros need that. A failure leaves this helper but does
  // not stop the test that called it.
  static void SetNumber(MarkupNode* element, int32_t code, int32_t value) {
    ASSERT_GE(element->SetAttribute(code, ATTR_NUMBER, static_cast<uintptr_t>(value), false,
                                    XML_NS_INDEX_HTML, false, false, false, true, false),
              0);
  }
  // The cell has no content. Tests that depend on a content height build their cells with a
  // SizedContent instead.
  TableCellBox* NewCell(int32_t colspan = -1, int32_t rowspan = -1) {
    cells_.push_back(MakeOwn<TableCellBox>(Cell(colspan, rowspan), nullptr));
    return cells_.back().get();
  }
  // A null group leaves the row standing alone. The fixture keeps ownership in either case, and
  // the group gets a plain pointer.
  TableRowBox* NewRow(TableRowGroupBox* group, int32_t height = 0) {
    rows_.push_back(MakeOwn<TableRowBox>(Element(HTML_ELEMENT_TR)));
    TableRowBox* row = rows_.back().get();
    // Set before AddRow, so the group takes the row in with its final height.
    row->SetHeight(height);
    if (group) group->AddRow(row);
    return row;
  }
  TableRowGroupBox* NewGroup() {
    groups_.push_back(MakeOwn<TableRowGroupBox>(Element(HTML_ELEMENT_TBODY)));
    return groups_.back().get();
  }
  // A table whose columns already have the widths.
  void MakeTable(const std::vector<int32_t>& narrow, int32_t used_width, bool fit_lines) {
    // Runs the table's sizing steps by hand in the order a pass needs them: open the width pass,
    // report cells, settle the columns, compute, fit, then open a row group. Rows can be placed
    // only after this.
    table_ = MakeOwn<TableContent>();
    TableWidthStyle style;
    style.content_box = false;
    TableWidthSettings settings;
    // Both settings are switched together; with them on, columns too wide for the table are fitted
    // into lines.
    settings.tfc = fit_lines;
    settings.narrow_mode = fit_lines;
    ASSERT_EQ(table_->BeginWidthPass(style, settings), CONTENT_DONE);
    for (size_t i = 0; i < narrow.size(); ++i) {
      // One cell of span 1 for each column, with the same number for all three content widths, so
      // a column has no range between its least and greatest width.
      ASSERT_TRUE(
          table_->AddCellWidths(static_cast<int32_t>(i), 1, 0, narrow[i], narrow[i], narrow[i]));
    }
    table_->SettleColumns();
    (void)table_->ComputeWidths();
    // Puts the test's own width in place of the computed one, before the columns are fitted to it.
    // Five columns of 100 in a width of 250 is how the wrap tests get a table that is too narrow.
    table_->SetUsedWidth(used_width);
    (void)table_->FitColumns();
    table_->BeginRowGroup();
  }
  // Places the cells in a new row and gives their (x, first column).
  std::vector<std::pair<int32_t, int32_t>> PlaceRow(TableRowGroupBox* group,
                                                    const std::vector<TableCellBox*>& cells) {
    TableRowBox* row = NewRow(group);
    std::vector<std::pair<int32_t, int32_t>> placed;
    for (TableCellBox* cell : cells) {
      // Starts at -1, so a cell that was not placed cannot pass for one standing at x 0.
      int32_t x = -1, width = -1;
      // EXPECT is used here because this helper returns a value, where the ASSERT macros would not
      // compile.
      EXPECT_TRUE(row->PlaceCell(&context_, table_.get(), cell, cell->GetColspan(),
                                 cell->GetRowspan(), 0, &x, &width));
      placed.emplace_back(x, cell->GetFirstColumn());
    }
    // Closes the row in the table. Cells spanning further down still hold their columns when the
    // next row is placed.
    table_->EndRow();
    // No layout pass runs here to drop the row's record, so it is released by hand.
    row->ReleaseLayoutRecord();
    return placed;
  }

  LayoutContext context_{nullptr};
  Own<TableContent> table_;
  std::vector<Own<TableCellBox>> cells_;
  std::vector<Own<TableRowBox>> rows_;
  std::vector<Own<TableRowGroupBox>> groups_;
};

// Zero is read differently by the two spans: a colspan of 0 counts as 1, but a rowspan of 0
// becomes MAX_ROWSPAN. Larger numbers are cut to the maximum, and a missing attribute gives 1.
TEST_F(TableBoxesTest, SpansReadTheirAttributes) {
  struct Case {
    int32_t colspan, rowspan;
    int32_t expected_colspan, expected_rowspan;
  } cases[] = {
      {-1, -1, 1, 1},
      {0, 0, 1, TableCellBox::MAX_ROWSPAN},
      {3, 5, 3, 5},
      {9000, 40000, TableCellBox::MAX_COLSPAN, TableCellBox::MAX_ROWSPAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colspan);
    TableCellBox* cell = NewCell(c.colspan, c.rowspan);
    EXPECT_EQ(cell->GetColspan(), c.expected_colspan);
    EXPECT_EQ(cell->GetRowspan(), c.expected_rowspan);
  }
}

TEST_F(TableBoxesTest, ARowspanOfZeroReachesTheGroupsEndAndNoFurther) {
  MakeTable({100, 100}, 200, false);
  TableRowGroupBox* group = NewGroup();
  TableCellBox* spanning = NewCell(-1, 0);
  // The spanning cell takes column 0, so the plain cell beside it starts at x 100 in column 1.
  auto first = PlaceRow(group, {spanning, NewCell()});
  EXPECT_EQ(first, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {100, 1}}));
  for (int i = 0; i < 3; ++i) {
    // Column 0 is still held from above, so the row's first cell lands in column 1 each time.
    auto later = PlaceRow(group, {NewCell()});
    EXPECT_EQ(later, (std::vector<std::pair<int32_t, int32_t>>{{100, 1}}));
  }
  // The table learns of a new group through this call, since adding rows to a group box does not
  // involve it. The open span ends here, and column 0 is free again.
  table_->BeginRowGroup();
  auto next_group = PlaceRow(NewGroup(), {NewCell()});
  EXPECT_EQ(next_group, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(TableBoxesTest, WrapModePlacesTwoCellsALineInANarrowTable) {
  MakeTable({100, 100, 100, 100, 100}, 250, true);
  // The positions below make sense only if the columns were really fitted, so stop otherwise.
  ASSERT_TRUE(table_->IsFitted());
  TableRowGroupBox* group = NewGroup();
  std::vector<TableCellBox*> cells;
  for (int i = 0; i < 5; ++i) cells.push_back(NewCell());
  TableRowBox* row = NewRow(group);
  std::vector<int32_t> xs;
  for (TableCellBox* cell : cells) {
    int32_t x, width;
    ASSERT_TRUE(row->PlaceCell(&context_, table_.get(), cell, 1, 1, 0, &x, &width));
    xs.push_back(x);
  }
  // Two cells share a line of 250, so each gets 125 and the second starts there. The fifth cell
  // begins a third line alone.
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 125, 0, 125, 0}));
  EXPECT_TRUE(row->IsWrappedRow());
  EXPECT_TRUE(row->IsWrapped(table_.get()));
}

TEST_F(TableBoxesTest, AWrappedRowStacksItsLinesOfCells) {
  MakeTable({100, 100, 100, 100, 100}, 250, true);
  TableRowBox* row = NewRow(NewGroup());
  const int32_t heights[] = {10, 20, 30, 5, 7};
  std::vector<TableCellBox*> cells;
  for (int32_t height : heights) {
    // Built directly and not through NewCell, because the line heights come from the content.
    cells_.push_back(MakeOwn<TableCellBox>(Cell(), MakeOwn<SizedContent>(height, height)));
    cells.push_back(cells_.back().get());
    int32_t x, width;
    ASSERT_TRUE(row->PlaceCell(&context_, table_.get(), cells.back(), 1, 1, 0, &x, &width));
  }
  EXPECT_EQ(row->GetWrapOffset(cells[0]), 0);
  EXPECT_EQ(row->GetWrapOffset(cells[1]), 0);
  // The lines hold 10 and 20, 30 and 5, then 7. The first is 20 high, so the second starts at 20
  // and the third at 20 + 30 = 50.
  EXPECT_EQ(row->GetWrapOffset(cells[2]), 20);
  EXPECT_EQ(row->GetWrapOffset(cells[4]), 50);
  // This cell is only 5 high but answers its line's height, set by the 30 beside it.
  EXPECT_EQ(row->GetWrappedLineHeight(cells[3]), 30);
  EXPECT_EQ(row->GetWrappedLineHeight(cells[4]), 7);
  row->ReleaseLayoutRecord();
}

TEST_F(TableBoxesTest, ARowsBaselineIsItsBaselineCellsOrElseItsLowestContent) {
  TableRowBox* row = NewRow(NewGroup(), 50);
  // Links the cell straight into the row's list, so no table or column grid is needed to ask for a
  // baseline.
  auto add = [&](int32_t height, int32_t baseline, int32_t alignment) {
    cells_.push_back(MakeOwn<TableCellBox>(Cell(), MakeOwn<SizedContent>(height, baseline)));
    cells_.back()->SetAlignment(alignment);
    cells_.back()->ListItem::AppendTo(row->Cells());
  };
  add(20, 16, TableCellBox::ALIGN_MIDDLE);
  // Middle: (50 - 20) / 2 + 20.
  EXPECT_EQ(row->GetBaseline(), 35);
  add(30, 12, TableCellBox::ALIGN_BASELINE);
  add(10, 8, TableCellBox::ALIGN_BASELINE);
  // Once baseline-aligned cells exist, the middle cell's 35 no longer counts, and the larger of 12
  // and 8 is taken.
  EXPECT_EQ(row->GetBaseline(), 12);
  // The cells belong to the fixture, which destroys them before the row, so they must leave the
  // row's list first.
  row->Cells()->UnlinkAll();
}

TEST_F(TableBoxesTest, CellsAlignInTheirRows) {
  struct Case {
    const char* name;
    int32_t alignment, available, content_height, row_baseline, content_baseline;
    int32_t expected;
  } cases[] = {
      {"middle", TableCellBox::ALIGN_MIDDLE, 50, 20, 0, 0, 15},
      {"bottom", TableCellBox::ALIGN_BOTTOM, 50, 20, 0, 0, 30},
      {"top", TableCellBox::ALIGN_TOP, 50, 20, 30, 5, 0},
      {"baseline", TableCellBox::ALIGN_BASELINE, 50, 20, 16, 10, 6},
      {"baseline kept inside the row", TableCellBox::ALIGN_BASELINE, 50, 20, 60, 10, 30},
      {"content taller than the row", TableCellBox::ALIGN_BOTTOM, 20, 50, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Middle gives (50 - 20) / 2 = 15 and bottom 50 - 20 = 30. Baseline gives 16 - 10 = 6, but 60
    // - 10 = 50 would push the content out of the row, so it stops at 30. Content of 50 in a row
    // of 20 would give -30 and is held at 0.
    EXPECT_EQ(TableCellBox::AlignOffset(c.alignment, c.available, c.content_height, c.row_baseline,
                                        c.content_baseline),
              c.expected);
  }
  EXPECT_EQ(TableCellBox::AlignmentFor(CSS_KW_MIDDLE), TableCellBox::ALIGN_MIDDLE);
  // A keyword that names no cell alignment falls back to the baseline.
  EXPECT_EQ(TableCellBox::AlignmentFor(CSS_KW_AUTO), TableCellBox::ALIGN_BASELINE);
}

TEST_F(TableBoxesTest, CollapsedHalvesOfAnOddBorderAddUpAcrossTheEdge) {
  Own<CollapsingTableCellBox> cell = MakeOwn<CollapsingTableCellBox>(Cell(), nullptr);
  cell->SetPlacement(0, 40);
  BorderSet* borders = cell->MutableBorders();
  borders->top = borders->right = borders->bottom = borders->left = {3, 150, 0};
  int32_t top, left, right, bottom;
  cell->GetBorderHalves(&top, &left, &right, &bottom);
  // The odd pixel goes to the top and left halves: a width of 3 splits into 2 there and 1 at the
  // bottom and right.
  EXPECT_EQ(top, 2);
  EXPECT_EQ(bottom, 1);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 1);
  // The neighbour below keeps the top half, this cell the bottom one.
  EXPECT_EQ(bottom + top, 3);
  int32_t x, y, width, height;
  cell->GetPaintRect(&x, &y, &width, &height);
  // The rectangle starts one pixel before the cell's place, which is the 3 of the line less the
  // cell's own half of 2.
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(width, 2 + 40 + 1);
}

TEST_F(TableBoxesTest, RulesFallOnTheCellsAsTheFrameAndRulesCodesSay) {
  struct Case {
    const char* name;
    uint32_t frame, rules;
    CellRulePosition position;
    bool top, left, right;
  } cases[] = {
      {"box frame, first cell", 8, 5, {true, true, false, false}, true, true, false},
      {"all rules inside", 1, 5, {false, false, false, false}, true, true, false},
      {"row rules only", 1, 3, {false, false, false, false}, true, false, false},
      {"column rules only", 1, 4, {false, false, false, false}, false, true, false},
      {"group rules at a group's edges", 1, 2, {false, false, true, true}, false, true, true},
      {"group rules, first row of a group", 1, 2, {true, false, false, false}, true, false, false},
      {"no rules, void frame", 1, 1, {true, true, false, false}, false, false, false},
  };
  BorderSet style;
  // All sides start with no border, so a side that equals the rule can only have got it from
  // ApplyRules.
  style.top = style.left = style.right = style.bottom = {0, CSS_KW_NONE, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cell for each case, so no rule is carried over from the one before.
    Own<RuledTableCellBox> cell = MakeOwn<RuledTableCellBox>(Cell(), nullptr);
    cell->ApplyRules(style, c.frame, c.rules, c.position);
    const BorderEdge rule{1, CSS_KW_INSET, RuledTableCellBox::RULE_COLOR};
    EXPECT_EQ(cell->GetBorders().top == rule, c.top);
    EXPECT_EQ(cell->GetBorders().left == rule, c.left);
    EXPECT_EQ(cell->GetBorders().right == rule, c.right);
    // The bottom side keeps the style's border in all these cases; the line between two rows is
    // drawn as the lower cell's top.
    EXPECT_EQ(cell->GetBorders().bottom, style.bottom);
  }
}

TEST_F(TableBoxesTest, CollapsedBordersTakeTheWinnerOfEveryBorderThatMeetsASide) {
  Own<CollapsingTableCellBox> cell = MakeOwn<CollapsingTableCellBox>(Cell(), nullptr);
  BorderSet own;
  own.top = own.left = own.right = own.bottom = {2, CSS_KW_SOLID, 0x111111};
  const BorderEdge wide_neighbour{5, CSS_KW_DASHED, 0x222222};
  const BorderEdge hidden_row{1, CSS_KW_HIDDEN, 0};
  const BorderEdge double_column{2, CSS_KW_DOUBLE, 0x333333};
  CollapsedBorderSources sources;
  // Each side uses a different slot, so a resolver that read just the first slot would fail here.
  sources.left[0] = &wide_neighbour;
  sources.top[2] = &hidden_row;
  sources.right[1] = &double_column;
  cell->ResolveCollapsedBorders(own, sources);
  // Width decides first: 5 beats the cell's own 2.
  EXPECT_EQ(cell->GetBorders().left, wide_neighbour);
  // Hidden wins although it is narrower, 1 against 2, and leaves a side of no width.
  EXPECT_EQ(cell->GetBorders().top.width, 0);
  // Both are 2 wide, so the style decides, and double beats solid.
  EXPECT_EQ(cell->GetBorders().right, double_column);
  // No source was given for this side, so the cell's own border stands.
  EXPECT_EQ(cell->GetBorders().bottom, own.bottom);
  int32_t top, left, right, bottom;
  cell->GetBorderHalves(&top, &left, &right, &bottom);
  EXPECT_EQ(top, 0);
  // The winning 5 splits with the larger half on the left, 3; the right side's 2 gives 1.
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 1);
}

TEST_F(TableBoxesTest, CaptionsStandBeforeAndAfterTheRowsWhateverTheSourceOrder) {
  table_ = MakeOwn<TableContent>();
  Own<TableCaptionBox> bottom = MakeOwn<TableCaptionBox>(Element(HTML_ELEMENT_CAPTION), nullptr);
  Own<TableCaptionBox> top = MakeOwn<TableCaptionBox>(Element(HTML_ELEMENT_CAPTION), nullptr);
  Own<TableCaptionBox> second_top =
      MakeOwn<TableCaptionBox>(Element(HTML_ELEMENT_CAPTION), nullptr);
  TableRowGroupBox* first_group = NewGroup();
  TableRowGroupBox* second_group = NewGroup();
  // The source order: bottom caption, group, top caption, group, top.
  table_->BeginCaption(bottom.get(), false);
  table_->BeginRowGroup(first_group);
  table_->BeginCaption(top.get(), true);
  table_->BeginRowGroup(second_group);
  table_->BeginCaption(second_top.get(), true);
  std::vector<ListItem*> order;
  for (ListItem* item = table_->GetItems()->First(); item; item = item->Next())
    order.push_back(item);
  // Top captions go ahead of the first group but keep their source order among themselves. The
  // bottom caption moves behind the last group although it was begun first.
  const std::vector<ListItem*> expected = {top.get(), second_top.get(), first_group, second_group,
                                           bottom.get()};
  EXPECT_EQ(order, expected);
  // The captions are locals and die at the end of this body, before TearDown, so the table whose
  // list links them has to go first.
  table_.reset();
}

TEST_F(TableBoxesTest, CaptionSideIsBit31OfTheWidthWord) {
  Own<TableCaptionBox> caption = MakeOwn<TableCaptionBox>(Element(HTML_ELEMENT_CAPTION), nullptr);
  caption->SetPlacement(300, 12, CSS_KW_TOP);
  EXPECT_NE(caption->GetWidthWord() & TableCaptionBox::CAPTION_TOP, 0u);
  // The side flag shares a word with the width, so the width must come back without it.
  EXPECT_EQ(caption->GetWidth(), 300);
  EXPECT_EQ(caption->GetMarginLeft(), 12);
  // Placing the same box again must clear the flag set before, and leave the margin alone.
  caption->SetPlacement(300, 12, CSS_KW_BOTTOM);
  EXPECT_FALSE(caption->IsTopCaption());
  EXPECT_EQ(caption->GetMarginLeft(), 12);
}

TEST_F(TableBoxesTest, RowsGrowForSpanningCellsAndMoveTheRowsBelow) {
  TableRowGroupBox* group = NewGroup();
  EXPECT_EQ(group->GetHeight(), 0);
  TableRowBox* first = NewRow(group, 20);
  TableRowBox* second = NewRow(group, 20);
  ASSERT_EQ(second->GetTop(), 20);
  // Stop if the row has no record to extend with; it is released at the end of the test.
  ASSERT_NE(first->GetRowRecord(), nullptr);
  first->ExtendForSpans(group, 50, 30, true);
  EXPECT_EQ(first->GetHeight(), 50);
  EXPECT_NE(first->GetRowFlags() & TableRowBox::ROW_SPANNED_INTO, 0u);
  EXPECT_EQ(second->GetTop(), 50);
  // The first row's new 50 and the second row's unchanged 20.
  EXPECT_EQ(group->GetHeight(), 70);
  // Counts two rows from this one, itself included: 50 + 20.
  EXPECT_EQ(first->DistanceToRow(2), 70);
  // Past the group's last row the distance stops there.
  EXPECT_EQ(first->DistanceToRow(9), 70);

  // A row of fixed height does not grow.
  second->SetRowFlags(second->GetRowFlags() | TableRowBox::ROW_FIXED_HEIGHT);
  // Asks for 80, but the flag holds the row at 20. The flag was added with an OR, so the row's
  // other flags are kept.
  second->ExtendForSpans(group, 80, -1, true);
  EXPECT_EQ(second->GetHeight(), 20);
  first->ReleaseLayoutRecord();
}

TEST_F(TableBoxesTest, FindCellAnswersTheCellWhoseSpanCoversTheColumn) {
  MakeTable({50, 50, 50, 50}, 400, false);
  TableRowGroupBox* group = NewGroup();
  TableRowBox* row = NewRow(group);
  TableCellBox* wide = NewCell(2);
  TableCellBox* narrow = NewCell();
  int32_t x, width;
  ASSERT_TRUE(row->PlaceCell(&context_, table_.get(), wide, 2, 1, 0, &x, &width));
  // The wide cell took columns 0 and 1, so this one lands in column 2 and column 3 stays empty.
  ASSERT_TRUE(row->PlaceCell(&context_, table_.get(), narrow, 1, 1, 0, &x, &width));
  EXPECT_EQ(row->FindCell(0), wide);
  // Column 1 is inside the wide cell's span, so it answers that cell although the cell starts in
  // column 0.
  EXPECT_EQ(row->FindCell(1), wide);
  EXPECT_EQ(row->FindCell(2), narrow);
  // No cell covers the last column, and the answer is null, not the nearest cell.
  EXPECT_EQ(row->FindCell(3), nullptr);
  row->ReleaseLayoutRecord();
}

}  // namespace
