// Selection points placed in the words of laid-out text, and ranges that
// follow the removal of the elements they lie in.
#include "core/layout/traversal/selection_range.h"

#include <gtest/gtest.h>

#include "core/layout/tests/traversal/text_page_fixture.h"
#include "core/layout/traversal/selection_flag_traversal.h"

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
  // Punctuation leaves its space to an empty word, which holds no point.
  LayOut(TextPage("", "<p id=p>ab, cd,</p>"));
  const uni_char* punctuated = TextOf("p")->GetTextOrNewline();
  for (auto [offset, word_start] : {std::pair{3, 4}, std::pair{2, 2}, std::pair{7, 6}}) {
    SelectionPoint point = At("p", offset);
    ASSERT_TRUE(point.Resolve()) << offset;
    EXPECT_EQ(point.wordStart - punctuated, word_start) << offset;
  }
  SelectionPoint point = At("p", 4);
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

namespace layout_test {
namespace {

class HoverDouble : public SelectionHoverHost {
 public:
  MarkupNode* GetHoverElement() override { return hover; }
  void SetHoverElement(MarkupNode* element) override { hover = element; }
  MarkupNode* hover = nullptr;
};

class SelectionFlagTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("",
                    "<div id=x><p id=a>one two</p><p id=b>three</p></div><p id=c>four "
                    "<a id=link href=u>five</a></p><p id=d>six</p>"));
  }
  // The texts that hold the flag, by their element's id.
  std::string Flagged() {
    std::string out;
    for (const char* id : {"a", "b", "c", "link", "d"}) {
      if (TextOf(id)->GetLayoutBox()->GetElementMark())
        out += std::string(out.empty() ? "" : " ") + id;
    }
    return out;
  }

  HoverDouble hover;
};

TEST_F(SelectionFlagTest, SettingPointsFlagsTheTextBetweenAndClearingUnflagsAll) {
  SelectionRange range;
  ASSERT_EQ(range.SetPoints(&document_, Root(), &view_, At("a", 4), At("c", 2), true, &hover), 0);
  EXPECT_EQ(Flagged(), "a b c");
  EXPECT_EQ(range.end.pending, 0);
  EXPECT_EQ(hover.hover, TextOf("a"));
  // The words from "two" to "four" were invalidated and bound.
  EXPECT_EQ(view_.Only("invalidate").size(), 3u);
  EXPECT_LT(range.bounds.top, range.bounds.bottom - 40);
  ASSERT_EQ(range.Clear(&document_, Root(), &view_), 0);
  EXPECT_EQ(Flagged(), "");
  range.end = range.start;
  range.UpdateHoverElement(&hover, TextOf("b"));
  EXPECT_EQ(hover.hover, nullptr);
}

TEST_F(SelectionFlagTest, AnElementsContentsRunFromItsFirstTextToItsLast) {
  SelectionRange range;
  ASSERT_EQ(range.SelectElementContents(&document_, Root(), &view_, ById("x")), 0);
  EXPECT_EQ(range.start.element, TextOf("a"));
  EXPECT_EQ(range.start.offset, 0);
  EXPECT_EQ(range.end.element, TextOf("b"));
  EXPECT_EQ(range.end.offset, 5);
  EXPECT_EQ(Flagged(), "a b");
  EXPECT_EQ(Text(range.start, range.end), "one two\r\n\r\nthree");
  // The hover goes to the link around the text.
  range.UpdateHoverElement(&hover, TextOf("link"));
  EXPECT_EQ(hover.hover, ById("link"));
  SelectionRange none;
  ASSERT_EQ(none.SelectElementContents(&document_, Root(), &view_, nullptr), 0);
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(SelectionFlagTest, PassingThePivotTurnsSelectingIntoClearing) {
  SelectionRange range;
  ASSERT_EQ(range.SetPoints(&document_, Root(), &view_, At("a", 0), At("d", 3), true, &hover), 0);
  EXPECT_EQ(Flagged(), "a b c link d");
  SelectionFlagTraversal walk(&document_, &view_, At("a", 0), At("d", 3), true, false);
  walk.pivot = At("b", 0);
  (void)walk.pivot.Resolve();
  ASSERT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
  // Everything after the pivot's element is cleared, the end's too.
  EXPECT_EQ(Flagged(), "a b");
}

}  // namespace
}  // namespace layout_test
