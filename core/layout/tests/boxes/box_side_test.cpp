// Real boxes answering their contents: a small tree of block boxes with
// container contents, laid out by the containers through the boxes' child
// walk, with styles from a cascade double.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/reflow/block_layout_record.h"
#include "core/layout/tests/cascade_double.h"
#include "core/layout/tests/content/container_script.h"
#include "core/layout/tests/reflow/reflow_fixture.h"
#include "core/xml/xml_ns_registry.h"

namespace layout_test {
namespace {

// A box, its cascade node and its style.
struct Part {
  // Borrowed: the tests never delete it, and a child part's element is made under its parent's.
  MarkupNode* element = nullptr;
  // Deleted by hand, either at the end of a loop round or in TearDown. A test that deletes it
  // early must also set it to null, since TearDown deletes whatever is still here.
  LayoutBox* box = nullptr;
  // Held by pointer so that its address stays the same when the vector moves the part. The layout
  // record and the cascade double's maps refer to the node by that address.
  std::unique_ptr<CascadeNode> node = std::make_unique<CascadeNode>();
  // Reset in Add and then filled in by each test before layout runs. The cascade double refers to
  // it by address, so later changes to its fields are seen without registering it again.
  std::unique_ptr<ComputedStyle> style = std::make_unique<ComputedStyle>();
};

// Supplies the tests with a tree of real boxes whose styles come from a double. Add builds and
// registers a part, the test edits its style, and Run lays out the contents.
class BoxSideTest : public ReflowFixture {
 protected:
  void TearDown() override {
    // Parents first: their lists let go of the children.
    for (Part& part : parts_) delete part.box;
    // Comes after the deletes, because this frees the cascade nodes that the boxes' layout records
    // were made with.
    parts_.clear();
    ReflowFixture::TearDown();
  }

  // A box of the class over a container, linked into a new element under
  // the parent part (none: a root), during a pass with its record.
  template <class Box = BlockBox>
  Part& Add(int32_t type, Part* parent) {
    // This may move the parts to new storage, which would leave earlier Part references dangling.
    // Tests that hold several references therefore reserve the full number first.
    parts_.emplace_back();
    Part& part = parts_.back();
    ResetStyle(part.style.get());
    part.element = Element(type, parent ? parent->element : nullptr);
    Own<BoxContent> content = MakeOwn<ContainerContent>();
    EXPECT_NE(content, nullptr);
    // The box takes over the content, so from here on it is reached through the box, as Container
    // does.
    part.box = new (std::nothrow) Box(part.element, std::move(content));
    part.element->SetLayoutBox(part.box);
    // A block's own layout keeps the record it finds.
    if constexpr (std::is_base_of_v<BlockBox, Box>) {
      // The choice is made at compile time: classes derived from BlockBox, and BlockBox itself,
      // get the block record, and other classes get the plain one below.
      part.box->AttachLayoutRecord(MakeOwn<BlockLayoutRecord>(nullptr, part.node.get()));
    } else {
      part.box->AttachLayoutRecord(MakeOwn<LayoutRecord>(nullptr, part.node.get()));
    }
    // Both maps are needed to get from an element to its style: the chain leads from element to
    // node, and the cascade from node to style.
    cascade_.styles[part.node.get()] = part.style.get();
    chain_.nodes[part.element] = part.node.get();
    if (parent) {
      // A child's node is tied to its parent's container.
      cascade_.containers[part.node.get()] = Container(*parent);
    } else {
      // A root has no parent to give it a width, so it gets 200 here. The expected widths in the
      // tests below are worked out from this figure.
      part.box->GetBoxSide()->SetBoxWidth(200);
    }
    return part;
  }
  // Follows the box to its content without a null check, so the part's box must still exist.
  ContainerContent* Container(Part& part) { return part.box->GetContainerContent(); }
  // Performs the two steps of a layout in order. The finishing step runs only when the children
  // report CONTENT_DONE; any other status is returned as it is.
  int32_t Run(Part& part) {
    ContainerContent* content = Container(part);
    const int32_t status =
        content->LayoutChildren(part.node.get(), &context_, nullptr, CONTENT_FROM_START);
    if (status != CONTENT_DONE) return status;
    return content->FinishLayout(&context_);
  }
  // An unchecked cast, valid only for parts whose class derives from BlockBox, such as those made
  // by Add with its default argument.
  static BlockBox* Block(Part& part) { return static_cast<BlockBox*>(part.box); }

  // Declared before chain_, which takes its address when it is constructed.
  CascadeDouble cascade_;
  NodeChain chain_{&cascade_};
  LayoutContext context_{nullptr};
  // Being the last member, it is destroyed first, before the cascade and the chain that refer to
  // its nodes.
  std::vector<Part> parts_;
};

TEST_F(BoxSideTest, TheContentIsLinkedToItsBoxAndLetGoWithIt) {
  parts_.reserve(1);
  Part& part = Add(HTML_ELEMENT_DIV, nullptr);
  ContainerContent* content = Container(part);
  ASSERT_NE(content, nullptr);
  // The content and the box must give the same side object, because the content reaches its
  // element and style through it.
  EXPECT_EQ(content->GetBoxSide(), part.box->GetBoxSide());
  EXPECT_EQ(content->GetBoxSide()->GetElement(), part.element);
  EXPECT_EQ(content->GetBoxSide()->GetStyle(), part.style.get());
  // A box without a record is not in a pass and has no style.
  part.box->ReleaseLayoutRecord();
  EXPECT_EQ(content->GetBoxSide()->GetStyle(), nullptr);
}

// Inputs first, then results: heights and margins of two siblings, the parent's padding, then
// where the siblings land, how tall the parent grows, and which margins pass out through it.
struct FlowRow {
  const char* name;
  int32_t a_height, a_top, a_bottom;
  int32_t b_height, b_top, b_bottom;
  int32_t parent_padding;
  int32_t a_y, b_y, parent_height;
  // Margins that leave the parent instead of taking up room inside it; an empty value means that
  // none do.
  MarginAccumulators top_to_parent;
  MarginAccumulators bottom_to_parent;
};

TEST_F(BoxSideTest, TwoRealBlocksStackWithCollapsedMargins) {
  // In the first row a ends at 10, the larger of 20 and 30 separates the siblings, so b is at 40
  // and the parent is 40 + 20 = 60 high. In the second, 20 and -5 add to 15, giving 25 and 45. In
  // the last, padding stops the margins: a is at 5 + 8 = 13, b at 23, and the height is 23 + 20 +
  // 12 + 5 = 60.
  const FlowRow rows[] = {
      {"siblings take the larger", 10, 0, 20, 20, 30, 0, 0, 0, 40, 60, {}, {}},
      {"a positive and a negative add", 10, 0, 20, 20, -5, 0, 0, 0, 25, 45, {}, {}},
      {"the first top and the last bottom go through the parent",
       10,
       8,
       0,
       20,
       0,
       12,
       0,
       0,
       10,
       30,
       {8, 0, 0},
       {12, 0, 0}},
      {"padding keeps them inside", 10, 8, 0, 20, 0, 12, 5, 13, 23, 60, {}, {}},
  };
  for (const FlowRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The previous round has deleted its boxes and nulled the pointers, so only nodes and styles
    // are dropped here.
    parts_.clear();
    // One slot each for parent, a and b, so that the three references below stay valid while parts
    // are added.
    parts_.reserve(3);
    Part& parent = Add(HTML_ELEMENT_DIV, nullptr);
    parent.style->paddingTop = static_cast<int16_t>(row.parent_padding);
    parent.style->paddingBottom = static_cast<int16_t>(row.parent_padding);
    Part& a = Add(HTML_ELEMENT_DIV, &parent);
    a.style->height = row.a_height;
    a.style->marginTop = static_cast<int16_t>(row.a_top);
    a.style->marginBottom = static_cast<int16_t>(row.a_bottom);
    Part& b = Add(HTML_ELEMENT_DIV, &parent);
    b.style->height = row.b_height;
    b.style->marginTop = static_cast<int16_t>(row.b_top);
    b.style->marginBottom = static_cast<int16_t>(row.b_bottom);

    EXPECT_EQ(Run(parent), CONTENT_DONE);
    EXPECT_EQ(Block(a)->GetY(), row.a_y);
    EXPECT_EQ(Block(b)->GetY(), row.b_y);
    EXPECT_EQ(Block(a)->GetHeight(), row.a_height);
    EXPECT_EQ(Block(b)->GetHeight(), row.b_height);
    EXPECT_EQ(parent.box->GetHeight(), row.parent_height);
    // The resized height told to the box must agree with the height it ends up with.
    EXPECT_EQ(parent.box->GetBoxSide()->GetResized(), row.parent_height);
    EXPECT_EQ(parent.box->GetBoxSide()->GetTopMargin(), row.top_to_parent);
    EXPECT_EQ(parent.box->GetBoxSide()->GetPendingMargin(), row.bottom_to_parent);
    // Both children stand in the parent's list as blocks.
    std::vector<LayoutItem*> items;
    // Walks the list in link order, so the checks below also prove that a comes before b.
    for (ListItem* item = Container(parent)->Items().First(); item; item = item->Next()) {
      items.push_back(static_cast<LayoutItem*>(item));
    }
    ASSERT_EQ(items.size(), 2u);
    // Both sides are LayoutItem pointers, so they compare equal even if that base lies at an
    // offset inside the box.
    EXPECT_EQ(items[0], static_cast<LayoutItem*>(Block(a)));
    EXPECT_EQ(items[1], static_cast<LayoutItem*>(Block(b)));
    // Deletes in the order of adding, parent first as in TearDown. The next line nulls the
    // pointers so that TearDown can't delete the last round's boxes a second time.
    for (Part& part : parts_) delete part.box;
    for (Part& part : parts_) part.box = nullptr;
  }
}

struct PercentRow {
  const char* name;
  int32_t parent_height;
  int32_t parent_padding;
  int32_t child_height;  // negative: per cent
  // The height the child has after layout, not merely the computed percentage, so an unresolved
  // one shows the height of its empty content.
  int32_t resolved;
};

// The given width includes the child's own padding but not its margins. Each case starts from the
// root's 200.
TEST_F(BoxSideTest, BlockChildrenAreGivenTheirWidths) {
  struct Row {
    const char* name;
    // The width takes three forms: the AUTO_16 marker, a positive number of pixels, or a negative
    // percentage.
    int16_t parent_padding, width, padding, margin;
    int16_t sizing;
    int32_t given;
  };
  // Auto gives 200 - 10 - 10 = 180, or 200 - 30 - 20 = 150 inside padding of 15, and the child's
  // own 4 changes nothing. A fixed 80 grows by 5 on each side to 90 unless border-box holds it at
  // 80. The percentage takes half of 200 - 40 = 160.
  const Row rows[] = {
      {"auto takes what the margins leave", 0, ComputedStyle::AUTO_16, 0, 10, 0, 180},
      {"inside the parent's padding", 15, ComputedStyle::AUTO_16, 4, 10, 0, 150},
      {"a fixed width adds its own padding", 0, 80, 5, 10, 0, 90},
      {"border-box keeps it", 0, 80, 5, 10, CSS_KW_BORDER_BOX, 80},
      {"a percentage of the content width", 20, -50, 0, 0, 0, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    parts_.clear();
    parts_.reserve(2);
    Part& parent = Add(HTML_ELEMENT_DIV, nullptr);
    parent.style->paddingLeft = parent.style->paddingRight = row.parent_padding;
    Part& child = Add(HTML_ELEMENT_DIV, &parent);
    child.style->width = row.width;
    child.style->paddingLeft = child.style->paddingRight = row.padding;
    child.style->marginLeft = child.style->marginRight = row.margin;
    // Zero stands for a row that leaves the box sizing as the reset style has it.
    if (row.sizing) child.style->boxSizing = row.sizing;
    child.style->height = 10;

    EXPECT_EQ(Run(parent), CONTENT_DONE);
    // The block item, the box and the child's content must all report the same width.
    EXPECT_EQ(Block(child)->GetItemWidth(), row.given);
    EXPECT_EQ(child.box->GetWidth(), row.given);
    EXPECT_EQ(Container(child)->GetWidth(), row.given);
    for (Part& part : parts_) delete part.box;
    for (Part& part : parts_) part.box = nullptr;
  }
}

TEST_F(BoxSideTest, AFloatAddsItsMarginsToTheWidthsItReportsToItsContainer) {
  // The parent floats too, so it gathers its children's widths.
  parts_.reserve(2);
  Part& parent = Add<FloatBox>(HTML_ELEMENT_DIV, nullptr);
  Part& floated = Add<FloatBox>(HTML_ELEMENT_DIV, &parent);
  // Its content is empty: what reaches the parent is the margins alone.
  floated.style->marginLeft = 5;
  floated.style->marginRight = 7;
  floated.style->height = 10;
  // Set in addition to the per-node entry that Add makes for the child.
  cascade_.container = Container(parent);

  EXPECT_EQ(Run(parent), CONTENT_DONE);
  // The outputs start at -1 so that a value the call never wrote can't pass for a result.
  int16_t narrow = -1;
  int16_t minimum = -1;
  int32_t maximum = -1;
  (void)Container(parent)->GetNarrowWidths(0, &narrow, &minimum, &maximum);
  // With no content to measure, only 5 + 7 = 12 remains, and the minimum and maximum widths
  // coincide.
  EXPECT_EQ(minimum, 12);
  EXPECT_EQ(maximum, 12);
}

TEST_F(BoxSideTest, PercentageHeightsResolveAgainstTheParentBox) {
  // Half of 200 is 100 with or without the parent's padding of 10. Against an auto parent the
  // percentage has nothing to resolve against, so the empty child stays at 0, while 30 pixels need
  // no parent height.
  const PercentRow rows[] = {
      {"half of a fixed parent", 200, 0, -50, 100},
      {"a fixed parent's padding is outside its height", 200, 10, -50, 100},
      {"an auto parent leaves it auto", ComputedStyle::AUTO_32, 0, -50, 0},
      {"pixels stay pixels", ComputedStyle::AUTO_32, 0, 30, 30},
  };
  for (const PercentRow& row : rows) {
    SCOPED_TRACE(row.name);
    parts_.clear();
    parts_.reserve(2);
    Part& parent = Add(HTML_ELEMENT_DIV, nullptr);
    parent.style->height = row.parent_height;
    parent.style->paddingTop = static_cast<int16_t>(row.parent_padding);
    Part& child = Add(HTML_ELEMENT_DIV, &parent);
    child.style->height = row.child_height;

    HeightAncestor ancestor;
    // Asked before Run, so the answer comes from the styles and not from a finished layout. Index
    // 0 is the parent.
    ASSERT_TRUE(child.box->GetBoxSide()->GetHeightAncestor(0, &ancestor));
    EXPECT_EQ(ancestor.kind, HeightAncestor::CONTAINER);
    EXPECT_EQ(ancestor.element_type, HTML_ELEMENT_DIV);
    EXPECT_EQ(ancestor.specified_height, row.parent_height);
    // Only the top padding was set, so the sum equals that one value.
    EXPECT_EQ(ancestor.vertical_borders_paddings, row.parent_padding);
    // The parent is the root, so there is no second ancestor to report.
    EXPECT_FALSE(child.box->GetBoxSide()->GetHeightAncestor(1, &ancestor));

    EXPECT_EQ(Run(parent), CONTENT_DONE);
    EXPECT_EQ(child.box->GetHeight(), row.resolved);
    for (Part& part : parts_) delete part.box;
    for (Part& part : parts_) part.box = nullptr;
  }
}

TEST_F(BoxSideTest, ContentTallerThanAFixedHeightOverflowsTheBox) {
  struct Row {
    const char* name;
    int32_t parent_height;
    int16_t overflow;
    // The bound is how far content reaches below the box: a child of 50 in a box of 20 gives 30.
    // It is 0 when the content is clipped or when an auto height grows to 50.
    int32_t height, bottom_bound;
  };
  const Row rows[] = {
      {"visible content reaches below", 20, CSS_KW_VISIBLE, 20, 30},
      {"hidden content is clipped", 20, CSS_KW_HIDDEN, 20, 0},
      {"an auto height takes it in", ComputedStyle::AUTO_32, CSS_KW_VISIBLE, 50, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    parts_.clear();
    parts_.reserve(2);
    Part& parent = Add(HTML_ELEMENT_DIV, nullptr);
    parent.style->height = row.parent_height;
    parent.style->overflowX = row.overflow;
    Part& child = Add(HTML_ELEMENT_DIV, &parent);
    child.style->height = 50;

    EXPECT_EQ(Run(parent), CONTENT_DONE);
    EXPECT_EQ(parent.box->GetHeight(), row.height);
    const OverflowBounds& bounds = static_cast<BlockLevelBox*>(parent.box)->GetOverflowBounds();
    EXPECT_EQ(bounds.bottom, row.bottom_bound);
    // The child's width is auto, so it fits its parent and nothing reaches out sideways.
    EXPECT_EQ(bounds.right, 0);
    for (Part& part : parts_) delete part.box;
    for (Part& part : parts_) part.box = nullptr;
  }
}

// No layout is run: these answers follow from the class of the box and its place in the tree.
TEST_F(BoxSideTest, TheBoxKindAnswersTheQueries) {
  parts_.reserve(4);
  Part& block = Add<BlockBox>(HTML_ELEMENT_DIV, nullptr);
  Part& scroll = Add<ScrollBlockBox>(HTML_ELEMENT_DIV, &block);
  Part& floated = Add<FloatBox>(HTML_ELEMENT_DIV, &block);
  Part& absolute = Add<AbsoluteBlockBox>(HTML_ELEMENT_DIV, &block);
  struct Row {
    const char* name;
    Part* part;
    bool float_root, floating_or_positioned, is_float, absolute, root;
  };
  // Only the first part was added without a parent, so it alone answers as the document root.
  const Row rows[] = {
      {"a plain block", &block, false, false, false, false, true},
      {"a scrolled block heads its floats", &scroll, true, false, false, false, false},
      {"a float", &floated, true, true, true, false, false},
      {"an absolute block", &absolute, true, true, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ContentBoxSide* side = row.part->box->GetBoxSide();
    EXPECT_EQ(side->IsFloatRoot(), row.float_root);
    // The two answers are opposites: a box that heads its own floats does not let them through to
    // an outer list.
    EXPECT_EQ(side->AdmitsFloats(), !row.float_root);
    EXPECT_EQ(side->IsFloatingOrPositioned(), row.floating_or_positioned);
    EXPECT_EQ(side->IsFloat(), row.is_float);
    EXPECT_EQ(side->IsAbsolutelyPositioned(), row.absolute);
    EXPECT_EQ(side->IsDocumentRoot(), row.root);
    EXPECT_FALSE(side->IsTableCell());
    // For boxes that are not cells, -1 means that there is no fixed width.
    EXPECT_EQ(side->GetCellFixedWidth(), -1);
  }
}

TEST_F(BoxSideTest, ACellsFixedWidthLeavesOutItsPaddingsAndBorders) {
  struct Row {
    int16_t width, padding, border;
    int32_t fixed;
  };
  // Padding and border are taken off on both sides: 100 - 2 * 5 - 2 * 2 = 86. For a width of 10
  // the same sum gives -4, which is raised to 0. A border of -1 takes nothing off, and auto or
  // percentage widths answer -1.
  const Row rows[] = {
      {ComputedStyle::AUTO_16, 2, 1, -1},
      {100, 0, -1, 100},
      {100, 0, 0, 100},
      {100, 5, 2, 86},
      {10, 5, 2, 0},
      {-50, 0, 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    parts_.clear();
    parts_.reserve(1);
    Part& cell = Add<TableCellBox>(HTML_ELEMENT_TD, nullptr);
    cell.style->width = row.width;
    cell.style->paddingLeft = cell.style->paddingRight = row.padding;
    cell.style->borderLeftWidth = cell.style->borderRightWidth = row.border;
    // In CSS a border without a style has no width, so a visible style is needed for the border
    // widths to count.
    cell.style->borderLeftStyle = cell.style->borderRightStyle = CSS_KW_SOLID;
    ContentBoxSide* side = cell.box->GetBoxSide();
    EXPECT_TRUE(side->IsTableCell());
    EXPECT_TRUE(side->IsFloatRoot());
    EXPECT_EQ(side->GetCellFixedWidth(), row.fixed);
    delete cell.box;
    cell.box = nullptr;
  }
}

TEST_F(BoxSideTest, OnlyATdOrThCellWithNowrapHasIt) {
  struct Row {
    int32_t type;
    bool cell;
    bool nowrap;
    bool answer;
  };
  // The last three rows each drop one condition: the attribute, the TD or TH element, and the cell
  // box. Each one alone must turn the answer to false.
  const Row rows[] = {
      {HTML_ELEMENT_TD, true, true, true},   {HTML_ELEMENT_TH, true, true, true},
      {HTML_ELEMENT_TD, true, false, false}, {HTML_ELEMENT_DIV, true, true, false},
      {HTML_ELEMENT_TD, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    parts_.clear();
    parts_.reserve(1);
    // Both branches yield a reference to the stored part, so nothing is copied; a Part could not
    // be, as it holds unique pointers.
    Part& part = row.cell ? Add<TableCellBox>(row.type, nullptr) : Add<BlockBox>(row.type, nullptr);
    if (row.nowrap) {
      ASSERT_GE(part.element->SetAttribute(HTML_ATTRIBUTE_NOWRAP, ATTR_NUMBER, 1, false,
                                           XML_NS_INDEX_HTML, false, false, false, true, false),
                0);
    }
    EXPECT_EQ(part.box->GetBoxSide()->CellHasNowrap(), row.answer);
    delete part.box;
    part.box = nullptr;
  }
}

TEST_F(BoxSideTest, TheStrutIsTheLineHeightAndTheFontsExtent) {
  struct Row {
    const char* name;
    int32_t line_height;
    int32_t strut;
  };
  // Ascent 10, descent 4, internal leading 2.
  const Row rows[] = {
      {"normal is the font's extent", ComputedStyle::LINE_HEIGHT_NORMAL, 14},
      {"an em multiple leaves out the leading", -1500, 18},
      {"pixels in thousandths", 20000, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    parts_.clear();
    parts_.reserve(1);
    Part& part = Add(HTML_ELEMENT_P, nullptr);
    part.style->lineHeight = row.line_height;
    part.style->fontAscent = 10;
    part.style->fontDescent = 4;
    part.style->fontInternalLeading = 2;
    int32_t strut = -1;
    int32_t ascent = -1;
    int32_t descent = -1;
    part.box->GetBoxSide()->GetStrut(&strut, &ascent, &descent);
    EXPECT_EQ(strut, row.strut);
    // The ascent and descent come from the font as they are; the line height changes only the
    // strut.
    EXPECT_EQ(ascent, 10);
    EXPECT_EQ(descent, 4);
    // Outside a walk there is no view to measure a space with.
    EXPECT_EQ(part.box->GetBoxSide()->GetSpaceWidth(), 0);
    delete part.box;
    part.box = nullptr;
  }
}

TEST_F(BoxSideTest, FloatBandsComeFromTheNearestBoxThatHeadsAFloatList) {
  parts_.reserve(4);
  Part& root = Add<ScrollBlockBox>(HTML_ELEMENT_DIV, nullptr);
  Part& child = Add(HTML_ELEMENT_DIV, &root);
  Part& grandchild = Add(HTML_ELEMENT_DIV, &child);
  // A left float 60 wide and 30 high at the root's top.
  FloatBox* floated = Float(root.element, true, 0, 0, 60, 30);
  // The float is registered with the root's list alone, so the descendants can know of it only by
  // asking upwards.
  root.box->GetFormattingContext()->Floats()->RegisterFloat(floated);

  // The root and both descendants must give the same answers, which shows that the search starts
  // at the box itself and goes up through plain blocks.
  for (Part* part : {&root, &child, &grandchild}) {
    FloatBands* bands = part->box->GetBoxSide()->GetFloatBands();
    ASSERT_NE(bands, nullptr);
    const FloatBand beside = bands->GetBand(0, 0, 200, 50, 12);
    EXPECT_EQ(beside.x, 60);
    // The float covers the first 60 of 200, which leaves 140 beside it.
    EXPECT_EQ(beside.width, 140);
    // Clearing from 5 must move down to the float's bottom edge at 30.
    EXPECT_EQ(bands->GetClearanceY(CSS_KW_LEFT, 5), 30);
  }
  // Outside any box that heads floats there is no list to ask.
  Part& alone = Add(HTML_ELEMENT_DIV, nullptr);
  EXPECT_EQ(alone.box->GetBoxSide()->GetFloatBands(), nullptr);
}

}  // namespace
}  // namespace layout_test
