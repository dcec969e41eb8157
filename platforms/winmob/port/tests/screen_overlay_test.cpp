// Overlays on a 64 x 48 RGB565 screen: drawn after the views with what lies
// beneath kept, taken down in reverse order so overlapping ones give back
// the right pixels, drawn again around the tree's own painting, and
// reported to the host with the tree's updates.
#include "platforms/winmob/port/views/screen_overlay.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"
#include "platforms/winmob/port/views/pointer_sprite.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

using compositor_test::PaintRequests;

constexpr int32_t W = 64;
constexpr int32_t H = 48;
// The pixel format number given to both the screen and the overlays. An overlay keeps a copy of
// the screen's pixels, so the two have to agree.
constexpr uint32_t RGB565 = 3;

// Fills whatever part it is asked for and counts the calls, which lets a test tell one redraw from
// several.
class SolidOverlay final : public ScreenOverlay {
 public:
  explicit SolidOverlay(uint32_t colour) : colour_(colour) {}
  void Paint(const PixelRect& rect, PixelBuffer* target) override {
    ++paints;
    FillPixelBufferRect(target, rect, colour_);
  }
  int paints = 0;

 private:
  uint32_t colour_;
};

std::vector<PixelRect> g_reported;

void Record(const PixelRect* rects, int32_t count, ScreenView*) {
  // Replaces the earlier rectangles, so Covered speaks of the latest report only.
  g_reported.assign(rects, rects + count);
}

class ScreenOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PortPixelRoutines::Install();
    pixels_.assign(size_t(W) * H, 0);
    screen_ = std::make_unique<ScreenView>(W, H, W * 2, RGB565,
                                           reinterpret_cast<uint8_t*>(pixels_.data()));
    screen_->SetPaintCallback(&Record);
    // This paint must come before the pattern is written, or the desktop would paint over it.
    CompositorView::PaintNow(screen_.get(), true);
    // A painted screen of many values, as views would leave it.
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = uint16_t(i * 37);
    g_reported.clear();
  }
  // Pixels sit row after row, so the pattern at x, y is (y * 64 + x) * 37 cut to 16 bits. For 4, 4
  // that is 260 * 37 = 9620. Tests use the formula to show that a pixel was left alone.
  uint16_t At(int32_t x, int32_t y) const { return pixels_[size_t(y) * W + size_t(x)]; }
  static bool Covered(int32_t x, int32_t y) {
    for (const PixelRect& r : g_reported) {
      // The right and bottom edges are outside: x 5 with width 10 covers 5 to 14.
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    }
    return false;
  }
  // Every changed pixel lies in a reported rectangle.
  void ExpectChangesReported(const std::vector<uint16_t>& before) const {
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        if (At(x, y) != before[size_t(y) * W + size_t(x)]) {
          // A failed ASSERT leaves only this helper; the calling test goes on.
          ASSERT_TRUE(Covered(x, y)) << x << "," << y;
        }
      }
    }
  }

  PaintRequests host_;
  // Declared before screen_, so it is destroyed after the screen that draws into it. It must not
  // be resized while a screen exists, since the screen holds the address of its data.
  std::vector<uint16_t> pixels_;
  std::unique_ptr<ScreenView> screen_;
};

TEST_F(ScreenOverlayTest, OverlappingOverlaysTakenDownGiveBackThePixelsTheyCovered) {
  const std::vector<uint16_t> painted = pixels_;
  SolidOverlay red(0xFFFF0000);
  SolidOverlay blue(0xFF0000FF);
  ASSERT_EQ(red.SetSize(10, 8, RGB565), STATUS_OK);
  ASSERT_EQ(blue.SetSize(10, 8, RGB565), STATUS_OK);
  // A position set before Add is kept and used at the first paint.
  ScreenOverlay::MoveTo(&red, 5, 5);
  ScreenOverlay::MoveTo(&blue, 10, 8);
  ScreenOverlay::Add(screen_.get(), &red);
  ScreenOverlay::Add(screen_.get(), &blue);
  CompositorView::PaintNow(screen_.get(), true);
  // Newest first: blue is drawn first and red over it.
  EXPECT_EQ(At(12, 10), 0xF800);
  EXPECT_EQ(At(18, 14), 0x001F);
  EXPECT_EQ(At(4, 4), painted[4 * W + 4]);
  ExpectChangesReported(painted);

  // Red moves off blue: blue's pixels come back from under it.
  const std::vector<uint16_t> before_move = pixels_;
  ScreenOverlay::MoveTo(&red, 40, 30);
  CompositorView::PaintNow(screen_.get(), true);
  EXPECT_EQ(At(12, 10), 0x001F);
  // This pixel was under red only, so the original pattern returns.
  EXPECT_EQ(At(7, 6), painted[6 * W + 7]);
  EXPECT_EQ(At(41, 31), 0xF800);
  ExpectChangesReported(before_move);

  // Makes the two overlap again, since taking them down in the wrong order would do no harm if
  // they were apart.
  ScreenOverlay::MoveTo(&red, 12, 10);
  CompositorView::PaintNow(screen_.get(), true);
  PixelBuffer* back = screen_->BeginPaint();
  RectList updates;
  // Blue kept the pattern and red, drawn later, kept some of blue. Red has to be put back first;
  // the other way round, its saved blue pixels would land on the restored pattern.
  ASSERT_TRUE(ScreenOverlay::TakeDownOver(screen_.get(), back, &updates, PixelRect{0, 0, W, H}));
  // Passes on the rectangles gathered in updates and closes the paint begun above.
  screen_->EndPaint(&updates);
  EXPECT_EQ(pixels_, painted);
  EXPECT_FALSE(red.IsShown());
  EXPECT_FALSE(blue.IsShown());
}

TEST_F(ScreenOverlayTest, AnOverlayOverOneTakenDownComesDownWithItAndStaysOnTop) {
  SolidOverlay upper(0xFFFF0000);
  SolidOverlay lower(0xFF0000FF);
  ASSERT_EQ(upper.SetSize(7, 7, RGB565), STATUS_OK);
  ASSERT_EQ(lower.SetSize(11, 9, RGB565), STATUS_OK);
  // Drawn first to last: the newest, lower, goes under.
  ScreenOverlay::Add(screen_.get(), &upper);
  ScreenOverlay::Add(screen_.get(), &lower);
  CompositorView::PaintNow(screen_.get(), true);
  // Both overlays are at 0, 0, so 3, 3 is in both and shows the 7 x 7 upper one.
  ASSERT_EQ(At(3, 3), 0xF800);
  // Repainted beneath the lower one only, away from the upper one.
  CompositorView::Invalidate(screen_->GetDesktopView(), PixelRect{9, 7, 2, 2}, false);
  CompositorView::PaintNow(screen_.get(), true);
  // The repainted part, x 9 to 10 and y 7 to 8, touches only the 11 x 9 lower overlay. The upper
  // one must still come down with it: redrawing the lower one alone would cover the upper one
  // here.
  EXPECT_EQ(At(3, 3), 0xF800);
  EXPECT_EQ(At(9, 3), 0x001F);
  EXPECT_EQ(At(10, 8), 0x001F);
}

TEST_F(ScreenOverlayTest, AMoveToWhereItIsAsksForNothingAndTheHotSpotKeepsThePointerPosition) {
  SolidOverlay sprite(0xFF00FF00);
  ASSERT_EQ(sprite.SetSize(4, 4, RGB565), STATUS_OK);
  ScreenOverlay::Add(screen_.get(), &sprite);
  CompositorView::PaintNow(screen_.get(), true);
  // Requests are compared with this count because adding and painting may already have made some.
  const int requests = host_.count;
  // A new overlay stands at 0, 0, so this is a move to the same place.
  ScreenOverlay::MoveTo(&sprite, 0, 0);
  EXPECT_FALSE(sprite.IsDirty());
  EXPECT_EQ(host_.count, requests);

  ScreenOverlay::MoveTo(&sprite, 20, 20);
  EXPECT_TRUE(sprite.IsDirty());
  EXPECT_EQ(host_.count, requests + 1);
  ScreenOverlay::SetHotSpot(&sprite, 2, 3);
  // The hot spot is the point of the overlay that lies on the pointer, so the corner moves to 20 -
  // 2 = 18 and 20 - 3 = 17 while the pointer stays at 20, 20.
  EXPECT_EQ(sprite.X(), 18);
  EXPECT_EQ(sprite.Y(), 17);
  ScreenOverlay::MoveTo(&sprite, 20, 20);
  EXPECT_EQ(host_.count, requests + 1) << "one request until the paint";
  CompositorView::PaintNow(screen_.get(), true);
  // The top left corner is drawn, and the pixel just left of it still holds the pattern.
  EXPECT_EQ(At(18, 17), 0x07E0);
  EXPECT_EQ(At(17, 17), uint16_t((17 * W + 17) * 37));
}

TEST_F(ScreenOverlayTest, AViewPaintedBeneathAnOverlayLeavesItOnTop) {
  SolidOverlay sprite(0xFF00FF00);
  ASSERT_EQ(sprite.SetSize(6, 6, RGB565), STATUS_OK);
  ScreenOverlay::MoveTo(&sprite, 30, 20);
  ScreenOverlay::Add(screen_.get(), &sprite);
  CompositorView::PaintNow(screen_.get(), true);
  const int paints = sprite.paints;
  // The desktop paints white under and around it.
  CompositorView::Invalidate(screen_->GetDesktopView(), PixelRect{25, 15, 20, 20}, false);
  CompositorView::PaintNow(screen_.get(), true);
  EXPECT_EQ(At(32, 22), 0x07E0);
  EXPECT_EQ(At(26, 16), 0xFFFF);
  // One paint of the desktop costs one redraw of the overlay, however much of it was repainted.
  EXPECT_EQ(sprite.paints, paints + 1);
  // Taken down by the paint, what lies beneath is the desktop's white.
  PixelBuffer* back = screen_->BeginPaint();
  RectList updates;
  ASSERT_TRUE(ScreenOverlay::TakeDownOver(screen_.get(), back, &updates, PixelRect{30, 20, 1, 1}));
  screen_->EndPaint(&updates);
  // The rectangle was a single pixel at 30, 20, yet 32, 22 is cleared too: an overlay comes down
  // whole. White rather than the pattern shows that the pixels beneath were saved again after the
  // desktop's paint.
  EXPECT_EQ(At(32, 22), 0xFFFF);
}

TEST_F(ScreenOverlayTest, AnOverlayLeavingOrOutlivingItsScreenIsForgotten) {
  // On the heap so that it can be destroyed while the screen lives. The other overlay covers the
  // opposite case and outlives the screen.
  auto sprite = std::make_unique<SolidOverlay>(0xFF00FF00);
  ASSERT_EQ(sprite->SetSize(4, 4, RGB565), STATUS_OK);
  SolidOverlay other(0xFFFF0000);
  ScreenOverlay::Add(screen_.get(), &other);
  ScreenOverlay::Add(screen_.get(), sprite.get());
  ScreenOverlay::Add(screen_.get(), sprite.get());  // once only
  CompositorView::PaintNow(screen_.get(), true);
  // The newest overlay is the head of the list. Had the repeated Add linked it twice, Next would
  // not lead to the other one.
  EXPECT_EQ(screen_->overlays, sprite.get());
  EXPECT_EQ(sprite->Next(), &other);
  // Shown, it leaves a hole the views fill again.
  sprite.reset();
  EXPECT_EQ(screen_->overlays, &other);
  // The destroyed overlay can no longer put its saved pixels back, so the desktop is marked for
  // repainting instead.
  EXPECT_FALSE(screen_->GetDesktopView()->dirtyBounds.IsEmpty());
  screen_.reset();
  // The screen clears the links of overlays it leaves behind, so the overlay does not point at a
  // destroyed screen.
  EXPECT_EQ(other.Owner(), nullptr);
  EXPECT_EQ(other.Next(), nullptr);
}

TEST_F(ScreenOverlayTest, OutOfMemoryWhileOverlaysAreDrawnEndsInAFullRepaint) {
  SolidOverlay red(0xFFFF0000);
  SolidOverlay blue(0xFF0000FF);
  ASSERT_EQ(red.SetSize(9, 9, RGB565), STATUS_OK);
  ASSERT_EQ(blue.SetSize(6, 12, RGB565), STATUS_OK);
  ScreenOverlay::Add(screen_.get(), &red);
  ScreenOverlay::Add(screen_.get(), &blue);
  CompositorView::PaintNow(screen_.get(), true);
  int32_t step = 0;
  const uint64_t runs = SweepAllocationFailures([&] {
    // The positions change with each run, so there is something to take down and draw at whichever
    // allocation fails.
    ++step;
    // The remainders keep both overlays on the screen: red ends at most at 49 + 9 = 58 across and
    // 36 + 9 = 45 down.
    ScreenOverlay::MoveTo(&red, step % 50, step % 37);
    ScreenOverlay::MoveTo(&blue, 40 - step % 30, step % 29);
    CompositorView::Invalidate(screen_->GetDesktopView(), PixelRect{step % 40, 10, 12, 12}, false);
    CompositorView::PaintNow(screen_.get(), true);
  });
  EXPECT_GT(runs, 0u);
  // Whatever was dropped is painted again; then the screen is what a full
  // repaint gives.
  CompositorView::PaintNow(screen_.get(), true);
  const std::vector<uint16_t> healed = pixels_;
  screen_->RequestFullRepaint();
  CompositorView::PaintNow(screen_.get(), true);
  EXPECT_EQ(pixels_, healed);
  // Red was added first and is drawn last, so this pixel is red even where the two overlap.
  EXPECT_EQ(At(red.X() + 1, red.Y() + 1), 0xF800);
}

TEST_F(ScreenOverlayTest, OutOfMemoryForTheSaveBufferKeepsTheOldOne) {
  SolidOverlay sprite(0xFF00FF00);
  ASSERT_EQ(sprite.SetSize(4, 4, RGB565), STATUS_OK);
  // Too large to be held at all.
  EXPECT_EQ(sprite.SetSize(1 << 20, 1 << 20, RGB565), STATUS_NO_MEMORY);
  // The refused size must leave the old one in place, and not a new width with the old buffer.
  EXPECT_EQ(sprite.Width(), 4);
  SweepAllocationFailures([&] {
    const Status sized = sprite.SetSize(8, 8, RGB565);
    // Either the new size holds or the old one does. A failure that had already changed the width
    // would fail here.
    EXPECT_TRUE(sized == STATUS_OK || (sized == STATUS_NO_MEMORY && sprite.Width() == 4))
        << sized.Value();
  });
  // The sweep ends with a run in which the new size took effect.
  EXPECT_EQ(sprite.Width(), 8);
}

}  // namespace

namespace {

// Uses the same patterned screen. The sprite here is the one the screen makes for itself in
// ShowPointer.
class PointerSpriteTest : public ScreenOverlayTest {};

TEST_F(PointerSpriteTest, TheDefaultSpriteIsARedEllipseCentredOnThePointer) {
  ASSERT_EQ(screen_->ShowPointer(1), 0);
  ASSERT_EQ(screen_->ShowPointer(1), 0);  // added once
  PointerSprite* sprite = screen_->GetPointerSprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->Next(), nullptr);
  ScreenOverlay::MoveTo(sprite, 20, 10);
  CompositorView::PaintNow(screen_.get(), true);
  // The sprite is 5 pixels wide with the pointer at its middle, so it begins at 20 - 2 = 18 and 10
  // - 2 = 8.
  EXPECT_EQ(sprite->ShownRect().x, 18);
  EXPECT_EQ(sprite->ShownRect().y, 8);
  // 0xCD keeps its top five bits, 25, and 25 * 2048 is 0xC800.
  EXPECT_EQ(At(20, 10), 0xC800) << "the fill, 0xCD0000 in RGB565";
  EXPECT_EQ(At(18, 10), 0x8000) << "the outline";
  EXPECT_EQ(At(17, 10), uint16_t((10 * W + 17) * 37));

  // A different size keeps the default sprite.
  std::vector<uint32_t> image(16 * 16, 0xFF00FF00);
  // The stride of 64 fits 16 pixels of 4 bytes, so it is the size of the image that is refused.
  EXPECT_EQ(screen_->SetPointerImage(1, 1, 16, 16, 64, 0, reinterpret_cast<uint8_t*>(image.data()),
                                     nullptr, 1),
            -1);
  EXPECT_EQ(sprite->Width(), 5);
  ASSERT_EQ(screen_->ShowPointer(0), 0);
  // Hiding the pointer takes the sprite out of the overlay list.
  EXPECT_EQ(screen_->overlays, nullptr);
}

TEST_F(PointerSpriteTest, TheHostsImageIsDrawnWithItsHotSpotAndItsRowsChecked) {
  std::vector<uint32_t> image(4 * 3, 0xFF0000FF);
  uint8_t* pixels = reinterpret_cast<uint8_t*>(image.data());
  // A stride too short for a row, or rows past what memory can hold.
  EXPECT_EQ(screen_->SetPointerImage(0, 0, 4, 3, 15, 0, pixels, nullptr, 1), -1);
  // A row of 4 pixels needs 16 bytes, so 15 above is one short. Here the stride is long enough for
  // a row, but three such rows go past a 32-bit range.
  EXPECT_EQ(screen_->SetPointerImage(0, 0, 4, 3, INT32_MAX, 0, pixels, nullptr, 1), -1);
  ASSERT_EQ(screen_->SetPointerImage(1, 2, 4, 3, 16, 0, pixels, nullptr, 1), 0);
  ASSERT_EQ(screen_->ShowPointer(1), 0);
  ScreenOverlay::MoveTo(screen_->GetPointerSprite(), 30, 30);
  CompositorView::PaintNow(screen_.get(), true);
  // With the hot spot at 1, 2 the image covers x 29 to 32 and y 28 to 30. The first two checks are
  // opposite corners, the last two lie just outside.
  EXPECT_EQ(At(29, 28), 0x001F);
  EXPECT_EQ(At(32, 30), 0x001F);
  EXPECT_EQ(At(33, 30), uint16_t((30 * W + 33) * 37));
  EXPECT_EQ(At(29, 31), uint16_t((31 * W + 29) * 37));
}

TEST_F(PointerSpriteTest, OutOfMemoryMakingTheSpriteAnswersMinusTwoAndLeavesNone) {
  SweepAllocationFailures([&] {
    // Each run starts with a new screen. One that already had its sprite would not need to make
    // it, and the failure would be missed.
    screen_.reset();
    screen_ = std::make_unique<ScreenView>(W, H, W * 2, RGB565,
                                           reinterpret_cast<uint8_t*>(pixels_.data()));
    const int32_t shown = screen_->ShowPointer(1);
    // Success or -2 are the only answers allowed, and after -2 neither the sprite pointer nor the
    // overlay list may hold something half made.
    EXPECT_TRUE(shown == 0 ||
                (shown == -2 && screen_->GetPointerSprite() == nullptr && !screen_->overlays))
        << shown;
  });
}

}  // namespace
