/*
 * Works in two passes, with WindowExtreme doing the scan in both: horizontal windows read the
 * input into a temporary buffer, then vertical windows read that buffer and write the destination.
 * The extreme of a box is the extreme of its rows' extremes, so this equals a two-dimensional
 * window at far lower cost. No destination pixel is written until the input has been read.
 */
#include "core/graphics/raster/filters/morphology_filter.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/graphics/raster/filters/filter_area.h"

namespace {

// The window i - r .. i + r - 1 of a line read through at(); channel by
// channel minimum or maximum. Radii past the line add no new samples.
template <class At>
uint32_t WindowExtreme(At at, int32_t i, int32_t r, int32_t n, bool wrap, bool dilate) {
  uint32_t best[4];
  std::fill(best, best + 4, dilate ? 0u : 255u);
  int64_t from = int64_t{i} - r, to = int64_t{i} + r - 1;
  if (!wrap) {
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, n - 1);
  }
  for (int64_t j = from; j <= to; ++j) {
    int64_t m = j % n;
    // The remainder keeps the sign of j: with n = 5, j = -2 gives -2 and then 3, the second sample
    // from the end.
    if (m < 0) m += n;
    const uint32_t p = at(int32_t(m));
    for (int c = 0; c < 4; ++c) {
      const uint32_t v = Channel(p, 24 - 8 * c);
      best[c] = dilate ? std::max(best[c], v) : std::min(best[c], v);
    }
  }
  return PackPixel(best[0], best[1], best[2], best[3]);
}

// At r = n the window already covers the whole line; with wrap on, a larger radius would only
// lengthen the loop.
int32_t ClampRadius(int32_t r, int32_t n) { return std::clamp(r, 0, n); }

}  // namespace

Status MorphologyFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
                               int32_t y, int32_t w, int32_t h) {
  FilterArea area;
  RETURN_IF_ERROR(PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  // Tested after PrepareFilterArea, so bad surfaces are an error even for an unknown operation.
  if (morphOp != MORPHOLOGY_ERODE && morphOp != MORPHOLOGY_DILATE) return STATUS_OK;
  const bool dilate = morphOp == MORPHOLOGY_DILATE;
  const int32_t n = area.width, m = area.height;
  Own<uint32_t[]> rows = MakeOwnArray<uint32_t>(size_t(n) * size_t(m));
  if (!rows) return STATUS_NO_MEMORY;
  const int32_t rx = ClampRadius(radiusX, n), ry = ClampRadius(radiusY, m);
  const uint32_t colour_mask = area.alphaOnly ? 0xFF000000u : 0xFFFFFFFFu;
  for (int32_t row = 0; row < m; ++row) {
    auto at = [&](int32_t col) { return area.Src(col, row); };
    for (int32_t col = 0; col < n; ++col) {
      rows[size_t(row) * n + col] = WindowExtreme(at, col, rx, n, wrap != 0, dilate) & colour_mask;
    }
  }
  for (int32_t col = 0; col < n; ++col) {
    auto at = [&](int32_t row) { return rows[size_t(row) * n + col]; };
    for (int32_t row = 0; row < m; ++row) {
      area.SetDst(col, row, WindowExtreme(at, row, ry, m, wrap != 0, dilate) & colour_mask);
    }
  }
  return STATUS_OK;
}
