#include "core/widgets/skin/skin_image_decoder.h"

#include "core/base/memory/own.h"
#include "core/graphics/decoders/png_decoder.h"
#include "core/port/port_bitmap.h"

namespace {

// Frees the decoder state however the decode ends.
struct PngStateGuard {
  PngInput* input;
  ~PngStateGuard() { PngDecoderState::Free(input->state); }
};

bool CopyRows(const PngRowBatch& batch, PortBitmap* bitmap, uint32_t* row) {
  for (int32_t r = 0; r < batch.rowCount; ++r) {
    for (int32_t x = 0; x < batch.width; ++x) {
      const size_t at = static_cast<size_t>(r) * static_cast<size_t>(batch.width) + static_cast<size_t>(x);
      if (batch.palette != nullptr) {
        const uint8_t index = batch.rows[at];
        uint32_t pixel = 0;
        if (index < batch.paletteCount) {
          const uint8_t* rgb = batch.palette + 3 * index;
          pixel = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
        }
        if (batch.transparent && index == batch.transparentIndex) pixel &= 0x00FFFFFFu;
        row[x] = pixel;
      } else {
        const uint8_t* p = batch.rows + at * 4;  // B, G, R, A
        row[x] = uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      }
    }
    if (bitmap->SetLine(row, batch.firstRow + r) != 0) return false;
  }
  return true;
}

}  // namespace

Status PngSkinImageDecoder::Decode(const uint8_t* bytes, int32_t length, PortBitmap** out) {
  *out = nullptr;
  if (bytes == nullptr || length <= 0) return STATUS_ERROR;
  PngInput input;
  PngStateGuard guard{&input};
  input.data = bytes;
  input.length = length;
  Own<PortBitmap> bitmap;
  Own<uint32_t[]> row;
  int32_t step = PNG_CALL_AGAIN;
  while (step == PNG_CALL_AGAIN || (step == PNG_NEED_DATA && input.length > 0)) {
    PngRowBatch batch;
    step = PngDecodeStep(&input, &batch);
    if (step == PNG_NO_MEMORY) {
      batch.Release();
      return STATUS_NO_MEMORY;
    }
    if (step == PNG_CORRUPT || step < 0) {
      batch.Release();
      return STATUS_ERROR;
    }
    if (batch.valid && batch.rowCount > 0) {
      if (bitmap == nullptr) {
        if (batch.width <= 0 || batch.height <= 0 || batch.width > MAX_SIDE || batch.height > MAX_SIDE) {
          batch.Release();
          return STATUS_ERROR;
        }
        PortBitmap* made = nullptr;
        const Status status = PortBitmap::Create(&made, batch.width, batch.height, true, false, 0, false, false);
        if (status.IsError() || made == nullptr) {
          batch.Release();
          return status.IsError() ? status : STATUS_NO_MEMORY;
        }
        bitmap.reset(made);
        row = MakeOwnArray<uint32_t>(static_cast<size_t>(batch.width));
        if (row == nullptr) {
          batch.Release();
          return STATUS_NO_MEMORY;
        }
      }
      if (batch.width != bitmap->GetWidth() || !CopyRows(batch, bitmap.get(), row.get())) {
        batch.Release();
        return STATUS_ERROR;
      }
    }
    batch.Release();
  }
  if (step != PNG_COMPLETE || bitmap == nullptr) return STATUS_ERROR;
  bitmap->OnPixelsChanged();
  *out = bitmap.release();
  return STATUS_OK;
}
