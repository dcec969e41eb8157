/*
 * Sets up the root first, then hands it a desktop view covering the same width and height from
 * 0,0.
 */
#include "embed/window_control/host_view_screen.h"

#include "core/base/memory/own.h"

Status HostViewScreen::Init(int32_t width, int32_t height) {
  MakeRoot(this, width, height);
  Own<CompositorView> desktop = MakeOwn<CompositorView>();
  if (!desktop) return STATUS_NO_MEMORY;
  desktop->rect = PixelRect{0, 0, width, height};
  desktop_ = desktop.release();
  AddChild(this, desktop_, nullptr);  // the root owns it from here
  return STATUS_OK;
}
