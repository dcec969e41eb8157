/*
 * Paints spans by mapping device pixels back through fromDevice and reading an image at the
 * resulting positions. SetBitmap or SetPixels installs the image, borrowed or copied, and
 * ownsPixels records which, so that ReleaseImage knows what to free. FillSpan maps the two ends of
 * a span, steps evenly between them, asks Sample for texels and weights on each axis and passes a
 * straight colour to WritePaintPixel. Blending needs premultiplied texels, so the first span that
 * blends converts a straight image and sets isPremultiplied.
 */
#include "core/graphics/raster/pattern_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/graphics/raster/gradient_paint.h"
#include "core/graphics/raster/raster_math.h"
#include "core/port/port_bitmap.h"

namespace {

// 32-bit words of w by h, in 64 bits; null when too large or out of memory.
uint32_t* AllocateImage(int32_t w, int32_t h) {
  const int64_t bytes = int64_t{w} * h * 4;
  if (w < 0 || h < 0 || bytes > INT32_MAX) return nullptr;
  // At least 4 bytes are requested, so an empty image does not depend on how a zero-sized request
  // is answered.
  return static_cast<uint32_t*>(CoreAlloc(static_cast<size_t>(std::max<int64_t>(bytes, 4))));
}

// Decides in SetBitmap whether GetPixels is used and later whether ReleasePixels is due, so the
// answer must stay the same while the bitmap is held.
bool Direct32(PortBitmap* bitmap) { return bitmap->Supports(0) && bitmap->GetBitsPerPixel() == 32; }

// Rounds towards minus infinity, where plain division truncates towards zero: with b = 4, a = -1
// gives -1 and a = -5 gives -2. b must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Where one axis samples: two neighbouring texels and the weight of the
// second, or outside (spread none).
struct AxisSample {
  int32_t first, second;
  uint32_t weight;
  bool outside;
};

// u is the texel-centre position, with half a texel added for nearest
// sampling (whose texel is then the integer part).
AxisSample Sample(int64_t u, int32_t size, int32_t spread, bool nearest) {
  const int64_t span = int64_t{size} << 16;
  const int64_t last = int64_t{size - 1} << 16;
  if (spread == SPREAD_REFLECT) {
    // Mirrored at the image's edges, so texel -1 is texel 0 again and the
    // texel after the last is the last.
    int64_t edge = nearest ? u : u + 0x8000;
    // Odd tiles run backwards. With size 4 and nearest sampling, u = 4.25 lies in tile 1 at 0.25,
    // is mirrored to 3.75 and reads texel 3.
    const int64_t tile = FloorDiv(edge, span);
    edge -= tile * span;
    if (tile & 1) edge = span - edge;
    if (nearest) {
      // A position exactly at the start of an odd tile mirrors to span itself, one past the last
      // texel, hence the min.
      const int32_t texel = int32_t(std::min<int64_t>(edge >> 16, size - 1));
      return {texel, texel, 0, false};
    }
    // Takes the half texel off again; the clamp keeps the outer half of each edge texel in that
    // texel's own colour.
    const int64_t local = std::clamp<int64_t>(edge - 0x8000, 0, last);
    const int32_t first = int32_t(local >> 16);
    return {first, std::min(first + 1, size - 1), uint32_t(local >> 8) & 255, false};
  }
  const int64_t tile = FloorDiv(u, span);
  int64_t local = u - tile * span;
  if (spread == SPREAD_REPEAT) {
    // Past the centre of the last texel the neighbour is texel 0, so the seam is blended: size 4
    // and u = 3.5 give texels 3 and 0 with weight 128.
    if (local >= last) return {size - 1, 0, uint32_t(local >> 8) & 255, false};
  } else if (tile != 0) {
    if (spread == SPREAD_NONE) return {0, 0, 0, true};
    // Pad holds the nearest edge texel; both values have no fraction, so the weight is 0.
    local = tile < 0 ? 0 : last;
  } else if (local >= last) {
    local = last;
  }
  const int32_t first = int32_t(local >> 16);
  return {first, std::min(first + 1, size - 1), uint32_t(local >> 8) & 255, false};
}

}  // namespace

// Scales by (a + 1) / 256, rounding down: alpha 127 turns a channel of 200 into 100.
uint32_t PremultiplyPixel(uint32_t c) {
  const uint32_t a = c >> 24;
  if (a == 255) return c;
  if (a == 0) return 0;
  const uint32_t r = (((c >> 16) & 255) * (a + 1)) >> 8, g = (((c >> 8) & 255) * (a + 1)) >> 8,
                 b = ((c & 255) * (a + 1)) >> 8;
  return a << 24 | r << 16 | g << 8 | b;
}

// The inverse scaling: alpha 127 turns 100 back into 200. No channel may exceed alpha; at most a *
// 256 / (a + 1) then results, which stays below 256 and inside its byte.
uint32_t UnpremultiplyPixel(uint32_t c) {
  const uint32_t a = c >> 24;
  if (a == 255 || a == 0) return c;
  const uint32_t r = (((c >> 16) & 255) * 256) / (a + 1), g = (((c >> 8) & 255) * 256) / (a + 1),
                 b = ((c & 255) * 256) / (a + 1);
  return a << 24 | r << 16 | g << 8 | b;
}

PatternPaint::~PatternPaint() { ReleaseImage(); }

// Clears the fields as well, so a second call finds nothing to free or to hand back.
void PatternPaint::ReleaseImage() {
  if (ownsPixels) CoreFree(pixels);
  if (sourceBitmap && Direct32(sourceBitmap)) sourceBitmap->ReleasePixels();
  sourceBitmap = nullptr;
  pixels = nullptr;
  ownsPixels = false;
}

// The bitmap is remembered even when its rows were copied, and ReleaseImage queries it, so it must
// outlive this paint or the next Set call.
Status PatternPaint::SetBitmap(PortBitmap* bitmap, bool premultiplied) {
  opacity = 255;
  ReleaseImage();
  isPremultiplied = premultiplied;
  width = bitmap->GetWidth();
  height = bitmap->GetHeight();
  sourceBitmap = bitmap;
  if (Direct32(bitmap)) {
    pixels = reinterpret_cast<uint32_t*>(bitmap->GetPixels());
    bytesPerLine = bitmap->GetStride();
    return STATUS_OK;
  }
  uint32_t* copy = AllocateImage(width, height);
  if (!copy) {
    sourceBitmap = nullptr;
    width = height = 0;
    return STATUS_NO_MEMORY;
  }
  for (int32_t y = 0; y < height; ++y) (void)bitmap->GetLine(copy + int64_t{y} * width, y);
  pixels = copy;
  ownsPixels = true;
  bytesPerLine = 4 * width;
  return STATUS_OK;
}

Status PatternPaint::SetPixels(uint32_t* source, int32_t w, int32_t h, int32_t bytes_per_line, bool premultiplied,
                               bool copy) {
  opacity = 255;
  // Frees an owned image before source is read, so source must not point into the current one.
  ReleaseImage();
  width = w;
  height = h;
  bytesPerLine = bytes_per_line;
  isPremultiplied = premultiplied;
  if (!copy) {
    pixels = source;
    return STATUS_OK;
  }
  uint32_t* own = AllocateImage(w, h);
  if (!own) {
    width = height = 0;
    return STATUS_NO_MEMORY;
  }
  const int64_t stride = bytes_per_line & ~3;
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(own + int64_t{y} * w, reinterpret_cast<const uint8_t*>(source) + y * stride, size_t(w) * 4);
  }
  pixels = own;
  ownsPixels = true;
  bytesPerLine = 4 * w;
  return STATUS_OK;
}

bool PatternPaint::PremultiplyAll() {
  if (!ownsPixels) {
    uint32_t* own = AllocateImage(width, height);
    if (!own) return false;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) own[int64_t{y} * width + x] = Texel(x, y);
    // Texel reads through the old pixels and bytesPerLine, so the borrowed pixels go back only
    // after the copy loop. Clearing sourceBitmap keeps ReleaseImage from returning them twice.
    if (sourceBitmap && Direct32(sourceBitmap)) sourceBitmap->ReleasePixels();
    sourceBitmap = nullptr;
    pixels = own;
    ownsPixels = true;
    bytesPerLine = 4 * width;
  }
  // Owned images are packed with 4 * width bytes per row, so one flat index reaches each pixel.
  for (int64_t i = 0; i < int64_t{width} * height; ++i) pixels[i] = PremultiplyPixel(pixels[i]);
  isPremultiplied = true;
  return true;
}

Status PatternPaint::PremultiplyRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (isPremultiplied || !pixels || width <= 0 || height <= 0) return STATUS_OK;
  // Bilinear sampling reads one neighbour beyond the rectangle. For 0 to 9 in an image 20 wide,
  // columns 0 to 10 are converted; 64 bits keep the extra pixel from overflowing.
  const int64_t left = std::max<int64_t>(int64_t{x0} - 1, 0), right = std::min<int64_t>(int64_t{x1} + 1, width - 1);
  const int64_t top = std::max<int64_t>(int64_t{y0} - 1, 0), bottom = std::min<int64_t>(int64_t{y1} + 1, height - 1);
  uint32_t* target = pixels;
  if (!ownsPixels) {
    target = AllocateImage(width, height);
    if (!target) return STATUS_NO_MEMORY;
    std::memset(target, 0, size_t(width) * height * 4);
  }
  for (int64_t y = top; y <= bottom; ++y)
    for (int64_t x = left; x <= right; ++x) target[y * width + x] = PremultiplyPixel(Texel(int32_t(x), int32_t(y)));
  if (!ownsPixels) {
    if (sourceBitmap && Direct32(sourceBitmap)) sourceBitmap->ReleasePixels();
    sourceBitmap = nullptr;
    pixels = target;
    ownsPixels = true;
    bytesPerLine = 4 * width;
  }
  isPremultiplied = true;
  return STATUS_OK;
}

void PatternPaint::FillSpan(uint32_t* row, int32_t y, int32_t x0, int32_t x1, const uint16_t* coverage,
                            int32_t shift) {
  if (x1 < x0 || !pixels || width <= 0 || height <= 0) return;
  bool nearest = filter == 0 || fromDevice.IsPixelAligned();
  if (!nearest && !isPremultiplied && !PremultiplyAll()) nearest = true;  // tried again next time

  // Pixel centres are mapped and the half is taken off again, so under an identity transform pixel
  // 3 gives u = 3 exactly, with no blending.
  float u0 = static_cast<float>(x0) + 0.5f, v0 = static_cast<float>(y) + 0.5f;
  fromDevice.TransformPoint(&u0, &v0);
  u0 -= 0.5f;
  v0 -= 0.5f;
  int64_t u_start = TruncToInt(std::floor(u0 * 65536) + 0.5f), v_start = TruncToInt(std::floor(v0 * 65536) + 0.5f);
  int64_t du = 0, dv = 0;
  // A single pixel needs no step, and the test avoids dividing by zero. Ten pixels covering 4.5
  // texels between the end centres give du = 0x8000.
  if (x1 > x0) {
    float u1 = static_cast<float>(x1) + 0.5f, v1 = static_cast<float>(y) + 0.5f;
    fromDevice.TransformPoint(&u1, &v1);
    u1 -= 0.5f;
    v1 -= 0.5f;
    du = TruncToInt((u1 - u0) * 65536 / static_cast<float>(x1 - x0) + 0.5f);
    dv = TruncToInt((v1 - v0) * 65536 / static_cast<float>(x1 - x0) + 0.5f);
  }
  if (nearest) {
    // Makes the integer part the nearest texel: 2.6 becomes 3.1 and reads texel 3.
    u_start += 0x8000;
    v_start += 0x8000;
  }
  for (int32_t x = x0; x <= x1; ++x) {
    const uint32_t k = shift >= 32 ? 0 : uint32_t(coverage[x]) >> shift;
    if (k == 0) continue;
    const int64_t u = u_start + int64_t{x - x0} * du, v = v_start + int64_t{x - x0} * dv;
    const AxisSample su = Sample(u, width, spreadX, nearest), sv = Sample(v, height, spreadY, nearest);
    if (su.outside || sv.outside) {
      WritePaintPixel(&row[x], outsideColor, k);
      continue;
    }
    uint32_t c = Texel(su.first, sv.first);
    if (!nearest) {
      // Blends along both rows, then between them; a zero weight skips the reads that could not
      // change the result.
      if (su.weight && sv.weight) {
        const uint32_t top = InterpolateColor(c, Texel(su.second, sv.first), su.weight);
        const uint32_t bottom =
            InterpolateColor(Texel(su.first, sv.second), Texel(su.second, sv.second), su.weight);
        c = InterpolateColor(top, bottom, sv.weight);
      } else if (su.weight) {
        c = InterpolateColor(c, Texel(su.second, sv.first), su.weight);
      } else if (sv.weight) {
        c = InterpolateColor(c, Texel(su.first, sv.second), sv.weight);
      }
      if ((c >> 24) == 0) continue;
      c = UnpremultiplyPixel(c);
    } else if (isPremultiplied) {
      c = UnpremultiplyPixel(c);
    }
    WritePaintPixel(&row[x], c, k);
  }
}
