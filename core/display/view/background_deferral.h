// BackgroundDeferral: what the document view asks of the queue of deferred
// backgrounds and the clip stack it keeps beside them. Backgrounds queued at
// one scale or under one clip are painted before either changes.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

class BackgroundDeferral {
 public:
  virtual ~BackgroundDeferral();
  // The slots a paint queues backgrounds in; -2 when memory runs out.
  [[nodiscard]] virtual Status AllocateRecords() = 0;
  virtual void FlushAll() = 0;
  // Paints the queued backgrounds under a rectangle (document units,
  // translation added).
  virtual void FlushUnder(const PixelRect& rect) = 0;
  // Pushes the rectangle's intersection with the top clip; -2 when memory
  // runs out, with the stack unchanged.
  [[nodiscard]] virtual Status PushClip(const PixelRect& rect) = 0;
  virtual void PopClip() = 0;
};
