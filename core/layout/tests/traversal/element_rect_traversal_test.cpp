/*
 * These tests check the walks that find where an element or box lies on the page. The fixture
 * builds a small box tree by hand, and each test starts a walk at the root element and compares
 * the rectangle it reports, printed as text, with an expected string. The element rectangle walk
 * gives inclusive right and bottom edges, while the offset walk and the two box walks give
 * exclusive ones, so the same block ends at 299,59 in one table and at 300,60 in another. The last
 * test skips the tree and hands words straight to the walk.
 */
#include "core/layout/traversal/element_rect_traversal.h"

#include <gtest/gtest.h>

#include "core/layout/tests/traversal/traversal_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

// Positions are relative to the parent box, so p at y -30 inside a at y 10 lands at -20 on the
// page. GoogleTest runs SetUp again for each test, so a change to the view or the tree does not
// reach the next one.
class ElementRectTest : public TraversalFixture {
 protected:
  // root
  //   a (0, 10) 300 x 50, borders 2, padding 3
  //     p: positioned (5, -30) 20 x 20, above a
  //   layer: a layer of its own (40, 100) 30 x 30
  //     inner (1, 2) 5 x 5
  //   b (0, 150) 300 x 100
  void SetUp() override {
    TraversalFixture::SetUp();
    root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
    a = Child<BlockBox>(root, "a", 0, 10, 300, 50);
    for (int16_t* side : {&StyleOf(a).borderLeftWidth, &StyleOf(a).borderTopWidth,
                          &StyleOf(a).borderRightWidth, &StyleOf(a).borderBottomWidth}) {
      *side = 2;
    }
    // With the borders of 2 this insets the content by 5 on each side, which turns a's 0,10 299,59
    // into 5,15 294,54.
    StyleOf(a).paddingLeft = StyleOf(a).paddingTop = 3;
    StyleOf(a).paddingRight = StyleOf(a).paddingBottom = 3;
    p = Child<RelativeBlockBox>(a, "p", 5, -30, 20, 20);
    layer = Child<RelativeStackingBlockBox>(root, "layer", 40, 100, 30, 30);
    inner = Child<BlockBox>(layer, "inner", 1, 2, 5, 5);
    b = Child<BlockBox>(root, "b", 0, 150, 300, 100);
    // The tree is built by hand, so layer's entry must also be put into root's stacking context
    // here, with its z value set before the insertion.
    layer->GetListEntry()->SetZ(1);
    root->GetStackingContext()->Insert(layer->GetListEntry());
  }

  // Runs a fresh walk for each call and returns the inclusive edges, or "none" when the walk has
  // no result.
  std::string RectOf(LayoutBox* box, int32_t mode) {
    ElementRectTraversal walk(nullptr, &view_, box->GetElement(), mode);
    EXPECT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
    // The cases of a test share view_, so a translation left over from one walk would carry into
    // the next.
    EXPECT_EQ(view_.tx, 0);
    EXPECT_EQ(view_.ty, 0);
    TraversalRect r;
    if (!walk.GetResult(&r)) return "none";
    return Format("%d,%d %d,%d", r.left, r.top, r.right, r.bottom);
  }

  LayoutBox* root = nullptr;
  LayoutBox* a = nullptr;
  LayoutBox* p = nullptr;
  LayoutBox* layer = nullptr;
  LayoutBox* inner = nullptr;
  LayoutBox* b = nullptr;
};

TEST_F(ElementRectTest, ABlockGivesItsContentBorderOrPaintedRectangle) {
  struct Case {
    const char* name;
    int32_t mode;
    const char* rect;
  } cases[] = {
      {"a", ELEMENT_RECT_BORDER, "0,10 299,59"},
      {"a", ELEMENT_RECT_CONTENT, "5,15 294,54"},
      // The positioned child above the block is part of what it paints.
      {"a", ELEMENT_RECT_EXTENT, "0,-20 299,59"},
      {"p", ELEMENT_RECT_BORDER, "5,-20 24,-1"},
      {"inner", ELEMENT_RECT_BORDER, "41,102 45,106"},  // inside a layer
      {"b", ELEMENT_RECT_BORDER, "0,150 299,249"},
      {"root", ELEMENT_RECT_BORDER, "0,0 299,399"},
  };
  // Looking up a missing name would add a null box, which RectOf dereferences, so every name used
  // in cases needs an entry here.
  std::map<std::string, LayoutBox*> boxes = {
      {"a", a}, {"p", p}, {"inner", inner}, {"b", b}, {"root", root}};
  for (const Case& c : cases) {
    EXPECT_EQ(RectOf(boxes[c.name], c.mode), c.rect) << c.name << " " << c.mode;
  }
}

TEST_F(ElementRectTest, TheRectangleIsInDocumentCoordinatesWhereverTheViewIsScrolled) {
  view_.view_x = 7;
  // Scrolled by 120, b would stand at 30 in the window, but the expected top stays 150.
  view_.view_y = 120;
  EXPECT_EQ(RectOf(b, ELEMENT_RECT_BORDER), "0,150 299,249");
}

TEST_F(ElementRectTest, AnElementWithoutABoxHasNoRectangle) {
  MarkupNode* bare = Element(HTML_ELEMENT_SPAN, a->GetElement());
  ElementRectTraversal walk(nullptr, &view_, bare, ELEMENT_RECT_BORDER);
  // Finding nothing is not a failure: the walk still returns 0, and only GetResult tells that
  // there is no rectangle.
  EXPECT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
  TraversalRect r;
  EXPECT_FALSE(walk.GetResult(&r));
}

}  // namespace
}  // namespace layout_test

#include "core/layout/traversal/box_offset_traversal.h"
#include "core/layout/traversal/element_box_walk_traversal.h"

namespace layout_test {
namespace {

// Each offset is a sum along the parents: inner starts at 40 + 1, 100 + 2 and is 5 wide and high,
// which gives 41,102 46,107. The case after the layer shows that the layer's own offset does not
// stay in the sum.
TEST_F(ElementRectTest, TheOffsetWalkAddsUpThePlacesOfTheBoxesOnTheWay) {
  struct Case {
    const char* name;
    LayoutBox* box;
    const char* rect;
  } cases[] = {
      {"a block", a, "0,10 300,60"},
      {"a positioned box above its parent", p, "5,-20 25,0"},
      {"inside a layer", inner, "41,102 46,107"},
      {"after a layer", b, "0,150 300,250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxOffsetTraversal walk(nullptr, c.box);
    EXPECT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
    ASSERT_TRUE(walk.IsFound());
    EXPECT_EQ(Format("%d,%d %d,%d", walk.Rect().left, walk.Rect().top, walk.Rect().right,
                     walk.Rect().bottom),
              c.rect);
  }
  // A box whose element is not in the walked tree is not found.
  LayoutBox* elsewhere = Child<BlockBox>(nullptr, "elsewhere", 3, 4, 10, 10);
  // As elsewhere was made without a parent, a walk from root cannot meet it; it ends with 0 and
  // IsFound stays false.
  BoxOffsetTraversal missing(nullptr, elsewhere);
  EXPECT_EQ(missing.TraverseDocument(root->GetElement(), nullptr, false), 0);
  EXPECT_FALSE(missing.IsFound());
}

std::string Text(const LayoutRect& r) {
  return Format("%d,%d %d,%d", r.left, r.top, r.right, r.bottom);
}

TEST_F(ElementRectTest, TheTreesBoxWalksAreAnsweredByTheBoxWalk) {
  BoxOffsetWalk offset(nullptr, inner);
  ASSERT_EQ(TraverseElementBoxes(nullptr, &offset, root->GetElement()), STATUS_OK);
  ASSERT_TRUE(offset.IsFound());
  EXPECT_EQ(Text(offset.Rect()), "41,102 46,107");  // right and bottom exclusive

  struct Case {
    LayoutBox* box;
    int32_t mode;
    const char* rect;
  } cases[] = {
      {a, ELEMENT_RECT_BORDER, "0,10 300,60"},
      {a, ELEMENT_RECT_CONTENT, "5,15 295,55"},
      {a, ELEMENT_RECT_EXTENT, "0,-20 300,60"},
      {b, ELEMENT_RECT_BORDER, "0,150 300,250"},
  };
  // Each right and bottom edge is one more than in the inclusive table: a's content ends at 295,55
  // here and at 294,54 there.
  for (const Case& c : cases) {
    ElementRectWalk walk(nullptr, c.box->GetElement(), c.mode);
    ASSERT_EQ(TraverseElementBoxes(nullptr, &walk, root->GetElement()), STATUS_OK);
    ASSERT_TRUE(walk.IsFound());
    EXPECT_EQ(Text(walk.Rect()), c.rect) << c.mode;
    EXPECT_TRUE(walk.IsShown());
  }
}

}  // namespace
}  // namespace layout_test

#include "core/layout/text/text_word.h"

namespace layout_test {
namespace {

// A word counts whole once the range touches it: 2 to 5 takes in all of the first two words, from
// x 0 to 40 + 30 + 5 - 1 = 74. An end of -1 sets no limit, and a start of 12 is already past the
// last word, which covers characters 10 and 11.
TEST_F(ElementRectTest, ACharacterRangeOfATextCountsTheWordsItOverlaps) {
  MarkupNode* text = Element(HTML_ELEMENT_SPAN);
  CascadeNode* node = Node(text);
  ComputedStyle& style = styles_.emplace_back();
  style.Reset(nullptr, nullptr, false);
  // The cascade keeps a pointer, so the style has to stay in styles_ while the walks run.
  cascade.styles[text] = &style;
  view_.fixed.ascent = 10;
  view_.fixed.descent = 4;
  TextWord words[3];
  words[0].start = 0;
  words[0].length = 3;
  words[1].start = 4;
  words[1].length = 5;
  words[2].start = 10;
  words[2].length = 2;
  struct Case {
    int32_t start, end;
    const char* rect;
  } cases[] = {
      {0, -1, "0,10 114,23"},  // all three, each with its space
      {4, 9, "40,10 74,23"},   // the second
      {2, 5, "0,10 74,23"},    // the end of the first and the start of the second
      {12, -1, "none"},        // past the last word
  };
  for (const Case& c : cases) {
    // The rectangle grows over the words visited, so each range needs a new walk.
    ElementRectTraversal walk(nullptr, &view_, text, ELEMENT_RECT_BORDER);
    walk.charStart = c.start;
    walk.charEnd = c.end;
    for (int i = 0; i < 3; ++i) {
      TraversalWordVisit visit;
      visit.node = node;
      visit.word = &words[i];
      visit.x = 40 * i;
      visit.width = 30;
      visit.space_width = 5;
      // With ascent 10 and descent 4 the line runs from 20 - 10 = 10 to 20 + 4 - 1 = 23, the top
      // and bottom in every case that finds a word.
      visit.baseline = 20;
      walk.VisitWord(visit);
    }
    TraversalRect r;
    const std::string got =
        walk.GetResult(&r) ? Format("%d,%d %d,%d", r.left, r.top, r.right, r.bottom) : "none";
    EXPECT_EQ(got, c.rect) << c.start << " " << c.end;
  }
}

}  // namespace
}  // namespace layout_test
