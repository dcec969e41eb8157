// HostViewScreen: the screen root a host view's platform windows are
// placed on, of the view's size, with a desktop that fills it. The host
// view's own pixels are painted by the paint calls, not through this root,
// so a paint through it draws nothing.
//
// Threads: the core thread.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/port/compositor_root.h"

class HostViewScreen final : public CompositorRoot {
 public:
  HostViewScreen() noexcept = default;
  // The desktop is the root's child and goes with it. STATUS_NO_MEMORY.
  [[nodiscard]] Status Init(int32_t width, int32_t height);

  void RequestFullRepaint() override {}
  uint32_t GetPixelFormat() override { return 0; }
  PixelBuffer* BeginPaint() override { return nullptr; }
  void EndPaint(const RectList*) override {}
  CompositorView* GetDesktopView() override { return desktop_; }

 private:
  CompositorView* desktop_ = nullptr;
};
