// DruvScreenInfo: the embedding layer's answers to the core's questions
// about the device screen (width, height, colour depth, resolution). The
// screen view's size is given at the maximum zoom, so that layout sees the
// page as the viewport shows it.
//
// Threads: the core thread. It reads the screen under the screen's lock.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/port/port_screen_info.h"

class DruvHostView;
class DruvWindow;

class DruvScreenInfo : public PortScreenInfo {
 public:
  // The host view an embedded window shows; the windows' maker fills it,
  // since a window does not keep its view. Null for none.
  using WindowViewLookup = DruvHostView* (*)(DruvWindow* window);
  static void SetWindowViewLookup(WindowViewLookup lookup) noexcept;

  // 0, or -2 with out null.
  [[nodiscard]] static Status Create(Own<PortScreenInfo>* out);

  int32_t GetWidth(PortWindow* window) override;
  int32_t GetHeight(PortWindow* window) override;
  void GetScreenRect(PixelRect* out) override;
  int32_t GetColorDepth() override;
  int32_t Reserved() override { return 1; }
  void GetDpi(int32_t* dpi) override;
  void GetLogicalDpi(int32_t* x, int32_t* y) override;
  int32_t GetBitmapSize(int32_t width, int32_t height) override;
  void GetWindowRect(PixelRect* out, PortWindow* window) override;
  void GetWindowRectAgain(PixelRect* out, PortWindow* window) override {
    GetWindowRect(out, window);
  }

  // Dots per inch of a device screen of that size.
  static int32_t DpiForScreen(int32_t width, int32_t height);

 private:
  // The window's view, else the default view; null before any view.
  static DruvHostView* ViewOf(PortWindow* window);
  // The view's extent, or the screen's at the maximum zoom for the screen
  // view; the device's own without any view.
  static int32_t Extent(PortWindow* window, bool horizontal);
};
