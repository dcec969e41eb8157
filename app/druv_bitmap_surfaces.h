// DruvGdiBitmapSurfaces: the bitmap views' surfaces over the system's
// drawing: a memory context compatible with the host's and a top-down
// section in the view kind's layout (32-bit BGRA, 24-bit BGR, 16-bit 4444
// and 565, and the two 32-bit byte orders), selected with a transparent
// background.
//
// Threads: the thread that runs implementations.
#pragma once

#include "embed/druv_bitmap_surface.h"

class DruvGdiBitmapSurfaces : public DruvBitmapSurfaceFactory {
 public:
  Own<DruvBitmapSurface> NewSurface(int32_t kind) override;
};
