/*
 * Checks the pixel surfaces that a rasterizer draws on: memory surfaces, surfaces laid over a
 * platform bitmap, and the rasterizer's factories for surfaces and gradients. Pixels are written
 * straight into a surface or drawn through VectorRasterizer, then read back through GetLine or
 * Word and compared bit for bit. A bitmap surface either shares the bitmap's memory or holds a
 * copy that is written back when the surface is destroyed, so the order of teardown matters.
 * Factories hand results out through an owner that must be null after a failure.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/graphics/raster/gradient_paint.h"
#include "core/graphics/raster/pattern_paint.h"
#include "core/graphics/raster/vector_rasterizer.h"
#include "core/graphics/testing/memory_bitmap.h"
#include "core/graphics/testing/test_pixel_routines.h"

namespace {

// Reads one pixel of a four-byte format; an alpha surface has one byte per pixel and must not be
// passed. Nothing checks x and y. The memcpy avoids an unaligned or wrongly typed read of the byte
// buffer.
uint32_t Word(RasterSurface& s, int x, int y) {
  uint32_t v;
  std::memcpy(&v, s.GetPixels() + y * s.GetBytesPerLine() + 4 * x, 4);
  return v;
}

TEST(RasterSurfaceTest, MemorySurfacesMarkDirtyAndGivePatterns) {
  MemorySurface surface;
  // A fresh surface holds an inverted range, so "nothing dirty" needs no separate flag.
  EXPECT_GT(surface.dirtyX0, surface.dirtyX1);
  ASSERT_EQ(surface.Allocate(5, 4, SURFACE_ARGB), STATUS_OK);
  // Both x bounds come first, then the y bounds: columns 2 to 3, row 1.
  surface.MarkDirty(2, 3, 1, 1);
  EXPECT_EQ(surface.dirtyX0, 2);
  EXPECT_EQ(surface.dirtyX1, 3);
  EXPECT_EQ(surface.dirtyY0, 1);
  PatternPaint* pattern = nullptr;
  ASSERT_EQ(surface.GetPattern(&pattern), STATUS_OK);
  PatternPaint* again = nullptr;
  ASSERT_EQ(surface.GetPattern(&again), STATUS_OK);
  EXPECT_EQ(pattern, again);
  EXPECT_EQ(pattern->width, 5);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pattern->pixels), surface.GetPixels());

  MemorySurface alpha;
  ASSERT_EQ(alpha.Allocate(5, 4, SURFACE_ALPHA), STATUS_OK);
  EXPECT_EQ(alpha.GetBytesPerLine(), 5);
  EXPECT_EQ(alpha.GetPattern(&pattern), STATUS_ERROR);
  // The earlier pattern pointer is overwritten with null on failure, so a caller cannot go on
  // using the old one.
  EXPECT_EQ(pattern, nullptr);
  Own<MemoryBitmap> bitmap = MemoryBitmap::Make(5, 4, true, false, 0, false);
  EXPECT_EQ(alpha.CopyToBitmap(bitmap.get(), 0, 0, 0, 0, 0, 0), STATUS_ERROR);
  // 70000 * 70000 pixels of four bytes are 19.6 billion bytes, far past 32 bits; a wrapped size
  // would pass for a small, valid request.
  EXPECT_EQ(alpha.Allocate(70000, 70000, SURFACE_ARGB), STATUS_NO_MEMORY);
}

TEST(RasterSurfaceTest, CopiesIntoBitmapsFitOrFail) {
  TestPixelRoutines routines;
  MemorySurface surface;
  ASSERT_EQ(surface.Allocate(3, 2, SURFACE_ARGB), STATUS_OK);
  for (int i = 0; i < 6; ++i) {
    // Opaque pixels that all differ: pixel 0 is 0xFF000000 and pixel 5 is 0xFF050A0F.
    const uint32_t v = 0xFF000000u | uint32_t(i * 0x10203);
    std::memcpy(surface.GetPixels() + 4 * i, &v, 4);
  }
  for (bool direct : {true, false}) {
    Own<MemoryBitmap> bitmap = MemoryBitmap::Make(4, 3, direct, false, 0, false);
    uint32_t zero = 0;
    ASSERT_EQ(bitmap->Fill(&zero, false, nullptr), 1);
    // Arguments are width, height, source x and y, then target x and y. The 3 by 2 source lands on
    // columns 1 to 3 of rows 1 and 2, exactly filling the bitmap's lower right corner.
    ASSERT_EQ(surface.CopyToBitmap(bitmap.get(), 0, 0, 0, 0, 1, 1), STATUS_OK);  // the whole source
    uint32_t row[4];
    ASSERT_EQ(bitmap->GetLine(row, 1), 1);
    EXPECT_EQ(row[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(row[1], direct ? Word(surface, 0, 0) : 0xFF000000u);
    ASSERT_EQ(bitmap->GetLine(row, 2), 1);
    EXPECT_EQ(row[3] >> 24, 0xFFu);
    // Past the bitmap's right or bottom edge: -1 and nothing written.
    EXPECT_EQ(surface.CopyToBitmap(bitmap.get(), 3, 2, 0, 0, 2, 0), STATUS_ERROR);
    EXPECT_EQ(surface.CopyToBitmap(bitmap.get(), 3, 2, 0, 0, 0, 2), STATUS_ERROR);
    ASSERT_EQ(bitmap->GetLine(row, 0), 1);
    // Without stored alpha, a zero pixel reads back as opaque black.
    EXPECT_EQ(row[2], direct ? 0u : 0xFF000000u);
  }
}

TEST(RasterSurfaceTest, BitmapSurfacesWorkDirectlyOrOnACopy) {
  Own<MemoryBitmap> argb = MemoryBitmap::Make(4, 2, true, false, 0, false);
  Own<MemoryBitmap> rgb = MemoryBitmap::Make(4, 2, false, false, 0, false);
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (int y = 0; y < 2; ++y) ASSERT_EQ(rgb->SetLine(white, y), 0);
  VectorRasterizer r;
  ASSERT_EQ(r.Init(4, 2, 4), STATUS_OK);
  Own<BitmapSurface> surface;
  ASSERT_EQ(r.CreateBitmapSurface(&surface, argb.get()), STATUS_OK);
  EXPECT_TRUE(surface->IsDirect());
  EXPECT_EQ(surface->GetPixels(), argb->GetPixels());

  ASSERT_EQ(r.CreateBitmapSurface(&surface, rgb.get()), STATUS_OK);
  EXPECT_FALSE(surface->IsDirect());
  r.SetTarget(surface.get());
  r.SetColor(0xFF000000u);
  ASSERT_EQ(r.FillRect(0, 0, 2, 2, nullptr), STATUS_OK);
  uint32_t row[4];
  ASSERT_EQ(rgb->GetLine(row, 0), 1);
  // White comes back as 0xFFF8FCF8 because this bitmap keeps five bits of red and blue and six of
  // green.
  EXPECT_EQ(row[0], 0xFFF8FCF8u);  // the bitmap changes only when the surface goes
  // The rasterizer was given a raw pointer, so the target is cleared before the surface it points
  // to is destroyed.
  r.SetTarget(nullptr);
  surface.reset();
  ASSERT_EQ(rgb->GetLine(row, 0), 1);
  EXPECT_EQ(row[0], 0xFF000000u);
  EXPECT_EQ(row[2], 0xFFF8FCF8u);

  Own<MemoryBitmap> wide = MemoryBitmap::Make(5, 2, true, false, 0, false);
  // The rasterizer was set up for a width of 4, so a bitmap 5 wide is refused.
  EXPECT_EQ(r.CreateBitmapSurface(&surface, wide.get()), STATUS_ERROR);
  EXPECT_EQ(surface, nullptr);
  EXPECT_EQ(r.CreateBitmapSurface(&surface, nullptr), STATUS_ERROR);
}

TEST(RasterFactoriesTest, SurfacesAndGradientsAreMadeSetUp) {
  VectorRasterizer r;
  ASSERT_EQ(r.Init(6, 3, 4), STATUS_OK);
  Own<MemorySurface> surface;
  // Zero for width and height selects the rasterizer's own size, 6 by 3.
  ASSERT_EQ(r.CreateMemorySurface(&surface, 0, 0), STATUS_OK);
  EXPECT_EQ(surface->GetWidth(), 6);
  EXPECT_EQ(surface->GetHeight(), 3);
  for (bool argb : {false, true}) {
    ASSERT_EQ(r.CreateClearedSurface(&surface, argb, 4, 2), STATUS_OK);
    EXPECT_EQ(surface->GetFormat(), argb ? SURFACE_ARGB : SURFACE_ALPHA);
    for (int i = 0; i < surface->GetBytesPerLine() * 2; ++i) ASSERT_EQ(surface->GetPixels()[i], 0);
  }
  const float offsets[2] = {0.25f, 0.75f};
  const uint32_t colors[2] = {0xFF0000FFu, 0xFFFF0000u};
  Own<GradientPaint> gradient;
  ASSERT_EQ(r.CreateRadialGradient(&gradient, 1, 2, 3, 4, 5, 2, offsets, colors), STATUS_OK);
  EXPECT_FALSE(gradient->isLinear);
  EXPECT_EQ(gradient->focusX, 1);
  EXPECT_EQ(gradient->centerX, 3);
  EXPECT_EQ(gradient->radius, 5);
  EXPECT_EQ(gradient->stopColors[1], 0xFFFF0000u);
  ASSERT_EQ(r.CreateLinearGradient(&gradient, 0, 0, 10, 0, 2, offsets, colors), STATUS_OK);
  // 0.1 is 10 / (10 * 10): x * 0.1 runs from 0 at the start point to 1 at the end point.
  EXPECT_FLOAT_EQ(gradient->dirX, 0.1f);
  EXPECT_EQ(gradient->stopOffsets[0], 0.25f);

  SweepAllocationFailures([&] {
    Own<MemorySurface> made;
    const Status s = r.CreateClearedSurface(&made, true, 0, 0);
    if (s.IsError()) {
      EXPECT_EQ(s, STATUS_NO_MEMORY);
      EXPECT_EQ(made, nullptr);
    }
    Own<GradientPaint> paint;
    const Status g = r.CreateLinearGradient(&paint, 0, 0, 1, 1, 2, offsets, colors);
    if (g.IsError()) {
      EXPECT_EQ(g, STATUS_NO_MEMORY);
      EXPECT_EQ(paint, nullptr);
    }
  });
}

}  // namespace
