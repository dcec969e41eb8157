/*
 * Draws one layer by locking its source's pixels, choosing how to blend them and blitting them
 * into a 16-bit target buffer. SetSource or Init picks the source and its rectangle; a render then
 * takes place and scale from the transform, and the stored position plays no part in it. The
 * target is rebuilt from the screen's current size on each render. The source is released on every
 * path after the lock attempt, a failed one included.
 */
#include "core/display/layers/bitmap_layer.h"

#include <algorithm>

#include "core/graphics/images/image_handle.h"
#include "core/port/port_bitmap.h"

namespace {

int32_t ScaledLength(int32_t length, int32_t scale) {
  // The product is taken in 64 bits and then clamped: 100000 times 30000 is 3000000000, which
  // becomes INT32_MAX.
  const int64_t product = int64_t{length} * scale;
  return static_cast<int32_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t ImageLayerSource::GetWidth() { return image_->Width(); }
int32_t ImageLayerSource::GetHeight() { return image_->Height(); }

bool ImageLayerSource::LockPixels(PixelBuffer* out) {
  PortBitmap* bitmap = image_->GetBitmap(listener_);
  if (bitmap == nullptr) return false;
  // Set before the store is checked: without a store or data the call fails, yet the bitmap is
  // still held and ReleasePixels has to give it back.
  locked_ = true;
  PixelBuffer* store = bitmap->GetPixelStore();
  if (store == nullptr || store->data == nullptr) return false;
  *out = *store;
  return true;
}

void ImageLayerSource::ReleasePixels() {
  if (!locked_) return;
  locked_ = false;
  image_->ReleaseBitmap();
}

void BitmapLayer::SetTarget(uint8_t* data) {
  const int32_t width = screen_ == nullptr ? 0 : screen_->GetWidth();
  const int32_t height = screen_ == nullptr ? 0 : screen_->GetHeight();
  PixelBuffer::Init(width, height, width * 2, SCREEN_FORMAT, data, nullptr, &target_);
}

void BitmapLayer::SetSource(LayerSource* source) {
  source_ = source;
  sourceRect_ = PixelRect{};
  if (source != nullptr) sourceRect_ = PixelRect{0, 0, source->GetWidth(), source->GetHeight()};
  SetTarget(target_.data);
  blend_ = BlendInfo{};
}

Status BitmapLayer::Init(LayerSource* source, const PixelRect& source_rect) {
  SetSource(source);
  // Must follow SetSource, which resets the rectangle to the whole source.
  sourceRect_ = source_rect;
  return STATUS_OK;
}

void BitmapLayer::SetPosition(int32_t x, int32_t y, int32_t z) {
  position_[0] = x;
  position_[1] = y;
  position_[2] = z;
}

void BitmapLayer::GetPosition(int32_t* x, int32_t* y, int32_t* z) const {
  *x = position_[0];
  *y = position_[1];
  *z = position_[2];
}

void BitmapLayer::SetDestSize(int32_t width, int32_t height) {
  destSize_ = PainterPoint{width, height};
}

uint32_t BitmapLayer::SourceFormat(const PixelBuffer& pixels) {
  if (source_->IsImage()) return pixels.format;
  switch (source_->GetKind()) {
    case 2:
      return 3;
    case 3:
      return 1;
    default:
      return 8;
  }
}

void BitmapLayer::Render(uint8_t* data, const LayerTransform& transform, int32_t opacity,
                         int32_t mode) {
  if (source_ == nullptr) return;
  // The cast drops the fraction: 255 becomes 51 and 128 becomes 25, so a faded layer always takes
  // the constant alpha branch below.
  if (mode == RENDER_FADED) opacity = static_cast<int32_t>((opacity & 0xFF) * 0.2);
  PixelBuffer pixels;
  const bool has_pixels = source_->LockPixels(&pixels);
  if (has_pixels) {
    const uint32_t format = SourceFormat(pixels);
    pixels.format = format;
    pixels.bytesPerPixel = PixelFormat::BytesPerPixel(format);
    blend_ = BlendInfo{};
    blend_.format = format;
    if (opacity <= 254) {
      blend_.blitMode = BLIT_SCALED_ALPHA;
      // A negative opacity counts as 0; 128 gives 0x80000000.
      blend_.fillColor = uint32_t(std::max(opacity, 0) & 0xFF) << 24;
    } else if (format == 0 || format == 8) {
      blend_.blitMode = BLIT_ALPHA;
    }
    blend_.palette = pixels.palette;
  }
  SetTarget(data);
  if (!has_pixels || data == nullptr) {
    source_->ReleasePixels();
    return;
  }
  // The source rectangle is read only where the source has pixels.
  PixelRect source_rect;
  PixelRect::Intersection(&source_rect, sourceRect_, PixelRect{0, 0, pixels.width, pixels.height});
  const LayerTransform::Values& t = transform.GetValues();
  PixelRect destination{t.x, t.y, sourceRect_.width, sourceRect_.height};
  // Unit scale alone does not lead to the plain blit; the destination size must also equal the
  // source rectangle's. A 100 by 50 source with destination size 200 by 50 is stretched even at
  // scale 1.
  const bool scaled = t.scaleX != 1 || t.scaleY != 1 || destSize_.x != sourceRect_.width ||
                      destSize_.y != sourceRect_.height;
  if (scaled) {
    destination = PixelRect{t.x, t.y, ScaledLength(destSize_.x, t.scaleX),
                            ScaledLength(destSize_.y, t.scaleY)};
    if (!source_rect.IsEmpty())
      target_.StretchBlit(pixels, &blend_, pixels.stride, destination, sourceRect_);
  } else if (!source_rect.IsEmpty()) {
    target_.Blit(pixels, &blend_, pixels.stride, destination, sourceRect_.x, sourceRect_.y);
  }
  source_->ReleasePixels();
  if (mode != RENDER_VEILED) return;
  // The veil is a single pixel stretched over the destination and blended by its own alpha, 0x1E.
  // It needs nothing from the source, which is already released here.
  uint32_t veil = VEIL_COLOR;
  PixelBuffer veil_pixels;
  PixelBuffer::Init(1, 1, 4, 0, reinterpret_cast<uint8_t*>(&veil), nullptr, &veil_pixels);
  veil_pixels.blitMode = BLIT_ALPHA;
  target_.StretchBlit(veil_pixels, &veil_pixels, 4, destination, PixelRect{0, 0, 1, 1});
}
