// The box and content choice by display, float, position, stacking and
// overflow, and that every class the factory makes leaves the document
// budget as it found it.
#include "core/layout/factory/box_choice.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "core/doctree/hooks/layout_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/boxes/inline_boxes.h"
#include "core/layout/boxes/light_nodes.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/inline_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_content.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

// Means z-index auto. For a relative block or inline box even 0 and -1 count as a stacking
// z-index, as rows below expect, so auto needs a value that no numbered row uses. ChooseBoxClass
// has to read this same number as auto, or the rows that expect non-stacking relative classes
// fail.
constexpr int32_t Z_AUTO = INT32_MIN + 1;
// The css_float of a box that does not float; rows with CSS_KW_LEFT or CSS_KW_RIGHT are the
// floated ones.
constexpr int16_t NO_FLOAT = 1;

// One input for ChooseBoxClass and the class it must return. The rows fill it by position, so a
// field added or moved here has to be added or moved in every row, and neighbours of the same
// integer type swap without a compile error.
struct PlacementCase {
  int16_t display;
  int16_t css_float;
  int16_t position;
  int32_t z_index;
  // Only a static or relative box that does not float can turn this into a scroll class: hidden,
  // auto and scroll do so for a static one, visible does not.
  int16_t overflow_x;
  // Gives a static box the scroll class although its overflow is visible, both as a block and as a
  // list item.
  bool fieldset;
  BoxClass expected;
};

// The rows pin which property wins. A table with float left, static position, z-index 3 and hidden
// overflow is a plain FLOAT: the float decides first, z-index counts only with a position, and
// overflow is no longer looked at. A list item floated right with absolute position is
// FLOAT_LIST_ITEM, so float beats absolute too. Without a float, an absolute block with hidden
// overflow stays ABSOLUTE_BLOCK, so position beats overflow.
TEST(BoxChoiceTest, BlockListItemAndInlineClassesFollowFloatPositionStackingAndOverflow) {
  const PlacementCase cases[] = {
      // Blocks, tables and marquees consult float first.
      {CSS_KW_BLOCK, CSS_KW_LEFT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_FLOAT},
      {CSS_KW_BLOCK, CSS_KW_RIGHT, CSS_KW_RELATIVE, 3, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_STACKING_FLOAT},
      {CSS_KW_TABLE, CSS_KW_LEFT, CSS_KW_STATIC, 3, CSS_KW_HIDDEN, false, BoxClass::FLOAT},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_HIDDEN, false,
       BoxClass::RELATIVE_SCROLL_BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_RELATIVE, 1, CSS_KW_HIDDEN, false,
       BoxClass::RELATIVE_STACKING_SCROLL_BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_RELATIVE, 0, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_STACKING_BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_AUTO, false, BoxClass::SCROLL_BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_STATIC, 5, CSS_KW_VISIBLE, false, BoxClass::BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, true, BoxClass::SCROLL_BLOCK},
      {CSS_KW_WAP_MARQUEE, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::SCROLL_BLOCK},
      {CSS_KW_TABLE, NO_FLOAT, CSS_KW_ABSOLUTE, 2, CSS_KW_VISIBLE, false,
       BoxClass::ABSOLUTE_STACKING_BLOCK},
      // A fixed box stacks even with z-index auto.
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_FIXED, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::ABSOLUTE_STACKING_BLOCK},
      {CSS_KW_BLOCK, NO_FLOAT, CSS_KW_ABSOLUTE, Z_AUTO, CSS_KW_HIDDEN, false,
       BoxClass::ABSOLUTE_BLOCK},
      // List items: no relative scroll variants.
      {CSS_KW_LIST_ITEM, CSS_KW_LEFT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_FLOAT_LIST_ITEM},
      {CSS_KW_LIST_ITEM, CSS_KW_LEFT, CSS_KW_RELATIVE, 1, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_STACKING_FLOAT_LIST_ITEM},
      {CSS_KW_LIST_ITEM, CSS_KW_RIGHT, CSS_KW_ABSOLUTE, 1, CSS_KW_VISIBLE, false,
       BoxClass::FLOAT_LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_HIDDEN, false,
       BoxClass::RELATIVE_LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_RELATIVE, 1, CSS_KW_HIDDEN, false,
       BoxClass::RELATIVE_STACKING_LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_SCROLL, false,
       BoxClass::SCROLL_LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, true,
       BoxClass::SCROLL_LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_FIXED, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::ABSOLUTE_STACKING_LIST_ITEM},
      {CSS_KW_LIST_ITEM, NO_FLOAT, CSS_KW_ABSOLUTE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::ABSOLUTE_LIST_ITEM},
      // Run-in and compact whatever else holds.
      {CSS_KW_RUN_IN, CSS_KW_LEFT, CSS_KW_RELATIVE, 1, CSS_KW_HIDDEN, false, BoxClass::BLOCK},
      {CSS_KW_COMPACT, CSS_KW_LEFT, CSS_KW_ABSOLUTE, 1, CSS_KW_HIDDEN, false, BoxClass::COMPACT},
      // Inline blocks and tables, inline and everything else: only
      // position and stacking count, a float does not.
      {CSS_KW_INLINE_TABLE, NO_FLOAT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_INLINE_BLOCK},
      {CSS_KW_INLINE_BLOCK, NO_FLOAT, CSS_KW_RELATIVE, 4, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_STACKING_INLINE_BLOCK},
      {CSS_KW_INLINE_BLOCK, CSS_KW_LEFT, CSS_KW_ABSOLUTE, 4, CSS_KW_HIDDEN, false,
       BoxClass::INLINE_BLOCK},
      {CSS_KW_INLINE, CSS_KW_LEFT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false, BoxClass::INLINE},
      {CSS_KW_INLINE, NO_FLOAT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_INLINE},
      {CSS_KW_INLINE, NO_FLOAT, CSS_KW_RELATIVE, -1, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_STACKING_INLINE},
      {CSS_KW_NONE, NO_FLOAT, CSS_KW_RELATIVE, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::RELATIVE_INLINE},
      {200, CSS_KW_LEFT, CSS_KW_ABSOLUTE, Z_AUTO, CSS_KW_VISIBLE, false, BoxClass::INLINE},
      // Table parts.
      {CSS_KW_TABLE_ROW_GROUP, NO_FLOAT, CSS_KW_RELATIVE, 1, CSS_KW_HIDDEN, false,
       BoxClass::TABLE_ROW_GROUP},
      {CSS_KW_TABLE_HEADER_GROUP, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::TABLE_ROW_GROUP},
      {CSS_KW_TABLE_FOOTER_GROUP, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::TABLE_ROW_GROUP},
      {CSS_KW_TABLE_COLUMN_GROUP, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::TABLE_COLUMN},
      {CSS_KW_TABLE_COLUMN, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::TABLE_COLUMN},
      {CSS_KW_TABLE_ROW, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::TABLE_ROW},
      {CSS_KW_TABLE_CELL, CSS_KW_LEFT, CSS_KW_RELATIVE, 1, CSS_KW_HIDDEN, false,
       BoxClass::TABLE_CELL},
      {CSS_KW_TABLE_CAPTION, NO_FLOAT, CSS_KW_STATIC, Z_AUTO, CSS_KW_VISIBLE, false,
       BoxClass::TABLE_CAPTION},
  };
  // Starts each row from a new BoxPlacement and sets just the columns of the row. The table flags
  // and the origin keep their defaults, which must be neutral: the table part rows expect the
  // plain TABLE_ROW, TABLE_CELL and TABLE_CAPTION.
  for (const PlacementCase& c : cases) {
    BoxPlacement p;
    p.display = c.display;
    p.css_float = c.css_float;
    p.position = c.position;
    p.z_index = c.z_index;
    p.overflow_x = c.overflow_x;
    p.fieldset = c.fieldset;
    // The rows have no names, so the trace prints their inputs. The fieldset flag is not among
    // them; the two static list items that differ only in it are told apart by the expected class,
    // SCROLL_LIST_ITEM against LIST_ITEM.
    SCOPED_TRACE(testing::Message()
                 << "display " << c.display << " float " << c.css_float << " position "
                 << c.position << " z " << c.z_index << " overflow " << c.overflow_x);
    // Comparing names instead of enum values makes a failure print the two classes in words. This
    // needs a distinct name for each class, since two classes with one name would compare as
    // equal.
    EXPECT_STREQ(BoxClassName(c.expected), BoxClassName(ChooseBoxClass(p)));
  }
}

// Collapsed borders win over frame or rules: a cell with both flags is COLLAPSING_TABLE_CELL, and
// only with the second alone is it RULED_TABLE_CELL. A row looks at collapsing but not at frame or
// rules. A caption looks at neither flag and takes its variant from the origin.
TEST(BoxChoiceTest, TablePartVariantsFollowTheTableAndTheOrigin) {
  struct Case {
    int16_t display;
    bool collapses;
    bool frame_or_rules;
    // Matters for the caption alone in these rows: 7 gives the variant, 4 the plain caption. A
    // cell with origin 4 stays a plain cell.
    int32_t origin;
    BoxClass expected;
  } cases[] = {
      {CSS_KW_TABLE_ROW, true, false, 0, BoxClass::COLLAPSING_TABLE_ROW},
      {CSS_KW_TABLE_ROW, false, true, 0, BoxClass::TABLE_ROW},
      {CSS_KW_TABLE_CELL, true, true, 0, BoxClass::COLLAPSING_TABLE_CELL},
      {CSS_KW_TABLE_CELL, false, true, 0, BoxClass::RULED_TABLE_CELL},
      {CSS_KW_TABLE_CELL, false, false, 4, BoxClass::TABLE_CELL},
      {CSS_KW_TABLE_CAPTION, false, false, 7, BoxClass::TABLE_CAPTION_VARIANT},
      {CSS_KW_TABLE_CAPTION, true, true, 4, BoxClass::TABLE_CAPTION},
  };
  for (const Case& c : cases) {
    // Float, position, z-index and overflow stay at their defaults, so a difference between two
    // rows comes from the table flags, the origin or the display.
    BoxPlacement p;
    p.display = c.display;
    p.table_collapses = c.collapses;
    p.table_has_frame_or_rules = c.frame_or_rules;
    p.origin = c.origin;
    EXPECT_STREQ(BoxClassName(c.expected), BoxClassName(ChooseBoxClass(p))) << c.display;
  }
}

// For block-like displays overflow is asked before shrinking: compact with hidden overflow and
// both shrink flags set is SCROLLABLE, not SHRINK_TO_FIT. A marquee wins over both. Tables, cells,
// captions and inlines ignore overflow, and rows, columns and their groups have no content of
// their own.
TEST(BoxChoiceTest, ContentByDisplay) {
  struct Case {
    int16_t display;
    int16_t overflow_x;
    // Either this or replaced_as_container is enough for SHRINK_TO_FIT when overflow is visible:
    // the list item row sets only this one, the run-in row only the other.
    bool shrink;
    bool replaced_as_container;
    // Read for the two table displays, where collapse selects COLLAPSED_TABLE and separate selects
    // TABLE. The other rows leave it at 0.
    int16_t border_collapse;
    ContentClass expected;
  } cases[] = {
      {CSS_KW_WAP_MARQUEE, CSS_KW_HIDDEN, true, false, 0, ContentClass::MARQUEE},
      {CSS_KW_BLOCK, CSS_KW_VISIBLE, false, false, 0, ContentClass::BLOCK},
      {CSS_KW_LIST_ITEM, CSS_KW_VISIBLE, true, false, 0, ContentClass::SHRINK_TO_FIT},
      {CSS_KW_RUN_IN, CSS_KW_VISIBLE, false, true, 0, ContentClass::SHRINK_TO_FIT},
      {CSS_KW_COMPACT, CSS_KW_HIDDEN, true, true, 0, ContentClass::SCROLLABLE},
      {CSS_KW_INLINE_BLOCK, CSS_KW_AUTO, false, false, 0, ContentClass::SCROLLABLE},
      {CSS_KW_TABLE, CSS_KW_VISIBLE, false, false, CSS_KW_COLLAPSE, ContentClass::COLLAPSED_TABLE},
      {CSS_KW_INLINE_TABLE, CSS_KW_HIDDEN, false, false, CSS_KW_SEPARATE, ContentClass::TABLE},
      {CSS_KW_TABLE_ROW_GROUP, CSS_KW_VISIBLE, false, false, 0, ContentClass::NONE},
      {CSS_KW_TABLE_COLUMN_GROUP, CSS_KW_VISIBLE, false, false, 0, ContentClass::NONE},
      {CSS_KW_TABLE_HEADER_GROUP, CSS_KW_VISIBLE, false, false, 0, ContentClass::NONE},
      {CSS_KW_TABLE_FOOTER_GROUP, CSS_KW_VISIBLE, false, false, 0, ContentClass::NONE},
      {CSS_KW_TABLE_ROW, CSS_KW_VISIBLE, false, false, 0, ContentClass::NONE},
      {CSS_KW_TABLE_COLUMN, CSS_KW_VISIBLE, false, false, 0, ContentClass::NONE},
      {CSS_KW_TABLE_CELL, CSS_KW_HIDDEN, true, false, 0, ContentClass::CONTAINER},
      {CSS_KW_TABLE_CAPTION, CSS_KW_VISIBLE, false, false, 0, ContentClass::CONTAINER},
      {CSS_KW_INLINE, CSS_KW_HIDDEN, true, true, 0, ContentClass::INLINE},
      {400, CSS_KW_VISIBLE, false, false, 0, ContentClass::INLINE},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ContentClassName(c.expected), ContentClassName(ChooseContentByDisplay(
                                                   c.display, c.overflow_x, c.shrink,
                                                   c.replaced_as_container, c.border_collapse)))
        << c.display;
  }
}

class BoxMakingTest : public LayoutFixture {};

// Every class is made and destroyed with the budget back where it was, the
// element linked to no box afterwards; a light node takes no content and
// frees the one it was given.
TEST_F(BoxMakingTest, EveryClassMadeAndDestroyedLeavesTheBudgetUnchanged) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  // Read after the element is made, so the element's own cost is part of the baseline and does not
  // disturb the comparisons below.
  const int32_t before = Used();
  // Walks the enum by number from 1, since NONE is checked separately at the end. The bound is the
  // last class visited: one with a higher value is not covered until the bound is moved, and the
  // numbers in between must have no gaps.
  for (int i = 1; i <= static_cast<int>(BoxClass::RELATIVE_STACKING_INLINE_BLOCK); ++i) {
    const auto box_class = static_cast<BoxClass>(i);
    SCOPED_TRACE(BoxClassName(box_class));
    // The content is handed over with the call. From here on the box owns it or has already freed
    // it, so the test has no content of its own to release.
    LayoutNode* box = MakeLayoutBox(box_class, element, MakeContent(ContentClass::BLOCK));
    ASSERT_NE(box, nullptr);
    // Shows that making the box is charged to the budget at all. Without this, the equality after
    // the delete would also hold for a box that was never counted.
    EXPECT_GT(Used(), before);
    EXPECT_EQ(box->GetElement(), element);
    if (IsLightBoxClass(box_class)) {
      EXPECT_EQ(box->GetContent(), nullptr);
    } else {
      ASSERT_NE(box->GetContent(), nullptr);
      // The link between box and content goes both ways, and the content has to point at the box
      // that now owns it.
      EXPECT_EQ(box->GetContent()->GetBox(), box);
    }
    // Links the element to the box, so that deleting the box has a link to clear and the null
    // check after it tests the destructor.
    element->SetLayoutBox(box);
    delete box;
    EXPECT_EQ(element->GetLayoutBox(), nullptr);
    EXPECT_EQ(Used(), before);
  }
  // Here the contents live and die without ever being given to a box, so their destructors must
  // cope with having none. As above, the bound names the last class visited.
  for (int i = 1; i <= static_cast<int>(ContentClass::SELECT); ++i) {
    const auto content_class = static_cast<ContentClass>(i);
    SCOPED_TRACE(ContentClassName(content_class));
    Own<BoxContent> content = MakeContent(content_class);
    ASSERT_NE(content, nullptr);
    // Frees the content before the budget is read; left to the end of the scope, it would still be
    // counted.
    content.reset();
    EXPECT_EQ(Used(), before);
  }
  // With no box to take it, the content passed in must still be freed, because the caller gave up
  // its ownership. The budget check that follows would show it if it stayed alive.
  EXPECT_EQ(MakeLayoutBox(BoxClass::NONE, element, MakeContent(ContentClass::INLINE)), nullptr);
  EXPECT_EQ(Used(), before);
}

// The made box is of the class its name says.
TEST_F(BoxMakingTest, MadeBoxesHaveTheChosenType) {
  MarkupNode* element = Element(HTML_ELEMENT_DIV);
  struct Case {
    BoxClass box_class;
    // A reference, because type_info cannot be copied. The objects typeid refers to live until the
    // program ends.
    const std::type_info& type;
  } cases[] = {
      {BoxClass::RELATIVE_STACKING_SCROLL_BLOCK, typeid(RelativeStackingScrollBlockBox)},
      {BoxClass::RELATIVE_STACKING_LIST_ITEM, typeid(RelativeStackingListItemBox)},
      {BoxClass::ABSOLUTE_STACKING_LIST_ITEM, typeid(AbsoluteStackingListItemBox)},
      {BoxClass::COLLAPSING_TABLE_ROW, typeid(CollapsingTableRowBox)},
      {BoxClass::TABLE_CAPTION_VARIANT, typeid(TableCaptionBoxVariant)},
      {BoxClass::COMPACT_RUN_IN, typeid(CompactRunInBox)},
      {BoxClass::LINE_BREAK, typeid(LineBreakBox)},
  };
  for (const Case& c : cases) {
    LayoutNode* box = MakeLayoutBox(c.box_class, element, MakeContent(ContentClass::INLINE));
    ASSERT_NE(box, nullptr);
    // On a dereferenced pointer to a polymorphic class typeid gives the most derived type. A box
    // of a base or sibling class therefore fails, even where it would behave much the same.
    EXPECT_EQ(typeid(*box), c.type) << BoxClassName(c.box_class);
    delete box;
  }
}

}  // namespace
}  // namespace layout_test
