// Selecting the word, sentence and paragraph around a point of laid-out
// text, one step at a time.
#include "core/layout/traversal/unit_traversal.h"

#include <gtest/gtest.h>

#include "core/layout/tests/traversal/text_page_fixture.h"

namespace layout_test {
namespace {

class UnitTraversalTest : public TextPageFixture {
 protected:
  void SetUp() override {
    TextPageFixture::SetUp();
    LayOut(TextPage("",
                    "<p id=z>Before.</p><p id=a>The cat's toy. It <b id=r>ran</b> fast. "
                    "Then</p><p id=c>foo.bar baz</p>"));
  }
  std::string Unit(SelectionPoint at, int32_t unit) {
    UnitTraversal walk(&document_, &view_, at, unit);
    EXPECT_EQ(walk.TraverseDocument(Root(), nullptr, false), 0);
    if (!walk.Found()) return "none";
    return Text(walk.unitStart, walk.unitEnd);
  }
};

TEST_F(UnitTraversalTest, TheUnitAroundAPoint) {
  struct Case {
    SelectionPoint at;
    int32_t unit;
    const char* text;
  } cases[] = {
      // The apostrophe stays in the word; a full stop splits words.
      {At("a", 6), SELECTION_UNIT_WORD, "cat's"},
      {At("a", 4), SELECTION_UNIT_WORD, "cat's"},
      {At("a", 11), SELECTION_UNIT_WORD, "toy"},
      {At("c", 5), SELECTION_UNIT_WORD, "bar"},
      {At("c", 1), SELECTION_UNIT_WORD, "foo"},
      {At("a", 4), SELECTION_UNIT_SENTENCE, "The cat's toy."},
      // The sentence runs through the inline element to its full stop.
      {At("a", 16), SELECTION_UNIT_SENTENCE, "It ran fast."},
      {At("r", 1), SELECTION_UNIT_SENTENCE, "It ran fast."},
      {At("a", 8, 1), SELECTION_UNIT_SENTENCE, "Then"},
      {At("r", 1), SELECTION_UNIT_PARAGRAPH, "The cat's toy. It ran fast. Then"},
  };
  for (const Case& c : cases) EXPECT_EQ(Unit(c.at, c.unit), c.text) << c.text;
}

TEST_F(UnitTraversalTest, TheSelectionGrowsOneUnitAtATime) {
  SelectionRange range;
  range.start = range.end = At("r", 1);
  // A sentence is not the step after characters.
  ASSERT_EQ(range.ExpandToUnit(&document_, Root(), &view_, SELECTION_UNIT_SENTENCE, nullptr), 0);
  EXPECT_EQ(range.unit, 0);
  const char* expected[] = {"ran", "It ran fast.", "The cat's toy. It ran fast. Then"};
  for (int32_t unit = SELECTION_UNIT_WORD; unit <= SELECTION_UNIT_PARAGRAPH; ++unit) {
    ASSERT_EQ(range.ExpandToUnit(&document_, Root(), &view_, unit, nullptr), 0);
    EXPECT_EQ(range.unit, unit);
    EXPECT_EQ(Text(range.start, range.end), expected[unit - 1]);
  }
  EXPECT_TRUE(TextOf("a")->GetLayoutBox()->GetElementMark());
  EXPECT_FALSE(TextOf("z")->GetLayoutBox()->GetElementMark());
}

}  // namespace
}  // namespace layout_test
