// Row conversions between the depths frame bitmaps store: 1, 4 and 8 bits
// of palette indexes, 15 and 16 bits (RGB565), 24 bits (blue, green, red)
// and 32 bits (blue, green, red, alpha). Pairs not listed leave the
// destination untouched. Each writes count pixels and no more: callers size
// both rows for count pixels of their depths.
#pragma once

#include <cstdint>

// Row storage for width pixels at a depth, every row padded to four bytes.
struct RowFormat {
  int32_t bitsPerPixel = 32;
  int32_t bytesPerRow = 0;
  int32_t paletteEntries = 0;

  // Depths 0 (32), 2 and 3 (4) and 5 to 7 (8) are normalised; false for a
  // depth no bitmap stores, or a width whose rows could not be addressed.
  bool Compute(int32_t width, int32_t bits);
};

// 16 to 32 and 32 to 16, 24 to 32 and back, copies at 15, 16, 24 and 32.
// alpha_seen, when given, is cleared and then set when a 32-bit source
// pixel is not opaque.
void ConvertRow(const uint8_t* source, uint8_t* destination, int32_t count, int32_t source_bits,
                int32_t destination_bits, bool* alpha_seen);
// Index rows: copies at 1, 4 and 8 bits, 1 and 4 to 8, 8 to 1 and 4, and 1,
// 4 or 8 to 32 through the palette (four bytes an entry: blue, green, red,
// 0), where the transparent index (-1 for none) gives the transparent pixel
// and sets transparent_seen.
void ConvertIndexedRow(const uint8_t* source, uint8_t* destination, int32_t count,
                       int32_t source_bits, int32_t destination_bits, const uint8_t* palette,
                       int32_t palette_entries, int32_t transparent_index, bool* transparent_seen);
