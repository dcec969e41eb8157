// BackgroundDeferral: what the document view asks of the queue of deferred
// backgrounds and the clip stack it keeps beside them. Backgrounds queued at
// one scale or under one clip are painted before either changes. All
// rectangles are in document units with the translation added.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/port/pixel_rect.h"

class ImageHandle;
class ImageListener;
class MarkupNode;

class BackgroundDeferral {
 public:
  virtual ~BackgroundDeferral();
  // The slots a paint queues backgrounds in; -2 when memory runs out.
  [[nodiscard]] virtual Status AllocateRecords() = 0;
  virtual void FlushAll() = 0;
  // Paints the queued backgrounds under a rectangle.
  virtual void FlushUnder(const PixelRect& rect) = 0;
  // Pushes the rectangle's intersection with the top clip; -2 when memory
  // runs out, with the stack unchanged.
  [[nodiscard]] virtual Status PushClip(const PixelRect& rect) = 0;
  virtual void PopClip() = 0;
  // The top clip; false when the stack is empty.
  virtual bool GetClip(PixelRect* out) const = 0;

  // Whether any background waits to be painted.
  virtual bool HasPending() const = 0;
  // Queues an opaque background; one that cannot be queued is painted at
  // once.
  virtual void AddColorBackground(MarkupNode* element, uint32_t color, const PixelRect& rect) = 0;
  // The origin is where the tiling starts, relative to the rectangle's
  // corner.
  virtual void AddImageBackground(MarkupNode* element, const ImageHandle& image,
                                  const PixelRect& rect, int32_t origin_x, int32_t origin_y,
                                  ImageListener* listener, int32_t scale_x, int32_t scale_y) = 0;
  // Opaque content over the rectangle takes it out of the queue; with keep
  // the queue only gets ready to paint exactly what lies under it.
  virtual void Cover(const PixelRect& rect, bool keep) = 0;
  // The element's painting ended: its backgrounds and its descendants' go
  // to the screen.
  virtual void FlushElement(MarkupNode* element) = 0;
};
