// The view's making, showing, hiding and unmaking through the view tree,
// over memory platform views.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/tests/view_paint_fixture.h"
#include "core/display/tree/view_node.h"
#include "core/port/port_window.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/control_host.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

namespace {

class SizedWindow : public PortWindow {
 public:
  SizedWindow(int32_t w, int32_t h) : width(w), height(h) {}
  Status Init(int32_t, int32_t, PortWindow*, PortWindow*, CompositorView*) override {
    return STATUS_OK;
  }
  void GetSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  int32_t width, height;
};

// Fills what it is asked to display in one colour.
class FilledDocument : public ScriptedDocument {
 public:
  Status Display(int32_t left, int32_t top, int32_t right, int32_t bottom,
                 DocumentView* view) override {
    ++displays;
    view->SetColor(0x00336699u);
    view->FillRect(PixelRect{left, top, right - left + 1, bottom - top + 1});
    return STATUS_OK;
  }
  DocumentView* GetView() override { return view; }
  bool HasParentDocument() override { return has_parent; }
  int32_t displays = 0;
  DocumentView* view = nullptr;
  bool has_parent = false;
};

class FrameManager : public FixedNavigationManager {
 public:
  ViewPageDocument* GetParentDocument() override { return parent; }
  ViewPageDocument* parent = nullptr;
};

class ZoomedWindow : public RecordingWindow {
 public:
  int32_t GetTextSizePercent() override { return text_size; }
  int32_t text_size = 100;
};

class ViewLifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    manager_.window = &window_;
    manager_.document = &document_;
  }
  Own<DocumentView> MakeTop() {
    Own<DocumentView> view =
        DocumentView::CreateDocumentView(&platform_, &manager_, VIEW_SCROLLING_NEVER);
    if (view) document_.view = view.get();
    return view;
  }

  TestPixelRoutines routines_;
  MemoryViewFactory factory_;
  SizedWindow platform_{40, 30};
  ZoomedWindow window_;
  FilledDocument document_;
  FixedNavigationManager manager_;
};

TEST_F(ViewLifecycleTest, ATopLevelViewFillsItsPlatformWindowAndPaintsThroughItsNode) {
  Own<DocumentView> view = MakeTop();
  ASSERT_NE(view, nullptr);
  // The host and, under it, the view node each own a platform view.
  ASSERT_EQ(factory_.made.size(), 2u);
  MemoryChildView* host_view = factory_.made[0];
  MemoryChildView* node_view = factory_.made[1];
  EXPECT_EQ(node_view->GetParent(), host_view);
  EXPECT_EQ(view->GetPortView(), node_view);
  ASSERT_NE(view->GetHostViewNode(), nullptr);
  EXPECT_TRUE(view->IsShown());
  EXPECT_TRUE(host_view->visible);
  EXPECT_TRUE(node_view->visible);
  EXPECT_EQ(Text(view->GetHostViewNode()->GetRect()), "0,0,40,30");
  EXPECT_EQ(node_view->width, 40);
  EXPECT_EQ(node_view->height, 30);
  EXPECT_NE(view->GetVerticalScrollbar(), nullptr);

  view->InvalidateAll();
  node_view->PaintNow();
  EXPECT_EQ(document_.displays, 1);
  EXPECT_EQ(node_view->At(0, 0), Word(0x00336699u));
  EXPECT_EQ(node_view->At(39, 29), Word(0x00336699u));
  EXPECT_EQ(node_view->At(40, 29), 0u);
}

TEST_F(ViewLifecycleTest, HidingWithDestructionReleasesThePartsAndShowingBuildsThemAgain) {
  Own<DocumentView> view = MakeTop();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Show(false, false, 0, 0, nullptr), STATUS_OK);
  EXPECT_EQ(factory_.made.size(), 2u);
  EXPECT_FALSE(factory_.made[0]->visible);
  EXPECT_FALSE(view->IsShown());
  // Hidden, the view passes no invalidation on.
  factory_.made[1]->invalidations.clear();
  view->InvalidateAll();
  EXPECT_TRUE(factory_.made[1]->invalidations.empty());

  ASSERT_EQ(view->Show(false, true, 0, 0, nullptr), STATUS_OK);
  EXPECT_TRUE(factory_.made.empty());
  EXPECT_EQ(view->GetPortView(), nullptr);
  EXPECT_EQ(view->GetHostViewNode(), nullptr);
  EXPECT_EQ(view->GetVerticalScrollbar(), nullptr);
  EXPECT_EQ(view->GetViewNode(), nullptr);

  ASSERT_EQ(view->Show(true, false, 0, 0, nullptr), STATUS_OK);
  ASSERT_EQ(factory_.made.size(), 2u);
  EXPECT_TRUE(factory_.made[0]->visible);
  EXPECT_NE(view->GetVerticalScrollbar(), nullptr);
  EXPECT_EQ(factory_.made[1]->width, 40);
  EXPECT_EQ(factory_.made[1]->height, 30);
  view->InvalidateAll();
  factory_.made[1]->PaintNow();
  EXPECT_EQ(factory_.made[1]->At(20, 20), Word(0x00336699u));
}

TEST_F(ViewLifecycleTest, AViewWithoutANodeCannotBeShownOrHidden) {
  DocumentView view;
  EXPECT_EQ(view.Show(true, false, 0, 0, nullptr), STATUS_ERROR);
  EXPECT_EQ(view.Show(false, true, 0, 0, nullptr), STATUS_ERROR);
  view.LockContainerUpdates();
  view.UnlockContainerUpdates();
  EXPECT_EQ(view.GetPortView(), nullptr);
  EXPECT_EQ(view.GetHostViewNode(), nullptr);
}

TEST_F(ViewLifecycleTest, AFrameHangsUnderItsParentsNodeWithAPlatformViewOnlyInATopFrameSet) {
  struct Case {
    bool frameset, parent_has_parent;
    bool own_platform_view;
  };
  const Case cases[] = {
      {true, false, true},    // a frame of a top-level frame set
      {true, true, false},    // a frame of a nested frame set
      {false, false, false},  // an inline frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameset * 10 + c.parent_has_parent);
    Own<DocumentView> top = MakeTop();
    ASSERT_NE(top, nullptr);
    document_.frameset = c.frameset;
    document_.has_parent = c.parent_has_parent;
    window_.zoom = 150;
    window_.text_size = 120;
    FrameManager frame_manager;
    frame_manager.window = &window_;
    frame_manager.frame_id = 3;
    frame_manager.parent = &document_;
    const size_t before = factory_.made.size();
    Own<DocumentView> frame;
    ASSERT_EQ(top->CreateFrameView(&frame, &frame_manager, VIEW_SCROLLING_AUTO, nullptr),
              STATUS_OK);
    ASSERT_NE(frame, nullptr);
    ViewNode* host = frame->GetHostViewNode();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetParent(), top->GetViewNode()->GetTreeNode());
    EXPECT_FALSE(host->IsVisible());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(factory_.made.size() - before, c.own_platform_view ? 2u : 1u);
    EXPECT_EQ(frame->GetViewNode()->GetTreeNode()->IsContainer(), c.own_platform_view);
    // The host has a platform view of its own and never paints in its
    // parent's pass.
    EXPECT_TRUE(host->IsContainer());
    EXPECT_EQ(host->GetFlags() & VIEW_PAINT_IN_PARENT, 0u);
    EXPECT_EQ(frame->GetScalePercent(), 150);
    EXPECT_EQ(frame->GetTextScale(), 120);
    EXPECT_EQ(frame->GetInputTarget()->GetParentTarget(), top->GetInputTarget());
    window_.zoom = 100;
    frame.reset();
    EXPECT_EQ(factory_.made.size(), before);
  }
}

TEST_F(ViewLifecycleTest, AFrameWhoseParentHasNoViewNodeIsRefusedAndATopFrameNeedsNone) {
  DocumentView bare;
  document_.view = &bare;
  FrameManager frame_manager;
  frame_manager.window = &window_;
  frame_manager.frame_id = 3;
  frame_manager.parent = &document_;
  Own<DocumentView> frame;
  EXPECT_EQ(bare.CreateFrameView(&frame, &frame_manager, VIEW_SCROLLING_AUTO, nullptr),
            STATUS_ERROR);
  EXPECT_EQ(frame, nullptr);

  // Without a parent document or platform window the view has no node of
  // its own; its owner may give it one.
  frame_manager.parent = nullptr;
  ASSERT_EQ(bare.CreateFrameView(&frame, &frame_manager, VIEW_SCROLLING_AUTO, nullptr), STATUS_OK);
  EXPECT_EQ(frame->GetViewNode(), nullptr);
  EXPECT_NE(frame->GetVerticalScrollbar(), nullptr);
  EXPECT_TRUE(factory_.made.empty());
}

TEST_F(ViewLifecycleTest, TheContainerLockHoldsPaintingUntilTheLastUnlock) {
  Own<DocumentView> view = MakeTop();
  ASSERT_NE(view, nullptr);
  MemoryChildView* node_view = factory_.made[1];
  view->LockContainerUpdates();
  view->LockContainerUpdates();
  view->InvalidateAll();
  view->GetViewNode()->UpdateNow();
  view->UnlockContainerUpdates();
  view->GetViewNode()->UpdateNow();
  EXPECT_TRUE(node_view->painted.empty());
  view->UnlockContainerUpdates();
  view->GetViewNode()->UpdateNow();
  EXPECT_EQ(node_view->painted.size(), 1u);
  EXPECT_EQ(document_.displays, 1);
}

TEST_F(ViewLifecycleTest, TheStoredLayoutSizeIsHandedToTheManager) {
  Own<DocumentView> view = MakeTop();
  ASSERT_NE(view, nullptr);
  view->SetLayoutSize(300, 200);
  manager_.view_sizes.clear();
  view->ApplyLayoutSize(true);
  ASSERT_EQ(manager_.view_sizes.size(), 1u);
  EXPECT_EQ(manager_.view_sizes[0].width, 300);
  EXPECT_EQ(manager_.view_sizes[0].height, 200);
  EXPECT_TRUE(manager_.view_sizes[0].relayout);
}

// Platform views that record nothing, so that only the view allocates.
class QuietView : public MemoryChildView {
 public:
  using MemoryChildView::MemoryChildView;
  void InvalidateRect(const PixelRect&) override {}
};

class QuietFactory : public ViewPlatformFactory {
 public:
  QuietFactory() : previous_(ContainerViewNode::GetPlatformFactory()) {
    ContainerViewNode::SetPlatformFactory(this);
    made.reserve(8);
  }
  ~QuietFactory() override { ContainerViewNode::SetPlatformFactory(previous_); }
  Status CreateInWindow(Own<PortChildView>* out, PortWindow*) override {
    return Make(out, nullptr);
  }
  Status CreateInView(Own<PortChildView>* out, PortChildView* parent) override {
    return Make(out, parent);
  }
  std::vector<MemoryChildView*> made;

 private:
  Status Make(Own<PortChildView>* out, PortChildView* parent) {
    Own<QuietView> view = MakeOwn<QuietView>(parent, &made);
    if (view == nullptr || made.size() == made.capacity()) return STATUS_NO_MEMORY;
    made.push_back(view.get());
    *out = std::move(view);
    return STATUS_OK;
  }
  ViewPlatformFactory* previous_;
};

TEST_F(ViewLifecycleTest, OutOfMemoryWhileMakingOrShowingAgainLeavesNothingBehind) {
  QuietFactory quiet;
  std::vector<MemoryChildView*>& made = quiet.made;
  window_.raised.reserve(64);
  manager_.view_sizes.reserve(4096);
  const uint64_t runs = SweepAllocationFailures([&] {
    manager_.view_sizes.clear();
    Own<DocumentView> view = MakeTop();
    if (!view) {
      EXPECT_TRUE(made.empty());
      return;
    }
    EXPECT_EQ(made.size(), 2u);
    ASSERT_EQ(view->Show(false, true, 0, 0, nullptr), STATUS_OK);
    const Status shown = view->Show(true, false, 0, 0, nullptr);
    if (shown.IsError()) {
      EXPECT_EQ(shown, STATUS_NO_MEMORY);
      EXPECT_EQ(view->GetViewNode(), nullptr);
    } else {
      EXPECT_EQ(made.size(), 2u);
    }
    view.reset();
    EXPECT_TRUE(made.empty());
  });
  EXPECT_GT(runs, 4u);
}

TEST_F(ViewLifecycleTest, OutOfMemoryWhileMakingAFrameLeavesTheParentsTreeAsItWas) {
  QuietFactory quiet;
  std::vector<MemoryChildView*>& made = quiet.made;
  window_.raised.reserve(64);
  manager_.view_sizes.reserve(4096);
  Own<DocumentView> top = MakeTop();
  ASSERT_NE(top, nullptr);
  ViewNode* parent_node = top->GetViewNode()->GetTreeNode();
  const size_t before = made.size();
  FrameManager frame_manager;
  frame_manager.window = &window_;
  frame_manager.frame_id = 3;
  frame_manager.parent = &document_;
  for (bool frameset : {false, true}) {
    SCOPED_TRACE(frameset);
    document_.frameset = frameset;
    const uint64_t runs = SweepAllocationFailures([&] {
      Own<DocumentView> frame;
      const Status status =
          top->CreateFrameView(&frame, &frame_manager, VIEW_SCROLLING_AUTO, nullptr);
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_EQ(frame, nullptr);
        EXPECT_EQ(parent_node->FirstChild(), nullptr);
        EXPECT_EQ(made.size(), before);
        return;
      }
      ASSERT_NE(frame->GetControlHost(), nullptr);
      EXPECT_EQ(frame->GetVerticalScrollbar()->GetParent(), frame->GetRootWidget());
      EXPECT_EQ(frame->GetHostViewNode()->GetParent(), parent_node);
      frame.reset();
      EXPECT_EQ(parent_node->FirstChild(), nullptr);
      EXPECT_EQ(made.size(), before);
    });
    EXPECT_GT(runs, 4u);
  }
}

}  // namespace
