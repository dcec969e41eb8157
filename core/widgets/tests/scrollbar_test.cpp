// The scrollbar: range and value rules, knob geometry, the hit test,
// arrow and track repeats on the manual clock, knob dragging with the
// snap-back, the wheel and smooth scrolling.
#include "core/widgets/scrollbar/scrollbar_widget.h"

#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/tests/widget_fixture.h"

namespace widgets_test {
namespace {

// Painters with 16-pixel arrows that record what they draw.
class PainterSetDouble : public ControlPainterSet {
 public:
  bool PrefersClassic(UiControl*) override { return true; }
  void BeginPaint(WidgetView*, UiControl*) override {}
  int32_t GetScrollbarWidth(UiControl*) override { return 16; }
  int32_t GetScrollbarHeight(UiControl*) override { return 16; }
  int32_t GetScrollbarKnobMinSize(UiControl*, bool) override { return knob_min; }
  // Records positions along y, the direction in which the tested bar runs; direction and pressed
  // state land in c and d.
  void DrawScrollbarArrow(UiControl*, const PixelRect& r, int32_t direction, bool pressed, bool) override {
    log.Add("Arrow", r.y, r.height, direction, pressed ? 1 : 0);
  }
  void DrawScrollbarTrack(UiControl*, const PixelRect& r) override { log.Add("Track", r.y, r.height); }
  void DrawScrollbarKnob(UiControl*, const PixelRect& r, bool pressed, bool) override {
    log.Add("Knob", r.y, r.height, pressed ? 1 : 0);
  }
  ViewCallLog log;
  // Sets the smallest knob the skin allows; with 0 here the scrollbar still keeps its own minimum
  // of 8.
  int32_t knob_min = 0;
};

class ScrollLog : public UiControlListener {
 public:
  // Field c of the entry tells a user's change (1) from one made by code (0).
  void OnScroll(UiControl*, int32_t old_value, int32_t new_value, bool by_user) override {
    log.Add("OnScroll", old_value, new_value, by_user ? 1 : 0);
  }
  ViewCallLog log;
};

class ScrollbarTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    widgets_.SetPainterSet(&painters_);
    ASSERT_EQ(ScrollbarWidget::Create(&bar_, false), STATUS_OK);
    bar_->SetDocumentView(&view_);
    bar_->SetDocumentPosition(0, 0);
    // The length of 132 less two arrows of 16 leaves the round track length that the expected
    // numbers below rely on.
    bar_->SetRect(PixelRect{0, 0, 16, 132}, false);  // a track of 100
    bar_->SetListener(&listener_, true);
    RunDue();
  }
  void TearDown() override {
    // The bar goes first, while the widget services that the base class tears down are still
    // there.
    bar_.reset();
    WidgetFixture::TearDown();
  }
  // Sets the view's pointer as well as sending the event, because the repeat timer looks at the
  // view's pointer to see whether it is still over the pressed part.
  void Press(int32_t y) {
    view_.pointer_x = 5;
    view_.pointer_y = y;
    bar_->DispatchPointerDown(WidgetPoint{5, y}, 0, 1);
  }
  void Release() { bar_->DispatchPointerUp(WidgetPoint{5, 0}, 0, 1); }
  // Advancing the clock alone runs nothing; RunDue then fires the timers that have come due.
  void Tick(double ms) {
    clock_.Advance(ms);
    RunDue();
  }
  PainterSetDouble painters_;
  ScrollLog listener_;
  Own<ScrollbarWidget> bar_;
};

TEST_F(ScrollbarTest, KnobGeometryFollowsRangeVisibleAmountAndLength) {
  // The knob takes visible / (range + visible) of the track: 100 * 100 / 200 = 50. Its start moves
  // over the track left free, so value 50 gives 16 + 50 * 50 / 100 = 41. In the last row the
  // arrows use up the whole length, so the knob is not shown although its length is still 8.
  struct Case {
    int32_t length, minimum, maximum, visible, value, knob_min;
    int32_t start_arrow, knob_start, knob_length;
    bool shown;
  } cases[] = {
      {132, 0, 0, 50, 0, 0, 16, 16, 100, true},    // range 0: the knob fills the track
      {132, 0, 100, 0, 0, 0, 16, 16, 8, true},     // nothing visible: the minimum knob
      {132, 0, 100, 0, 0, 12, 16, 16, 12, true},   // the knob skin's minimum
      {132, 0, 100, 100, 0, 0, 16, 16, 50, true},  // half visible
      {132, 0, 100, 100, 100, 0, 16, 66, 50, true},
      {132, 0, 100, 100, 50, 0, 16, 41, 50, true},
      {10, 0, 100, 0, 0, 0, 5, 5, 8, false},  // arrows of 16 in 10 units get 5 each
  };
  for (const Case& c : cases) {
    painters_.knob_min = c.knob_min;
    bar_->SetRect(PixelRect{0, 0, 16, c.length}, false);
    bar_->SetRange(c.minimum, c.maximum, c.visible);
    bar_->SetIntValue(c.value);
    ScrollbarGeometry g;
    bar_->ComputeGeometry(&g);
    EXPECT_EQ(g.start_arrow, c.start_arrow) << c.length << " " << c.maximum << " " << c.visible;
    EXPECT_EQ(g.end_arrow, c.start_arrow);
    EXPECT_EQ(g.knob_start, c.knob_start) << c.value;
    EXPECT_EQ(g.knob_length, c.knob_length) << c.visible;
    EXPECT_EQ(g.knob_shown, c.shown);
  }
  bar_->SetRange(0, 0, 50);
  EXPECT_FALSE(bar_->CanScroll());
}

TEST_F(ScrollbarTest, RangeAndValueStayConsistent) {
  // A maximum below the minimum is raised to the minimum, so the range becomes 10 to 10 and pulls
  // the value along.
  bar_->SetRange(10, 5, 0);
  EXPECT_EQ(bar_->GetMaximum(), 10);
  EXPECT_EQ(bar_->GetIntValue(), 10);  // moved into the range, not by the user
  EXPECT_EQ(listener_.log.Last("OnScroll")->c, 0);
  bar_->SetRange(0, 100, 10);
  bar_->SetValue(250, true, true, false);
  EXPECT_EQ(bar_->GetIntValue(), 100);
  // Shrinking the range also pulls the value down, from 100 to 40.
  bar_->SetRange(0, 40, 10);
  EXPECT_EQ(bar_->GetIntValue(), 40);
  listener_.log.Clear();
  // Setting the value it already has sends no notification.
  bar_->SetValue(40, true, true, false);
  EXPECT_EQ(listener_.log.Count(), 0);
  // The value is at the maximum, so direction 0 is still open and direction 3 is not.
  EXPECT_TRUE(bar_->CanScrollTowards(0));
  EXPECT_FALSE(bar_->CanScrollTowards(3));
  EXPECT_TRUE(bar_->CanScrollTowards(7));
}

TEST_F(ScrollbarTest, HitTestNamesTheParts) {
  bar_->SetRange(0, 100, 100);
  bar_->SetIntValue(50);  // knob 41 to 91
  // Both sides of each boundary are probed: a part includes its first unit and excludes its last,
  // so 41 belongs to the knob and 91 to the track after it.
  struct Case {
    int32_t y, part;
  } cases[] = {{-1, 0}, {0, 1}, {15, 1}, {16, 4}, {40, 4}, {41, 8}, {90, 8}, {91, 16}, {116, 16}, {117, 64},
               {131, 64}, {132, 0}};
  for (const Case& c : cases) EXPECT_EQ(bar_->HitTest(WidgetPoint{3, c.y}), c.part) << c.y;
}

TEST_F(ScrollbarTest, ArrowsRepeatAt350ThenEvery80AndTrackPressesEvery160) {
  bar_->SetRange(0, 1000, 100);
  Press(125);  // the end arrow
  // The press itself moves by one line of 10, before any timer has fired.
  EXPECT_EQ(bar_->GetIntValue(), 10);
  EXPECT_EQ(bar_->GetTimerPeriod(), 350);
  // One millisecond short of the first delay, so nothing may move yet.
  Tick(349);
  EXPECT_EQ(bar_->GetIntValue(), 10);
  Tick(1);
  EXPECT_EQ(bar_->GetIntValue(), 20);
  EXPECT_EQ(bar_->GetTimerPeriod(), 80);
  Tick(80);
  Tick(80);
  EXPECT_EQ(bar_->GetIntValue(), 40);
  // Off the pressed part the repeat pauses, and goes on when it returns.
  view_.pointer_y = 60;
  // The timer keeps running while the pointer is away; the tick passes without a change.
  Tick(80);
  EXPECT_EQ(bar_->GetIntValue(), 40);
  view_.pointer_y = 125;
  Tick(80);
  EXPECT_EQ(bar_->GetIntValue(), 50);
  Release();
  EXPECT_EQ(bar_->GetTimerPeriod(), 0);
  Tick(500);
  EXPECT_EQ(bar_->GetIntValue(), 50);

  Press(110);  // the track after the knob
  // Track presses move by 50 here: 50 to 100 at once, 150 after the first delay and 200 after the
  // next 160 ms.
  EXPECT_EQ(bar_->GetIntValue(), 100);
  Tick(350);
  EXPECT_EQ(bar_->GetTimerPeriod(), 160);
  Tick(160);
  EXPECT_EQ(bar_->GetIntValue(), 200);
  Release();
}

TEST_F(ScrollbarTest, AStartArrowPressAtTheMinimumRepeatsWithoutChange) {
  bar_->SetRange(0, 100, 10);
  listener_.log.Clear();
  Press(3);
  // The timer starts even though the press could not change the value.
  EXPECT_EQ(bar_->GetTimerPeriod(), 350);
  Tick(350);
  Tick(80);
  EXPECT_EQ(bar_->GetIntValue(), 0);
  EXPECT_EQ(listener_.log.CountOf("OnScroll"), 0);
  Release();
}

TEST_F(ScrollbarTest, AKnobDragSnapsBackPast100UnitsAndResumesWithin) {
  bar_->SetRange(0, 100, 100);  // knob 50 long on a track of 100
  bar_->SetIntValue(0);
  Press(20);  // on the knob, 4 below its start
  ASSERT_TRUE(bar_->IsDragging());
  bar_->DispatchPointerMove(WidgetPoint{5, 45});
  // The grab offset is kept, so the knob's start follows at 45 - 4 = 41, which is 25 into the
  // track. The knob can travel 100 - 50 = 50 units for a range of 100, giving 50.
  EXPECT_EQ(bar_->GetIntValue(), (-4 + 45 - 16) * 100 / 50);
  // The bar is 16 wide, so this is 101 units past its side, and the value returns to the 0 it had
  // at the press. At exactly 100 the drag goes on.
  bar_->DispatchPointerMove(WidgetPoint{16 + 101, 45});
  EXPECT_EQ(bar_->GetIntValue(), 0);
  bar_->DispatchPointerMove(WidgetPoint{16 + 100, 30});
  EXPECT_EQ(bar_->GetIntValue(), (-4 + 30 - 16) * 100 / 50);
  // A lost button ends the drag.
  node_.button0_down = false;
  bar_->DispatchPointerMove(WidgetPoint{5, 60});
  EXPECT_FALSE(bar_->IsDragging());
  // The move to y 60 is not applied; it would have given (60 - 4 - 16) * 2 = 80.
  EXPECT_EQ(bar_->GetIntValue(), 20);
  Release();
}

TEST_F(ScrollbarTest, AKnobThatFillsTheTrackDoesNotMoveWhenDragged) {
  ScrollbarGeometry g;
  bar_->SetRect(PixelRect{0, 0, 16, 132}, false);
  // A knob as long as the track leaves 0 units of travel, the divisor when a drag is turned into a
  // value, so the drag must leave the value alone.
  painters_.knob_min = 100;
  bar_->SetRange(0, 100, 0);
  bar_->ComputeGeometry(&g);
  ASSERT_EQ(g.knob_length, 100);
  Press(50);
  ASSERT_TRUE(bar_->IsDragging());
  bar_->DispatchPointerMove(WidgetPoint{5, 90});
  EXPECT_EQ(bar_->GetIntValue(), 0);
  EXPECT_EQ(listener_.log.CountOf("OnScroll"), 0);
  Release();
}

TEST_F(ScrollbarTest, AWheelLineMovesByTheLineStepInOneNotification) {
  bar_->SetRange(0, 100, 10);
  listener_.log.Clear();
  // Two lines of 10 arrive as a single change. The return value is 1 if the bar moved and 0 if it
  // was already at the end, as with the last call.
  EXPECT_EQ(bar_->DispatchWheel(2, 0), 1);
  EXPECT_EQ(bar_->GetIntValue(), 20);
  EXPECT_EQ(listener_.log.CountOf("OnScroll"), 1);
  EXPECT_EQ(listener_.log.Last("OnScroll")->c, 1);
  EXPECT_EQ(bar_->DispatchWheel(-5, 0), 1);
  EXPECT_EQ(bar_->DispatchWheel(-1, 0), 0);
}

TEST_F(ScrollbarTest, WithSmoothScrollingOnAUserChangeAnimates) {
  PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->WriteInt(DISPLAY_PREF_SMOOTH_SCROLLING, 1), STATUS_OK);
  bar_->SetRange(0, 1000, 10);
  listener_.log.Clear();
  bar_->SetValue(300, true, true, true);
  EXPECT_EQ(bar_->GetIntValue(), 300);
  // A distance of 300 goes in steps of a tenth, 30 each, and the listener hears of each step. The
  // screen is updated in between so that the movement can be seen.
  EXPECT_EQ(listener_.log.CountOf("OnScroll"), 10);
  EXPECT_GT(node_.log.CountOf("UpdateScreenNow"), 0);
  // A change the code makes does not animate.
  listener_.log.Clear();
  bar_->SetValue(0, false, true, true);
  EXPECT_EQ(listener_.log.CountOf("OnScroll"), 1);
}

// A target that records its steps and may take time for each.
class StepTarget : public ScrollTarget {
 public:
  explicit StepTarget(ManualClock* clock) : clock_(clock) {}
  // Steps beyond the array's 64 are counted but not stored. Returning false tells SmoothScroll to
  // stop.
  bool ScrollTo(int32_t value) override {
    if (count < 64) steps[count] = value;
    ++count;
    clock_->Advance(step_ms);
    return value != stuck_at;
  }
  ManualClock* clock_;
  int32_t steps[64] = {};
  int count = 0;
  double step_ms = 0;
  int32_t stuck_at = -1;
};

TEST_F(ScrollbarTest, SmoothScrollStepsByATenthAndEndsWhateverTheClockDoes) {
  StepTarget small(&clock_);
  SmoothScroll(&small, 0, 5);
  // A tenth of 5 is less than one, so the step is 1.
  EXPECT_EQ(small.count, 5);
  EXPECT_EQ(small.steps[4], 5);

  StepTarget far(&clock_);  // the clock stands still throughout
  SmoothScroll(&far, 0, 1000);
  // A tenth would be 100, but the first step is held to 60. With no time passing it stays there:
  // 16 steps reach 960 and the 17th ends on 1000.
  EXPECT_EQ(far.steps[0], 60);
  EXPECT_EQ(far.count, 17);
  EXPECT_EQ(far.steps[16], 1000);

  StepTarget slow(&clock_);
  slow.step_ms = 25;
  SmoothScroll(&slow, 1000, 0);
  // At 25 ms a step the scroll is running late, so the step doubles: 60, then 120, then 240. The
  // last step still lands exactly on the target.
  EXPECT_EQ(slow.steps[0], 940);
  EXPECT_EQ(slow.steps[1], 820);
  EXPECT_EQ(slow.steps[2], 580);
  EXPECT_EQ(slow.steps[slow.count - 1], 0);

  StepTarget stuck(&clock_);
  stuck.stuck_at = 3;
  SmoothScroll(&stuck, 0, 9);
  // Goes 1, 2, 3 and gives up at the refused step.
  EXPECT_EQ(stuck.count, 3);
}

TEST_F(ScrollbarTest, PaintingDrawsArrowsTracksAndKnobAtTheirPlaces) {
  bar_->SetRange(0, 100, 100);
  bar_->SetIntValue(50);
  painters_.log.Clear();
  bar_->Paint(PixelRect{0, 0, 16, 132}, 0);
  // Drawn in order from the start: arrow, track before the knob, knob, track after it, arrow. The
  // two track pieces stop at the knob, so nothing is painted twice.
  ASSERT_EQ(painters_.log.Count(), 5);
  EXPECT_TRUE(painters_.log.At(0).Is("Arrow"));
  EXPECT_EQ(painters_.log.At(0).c, ControlPainterSet::ARROW_UP);
  EXPECT_EQ(painters_.log.At(1).a, 16);
  EXPECT_EQ(painters_.log.At(1).b, 41 - 16);
  EXPECT_EQ(painters_.log.At(2).a, 41);
  EXPECT_EQ(painters_.log.At(2).b, 50);
  EXPECT_EQ(painters_.log.At(3).a, 91);
  EXPECT_EQ(painters_.log.At(3).b, 132 - 50 - 41 - 16);
  EXPECT_EQ(painters_.log.At(4).a, 116);
  EXPECT_EQ(painters_.log.At(4).c, ControlPainterSet::ARROW_DOWN);
  // While an arrow repeats it shows pressed.
  Press(125);
  painters_.log.Clear();
  bar_->Paint(PixelRect{0, 0, 16, 132}, 0);
  // The end arrow is painted last, so the last Arrow entry is the pressed one.
  EXPECT_EQ(painters_.log.Last("Arrow")->d, 1);
  Release();
}

TEST_F(ScrollbarTest, CreateOutOfMemoryAnswersMinus2) {
  const uint64_t failures = SweepAllocationFailures([] {
    Own<ScrollbarWidget> bar;
    const Status status = ScrollbarWidget::Create(&bar, true);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
    // The pointer is null exactly when the status is an error, so a caller never gets a half-built
    // bar.
    EXPECT_EQ(bar == nullptr, status.IsError());
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace widgets_test
