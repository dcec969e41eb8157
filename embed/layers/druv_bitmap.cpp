/*
 * Refills the bitmap it holds when the size matches, and swaps in another only once that one is
 * made.
 */
#include "embed/layers/druv_bitmap.h"

Status DruvBitmap::Fill(int32_t width, int32_t height, uint32_t colour) {
  // Widened before multiplying, as 65536 x 65536 does not fit 32 bits.
  if (width <= 0 || height <= 0 || int64_t{width} * height > MAX_PIXELS) return STATUS_OUT_OF_RANGE;
  if (!bitmap_ || bitmap_->GetWidth() != width || bitmap_->GetHeight() != height) {
    PortBitmap* made = nullptr;
    RETURN_IF_ERROR(PortBitmap::Create(&made, width, height, true, false, 0, false, true));
    bitmap_.reset(made);
  }
  bitmap_->Fill(&colour, false, nullptr);
  return STATUS_OK;
}
