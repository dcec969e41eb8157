#include "embed/calls/pointer_image_file.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/file/core_file.h"
#include "core/graphics/images/image_decoder.h"
#include "core/graphics/images/image_decoder_listener.h"
#include "core/graphics/images/image_factories.h"
#include "core/prefs/folder_table.h"

namespace {

// A pointer file past this size is no pointer.
constexpr int64_t MAX_FILE_BYTES = int64_t{4} << 20;

// Rows into a buffer of width × height pixels; nothing outside it is ever
// written, and a palette index past the palette gives a clear pixel.
class PointerPixelSink final : public ImageDecoderListener {
 public:
  ~PointerPixelSink() override { CoreFree(pixels_); }

  int32_t OnSize(int32_t width, int32_t height) override {
    if (pixels_ || width < 1 || height < 1 || width > MAX_POINTER_IMAGE_SIDE ||
        height > MAX_POINTER_IMAGE_SIDE) {
      refused_ = true;
      return 0;
    }
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    pixels_ = static_cast<uint32_t*>(CoreAlloc(bytes));
    if (!pixels_) {
      no_memory_ = true;
      return 0;
    }
    std::memset(pixels_, 0, bytes);
    width_ = width;
    height_ = height;
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    palette_count_ = 0;
    // Rows come as one palette index a pixel exactly when the frame has a
    // palette, else as 32-bit pixels.
    indexed_ = info->palette != nullptr;
    if (indexed_) {
      palette_count_ = info->paletteCount < 0     ? 0
                       : info->paletteCount > 256 ? 256
                                                  : info->paletteCount;
      for (int32_t i = 0; i < palette_count_; ++i) {
        const uint8_t* rgb = info->palette + 3 * i;
        palette_[i] = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
      }
      if (info->transparent && info->transparentIndex >= 0 &&
          info->transparentIndex < palette_count_)
        palette_[info->transparentIndex] = 0;
    }
    return STATUS_OK;
  }
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    if (!pixels_ || !pixels || line < 0 || line >= height_) return;
    // The row and the repeat - 1 rows below it, inside the image.
    const int32_t count = repeat < 1 ? 1 : repeat;
    const int32_t last = count > height_ - line ? height_ - 1 : line + count - 1;
    for (int32_t row = line; row <= last; ++row) {
      uint32_t* target = pixels_ + static_cast<size_t>(row) * static_cast<size_t>(width_);
      if (indexed_) {
        const auto* indices = static_cast<const uint8_t*>(pixels);
        for (int32_t x = 0; x < width_; ++x)
          target[x] = indices[x] < palette_count_ ? palette_[indices[x]] : 0;
      } else {
        std::memcpy(target, pixels, static_cast<size_t>(width_) * 4);
      }
    }
  }
  void SetLoopCount(int32_t) override {}
  void OnImageDone() override { done_ = true; }

  // The pixels leave the sink.
  uint32_t* Take() {
    uint32_t* pixels = pixels_;
    pixels_ = nullptr;
    return pixels;
  }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Done() const { return done_; }
  bool NoMemory() const { return no_memory_; }

 private:
  uint32_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t palette_[256] = {};
  int32_t palette_count_ = 0;
  bool indexed_ = false;
  bool refused_ = false;
  bool no_memory_ = false;
  bool done_ = false;
};

}  // namespace

Status DecodePointerImage(const uint8_t* bytes, int64_t length, DecodedPointerImage* out) {
  *out = DecodedPointerImage();
  if (!bytes || length <= 0 || length > MAX_FILE_BYTES) return STATUS_ERROR;
  PngDecoderFactory factory;
  if (factory.CheckType(bytes, static_cast<int32_t>(length)) != 1) return STATUS_ERROR;
  PointerPixelSink sink;
  Own<ImageDecoder> decoder(factory.CreateDecoder(&sink));
  if (!decoder) return STATUS_NO_MEMORY;
  const int32_t answer = decoder->Decode(bytes, static_cast<int32_t>(length), 0);
  if (answer == -2 || sink.NoMemory()) return STATUS_NO_MEMORY;
  // A stream cut short keeps what was decoded: the rows not reached are clear.
  if (answer < 0 || sink.Width() == 0) return STATUS_ERROR;
  out->width = sink.Width();
  out->height = sink.Height();
  out->pixels = sink.Take();
  return STATUS_OK;
}

bool IsPlainPointerFileName(const char* name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strstr(name, "..")) return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

Status DecodePointerImageFile(const char* name, DecodedPointerImage* out) {
  *out = DecodedPointerImage();
  if (!IsPlainPointerFileName(name)) return STATUS_ERROR;
  UniString wide;
  RETURN_IF_ERROR(wide.SetFromUtf8(name));
  CoreFile file;
  RETURN_IF_ERROR(file.Construct(wide.CStr(), FOLDER_IMAGES));
  RETURN_IF_ERROR(file.Open(FILE_MODE_READ));
  int64_t length = 0;
  Status status = file.GetLength(&length);
  if (status.IsOk() && (length <= 0 || length > MAX_FILE_BYTES)) status = STATUS_ERROR;
  uint8_t* bytes = nullptr;
  if (status.IsOk()) {
    bytes = static_cast<uint8_t*>(CoreAlloc(static_cast<size_t>(length)));
    if (!bytes) status = STATUS_NO_MEMORY;
  }
  int64_t read = 0;
  if (status.IsOk()) status = file.Read(bytes, length, &read);
  if (status.IsOk() && read != length) status = STATUS_ERROR;
  static_cast<void>(file.Close());
  if (status.IsOk()) status = DecodePointerImage(bytes, length, out);
  CoreFree(bytes);
  return status;
}
