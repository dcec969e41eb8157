// The box kinds' backgrounds: the canvas of the root from the root or the
// body, the html and body boxes that gave theirs away, the layers under a
// table cell in their order, collapsed and empty cells, the spacing rules,
// and inline fragments positioned over their whole element.
#include <gtest/gtest.h>

#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/tests/paint/paint_fixture.h"

namespace layout_test {
namespace {

using Calls = std::vector<std::string>;

// A ruled cell whose borders the test sets.
class TestRuledCell : public RuledTableCellBox {
 public:
  using RuledTableCellBox::RuledTableCellBox;
  // Gives the test write access to the borders that the cell paints, without laying out a table to
  // work them out.
  BorderSet& Borders() { return borders_; }
  void SetCellWidth(int16_t width) { width_ = width; }
};

// Paints single boxes into a view that records its drawing calls as text. Tests compare the whole
// list, which fixes the order of the calls as well as their numbers, and clear it between two
// paints.
class BoxBackgroundsTest : public PaintFixture {
 protected:
  // Mind the order of the widths: top, left, right, bottom. Style 4 and colour 0x10 show up in the
  // recorded sides as "style 4 #000010".
  void SetSolidBorders(ComputedStyle& style, int16_t top, int16_t left, int16_t right,
                       int16_t bottom) {
    style.borderTopWidth = top;
    style.borderLeftWidth = left;
    style.borderRightWidth = right;
    style.borderBottomWidth = bottom;
    style.borderTopStyle = style.borderLeftStyle = style.borderRightStyle =
        style.borderBottomStyle = 4;
    style.borderTopColor = style.borderLeftColor = style.borderRightColor =
        style.borderBottomColor = 0x10;
  }
};

TEST_F(BoxBackgroundsTest, RootPaintsTheCanvasOverTheLargerOfViewAndDocument) {
  MarkupNode* root = Element(0);
  MarkupNode* html = Element(HTML_ELEMENT_HTML, root);
  BlockBox* root_box = MakeBox<BlockBox>(root, 300, 500);
  BlockBox* html_box = MakeBox<BlockBox>(html, 300, 400, 8);
  html_box->SetVerticalPosition(4);
  // Content reaches 20 px left of the root box.
  root_box->ExtendBounds(LayoutRect{-20, 0, 300, 500}, 0);
  CascadeNode* root_node = Node(root);
  CascadeNode* html_node = Node(html, root_node);
  ComputedStyle& html_style = StyleOf(html_node);
  // These borders shift the canvas image: the html box lies at 8,4 and its left and top borders
  // are 5 wide, which puts the image at 13,9.
  SetSolidBorders(html_style, 5, 5, 0, 0);
  html_style.backgroundColor = 0x00FF00;
  html_style.backgroundImage = 2;
  html_style.backgroundRepeat = BACKGROUND_NO_REPEAT;
  GiveImage(10, 10);
  document_.has_canvas = true;
  // The record carries the colour, the image, the style that positions it and the element it came
  // from. Here that is html, so the image is placed relative to the html box although the root box
  // does the painting.
  document_.canvas = {0x00FF00, 2, &html_style, html};
  document_.document_width = 300;
  document_.document_height = 1000;
  // Differs from document_height to tell the two apart: the fill uses 1000, the final empty report
  // 1200.
  document_.document_height_below = 1200;

  root_box->PaintBackground(root_node, &document_, &view_, 0);
  // 320 (the view) by 1000 (the document), from 20 left; the image at the
  // corner inside the html box's borders; the root itself only reports.
  EXPECT_EQ(view_.calls,
            (Calls{"fill -20,0 340x1000 #00ff00",
                   "image 13,9 10x10 clip 0,0 320x1000 offset 0,0 state 0 scale 100 100",
                   "empty 0,0 300x1200"}));

  // The html box itself draws its borders and no background.
  view_.calls.clear();
  html_box->PaintBackground(html_node, &document_, &view_, 0);
  EXPECT_EQ(view_.Only("fill"), Calls{});
  EXPECT_EQ(view_.Only("image"), Calls{});
  // Two sides are expected because only the top and left borders have a width.
  EXPECT_EQ(view_.Only("side").size(), 2u);
}

TEST_F(BoxBackgroundsTest, CanvasWithoutBackgroundTakesTheDefaultUnlessItShowsThrough) {
  MarkupNode* root = Element(0);
  BlockBox* root_box = MakeBox<BlockBox>(root, 300, 100);
  CascadeNode* root_node = Node(root);
  // The document is smaller than the view in both directions, so the canvas takes the view's 320
  // by 240.
  document_.document_height = 100;
  document_.document_height_below = 100;
  document_.default_color = 0xABCDEF;
  root_box->PaintBackground(root_node, &document_, &view_, 0);
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 320x240 #abcdef", "empty 0,0 300x100"}));

  view_.calls.clear();
  // The default colour is dropped, the same 320 by 240 area is reported as empty, and the document
  // is marked transparent by the painting itself.
  document_.shows_through = true;
  root_box->PaintBackground(root_node, &document_, &view_, 0);
  EXPECT_TRUE(document_.transparent);
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 320x240", "empty 0,0 300x100"}));
}

TEST_F(BoxBackgroundsTest, CanvasFromTheBodyAndFromNoHtmlRoot) {
  MarkupNode* root = Element(0);
  MarkupNode* body = Element(HTML_ELEMENT_BODY, root);
  BlockBox* root_box = MakeBox<BlockBox>(root, 300, 100);
  // A body shown inline positions nothing: the canvas is the area.
  auto content = MakeOwn<InlineContent>();
  ASSERT_NE(content, nullptr);
  // Built by hand since the inline box takes its content in the constructor; it then has to be
  // attached to the element and added to boxes_ separately.
  auto* body_box = new (std::nothrow) InlineBox(body, std::move(content));
  ASSERT_NE(body_box, nullptr);
  body->SetLayoutBox(body_box);
  boxes_.push_back(body_box);
  CascadeNode* root_node = Node(root);
  ComputedStyle& body_style = StyleOf(Node(body, root_node));
  body_style.backgroundRepeat = BACKGROUND_NO_REPEAT;
  // Only the horizontal position is a percentage. At 100 percent the image's right edge meets the
  // area's right edge: 320 - 10 = 310.
  body_style.backgroundFlags = ComputedStyle::BACKGROUND_POSITION_X_PERCENTAGE;
  body_style.backgroundPositionX = 100;
  GiveImage(10, 10);
  document_.has_canvas = true;
  // The body supplies an image but no colour, so the default colour is filled first and the image
  // goes over it.
  document_.canvas = {ComputedStyle::NO_COLOR, 2, &body_style, body};
  document_.default_color = 0x111111;
  root_box->PaintBackground(root_node, &document_, &view_, 0);
  EXPECT_EQ(view_.calls,
            (Calls{"fill 0,0 320x240 #111111",
                   "image 310,0 10x10 clip 0,0 320x240 offset 0,0 state 0 scale 100 100",
                   "empty 0,0 300x0"}));

  // The root of a document whose element is neither HTML nor XML's own
  // takes no canvas record.
  view_.calls.clear();
  // The canvas record is still set, but is now ignored: the image disappears and the default fill
  // remains. The last report is 0 high because document_height_below was not set.
  document_.root_html = false;
  root_box->PaintBackground(root_node, &document_, &view_, 0);
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 320x240 #111111", "empty 0,0 300x0"}));
}

TEST_F(BoxBackgroundsTest, BodyPaintsNothingOnceItsBackgroundWentToTheCanvas) {
  MarkupNode* body = Element(HTML_ELEMENT_BODY);
  BlockBox* box = MakeBox<BlockBox>(body, 100, 50);
  CascadeNode* node = Node(body);
  StyleOf(node).backgroundColor = 0x0000FF;
  // The box is recognised as the body through the parse state, so this must be set along with the
  // flag below for the background to be withheld.
  state_.SetBodyElement(body);
  document_.body_on_canvas = true;
  box->PaintBackground(node, &document_, &view_, 0);
  // The style has a colour, yet the box reports its area as empty; painting it here would draw the
  // background a second time over the canvas.
  EXPECT_EQ(view_.calls, (Calls{"empty 0,0 100x50"}));

  view_.calls.clear();
  document_.body_on_canvas = false;
  box->PaintBackground(node, &document_, &view_, 0);
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 100x50 #0000ff"}));
}

TEST_F(BoxBackgroundsTest, NarrowModesTakeTheColourOfAnInlineFormattingParent) {
  MarkupNode* parent = Element(HTML_ELEMENT_DIV);
  MarkupNode* child = Element(HTML_ELEMENT_DIV, parent);
  auto content = MakeOwn<InlineContent>();
  ASSERT_NE(content, nullptr);
  // The parent has to be a box with inline content, since that is the case in which a child takes
  // over its colour.
  auto* parent_box = new (std::nothrow) InlineBlockBox(parent, std::move(content));
  ASSERT_NE(parent_box, nullptr);
  parent->SetLayoutBox(parent_box);
  boxes_.push_back(parent_box);
  BlockBox* box = MakeBox<BlockBox>(child, 100, 50);
  CascadeNode* parent_node = Node(parent);
  CascadeNode* node = Node(child, parent_node);
  // The child has no colour of its own, so a fill of #000077 can only come from the parent. Modes
  // 0 and 3 leave the child empty.
  StyleOf(parent_node).backgroundColor = 0x77;
  const struct {
    int32_t mode;
    const char* expected;
  } cases[] = {{0, "empty 0,0 100x50"},
               {1, "fill 0,0 100x50 #000077"},
               {2, "fill 0,0 100x50 #000077"},
               {3, "empty 0,0 100x50"}};
  for (const auto& c : cases) {
    view_.calls.clear();
    document_.layout_mode = c.mode;
    box->PaintBackground(node, &document_, &view_, 0);
    EXPECT_EQ(view_.calls, Calls{c.expected}) << c.mode;
  }
}

TEST_F(BoxBackgroundsTest, ExtremeSizesStayInRange) {
  // A canvas as wide as the field holds, reached from far left, and a
  // legend taller than any box: the painter clamps instead of wrapping.
  MarkupNode* root = Element(0);
  BlockBox* root_box = MakeBox<BlockBox>(root, 300, 100);
  // The stored bounds may not hold all of 60000, so the expected fill reads back what was kept.
  // The left overflow is a positive distance there, hence the minus sign in the expectation.
  root_box->ExtendBounds(LayoutRect{-60000, 0, 300, 100}, 0);
  CascadeNode* root_node = Node(root);
  // The canvas width has the left overflow added to it, as 320 + 20 gives 340 in the first test.
  // With INT32_MAX that sum would overflow, so the width must stay at the maximum.
  document_.document_width = INT32_MAX;
  document_.scroll_origin_x = INT32_MAX;
  document_.document_height = INT32_MAX;
  root_box->PaintBackground(root_node, &document_, &view_, 0);
  // Stops the test before the element access below, which would be out of range on an empty list.
  ASSERT_FALSE(view_.Only("fill").empty());
  EXPECT_EQ(
      view_.Only("fill")[0],
      Format("fill %d,0 %dx%d #ffffff", -root_box->GetOverflowBounds().left, INT32_MAX, INT32_MAX));

  MarkupNode* fieldset = Element(HTML_ELEMENT_FIELDSET);
  MakeBox<BlockBox>(Element(HTML_ELEMENT_LEGEND, fieldset), 60, INT32_MAX, 20);
  BlockBox* fieldset_box = MakeBox<BlockBox>(fieldset, 300, 100);
  CascadeNode* fieldset_node = Node(fieldset);
  SetSolidBorders(StyleOf(fieldset_node), 4, 0, 0, 0);
  StyleOf(fieldset_node).backgroundColor = 0x1;
  view_.calls.clear();
  // Ten short of the maximum, so a downward shift by more than 10 for the legend would wrap the
  // translation.
  view_.ty = INT32_MAX - 10;
  fieldset_box->PaintBackground(fieldset_node, &document_, &view_, 0);
  // The translation must come back exactly. Subtracting the full shift after a clamped addition
  // would leave a different value here.
  EXPECT_EQ(view_.ty, INT32_MAX - 10);
  // The legend's height leaves nothing of the fieldset's background to fill.
  EXPECT_EQ(view_.Only("fill"), Calls{});
}

// Puts a 60 by 40 cell at 50,30 of a 400 by 300 table and gives the column group, column, row
// group and row the colours 1 to 4, so the recorded fills name the layer they came from.
class CellBackgroundsTest : public BoxBackgroundsTest {
 protected:
  void SetUp() override {
    BoxBackgroundsTest::SetUp();
    MarkupNode* table = Element(HTML_ELEMENT_TABLE);
    cell_ = MakeBox<TestRuledCell>(Element(HTML_ELEMENT_TD, table), 0, 40);
    cell_->SetCellWidth(60);
    cell_node_ = Node(cell_->GetElement());
    const int32_t colours[] = {1, 2, 3, 4};
    // Listed in painting order and matched with the colours by index, so changing the order here
    // changes the colours that the tests expect.
    TablePartBackground* parts[] = {&host_.geometry.column_group, &host_.geometry.column,
                                    &host_.geometry.row_group, &host_.geometry.row};
    for (int i = 0; i < 4; ++i) {
      ComputedStyle& style = StyleOf(Node(Element(HTML_ELEMENT_COL, table)));
      style.backgroundColor = colours[i];
      parts[i]->style = &style;
    }
    CellTableGeometry& g = host_.geometry;
    g.cell_x = 50;
    g.cell_y = 30;
    g.table_width = 400;
    g.table_height = 300;
    g.spacing_h = 2;
    g.table_border_left = 1;
    g.table_border_right = 1;
    // The whole record is assigned again, so its style is passed back in; this must come after the
    // loop that sets the styles. The two numbers are the start and the extent, along x for columns
    // and along y for rows.
    g.column_group = {g.column_group.style, nullptr, 30, 100};
    g.column = {g.column.style, nullptr, 30, 60};
    g.row_group = {g.row_group.style, nullptr, 20, 200};
    g.row = {g.row.style, nullptr, 30, 40};
  }
  // The geometry refers to its styles as const. Removing that is allowed because they are the
  // mutable styles that SetUp obtained from StyleOf.
  ComputedStyle& PartStyle(const TablePartBackground& part) {
    return const_cast<ComputedStyle&>(*part.style);
  }
  // The qualified call bypasses virtual dispatch and runs the plain cell's painting, although
  // cell_ is a ruled cell.
  int32_t PaintPlain() {
    return cell_->TableCellBox::PaintBackground(cell_node_, &document_, &view_, 0);
  }

  CellHostDouble host_;
  TestRuledCell* cell_ = nullptr;
  CascadeNode* cell_node_ = nullptr;
};

TEST_F(CellBackgroundsTest, StandardsModeLayersColumnGroupColumnRowGroupRowThenCell) {
  GiveImage(10, 10);
  // Column offset: 50 - (30 + 2) = 18 across and 30 down, the cell's distance from the table's
  // top. Row offset: 50 - (1 + 2) = 47 across, past border and spacing, and 30 - 30 = 0 down. An
  // image follows its own layer's colour, so the column's image lies beneath the row group's fill.
  PartStyle(host_.geometry.column).backgroundImage = 2;
  PartStyle(host_.geometry.row).backgroundImage = 2;
  PaintPlain();
  // The column's image is positioned over the column (2 px of spacing past
  // its start, from the table's top); the row's from the table's inner
  // left edge.
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 60x40 #000001", "fill 0,0 60x40 #000002",
                                "image 0,0 60x40 clip 0,0 60x40 offset 18,30 state 0 scale 100 100",
                                "fill 0,0 60x40 #000003", "fill 0,0 60x40 #000004",
                                "image 0,0 60x40 clip 0,0 60x40 offset 47,0 state 0 scale 100 100",
                                "empty 0,0 60x40"}));

  // A cell with a colour of its own covers them all.
  view_.calls.clear();
  // The layers are skipped, not painted over: the one fill is the cell's, and no empty area is
  // reported.
  StyleOf(cell_node_).backgroundColor = 0x55;
  PaintPlain();
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 60x40 #000055"}));
}

TEST_F(CellBackgroundsTest, QuirksModeTakesWhatTheCellLacksFromRowColumnAndGroup) {
  state_.SetStandardsMode(false);
  GiveImage(10, 10);
  // Colour and image are looked up separately. The row supplies the colour, 4, and the column
  // group the image, being the only part that has one. The image is then positioned over the cell
  // itself, hence offset 0,0, and there is one fill instead of four.
  PartStyle(host_.geometry.column_group).backgroundImage = 2;
  PaintPlain();
  EXPECT_EQ(view_.calls,
            (Calls{"fill 0,0 60x40 #000004",
                   "image 0,0 60x40 clip 0,0 60x40 offset 0,0 state 0 scale 100 100"}));
}

TEST_F(CellBackgroundsTest, CollapsedCellsPaintInsideTheirHalfBorders) {
  StyleOf(cell_node_).backgroundColor = 0x55;
  // Top, left, right, bottom. Halves are rounded down: the width loses (3 + 1 + 1) / 2 = 2 and the
  // height (3 + 2 + 1) / 2 = 3, which leaves 58 by 37.
  const int32_t widths[] = {3, 3, 1, 2};
  // A starting translation other than 0 shows that the cell's origin of 2,2 is added to it, giving
  // 102,2, and that it is restored afterwards.
  view_.tx = 100;
  cell_->TableCellBox::PaintBackground(cell_node_, &document_, &view_, 0, nullptr, widths);
  // Origin ((3 + 1) / 2, (3 + 1) / 2); 60 - (3 + 1 + 1) / 2 by 40 - 3.
  EXPECT_EQ(view_.calls, (Calls{"@102,2 fill 0,0 58x37 #000055"}));
  EXPECT_EQ(view_.tx, 100);
  EXPECT_EQ(view_.ty, 0);
}

TEST_F(CellBackgroundsTest, EmptyCellsPaintOnlyWhenShown) {
  ComputedStyle& style = StyleOf(cell_node_);
  style.backgroundColor = 0x55;
  SetSolidBorders(style, 1, 0, 0, 0);
  host_.geometry.empty = true;
  // Value 9 hides empty cells, so neither the colour nor the border may be drawn; value 8 below
  // shows them.
  style.emptyCells = 9;
  PaintPlain();
  EXPECT_TRUE(view_.calls.empty());

  style.emptyCells = 8;
  PaintPlain();
  // One call is the fill and the other the top border, the single side with a width.
  EXPECT_EQ(view_.calls.size(), 2u);

  // The quirks flag drops the borders of an empty cell only.
  view_.calls.clear();
  style.styleFlags |= ComputedStyle::STYLE_FLAG_QUIRKS_EMPTY_CELLS;
  PaintPlain();
  EXPECT_EQ(view_.calls, (Calls{"fill 0,0 60x40 #000055"}));
  view_.calls.clear();
  // The quirks flag is still set, but the cell now has content, so its border returns.
  host_.geometry.empty = false;
  PaintPlain();
  EXPECT_EQ(view_.calls.size(), 2u);
}

TEST_F(CellBackgroundsTest, SeparatedRulesReachAcrossTheSpacingWhereNeighboursHaveNone) {
  StyleOf(cell_node_).backgroundColor = 0x55;
  // The four edges are alike, so the recorded sides can be told apart by position and direction
  // alone.
  for (BorderEdge* edge : {&cell_->Borders().top, &cell_->Borders().left, &cell_->Borders().right,
                           &cell_->Borders().bottom}) {
    *edge = BorderEdge{1, 4, 0x20};
  }
  host_.geometry.spacing_h = 2;
  host_.geometry.spacing_v = 3;
  // Left and bottom neighbours have borders, so nothing is extended towards them. The right and
  // top ones have none: the horizontal rules run on for the spacing of 2 from x 60, and the
  // vertical ones start 3 above the cell at y -3.
  host_.geometry.left_neighbour_bordered = true;
  host_.geometry.bottom_neighbour_bordered = true;
  cell_->PaintBackground(cell_node_, &document_, &view_, 0);
  const Calls sides = view_.Only("side");
  // Four are the cell's own borders and four the extensions. The extensions come last, which is
  // why the comparison starts at index 4.
  ASSERT_EQ(sides.size(), 8u);
  EXPECT_EQ(Calls(sides.begin() + 4, sides.end()),
            (Calls{"side h 60,0 len 2 w 1 style 4 #000020 leading corners 0 0",
                   "side h 60,39 len 2 w 1 style 4 #000020 trailing corners 0 0",
                   "side v 0,-3 len 3 w 1 style 4 #000020 leading corners 0 0",
                   "side v 59,-3 len 3 w 1 style 4 #000020 trailing corners 0 0"}));
}

TEST_F(BoxBackgroundsTest, InlineFragmentsShareOneImageAndKeepOuterBordersAtTheEnds) {
  MarkupNode* span = Element(HTML_ELEMENT_SPAN);
  auto content = MakeOwn<InlineContent>();
  ASSERT_NE(content, nullptr);
  // Equals the three fragments' widths together, 100 + 120 + 80, as if the element lay on one long
  // line.
  content->SetWidth(300);
  auto* box = new (std::nothrow) InlineBox(span, std::move(content));
  ASSERT_NE(box, nullptr);
  span->SetLayoutBox(box);
  boxes_.push_back(box);
  CascadeNode* node = Node(span);
  ComputedStyle& style = StyleOf(node);
  // Top 1, left 2, right 3 and no bottom border; the different widths show which side a recorded
  // rule belongs to.
  SetSolidBorders(style, 1, 2, 3, 0);
  style.backgroundImage = 2;
  style.backgroundRepeat = BACKGROUND_REPEAT_X;
  GiveImage(10, 10);

  // The offset is the width of the fragments before this one: 0, then 100, then 100 + 120 = 220.
  // The flags mark the ends, where the left and right borders belong.
  const struct {
    PixelRect fragment;
    int32_t offset;
    bool first;
    bool last;
  } fragments[] = {{{10, 0, 100, 20}, 0, true, false},
                   {{0, 20, 120, 20}, 100, false, false},
                   {{0, 40, 80, 20}, 220, false, true}};
  for (const auto& f : fragments) {
    box->PaintFragmentBackground(&document_, node, &view_, f.fragment, f.offset, f.first, f.last,
                                 0);
  }
  EXPECT_EQ(view_.tx, 0);
  EXPECT_EQ(view_.ty, 0);
  // The first image offset is -2 because the image starts inside the left border. The top border
  // runs along the three fragments, but the left one appears on the first and the right one on the
  // last, at 80 - 3 + 2 = 79. The corner numbers give the widths of the borders met there, and are
  // 0 where the element continues in another fragment.
  EXPECT_EQ(view_.calls,
            (Calls{
                "@10,0 image 0,1 100x10 clip 0,0 100x20 offset -2,0 state 0 scale 100 100",
                "@10,0 side v 0,0 len 20 w 2 style 4 #000010 leading corners 1 0",
                "@10,0 side h 0,0 len 100 w 1 style 4 #000010 leading corners 2 0",
                "@0,20 image 0,1 120x10 clip 0,0 120x20 offset 100,0 state 0 scale 100 100",
                "@0,20 side h 0,0 len 120 w 1 style 4 #000010 leading corners 0 0",
                "@0,40 image 0,1 80x10 clip 0,0 80x20 offset 220,0 state 0 scale 100 100",
                "@0,40 side v 79,0 len 20 w 3 style 4 #000010 trailing corners 1 0",
                "@0,40 side h 0,0 len 80 w 1 style 4 #000010 leading corners 0 3",
            }));
}

}  // namespace
}  // namespace layout_test
