// Keypad-move scoring in turned coordinates, the rectangles of image-map
// areas and the frame stack a move searches, with its transactions.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/pages/spatial/frame_stack.h"
#include "core/pages/spatial/map_area_rect.h"
#include "core/pages/spatial/navigation_scorer.h"

namespace {

NavRect Box(int32_t x, int32_t y, int32_t w, int32_t h) { return NavRect{x, y, x + w, y + h}; }

NavigationScorer Scorer(const NavRect& start, int32_t direction, bool has_start = true,
                        bool union_start = false) {
  NavigationScorer scorer;
  scorer.Init(start, direction, has_start, union_start);
  return scorer;
}

struct ScoreRow {
  const char* what;
  NavRect start;
  int32_t direction;
  NavRect candidate;
  int64_t score;  // Evaluate
};

TEST(NavigationScorerTest, ScoresFollowTheDistanceInTheDirection) {
  const NavRect link = Box(100, 100, 80, 20);
  const ScoreRow rows[] = {
      // dx 0, dy 10 * (150 - 120) = 300, overlap 100: 0 + 300² - 100 + 100.
      {"straight below", link, NAV_DIRECTION_DOWN, Box(100, 150, 80, 20), 90000},
      // dx 10 * (220 - 40 - 100) = 800, dy 200, overlap (180 - 220) * 100 / 80 = -50:
      // 3 * 800² + 200² + 50 + 100.
      {"below, aside", link, NAV_DIRECTION_DOWN, Box(220, 140, 40, 20), 1960150},
      // Turned: start (-120, 100, 20, 80), candidate (-120, 200, 20, 60):
      // dy 10 * (200 - 180) = 200, overlap 100.
      {"right, same line", link, NAV_DIRECTION_RIGHT, Box(200, 100, 60, 20), 40000},
      // Turned: candidate (-160, 220, 20, 40): dx 3 * 10 * (-120 + 10 + 140) = 900,
      // dy 400, overlap -100: 3 * 900² + 400² + 100 + 100.
      {"right, lower", link, NAV_DIRECTION_RIGHT, Box(220, 140, 40, 20), 2590200},
      // dy 50, dx 0, overlap 100: 2500 - 100 + 100.
      {"as wide, 5 below", Box(0, 0, 100, 20), NAV_DIRECTION_DOWN, Box(0, 25, 100, 20), 2500},
      // dx 10 * (110 - 50) = 600, dy 50, overlap (100 - 110) * 100 / 100 = -10.
      {"narrow, right of it", Box(0, 0, 100, 20), NAV_DIRECTION_DOWN, Box(110, 25, 50, 20),
       1082610},
      // Up mirrors down: turned start (-180, -120, 80, 20), candidate (-180, -70, 80, 20).
      {"straight above", link, NAV_DIRECTION_UP, Box(100, 50, 80, 20), 90000},
      // Left mirrors right.
      {"left, same line", link, NAV_DIRECTION_LEFT, Box(20, 100, 60, 20), 40000},
      {"strictly inside", Box(0, 0, 100, 100), NAV_DIRECTION_DOWN, Box(10, 10, 20, 20),
       NAV_SCORE_INSIDE},
      // The gap across (300 - 180 = 120) is more than twice the way along (2 * 30).
      {"far aside", link, NAV_DIRECTION_DOWN, Box(300, 140, 40, 20), NAV_SCORE_NOT_IN_DIRECTION},
      {"behind the start", link, NAV_DIRECTION_DOWN, Box(100, 40, 80, 20),
       NAV_SCORE_NOT_IN_DIRECTION},
      {"equal to the start", link, NAV_DIRECTION_DOWN, link, NAV_SCORE_NOT_IN_DIRECTION},
  };
  for (const ScoreRow& row : rows) {
    NavigationScorer scorer = Scorer(row.start, row.direction);
    const RotatedRect c = NavigationScorer::Rotate(row.candidate, row.direction);
    EXPECT_EQ(scorer.Evaluate(c), row.score) << row.what;
  }
}

TEST(NavigationScorerTest, SidewaysOffsetWeighsNineTimesMoreAcrossHorizontalMoves) {
  // The same geometry turned a quarter: only the factor 3 on dx differs.
  NavigationScorer down = Scorer(Box(0, 0, 20, 100), NAV_DIRECTION_DOWN);
  NavigationScorer right = Scorer(Box(0, 0, 100, 20), NAV_DIRECTION_RIGHT);
  const int64_t d = down.Distance(NavigationScorer::Rotate(Box(40, 110, 20, 20), NAV_DIRECTION_DOWN));
  const int64_t r =
      right.Distance(NavigationScorer::Rotate(Box(110, -40, 20, 20), NAV_DIRECTION_RIGHT));
  // dx 10 * (40 - 10) = 300 and dy 100 either way; overlap (0 - 20) * 100 / 20.
  EXPECT_EQ(d, 3 * 300 * 300 + 100 * 100 + 100 + 100);
  EXPECT_EQ(r, 3 * 900 * 900 + 100 * 100 + 100 + 100);
}

TEST(NavigationScorerTest, ConsiderKeepsTheBestAndAFallbackBeyondTheStart) {
  NavigationScorer scorer = Scorer(Box(100, 100, 80, 20), NAV_DIRECTION_DOWN);
  EXPECT_EQ(scorer.Consider(Box(220, 140, 40, 20)), NAV_CONSIDER_BEST);
  EXPECT_EQ(scorer.GetBestScore(), 1960150);
  EXPECT_EQ(scorer.Consider(Box(100, 150, 80, 20)), NAV_CONSIDER_BEST);
  EXPECT_EQ(scorer.GetBestScore(), 90000);
  // Equal scores keep the earlier one.
  EXPECT_EQ(scorer.Consider(Box(100, 150, 80, 20)), NAV_CONSIDER_NOTHING);
  // Not in the direction but beyond the far edge: a fallback by distance.
  EXPECT_EQ(scorer.Consider(Box(400, 140, 40, 20)), NAV_CONSIDER_FALLBACK);
  EXPECT_EQ(scorer.Consider(Box(300, 140, 40, 20)), NAV_CONSIDER_FALLBACK);
  EXPECT_EQ(scorer.Consider(Box(500, 140, 40, 20)), NAV_CONSIDER_NOTHING);
  // Behind the start is never even a fallback.
  EXPECT_EQ(scorer.Consider(Box(400, 10, 40, 20)), NAV_CONSIDER_NOTHING);
  // An element inside the start beats everything outside.
  NavigationScorer image = Scorer(Box(0, 0, 200, 100), NAV_DIRECTION_DOWN);
  EXPECT_EQ(image.Consider(Box(0, 110, 200, 20)), NAV_CONSIDER_BEST);
  EXPECT_EQ(image.Consider(Box(50, 20, 10, 10)), NAV_CONSIDER_BEST);
  EXPECT_EQ(image.GetBestScore(), NAV_SCORE_INSIDE);
  // Rescore replaces the best score whatever it was.
  image.Rescore(Box(0, 110, 200, 20));
  EXPECT_EQ(image.GetBestScore(), 100 * 100 - 100 + 100);
}

TEST(NavigationScorerTest, AUnionStartSendsCandidatesInsideItButBehindTheMoveToTheFallback) {
  // A start joined from several boxes: moving down, an inside candidate whose
  // bottom lies more than 10 above the start's bottom is behind the move.
  NavigationScorer scorer = Scorer(Box(0, 0, 200, 100), NAV_DIRECTION_DOWN, true, true);
  EXPECT_EQ(scorer.Evaluate(NavigationScorer::Rotate(Box(10, 10, 20, 20), NAV_DIRECTION_DOWN)),
            NAV_SCORE_NOT_IN_DIRECTION);
  EXPECT_EQ(scorer.Evaluate(NavigationScorer::Rotate(Box(10, 75, 20, 20), NAV_DIRECTION_DOWN)),
            NAV_SCORE_INSIDE);
}

TEST(NavigationScorerTest, HugeCoordinatesSaturateInsteadOfWrapping) {
  constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  for (int32_t direction : {0, 90, 180, 270}) {
    NavigationScorer scorer = Scorer(NavRect{MIN, MIN, MIN + 10, MIN + 10}, direction);
    const RotatedRect far = NavigationScorer::Rotate(NavRect{MAX - 10, MAX - 10, MAX, MAX}, direction);
    const int64_t distance = scorer.Distance(far);
    // Far is far: never a small or negative score.
    EXPECT_GT(distance, int64_t{1} << 40) << direction;
    scorer.Consider(NavRect{MAX - 10, MAX - 10, MAX, MAX});
    EXPECT_GT(scorer.GetBestScore(), 0) << direction;
  }
}

struct AreaRow {
  const char* what;
  int32_t shape;
  std::vector<int32_t> coords;
  int32_t scale_x;
  int32_t scale_y;
  bool found;
  NavRect rect;
};

TEST(MapAreaRectTest, AreasCoverTheirShapesOnTheImage) {
  const NavRect image = Box(100, 200, 300, 150);
  const AreaRow rows[] = {
      {"rectangle, corners swapped", MAP_SHAPE_RECT, {10, 20, 5, 40}, 1000, 1000, true,
       NavRect{105, 220, 110, 240}},
      {"rectangle at half size", MAP_SHAPE_RECT, {10, 20, 50, 40}, 500, 500, true,
       NavRect{105, 210, 125, 220}},
      {"rectangle, too few values", MAP_SHAPE_RECT, {10, 20, 5}, 1000, 1000, false, {}},
      {"circle", MAP_SHAPE_CIRCLE, {50, 60, 10}, 1000, 1000, true, NavRect{140, 250, 160, 270}},
      {"circle, radius by the smaller scale", MAP_SHAPE_CIRCLE, {50, 60, 10}, 2000, 500, true,
       NavRect{195, 225, 205, 235}},
      {"polygon", MAP_SHAPE_POLYGON, {10, 50, 40, 5, 70, 60}, 1000, 1000, true,
       NavRect{110, 205, 170, 260}},
      {"default shape", MAP_SHAPE_DEFAULT, {}, 1000, 1000, true, image},
      {"unknown shape", 7, {1, 2, 3, 4}, 1000, 1000, false, {}},
  };
  for (const AreaRow& row : rows) {
    NavRect out;
    EXPECT_EQ(ComputeMapAreaRect(image, row.scale_x, row.scale_y, row.shape, row.coords.data(),
                                 static_cast<int32_t>(row.coords.size()), &out),
              row.found)
        << row.what;
    if (row.found) {
      EXPECT_EQ(out, row.rect) << row.what;
    }
  }
}

class FrameStackTest : public CoreFixture {};

// Entries are told apart by the document pointer alone.
SpatialDocument* Doc(intptr_t n) { return reinterpret_cast<SpatialDocument*>(n); }

std::vector<intptr_t> Order(const FrameStack& stack) {
  std::vector<intptr_t> out;
  for (FrameStackEntry* at = stack.First(); at; at = at->NextEntry()) {
    out.push_back(reinterpret_cast<intptr_t>(at->document));
  }
  return out;
}

TEST_F(FrameStackTest, AFailedMovePutsTheStackBackAndASuccessfulOneKeepsItsSteps) {
  FrameStack stack;
  ASSERT_EQ(stack.Push(Doc(1), nullptr, {}, nullptr), STATUS_OK);
  ASSERT_EQ(stack.Push(Doc(2), nullptr, {}, nullptr), STATUS_OK);
  ASSERT_EQ(stack.Push(Doc(3), nullptr, Box(10, 10, 100, 50), nullptr), STATUS_OK);
  EXPECT_EQ(Order(stack), (std::vector<intptr_t>{3, 2, 1}));
  EXPECT_TRUE(stack.First()->HasRect());

  // Climb out of two levels, step into a neighbour, then fail.
  stack.MarkStart();
  stack.Pop();
  stack.Pop();
  EXPECT_EQ(Order(stack), (std::vector<intptr_t>{1}));
  ASSERT_EQ(stack.Push(Doc(4), nullptr, {}, nullptr), STATUS_OK);
  EXPECT_EQ(Order(stack), (std::vector<intptr_t>{4, 1}));
  stack.Restore();
  EXPECT_EQ(Order(stack), (std::vector<intptr_t>{3, 2, 1}));
  EXPECT_EQ(stack.Cursor(), nullptr);

  // The same steps committed stay.
  stack.MarkStart();
  stack.Pop();
  ASSERT_EQ(stack.Push(Doc(5), nullptr, {}, nullptr), STATUS_OK);
  stack.Commit();
  stack.Restore();
  EXPECT_EQ(Order(stack), (std::vector<intptr_t>{5, 2, 1}));

  // An entry pushed during the move and popped again is simply gone.
  stack.MarkStart();
  ASSERT_EQ(stack.Push(Doc(6), nullptr, {}, nullptr), STATUS_OK);
  stack.Pop();
  stack.Restore();
  EXPECT_EQ(Order(stack), (std::vector<intptr_t>{5, 2, 1}));

  stack.Clear();
  EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(FrameStackTest, ARemovedElementIsForgottenByEveryEntry) {
  FrameStack stack;
  auto* element = reinterpret_cast<MarkupNode*>(0x40);
  ASSERT_EQ(stack.Push(Doc(1), nullptr, {}, element), STATUS_OK);
  ASSERT_EQ(stack.Push(Doc(2), nullptr, {}, element), STATUS_OK);
  stack.MarkStart();
  stack.Pop();
  stack.ForgetElement(element);
  stack.Restore();
  for (FrameStackEntry* at = stack.First(); at; at = at->NextEntry()) {
    EXPECT_EQ(at->savedRemembered, nullptr);
  }
}

TEST_F(FrameStackTest, APushThatRunsOutOfMemoryLeavesTheStackAsItWas) {
  // Nothing in the run allocates but the pushes.
  const uint64_t failures = SweepAllocationFailures([] {
    FrameStack stack;
    const Status first = stack.Push(Doc(1), nullptr, {}, nullptr);
    if (first != STATUS_OK) {
      EXPECT_EQ(first, STATUS_NO_MEMORY);
      EXPECT_TRUE(stack.IsEmpty());
      return;
    }
    stack.MarkStart();
    stack.Pop();
    const Status pushed = stack.Push(Doc(2), nullptr, {}, nullptr);
    if (pushed != STATUS_OK) {
      EXPECT_EQ(pushed, STATUS_NO_MEMORY);
      EXPECT_TRUE(stack.IsEmpty());
    }
    stack.Restore();
    ASSERT_EQ(stack.Count(), 1);
    EXPECT_EQ(stack.First()->document, Doc(1));
  });
  EXPECT_EQ(failures, 2u);
}

}  // namespace
