// The check that a 16-bit screen reaches the X server whole: its DIB
// section is blitted into a stand-in window, whose pixels must hold the
// screen's colours and equal what xwd reads of the window (through
// ImageMagick).
#pragma once

#include <gtest/gtest.h>
#include <wince/gdi.h>
#include <wince/stand_in.h>
#include <wince/window.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace xvfb_screen {

// The X window's pixels as xwd sees them.
inline std::vector<uint32_t> Screenshot(const std::string& display, unsigned long id,
                                        const std::string& folder) {
  const std::string png = folder + "/shot.png";
  const std::string rgb = folder + "/shot.rgb";
  const std::string command = "DISPLAY=" + display + " xwd -silent -id " + std::to_string(id) +
                              " | convert xwd:- " + png + " && convert " + png +
                              " -depth 8 rgb:" + rgb;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<uint32_t> pixels;
  FILE* file = std::fopen(rgb.c_str(), "rb");
  if (!file) return pixels;
  unsigned char triple[3];
  while (std::fread(triple, 1, 3, file) == 3)
    pixels.push_back((uint32_t{triple[0]} << 16) | (uint32_t{triple[1]} << 8) | triple[2]);
  std::fclose(file);
  return pixels;
}

inline wince::LRESULT PlainProcedure(wince::HWND window, wince::UINT message, wince::WPARAM wparam,
                                     wince::LPARAM lparam) {
  return wince::DefWindowProcW(window, message, wparam, lparam);
}

// The stand-in's display must already name the X server's.
inline void ExpectShownOnTheServer(const std::string& display, wince::HDC memory,
                                   const uint16_t* screen, int32_t width, int32_t height) {
  wince::WNDCLASSW window_class{};
  window_class.lpfnWndProc = &PlainProcedure;
  window_class.lpszClassName = u"screen check";
  ASSERT_NE(wince::RegisterClassW(&window_class), 0);
  wince::HWND window = wince::CreateWindowExW(0, u"screen check", u"", wince::WS_POPUP, 0, 0,
                                              width, height, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  wince::ShowWindow(window, wince::SW_SHOW);
  wince::MSG message;
  while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE))
    wince::DispatchMessageW(&message);
  wince::HDC dc = wince::GetDC(window);
  EXPECT_TRUE(wince::BitBlt(dc, 0, 0, width, height, memory, 0, 0, wince::SRCCOPY));
  wince::ReleaseDC(window, dc);

  std::vector<uint32_t> shown;
  int shown_width = 0, shown_height = 0;
  EXPECT_TRUE(wince::StandIn::WindowPixels(window, &shown, &shown_width, &shown_height));
  EXPECT_EQ(shown_width, width);
  EXPECT_EQ(shown_height, height);
  // The window holds the screen's colours ...
  for (size_t i = 0; i < shown.size() && i < size_t(width) * size_t(height); ++i) {
    const uint32_t p = shown[i];
    const uint16_t reduced =
        uint16_t(((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F));
    if (reduced != screen[i]) {
      ADD_FAILURE() << "the window differs at " << i % width << "," << i / width;
      break;
    }
  }
  // ... and the X server shows the window's.
  const unsigned long id = wince::StandIn::WindowXId(window);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(Screenshot(display, id, wince::StandIn::DeviceRoot()), shown);
  wince::DestroyWindow(window);
  wince::UnregisterClassW(u"screen check", nullptr);
}

}  // namespace xvfb_screen
