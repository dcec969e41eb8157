// Plug-in windows of the document view: windowed ones on plug-in nodes of a
// real view tree over memory platform views, windowless ones in the view
// node's platform view, made, shown, moved, detached and destroyed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/testing/memory_child_view.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/plugin_view_node.h"
#include "core/port/native_child_window.h"

namespace {

// Writes the calls it gets into a log it borrows from the maker. The destructor logs too, so the
// window must be gone before the maker is; the tests that make one destroy it before they end.
class RecordingPluginWindow : public NativeChildWindow {
 public:
  explicit RecordingPluginWindow(std::vector<std::string>* log) : log_(log) {}
  ~RecordingPluginWindow() override { log_->push_back("deleted"); }
  Status Init(const PixelRect&, int32_t, CompositorView*) override { return STATUS_OK; }
  void Show() override { log_->push_back("show"); }
  void Hide() override { log_->push_back("hide"); }
  // Logged as "at x,y" because the view passes the new position of a moved windowless window
  // through this call.
  void SetClip(int32_t x, int32_t y) override {
    log_->push_back("at " + std::to_string(x) + "," + std::to_string(y));
  }
  void SetSize(int32_t w, int32_t h) override {
    log_->push_back("size " + std::to_string(w) + "," + std::to_string(h));
  }
  intptr_t GetHandle() override { return 0; }
  void SetHandle(intptr_t) override {}
  void Detach() override {}
  void NotifyActivation(int32_t) override {}
  void NotifyFreeze(int32_t) override {}
  void Reposition() override {}

 private:
  std::vector<std::string>* log_;
};

// Stands in for the platform's window making. Create hands the caller ownership of a new window,
// and Attach stores its arguments for the tests to compare; the two fail flags break either step
// separately.
class RecordingMaker : public ViewPluginWindowMaker {
 public:
  Status Create(Own<NativeChildWindow>* out, ViewPageDocument*) override {
    if (fail_create) return STATUS_NO_MEMORY;
    *out = MakeOwn<RecordingPluginWindow>(&log);
    return STATUS_OK;
  }
  Status Attach(NativeChildWindow*, const PixelRect& rect, int32_t zoom, PortChildView* holder,
                bool windowless) override {
    attached_rect = rect;
    attached_zoom = zoom;
    attached_holder = holder;
    attached_windowless = windowless;
    // The status is unlike the -2 the view reports, so a test can tell that the view translates it
    // and does not pass it through.
    return fail_attach ? Status(-5) : STATUS_OK;
  }
  bool fail_create = false, fail_attach = false;
  PixelRect attached_rect;
  int32_t attached_zoom = 0;
  PortChildView* attached_holder = nullptr;
  bool attached_windowless = false;
  std::vector<std::string> log;
};

// The frame's node over a container of the view tree.
class TreeViewNode : public RecordingViewNode {
 public:
  ViewNode* GetTreeNode() override { return tree; }
  ViewNode* GetHostTreeNode() override { return host; }
  // Reads through tree, so tree must be set before the view is given this node.
  PortChildView* GetPlatformView() override { return tree->GetPortView(); }
  ContainerViewNode* tree = nullptr;
  ViewNode* host = nullptr;
};

class PluginWindowTest : public ViewPaintTest {
 protected:
  // The node's two pointers are filled before the view gets it. The maker is set through the class
  // and not through view_, so TearDown has to take it back or it would dangle after this fixture.
  void SetUp() override {
    ViewPaintTest::SetUp();
    ASSERT_EQ(ContainerViewNode::Create(&tree_, nullptr, nullptr, nullptr), STATUS_OK);
    tree_->SetSize(W, H);
    tree_->SetVisible(true);
    ASSERT_EQ(ViewNode::CreateChild(&host_, nullptr), STATUS_OK);
    node_.tree = tree_.get();
    node_.host = host_.get();
    view_.SetViewNode(&node_);
    DocumentView::SetPluginWindowMaker(&maker_);
  }
  // The view belongs to the base fixture and outlives the members here, so it lets go of node_ and
  // the maker before they are destroyed.
  void TearDown() override {
    DocumentView::SetPluginWindowMaker(nullptr);
    view_.SetViewNode(nullptr);
    ViewPaintTest::TearDown();
  }
  // Gives null for a window without an entry, which is how windowless ones are kept.
  PluginViewNode* NodeOf(NativeChildWindow* window) {
    PluginViewEntry* entry = PluginViewEntry::FindByWindow(view_.GetPluginWindows(), window);
    return entry == nullptr ? nullptr : entry->GetNode();
  }

  // Declared before the nodes so that it is destroyed after them, as members go in reverse order.
  MemoryViewFactory factory_;
  Own<ContainerViewNode> tree_;
  Own<ViewNode> host_;
  TreeViewNode node_;
  RecordingMaker maker_;
};

TEST_F(PluginWindowTest, AWindowedWindowRidesANodeWithItsOwnPlatformView) {
  NativeChildWindow* window = nullptr;
  ASSERT_EQ(view_.CreatePluginWindow(&window, -100, -50, 100, 50, 0, false), 0);
  ASSERT_NE(window, nullptr);
  PluginViewNode* node = NodeOf(window);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(Same(node->GetPluginRect(), PixelRect{-100, -50, 100, 50}));
  // The node carries the position in the view, while the window fills the node's own platform view
  // from its corner: (-100, -50) becomes (0, 0) and the size stays 100 by 50.
  EXPECT_TRUE(Same(maker_.attached_rect, PixelRect{0, 0, 100, 50}));
  EXPECT_EQ(maker_.attached_holder, node->GetPortView());
  EXPECT_NE(maker_.attached_holder, tree_->GetPortView());
  EXPECT_EQ(maker_.attached_zoom, 100);
  EXPECT_EQ(node->GetParent(), tree_.get());
  EXPECT_EQ(factory_.made.back()->x, -100);  // placed at once
  view_.DestroyPluginWindow(window);
  // One call undoes the whole creation: the list entry, the tree node and the window itself all
  // go.
  EXPECT_EQ(view_.GetPluginWindows()->First(), nullptr);
  EXPECT_EQ(tree_->FirstChild(), nullptr);
  EXPECT_EQ(maker_.log.back(), "deleted");
}

TEST_F(PluginWindowTest, AWindowlessWindowLivesInTheViewNodesPlatformViewWithoutAnEntry) {
  NativeChildWindow* window = nullptr;
  ASSERT_EQ(view_.CreatePluginWindow(&window, 7, 9, 30, 20, 0, true), 0);
  EXPECT_TRUE(view_.GetPluginWindows()->IsEmpty());
  // A windowless window is attached at its position but with an empty size; the 30 by 20 asked for
  // is not passed on.
  EXPECT_TRUE(Same(maker_.attached_rect, PixelRect{7, 9, 0, 0}));
  EXPECT_EQ(maker_.attached_holder, tree_->GetPortView());
  EXPECT_TRUE(maker_.attached_windowless);
  // Without place nothing moves; with it the window goes to the view origin.
  view_.MovePluginWindow(window, 1, 2, 3, 4, true, false);
  EXPECT_EQ(maker_.log.size(), 0u);
  view_.SetViewOrigin(10, 20);
  view_.MovePluginWindow(window, 1, 2, 3, 4, true, true);
  // The origin (10, 20) is added to the position (1, 2), giving (11, 22), and the size is passed
  // on as it is.
  EXPECT_EQ(maker_.log, (std::vector<std::string>{"at 11,22", "size 3,4"}));
  maker_.log.clear();
  ASSERT_EQ(view_.ShowPluginWindow(window, false), 0);
  EXPECT_EQ(maker_.log, (std::vector<std::string>{"hide"}));
  view_.DestroyPluginWindow(window);
}

TEST_F(PluginWindowTest, MovingAWindowedWindowStoresItsRectangleAndPlacesItWhenAsked) {
  NativeChildWindow* window = nullptr;
  ASSERT_EQ(view_.CreatePluginWindow(&window, 5, 5, 20, 20, 0, false), 0);
  PluginViewNode* node = NodeOf(window);
  // Taken right after the creation, while the last view the factory made is still the plug-in's.
  MemoryChildView* plug_view = factory_.made.back();
  // The last two arguments work separately: the first says whether the position is stored as well
  // as the size, the second whether the platform view is moved now.
  view_.MovePluginWindow(window, 30, 6, 10, 10, true, false);
  EXPECT_TRUE(Same(node->GetPluginRect(), PixelRect{30, 6, 10, 10}));
  EXPECT_EQ(plug_view->x, 5);  // not placed yet
  // With the position flag off the two 99s are ignored. Placing then uses the stored rectangle, so
  // the platform view catches up with the x of 30 from the earlier, unplaced move.
  view_.MovePluginWindow(window, 99, 99, 12, 8, false, true);
  EXPECT_TRUE(Same(node->GetPluginRect(), PixelRect{30, 6, 12, 8}));  // the position kept
  EXPECT_EQ(plug_view->x, 30);
  EXPECT_EQ(plug_view->width, 12);
  ASSERT_EQ(view_.ShowPluginWindow(window, true), 0);
  EXPECT_TRUE(node->IsVisible());
  EXPECT_EQ(maker_.log.back(), "show");
  ASSERT_EQ(view_.ShowPluginWindow(window, false), 0);
  EXPECT_FALSE(node->IsVisible());
  // The value is not a plain truth value: 3 sets the detached flag, while 2, also nonzero, clears
  // it.
  view_.SetPluginWindowDetached(window, 3);
  EXPECT_NE(node->GetFlags() & VIEW_DETACHED, 0u);
  ShiftPluginRects(view_.GetPluginWindows(), 5, 5);  // a detached node is left out
  // Had the node been shifted by 5, x would be 35.
  EXPECT_EQ(node->GetPluginRect().x, 30);
  view_.SetPluginWindowDetached(window, 2);
  EXPECT_EQ(node->GetFlags() & VIEW_DETACHED, 0u);
  view_.DestroyPluginWindow(window);
}

TEST_F(PluginWindowTest, AFailedWindowLeavesTheListAndTheOutPointerAsTheyWere) {
  // An address that is no window at all, used just for comparison. It shows that a failed creation
  // leaves the caller's pointer alone and does not set it to null.
  NativeChildWindow* window = reinterpret_cast<NativeChildWindow*>(&maker_);
  NativeChildWindow* const before = window;
  maker_.fail_attach = true;
  EXPECT_EQ(view_.CreatePluginWindow(&window, 0, 0, 10, 10, 0, false), -2);
  EXPECT_EQ(window, before);
  EXPECT_TRUE(view_.GetPluginWindows()->IsEmpty());
  EXPECT_EQ(tree_->FirstChild(), nullptr);
  // Attach fails after Create has succeeded, so there is a window to delete, and it is deleted
  // once.
  EXPECT_EQ(maker_.log, (std::vector<std::string>{"deleted"}));
  maker_.fail_attach = false;
  maker_.fail_create = true;
  EXPECT_EQ(view_.CreatePluginWindow(&window, 0, 0, 10, 10, 0, false), -2);
  // Now the platform view of the node cannot be made; the result is the same -2 and no half-made
  // node stays in the tree.
  factory_.fail_next = STATUS_NO_MEMORY;
  maker_.fail_create = false;
  EXPECT_EQ(view_.CreatePluginWindow(&window, 0, 0, 10, 10, 0, false), -2);
  EXPECT_EQ(tree_->FirstChild(), nullptr);
  view_.SetViewNode(nullptr);
  // Having no view node is told apart from a failure on the way: -1 and not -2.
  EXPECT_EQ(view_.CreatePluginWindow(&window, 0, 0, 10, 10, 0, false), -1);
  EXPECT_EQ(window, before);
  view_.DestroyPluginWindow(nullptr);  // removes and deletes nothing
}

TEST_F(PluginWindowTest, AZoomHidesThePlugInNodesAndTheHostSwitchDetachesItsNode) {
  NativeChildWindow* window = nullptr;
  ASSERT_EQ(view_.CreatePluginWindow(&window, 0, 0, 10, 10, 0, false), 0);
  view_.ShowPluginWindow(window, true);
  // The window stays in the list when the scale changes, so NodeOf still finds its node; just the
  // node's visibility is dropped.
  view_.SetScale(200, false);
  EXPECT_FALSE(NodeOf(window)->IsVisible());
  view_.SetHostViewDetached(1);
  EXPECT_NE(host_->GetFlags() & VIEW_DETACHED, 0u);
  view_.SetHostViewDetached(0);
  EXPECT_EQ(host_->GetFlags() & VIEW_DETACHED, 0u);
  view_.DestroyPluginWindow(window);
}

}  // namespace
