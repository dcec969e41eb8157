// The region arithmetic of deferred backgrounds and the queue itself, over a
// small canvas that counts every pixel a piece fills: covered pixels are
// never filled, and the picture equals painting every background in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/display/deferred/background_piece_painter.h"
#include "core/display/deferred/deferred_paint_state.h"
#include "core/display/deferred/rect_region.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The sum is taken in 64 bits and equals the number of covered pixels only while the rectangles
// are disjoint. An overlap would be counted once for each rectangle in it, so the random test
// checks disjointness as well as area.
int64_t Area(const RectRegion& region) {
  int64_t area = 0;
  for (int32_t i = 0; i < region.Count(); ++i) {
    area += int64_t{region.At(i).width} * region.At(i).height;
  }
  return area;
}

// Compares each pair of rectangles once, which is quadratic but cheap for the small regions built
// here. An empty region or a single rectangle counts as disjoint.
bool Disjoint(const RectRegion& region) {
  for (int32_t i = 0; i < region.Count(); ++i) {
    for (int32_t k = i + 1; k < region.Count(); ++k) {
      if (PixelRect::Intersects(region.At(i), region.At(k))) return false;
    }
  }
  return true;
}

// A small picture in colour numbers; 0 is unpainted.
class Canvas {
 public:
  static constexpr int N = 96;
  // Clips the rectangle to the canvas, so callers may pass ones that reach past an edge. The
  // counter goes up for each write, not for each distinct pixel: a pixel painted twice adds 2,
  // which is how the tests notice overdraw.
  void Fill(const PixelRect& rect, uint32_t color) {
    for (int y = std::max(rect.y, 0); y < std::min<int64_t>(rect.Bottom(), N); ++y) {
      for (int x = std::max(rect.x, 0); x < std::min<int64_t>(rect.Right(), N); ++x) {
        pixels[size_t(y) * N + x] = color;
        ++filled;
      }
    }
  }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * N + x]; }
  std::vector<uint32_t> pixels = std::vector<uint32_t>(N * N, 0);
  int64_t filled = 0;
};

// Stands in for the view's painter: the queue calls it back with each piece it decides to paint,
// and the record's colour number goes into the canvas. The canvas pointer is borrowed, so the
// canvas must outlive the painter.
class CanvasPieces : public BackgroundPiecePainter {
 public:
  explicit CanvasPieces(Canvas* canvas) : canvas_(canvas) {}
  void PaintBackgroundPiece(const PixelRect& piece, const BackgroundRecord& record) override {
    canvas_->Fill(piece, record.color);
  }

 private:
  Canvas* canvas_;
};

// The order of the pieces is part of the contract, since they are compared by index: top band,
// left side, right side, bottom band, with empty ones left out. For b = {5, -2, 10, 4} the overlap
// is x 5 to 9, y 0 to 1, which leaves {0, 0, 5, 2} at the left and {0, 2, 10, 8} below. Without an
// overlap, a comes back whole.
TEST(RectRegionTest, DifferenceIsBandsAndSidePieces) {
  struct Case {
    PixelRect a, b;
    std::vector<PixelRect> pieces;
  } cases[] = {
      // The middle: two full-width bands and two side pieces on the rows of
      // the overlap.
      {{0, 0, 10, 10}, {3, 3, 4, 4}, {{0, 0, 10, 3}, {0, 3, 3, 4}, {7, 3, 3, 4}, {0, 7, 10, 3}}},
      {{0, 0, 10, 10}, {5, -2, 10, 4}, {{0, 0, 5, 2}, {0, 2, 10, 8}}},
      {{0, 0, 10, 10}, {-1, -1, 12, 12}, {}},
      {{0, 0, 10, 10}, {20, 20, 5, 5}, {{0, 0, 10, 10}}},
      {{0, 0, 10, 10}, {0, 4, 10, 2}, {{0, 0, 10, 4}, {0, 6, 10, 4}}},
  };
  for (const Case& c : cases) {
    RectRegion region;
    ASSERT_EQ(region.AddDifference(c.a, c.b), STATUS_OK);
    ASSERT_EQ(region.Count(), int32_t(c.pieces.size()));
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_TRUE(Same(region.At(int32_t(i)), c.pieces[i])) << i;
    }
  }
}

// Keeps a 40 x 40 bitmap as a plain model beside the region and applies the same edits to both.
// After each step the two must agree on each pixel, however the region has cut its rectangles.
TEST(RectRegionTest, RandomEditsMatchABitmap) {
  constexpr int N = 40;
  // The constant seed gives the same edits on each run, so a failure reported by round and step
  // can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    RectRegion region;
    std::vector<uint8_t> bits(N * N, 0);
    for (int step = 0; step < 12; ++step) {
      // Positions from -4 to 40 and sizes from 0 to 24 bring in rectangles that are empty, cross
      // an edge or lie wholly outside. The model holds just the 40 x 40 pixels, so what lies
      // beyond them is checked through disjointness, area and bounds.
      std::uniform_int_distribution<int> at(-4, N), size(0, 24), op(0, 2);
      const PixelRect r{at(random), at(random), size(random), size(random)};
      const int kind = op(random);
      const int64_t before = Area(region);
      if (kind == 0) {
        ASSERT_EQ(region.AddDisjoint(r), STATUS_OK);
      } else {
        // The flag tells the two subtractions apart. With true the covered pixels stay the same,
        // so the area is unchanged and the bitmap is left alone below; with false the pixels of r
        // leave the region.
        ASSERT_EQ(region.Subtract(r, kind == 1), STATUS_OK);
        if (kind == 1) {
          EXPECT_EQ(Area(region), before);
        }
      }
      for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
          if (!PixelRect::ContainsPoint(r, x, y)) continue;
          if (kind == 0) bits[size_t(y) * N + x] = 1;
          if (kind == 2) bits[size_t(y) * N + x] = 0;
        }
      }
      ASSERT_TRUE(Disjoint(region)) << round << " " << step;
      for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
          bool in = false;
          for (int32_t i = 0; i < region.Count(); ++i) {
            in = in || PixelRect::ContainsPoint(region.At(i), x, y);
          }
          // A fatal assertion ends the test at the first wrong pixel, where a non-fatal one could
          // report up to 1600 of them for a single step.
          ASSERT_EQ(in, bits[size_t(y) * N + x] != 0) << x << "," << y;
        }
      }
      // Every rectangle lies inside the bounds.
      for (int32_t i = 0; i < region.Count(); ++i) {
        EXPECT_TRUE(region.Bounds().ContainsRect(region.At(i)));
      }
    }
  }
}

TEST(RectRegionTest, BoundsFollowTheRegionDownToOneRectangle) {
  RectRegion region;
  ASSERT_EQ(region.Add(PixelRect{0, 0, 10, 10}), STATUS_OK);
  ASSERT_EQ(region.Add(PixelRect{50, 50, 10, 10}), STATUS_OK);
  // The bounds span the gap between the two rectangles: the far edges are 50 + 10 = 60 on both
  // axes.
  EXPECT_TRUE(Same(region.Bounds(), PixelRect{0, 0, 60, 60}));
  // Missing the bounds of several rectangles changes nothing.
  ASSERT_EQ(region.Subtract(PixelRect{70, 0, 5, 5}, false), STATUS_OK);
  EXPECT_EQ(region.Count(), 2);
  // Removing exactly the second rectangle must also shrink the bounds. Bounds left at 60 x 60
  // would still contain the region but no longer fit it.
  ASSERT_EQ(region.Subtract(PixelRect{50, 50, 10, 10}, false), STATUS_OK);
  EXPECT_TRUE(Same(region.Bounds(), PixelRect{0, 0, 10, 10}));
  // Removing the last rectangle must bring the bounds back to the default rectangle, field by
  // field, not leave an empty one at the old place.
  region.RemoveAt(0);
  EXPECT_TRUE(Same(region.Bounds(), PixelRect{}));
  // A new one inside an old one adds nothing.
  ASSERT_EQ(region.Reset(PixelRect{0, 0, 10, 10}), STATUS_OK);
  ASSERT_EQ(region.AddUnlessCovered(PixelRect{2, 2, 3, 3}), STATUS_OK);
  EXPECT_EQ(region.Count(), 1);
}

// Cells are counted for each rectangle by itself, as (width / 8) * (height / 8) rounded down, and
// then added up. A total of 8 is still negligible and 9 is not: the fifth case gives 4 + 4 + 1 =
// 9. A strip 7 wide holds no whole cell, however tall it is.
TEST(RectRegionTest, NegligibleCountsWholeEightByEightCells) {
  struct Case {
    std::vector<PixelRect> rects;
    bool negligible;
  } cases[] = {
      {{}, true},
      {{{0, 0, 24, 24}}, false},                  // 9 cells
      {{{0, 0, 23, 24}}, true},                   // 2 x 3
      {{{0, 0, 16, 16}, {20, 0, 16, 16}}, true},  // 8
      {{{0, 0, 16, 16}, {20, 0, 16, 17}, {0, 40, 8, 8}}, false},
      {{{0, 0, 7, 100000}}, true},
  };
  for (const Case& c : cases) {
    RectRegion region;
    for (const PixelRect& r : c.rects) ASSERT_EQ(region.Add(r), STATUS_OK);
    EXPECT_EQ(region.IsNegligible(), c.negligible);
  }
}

TEST(RectRegionTest, RunningOutOfMemoryLeavesARegionApart) {
  const uint64_t runs = SweepAllocationFailures([] {
    RectRegion region;
    bool failed = false;
    for (int i = 0; i < 8; ++i) {
      const PixelRect r{i * 7, (i * 13) % 30, 20, 20};
      // The short circuit matters: after the first failed call the remaining edits are skipped, so
      // nothing more is done to a region whose edit did not complete.
      failed = failed || region.AddDisjoint(r) != STATUS_OK;
      failed = failed || region.Subtract(PixelRect{i * 5, 5, 6, 40}, (i & 1) != 0) != STATUS_OK;
    }
    (void)failed;
    EXPECT_TRUE(Disjoint(region) || failed);
  });
  EXPECT_GT(runs, 0u);
}

// Gives each test a running core, a small canvas and a queue that paints into it. The painter is
// built on the canvas and the queue on the painter, so they are declared in that order and
// destroyed in the reverse one.
class DeferredPaintTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    // The module goes in before InitCore, and the queue gets its painter before its records are
    // allocated.
    ASSERT_EQ(g_core.InstallModule(MarkupModule::SLOT, &module_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    state_.Init(&pieces_);
    ASSERT_EQ(state_.AllocateRecords(), STATUS_OK);
  }
  void TearDown() override {
    // Pending records hold element pointers, so the queue is emptied before the nodes are deleted,
    // and the nodes go before the core shuts down.
    state_.Destroy();
    for (MarkupNode* root : roots_) MarkupNode::DeleteSubtree(root);
    CoreFixture::TearDown();
  }
  // Only nodes without a parent are remembered for TearDown. A child is freed with the subtree of
  // its root, so listing it too would delete it twice.
  MarkupNode* Element(int32_t type, MarkupNode* parent) {
    MarkupNode* node = MarkupNode::Create();
    EXPECT_NE(node, nullptr);
    node->SetType(type);
    node->SetNamespaceIndex(XML_NS_INDEX_HTML);
    if (parent) {
      node->AppendTo(parent);
    } else {
      roots_.push_back(node);
    }
    return node;
  }
  // A box background as the view queues one: it hides what is older.
  void Background(MarkupNode* element, const PixelRect& r, uint32_t color) {
    // The cover has to come first. Called after the add, it would cut the new background out of
    // its own region and nothing of it would be painted.
    state_.Cover(r, false);
    state_.AddColorBackground(element, color, r);
  }

  MarkupModule module_;
  std::vector<MarkupNode*> roots_;
  Canvas canvas_;
  CanvasPieces pieces_{&canvas_};
  DeferredPaintState state_;
};

// The limit applies to either side: 20 x 400 and 400 x 20 are painted straight away, while 21 x 21
// waits. An empty rectangle neither waits nor paints.
TEST_F(DeferredPaintTest, ASideOfTwentyOrLessIsFilledAtOnce) {
  struct Case {
    PixelRect rect;
    int32_t pending;
  } cases[] = {{{0, 0, 20, 400}, 0}, {{0, 0, 400, 20}, 0}, {{0, 0, 21, 21}, 1}, {{0, 0, 0, 50}, 0}};
  for (const Case& c : cases) {
    canvas_.filled = 0;
    state_.AddColorBackground(nullptr, 3, c.rect);
    EXPECT_EQ(state_.PendingCount(), c.pending);
    // The canvas counts just the pixels that lie on it, so the expected number is clipped to 96:
    // for 20 x 400 it is 20 * 96 = 1920.
    const int64_t visible = int64_t{std::min(c.rect.width, 96)} * std::min(c.rect.height, 96);
    EXPECT_EQ(canvas_.filled, c.pending ? 0 : visible);
    // Empties the queue so that the next case's pending count starts from zero.
    state_.FlushAll();
  }
}

// The queue holds nine records. The nine 30 x 30 tiles form a 3 x 3 grid without overlaps, so no
// cover cuts an earlier one and each still has its 900 pixels when the tenth arrives.
TEST_F(DeferredPaintTest, ATenthRecordPaintsTheNewestPendingFirst) {
  for (uint32_t i = 0; i < 9; ++i) {
    Background(nullptr, PixelRect{int32_t(i % 3) * 30, int32_t(i / 3) * 30, 30, 30}, i + 1);
  }
  EXPECT_EQ(state_.PendingCount(), 9);
  EXPECT_EQ(canvas_.filled, 0);
  state_.AddColorBackground(nullptr, 10, PixelRect{0, 90, 96, 30});
  EXPECT_EQ(state_.PendingCount(), 9);
  // One tile was painted to make room: the ninth, at {60, 60, 30, 30}, which is why (61, 61) has
  // colour 9. The new record takes its place at index 8, and the older ones keep their order.
  EXPECT_EQ(canvas_.filled, 900);
  EXPECT_EQ(canvas_.At(61, 61), 9u);
  EXPECT_EQ(state_.PendingAt(8).color, 10u);
  EXPECT_EQ(state_.PendingAt(7).color, 8u);
}

TEST_F(DeferredPaintTest, OpaqueContentIsNeverPaintedUnder) {
  Background(nullptr, PixelRect{0, 0, 96, 96}, 1);
  Background(nullptr, PixelRect{10, 10, 60, 60}, 2);
  // An opaque image over the inner box.
  const PixelRect image{20, 20, 30, 30};
  state_.Cover(image, false);
  canvas_.Fill(image, 7);
  state_.FlushAll();
  // Each pixel is written exactly once: 9216 - 3600 = 5616 for the page, 3600 - 900 = 2700 for the
  // box and 900 for the image, 9216 in all.
  EXPECT_EQ(canvas_.filled, 96 * 96);
  Canvas reference;
  reference.Fill(PixelRect{0, 0, 96, 96}, 1);
  reference.Fill(PixelRect{10, 10, 60, 60}, 2);
  reference.Fill(image, 7);
  EXPECT_EQ(canvas_.pixels, reference.pixels);
}

TEST_F(DeferredPaintTest, CoverInTheMiddleLeavesFourPieces) {
  Background(nullptr, PixelRect{0, 0, 60, 60}, 1);
  state_.Cover(PixelRect{20, 20, 10, 10}, false);
  const RectRegion& region = state_.PendingAt(0).region;
  ASSERT_EQ(region.Count(), 4);
  // The first and last pieces are the full-width bands above and below the hole; the lower one
  // starts at 20 + 10 = 30.
  EXPECT_TRUE(Same(region.At(0), PixelRect{0, 0, 60, 20}));
  EXPECT_TRUE(Same(region.At(3), PixelRect{0, 30, 60, 30}));
}

TEST_F(DeferredPaintTest, TextForcesExactlyThePiecesUnderIt) {
  Background(nullptr, PixelRect{0, 0, 96, 96}, 1);
  const PixelRect text{30, 40, 25, 12};
  // With true the cover keeps the pixels pending, since text lets the background show through. The
  // area is therefore still 9216 until FlushUnder paints the 25 * 12 = 300 pixels below the text.
  state_.Cover(text, true);
  EXPECT_EQ(Area(state_.PendingAt(0).region), 96 * 96);
  state_.FlushUnder(text);
  EXPECT_EQ(canvas_.filled, 25 * 12);
  EXPECT_EQ(canvas_.At(30, 40), 1u);
  // The pixel just left of the text is still unpainted, which shows that the flush stopped at the
  // text's edge.
  EXPECT_EQ(canvas_.At(29, 40), 0u);
  ASSERT_EQ(state_.PendingCount(), 1);
  EXPECT_EQ(Area(state_.PendingAt(0).region), 96 * 96 - 25 * 12);
}

TEST_F(DeferredPaintTest, LeavingAnElementPaintsItAndItsDescendantsOnly) {
  MarkupNode* root = Element(NODE_TYPE_ROOT, nullptr);
  root->SetNamespaceIndex(0);
  MarkupNode* body = Element(HTML_ELEMENT_BODY, root);
  MarkupNode* div = Element(HTML_ELEMENT_DIV, body);
  MarkupNode* p = Element(HTML_ELEMENT_P, div);
  Background(body, PixelRect{0, 0, 96, 96}, 1);
  Background(div, PixelRect{0, 0, 60, 60}, 2);
  Background(p, PixelRect{0, 0, 30, 30}, 3);
  // Flushing p takes just its own record. Flushing div then paints div's, and body's stays because
  // body is an ancestor, not a descendant.
  state_.FlushElement(p);
  EXPECT_EQ(state_.PendingCount(), 2);
  state_.FlushElement(div);
  ASSERT_EQ(state_.PendingCount(), 1);
  EXPECT_EQ(state_.PendingAt(0).element, body);
  // The body's background is the canvas's: it waits for the document.
  state_.FlushElement(p);
  EXPECT_EQ(state_.PendingCount(), 1);
  state_.FlushElement(root);
  EXPECT_EQ(state_.PendingCount(), 0);
  EXPECT_EQ(canvas_.filled, 96 * 96);
  // All three backgrounds contain this pixel and p was painted first, yet its colour survives,
  // because the covers had already cut p's box out of the two older records.
  EXPECT_EQ(canvas_.At(10, 10), 3u);
}

TEST_F(DeferredPaintTest, ClipsNestAndCutTheBackgrounds) {
  PixelRect top;
  EXPECT_FALSE(state_.GetClip(&top));
  ASSERT_EQ(state_.PushClip(PixelRect{10, 10, 50, 50}), STATUS_OK);
  ASSERT_EQ(state_.PushClip(PixelRect{0, 30, 100, 100}), STATUS_OK);
  ASSERT_TRUE(state_.GetClip(&top));
  // A pushed clip is intersected with the one above it in the stack: x runs from 10 to 60 and y
  // from 30 to 60. Popping must bring back the outer clip unchanged, as checked below.
  EXPECT_TRUE(Same(top, PixelRect{10, 30, 50, 30}));
  ImageHandle none;
  state_.AddImageBackground(nullptr, none, PixelRect{0, 0, 96, 96}, 3, 4, nullptr, 100, 100);
  ASSERT_EQ(state_.PendingCount(), 1);
  // The tiling origin moves with the cut corner.
  EXPECT_TRUE(Same(state_.PendingAt(0).rectangle, PixelRect{10, 30, 50, 30}));
  // The clip moves the corner from (0, 0) to (10, 30), and the origin moves by the same amount: 3
  // + 10 = 13 and 4 + 30 = 34.
  EXPECT_EQ(state_.PendingAt(0).originX, 13);
  EXPECT_EQ(state_.PendingAt(0).originY, 34);
  state_.PopClip();
  ASSERT_TRUE(state_.GetClip(&top));
  EXPECT_TRUE(Same(top, PixelRect{10, 10, 50, 50}));
  state_.PopClip();
  EXPECT_FALSE(state_.GetClip(&top));
}

TEST_F(DeferredPaintTest, ABackgroundReachingPastANewClipIsPaintedBeforeIt) {
  Background(nullptr, PixelRect{0, 0, 96, 96}, 1);
  Background(nullptr, PixelRect{12, 12, 30, 30}, 2);
  // Painted later under the clip, the page would lose all but its middle.
  ASSERT_EQ(state_.PushClip(PixelRect{10, 10, 40, 40}), STATUS_OK);
  // The clip ends at 50 on both axes. The second box ends at 42, lies wholly inside and may wait;
  // the page reaches outside, so pushing the clip paints it. The box had already been cut out of
  // the page, hence 9216 - 900 pixels.
  ASSERT_EQ(state_.PendingCount(), 1);
  EXPECT_EQ(state_.PendingAt(0).color, 2u);
  EXPECT_EQ(canvas_.filled, 96 * 96 - 30 * 30);
  state_.PopClip();
}

// A scene of backgrounds, opaque content and content that lets them show,
// against the picture of painting everything in order.
void PaintScene(DeferredPaintState* state, Canvas* canvas, bool deferred) {
  struct Step {
    int kind;  // 0 background, 1 opaque content, 2 content over
    PixelRect rect;
    uint32_t color;
  } steps[] = {
      {0, {0, 0, 96, 96}, 1},   {0, {5, 5, 80, 80}, 2},   {0, {10, 10, 30, 70}, 3},
      {2, {12, 12, 8, 4}, 20},  {0, {50, 10, 30, 30}, 4}, {1, {55, 15, 10, 10}, 21},
      {0, {50, 50, 30, 22}, 5}, {2, {0, 40, 96, 3}, 22},  {1, {60, 52, 30, 30}, 23},
      {0, {20, 60, 40, 30}, 6}, {2, {25, 62, 5, 5}, 24},  {0, {0, 0, 30, 30}, 7},
  };
  for (const Step& s : steps) {
    // The reference picture ignores the kinds and paints each step in full, so the state may be
    // null here.
    if (!deferred) {
      canvas->Fill(s.rect, s.color);
      continue;
    }
    if (s.kind == 0) {
      state->Cover(s.rect, false);
      state->AddColorBackground(nullptr, s.color, s.rect);
    } else if (s.kind == 1) {
      state->Cover(s.rect, false);
      canvas->Fill(s.rect, s.color);
    } else {
      // What shows through must be painted before the content goes on top. A background flushed
      // later would overwrite the content.
      state->Cover(s.rect, true);
      state->FlushUnder(s.rect);
      canvas->Fill(s.rect, s.color);
    }
  }
  if (deferred) state->FlushAll();
}

TEST_F(DeferredPaintTest, OutOfMemoryPaintsAtOnceAndKeepsThePicture) {
  Canvas reference;
  PaintScene(nullptr, &reference, false);
  // The sweep uses queues of its own. TearDown calls Destroy on this one again, so Destroy must
  // stand a second call.
  state_.Destroy();
  // The canvas is made before the sweep fails the core's allocations.
  Canvas canvas;
  const uint64_t runs = SweepAllocationFailures([&] {
    // The canvas is shared by the runs and has to be wiped, or pixels from an earlier run could
    // hide ones this run failed to paint.
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
    CanvasPieces pieces(&canvas);
    DeferredPaintState state;
    state.Init(&pieces);
    (void)state.AllocateRecords();
    // The result of AllocateRecords is ignored on purpose: without records the scene must still
    // come out right. Only the picture is compared, since the number of fills may differ when
    // painting is not deferred.
    PaintScene(&state, &canvas, true);
    EXPECT_EQ(canvas.pixels, reference.pixels);
    EXPECT_EQ(state.PendingCount(), 0);
  });
  EXPECT_GT(runs, 10u);
  // With memory the scene saves fills.
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
  canvas.filled = 0;
  CanvasPieces pieces(&canvas);
  DeferredPaintState state;
  state.Init(&pieces);
  ASSERT_EQ(state.AllocateRecords(), STATUS_OK);
  PaintScene(&state, &canvas, true);
  EXPECT_EQ(canvas.pixels, reference.pixels);
  // Painting everything in order takes 22721 writes for 9216 pixels; deferring has to need fewer.
  EXPECT_LT(canvas.filled, reference.filled);
}

}  // namespace
