// A laid-out table as the paint walk paints it: the table's own
// background and borders over the span its rows take, the row's and the
// row group's backgrounds under cells that have none of their own (once
// the layout's cell geometry answers for the cells), and in the collapsed
// model each grid line drawn once, in the colour of the wider border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/paint/paint_traversal.h"
#include "core/layout/paint/table_cell_geometry_host.h"
#include "core/layout/tests/paint/laid_out_page_fixture.h"

namespace {

const char kPage[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
    "div{display:block;margin:0;padding:0;border:0}"
    "table{display:table;border-collapse:separate;border-spacing:10px;padding:0;margin:0}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;border:0;vertical-align:top}"
    "</style></head><body>"
    "<table id=\"s\" style=\"background:#ffff00;border:5px solid #008000\">"
    "<tbody id=\"g\" style=\"background:#ff00ff\"><tr id=\"r1\">"
    "<td id=\"own\" style=\"background:#ff0000\"><span "
    "style=\"display:inline-block;vertical-align:top;width:40px;height:30px\"></span></td>"
    "<td id=\"bare\"><span "
    "style=\"display:inline-block;vertical-align:top;width:40px;height:30px\"></span></td></tr>"
    "<tr id=\"r2\" style=\"background:#0000ff\">"
    "<td id=\"inrow\"><span "
    "style=\"display:inline-block;vertical-align:top;width:40px;height:20px\"></span></td></tr></"
    "tbody></table>"
    "<table id=\"c\" style=\"border-collapse:collapse\"><tr>"
    "<td id=\"thin\" style=\"border:2px solid #0000ff\"><span "
    "style=\"display:inline-block;vertical-align:top;width:40px;height:30px\"></span></td>"
    "<td id=\"wide\" style=\"border:6px solid #ff8000\"><span "
    "style=\"display:inline-block;vertical-align:top;width:40px;height:30px\"></span></td>"
    "</tr></table></body></html>";

// The recording view takes colours with blue first.
constexpr int32_t Bgr(int32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

class TablePaintTest : public layout_test::LaidOutPageFixture {
 protected:
  virtual const char* Page() const { return kPage; }
  void SetUp() override {
    LaidOutPageFixture::SetUp();
    LayOut(Page());
  }
  void Paint() {
    // The page's doctype puts it in standards mode, where the parts under
    // a cell paint positioned over themselves.
    layout_test::PaintDocumentDouble document;
    document.parse_state = harness_->Document()->State();
    ASSERT_TRUE(document.parse_state->StandardsMode());
    LaidOutPageFixture::Paint(&document);
  }
  // Fills of the colour over the element's border box.
  int64_t FillsOver(const char* id, int32_t rgb) {
    const auto& box = boxes_[id];
    const std::string at = box.x || box.y ? layout_test::Format("@%d,%d ", box.x, box.y) : "";
    const std::string call =
        at + layout_test::Format("fill 0,0 %dx%d #%06x", box.width, box.height, Bgr(rgb));
    const std::vector<std::string> fills = view_.Only("fill");
    return std::count(fills.begin(), fills.end(), call);
  }
  std::vector<std::string> SidesIn(int32_t rgb) {
    std::vector<std::string> found;
    for (const std::string& call : view_.Only("side")) {
      if (call.find(layout_test::Format("#%06x", Bgr(rgb))) != std::string::npos) {
        found.push_back(call);
      }
    }
    return found;
  }
};

TEST_F(TablePaintTest, ASeparatedTablePaintsItselfOnceAndItsPartsUnderBareCells) {
  TableCellGeometryHost cells;
  ScopedTableCellPaintHost installed(&cells);
  Paint();
  EXPECT_EQ(FillsOver("s", 0xFFFF00), 1) << "the table's background over its box";
  EXPECT_EQ(SidesIn(0x008000).size(), 4u) << "the table's four borders";
  EXPECT_EQ(FillsOver("own", 0xFF0000), 1);
  // The group's and the row's backgrounds are painted through each bare
  // cell, clipped to it; the cell with a colour of its own hides them.
  const auto& bare = boxes_["bare"];
  const auto& inrow = boxes_["inrow"];
  int32_t group_fills = 0, row_fills = 0;
  for (const std::string& call : view_.Only("fill")) {
    if (call.find(layout_test::Format("#%06x", Bgr(0xFF00FF))) != std::string::npos) {
      ++group_fills;
      EXPECT_TRUE(call.rfind(layout_test::Format("@%d,%d ", bare.x, bare.y), 0) == 0 ||
                  call.rfind(layout_test::Format("@%d,%d ", inrow.x, inrow.y), 0) == 0)
          << call;
    }
    if (call.find(layout_test::Format("#%06x", Bgr(0x0000FF))) != std::string::npos) {
      ++row_fills;
      EXPECT_EQ(call.rfind(layout_test::Format("@%d,%d ", inrow.x, inrow.y), 0), 0u) << call;
    }
  }
  EXPECT_EQ(group_fills, 2) << "under the bare cell and under the cell of the coloured row";
  EXPECT_EQ(row_fills, 1);
}

TEST_F(TablePaintTest, WithoutTheCellGeometryACellPaintsOnlyItsOwnBackground) {
  ScopedTableCellPaintHost none(nullptr);
  Paint();
  EXPECT_EQ(FillsOver("own", 0xFF0000), 1);
  EXPECT_TRUE(view_.Only("fill").size() > 0);
  for (const std::string& call : view_.Only("fill")) {
    EXPECT_EQ(call.find(layout_test::Format("#%06x", Bgr(0xFF00FF))), std::string::npos) << call;
  }
}

TEST_F(TablePaintTest, ACollapsedGridLineIsDrawnOnceInTheWiderBordersColour) {
  Paint();
  const auto& thin = boxes_["thin"];
  const auto& wide = boxes_["wide"];
  // The vertical line the two cells share lies at the wide cell's left
  // edge, half of it on each side.
  int32_t shared = 0;
  for (const std::string& call : view_.Only("side")) {
    if (call.find("side v") == std::string::npos) continue;
    const layout_test::RecordedCall split = layout_test::SplitCall(call);
    int32_t x = 0, y = 0;
    ASSERT_EQ(std::sscanf(split.call, "side v %d,%d", &x, &y), 2) << call;
    const int32_t tx = split.tx;
    if (tx + x > thin.x + 4 && tx + x < wide.x + wide.width - 8) {
      ++shared;
      EXPECT_NE(call.find(layout_test::Format("w 6 style %d #%06x", CSS_KW_SOLID, Bgr(0xFF8000))),
                std::string::npos)
          << call;
    }
  }
  EXPECT_EQ(shared, 1);
  // The thin cell's own left side keeps its colour.
  bool thin_left = false;
  for (const std::string& call : SidesIn(0x0000FF)) {
    if (call.find("side v") != std::string::npos) thin_left = true;
  }
  EXPECT_TRUE(thin_left);
}

// Two collapsing two-by-two grids of 4-unit borders in four colours; in
// the second the lower right cell's top line is hidden. A third grid of
// four rows is painted in part.
const char kCorners[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "table{display:table;border-collapse:collapse;margin:0 0 10px 0}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;vertical-align:top;border:4px solid #000000}"
    "span{display:inline-block;vertical-align:top;width:20px;height:10px}"
    "</style></head><body>"
    "<table><tr><td id=\"a\" style=\"border-color:#ff0000\"><span></span></td>"
    "<td id=\"b\" style=\"border-color:#00ff00\"><span></span></td></tr>"
    "<tr><td id=\"c\" style=\"border-color:#0000ff\"><span></span></td>"
    "<td id=\"d\" style=\"border-color:#ffff00\"><span></span></td></tr></table>"
    "<table><tr><td id=\"e\"><span></span></td><td id=\"f\"><span></span></td></tr>"
    "<tr><td id=\"g\"><span></span></td><td id=\"h\" style=\"border-top-style:hidden\">"
    "<span></span></td></tr></table>"
    "<table><tr><td><span></span></td><td><span></span></td></tr>"
    "<tr><td style=\"border-width:8px\"><span></span></td><td><span></span></td></tr>"
    "<tr><td id=\"r3\"><span></span></td><td><span></span></td></tr>"
    "<tr><td><span></span></td><td><span></span></td></tr></table>"
    "</body></html>";

class CollapsedCornersTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kCorners; }
  const CollapsingTableCellBox* CellBox(const char16_t* id) {
    MarkupNode* element = harness_->Document()->FindById(id);
    return element ? dynamic_cast<const CollapsingTableCellBox*>(element->GetLayoutBox()) : nullptr;
  }
  // The side calls of a paint of the rectangle, each with its translation.
  std::vector<std::string> SidesOfPaint(const TraversalRect& rect) {
    layout_test::RecordingPaintView view;
    view.visible_width = 800;
    view.visible_height = 600;
    layout_test::PaintDocumentDouble document;
    document.parse_state = harness_->Document()->State();
    PaintTraversal paint(harness_->Page(), &view, &document, rect, nullptr, 0, 0xFFFFFF, 0);
    EXPECT_EQ(paint.TraverseDocument(harness_->Document()->Root(), nullptr, false), 0);
    return view.Only("side");
  }
};

TEST_F(CollapsedCornersTest, TheCellWhoseBordersAreWidestAtACornerCoversIt) {
  Paint();
  using Cell = CollapsingTableCellBox;
  // Equal claims go to the cell below right; a hidden line takes the
  // claims of the two cells beside it, and of the others the cell below
  // left wins the tie. Chromium gives an equal corner to the cell above
  // left instead; these rows keep our tie order.
  struct Row {
    const char16_t* id;
    Cell::Corner corner;
    int32_t code;
  } rows[] = {
      {u"a", Cell::CORNER_BOTTOM_RIGHT, Cell::CORNER_BELOW_RIGHT},
      {u"b", Cell::CORNER_BOTTOM_LEFT, Cell::CORNER_BELOW_RIGHT},
      {u"c", Cell::CORNER_TOP_RIGHT, Cell::CORNER_BELOW_RIGHT},
      {u"d", Cell::CORNER_TOP_LEFT, Cell::CORNER_BELOW_RIGHT},
      {u"e", Cell::CORNER_BOTTOM_RIGHT, Cell::CORNER_BELOW_LEFT},
      {u"h", Cell::CORNER_TOP_LEFT, Cell::CORNER_BELOW_LEFT},
      // The grid's outer corners: the one cell there.
      {u"a", Cell::CORNER_TOP_LEFT, Cell::CORNER_BELOW_RIGHT},
      {u"d", Cell::CORNER_BOTTOM_RIGHT, Cell::CORNER_ABOVE_LEFT},
  };
  for (const Row& row : rows) {
    const Cell* cell = CellBox(row.id);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCornerCode(row.corner), row.code)
        << static_cast<char>(row.id[0]) << " corner " << row.corner;
  }
  // Of two lines alike but in colour the upper one wins: the line over
  // the lower right cell is green and reaches left over the middle corner,
  // where the red one over the lower left cell stops.
  const auto& d = boxes_["d"];
  bool green_over = false, red_short = false;
  for (const std::string& call : view_.Only("side")) {
    const layout_test::RecordedCall split = layout_test::SplitCall(call);
    int32_t x = 0, y = 0, length = 0;
    if (std::sscanf(split.call, "side h %d,%d len %d", &x, &y, &length) != 3) continue;
    if (split.ty + y != d.y - 2) continue;
    const bool green = call.find(layout_test::Format("#%06x", Bgr(0x00FF00))) != std::string::npos;
    const bool red = call.find(layout_test::Format("#%06x", Bgr(0xFF0000))) != std::string::npos;
    if (green && split.tx + x == d.x - 2) green_over = true;
    if (red && split.tx + x + length == d.x - 2) red_short = true;
  }
  EXPECT_TRUE(green_over);
  EXPECT_TRUE(red_short);
}

TEST_F(CollapsedCornersTest, RowsOutsideTheRectangleStillMoveThePainterOn) {
  // Inside the third row, below the reach of the rows above: the wide
  // cell above it still covers the corner its left line starts at.
  const auto& r3 = boxes_["r3"];
  const TraversalRect part{0, r3.y + 5, 799, 599};
  const std::vector<std::string> partial = SidesOfPaint(part);
  ASSERT_FALSE(partial.empty());
  std::vector<std::string> expected;
  for (const std::string& call : SidesOfPaint(TraversalRect{0, 0, 799, 599})) {
    const layout_test::RecordedCall split = layout_test::SplitCall(call);
    int32_t x = 0, y = 0, length = 0, width = 0;
    char axis = 0;
    ASSERT_EQ(std::sscanf(split.call, "side %c %d,%d len %d w %d", &axis, &x, &y, &length, &width),
              5)
        << call;
    const int32_t bottom = split.ty + y + (axis == 'h' ? width : length);
    if (bottom > part.top) expected.push_back(call);
  }
  EXPECT_EQ(partial, expected);
}

// Three tables of three columns whose second row has one cell: with
// border="1" the row's two free slots show as empty cells, with
// border="0" or empty-cells hidden none does. The last table's third row
// has its first slot covered by a cell from the row above.
const char kShortRows[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "body{font-family:\"DejaVu Sans\";font-size:16px;line-height:20px}"
    "table{display:table;border-collapse:separate;border-spacing:2px;margin:0}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;vertical-align:top}"
    "span{display:inline-block;vertical-align:top;width:20px;height:10px}"
    "</style></head><body>"
    "<table id=\"one\" border=\"1\"><tr><td><span></span></td><td><span></span></td>"
    "<td><span></span></td></tr><tr><td id=\"short\"><span></span></td></tr></table>"
    "<table border=\"0\"><tr><td><span></span></td><td><span></span></td>"
    "<td><span></span></td></tr><tr><td><span></span></td></tr></table>"
    "<table border=\"1\" "
    "style=\"empty-cells:hide\"><tr><td><span></span></td><td><span></span></td>"
    "<td><span></span></td></tr><tr><td><span></span></td></tr></table>"
    "<table id=\"spans\" border=\"1\"><tr><td "
    "rowspan=\"2\"><span></span></td><td><span></span></td>"
    "<td><span></span></td></tr><tr><td><span></span></td></tr><tr><td><span></span></td></tr>"
    "</table></body></html>";

class MissingCellsTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kShortRows; }
};

TEST_F(MissingCellsTest, AShortRowOfATableWithABorderShowsItsFreeSlotsAsEmptyCells) {
  Paint();
  const std::vector<std::string> sides = SidesIn(0xC8C8C8);
  for (const std::string& call : sides) {
    EXPECT_NE(call.find(layout_test::Format("w 1 style %d", CSS_KW_INSET)), std::string::npos)
        << call;
  }
  // Two slots in the first table; none in the second and third; in the
  // last, one slot beside the spanning cell and two below it where the
  // third row's cell stands in the first column.
  EXPECT_EQ(sides.size(), 4u * (2 + 1 + 2));
  // The first free slot starts one spacing after the short row's cell, on
  // the cell's own row.
  const auto& cell = boxes_["short"];
  bool first_slot = false;
  for (const std::string& call : sides) {
    int32_t tx = 0, ty = 0, x = 0, y = 0;
    if (std::sscanf(call.c_str(), "@%d,%d side v %d,%d", &tx, &ty, &x, &y) != 4) continue;
    if (call.find("leading") == std::string::npos) continue;
    if (tx + x == cell.x + cell.width + 2 && ty + y == cell.y) first_slot = true;
  }
  EXPECT_TRUE(first_slot);
}

// Memory running out anywhere in the walk of the tables, their rows'
// nodes included, answers -2 and leaves the view where it was.
TEST_F(TablePaintTest, MemoryRunningOutAnywhereAnswersMinusTwoAndRestoresTheView) {
  // Counts instead of recording: the test's own strings would fail too.
  class QuietView : public layout_test::RecordingPaintView {
   public:
    int32_t FillBackground(const BackgroundPaintRequest&, const PixelRect&, int32_t) override {
      return 1;
    }
    void NoteEmptyBackground(const BackgroundPaintRequest&, const PixelRect&) override {}
    int32_t DrawBorderSide(const BorderSideDraw&) override { return 2; }
  } quiet;
  quiet.visible_width = 800;
  quiet.visible_height = 600;
  TableCellGeometryHost cells;
  ScopedTableCellPaintHost installed(&cells);
  layout_test::PaintDocumentDouble document;
  document.parse_state = harness_->Document()->State();
  const uint64_t failures = SweepAllocationFailures([&] {
    PaintTraversal paint(harness_->Page(), &quiet, &document, TraversalRect{0, 0, 799, 599},
                         nullptr, 0, 0xFFFFFF, 0);
    const int32_t answer = paint.TraverseDocument(harness_->Document()->Root(), nullptr, false);
    EXPECT_TRUE(answer == 0 || answer == -2) << answer;
    EXPECT_EQ(answer == -2, paint.failed == 1);
    EXPECT_EQ(quiet.tx, 0);
    EXPECT_EQ(quiet.ty, 0);
  });
  EXPECT_GT(failures, 0u);
}

// A cell spanning two columns under a cell with a wide red bottom and
// one with a thin blue one; its own top is green, between the two.
const char kSpanUnder[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "table{display:table;border-collapse:collapse}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;vertical-align:top;border:2px solid #008000}"
    "span{display:inline-block;vertical-align:top;width:30px;height:20px}"
    "</style></head><body><table>"
    "<tr><td id=\"a\" style=\"border-bottom:6px solid #ff0000\"><span></span></td>"
    "<td id=\"b\" style=\"border-bottom:1px solid #0000ff\"><span></span></td></tr>"
    "<tr><td id=\"s\" colspan=\"2\"><span></span></td></tr>"
    "</table></body></html>";

class SpanningCellTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kSpanUnder; }
};

TEST_F(SpanningCellTest, TheLineOverASpanningCellIsResolvedColumnByColumn) {
  Paint();
  const auto& a = boxes_["a"];
  const auto& b = boxes_["b"];
  const auto& s = boxes_["s"];
  // The first row grows by the red line's upper half.
  EXPECT_EQ(s.y, a.y + a.height);
  struct Strip {
    int32_t x = 0, y = 0, length = 0, width = 0;
    bool found = false;
  };
  auto strip_in = [&](int32_t rgb) {
    Strip strip;
    for (const std::string& call : SidesIn(rgb)) {
      const layout_test::RecordedCall split = layout_test::SplitCall(call);
      int32_t x = 0, y = 0, length = 0, width = 0;
      if (std::sscanf(split.call, "side h %d,%d len %d w %d", &x, &y, &length, &width) != 4) {
        continue;
      }
      if (split.ty + y + width <= s.y - 4 || split.ty + y >= s.y + 4) continue;
      strip = {split.tx + x, split.ty + y, length, width, true};
    }
    return strip;
  };
  const Strip red = strip_in(0xFF0000);
  const Strip green = strip_in(0x008000);
  ASSERT_TRUE(red.found);
  ASSERT_TRUE(green.found);
  EXPECT_EQ(red.width, 6);
  EXPECT_EQ(green.width, 2);
  // Red under the first column, reaching over the corner where the cells
  // above part; green from there to the grid's right edge line.
  EXPECT_LT(red.x, a.x + 2);
  EXPECT_EQ(red.x + red.length, b.x + 1);
  EXPECT_EQ(green.x, red.x + red.length);
  EXPECT_GE(green.x + green.length, b.x + b.width - 1);
  EXPECT_TRUE(SidesIn(0x0000FF).empty());
}

// A collapsed three-column grid of 2-unit blue lines in a 4-unit red
// table edge, whose first and last rows hold one cell each.
const char kEmptySlots[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "table{display:table;border-collapse:collapse;border:4px solid #ff0000}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "colgroup{display:table-column-group}col{display:table-column}"
    "td{display:table-cell;padding:0;vertical-align:top;border:2px solid #0000ff}"
    "span{display:inline-block;vertical-align:top;width:30px;height:20px}"
    "</style></head><body><table id=\"t\"><colgroup><col><col><col></colgroup>"
    "<tr><td id=\"top\"><span></span></td></tr>"
    "<tr><td><span></span></td><td><span></span></td><td><span></span></td></tr>"
    "<tr><td><span></span></td></tr>"
    "</table></body></html>";

class EmptySlotsTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kEmptySlots; }
};

TEST_F(EmptySlotsTest, TheTablesEdgesRunOverSlotsNoCellFills) {
  Paint();
  const auto& table = boxes_["t"];
  // Each of the four edges is red and reaches the table's corners, taken
  // together from the pieces drawn along it.
  struct Edge {
    const char* name;
    bool horizontal;
    int32_t at;
  } edges[] = {
      {"top", true, table.y},
      {"bottom", true, table.y + table.height - 4},
      {"right", false, table.x + table.width - 4},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    int32_t from = INT32_MAX, to = INT32_MIN;
    for (const std::string& call : SidesIn(0xFF0000)) {
      const layout_test::RecordedCall split = layout_test::SplitCall(call);
      int32_t x = 0, y = 0, length = 0, width = 0;
      const char* format =
          edge.horizontal ? "side h %d,%d len %d w %d" : "side v %d,%d len %d w %d";
      if (std::sscanf(split.call, format, &x, &y, &length, &width) != 4) continue;
      const int32_t across = edge.horizontal ? split.ty + y : split.tx + x;
      const int32_t along = edge.horizontal ? split.tx + x : split.ty + y;
      if (across != edge.at) continue;
      EXPECT_EQ(width, 4);
      from = std::min(from, along);
      to = std::max(to, along + length);
    }
    const int32_t start = edge.horizontal ? table.x : table.y + 4;
    const int32_t end = edge.horizontal ? table.x + table.width : table.y + table.height - 4;
    EXPECT_LE(from, start);
    EXPECT_GE(to, end);
  }
}

// Collapsed tables whose outer edges are grooved and ridged, with a wide
// sunken line inside one grid and a raised one inside another. Chromium draws such outer edges grooved
// and ridged as they are; these rows keep our rule that an outer edge
// sinks or rises whole.
const char kGrooved[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "table{display:table;border-collapse:collapse}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;vertical-align:top;border:1px solid #000000}"
    "span{display:inline-block;vertical-align:top;width:30px;height:20px}"
    "</style></head><body>"
    "<table style=\"border:6px groove #ff0000\"><tr><td><span></span></td>"
    "<td style=\"border-left:3px inset #0000ff\"><span></span></td></tr></table>"
    "<table style=\"border:6px ridge #00ff00\"><tr><td><span></span></td></tr></table>"
    "<table><tr><td><span></span></td>"
    "<td style=\"border-left:3px outset #ffff00\"><span></span></td></tr></table>"
    "</body></html>";

class GroovedEdgesTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kGrooved; }
};

TEST_F(GroovedEdgesTest, TheOuterEdgesSinkAndRiseWhereLinesInsideTheGridDoNot) {
  Paint();
  struct Row {
    const char* name;
    int32_t rgb;
    int32_t style;
    size_t sides;
  } rows[] = {
      {"grooved edge", 0xFF0000, CSS_KW_INSET, 6},
      {"ridged edge", 0x00FF00, CSS_KW_OUTSET, 4},
      {"sunken line inside", 0x0000FF, CSS_KW_GROOVE, 1},
      {"raised line inside", 0xFFFF00, CSS_KW_RIDGE, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> sides = SidesIn(row.rgb);
    // The grooved table's top and bottom edges come in two pieces, one a
    // cell.
    EXPECT_EQ(sides.size(), row.sides);
    for (const std::string& call : sides) {
      EXPECT_NE(call.find(layout_test::Format("style %d", row.style)), std::string::npos) << call;
    }
  }
}

// A right-to-left collapsed grid of 2-unit blue lines in a 4-unit red
// edge; the first cell, on the right, has a wide green left side, and the
// second row holds one cell, on the right.
const char kRightToLeft[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "table{display:table;border-collapse:collapse;border:4px solid #ff0000;direction:rtl}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;vertical-align:top;border:2px solid #0000ff}"
    "span{display:inline-block;vertical-align:top;width:30px;height:20px}"
    "</style></head><body><table id=\"t\">"
    "<tr><td id=\"a\" style=\"border-left:6px solid #00ff00\"><span></span></td>"
    "<td id=\"b\"><span></span></td></tr>"
    "<tr><td id=\"c\"><span></span></td></tr>"
    "</table></body></html>";

class RightToLeftTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kRightToLeft; }
  const CollapsingTableCellBox* CellBox(const char16_t* id) {
    MarkupNode* element = harness_->Document()->FindById(id);
    return element ? dynamic_cast<const CollapsingTableCellBox*>(element->GetLayoutBox()) : nullptr;
  }
};

TEST_F(RightToLeftTest, ARightToLeftGridMeetsItsNeighboursAndEdgesWhereTheyAreSeen) {
  const CollapsingTableCellBox* a = CellBox(u"a");
  const CollapsingTableCellBox* b = CellBox(u"b");
  const CollapsingTableCellBox* c = CellBox(u"c");
  ASSERT_TRUE(a && b && c);
  struct Row {
    const char* name;
    const BorderEdge& resolved;
    int16_t width;
    int32_t color;
  } rows[] = {
      {"the first cell stands on the table's right edge", a->GetBorders().right, 4, 0xFF0000},
      {"the last cell on its left edge", b->GetBorders().left, 4, 0xFF0000},
      {"the line the first two share", b->GetBorders().right, 6, 0x00FF00},
      {"a short row's only cell on the right edge", c->GetBorders().right, 4, 0xFF0000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.resolved.width, row.width);
    EXPECT_EQ(row.resolved.color, Bgr(row.color));
  }
  Paint();
  // The red edge runs down both sides of the table, the short row's empty
  // slot on the left included, and nowhere inside it.
  const auto& table = boxes_["t"];
  int32_t left_length = 0, right_length = 0;
  for (const std::string& call : SidesIn(0xFF0000)) {
    const layout_test::RecordedCall split = layout_test::SplitCall(call);
    int32_t x = 0, y = 0, length = 0;
    if (std::sscanf(split.call, "side v %d,%d len %d", &x, &y, &length) != 3) continue;
    const int32_t at = split.tx + x;
    if (at == table.x) {
      left_length += length;
    } else if (at == table.x + table.width - 4) {
      right_length += length;
    } else {
      ADD_FAILURE() << "a red line inside the table: " << call;
    }
  }
  EXPECT_GE(left_length, table.height - 8);
  EXPECT_GE(right_length, table.height - 8);
}

}  // namespace

namespace {

// A collapsed table's 4-unit red edge over two cells, the second of which
// hides its top border. The hidden side wins the edge over its cell, so
// none of the table's border shows there. The table draws its outer edges
// with the cells' resolved lines, not beneath them: its own border painted
// first at the table's entry would still show under the hidden edge.
const char kHiddenEdge[] =
    "<!DOCTYPE html><html><head><style>"
    "html,body{margin:0;padding:0;border:0;display:block}"
    "table{display:table;border-collapse:collapse;border:4px solid #ff0000}"
    "tbody{display:table-row-group}tr{display:table-row}"
    "td{display:table-cell;padding:0;vertical-align:top;border:2px solid #0000ff}"
    "span{display:inline-block;vertical-align:top;width:30px;height:20px}"
    "</style></head><body><table id=\"t\"><tr><td id=\"open\"><span></span></td>"
    "<td id=\"shut\" style=\"border-top-style:hidden\"><span></span></td></tr>"
    "</table></body></html>";

class HiddenEdgeTest : public TablePaintTest {
 protected:
  const char* Page() const override { return kHiddenEdge; }
};

TEST_F(HiddenEdgeTest, AHiddenCellBorderKeepsTheTablesEdgeOffItsCell) {
  Paint();
  const auto& table = boxes_["t"];
  const auto& open = boxes_["open"];
  const auto& shut = boxes_["shut"];
  ASSERT_GT(shut.x, open.x);
  bool over_open = false;
  for (const std::string& call : SidesIn(0xFF0000)) {
    const layout_test::RecordedCall split = layout_test::SplitCall(call);
    int32_t x = 0, y = 0, length = 0, width = 0;
    if (std::sscanf(split.call, "side h %d,%d len %d w %d", &x, &y, &length, &width) != 4) continue;
    // The top edge only.
    if (split.ty + y > table.y + 2) continue;
    const int32_t from = split.tx + x;
    if (from < open.x + open.width / 2) over_open = true;
    EXPECT_LE(from + length, shut.x + shut.width / 2) << call;
  }
  EXPECT_TRUE(over_open);
  // Its other edges are the table's as usual.
  EXPECT_GE(SidesIn(0xFF0000).size(), 4u);
}

}  // namespace
