/*
 * Checks in which order, at which coordinates and in which state a box walk visits its boxes, on
 * small trees put together by hand instead of laid out from a page. One group of tests compares
 * the walk's log as a single string, so a change in order, place or pass shows up at once. Another
 * installs a double for the page document and checks what happens before the walk: suspension,
 * reflow and the choice of viewport origin. The last test sends the concrete visitors down a very
 * deep chain to check that the depth limit stops them cleanly.
 */
#include "core/layout/traversal/box_traversal.h"

#include <gtest/gtest.h>

#include "core/layout/tests/traversal/traversal_fixture.h"

namespace layout_test {
namespace {

class BoxTraversalTest : public TraversalFixture {
 protected:
  // root
  //   a (0, 10)          p: positioned, no layer (5, 7) inside a
  //   neg: layer z -1 (1, 100)
  //   pos: layer z 1 (2, 200)
  //   b (0, 300)
  void BuildStackingTree() {
    root = Child<RelativeStackingBlockBox>(nullptr, "root", 0, 0, 300, 400);
    a = Child<BlockBox>(root, "a", 0, 10, 300, 50);
    // Coordinates are relative to the parent box: p at (5, 7) inside a at (0, 10) is logged as
    // 5,17.
    p = Child<RelativeBlockBox>(a, "p", 5, 7, 20, 20);
    neg = Child<RelativeStackingBlockBox>(root, "neg", 1, 100, 50, 50);
    pos = Child<RelativeStackingBlockBox>(root, "pos", 2, 200, 50, 50);
    b = Child<BlockBox>(root, "b", 0, 300, 300, 50);
    // The higher layer is registered first, yet the walks expect neg before pos, so the order must
    // come from the z values and not from the order of these calls.
    Stack(root, pos, 1);
    Stack(root, neg, -1);
  }

  // These stay null until BuildStackingTree has run, so a test must call it before using them.
  LayoutBox* root = nullptr;
  LayoutBox* a = nullptr;
  LayoutBox* p = nullptr;
  LayoutBox* neg = nullptr;
  LayoutBox* pos = nullptr;
  LayoutBox* b = nullptr;
};

// A log entry is the box's name, the walk's state as a digit, then the box's position. In this log
// a2 appears twice: first as a step on the way down to p, then for the second pass over a itself.
TEST_F(BoxTraversalTest, APaintingWalkOrdersLayersPositionedBoxesAndBothPasses) {
  BuildStackingTree();
  OrderTraversal walk(&names);
  ASSERT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
  // The root's background, the negative layer, the first pass (a, b; p
  // deferred), p by a walk down through a, the second pass, then the layer
  // above 0. Each box is reached at its place in tree order.
  EXPECT_EQ(walk.log,
            "root1@0,0 neg1@1,100 a1@0,10 b1@0,300 a2@0,10 p1@5,17 a2@0,10 b2@0,300 pos1@2,200");
  // The walk must put back what it changed on the way: position, state and target end as they
  // were, although the log shows that all of them moved.
  EXPECT_EQ(walk.x, 0);
  EXPECT_EQ(walk.y, 0);
  EXPECT_EQ(walk.state, TRAVERSAL_FIRST_PASS);
  EXPECT_EQ(walk.target, nullptr);
  EXPECT_EQ(walk.failed, 0);
}

TEST_F(BoxTraversalTest, APlainWalkReachesLayersThroughTheirListsAndPositionedBoxesInPlace) {
  BuildStackingTree();
  OrderTraversal walk(&names);
  walk.state = TRAVERSAL_PLAIN;
  ASSERT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
  // With a single pass each box appears once, and p follows a directly instead of being deferred.
  EXPECT_EQ(walk.log, "root0@0,0 neg0@1,100 a0@0,10 p0@5,17 b0@0,300 pos0@2,200");
}

TEST_F(BoxTraversalTest, AWalkThatIgnoresPaintOrderTakesTreeOrder) {
  BuildStackingTree();
  OrderTraversal walk(&names);
  walk.state = TRAVERSAL_PLAIN;
  walk.ignore_order = true;
  ASSERT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
  // The z values have no effect here: neg and pos both come between p and b, where they were added
  // to the root.
  EXPECT_EQ(walk.log, "root0@0,0 a0@0,10 p0@5,17 neg0@1,100 pos0@2,200 b0@0,300");
}

TEST_F(BoxTraversalTest, AStateOutsideTheThreeWalksNothing) {
  BuildStackingTree();
  OrderTraversal walk(&names);
  // An unknown state is no error: the call still answers 0 and only the log stays empty.
  walk.state = 3;
  ASSERT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, false), 0);
  EXPECT_EQ(walk.log, "");
}

TEST_F(BoxTraversalTest, FindPathElementGivesTheNextContainerBelowTheAncestor) {
  BuildStackingTree();
  MarkupNode* inner = Element(HTML_ELEMENT_SPAN, p->GetElement());
  EXPECT_EQ(BoxTraversal::FindPathElement(root->GetElement(), inner), a->GetElement());
  EXPECT_EQ(BoxTraversal::FindPathElement(a->GetElement(), inner), p->GetElement());
  // Below p there is no further container on the way to inner, and inner itself is not given. The
  // next two lines get null as well, for a start that is not an ancestor and for a null
  // descendant.
  EXPECT_EQ(BoxTraversal::FindPathElement(p->GetElement(), inner), nullptr);
  EXPECT_EQ(BoxTraversal::FindPathElement(b->GetElement(), inner), nullptr);
  EXPECT_EQ(BoxTraversal::FindPathElement(root->GetElement(), nullptr), nullptr);
}

// A page document whose answers the test sets.
class HostDouble : public TraversalDocumentHost {
 public:
  // The host is installed globally for the lifetime of this object. The destructor installs null
  // and does not restore an earlier host, so instances must not overlap.
  HostDouble() { TraversalDocumentHost::Install(this); }
  ~HostDouble() override { TraversalDocumentHost::Install(nullptr); }
  bool IsLayoutSuspended(LayoutPageDocument*) override { return suspended; }
  bool NeedsReflow(LayoutPageDocument*, MarkupNode*) override { return dirty; }
  int32_t Reflow(LayoutPageDocument*) override {
    ++reflows;
    return reflow_answer;
  }
  bool GetWindowOrigin(LayoutPageDocument*, int32_t* x, int32_t* y) override {
    // The outputs stay untouched when there is no window. The values here differ from the scroll
    // position's, so a test can tell which source an origin came from.
    if (!has_window) return false;
    *x = 11;
    *y = 22;
    return true;
  }
  void GetScrollPosition(LayoutPageDocument*, int32_t* x, int32_t* y) override {
    *x = 30;
    *y = 40;
  }
  bool KeepsOriginXZero(LayoutPageDocument*) override { return keep_x_zero; }
  void ResetViewPaintState(LayoutPageDocument*) override { ++resets; }
  void ResetRootStyle(LayoutPageDocument*, ComputedStyle*) override { ++root_styles; }

  bool suspended = false;
  bool dirty = false;
  int32_t reflow_answer = 0;
  bool has_window = false;
  bool keep_x_zero = false;
  int reflows = 0;
  int resets = 0;
  int root_styles = 0;
};

// The host is asked in steps: suspension ends the call first, then a dirty page is reflowed if the
// caller asked for it, and a negative reflow answer is returned unchanged without a walk.
TEST_F(BoxTraversalTest, TraverseDocumentReflowsSuspendsAndTakesTheViewportOrigin) {
  BuildStackingTree();
  HostDouble host;
  PageDocumentDouble page;
  struct Case {
    bool suspended, dirty, reflow_first;
    int32_t reflow_answer;
    int32_t answer;
    int reflows;
    bool walked;
  } cases[] = {
      {true, true, true, 0, 0, 0, false},   // suspended: neither reflowed nor walked
      {false, true, true, 0, 0, 1, true},   // dirty: reflowed, then walked
      {false, true, false, 0, 0, 0, true},  // no reflow asked for
      {false, false, true, 0, 0, 0, true},  // clean: no reflow
      {false, true, true, -13, -13, 1, false}, {false, true, true, -2, -2, 1, false},
  };
  for (const Case& c : cases) {
    host.suspended = c.suspended;
    host.dirty = c.dirty;
    host.reflow_answer = c.reflow_answer;
    // One host serves all the cases, so its count has to start again for each.
    host.reflows = 0;
    OrderTraversal walk(&names);
    walk.document = &page;
    EXPECT_EQ(walk.TraverseDocument(root->GetElement(), nullptr, c.reflow_first), c.answer);
    EXPECT_EQ(host.reflows, c.reflows);
    EXPECT_EQ(!walk.log.empty(), c.walked);
  }

  // The last case left dirty set and the reflow answer at -2; without this reset the walks below
  // would return -2 before taking any origin.
  host.dirty = false;
  OrderTraversal scrolled(&names);
  scrolled.document = &page;
  ASSERT_EQ(scrolled.TraverseDocument(root->GetElement(), nullptr, true), 0);
  EXPECT_EQ(scrolled.viewportOriginX, 30);
  EXPECT_EQ(scrolled.viewportOriginY, 40);
  EXPECT_EQ(scrolled.fixedOriginY, 40);
  // Only x is forced to 0; the same scroll position gave 30 above.
  host.keep_x_zero = true;
  OrderTraversal kept(&names);
  kept.document = &page;
  ASSERT_EQ(kept.TraverseDocument(root->GetElement(), nullptr, true), 0);
  EXPECT_EQ(kept.viewportOriginX, 0);
  // keep_x_zero is still set here, so the 11 expected below also shows that a window's origin
  // takes precedence over it.
  host.has_window = true;
  OrderTraversal windowed(&names);
  windowed.document = &page;
  ASSERT_EQ(windowed.TraverseDocument(root->GetElement(), nullptr, true), 0);
  EXPECT_EQ(windowed.viewportOriginX, 11);
  EXPECT_EQ(windowed.viewportOriginY, 22);
}

TEST_F(BoxTraversalTest, AnElementWithoutABoxIsNotWalked) {
  MarkupNode* bare = Element(HTML_ELEMENT_DIV);
  OrderTraversal walk(&names);
  EXPECT_EQ(walk.TraverseDocument(bare, nullptr, true), 0);
  EXPECT_EQ(walk.log, "");
}

}  // namespace
}  // namespace layout_test

#include "core/layout/paint/paint_traversal.h"
#include "core/layout/traversal/box_offset_traversal.h"
#include "core/layout/traversal/find_traversal.h"
#include "core/layout/traversal/link_collector.h"
#include "core/layout/traversal/point_hit_traversal.h"
#include "core/layout/traversal/select_points_traversal.h"
#include "core/layout/traversal/selection_flag_traversal.h"
#include "core/layout/traversal/text_collector.h"

namespace layout_test {
namespace {

TEST_F(BoxTraversalTest, AChainFarDeeperThanAnyTreeIsWalkedWithoutExhaustingTheStack) {
  constexpr int32_t DEPTH = 100000;
  ComputedStyle& shared = styles_.emplace_back();
  shared.Reset(nullptr, nullptr, false);
  // The background makes every painted box issue a fill, which lets the test count the boxes
  // reached.
  shared.backgroundColor = 0x000001;
  LayoutBox* top = nullptr;
  LayoutBox* parent = nullptr;
  MarkupNode* parent_element = nullptr;
  for (int32_t i = 0; i < DEPTH; ++i) {
    MarkupNode* element = Element(HTML_ELEMENT_DIV, parent_element);
    auto* box = MakeBox<BlockBox>(element, 100, 100, 0);
    cascade.styles[element] = &shared;
    if (parent) {
      static_cast<BlockItem*>(box)->AppendTo(
          &static_cast<ContainerContent*>(parent->GetContent())->Items());
    } else {
      top = box;
    }
    parent = box;
    // After the loop, parent is the deepest box; the offset walk at the end searches for it.
    parent_element = element;
  }
  PaintTraversal paint(nullptr, &view_, &document_, TraversalRect{0, 0, 99, 99}, nullptr, 0,
                       0xFFFFFF, 0);
  EXPECT_EQ(paint.TraverseDocument(top->GetElement(), nullptr, false), 0);
  // One fill for each level down to the limit. The levels below are left out silently, as the walk
  // still answers 0.
  EXPECT_EQ(static_cast<int32_t>(view_.Only("fill").size()), TRAVERSAL_DEPTH_LIMIT);
  // Stopping at the limit must still undo every translation made on the way down, or later drawing
  // would be shifted.
  EXPECT_EQ(view_.tx, 0);
  EXPECT_EQ(view_.ty, 0);
  EXPECT_NE(HitTestAtPoint(top->GetElement(), 50, 50, nullptr), nullptr);
  // The selection, find and link visitors go no deeper.
  MarkupNode* root = top->GetElement();
  TextCollector text(nullptr, SelectionPoint{}, SelectionPoint{}, false, nullptr, 0);
  EXPECT_EQ(text.TraverseDocument(root, nullptr, false), 0);
  FindAllTraversal find(nullptr, u"x", FindOptions{}, nullptr);
  ASSERT_TRUE(find.Init());
  EXPECT_EQ(find.TraverseDocument(root, nullptr, false), 0);
  SelectionFlagTraversal flags(nullptr, &view_, SelectionPoint{}, SelectionPoint{}, true, true);
  EXPECT_EQ(flags.TraverseDocument(root, nullptr, false), 0);
  SelectPointsTraversal points(nullptr, 50, 50, 50, 50);
  EXPECT_EQ(points.TraverseDocument(root, nullptr, false), 0);
  LinkCollector links(nullptr, nullptr);
  EXPECT_EQ(links.TraverseDocument(root, nullptr, false), 0);
  // The deepest box is past the limit: not found.
  BoxOffsetTraversal offset(nullptr, parent);
  // Not finding the box is no failure of the walk: it answers 0, and only IsFound tells the
  // difference.
  EXPECT_EQ(offset.TraverseDocument(root, nullptr, false), 0);
  EXPECT_FALSE(offset.IsFound());
  EXPECT_EQ(view_.tx, 0);
  EXPECT_EQ(view_.ty, 0);
}

}  // namespace
}  // namespace layout_test
