/*
 * Decodes a one-bit bitmap that may arrive in pieces of any size. Decode gathers four header
 * values, StartImage then checks the size and makes the row buffer, and the bytes that follow fill
 * that buffer, which goes to the listener whenever it is full. The current field, column and row
 * live in members, so a call can stop after any byte and the next one carries on there.
 */
#include "core/graphics/decoders/wbmp_decoder.h"

namespace {

constexpr uint32_t WHITE = 0x00FFFFFFu;  // transparent
constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t MAX_SIDE = 65534;

}  // namespace

int32_t WbmpDecoder::StartImage() {
  const uint32_t width = fields_[2], height = fields_[3];
  if (width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE) return -1;
  row_pixels_ = MakeOwnArray<uint32_t>(width);
  if (!row_pixels_) return -2;
  header_done_ = 1;
  if (listener_) {
    (void)listener_->OnSize(int32_t(width), int32_t(height));
    ImageFrameInfo frame;
    frame.width = int32_t(width);
    frame.height = int32_t(height);
    frame.transparent = 1;
    frame.bitsPerPixel = bits_per_pixel_;
    (void)listener_->OnFrameStart(&frame);
  }
  return 0;
}

void WbmpDecoder::Finish() {
  if (done_) return;
  done_ = true;
  if (listener_) listener_->OnImageDone();
}

int32_t WbmpDecoder::Decode(const uint8_t* data, int32_t length, int32_t more_data) {
  if (unsupported_ || done_) return 0;
  if (!data) length = 0;
  int32_t i = 0;
  while (!header_done_ && i < length) {
    const uint8_t byte = data[i++];
    // Seven bits come from each byte, and a set high bit means more follow: 0x81 0x00 gives 1,
    // then 1 << 7 | 0 = 128.
    fields_[field_] = (fields_[field_] & 0x1FFFFFFu) << 7 | (byte & 0x7Fu);
    if (byte & 0x80) continue;
    if (field_ == 0 && fields_[0] != 0) {
      unsupported_ = true;  // not a type we show: the rest is let through
      return 0;
    }
    if (++field_ == 4) {
      const int32_t started = StartImage();
      if (started < 0) return started;
    }
  }
  if (!header_done_) return more_data ? 0 : -1;  // no image in the data
  const int32_t width = int32_t(fields_[2]), height = int32_t(fields_[3]);
  for (; i < length && row_ < height; ++i) {
    const uint8_t byte = data[i];
    // The width ends a row in mid-byte, and the next row starts on a fresh byte: ten pixels take
    // two bytes, the last six bits being ignored.
    for (int32_t bit = 7; bit >= 0 && column_ < width; --bit) {
      row_pixels_[column_++] = (byte >> bit) & 1 ? WHITE : BLACK;
    }
    if (column_ < width) continue;
    if (listener_) listener_->OnLineReady(row_pixels_.get(), row_, 1);
    column_ = 0;
    ++row_;
  }
  if (row_ >= height || !more_data) Finish();
  return 0;
}
