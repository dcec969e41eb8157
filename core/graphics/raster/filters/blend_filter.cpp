/*
 * Blends each input pixel with the pixel already at its place in the output, by the rule that mode
 * selects. Pixels are 32-bit with alpha on top and colours not premultiplied. Apply walks the area
 * and calls BlendPixel, which settles the simple modes itself and passes others to helpers. Where
 * weighted colours are added, they are premultiplied first and divided by the result's alpha at
 * the end.
 */
#include "core/graphics/raster/filters/blend_filter.h"

#include <algorithm>

#include "core/graphics/raster/filters/filter_area.h"

namespace {

uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | (a << 24); }

// Over with the input's alpha already decided.
uint32_t Over(uint32_t s, uint32_t sa, uint32_t d) {
  const uint32_t da = d >> 24;
  if (da == 0) return WithAlpha(s, sa);
  uint32_t c[3];
  if (da == 255) {
    for (int i = 0; i < 3; ++i) {
      const int32_t sc = int32_t(Channel(s, 16 - 8 * i)), dc = int32_t(Channel(d, 16 - 8 * i));
      // Moves from the output's channel towards the input's: 200 over 100 at alpha 128 gives 150.
      c[i] = uint32_t(dc + (((sc - dc) * int32_t(sa)) >> 8));
    }
    return PackPixel(255, c[0], c[1], c[2]);
  }
  // Two alphas of 128 cover 192, and the colour then moves by 128/192 of the difference. Two of
  // 254 come to 256, hence the cap at 255 below.
  const int32_t a = int32_t(da + sa) - int32_t((sa * da) >> 8);
  for (int i = 0; i < 3; ++i) {
    const int32_t sc = int32_t(Channel(s, 16 - 8 * i)), dc = int32_t(Channel(d, 16 - 8 * i));
    c[i] = uint32_t(ClampByte(dc + int32_t(sa) * (sc - dc) / a));
  }
  return PackPixel(uint32_t(std::min(a, 255)), c[0], c[1], c[2]);
}

uint32_t Xor(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24, da = d >> 24;
  if (sa == 0) return d;
  if (sa == 255) {
    if (da == 0) return s;
    if (da == 255) return 0;
    // Each side survives only where the other is absent, so an opaque input keeps 255 - da.
    return WithAlpha(s, 255 - da);
  }
  if (da == 255) return WithAlpha(d, 255 - sa);
  if (da == 0) return s;
  const int32_t k = int32_t(da * (255 - sa) + sa * (255 - da)) >> 8;
  if (k <= 0) return 0;
  uint32_t c[3];
  for (int i = 0; i < 3; ++i) {
    const uint32_t sp = Premultiply(Channel(s, 16 - 8 * i), sa), dp = Premultiply(Channel(d, 16 - 8 * i), da);
    c[i] = uint32_t(ClampByte(int64_t((sp * (255 - da) + dp * (255 - sa)) >> 8) * 255 / k));
  }
  return PackPixel(uint32_t(std::min(k, 255)), c[0], c[1], c[2]);
}

uint32_t Plus(uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24, da = d >> 24, t = sa + da;
  if (t == 0) return 0;
  uint32_t c[3];
  for (int i = 0; i < 3; ++i) {
    const uint32_t sum =
        std::min<uint32_t>(Premultiply(Channel(s, 16 - 8 * i), sa) + Premultiply(Channel(d, 16 - 8 * i), da), 255);
    // Below 255 the premultiplied sum is divided by the alpha sum to make it straight: sum 64 at t
    // 128 gives 127. From 255 up the result is opaque and the sum is already the colour.
    c[i] = t < 255 ? std::min<uint32_t>(sum * 255 / t, 255) : sum;
  }
  return PackPixel(std::min<uint32_t>(t, 255), c[0], c[1], c[2]);
}

// Multiply, screen, darken and lighten of one channel when both sides are
// opaque.
uint32_t OpaqueBlend(int32_t mode, uint32_t s, uint32_t d) {
  switch (mode) {
    case BLEND_MULTIPLY: return (s * d) >> 8;
    // For 255 and 255 this comes to 510 - 254, or 256, so the cap is needed.
    case BLEND_SCREEN: return std::min<uint32_t>(s + d - (s * d) / 256, 255);
    case BLEND_DARKEN: return std::min(s, d);
    default: return std::max(s, d);
  }
}

// One side opaque: straight colours; products with an alpha are divided by
// 255, products of two colours by 256.
uint32_t HalfOpaqueBlend(int32_t mode, int32_t s, int32_t sa, int32_t d, int32_t da) {
  if (mode == BLEND_DARKEN || mode == BLEND_LIGHTEN) {
    const bool darken = mode == BLEND_DARKEN;
    if (da == 255) {
      // Starts at the opaque side and moves only if that goes the right way: d 200, s 100 and sa
      // 128 give a step of -50, so darken yields 150 and lighten stays at 200.
      const int32_t step = ((s - d) * sa) >> 8;
      return uint32_t(ClampByte(d + (darken ? std::min(0, step) : std::max(0, step))));
    }
    const int32_t step = ((d - s) * da) >> 8;
    return uint32_t(ClampByte(s + (darken ? std::min(0, step) : std::max(0, step))));
  }
  const int32_t ca = sa == 255 ? s : s * sa / 255;
  const int32_t cb = da == 255 ? d : d * da / 255;
  if (mode == BLEND_MULTIPLY) {
    return uint32_t(ClampByte((255 - sa) * cb / 255 + (255 - da) * ca / 255 + ca * cb / 256));
  }
  return uint32_t(ClampByte(cb + ca - ca * cb / 256));
}

uint32_t SeparableBlend(int32_t mode, uint32_t s, uint32_t d) {
  const uint32_t sa = s >> 24, da = d >> 24;
  if (sa == 0) return d;
  uint32_t c[3];
  if (sa == 255 && da == 255) {
    for (int i = 0; i < 3; ++i) c[i] = OpaqueBlend(mode, Channel(s, 16 - 8 * i), Channel(d, 16 - 8 * i));
    return PackPixel(255, c[0], c[1], c[2]);
  }
  if (sa == 255 || da == 255) {
    for (int i = 0; i < 3; ++i) {
      c[i] = HalfOpaqueBlend(mode, int32_t(Channel(s, 16 - 8 * i)), int32_t(sa), int32_t(Channel(d, 16 - 8 * i)),
                             int32_t(da));
    }
    return PackPixel(255, c[0], c[1], c[2]);
  }
  const int32_t qr = int32_t(sa + da) - int32_t(sa * da) / 256;
  if (qr < 1) return 0;
  for (int i = 0; i < 3; ++i) {
    const int32_t ca = int32_t(Premultiply(Channel(s, 16 - 8 * i), sa));
    const int32_t cb = int32_t(Premultiply(Channel(d, 16 - 8 * i), da));
    const int32_t ia = 255 - int32_t(sa), ib = 255 - int32_t(da);
    int32_t cr;
    switch (mode) {
      // One division of the summed products keeps the three truncations from adding up.
      case BLEND_MULTIPLY: cr = (ia * cb + ib * ca + ca * cb + 128) / 256; break;
      case BLEND_SCREEN: cr = cb + ca - ca * cb / 256; break;
      // Each sum is one side laid over the other in premultiplied form; darken keeps the lower and
      // lighten, in the default, the higher.
      case BLEND_DARKEN: cr = std::min(ia * cb / 256 + ca, ib * ca / 256 + cb); break;
      default: cr = std::max(ia * cb / 256 + ca, ib * ca / 256 + cb); break;
    }
    c[i] = uint32_t(ClampByte(int64_t{cr} * 255 / qr));
  }
  return PackPixel(uint32_t(std::min(qr, 255)), c[0], c[1], c[2]);
}

}  // namespace

uint32_t BlendFilter::BlendPixel(uint32_t s, uint32_t d) const {
  const uint32_t sa = s >> 24, da = d >> 24;
  switch (mode) {
    case BLEND_MULTIPLY:
    case BLEND_SCREEN:
    case BLEND_DARKEN:
    case BLEND_LIGHTEN: return SeparableBlend(mode, s, d);
    case BLEND_IN:
      if (sa == 0 || da == 0) return 0;
      // The input shows only where the output has cover: alphas 128 and 128 give 64.
      return da == 255 ? s : WithAlpha(s, (sa * da) >> 8);
    // Coverage stays the output's; only the colour moves towards the input.
    case BLEND_ATOP: {
      if (da == 0) return 0;
      if (sa == 255) return WithAlpha(s, da);
      if (sa == 0) return d;
      uint32_t c[3];
      for (int i = 0; i < 3; ++i) {
        const int32_t sc = int32_t(Channel(s, 16 - 8 * i)), dc = int32_t(Channel(d, 16 - 8 * i));
        c[i] = uint32_t(dc + (((sc - dc) * int32_t(sa)) >> 8));
      }
      return PackPixel(da, c[0], c[1], c[2]);
    }
    case BLEND_OUT:
      if (da == 255) return 0;
      if (da == 0) return s;
      if (sa == 0) return 0;
      return WithAlpha(s, ((255 - da) * sa) >> 8);
    case BLEND_XOR: return Xor(s, d);
    case BLEND_OPACITY: {
      // Opacity counts in 256ths: alpha 200 at opacity 128 becomes 100. If it fades to 0 the
      // output stays as it was.
      const uint32_t faded = (sa * opacity) >> 8;
      return faded == 0 ? d : Over(s, faded, d);
    }
    case BLEND_ARITHMETIC: {
      const float fsa = float(sa), fda = float(da);
      // Works on the 0 to 255 scale, so the product is divided by 255 and k4 is multiplied by it.
      float r = k1 * (fsa * fda / 255) + k2 * fsa + k3 * fda + 255 * k4;
      if (!(r > 0)) return 0;  // also when the coefficients are not numbers
      r = std::min(r, 255.0f);
      const int32_t n = int32_t(r + 0.5f);
      if (n == 0) return 0;
      uint32_t c[3];
      for (int i = 0; i < 3; ++i) {
        const float sp = float(Premultiply(Channel(s, 16 - 8 * i), sa));
        const float dp = float(Premultiply(Channel(d, 16 - 8 * i), da));
        const float v = k1 * (sp * dp / 255) + k2 * sp + k3 * dp + 255 * k4;
        // Divides by r, not by the rounded n, so the colour does not take on the rounding of the
        // alpha.
        c[i] = RoundToByte(v * 255 / r);
      }
      return PackPixel(uint32_t(n), c[0], c[1], c[2]);
    }
    case BLEND_COPY: return s;
    case BLEND_PLUS: return Plus(s, d);
    default:
      // An opaque input must skip the blend, whose shift divides by 256 and would turn 200 over an
      // opaque 0 into 199.
      if (sa == 255) return s;
      if (sa == 0) return d;
      return Over(s, sa, d);
  }
}

Status BlendFilter::Apply(uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_line, int32_t x,
                          int32_t y, int32_t w, int32_t h) {
  FilterArea area;
  RETURN_IF_ERROR(PrepareFilterArea(*this, pixels, width, height, bytes_per_line, x, y, w, h, true, &area));
  for (int32_t row = 0; row < area.height; ++row) {
    uint32_t* out = area.DstRow(row);
    // The output pixel is both backdrop and result, so applying the filter twice to one area
    // blends twice.
    for (int32_t col = 0; col < area.width; ++col) out[col] = BlendPixel(area.Src(col, row), out[col]);
  }
  return STATUS_OK;
}
