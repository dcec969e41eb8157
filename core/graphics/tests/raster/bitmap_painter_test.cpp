/*
 * Draws with BitmapPainter into a small buffer whose pixels the tests read back directly. Shapes,
 * lines, clips and bitmap copies are judged by the exact pixels they change, and text by the calls
 * that a recording font engine receives. Long clipped lines are compared with a plain stepping
 * loop that visits every point, and further cases push coordinates to the ends of the integer
 * range or make allocations fail. Tests that draw several times clear the pixels in between where
 * leftovers would spoil the count, and pop the clips they push.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/recording_font_engine.h"
#include "core/graphics/testing/test_pixel_routines.h"

namespace {

// The colour as it lies in a pixel, alpha on top and then red, green and blue, matching the
// SetColor call in SetUp.
constexpr uint32_t INK = 0xFF102030u;

class BitmapPainterTest : public testing::Test {
 protected:
  void SetUp() override {
    // The buffer draws straight into the vector's memory, with rows of W * 4 = 96 bytes, so
    // pixels_ must not be resized while the painter is attached.
    PixelBuffer::Init(W, H, W * 4, 0, reinterpret_cast<uint8_t*>(pixels_.data()), nullptr, &buffer_);
    painter_.Attach(&buffer_);
    painter_.SetColor(0x10, 0x20, 0x30, 0xFF);
  }
  void TearDown() override { painter_.Detach(); }

  uint32_t At(int x, int y) const { return pixels_[size_t(y) * W + x]; }
  // Collects every pixel that is not zero, whatever its alpha, so an inverted pixel of 0x00FFFFFF
  // counts as inked. It works only on a buffer cleared to 0 beforehand.
  std::set<std::pair<int, int>> Inked() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (At(x, y)) out.insert({x, y});
    return out;
  }

  static constexpr int W = 24, H = 20;
  TestPixelRoutines routines_;
  // Declared before painter_, which is given its address, so it is built first and destroyed last.
  RecordingFontEngine fonts_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(W * H, 0);
  PixelBuffer buffer_;
  BitmapPainter painter_{&fonts_};
};

TEST_F(BitmapPainterTest, FramesTouchEachPixelOnce) {
  // Inverting twice restores a pixel, so if two bars overlapped in a corner, that corner would
  // read 0 again.
  painter_.InvertFrame(PixelRect{0, 0, 10, 10}, 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool edge = x == 0 || x == 9 || y == 0 || y == 9;
      ASSERT_EQ(At(x, y), edge ? 0x00FFFFFFu : 0u) << x << "," << y;
    }
  painter_.DrawRect(PixelRect{12, 2, 6, 6}, 2);
  EXPECT_EQ(At(12, 2), INK);
  // The frame covers x 12 to 17 with bars 2 wide: in row 4, below the top bar, columns 12 and 13
  // are ink and 14 is already inside.
  EXPECT_EQ(At(13, 4), INK);
  EXPECT_EQ(At(14, 4), 0u);
  // The getter returns red in the lowest byte, the reverse of the order in the pixels.
  EXPECT_EQ(painter_.GetColor(), 0xFF302010u);
}

TEST_F(BitmapPainterTest, LinesStepWithTheTieRuleAndClipFirst) {
  painter_.DrawLine({0, 0}, {4, 2}, 1);
  // The error starts at 2 * 2 - 4 = 0, and a tie already steps the minor axis, so the second pixel
  // is (1, 1) and not (1, 0).
  EXPECT_EQ(Inked(), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}));
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  painter_.DrawLine({5, 5}, {5, 5}, 1);
  EXPECT_EQ(Inked().size(), 1u);
  painter_.DrawLine({7, 3}, {7, 6}, 1);
  // Both ends are drawn: y 3 to 6 adds four pixels to the one already there.
  EXPECT_EQ(Inked().size(), 5u);

  // Lines reaching far outside the clip give the pixels the full stepping
  // gives inside it.
  auto reference = [](PainterPoint a, PainterPoint b, const PixelRect& clip) {
    std::set<std::pair<int, int>> out;
    auto put = [&](int64_t x, int64_t y) {
      if (PixelRect::ContainsPoint(clip, int32_t(x), int32_t(y))) out.insert({int(x), int(y)});
    };
    // The loop below stops one step before the end, so the end point is put here; for a line of
    // length zero it is the only pixel.
    put(b.x, b.y);
    const int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = std::llabs(int64_t{b.y} - a.y);
    // An exact diagonal counts as x-major.
    const bool x_major = !(dy > dx);
    const int64_t n = x_major ? dx : dy, m = x_major ? dy : dx;
    int64_t error = 2 * m - n, major = x_major ? a.x : a.y, minor = x_major ? a.y : a.x;
    const int64_t major_step = (x_major ? b.x > a.x : b.y > a.y) ? 1 : -1;
    const int64_t minor_step = (x_major ? b.y > a.y : b.x > a.x) ? 1 : -1;
    for (int64_t i = 0; i < n; ++i) {
      put(x_major ? major : minor, x_major ? minor : major);
      // Since m is never above n, the error is at most n here, and taking off 2 * n makes it
      // negative: the body runs at most once per step.
      while (error >= 0) {
        minor += minor_step;
        error -= 2 * n;
      }
      major += major_step;
      error += 2 * m;
    }
    return out;
  };
  const PixelRect clip{3, 2, 15, 12};
  ASSERT_EQ(painter_.PushClip(clip), STATUS_OK);
  // Covers both major axes and both directions, a line level with the clip, an exact diagonal, and
  // lengths up to 200000 steps, of which only a few fall inside. Skipping to the clip must keep
  // the error term, or the steps inside would shift.
  const std::pair<PainterPoint, PainterPoint> lines[] = {
      {{-300, -170}, {900, 523}}, {{30, -40}, {-9, 60}}, {{-5, 9}, {40, 9}}, {{11, 500}, {12, -700}},
      {{-100000, 3}, {100000, 13}}, {{20, 20}, {0, 0}}};
  for (auto [a, b] : lines) {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    painter_.DrawLine(a, b, 1);
    EXPECT_EQ(Inked(), reference(a, b, clip)) << a.x << "," << a.y << " to " << b.x << "," << b.y;
  }
  painter_.PopClip();
  painter_.PopClip();  // an empty stack: nothing
  PixelRect now;
  painter_.GetClip(&now);
  EXPECT_EQ(now.width, W);
}

// A wide pen's square stands up and left of each point of the line, so a
// line running just outside the clip still inks the edge it reaches.
TEST_F(BitmapPainterTest, AWidePenReachesIntoTheClipFromALineJustOutsideIt) {
  // The clip ends at x 17 and y 13. At y 14 a pen of 2 covers rows 13 and 14 and reaches one
  // column left of the start, so row 13 is inked from x 4 to 10.
  ASSERT_EQ(painter_.PushClip(PixelRect{3, 2, 15, 12}), STATUS_OK);
  painter_.DrawLine({5, 14}, {10, 14}, 2);
  std::set<std::pair<int, int>> row;
  for (int x = 4; x <= 10; ++x) row.insert({x, 13});
  EXPECT_EQ(Inked(), row);
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  painter_.DrawLine({18, 5}, {18, 7}, 2);
  EXPECT_EQ(Inked(), (std::set<std::pair<int, int>>{{17, 4}, {17, 5}, {17, 6}, {17, 7}}));
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  painter_.DrawLine({20, 5}, {20, 7}, 2);  // the pen stops short of the clip
  EXPECT_TRUE(Inked().empty());
  painter_.PopClip();
}

TEST_F(BitmapPainterTest, EllipsesAndRings) {
  painter_.FillEllipse(PixelRect{0, 0, 4, 4});
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(At(x, 1), INK) << x;
    EXPECT_EQ(At(x, 2), INK) << x;
  }
  // The corner stays empty while rows 1 and 2 span the full width, so the shape is neither a plain
  // rectangle nor too narrow.
  EXPECT_EQ(At(0, 0), 0u);
  painter_.FillEllipse(PixelRect{10, 0, 2, 5});  // drawn as its rectangle
  EXPECT_EQ(At(10, 0), INK);
  EXPECT_EQ(At(11, 4), INK);
  painter_.FillEllipse(PixelRect{5, 8, 7, 5});  // odd height: the middle row spans the width
  EXPECT_EQ(At(5, 10), INK);
  EXPECT_EQ(At(11, 10), INK);
  EXPECT_EQ(At(12, 10), 0u);
  const std::vector<uint32_t> before = pixels_;
  // A ring of thickness 0 must change nothing, rather than invert the whole ellipse.
  painter_.InvertEllipseRing(PixelRect{2, 6, 15, 11}, 0);
  EXPECT_EQ(pixels_, before);
  painter_.InvertEllipseRing(PixelRect{2, 6, 15, 11}, 3);
  EXPECT_NE(pixels_, before);
  std::fill(pixels_.begin(), pixels_.end(), 0u);
  painter_.DrawEllipse(PixelRect{2, 2, 12, 9}, 1);
  EXPECT_EQ(At(7, 6), 0u);  // an outline leaves the middle
  EXPECT_EQ(At(2, 6), INK);
}

TEST_F(BitmapPainterTest, ClipStackIntersectsAndSurvivesOutOfMemory) {
  ASSERT_EQ(painter_.PushClip(PixelRect{2, 2, 10, 10}), STATUS_OK);
  ASSERT_EQ(painter_.PushClip(PixelRect{8, 0, 10, 5}), STATUS_OK);
  painter_.FillRect(PixelRect{0, 0, W, H});
  // The clips meet in x 8 to 11 and y 2 to 4, which leaves 4 by 3 pixels of a fill over the whole
  // buffer.
  EXPECT_EQ(Inked().size(), 4u * 3u);
  painter_.PopClip();
  EXPECT_EQ(buffer_.clip.x, 2);
  painter_.PopClip();
  EXPECT_EQ(buffer_.clip.width, W);
  // A push that fails for want of memory must leave the clip as it was and put nothing on the
  // stack, so that path returns without a pop.
  SweepAllocationFailures([&] {
    const Status s = painter_.PushClip(PixelRect{1, 1, 3, 3});
    if (s.IsError()) {
      EXPECT_EQ(s, STATUS_NO_MEMORY);
      EXPECT_EQ(buffer_.clip.width, W);
      return;
    }
    painter_.PopClip();
  });
}

TEST_F(BitmapPainterTest, TextGoesToTheEngineWithTheColour) {
  painter_.DrawText({3, 4}, u"ab", 2, 1);
  EXPECT_TRUE(fonts_.calls.empty());  // no font yet
  auto* font = reinterpret_cast<PortEngineFont*>(&fonts_);
  painter_.SetFont(font);
  EXPECT_EQ(painter_.GetFont(), font);
  // The origin is handed to the engine beside the text position, not added to it: x stays 3 and
  // origin_x is 7.
  buffer_.originX = 7;
  painter_.DrawText({3, 4}, u"ab", 2, 1);
  ASSERT_EQ(fonts_.calls.size(), 1u);
  EXPECT_EQ(fonts_.calls[0].text, u"ab");
  EXPECT_EQ(fonts_.calls[0].x, 3);
  EXPECT_EQ(fonts_.calls[0].color, INK);
  EXPECT_EQ(fonts_.calls[0].origin_x, 7);
}

TEST_F(BitmapPainterTest, BitmapsAreCopiedBlendedScaledAndCopiedOut) {
  Own<MemoryBitmap> image = MemoryBitmap::Make(2, 2, true, false, 0, false);
  const uint32_t row0[2] = {0xFF0000FFu, 0x80FF0000u}, row1[2] = {0xFF00FF00u, 0x00FFFFFFu};
  ASSERT_EQ(image->SetLine(row0, 0), 0);
  ASSERT_EQ(image->SetLine(row1, 1), 0);
  // The image lands at (1, 1), so its top right pixel is at (2, 1). The plain copy keeps alpha
  // 0x80, where the blend further down gives an opaque result.
  painter_.DrawBitmap(image.get(), PixelRect{0, 0, 2, 2}, 1, 1);
  EXPECT_EQ(At(2, 1), 0x80FF0000u);  // copied as it is
  std::fill(pixels_.begin(), pixels_.end(), 0xFF000000u);
  painter_.DrawBitmapAlpha(image.get(), PixelRect{0, 0, 2, 2}, 1, 1);
  EXPECT_EQ(At(2, 1), 0xFF7F0000u);  // 255 * 128 >> 8
  EXPECT_EQ(At(2, 2), 0xFF000000u);  // alpha 0 leaves the pixel
  // Each source pixel becomes a 2 by 2 block: (11, 11) still lies in the first one, and (12, 13)
  // lies in the last, whose alpha of 0 is copied and not blended.
  painter_.StretchBitmap(image.get(), PixelRect{0, 0, 2, 2}, PixelRect{10, 10, 4, 4});
  EXPECT_EQ(At(11, 11), 0xFF0000FFu);
  EXPECT_EQ(At(12, 13), 0x00FFFFFFu);
  EXPECT_EQ(painter_.DrawBitmapWithOpacity(image.get(), PixelRect{0, 0, 2, 2}, 0, 0, 128), 0);  // no routine
  EXPECT_EQ(At(0, 0), 0xFF000000u);

  // Reads back x 10 to 12 of the stretched image: the first two pixels come from one source pixel,
  // and the third from its right neighbour.
  PortBitmap* copy = painter_.CopyToBitmap(PixelRect{10, 10, 3, 2});
  ASSERT_NE(copy, nullptr);
  uint32_t line[3];
  ASSERT_EQ(copy->GetLine(line, 0), 1);
  EXPECT_EQ(line[0], 0xFF0000FFu);
  EXPECT_EQ(line[2], 0x80FF0000u);
  delete copy;  // the caller owns what CopyToBitmap makes
  EXPECT_TRUE(painter_.Supports(1));
  EXPECT_FALSE(painter_.Supports(3));
}

// Outlines whose edges lie at the ends of the coordinate range: the edge
// sums must not wrap (the sanitizer traps), and what is drawn is the part of
// the outline inside the buffer.
TEST_F(BitmapPainterTest, FramesAtTheEndsOfTheRangeDrawOnlyTheirVisibleBars) {
  struct Case {
    PixelRect rect;
    int32_t thickness;
    size_t inked;
  };
  // The expected counts follow from the visible bars. In the first row the frame runs from y -5 to
  // 24, so its horizontal bars miss rows 0 to 19 and the left bar leaves 2 * 20 = 40 pixels. In
  // the third, INT32_MIN + INT32_MAX is -1, so the frame ends left of the buffer.
  const Case cases[] = {
      // The left bar at x 0..1, top and bottom bars out of the buffer.
      {{0, -5, INT32_MAX, H + 10}, 2, size_t{2} * H},
      // Only the top bar reaches the buffer, across its whole width.
      {{-5, 3, INT32_MAX, INT32_MAX}, 1, size_t{W}},
      {{INT32_MIN, 3, INT32_MAX, INT32_MAX}, 1, 0},
      {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX, 0},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MIN, 0},
      // A thickness beyond the frame fills the frame and no more; the
      // inversion then flips its pixels twice.
      {{2, 2, 4, 4}, INT32_MAX, 16},
  };
  for (const Case& c : cases) {
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    painter_.DrawRect(c.rect, c.thickness);
    EXPECT_EQ(Inked().size(), c.inked) << c.rect.x << "," << c.rect.y << " t " << c.thickness;
    std::fill(pixels_.begin(), pixels_.end(), 0u);
    painter_.InvertFrame(c.rect, c.thickness);
    EXPECT_EQ(Inked().size(), c.thickness == INT32_MAX ? 0u : c.inked);
  }
}

TEST_F(BitmapPainterTest, TheFirstClipIsHeldToTheBuffer) {
  // The pushed rectangle runs from -10 to 989 across and from 5 down, so the buffer cuts it to x
  // 0, width 24 and height 15.
  ASSERT_EQ(painter_.PushClip(PixelRect{-10, 5, 1000, 1000}), STATUS_OK);
  PixelRect clip;
  painter_.GetClip(&clip);
  EXPECT_EQ(clip.x, 0);
  EXPECT_EQ(clip.y, 5);
  EXPECT_EQ(clip.width, W);
  EXPECT_EQ(clip.height, H - 5);
  painter_.PopClip();
  // A clip wholly outside leaves nothing to draw.
  ASSERT_EQ(painter_.PushClip(PixelRect{W + 5, 0, 10, 10}), STATUS_OK);
  painter_.GetClip(&clip);
  EXPECT_TRUE(clip.IsEmpty());
  // An empty clip must mean that nothing is drawn; reading it as no clip at all would fill the
  // buffer.
  painter_.FillRect(PixelRect{0, 0, W, H});
  EXPECT_TRUE(Inked().empty());
  painter_.PopClip();
}

}  // namespace
