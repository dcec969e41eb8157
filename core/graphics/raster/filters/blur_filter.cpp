#include "core/graphics/raster/filters/blur_filter.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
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

// The three box passes run on premultiplied channels, rounded once a pass
// and converted back to straight colour once at the end: unpremultiplying
// between passes would cost three divisions a pixel each time.
struct Premul {
  int32_t a, r, g, b;
};
static_assert(sizeof(Premul) == 16, "a premultiplied pixel is four 32-bit lanes");

Premul ToPremul(uint32_t p) {
  const uint32_t alpha = p >> 24;
  if (alpha == 0) return {0, 0, 0, 0};
  return {int32_t(alpha), int32_t(PremultiplyRounded(Channel(p, 16), alpha)),
          int32_t(PremultiplyRounded(Channel(p, 8), alpha)),
          int32_t(PremultiplyRounded(Channel(p, 0), alpha))};
}

// 255 × 65536 / a rounded, for each alpha a.
struct Reciprocals {
  uint32_t of[256];
  constexpr Reciprocals() : of() {
    for (uint32_t a = 1; a < 256; ++a) of[a] = (255u * 65536u + a / 2) / a;
  }
};
constexpr Reciprocals RECIPROCALS;

uint32_t FromPremul(const Premul& v) {
  if (v.a <= 0) return 0;
  // c × 255 / a rounded, as a multiplication by a 16.16 reciprocal.
  const uint32_t a = uint32_t(std::min(v.a, 255));
  const uint32_t inverse = RECIPROCALS.of[a];
  auto colour = [&](int32_t c) {
    return std::min<uint32_t>((uint32_t(c) * inverse + 32768) >> 16, 255);
  };
  return PackPixel(a, colour(v.r), colour(v.g), colour(v.b));
}

// Division of window sums by the window's size, rounded: a multiplication
// by a 32.32 reciprocal, exact while sum × size stays below 2^32.
struct Divider {
  int64_t size;
  uint64_t inverse;
  bool exact;
  explicit Divider(int64_t n)
      : size(n),
        inverse((uint64_t{1} << 32) / uint64_t(n) + 1),
        exact(n <= 4096 && (uint64_t{1} << 32) / uint64_t(n) + 1 <= UINT32_MAX) {}
  int32_t operator()(int64_t sum) const {
    const uint64_t v = uint64_t(sum + size / 2);
    if (exact) [[likely]]
      return int32_t((v * inverse) >> 32);
    return int32_t(v / uint64_t(size));
  }
};

// One box blur of the window [i - left, i + right] from in to out.
void BoxPass(const Premul* in, Premul* out, int32_t n, int32_t left, int32_t right, bool wrap) {
  const Divider divide(int64_t{left} + right + 1);
  int64_t sa = 0, sr = 0, sg = 0, sb = 0;
  auto add = [&](int32_t at, int sign) {
    const Premul& v = in[at];
    sa += sign * v.a;
    sr += sign * v.r;
    sg += sign * v.g;
    sb += sign * v.b;
  };
  for (int64_t j = -int64_t{left}; j <= right; ++j) {
    const int32_t at = LinePosition(j, n, wrap);
    if (at >= 0) add(at, 1);
  }
#if defined(__SSE2__)
  // Four channels at once with the same 32.32 reciprocal as the divider,
  // whose products need 64 bits: lanes 0 and 2, then 1 and 3. Integers
  // only, as everywhere in the box passes.
  const int64_t size = int64_t{left} + right + 1;
  if (!wrap && divide.exact) {
    __m128i sums = _mm_set_epi32(int32_t(sb), int32_t(sg), int32_t(sr), int32_t(sa));
    const __m128i inverse = _mm_set1_epi32(int32_t(uint32_t(divide.inverse)));
    const __m128i half = _mm_set1_epi32(int32_t(size / 2));
    for (int32_t i = 0; i < n; ++i) {
      const __m128i v = _mm_add_epi32(sums, half);
      const __m128i even = _mm_srli_epi64(_mm_mul_epu32(v, inverse), 32);
      const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), inverse), 32);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_or_si128(even, _mm_slli_epi64(odd, 32)));
      if (i >= left)
        sums =
            _mm_sub_epi32(sums, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (i - left))));
      if (int64_t{i} + right + 1 < n) {
        sums = _mm_add_epi32(
            sums, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + (i + right + 1))));
      }
    }
    return;
  }
#endif
  if (!wrap) {
    // Transparent beyond the line: only the bounds are checked.
    for (int32_t i = 0; i < n; ++i) {
      out[i] = {divide(sa), divide(sr), divide(sg), divide(sb)};
      const int64_t leaving = int64_t{i} - left, entering = int64_t{i} + right + 1;
      if (leaving >= 0 && leaving < n) add(int32_t(leaving), -1);
      if (entering >= 0 && entering < n) add(int32_t(entering), 1);
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    out[i] = {divide(sa), divide(sr), divide(sg), divide(sb)};
    const int32_t leaving = LinePosition(int64_t{i} - left, n, wrap);
    const int32_t entering = LinePosition(int64_t{i} + right + 1, n, wrap);
    if (leaving >= 0) add(leaving, -1);
    if (entering >= 0) add(entering, 1);
  }
}

// The explicit kernel over premultiplied channels, converted once a line.
void KernelPass(const uint32_t* in, uint32_t* out, float* premul, int32_t n, const float* kernel,
                int32_t taps, bool wrap) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = in[i];
    const float pa = float(p >> 24), k = pa / 255;
    premul[4 * i] = pa;
    premul[4 * i + 1] = float(Channel(p, 16)) * k;
    premul[4 * i + 2] = float(Channel(p, 8)) * k;
    premul[4 * i + 3] = float(Channel(p, 0)) * k;
  }
  const int32_t r = taps / 2;
  for (int32_t i = 0; i < n; ++i) {
    float a = 0, sr = 0, sg = 0, sb = 0;
    const bool inside = int64_t{i} - r >= 0 && int64_t{i} + r < n;
    for (int32_t k = -r; k <= r; ++k) {
      const int32_t at = inside ? i + k : LinePosition(int64_t{i} + k, n, wrap);
      if (at < 0) continue;
      const float w = kernel[k + r];
      const float* v = premul + 4 * int64_t{at};
      a += w * v[0];
      sr += w * v[1];
      sg += w * v[2];
      sb += w * v[3];
    }
    const int32_t alpha = int32_t(a + 0.5f);
    if (alpha <= 0) {
      out[i] = 0;
      continue;
    }
    const float scale = 255 / a;
    out[i] = PackPixel(uint32_t(std::min(alpha, 255)), RoundToByte(scale * sr),
                       RoundToByte(scale * sg), RoundToByte(scale * sb));
  }
}

// Blurs line[0 .. n) along one axis; the result ends in line. spare, the
// two premultiplied lines and floats (four a pixel) are scratch.
void BlurLine(uint32_t* line, uint32_t* spare, Premul* p0, Premul* p1, float* floats, int32_t n,
              int32_t size, const float* kernel, bool wrap) {
  if (size <= 0) return;
  if (kernel) {
    KernelPass(line, spare, floats, n, kernel, size, wrap);
    std::copy(spare, spare + n, line);
    return;
  }
  // Windows beyond the line and its wrap-around add nothing new.
  const int32_t d = int32_t(std::min<int64_t>(size, 2 * int64_t{n} + 1));
  const int32_t e = d / 2;
  for (int32_t i = 0; i < n; ++i) p0[i] = ToPremul(line[i]);
  if (d % 2) {
    BoxPass(p0, p1, n, e, e, wrap);
    BoxPass(p1, p0, n, e, e, wrap);
    BoxPass(p0, p1, n, e, e, wrap);
  } else {
    BoxPass(p0, p1, n, e, e - 1, wrap);
    BoxPass(p1, p0, n, e - 1, e, wrap);
    BoxPass(p0, p1, n, e, e, wrap);
  }
  for (int32_t i = 0; i < n; ++i) line[i] = FromPremul(p1[i]);
}

}  // namespace

Status BlurFilter::SetStdDeviation(float sx, float sy) {
  RETURN_IF_ERROR(SetAxis(sx, &boxSizeX, &kernelX));
  return SetAxis(sy, &boxSizeY, &kernelY);
}

Status BlurFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line,
                         int32_t x, int32_t y, int32_t w, int32_t h) {
  FilterArea area;
  RETURN_IF_ERROR(
      PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, false, &area));
  const size_t longest = size_t(std::max(area.width, area.height));
  Own<uint32_t[]> line = MakeOwnArray<uint32_t>(longest);
  Own<uint32_t[]> spare = MakeOwnArray<uint32_t>(longest);
  Own<Premul[]> p0 = MakeOwnArray<Premul>(longest);
  Own<Premul[]> p1 = MakeOwnArray<Premul>(longest);
  Own<float[]> floats = kernelX || kernelY ? MakeOwnArray<float>(4 * longest) : nullptr;
  if (!line || !spare || !p0 || !p1 || ((kernelX || kernelY) && !floats)) return STATUS_NO_MEMORY;
  const bool wrap = edgeMode != 0;
  const bool plain_rows = !area.inputIsAlpha && !area.alphaOnly;
  for (int32_t row = 0; row < area.height; ++row) {
    if (plain_rows) {
      std::memcpy(
          line.get(),
          area.input + int64_t{area.srcY + row} * area.inputBytesPerLine + int64_t{area.srcX} * 4,
          size_t(area.width) * 4);
    } else {
      for (int32_t col = 0; col < area.width; ++col) line[size_t(col)] = area.Src(col, row);
    }
    BlurLine(line.get(), spare.get(), p0.get(), p1.get(), floats.get(), area.width, boxSizeX,
             kernelX.get(), wrap);
    std::copy(line.get(), line.get() + area.width, area.DstRow(row));
  }
  if (boxSizeY <= 0) return STATUS_OK;
  const int64_t stride = area.outputBytesPerLine;
  for (int32_t col = 0; col < area.width; ++col) {
    uint8_t* column = reinterpret_cast<uint8_t*>(area.DstRow(0) + col);
    for (int32_t row = 0; row < area.height; ++row)
      std::memcpy(&line[size_t(row)], column + row * stride, 4);
    BlurLine(line.get(), spare.get(), p0.get(), p1.get(), floats.get(), area.height, boxSizeY,
             kernelY.get(), wrap);
    for (int32_t row = 0; row < area.height; ++row)
      std::memcpy(column + row * stride, &line[size_t(row)], 4);
  }
  return STATUS_OK;
}
