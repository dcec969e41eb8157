/*
 * Manages a bitmap that is in one of two states: it owns a GDI section with directly writable
 * pixels, or it stands for an attached core image and has no pixels or context of its own.
 * CreateSection and AttachImage switch between the states, and both go through ReleaseSection, so
 * a section and an image never exist together. The fill and copy methods work on the section and
 * do nothing without one.
 */
#include "platforms/winmob/port/graphics/host_bitmap.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/images/image_handle.h"
#include "core/graphics/raster/pixel_buffer.h"
#include "core/port/port_bitmap.h"

using namespace wince;

namespace {

// Only -1 is replaced; 0 and other negative sizes pass through and are refused by CreateSection.
int32_t AtLeastOne(int32_t value) { return value == -1 ? 1 : value; }

}  // namespace

Status HostBitmap::Create(Own<HostBitmap>* out) {
  *out = MakeOwn<HostBitmap>();
  return *out != nullptr ? STATUS_OK : STATUS_NO_MEMORY;
}

// The pointer is dead after this call, so the bitmap must be heap-made and no longer held by an
// Own.
void HostBitmap::Release() {
  // The host's bitmaps are handed out by pointer and given back here.
  delete this;
}

HostBitmap::~HostBitmap() { ReleaseSection(); }

int32_t HostBitmap::CreateSection(HostBitmapSize size, int32_t bytes_per_pixel) {
  // What was there goes first, so a failed call leaves neither section nor image.
  ReleaseSection();
  const int32_t width = AtLeastOne(size.width);
  const int32_t height = AtLeastOne(size.height);
  if (width <= 0 || height <= 0 || bytes_per_pixel < 2 || bytes_per_pixel > 4) return -1;
  // The screen context serves only as the model for the memory context and is given back at once.
  HDC screen = GetDC(nullptr);
  context_ = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (context_ == nullptr) return -1;
  // The stand-in refuses sizes past its cap; the product is formed in 64 bits.
  const int64_t image_size = int64_t{width} * height * bytes_per_pixel;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bytes_per_pixel * 8);
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(std::min<int64_t>(image_size, UINT32_MAX));
  void* bits = nullptr;
  // Sizes above INT32_MAX are not tried: 32768 × 16384 × 4 bytes is 2^31, one too many.
  section_ = image_size <= INT32_MAX
                 ? CreateDIBSection(context_, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                 : nullptr;
  if (section_ == nullptr) {
    // The context goes too, so context and section exist only together.
    DeleteDC(context_);
    context_ = nullptr;
    return -1;
  }
  // Kept so that ReleaseSection can put it back; a selected section cannot be deleted.
  previous_bitmap_ = SelectObject(context_, section_);
  pixels_ = static_cast<uint8_t*>(bits);
  width_ = width;
  height_ = height;
  bytes_per_pixel_ = bytes_per_pixel;
  // Rounds the row up to four bytes: 5 pixels of 2 bytes give (10 + 3) & ~3 = 12.
  stride_ = static_cast<int32_t>((int64_t{width} * bytes_per_pixel + 3) & ~int64_t{3});
  return 0;
}

void HostBitmap::ReleaseSection() {
  if (image_ != nullptr) {
    // The image's bitmap is given back while the handle still exists, as the call goes through it.
    if (image_bitmap_ != nullptr) image_->ReleaseBitmap();
    image_.reset();
    image_bitmap_ = nullptr;
  }
  if (context_ != nullptr) {
    if (previous_bitmap_ != nullptr) SelectObject(context_, previous_bitmap_);
    DeleteDC(context_);
  }
  if (section_ != nullptr) DeleteObject(section_);
  context_ = nullptr;
  section_ = nullptr;
  previous_bitmap_ = nullptr;
  pixels_ = nullptr;
  // Width, height and bytes per pixel keep their values; Recreate still compares against the size.
  stride_ = 0;
}

int32_t HostBitmap::CreateFilled(HostBitmapSize size, uint32_t color) {
  if (CreateSection(size, 4) != 0) return -1;
  Fill(color);
  return 0;
}

int32_t HostBitmap::CreateFromPixels(HostBitmapSize size, const uint8_t* pixels,
                                     int32_t bytes_per_pixel) {
  // The source must not lie in this bitmap's own section, which is freed here before the copy.
  if (CreateSection(size, bytes_per_pixel) != 0) return -1;
  // Without pixels the new section stays as made and the call succeeds.
  if (pixels == nullptr) return 0;
  // The given rows are packed; the section's are padded to four bytes.
  const size_t row = size_t(width_) * size_t(bytes_per_pixel_);
  for (int32_t y = 0; y < height_; ++y) {
    std::memcpy(pixels_ + int64_t{y} * stride_, pixels + row * size_t(y), row);
  }
  return 0;
}

int32_t HostBitmap::Recreate(HostBitmapSize size, const uint8_t* pixels, int32_t bytes_per_pixel) {
  if (AtLeastOne(size.width) != width_ || AtLeastOne(size.height) != height_ || image_ != nullptr) {
    ReleaseSection();
  }
  const int32_t result = CreateFromPixels(size, pixels, bytes_per_pixel);
  image_.reset();
  image_bitmap_ = nullptr;
  return result;
}

int64_t HostBitmap::ByteSize(int32_t width, int32_t height) {
  // Counts packed rows at the current pixel size, without padding: 5 × 2 pixels of 2 bytes give
  // 20, although the section takes 24.
  return int64_t{width} * bytes_per_pixel_ * height;
}

void HostBitmap::Fill(uint32_t color) {
  if (pixels_ == nullptr) return;
  // Packs the colour into 16 bits: the top alpha bit, then the upper five bits of red, green and
  // blue. 0xFFFF8000 gives 0x8000 | 0x7C00 | 0x0200 = 0xFE00.
  const uint16_t short_color =
      static_cast<uint16_t>((color >> 31) << 15 | (color >> 19 & 0x1F) << 10 |
                            (color >> 11 & 0x1F) << 5 | (color >> 3 & 0x1F));
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = pixels_ + int64_t{y} * stride_;
    for (int32_t x = 0; x < width_; ++x) {
      if (bytes_per_pixel_ == 4) {
        std::memcpy(row + 4 * x, &color, 4);
      } else if (bytes_per_pixel_ == 2) {
        std::memcpy(row + 2 * x, &short_color, 2);
      } else {
        return;
      }
    }
  }
}

int64_t HostBitmap::CopyFrom(HostBitmap* other) {
  // Size and pixel size must both match, as rows are copied without conversion. A bitmap with an
  // attached image has no pixels, so it gives 0 on either side.
  if (other == nullptr || other->width_ != width_ || other->height_ != height_ ||
      pixels_ == nullptr || other->pixels_ == nullptr ||
      other->bytes_per_pixel_ != bytes_per_pixel_) {
    return 0;
  }
  const size_t row = size_t(width_) * size_t(bytes_per_pixel_);
  for (int32_t y = 0; y < height_; ++y) {
    std::memcpy(pixels_ + int64_t{y} * stride_, other->pixels_ + int64_t{y} * other->stride_, row);
  }
  // Row padding is not counted.
  return int64_t(row) * height_;
}

Status HostBitmap::AttachImage(const ImageHandle* image) {
  if (image == nullptr || image->IsEmpty()) return STATUS_ERROR;
  // Copying comes before the release for two reasons: running out of memory leaves the bitmap
  // unchanged, and the given image may be the one attached now, which ReleaseSection destroys.
  Own<ImageHandle> copy = MakeOwn<ImageHandle>(*image);
  if (copy == nullptr) return STATUS_NO_MEMORY;
  ReleaseSection();
  image_ = std::move(copy);
  // Held until ReleaseSection gives it back. It may be null, in which case GetPixelFormat answers
  // 0.
  image_bitmap_ = image_->GetBitmap(nullptr);
  width_ = image_->Width();
  height_ = image_->Height();
  bytes_per_pixel_ = image_->BitsPerPixel() / 8;
  // A 24-bit image is counted as two bytes a pixel, which GetBytesPerPixel and ByteSize then
  // report.
  if (bytes_per_pixel_ == 3) bytes_per_pixel_ = 2;
  return STATUS_OK;
}

ImageHandle* HostBitmap::GetAttachedImage() const {
  return section_ == nullptr ? image_.get() : nullptr;
}

uint32_t HostBitmap::GetPixelFormat() const {
  if (image_ != nullptr) {
    return image_bitmap_ != nullptr && image_bitmap_->GetPixelStore() != nullptr
               ? image_bitmap_->GetPixelStore()->format
               : 0;
  }
  if (bytes_per_pixel_ == 2) return 3;
  if (bytes_per_pixel_ == 3) return 1;
  // Also the answer for a bitmap that has never had a section or an image.
  return 8;
}
