// Screens over host buffers: a 240 x 320 RGB565 screen paints white where no
// window covers its desktop, the back buffer carries alpha only when asked,
// a resize to a new buffer repaints it whole, a full repaint requested while
// painting follows the paint, and the host hears of work once per paint.
#include "platforms/winmob/port/views/screen_view.h"

#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"

namespace {

using compositor_test::PaintRequests;

// These tests drive ScreenView through its paint cycle over memory the test owns. Screen565
// installs the pixel routines, then builds a view with rows of w * 2 bytes over pixels preset to
// 0x1234, so that unpainted ones stand out from white. Some tests paint through
// CompositorView::PaintNow; others hold a paint open between BeginPaint and EndPaint to see what
// is refused or put off until it ends. PaintRequests counts how often the host is asked to paint.
struct Screen565 {
  Screen565(int32_t w, int32_t h) : pixels(size_t(w) * h, 0x1234) {
    PortPixelRoutines::Install();
    view = std::make_unique<ScreenView>(w, h, w * 2, 3, reinterpret_cast<uint8_t*>(pixels.data()));
  }
  std::vector<uint16_t> pixels;
  std::unique_ptr<ScreenView> view;
};

TEST(ScreenViewTest, PaintsWhiteWhereNoWindowCoversTheDesktop) {
  PaintRequests host;
  Screen565 screen(240, 320);
  CompositorView::PaintNow(screen.view.get(), true);
  for (uint16_t p : screen.pixels) ASSERT_EQ(p, 0xFFFF);
  EXPECT_EQ(screen.view->GetPixelFormat(), 3u);
  // Further requests stop at a view whose paint is already pending, so the host hears once until
  // the work is done.
  EXPECT_EQ(host.count, 1);
  EXPECT_FALSE(screen.view->IsPainting());
}

TEST(ScreenViewTest, TheBackBufferCarriesAlphaOnlyWhenAsked) {
  std::vector<uint32_t> pixels(16 * 16);
  // Rows are 16 pixels of four bytes, hence the stride of 64.
  ScreenView screen(16, 16, 64, 0, reinterpret_cast<uint8_t*>(pixels.data()));
  EXPECT_EQ(screen.BeginPaint()->blitMode, BLIT_COPY);
  screen.EndPaint(nullptr);
  screen.SetIgnoreDestinationAlpha(false);
  PixelBuffer* back = screen.BeginPaint();
  EXPECT_EQ(back->blitMode, BLIT_ALPHA);
  EXPECT_EQ(back->width, 16);
  EXPECT_TRUE(screen.IsPainting());
  screen.EndPaint(nullptr);
}

TEST(ScreenViewTest, AResizeToANewBufferRepaintsItWhole) {
  PaintRequests host;
  Screen565 screen(64, 48);
  CompositorView::PaintNow(screen.view.get(), true);
  std::vector<uint16_t> larger(80 * 60, 0x1234);
  // Opens a paint by hand so that the resize arrives in the middle of it.
  screen.view->BeginPaint();
  EXPECT_EQ(screen.view->Resize(80, 60, 160, reinterpret_cast<uint8_t*>(larger.data())), 1)
      << "refused while painting";
  screen.view->EndPaint(nullptr);
  // The same call succeeds with 0 once the paint has ended.
  EXPECT_EQ(screen.view->Resize(80, 60, 160, reinterpret_cast<uint8_t*>(larger.data())), 0);
  EXPECT_EQ(screen.view->GetDesktopView()->rect.width, 80);
  CompositorView::PaintNow(screen.view.get(), true);
  for (uint16_t p : larger) ASSERT_EQ(p, 0xFFFF);
}

TEST(ScreenViewTest, AFullRepaintRequestedWhilePaintingFollowsThePaint) {
  PaintRequests host;
  Screen565 screen(32, 32);
  // Uses up the first dirty area, so that what is dirty later comes from the request alone.
  CompositorView::PaintNow(screen.view.get(), true);
  screen.view->BeginPaint();
  screen.view->RequestFullRepaint();
  EXPECT_TRUE(screen.view->IsFullRepaintRequested());
  EXPECT_TRUE(screen.view->GetDesktopView()->dirtyBounds.IsEmpty())
      << "nothing until the paint ends";
  screen.view->EndPaint(nullptr);
  EXPECT_FALSE(screen.view->IsFullRepaintRequested());
  const PixelRect d = screen.view->GetDesktopView()->dirtyBounds;
  EXPECT_TRUE(d.x == 0 && d.y == 0 && d.width == 32 && d.height == 32);
  // One request came before the first paint and the second when EndPaint carried out the postponed
  // repaint.
  EXPECT_EQ(host.count, 2);
}

}  // namespace
