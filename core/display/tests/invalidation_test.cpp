/*
 * Checks which pixel rectangles a document view hands to its node, and when, with a recording node
 * and a clock moved by hand. Invalidate takes document units, which are cut to the visible area
 * and turned into screen pixels. The result goes to the node at once, or joins a pending rectangle
 * while updates are locked or a delay posted through the router runs. The last unlock or the end
 * of the delay sends the pending union as one rectangle. Time passes only through the fixture's
 * Run, so a delay can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/time/core_clock.h"
#include "core/display/tests/view_paint_fixture.h"

namespace {

class InvalidationTest : public testing::Test {
 protected:
  void SetUp() override {
    queue_.SetClock(&clock_);
    view_.SetViewNode(&node_);
    view_.SetRouter(&router_);
    view_.SetSettings(&settings_);
    view_.SetNavigationManager(&manager_);
    view_.SetViewSize(100, 80);
    manager_.window = &window_;
  }
  // Runs every message due within ms.
  void Run(double ms) {
    // The clock jumps the whole span first, then the loop asks again until nothing is due, so a
    // message posted by a handler for that same moment still runs.
    clock_.Advance(ms);
    while (queue_.DispatchNext(clock_.TickMs())) {
    }
  }

  ManualClock clock_;
  MessageQueue queue_;
  MessageRouter router_{&queue_};
  RecordingViewNode node_;
  FixedSettings settings_;
  RecordingWindow window_;
  FixedNavigationManager manager_;
  // Declared last so that it is destroyed first, while the node, router and other objects it
  // points to still exist.
  DocumentView view_;
};

TEST_F(InvalidationTest, RectanglesClipToTheVisibleAreaAtEveryScale) {
  struct Case {
    int32_t percent;
    PixelRect doc, screen;
  } cases[] = {
      {100, {-10, 5, 30, 10}, {0, 5, 20, 10}},
      {100, {90, 70, 40, 40}, {90, 70, 10, 10}},
      // 50 %: 200 by 160 units are visible; the edge unit maps inside.
      {50, {150, 150, 100, 100}, {75, 75, 25, 5}},
      // 150 %: ScaleToDoc(100) is 67 units, which reach the last pixel.
      {150, {60, 0, 20, 4}, {90, 0, 10, 6}},
  };
  for (const Case& c : cases) {
    node_.invalidated.clear();
    (void)view_.SetScalePercent(c.percent);
    view_.Invalidate(c.doc.x, c.doc.y, c.doc.width, c.doc.height, false);
    ASSERT_EQ(node_.invalidated.size(), 1u) << c.percent;
    EXPECT_TRUE(Same(node_.invalidated[0], c.screen))
        << c.percent << "%: " << node_.invalidated[0].x << "," << node_.invalidated[0].y << ","
        << node_.invalidated[0].width << "," << node_.invalidated[0].height;
  }
  // Scrolled: the view position starts the area.
  node_.invalidated.clear();
  (void)view_.SetScalePercent(100);
  // Rows 500 to 579 are visible now. 0 to 9 lie above them, and 570 to 669 are cut to 10 rows at
  // 570 - 500 = 70.
  view_.SetViewPosition(0, 500);
  view_.Invalidate(0, 0, 10, 10, false);
  view_.Invalidate(0, 0, 0, 10, false);
  EXPECT_TRUE(node_.invalidated.empty());
  view_.Invalidate(0, 570, 10, 100, false);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  EXPECT_TRUE(Same(node_.invalidated[0], PixelRect{0, 70, 10, 10}));

  node_.shown = false;
  view_.Invalidate(0, 570, 10, 10, false);
  view_.InvalidateAll();
  EXPECT_EQ(node_.invalidated.size(), 1u);
}

TEST_F(InvalidationTest, LocksNestAndTheLastUnlockFlushesOnce) {
  view_.LockUpdates(true);
  view_.LockUpdates(true);
  view_.Invalidate(1, 1, 2, 2, false);
  view_.Invalidate(10, 10, 2, 2, false);
  view_.LockUpdates(false);
  EXPECT_TRUE(node_.invalidated.empty());
  EXPECT_EQ(view_.GetUpdateLockCount(), 1);
  view_.LockUpdates(false);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  // The union of 1,1 to 3,3 and 10,10 to 12,12: 12 - 1 = 11 a side.
  EXPECT_TRUE(Same(node_.invalidated[0], PixelRect{1, 1, 11, 11}));
  EXPECT_EQ(node_.locks, 0);
  // An unlock too many changes nothing.
  view_.LockUpdates(false);
  EXPECT_EQ(view_.GetUpdateLockCount(), 0);

  node_.invalidated.clear();
  view_.LockUpdates(true);
  view_.InvalidateAll();
  EXPECT_TRUE(node_.invalidated.empty());
  view_.LockUpdates(false);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  EXPECT_TRUE(Same(node_.invalidated[0], PixelRect{0, 0, 100, 80}));
}

TEST_F(InvalidationTest, InvalidationsDuringPaint) {
  CountingPainter painter(nullptr);
  view_.SetPainter(&painter);
  view_.SetPaintArea(PixelRect{0, 0, 50, 50});
  view_.Invalidate(5, 5, 10, 10, true);  // inside the area being painted
  EXPECT_TRUE(node_.invalidated.empty());
  // Unlike Invalidate, this call records a rectangle within the painted area, and the record
  // grows: 5,5 to 15,15 joined with 30,40 to 35,45 gives 30 by 40.
  view_.InvalidateDuringPaint(PixelRect{5, 5, 10, 10});
  EXPECT_EQ(node_.invalidated.size(), 1u);
  view_.InvalidateDuringPaint(PixelRect{30, 40, 5, 5});
  EXPECT_TRUE(Same(view_.GetInvalidatedDuringPaint(), PixelRect{5, 5, 30, 40}));
  view_.ClearPainter();
}

TEST_F(InvalidationTest, DeferrableInvalidationsWaitForTheUpdateDelay) {
  view_.Invalidate(0, 0, 5, 5, true);
  view_.Invalidate(20, 20, 5, 5, true);
  view_.Invalidate(40, 0, 5, 5, true);
  EXPECT_TRUE(node_.invalidated.empty());
  EXPECT_TRUE(view_.IsUpdateDelayPending());
  Run(1999);
  EXPECT_TRUE(node_.invalidated.empty());
  Run(1);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  EXPECT_TRUE(Same(node_.invalidated[0], PixelRect{0, 0, 45, 25}));
  EXPECT_FALSE(view_.IsUpdateDelayPending());
  EXPECT_EQ(router_.RegistrationCount(), 0);

  // Not the shown top document of a normal window: at once.
  struct Case {
    int32_t load_state, window_type;
    bool top;
  } at_once[] = {{5, 0, true},
                 {VIEW_LOAD_STATE_SHOWN, VIEW_WINDOW_TYPE_SPECIAL, true},
                 {VIEW_LOAD_STATE_SHOWN, 0, false}};
  // Each case breaks one of the three conditions and keeps the other two, so any single one is
  // enough to rule out the delay.
  for (const Case& c : at_once) {
    node_.invalidated.clear();
    manager_.load_state = c.load_state;
    window_.type = c.window_type;
    manager_.top = c.top;
    view_.Invalidate(0, 0, 5, 5, true);
    EXPECT_EQ(node_.invalidated.size(), 1u);
  }
  // Locking cancels the delay; the unlock flushes.
  manager_.load_state = VIEW_LOAD_STATE_SHOWN;
  window_.type = 0;
  manager_.top = true;
  node_.invalidated.clear();
  view_.Invalidate(0, 0, 5, 5, true);
  view_.LockUpdates(true);
  EXPECT_FALSE(view_.IsUpdateDelayPending());
  Run(5000);
  EXPECT_TRUE(node_.invalidated.empty());
  view_.LockUpdates(false);
  EXPECT_EQ(node_.invalidated.size(), 1u);
}

TEST_F(InvalidationTest, TheFirstUpdateDelayLocksUntilItEnds) {
  settings_.first_delay = 300;
  view_.StartFirstUpdateDelay();
  EXPECT_EQ(view_.GetUpdateLockCount(), 1);
  EXPECT_EQ(node_.locks, 1);
  // The delay holds a lock of its own, so even the deferrable rectangle waits for these 300 ms and
  // not for a second delay; both leave as one union.
  view_.Invalidate(0, 0, 5, 5, false);
  view_.Invalidate(9, 9, 1, 1, true);
  Run(299);
  EXPECT_TRUE(node_.invalidated.empty());
  Run(1);
  EXPECT_EQ(view_.GetUpdateLockCount(), 0);
  EXPECT_EQ(node_.locks, 0);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  EXPECT_TRUE(Same(node_.invalidated[0], PixelRect{0, 0, 10, 10}));
  EXPECT_EQ(window_.resumed, 1);

  // Zero, the largest integer, an existing lock and a special window.
  settings_.first_delay = 0;
  view_.StartFirstUpdateDelay();
  EXPECT_EQ(view_.GetUpdateLockCount(), 0);
  // The largest integer means no timer: the lock lasts until EndUpdateDelay, and a second start
  // must not add a lock that one end could not release.
  settings_.first_delay = INT32_MAX;
  view_.StartFirstUpdateDelay();
  EXPECT_EQ(view_.GetUpdateLockCount(), 1);
  EXPECT_FALSE(view_.IsUpdateDelayPending());
  view_.StartFirstUpdateDelay();
  EXPECT_EQ(view_.GetUpdateLockCount(), 1);
  view_.EndUpdateDelay();
  EXPECT_EQ(view_.GetUpdateLockCount(), 0);
  window_.type = VIEW_WINDOW_TYPE_SPECIAL;
  settings_.first_delay = 300;
  view_.StartFirstUpdateDelay();
  EXPECT_EQ(view_.GetUpdateLockCount(), 0);
}

TEST_F(InvalidationTest, ADelayThatCannotBePostedFlushesAtOnce) {
  // Without a router no message would ever end the delay, so waiting would lose the rectangle.
  view_.SetRouter(nullptr);
  view_.Invalidate(0, 0, 5, 5, true);
  EXPECT_EQ(node_.invalidated.size(), 1u);
  view_.SetRouter(&router_);
  view_.SetViewNode(nullptr);
  view_.InvalidateAll();  // not in a tree
  view_.FlushInvalidation();
  EXPECT_EQ(node_.invalidated.size(), 1u);
}

}  // namespace
