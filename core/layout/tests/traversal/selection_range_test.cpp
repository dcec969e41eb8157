// Selection points placed in the words of laid-out text, and ranges that
// follow the removal of the elements they lie in.
#include "core/layout/traversal/selection_range.h"

#include <gtest/gtest.h>

#include "core/layout/tests/traversal/text_page_fixture.h"

namespace layout_test {
namespace {

class SelectionRangeTest : public TextPageFixture {};

TEST_F(SelectionRangeTest, APointResolvesIntoTheWordThatHoldsIt) {
  LayOut(TextPage("", "<p id=a>ab   cd ef</p>"));
  const uni_char* text = TextOf("a")->GetTextOrNewline();
  struct Case {
    int32_t offset;
    int32_t word_start;
    int32_t word_offset;
  } cases[] = {
      {0, 0, 0},
      // The end of a word followed by a space stays in that word.
      {2, 0, 2},
      // Collapsed white space belongs to the start of the next word.
      {3, 5, 0},
      {6, 5, 1},
      {7, 5, 2},
      // Past the last word: the last word holds it.
      {10, 8, 2},
  };
  for (const Case& c : cases) {
    SelectionPoint point = At("a", c.offset);
    ASSERT_TRUE(point.Resolve()) << c.offset;
    EXPECT_EQ(point.wordStart - text, c.word_start) << c.offset;
    EXPECT_EQ(point.wordOffset, c.word_offset) << c.offset;
    point.offset = -1;
    point.Normalize();
    EXPECT_EQ(point.offset, c.word_start + c.word_offset) << c.offset;
  }
  SelectionPoint point = At("a", 4);
  ASSERT_TRUE(point.Resolve());
  EXPECT_FALSE(point.SetOffset(-1));
  EXPECT_EQ(point.resolved, 1);
  EXPECT_TRUE(point.SetOffset(1));
  EXPECT_EQ(point.resolved, 0);
  EXPECT_EQ(point.position, SELECTION_POSITION_UNKNOWN);
}

TEST_F(SelectionRangeTest, ARangeIsEmptyWithoutAStartOrWithOnePlace) {
  LayOut(TextPage("", "<p id=a>ab cd</p><p id=b>ef</p>"));
  SelectionRange range;
  EXPECT_TRUE(range.IsEmpty());
  range.start = At("a", 1);
  range.end = At("a", 1);
  EXPECT_TRUE(range.IsEmpty());
  range.end = At("b", 0);
  EXPECT_FALSE(range.IsEmpty());
  EXPECT_TRUE(SelectionPoint::IsBefore(range.start, range.end));
  EXPECT_FALSE(SelectionPoint::IsBefore(range.end, range.start));
  EXPECT_TRUE(SelectionPoint::IsBefore(At("a", 1), At("a", 2)));
}

TEST_F(SelectionRangeTest, ARemovedElementKeepsNoPointOfTheRange) {
  LayOut(TextPage("",
                  "<div id=x><p id=a>one</p><p id=b>two</p></div><p id=c>three</p>"
                  "<p id=d>four</p>"));
  struct Case {
    const char* removed;
    const char* start;  // where the points stand after
    int32_t start_offset;
    const char* end;
    int32_t end_offset;
  } cases[] = {
      // A removed start moves to the beginning of the next text outside.
      {"a", "b", 0, "c", 2},
      {"x", "c", 0, "c", 2},
      // Neither end inside: nothing moves.
      {"d", "a", 1, "c", 2},
      // Both inside: the range is gone.
      {"body", nullptr, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    SelectionRange range;
    range.start = At("a", 1);
    range.end = At("c", 2);
    MarkupNode* removed =
        std::string(c.removed) == "body" ? ById("x")->ParentNode() : ById(c.removed);
    range.OnElementRemoved(removed);
    EXPECT_EQ(range.start.element, c.start ? TextOf(c.start) : nullptr);
    EXPECT_EQ(range.start.offset, c.start_offset);
    EXPECT_EQ(range.end.element, c.end ? TextOf(c.end) : nullptr);
    EXPECT_EQ(range.end.offset, c.end_offset);
  }
  // A removed end moves to the end of the text before it.
  SelectionRange range;
  range.start = At("a", 1);
  range.end = At("c", 2);
  range.OnElementRemoved(ById("c"));
  EXPECT_EQ(range.end.element, TextOf("b"));
  EXPECT_EQ(range.end.offset, 3);
  EXPECT_EQ(range.start.element, TextOf("a"));
}

}  // namespace
}  // namespace layout_test
