#include "core/graphics/raster/filters/convolve_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/graphics/raster/filters/filter_area.h"

Status ConvolveFilter::SetKernel(const float* values, int32_t order_x, int32_t order_y) {
  if (!values || order_x <= 0 || order_y <= 0) return STATUS_ERROR;
  const int64_t taps = int64_t{order_x} * order_y;
  if (taps > CONVOLVE_MAX_TAPS) return STATUS_ERROR;
  if (!kernel || order_x != orderX || order_y != orderY) {
    Own<float[]> fresh = MakeOwnArray<float>(size_t(taps));
    if (!fresh) return STATUS_NO_MEMORY;
    kernel = std::move(fresh);
    orderX = order_x;
    orderY = order_y;
  }
  for (int64_t i = 0; i < taps; ++i) kernel[size_t(i)] = values[i];
  return STATUS_OK;
}

namespace {

// A position along an axis of n pixels under the edge rule; -1 to skip it.
int32_t EdgePosition(int64_t p, int32_t n, int32_t edge_mode) {
  if (p >= 0 && p < n) return int32_t(p);
  if (edge_mode == CONVOLVE_EDGE_DUPLICATE) return p < 0 ? 0 : n - 1;
  if (edge_mode == CONVOLVE_EDGE_WRAP) {
    const int64_t m = p % n;
    return int32_t(m < 0 ? m + n : m);
  }
  return -1;
}

}  // namespace

Status ConvolveFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
                             int32_t y, int32_t w, int32_t h) {
  if (!kernel || targetX < 0 || targetX >= orderX || targetY < 0 || targetY >= orderY) return STATUS_ERROR;
  FilterArea area;
  RETURN_IF_ERROR(PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  // A divisor of 0 (or no number) takes the kernel's sum, as documents expect.
  float scale_by = divisor;
  if (!(scale_by != 0) || !std::isfinite(scale_by)) {
    scale_by = 0;
    for (int64_t i = 0; i < int64_t{orderX} * orderY; ++i) scale_by += kernel[size_t(i)];
    if (scale_by == 0 || !std::isfinite(scale_by)) scale_by = 1;
  }
  const float k = 1 / scale_by;
  const float offset = bias * 255;
  const int32_t last = orderX * orderY - 1;
  for (int32_t oy = 0; oy < area.height; ++oy) {
    for (int32_t ox = 0; ox < area.width; ++ox) {
      float sa = 0, sr = 0, sg = 0, sb = 0;
      for (int32_t i = 0; i < orderY; ++i) {
        const int32_t py = EdgePosition(int64_t{oy} - targetY + i, area.height, edgeMode);
        if (py < 0) continue;
        for (int32_t j = 0; j < orderX; ++j) {
          const int32_t px = EdgePosition(int64_t{ox} - targetX + j, area.width, edgeMode);
          if (px < 0) continue;
          const float weight = kernel[size_t(last - (i * orderX + j))];
          const uint32_t p = area.Src(px, py);
          const uint32_t a = p >> 24;
          if (preserveAlpha) {
            sr += weight * float(Channel(p, 16));
            sg += weight * float(Channel(p, 8));
            sb += weight * float(Channel(p, 0));
          } else {
            sa += weight * float(a);
            sr += weight * float(PremultiplyRounded(Channel(p, 16), a));
            sg += weight * float(PremultiplyRounded(Channel(p, 8), a));
            sb += weight * float(PremultiplyRounded(Channel(p, 0), a));
          }
        }
      }
      sr = k * sr + offset;
      sg = k * sg + offset;
      sb = k * sb + offset;
      uint32_t out;
      if (preserveAlpha) {
        out = PackPixel(area.Src(ox, oy) >> 24, RoundToByte(sr), RoundToByte(sg), RoundToByte(sb));
      } else {
        sa = k * sa + offset;
        if (sa == 0 || std::isnan(sa)) {
          out = 0;
        } else {
          // Divided by the alpha as stored: an alpha summed past 255 would
          // otherwise darken the colours it keeps.
          const float unpremultiply = 255 / std::min(sa, 255.0f);
          out = PackPixel(RoundToByte(sa), RoundToByte(sr * unpremultiply), RoundToByte(sg * unpremultiply),
                          RoundToByte(sb * unpremultiply));
        }
      }
      area.SetDst(ox, oy, out);
    }
  }
  return STATUS_OK;
}
