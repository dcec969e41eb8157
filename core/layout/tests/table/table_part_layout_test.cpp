// Table parts laid out by a pass over a real table grid: a group lays out
// its rows, rows place their cells column by column and grow to the
// tallest, cells align in their rows, and an unchanged cell skips its
// content.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/box_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/table/table_part_offset.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/paint/paint_doubles.h"
#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {
namespace {

// A cell content of a set height and baseline that counts its layouts.
class CellContent : public BoxContent {
 public:
  int32_t GetHeight() const noexcept override { return height; }
  int32_t GetBaseline() noexcept override { return baseline; }
  int32_t GetContentClass() const noexcept override { return content_class; }
  int32_t LayoutChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    ++layouts;
    return CONTENT_DONE;
  }

  int32_t height = 0;
  int32_t baseline = 0;
  int32_t content_class = 2;
  int layouts = 0;
};

struct Node {
  std::unique_ptr<CascadeNode> node = std::make_unique<CascadeNode>();
  std::unique_ptr<ComputedStyle> style = std::make_unique<ComputedStyle>();
};

class TablePartLayoutTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    table_element_ = Element(HTML_ELEMENT_TABLE);
    Own<TableContent> content = NewTableContent();
    ASSERT_NE(content, nullptr);
    table_ = content.get();
    table_box_ = new (std::nothrow) BlockBox(table_element_, std::move(content));
    table_element_->SetLayoutBox(table_box_);
    group_element_ = Element(HTML_ELEMENT_TBODY, table_element_);
    group_ = new (std::nothrow) TableRowGroupBox(group_element_);
    group_element_->SetLayoutBox(group_);
    Style(group_element_);
    group_node_ = chain_.nodes[group_element_];
  }
  virtual Own<TableContent> NewTableContent() { return MakeOwn<TableContent>(); }
  void TearDown() override {
    for (TableCaptionBox* caption : captions_) delete caption;
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) delete *it;
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) delete *it;
    delete group_;
    delete table_box_;
    captions_.clear();
    cells_.clear();
    rows_.clear();
    contents_.clear();
    group_ = nullptr;
    table_box_ = nullptr;
    nodes_.clear();
    chain_.nodes.clear();
    cascade_.styles.clear();
    LayoutFixture::TearDown();
  }
  ComputedStyle* Style(MarkupNode* element) {
    nodes_.emplace_back();
    Node& made = nodes_.back();
    ResetStyle(made.style.get());
    cascade_.styles[made.node.get()] = made.style.get();
    chain_.nodes[element] = made.node.get();
    return made.style.get();
  }
  ComputedStyle* StyleOf(MarkupNode* element) { return cascade_.styles[chain_.nodes[element]]; }
  template <class Box = TableRowBox>
  TableRowBox* Row() {
    MarkupNode* element = Element(HTML_ELEMENT_TR, group_element_);
    rows_.push_back(new (std::nothrow) Box(element));
    element->SetLayoutBox(rows_.back());
    Style(element);
    return rows_.back();
  }
  template <class Box = TableCellBox>
  Box* Cell(TableRowBox* row, int32_t height, int32_t baseline, int32_t rowspan = -1) {
    MarkupNode* element = Element(HTML_ELEMENT_TD, row->GetElement());
    if (rowspan >= 0) {
      EXPECT_GE(element->SetAttribute(HTML_ATTRIBUTE_ROWSPAN, ATTR_NUMBER,
                                      static_cast<uintptr_t>(rowspan), false, XML_NS_INDEX_HTML,
                                      false, false, false, true, false),
                0);
    }
    auto content = MakeOwn<CellContent>();
    content->height = height;
    content->baseline = baseline;
    contents_.push_back(content.get());
    Box* cell = new (std::nothrow) Box(element, std::move(content));
    cells_.push_back(cell);
    element->SetLayoutBox(cell);
    Style(element);
    return cell;
  }
  CellContent* ContentOf(TableCellBox* cell) {
    return static_cast<CellContent*>(cell->GetContent());
  }
  // Columns of the widths, separated by the spacing, as the table's own
  // sizing leaves them before its rows.
  void Columns(const std::vector<int32_t>& widths, int16_t spacing, int32_t fit_into = 0) {
    TableWidthStyle style;
    style.content_box = false;
    style.horizontal_spacing = spacing;
    style.vertical_spacing = spacing;
    TableWidthSettings settings;
    // A narrow rendering fits the columns into lines of the width.
    settings.tfc = settings.narrow_mode = fit_into > 0;
    ASSERT_EQ(table_->BeginWidthPass(style, settings), CONTENT_DONE);
    int32_t total = spacing;
    for (size_t i = 0; i < widths.size(); ++i) {
      ASSERT_TRUE(
          table_->AddCellWidths(static_cast<int32_t>(i), 1, 0, widths[i], widths[i], widths[i]));
      total += widths[i] + spacing;
    }
    table_->SettleColumns();
    (void)table_->ComputeWidths();
    table_->SetUsedWidth(fit_into > 0 ? fit_into : total);
    (void)table_->FitColumns();
  }
  // One pass over the group while the table is laid out.
  int32_t Pass() {
    if (!table_->GetLayoutInfo()) {
      TableWidthStyle style;
      style.content_box = false;
      style.horizontal_spacing = spacing_;
      style.vertical_spacing = spacing_;
      if (table_->BeginWidthPass(style, TableWidthSettings{}) != CONTENT_DONE) return LAYOUT_ABORT;
    }
    return group_->Layout(group_node_, &context_, nullptr, 0);
  }

  CascadeDouble cascade_;
  NodeChain chain_{&cascade_};
  LayoutContext context_{nullptr};
  MarkupNode* table_element_ = nullptr;
  MarkupNode* group_element_ = nullptr;
  BlockBox* table_box_ = nullptr;
  TableContent* table_ = nullptr;
  TableRowGroupBox* group_ = nullptr;
  CascadeNode* group_node_ = nullptr;
  int16_t spacing_ = 0;
  std::vector<Node> nodes_;
  std::vector<TableRowBox*> rows_;
  std::vector<TableCellBox*> cells_;
  std::vector<CellContent*> contents_;
  std::vector<TableCaptionBox*> captions_;
};

TEST_F(TablePartLayoutTest, RowsPlaceTheirCellsAndGrowToTheTallest) {
  spacing_ = 2;
  Columns({50, 80}, 2);
  TableRowBox* first = Row();
  TableCellBox* a = Cell(first, 20, 15);
  TableCellBox* b = Cell(first, 34, 10);
  TableRowBox* second = Row();
  TableCellBox* c = Cell(second, 12, 9);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);

  // Cells stand after the spacing, column by column, at their columns'
  // widths.
  EXPECT_EQ(a->GetX(), 2);
  EXPECT_EQ(a->GetWidth(), 50);
  EXPECT_EQ(b->GetX(), 54);
  EXPECT_EQ(b->GetWidth(), 80);
  EXPECT_EQ(b->GetFirstColumn(), 1);
  EXPECT_EQ(c->GetX(), 2);
  // Baseline-aligned cells share the row's baseline (the larger one), and
  // the row holds the tallest part above it and the tallest below; the
  // second row starts after it and the spacing.
  EXPECT_EQ(first->GetHeight(), 15 + 24);
  EXPECT_EQ(second->GetTop(), 39 + 2);
  EXPECT_EQ(second->GetHeight(), 12);
  EXPECT_EQ(group_->GetHeight(), 41 + 12);
  EXPECT_EQ(first->GetStoredBaseline(), 15);
  EXPECT_EQ(a->GetAlignOffset(), 0);
  EXPECT_EQ(b->GetAlignOffset(), 5);
  // Nothing keeps a record after the pass.
  EXPECT_EQ(group_->GetLayoutRecord(), nullptr);
  EXPECT_EQ(first->GetLayoutRecord(), nullptr);
  EXPECT_EQ(a->GetLayoutRecord(), nullptr);
}

TEST_F(TablePartLayoutTest, CellsAlignInTheirRowsAsTheirStyleSays) {
  Columns({40, 40, 40, 40}, 0);
  TableRowBox* row = Row();
  StyleOf(row->GetElement())->height = 50;
  struct Case {
    int16_t vertical_align;
    int32_t offset;
  } cases[] = {
      {CSS_KW_TOP, 0},
      {CSS_KW_MIDDLE, 15},
      {CSS_KW_BOTTOM, 30},
      {CSS_KW_BASELINE, 0},
  };
  std::vector<TableCellBox*> cells;
  for (const Case& c : cases) {
    TableCellBox* cell = Cell(row, 20, 16);
    StyleOf(cell->GetElement())->verticalAlign = c.vertical_align;
    cells.push_back(cell);
  }
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  // The style height is the least the row has.
  EXPECT_EQ(row->GetHeight(), 50);
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i]->GetAlignOffset(), cases[i].offset);
  }

  // A taller cell still grows a row with a style height.
  ContentOf(cells[0])->height = 70;
  cells[0]->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(row->GetHeight(), 70);
  EXPECT_EQ(cells[1]->GetAlignOffset(), 25);
}

TEST_F(TablePartLayoutTest, AnUnchangedCellSkipsItsContentButStillSizesItsRow) {
  Columns({40, 40}, 0);
  TableRowBox* row = Row();
  TableCellBox* a = Cell(row, 20, 10);
  TableCellBox* b = Cell(row, 30, 10);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(ContentOf(a)->layouts, 1);
  EXPECT_EQ(ContentOf(b)->layouts, 1);
  EXPECT_EQ(row->GetHeight(), 30);
  EXPECT_EQ(b->GetX(), 40);

  // Dirty, it lays out again.
  b->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(ContentOf(b)->layouts, 2);
  EXPECT_EQ(ContentOf(a)->layouts, 1);
}

TEST_F(TablePartLayoutTest, ASpanningCellCountsItsRowsAndAlignsOverThem) {
  Columns({40, 40}, 0);
  TableRowBox* first = Row();
  TableCellBox* spanning = Cell(first, 10, 8, 2);
  StyleOf(spanning->GetElement())->verticalAlign = CSS_KW_BOTTOM;
  Cell(first, 20, 10);
  TableRowBox* second = Row();
  TableCellBox* beside = Cell(second, 25, 10);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  // The second row's cell stands in the column the span leaves free.
  EXPECT_EQ(beside->GetFirstColumn(), 1);
  EXPECT_EQ(beside->GetX(), 40);
  EXPECT_EQ(first->GetRowFlags() & TableRowBox::ROW_SPAN_MASK, 2u);
  // Aligned at the bottom of both rows.
  EXPECT_EQ(spanning->GetAlignOffset(), 20 + 25 - 10);
}

TEST_F(TablePartLayoutTest, RunningOutOfMemoryAnywhereAbortsThePassAndLeavesNoRecord) {
  Columns({40, 40}, 0);
  TableRowBox* first = Row();
  Cell(first, 20, 10);
  Cell(first, 30, 10);
  TableRowBox* second = Row();
  Cell(second, 12, 9);
  const uint64_t failures = SweepAllocationFailures([&] {
    for (TableCellBox* cell : cells_)
      cell->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    const int32_t status = Pass();
    EXPECT_TRUE(status == LAYOUT_CONTINUE || status == LAYOUT_ABORT) << status;
    EXPECT_EQ(group_->GetLayoutRecord(), nullptr);
    for (TableRowBox* row : rows_) EXPECT_EQ(row->GetLayoutRecord(), nullptr);
    for (TableCellBox* cell : cells_) EXPECT_EQ(cell->GetLayoutRecord(), nullptr);
  });
  EXPECT_GT(failures, 0u);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(first->GetHeight(), 30);
  EXPECT_EQ(second->GetTop(), 30);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

class TableColumnLayoutTest : public TablePartLayoutTest {
 protected:
  TableColumnBox* Column(int32_t type, MarkupNode* parent, int32_t span = -1) {
    MarkupNode* element = Element(type, parent);
    if (span >= 0) {
      EXPECT_GE(
          element->SetAttribute(HTML_ATTRIBUTE_SPAN, ATTR_NUMBER, static_cast<uintptr_t>(span),
                                false, XML_NS_INDEX_HTML, false, false, false, true, false),
          0);
    }
    columns_.push_back(MakeOwn<TableColumnBox>(element));
    EXPECT_NE(columns_.back(), nullptr);
    element->SetLayoutBox(columns_.back().get());
    Style(element)->display =
        type == HTML_ELEMENT_COLGROUP ? CSS_KW_TABLE_COLUMN_GROUP : CSS_KW_TABLE_COLUMN;
    return columns_.back().get();
  }
  int32_t Lay(TableColumnBox* column) {
    return column->Layout(chain_.nodes[column->GetElement()], &context_, nullptr, 0);
  }
  void TearDown() override {
    while (!columns_.empty()) columns_.pop_back();
    TablePartLayoutTest::TearDown();
  }
  std::vector<Own<TableColumnBox>> columns_;
};

TEST_F(TableColumnLayoutTest, ColumnsTakeTheirSpansOfTheGridUnlessTheirColChildrenDo) {
  ASSERT_EQ(table_->BeginWidthPass(TableWidthStyle{}, TableWidthSettings{}), CONTENT_DONE);
  TableColumnBox* spanning = Column(HTML_ELEMENT_COLGROUP, table_element_, 2);
  TableColumnBox* with_children = Column(HTML_ELEMENT_COLGROUP, table_element_, 5);
  TableColumnBox* first = Column(HTML_ELEMENT_COL, with_children->GetElement());
  TableColumnBox* second = Column(HTML_ELEMENT_COL, with_children->GetElement(), 0);
  StyleOf(second->GetElement())->width = 70;
  ASSERT_EQ(Lay(spanning), LAYOUT_CONTINUE);
  ASSERT_EQ(Lay(with_children), LAYOUT_CONTINUE);

  // The group of two, then one column for each col (a span of 0 counts
  // as 1); the group with children adds none of its own.
  ASSERT_EQ(table_->GetColumnCount(), 4);
  const LayoutNode* owners[] = {spanning, spanning, first, second};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table_->GetColumn(i)->element_box, owners[i]);
  }
  EXPECT_EQ(table_->GetColumn(3)->element_width, 70);
  EXPECT_TRUE(spanning->IsColumnGroup());
  EXPECT_FALSE(first->IsColumnGroup());
  EXPECT_EQ(second->GetColumnWidth(), 70);
  EXPECT_EQ(first->GetColumnWidth(), TableColumnBox::WIDTH_AUTO);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

void SetBorder(ComputedStyle* style, int side, int16_t width, int16_t kind, int32_t color) {
  int16_t* widths[] = {&style->borderTopWidth, &style->borderRightWidth, &style->borderBottomWidth,
                       &style->borderLeftWidth};
  int16_t* kinds[] = {&style->borderTopStyle, &style->borderRightStyle, &style->borderBottomStyle,
                      &style->borderLeftStyle};
  int32_t* colors[] = {&style->borderTopColor, &style->borderRightColor, &style->borderBottomColor,
                       &style->borderLeftColor};
  *widths[side] = width;
  *kinds[side] = kind;
  *colors[side] = color;
}
enum { TOP, RIGHT, BOTTOM, LEFT };

TEST_F(TablePartLayoutTest, CellsOfARuledTableTakeTheRulesWhereTheyStand) {
  Columns({40, 40}, 0);
  table_->SetFrameAndRules(1, 5);
  TableRowBox* first = Row();
  RuledTableCellBox* cells[4];
  cells[0] = Cell<RuledTableCellBox>(first, 10, 8);
  cells[1] = Cell<RuledTableCellBox>(first, 10, 8);
  TableRowBox* second = Row();
  cells[2] = Cell<RuledTableCellBox>(second, 10, 8);
  cells[3] = Cell<RuledTableCellBox>(second, 10, 8);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  const BorderEdge rule{RuledTableCellBox::RULE_WIDTH, CSS_KW_INSET, RuledTableCellBox::RULE_COLOR};
  // Rules between all cells, no frame: a rule above every later row and
  // left of every later column.
  const bool top[] = {false, false, true, true};
  const bool left[] = {false, true, false, true};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i]->GetBorders().top == rule, top[i]);
    EXPECT_EQ(cells[i]->GetBorders().left == rule, left[i]);
    EXPECT_FALSE(cells[i]->GetBorders().right == rule);
  }
}

class CollapsedPartLayoutTest : public TablePartLayoutTest {
 protected:
  Own<TableContent> NewTableContent() override { return MakeOwn<CollapsedTableContent>(); }
};

TEST_F(CollapsedPartLayoutTest, CellsResolveEachSideAgainstTheBordersThatMeetIt) {
  Columns({40, 40}, 0);
  BorderSet table_edges;
  table_edges.top = {2, CSS_KW_SOLID, 0x111111};
  table_edges.left = {4, CSS_KW_SOLID, 0x222222};
  table_edges.right = {1, CSS_KW_SOLID, 0x333333};
  table_edges.bottom = {0, CSS_KW_NONE, 0};
  static_cast<CollapsedTableContent*>(table_)->InitCollapsedBorders(table_edges);
  TableRowBox* first = Row<CollapsingTableRowBox>();
  auto* a = Cell<CollapsingTableCellBox>(first, 10, 8);
  auto* b = Cell<CollapsingTableCellBox>(first, 10, 8);
  TableRowBox* second = Row<CollapsingTableRowBox>();
  auto* c = Cell<CollapsingTableCellBox>(second, 10, 8);
  SetBorder(StyleOf(a->GetElement()), RIGHT, 1, CSS_KW_SOLID, 0xAA);
  SetBorder(StyleOf(a->GetElement()), LEFT, 2, CSS_KW_SOLID, 0xAB);
  SetBorder(StyleOf(a->GetElement()), BOTTOM, 5, CSS_KW_DOUBLE, 0xAC);
  SetBorder(StyleOf(b->GetElement()), LEFT, 3, CSS_KW_DASHED, 0xBB);
  SetBorder(StyleOf(c->GetElement()), TOP, 1, CSS_KW_HIDDEN, 0xCC);
  SetBorder(StyleOf(second->GetElement()), LEFT, 6, CSS_KW_DOTTED, 0xDD);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);

  struct Row {
    const char* name;
    const BorderEdge& resolved;
    int16_t width;
    int32_t color;
  } rows[] = {
      {"the table's wider left edge", a->GetBorders().left, 4, 0x222222},
      {"the table's top edge", a->GetBorders().top, 2, 0x111111},
      {"the wider left side of the cell after it", b->GetBorders().left, 3, 0xBB},
      {"hidden wins over the cell above", c->GetBorders().top, 0, 0xCC},
      {"the row's wider left edge", c->GetBorders().left, 6, 0xDD},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.resolved.width, row.width);
    EXPECT_EQ(row.resolved.color, row.color);
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(CollapsedPartLayoutTest, ACellsPieceOfTheGridReachesOverTheCornersItCovers) {
  Columns({40}, 0);
  TableRowBox* first = Row<CollapsingTableRowBox>();
  auto* c = Cell<CollapsingTableCellBox>(first, 10, 8);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  // Top, right, bottom, left.
  *c->MutableBorders() = BorderSet{{1, CSS_KW_SOLID, 0xC1},
                                   {2, CSS_KW_SOLID, 0xC2},
                                   {4, CSS_KW_SOLID, 0xC3},
                                   {6, CSS_KW_OUTSET, 0xC4}};
  using Piece = CollapsingTableCellBox::GridPiece;
  // Corners top-left, top-right, bottom-left, bottom-right, each with the
  // widest vertical and horizontal lines crossing it.
  auto piece = [c](int32_t tl, int32_t tr, int32_t bl, int32_t br, bool top, bool right,
                   bool bottom) {
    Piece p;
    p.lines = c->GetBorders();
    p.width = 40;
    p.height = 8;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    p.corners[0] = {tl, 6, 1};
    p.corners[1] = {tr, 2, 1};
    p.corners[2] = {bl, 6, 4};
    p.corners[3] = {br, 2, 4};
    return p;
  };
  const PixelRect everything{-1000, -1000, 3000, 3000};
  struct Case {
    const char* name;
    Piece piece;
    PixelRect paint;
    std::vector<std::string> calls;
    int32_t result;
  } cases[] = {
      // Every corner is the cell's: each side covers the crossing lines;
      // outset draws as ridge.
      {"its own corners",
       piece(4, 3, 2, 1, true, true, true),
       everything,
       {"side h -3,0 len 44 w 1 style 151 #0000c1 leading corners 0 0",
        "side v -3,0 len 10 w 6 style 154 #0000c4 leading corners 0 0",
        "side v 39,0 len 10 w 2 style 151 #0000c2 leading corners 0 0",
        "side h -3,6 len 44 w 4 style 151 #0000c3 leading corners 0 0"},
       2},
      // Each corner belongs to a cell across from it: every side stops
      // short of the lines crossing there.
      {"its neighbours' corners",
       piece(1, 2, 3, 4, true, true, true),
       everything,
       {"side h 3,0 len 36 w 1 style 151 #0000c1 leading corners 0 0",
        "side v -3,1 len 5 w 6 style 154 #0000c4 leading corners 0 0",
        "side v 39,1 len 5 w 2 style 151 #0000c2 leading corners 0 0",
        "side h 3,6 len 36 w 4 style 151 #0000c3 leading corners 0 0"},
       2},
      // The corner is the cell's, but its left line is wider than its top:
      // the left goes over the corner and the top stops short of it.
      {"the wider of its two lines",
       [&] {
         Piece p = piece(4, 3, 2, 1, true, false, false);
         p.corners[0].owner_vertical = 6;
         p.corners[0].owner_horizontal = 1;
         return p;
       }(),
       everything,
       {"side h 3,0 len 38 w 1 style 151 #0000c1 leading corners 0 0",
        "side v -3,0 len 10 w 6 style 154 #0000c4 leading corners 0 0"},
       2},
      // Below the row it starts in, a spanning cell draws its left side
      // alone; the cell left of it above covers the top corner.
      {"a row it spans into",
       piece(1, 0, 0, 0, false, false, false),
       everything,
       {"side v -3,1 len 5 w 6 style 154 #0000c4 leading corners 0 0"},
       2},
      {"only what meets the paint rectangle",
       piece(4, 3, 2, 1, true, true, true),
       {-1, 2, 3, 3},
       {"side v -3,0 len 10 w 6 style 154 #0000c4 leading corners 0 0"},
       2},
      {"nothing to paint answers the bottom width",
       piece(4, 3, 2, 1, true, true, true),
       {500, 500, 5, 5},
       {},
       4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RecordingPaintView view;
    EXPECT_EQ(CollapsingTableCellBox::PaintCollapsedBorders(&view, k.piece, k.paint), k.result);
    EXPECT_EQ(view.calls, k.calls);
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(TablePartLayoutTest, CaptionsSpanTheTableAndStandOnTheirSide) {
  Columns({96, 96}, 2);
  Row();
  struct Made {
    TableCaptionBox* box;
    CellContent* content;
    ComputedStyle* style;
  };
  auto caption = [&]() {
    MarkupNode* element = Element(HTML_ELEMENT_CAPTION, table_element_);
    auto content = MakeOwn<CellContent>();
    CellContent* held = content.get();
    auto* box = new (std::nothrow) TableCaptionBox(element, std::move(content));
    captions_.emplace_back(box);
    element->SetLayoutBox(box);
    return Made{box, held, Style(element)};
  };
  // Written after the rows, yet a top caption stands before them.
  Made below = caption();
  below.style->captionSide = CSS_KW_BOTTOM;
  below.style->width = -50;
  below.style->paddingLeft = below.style->paddingRight = 4;
  Made above = caption();
  above.style->marginLeft = 5;
  above.style->marginRight = 7;
  auto lay = [&](const Made& made) {
    return made.box->Layout(chain_.nodes[made.box->GetElement()], &context_, nullptr, 0);
  };
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  ASSERT_EQ(lay(below), LAYOUT_CONTINUE);
  ASSERT_EQ(lay(above), LAYOUT_CONTINUE);

  // The table is 2 + 96 + 2 + 96 + 2 wide.
  EXPECT_EQ(above.box->GetWidth(), 198 - 12);
  EXPECT_EQ(above.box->GetMarginLeft(), 5);
  EXPECT_TRUE(above.box->IsTopCaption());
  EXPECT_EQ(below.box->GetWidth(), 99 + 8);
  EXPECT_FALSE(below.box->IsTopCaption());
  std::vector<ListItem*> order;
  for (ListItem* item = table_->GetItems()->First(); item; item = item->Next()) {
    order.push_back(item);
  }
  EXPECT_EQ(order, (std::vector<ListItem*>{above.box, group_, below.box}));
  EXPECT_EQ(above.box->GetLayoutRecord(), nullptr);

  // Unchanged, its content is not laid out again.
  ASSERT_EQ(lay(above), LAYOUT_CONTINUE);
  EXPECT_EQ(above.content->layouts, 1);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(TablePartLayoutTest, ASpanningCellTallerThanItsRowsGrowsTheLastOfThem) {
  struct Case {
    const char* name;
    int32_t rowspan;
    int32_t content;
    int32_t second_height;
  } cases[] = {
      {"two rows of 20 and 25 for 60", 2, 60, 40},
      {"the rows already tall enough", 2, 30, 25},
      {"a span of 0 to the end of the group", 0, 70, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Columns({40, 40}, 0);
    TableRowBox* first = Row();
    Cell(first, c.content, 8, c.rowspan);
    Cell(first, 20, 10);
    TableRowBox* second = Row();
    Cell(second, 25, 10);
    ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
    EXPECT_EQ(first->GetHeight(), 20);
    EXPECT_EQ(second->GetHeight(), c.second_height);
    EXPECT_EQ(group_->GetHeight(), 20 + c.second_height);
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(TablePartLayoutTest, AWrappedRowStacksItsLinesOfCellsAndHoldsThemAll) {
  Columns({100, 100, 100, 100, 100}, 0, 250);
  ASSERT_TRUE(table_->IsFitted());
  TableRowBox* row = Row();
  const int32_t heights[] = {10, 20, 30, 5, 7};
  std::vector<TableCellBox*> cells;
  for (int32_t height : heights) {
    TableCellBox* cell = Cell(row, height, height);
    StyleOf(cell->GetElement())->verticalAlign = CSS_KW_TOP;
    cells.push_back(cell);
  }
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_TRUE(row->IsWrappedRow());
  // Lines of two, two and one cells, each as tall as its tallest.
  EXPECT_EQ(row->GetHeight(), 20 + 30 + 7);
  const int32_t offsets[] = {0, 0, 20, 20, 50};
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i]->GetAlignOffset(), offsets[i]);
    // Each cell's box stands on its own line of the row, its content too.
    int32_t x = 0, y = 0;
    ASSERT_TRUE(TablePartOffset(cells[i], false, &x, &y));
    EXPECT_EQ(y, offsets[i]);
    ASSERT_TRUE(TablePartOffset(cells[i], true, &x, &y));
    EXPECT_EQ(y, offsets[i]);
  }
  EXPECT_EQ(cells[2]->GetCellHeight(), 30);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// The table's own pass drives its parts through the child walk: the
// columns the cells reported in the first pass give them their widths in
// the second.
TEST_F(TablePartLayoutTest, ATablePassLaysOutItsCaptionGroupsRowsAndCells) {
  // Written after the rows, it still stands above them.
  MarkupNode* caption_element = Element(HTML_ELEMENT_CAPTION, table_element_);
  auto caption_content = MakeOwn<CellContent>();
  auto* caption = new (std::nothrow) TableCaptionBox(caption_element, std::move(caption_content));
  captions_.push_back(caption);
  caption_element->SetLayoutBox(caption);
  Style(caption_element);
  TableRowBox* first = Row();
  TableCellBox* a = Cell(first, 20, 10);
  TableCellBox* b = Cell(first, 14, 10);
  StyleOf(a->GetElement())->width = 60;
  StyleOf(b->GetElement())->width = 90;
  TableRowBox* second = Row();
  TableCellBox* c = Cell(second, 12, 10);
  Style(table_element_);
  CascadeNode* table_node = chain_.nodes[table_element_];
  // The table stands at the root: the window is what it is laid in.
  InstalledViewport viewport(300, 400);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (TableCellBox* cell : cells_)
      cell->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    (void)table_->Layout(table_node, &context_);
    ASSERT_EQ(table_->LayoutChildren(table_node, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
    table_->AfterChildrenLayout(&context_, table_element_);
    ASSERT_EQ(table_->FinishLayout(&context_), CONTENT_DONE);
  }
  ASSERT_EQ(table_->GetColumnCount(), 2);
  EXPECT_GE(table_->GetColumn(0)->used_width, 60);
  EXPECT_GE(table_->GetColumn(1)->used_width, 90);
  EXPECT_EQ(a->GetWidth(), table_->GetColumn(0)->used_width);
  EXPECT_EQ(b->GetWidth(), table_->GetColumn(1)->used_width);
  EXPECT_EQ(b->GetX(), a->GetX() + a->GetWidth());
  EXPECT_EQ(c->GetX(), a->GetX());
  EXPECT_EQ(caption->GetWidth(), table_->GetWidth());
  EXPECT_EQ(first->GetHeight(), 20);
  EXPECT_EQ(second->GetTop(), 20);
  EXPECT_EQ(group_->GetHeight(), 32);
  std::vector<ListItem*> order;
  for (ListItem* item = table_->GetItems()->First(); item; item = item->Next()) {
    order.push_back(item);
  }
  EXPECT_EQ(order, (std::vector<ListItem*>{caption, group_}));
  EXPECT_EQ(a->GetLayoutRecord(), nullptr);
  EXPECT_EQ(first->GetLayoutRecord(), nullptr);
  EXPECT_EQ(group_->GetLayoutRecord(), nullptr);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(CollapsedPartLayoutTest, RunningOutOfMemoryInATablePassAbortsItAndLeavesNoRecord) {
  MarkupNode* column_element = Element(HTML_ELEMENT_COL, table_element_);
  Own<TableColumnBox> column = MakeOwn<TableColumnBox>(column_element);
  ASSERT_NE(column, nullptr);
  column_element->SetLayoutBox(column.get());
  ComputedStyle* column_style = Style(column_element);
  column_style->display = CSS_KW_TABLE_COLUMN;
  column_style->borderLeftWidth = 2;
  column_style->borderLeftStyle = CSS_KW_SOLID;
  MarkupNode* caption_element = Element(HTML_ELEMENT_CAPTION, table_element_);
  auto* caption = new (std::nothrow) TableCaptionBox(caption_element, MakeOwn<CellContent>());
  captions_.push_back(caption);
  caption_element->SetLayoutBox(caption);
  Style(caption_element);
  TableRowBox* first = Row<CollapsingTableRowBox>();
  Cell<CollapsingTableCellBox>(first, 20, 10, 2);
  Cell<CollapsingTableCellBox>(first, 14, 10);
  TableRowBox* second = Row<CollapsingTableRowBox>();
  Cell<CollapsingTableCellBox>(second, 12, 10);
  Style(table_element_);
  CascadeNode* table_node = chain_.nodes[table_element_];
  // The table stands at the root: the window is what it is laid in.
  InstalledViewport viewport(300, 400);
  auto pass = [&]() {
    for (TableCellBox* cell : cells_)
      cell->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY, true);
    const int32_t sized = table_->Layout(table_node, &context_);
    if (sized == CONTENT_NO_MEMORY) return LAYOUT_ABORT;
    int32_t status = table_->LayoutChildren(table_node, &context_, nullptr, CONTENT_FROM_START);
    if (status == CONTENT_DONE) {
      table_->AfterChildrenLayout(&context_, table_element_);
      status = table_->FinishLayout(&context_);
    } else {
      table_->ClearLayoutState();
    }
    return status == CONTENT_NO_MEMORY ? LAYOUT_ABORT : status;
  };
  ASSERT_EQ(pass(), CONTENT_DONE);
  const uint64_t failures = SweepAllocationFailures([&] {
    const int32_t status = pass();
    EXPECT_TRUE(status == CONTENT_DONE || status == LAYOUT_ABORT) << status;
    EXPECT_EQ(group_->GetLayoutRecord(), nullptr);
    EXPECT_EQ(caption->GetLayoutRecord(), nullptr);
    for (TableRowBox* row : rows_) EXPECT_EQ(row->GetLayoutRecord(), nullptr);
    for (TableCellBox* cell : cells_) EXPECT_EQ(cell->GetLayoutRecord(), nullptr);
  });
  EXPECT_GT(failures, 0u);
  ASSERT_EQ(pass(), CONTENT_DONE);
  ASSERT_EQ(pass(), CONTENT_DONE);
  EXPECT_NE(column->GetBorders(), nullptr);
  // The spanning cell fits the two rows; the first is as tall as the
  // cell beside it.
  EXPECT_EQ(first->GetHeight(), 14);
  EXPECT_EQ(second->GetTop(), 14);
  EXPECT_EQ(second->GetHeight(), 12);
  column_element->SetLayoutBox(nullptr);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// In table setting "ttt" 1 every single-column cell tells its column what
// its content is, and the end of the pass decides the table's fit from
// those counts; spanning cells and other settings count nothing.
TEST_F(TablePartLayoutTest, CellsTellTheirColumnsTheirContentClassForTheFit) {
  struct Case {
    const char* name;
    int32_t ttt;
    std::vector<int32_t> row_classes;
    int32_t colspan;
    int passes;
    int32_t fit_state;
  } cases[] = {
      {"class 1 cells decide by classes", 1, {1}, 1, 1, TableContent::FIT_BY_CLASSES},
      {"class 2 cells leave the width to decide", 1, {2}, 1, 1, TableContent::FIT_FITS},
      {"a class 3 cell sets the marker", 1, {3, 1}, 1, 1, TableContent::FIT_FITS},
      {"spanning cells do not report", 1, {1}, 2, 1, TableContent::FIT_FITS},
      {"other settings keep no fit", 2, {1}, 1, 1, TableContent::FIT_UNKNOWN},
      {"a table laid out again keeps its decision", 1, {1}, 1, 3, TableContent::FIT_BY_CLASSES},
  };
  Style(table_element_);
  CascadeNode* table_node = chain_.nodes[table_element_];
  InstalledViewport viewport(600, 400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TableRowBox*> rows;
    for (int32_t content_class : c.row_classes) {
      rows.push_back(Row());
      for (int i = 0; i < 2; ++i) {
        TableCellBox* cell = Cell(rows.back(), 10, 8);
        ContentOf(cell)->content_class = content_class;
        StyleOf(cell->GetElement())->width = 40;
        if (c.colspan == 1) continue;
        ASSERT_GE(cell->GetElement()->SetAttribute(
                      HTML_ATTRIBUTE_COLSPAN, ATTR_NUMBER, static_cast<uintptr_t>(c.colspan), false,
                      XML_NS_INDEX_HTML, false, false, false, true, false),
                  0);
      }
    }
    context_.table_setting_ttt = c.ttt;
    for (int pass = 0; pass < c.passes; ++pass) {
      for (TableCellBox* cell : cells_) {
        cell->GetElement()->SetState(MarkupNode::STATE_BOX_DIRTY, true);
      }
      (void)table_->Layout(table_node, &context_);
      ASSERT_EQ(table_->LayoutChildren(table_node, &context_, nullptr, CONTENT_FROM_START),
                CONTENT_DONE);
      table_->AfterChildrenLayout(&context_, table_element_);
      ASSERT_EQ(table_->FinishLayout(&context_), CONTENT_DONE);
    }
    EXPECT_EQ(table_->GetFitState(), c.fit_state);
    // The next case starts from rows of its own and an undecided fit.
    table_->SetFitState(TableContent::FIT_UNKNOWN);
    for (TableRowBox* row : rows) {
      row->GetElement()->Detach();
      roots_.push_back(row->GetElement());
    }
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// A line between rows is as wide as the widest border on either side of
// it, on each column apart; the row above learns of it from the row below
// and takes its half in the next pass, which the table asks for.
TEST_F(CollapsedPartLayoutTest, TheRowBelowWidensTheLineUnderTheRowAboveOnItsOwnColumns) {
  Columns({40, 40}, 0);
  BorderSet no_edges;
  no_edges.top = no_edges.left = no_edges.right = no_edges.bottom = {0, CSS_KW_NONE, 0};
  static_cast<CollapsedTableContent*>(table_)->InitCollapsedBorders(no_edges);
  TableRowBox* first = Row<CollapsingTableRowBox>();
  auto* a = Cell<CollapsingTableCellBox>(first, 10, 8);
  auto* b = Cell<CollapsingTableCellBox>(first, 10, 8);
  TableRowBox* second = Row<CollapsingTableRowBox>();
  auto* c = Cell<CollapsingTableCellBox>(second, 10, 8);
  auto* d = Cell<CollapsingTableCellBox>(second, 10, 8);
  // A border not drawn is no width, as computed styles have it.
  for (TableRowBox* row : {first, second}) {
    SetBorder(StyleOf(row->GetElement()), TOP, 0, CSS_KW_NONE, 0);
    SetBorder(StyleOf(row->GetElement()), BOTTOM, 0, CSS_KW_NONE, 0);
  }
  for (TableCellBox* cell : {a, b}) {
    SetBorder(StyleOf(cell->GetElement()), BOTTOM, 1, CSS_KW_SOLID, 1);
  }
  SetBorder(StyleOf(c->GetElement()), TOP, 7, CSS_KW_SOLID, 0x77);
  SetBorder(StyleOf(d->GetElement()), TOP, 1, CSS_KW_SOLID, 0x11);
  // The line is known at once; the row above takes its half once laid out
  // again.
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(a->GetBorders().bottom.width, 7);
  EXPECT_TRUE(table_->IsRelayoutRequested());

  auto bottom_half = [](const CollapsingTableCellBox* cell) {
    int32_t top, left, right, bottom;
    cell->GetBorderHalves(&top, &left, &right, &bottom);
    return bottom;
  };
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(a->GetBorders().bottom.width, 7);
  EXPECT_EQ(a->GetBorders().bottom.color, 0x77);
  EXPECT_EQ(bottom_half(a), 3);
  EXPECT_EQ(b->GetBorders().bottom.width, 1);
  EXPECT_EQ(bottom_half(b), 0);
  EXPECT_EQ(c->GetBorders().top.width, 7);

  // Narrowed again, the line is asked for anew and does not keep the old
  // width.
  SetBorder(StyleOf(c->GetElement()), TOP, 2, CSS_KW_SOLID, 0x22);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  ASSERT_EQ(Pass(), LAYOUT_CONTINUE);
  EXPECT_EQ(a->GetBorders().bottom.width, 2);
  EXPECT_EQ(bottom_half(a), 1);
  EXPECT_EQ(c->GetBorders().top.width, 2);
}

}  // namespace
}  // namespace layout_test
