// Thumbnails of embedded windows: the conversions between screen and
// document, the device's eight-pixel mean, and one-eighth copies that stay
// inside the window they show and inside the host's buffer.
#include "platforms/winmob/port/views/screen_thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gtest/gtest.h"
#include "platforms/winmob/port/tests/compositor_test_tree.h"
#include "platforms/winmob/port/views/screen_view.h"

namespace {

// These tests run ScreenThumbnail over a 240 x 320 RGB565 screen held in a plain vector.
// FixedWindow answers each query with the place, scroll and zoom last written to its fields, so a
// test steers the thumbnail by changing them before an Update call. Screen supplies the source
// pixels and a ScreenView over them. Where bounds matter, the output buffer is larger than its
// cells and filled with 0xAB, so that a stray write shows as a changed byte.
class FixedWindow final : public ThumbnailWindow {
 public:
  void GetThumbnailView(PixelRect* window, int32_t* scroll_x, int32_t* scroll_y,
                        int32_t* zoom) override {
    *window = rect;
    *scroll_x = sx;
    *scroll_y = sy;
    *zoom = z;
  }
  PixelRect rect{0, 0, 240, 320};
  int32_t sx = 0;
  int32_t sy = 0;
  int32_t z = 100;
};

bool Same(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A document position is (screen - window) * 100 / zoom + scroll, and a size is scaled by 100 /
// zoom. In the second case x is (50 - 10) / 2 + 100 = 120 and the width 30 / 2 = 15. In the last,
// (5 - 10) * 100 / 300 is -1.67 and becomes -1, not -2.
TEST(ScreenThumbnailTest, ScreenAndDocumentRectanglesConvertByPlaceScrollAndZoom) {
  struct Case {
    PixelRect screen;
    int32_t wx, wy, sx, sy, zoom;
    PixelRect document;
  } cases[] = {
      {{10, 20, 30, 40}, 0, 0, 0, 0, 100, {10, 20, 30, 40}},
      {{50, 60, 30, 40}, 10, 20, 100, 200, 200, {120, 220, 15, 20}},
      {{15, 25, 33, 7}, 10, 20, 0, 0, 50, {10, 10, 66, 14}},
      // Truncated toward zero, left of the window too.
      {{5, 5, 3, 3}, 10, 10, 0, 0, 300, {-1, -1, 1, 1}},
  };
  for (const Case& c : cases) {
    const PixelRect d = ScreenThumbnail::ScreenToDocument(c.screen, c.wx, c.wy, c.sx, c.sy, c.zoom);
    EXPECT_TRUE(Same(d, c.document)) << d.x << "," << d.y << " " << d.width << "x" << d.height;
  }
  // The way back gives (120 - 100) * 2 + 10 = 50. It is exact here because the division in the
  // second case left no remainder.
  const PixelRect back =
      ScreenThumbnail::DocumentToScreen(PixelRect{120, 220, 15, 20}, 10, 20, 100, 200, 200);
  EXPECT_TRUE(Same(back, PixelRect{50, 60, 30, 40}));
}

TEST(ScreenThumbnailTest, TheMeanKeepsValuesWithoutLowBitsAndBleedsTheOthers) {
  const uint16_t dark[8] = {0x0808, 0x0808, 0x0808, 0x0808, 0x0808, 0x0808, 0x0808, 0x0808};
  const uint16_t light[8] = {0xF8F8, 0xF8F8, 0xF8F8, 0xF8F8, 0xF8F8, 0xF8F8, 0xF8F8, 0xF8F8};
  // Both values have the low three bits of each byte clear, so an eighth of each pixel is exact
  // and eight of them add up to the value again.
  EXPECT_EQ(ScreenThumbnail::Average(dark), 0x0808);
  EXPECT_EQ(ScreenThumbnail::Average(light), 0xF8F8);
  // Half and half, and the low bits carried through their own sum.
  const uint16_t mixed[8] = {0x0808, 0x0808, 0x0808, 0x0808, 0x0000, 0x0000, 0x0000, 0x0000};
  // In RGB565 0x0808 is red 1, green 0, blue 8. The mean 0x0404 has red 0 and green 32: the half
  // unit of red falls into the top bit of green.
  EXPECT_EQ(ScreenThumbnail::Average(mixed), 0x0404);
  // Each byte holds only bits that a division by eight would drop, so the result depends on
  // keeping the remainders: 8 * 7 / 8 = 7.
  const uint16_t low[8] = {0x0707, 0x0707, 0x0707, 0x0707, 0x0707, 0x0707, 0x0707, 0x0707};
  EXPECT_EQ(ScreenThumbnail::Average(low), 0x0707);
}

struct Screen {
  Screen()
      : pixels(240 * 320, 0x0808),
        view(240, 320, 480, 3, reinterpret_cast<uint8_t*>(pixels.data())) {
    PortPixelRoutines::Install();
    // The left half light, the right half dark.
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 120; ++x) pixels[size_t(y) * 240 + size_t(x)] = 0xF8F8;
  }
  // Declared before view, because members are initialised in this order and view's constructor
  // takes the address of these pixels. Resizing the vector later would leave view with a stale
  // address.
  std::vector<uint16_t> pixels;
  ScreenView view;
};

TEST(ScreenThumbnailTest, APaintedRectangleIsCopiedAtOneEighthInsideItsWindowOnly) {
  Screen screen;
  FixedWindow window;
  // 30 x 40 cells with room to spare after each row and a guard row.
  const int32_t stride = 30 * 2 + 6;
  std::vector<uint8_t> buffer(size_t(stride) * 41, 0xAB);
  ScreenThumbnail thumbnail(&window, buffer.data(), 30, 40, stride);
  // Joins two bytes, low byte first, since the buffer is addressed in bytes and its rows are 66
  // bytes apart.
  auto cell = [&](int x, int y) {
    return uint16_t(buffer[size_t(y) * stride + x * 2] | buffer[size_t(y) * stride + x * 2 + 1]
                                                             << 8);
  };
  // The constructor has already filled the cells with white, before any Update.
  EXPECT_EQ(cell(0, 0), 0xFFFF);
  EXPECT_EQ(buffer[60], 0xAB) << "only the row's cells are filled";

  // Outside the window nothing changes.
  window.rect = PixelRect{0, 0, 120, 160};
  // The window covers x 0 to 119 and y 0 to 159, and the painted rectangle starts at (120, 160),
  // so they meet at a corner without sharing a pixel.
  thumbnail.Update(reinterpret_cast<uint8_t*>(screen.pixels.data()), 240, 320, 480,
                   PixelRect{120, 160, 120, 160});
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(cell(x, y), 0xFFFF) << x << "," << y;

  window.rect = PixelRect{0, 0, 240, 320};
  thumbnail.Update(reinterpret_cast<uint8_t*>(screen.pixels.data()), 240, 320, 480,
                   PixelRect{0, 0, 240, 320});
  EXPECT_EQ(cell(0, 0), 0xF8F8);
  // One cell stands for eight screen pixels. Column 14 covers x 112 to 119, the last light ones,
  // and column 15 starts at 120, the first dark one.
  EXPECT_EQ(cell(14, 39), 0xF8F8);
  EXPECT_EQ(cell(15, 0), 0x0808);
  EXPECT_EQ(cell(29, 39), 0x0808);
  for (size_t i = size_t(stride) * 40; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB);
  // Bytes 60 to 65 of each row lie between the cells and the next row, and must keep their
  // filling.
  for (int y = 0; y < 40; ++y)
    for (int i = 60; i < stride; ++i) ASSERT_EQ(buffer[size_t(y) * stride + i], 0xAB);
}

TEST(ScreenThumbnailTest, AZoomedOrScrolledWindowNeverWritesOutsideTheBuffer) {
  Screen screen;
  FixedWindow window;
  // Twenty rows of 40 bytes and one guard row, which is checked after all the zoom and scroll
  // combinations have run.
  std::vector<uint8_t> buffer(20 * 2 * 21, 0xAB);
  ScreenThumbnail thumbnail(&window, buffer.data(), 20, 20, 40);
  for (int32_t zoom : {25, 50, 100, 250, 1000}) {
    for (int32_t scroll : {-500, 0, 7, 150}) {
      window.z = zoom;
      window.sx = scroll;
      window.sy = scroll;
      // A window larger than the screen: reads stay on the screen too.
      window.rect = PixelRect{-40, -40, 400, 400};
      thumbnail.Update(reinterpret_cast<uint8_t*>(screen.pixels.data()), 240, 320, 480,
                       PixelRect{0, 0, 240, 320});
    }
  }
  for (size_t i = 20 * 2 * 20; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAB);
}

TEST(ScreenThumbnailTest, TheScreenBringsItsThumbnailUpToDateAfterEachPaint) {
  compositor_test::PaintRequests host;
  Screen screen;
  FixedWindow window;
  std::vector<uint8_t> buffer(30 * 2 * 40, 0);
  ScreenThumbnail thumbnail(&window, buffer.data(), 30, 40, 60);
  screen.view.SetThumbnail(&thumbnail);
  EXPECT_EQ(screen.view.GetThumbnail(), &thumbnail);
  // Attaching may already have written cells. Clearing them means that the values compared below
  // come from the paint.
  std::fill(buffer.begin(), buffer.end(), 0);
  // The desktop paints the whole screen in its colour.
  screen.view.SetBackgroundColor(0xFF102030);
  CompositorView::PaintNow(&screen.view, true);
  const uint16_t painted = screen.pixels[0];
  // A black desktop would look the same as the cleared buffer, and the check would pass without a
  // copy.
  ASSERT_NE(painted, 0);
  // The desktop has one colour, so whichever eight pixels a cell samples, its mean is that of
  // eight equal values.
  const uint16_t eight[8] = {painted, painted, painted, painted,
                             painted, painted, painted, painted};
  const uint16_t mean = ScreenThumbnail::Average(eight);
  for (int i = 0; i < 30 * 40; ++i) {
    ASSERT_EQ(uint16_t(buffer[size_t(i) * 2] | buffer[size_t(i) * 2 + 1] << 8), mean) << i;
  }
}

}  // namespace
