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

// The kernel's taps never exceed this (a deviation below 2 reaches 6 pixels
// each way); its ring is a power of two above it.
constexpr int32_t MAX_KERNEL_TAPS = 13;
constexpr uint32_t KERNEL_RING = 16;

// Position j of a line of n pixels, wrapped into it.
int32_t Wrapped(int64_t j, int32_t n) {
  const int64_t m = j % n;
  return int32_t(m < 0 ? m + n : m);
}

// n pixels from base, step bytes apart: a row of the destination, or one of
// its columns, worked on in place.
struct PixelLine {
  uint8_t* base;
  int64_t step;
  int32_t n;
  uint32_t Get(int64_t i) const {
    uint32_t p;
    std::memcpy(&p, base + i * step, 4);
    return p;
  }
  void Set(int64_t i, uint32_t p) const { std::memcpy(base + i * step, &p, 4); }
};

// The box passes run on premultiplied words, rounded once a pass and turned
// back into straight colour once at the end: unpremultiplying between
// passes would cost three divisions a pixel each time.
uint32_t ToPremul(uint32_t p) {
  const uint32_t alpha = p >> 24;
  if (alpha == 0) return 0;
  return PackPixel(alpha, PremultiplyRounded(Channel(p, 16), alpha),
                   PremultiplyRounded(Channel(p, 8), alpha),
                   PremultiplyRounded(Channel(p, 0), alpha));
}

// 255 × 65536 / a rounded, for each alpha a.
struct Reciprocals {
  uint32_t of[256];
  constexpr Reciprocals() : of() {
    for (uint32_t a = 1; a < 256; ++a) of[a] = (255u * 65536u + a / 2) / a;
  }
};
constexpr Reciprocals RECIPROCALS;

uint32_t FromPremul(uint32_t v) {
  const uint32_t a = v >> 24;
  if (a == 0) return 0;
  // c × 255 / a rounded, as a multiplication by a 16.16 reciprocal.
  const uint32_t inverse = RECIPROCALS.of[a];
  auto colour = [&](uint32_t c) { return std::min<uint32_t>((c * inverse + 32768) >> 16, 255); };
  return PackPixel(a, colour(Channel(v, 16)), colour(Channel(v, 8)), colour(Channel(v, 0)));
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
  uint32_t operator()(int64_t sum) const {
    const uint64_t v = uint64_t(sum + size / 2);
    if (exact) [[likely]]
      return uint32_t((v * inverse) >> 32);
    return uint32_t(v / uint64_t(size));
  }
};

// What one pass reads entering position j of its window while it
// overwrites the line from the start, written words so far: inside the line
// the line itself (j is always ahead of the writing there); past its ends
// nothing, or with wrapping the line again, where the words already
// overwritten come from the copy of its first words taken before the pass.
template <class Word>
struct PassInput {
  const PixelLine& line;
  const Word* head;
  bool wrap;
  template <class Read>
  Word At(int64_t j, int32_t written, Read read) const {
    if (j >= 0 && j < line.n) return read(line.Get(j));
    if (!wrap) return 0;
    const int32_t at = Wrapped(j, line.n);
    return at >= written ? read(line.Get(at)) : head[at];
  }
};

// The first words of the line that a wrapping window reaches again once
// they are overwritten: as many as the window reaches ahead.
template <class Word, class Read>
void SaveHead(const PixelLine& line, int64_t ahead, bool wrap, Word* head, Read read) {
  if (!wrap) return;
  const int32_t count = int32_t(std::min<int64_t>(line.n, ahead));
  for (int32_t i = 0; i < count; ++i) head[i] = read(line.Get(i));
}

// One box blur of the window [i - left, i + right] over the line's
// premultiplied words, in place. The ring keeps what entered the window,
// so the leaving word is there after the line was overwritten.
void BoxPass(const PixelLine& line, int32_t left, int32_t right, bool wrap, uint32_t* ring,
             uint32_t mask, uint32_t* head) {
  const int32_t n = line.n;
  const Divider divide(int64_t{left} + right + 1);
  auto same = [](uint32_t p) { return p; };
  SaveHead(line, int64_t{right} + 1, wrap, head, same);
  const PassInput<uint32_t> input{line, head, wrap};
  int64_t sa = 0, sr = 0, sg = 0, sb = 0;
  auto add = [&](uint32_t v, int sign) {
    sa += sign * int64_t(v >> 24);
    sr += sign * int64_t(Channel(v, 16));
    sg += sign * int64_t(Channel(v, 8));
    sb += sign * int64_t(Channel(v, 0));
  };
  for (int64_t j = -int64_t{left}; j <= right; ++j) {
    const uint32_t v = input.At(j, 0, same);
    ring[uint64_t(j) & mask] = v;
    add(v, 1);
  }
  for (int32_t i = 0; i < n; ++i) {
    line.Set(i, PackPixel(divide(sa), divide(sr), divide(sg), divide(sb)));
    add(ring[uint64_t(int64_t{i} - left) & mask], -1);
    const int64_t entering = int64_t{i} + right + 1;
    const uint32_t e = input.At(entering, i + 1, same);
    ring[uint64_t(entering) & mask] = e;
    add(e, 1);
  }
}

#if defined(__SSE2__)
// The three box blurs of a line without wrapping in one sweep: each stage
// takes the words the stage before gives, lagging by its window's reach
// ahead, and keeps them (as four 32-bit lanes) in a ring of its own for
// when they leave its window. The last stage writes the line behind the
// first stage's reading, so each pixel is read and written once. Four
// channels at once with the divider's 32.32 reciprocal, whose products need
// 64 bits: lanes 0 and 2, then 1 and 3.
void PipelinedBoxPasses(const PixelLine& line, const int32_t (&windows)[3][2], uint8_t* rings,
                        uint32_t mask) {
  const int32_t n = line.n;
  const __m128i zero = _mm_setzero_si128();
  struct Stage {
    int64_t size, ahead;
    __m128i sum, inverse, half;
    uint8_t* ring;  // mask + 1 slots of 16 bytes, not necessarily aligned
  } stages[3];
  for (int k = 0; k < 3; ++k) {
    const Divider divide(int64_t{windows[k][0]} + windows[k][1] + 1);
    stages[k] = {divide.size,
                 windows[k][1],
                 zero,
                 _mm_set1_epi32(int32_t(uint32_t(divide.inverse))),
                 _mm_set1_epi32(int32_t(divide.size / 2)),
                 rings + size_t(k) * 16 * (mask + 1)};
    std::memset(stages[k].ring, 0, size_t{16} * (mask + 1));
  }
  // Position at of stage k's input enters with value v; answers whether the
  // stage then gives its own word at at - ahead (in *out).
  auto feed = [&](Stage& st, int64_t at, __m128i v, __m128i* out) {
    auto slot = [&](int64_t i) {
      return reinterpret_cast<__m128i*>(st.ring + 16 * (uint64_t(i) & mask));
    };
    st.sum = _mm_add_epi32(_mm_sub_epi32(st.sum, _mm_loadu_si128(slot(at - st.size))), v);
    _mm_storeu_si128(slot(at), v);
    if (at - st.ahead < 0) return false;
    const __m128i s = _mm_add_epi32(st.sum, st.half);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(s, st.inverse), 32);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(s, 32), st.inverse), 32);
    *out = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    return true;
  };
  const int64_t reach = stages[0].ahead + stages[1].ahead + stages[2].ahead;
  int64_t at1 = 0, at2 = 0;
  for (int64_t q = 0; q < n + reach; ++q) {
    const __m128i v0 =
        q < n
            ? _mm_unpacklo_epi16(
                  _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(ToPremul(line.Get(q)))), zero), zero)
            : zero;
    __m128i v1, v2, v3;
    if (!feed(stages[0], q, v0, &v1)) continue;
    // Beyond the line a stage gives nothing to the next.
    if (at1 >= n) v1 = zero;
    const bool second = feed(stages[1], at1++, v1, &v2);
    if (!second) continue;
    if (at2 >= n) v2 = zero;
    if (!feed(stages[2], at2, v2, &v3)) {
      ++at2;
      continue;
    }
    const int64_t out = at2++ - stages[2].ahead;
    if (out >= n) continue;
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v3, zero), zero);
    line.Set(out, FromPremul(uint32_t(_mm_cvtsi128_si32(bytes))));
  }
}
#endif

// The same over an alpha-only line: a ring of alpha bytes, colour 0.
void AlphaBoxPass(const PixelLine& line, int32_t left, int32_t right, bool wrap, uint8_t* ring,
                  uint32_t mask, uint8_t* head) {
  const int32_t n = line.n;
  const Divider divide(int64_t{left} + right + 1);
  auto alpha = [](uint32_t p) { return uint8_t(p >> 24); };
  SaveHead(line, int64_t{right} + 1, wrap, head, alpha);
  const PassInput<uint8_t> input{line, head, wrap};
  int64_t sum = 0;
  for (int64_t j = -int64_t{left}; j <= right; ++j) {
    const uint8_t v = input.At(j, 0, alpha);
    ring[uint64_t(j) & mask] = v;
    sum += v;
  }
  for (int32_t i = 0; i < n; ++i) {
    line.Set(i, std::min<uint32_t>(divide(sum), 255) << 24);
    sum -= ring[uint64_t(int64_t{i} - left) & mask];
    const int64_t entering = int64_t{i} + right + 1;
    const uint8_t e = input.At(entering, i + 1, alpha);
    ring[uint64_t(entering) & mask] = e;
    sum += e;
  }
}

// The explicit kernel over straight pixels, in place: premultiplied floats
// of the window in a ring of its own.
void KernelPass(const PixelLine& line, const float* kernel, int32_t taps, bool wrap) {
  const int32_t n = line.n;
  const int32_t r = taps / 2;
  float ring[KERNEL_RING][4];
  uint32_t head[MAX_KERNEL_TAPS];
  constexpr uint32_t mask = KERNEL_RING - 1;
  auto same = [](uint32_t p) { return p; };
  SaveHead(line, r, wrap, head, same);
  const PassInput<uint32_t> input{line, head, wrap};
  auto enter = [&](int64_t j, int32_t written) {
    const uint32_t p = input.At(j, written, same);
    const float pa = float(p >> 24), k = pa / 255;
    float* v = ring[uint64_t(j) & mask];
    v[0] = pa;
    v[1] = float(Channel(p, 16)) * k;
    v[2] = float(Channel(p, 8)) * k;
    v[3] = float(Channel(p, 0)) * k;
  };
  for (int64_t j = -int64_t{r}; j < r; ++j) enter(j, 0);
  for (int32_t i = 0; i < n; ++i) {
    enter(int64_t{i} + r, i);
    float a = 0, sr = 0, sg = 0, sb = 0;
    for (int32_t k = -r; k <= r; ++k) {
      const float w = kernel[k + r];
      const float* v = ring[uint64_t(int64_t{i} + k) & mask];
      a += w * v[0];
      sr += w * v[1];
      sg += w * v[2];
      sb += w * v[3];
    }
    const int32_t alpha = int32_t(a + 0.5f);
    if (alpha <= 0) {
      line.Set(i, 0);
      continue;
    }
    const float scale = 255 / a;
    line.Set(i, PackPixel(uint32_t(std::min(alpha, 255)), RoundToByte(scale * sr),
                          RoundToByte(scale * sg), RoundToByte(scale * sb)));
  }
}

// The box size one line of n pixels blurs with: windows beyond the line
// and its wrap-around add nothing new.
int32_t LineBoxSize(int32_t size, int32_t n) {
  return int32_t(std::min<int64_t>(size, 2 * int64_t{n} + 1));
}

// The filter's ring as one line's passes use it: three rings of mask + 1
// four-lane slots for a sweep, or mask + 1 words (alpha bytes for an
// alpha-only input) and as many for a wrapping pass's head.
struct RingView {
  uint8_t* bytes;
  uint32_t mask;
  bool alpha;
};

// Blurs the line along one axis; it holds straight pixels before and after.
void BlurLine(const PixelLine& line, int32_t size, const float* kernel, bool wrap,
              const RingView& ring) {
  if (size <= 0) return;
  if (kernel) {
    if (size > MAX_KERNEL_TAPS) return;  // not a kernel SetStdDeviation made
    KernelPass(line, kernel, size, wrap);
    return;
  }
  const int32_t d = LineBoxSize(size, line.n);
  const int32_t e = d / 2;
  // An even size has windows of d, d and d + 1, as SVG describes.
  const bool odd = d % 2 != 0;
  const int32_t windows[3][2] = {{e, odd ? e : e - 1}, {odd ? e : e - 1, e}, {e, e}};
  if (ring.alpha) {
    for (const auto& w : windows)
      AlphaBoxPass(line, w[0], w[1], wrap, ring.bytes, ring.mask, ring.bytes + ring.mask + 1);
    return;
  }
#if defined(__SSE2__)
  if (!wrap && Divider(int64_t{d} + 1).exact) {
    PipelinedBoxPasses(line, windows, ring.bytes, ring.mask);
    return;
  }
#endif
  uint32_t* words = reinterpret_cast<uint32_t*>(ring.bytes);
  for (int32_t i = 0; i < line.n; ++i) line.Set(i, ToPremul(line.Get(i)));
  for (const auto& w : windows)
    BoxPass(line, w[0], w[1], wrap, words, ring.mask, words + ring.mask + 1);
  for (int32_t i = 0; i < line.n; ++i) line.Set(i, FromPremul(line.Get(i)));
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
  // A power of two not below either axis's size made odd.
  auto odd = [](int32_t size) { return size % 2 ? size : size + 1; };
  const int32_t size_x = kernelX ? boxSizeX : LineBoxSize(boxSizeX, area.width);
  const int32_t size_y = kernelY ? boxSizeY : LineBoxSize(boxSizeY, area.height);
  uint32_t ring_size = 1;
  while (ring_size < uint32_t(std::max(odd(size_x), odd(size_y)))) ring_size <<= 1;
  // Colour lines use three rings of four 32-bit lanes in one sweep, or a
  // ring and a head of words when they wrap; alpha lines a ring and a head
  // of bytes.
  ring = MakeOwnArray<uint8_t>(size_t{ring_size} * (area.alphaOnly ? 2 : 3 * 16));
  if (!ring) return STATUS_NO_MEMORY;
  ringMask = ring_size - 1;
  const RingView work{ring.get(), ringMask, area.alphaOnly};
  const bool wrap = edgeMode != 0;
  for (int32_t row = 0; row < area.height; ++row) {
    uint32_t* out = area.DstRow(row);
    for (int32_t col = 0; col < area.width; ++col) out[col] = area.Src(col, row);
    const PixelLine line{reinterpret_cast<uint8_t*>(out), 4, area.width};
    BlurLine(line, boxSizeX, kernelX.get(), wrap, work);
  }
  if (boxSizeY > 0) {
    for (int32_t col = 0; col < area.width; ++col) {
      const PixelLine line{reinterpret_cast<uint8_t*>(area.DstRow(0) + col),
                           area.outputBytesPerLine, area.height};
      BlurLine(line, boxSizeY, kernelY.get(), wrap, work);
    }
  }
  ring.reset();
  ringMask = 0;
  return STATUS_OK;
}
