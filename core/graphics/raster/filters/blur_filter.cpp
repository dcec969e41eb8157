#include "core/graphics/raster/filters/blur_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/graphics/raster/filters/filter_area.h"

namespace {

// Deviations beyond this blur any rectangle the rasterizer can hold to the
// same flat result, and keep the box size within 32 bits.
constexpr float MAX_DEVIATION = 1.0e6f;

Status SetAxis(float s, int32_t* size, Own<float[]>* kernel) {
  kernel->reset();
  *size = 0;
  if (!(s > 0)) return STATUS_OK;
  s = std::min(s, MAX_DEVIATION);
  if (s >= 2) {
    const float factor = std::sqrt(6.2831855f) * 3.0f * 0.25f;
    *size = int32_t(std::floor(factor * s + 0.5f) + 0.5f);
    return STATUS_OK;
  }
  const int32_t r = int32_t(std::ceil(3 * s) + 0.5f);
  const int32_t taps = 2 * r + 1;
  Own<float[]> weights = MakeOwnArray<float>(size_t(taps));
  if (!weights) return STATUS_NO_MEMORY;
  float sum = 0;
  for (int32_t k = -r; k <= r; ++k) {
    weights[size_t(k + r)] = std::exp(-float(k * k) / (2 * s * s)) / (std::sqrt(6.2831855f) * s);
    sum += weights[size_t(k + r)];
  }
  for (int32_t i = 0; i < taps; ++i) weights[size_t(i)] /= sum;
  *kernel = std::move(weights);
  *size = taps;
  return STATUS_OK;
}

// Position j of a line of n pixels: transparent (-1) outside it, or wrapped.
int32_t LinePosition(int64_t j, int32_t n, bool wrap) {
  if (j >= 0 && j < n) return int32_t(j);
  if (!wrap) return -1;
  const int64_t m = j % n;
  return int32_t(m < 0 ? m + n : m);
}

// Premultiplied and divided back with rounding on both sides: truncation at
// each of the six passes would darken a blur by two or three levels.
struct Sums {
  int64_t a = 0, r = 0, g = 0, b = 0;
  void Add(uint32_t p, int sign) {
    const uint32_t alpha = p >> 24;
    if (alpha == 0) return;
    a += sign * int64_t{alpha};
    r += sign * int64_t{PremultiplyRounded(Channel(p, 16), alpha)};
    g += sign * int64_t{PremultiplyRounded(Channel(p, 8), alpha)};
    b += sign * int64_t{PremultiplyRounded(Channel(p, 0), alpha)};
  }
};

// One box blur of the window [i - left, i + right] from in to out.
void BoxPass(const uint32_t* in, uint32_t* out, int32_t n, int32_t left, int32_t right, bool wrap) {
  const int64_t size = int64_t{left} + right + 1;
  Sums sums;
  for (int64_t j = -int64_t{left}; j <= right; ++j) {
    const int32_t at = LinePosition(j, n, wrap);
    if (at >= 0) sums.Add(in[at], 1);
  }
  for (int32_t i = 0; i < n; ++i) {
    const int64_t alpha = (sums.a + size / 2) / size;
    if (alpha <= 0) {
      out[i] = 0;
    } else {
      auto colour = [&](int64_t c) { return uint32_t(std::min<int64_t>((c * 255 + sums.a / 2) / sums.a, 255)); };
      out[i] = PackPixel(uint32_t(std::min<int64_t>(alpha, 255)), colour(sums.r), colour(sums.g), colour(sums.b));
    }
    const int32_t leaving = LinePosition(int64_t{i} - left, n, wrap);
    const int32_t entering = LinePosition(int64_t{i} + right + 1, n, wrap);
    if (leaving >= 0) sums.Add(in[leaving], -1);
    if (entering >= 0) sums.Add(in[entering], 1);
  }
}

void KernelPass(const uint32_t* in, uint32_t* out, int32_t n, const float* kernel, int32_t taps, bool wrap) {
  const int32_t r = taps / 2;
  for (int32_t i = 0; i < n; ++i) {
    float a = 0, sr = 0, sg = 0, sb = 0;
    for (int32_t k = -r; k <= r; ++k) {
      const int32_t at = LinePosition(int64_t{i} + k, n, wrap);
      if (at < 0) continue;
      const uint32_t p = in[at];
      const float w = kernel[k + r], pa = float(p >> 24);
      a += w * pa;
      sr += w * float(Channel(p, 16)) * pa / 255;
      sg += w * float(Channel(p, 8)) * pa / 255;
      sb += w * float(Channel(p, 0)) * pa / 255;
    }
    const int32_t alpha = int32_t(a + 0.5f);
    if (alpha <= 0) {
      out[i] = 0;
      continue;
    }
    const float scale = 255 / a;
    out[i] = PackPixel(uint32_t(std::min(alpha, 255)), RoundToByte(scale * sr), RoundToByte(scale * sg),
                       RoundToByte(scale * sb));
  }
}

// Blurs line[0 .. n) along one axis; the result ends in line, spare is
// scratch of the same length.
void BlurLine(uint32_t* line, uint32_t* spare, int32_t n, int32_t size, const float* kernel, bool wrap) {
  if (size <= 0) return;
  if (kernel) {
    KernelPass(line, spare, n, kernel, size, wrap);
    std::copy(spare, spare + n, line);
    return;
  }
  // Windows beyond the line and its wrap-around add nothing new.
  const int32_t d = int32_t(std::min<int64_t>(size, 2 * int64_t{n} + 1));
  const int32_t e = d / 2;
  if (d % 2) {
    BoxPass(line, spare, n, e, e, wrap);
    BoxPass(spare, line, n, e, e, wrap);
    BoxPass(line, spare, n, e, e, wrap);
  } else {
    BoxPass(line, spare, n, e, e - 1, wrap);
    BoxPass(spare, line, n, e - 1, e, wrap);
    BoxPass(line, spare, n, e, e, wrap);
  }
  std::copy(spare, spare + n, line);
}

}  // namespace

Status BlurFilter::SetStdDeviation(float sx, float sy) {
  RETURN_IF_ERROR(SetAxis(sx, &boxSizeX, &kernelX));
  return SetAxis(sy, &boxSizeY, &kernelY);
}

Status BlurFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
                         int32_t y, int32_t w, int32_t h) {
  FilterArea area;
  RETURN_IF_ERROR(PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  const size_t longest = size_t(std::max(area.width, area.height));
  Own<uint32_t[]> line = MakeOwnArray<uint32_t>(longest);
  Own<uint32_t[]> spare = MakeOwnArray<uint32_t>(longest);
  if (!line || !spare) return STATUS_NO_MEMORY;
  const bool wrap = edgeMode != 0;
  for (int32_t row = 0; row < area.height; ++row) {
    for (int32_t col = 0; col < area.width; ++col) line[size_t(col)] = area.Src(col, row);
    BlurLine(line.get(), spare.get(), area.width, boxSizeX, kernelX.get(), wrap);
    std::copy(line.get(), line.get() + area.width, area.DstRow(row));
  }
  if (boxSizeY <= 0) return STATUS_OK;
  for (int32_t col = 0; col < area.width; ++col) {
    for (int32_t row = 0; row < area.height; ++row) line[size_t(row)] = area.Dst(col, row);
    BlurLine(line.get(), spare.get(), area.height, boxSizeY, kernelY.get(), wrap);
    for (int32_t row = 0; row < area.height; ++row) area.SetDst(col, row, line[size_t(row)]);
  }
  return STATUS_OK;
}
