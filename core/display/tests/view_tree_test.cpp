// The view tree over memory platform views: invalidation up to the
// container, hit testing and pointer capture, painting order and clips,
// scrolling, plug-in placement, deep trees and nodes deleted under the
// pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/display/testing/memory_child_view.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/plugin_view_node.h"
#include "core/display/tree/view_node.h"
#include "core/display/tree/widget_tree_node.h"
#include "core/graphics/testing/test_pixel_routines.h"
#include "core/port/native_child_window.h"

namespace {

bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Records what a node's listener hears, as "kind name x,y".
class Listener : public ViewNodeInputListener {
 public:
  // Several listeners share one log, so a test can check the order of events across nodes and not
  // merely within one.
  Listener(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  void OnPointerMove(PainterPoint p, ViewNode*) override { Log("move", p); }
  void OnPointerDown(PainterPoint p, int32_t button, int32_t, ViewNode*) override {
    Log("down" + std::to_string(button), p);
  }
  void OnPointerUp(PainterPoint p, int32_t button, ViewNode*) override {
    Log("up" + std::to_string(button), p);
  }
  void OnPointerLeave() override { log_->push_back("leave " + name_); }
  // A result other than 0 means that the wheel was taken and stops the climb to the parents. A
  // zero turn is always declined.
  int32_t OnWheel(int32_t value, int32_t, ViewNode*) override {
    log_->push_back("wheel " + name_);
    return value == 0 ? 0 : wheel_answer;
  }
  void OnPointerEnter() override { log_->push_back("enter " + name_); }
  // Follows the hit child unless told otherwise.
  ViewNode* RedirectHit(PainterPoint p, ViewNode* node) override {
    // The answer is the node where the hit test goes on. With follow off and redirect null, the
    // hit stays at the listener's own node.
    return follow ? node->ChildAt(p.x, p.y) : redirect;
  }
  void OnSubtreeNotice(ViewNode*) override { log_->push_back("notice " + name_); }

  bool follow = true;
  ViewNode* redirect = nullptr;
  int32_t wheel_answer = 0;

 private:
  void Log(const std::string& kind, PainterPoint p) {
    log_->push_back(kind + " " + name_ + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  std::string name_;
  std::vector<std::string>* log_;
};

// Fills its node in one colour and logs the rectangle and clip it got.
class FillHook : public ViewPaintHook {
 public:
  FillHook(std::string name, uint32_t color, std::vector<std::string>* log)
      : name_(std::move(name)), color_(color), log_(log) {}
  // The answer is what the preparation reports back: one hook with ready off makes CanPaintNow
  // false.
  bool BeforePaint(intptr_t) override {
    log_->push_back("prepare " + name_);
    return ready;
  }
  void Paint(const PixelRect& rect, PortPainter* painter, ViewNode* node, int32_t,
             int32_t) override {
    PixelRect clip;
    painter->GetClip(&clip);
    log_->push_back("paint " + name_ + " " + Text(rect) + " clip " + Text(clip));
    // The colour is 0xRRGGBB with full alpha added, so 0xFF0000 reads back from the pixels as
    // 0xFFFF0000.
    painter->SetColor(color_ >> 16 & 255, color_ >> 8 & 255, color_ & 255, 255);
    // The rectangle handed in is in the node's own coordinates, but the painter draws in the
    // container's, so the origin is converted first. The whole node is filled, and the clip keeps
    // the result within what may be painted.
    const PainterPoint at = node->ToContainerPoint(PainterPoint{0, 0});
    painter->FillRect(PixelRect{at.x, at.y, node->Width(), node->Height()});
  }
  static std::string Text(const PixelRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
  }
  bool ready = true;

 private:
  std::string name_;
  uint32_t color_;
  std::vector<std::string>* log_;
};

class RecordingSvgHook : public ViewSvgHook {
 public:
  void InvalidateOwner(uint32_t owner, int32_t owner_id, int32_t) override {
    // Keeps the owner and its id in call order; the third argument is not recorded.
    invalidated.push_back({owner, owner_id});
  }
  PainterPoint TransformPoint(int32_t, uint32_t, PainterPoint p) override {
    return PainterPoint{p.x * 2, p.y * 2};
  }
  std::vector<std::pair<uint32_t, int32_t>> invalidated;
};

// Notes the last clip offset and size it was given and ignores the rest, so a test can compare the
// native window with the node that places it.
class RecordingNativeWindow : public NativeChildWindow {
 public:
  Status Init(const PixelRect&, int32_t, CompositorView*) override { return STATUS_OK; }
  void Show() override {}
  void Hide() override {}
  void SetClip(int32_t x, int32_t y) override { clip = PainterPoint{x, y}; }
  void SetSize(int32_t w, int32_t h) override { size = PainterPoint{w, h}; }
  intptr_t GetHandle() override { return 0; }
  void SetHandle(intptr_t) override {}
  void Detach() override {}
  void NotifyActivation(int32_t) override {}
  void NotifyFreeze(int32_t) override {}
  void Reposition() override {}
  // Starts at -1, so that an offset of 0 is known to have been set.
  PainterPoint clip{-1, -1}, size{-1, -1};
};

// A visible 64 by 64 root container on a memory platform view. Tests feed input and paints through
// that view's listeners, as a platform would, and read the effects from the view and from log_.
class ViewTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ContainerViewNode::Create(&root_, nullptr, nullptr, nullptr), STATUS_OK);
    root_->SetSize(64, 64);
    root_->SetVisible(true);
    view_ = factory_.made.back();
    // Sizing and showing the root may have invalidated it already; tests start from an empty
    // record.
    view_->invalidations.clear();
    view_->dirty = PixelRect{};
    // A push_back beyond the capacity would move the owners and leave an address such as
    // &nodes_[0] dangling. 10010 leaves room for the 10000 nodes of the deepest test.
    nodes_.reserve(10010);  // listeners keep pointers into it
  }
  // A visible child of parent at (x, y, w, h).
  ViewNode* Child(ViewNode* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    Own<ViewNode> node;
    EXPECT_EQ(ViewNode::CreateChild(&node, parent), STATUS_OK);
    node->SetPosition(x, y, false, false);
    node->SetSize(w, h);
    node->SetVisible(true);
    nodes_.push_back(std::move(node));
    return nodes_.back().get();
  }
  void Press(int32_t x, int32_t y, int32_t button) {
    // ButtonPressed has no point of its own: the press goes to where the pointer last moved, so
    // the move has to come first.
    view_->input_listener->PointerMoved(PainterPoint{x, y}, view_);
    view_->input_listener->ButtonPressed(button, 1, view_);
  }

  TestPixelRoutines routines_;
  MemoryViewFactory factory_;
  Own<ContainerViewNode> root_;
  MemoryChildView* view_ = nullptr;
  // Declared after root_, so the nodes are destroyed before the container they hang in.
  std::vector<Own<ViewNode>> nodes_;
  std::vector<std::string> log_;
};

TEST_F(ViewTreeTest, InvalidationIsOffsetAndClippedOnItsWayToTheContainer) {
  ViewNode* outer = Child(root_.get(), 10, 10, 30, 30);
  // Its origin in the container is 10 + 5 = 15 in both directions, which is the offset to expect
  // below.
  ViewNode* inner = Child(outer, 5, 5, 10, 10);
  view_->invalidations.clear();
  struct Case {
    PixelRect rect;
    bool reaches;
    PixelRect seen;
  } cases[] = {
      {{2, 2, 4, 4}, true, {17, 17, 4, 4}},      // inside: offset by both positions
      {{-5, -5, 10, 10}, true, {15, 15, 5, 5}},  // straddles the inner node's corner
      {{10, 0, 5, 5}, false, {}},                // beside the inner node
      {{0, 0, 40, 40}, true, {15, 15, 10, 10}},  // larger than the node
  };
  for (const Case& c : cases) {
    view_->invalidations.clear();
    inner->Invalidate(c.rect);
    // An empty intersection must not be passed on as an empty rectangle: the platform view is not
    // called at all.
    ASSERT_EQ(view_->invalidations.size(), c.reaches ? 1u : 0u) << FillHook::Text(c.rect);
    if (c.reaches) {
      EXPECT_TRUE(Same(view_->invalidations[0], c.seen)) << FillHook::Text(view_->invalidations[0]);
    }
  }
  // The container's platform view hears only of its own pixels.
  ViewNode* edge = Child(root_.get(), 50, -5, 30, 30);
  view_->invalidations.clear();
  edge->Invalidate(PixelRect{0, 0, 30, 30});
  ASSERT_EQ(view_->invalidations.size(), 1u);
  EXPECT_TRUE(Same(view_->invalidations[0], PixelRect{50, 0, 14, 25}));
  // Hidden nodes invalidate like visible ones.
  view_->invalidations.clear();
  // The flag is changed directly, which invalidates nothing itself, so the single invalidation
  // counted is the one asked for on the next line.
  inner->SetFlag(VIEW_VISIBLE, false);
  inner->Invalidate(PixelRect{0, 0, 1, 1});
  EXPECT_EQ(view_->invalidations.size(), 1u);
}

TEST_F(ViewTreeTest, ANodeShownInsideSvgInvalidatesItsOwnerInstead) {
  RecordingSvgHook svg;
  // The hook is shared by all nodes and not kept per tree, so it has to be taken away again before
  // this local object goes.
  ViewNode::SetSvgHook(&svg);
  ViewNode* node = Child(root_.get(), 0, 0, 20, 20);
  node->SetSvgOwner(7, 3);
  view_->invalidations.clear();
  node->Invalidate(PixelRect{1, 1, 2, 2});
  // The owner is told in place of the container: a node with an owner set leaves the platform view
  // alone.
  EXPECT_TRUE(view_->invalidations.empty());
  ASSERT_EQ(svg.invalidated.size(), 1u);
  EXPECT_EQ(svg.invalidated[0], std::make_pair(7u, 3));
  ViewNode::SetSvgHook(nullptr);
}

TEST_F(ViewTreeTest, TheLaterChildIsHitAndHiddenOrUntestableChildrenNever) {
  ViewNode* a = Child(root_.get(), 0, 0, 30, 30);
  ViewNode* b = Child(root_.get(), 20, 20, 30, 30);
  ViewNode* deep = Child(b, 5, 5, 5, 5);
  // The point lies in both a and b. b was added later and so lies on top, and its child starts at
  // 20 + 5 = 25.
  EXPECT_EQ(root_->HitTest(25, 25), deep);
  EXPECT_EQ(root_->HitTest(22, 22), b);
  EXPECT_EQ(root_->HitTest(10, 10), a);
  EXPECT_EQ(root_->HitTest(50, 20), root_.get());  // right edge excluded
  b->SetVisible(false);
  // Hiding b takes deep out of the test as well, though deep's own flag is unchanged.
  EXPECT_EQ(root_->HitTest(25, 25), a);
  a->SetFlag(VIEW_HIT_TESTABLE, false);
  // A node that is not hit testable lets the point through to what lies behind it, here the root.
  EXPECT_EQ(root_->HitTest(25, 25), root_.get());
}

TEST_F(ViewTreeTest, AListenerRedirectsTheHitOrStopsItAtItsNode) {
  ViewNode* a = Child(root_.get(), 0, 0, 30, 30);
  ViewNode* b = Child(root_.get(), 40, 40, 10, 10);
  Listener listener("root", &log_);
  root_->SetInputListener(&listener);
  EXPECT_EQ(root_->HitTest(5, 5), a);
  listener.follow = false;
  EXPECT_EQ(root_->HitTest(5, 5), root_.get());
  listener.redirect = b;
  // The redirect is taken as it is, even though 5,5 lies outside b.
  EXPECT_EQ(root_->HitTest(5, 5), b);
}

TEST_F(ViewTreeTest, ThePressedNodeKeepsThePointerUntilItsButtonIsReleased) {
  ViewNode* a = Child(root_.get(), 0, 0, 20, 20);
  ViewNode* b = Child(root_.get(), 30, 0, 20, 20);
  Listener la("a", &log_), lb("b", &log_);
  a->SetInputListener(&la);
  b->SetInputListener(&lb);
  Press(5, 5, 0);
  // The point is over b, but a holds the capture and still gets the move, in its own coordinates.
  view_->input_listener->PointerMoved(PainterPoint{35, 5}, view_);
  view_->input_listener->ButtonReleased(1, view_);  // another button keeps the capture
  EXPECT_EQ(root_->GetCapturedNode(), a);
  view_->input_listener->ButtonReleased(0, view_);
  EXPECT_EQ(root_->GetCapturedNode(), nullptr);
  view_->input_listener->PointerMoved(PainterPoint{36, 6}, view_);
  // Releasing the button ends the capture without any leave or enter. Those come with the next
  // move, which finds b under the pointer and reports 36 - 30 = 6 to it.
  const std::vector<std::string> expected = {"enter a",     "move a 5,5", "down0 a 5,5",
                                             "move a 35,5", "up1 a 35,5", "up0 a 35,5",
                                             "leave a",     "enter b",    "move b 6,6"};
  EXPECT_EQ(log_, expected);
}

TEST_F(ViewTreeTest, HidingTheCapturedNodeEndsTheCapture) {
  ViewNode* a = Child(root_.get(), 0, 0, 20, 20);
  Press(5, 5, 0);
  EXPECT_EQ(root_->GetCapturedNode(), a);
  // Without this, later moves would go on to a node that can no longer be seen.
  a->SetVisible(false);
  EXPECT_EQ(root_->GetCapturedNode(), nullptr);
}

TEST_F(ViewTreeTest, TheWheelClimbsToTheFirstListenerThatTakesIt) {
  ViewNode* a = Child(root_.get(), 0, 0, 20, 20);
  ViewNode* b = Child(a, 0, 0, 10, 10);
  Listener la("a", &log_), lb("b", &log_), lr("root", &log_);
  a->SetInputListener(&la);
  b->SetInputListener(&lb);
  root_->SetInputListener(&lr);
  la.wheel_answer = 5;
  // A wheel event carries no point either, so this move decides which node it starts from. The log
  // is then cleared of the enter and the move.
  view_->input_listener->PointerMoved(PainterPoint{2, 2}, view_);
  log_.clear();
  EXPECT_TRUE(view_->input_listener->WheelTurned(1, 0));
  // b answers 0, so the turn climbs to a, whose 5 ends it. The root's listener hears nothing.
  EXPECT_EQ(log_, (std::vector<std::string>{"wheel b", "wheel a"}));
}

TEST_F(ViewTreeTest, ChildrenPaintInOrderClippedToThemselvesAndContainersPaintApart) {
  FillHook hr("root", 0x000010, &log_), ha("a", 0xFF0000, &log_), hb("b", 0x00FF00, &log_);
  FillHook hc("child", 0x0000FF, &log_);
  root_->SetPaintHook(&hr);
  ViewNode* a = Child(root_.get(), 4, 4, 20, 20);
  ViewNode* b = Child(root_.get(), 14, 14, 20, 20);
  a->SetPaintHook(&ha);
  b->SetPaintHook(&hb);
  Own<ContainerViewNode> inner;
  // A container has a platform view of its own, so neither the preparation nor the paint of the
  // root's view reaches its hook: "child" is missing from the expected log.
  ASSERT_EQ(ContainerViewNode::Create(&inner, nullptr, nullptr, b), STATUS_OK);
  inner->SetSize(5, 5);
  inner->SetVisible(true);
  inner->SetPaintHook(&hc);
  view_->InvalidateRect(PixelRect{0, 0, 64, 64});
  log_.clear();
  root_->UpdateNow();
  // All hooks are prepared before the first one paints, and parents come before their children in
  // both passes. Each node gets its rectangle in its own coordinates and the clip in the
  // container's.
  const std::vector<std::string> expected = {"prepare root",
                                             "prepare a",
                                             "prepare b",
                                             "paint root 0,0,64,64 clip 0,0,64,64",
                                             "paint a 0,0,20,20 clip 4,4,20,20",
                                             "paint b 0,0,20,20 clip 14,14,20,20"};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(view_->At(10, 10), 0xFFFF0000u);
  // 16,16 lies in a, which ends before 24, and in b, which starts at 14.
  EXPECT_EQ(view_->At(16, 16), 0xFF00FF00u);  // the later child over the earlier
  EXPECT_EQ(view_->At(40, 40), 0xFF000010u);
  // The painter has to be given back to the platform view once the paint is over.
  EXPECT_FALSE(view_->acquired);
  inner.reset();
}

TEST_F(ViewTreeTest, AHiddenNodeAndEverythingBelowItIsNotPainted) {
  FillHook hr("root", 0x000010, &log_), ha("a", 0xFF0000, &log_), hb("b", 0x00FF00, &log_);
  root_->SetPaintHook(&hr);
  ViewNode* a = Child(root_.get(), 0, 0, 20, 20);
  ViewNode* b = Child(a, 0, 0, 10, 10);
  a->SetPaintHook(&ha);
  b->SetPaintHook(&hb);
  a->SetVisible(false);
  view_->input_listener->PointerMoved(PainterPoint{}, view_);
  // The paint listener is called directly, without an update, so the log holds no "prepare" lines.
  view_->paint_listener->Paint(PixelRect{0, 0, 64, 64}, view_);
  EXPECT_EQ(log_, (std::vector<std::string>{"paint root 0,0,64,64 clip 0,0,64,64"}));
}

TEST_F(ViewTreeTest, PreparationAnswersWhetherEveryHookIsReadyAndDoesNotNest) {
  FillHook hr("root", 0, &log_), ha("a", 0, &log_);
  root_->SetPaintHook(&hr);
  Child(root_.get(), 0, 0, 10, 10)->SetPaintHook(&ha);
  Child(root_.get(), 0, 0, 0, 10)->SetPaintHook(&ha);  // no area: not asked
  // Each call asks the hooks anew, which is why the log shows two rounds. A hook that was ready
  // before may be unready the next time.
  EXPECT_TRUE(view_->paint_listener->CanPaintNow());
  ha.ready = false;
  EXPECT_FALSE(view_->paint_listener->CanPaintNow());
  EXPECT_EQ(log_,
            (std::vector<std::string>{"prepare root", "prepare a", "prepare root", "prepare a"}));
}

// The hook asks for an update from within both phases. If those calls got through, painting would
// be entered again while it is under way.
TEST_F(ViewTreeTest, UpdateNowDoesNothingWhilePaintingPreparingOrLocked) {
  class UpdatingHook : public ViewPaintHook {
   public:
    bool BeforePaint(intptr_t) override {
      node->UpdateNow();
      return true;
    }
    void Paint(const PixelRect&, PortPainter*, ViewNode*, int32_t, int32_t) override {
      node->UpdateNow();
    }
    ViewNode* node = nullptr;
  } hook;
  hook.node = root_.get();
  root_->SetPaintHook(&hook);
  view_->InvalidateRect(PixelRect{0, 0, 8, 8});
  root_->UpdateNow();
  // One paint from the outer update and none from the two nested calls.
  EXPECT_EQ(view_->painted.size(), 1u);
  // The hook's calls inside the paint and the preparation reached no view.
  EXPECT_EQ(view_->skipped_paints, 0);
  root_->IncreaseUpdateLock();
  // Invalidating is still allowed under the lock. The area stays pending and is painted by the
  // first update after the lock is released, with no second invalidation.
  view_->InvalidateRect(PixelRect{0, 0, 8, 8});
  root_->UpdateNow();
  EXPECT_EQ(view_->painted.size(), 1u);
  root_->DecreaseUpdateLock();
  root_->UpdateNow();
  EXPECT_EQ(view_->painted.size(), 2u);
}

TEST_F(ViewTreeTest, APaintWithoutAPainterPaintsNothing) {
  FillHook hr("root", 0, &log_);
  root_->SetPaintHook(&hr);
  view_->refuse_painter = true;
  view_->paint_listener->Paint(PixelRect{0, 0, 8, 8}, view_);
  EXPECT_TRUE(log_.empty());
  // The early way out must also take the paint depth back, or the node would look as if it were
  // still painting.
  EXPECT_EQ(root_->GetPaintDepth(), 0);
}

TEST_F(ViewTreeTest, MovingANodeMovesThePlatformViewsBelowItEvenUnchanged) {
  ViewNode* a = Child(root_.get(), 10, 10, 30, 30);
  Own<ContainerViewNode> inner;
  ASSERT_EQ(ContainerViewNode::Create(&inner, nullptr, nullptr, a), STATUS_OK);
  MemoryChildView* inner_view = factory_.made.back();
  inner->SetPosition(3, 4, false, false);
  // Without a notification the platform view stays behind: the node has moved to 3,4 but its view
  // is still at 0.
  EXPECT_EQ(inner_view->x, 0);
  // The first flag asks for the notification. It runs down to the containers below, which place
  // their views at 10 + 3 and 10 + 4.
  a->SetPosition(10, 10, true, false);  // unchanged, but notified
  EXPECT_EQ(inner_view->x, 13);
  EXPECT_EQ(inner_view->y, 14);
  a->SetPosition(20, 10, true, true);
  EXPECT_EQ(inner_view->x, 23);
  int32_t x = 0, y = 0;
  inner->GetPosition(&x, &y);
  // A container answers with its place inside the enclosing container, 20 + 3, and not with the 3
  // it was given relative to a.
  EXPECT_EQ(x, 23);
}

TEST_F(ViewTreeTest, AContainerShowsItsViewOnlyWhenItsAncestorsAreVisible) {
  ViewNode* a = Child(root_.get(), 0, 0, 30, 30);
  ViewNode* b = Child(a, 0, 0, 30, 30);
  Own<ContainerViewNode> inner;
  ASSERT_EQ(ContainerViewNode::Create(&inner, nullptr, nullptr, b), STATUS_OK);
  MemoryChildView* inner_view = factory_.made.back();
  inner->SetVisible(true);
  EXPECT_TRUE(inner_view->visible);
  // a is two levels above the container, so the change has to travel down through b, whose own
  // visibility stays as it was.
  a->SetVisible(false);
  EXPECT_FALSE(inner_view->visible);
  a->SetVisible(true);
  EXPECT_TRUE(inner_view->visible);
  // The root container's own visibility is its platform view's business.
  root_->SetVisible(false);
  EXPECT_TRUE(inner_view->visible);
}

TEST_F(ViewTreeTest, ScrollingAContainerMovesItsChildrenWithThePixels) {
  ViewNode* a = Child(root_.get(), 10, 10, 10, 10);
  ViewNode* fixed = Child(root_.get(), 0, 0, 5, 5);
  // A detached child keeps its place when its container scrolls.
  fixed->SetFlag(VIEW_DETACHED, true);
  Own<ContainerViewNode> inner;
  ASSERT_EQ(ContainerViewNode::Create(&inner, nullptr, nullptr, a), STATUS_OK);
  MemoryChildView* inner_view = factory_.made.back();
  // A marked pixel at 20,20 shows whether the pixels really move. Rows are BUFFER_SIZE entries
  // apart, whatever the view's width.
  view_->pixels[size_t(20) * MemoryChildView::BUFFER_SIZE + 20] = 0xFF123456u;
  view_->dirty = PixelRect{};
  root_->Scroll(0, -4);
  EXPECT_EQ(a->GetRect().y, 6);
  EXPECT_EQ(fixed->GetRect().y, 0);
  // The platform view below a has to follow too, or it would stay at 10 while the picture around
  // it moved to 6.
  EXPECT_EQ(inner_view->y, 6);
  ASSERT_EQ(view_->scrolls.size(), 1u);
  EXPECT_FALSE(view_->scrolls[0].move_children_only);
  EXPECT_EQ(view_->At(20, 16), 0xFF123456u);
  // Moving everything up by 4 uncovers the bottom four rows, 60 to 63, and nothing else may become
  // dirty.
  EXPECT_TRUE(Same(view_->dirty, PixelRect{0, 60, 64, 4}));
}

TEST_F(ViewTreeTest, ScrollingAPlainNodeMovesOnlyItsVisiblePart) {
  ViewNode* clip = Child(root_.get(), 10, 10, 20, 20);
  // In the container the node spans x 15 to 45 and y 5 to 35, while its parent ends at 30 and
  // starts at 10. The visible part is therefore 15,10,15,20.
  ViewNode* node = Child(clip, 5, -5, 30, 30);
  view_->scrolls.clear();
  node->Scroll(0, 3);
  ASSERT_EQ(view_->scrolls.size(), 1u);
  EXPECT_TRUE(Same(view_->scrolls[0].rect, PixelRect{15, 10, 15, 20}))
      << FillHook::Text(view_->scrolls[0].rect);
  // With this flag the pixels are not copied. The same visible part is invalidated instead, and
  // the number of scrolls stays at one.
  node->SetFlag(VIEW_NO_SCROLL_COPY, true);
  view_->invalidations.clear();
  node->Scroll(0, 3);
  EXPECT_EQ(view_->scrolls.size(), 1u);
  ASSERT_EQ(view_->invalidations.size(), 1u);
  EXPECT_TRUE(Same(view_->invalidations[0], PixelRect{15, 10, 15, 20}));
}

TEST_F(ViewTreeTest, APlugInHalfOutsideItsAncestorShowsOnlyTheVisibleHalf) {
  ViewNode* frame = Child(root_.get(), 10, 10, 40, 40);
  RecordingNativeWindow window;
  Own<PluginViewEntry> entry;
  // The plug-in would reach from x 20 to 60 in a frame 40 wide, so the node keeps 20 to 40.
  ASSERT_EQ(PluginViewNode::Create(&entry, PixelRect{20, 5, 40, 20}, frame), STATUS_OK);
  PluginViewNode* node = entry->GetNode();
  MemoryChildView* plug_view = factory_.made.back();
  node->SetPluginWindow(&window);
  node->SetPluginRect(PixelRect{20, 5, 40, 20});
  // Setting the window and the rectangle comes first; the node, its platform view and the native
  // window are compared after this call.
  node->UpdatePlacement();
  EXPECT_TRUE(Same(node->GetRect(), PixelRect{20, 5, 20, 20})) << FillHook::Text(node->GetRect());
  EXPECT_EQ(plug_view->width, 20);
  // The platform view is placed in the container's coordinates: the frame's 10 plus the node's 20.
  EXPECT_EQ(plug_view->x, 30);
  EXPECT_EQ(plug_view->y, 15);
  EXPECT_EQ(window.clip.x, 0);
  // The native window keeps its full width of 40. The narrower platform view around it does the
  // cutting.
  EXPECT_EQ(window.size.x, 40);
  // Scrolled half off the left: the window shifts by the hidden part.
  ListHead list;
  entry->AppendTo(&list);
  // The rectangle moves to x -10, so 10 pixels are hidden on the left and the node shows 0 to 30.
  // The clip offset of -10 pulls the window left by that much, keeping the right part of it in
  // sight.
  ShiftPluginRects(&list, -30, 0);
  node->UpdatePlacement();
  EXPECT_TRUE(Same(node->GetRect(), PixelRect{0, 5, 30, 20})) << FillHook::Text(node->GetRect());
  EXPECT_EQ(window.clip.x, -10);
  EXPECT_EQ(plug_view->x, 10);
  EXPECT_EQ(PluginViewEntry::FindByWindow(&list, &window), entry.get());
  // The list is destroyed before the entry, which must not stay linked to a head that is gone.
  entry->Unlink();
}

TEST_F(ViewTreeTest, APlugInDirectlyInAContainerTakesItsWholeRectangle) {
  RecordingNativeWindow window;
  Own<PluginViewEntry> entry;
  ASSERT_EQ(PluginViewNode::Create(&entry, PixelRect{}, root_.get()), STATUS_OK);
  MemoryChildView* plug_view = factory_.made.back();
  entry->GetNode()->SetPluginWindow(&window);
  // With a container as the direct parent the rectangle is not cut to it: -5 and 100 come through,
  // though the root is just 64 wide.
  entry->GetNode()->SetPluginRect(PixelRect{-5, 8, 100, -3});
  entry->GetNode()->UpdatePlacement();
  EXPECT_EQ(plug_view->x, -5);
  EXPECT_EQ(plug_view->width, 100);
  EXPECT_EQ(plug_view->height, 0);  // negative sizes reach the platform as 0
  EXPECT_EQ(window.clip.x, 0);
  // The native window gets the size as it was set, while the platform view's height is held at 0.
  EXPECT_EQ(window.size.y, -3);
}

TEST_F(ViewTreeTest, DeletingANodeClearsItAndWhatLiesBelowItAsHoveredOrCaptured) {
  ViewNode* a = Child(root_.get(), 0, 0, 30, 30);
  ViewNode* b = Child(a, 0, 0, 10, 10);
  Press(5, 5, 0);
  EXPECT_EQ(root_->GetHoveredNode(), b);
  EXPECT_EQ(root_->GetCapturedNode(), b);
  // The hovered and captured node is b, which goes on living. It has to be forgotten all the same,
  // because it no longer belongs to the root's tree.
  nodes_[0].reset();  // a: b is left without a parent
  EXPECT_EQ(root_->GetHoveredNode(), nullptr);
  EXPECT_EQ(root_->GetCapturedNode(), nullptr);
  EXPECT_EQ(b->GetParent(), nullptr);
  // A release that arrives after the capture is gone has to find nothing to deliver to.
  view_->input_listener->ButtonReleased(0, view_);
}

TEST_F(ViewTreeTest, AListenerThatDeletesNodesLeavesNothingDangling) {
  ViewNode* a = Child(root_.get(), 0, 0, 30, 30);
  class Deleting : public Listener {
   public:
    using Listener::Listener;
    void OnPointerLeave() override { victim->reset(); }
    // Deletes the very node whose listener is being called and declines the turn, so the climb to
    // the parents has to go on without reading that node again.
    int32_t OnWheel(int32_t, int32_t, ViewNode*) override {
      victim->reset();
      return 0;
    }
    Own<ViewNode>* victim = nullptr;
  } la("a", &log_);
  // The address of the slot, not of the node. It stays valid when the next child is added because
  // the fixture reserved the vector's storage.
  la.victim = &nodes_[0];
  a->SetInputListener(&la);
  Child(root_.get(), 40, 40, 10, 10);
  view_->input_listener->PointerMoved(PainterPoint{5, 5}, view_);
  EXPECT_FALSE(view_->input_listener->WheelTurned(1, 0));  // deletes a while it is hovered
  EXPECT_EQ(root_->GetHoveredNode(), nullptr);
  view_->input_listener->PointerMoved(PainterPoint{45, 45}, view_);
  // The emptied slot 0 stays in the vector, so the second child is nodes_[1].
  EXPECT_EQ(root_->GetHoveredNode(), nodes_[1].get());
}

TEST_F(ViewTreeTest, TenThousandNestedNodesPaintHitMoveAndFree) {
  FillHook hook("n", 0x00FF00, &log_);
  ViewNode* parent = root_.get();
  for (int i = 0; i < 10000; ++i) {
    Own<ViewNode> node;
    ASSERT_EQ(ViewNode::CreateChild(&node, parent), STATUS_OK);
    // Each node becomes the parent of the next, so after the loop parent is the innermost one. A
    // walk with one call per level would need 10000 stack frames here.
    parent = node.get();
    nodes_.push_back(std::move(node));
  }
  // Sized from the bottom up, each invalidation stops at the unsized
  // parent; shown by the flag, so that no walk is quadratic.
  for (size_t i = nodes_.size(); i-- > 0;) {
    // Just the outermost node is shifted, so the innermost one lies at 1,0 in the container and
    // covers the pixel 1,1 read below.
    nodes_[i]->SetPosition(i == 0 ? 1 : 0, 0, false, false);
    nodes_[i]->SetSize(60, 60);
    nodes_[i]->SetFlag(VIEW_VISIBLE, true);
  }
  parent->SetPaintHook(&hook);
  EXPECT_EQ(root_->HitTest(5, 5), parent);
  root_->SetPaintHook(&hook);
  view_->paint_listener->Paint(PixelRect{0, 0, 64, 64}, view_);
  // Two of the nodes have a hook, the root and the innermost; those between them are walked but
  // log nothing.
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_EQ(view_->At(1, 1), 0xFF00FF00u);
  // Moving with a notification, notifying and hiding each concern the whole chain below the first
  // node, as does freeing it at the end.
  nodes_[0]->SetPosition(2, 0, true, true);
  nodes_[0]->NotifySubtree();
  nodes_[0]->SetVisible(false);
  nodes_.clear();
}

TEST(ViewTreeMemoryTest, CreationFailsCleanlyWhenMemoryRunsOut) {
  TestPixelRoutines routines;
  MemoryViewFactory factory;
  Own<ContainerViewNode> root;
  ASSERT_EQ(ContainerViewNode::Create(&root, nullptr, nullptr, nullptr), STATUS_OK);
  // Builds a node, a container in it and a plug-in in that. Whichever step fails, it has to report
  // an error, hand out no object and leave nothing linked under its parent.
  const uint64_t failures = SweepAllocationFailures([&] {
    Own<ViewNode> child;
    const Status child_status = ViewNode::CreateChild(&child, root.get());
    if (child_status.IsError()) {
      EXPECT_EQ(child_status, STATUS_ERROR);
      EXPECT_EQ(child, nullptr);
      return;
    }
    Own<ContainerViewNode> inner;
    const Status inner_status = ContainerViewNode::Create(&inner, nullptr, nullptr, child.get());
    if (inner_status.IsError()) {
      EXPECT_TRUE(inner_status == STATUS_ERROR || inner_status == STATUS_NO_MEMORY);
      EXPECT_EQ(inner, nullptr);
      // A container that failed halfway must have been taken out of its parent's list again, or
      // the parent would keep a pointer to freed memory.
      EXPECT_EQ(child->FirstChild(), nullptr);
      return;
    }
    Own<PluginViewEntry> entry;
    const Status plug_status = PluginViewNode::Create(&entry, PixelRect{0, 0, 5, 5}, inner.get());
    if (plug_status.IsError()) {
      EXPECT_EQ(plug_status, STATUS_NO_MEMORY);
      EXPECT_EQ(entry, nullptr);
      EXPECT_EQ(inner->FirstChild(), nullptr);
    }
  });
  // Makes sure that the failure branches above were really taken; a sweep in which nothing failed
  // would pass without testing them.
  EXPECT_GT(failures, 3u);
  // The objects of each run are locals of the lambda, so the root must be without children
  // afterwards.
  EXPECT_EQ(root->FirstChild(), nullptr);
}

TEST(ViewTreeMemoryTest, APlatformViewFailureIsAnsweredAndTheContainerGone) {
  MemoryViewFactory factory;
  // The factory's own error has to come back unchanged and not be turned into a general one.
  factory.fail_next = Status(-7);
  Own<ContainerViewNode> node;
  EXPECT_EQ(ContainerViewNode::Create(&node, nullptr, nullptr, nullptr), Status(-7));
  EXPECT_EQ(node, nullptr);
}

}  // namespace

namespace {

class HostPaint : public WidgetViewNodePaintListener {
 public:
  bool Prepare() override {
    ++prepares;
    return true;
  }
  // The painter is kept just to be compared with null after the paint, not to be used again.
  void Paint(const PixelRect& rect, PortPainter* painter, int32_t, int32_t) override {
    rects.push_back(rect);
    painters.push_back(painter);
  }
  int prepares = 0;
  std::vector<PixelRect> rects;
  std::vector<PortPainter*> painters;
};

// Answers true throughout, which the node passes on: this is why WheelTurned reports the turn as
// taken.
class HostInput : public WidgetViewNodeInputListener {
 public:
  bool OnPointerMove(int32_t x, int32_t y) override {
    moves.push_back({x, y});
    return true;
  }
  bool OnPointerDown(int32_t x, int32_t y, int32_t, int32_t) override {
    downs.push_back({x, y});
    return true;
  }
  bool OnPointerUp(int32_t, int32_t, int32_t) override { return true; }
  bool OnWheel(int32_t, int32_t) override { return true; }
  std::vector<std::pair<int32_t, int32_t>> moves, downs;
};

TEST(WidgetTreeNodeTest, AWidgetHostsNodeIsAContainerThatPaintsAndTakesInputThroughItsListeners) {
  TestPixelRoutines routines;
  MemoryViewFactory factory;
  Own<WidgetViewNode> outer, inner;
  ASSERT_EQ(WidgetTreeNode::Create(&outer, nullptr, nullptr), STATUS_OK);
  ASSERT_EQ(WidgetTreeNode::Create(&inner, outer.get(), nullptr), STATUS_OK);
  // The outer node was created first, so its platform view comes first in the factory's list.
  MemoryChildView* outer_view = factory.made[0];
  MemoryChildView* inner_view = factory.made[1];
  EXPECT_EQ(inner_view->GetParent(), outer_view);
  EXPECT_EQ(inner->GetChildView(), inner_view);
  outer->SetSize(40, 40);
  outer->Show(true);
  inner->SetSize(10, 10);
  inner->SetPosition(5, 6);
  inner->Show(true);
  EXPECT_EQ(inner_view->x, 5);
  EXPECT_TRUE(inner_view->visible);
  int32_t x = -1, y = -1;
  inner->GetOrigin(&x, &y);
  // Both values start at -1, so a call that wrote nothing would give -2.
  EXPECT_EQ(x + y, 0);  // a container is its own painter's origin

  HostPaint paint;
  inner->SetPaintListener(&paint);
  inner_view->InvalidateRect(PixelRect{0, 0, 10, 10});
  // Runs the whole path at once: the listener is asked to prepare and is then given the
  // invalidated rectangle with a painter.
  inner->UpdateScreenNow();
  EXPECT_EQ(paint.prepares, 1);
  ASSERT_EQ(paint.rects.size(), 1u);
  EXPECT_NE(paint.painters[0], nullptr);

  HostInput input;
  inner->SetInputListener(&input);
  inner_view->input_listener->PointerMoved(PainterPoint{3, 4}, inner_view);
  inner_view->input_listener->ButtonPressed(0, 1, inner_view);
  // Sets the platform view's button state by hand, so that the node's question about it has
  // something to find.
  inner_view->buttons[0] = true;
  EXPECT_TRUE(inner->IsPointerButtonDown(0));
  EXPECT_EQ(input.moves, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}}));
  // The press reports the place of the last move, since it brings no point itself.
  EXPECT_EQ(input.downs, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}}));
  EXPECT_TRUE(inner_view->input_listener->WheelTurned(1, 0));
  // The child goes before its parent. Each takes its platform view with it, so both view pointers
  // are dead after these two lines.
  inner.reset();
  outer.reset();
  EXPECT_TRUE(factory.made.empty());
}

}  // namespace
