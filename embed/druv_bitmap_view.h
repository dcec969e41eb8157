// DruvBitmapView: a host view whose pixels are a bitmap section of its own,
// made for a host that paints with a device context. Deleting it deletes
// the bitmap and its memory device context.
//
// Threads: the thread that runs implementations.
#pragma once

#include "core/base/memory/own.h"
#include "embed/druv_bitmap_surface.h"
#include "embed/druv_host_view.h"

class DruvBitmapView : public DruvHostView {
 public:
  DruvBitmapView(int32_t width, int32_t height, int32_t kind, Own<DruvBitmapSurface> surface) noexcept
      : DruvHostView(width, height, kind), surface_(std::move(surface)) {}

  DruvBitmapView* AsBitmapView() override { return this; }
  DruvBitmapSurface* Surface() const { return surface_.get(); }

 private:
  Own<DruvBitmapSurface> surface_;
};
