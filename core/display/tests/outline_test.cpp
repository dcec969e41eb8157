// Outlines round the union of an element's boxes, drawn through a real
// document view into a pixel buffer: a solid outline covers exactly the
// pixels within its width of the boxes and none of the boxes themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/outlines/outline_list.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/style/computed/css_keyword_values.h"

namespace {

constexpr uint32_t BLUE = 0x00FF0000u;

class OutlineTest : public ViewPaintTest {
 protected:
  // The pixels a solid outline of the width should cover: near a box but
  // on none.
  std::vector<uint32_t> Expected(const std::vector<PixelRect>& boxes, int32_t width) const {
    std::vector<uint32_t> out(size_t(W) * H, 0);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        bool near = false, on = false;
        for (const PixelRect& b : boxes) {
          on = on || PixelRect::ContainsPoint(b, x, y);
          const PixelRect grown{b.x - width, b.y - width, b.width + 2 * width,
                                b.height + 2 * width};
          near = near || PixelRect::ContainsPoint(grown, x, y);
        }
        if (near && !on) out[size_t(y) * W + x] = Word(BLUE);
      }
    }
    return out;
  }
};

TEST_F(OutlineTest, ASolidOutlineRingsTheUnionOfTheBoxes) {
  struct Case {
    const char* name;
    std::vector<PixelRect> boxes;
    int32_t width;
  } cases[] = {
      {"one box", {{10, 10, 20, 10}}, 2},
      {"two lines, the second shorter", {{10, 10, 40, 10}, {10, 20, 20, 10}}, 2},
      {"two lines, the second longer", {{20, 8, 20, 10}, {10, 18, 40, 10}}, 1},
      {"three lines", {{20, 6, 30, 8}, {6, 14, 44, 8}, {6, 22, 18, 8}}, 2},
      {"two boxes side by side", {{10, 10, 15, 15}, {25, 10, 15, 15}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    OutlineList outlines;
    ASSERT_EQ(outlines.Begin(c.width, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
    for (const PixelRect& box : c.boxes) ASSERT_EQ(outlines.AddRect(box, nullptr), STATUS_OK);
    outlines.End();
    EXPECT_EQ(outlines.Depth(), 0);
    ASSERT_EQ(outlines.Count(), 1);
    ASSERT_EQ(outlines.PaintAll(&view_, PixelRect{0, 0, W, H}), STATUS_OK);
    const std::vector<uint32_t> want = Expected(c.boxes, c.width);
    int wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) wrong += pixels_[i] != want[i];
    EXPECT_EQ(wrong, 0);
    if (wrong) {
      for (int y = 0; y < H; ++y) {
        std::string row;
        for (int x = 0; x < W; ++x) {
          const size_t i = size_t(y) * W + x;
          row += pixels_[i] == want[i] ? (want[i] ? '#' : '.') : (want[i] ? 'o' : 'x');
        }
        ADD_FAILURE() << row;
      }
    }
  }
}

TEST_F(OutlineTest, RecordsNestFindTheirElementAgainAndHideOuterHighlights) {
  OutlineList outlines;
  ASSERT_EQ(outlines.Begin(2, BLUE, OUTLINE_STYLE_HIGHLIGHT, nullptr), STATUS_OK);
  ASSERT_EQ(outlines.AddRect(PixelRect{0, 0, 40, 40}, nullptr), STATUS_OK);
  ASSERT_EQ(outlines.Begin(2, BLUE, OUTLINE_STYLE_HIGHLIGHT, nullptr), STATUS_OK);
  ASSERT_EQ(outlines.AddRect(PixelRect{5, 5, 10, 10}, nullptr), STATUS_OK);
  EXPECT_EQ(outlines.Depth(), 2);
  outlines.End();
  outlines.End();
  ASSERT_EQ(outlines.Count(), 2);
  EXPECT_EQ(outlines.First()->hidden, 1);
  // An outline that got no rectangle goes at its end; without a record
  // nothing can be added.
  ASSERT_EQ(outlines.Begin(1, BLUE, CSS_KW_DOTTED, nullptr), STATUS_OK);
  outlines.End();
  EXPECT_EQ(outlines.Count(), 2);
  EXPECT_EQ(outlines.AddRect(PixelRect{0, 0, 1, 1}, nullptr), Status(-1));
  // A clipped box draws its visible part but keeps its whole bounds.
  ASSERT_EQ(outlines.Begin(1, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
  const PixelRect clip{0, 0, 30, 30};
  ASSERT_EQ(outlines.AddRect(PixelRect{20, 20, 20, 20}, &clip), STATUS_OK);
  outlines.End();
  const OutlineRecord* clipped =
      static_cast<const OutlineRecord*>(outlines.First()->Next()->Next());
  ASSERT_NE(clipped, nullptr);
  EXPECT_EQ(clipped->rectangles.At(0).Right(), 31);
  EXPECT_EQ(clipped->rectangles.Bounds().Right(), 41);
}

TEST_F(OutlineTest, APartialRepaintGrowsToTheOutlinesItTouches) {
  OutlineList outlines;
  ASSERT_EQ(outlines.Begin(2, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
  ASSERT_EQ(outlines.AddRect(PixelRect{10, 10, 20, 20}, nullptr), STATUS_OK);
  outlines.End();
  // Inside a single box away from its line: nothing to redraw.
  PixelRect inside{14, 14, 4, 4};
  EXPECT_FALSE(outlines.ExpandToOutlines(&inside));
  // One pixel of the line: the whole outline.
  PixelRect touching{8, 20, 1, 1};
  EXPECT_TRUE(outlines.ExpandToOutlines(&touching));
  EXPECT_EQ(touching.x, 8);
  EXPECT_EQ(touching.Right(), 32);
  EXPECT_EQ(touching.y, 8);
  EXPECT_FALSE(outlines.ExpandToOutlines(&touching));
  outlines.RemoveByRect(PixelRect{100, 100, 5, 5}, true);
  EXPECT_EQ(outlines.Count(), 1);
  outlines.RemoveByRect(PixelRect{100, 100, 5, 5}, false);
  EXPECT_EQ(outlines.Count(), 0);
}

TEST_F(OutlineTest, AnElementWithManyBoxesOutlinesWithoutRunningOutOfHand) {
  OutlineList outlines;
  ASSERT_EQ(outlines.Begin(1, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
  // Twenty thousand boxes, as a long inline element makes; each line of
  // the sweep meets only the few that reach it.
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(outlines.AddRect(PixelRect{i * 3, (i % 7) * 5, 2, 3}, nullptr), STATUS_OK);
  }
  outlines.End();
  EXPECT_EQ(outlines.PaintAll(&view_, PixelRect{0, 0, W, H}), STATUS_OK);
  const uint64_t runs = SweepAllocationFailures([&] {
    OutlineList swept;
    if (swept.Begin(1, BLUE, CSS_KW_SOLID, nullptr) != STATUS_OK) return;
    for (int i = 0; i < 20; ++i) (void)swept.AddRect(PixelRect{i * 3, 2, 2, 3}, nullptr);
    swept.End();
    const Status status = swept.PaintAll(&view_, PixelRect{0, 0, W, H});
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
  EXPECT_GT(runs, 0u);
}

// A hundred thousand boxes stacked a pixel apart, as the lines of a long
// element give: the outline rings their union once, with no edge drawn
// between boxes, and each line of the sweep meets only its neighbours.
TEST_F(OutlineTest, AHundredThousandStackedBoxesOutlineTheirUnionOnly) {
  constexpr int32_t BOXES = 100000;
  OutlineList outlines;
  ASSERT_EQ(outlines.Begin(2, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
  for (int32_t i = 0; i < BOXES; ++i)
    ASSERT_EQ(outlines.AddRect(PixelRect{10, 10 + i, 20, 1}, nullptr), STATUS_OK);
  outlines.End();
  ASSERT_EQ(outlines.PaintAll(&view_, PixelRect{0, 0, W, H}), STATUS_OK);
  const std::vector<uint32_t> want = Expected({PixelRect{10, 10, 20, BOXES}}, 2);
  int wrong = 0;
  for (size_t i = 0; i < want.size(); ++i) wrong += pixels_[i] != want[i];
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// Paints one outlined box over a page background, as the traversal does.
class OutlinedDocument : public ViewPageDocument {
 public:
  Status Display(int32_t, int32_t, int32_t, int32_t, DocumentView* view) override {
    ++displays;
    view->FillRectColored(0, 0, 64, 48, 0x00FFFFFFu);
    if (view->BeginOutline(2, BLUE, CSS_KW_SOLID, nullptr) == STATUS_OK) {
      (void)view->AddOutlineRect(PixelRect{20, 10, 16, 12});
      view->EndOutline();
    }
    return STATUS_OK;
  }
  void ClearFixedContentFlags() override {}
  int32_t displays = 0;
};

TEST_F(OutlineTest, APaintDrawsOutlinesOverThePageAndKeepsThemForTheNext) {
  OutlinedDocument document;
  manager_.document = &document;
  view_.ClearPainter();
  ASSERT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &painter_), STATUS_OK);
  EXPECT_EQ(At(18, 8), Word(BLUE));
  EXPECT_EQ(At(20, 10), Word(0x00FFFFFFu));
  EXPECT_EQ(view_.GetOutlines().Count(), 1);
  // A repaint of one pixel of the line grows to the outline: the traversal
  // made it again and it is drawn whole.
  ASSERT_EQ(view_.Paint(PixelRect{18, 15, 1, 1}, &painter_), STATUS_OK);
  EXPECT_EQ(view_.GetOutlines().Count(), 1);
  EXPECT_EQ(view_.GetPaintArea().x, 18);
  EXPECT_EQ(view_.GetPaintArea().width, 20);
  manager_.document = nullptr;
}

}  // namespace

namespace {

TEST_F(OutlineTest, OutlinesWhoseInsideLeftTheKeptAreaRepaintWholeAfterAScroll) {
  RecordingViewNode node;
  view_.SetViewNode(&node);
  OutlineList outlines;
  // Bounds (8, 8, 24, 24) around the box, and (38, 38, 14, 14).
  ASSERT_EQ(outlines.Begin(2, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
  ASSERT_EQ(outlines.AddRect(PixelRect{10, 10, 20, 20}, nullptr), STATUS_OK);
  outlines.End();
  ASSERT_EQ(outlines.Begin(2, BLUE, CSS_KW_SOLID, nullptr), STATUS_OK);
  ASSERT_EQ(outlines.AddRect(PixelRect{40, 40, 10, 10}, nullptr), STATUS_OK);
  outlines.End();
  // The first one's inside meets the kept area: it moved with its pixels.
  outlines.InvalidateAfterScroll(&view_, PixelRect{0, 0, 20, 20});
  ASSERT_EQ(node.invalidated.size(), 1u);
  EXPECT_TRUE(Same(node.invalidated[0], PixelRect{38, 38, 14, 14})) << Text(node.invalidated[0]);
  // Only the line in the kept area is not enough.
  node.invalidated.clear();
  outlines.InvalidateAfterScroll(&view_, PixelRect{0, 0, 10, 10});
  EXPECT_EQ(node.invalidated.size(), 2u);
  view_.SetViewNode(nullptr);
  node.invalidated.clear();
  outlines.InvalidateAfterScroll(&view_, PixelRect{100, 100, 1, 1});
  EXPECT_TRUE(node.invalidated.empty());
}

}  // namespace
