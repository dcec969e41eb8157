// NativeChildWindow: a native device window living on top of a platform
// window (the host window of an embedded control). The platform window
// keeps such records in a list, not owning them, and has them follow its
// activation, moves and pan or zoom gestures; the plug-ins create, move and
// close them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

class CompositorView;

class NativeChildWindow : public ListItem {
 public:
  // The native window in the view at rect, scaled by percent.
  [[nodiscard]] virtual Status Init(const PixelRect& rect, int32_t scale_percent,
                                    CompositorView* parent_view) = 0;
  ~NativeChildWindow() override = default;
  virtual void Reserved3() {}
  virtual void Reserved4() {}
  // Shown without activating it.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetClip(int32_t x, int32_t y) = 0;
  virtual void SetSize(int32_t width, int32_t height) = 0;
  // The native window's handle, a pointer-sized word.
  virtual intptr_t GetHandle() = 0;
  virtual void SetHandle(intptr_t handle) = 0;
  virtual void Reserved11() {}
  virtual void Detach() = 0;

  // Each sends the native window its registered message with the flag; a
  // handle that is no longer a window is skipped.
  virtual void NotifyActivation(int32_t flag) = 0;
  virtual void NotifyFreeze(int32_t flag) = 0;
  // Posts the position (from its view) and the size to the native window.
  virtual void Reposition() = 0;
};
