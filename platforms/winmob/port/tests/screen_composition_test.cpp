// A 480 x 640 RGB565 screen with two embedded windows whose child views
// paint test patterns, the pointer sprite moving over them: the host hears
// of rectangles that cover every changed pixel and lie inside what changed,
// the back buffer equals a full repaint, and on Xvfb the screen blitted into
// a stand-in window is what an xwd screenshot of it shows.
#include <gtest/gtest.h>
#include <wince/gdi.h>
#include <wince/stand_in.h>
#include <wince/window.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platforms/winmob/port/graphics/port_pixel_routines.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/views/pointer_sprite.h"
#include "platforms/winmob/port/views/screen_view.h"
#include "platforms/winmob/port/tests/xvfb_screen_check.h"
#include "testing/xvfb_peer.h"

namespace {

using wince::StandIn;

constexpr int32_t W = 480;
constexpr int32_t H = 640;

// Stripes of two colours, four pixels wide, across or down.
class StripeView final : public CompositorView {
 public:
  // The colours are public so that a test can change them and invalidate the view. The direction
  // is fixed for its life.
  StripeView(const PixelRect& r, uint32_t a, uint32_t b, bool across)
      : a(a), b(b), across_(across) {
    rect = r;
  }
  void Paint(const PixelRect& bounds, PixelBuffer* target) override {
    const int32_t from = across_ ? bounds.y : bounds.x;
    const int32_t to = across_ ? bounds.Bottom() : bounds.Right();
    // Starts at the multiple of 4 at or below the edge, so stripes keep their places however small
    // the painted part is; otherwise a partial paint would differ from a full one. From 10 it
    // starts at 8. Adding 4 before the second remainder keeps this true below zero: from -3 it
    // starts at -4.
    for (int32_t at = from - ((from % 4) + 4) % 4; at < to; at += 4) {
      // Stripes alternate by index: 8 / 4 = 2 is even and takes a, 12 / 4 = 3 is odd and takes b.
      const uint32_t colour = ((at / 4) & 1) ? b : a;
      const PixelRect stripe = across_ ? PixelRect{bounds.x, at, bounds.width, 4}
                                       : PixelRect{at, bounds.y, 4, bounds.height};
      PixelRect inside;
      // The first stripe may begin before the bounds and the last may end after them. With bounds
      // from 10, the stripe from 8 to 12 is cut to 10 to 12.
      PixelRect::Intersection(&inside, stripe, bounds);
      if (!inside.IsEmpty()) FillPixelBufferRect(target, inside, colour);
    }
  }
  uint32_t a;
  uint32_t b;

 private:
  bool across_;
};

// The paint callback is a plain function without a context argument, so the rectangles are
// gathered in a global that SetUp clears.
std::vector<PixelRect> g_reported;

// Appends, so a paint that reports in several calls is still collected whole.
void Record(const PixelRect* rects, int32_t count, ScreenView*) {
  g_reported.insert(g_reported.end(), rects, rects + count);
}

bool Inside(const PixelRect& inner, const PixelRect& outer) {
  // Shared edges count as inside. An empty outer rectangle admits no rectangle with an area, so an
  // unset place below excuses nothing.
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

class ScreenCompositionTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    PortPixelRoutines::Install();
    g_reported.clear();
    // The screen's pixels are a DIB section the stand-in can blit.
    wince::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = W;
    // A negative height makes the rows run from the top down, so pixel x, y is at y * W + x, as
    // the tests index it.
    info.bmiHeader.biHeight = -H;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = wince::BI_BITFIELDS;
    // The masks for 5 bits of red, 6 of green and 5 of blue, which BI_BITFIELDS takes from the
    // colour table.
    info.bmiColors[0] = 0xF800;
    info.bmiColors[1] = 0x07E0;
    info.bmiColors[2] = 0x001F;
    memory_ = wince::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = wince::CreateDIBSection(memory_, &info, wince::DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    wince::SelectObject(memory_, bitmap_);
    pixels_ = static_cast<uint16_t*>(bits);
    // The screen draws straight into the bitmap's memory. A row is 480 * 2 = 960 bytes, a multiple
    // of 4, so the DIB adds no padding and the stride matches.
    screen_ = std::make_unique<ScreenView>(W, H, W * 2, 3, reinterpret_cast<uint8_t*>(pixels_));
    screen_->SetPaintCallback(&Record);
    CompositorView* desktop = screen_->GetDesktopView();
    const PixelRect windows[2] = {{0, 0, W, 320}, {0, 320, W, 320}};
    for (int i = 0; i < 2; ++i) {
      auto* window = new StripeView(windows[i], 0xFF204060, 0xFF406080, true);
      CompositorView::AddChild(desktop, window, nullptr);
      // Window i holds children i * 2 and i * 2 + 1, striped in opposite directions, so
      // children_[3] is the right-hand child of the lower window.
      children_[i * 2] =
          new StripeView(PixelRect{20, 20, 200, 280}, 0xFFF80000, 0xFF00FC00, i == 0);
      children_[i * 2 + 1] =
          new StripeView(PixelRect{240, 20, 220, 280}, 0xFF0000F8, 0xFFFFFF00, i != 0);
      CompositorView::AddChild(window, children_[i * 2], nullptr);
      CompositorView::AddChild(window, children_[i * 2 + 1], children_[i * 2]);
    }
    ASSERT_EQ(screen_->ShowPointer(1), 0);
    // The first paint happens here, so the tests compare against a finished screen with the
    // pointer on it.
    CompositorView::PaintNow(screen_.get(), true);
  }
  void TearDown() override {
    // The screen goes first because its pixels belong to the bitmap. The DC goes before the bitmap
    // because a bitmap cannot be deleted while it is selected into one.
    screen_.reset();
    wince::DeleteDC(memory_);
    wince::DeleteObject(bitmap_);
    PortFixture::TearDown();
  }
  std::vector<uint16_t> Pixels() const {
    return std::vector<uint16_t>(pixels_, pixels_ + size_t(W) * H);
  }

  wince::HDC memory_ = nullptr;
  wince::HBITMAP bitmap_ = nullptr;
  uint16_t* pixels_ = nullptr;
  std::unique_ptr<ScreenView> screen_;
  StripeView* children_[4] = {};
};

TEST_F(ScreenCompositionTest, TheHostHearsOfEveryChangedPixelAndOfNothingElse) {
  PointerSprite* sprite = screen_->GetPointerSprite();
  ASSERT_NE(sprite, nullptr);
  for (int step = 0; step < 40; ++step) {
    std::vector<uint16_t> before = Pixels();
    // Taken before the move, since the sprite is to be erased where it was last drawn.
    const PixelRect old_place = sprite->IsShown() ? sprite->ShownRect() : PixelRect{};
    PixelRect changed_view{};
    // The path ends at 439, 600, still on the screen, and passes into the lower window at step 21,
    // where y is 330.
    ScreenOverlay::MoveTo(sprite, 10 + step * 11, 15 + step * 15);
    if (step % 10 == 5) {
      // A child view of the second window paints new colours.
      StripeView* child = children_[3];
      child->a = 0xFF00FCF8;
      // The colour depends on the step, so each repaint changes pixels: the blue part is 0xF3 at
      // step 5 and 0xE9 at step 15, which still differ in their top five bits.
      child->b = 0xFFF800F8 - uint32_t(step);
      CompositorView::Invalidate(child, PixelRect{0, 0, child->rect.width, child->rect.height},
                                 false);
      int32_t x = 0, y = 0;
      // Reports are in screen coordinates. The child at 240, 20 in a window at 0, 320 gives 240,
      // 340.
      CompositorView::LocalToRoot(child, &x, &y);
      changed_view = PixelRect{x, y, child->rect.width, child->rect.height};
    }
    // Cleared just before the paint, so that only its own rectangles are judged.
    g_reported.clear();
    CompositorView::PaintNow(screen_.get(), true);
    const PixelRect new_place = sprite->ShownRect();
    for (const PixelRect& r : g_reported) {
      // Half of the proof: nothing is reported outside the sprite's old and new places and the
      // repainted child.
      EXPECT_TRUE(Inside(r, old_place) || Inside(r, new_place) || Inside(r, changed_view))
          << step << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    const std::vector<uint16_t> after = Pixels();
    for (int32_t y = 0; y < H; ++y) {
      for (int32_t x = 0; x < W; ++x) {
        // The other half: a pixel that changed must be covered, while one that kept its value may
        // be reported or not.
        if (after[size_t(y) * W + x] == before[size_t(y) * W + x]) continue;
        bool covered = false;
        for (const PixelRect& r : g_reported)
          covered = covered || PixelRect::ContainsPoint(r, x, y);
        ASSERT_TRUE(covered) << step << ": " << x << "," << y;
      }
    }
  }
  // A full repaint gives the same screen, sprite and all.
  const std::vector<uint16_t> moved = Pixels();
  screen_->RequestFullRepaint();
  CompositorView::PaintNow(screen_.get(), true);
  // A trail left by the sprite, or a stripe out of step, would vanish in the full repaint and show
  // up as a difference.
  EXPECT_EQ(Pixels(), moved);
}

TEST_F(ScreenCompositionTest, TheScreenBlittedIntoAWindowOnXvfbIsWhatAScreenshotShows) {
  nimbo_testing::XvfbPeer xvfb;
  // The server's screen is 20 pixels larger each way than the one shown.
  ASSERT_TRUE(xvfb.Start(W + 20, H + 20)) << xvfb.Error();
  StandIn::SetDisplay(xvfb.Display());
  // Puts the sprite in the gap between the child views, x 220 to 240, just below the border of the
  // two windows at y 320.
  ScreenOverlay::MoveTo(screen_->GetPointerSprite(), 230, 330);
  CompositorView::PaintNow(screen_.get(), true);
  xvfb_screen::ExpectShownOnTheServer(xvfb.Display(), memory_, pixels_, W, H);
  StandIn::SetDisplay("");
}

}  // namespace
