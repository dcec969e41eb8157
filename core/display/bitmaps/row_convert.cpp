/*
 * Works out how wide stored rows are and converts pixels between depths, one row at a time.
 * RowFormat::Compute comes first, since its padded row size is what buffers are allocated by; the
 * converters take a pixel count and leave the padding alone. ConvertRow handles direct colors and
 * ConvertIndexedRow palette indexes, each choosing its branch by the pair of depths. Neither
 * reports an unsupported pair, so callers must check depths themselves.
 */
#include "core/display/bitmaps/row_convert.h"

#include <cstring>

namespace {

// Rows stay addressable in 32 bits with room to spare.
constexpr int64_t MAX_ROW_BYTES = int64_t{1} << 28;

// The leftmost pixel sits in the highest bits of its byte. At 4 bits pixel 3 is the low half of
// byte 1; at 1 bit pixel 10 is in byte 1, shifted down by 5.
int32_t IndexAt(const uint8_t* source, int32_t i, int32_t bits) {
  if (bits == 8) return source[i];
  if (bits == 4) return (source[i / 2] >> ((i & 1) ? 0 : 4)) & 0x0F;
  return (source[i / 8] >> (7 - (i & 7))) & 1;
}

}  // namespace

bool RowFormat::Compute(int32_t width, int32_t bits) {
  if (width < 0) return false;
  if (bits == 0) bits = 32;
  if (bits == 2 || bits == 3) bits = 4;
  if (bits >= 5 && bits <= 7) bits = 8;
  // 64-bit arithmetic keeps w * 4 from overflowing for a width near the 32-bit limit, so the size
  // check below sees the true value.
  const int64_t w = width;
  int64_t bytes = 0;
  int32_t entries = 0;
  switch (bits) {
    case 1:
      // Rounds up to whole 32-bit words: 33 pixels give 64 / 32 = 2 words, 8 bytes.
      bytes = (w + 31) / 32 * 4;
      entries = 2;
      break;
    case 4:
      bytes = (w + 7) / 8 * 4;
      entries = 16;
      break;
    case 8:
      bytes = (w + 3) / 4 * 4;
      entries = 256;
      break;
    case 15:
    case 16:
      bytes = (w + 1) / 2 * 4;
      break;
    case 24:
      // Five pixels take 15 bytes, padded to 16.
      bytes = (w * 3 + 3) / 4 * 4;
      break;
    case 32:
      bytes = w * 4;
      break;
    default:
      return false;
  }
  if (bytes > MAX_ROW_BYTES) return false;
  // The fields change only after the checks have passed, so a refused call leaves the earlier
  // format intact.
  bitsPerPixel = bits;
  bytesPerRow = int32_t(bytes);
  paletteEntries = entries;
  return true;
}

void ConvertRow(const uint8_t* source, uint8_t* destination, int32_t count, int32_t source_bits,
                int32_t destination_bits, bool* alpha_seen) {
  if (alpha_seen) *alpha_seen = false;
  if (count <= 0) return;
  const size_t n = size_t(count);
  if ((source_bits == 15 && destination_bits == 15) ||
      (source_bits == 16 && destination_bits == 16)) {
    // memmove lets source and destination overlap.
    std::memmove(destination, source, n * 2);
  } else if (source_bits == 16 && destination_bits == 32) {
    for (size_t i = 0; i < n; ++i) {
      // The value is put together byte by byte, low byte first, so the result does not depend on
      // the machine's byte order. Blue is the low five bits, green the next six, red the top five.
      const uint32_t v = uint32_t(source[i * 2]) | uint32_t(source[i * 2 + 1]) << 8;
      // Scaling by 8 or 4 leaves the low bits zero: full blue 31 becomes 248 and full green 63
      // becomes 252, not 255.
      destination[i * 4] = uint8_t((v & 0x1F) * 8);
      destination[i * 4 + 1] = uint8_t(((v >> 5) & 0x3F) * 4);
      destination[i * 4 + 2] = uint8_t((v >> 11) * 8);
      destination[i * 4 + 3] = 255;
    }
  } else if (source_bits == 24 && destination_bits == 24) {
    std::memmove(destination, source, n * 3);
  } else if (source_bits == 24 && destination_bits == 32) {
    for (size_t i = 0; i < n; ++i) {
      destination[i * 4] = source[i * 3];
      destination[i * 4 + 1] = source[i * 3 + 1];
      destination[i * 4 + 2] = source[i * 3 + 2];
      destination[i * 4 + 3] = 255;
    }
  } else if (source_bits == 32 && destination_bits == 32) {
    std::memmove(destination, source, n * 4);
    if (alpha_seen) {
      // Stops at the first pixel that is not opaque; the answer cannot change after it.
      for (size_t i = 0; i < n && !*alpha_seen; ++i) *alpha_seen = source[i * 4 + 3] != 255;
    }
  } else if (source_bits == 32 && destination_bits == 16) {
    for (size_t i = 0; i < n; ++i) {
      // Low bits are dropped, not rounded. Blue 8, green 4, red 8 give 1 + 32 + 2048 = 2081,
      // stored as bytes 33 and 8.
      const uint32_t v = uint32_t(source[i * 4] >> 3) | uint32_t(source[i * 4 + 1] >> 2) << 5 |
                         uint32_t(source[i * 4 + 2] >> 3) << 11;
      destination[i * 2] = uint8_t(v);
      destination[i * 2 + 1] = uint8_t(v >> 8);
    }
  } else if (source_bits == 32 && destination_bits == 24) {
    for (size_t i = 0; i < n; ++i) {
      destination[i * 3] = source[i * 4];
      destination[i * 3 + 1] = source[i * 4 + 1];
      destination[i * 3 + 2] = source[i * 4 + 2];
    }
  }
}

void ConvertIndexedRow(const uint8_t* source, uint8_t* destination, int32_t count,
                       int32_t source_bits, int32_t destination_bits, const uint8_t* palette,
                       int32_t palette_entries, int32_t transparent_index, bool* transparent_seen) {
  if (transparent_seen) *transparent_seen = false;
  if (count <= 0) return;
  const size_t n = size_t(count);
  const bool index_source = source_bits == 1 || source_bits == 4 || source_bits == 8;
  if (!index_source) return;
  if (source_bits == destination_bits) {
    // Packed bytes are rounded up: five pixels take 5 bytes at 8 bits, 3 at 4 bits and 1 at 1 bit.
    const size_t bytes = source_bits == 8 ? n : source_bits == 4 ? (n + 1) / 2 : (n + 7) / 8;
    std::memmove(destination, source, bytes);
  } else if (destination_bits == 8) {
    for (int32_t i = 0; i < count; ++i) destination[i] = uint8_t(IndexAt(source, i, source_bits));
  } else if (source_bits == 8 && destination_bits == 1) {
    // Cleared first because the loop only sets bits; stale ones would otherwise stay. Any index
    // other than 0 becomes 1.
    std::memset(destination, 0, (n + 7) / 8);
    for (size_t i = 0; i < n; ++i) {
      if (source[i]) destination[i / 8] |= uint8_t(0x80 >> (i & 7));
    }
  } else if (source_bits == 8 && destination_bits == 4) {
    for (size_t i = 0; i < n; i += 2) {
      // With an odd count the last byte has no second pixel, and its low half is 0. Indexes above
      // 15 keep only their low four bits, so 18 becomes 2.
      const uint8_t low = i + 1 < n ? source[i + 1] & 0x0F : 0;
      destination[i / 2] = uint8_t((source[i] & 0x0F) << 4 | low);
    }
  } else if (destination_bits == 32) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t index = IndexAt(source, i, source_bits);
      uint8_t* out = destination + size_t(i) * 4;
      // Tested before the palette is consulted, so the transparent index works even when it lies
      // past the palette. An index is never negative, so -1 matches nothing.
      if (index == transparent_index) {
        std::memset(out, 0, 4);
        if (transparent_seen) *transparent_seen = true;
        continue;
      }
      // An index past the palette shows black rather than reading beyond it.
      const uint8_t* entry = palette && index < palette_entries ? palette + index * 4 : nullptr;
      out[0] = entry ? entry[0] : 0;
      out[1] = entry ? entry[1] : 0;
      out[2] = entry ? entry[2] : 0;
      out[3] = 255;
    }
  }
}
