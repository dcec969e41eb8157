#include "core/graphics/decoders/jpeg_decoder.h"

#include <bit>
#include <cstring>

#include "core/graphics/images/image_frame_builder.h"

namespace {

// The size probe's sink: it keeps the frame's size and stops the core there.
class SizeProbeSink final : public JpegRowSink {
 public:
  Status Begin(int32_t w, int32_t h, int32_t, int32_t) override {
    width = w;
    height = h;
    return STATUS_INTERRUPTED;
  }
  void Row(int32_t, const uint8_t*) override {}

  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace

int32_t JpegDecoder::Decode(const uint8_t* data, int32_t length, int32_t more_data) {
  if (!cursor_) {
    cursor_ = MakeOwn<JpegCursor>();
    if (!cursor_) return -2;
    if (length < 2) {
      cursor_.reset();
      return length;
    }
    if (data[0] != 0xFF || data[1] != 0xD8) return -1;
    core_ = MakeOwn<JpegCore>(static_cast<JpegRowSink*>(this), 1);
    if (!core_) return -2;
  }
  if (!core_) return -1;
  cursor_->data = data;
  cursor_->left = length;
  const int32_t answer = core_->Process(cursor_.get());
  if (answer < 0) return answer;
  const int32_t result = answer == 1 ? cursor_->left : 0;
  core_->RenderPending();
  // Once: the calls after the end of the image report nothing new.
  if ((more_data == 0 || core_->IsFinished()) && !done_reported_) {
    done_reported_ = 1;
    if (listener_) listener_->OnImageDone();
  }
  return result;
}

Status JpegDecoder::Begin(int32_t width, int32_t height, int32_t components, int32_t progressive) {
  // Before the core makes any buffer of the frame, so a huge header costs
  // nothing.
  if (!ImageFrameBuilder::IsFrameSizeAllowed(width, height)) return STATUS_ERROR;
  width_ = width;
  height_ = height;
  components_ = components;
  progressive_ = progressive;
  pixels_ = MakeOwnArray<uint32_t>(size_t(width));
  if (!pixels_) return STATUS_NO_MEMORY;
  return STATUS_OK;
}

void JpegDecoder::Row(int32_t row, const uint8_t* samples) {
  if (frame_pending_) {
    frame_pending_ = 0;
    if (listener_) {
      (void)listener_->OnSize(width_, height_);
      ImageFrameInfo frame;
      frame.width = width_;
      frame.height = height_;
      frame.interlaced = progressive_;
      frame.bitsPerPixel = 8 * components_;
      (void)listener_->OnFrameStart(&frame);
    }
  }
  uint32_t* pixels = pixels_.get();
  // The pixel stores could alias the width: read it once.
  const int32_t width = width_;
  if (components_ == 1) {
    for (int32_t x = 0; x < width; ++x) pixels[x] = 0xFF000000u | uint32_t(samples[x]) * 0x010101u;
  } else {
    int32_t x = 0;
    // On a little-endian machine the word at a pixel's B holds 0x??RRGGBB;
    // the last pixel has no fourth byte to read.
    if constexpr (std::endian::native == std::endian::little) {
      for (; x + 1 < width; ++x) {
        uint32_t word;
        std::memcpy(&word, samples + 3 * x, 4);
        pixels[x] = 0xFF000000u | (word & 0xFFFFFFu);
      }
    }
    for (; x < width; ++x) {
      const uint8_t* s = samples + 3 * x;
      pixels[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    }
  }
  if (height_ != 0 && listener_) listener_->OnLineReady(pixels, row, 1);
}

int32_t JpegPeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  if (length < 2) return -1;
  SizeProbeSink probe;
  Own<JpegCore> core = MakeOwn<JpegCore>(&probe, 0);
  if (!core) return 0;
  JpegCursor cursor{data, length};
  const int32_t answer = core->Process(&cursor);
  if (probe.width > 0) {
    *width = probe.width;
    *height = probe.height;
    return 1;
  }
  return answer == 1 || answer == 0 ? -1 : 0;
}
