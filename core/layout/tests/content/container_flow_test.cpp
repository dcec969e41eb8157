// Block flow in a container driven as the box layer drives it: block
// children with their margins, heights, percentage heights and intrinsic
// widths. Margin rows are CSS 2.1's collapsing worked by hand.
#include <gtest/gtest.h>

#include <memory>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/layout_fixture.h"

namespace layout_test {
namespace {

// Lays out a ContainerContent against a ScriptedBoxSide and checks where its blocks land, how high
// it gets and what it hands up to the box. A test sets the side's style and mode, adds children
// with Block(), writes the calls to replay into the side's script, and calls Run(). The side
// replays the script into the container and records the margins and widths it receives. Container
// and side both keep state between layouts, so tests that lay out several table rows call Reset()
// for each one before setting anything on side_.
class ContainerFlowTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    Reset();
  }
  // Undoes SetUp() in reverse: container, side and blocks go while the base fixture still stands.
  void TearDown() override {
    Clear();
    LayoutFixture::TearDown();
  }
  // A fresh container over a fresh side.
  void Reset() {
    // Frees the previous row's blocks too, so block indices in a script start at 0 again.
    Clear();
    side_ = std::make_unique<ScriptedBoxSide>();
    content_ = MakeOwn<ContainerContent>();
    ASSERT_NE(content_, nullptr);
    content_->SetBoxSide(side_.get());
    side_->container = content_.get();
  }
  // The container goes first, since it holds a raw pointer to the side and may still have the
  // blocks in its item list. The side keeps plain pointers and has no destructor for them, so the
  // blocks are deleted here, before the vector naming them goes. Calling it twice is harmless: the
  // second call finds both pointers null.
  void Clear() {
    content_.reset();
    if (side_) {
      for (BlockItemDouble* block : side_->blocks) delete block;
    }
    side_.reset();
  }
  // The block's position in side_->blocks is the index a Call::BLOCK uses, so the order of Block()
  // calls must match the script. Clear() deletes the block; callers must not keep it past the next
  // Reset(). Margins must fit 16 bits, as the style stores them.
  BlockItemDouble* Block(int32_t height, int32_t margin_top, int32_t margin_bottom) {
    BlockItemDouble* block = new BlockItemDouble();
    block->height = height;
    block->width = 50;
    block->style.marginTop = static_cast<int16_t>(margin_top);
    block->style.marginBottom = static_cast<int16_t>(margin_bottom);
    side_->blocks.push_back(block);
    return block;
  }
  // Answers the first status that is not CONTENT_DONE. FinishLayout() is skipped after a failed
  // walk; after a good one it closes the layout and the side receives its margins and widths.
  int32_t Run() {
    const int32_t status =
        content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
    if (status != CONTENT_DONE) return status;
    return content_->FinishLayout(&context_);
  }

  std::unique_ptr<ScriptedBoxSide> side_;
  Own<ContainerContent> content_;
  LayoutContext context_{nullptr};
};

struct MarginRow {
  const char* name;
  int32_t a_top, a_bottom, b_top, b_bottom;
  int32_t padding_top, padding_bottom;
  int32_t clear_y;  // 0: B does not clear
  int32_t a_y, b_y, height;
  // Both lists hold positive, negative and kept parts in the order the side records them. The
  // negative part is a magnitude: a margin of -10 reads {0, 10, 0}. An empty list means the side's
  // Receive call never came, which differs from {0, 0, 0}, a margin handed up with nothing in it.
  std::vector<int32_t> top_to_box;     // empty: none handed up
  std::vector<int32_t> bottom_to_box;  // empty: none handed up
};

// Each y is A's end plus the collapsed margin. Siblings 20 and 30 give 10 + 30 = 40; 20 and -5 add
// to 15, so 25; -10 and -20 give 10 - 20 = -10, and B then ends at 0, the container's height. With
// 4 of bottom padding the last margin counts inside: 20 + 25 + 4 = 49, and nothing is handed up.
TEST_F(ContainerFlowTest, MarginsCollapseAsCss21Says) {
  // A and B are 10 high; the container has no border.
  const MarginRow rows[] = {
      {"siblings take the larger", 0, 20, 30, 0, 0, 0, 0, 0, 40, 50, {}, {0, 0, 0}},
      {"positive and negative add", 0, 20, -5, 0, 0, 0, 0, 0, 25, 35, {}, {0, 0, 0}},
      {"two negatives take the more negative", 0, -10, -20, 0, 0, 0, 0, 0, -10, 0, {}, {0, 0, 0}},
      {"first child's top goes through the parent",
       15,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       10,
       20,
       {15, 0, 0},
       {0, 0, 0}},
      {"padding keeps the first child's top inside",
       15,
       0,
       0,
       0,
       5,
       0,
       0,
       20,
       30,
       40,
       {},
       {0, 0, 0}},
      {"last child's bottom goes through the parent",
       0,
       0,
       0,
       25,
       0,
       0,
       0,
       0,
       10,
       20,
       {},
       {25, 0, 0}},
      {"padding keeps the last child's bottom inside", 0, 0, 0, 25, 0, 4, 0, 0, 10, 49, {}, {}},
      {"clearance stops collapsing", 0, 20, 30, 0, 0, 0, 50, 0, 50, 60, {}, {0, 0, 0}},
  };
  for (const MarginRow& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    // The table has no bands, so blocks get the full width at any y and only clearance can move B.
    // The side keeps a bare pointer to it, so it has to outlive Run().
    FloatTable floats;
    floats.clear_y = row.clear_y;
    side_->floats = &floats;
    side_->style.paddingTop = static_cast<int16_t>(row.padding_top);
    side_->style.paddingBottom = static_cast<int16_t>(row.padding_bottom);
    BlockItemDouble* a = Block(10, row.a_top, row.a_bottom);
    BlockItemDouble* b = Block(10, row.b_top, row.b_bottom);
    // In the clearance row the margins alone would put B at 10 + 30 = 40; clearing moves it on to
    // 50, and the block is told so through its cleared flag.
    if (row.clear_y) b->style.clear = CSS_KW_BOTH;
    side_->script = {{Call::BLOCK, 0}, {Call::BLOCK, 1}};
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(a->y, row.a_y);
    EXPECT_EQ(b->y, row.b_y);
    EXPECT_EQ(b->cleared, row.clear_y != 0);
    EXPECT_EQ(content_->GetHeight(), row.height);
    EXPECT_EQ(side_->top_margin, row.top_to_box);
    EXPECT_EQ(side_->bottom_margin, row.bottom_to_box);
    // A finished layout keeps no reflow state; a pointer left here would mean FinishLayout() had
    // not let it go.
    EXPECT_EQ(content_->GetReflowState(), nullptr);
  }
}

// A quirks document's default margins (marked "d") vanish at the start
// and end of a body or cell, also through an empty first child; author
// margins and defaults between siblings stay.
TEST_F(ContainerFlowTest, BodyAndCellsDropDefaultMarginsAtTheirEdges) {
  // Worked heights: an author margin in a cell gives 1 + 16 = 17 for y and 17 + 10 + 16 + 1 = 44
  // in all, while a default one gives 1 + 10 + 1 = 12. In the row ending with an author margin,
  // the siblings' 4 and 2 collapse to 4, so the second child stands at 11 + 4 = 15 and the cell
  // ends at 25 + 16 + 1 = 42.
  enum Kind { CELL, BODY, DIV };
  struct Child {
    int32_t height, top, bottom;
    bool defaults;
  };
  struct Row {
    const char* name;
    Kind kind;
    std::vector<Child> children;
    std::vector<int32_t> ys;
    int32_t height;
    // The side gets default margins in a value of their own, beside the three ordinary parts, so
    // the receiving box can still tell them from author margins and drop them.
    int32_t top_quirk_to_box;
  };
  // A cell has 1 px of padding at both ends, the body and the div none.
  const Row rows[] = {
      {"a cell drops them at both ends", CELL, {{10, 16, 16, true}}, {1}, 12, 0},
      {"a cell keeps author margins", CELL, {{10, 16, 16, false}}, {17}, 44, 0},
      {"between siblings they count",
       CELL,
       {{10, 16, 16, true}, {10, 16, 16, true}},
       {1, 27},
       38,
       0},
      {"a default top margin after a sibling without one counts",
       BODY,
       {{10, 0, 0, false}, {10, 16, 16, true}},
       {0, 26},
       36,
       0},
      {"an author margin at the end stays",
       CELL,
       {{10, 16, 4, true}, {10, 2, 16, false}},
       {1, 15},
       42,
       0},
      {"an empty first child lets the next start at the top",
       CELL,
       {{0, 16, 16, true}, {10, 16, 16, true}},
       {1, 1},
       12,
       0},
      {"the body hands none up", BODY, {{10, 16, 0, true}}, {0}, 10, 0},
      {"another block hands them up apart", DIV, {{10, 16, 0, true}}, {0}, 10, 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    if (row.kind == CELL) {
      side_->table_cell = true;
      side_->style.paddingTop = 1;
      side_->style.paddingBottom = 1;
    }
    if (row.kind == BODY) side_->element = Element(HTML_ELEMENT_BODY);
    std::vector<BlockItemDouble*> blocks;
    for (const Child& child : row.children) {
      BlockItemDouble* block = Block(child.height, child.top, child.bottom);
      if (child.defaults) {
        // These flags are what marks a margin as a default: the block double passes them on when
        // it folds its margins. side_->quirks stays false throughout this test.
        block->style.styleFlags |= ComputedStyle::STYLE_FLAG_MARGIN_TOP_QUIRK |
                                   ComputedStyle::STYLE_FLAG_MARGIN_BOTTOM_QUIRK;
      }
      // Taken before the push, so the index is that of the block just added.
      side_->script.push_back({Call::BLOCK, static_cast<int32_t>(blocks.size())});
      blocks.push_back(block);
    }
    ASSERT_EQ(Run(), CONTENT_DONE);
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i]->y, row.ys[i]) << i;
    EXPECT_EQ(content_->GetHeight(), row.height);
    EXPECT_EQ(side_->top_quirk, row.top_quirk_to_box);
  }
}

// No script is set, so the container has no children, height, padding or border to hold its own
// two margins apart.
TEST_F(ContainerFlowTest, EmptyBlockLetsBothMarginsCollapseThrough) {
  struct Row {
    int32_t top, bottom;
    MarginAccumulators seen;
  };
  const Row rows[] = {{10, 30, {10, 0, 0}}, {-10, 30, {0, 10, 0}}, {-5, -25, {0, 5, 0}}};
  for (const Row& row : rows) {
    Reset();
    side_->style.marginTop = static_cast<int16_t>(row.top);
    side_->style.marginBottom = static_cast<int16_t>(row.bottom);
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_TRUE(content_->IsEmpty());
    MarginAccumulators margins;
    // CONTENT_UNCHANGED says that nothing stopped the walk, unlike the CONTENT_STOP a bordered
    // container answers.
    EXPECT_EQ(content_->CollapseTopMargin(nullptr, &context_, &margins, true), CONTENT_UNCHANGED);
    // The parent places it at its top margin alone: a block the margins
    // collapse through stands where its top border would be.
    EXPECT_EQ(margins, row.seen);
    // Its own bottom margin waits for what follows, and collapses with the
    // top one there.
    EXPECT_EQ(side_->bottom_margin,
              (std::vector<int32_t>{std::max(row.bottom, 0), std::max(-row.bottom, 0), 0}));
    EXPECT_EQ(content_->GetHeight(), 0);
  }
}

// An empty block between two siblings: one margin, the largest of all
// four, separates them, and the empty block stands below the first
// sibling's bottom margin and its own top margin.
TEST_F(ContainerFlowTest, EmptySiblingPassesItsMarginsOnOnce) {
  struct Row {
    const char* name;
    int32_t a_bottom, e_top, e_bottom, b_top;
    int32_t e_y, b_y;
  };
  // The first block ends at 10. In the first row the empty block stands at 10 + max(0, 8) = 18,
  // leaving out its own bottom margin, and the last one at 10 + max(0, 8, 12, 3) = 22, not 18 plus
  // another margin. In the third row 16 beats the rest, so both stand at 26.
  const Row rows[] = {
      {"its bottom margin is the largest", 0, 8, 12, 3, 18, 22},
      {"the next top margin is the largest", 4, 8, 12, 20, 18, 30},
      {"the first bottom margin is the largest", 16, 8, 12, 3, 26, 26},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    BlockItemDouble* a = Block(10, 0, row.a_bottom);
    BlockItemDouble* e = Block(0, row.e_top, row.e_bottom);
    BlockItemDouble* b = Block(10, row.b_top, 0);
    side_->script = {{Call::BLOCK, 0}, {Call::BLOCK, 1}, {Call::BLOCK, 2}};
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(a->y, 0);
    EXPECT_EQ(e->y, row.e_y);
    EXPECT_EQ(b->y, row.b_y);
    EXPECT_EQ(content_->GetHeight(), row.b_y + 10);
  }
}

TEST_F(ContainerFlowTest, BorderOrHeightStopsTheCollapseWalk) {
  side_->style.borderBottomStyle = CSS_KW_SOLID;
  side_->style.borderBottomWidth = 1;
  Block(10, 0, 40);
  side_->script = {{Call::BLOCK, 0}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  MarginAccumulators margins;
  // The container's own bottom margin is at its initial 0, so empty accumulators prove that the
  // child's 40 did not pass the border. The margin is counted in the height instead.
  EXPECT_EQ(content_->CollapseBottomMargin(nullptr, &context_, &margins, true), CONTENT_STOP);
  EXPECT_EQ(margins, (MarginAccumulators{}));
  EXPECT_EQ(content_->GetHeight(), 10 + 40 + 1);
}

TEST_F(ContainerFlowTest, PercentageHeightsQuirksAgainstStrict) {
  using A = HeightAncestor;
  // Builds one ancestor of the walk. Fields not set here keep their defaults, including the kind,
  // which only the cell entries below change.
  auto block = [](int32_t type, int32_t height, int32_t extras, int32_t margins) {
    A a;
    a.element_type = type;
    a.specified_height = height;
    a.vertical_borders_paddings = extras;
    a.vertical_margins = margins;
    return a;
  };
  // In quirks mode a cell's percentage base is its row height less its own extras: 100 - 10 = 90,
  // of which 50 % is 45. With an auto height table the same cell gives no base.
  A cell;
  cell.kind = A::TABLE_CELL;
  cell.vertical_borders_paddings = 10;
  cell.row_height = 100;
  cell.table_height_auto = false;
  A cell_auto_table = cell;
  cell_auto_table.table_height_auto = true;
  struct Row {
    const char* name;
    bool quirks;
    // Nearest ancestor first, as the side answers them by index and reports the end of the list
    // past the last.
    std::vector<A> ancestors;
    int32_t percent;
    int32_t expected;
  };
  // Marks an ancestor without a specified height. In quirks mode the walk passes such a body or
  // html but stops at a div. Each passed one takes its extras and margins off the base: 600 - 2 -
  // 16 = 582, and half of that is 291.
  const int32_t NONE = INT32_MIN;
  const int32_t BODY = HTML_ELEMENT_BODY;
  const int32_t HTML = HTML_ELEMENT_HTML;
  const int32_t DIV = HTML_ELEMENT_DIV;
  const Row rows[] = {
      {"known parent", false, {block(DIV, 200, 0, 0)}, 50, 100},
      {"auto parent, strict",
       false,
       {block(DIV, NONE, 0, 0), block(DIV, 400, 0, 0)},
       50,
       HEIGHT_AUTO},
      {"auto parent, quirks",
       true,
       {block(DIV, NONE, 0, 0), block(DIV, 400, 0, 0)},
       50,
       HEIGHT_AUTO},
      {"through body and html, quirks",
       true,
       {block(BODY, NONE, 2, 16), block(HTML, NONE, 0, 0), block(0, 600, 0, 0)},
       50,
       291},
      {"body stops it in strict mode",
       false,
       {block(BODY, NONE, 2, 16), block(HTML, NONE, 0, 0), block(0, 600, 0, 0)},
       50,
       HEIGHT_AUTO},
      {"no ancestor knows", true, {block(BODY, NONE, 0, 0)}, 50, HEIGHT_AUTO},
      {"cell row, quirks", true, {cell}, 50, 45},
      {"cell, strict", false, {cell}, 50, HEIGHT_AUTO},
      {"cell of an auto table", true, {cell_auto_table}, 50, HEIGHT_AUTO},
      {"extras larger than the base", false, {block(DIV, 10, 0, 0)}, 50, 5},
      {"a negative base gives 0", true, {block(BODY, NONE, 40, 0), block(0, 20, 0, 0)}, 50, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    side_->quirks = row.quirks;
    side_->ancestors = row.ancestors;
    // A percentage travels as a negative number, so -50 asks for 50 %. No layout is run; each row
    // replaces the mode and the ancestor list, which is why Reset() is not needed here.
    EXPECT_EQ(content_->ResolveHeight(-row.percent), row.expected);
  }
  EXPECT_EQ(content_->ResolveHeight(ComputedStyle::AUTO_32), HEIGHT_AUTO);
  // A positive value is already in pixels and comes back as it is, whatever ancestors the last row
  // left.
  EXPECT_EQ(content_->ResolveHeight(37), 37);
}

TEST_F(ContainerFlowTest, SpecifiedHeightKeepsContentAsOverflowUnlessItStretches) {
  struct Row {
    bool quirks;
    int32_t height;
    int32_t content;
    int32_t expected;
  };
  // Strict mode keeps 30 for 50 of content, which then overflows. Shorter content does not shrink
  // the box either. In quirks mode the height acts as a minimum and 50 wins.
  const Row rows[] = {{false, 30, 50, 30}, {false, 30, 10, 30}, {true, 30, 50, 50}};
  for (const Row& row : rows) {
    Reset();
    side_->quirks = row.quirks;
    side_->style.height = row.height;
    Block(row.content, 0, 0);
    side_->script = {{Call::BLOCK, 0}};
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(content_->GetHeight(), row.expected);
  }
}

TEST_F(ContainerFlowTest, ChildWidthsRaiseTheStoredWidthsAndPercentagesPickTheWidest) {
  side_->table_cell = true;
  side_->script = {};
  // The empty walk only opens the layout. The widths are then added by hand, and FinishLayout()
  // hands them to the side, so the calls must stay between the two.
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  // Each of the three widths keeps its own maximum over the calls: 30 from the first, 60 from the
  // second, 90 from the first.
  content_->AddChildWidths(30, 40, 90);
  content_->AddChildWidths(20, 60, 70);
  // The candidate that needs the widest total wins as a whole, with its fixed part. The width has
  // to fit in what the percentage leaves: 50 * 100 / (100 - 60) = 125 against 60 * 100 / (100 -
  // 40) = 100. At 100 % nothing is left, so even a width of 900 loses.
  content_->SetPercentageMinimum(&context_, 12, 60, 40);
  content_->SetPercentageMinimum(&context_, 5, 50, 60);
  content_->SetPercentageMinimum(&context_, 8, 900, 100);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  ASSERT_TRUE(content_->GetNarrowWidths(0, &narrow, &minimum, &maximum));
  EXPECT_EQ(narrow, 30);
  EXPECT_EQ(minimum, 60);
  EXPECT_EQ(maximum, 90);
  EXPECT_EQ(side_->widths, (std::vector<int32_t>{30, 60, 90}));
  // 50 at 60 % needs 125; 60 at 40 % only 100; 100 % never divides.
  EXPECT_EQ(side_->percentage, (std::vector<int32_t>{12, 50, 60}));
  EXPECT_EQ(ContainerContent::PercentageNeeds(50, 60), 125);
  // The lowest possible value makes a candidate without a usable percentage lose every comparison.
  EXPECT_EQ(ContainerContent::PercentageNeeds(50, 0), INT64_MIN);
  EXPECT_EQ(ContainerContent::PercentageNeeds(50, 100), INT64_MIN);
  content_->ResetMinMaxWidths();
  ASSERT_TRUE(content_->GetNarrowWidths(0, &narrow, &minimum, &maximum));
  EXPECT_EQ(narrow + minimum + maximum, 0);
}

TEST_F(ContainerFlowTest, CellFixedWidthRaisesTheMaximumAndNowrapTheMinimum) {
  struct Row {
    int32_t fixed;
    bool nowrap;
    std::vector<int32_t> widths;
  };
  // -1 stands for no fixed width. A width of 100 lifts the maximum from 60 to 100, and with nowrap
  // the minimum from 30 to 100 as well. A width of 10 lowers nothing, and the narrow width stays
  // at 20 throughout.
  const Row rows[] = {
      {-1, false, {20, 30, 60}},
      {100, false, {20, 30, 100}},
      {100, true, {20, 100, 100}},
      {10, true, {20, 30, 60}},
  };
  for (const Row& row : rows) {
    Reset();
    side_->table_cell = true;
    side_->cell_fixed_width = row.fixed;
    side_->cell_nowrap = row.nowrap;
    ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
              CONTENT_DONE);
    content_->AddChildWidths(20, 30, 60);
    ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
    EXPECT_EQ(side_->widths, row.widths) << row.fixed << " " << row.nowrap;
  }
}

TEST_F(ContainerFlowTest, BaselinesComeFromTheFirstOrLastLine) {
  struct Row {
    const char* name;
    std::vector<Call> calls;
    bool on_line;
    int32_t baseline;
    int32_t top_baseline;
    int16_t origin_x;
    int32_t origin_y;
    // Handed to the block double, measured from its own top; -1 makes it a block without lines.
    int32_t inner_baseline = -1;
    int16_t overflow = CSS_KW_VISIBLE;
  };
  side_->box_width = 50;
  // A scripted word has an ascent of 10 and a descent of 2, so lines are 12 high and the second
  // line's baseline is 12 + 10 = 22. Without a usable line, a box on a line sits on its bottom
  // margin edge: 30 + 6 for the lone block, 24 + 6 for two clipped lines. GetBaseline() keeps to
  // the first line, or 0 without one.
  const Row rows[] = {
      {"two lines",
       {{Call::WORD, 40}, {Call::FLUSH}, {Call::WORD, 40}, {Call::FLUSH}},
       false,
       10,
       10,
       0,
       0},
      {"two lines on a line",
       {{Call::WORD, 40}, {Call::FLUSH}, {Call::WORD, 40}, {Call::FLUSH}},
       true,
       10,
       22,
       0,
       0},
      {"a block only, on a line", {{Call::BLOCK, 0}}, true, 0, 30 + 6, 0, 0},
      {"a line then a block",
       {{Call::WORD, 40}, {Call::FLUSH}, {Call::BLOCK, 0}},
       false,
       10,
       10,
       0,
       12},
      // On a line the last line counts, also inside a block child; a block
      // without lines is passed over; a clipping box sits on its bottom.
      {"a line then a block, on a line",
       {{Call::WORD, 40}, {Call::FLUSH}, {Call::BLOCK, 0}},
       true,
       10,
       10,
       0,
       12},
      {"a line then a block with lines, on a line",
       {{Call::WORD, 40}, {Call::FLUSH}, {Call::BLOCK, 0}},
       true,
       10,
       12 + 25,
       0,
       12,
       25},
      {"two lines on a line, clipping",
       {{Call::WORD, 40}, {Call::FLUSH}, {Call::WORD, 40}, {Call::FLUSH}},
       true,
       10,
       24 + 6,
       0,
       0,
       -1,
       CSS_KW_HIDDEN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reset();
    side_->box_width = 50;
    side_->quirks = true;
    side_->sits_on_line = row.on_line;
    side_->style.marginBottom = 6;
    side_->style.overflowX = row.overflow;
    // The block is made for every row, but only a script with a BLOCK call puts it into the
    // container.
    Block(30, 0, 0)->inner_baseline = row.inner_baseline;
    side_->script = row.calls;
    ASSERT_EQ(Run(), CONTENT_DONE);
    EXPECT_EQ(content_->GetBaseline(), row.baseline);
    EXPECT_EQ(content_->GetTopBaseline(nullptr, false), row.top_baseline);
    // Starting at -1 shows up an output that was never written, since 0 is a valid origin.
    int16_t x = -1;
    int32_t y = -1;
    content_->GetLastChildOrigin(&x, &y);
    EXPECT_EQ(x, row.origin_x);
    EXPECT_EQ(y, row.origin_y);
  }
}

TEST_F(ContainerFlowTest, WidthsStayInTheirFields) {
  side_->table_cell = true;
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  // The two narrower widths are kept in 16 bits and must saturate: 40000 cut to 16 bits would read
  // as -25536. The maximum has room for the full 32 bit value.
  content_->AddChildWidths(40000, 40000, 0x7FFFFFFF);
  int16_t narrow = 0;
  int16_t minimum = 0;
  int32_t maximum = 0;
  ASSERT_TRUE(content_->GetNarrowWidths(0, &narrow, &minimum, &maximum));
  EXPECT_EQ(narrow, 0x7FFF);
  EXPECT_EQ(minimum, 0x7FFF);
  EXPECT_EQ(maximum, 0x7FFFFFFF);
  // The packed flag bits are untouched.
  EXPECT_NE(content_->GetWidthWordA() & ContainerContent::EMPTY_SO_FAR, 0u);
  // The height saturates as well, at the container's own limit rather than at the value added.
  content_->AddHeight(0x7FFFFFFF);
  EXPECT_EQ(content_->GetHeight(), ContainerContent::HEIGHT_MAX);
  EXPECT_EQ(content_->GetContentClass(), 2);
  ASSERT_EQ(content_->FinishLayout(&context_), CONTENT_DONE);
}

TEST_F(ContainerFlowTest, ReflowStatesComeBackToThePool) {
  ContainerReflowPool pool;
  pool.Init();
  ASSERT_EQ(Run(), CONTENT_DONE);
  // The pool counts idle states: one came back when Run() finished. The next layout takes that one
  // instead of a new one, so the count drops to 0 until the state is cleared.
  EXPECT_EQ(pool.Pool().Count(), 1u);
  ASSERT_EQ(content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START),
            CONTENT_DONE);
  EXPECT_EQ(pool.Pool().Count(), 0u);
  // Gives the state back without FinishLayout(), the way an abandoned layout is cleaned up. It has
  // to happen before the pool is destroyed.
  content_->ClearLayoutState();
  EXPECT_EQ(pool.Pool().Count(), 1u);
  pool.Destroy();
}

TEST_F(ContainerFlowTest, OutOfMemoryAbortsAndLeavesNothingBehind) {
  // Drops the container SetUp() made, so that the count taken next is of an empty fixture and can
  // be compared with the one after the final Clear().
  Clear();
  const int32_t before = Used();
  // The container is passed as a function because each setup replaces it; a pointer taken once
  // would dangle after the first run. The script mixes both directions, a space and a forced break
  // so that allocations fail at different stages of a layout.
  const uint64_t failures = SweepContainerLayout(
      [&] {
        Reset();
        side_->script = {{Call::WORD, 30}, {Call::SPACE, 5}, {Call::FLUSH},    {Call::RTL_WORD, 40},
                         {Call::FLUSH},    {Call::BREAK},    {Call::WORD, 80}, {Call::FLUSH}};
      },
      [&] {
        const int32_t status =
            content_->LayoutChildren(nullptr, &context_, nullptr, CONTENT_FROM_START);
        // A failed walk returns its status with the layout still open; the sweep then clears the
        // state itself.
        return status == CONTENT_DONE ? content_->FinishLayout(&context_) : status;
      },
      [&] { return content_.get(); });
  // Guards against an empty sweep: if no allocation were made to fail, the checks inside it would
  // never run.
  EXPECT_GT(failures, 2u);
  Clear();
  EXPECT_EQ(Used(), before);
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

TEST_F(ContainerFlowTest, PositionedBoxAtAPointOfTheLastLine) {
  MarkupNode* element = Element(HTML_ELEMENT_SPAN);
  // The box unlinks itself from the element when it goes.
  Own<RelativeBlockBox> box(new (std::nothrow) RelativeBlockBox(element, MakeOwn<BlockContent>()));
  ASSERT_NE(box, nullptr);
  element->SetLayoutBox(box.get());
  side_->quirks = true;
  // Ties the scripted word to the span, so that a hit on the word can lead to the span's box.
  side_->word_element = element;
  side_->script = {{Call::WORD, 40}, {Call::FLUSH}};
  ASSERT_EQ(Run(), CONTENT_DONE);
  // The word covers 40 by 12 from the origin, so 10, 5 lies on it, while a y of 40 is below the
  // line and an x of -1 is left of it.
  EXPECT_EQ(content_->GetPositionedBoxAt(10, 5), box.get());
  EXPECT_EQ(content_->GetPositionedBoxAt(10, 40), nullptr);
  EXPECT_EQ(content_->GetPositionedBoxAt(-1, 5), nullptr);
  box.reset();
  // The line and its word are still there, but the element no longer has a box, so the same point
  // must now answer null rather than the freed one.
  EXPECT_EQ(content_->GetPositionedBoxAt(10, 5), nullptr);
}

}  // namespace
}  // namespace layout_test
