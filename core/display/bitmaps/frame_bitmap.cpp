/*
 * Stores a frame's rows at the depth asked for and converts them on the way in or out. Create
 * notes the transparency choice and runs Init, which fixes the row format and allocates rows and
 * palette; the line and palette calls check for that storage before they touch it. Direct colors
 * enter through SetLine and palette indexes through SetLineIndexed, while GetLine expands through
 * the palette when there is one.
 */
#include "core/display/bitmaps/frame_bitmap.h"

#include <cstring>

namespace {

// What a frame costs beyond its rows and palette.
constexpr int64_t FRAME_OVERHEAD = 52;
// Far above any frame a page may hold, and below what size_t can address.
constexpr int64_t MAX_FRAME_BYTES = int64_t{1} << 30;

}  // namespace

int64_t FrameBitmap::ByteSize(int32_t width, int32_t height, int32_t depth) {
  RowFormat format;
  if (width <= 0 || height <= 0 || width > MAX_DIMENSION || height > MAX_DIMENSION ||
      !format.Compute(width, depth)) {
    // The largest value doubles as the refusal: it exceeds the limit Init compares with, so a bad
    // size or depth fails there like a frame that is too big.
    return INT64_MAX;
  }
  // A 10 x 10 frame at 8 bits has 12-byte rows: 10 * 12 + 4 * 256 + 52 = 1196 bytes.
  return int64_t{height} * format.bytesPerRow + 4 * int64_t{format.paletteEntries} + FRAME_OVERHEAD;
}

Own<FrameBitmap> FrameBitmap::Create(int32_t width, int32_t height, bool transparent, bool alpha,
                                     int32_t transparent_index, int32_t depth) {
  Own<FrameBitmap> bitmap = MakeOwn<FrameBitmap>();
  if (!bitmap) return nullptr;
  // Alpha wins over the index: when both are asked for, no index is treated as transparent.
  bitmap->usesTransparentIndex = transparent && !alpha ? 1 : 0;
  bitmap->transparentIndex = transparent_index;
  if (bitmap->Init(width, height, depth) != STATUS_OK) return nullptr;
  return bitmap;
}

Status FrameBitmap::Init(int32_t new_width, int32_t new_height, int32_t depth) {
  const int64_t bytes = ByteSize(new_width, new_height, depth);
  // ByteSize worked on a format of its own, so the member is filled here, and must be before the
  // allocations below read it.
  if (bytes > MAX_FRAME_BYTES || !format.Compute(new_width, depth)) {
    status = STATUS_NO_MEMORY;
    return status;
  }
  width = new_width;
  height = new_height;
  requestedDepth = depth;
  pixels = MakeOwnArray<uint8_t>(size_t(height) * size_t(format.bytesPerRow));
  if (format.paletteEntries > 0) {
    palette = MakeOwnArray<uint8_t>(size_t(format.paletteEntries) * 4);
  }
  if (!pixels || (format.paletteEntries > 0 && !palette)) {
    status = STATUS_NO_MEMORY;
    return status;
  }
  alphaSeen = 0;
  status = STATUS_OK;
  return status;
}

bool FrameBitmap::Supports(int32_t feature) {
  if (feature == 0) return true;
  if (feature == 2) return requestedDepth != 0;
  return false;
}

int32_t FrameBitmap::SetLine(const uint32_t* colors, int32_t row) {
  if (!pixels || row < 0 || row >= height) return -1;
  const int32_t bits = format.bitsPerPixel;
  if (bits != 16 && bits != 24 && bits != 32) return -1;
  bool seen = false;
  // ConvertRow clears the flag it is given, so it gets a local one; an opaque row then cannot
  // erase what an earlier row recorded. Once a pixel with alpha has been seen the scan is skipped.
  ConvertRow(reinterpret_cast<const uint8_t*>(colors), Row(row), width, 32, bits,
             alphaSeen ? nullptr : &seen);
  if (seen) alphaSeen = 1;
  return 0;
}

int32_t FrameBitmap::SetLineIndexed(const uint8_t* indices, int32_t row) {
  if (!pixels || row < 0 || row >= height) return -1;
  const int32_t bits = format.bitsPerPixel;
  // Only palette bitmaps take indexes: other depths have no palette to
  // expand them through.
  if (bits != 1 && bits != 4 && bits != 8) return -1;
  ConvertIndexedRow(indices, Row(row), width, 8, bits, palette.get(), format.paletteEntries,
                    usesTransparentIndex ? transparentIndex : -1, nullptr);
  return 0;
}

int32_t FrameBitmap::SetPalette(const uint8_t* entries, int32_t count) {
  if (!palette || count < 0) return 0;
  const int32_t n = count < format.paletteEntries ? count : format.paletteEntries;
  for (int32_t i = 0; i < n; ++i) {
    // Triples arrive red first and are stored blue first, the order in which ConvertIndexedRow
    // copies them to pixels.
    palette[size_t(i) * 4] = entries[i * 3 + 2];
    palette[size_t(i) * 4 + 1] = entries[i * 3 + 1];
    palette[size_t(i) * 4 + 2] = entries[i * 3];
    palette[size_t(i) * 4 + 3] = 0;
  }
  return 1;
}

int32_t FrameBitmap::GetLineIndexed(uint8_t* indices, int32_t row) {
  if (!pixels || row < 0 || row >= height || format.bitsPerPixel > 8) return 0;
  // The smaller size wins. Ten pixels at 8 bits copy 10 bytes of a 12-byte row, without the
  // padding; at 4 bits the whole 8-byte row is copied, still two pixels to a byte.
  std::memcpy(
      indices, Row(row),
      size_t(format.bytesPerRow) < size_t(width) ? size_t(format.bytesPerRow) : size_t(width));
  return 1;
}

int32_t FrameBitmap::GetPalette(uint8_t* entries) {
  if (!palette) return 0;
  // Writes the full palette whatever SetPalette was given, so the caller needs room for 768 bytes
  // at 8 bits.
  for (int32_t i = 0; i < format.paletteEntries; ++i) {
    entries[i * 3] = palette[size_t(i) * 4 + 2];
    entries[i * 3 + 1] = palette[size_t(i) * 4 + 1];
    entries[i * 3 + 2] = palette[size_t(i) * 4];
  }
  return 1;
}

int32_t FrameBitmap::GetLine(uint32_t* colors, int32_t row) {
  if (!pixels || row < 0 || row >= height) return 0;
  auto* out = reinterpret_cast<uint8_t*>(colors);
  // Only a palette bitmap expands through the palette; other requested
  // depths convert as they are stored.
  if (palette) {
    ConvertIndexedRow(Row(row), out, width, format.bitsPerPixel, 32, palette.get(),
                      format.paletteEntries, usesTransparentIndex ? transparentIndex : -1, nullptr);
  } else {
    ConvertRow(Row(row), out, width, format.bitsPerPixel, 32, nullptr);
  }
  return 1;
}
