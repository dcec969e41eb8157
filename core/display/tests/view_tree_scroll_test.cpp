// Scrolling and zooming a view shown through the view tree onto memory
// platform views: what moves, what paints again, and that the pixels after
// each equal a full repaint of the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/time/core_clock.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/display/tree/widget_tree_node.h"
#include "core/display/view/scrollbar_corner.h"
#include "core/port/port_window.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/host/control_host.h"

namespace {

// The page's column is W - BAR = 32 pixels wide and the bar's 16. At normal scale eight bands of
// BAND fill the height of 40.
constexpr int32_t W = 48, H = 40, BAR = 16, BAND = 5;

class SizedWindow : public PortWindow {
 public:
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override {
    return STATUS_OK;
  }
  void GetSize(int32_t* w, int32_t* h) override {
    *w = W;
    *h = H;
  }
};

// Bands of BAND units, each of its own colour, and a column of another
// colour at x 8..11, so that a copy in either direction shows.
class BandedDocument : public ScriptedDocument {
 public:
  // The four edges are inclusive and in view pixels. Adding the scroll position turns them into
  // document units, in which the fills are made.
  Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                 DocumentView* view) override {
    ++displays;
    int32_t vx = 0, vy = 0;
    view->GetViewPosition(&vx, &vy);
    // Scrolled to 10, the strip from top 30 to bottom 39 gives bands 40 / 5 = 8 to 49 / 5 = 9.
    // Bands are filled at their whole height, even where the strip cuts one.
    const int32_t from = (top + vy) / BAND, to = (bottom + vy) / BAND;
    for (int32_t band = from; band <= to; ++band) {
      // The step changes all three colour bytes, so neighbouring bands differ: band 0 is 0x102030
      // and band 1 is 0x172533.
      view->SetColor(0x00102030u + uint32_t(band) * 0x00070503u);
      view->FillRect(PixelRect{left + vx, band * BAND, right - left + 1, BAND});
    }
    // Drawn after the bands, which would otherwise cover it.
    view->SetColor(0x000000FFu);
    view->FillRect(PixelRect{8, top + vy, 4, bottom - top + 1});
    return STATUS_OK;
  }
  int32_t displays = 0;
};

// Holds one view with its collaborators. Tests act on the view or on the input listeners of its
// platform views, then read what host_ and node_ recorded.
class ViewTreeScrollTest : public testing::Test {
 protected:
  void SetUp() override {
    queue_.SetClock(&clock_);
    manager_.window = &window_;
    manager_.document = &document_;
    view_ = DocumentView::CreateDocumentView(&platform_, &manager_, VIEW_SCROLLING_AUTO);
    ASSERT_NE(view_, nullptr);
    view_->SetUiDefaults(&ui_);
    view_->SetRouter(&router_);
    view_->SetSettings(&settings_);
    view_->SetSize(W, H);
    // The content is exactly as wide as the space beside the bar and ten times the view's height,
    // so the vertical bar shows and the horizontal one does not.
    view_->SetContentSizeAndScroll(W - BAR, 400, 0, 0, 0, false, true);
    ASSERT_TRUE(view_->IsVerticalScrollbarVisible());
    ASSERT_FALSE(view_->IsHorizontalScrollbarVisible());
    // The factory lists platform views in the order they were made: the control host's first, then
    // the page node's. Both pointers are borrowed and die with the view's platform views.
    host_ = factory_.made[0];
    node_ = factory_.made[1];
    Repaint();
  }
  // Moves the manual clock, then dispatches until the queue has nothing more to run at that tick.
  // Time stands still between calls, so a test can stop one millisecond before a delay ends.
  void Run(double ms) {
    clock_.Advance(ms);
    while (queue_.DispatchNext(clock_.TickMs())) {
    }
  }
  // Paints synchronously. It also adds to the recorded paints, so tests clear those lists before
  // the step they measure.
  void Repaint() {
    view_->InvalidateAll();
    view_->GetViewNode()->UpdateNow();
  }
  // Row by row, so index i stands for x = i % width and y = i / width, which the failure message
  // in ExpectSameAsFullRepaint relies on.
  static std::vector<uint32_t> Pixels(const MemoryChildView* view) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < view->height; ++y)
      for (int32_t x = 0; x < view->width; ++x) out.push_back(view->At(x, y));
    return out;
  }
  // Overlapping rectangles count twice, so an upper bound on this sum also catches painting the
  // same place again. The product is widened to 64 bits before it is taken.
  static int64_t PaintedArea(const MemoryChildView* view) {
    int64_t area = 0;
    for (const PixelRect& r : view->painted) area += int64_t{r.width} * r.height;
    return area;
  }
  // The node's pixels as they are, then after a full repaint.
  void ExpectSameAsFullRepaint() {
    // The copy has to be taken before Repaint, which overwrites the pixels under test. Afterwards
    // the view is left fully painted, a known state for the next step.
    const std::vector<uint32_t> now = Pixels(node_);
    Repaint();
    const std::vector<uint32_t> full = Pixels(node_);
    ASSERT_EQ(now.size(), full.size());
    int64_t differences = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      // The count goes up for every differing pixel, but just the first three are printed, so a
      // wholly wrong picture does not flood the log.
      if (now[i] != full[i] && ++differences <= 3) {
        ADD_FAILURE() << "differs at " << i % size_t(node_->width) << ","
                      << i / size_t(node_->width) << ": " << std::hex << now[i] << " " << full[i];
      }
    }
    EXPECT_EQ(differences, 0);
  }

  TestPixelRoutines routines_;
  MemoryViewFactory factory_;
  SizedWindow platform_;
  ManualClock clock_;
  MessageQueue queue_;
  MessageRouter router_{&queue_};
  FixedSettings settings_;
  FixedUiDefaults ui_;
  RecordingWindow window_;
  BandedDocument document_;
  FixedNavigationManager manager_;
  // Declared after the objects it is given pointers to, so it is destroyed before them.
  Own<DocumentView> view_;
  MemoryChildView* host_ = nullptr;
  MemoryChildView* node_ = nullptr;
};

TEST_F(ViewTreeScrollTest, AScrollMovesThePixelsOnceAndPaintsOnlyTheUncoveredStripAndTheBar) {
  EXPECT_EQ(node_->width, W - BAR);
  EXPECT_EQ(node_->At(0, 0), Word(0x00102030u));
  // The positions go 0, 10, 17, 5: two scrolls down of different size and one back up, which
  // uncovers the top instead of the bottom.
  for (int32_t dy : {10, 7, -12}) {
    SCOPED_TRACE(dy);
    int32_t x = 0, y = 0;
    view_->GetViewPosition(&x, &y);
    // The full repaint that ended the previous round is still recorded and would spoil the counts.
    node_->painted.clear();
    node_->scrolls.clear();
    host_->painted.clear();
    view_->ScrollTo(0, y + dy, true, false);
    // No UpdateNow comes between, so both the copy and the strip's paint have to happen inside
    // ScrollTo.
    ASSERT_EQ(node_->scrolls.size(), 1u);
    // Moving down the document moves the pixels up, hence the opposite sign.
    EXPECT_EQ(node_->scrolls[0].dy, -dy);
    ASSERT_EQ(node_->painted.size(), 1u);
    // For 10 the strip is 0,30,32,10 at the bottom; for -12 it is 0,0,32,12 at the top.
    const PixelRect strip =
        dy > 0 ? PixelRect{0, H - dy, W - BAR, dy} : PixelRect{0, 0, W - BAR, -dy};
    EXPECT_EQ(Text(node_->painted[0]), Text(strip));
    // The host paints no more than the bar's column.
    ASSERT_FALSE(host_->painted.empty());
    for (const PixelRect& r : host_->painted) EXPECT_GE(r.x, W - BAR) << Text(r);
    // At most 16 * 40 = 640 pixels, so the bar's column may be painted through once but not twice.
    EXPECT_LE(PaintedArea(host_), int64_t{BAR} * H);
    ExpectSameAsFullRepaint();
  }
}

TEST_F(ViewTreeScrollTest, AZoomRepaintsTheViewOnceAndShowsWhatAFullRepaintShows) {
  // Starts away from the top, so that the zoom also has a scroll position to deal with.
  view_->ScrollTo(0, 20, true, false);
  for (int32_t percent : {200, 150, 50}) {
    SCOPED_TRACE(percent);
    node_->painted.clear();
    // Taken anew in each round, because the comparison at the end of the round displays the
    // document once more.
    const int32_t displays = document_.displays;
    view_->SetScale(percent, true);
    view_->GetViewNode()->UpdateNow();
    ASSERT_EQ(node_->painted.size(), 1u);
    // The size is read from the node after the zoom instead of being assumed to be W - BAR by H.
    EXPECT_EQ(Text(node_->painted[0]), Text(PixelRect{0, 0, node_->width, node_->height}));
    EXPECT_EQ(document_.displays, displays + 1);
    ExpectSameAsFullRepaint();
  }
}

TEST_F(ViewTreeScrollTest, InvalidationsDuringTheUpdateDelayEndInOneRepaint) {
  node_->painted.clear();
  view_->StartFirstUpdateDelay();
  view_->Invalidate(0, 0, 5, 5, true);
  view_->Invalidate(10, 12, 6, 6, true);
  view_->Invalidate(2, 30, 4, 4, false);
  // An explicit update paints nothing either while the delay runs.
  view_->GetViewNode()->UpdateNow();
  // 1999 ms and then 1 ms pin the end of the delay to exactly 2000 ms.
  Run(1999);
  view_->GetViewNode()->UpdateNow();
  EXPECT_TRUE(node_->painted.empty());
  Run(1);
  view_->GetViewNode()->UpdateNow();
  ASSERT_EQ(node_->painted.size(), 1u);
  // The union of the three rectangles: the right edge is 10 + 6 = 16 from the second, the bottom
  // edge 30 + 4 = 34 from the third.
  EXPECT_EQ(Text(node_->painted[0]), "0,0,16,34");
  ExpectSameAsFullRepaint();
}

TEST_F(ViewTreeScrollTest, ADragOnTheViewsNodePansItOnceItPassesTheSlop) {
  InputRouter router;
  InputRouter::SetCurrent(&router);
  ViewInputListener* input = node_->input_listener;
  ASSERT_NE(input, nullptr);
  // The press carries no point of its own, so the pointer is first brought to where the drag
  // starts.
  input->PointerMoved(PainterPoint{20, 30}, node_);
  input->ButtonPressed(0, 1, node_);
  // Three pixels from the press is still within the slop, so nothing moves yet.
  input->PointerMoved(PainterPoint{20, 27}, node_);
  int32_t x = 0, y = 0;
  view_->GetViewPosition(&x, &y);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(view_->IsPanning());
  // The pan covers the whole way from the press, 30 - 18 = 12, including the part spent within the
  // slop. Dragging up moves the view down the document.
  input->PointerMoved(PainterPoint{20, 18}, node_);
  view_->GetViewPosition(&x, &y);
  EXPECT_EQ(y, 12);
  EXPECT_TRUE(view_->IsPanning());
  input->ButtonReleased(0, node_);
  EXPECT_FALSE(view_->IsPanning());
  // The router is a local that dies before the view does, so it must not stay the current one.
  InputRouter::SetCurrent(nullptr);
}

TEST_F(ViewTreeScrollTest, HoverFollowsThePageThatScrolledUnderAStillPointer) {
  ViewInputListener* input = node_->input_listener;
  input->PointerMoved(PainterPoint{20, 25}, node_);
  ASSERT_EQ(document_.events, (std::vector<std::string>{"hover 20,25"}));
  // The pointer keeps its place while the page moves beneath it. The hover is sent again at the
  // same view point, 200 ms after the scroll.
  view_->ScrollTo(0, 30, true, false);
  Run(199);
  EXPECT_EQ(document_.events.size(), 1u);
  Run(1);
  EXPECT_EQ(document_.events, (std::vector<std::string>{"hover 20,25", "hover 20,25"}));
  // A pointer captured elsewhere is left alone.
  input->ButtonPressed(0, 1, node_);
  // With the button held, the same scroll and the same wait send no further hover.
  view_->ScrollTo(0, 60, true, false);
  Run(200);
  EXPECT_EQ(document_.events.size(), 2u);
  input->ButtonReleased(0, node_);
}

TEST_F(ViewTreeScrollTest, WithTheBarOnTheLeftThePageAndTheBarKeepTheirOwnColumns) {
  settings_.left_handed = true;
  // The size is unchanged, but setting it again lays the view out with the new setting: the page's
  // node moves to x 16.
  view_->SetSize(W, H);
  ASSERT_TRUE(view_->IsScrollbarOnLeft());
  EXPECT_EQ(node_->x, BAR);
  Repaint();
  node_->painted.clear();
  host_->painted.clear();
  node_->invalidations.clear();
  host_->invalidations.clear();
  EXPECT_EQ(node_->At(0, 0), Word(0x00102030u));
  node_->painted.clear();
  host_->painted.clear();
  view_->ScrollTo(0, 10, true, false);
  ASSERT_EQ(node_->painted.size(), 1u);
  // The strip is in the node's own pixels, so it starts at x 0 although the node itself stands at
  // x 16.
  EXPECT_EQ(Text(node_->painted[0]), Text(PixelRect{0, H - 10, W - BAR, 10}));
  ASSERT_FALSE(host_->painted.empty());
  // The bar's column is now 0 to 15, so no painted rectangle may reach past x 16.
  for (const PixelRect& r : host_->painted) EXPECT_LE(r.x + r.width, BAR) << Text(r);
  ExpectSameAsFullRepaint();
  // A page invalidation reaches the page's own pixels only.
  node_->invalidations.clear();
  host_->invalidations.clear();
  // The rectangle is in document units. At scroll position 10 its top of 10 becomes 0 in the node.
  view_->Invalidate(0, 10, 8, 4, false);
  ASSERT_EQ(node_->invalidations.size(), 1u);
  EXPECT_EQ(Text(node_->invalidations[0]), "0,0,8,4");
  EXPECT_TRUE(host_->invalidations.empty());
}

// The view's widgets through its control host: the bars under the host's
// root widget, the host's node above the view node, input from the host's
// platform view reaching the bars.
using ViewControlHostTest = ViewTreeScrollTest;

TEST_F(ViewControlHostTest, TheBarsHangUnderTheHostsRootAndTheViewNodeUnderTheHostsNode) {
  ControlHost* host = view_->GetControlHost();
  ASSERT_NE(host, nullptr);
  UiControl* root = host->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(view_->GetRootWidget(), root);
  // The horizontal bar and the corner are checked as well, though SetUp leaves the horizontal bar
  // hidden: being a child of the root does not depend on being shown. The casts give the list one
  // element type.
  for (UiControl* bar : {static_cast<UiControl*>(view_->GetVerticalScrollbar()),
                         static_cast<UiControl*>(view_->GetHorizontalScrollbar()),
                         static_cast<UiControl*>(view_->GetScrollbarCorner())}) {
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), root);
    EXPECT_EQ(bar->GetInputTarget()->GetParentTarget(), root->GetInputTarget());
  }
  auto* host_node = dynamic_cast<WidgetTreeNode*>(host->GetViewNode());
  ASSERT_NE(host_node, nullptr);
  // The same node has to be reached from both sides, through the host's widget node and through
  // the view, or the host would paint in a tree apart from the page.
  EXPECT_EQ(host_node->GetNode(), view_->GetHostViewNode());
  EXPECT_EQ(host_node->GetChildView(), host_);
  EXPECT_EQ(view_->GetViewNode()->GetTreeNode()->GetParent(), view_->GetHostViewNode());
  // Keys go from a bar to the root, the host and on to the view.
  EXPECT_EQ(root->GetInputTarget()->GetParentTarget(), host);
  EXPECT_EQ(host->GetParentTarget(), view_->GetInputTarget());
  // The root covers the view in its pixels; the bars stand in it.
  PixelRect rect, bar;
  root->GetRect(&rect);
  EXPECT_EQ(Text(rect), Text(PixelRect{0, 0, W, H}));
  view_->GetVerticalScrollbar()->GetRect(&bar);
  EXPECT_EQ(Text(bar), Text(PixelRect{W - BAR, 0, BAR, H}));
  // The host paints its root, and so the bar, in the bar's column only.
  host_->painted.clear();
  view_->InvalidateScrollbars();
  // Updating from the page's node also brings the host above it up to date.
  view_->GetViewNode()->UpdateNow();
  ASSERT_FALSE(host_->painted.empty());
  for (const PixelRect& r : host_->painted) EXPECT_GE(r.x, W - BAR) << Text(r);
}

TEST_F(ViewControlHostTest, APressOnTheBarReachesItThroughTheHostAndAPressOnThePageDoesNot) {
  ViewInputListener* host_input = host_->input_listener;
  ASSERT_NE(host_input, nullptr);
  int32_t x = 0, y = 0;
  // On the track below the thumb: a page down.
  host_input->PointerMoved(PainterPoint{W - BAR / 2, H - BAR - 2}, host_);
  host_input->ButtonPressed(0, 1, host_);
  host_input->ButtonReleased(0, host_);
  view_->GetViewPosition(&x, &y);
  EXPECT_GT(y, 0);
  // The bar and the view each hold a position, and a press on the bar has to leave the two equal.
  EXPECT_EQ(view_->GetVerticalScrollbar()->GetIntValue(), y);
  ExpectSameAsFullRepaint();

  // A press on the page, through the same container, goes to the page's
  // node: the view does not move and the bar keeps its value.
  const int32_t before = y;
  host_input->PointerMoved(PainterPoint{10, H - 4}, host_);
  host_input->ButtonPressed(0, 1, host_);
  host_input->ButtonReleased(0, host_);
  view_->GetViewPosition(&x, &y);
  EXPECT_EQ(y, before);
}

TEST_F(ViewControlHostTest, LockingUpdatesHoldsTheHostsPaintingToo) {
  view_->LockUpdates(true);
  // Cleared after the lock is taken, so what follows counts just the paints made under it.
  host_->painted.clear();
  view_->InvalidateScrollbars();
  view_->GetViewNode()->UpdateNow();
  EXPECT_TRUE(host_->painted.empty());
  view_->LockUpdates(false);
  // Nothing is invalidated again: the bars' invalidation made under the lock has to survive it and
  // be painted now.
  view_->GetViewNode()->UpdateNow();
  EXPECT_FALSE(host_->painted.empty());
}

TEST_F(ViewControlHostTest,
       HidingWithDestructionDeletesTheHostAndShowingMakesANewOneThatTakesInput) {
  // This deletes the platform views too, so host_ and node_ dangle from here on and the test
  // fetches a new pointer from the factory.
  ASSERT_EQ(view_->Show(false, true, 0, 0, nullptr), STATUS_OK);
  EXPECT_EQ(view_->GetControlHost(), nullptr);
  EXPECT_EQ(view_->GetRootWidget(), nullptr);
  EXPECT_EQ(view_->GetVerticalScrollbar(), nullptr);
  EXPECT_TRUE(factory_.made.empty());

  ASSERT_EQ(view_->Show(true, false, 0, 0, nullptr), STATUS_OK);
  ControlHost* host = view_->GetControlHost();
  ASSERT_NE(host, nullptr);
  ASSERT_NE(host->GetRoot(), nullptr);
  EXPECT_EQ(view_->GetVerticalScrollbar()->GetParent(), host->GetRoot());
  EXPECT_EQ(host->GetParentTarget(), view_->GetInputTarget());
  ASSERT_EQ(factory_.made.size(), 2u);
  MemoryChildView* host_view = factory_.made[0];
  EXPECT_TRUE(host_view->visible);
  // The content size is given again before the new bar is expected to show and take the press.
  view_->SetContentSizeAndScroll(W - BAR, 400, 0, 0, 0, false, true);
  ASSERT_TRUE(view_->IsVerticalScrollbarVisible());
  host_view->input_listener->PointerMoved(PainterPoint{W - BAR / 2, H - BAR - 2}, host_view);
  host_view->input_listener->ButtonPressed(0, 1, host_view);
  host_view->input_listener->ButtonReleased(0, host_view);
  int32_t x = 0, y = 0;
  view_->GetViewPosition(&x, &y);
  EXPECT_GT(y, 0);
}

TEST_F(ViewControlHostTest, AFramesHostHangsUnderItsParentsViewNodeWithItsBarsUnderItsRoot) {
  // Together the two classes answer the way from the frame up to its parent: the frame's manager
  // names the parent document, and that document names the view it is shown in.
  class ParentOf : public FixedNavigationManager {
   public:
    ViewPageDocument* GetParentDocument() override { return parent_document; }
    ViewPageDocument* parent_document = nullptr;
  } frame_manager;
  class ViewedDocument : public ScriptedDocument {
   public:
    DocumentView* GetView() override { return shown_in; }
    DocumentView* shown_in = nullptr;
  } shown;
  shown.shown_in = view_.get();
  frame_manager.window = &window_;
  frame_manager.frame_id = 2;
  frame_manager.parent_document = &shown;
  Own<DocumentView> frame;
  ASSERT_EQ(view_->CreateFrameView(&frame, &frame_manager, VIEW_SCROLLING_AUTO, nullptr),
            STATUS_OK);
  ControlHost* host = frame->GetControlHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(frame->GetHostViewNode()->GetParent(), view_->GetViewNode()->GetTreeNode());
  EXPECT_EQ(frame->GetVerticalScrollbar()->GetParent(), host->GetRoot());
  EXPECT_EQ(host->GetParentTarget(), frame->GetInputTarget());
  EXPECT_EQ(frame->GetInputTarget()->GetParentTarget(), view_->GetInputTarget());
  // Only the two platform views made in SetUp may be left; those of the frame go with it.
  frame.reset();
  EXPECT_EQ(factory_.made.size(), 2u);
}

}  // namespace
