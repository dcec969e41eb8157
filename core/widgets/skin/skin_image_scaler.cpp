#include "core/widgets/skin/skin_image_scaler.h"

#include <algorithm>
#include <cmath>

#include "core/base/memory/own.h"
#include "core/port/port_bitmap.h"

bool ComputeSkinImageScale(int32_t width, int32_t height, int32_t percent, int32_t* new_width,
                           int32_t* new_height) noexcept {
  *new_width = width;
  *new_height = height;
  if (percent == 100 || percent <= 0 || width <= 0 || height <= 0) return false;
  if (percent < 100 && (width <= 16 || height <= 16)) return false;
  int64_t p = percent;
  int64_t w = int64_t{width} * p / 100;
  int64_t h = int64_t{height} * p / 100;
  if (p < 100 && w < 16) {
    p = 1600 / width;
    h = int64_t{height} * p / 100;
    if (h < 16) p = 1600 / height;
    w = int64_t{width} * p / 100;
    h = int64_t{height} * p / 100;
  }
  w = std::clamp<int64_t>(w, 1, SKIN_IMAGE_MAX_SIDE);
  h = std::clamp<int64_t>(h, 1, SKIN_IMAGE_MAX_SIDE);
  *new_width = static_cast<int32_t>(w);
  *new_height = static_cast<int32_t>(h);
  return *new_width != width || *new_height != height;
}

namespace {

inline uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Gives transparent pixels of the four the mean colour of the others.
void FillTransparent(uint32_t* px) noexcept {
  uint32_t r = 0, g = 0, b = 0, n = 0;
  for (int i = 0; i < 4; ++i) {
    if ((px[i] >> 24) == 0) continue;
    r += Channel(px[i], 16);
    g += Channel(px[i], 8);
    b += Channel(px[i], 0);
    ++n;
  }
  if (n == 0 || n == 4) return;
  const uint32_t mean = (r / n) << 16 | (g / n) << 8 | (b / n);
  for (int i = 0; i < 4; ++i) {
    if ((px[i] >> 24) == 0) px[i] = mean;
  }
}

}  // namespace

void ScaleBitmapBilinear(PortBitmap* source, PortBitmap* destination) noexcept {
  const int32_t sw = source->GetWidth(), sh = source->GetHeight();
  const int32_t dw = destination->GetWidth(), dh = destination->GetHeight();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  Own<uint32_t[]> row0 = MakeOwnArray<uint32_t>(static_cast<size_t>(sw));
  Own<uint32_t[]> row1 = MakeOwnArray<uint32_t>(static_cast<size_t>(sw));
  Own<uint32_t[]> out = MakeOwnArray<uint32_t>(static_cast<size_t>(dw));
  if (row0 == nullptr || row1 == nullptr || out == nullptr) return;
  const double x_ratio = static_cast<double>(sw) / dw;
  const double y_ratio = static_cast<double>(sh) / dh;
  for (int32_t j = 0; j < dh; ++j) {
    const double y = j * y_ratio;
    const int32_t r0 = std::min(static_cast<int32_t>(std::floor(y)), sh - 1);
    const int32_t r1 = r0 + 1 < sh ? r0 + 1 : r0;
    const double fy = y - r0;
    if (!source->GetLine(row0.get(), r0) || !source->GetLine(row1.get(), r1)) continue;
    for (int32_t k = 0; k < dw; ++k) {
      const double x = k * x_ratio;
      const int32_t c0 = std::min(static_cast<int32_t>(std::floor(x)), sw - 1);
      const int32_t c1 = c0 + 1 < sw ? c0 + 1 : c0;
      const double fx = x - c0;
      uint32_t px[4] = {row0[c0], row0[c1], row1[c0], row1[c1]};
      FillTransparent(px);
      uint32_t result = 0;
      for (int shift = 0; shift <= 24; shift += 8) {
        const double top = std::trunc(Channel(px[0], shift) * (1 - fx) + Channel(px[1], shift) * fx);
        const double bottom = std::trunc(Channel(px[2], shift) * (1 - fx) + Channel(px[3], shift) * fx);
        const uint32_t value = static_cast<uint32_t>(std::trunc(top * (1 - fy) + bottom * fy));
        result |= std::min<uint32_t>(value, 255) << shift;
      }
      out[k] = result;
    }
    (void)destination->SetLine(out.get(), j);
  }
  destination->OnPixelsChanged();
}
