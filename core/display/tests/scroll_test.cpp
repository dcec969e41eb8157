// Scrolling, scroll bars, zoom and geometry of a 64 × 48 view whose bars
// are 16 pixels thick, over a recording view node and a scripted page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/time/core_clock.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

namespace {

// Keeps the deltas in the order they arrive, so a test can check both how often the view told its
// listeners and the sign it used: the deltas are those of the pixels, so a scroll down by 30 at
// full scale arrives as dy -30.
class RecordingScrollListener : public ViewScrollListener {
 public:
  void OnViewScrolled(DocumentView*, int32_t dx, int32_t dy, bool deferred) override {
    calls.push_back({dx, dy, deferred});
  }
  struct Call {
    int32_t dx, dy;
    bool deferred;
  };
  std::vector<Call> calls;
};

class RecordingNavigator : public ViewSpatialNavigator {
 public:
  bool Navigate(int32_t action_id) override {
    navigated.push_back(action_id);
    return answer;
  }
  bool FocusForm() override { return answer; }
  // The opposite of FocusForm's answer, so a caller that mixes up the two calls gets a different
  // result.
  bool UnfocusForm() override { return !answer; }
  void OnViewScrolled(DocumentView*, int32_t dx, int32_t dy) override {
    scrolled.push_back({dx, dy});
  }
  bool answer = true;
  std::vector<int32_t> navigated;
  std::vector<std::pair<int32_t, int32_t>> scrolled;
};

// The view, window, manager and painter come from the base fixture; this class adds a scripted
// page, a recording node, and a message queue that runs on a clock moved by hand.
class ScrollTest : public ViewPaintTest {
 protected:
  void SetUp() override {
    ViewPaintTest::SetUp();
    // Scrolling is tested outside a paint. Tests that need a painter pass painter_ themselves.
    view_.ClearPainter();
    // Delayed messages now fall due by clock_, which moves only in Run, so no test waits in real
    // time.
    queue_.SetClock(&clock_);
    manager_.window = &window_;
    manager_.document = &document_;
    window_.navigator = &navigator_;
    view_.SetViewNode(&node_);
    view_.SetSettings(&settings_);
    view_.SetRouter(&router_);
    ASSERT_EQ(view_.CreateScrollbars(), STATUS_OK);
    // The view starts at the origin with its full 64 x 48 pixels, and the numbers in the tests
    // below build on that size.
    view_.SetGeometry(0, 0, W, H, 0, 0, false, false);
  }
  // The router goes before the base's view.
  void TearDown() override {
    // router_ and queue_ belong to this class and are destroyed before the base's members, so the
    // view must let go of the router here, while it still exists.
    view_.SetRouter(nullptr);
    ViewPaintTest::TearDown();
  }
  // Lays out a page of this size in document units. left_overflow is how far the page reaches left
  // of its origin; with 10, the view can scroll to x = -10.
  void Content(int32_t width, int32_t height, int32_t left_overflow = 0) {
    view_.SetContentSizeAndScroll(width, height, left_overflow, 0, 0, false, false);
  }
  // The clock jumps once by the whole time, then the queue is emptied of what is due. Time stands
  // still while messages run, so a delayed message posted by one of them waits for a later Run.
  void Run(double ms) {
    clock_.Advance(ms);
    while (queue_.DispatchNext(clock_.TickMs())) {
    }
  }
  // The vertical bar, the horizontal bar and the corner, in this order, as x,y,width,height.
  std::string BarRects() {
    PixelRect v, h;
    view_.GetVerticalScrollbar()->GetRect(&v);
    view_.GetHorizontalScrollbar()->GetRect(&h);
    return Text(v) + " " + Text(h) + " " + Text(view_.GetCornerRect());
  }

  // The order of these three matters: members are destroyed in reverse, so the router goes before
  // the queue it points to, and the queue before its clock.
  ManualClock clock_;
  MessageQueue queue_;
  MessageRouter router_{&queue_};
  RecordingViewNode node_;
  FixedSettings settings_;
  ScriptedDocument document_;
  RecordingNavigator navigator_;
};

TEST_F(ScrollTest, AVerticalBarShowsForOneUnitMoreAndStaysUntilTheViewIsResized) {
  Content(48, 48);
  EXPECT_FALSE(view_.IsVerticalScrollbarVisible());
  EXPECT_FALSE(view_.IsHorizontalScrollbarVisible());
  EXPECT_EQ(view_.GetVisibleScreenWidth(), 64);

  // 49 units are one more than the view's 48 pixels. The bar takes 16 of the 64 pixels of width,
  // and the page's 48 units still fit exactly beside it, so no horizontal bar follows.
  Content(48, 49);
  EXPECT_TRUE(view_.IsVerticalScrollbarVisible());
  EXPECT_FALSE(view_.IsHorizontalScrollbarVisible());
  EXPECT_EQ(view_.GetVisibleScreenWidth(), 48);
  EXPECT_EQ(view_.GetLayoutWidth(), 48);
  // The bar narrows the page's column, so the navigation manager must hear of the new width and
  // that the page needs another layout.
  ASSERT_FALSE(manager_.view_sizes.empty());
  EXPECT_EQ(manager_.view_sizes.back().width, 48);
  EXPECT_TRUE(manager_.view_sizes.back().relayout);
  EXPECT_EQ(view_.GetVerticalScrollbar()->GetMaximum(), 1);
  EXPECT_EQ(view_.GetVerticalScrollbar()->GetVisibleAmount(), 48);

  // 30 units would fit without a bar, but the bar is kept. Taking it away would change the layout
  // width again, just as its appearance did.
  Content(48, 30);
  EXPECT_TRUE(view_.IsVerticalScrollbarVisible());

  // A new size forgets the kept bar, so the next content is judged afresh: 30 units fit into 40.
  view_.SetSize(W, 40);
  Content(48, 30);
  EXPECT_FALSE(view_.IsVerticalScrollbarVisible());
  EXPECT_EQ(view_.GetVisibleScreenWidth(), 64);
}

TEST_F(ScrollTest, AWidePageBesideTheVerticalBarGetsAHorizontalBar) {
  // 60 units fit the view but not the 48 pixels beside the vertical bar.
  Content(60, 100);
  // One bar brings the other: 100 units exceed the height of 48, the vertical bar leaves a width
  // of 48, and 60 units exceed that. The horizontal bar then leaves 48 - 16 = 32 pixels of height.
  EXPECT_TRUE(view_.IsVerticalScrollbarVisible());
  EXPECT_TRUE(view_.IsHorizontalScrollbarVisible());
  EXPECT_TRUE(view_.IsCornerVisible());
  EXPECT_EQ(view_.GetVisibleScreenHeight(), 32);
}

TEST_F(ScrollTest, TheCornerWidgetStandsBetweenBothBarsOnlyWhenBothShow) {
  ScrollbarCorner* corner = view_.GetScrollbarCorner();
  ASSERT_NE(corner, nullptr);
  Content(10, 100);  // one bar: no corner
  EXPECT_FALSE(corner->IsVisible());
  Content(60, 100);
  EXPECT_TRUE(corner->IsVisible());
  PixelRect place;
  corner->GetRect(&place);
  EXPECT_TRUE(Same(place, view_.GetCornerRect())) << Text(place);
  EXPECT_EQ(corner->IsGrip(), view_.IsCornerThePlatformCorner());
}

TEST_F(ScrollTest, AWidePageWhoseRootIsTallerThanTheViewGetsBothBars) {
  // The root box alone calls for the vertical bar here. The width of 100 brings the horizontal
  // bar, which leaves 32 pixels of height: the content's 30 units would fit, the root's 40 do not.
  document_.root_box_height = 40;
  Content(100, 30);
  EXPECT_TRUE(view_.IsHorizontalScrollbarVisible());
  EXPECT_TRUE(view_.IsVerticalScrollbarVisible());
  EXPECT_TRUE(view_.IsVerticalScrollbarKept());
}

// The bar stands on the left when exactly one of two things holds: the user is left-handed, or the
// page runs right to left and the setting lets that flip the side.
TEST_F(ScrollTest, TheBarsStandOnTheSideTheHandednessAndDirectionGive) {
  struct Case {
    bool left_handed, right_to_left, flips;
    const char* rects;
    int32_t node_x;
  } cases[] = {
      {false, false, true, "48,0,16,32 0,32,48,16 48,32,16,16", 0},
      {true, false, true, "0,0,16,32 16,32,48,16 0,32,16,16", 16},
      // A right-to-left page flips the side.
      {true, true, true, "48,0,16,32 0,32,48,16 48,32,16,16", 0},
      {false, true, true, "0,0,16,32 16,32,48,16 0,32,16,16", 16},
      {true, true, false, "0,0,16,32 16,32,48,16 0,32,16,16", 16},
  };
  for (const Case& c : cases) {
    settings_.left_handed = c.left_handed;
    settings_.rtl_flips = c.flips;
    document_.right_to_left = c.right_to_left;
    // Large enough for both bars, so that all three rectangles are real. With the bar on the left,
    // the content node starts at x = 16, right beside it.
    Content(200, 200);
    EXPECT_EQ(BarRects(), c.rects) << c.left_handed << c.right_to_left << c.flips;
    EXPECT_EQ(view_.GetContentNodeX(), c.node_x);
    EXPECT_EQ(view_.IsScrollbarOnLeft(), c.node_x != 0);
  }
  // The node moved each time the side changed.
  ASSERT_EQ(node_.positions.size(), 3u);
  // Five layouts make three moves: the first case keeps the starting position 0, and the last
  // stays at 16, where the case before it put the node.
  EXPECT_EQ(node_.positions[0].first, 16);
  EXPECT_EQ(node_.positions[1].first, 0);
  EXPECT_EQ(node_.positions[2].first, 16);
}

// In auto mode the sizes decide, unless the root's overflow says hidden or scroll. The 10 x 10
// pages would fit without bars, so theirs come from the scroll overflow or from the mode that
// always shows them.
TEST_F(ScrollTest, TheRootsOverflowAndTheModeDecideTheBars) {
  struct Case {
    int32_t mode, overflow;
    bool frameset;
    int32_t frame_mode;
    int32_t width, height;
    bool vertical, horizontal;
  } cases[] = {
      {VIEW_SCROLLING_AUTO, 0, false, 1, 200, 200, true, true},
      {VIEW_SCROLLING_AUTO, VIEW_OVERFLOW_HIDDEN, false, 1, 200, 200, false, false},
      {VIEW_SCROLLING_AUTO, VIEW_OVERFLOW_SCROLL, false, 1, 10, 10, true, true},
      {VIEW_SCROLLING_ALWAYS, 0, false, 1, 10, 10, true, true},
      {VIEW_SCROLLING_NEVER, 0, false, 1, 200, 200, false, false},
      // A frame set whose frames scroll themselves shows none; stacked or
      // fitted, the view scrolls the whole set in its own mode.
      {VIEW_SCROLLING_AUTO, 0, true, VIEW_FRAME_MODE_NORMAL, 200, 200, false, false},
      {VIEW_SCROLLING_AUTO, 0, true, VIEW_FRAME_MODE_STACKED, 200, 200, true, true},
      {VIEW_SCROLLING_AUTO, 0, true, VIEW_FRAME_MODE_FITTED, 200, 200, true, true},
  };
  for (const Case& c : cases) {
    view_.SetScrollingMode(c.mode);
    document_.overflow = c.overflow;
    document_.frameset = c.frameset;
    document_.frame_mode = c.frame_mode;
    // The height has to differ for a moment, because bars kept from the row before could otherwise
    // show up in a row that expects none.
    view_.SetSize(W, H - 1);  // forgets kept bars
    view_.SetSize(W, H);
    Content(c.width, c.height);
    EXPECT_EQ(view_.IsVerticalScrollbarVisible(), c.vertical) << c.mode << " " << c.overflow;
    EXPECT_EQ(view_.IsHorizontalScrollbarVisible(), c.horizontal) << c.mode << " " << c.overflow;
  }
}

TEST_F(ScrollTest, ScrollsAreClampedToTheContent) {
  // With both bars showing, y runs from 0 to 200 - 32 = 168, and x from -10, the left overflow, to
  // 100 - 48 = 52.
  Content(100, 200, 10);
  ASSERT_EQ(view_.GetVisibleScreenWidth(), 48);
  ASSERT_EQ(view_.GetVisibleScreenHeight(), 32);
  struct Case {
    int32_t x, y, want_x, want_y;
  } cases[] = {
      {0, 1000, 0, 168},
      {0, -5, 0, 0},
      {-50, 0, -10, 0},
      {1000, 0, 52, 0},
      {20, 30, 20, 30},
  };
  for (const Case& c : cases) {
    // Starting away from the ends makes a target of 0 a real move as well.
    view_.SetViewPosition(5, 5);
    view_.ScrollToNow(c.x, c.y, true, false);
    int32_t x = 0, y = 0;
    view_.GetViewPosition(&x, &y);
    EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
    // The bars must hold the clamped position, not the requested one, including the negative x of
    // the left overflow.
    EXPECT_EQ(view_.GetVerticalScrollbar()->GetIntValue(), c.want_y);
    EXPECT_EQ(view_.GetHorizontalScrollbar()->GetIntValue(), c.want_x);
  }
}

TEST_F(ScrollTest, ALineScrollMovesThePixelsOnceAndThePointerFollowsAfterItSettles) {
  RecordingScrollListener listener;
  ASSERT_EQ(view_.AddScrollListener(&listener), STATUS_OK);
  Content(48, 500);
  // Laying out the content invalidates too; from here on, only what the scroll invalidates is
  // counted.
  node_.invalidated.clear();
  view_.ScrollTo(0, 30, true, false);
  ASSERT_EQ(node_.scrolls.size(), 1u);
  // Going down by 30 moves the pixels up, hence the minus sign.
  EXPECT_EQ(node_.scrolls[0], std::make_pair(0, -30));
  // Only the moved bar paints again.
  ASSERT_EQ(node_.invalidated.size(), 1u);
  EXPECT_EQ(Text(node_.invalidated[0]), "48,0,16,48");
  EXPECT_EQ(node_.updates_now, 1);
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].dy, -30);
  EXPECT_FALSE(listener.calls[0].deferred);
  ASSERT_EQ(navigator_.scrolled.size(), 1u);

  // A second scroll within the delay: one pointer check, 200 ms after it.
  Run(100);
  // This scroll comes at 100 ms and starts the delay again, so the check is due at 300 ms. After
  // 199 ms more, at 299, the first scroll's own time of 200 has passed without a check.
  view_.ScrollTo(0, 60, true, false);
  Run(199);
  EXPECT_EQ(node_.redeliveries, 0);
  Run(1);
  EXPECT_EQ(node_.redeliveries, 1);
  Run(1000);
  EXPECT_EQ(node_.redeliveries, 1);

  // A node that cannot copy has the view painted again.
  node_.copies = false;
  node_.invalidated.clear();
  view_.ScrollTo(0, 90, true, false);
  // The moved bar and the whole view.
  ASSERT_EQ(node_.invalidated.size(), 2u);
  EXPECT_EQ(Text(node_.invalidated[0]), "48,0,16,48");
  EXPECT_EQ(Text(node_.invalidated[1]), "0,0,64,48");
  view_.RemoveScrollListener(&listener);
  view_.ScrollTo(0, 0, true, false);
  // The scrolls to 30, 60 and 90 were heard, the last one even though its pixels could not be
  // copied. The scroll back to 0 came after the listener was removed.
  EXPECT_EQ(listener.calls.size(), 3u);
}

TEST_F(ScrollTest, LessThanAPixelMovesNothingAndTellsOnlyThePlatformWindow) {
  RecordingScrollListener listener;
  ASSERT_EQ(view_.AddScrollListener(&listener), STATUS_OK);
  (void)view_.SetScalePercent(50);
  Content(96, 1000);
  // Read after the content is laid out, so that the difference below is the scroll's alone.
  const int32_t refreshes = window_.refreshes;
  view_.ScrollTo(0, 1, true, false);
  int32_t x = 0, y = 0;
  view_.GetViewPosition(&x, &y);
  EXPECT_EQ(y, 1);
  EXPECT_TRUE(node_.scrolls.empty());
  EXPECT_TRUE(listener.calls.empty());
  EXPECT_EQ(window_.refreshes, refreshes + 1);
  // Again half a pixel at 50 %, but position 2 now comes to a whole pixel, so the pixels move by
  // 1. The move follows from the scaled positions, not from the scaled step; otherwise small
  // scrolls would add up to nothing.
  view_.ScrollTo(0, 2, true, false);
  ASSERT_EQ(node_.scrolls.size(), 1u);
  EXPECT_EQ(node_.scrolls[0], std::make_pair(0, -1));
}

TEST_F(ScrollTest, FixedContentRepaintsTheViewInsteadOfCopying) {
  document_.fixed_content = true;
  Content(48, 500);
  node_.invalidated.clear();
  view_.ScrollTo(0, 30, true, false);
  EXPECT_TRUE(node_.scrolls.empty());
  // Copying would carry the fixed content along with the rest. The node's children are moved
  // without a copy, by the same -30, and the whole view is painted again after the bar.
  ASSERT_EQ(node_.moved_children.size(), 1u);
  EXPECT_EQ(node_.moved_children[0], std::make_pair(0, -30));
  EXPECT_EQ(node_.locks, 0);
  ASSERT_EQ(node_.invalidated.size(), 2u);
  EXPECT_EQ(Text(node_.invalidated[1]), "0,0,64,48");
  EXPECT_EQ(document_.fixed_cleared, 1);

  // A partial blit copies its rectangle after the repaint.
  document_.fixed_content = false;
  view_.SetPartialBlit(PixelRect{0, 10, 64, 20});
  view_.ScrollTo(0, 40, true, false);
  ASSERT_EQ(node_.rect_scrolls.size(), 1u);
  EXPECT_EQ(Text(node_.rect_scrolls[0]), "0,10,64,20");
  // The partial rectangle serves a single scroll. This one copies the whole node again and is the
  // first entry in scrolls, so neither of the two scrolls before it made such a copy.
  view_.ScrollTo(0, 50, true, false);
  EXPECT_EQ(node_.rect_scrolls.size(), 1u);
  EXPECT_EQ(node_.scrolls.size(), 1u);
}

TEST_F(ScrollTest, AFrameAtItsBottomPassesTheScrollToTheWindowsView) {
  FixedNavigationManager top_manager;
  top_manager.window = &window_;
  // The window's view is a bare one, with no node and no bars: position and sizes are enough to
  // take over a scroll.
  DocumentView top;
  top.SetNavigationManager(&top_manager);
  top.SetViewSize(W, H);
  top.SetContentSize(W, 500, 0);
  window_.window_view = &top;

  // The page fits exactly, so this view has nowhere to go, and the 20 units must show up in the
  // window's view instead.
  Content(48, 48);
  EXPECT_TRUE(view_.ScrollByY(20));
  int32_t x = 0, y = 0;
  top.GetViewPosition(&x, &y);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(view_.GetPanState(), VIEW_PAN_ARMED);

  // The window's own view does not pan sideways through this entry.
  EXPECT_FALSE(top.ScrollByX(10));
  // Now this view has room both ways and takes the sideways scroll itself. The scroll down right
  // after it is refused, although there is content below.
  Content(500, 500);
  EXPECT_TRUE(view_.ScrollByX(10));
  EXPECT_FALSE(view_.ScrollByY(10));
}

TEST_F(ScrollTest, ScrollByPointLeavesWhatCouldNotBeConsumed) {
  Content(48, 100);
  ViewPoint delta{0, 80};
  // From 0 the view can go down by 100 - 48 = 52, so 80 - 52 = 28 units remain. The answer is true
  // only when nothing is left over.
  EXPECT_FALSE(view_.ScrollByPoint(&delta));
  EXPECT_EQ(delta.x, 0);
  EXPECT_EQ(delta.y, 28);
  delta = ViewPoint{0, -10};
  EXPECT_TRUE(view_.ScrollByPoint(&delta));
  EXPECT_EQ(delta.y, 0);
  // A rest past 16 bits keeps its size and sign.
  delta = ViewPoint{0, 100000};
  // The view stands at 52 - 10 = 42, so 10 units are still free. The rest of 99990 would not fit
  // into a signed 16-bit number.
  EXPECT_FALSE(view_.ScrollByPoint(&delta));
  EXPECT_EQ(delta.y, 100000 - 10);
}

TEST_F(ScrollTest, ALogWindowAtItsBottomStaysThere) {
  window_.type = VIEW_WINDOW_TYPE_SPECIAL;
  // A new view counts as at its bottom: the first content is followed.
  Content(48, 500);
  ASSERT_EQ(document_.document_actions.size(), 1u);
  EXPECT_EQ(document_.document_actions[0].first, 60);
  // The target is clamped to the end, 500 - 48 = 452, so the view is at its bottom when the longer
  // content arrives.
  view_.ScrollTo(0, 1000, true, false);
  EXPECT_TRUE(view_.IsAtBottomForLogWindow());
  document_.document_actions.clear();
  Content(48, 600);
  ASSERT_EQ(document_.document_actions.size(), 1u);
  EXPECT_EQ(document_.document_actions[0].first, 60);
  window_.type = 0;
  EXPECT_FALSE(view_.IsAtBottomForLogWindow());
}

TEST_F(ScrollTest, ResizingReflowsThePageAndTellsTheNavigationManager) {
  const int32_t reflows = document_.reflows;
  view_.SetSize(60, 40);
  EXPECT_EQ(document_.reflows, reflows + 1);
  ASSERT_FALSE(manager_.view_sizes.empty());
  EXPECT_EQ(manager_.view_sizes.back().width, 60);
  EXPECT_EQ(manager_.view_sizes.back().height, 40);
  ASSERT_FALSE(node_.sizes.empty());
  EXPECT_EQ(node_.sizes.back(), std::make_pair(60, 40));

  document_.reflow_answer = STATUS_NO_MEMORY;
  view_.SetSize(50, 40);
  ASSERT_EQ(window_.raised.size(), 1u);
  // A reflow that fails during a resize is reported to the window as an error.
  EXPECT_EQ(window_.raised[0], -2);

  // The active frame's border stood at the old right edge.
  settings_.frames_show_active = true;
  document_.active_frame = true;
  document_.reflow_answer = STATUS_OK;
  node_.invalidated.clear();
  // The width goes from 50 to 40, so the old border was in column 50 - 1 = 49. It is one pixel
  // wide and must be painted over.
  view_.SetSize(40, 40);
  ASSERT_FALSE(node_.invalidated.empty());
  EXPECT_EQ(Text(node_.invalidated.back()), "49,0,1,40");
}

// A stacked frame set is laid out by its top page, so a new view size
// leaves its reflow to that page; every other page reflows at once.
TEST_F(ScrollTest, ANewSizeReflowsEveryPageButAStackedFrameSet) {
  struct Case {
    bool frameset;
    int32_t frame_mode;
    bool reflows;
  } cases[] = {
      {false, VIEW_FRAME_MODE_NORMAL, true}, {false, VIEW_FRAME_MODE_STACKED, true},
      {true, VIEW_FRAME_MODE_NORMAL, true},  {true, VIEW_FRAME_MODE_STACKED, false},
      {true, VIEW_FRAME_MODE_FITTED, true},
  };
  int32_t width = 60;
  for (const Case& c : cases) {
    document_.frameset = c.frameset;
    document_.frame_mode = c.frame_mode;
    const int32_t reflows = document_.reflows;
    const size_t sizes = manager_.view_sizes.size();
    // The widths run from 61 to 65, so no case repeats the size before it. The reflows are
    // compared as a difference because the counter runs on through the cases.
    view_.SetSize(++width, 40);
    EXPECT_EQ(document_.reflows - reflows, c.reflows ? 1 : 0) << c.frameset << " " << c.frame_mode;
    // The navigation manager hears of the size either way.
    EXPECT_GT(manager_.view_sizes.size(), sizes);
  }
}

TEST_F(ScrollTest, TheContentSizeReachesTheBarsAndTheWindowOnce) {
  Content(48, 200);
  EXPECT_EQ(view_.GetVerticalScrollbar()->GetMaximum(), 200 - 48);
  // The same size again: the window has still been told once. Only the change to 300 below adds a
  // second entry.
  view_.SetContentSize(48, 200, 0);
  ASSERT_EQ(window_.content_sizes.size(), 1u);
  EXPECT_EQ(window_.content_sizes[0], std::make_pair(48, 200));
  view_.SetContentSize(48, 300, 0);
  EXPECT_EQ(window_.content_sizes.size(), 2u);
  EXPECT_EQ(view_.GetVerticalScrollbar()->GetMaximum(), 300 - 48);
}

TEST_F(ScrollTest, ABarMovedByTheUserScrollsTheView) {
  Content(48, 500);
  view_.GetVerticalScrollbar()->SetValue(120, true, true, false);
  int32_t x = 0, y = 0;
  view_.GetViewPosition(&x, &y);
  EXPECT_EQ(y, 120);
  // A scrolled view sets its bars in turn. A single entry shows that this does not come back as a
  // second scroll.
  ASSERT_EQ(node_.scrolls.size(), 1u);
  EXPECT_EQ(node_.scrolls[0], std::make_pair(0, -120));
}

TEST_F(ScrollTest, AZoomForgetsKeptBarsAndRepaintsTheWholeView) {
  Content(48, 100);
  ASSERT_TRUE(view_.IsVerticalScrollbarKept());
  node_.invalidated.clear();
  view_.SetScale(200, true);
  EXPECT_EQ(view_.GetScalePercent(), 200);
  EXPECT_FALSE(view_.IsVerticalScrollbarKept());
  ASSERT_EQ(node_.invalidated.size(), 1u);
  EXPECT_EQ(Text(node_.invalidated[0]), "0,0,64,48");
  ASSERT_FALSE(manager_.view_sizes.empty());
  // The manager is told document units: the bar still takes its 16 pixels, so the width is (64 -
  // 16) / 2 = 24, and the height is 48 / 2 = 24.
  EXPECT_EQ(manager_.view_sizes.back().width, 24);
  EXPECT_EQ(manager_.view_sizes.back().height, 24);
  EXPECT_EQ(view_.GetPageRestoreOffset(), 1);
}

TEST_F(ScrollTest, AZoomWithoutReflowKeepsTheTopFramesLayoutSize) {
  window_.zoom_without_reflow = true;
  view_.SetScale(200, true);
  ASSERT_FALSE(manager_.view_sizes.empty());
  EXPECT_EQ(manager_.view_sizes.back().width, W);
  EXPECT_EQ(manager_.view_sizes.back().height, H);
  EXPECT_FALSE(manager_.view_sizes.back().relayout);
  // A frame's layout size follows the zoom.
  manager_.frame_id = 0;
  // Back to 100 % first, so that the second call is a change of scale again.
  view_.SetScale(100, true);
  view_.SetScale(200, true);
  EXPECT_EQ(view_.GetViewWidth(), 2 * W);
}

TEST_F(ScrollTest, ZoomingAroundARectangleCentresIt) {
  Content(1000, 1000);
  view_.ZoomAroundRect(PixelRect{16, 16, 32, 16}, 5000);
  ASSERT_EQ(window_.zooms.size(), 1u);
  // The requested 5000 is cut to 1000 before it reaches the window.
  EXPECT_EQ(window_.zooms[0], 1000);
  int32_t x = 0, y = 0;
  view_.GetViewPosition(&x, &y);
  // The rectangle's centre is (16 + 32 / 2, 16 + 16 / 2) = (32, 24). Half of the visible 48 x 32
  // is taken off it, which puts the view at 8,8.
  EXPECT_EQ(x, 32 - 24);
  EXPECT_EQ(y, 24 - 16);
}

TEST_F(ScrollTest, MovedRectanglesCopyAtFullScaleAndRepaintZoomed) {
  view_.ScrollRectContent(PixelRect{0, 0, 20, 10}, 0, 5);
  ASSERT_EQ(node_.rect_scrolls.size(), 1u);
  node_.invalidated.clear();
  (void)view_.SetScalePercent(200);
  view_.ScrollRectContent(PixelRect{1, 2, 20, 10}, 0, 5);
  EXPECT_EQ(node_.rect_scrolls.size(), 1u);
  ASSERT_EQ(node_.invalidated.size(), 1u);
  // The rectangle in screen pixels, doubled in place and size. The move by 5 does not shift or
  // enlarge it.
  EXPECT_EQ(Text(node_.invalidated[0]), "2,4,40,20");
}

TEST_F(ScrollTest, TheKeptAreaIsWhatStayedOnScreenThroughTheScrolls) {
  Content(48, 500);
  view_.ScrollTo(0, 10, true, false);
  EXPECT_EQ(Text(view_.GetKeptScrollArea()), "0,0,48,48");
  view_.ScrollTo(0, 30, true, false);
  // Before this scroll, units 10 to 58 were visible; cut with the area so far, 0 to 48, that
  // leaves 10 to 48. What counts is the view before a scroll, not after it, so the new position 30
  // does not enter yet.
  EXPECT_EQ(Text(view_.GetKeptScrollArea()), "0,10,48,38");
  // A paint starts the area again.
  EXPECT_EQ(view_.Paint(PixelRect{0, 0, W, H}, &painter_), STATUS_OK);
  view_.ScrollTo(0, 40, true, false);
  EXPECT_EQ(Text(view_.GetKeptScrollArea()), "0,30,48,48");
}

TEST_F(ScrollTest, PagedMediaKeepTheirPageThroughAZoom) {
  document_.media = 0x01;  // print
  document_.page_count = 3;
  // The bar that appears resizes the view; the layout after it restores.
  Content(48, 1000);
  EXPECT_TRUE(view_.IsScrollRestorePending());
  // Settles the position left pending by the bar, so that the check after the zoom sees only what
  // the zoom remembered.
  view_.RestorePagePosition();
  // 250 lies on the third page, whose top is at 200. A restore goes back to the page, not to the
  // exact position, so the 50 units below its top are lost.
  view_.ScrollTo(0, 250, true, false);
  view_.SetScale(200, true);
  EXPECT_TRUE(view_.IsScrollRestorePending());
  view_.RestorePagePosition();
  EXPECT_FALSE(view_.IsScrollRestorePending());
  int32_t x = 0, y = 0;
  view_.GetViewPosition(&x, &y);
  // The third page's top and the restore offset.
  EXPECT_EQ(y, 201);

  // One page, or media that do not page: nothing is remembered.
  document_.page_count = 1;
  EXPECT_EQ(view_.RememberPagePosition(), 1);
  EXPECT_FALSE(view_.IsScrollRestorePending());
  document_.page_count = 3;
  document_.media = 0x02;
  EXPECT_EQ(view_.RememberPagePosition(), 0x02);
  EXPECT_FALSE(view_.IsScrollRestorePending());
}

TEST_F(ScrollTest, APendingPositionWaitsForTheContentToReachIt) {
  Content(48, 200);
  view_.SetPendingScroll(0, 300);
  view_.RestorePagePosition();
  int32_t x = 0, y = 0;
  view_.GetViewPosition(&x, &y);
  // The view could already go to 200 - 48 = 152, but it does not move while the content ends above
  // the pending position.
  EXPECT_EQ(y, 0);
  // Laid out as far as the position only: there so far, still pending.
  Content(48, 320);
  view_.RestorePagePosition();
  view_.GetViewPosition(&x, &y);
  // The content now passes 300, but the lowest position is 320 - 48 = 272. The view goes that far
  // and keeps the request, which is met once the content is 400 high and allows 352.
  EXPECT_EQ(y, 320 - 48);
  EXPECT_TRUE(view_.IsScrollRestorePending());
  Content(48, 400);
  view_.RestorePagePosition();
  view_.GetViewPosition(&x, &y);
  EXPECT_EQ(y, 300);
  EXPECT_FALSE(view_.IsScrollRestorePending());

  view_.SetPendingScroll(0, 0);
  view_.RestorePagePosition();
  EXPECT_FALSE(view_.IsScrollRestorePending());

  // Shown again without loading.
  view_.SetPendingScroll(0, 120);
  view_.ApplyPendingScroll();
  view_.GetViewPosition(&x, &y);
  EXPECT_EQ(y, 120);
  EXPECT_FALSE(view_.IsScrollRestorePending());
}

TEST_F(ScrollTest, TheWindowsViewShowsWhatThePlatformViewShows) {
  Content(48, 500);
  view_.SetViewPosition(0, 20);
  PixelRect visible;
  view_.GetVisibleDocRect(&visible);
  EXPECT_EQ(Text(visible), "0,20,48,48");
  // Without effect as long as this view is not the window's own; the next call still answers from
  // the view's position and size.
  window_.platform_visible = PixelRect{5, 25, 30, 20};
  view_.GetVisibleDocRect(&visible);
  EXPECT_EQ(Text(visible), "0,20,48,48");
  window_.window_view = &view_;
  view_.GetVisibleDocRect(&visible);
  EXPECT_EQ(Text(visible), "5,25,30,20");
}

TEST_F(ScrollTest, WhetherPixelsMayBeCopiedIsCheckedOnlyWhenMarked) {
  Content(48, 500);
  view_.ScrollTo(0, 10, true, false);
  view_.ScrollTo(0, 20, true, false);
  // A new view starts out marked: the first scroll checks and tells the node that copying is
  // allowed, and the second scroll does not ask again.
  EXPECT_EQ(node_.no_copy_marks, (std::vector<bool>{false}));
  EXPECT_FALSE(view_.IsScrollCopyRefused());

  // A reflow of the parent marks its inline frames.
  FixedNavigationManager parent;
  parent.inline_views = {&view_};
  DocumentView parent_view;
  parent_view.SetNavigationManager(&parent);
  parent_view.MarkFramesForScrollCopyCheck();
  // Marking only asks for a check; the scroll below makes it and finds a frame whose visibility is
  // unknown, so copying is refused.
  manager_.frame_visibility_unknown = true;
  view_.ScrollTo(0, 30, true, false);
  EXPECT_EQ(node_.no_copy_marks, (std::vector<bool>{false, true}));
  EXPECT_TRUE(view_.IsScrollCopyRefused());

  manager_.frame_visibility_unknown = false;
  // The container's refusal is enough by itself, now that the visibility is known again. Moving a
  // rectangle makes the check just as a scroll does.
  node_.container_no_copy = true;
  view_.MarkForScrollCopyCheck();
  view_.ScrollRectContent(PixelRect{0, 0, 10, 10}, 0, 2);
  EXPECT_EQ(node_.no_copy_marks, (std::vector<bool>{false, true, true}));
}

TEST_F(ScrollTest, WidgetsPaintIntoAnotherViewWithItsPainterAndLeaveItsState) {
  DocumentView target;
  target.SetPainter(&painter_);
  target.SetOriginOffset(7, 9);
  target.SetColorRgb(1, 2, 3);
  target.SetTranslation(4, 5);
  // A different offset from the target's, so the recorded 7,9 shows that the widgets are painted
  // at the target's origin.
  view_.SetOriginOffset(1, 1);
  view_.PaintWidgetsInto(PixelRect{0, 0, 10, 10}, &target);
  ASSERT_EQ(node_.tree_paints.size(), 1u);
  EXPECT_EQ(node_.tree_paints[0].painter, &painter_);
  EXPECT_EQ(node_.tree_paints[0].x, 7);
  EXPECT_EQ(node_.tree_paints[0].y, 9);
  // The colour is kept as blue, green, red from the high byte down, so 1, 2, 3 reads 0x00030201.
  EXPECT_EQ(target.GetColor(), 0x00030201u);
  EXPECT_EQ(target.GetTranslationX(), 4);
  // The widgets share the target's painter and may leave another font in it, so the target's font
  // has to count as changed.
  EXPECT_TRUE(target.GetFontSpec().changed);
  // Without a painting target nothing is painted.
  target.ClearPainter();
  view_.PaintWidgetsInto(PixelRect{0, 0, 10, 10}, &target);
  EXPECT_EQ(node_.tree_paints.size(), 1u);
}

TEST_F(ScrollTest, ThePagesBarColoursApplyWhereThePreferenceAllowsThem) {
  document_.has_scrollbar_colors = true;
  Content(200, 200);
  EXPECT_FALSE(view_.GetVerticalScrollbar()->GetColors().any_set);
  settings_.scrollbar_colors = true;
  // Laying out the bars reads the preference again; the content need not change for that.
  view_.LayoutScrollbars();
  EXPECT_TRUE(view_.GetVerticalScrollbar()->GetColors().any_set);
  EXPECT_EQ(view_.GetHorizontalScrollbar()->GetColors().colors[0], 0x112233);
}

TEST_F(ScrollTest, TheBarsAndTheCornerAskTheColourPreferenceForTheDocumentsHost) {
  document_.has_scrollbar_colors = true;
  settings_.scrollbar_colors = true;
  settings_.colors_host = u"example.org";
  Content(200, 200);
  ScrollbarCorner* corner = view_.GetScrollbarCorner();
  ASSERT_NE(corner, nullptr);
  struct Case {
    const uni_char* host;
    bool coloured;
  };
  for (const Case& c :
       {Case{u"example.org", true}, Case{u"other.example", false}, Case{nullptr, false}}) {
    SCOPED_TRACE(c.coloured);
    document_.host_name = c.host;
    // Clears the colours of the case before, so that coloured bars can only come from this layout.
    view_.GetVerticalScrollbar()->SetColors(WidgetColors{});
    view_.LayoutScrollbars();
    EXPECT_EQ(view_.GetVerticalScrollbar()->GetColors().any_set, c.coloured);
    // The corner asks for the preference itself when it updates, separately from the layout of the
    // bars.
    corner->OnUpdate(0, 0);
    EXPECT_EQ(corner->GetColorPreference(), c.coloured ? 1 : 0);
  }
}

TEST_F(ScrollTest, MakingTheBarsAndScrollingHoldThroughEveryAllocationFailure) {
  // Doubles that record nothing: their own allocations would fail too.
  class QuietWindow : public ViewWindow {
   public:
    void RaiseErrorStatus(Status) override {}
    int32_t GetWindowType() override { return 0; }
    void OnUpdatesResumed() override {}
    bool HasContentOfItsOwn() override { return false; }
  } window;
  class QuietManager : public ViewNavigationManager {
   public:
    ViewWindow* GetWindow() override { return window; }
    int32_t GetLoadState() override { return VIEW_LOAD_STATE_SHOWN; }
    bool IsTopDocument() override { return true; }
    // With no page document, the view has to lay out its bars and scroll on its own state alone.
    ViewPageDocument* GetCurrentDocument() override { return nullptr; }
    ViewWindow* window = nullptr;
  } manager;
  manager.window = &window;
  class QuietNode : public DocumentViewNode {
   public:
    bool IsShownInTree() override { return true; }
    void Invalidate(const PixelRect&) override {}
    void LockUpdates(bool) override {}
    void GetContainerPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
    bool Scroll(int32_t, int32_t) override { return true; }
  } node;
  // The view is made anew inside the body, so a run with a failed allocation leaves nothing behind
  // for the next one.
  const uint64_t runs = SweepAllocationFailures([&] {
    DocumentView view;
    view.SetNavigationManager(&manager);
    view.SetUiDefaults(&ui_);
    view.SetViewNode(&node);
    view.SetRouter(&router_);
    const Status made = view.CreateScrollbars();
    EXPECT_TRUE(made == STATUS_OK || made == STATUS_NO_MEMORY);
    // A failed creation must not leave a vertical bar behind: either the call succeeds and the bar
    // exists, or there is none.
    EXPECT_EQ(view.GetVerticalScrollbar() != nullptr, made == STATUS_OK);
    view.SetGeometry(0, 0, W, H, 0, 0, false, false);
    view.SetContentSizeAndScroll(48, 500, 0, 0, 0, false, false);
    view.ScrollTo(0, 40, true, false);
    int32_t x = 0, y = 0;
    view.GetViewPosition(&x, &y);
    // The position must be reached in runs without bars too, since scrolling does not depend on
    // them.
    EXPECT_EQ(y, 40);
    // router_ belongs to the fixture and outlives this view, which lets go of it before it is
    // destroyed at the end of the run.
    view.SetRouter(nullptr);
  });
  EXPECT_GE(runs, 3u);
}

}  // namespace
