#include "core/widgets/skin/skin_image_source.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/images/image_handle.h"
#include "core/graphics/images/image_manager.h"
#include "core/port/port_bitmap.h"

Status SkinImageSource::SetData(const uint8_t* bytes, int32_t length) {
  if (bytes == nullptr || length < 0) return STATUS_ERROR;
  Own<uint8_t[]> copy = MakeOwnArray<uint8_t>(static_cast<size_t>(std::max(length, 1)));
  if (copy == nullptr) return STATUS_NO_MEMORY;
  std::memcpy(copy.get(), bytes, static_cast<size_t>(length));
  bytes_ = std::move(copy);
  length_ = length;
  position_ = 0;
  return STATUS_OK;
}

void SkinImageSource::Release() noexcept {
  bytes_.reset();
  length_ = 0;
  position_ = 0;
}

Status SkinImageSource::GetData(const uint8_t** data, int32_t* length, bool* more) {
  *data = bytes_.get() + position_;
  *length = length_ - position_;
  *more = false;
  return STATUS_OK;
}

void SkinImageSource::Consume(int32_t count) {
  position_ = std::clamp(position_ + count, position_, length_);
}

namespace {

// Takes the image off the screen list and drops its pixels however the
// decode ends.
struct ShownImage {
  ImageHandle* image;
  ImageListener* listener;
  bool locked = false;
  ~ShownImage() {
    if (locked) image->ReleaseBitmap();
    image->DecVisible(listener);
  }
};

}  // namespace

Status ImageManagerSkinDecoder::Decode(const uint8_t* bytes, int32_t length, PortBitmap** out) {
  *out = nullptr;
  if (manager_ == nullptr || bytes == nullptr || length <= 0) return STATUS_ERROR;
  SkinImageSource source;
  RETURN_IF_ERROR(source.SetData(bytes, length));
  NullImageListener listener;
  ImageHandle image = manager_->GetImageForProvider(&source);
  if (image.IsEmpty()) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(image.IncVisible(&listener));
  ShownImage shown{&image, &listener};
  (void)image.OnLoadAll(&source);
  source.Release();
  if (image.IsNoMemory()) return STATUS_NO_MEMORY;
  if (image.IsFailed() || !image.IsFullyDecoded()) return STATUS_ERROR;
  const int32_t width = image.Width(), height = image.Height();
  if (width <= 0 || height <= 0 || width > PngSkinImageDecoder::MAX_SIDE ||
      height > PngSkinImageDecoder::MAX_SIDE) {
    return STATUS_ERROR;
  }
  PortBitmap* decoded = image.GetBitmap(&listener);
  if (decoded == nullptr) return STATUS_NO_MEMORY;
  shown.locked = true;
  PortBitmap* made = nullptr;
  const Status created = PortBitmap::Create(&made, width, height, true, false, 0, false, false);
  if (created.IsError() || made == nullptr) return created.IsError() ? created : STATUS_NO_MEMORY;
  Own<PortBitmap> copy(made);
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(static_cast<size_t>(width));
  if (row == nullptr) return STATUS_NO_MEMORY;
  for (int32_t y = 0; y < height; ++y) {
    if (decoded->GetLine(row.get(), y) == 0 || copy->SetLine(row.get(), y) != 0)
      return STATUS_ERROR;
  }
  copy->OnPixelsChanged();
  *out = copy.release();
  return STATUS_OK;
}
