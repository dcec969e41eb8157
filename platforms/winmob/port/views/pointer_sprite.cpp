#include "platforms/winmob/port/views/pointer_sprite.h"

#include "core/graphics/raster/bitmap_painter.h"
#include "core/port/pixel_format.h"

bool PointerSprite::SetImage(int32_t width, int32_t height, int32_t stride, uint32_t format,
                             uint8_t* pixels, uint8_t* palette, int32_t blend_mode) {
  if (width < 0 || height < 0) return false;
  if (pixels) {
    const int64_t row = int64_t{width} * PixelFormat::BytesPerPixel(format);
    if (stride < row || int64_t{stride} * height > INT32_MAX) return false;
  }
  PixelBuffer::Init(width, height, stride, format, pixels, palette, &image_);
  image_.blitMode = blend_mode == IMAGE_WITH_ALPHA ? BLIT_ALPHA : BLIT_COPY;
  has_pixels_ = pixels != nullptr;
  return true;
}

void PointerSprite::Paint(const PixelRect& rect, PixelBuffer* target) {
  if (has_pixels_) {
    target->Blit(image_, &image_, image_.stride, PixelRect{0, 0, image_.width, image_.height}, 0,
                 0);
    return;
  }
  BitmapPainter painter(nullptr);
  painter.Attach(target);
  painter.SetColor(0xCD, 0x00, 0x00, 0xFF);
  painter.FillEllipse(rect);
  painter.SetColor(0x80, 0x00, 0x00, 0xFF);
  painter.DrawEllipse(rect, 1);
  painter.Detach();
}
