// Shown windows paint into their surfaces through WM_PAINT; on an X display
// (Xvfb from the peer launcher) a screenshot of the X window equals them,
// and without one the same painting runs headless.
#include <cstdio>

#include "gtest/gtest.h"
#include "testing/xvfb_peer.h"
#include "wince/gdi.h"
#include "wince/stand_in.h"
#include "wince/testing/device_fixture.h"
#include "wince/window.h"

namespace wince {
namespace {

int g_paints = 0;

LRESULT PaintProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
  ++g_paints;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HBRUSH blue = CreateSolidBrush(RGB(20, 40, 200));
  HBRUSH green = CreateSolidBrush(RGB(0, 180, 60));
  RECT all{0, 0, 64, 40};
  RECT corner{40, 20, 64, 40};
  FillRect(dc, &all, blue);
  FillRect(dc, &corner, green);
  SetTextColor(dc, RGB(255, 255, 0));
  SetBkMode(dc, TRANSPARENT);
  ExtTextOutW(dc, 2, 2, 0, nullptr, u"Nimbo", 5, nullptr);
  EndPaint(window, &paint);
  DeleteObject(blue);
  DeleteObject(green);
  return 0;
}

class WindowDisplayTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    InstallFonts();
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = PaintProcedure;
    window_class.lpszClassName = u"paint test";
    ASSERT_NE(RegisterClassW(&window_class), 0);
    g_paints = 0;
  }
  void TearDown() override {
    UnregisterClassW(u"paint test", nullptr);
    DeviceFixture::TearDown();
  }

  // Shows a window, runs its paint and answers its surface.
  HWND ShowAndPaint(std::vector<uint32_t>* pixels) {
    HWND window = CreateWindowExW(0, u"paint test", u"", WS_POPUP, 10, 12, 30, 30, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(MoveWindow(window, 10, 12, 64, 40, FALSE));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(ShowWindow(window, SW_SHOW));
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(g_paints, 1);  // one WM_PAINT for one pending update
    int width = 0;
    int height = 0;
    EXPECT_TRUE(StandIn::WindowPixels(window, pixels, &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 40);
    return window;
  }
};

// The X window's pixels as xwd sees them, through a PNG made by ImageMagick.
std::vector<uint32_t> Screenshot(const std::string& display, unsigned long id, const std::string& folder) {
  std::string png = folder + "/shot.png";
  std::string rgb = folder + "/shot.rgb";
  std::string command = "DISPLAY=" + display + " xwd -silent -id " + std::to_string(id) + " | convert xwd:- " + png +
                        " && convert " + png + " -depth 8 rgb:" + rgb;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<uint32_t> pixels;
  FILE* file = std::fopen(rgb.c_str(), "rb");
  if (file == nullptr) return pixels;
  unsigned char triple[3];
  while (std::fread(triple, 1, 3, file) == 3) {
    pixels.push_back((uint32_t{triple[0]} << 16) | (uint32_t{triple[1]} << 8) | triple[2]);
  }
  std::fclose(file);
  return pixels;
}

TEST_F(WindowDisplayTest, AShownWindowOnXvfbLooksLikeItsSurface) {
  nimbo_testing::XvfbPeer xvfb;
  ASSERT_TRUE(xvfb.Start(200, 150)) << xvfb.Error();
  StandIn::SetDisplay(xvfb.Display());
  std::vector<uint32_t> pixels;
  HWND window = ShowAndPaint(&pixels);
  EXPECT_EQ(pixels[0], 0x1428C8u);
  EXPECT_EQ(pixels[39 * 64 + 63], 0x00B43Cu);
  unsigned long id = StandIn::WindowXId(window);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Screenshot(xvfb.Display(), id, root_), pixels);
  // Drawing outside a paint reaches the X window too.
  HDC dc = GetDC(window);
  RECT stripe{0, 10, 64, 12};
  FillRect(dc, &stripe, GetStockObject(WHITE_BRUSH));
  ReleaseDC(window, dc);
  int width, height;
  StandIn::WindowPixels(window, &pixels, &width, &height);
  EXPECT_EQ(pixels[11 * 64 + 5], 0xFFFFFFu);
  EXPECT_EQ(Screenshot(xvfb.Display(), id, root_), pixels);
  EXPECT_TRUE(DestroyWindow(window));
  StandIn::SetDisplay("");
  // The server going away leaves the stand-in drawing headless.
  StandIn::SetDisplay(xvfb.Display());
  HWND second = CreateWindowExW(0, u"paint test", u"", WS_POPUP, 0, 0, 64, 40, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(second, SW_SHOW);
  xvfb.Stop();
  HDC late = GetDC(second);
  RECT all{0, 0, 64, 40};
  EXPECT_EQ(FillRect(late, &all, GetStockObject(BLACK_BRUSH)), 1);
  ReleaseDC(second, late);
  EXPECT_TRUE(DestroyWindow(second));
}

TEST_F(WindowDisplayTest, WithoutADisplayTheSamePaintingRunsHeadless) {
  StandIn::SetDisplay("");
  std::vector<uint32_t> pixels;
  HWND window = ShowAndPaint(&pixels);
  EXPECT_EQ(StandIn::WindowXId(window), 0u);
  EXPECT_EQ(pixels[0], 0x1428C8u);
  EXPECT_EQ(pixels[39 * 64 + 63], 0x00B43Cu);
  int yellow = 0;
  for (uint32_t p : pixels) yellow += p == 0xFFFF00u;
  EXPECT_GT(yellow, 5);  // the text
  // An invalidated part alone is painted: the clip is the update area.
  RECT part{0, 0, 8, 8};
  InvalidateRect(window, &part, FALSE);
  InvalidateRect(window, &part, FALSE);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(g_paints, 2);
  EXPECT_TRUE(DestroyWindow(window));
}

}  // namespace
}  // namespace wince
