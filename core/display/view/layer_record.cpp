/*
 * Prepares the offscreen pixels a layer is painted into and, once painting is done, writes the
 * layer's opacity into their alpha channel. CreateBitmap has to succeed before ApplyOpacity runs,
 * because the latter dereferences the bitmap and depends on the opacity and backgroundCopied
 * stored at creation. Clearing and the alpha pass both try direct pixels first and otherwise go
 * row by row through a temporary buffer.
 */
#include "core/display/view/layer_record.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/raster/port_painter.h"

namespace {

// The direct-pixel feature: the pixels are 32-bit 0xAARRGGBB words.
constexpr int32_t BITMAP_DIRECT_PIXELS = 0;

}  // namespace

Status FillBitmap32(PortBitmap* bitmap) {
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  if (width <= 0 || height <= 0) return STATUS_OK;
  if (bitmap->Supports(BITMAP_DIRECT_PIXELS)) {
    if (uint8_t* pixels = bitmap->GetPixels()) {
      // A stride that is not whole words is cut to the words of the row.
      const int64_t stride = bitmap->GetStride() & ~3;
      // Only the visible part of a row is cleared: at width 10 and stride 48 that is 40 bytes,
      // leaving the 8 bytes of padding alone.
      const size_t row_bytes = static_cast<size_t>(std::min<int64_t>(stride, int64_t{width} * 4));
      for (int32_t y = 0; y < height; ++y) std::memset(pixels + stride * y, 0, row_bytes);
      bitmap->ReleasePixels();
      return STATUS_OK;
    }
  }
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(static_cast<size_t>(width));
  if (row == nullptr) return STATUS_NO_MEMORY;
  for (int32_t y = 0; y < height; ++y) {
    if (bitmap->SetLine(row.get(), y) != 0) break;
  }
  return STATUS_OK;
}

Status LayerRecord::CreateBitmap(const PixelRect& area, PortPainter* painter, int32_t layer_opacity,
                                 bool copy_background) {
  backgroundCopied = false;
  if (copy_background) {
    // A null copy is no failure: backgroundCopied stays false, and a new, cleared bitmap takes its
    // place below.
    bitmap.reset(painter->CopyToBitmap(area));
    backgroundCopied = bitmap != nullptr;
  }
  if (bitmap == nullptr) {
    PortBitmap* made = nullptr;
    RETURN_IF_ERROR(
        PortBitmap::Create(&made, area.width, area.height, true, false, 0, false, false));
    bitmap.reset(made);
    if (bitmap == nullptr) return STATUS_ERROR;
  }
  // Copied and new bitmaps are both checked, since the clearing and alpha code treat each pixel as
  // one 4-byte word.
  if (bitmap->GetBitsPerPixel() != 32) {
    bitmap.reset();
    return STATUS_ERROR;
  }
  // A copy must keep its pixels, so only a fresh bitmap is cleared; a 0 from Fill sends the work
  // to FillBitmap32.
  if (!backgroundCopied) {
    const uint32_t clear = 0;
    if (bitmap->Fill(&clear, false, nullptr) == 0) {
      const Status status = FillBitmap32(bitmap.get());
      if (status.IsError()) {
        bitmap.reset();
        return status;
      }
    }
  }
  opacity = layer_opacity;
  blurRadius = 0;
  return STATUS_OK;
}

void LayerRecord::ApplyOpacity() {
  // The alpha is replaced, not multiplied: with opacity 128, both 0xFF102030 and 0x40102030 become
  // 0x80102030.
  const uint32_t alpha = static_cast<uint32_t>(opacity & 0xFF) << 24;
  const int32_t width = bitmap->GetWidth();
  const int32_t height = bitmap->GetHeight();
  auto apply = [&](uint32_t* row, int32_t count) {
    for (int32_t x = 0; x < count; ++x) {
      // In a cleared layer, zero alpha marks a pixel nothing painted; giving it the opacity would
      // turn it into a visible black tint.
      if (!backgroundCopied && (row[x] >> 24) == 0) continue;
      row[x] = (row[x] & 0x00FFFFFFu) | alpha;
    }
  };
  if (bitmap->Supports(BITMAP_DIRECT_PIXELS)) {
    if (uint8_t* pixels = bitmap->GetPixels()) {
      const int64_t stride = bitmap->GetStride();
      for (int32_t y = 0; y < height; ++y) {
        uint8_t* at = pixels + stride * y;
        for (int32_t x = 0; x < width; ++x, at += 4) {
          uint32_t pixel;
          std::memcpy(&pixel, at, 4);
          apply(&pixel, 1);
          std::memcpy(at, &pixel, 4);
        }
      }
      bitmap->ReleasePixels();
      return;
    }
  }
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(static_cast<size_t>(width));
  if (row == nullptr) return;
  for (int32_t y = 0; y < height; ++y) {
    if (bitmap->GetLine(row.get(), y) == 0) continue;
    apply(row.get(), width);
    if (bitmap->SetLine(row.get(), y) != 0) return;
  }
}
