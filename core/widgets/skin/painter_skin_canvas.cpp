/*
 * Passes fills and image draws on to a PortPainter, and does nothing when there is none. Each
 * image draw wraps its bitmap in an EffectImage, which holds either the source or a changed copy
 * made by MakeSkinEffectCopy and frees the copy when the draw returns. Tiling also narrows the
 * painter's clip for the length of the draw, so each successful PushClip must be matched by a
 * PopClip.
 */
#include "core/widgets/skin/painter_skin_canvas.h"

#include <algorithm>

#include "core/base/memory/own.h"
#include "core/graphics/raster/port_painter.h"
#include "core/port/port_bitmap.h"

namespace {

uint32_t ApplyEffect(uint32_t pixel, int32_t effect, int32_t value) noexcept {
  // Pixels hold alpha in the top byte, then red, green and blue. The effects are flags and may be
  // combined, all sharing the one value.
  uint32_t a = pixel >> 24, r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  if (effect & SKIN_EFFECT_BRIGHTEN) {
    const uint32_t v = static_cast<uint32_t>(std::clamp(value, 0, 100));
    // Dividing by 200 means value 100 goes only half way to white: a channel of 55 becomes 55 +
    // 200 * 100 / 200 = 155, so no channel can pass 255.
    r += (255 - r) * v / 200;
    g += (255 - g) * v / 200;
    b += (255 - b) * v / 200;
  }
  if (effect & SKIN_EFFECT_HALF_TRANSPARENT) a /= 2;
  if (effect & SKIN_EFFECT_OPACITY) a = a * static_cast<uint32_t>(std::clamp(value, 0, 100)) / 100;
  return a << 24 | r << 16 | g << 8 | b;
}

// Deletes a temporary effect copy when the draw is done.
struct EffectImage {
  PortBitmap* image;
  PortBitmap* copy;
  EffectImage(PortBitmap* source, int32_t effect, int32_t value) noexcept
      : image(source), copy(MakeSkinEffectCopy(source, effect, value)) {
    // Without a copy, image stays the caller's bitmap. Only copy is owned, which is why the
    // destructor leaves image alone and copying is forbidden: two holders would delete the same
    // bitmap.
    if (copy) image = copy;
  }
  ~EffectImage() { delete copy; }
  EffectImage(const EffectImage&) = delete;
  EffectImage& operator=(const EffectImage&) = delete;
};

}  // namespace

PortBitmap* MakeSkinEffectCopy(PortBitmap* image, int32_t effect, int32_t value) noexcept {
  if (image == nullptr || effect == SKIN_EFFECT_NONE) return nullptr;
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  PortBitmap* copy = nullptr;
  if (PortBitmap::Create(&copy, width, height, true, false, 0, false, false).IsError() || copy == nullptr) {
    return nullptr;
  }
  // At least one element is asked for, even for an image of no width.
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(static_cast<size_t>(std::max(width, 1)));
  if (row == nullptr) {
    delete copy;
    return nullptr;
  }
  for (int32_t y = 0; y < height; ++y) {
    // A line that cannot be read is left out and the rest of the copy is still made.
    if (!image->GetLine(row.get(), y)) continue;
    for (int32_t x = 0; x < width; ++x) row[x] = ApplyEffect(row[x], effect, value);
    (void)copy->SetLine(row.get(), y);
  }
  copy->OnPixelsChanged();
  return copy;
}

void PainterSkinCanvas::FillRect(int32_t color, const PixelRect& rect) {
  if (painter_ == nullptr || rect.width <= 0 || rect.height <= 0) return;
  // The colour has red in its low byte and its top byte is ignored; fills are opaque.
  painter_->SetColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, 0xFF);
  painter_->FillRect(rect);
}

void PainterSkinCanvas::DrawImageScaled(PortBitmap* image, const PixelRect& source, const PixelRect& destination,
                                        int32_t effect, int32_t value) {
  if (painter_ == nullptr || image == nullptr || destination.width <= 0 || destination.height <= 0) return;
  if (source.width <= 0 || source.height <= 0) return;
  EffectImage drawn(image, effect, value);
  // Equal sizes need no scaling, so the plain draw is used.
  if (source.width == destination.width && source.height == destination.height) {
    painter_->DrawBitmapAlpha(drawn.image, source, destination.x, destination.y);
  } else {
    painter_->StretchBitmapAlpha(drawn.image, source, destination);
  }
}

void PainterSkinCanvas::DrawImage(PortBitmap* image, int32_t x, int32_t y, int32_t effect, int32_t value) {
  if (painter_ == nullptr || image == nullptr) return;
  EffectImage drawn(image, effect, value);
  painter_->DrawBitmapAlpha(drawn.image, PixelRect{0, 0, image->GetWidth(), image->GetHeight()}, x, y);
}

void PainterSkinCanvas::DrawImageTiled(PortBitmap* image, const PixelRect& strip, int32_t phase_x, int32_t phase_y,
                                       int32_t effect, int32_t value) {
  if (painter_ == nullptr || image == nullptr) return;
  const int32_t iw = image->GetWidth();
  const int32_t ih = image->GetHeight();
  if (iw <= 0 || ih <= 0 || strip.width <= 0 || strip.height <= 0) return;
  // Only the part of the strip the painter can show is walked.
  PixelRect clip;
  painter_->GetClip(&clip);
  PixelRect area;
  PixelRect::Intersection(&area, strip, clip);
  if (area.width <= 0 || area.height <= 0) return;
  // On failure nothing has been pushed, so returning without PopClip is right. The clip cuts the
  // tiles that stick out of the area.
  if (painter_->PushClip(area).IsError()) return;
  EffectImage drawn(image, effect, value);
  // The remainder of a negative phase is negative in C++; adding the width brings it into 0 to iw
  // - 1, so -3 with width 10 becomes 7.
  const int64_t px = ((int64_t{phase_x} % iw) + iw) % iw;
  const int64_t py = ((int64_t{phase_y} % ih) + ih) % ih;
  // The first tile that reaches into the area, on the strip's grid.
  const int64_t origin_x = int64_t{strip.x} - px;
  const int64_t origin_y = int64_t{strip.y} - py;
  // Skips whole tiles before the area. Strip at 100, phase 3 and width 10 put the grid at 97; an
  // area starting at 125 gives 97 + 28 / 10 * 10 = 117, the tile covering 117 to 126.
  const int64_t first_x = origin_x + (int64_t{area.x} - origin_x) / iw * iw;
  const int64_t first_y = origin_y + (int64_t{area.y} - origin_y) / ih * ih;
  const PixelRect whole{0, 0, iw, ih};
  for (int64_t y = first_y; y < int64_t{area.y} + area.height; y += ih) {
    for (int64_t x = first_x; x < int64_t{area.x} + area.width; x += iw) {
      painter_->DrawBitmapAlpha(drawn.image, whole, static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
  }
  painter_->PopClip();
}
