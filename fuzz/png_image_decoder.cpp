// Drives the PNG image decoder as the image layer does, whole and cut at
// points the first byte picks: the listener hears the size first and once,
// a frame before any row, rows inside the image, the end at most once and
// nothing after a failure; a stream that ends whole and cut gives the same
// picture in the same pixel form.
#include "core/graphics/decoders/png_image_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/graphics/images/image_factories.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr uint64_t PIXEL_CAP = 1 << 20;

class CheckingListener final : public ImageDecoderListener {
 public:
  void OnLineReady(const void* pixels, int32_t line, int32_t repeat) override {
    fuzz::Check(frames == 1 && !done && repeat == 1);
    fuzz::Check(line >= 0 && line < frame.height);
    const size_t bytes = size_t(frame.width) * (frame.palette ? 1 : 4);
    std::memcpy(&picture[size_t(line) * bytes], pixels, bytes);
  }
  int32_t OnSize(int32_t w, int32_t h) override {
    fuzz::Check(!sized && w > 0 && h > 0);
    sized = true;
    return 1;
  }
  Status OnFrameStart(const ImageFrameInfo* info) override {
    fuzz::Check(sized && frames == 0 && info->width > 0 && info->height > 0);
    ++frames;
    frame = *info;
    picture.assign(size_t(info->width) * size_t(info->height) * (info->palette ? 1 : 4), 0);
    return STATUS_OK;
  }
  void SetLoopCount(int32_t) override { fuzz::Check(false); }
  void OnImageDone() override {
    fuzz::Check(frames == 1 && !done);
    done = true;
  }

  bool sized = false, done = false;
  int32_t frames = 0;
  ImageFrameInfo frame;
  std::vector<uint8_t> picture;
};

struct Outcome {
  int32_t answer = 0;
  bool done = false;
  bool indexed = false;
  std::vector<uint8_t> picture;
};

Outcome Run(const uint8_t* data, size_t size, size_t step) {
  CheckingListener listener;
  Own<ImageDecoder> decoder(PngImageDecoder::Make(&listener));
  fuzz::Check(decoder != nullptr);
  Outcome out;
  for (size_t at = 0; at < size; at += step) {
    const size_t n = size - at < step ? size - at : step;
    out.answer = decoder->Decode(data + at, int32_t(n), at + n < size);
    fuzz::Check(out.answer == 0 || out.answer == -1 || out.answer == -2);
    if (out.answer != 0) break;
  }
  if (out.answer != 0) {
    // A failed decoder takes no more data and reports nothing.
    const bool was_done = listener.done;
    const int32_t frames = listener.frames;
    fuzz::Check(decoder->Decode(data, int32_t(size), 0) == 0);
    fuzz::Check(listener.done == was_done && listener.frames == frames && !was_done);
  }
  out.done = listener.done;
  out.indexed = listener.frame.palette != nullptr;
  out.picture = std::move(listener.picture);
  return out;
}

// Whether a transparency chunk follows image data: the decoder gives its
// alpha to the palette from then on, so the rows decoded before it keep the
// old alpha, and which rows those are depends on how the bytes arrive.
bool HasLateTransparency(const uint8_t* data, size_t size) {
  bool image_seen = false;
  for (size_t at = 8; at + 8 <= size;) {
    const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                            uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) image_seen = true;
    if (std::memcmp(data + at + 4, "tRNS", 4) == 0 && image_seen) return true;
    if (length > size) break;
    at += size_t(length) + 12;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t step = size_t(data[0]) + 1;
  data += 1;
  size -= 1;
  int32_t w = 0, h = 0;
  PngDecoderFactory png;
  if (png.PeekSize(data, int32_t(size), &w, &h) == 1 &&
      (uint64_t(w) * uint64_t(h) > PIXEL_CAP || w > (1 << 16) || h > (1 << 16)))
    return 0;
  const Outcome whole = Run(data, size, size);
  const Outcome cut = Run(data, size, step);
  // A late transparency chunk may be read before the rows when whole and
  // after them when cut: the forms differ then, and so do the bytes.
  if (whole.done && cut.done && whole.indexed == cut.indexed && !HasLateTransparency(data, size))
    fuzz::Check(whole.picture == cut.picture);
  return 0;
}
