// MemorySurfaces: a host's bitmaps as plain memory, rows of four bytes a
// pixel, for tests and fuzz targets that run windows without a screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "embed/druv_bitmap_surface.h"

namespace druv_test {

class MemorySurface final : public DruvBitmapSurface {
 public:
  Status Create(void*, int32_t width, int32_t height, intptr_t* row_length,
                void** pixels) override {
    return Resize(width, height, row_length, pixels);
  }
  Status Resize(int32_t width, int32_t height, intptr_t* row_length, void** pixels) override {
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    *row_length = width * 4;
    *pixels = pixels_.data();
    return STATUS_OK;
  }
  void* MemoryContext() const override { return const_cast<MemorySurface*>(this); }

 private:
  std::vector<uint32_t> pixels_;
};

class MemorySurfaces final : public DruvBitmapSurfaceFactory {
 public:
  Own<DruvBitmapSurface> NewSurface(int32_t) override { return MakeOwn<MemorySurface>(); }
};

}  // namespace druv_test
