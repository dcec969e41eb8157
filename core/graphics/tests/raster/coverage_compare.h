// Coverage of fills and strokes compared with cairo's: pixels no edge
// touches agree exactly, edge pixels within the anti-aliasing tolerance.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/raster/vector_rasterizer.h"

namespace coverage_compare {

constexpr int W = 80, H = 80;

// A surface that starts fully transparent, with access to single pixels. At and Set treat a pixel
// as four bytes and Alpha8 as one, so the format passed in decides which of them fits.
struct Target {
  explicit Target(int32_t format = SURFACE_ARGB, int w = W, int h = H) {
    EXPECT_EQ(surface.Allocate(w, h, format), STATUS_OK);
    std::memset(surface.GetPixels(), 0, size_t(surface.GetBytesPerLine()) * h);
  }
  uint32_t At(int x, int y) {
    uint32_t v;
    // Copies the bytes instead of casting the pointer, which avoids alignment and aliasing
    // trouble.
    std::memcpy(&v, surface.GetPixels() + y * surface.GetBytesPerLine() + 4 * x, 4);
    return v;
  }
  void Set(int x, int y, uint32_t v) { std::memcpy(surface.GetPixels() + y * surface.GetBytesPerLine() + 4 * x, &v, 4); }
  uint8_t Alpha8(int x, int y) { return surface.GetPixels()[y * surface.GetBytesPerLine() + x]; }
  MemorySurface surface;
};

// Puts the path's figures, in its own points, on cairo's path.
inline void AddToCairo(cairo_t* cr, VectorPath& path) {
  bool open = false;
  for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
    // A segment holds its start point in s[0] and s[1] and its end point in s[2] and s[3].
    const float* s = path.GetSegment(i);
    if (path.IsMoveSegment(i) || !open) {
      // A move inside an open path draws nothing; it only starts the next figure at its end point.
      if (open && path.IsMoveSegment(i)) {
        cairo_move_to(cr, s[2], s[3]);
        continue;
      }
      cairo_move_to(cr, s[0], s[1]);
      open = true;
    }
    cairo_line_to(cr, s[2], s[3]);
  }
}

inline std::vector<uint8_t> FromA8(cairo_surface_t* surface, const std::vector<uint8_t>& bytes, int stride) {
  // Cairo may hold back drawing, so the surface is flushed before its memory is read.
  cairo_surface_flush(surface);
  std::vector<uint8_t> out(W * H);
  // Copies row by row because cairo chooses the stride, which need not equal W; the result is
  // packed.
  for (int y = 0; y < H; ++y) std::memcpy(&out[y * W], &bytes[size_t(y) * stride], W);
  return out;
}

// area_tolerance: of the summed coverage; a thin stroke has twice the edge
// pixels per covered pixel that a fill has.
inline void ExpectClose(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs,
                        const std::vector<bool>& edge, int quality, const std::string& what,
                        double area_tolerance = 0.005) {
  int max_difference = 0, edge_count = 0;
  double difference_sum = 0, our_area = 0, their_area = 0;
  for (int i = 0; i < W * H; ++i) {
    our_area += ours[i];
    their_area += theirs[i];
    const int difference = std::abs(int(ours[i]) - int(theirs[i]));
    // A pixel that no edge touches is either fully covered or empty, so both sides must agree
    // exactly and no tolerance applies.
    if (!edge[i]) {
      ASSERT_EQ(ours[i], theirs[i]) << what << " pixel " << i % W << "," << i / W;
      continue;
    }
    ++edge_count;
    difference_sum += difference;
    max_difference = std::max(max_difference, difference);
  }
  // Quality 8 is held to half the difference allowed at the other settings.
  EXPECT_LE(max_difference, quality == 8 ? 20 : 40) << what;
  // Taking at least 1 avoids dividing by zero for a path without edge pixels.
  EXPECT_LT(difference_sum / std::max(edge_count, 1), 14) << what;
  // The comparison is strict, so a path that covers nothing fails here (0 is not below 0): callers
  // need a path with visible area.
  EXPECT_LT(std::fabs(our_area - their_area), area_tolerance * their_area) << what;
}

// Fills the path in white over transparent pixels: each pixel's alpha is then
// its coverage.
inline std::vector<uint8_t> OurCoverage(VectorPath& path, int quality, bool even_odd) {
  VectorRasterizer r;
  // EXPECT and not ASSERT, since a fatal check can only return from a function without a result.
  EXPECT_EQ(r.Init(W, H, quality), STATUS_OK);
  Target t;
  r.SetTarget(&t.surface);
  r.SetColor(0xFFFFFFFFu);
  r.evenOdd = even_odd;
  EXPECT_EQ(r.FillPath(&path, nullptr), STATUS_OK);
  // Checked right after the fill: coverage left in the working buffers would leak into the next
  // shape drawn with the same rasterizer.
  EXPECT_TRUE(r.BuffersAreClear());
  std::vector<uint8_t> out(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) out[y * W + x] = uint8_t(t.At(x, y) >> 24);
  return out;
}

inline std::vector<uint8_t> CairoFill(VectorPath& path, bool even_odd) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, W);
  // Cairo draws into this vector without owning it, so it has to outlive the surface.
  std::vector<uint8_t> bytes(size_t(stride) * H, 0);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(bytes.data(), CAIRO_FORMAT_A8, W, H, stride);
  cairo_t* cr = cairo_create(surface);
  AddToCairo(cr, path);
  cairo_set_fill_rule(cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<uint8_t> out = FromA8(surface, bytes, stride);
  cairo_surface_destroy(surface);
  return out;
}

// Whether an edge of the path passes through the pixel's square.
inline std::vector<bool> EdgePixels(VectorPath& path) {
  // Walks along each segment in small steps and marks the pixels around every sample. Marking a
  // few too many only loosens the comparison, while a missed one would make ExpectClose demand
  // exact equality on an edge.
  std::vector<bool> edge(W * H, false);
  for (uint32_t i = 0; i < path.GetPointCount(); ++i) {
    if (path.IsMoveSegment(i)) continue;
    const float* s = path.GetSegment(i);
    const double length = std::hypot(s[2] - s[0], s[3] - s[1]);
    // Eight samples per pixel of length, and at least one step, so a zero-length segment causes no
    // division by zero. A length of 10 gives 81 steps of about 0.12.
    const int steps = int(length * 8) + 1;
    for (int k = 0; k <= steps; ++k) {
      const double t = double(k) / steps;
      const double x = s[0] + (s[2] - s[0]) * t, y = s[1] + (s[3] - s[1]) * t;
      // Looks 0.2 to each side, so that an edge on a pixel border marks both neighbours: x = 10
      // gives columns 9 and 10.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int px = int(std::floor(x + dx * 0.2)), py = int(std::floor(y + dy * 0.2));
          // Paths may leave the surface, and points outside have no entry in the grid.
          if (px >= 0 && px < W && py >= 0 && py < H) edge[py * W + px] = true;
        }
    }
  }
  return edge;
}

}  // namespace coverage_compare
