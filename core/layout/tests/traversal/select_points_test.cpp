// Stylus selection over laid-out text: the boundary nearest the point,
// the end of a line's last word to its right, and drags that grow, shrink
// and cross their anchor.
#include <gtest/gtest.h>

#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/layout/traversal/select_points_traversal.h"

namespace layout_test {
namespace {

class SelectPointsTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("", "<p id=a>alpha beta gamma</p><p id=b>delta epsilon</p>"));
  }
  // The rectangle of the words of the text's characters.
  TraversalRect WordsOf(const char* id, int32_t first, int32_t end) {
    ElementRectTraversal walk(&document_, &view_, TextOf(id), ELEMENT_RECT_BORDER);
    walk.charStart = first;
    walk.charEnd = end;
    EXPECT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    TraversalRect r{};
    EXPECT_TRUE(walk.GetResult(&r));
    return r;
  }
  int32_t MidY(const TraversalRect& r) { return (r.top + r.bottom) / 2; }
  void Drag(int32_t x, int32_t y) {
    ASSERT_EQ(range.SelectBetweenPoints(&document_, Root(), &view_, x, y, nullptr), 0);
  }
  std::string Selected() { return Text(range.start, range.end); }
  bool Marked(const char* id) { return TextOf(id)->GetLayoutBox()->GetElementMark(); }

  SelectionRange range;
};

TEST_F(SelectPointsTest, ThePointFindsTheNearestBoundaryOfItsLine) {
  const TraversalRect beta = WordsOf("a", 6, 10);
  const TraversalRect gamma = WordsOf("a", 11, 16);
  struct Case {
    int32_t x, y;
    const char* text;  // the text the point's element holds
    int32_t offset;
  } cases[] = {
      {beta.left, MidY(beta), "a", 6},
      {beta.left - 1, MidY(beta), "a", 6},
      // To the right of the line's last word: that word's end.
      {590, MidY(gamma), "a", 16},
      {0, MidY(WordsOf("b", 0, 5)), "b", 0},
  };
  for (const Case& c : cases) {
    SelectPointsTraversal search(&document_, c.x, c.y, c.x, c.y);
    ASSERT_EQ(search.TraverseDocument(Root(), nullptr, false), 0);
    ASSERT_EQ(search.foundElement, TextOf(c.text)) << c.x << "," << c.y;
    SelectionPoint point;
    point.element = search.foundElement;
    point.wordStart = search.foundChars;
    point.wordOffset = search.foundIndex;
    point.resolved = 1;
    point.Normalize();
    EXPECT_EQ(point.offset, c.offset) << c.x << "," << c.y;
  }
  SelectPointsTraversal below(&document_, 10, 500, 10, 500);
  ASSERT_EQ(below.TraverseDocument(Root(), nullptr, false), 0);
  EXPECT_EQ(below.foundElement, nullptr);
}

TEST_F(SelectPointsTest, ADragGrowsShrinksAndCrossesItsAnchor) {
  const TraversalRect alpha = WordsOf("a", 0, 5);
  const TraversalRect beta = WordsOf("a", 6, 10);
  const TraversalRect epsilon = WordsOf("b", 6, 13);
  Drag(beta.left, MidY(beta));
  EXPECT_TRUE(range.IsEmpty());
  Drag(590, MidY(beta));
  EXPECT_EQ(Selected(), "beta gamma");
  EXPECT_EQ(range.reversed, 0);
  Drag(epsilon.left, MidY(epsilon));
  EXPECT_EQ(Selected(), "beta gamma\r\n\r\ndelta ");
  EXPECT_TRUE(Marked("a") && Marked("b"));
  // Back past the anchor: the other side is selected, the text after the
  // anchor cleared.
  Drag(alpha.left, MidY(alpha));
  EXPECT_EQ(range.reversed, 1);
  EXPECT_EQ(Selected(), "alpha ");
  EXPECT_TRUE(Marked("a"));
  EXPECT_FALSE(Marked("b"));
  // And forwards over it again.
  Drag(epsilon.left, MidY(epsilon));
  EXPECT_EQ(range.reversed, 0);
  EXPECT_EQ(Selected(), "beta gamma\r\n\r\ndelta ");
  EXPECT_TRUE(Marked("b"));
}

TEST_F(SelectPointsTest, AFirstPointOverNoTextWaitsAsTheAnchor) {
  Drag(10, 500);
  EXPECT_EQ(range.anchorX, 10);
  EXPECT_EQ(range.anchorY, 500);
  EXPECT_EQ(range.start.element, nullptr);
}

TEST_F(SelectPointsTest, ADragBegunInAScrolledBoxStaysInIt) {
  LayOut(TextPage("#s{overflow:scroll;width:200px;height:60px}",
                  "<div id=s><p id=in>inside words</p></div><p id=out>outside words</p>"));
  EXPECT_EQ(FindScrollContainer(TextOf("in")), ById("s"));
  EXPECT_EQ(FindScrollContainer(TextOf("out")), nullptr);
  const TraversalRect inside = WordsOf("in", 0, 6);
  const TraversalRect outside = WordsOf("out", 8, 13);
  Drag(inside.left, MidY(inside));
  Drag(590, MidY(inside));
  EXPECT_EQ(Selected(), "inside words");
  // Over text outside the box: nothing there to move to.
  Drag(outside.left, MidY(outside));
  EXPECT_EQ(Selected(), "inside words");
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// A right-to-left paragraph of one Hebrew word, and a left-to-right one
// of one Latin word.
class RightToLeftPointsTest : public SelectPointsTest {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("",
                    "<p id=r style='direction:rtl'>&#x5d0;&#x5d1;&#x5d2;&#x5d3;</p>"
                    "<p id=l>abcd</p>"));
  }
  // The offset of the point in the paragraph's text, or -1 elsewhere.
  int32_t OffsetAt(const char* id, int32_t x, int32_t y) {
    SelectPointsTraversal search(&document_, x, y, x, y);
    EXPECT_EQ(search.TraverseDocument(Root(), nullptr, false), 0);
    if (search.foundElement != TextOf(id)) return -1;
    SelectionPoint point;
    point.element = search.foundElement;
    point.wordStart = search.foundChars;
    point.wordOffset = search.foundIndex;
    point.resolved = 1;
    point.Normalize();
    return point.offset;
  }
};

TEST_F(RightToLeftPointsTest, AWordOfARightToLeftLineIsReadFromItsRightEdge) {
  struct Case {
    const char* id;
    int32_t start_offset;  // at the word's left edge
    int32_t end_offset;    // at its right edge
  } cases[] = {{"r", 4, 0}, {"l", 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const TraversalRect word = WordsOf(c.id, 0, 4);
    const int32_t y = MidY(word);
    EXPECT_EQ(OffsetAt(c.id, word.left, y), c.start_offset);
    EXPECT_EQ(OffsetAt(c.id, word.left + 1, y), c.start_offset);
    EXPECT_EQ(OffsetAt(c.id, word.right - 1, y), c.end_offset);
    EXPECT_EQ(OffsetAt(c.id, word.right, y), c.end_offset);
  }
}

}  // namespace
}  // namespace layout_test
