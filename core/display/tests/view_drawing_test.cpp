#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/tests/view_paint_fixture.h"

namespace {

const uint32_t INK = Word(0x00302010u);

class ViewDrawingTest : public ViewPaintTest {
 protected:
  int64_t Inked() const {
    return std::count_if(pixels_.begin(), pixels_.end(), [](uint32_t p) { return p != 0; });
  }
};

TEST_F(ViewDrawingTest, RectanglesMapThroughTranslationScaleOriginAndPosition) {
  (void)view_.SetScalePercent(150);
  view_.SetViewOrigin(5, 4);
  view_.SetViewPosition(2, 2);  // scaled (3, 3)
  view_.SetTranslation(1, 0);
  view_.FillRect(PixelRect{1, 1, 1, 1});
  // (2, 1, 1, 1) by edges at 3/2 is (3, 1, 1, 2); + (5, 4) - (3, 3).
  EXPECT_EQ(RunsOf(2, INK), (Spans{{5, 6}}));
  EXPECT_EQ(RunsOf(3, INK), (Spans{{5, 6}}));
  EXPECT_EQ(Inked(), 2);

  PixelRect clip;
  view_.GetClipRect(&clip);
  // The whole buffer less the origin, in document units.
  EXPECT_TRUE(Same(clip, PixelRect{-2, -2, 43, 32}));
}

TEST_F(ViewDrawingTest, InversionsAndTheHighlightFrame) {
  std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
  (void)view_.SetScalePercent(200);
  view_.SetViewOrigin(2, 1);
  view_.SetViewPosition(5, 5);
  view_.SetTranslation(1, 1);
  view_.InvertRect(PixelRect{4, 4, 1, 1});  // (10, 10) less (10, 10), plus the origin
  EXPECT_EQ(At(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(At(3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(At(4, 1), 0xFF000000u);
  // The highlight frame is already in view coordinates: only scaled and
  // moved by the origin, its width as given.
  std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
  view_.InvertBorder(PixelRect{5, 5, 10, 8}, 2);
  EXPECT_EQ(At(12, 11), 0xFFFFFFFFu);
  EXPECT_EQ(At(13, 12), 0xFFFFFFFFu);
  EXPECT_EQ(At(14, 13), 0xFF000000u);
  EXPECT_EQ(At(31, 26), 0xFFFFFFFFu);
  EXPECT_EQ(At(32, 26), 0xFF000000u);
}

TEST_F(ViewDrawingTest, OutlinesGrowWithTheZoomOnlyAbove100) {
  view_.DrawRect(PixelRect{2, 2, 6, 4});
  EXPECT_EQ(painter_.outlines, 1);
  EXPECT_EQ(painter_.fills, 0);
  EXPECT_EQ(Inked(), 2 * 6 + 2 * 2);

  Clear();
  (void)view_.SetScalePercent(150);
  view_.DrawRect(PixelRect{2, 2, 6, 4});
  EXPECT_EQ(painter_.outlines, 1);
  EXPECT_EQ(painter_.fills, 4);
  // (3, 3) to (12, 9): each strip's edges are scaled, so the right and
  // bottom strips are two pixels thick and the top and left one.
  EXPECT_EQ(RunsOf(3, INK), (Spans{{3, 12}}));
  EXPECT_EQ(RunsOf(4, INK), (Spans{{3, 4}, {10, 12}}));
  EXPECT_EQ(RunsOf(5, INK), (Spans{{3, 4}, {10, 12}}));
  EXPECT_EQ(RunsOf(7, INK), (Spans{{3, 12}}));
  EXPECT_EQ(RunsOf(8, INK), (Spans{{3, 12}}));

  Clear();
  (void)view_.SetScalePercent(50);
  view_.DrawRect(PixelRect{2, 2, 6, 4});
  EXPECT_EQ(painter_.outlines, 2);
  EXPECT_EQ(RunsOf(1, INK), (Spans{{1, 4}}));

  // Empty outlines draw nothing; outlines reaching the end of the range
  // keep their visible sides.
  Clear();
  (void)view_.SetScalePercent(100);
  view_.DrawRect(PixelRect{5, 5, 0, 9});
  view_.DrawRect(PixelRect{5, 5, INT32_MIN, 9});
  view_.DrawRect(PixelRect{5, INT32_MAX, 4, 4});
  EXPECT_EQ(Inked(), 0);
  view_.DrawRect(PixelRect{3, 4, INT32_MAX, INT32_MAX});
  EXPECT_EQ(RunsOf(4, INK), (Spans{{3, W}}));
  EXPECT_EQ(RunsOf(5, INK), (Spans{{3, 4}}));
}

TEST_F(ViewDrawingTest, ColouredFillsKnowTheThreeReservedValues) {
  const int64_t colours = painter_.set_colors;
  view_.FillRectColored(0, 0, 4, 4, VIEW_COLOR_NONE);
  EXPECT_EQ(Inked(), 0);
  EXPECT_EQ(painter_.set_colors, colours);

  view_.FillRectColored(0, 0, 4, 4, VIEW_COLOR_CURRENT);
  EXPECT_EQ(At(3, 3), INK);
  view_.FillRectColored(2, 0, 4, 4, 0x000000FFu);
  EXPECT_EQ(At(3, 3), Word(0xFFu));
  EXPECT_EQ(At(1, 3), INK);
  view_.FillRectColored(0, 0, 2, 1, VIEW_COLOR_INVERT);
  EXPECT_EQ(At(0, 0), INK ^ 0x00FFFFFFu);
  EXPECT_EQ(painter_.inversions, 1);
  EXPECT_EQ(painter_.GetColor(), 0xFF302010u);

  // Scaled value by value: at 50 % a one-unit strip keeps a pixel.
  Clear();
  (void)view_.SetScalePercent(50);
  view_.FillRectColored(9, 9, 1, 1, VIEW_COLOR_CURRENT);
  EXPECT_EQ(At(4, 4), INK);
  EXPECT_EQ(Inked(), 1);
}

TEST_F(ViewDrawingTest, LinesEllipsesAndBarsScaleTheirWidths) {
  (void)view_.SetScalePercent(300);
  view_.DrawLine(ViewPoint{1, 1}, ViewPoint{10, 1}, 1);
  EXPECT_EQ(painter_.last_pen, 3);
  EXPECT_EQ(At(15, 3), INK);
  EXPECT_EQ(At(15, 4), INK);
  EXPECT_EQ(At(15, 5), 0u);

  Clear();
  view_.DrawAxisLine(ViewPoint{2, 5}, 4, true, 1);
  EXPECT_EQ(RunsOf(15, INK), (Spans{{6, 18}}));
  EXPECT_EQ(RunsOf(17, INK), (Spans{{6, 18}}));
  EXPECT_EQ(RunsOf(18, INK), (Spans{}));

  Clear();
  (void)view_.SetScalePercent(100);
  view_.FillEllipse(PixelRect{10, 10, 9, 9});
  EXPECT_EQ(At(14, 14), INK);
  EXPECT_EQ(At(10, 10), 0u);
  EXPECT_EQ(RunsOf(14, INK), (Spans{{10, 19}}));

  // Values alone: at 50 % a 1-unit disc is still a pixel.
  Clear();
  (void)view_.SetScalePercent(50);
  view_.FillEllipseValues(8, 8, 1, 1);
  EXPECT_EQ(Inked(), 1);
  view_.DrawEllipseValues(20, 20, 12, 12);
  EXPECT_EQ(At(10, 13), INK);
  EXPECT_EQ(At(13, 13), 0u);
}

TEST_F(ViewDrawingTest, ClipsNestAndNegativeSizesKeepTheirArea) {
  view_.SetTranslation(2, 2);
  ASSERT_EQ(view_.BeginClipping(PixelRect{10, 10, -6, -4}), STATUS_OK);
  ASSERT_EQ(size_t(deferral_.depth), 1u);
  EXPECT_TRUE(Same(deferral_.stack[0], PixelRect{6, 8, 6, 4}));
  EXPECT_TRUE(Same(deferral_.last_flushed_under, PixelRect{6, 8, 6, 4}));
  ASSERT_EQ(view_.BeginClipping(PixelRect{8, 0, 20, 20}), STATUS_OK);
  view_.FillRect(PixelRect{-2, -2, W, H});
  EXPECT_EQ(RunsOf(8, INK), (Spans{{10, 12}}));
  EXPECT_EQ(Inked(), 2 * 4);
  view_.EndClipping(1);  // does nothing
  EXPECT_EQ(size_t(deferral_.depth), 2u);
  view_.EndClipping(0);
  view_.FillRect(PixelRect{-2, -2, W, H});
  EXPECT_EQ(Inked(), 6 * 4);
  view_.EndClipping(0);
  EXPECT_EQ(size_t(deferral_.depth), 0u);
  EXPECT_EQ(painter_.clip_depth, 0);
  view_.FillRect(PixelRect{-2, -2, W, H});
  EXPECT_EQ(Inked(), W * H);
}

TEST_F(ViewDrawingTest, FailedClipsLeaveTheStackAndPairWithTheirEnds) {
  ASSERT_EQ(view_.BeginClipping(PixelRect{0, 0, 10, 10}), STATUS_OK);
  for (bool painter_fails : {false, true}) {
    deferral_.fail_pushes = !painter_fails;
    painter_.fail_clips = painter_fails;
    EXPECT_EQ(view_.BeginClipping(PixelRect{2, 2, 3, 3}), STATUS_NO_MEMORY);
    EXPECT_EQ(size_t(deferral_.depth), 1u);
    EXPECT_EQ(painter_.clip_depth, 1);
    deferral_.fail_pushes = painter_.fail_clips = false;
    // Inner clips of a failed one are refused as well, and every end pairs.
    EXPECT_EQ(view_.BeginClipping(PixelRect{3, 3, 1, 1}), STATUS_NO_MEMORY);
    view_.EndClipping(0);
    view_.EndClipping(0);
    EXPECT_EQ(size_t(deferral_.depth), 1u);
    EXPECT_EQ(painter_.clip_depth, 1);
  }
  // Without a window the failure goes to the global condition flags.
  EXPECT_TRUE(window_.raised.empty());
  manager_.window = &window_;
  painter_.fail_clips = true;
  EXPECT_EQ(view_.BeginClipping(PixelRect{2, 2, 3, 3}), STATUS_NO_MEMORY);
  view_.EndClipping(0);
  EXPECT_EQ(window_.raised, std::vector<int32_t>{-2});
  painter_.fail_clips = false;
  // The outer clip is still the one in force.
  view_.FillRect(PixelRect{0, 0, 60, 40});
  EXPECT_EQ(Inked(), 100);
  view_.EndClipping(0);
  EXPECT_EQ(painter_.clip_depth, 0);
}

// The software painter allocates a record for each clip: every failure
// leaves the clips as they were and pairs with its end, and nothing leaks.
TEST_F(ViewDrawingTest, ClipsSurviveEveryAllocationFailure) {
  const uint64_t runs = SweepAllocationFailures([&] {
    const Status outer = view_.BeginClipping(PixelRect{0, 0, 20, 20});
    const Status inner = view_.BeginClipping(PixelRect{5, 5, 5, 5});
    EXPECT_TRUE(outer == STATUS_OK || outer == STATUS_NO_MEMORY);
    EXPECT_TRUE(inner == STATUS_OK || inner == STATUS_NO_MEMORY);
    if (outer == STATUS_NO_MEMORY) {
      EXPECT_EQ(inner, STATUS_NO_MEMORY);
    }
    EXPECT_EQ(painter_.clip_depth, (outer == STATUS_OK) + (inner == STATUS_OK));
    EXPECT_EQ(size_t(deferral_.depth), size_t(painter_.clip_depth));
    view_.EndClipping(0);
    view_.EndClipping(0);
    EXPECT_EQ(painter_.clip_depth, 0);
    EXPECT_EQ(size_t(deferral_.depth), 0u);
  });
  EXPECT_GE(runs, 2u);
}

TEST_F(ViewDrawingTest, HatchesAreDiagonalsTwoPixelsApartInsideTheRect) {
  struct Case {
    PixelRect rect;
    int parity;  // of x + y on the inked pixels
  } cases[] = {{{2, 3, 20, 11}, 0}, {{3, 3, 20, 11}, 0}, {{2, 2, 9, 9}, 0}, {{3, 2, 9, 9}, 1}};
  for (const Case& c : cases) {
    Clear();
    view_.DrawHatchedRect(c.rect);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool inside = PixelRect::ContainsPoint(c.rect, x, y);
        ASSERT_EQ(At(x, y), inside && (x + y) % 2 == c.parity ? Word(0x00804020u) : 0u)
            << c.rect.x << "," << c.rect.y << " at " << x << "," << y;
      }
  }
  EXPECT_EQ(painter_.clip_depth, 0);
  EXPECT_EQ(size_t(deferral_.depth), 0u);
  EXPECT_EQ(painter_.GetColor(), 0xFF302010u);

  // A huge rectangle draws only the diagonals that meet the clip.
  Clear();
  const int64_t before = painter_.lines;
  view_.DrawHatchedRect(PixelRect{-100000000, -100000000, 200000000, 200000000});
  EXPECT_LT(painter_.lines - before, W + H + 4);
  EXPECT_EQ(At(10, 10), Word(0x00804020u));
  EXPECT_EQ(At(11, 10), 0u);
}

TEST_F(ViewDrawingTest, ColoursResolveAndDeriveTheFrameShades) {
  view_.SetBackgroundColor(0x00C86432u);
  EXPECT_EQ(view_.GetBackgroundColor(), 0x00C86432u);
  EXPECT_EQ(view_.GetLightBackgroundColor(), 0x00E4B299u);
  EXPECT_EQ(view_.GetDarkBackgroundColor(), 0x00643219u);

  uint32_t shadow, highlight;
  GetBevelColors(0x00FF8000u, &shadow, &highlight);  // not grey
  EXPECT_EQ(shadow, 0x00BE6000u);
  EXPECT_EQ(highlight, 0x00FFA141u);
  GetBevelColors(0x00808080u, &shadow, &highlight);  // grey
  EXPECT_EQ(shadow, 0x00404040u);
  EXPECT_EQ(highlight, 0x00C0C0C0u);
  GetBevelColors(0, &shadow, &highlight);  // black: two greys, no black side
  EXPECT_EQ(shadow, 0x00545454u);
  EXPECT_EQ(highlight, 0x00A8A8A8u);
  EXPECT_EQ(GetGrayColor(0x00FF0000u), 0x001C1C1Cu);
  EXPECT_EQ(GetGrayColor(0x000000FFu), 0x004C4C4Cu);

  DocumentView unpainted;
  unpainted.SetColor(0x000000FFu);
  EXPECT_EQ(unpainted.GetColor(), 0u);
  view_.SetColor(0x000000FFu);
  EXPECT_EQ(view_.GetColor(), 0xFFu);
  EXPECT_EQ(painter_.GetColor(), 0xFF0000FFu);
}

}  // namespace
