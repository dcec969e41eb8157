// Test support: platform bitmaps in memory, a host double that records
// repaints and answers size attributes, and a canvas of a given size.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/canvas/canvas.h"
#include "core/canvas/canvas_2d_state.h"
#include "core/canvas/canvas_element_host.h"
#include "core/graphics/testing/memory_bitmap.h"

namespace canvas_test {

class HostDouble : public CanvasElementHost {
 public:
  int32_t GetSizeAttribute(MarkupNode*, bool width) override { return width ? widthAttribute : heightAttribute; }
  void RepaintElement(MarkupNode* element) override { repainted.push_back(element); }
  int32_t widthAttribute = 0;
  int32_t heightAttribute = 0;
  std::vector<MarkupNode*> repainted;
};

// A stand-in element: the canvas only passes the pointer to its host.
inline MarkupNode* FakeElement() {
  static int marker;
  return reinterpret_cast<MarkupNode*>(&marker);
}

struct Sized {
  HostDouble host;
  Canvas canvas{FakeElement(), &host};
  Canvas2DState* ctx = nullptr;
  Sized(int32_t w, int32_t h) {
    MemoryBitmap::Install();
    EXPECT_EQ(canvas.SetSize(w, h), STATUS_OK);
    ctx = canvas.GetContext2D();
    EXPECT_NE(ctx, nullptr);
  }
  // 0xAARRGGBB straight, as the surface holds it.
  uint32_t At(int32_t x, int32_t y) {
    uint32_t v;
    RasterSurface* s = canvas.GetSurface();
    std::memcpy(&v, s->GetPixels() + y * s->GetBytesPerLine() + 4 * x, 4);
    return v;
  }
};

}  // namespace canvas_test
