// Selection points placed in the words of laid-out text, and ranges that
// follow the removal of the elements they lie in.
#include "core/layout/traversal/selection_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A long page whose ranges start and end at every kind of place: after
// plain paragraphs, in a nested block, in a block inside an inline block,
// in a table cell and in a positioned block.
class LongPageFlagTest : public TextPageFixture {
 protected:
  static constexpr int32_t kParagraphs = 30;

  void SetUp() override {
    TextPageFixture::SetUp();
    std::string body = "lead words";
    for (int32_t i = 0; i < kParagraphs; ++i) {
      body += "<p id=p" + std::to_string(i) + ">words of " + std::to_string(i) + "</p>";
    }
    body +=
        "<div id=outer><p id=n1>nested one</p><p id=n2>nested two</p></div>"
        "<span id=ib style=\"display:inline-block\"><p id=inb>in block</p></span>"
        "<table><tr><td id=cell>cell</td></tr></table>"
        "<p id=abs style=\"position:absolute;top:0;left:300px\">placed</p><p id=last>last</p>";
    LayOut(TextPage("", body));
    for (int32_t i = 0; i < kParagraphs; ++i) ids_.push_back("p" + std::to_string(i));
    for (const char* id : {"n1", "n2", "inb", "cell", "abs", "last"}) ids_.push_back(id);
  }

  std::string Flagged() {
    std::string out;
    for (const std::string& id : ids_) {
      if (TextOf(id.c_str())->GetLayoutBox()->GetElementMark())
        out += std::string(out.empty() ? "" : " ") + id;
    }
    return out;
  }

  std::vector<std::string> ids_;
};

// Counts the boxes the walk is asked to enter.
class CountingFlagWalk : public SelectionFlagTraversal {
 public:
  using SelectionFlagTraversal::SelectionFlagTraversal;
  bool EnterBox(CascadeNode* parent, CascadeNode** child, LayoutBox* box,
                TraversalScratch* scratch) noexcept override {
    ++asked;
    return SelectionFlagTraversal::EnterBox(parent, child, box, scratch);
  }
  int32_t asked = 0;
};

TEST_F(LongPageFlagTest, AWalkFlagsExactlyItsRangeWhereverItStartsAndEnds) {
  struct Case {
    const char* from;
    int32_t from_offset;
    const char* to;
    int32_t to_offset;
    const char* flagged;
  };
  const Case cases[] = {
      {"p0", 0, "p1", 2, "p0 p1"},
      {"p25", 3, "n1", 3, "p25 p26 p27 p28 p29 n1"},
      {"n2", 0, "inb", 2, "n2 inb"},
      {"inb", 1, "cell", 2, "inb cell"},
      {"cell", 0, "last", 2, "cell abs last"},
      {"abs", 2, "last", 1, "abs last"},
      {"p28", 0, "last", 4, "p28 p29 n1 n2 inb cell abs last"},
      // One place: only the element that holds it.
      {"p3", 2, "p3", 2, "p3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    SelectionFlagTraversal set(&document_, &view_, At(c.from, c.from_offset), At(c.to, c.to_offset),
                               true, true);
    ASSERT_EQ(set.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(Flagged(), c.flagged);
    EXPECT_TRUE(set.HasBounds());
    SelectionFlagTraversal clear(&document_, &view_, At(c.from, c.from_offset),
                                 At(c.to, c.to_offset), false, false);
    ASSERT_EQ(clear.TraverseDocument(Root(), nullptr, false), 0);
    EXPECT_EQ(Flagged(), "");
  }
}

TEST_F(LongPageFlagTest, TheWalkPassesTheBlocksBeforeItsStartAndStopsAtItsEnd) {
  // From the 26th paragraph to the nested one: the root, the body, five
  // paragraphs, the nested block and its first paragraph; none of the 25
  // paragraphs before, nothing after.
  CountingFlagWalk late(&document_, &view_, At("p25", 0), At("n1", 3), true, false);
  ASSERT_EQ(late.TraverseDocument(Root(), nullptr, false), 0);
  EXPECT_EQ(Flagged(), "p25 p26 p27 p28 p29 n1");
  EXPECT_LE(late.asked, 12);
  // The first two paragraphs: the walk ends in the second.
  CountingFlagWalk early(&document_, &view_, At("p0", 0), At("p1", 1), true, false);
  ASSERT_EQ(early.TraverseDocument(Root(), nullptr, false), 0);
  EXPECT_EQ(Flagged(), "p0 p1 p25 p26 p27 p28 p29 n1");
  EXPECT_LE(early.asked, 6);
}

}  // namespace
}  // namespace layout_test
