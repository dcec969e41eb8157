// Test support: a 32-bit memory surface with pixel access by position, and
// the straight-to-premultiplied view the references compare in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/graphics/raster/raster_surface.h"

namespace filter_test {

struct TestImage {
  MemorySurface surface;
  TestImage(int32_t w, int32_t h, uint32_t fill = 0) {
    EXPECT_EQ(surface.Allocate(w, h, SURFACE_ARGB), STATUS_OK);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) Set(x, y, fill);
    }
  }
  TestImage(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) : TestImage(w, h) {
    for (int32_t i = 0; i < w * h; ++i) Set(i % w, i / w, pixels[size_t(i)]);
  }
  int32_t Width() const { return surface.GetWidth(); }
  int32_t Height() const { return surface.GetHeight(); }
  uint32_t Get(int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, surface.GetPixels() + y * surface.GetBytesPerLine() + 4 * x, 4);
    return v;
  }
  void Set(int32_t x, int32_t y, uint32_t v) {
    std::memcpy(surface.GetPixels() + y * surface.GetBytesPerLine() + 4 * x, &v, 4);
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < Height(); ++y) {
      for (int32_t x = 0; x < Width(); ++x) all.push_back(Get(x, y));
    }
    return all;
  }
  uint8_t* Bytes() { return surface.GetPixels(); }
  int32_t Line() const { return surface.GetBytesPerLine(); }
};

// A repeatable sequence of pixels whose alphas come from a list of the
// values that take the filters' shortcuts.
inline std::vector<uint32_t> SamplePixels(size_t count, uint32_t seed) {
  static const uint32_t alphas[] = {0, 1, 37, 64, 128, 200, 254, 255, 255};
  std::vector<uint32_t> out;
  uint32_t state = seed;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1664525u + 1013904223u;
    const uint32_t a = alphas[(state >> 24) % 9];
    state = state * 1664525u + 1013904223u;
    out.push_back((a << 24) | (state >> 8));
  }
  return out;
}

inline int32_t Ch(uint32_t p, int shift) { return int32_t((p >> shift) & 255); }

// The pixel's channels premultiplied in doubles on the 0..255 scale.
inline void Premultiplied(uint32_t p, double out[4]) {
  const double a = Ch(p, 24);
  out[0] = a;
  for (int i = 1; i < 4; ++i) out[i] = Ch(p, 24 - 8 * i) * a / 255.0;
}

}  // namespace filter_test
