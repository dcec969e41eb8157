#include "core/graphics/decoders/png_image_decoder.h"

#include <algorithm>

Own<PngImageDecoder> PngImageDecoder::Create(ImageDecoderListener* listener) {
  Own<PngImageDecoder> decoder = MakeOwn<PngImageDecoder>(listener);
  if (!decoder) return nullptr;
  decoder->input_ = MakeOwn<PngInput>();
  decoder->batch_ = MakeOwn<PngRowBatch>();
  if (!decoder->input_ || !decoder->batch_) return nullptr;
  return decoder;
}

ImageDecoder* PngImageDecoder::Make(ImageDecoderListener* listener) {
  return Create(listener).release();
}

PngImageDecoder::~PngImageDecoder() {
  if (batch_) batch_->Release();
  if (input_) PngDecoderState::Free(input_->state);
}

int32_t PngImageDecoder::Decode(const uint8_t* data, int32_t length, int32_t) {
  if (length <= 0 || ended_) return 0;
  input_->data = data;
  input_->length = length;
  for (;;) {
    const int32_t status = PngDecodeStep(input_.get(), batch_.get());
    if (status == PNG_NO_MEMORY || status == PNG_CORRUPT) {
      // A broken stream is not a finished image: the caller decides what
      // the rows already shown are worth.
      batch_->Release();
      ended_ = true;
      return status == PNG_NO_MEMORY ? -2 : -1;
    }
    if (!Deliver()) {
      ended_ = true;
      return -1;
    }
    if (status == PNG_COMPLETE) {
      ended_ = true;
      if (listener_) listener_->OnImageDone();
      return 0;
    }
    if (status == PNG_NEED_DATA) return 0;
  }
}

bool PngImageDecoder::Deliver() {
  PngRowBatch& batch = *batch_;
  if (batch.rowCount <= 0 || !batch.rows || !listener_) {
    batch.Release();
    return true;
  }
  // A transparency chunk between image chunks turns palette rows into
  // 32-bit ones halfway; the frame was described with one byte a pixel,
  // so the rest cannot be shown in it.
  if (last_frame_ == batch.frameSerial && indexed_ != (batch.palette != nullptr)) {
    batch.Release();
    return false;
  }
  if (!size_reported_) {
    size_reported_ = true;
    (void)listener_->OnSize(batch.width, batch.height);
  }
  if (batch.frameSerial != last_frame_) {
    last_frame_ = batch.frameSerial;
    indexed_ = batch.palette != nullptr;
    ImageFrameInfo frame;
    frame.width = batch.width;
    frame.height = batch.height;
    frame.interlaced = batch.interlaced;
    frame.transparent = batch.transparent;
    frame.transparentIndex = batch.transparentIndex;
    frame.alpha = batch.hasAlpha;
    frame.bitsPerPixel = batch.bitsPerPixel;
    frame.palette = batch.palette;
    frame.paletteCount = batch.paletteCount;
    // A refused frame is kept by the listener; its rows are ignored there.
    (void)listener_->OnFrameStart(&frame);
  }
  const size_t stride = size_t(batch.width) * (batch.palette ? 1 : 4);
  const int32_t first = std::max(batch.firstRow, 0);
  const int32_t end = std::min(batch.firstRow + batch.rowCount, batch.height);
  for (int32_t row = first; row < end; ++row) {
    listener_->OnLineReady(batch.rows + size_t(row - batch.firstRow) * stride, row, 1);
  }
  batch.Release();
  return true;
}
