// Platform windows over a recording view tree: where Init places the view,
// size limits compared unsigned, show, hide and activation with the
// listener, restacking, cursors, invalidation, and the native child windows
// that follow the window without being owned by it.
#include "core/port/port_window.h"

#include <string>
#include <vector>

#include "core/graphics/raster/painter_view.h"
#include "core/port/compositor_view.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/recording_view_tree.h"

namespace {

class RecordingListener : public PortWindowListener {
 public:
  void OnResized(int32_t w, int32_t h) override {
    log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
  }
  void OnActivated(int32_t flag) override { log.push_back("activated " + std::to_string(flag)); }
  void OnHidden(int32_t flag) override { log.push_back("hidden " + std::to_string(flag)); }
  void OnShown(int32_t flag) override { log.push_back("shown " + std::to_string(flag)); }
  std::vector<std::string> log;
};

// Keeps the screen next to the cursor kind, since which view is passed is part of what is tested.
class RecordingCursor : public PortCursorListener {
 public:
  void OnCursorChanged(int32_t kind, CompositorView* screen) override {
    changes.push_back({kind, screen});
  }
  std::vector<std::pair<int32_t, CompositorView*>> changes;
};

// A screen 240 x 320 whose desktop (its first child) fills it.
struct Screen {
  Screen() {
    root.rect = PixelRect{0, 0, 240, 320};
    desktop = new CompositorView;  // owned by the root
    desktop->rect = root.rect;
    CompositorView::AddChild(&root, desktop, nullptr);
  }
  CompositorView root;
  CompositorView* desktop;
};

class PortWindowTest : public ::testing::Test {
 protected:
  // Parents `a` and `b` and the screen go to `Init` in that order. Failures are recorded with
  // EXPECT, as a function returning a value cannot use ASSERT, so the window is returned either
  // way.
  Own<PortWindow> MakeWindow(int32_t kind, PortWindow* a = nullptr, PortWindow* b = nullptr,
                             CompositorView* screen = nullptr) {
    Own<PortWindow> window;
    EXPECT_TRUE(PortWindow::Create(&window).IsOk());
    EXPECT_TRUE(window->Init(kind, 79, a, b, screen).IsOk());
    return window;
  }
  // Declared before `screen`, so the tree is there before the first views are made and is
  // destroyed after them. Without a tree `Init` cannot place a window.
  RecordingViewTree tree;
  Screen screen;
};

TEST_F(PortWindowTest, InitPlacesTheViewInTheParentOrTheDesktopOnTopOfItsSiblings) {
  Own<PortWindow> first = MakeWindow(1, nullptr, nullptr, &screen.root);
  Own<PortWindow> second = MakeWindow(1, nullptr, nullptr, &screen.root);
  ASSERT_NE(first->GetView(), nullptr);
  // The window is given the root but lands in the root's first child, the desktop.
  EXPECT_EQ(first->GetView()->parent, screen.desktop);
  // Children are listed from the bottom up, so the last one is on top.
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop),
            (std::vector<CompositorView*>{first->GetView(), second->GetView()}))
      << "a new window goes on top";
  EXPECT_EQ(first->GetKind(), 1);

  // Parent A before B; kind 2 goes to the top level of A's screen.
  Own<PortWindow> child = MakeWindow(5, first.get(), second.get());
  EXPECT_EQ(child->GetView()->parent, first->GetView());
  Own<PortWindow> from_b = MakeWindow(5, nullptr, second.get());
  EXPECT_EQ(from_b->GetView()->parent, second->GetView());
  // The parent given only leads to the screen: the window goes to the desktop above `child`, not
  // into `child`.
  Own<PortWindow> top = MakeWindow(PortWindow::KIND_TOP_LEVEL, child.get());
  EXPECT_EQ(top->GetView()->parent, screen.desktop);
  Own<PortWindow> layered = MakeWindow(13, first.get());
  EXPECT_TRUE(layered->GetView()->layered);
  EXPECT_FALSE(child->GetView()->layered);
  // `child` and `layered`. `from_b` hangs below `second`, and `top` on the desktop.
  EXPECT_EQ(first->GetChildViewCount(), 2);

  Own<PortWindow> nowhere;
  ASSERT_TRUE(PortWindow::Create(&nowhere).IsOk());
  // With neither a parent nor a screen there is nowhere to go, for either kind. A failed `Init`
  // leaves no view behind and may be tried again.
  EXPECT_EQ(nowhere->Init(PortWindow::KIND_TOP_LEVEL, 79, nullptr, nullptr, nullptr), STATUS_ERROR);
  EXPECT_EQ(nowhere->Init(1, 79, nullptr, nullptr, nullptr), STATUS_ERROR);
  EXPECT_EQ(nowhere->GetView(), nullptr);

  // SetParent moves it to the bottom of the new parent; kind 2 stays.
  child->SetParent(nullptr, second.get());
  EXPECT_EQ(child->GetView()->parent, second->GetView());
  // `from_b` was already in `second`, so being first in the list does show that `child` went to
  // the bottom.
  EXPECT_EQ(RecordingViewTree::Children(second->GetView()).front(), child->GetView());
  top->SetParent(first.get(), nullptr);
  EXPECT_EQ(top->GetView()->parent, screen.desktop);
  child->SetParent(child.get(), nullptr);
  EXPECT_EQ(child->GetView()->parent, second->GetView()) << "never into itself";
}

TEST_F(PortWindowTest, SizesClampToTheMaximumThenTheMinimumComparedUnsigned) {
  Own<PortWindow> window = MakeWindow(1, nullptr, nullptr, &screen.root);
  RecordingListener listener;
  window->SetListener(&listener);
  struct Case {
    int32_t w, h, want_w, want_h;
  };
  window->SetMinSize(20, 10);
  // Read as unsigned, -5 is 4294967291, so it is cut to the maximum of 240 and not raised to the
  // minimum of 20. The maximum was not set by this test; it equals the screen's size.
  const Case cases[] = {
      {10000, 10000, 240, 320}, {-5, 50, 240, 50}, {5, 5, 20, 10}, {100, 200, 100, 200}};
  for (const Case& c : cases) {
    window->SetSize(c.w, c.h);
    int32_t w = 0, h = 0;
    window->GetSize(&w, &h);
    EXPECT_EQ(w, c.want_w) << c.w;
    EXPECT_EQ(h, c.want_h) << c.h;
    // The listener hears the size after clamping, not the one asked for.
    EXPECT_EQ(listener.log.back(),
              "resized " + std::to_string(c.want_w) + "x" + std::to_string(c.want_h));
  }
  window->SetOuterPosition(7, 9);
  int32_t x = 0, y = 0, w = 0, h = 0;
  window->GetOuterPosition(&x, &y);
  window->GetOuterSize(&w, &h);
  EXPECT_EQ(PixelRect(window->GetView()->rect).x, 7);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
  // The width left by the last case: moving the window does not resize it.
  EXPECT_EQ(w, 100);
  // Starts at 1 so that zeros prove the call wrote all four.
  int32_t insets[4] = {1, 1, 1, 1};
  window->GetFrameInsets(&insets[0], &insets[1], &insets[2], &insets[3]);
  for (int32_t inset : insets) EXPECT_EQ(inset, 0);

  // Limits never set and no Init: every width is clamped to at most 0.
  Own<PortWindow> bare;
  ASSERT_TRUE(PortWindow::Create(&bare).IsOk());
  bare->SetMinSize(3, 0);
  bare->SetSize(50, 50);
  bare->GetSize(&w, &h);
  // `w` still holds 100 from above, so the 0 comes from `GetSize`, which answers even without a
  // view.
  EXPECT_EQ(w, 0) << "no view yet";
}

TEST_F(PortWindowTest, ShowingDoesNotRaiseButActivatingDoesAndTellsTheListenerAndNativeChildren) {
  // Made first and therefore below `front`, so any raise shows in the order.
  Own<PortWindow> back = MakeWindow(1, nullptr, nullptr, &screen.root);
  Own<PortWindow> front = MakeWindow(1, nullptr, nullptr, &screen.root);
  RecordingListener listener;
  back->SetListener(&listener);
  std::vector<std::string> log;
  RecordingNativeChild native(&log, "a");
  back->AttachNativeChild(&native);

  back->Hide(1);
  EXPECT_FALSE(back->GetView()->visible);
  back->Show(1);
  EXPECT_TRUE(back->GetView()->visible);
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).back(), front->GetView())
      << "showing does not raise";
  back->Activate(1);
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).back(), back->GetView());
  // Deactivating tells the listener and the native child but leaves the window on top.
  back->Activate(0);
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).back(), back->GetView());
  EXPECT_EQ(listener.log,
            (std::vector<std::string>{"hidden 1", "shown 1", "activated 1", "activated 0"}));
  // Hiding and showing the window add no show or hide entry for the native child; it hears of the
  // reposition and of both activations.
  EXPECT_EQ(log, (std::vector<std::string>{"a reposition", "a activation 1", "a activation 0"}));

  back->SendToBack();
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).front(), back->GetView());
  back->Raise();
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).back(), back->GetView());
  front->BringToFront();
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).back(), front->GetView());
}

TEST_F(PortWindowTest, TheCursorListenerHearsOnlyOfChangesWithTheRootScreen) {
  Own<PortWindow> window = MakeWindow(1, nullptr, nullptr, &screen.root);
  RecordingCursor cursor;
  window->SetCursorListener(&cursor);
  EXPECT_EQ(window->GetCursor(), PortWindow::DEFAULT_CURSOR);
  window->SetCursor(PortWindow::DEFAULT_CURSOR);
  // Setting the cursor that is already in force is no change, and the repeated 5 below is none
  // either.
  EXPECT_TRUE(cursor.changes.empty());
  window->SetCursor(5);
  window->SetCursor(5);
  ASSERT_EQ(cursor.changes.size(), 1u);
  EXPECT_EQ(cursor.changes[0].first, 5);
  // The listener gets the root, not the desktop that is the window's parent.
  EXPECT_EQ(cursor.changes[0].second, &screen.root);
  EXPECT_EQ(window->GetCursor(), 5);
  EXPECT_EQ(window->GetFocusMode(), 0);
}

TEST_F(PortWindowTest, InvalidationAndTheHostViewMarkRepaintTheRightRectangles) {
  Own<PortWindow> window = MakeWindow(1, nullptr, nullptr, &screen.root);
  window->SetPosition(10, 20);
  window->SetSize(50, 60);
  // Drops whatever placing and sizing the window recorded, so the counts below start from zero.
  tree.invalidations.clear();
  window->InvalidateAll();
  ASSERT_EQ(tree.invalidations.size(), 1u);
  EXPECT_EQ(tree.invalidations[0].view, window->GetView());
  EXPECT_EQ(tree.invalidations[0].rect.width, 50);
  // The rectangle is in the view's own coordinates: x is 0 although the window stands at 10.
  EXPECT_EQ(tree.invalidations[0].rect.x, 0);
  EXPECT_TRUE(tree.invalidations[0].with_children);
  window->SetHasHostView(true);
  window->SetHasHostView(true);
  // Two entries in all: the first switch to a host view adds one and the repeated one none. It
  // repaints the area in the desktop, so its x is the window's 10.
  ASSERT_EQ(tree.invalidations.size(), 2u);
  EXPECT_EQ(tree.invalidations[1].view, screen.desktop);
  EXPECT_EQ(tree.invalidations[1].rect.x, 10);
  EXPECT_TRUE(window->HasHostView());
}

TEST_F(PortWindowTest, NativeChildrenFollowInOrderAndOutliveTheWindowUnlinked) {
  std::vector<std::string> log;
  // Outside the block, so the children outlive both windows and can be asked afterwards whether
  // they are still linked.
  RecordingNativeChild a(&log, "a"), b(&log, "b");
  {
    Screen second;  // outlives the window moved onto it
    Own<PortWindow> other = MakeWindow(1, nullptr, nullptr, &screen.root);
    other->AttachNativeChild(&a);
    Own<PortWindow> window = MakeWindow(1, nullptr, nullptr, &screen.root);
    window->AttachNativeChild(nullptr);
    window->AttachNativeChild(&a);  // leaves the other window's list
    window->AttachNativeChild(&b);
    EXPECT_TRUE(other->NativeChildren().IsEmpty());
    EXPECT_EQ(window->NativeChildren().Count(), 2);
    // Attaching may log as well; only the notifications below are to be compared.
    log.clear();
    window->NotifyNativeFreeze(1);
    window->RepositionNativeChildren();
    window->ShowNativeChildren(1);
    window->ShowNativeChildren(0);
    // Each call reaches the whole list, in the order of attachment, before the next call begins.
    EXPECT_EQ(log,
              (std::vector<std::string>{"a freeze 1", "b freeze 1", "a reposition", "b reposition",
                                        "a show", "b show", "a hide", "b hide"}));
    // A refused move must leave the window usable, as the move right after it shows.
    EXPECT_EQ(window->MoveToScreen(nullptr), STATUS_ERROR);
    EXPECT_TRUE(window->MoveToScreen(&second.root).IsOk());
    EXPECT_EQ(window->GetView()->parent, second.desktop);
  }
  // A window does not own its native children, but it has to take them off its list when it goes,
  // or they would keep links into a window that no longer exists.
  EXPECT_FALSE(a.IsLinked());
  EXPECT_FALSE(b.IsLinked());
  EXPECT_EQ(RecordingViewTree::Children(screen.desktop).size(), 0u)
      << "the views went with their windows";
}

// Uses no fixture, so there is no view tree and `Init` answers that placing is not supported, not
// with the general error. The calls after it have to cope with a window that has no view.
TEST(PortWindowWithoutTree, CannotBePlaced) {
  Own<PortWindow> window;
  ASSERT_TRUE(PortWindow::Create(&window).IsOk());
  CompositorView screen;
  EXPECT_EQ(window->Init(1, 79, nullptr, nullptr, &screen), STATUS_NOT_SUPPORTED);
  window->Show(1);
  window->SetSize(4, 4);
  window->InvalidateAll();
  EXPECT_EQ(window->GetView(), nullptr);
}

}  // namespace
