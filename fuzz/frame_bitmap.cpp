// Random depths, sizes, palettes and rows through every row operation of a
// frame bitmap and the converters, with rows sized exactly for their pixels
// so that the address sanitizer sees any access past a row; 16-bit rows
// survive 32 bits and back.
#include "core/display/bitmaps/frame_bitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/display/bitmaps/row_convert.h"
#include "fuzz/fuzz_support.h"

// The first six bytes choose depth, size, flags and transparent index; what follows serves at once
// as palette, pixels and raw rows, reread from its start when it runs out. Nothing may follow, so
// each read of it below is guarded by size, and zeros stand in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static const int32_t DEPTHS[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 16, 24, 32, 40};
  const int32_t depth = DEPTHS[data[0] % 15];
  // Widths run from 1 to 512: data[1] = 255 with the low bit of data[2] set gives 1 + 511.
  const int32_t width = 1 + (data[1] | (data[2] & 1) << 8);
  const int32_t height = 1 + data[3] % 8;
  const bool transparent = data[4] & 1, alpha = data[4] & 2;
  const int32_t index = data[5];
  const uint8_t mode = data[0];
  data += 6;
  size -= 6;
  Own<FrameBitmap> frame = FrameBitmap::Create(width, height, transparent, alpha, index, depth);
  RowFormat format;
  // Create must refuse exactly the width and depth pairs that Compute refuses, so a null frame is
  // a valid end here, not a failure.
  fuzz::Check((frame != nullptr) == format.Compute(width, depth));
  if (!frame) return 0;
  fuzz::Check(frame->GetStride() == format.bytesPerRow);
  std::vector<uint8_t> palette(768);
  for (size_t i = 0; i < palette.size() && i < size; ++i) palette[i] = data[i];
  (void)frame->SetPalette(palette.data(), 256);
  std::vector<uint32_t> colors(static_cast<size_t>(width));
  std::vector<uint8_t> indexes(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = size ? (size_t(y) * size_t(width) + size_t(x)) % size : 0;
      const uint8_t b = size ? data[at] : 0;
      // The byte is repeated in all four channels: 0x80 becomes 0x80808080.
      colors[size_t(x)] = uint32_t(b) * 0x01010101u;
      indexes[size_t(x)] = b;
    }
    if (mode & 16) {
      (void)frame->SetLineIndexed(indexes.data(), y);
    } else {
      (void)frame->SetLine(colors.data(), y);
    }
    // This overwrites colors, which the next row fills again before using it.
    fuzz::Check(frame->GetLine(colors.data(), y) == 1);
    std::vector<uint8_t> raw(static_cast<size_t>(width));
    (void)frame->GetLineIndexed(raw.data(), y);
  }
  (void)frame->GetPalette(palette.data());

  // 16 to 32 and back, over rows of exactly their size.
  std::vector<uint8_t> narrow(size_t(width) * 2), wide(size_t(width) * 4), back(size_t(width) * 2);
  for (size_t i = 0; i < narrow.size(); ++i) narrow[i] = size ? data[i % size] : 0;
  // Any 16-bit pattern can occur here, so widening must keep every bit for the comparison below to
  // hold.
  ConvertRow(narrow.data(), wide.data(), width, 16, 32, nullptr);
  ConvertRow(wide.data(), back.data(), width, 32, 16, nullptr);
  fuzz::Check(back == narrow);
  static const int32_t BITS[] = {1, 4, 8, 15, 16, 24, 32};
  // mode >> 5 is 0 to 7, so 7 wraps round to 1 bit, the same as 0.
  const int32_t from = BITS[(mode >> 5) % 7], to = BITS[width % 7];
  std::vector<uint8_t> source(size_t(width) * 4 + 1), target(size_t(width) * 4);
  for (size_t i = 0; i < source.size(); ++i) source[i] = size ? data[(i * 7) % size] : 0;
  RowFormat in, out;
  (void)in.Compute(width, from);
  (void)out.Compute(width, to);
  // Source and target are sized by their own formats, since the two depths can need different row
  // lengths.
  std::vector<uint8_t> exact_in(size_t(in.bytesPerRow)), exact_out(size_t(out.bytesPerRow));
  std::memcpy(exact_in.data(), source.data(), exact_in.size());
  bool seen = false;
  ConvertRow(exact_in.data(), exact_out.data(), width, from, to, &seen);
  ConvertIndexedRow(exact_in.data(), exact_out.data(), width, from, to, palette.data(), 256 / 4,
                    index, &seen);
  return 0;
}
