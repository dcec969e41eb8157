// DruvBitmapSurface: a memory device context with a device-independent
// bitmap section selected into it, rows padded to a multiple of 4 bytes, in
// one pixel kind: what a bitmap view paints into and hands to the host.
// The platform port fills it; the factory is installed by app/.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class DruvBitmapSurface {
 public:
  virtual ~DruvBitmapSurface() = default;

  // Makes the context compatible with the host's and the bitmap of width
  // by height, selected, with a transparent background. STATUS_NO_MEMORY,
  // or another error when the context or bitmap cannot be made.
  [[nodiscard]] virtual Status Create(void* host_context, int32_t width, int32_t height,
                                      intptr_t* row_length, void** pixels) = 0;
  // A new bitmap on the same context; the old one is deleted.
  [[nodiscard]] virtual Status Resize(int32_t width, int32_t height, intptr_t* row_length,
                                      void** pixels) = 0;
  virtual void* MemoryContext() const = 0;
};

class DruvBitmapSurfaceFactory {
 public:
  virtual ~DruvBitmapSurfaceFactory() = default;
  // A surface of the pixel kind, nothing made yet; null when memory ran out.
  virtual Own<DruvBitmapSurface> NewSurface(int32_t kind) = 0;
};

// Not owned; null removes (bitmap views then cannot be made).
void DruvSetBitmapSurfaceFactory(DruvBitmapSurfaceFactory* factory);
DruvBitmapSurfaceFactory* DruvBitmapSurfaces();
