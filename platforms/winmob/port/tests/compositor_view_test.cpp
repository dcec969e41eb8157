// The compositor's tree: how invalid areas merge, redirection out of
// layered subtrees, hiding and showing, the scroll paths, host paint
// requests and callbacks, and, over random sequences of tree changes,
// invalidations and scrolls, a back buffer that always equals a full
// repaint and reports that cover every pixel that changed. Memory failures
// leave the dirty area covering all that was dirty.
#include "core/port/compositor_view.h"

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"

// Found by argument lookup, so at the rectangle's own (global) scope.
static bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

static void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

using compositor_test::Expected;
using compositor_test::PaintRequests;
using compositor_test::PatternView;
using compositor_test::Screen;

std::vector<PixelRect> Rects(const RectList& list) {
  return std::vector<PixelRect>(list.Items(), list.Items() + list.Count());
}

struct MergeCase {
  const char* name;
  std::vector<PixelRect> invalidated;
  std::vector<PixelRect> list;  // expected dirty list
  PixelRect bounds;
};

TEST(CompositorInvalidateTest, MergesNearbyRectanglesAndKeepsFarOnesApart) {
  const std::vector<MergeCase> cases = {
      {"near ones join", {{10, 10, 5, 5}, {30, 10, 5, 5}}, {{10, 10, 25, 5}}, {10, 10, 25, 5}},
      {"far ones stay apart",
       {{0, 0, 10, 10}, {200, 300, 10, 10}},
       {{0, 0, 10, 10}, {200, 300, 10, 10}},
       {0, 0, 210, 310}},
      {"a seventh after the collapse lists the bounds",
       {{0, 0, 4, 4},
        {100, 0, 4, 4},
        {200, 0, 4, 4},
        {0, 150, 4, 4},
        {100, 150, 4, 4},
        {200, 150, 4, 4},
        {0, 300, 4, 4}},
       {{0, 0, 204, 304}},
       {0, 0, 204, 304}},
      {"six apart leave the bounds alone",
       {{0, 0, 4, 4},
        {100, 0, 4, 4},
        {200, 0, 4, 4},
        {0, 150, 4, 4},
        {100, 150, 4, 4},
        {200, 150, 4, 4}},
       {},
       {0, 0, 204, 154}},
      // The union of two long thin strips wastes most of its area: the second
      // is cut to what the first does not cover.
      {"a wasteful union is cut instead",
       {{0, 0, 200, 2}, {0, 0, 2, 200}},
       {{0, 0, 200, 2}, {0, 2, 2, 198}},
       {0, 0, 200, 200}},
      {"outside the view nothing", {{300, 10, 5, 5}}, {}, {}},
      {"cut to the view", {{230, 310, 50, 50}}, {{230, 310, 10, 10}}, {230, 310, 10, 10}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompositorView view;
    view.rect = PixelRect{0, 0, 240, 320};
    for (const PixelRect& r : c.invalidated) CompositorView::Invalidate(&view, r, false);
    EXPECT_EQ(Rects(view.dirtyList), c.list);
    EXPECT_EQ(view.dirtyBounds, c.bounds);
    EXPECT_EQ(view.paintPending, !c.bounds.IsEmpty());
  }
}

TEST(CompositorInvalidateTest, KeepsAtMostFiveRectanglesInsideTheBounds) {
  std::mt19937 random(7);
  CompositorView view;
  view.rect = PixelRect{0, 0, 480, 640};
  for (int i = 0; i < 2000; ++i) {
    PixelRect r{int32_t(random() % 520) - 20, int32_t(random() % 680) - 20, int32_t(random() % 60),
                int32_t(random() % 60)};
    CompositorView::Invalidate(&view, r, false);
    ASSERT_LE(view.dirtyList.Count(), 5);
    for (const PixelRect& d : Rects(view.dirtyList)) ASSERT_TRUE(view.dirtyBounds.ContainsRect(d));
    if (i % 37 == 0) {
      view.dirtyList.Free();
      PixelRect::Clear(&view.dirtyBounds);
    }
  }
}

TEST(CompositorInvalidateTest, InsideALayeredSubtreeRepaintsWhatLiesBelow) {
  CompositorView parent;
  parent.rect = PixelRect{0, 0, 200, 200};
  auto* layered = new CompositorView;
  layered->rect = PixelRect{20, 30, 100, 100};
  CompositorView::SetLayered(layered, true);
  auto* inner = new CompositorView;
  inner->rect = PixelRect{5, 5, 50, 50};
  auto* sibling = new CompositorView;  // below the layered view, overlapping it
  sibling->rect = PixelRect{0, 0, 60, 60};
  CompositorView::AddChild(&parent, sibling, nullptr);
  CompositorView::AddChild(&parent, layered, sibling);
  CompositorView::AddChild(layered, inner, nullptr);
  for (CompositorView* v : {&parent, sibling, layered, inner}) {
    v->dirtyList.Free();
    PixelRect::Clear(&v->dirtyBounds);
  }

  CompositorView::Invalidate(inner, PixelRect{1, 2, 10, 10}, false);

  EXPECT_EQ(Rects(parent.dirtyList), std::vector<PixelRect>({{26, 37, 10, 10}}));
  EXPECT_EQ(Rects(sibling->dirtyList), std::vector<PixelRect>({{26, 37, 10, 10}}));
  EXPECT_TRUE(layered->dirtyBounds.IsEmpty());
  EXPECT_TRUE(inner->dirtyBounds.IsEmpty());
  EXPECT_FALSE(inner->redirectGuard || layered->redirectGuard);
}

TEST(CompositorInvalidateTest, HidingAndShowingDiscardsTheDirtyAreaAndRepaintsAll) {
  CompositorView parent;
  parent.rect = PixelRect{0, 0, 200, 200};
  auto* view = new CompositorView;
  view->rect = PixelRect{10, 10, 100, 80};
  CompositorView::AddChild(&parent, view, nullptr);
  CompositorView::Invalidate(view, PixelRect{5, 5, 5, 5}, false);
  CompositorView::SetVisible(view, false);
  CompositorView::Invalidate(view, PixelRect{50, 50, 5, 5}, false);
  EXPECT_EQ(view->dirtyBounds, PixelRect({0, 0, 100, 80})) << "invisible views collect nothing";
  CompositorView::SetVisible(view, true);
  EXPECT_EQ(Rects(view->dirtyList), std::vector<PixelRect>({{0, 0, 100, 80}}));
  EXPECT_TRUE(view->paintPending);
}

// Where the screen differs from a full repaint, or "".
std::string FirstDifference(const Screen& screen) {
  const std::vector<uint32_t> expected = Expected(screen);
  for (int32_t y = 0; y < screen.height; ++y) {
    for (int32_t x = 0; x < screen.width; ++x) {
      if (screen.At(x, y) != expected[size_t(y) * screen.width + x])
        return std::to_string(x) + ", " + std::to_string(y);
    }
  }
  return "";
}

class CompositorScreenTest : public ::testing::Test {
 protected:
  PaintRequests host;
};

TEST_F(CompositorScreenTest, PaintsTheDesktopWhiteAndAsksTheHostOnce) {
  Screen screen(240, 320);
  EXPECT_EQ(host.count, 1);
  EXPECT_EQ(host.last, screen.view);
  std::vector<PixelRect> reported;
  static std::vector<PixelRect>* sink;
  sink = &reported;
  screen.view->SetPaintCallback([](const PixelRect* rects, int32_t count, ScreenView*) {
    sink->insert(sink->end(), rects, rects + count);
  });
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(screen.pixels, Expected(screen));
  EXPECT_EQ(screen.At(100, 100), 0x00FFFFFFu);
  EXPECT_EQ(reported, std::vector<PixelRect>({{0, 0, 240, 320}}));

  reported.clear();
  CompositorView::PaintNow(screen.view, true);
  EXPECT_TRUE(reported.empty()) << "nothing pending, no callback";
  CompositorView::Invalidate(screen.Desktop(), PixelRect{10, 10, 5, 5}, false);
  CompositorView::Invalidate(screen.Desktop(), PixelRect{12, 12, 5, 5}, false);
  EXPECT_EQ(host.count, 2);
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(reported, std::vector<PixelRect>({{10, 10, 7, 7}}));
}

TEST_F(CompositorScreenTest, ScrollMovesPixelsAndRepaintsOnlyTheStrip) {
  Screen screen(240, 320);
  auto* view = new PatternView(3, PixelRect{20, 30, 200, 100});
  CompositorView::AddChild(screen.Desktop(), view, nullptr);
  CompositorView::PaintNow(screen.view, true);
  view->paints = 0;

  CompositorView::Scroll(view, PixelRect{0, 0, 200, 100}, 0, -10, false);
  view->scrollY -= 10;
  EXPECT_EQ(view->dirtyBounds, PixelRect({0, 90, 200, 10}));
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(screen.pixels, Expected(screen));
  EXPECT_EQ(view->paints, 1);
}

TEST_F(CompositorScreenTest, ScrollByTheWholeWidthRepaintsTheRectangle) {
  Screen screen(240, 320);
  auto* view = new PatternView(4, PixelRect{0, 0, 100, 100});
  CompositorView::AddChild(screen.Desktop(), view, nullptr);
  CompositorView::PaintNow(screen.view, true);
  const struct {
    int32_t dx, dy;
  } slow[] = {{100, 0},       {-100, 0},      {0, 100},
              {INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MAX, INT32_MAX}};
  for (const auto& s : slow) {
    CompositorView::Scroll(view, PixelRect{0, 0, 100, 100}, s.dx, s.dy, false);
    EXPECT_EQ(view->dirtyBounds, PixelRect({0, 0, 100, 100}));
    CompositorView::PaintNow(screen.view, true);
    EXPECT_EQ(screen.pixels, Expected(screen));
  }
}

TEST_F(CompositorScreenTest, AViewCoveredByASiblingScrollsOnlyWhatShows) {
  Screen screen(240, 320);
  auto* below = new PatternView(5, PixelRect{0, 0, 200, 200});
  auto* above = new PatternView(6, PixelRect{50, 50, 40, 40});
  auto* child = new PatternView(7, PixelRect{120, 10, 30, 30});
  CompositorView::AddChild(screen.Desktop(), below, nullptr);
  CompositorView::AddChild(screen.Desktop(), above, below);
  CompositorView::AddChild(below, child, nullptr);
  CompositorView::PaintNow(screen.view, true);
  CompositorView::Scroll(below, PixelRect{0, 0, 200, 200}, 7, 13, false);
  below->scrollX += 7;
  below->scrollY += 13;
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(screen.pixels, Expected(screen));
  CompositorView::Scroll(below, PixelRect{0, 0, 200, 200}, -9, 4, true);
  below->scrollX -= 9;
  below->scrollY += 4;
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(screen.pixels, Expected(screen));
  EXPECT_EQ(child->rect, PixelRect({111, 14, 30, 30}));
}

TEST_F(CompositorScreenTest, AViewLayeredThroughAPaintIsPaintedOnceItComesBack) {
  Screen screen(48, 40);
  auto* view = new PatternView(8, PixelRect{1, -32, 40, 27});  // above the screen
  CompositorView::AddChild(screen.Desktop(), view, nullptr);
  CompositorView::SetLayered(view, true);
  CompositorView::PaintNow(screen.view, true);
  CompositorView::SetLayered(view, false);
  CompositorView::SetRect(view, PixelRect{1, 5, 40, 27}, true);
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(FirstDifference(screen), "");
}

TEST_F(CompositorScreenTest, AViewMovedInsideALayeredOneIsPaintedAtItsNewPlace) {
  Screen screen(48, 40);
  auto* layered = new PatternView(1, PixelRect{0, 0, 40, 40});
  auto* inner = new PatternView(2, PixelRect{0, 0, 10, 10});
  CompositorView::AddChild(screen.Desktop(), layered, nullptr);
  CompositorView::AddChild(layered, inner, nullptr);
  CompositorView::SetLayered(layered, true);
  CompositorView::PaintNow(screen.view, true);
  CompositorView::SetRect(inner, PixelRect{20, 20, 10, 10}, true);
  CompositorView::PaintNow(screen.view, true);
  EXPECT_EQ(FirstDifference(screen), "");
}

TEST_F(CompositorScreenTest, DeepTreesNeedNoDeepStack) {
  Screen screen(64, 64);
  CompositorView* top = new CompositorView;
  top->rect = PixelRect{0, 0, 64, 64};
  CompositorView* deepest = top;
  for (int i = 0; i < 200000; ++i) {
    auto* v = new CompositorView;
    v->rect = PixelRect{0, 0, 64, 64};
    // Linked by hand: adding one by one would walk the ancestors each time.
    v->parent = deepest;
    deepest->firstChild = v;
    deepest = v;
  }
  CompositorView::AddChild(screen.Desktop(), top, nullptr);
  CompositorView::Invalidate(top, PixelRect{0, 0, 64, 64}, true);
  EXPECT_FALSE(deepest->dirtyBounds.IsEmpty());
  EXPECT_EQ(deepest->root, screen.view);
  delete top;
  EXPECT_EQ(screen.Desktop()->firstChild, nullptr);
}

// Random trees changed in random ways: after every paint the buffer equals a
// full repaint, and the reported rectangles cover every pixel that changed.
class RandomTree {
 public:
  RandomTree(uint32_t seed, Screen* screen, bool with_layers)
      : random_(seed), screen_(screen), with_layers_(with_layers) {
    views_.push_back(screen->Desktop());
  }

  void Step() {
    const int op = random_() % (with_layers_ ? 11 : 10);
    if (op == 0 && views_.size() < 14) Add();
    if (op == 1 && views_.size() > 1) Remove();
    if (op == 2) Move();
    if (op == 3) Toggle();
    if (op == 4) Restack();
    if (op == 5) Recolour();
    if (op >= 6 && op <= 8) ScrollOne();
    if (op == 9) Paint();
    if (op == 10) Layer();
  }

  void Paint() {
    const std::vector<uint32_t> before = screen_->pixels;
    reported_.clear();
    sink_ = &reported_;
    screen_->view->SetPaintCallback([](const PixelRect* rects, int32_t count, ScreenView*) {
      sink_->insert(sink_->end(), rects, rects + count);
    });
    CompositorView::PaintNow(screen_->view, true);
    for (int32_t y = 0; y < screen_->height; ++y) {
      for (int32_t x = 0; x < screen_->width; ++x) {
        if (before[size_t(y) * screen_->width + x] == screen_->At(x, y)) continue;
        bool covered = false;
        for (const PixelRect& r : reported_) covered = covered || PixelRect::ContainsPoint(r, x, y);
        ASSERT_TRUE(covered) << "changed, not reported: " << x << ", " << y;
      }
    }
    ASSERT_EQ(FirstDifference(*screen_), "");
    for (CompositorView* v : views_) {
      ASSERT_LE(v->dirtyList.Count(), 5);
      for (const PixelRect& d : Rects(v->dirtyList)) ASSERT_TRUE(v->dirtyBounds.ContainsRect(d));
    }
  }

 private:
  PatternView* Pick() {
    if (views_.size() < 2) return nullptr;
    return static_cast<PatternView*>(views_[1 + random_() % (views_.size() - 1)]);
  }
  PixelRect RandomRect() {
    return PixelRect{int32_t(random_() % 90) - 15, int32_t(random_() % 90) - 15,
                     int32_t(random_() % 70), int32_t(random_() % 70)};
  }
  void Add() {
    auto* v = new PatternView(random_(), RandomRect());
    CompositorView* parent = views_[random_() % views_.size()];
    CompositorView* after = nullptr;
    for (CompositorView* c = parent->firstChild; c != nullptr; c = c->nextSibling) {
      if (random_() % 2) after = c;
    }
    CompositorView::AddChild(parent, v, after);
    views_.push_back(v);
  }
  void Remove() {
    PatternView* v = Pick();
    // The view goes with its subtree.
    std::vector<CompositorView*> kept;
    for (CompositorView* w : views_) {
      bool inside = false;
      for (CompositorView* a = w; a != nullptr; a = a->parent) inside = inside || a == v;
      if (!inside) kept.push_back(w);
    }
    views_ = kept;
    delete v;
  }
  void Move() {
    if (PatternView* v = Pick()) CompositorView::SetRect(v, RandomRect(), true);
  }
  void Toggle() {
    if (PatternView* v = Pick()) CompositorView::SetVisible(v, !v->visible);
  }
  void Layer() {
    if (PatternView* v = Pick()) CompositorView::SetLayered(v, !v->layered);
  }
  void Restack() {
    if (PatternView* v = Pick()) CompositorView::Restack(v, random_() % 2 ? 2 : 3);
  }
  void Recolour() {
    if (PatternView* v = Pick()) {
      v->seed = random_();
      CompositorView::Invalidate(v, PixelRect{0, 0, v->rect.width, v->rect.height}, false);
    }
  }
  void ScrollOne() {
    PatternView* v = Pick();
    if (v == nullptr) return;
    const int32_t dx = int32_t(random_() % 21) - 10;
    const int32_t dy = int32_t(random_() % 21) - 10;
    const bool with_children = random_() % 2;
    CompositorView::Scroll(v, PixelRect{0, 0, v->rect.width, v->rect.height}, dx, dy,
                           with_children);
    v->scrollX += dx;
    v->scrollY += dy;
  }

  std::mt19937 random_;
  Screen* screen_;
  bool with_layers_;
  std::vector<CompositorView*> views_;
  std::vector<PixelRect> reported_;
  inline static std::vector<PixelRect>* sink_ = nullptr;
};

TEST_F(CompositorScreenTest, RandomSequencesPaintWhatAFullRepaintPaints) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Screen screen(80, 72);
    RandomTree tree(seed, &screen, false);
    tree.Paint();
    for (int step = 0; step < 120; ++step) {
      tree.Step();
      if (HasFatalFailure()) return;
    }
    tree.Paint();
    ASSERT_EQ(FirstDifference(screen), "");
  }
}

TEST_F(CompositorScreenTest, LayeredViewsShowWhatLiesBelowThem) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Screen screen(80, 72);
    RandomTree tree(seed, &screen, true);
    tree.Paint();
    for (int step = 0; step < 120; ++step) {
      tree.Step();
      if (HasFatalFailure()) return;
    }
    tree.Paint();
    ASSERT_EQ(FirstDifference(screen), "");
  }
}

TEST_F(CompositorScreenTest, OutOfMemoryLeavesTheDirtyAreaCoveringAllThatWasDirty) {
  { Screen first_use(8, 8); }  // what the first screen sets up once stays
  const size_t in_use = CoreAllocator::BytesInUse();
  uint64_t failures = 0;
  // The nth allocation of the work under test fails, for every n it reaches.
  for (uint64_t nth = 1;; ++nth) {
    Screen screen(120, 100);
    auto* a = new PatternView(1, PixelRect{10, 10, 80, 60});
    auto* b = new PatternView(2, PixelRect{30, 5, 40, 40});
    auto* c = new PatternView(3, PixelRect{5, 5, 20, 20});
    CompositorView::AddChild(screen.Desktop(), a, nullptr);
    CompositorView::AddChild(screen.Desktop(), b, a);
    CompositorView::AddChild(a, c, nullptr);
    CompositorView::PaintNow(screen.view, true);

    CoreAllocator::FailNthAllocation(nth);
    for (int i = 0; i < 8; ++i) CompositorView::Invalidate(a, PixelRect{i * 9, i * 7, 6, 6}, true);
    CompositorView::Scroll(a, PixelRect{0, 0, 80, 60}, 3, -4, true);
    a->scrollX += 3;
    a->scrollY -= 4;
    CompositorView::PaintNow(screen.view, true);
    CompositorView::Scroll(b, PixelRect{0, 0, 40, 40}, -6, 2, false);
    b->scrollX -= 6;
    b->scrollY += 2;
    CompositorView::Invalidate(c, PixelRect{0, 0, 20, 20}, false);
    c->seed = 9;
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);

    CompositorView::PaintNow(screen.view, true);
    ASSERT_EQ(screen.pixels, Expected(screen)) << "with allocation " << nth << " failing";
    if (!hit) break;
    ++failures;
  }
  EXPECT_GT(failures, 5u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
}

}  // namespace
