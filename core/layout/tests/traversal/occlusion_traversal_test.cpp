/*
 * Checks two walks: one tells whether something painted later overlaps a given box, the other
 * joins words into block rectangles and gives out those with enough words or area. The first runs
 * over a box tree from its root; the second is fed word visits directly and then ended by hand.
 */
#include "core/layout/traversal/occlusion_traversal.h"

#include <gtest/gtest.h>

#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/tests/traversal/traversal_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace layout_test {
namespace {

class OcclusionTest : public TraversalFixture {
 protected:
  // Checks that the walk met the box at all; otherwise a box that was never reached would pass for
  // one that is not covered.
  bool Covered(LayoutBox* root, LayoutBox* box) {
    OcclusionTraversal walk(nullptr, box);
    EXPECT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
    EXPECT_EQ(walk.targetFound, 1);
    return walk.covered != 0;
  }
};

TEST_F(OcclusionTest, OnlyWhatIsPaintedLaterAndOutsideTheBoxCoversIt) {
  LayoutBox* root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
  LayoutBox* a = Child<BlockBox>(root, "a", 0, 10, 100, 50);
  Child<BlockBox>(a, "own", 5, 5, 20, 20);
  LayoutBox* below = Child<RelativeStackingBlockBox>(root, "below", 50, 20, 40, 40);
  below->GetListEntry()->SetZ(-1);
  root->GetStackingContext()->Insert(below->GetListEntry());
  LayoutBox* beside = Child<BlockBox>(root, "beside", 100, 10, 50, 50);  // touches a's edge
  // The box a ends at x 99 and beside starts at 100, so they share no pixel. The layer below does
  // overlap a, but its z of -1 has it painted first.
  EXPECT_FALSE(Covered(root, a));  // its child, the layer below, the box beside
  EXPECT_FALSE(Covered(root, beside));

  LayoutBox* over = Child<RelativeBlockBox>(root, "over", 140, 50, 30, 30);
  // The new box starts at 140,50 and beside reaches to 149,59, so they share a corner of ten by
  // ten.
  EXPECT_TRUE(Covered(root, beside));  // positioned: painted after the blocks
  (void)over;
  Child<BlockBox>(root, "later", 90, 55, 10, 10);
  EXPECT_TRUE(Covered(root, a));
}

TEST_F(OcclusionTest, TextBlocksWithEnoughWordsOrAreaGoOut) {
  MarkupNode* text = Element(HTML_ELEMENT_SPAN);
  CascadeNode* node = Node(text);
  ComputedStyle& style = styles_.emplace_back();
  style.Reset(nullptr, nullptr, false);
  cascade.styles[text] = &style;
  PageDocumentDouble page;
  page.view = &view_;
  view_.fixed.ascent = 10;
  view_.fixed.descent = 4;
  auto word = [&](int32_t x, int32_t baseline, int32_t width) {
    TraversalWordVisit visit;
    visit.node = node;
    visit.x = x;
    visit.baseline = baseline;
    visit.width = width;
    return visit;
  };
  // With ascent 10 and descent 4, a word on baseline 10 takes rows 0 to 13 and one on baseline 30
  // rows 20 to 33, hence 34 rows for two lines. Four words go out at 50 wide, while two words need
  // the wider block.
  struct Case {
    std::vector<TraversalWordVisit> words;
    const char* rect;
  } cases[] = {
      {{word(0, 10, 10), word(20, 10, 10), word(40, 10, 10), word(0, 30, 10)}, "0,0 49,33"},
      {{word(0, 10, 10), word(20, 10, 10), word(40, 10, 10)}, "none"},  // three words
      {{word(0, 10, 80), word(0, 30, 80)}, "0,0 79,33"},                // 80 by 34
      {{word(0, 10, 70), word(0, 30, 70)}, "none"},                     // only 70 wide
      {{}, "none"},
  };
  for (const Case& c : cases) {
    ListHead out;
    BlockRectCollector collect(&page, TraversalRect{0, 0, 999, 999}, &out);
    for (const TraversalWordVisit& w : c.words) collect.VisitWord(w);
    collect.EndWalk();
    std::string got = "none";
    if (out.First()) {
      const LayoutRect& r = static_cast<BoxRectItem*>(out.First())->rect;
      got = Format("%d,%d %d,%d", r.left, r.top, r.right, r.bottom);
    }
    EXPECT_EQ(got, c.rect) << c.words.size();
    // The comparison above sees the first rectangle only, so a block split in two is caught here.
    EXPECT_LE(out.Count(), 1);
    out.DeleteAll();
  }
}

}  // namespace
}  // namespace layout_test
