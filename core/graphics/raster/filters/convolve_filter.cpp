/*
 * Weighs the neighbourhood of each pixel with a kernel turned by 180 degrees, divides by the
 * divisor or the kernel's sum, and adds a bias. SetKernel has to succeed before Apply, which also
 * refuses a target outside the kernel. Apply first copies the rectangle into a buffer of its own
 * and takes the taps from there, so pixels already written never feed later ones. EdgePosition
 * decides what a tap beyond the rectangle reads.
 */
#include "core/graphics/raster/filters/convolve_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/graphics/raster/filters/filter_area.h"

// The tap count is formed in 64 bits and checked before anything is allocated. Storage is replaced
// only when the order changes, and orderX and orderY are set after the allocation succeeded, so a
// failure leaves the earlier kernel usable and matching its order.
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
    // The remainder keeps the sign of p: with n = 5, p = -2 gives -2 and then 3, while p = 7 gives
    // 2.
    const int64_t m = p % n;
    return int32_t(m < 0 ? m + n : m);
  }
  return -1;
}

}  // namespace

Status ConvolveFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line,
                             int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!kernel || targetX < 0 || targetX >= orderX || targetY < 0 || targetY >= orderY)
    return STATUS_ERROR;
  FilterArea area;
  RETURN_IF_ERROR(
      PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  // A divisor of 0 (or no number) takes the kernel's sum, as documents expect.
  float scale_by = divisor;
  // Written as a negation so that 0 is caught here and NaN or infinity by the second test. Nine
  // weights of 1 are divided by 9; an edge detector whose weights sum to 0 is divided by 1.
  if (!(scale_by != 0) || !std::isfinite(scale_by)) {
    scale_by = 0;
    for (int64_t i = 0; i < int64_t{orderX} * orderY; ++i) scale_by += kernel[size_t(i)];
    if (scale_by == 0 || !std::isfinite(scale_by)) scale_by = 1;
  }
  const float k = 1 / scale_by;
  // The bias is in units of full intensity, so 0.5 adds 127.5 to a channel.
  const float offset = bias * 255;
  const int32_t last = orderX * orderY - 1;
  const int32_t n = area.width, m = area.height;
  // The rectangle's pixels as the taps weigh them, made once: premultiplied
  // (rounded) unless alpha is kept, when the straight colours are weighed.
  Own<uint32_t[]> source = MakeOwnArray<uint32_t>(size_t(n) * size_t(m));
  if (!source) return STATUS_NO_MEMORY;
  for (int32_t row = 0; row < m; ++row) {
    for (int32_t col = 0; col < n; ++col) {
      const uint32_t p = area.Src(col, row);
      const uint32_t a = p >> 24;
      source[size_t(row) * n + col] = preserveAlpha
                                          ? p
                                          : PackPixel(a, PremultiplyRounded(Channel(p, 16), a),
                                                      PremultiplyRounded(Channel(p, 8), a),
                                                      PremultiplyRounded(Channel(p, 0), a));
    }
  }
  for (int32_t oy = 0; oy < m; ++oy) {
    // With orderY = 3, targetY = 1 and m = 10, rows 1 to 8 have all their taps inside.
    const bool rows_inside = oy - targetY >= 0 && int64_t{oy} - targetY + orderY <= m;
    for (int32_t ox = 0; ox < n; ++ox) {
      float sa = 0, sr = 0, sg = 0, sb = 0;
      auto tap = [&](float weight, uint32_t p) {
        sa += weight * float(p >> 24);
        sr += weight * float(Channel(p, 16));
        sg += weight * float(Channel(p, 8));
        sb += weight * float(Channel(p, 0));
      };
      if (rows_inside && ox - targetX >= 0 && int64_t{ox} - targetX + orderX <= n) {
        // Every tap inside the rectangle: no edge rule to ask.
        const uint32_t* at = source.get() + size_t(oy - targetY) * n + (ox - targetX);
        // The weights run backwards from the last while the pixels run forwards, the same pairing
        // as kernel[last - (i * orderX + j)] below; the two branches must stay in step.
        const float* weights = kernel.get() + last;
        for (int32_t i = 0; i < orderY; ++i, at += n) {
          for (int32_t j = 0; j < orderX; ++j) tap(*weights--, at[j]);
        }
      } else {
        for (int32_t i = 0; i < orderY; ++i) {
          const int32_t py = EdgePosition(int64_t{oy} - targetY + i, m, edgeMode);
          if (py < 0) continue;
          for (int32_t j = 0; j < orderX; ++j) {
            const int32_t px = EdgePosition(int64_t{ox} - targetX + j, n, edgeMode);
            // A skipped tap counts as transparent black: the divisor is not reduced for it, so a
            // blurring kernel fades towards the edges.
            if (px < 0) continue;
            tap(kernel[size_t(last - (i * orderX + j))], source[size_t(py) * n + px]);
          }
        }
      }
      // Without preserveAlpha these are still premultiplied, so the bias is added before the
      // division by alpha.
      sr = k * sr + offset;
      sg = k * sg + offset;
      sb = k * sb + offset;
      uint32_t out;
      if (preserveAlpha) {
        // Alpha comes from the input pixel itself; the weighted sum sa goes unused in this case.
        out = PackPixel(area.Src(ox, oy) >> 24, RoundToByte(sr), RoundToByte(sg), RoundToByte(sb));
      } else {
        sa = k * sa + offset;
        // Without alpha there is no colour to recover, and the division below would be by 0.
        if (sa == 0 || std::isnan(sa)) {
          out = 0;
        } else {
          // Divided by the alpha as stored: an alpha summed past 255 would
          // otherwise darken the colours it keeps.
          const float unpremultiply = 255 / std::min(sa, 255.0f);
          out = PackPixel(RoundToByte(sa), RoundToByte(sr * unpremultiply),
                          RoundToByte(sg * unpremultiply), RoundToByte(sb * unpremultiply));
        }
      }
      area.SetDst(ox, oy, out);
    }
  }
  return STATUS_OK;
}
