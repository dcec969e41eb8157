/*
 * Decodes one image of a Windows icon, starting from the first byte of the file on each call until
 * the chosen entry is whole. Decode calls ReadDirectory, which builds the entry table once and
 * announces the size, then checks that the entry's bytes are present before DecodeImage reads
 * them. DecodeImage takes its dimensions from the directory and its depth and palette from the
 * bitmap header, and sends rows from the bottom up.
 */
#include "core/graphics/decoders/ico_decoder.h"

#include "core/graphics/decoders/size_probe_listener.h"

namespace {

uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Little32(const uint8_t* p) { return Little16(p) | Little16(p + 2) << 16; }

constexpr uint32_t INFO_HEADER = 40;

}  // namespace

// Answers 1 when an entry is chosen, 0 while the directory is incomplete, and a negative failure
// otherwise.
int32_t IcoDecoder::ReadDirectory(const uint8_t* data, int32_t length) {
  if (length < 6) return 0;
  const int32_t count = int32_t(Little16(data + 4));
  if (count == 0) return -1;
  if (int64_t(length) < 6 + int64_t(count) * 16) return 0;
  if (!entries_) {
    entries_ = MakeOwnArray<Entry>(size_t(count));
    if (!entries_) return -2;
    entry_count_ = count;
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = data + 6 + 16 * i;
      // A colour count of 0 is stored as 255, so it compares as the largest in the choice below.
      entries_[i] = {e[0],
                     e[1],
                     e[2] ? e[2] : 255,
                     uint16_t(Little16(e + 4)),
                     uint16_t(Little16(e + 6)),
                     Little32(e + 8),
                     Little32(e + 12)};
    }
    // Entry 0 is the default. A 16 x 16 entry replaces the current choice if it at least equals it
    // in colour count or bit count, so on a tie the later one wins.
    for (int32_t i = 1; i < count; ++i) {
      const Entry& e = entries_[i];
      const Entry& c = entries_[chosen_entry_];
      if (e.width == 16 && e.height == 16 &&
          (e.colourCount >= c.colourCount || e.bitCount >= c.bitCount))
        chosen_entry_ = i;
    }
  }
  const Entry& chosen = entries_[chosen_entry_];
  if (chosen.width == 0 || chosen.height == 0) return -1;
  width_ = chosen.width;
  height_ = chosen.height;
  if (!size_announced_ && listener_) (void)listener_->OnSize(width_, height_);
  size_announced_ = true;
  return 1;
}

// The caller must have checked that fileOffset plus byteSize lies within the data.
int32_t IcoDecoder::DecodeImage(const uint8_t* data) {
  const Entry& entry = entries_[chosen_entry_];
  const uint8_t* image = data + entry.fileOffset;
  const uint64_t size = entry.byteSize;
  // Sizes come from the file: every one is checked against the entry.
  if (size < INFO_HEADER) return -1;
  const uint32_t header = Little32(image);
  if (header < INFO_HEADER || header > size) return -1;
  bit_count_ = int32_t(Little16(image + 14));
  if (bit_count_ != 1 && bit_count_ != 2 && bit_count_ != 4 && bit_count_ != 8 &&
      bit_count_ != 24 && bit_count_ != 32)
    return -1;
  palette_count_ = 0;
  if (bit_count_ <= 8) {
    // A count of 0 means the full palette: 16 entries at 4 bits.
    const uint32_t used = Little32(image + 32);
    if (used > (1u << bit_count_)) return -1;
    palette_count_ = used ? int32_t(used) : 1 << bit_count_;
  }
  // An entry with 0 planes but a bit count makes a 32-bit image opaque: its fourth byte is
  // ignored.
  has_alpha_ = bit_count_ == 32 && !(entry.planes == 0 && entry.bitCount != 0);
  ImageFrameInfo frame;
  frame.width = width_;
  frame.height = height_;
  frame.transparent = bit_count_ != 32;
  frame.alpha = has_alpha_;
  frame.bitsPerPixel = bit_count_;
  frame.bottomUp = 1;
  const uint64_t w = uint64_t(width_), h = uint64_t(height_);
  // Rows are padded to four bytes: 17 pixels at 4 bits are 68 bits, hence 12 bytes, and their mask
  // row takes 4.
  const uint64_t xor_row = (uint64_t(bit_count_) * w + 31) / 32 * 4, mask_row = (w + 31) / 32 * 4;
  const uint64_t palette_bytes = uint64_t(palette_count_) * 4;
  const uint64_t available = size - header;
  // A 32-bit image needs no mask, since its mask is never read. Directory sizes are at most 255,
  // so these products cannot overflow.
  const uint64_t needed = bit_count_ == 32 ? w * h * 4 : palette_bytes + (xor_row + mask_row) * h;
  if (needed > available) return -1;
  Own<uint32_t[]> row = MakeOwnArray<uint32_t>(size_t(w));
  if (!row) return -2;
  if (listener_) (void)listener_->OnFrameStart(&frame);
  const uint8_t* palette = image + header;
  const uint8_t* pixels = palette + palette_bytes;
  const uint8_t* masks = pixels + xor_row * h;
  for (uint64_t r = 0; r < h; ++r) {
    const uint8_t* p = pixels + (bit_count_ == 32 ? w * 4 : xor_row) * r;
    const uint8_t* m = masks + mask_row * r;
    for (uint64_t x = 0; x < w; ++x) {
      uint32_t argb;
      if (bit_count_ == 32) {
        const uint8_t* q = p + 4 * x;
        argb = uint32_t(has_alpha_ ? q[3] : 255) << 24 | uint32_t(q[2]) << 16 |
               uint32_t(q[1]) << 8 | q[0];
      } else {
        if (bit_count_ == 24) {
          const uint8_t* q = p + 3 * x;
          argb = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
        } else {
          const uint32_t per_byte = 8u / uint32_t(bit_count_);
          // Leftmost pixels sit in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
          const uint32_t shift = 8 - uint32_t(bit_count_) * (uint32_t(x) % per_byte + 1);
          const uint32_t index = (p[x / per_byte] >> shift) & ((1u << bit_count_) - 1);
          // An index past the palette leaves black.
          argb = 0;
          if (int32_t(index) < palette_count_) {
            const uint8_t* e = palette + 4 * index;
            argb = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
          }
        }
        // A set mask bit means transparent: the colour stays but alpha is 0.
        const bool clear = (m[x / 8] >> (7 - x % 8)) & 1;
        argb |= clear ? 0 : 0xFF000000u;
      }
      row[x] = argb;
    }
    // Rows are stored bottom first, so stored row 0 is delivered as row h - 1.
    if (listener_) listener_->OnLineReady(row.get(), int32_t(h - 1 - r), 1);
  }
  return 0;
}

int32_t IcoDecoder::Decode(const uint8_t* data, int32_t length, int32_t more_data) {
  if (finished_) return 0;
  if (!data) length = 0;
  const int32_t read = ReadDirectory(data, length);
  if (read < 0) return read;
  if (read == 0) return more_data ? length : -1;
  const Entry& entry = entries_[chosen_entry_];
  // Added in 64 bits, as two 32-bit values from the file could wrap. Answering length tells the
  // caller that nothing was consumed.
  if (uint64_t(entry.fileOffset) + entry.byteSize > uint64_t(length))
    return more_data ? length : -1;
  const int32_t decoded = DecodeImage(data);
  if (decoded < 0) return decoded;
  if (listener_) listener_->OnImageDone();
  finished_ = 1;
  return 0;
}

int32_t IcoPeekSize(const uint8_t* data, int32_t length, int32_t* width, int32_t* height) {
  if (length < 10) return -1;
  SizeProbeListener probe;
  Own<IcoDecoder> decoder = MakeOwn<IcoDecoder>(&probe);
  if (!decoder) return 0;
  // With more_data set, a file cut off after its directory is no error, and the size is already
  // known by then. An incomplete directory leaves the probe at 0 x 0 and answers -1.
  if (decoder->Decode(data, length, 1) < 0) return 0;
  if (probe.width == 0 && probe.height == 0) return -1;
  *width = probe.width;
  *height = probe.height;
  return 1;
}
