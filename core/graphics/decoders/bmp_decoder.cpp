#include "core/graphics/decoders/bmp_decoder.h"

#include <cstring>

namespace {

uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Little32(const uint8_t* p) { return Little16(p) | Little16(p + 2) << 16; }

constexpr int32_t STAGE_FILE_HEADER = 0;
constexpr int32_t STAGE_INFO_HEADER = 1;
constexpr int32_t STAGE_MASKS = 2;
constexpr int32_t STAGE_TO_PALETTE = 3;
constexpr int32_t STAGE_PALETTE = 4;
constexpr int32_t STAGE_TO_PIXELS = 5;
constexpr int32_t STAGE_PIXELS = 6;
constexpr int32_t STAGE_DONE = 7;

constexpr int64_t MAX_PIXELS = 52428800;
constexpr int32_t MAX_SIDE = 32768;

}  // namespace

BmpDecoder::Channel BmpDecoder::MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  for (uint32_t rest = mask >> c.shift; rest; rest >>= 1) ++c.width;
  return c;
}

// Repeats the channel's top bits down to eight, so full scale stays full.
uint32_t BmpDecoder::Widen(uint32_t value, const Channel& channel) {
  if (channel.width == 0) return 0;
  if (channel.width >= 8) return value >> (channel.width - 8);
  uint32_t result = 0, bits = 0;
  while (bits < 8) {
    result = result << channel.width | value;
    bits += channel.width;
  }
  return result >> (bits - 8);
}

int32_t BmpDecoder::ReadInfoHeader(const uint8_t* p, int32_t available, int32_t more_data,
                                   int32_t* used) {
  if (available < 16) return more_data ? 0 : -1;
  header_size_ = Little32(p);
  int64_t width, height;
  uint32_t planes_bits;
  if (header_size_ >= 40) {
    if (available < 40) return more_data ? 0 : -1;
    width = int32_t(Little32(p + 4));
    height = int32_t(Little32(p + 8));
    planes_bits = Little32(p + 12);
    compression_ = Little32(p + 16);
    colours_used_ = Little32(p + 32);
    *used = 40;
  } else {
    core_header_ = true;
    width = Little16(p + 4);
    height = Little16(p + 6);
    planes_bits = Little32(p + 8);
    compression_ = 0;
    colours_used_ = 0;
    *used = 12;
  }
  if (height < 0) {
    bottom_up_ = 0;
    height = -height;
  }
  if (width <= 0 || height <= 0 || width >= MAX_SIDE || height >= MAX_SIDE ||
      width * height > MAX_PIXELS)
    return -1;
  width_ = int32_t(width);
  height_ = int32_t(height);
  bits_ = int32_t(planes_bits >> 16);
  if (compression_ > 3) return -1;
  rle_ = compression_ == 1 || compression_ == 2;
  if (bits_ != 1 && bits_ != 4 && bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
    return -1;
  if (rle_ && bits_ != 4 && bits_ != 8) return -1;
  if (bits_ <= 8) {
    if (core_header_ || colours_used_ == 0) colours_used_ = 1u << bits_;
    if (colours_used_ > (1u << bits_)) return -1;
  }
  return 1;
}

int32_t BmpDecoder::StartFrame() {
  if (listener_) (void)listener_->OnSize(width_, height_);
  ImageFrameInfo frame;
  frame.width = width_;
  frame.height = height_;
  frame.interlaced = 1;
  frame.alpha = bits_ == 32;
  frame.bitsPerPixel = bits_;
  frame.bottomUp = bottom_up_;
  row_pixels_ = MakeOwnArray<uint32_t>(size_t(width_));
  if (!row_pixels_) return -2;
  if (listener_) (void)listener_->OnFrameStart(&frame);
  row_ = bottom_up_ ? height_ - 1 : 0;
  return 0;
}

uint32_t BmpDecoder::PaletteColour(uint32_t index) const {
  if (int32_t(index) >= palette_count_) return 0xFF000000u;
  const uint8_t* e = palette_.get() + 4 * index;
  return 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
}

void BmpDecoder::ConvertRow(const uint8_t* p) {
  uint32_t* out = row_pixels_.get();
  switch (bits_) {
    case 1:
    case 4:
    case 8: {
      const int32_t per_byte = 8 / bits_;
      const uint32_t mask = (1u << bits_) - 1;
      for (int32_t x = 0; x < width_; ++x) {
        const int32_t shift = 8 - bits_ * (x % per_byte + 1);
        out[x] = PaletteColour((p[x / per_byte] >> shift) & mask);
      }
      break;
    }
    case 16:
      for (int32_t x = 0; x < width_; ++x) {
        const uint32_t v = Little16(p + 2 * x);
        out[x] = 0xFF000000u | Widen((v & red_.mask) >> red_.shift, red_) << 16 |
                 Widen((v & green_.mask) >> green_.shift, green_) << 8 |
                 Widen((v & blue_.mask) >> blue_.shift, blue_);
      }
      break;
    case 24:
      for (int32_t x = 0; x < width_; ++x) {
        const uint8_t* q = p + 3 * x;
        out[x] = 0xFF000000u | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
      }
      break;
    default:
      for (int32_t x = 0; x < width_; ++x) out[x] = Little32(p + 4 * x);
      break;
  }
}

bool BmpDecoder::DeliverRow() {
  if (listener_) listener_->OnLineReady(row_pixels_.get(), row_, 1);
  row_ += bottom_up_ ? -1 : 1;
  column_ = 0;
  return row_ >= 0 && row_ < height_;
}

void BmpDecoder::Finish() {
  if (stage_ == STAGE_DONE) return;
  stage_ = STAGE_DONE;
  if (listener_) listener_->OnImageDone();
}

void BmpDecoder::FillIndexZero(int32_t from, int32_t to) {
  if (to > width_) to = width_;
  const uint32_t colour = PaletteColour(0);
  for (int32_t x = from < 0 ? 0 : from; x < to; ++x) row_pixels_[x] = colour;
}

int32_t BmpDecoder::DecodeRuns(const uint8_t* p, int32_t available, int32_t more_data) {
  const uint32_t mask = bits_ == 4 ? 15 : 255;
  int32_t at = 0;
  while (available - at >= 2 && row_ >= 0 && row_ < height_) {
    const uint8_t count = p[at], value = p[at + 1];
    if (count > 0) {
      const uint32_t high = (value >> (8 - bits_)) & mask, low = value & mask;
      for (int32_t i = 0; i < count && column_ < width_; ++i)
        row_pixels_[column_++] = PaletteColour(i % 2 ? low : high);
      at += 2;
      continue;
    }
    if (value == 0 || value == 1) {
      at += 2;
      if (!DeliverRow()) break;
      continue;
    }
    if (value == 2) {
      if (available - at < 4) break;
      const int32_t dx = p[at + 2], dy = p[at + 3];
      at += 4;
      const int32_t start = column_;
      bool inside = true;
      for (int32_t i = 0; i < dy && inside; ++i) {
        FillIndexZero(column_, width_);
        inside = DeliverRow();
      }
      if (!inside) break;  // a delta past the last row ends the image
      FillIndexZero(column_, start + dx);
      column_ = start + dx < width_ ? start + dx : width_;
      continue;
    }
    const int32_t bytes = (value * bits_ + 7) / 8;
    const int32_t padded = bytes + (bytes & 1);
    if (available - at - 2 < padded) break;
    const uint8_t* q = p + at + 2;
    for (int32_t i = 0; i < value && column_ < width_; ++i) {
      const uint32_t index = bits_ == 8 ? q[i] : (q[i / 2] >> (i % 2 ? 0 : 4)) & 15;
      row_pixels_[column_++] = PaletteColour(index);
    }
    at += 2 + padded;
  }
  if (row_ >= 0 && row_ < height_ && more_data) return at;
  Finish();
  return available;
}

int32_t BmpDecoder::Decode(const uint8_t* data, int32_t length, int32_t more_data) {
  if (!data) length = 0;
  int32_t at = 0;
  for (;;) {
    const int32_t left = length - at;
    const uint8_t* p = data + at;
    switch (stage_) {
      case STAGE_FILE_HEADER:
        if (left < 14) return more_data ? left : -1;
        data_offset_ = Little32(p + 10);
        at += 14;
        bytes_seen_ += 14;
        stage_ = STAGE_INFO_HEADER;
        break;
      case STAGE_INFO_HEADER: {
        int32_t used = 0;
        const int32_t read = ReadInfoHeader(p, left, more_data, &used);
        if (read < 0) return read;
        if (read == 0) return left;
        at += used;
        bytes_seen_ += uint32_t(used);
        if (bits_ == 16 && compression_ == 3) {
          stage_ = STAGE_MASKS;
          break;
        }
        red_ = MakeChannel(0x7C00);
        green_ = MakeChannel(0x3E0);
        blue_ = MakeChannel(0x1F);
        const int32_t started = StartFrame();
        if (started < 0) return started;
        stage_ = bits_ <= 8 ? STAGE_TO_PALETTE : STAGE_TO_PIXELS;
        break;
      }
      case STAGE_MASKS: {
        if (left < 12) return more_data ? left : -1;
        red_ = MakeChannel(Little32(p));
        green_ = MakeChannel(Little32(p + 4));
        blue_ = MakeChannel(Little32(p + 8));
        at += 12;
        bytes_seen_ += 12;
        const int32_t started = StartFrame();
        if (started < 0) return started;
        stage_ = STAGE_TO_PIXELS;
        break;
      }
      case STAGE_TO_PALETTE: {
        // The palette follows the header as long as it says it is.
        const uint64_t start = 14 + uint64_t(header_size_);
        if (bytes_seen_ < start) {
          const uint64_t skip =
              start - bytes_seen_ < uint64_t(left) ? start - bytes_seen_ : uint64_t(left);
          at += int32_t(skip);
          bytes_seen_ += skip;
          if (bytes_seen_ < start) return more_data ? 0 : -1;
        }
        stage_ = STAGE_PALETTE;
        break;
      }
      case STAGE_PALETTE: {
        const int32_t entry = core_header_ ? 3 : 4;
        const int32_t count = int32_t(colours_used_);
        if (left < count * entry) return more_data ? left : -1;
        palette_ = MakeOwnArray<uint8_t>(size_t(count) * 4);
        if (!palette_) return -2;
        for (int32_t i = 0; i < count; ++i) std::memcpy(palette_.get() + 4 * i, p + entry * i, 3);
        palette_count_ = count;
        at += count * entry;
        bytes_seen_ += uint64_t(count) * uint64_t(entry);
        stage_ = STAGE_TO_PIXELS;
        break;
      }
      case STAGE_TO_PIXELS:
        if (data_offset_ > bytes_seen_) {
          const uint64_t skip = data_offset_ - bytes_seen_ < uint64_t(left)
                                    ? data_offset_ - bytes_seen_
                                    : uint64_t(left);
          at += int32_t(skip);
          bytes_seen_ += skip;
          if (data_offset_ > bytes_seen_) {
            if (more_data) return 0;
            Finish();
            return 0;
          }
        }
        stage_ = STAGE_PIXELS;
        break;
      case STAGE_PIXELS: {
        if (rle_) {
          const int32_t used = DecodeRuns(p, left, more_data);
          bytes_seen_ += uint64_t(used);
          return left - used;
        }
        const uint64_t row_bytes =
            ((uint64_t(bits_) * uint64_t(width_) + 7) / 8 + 3) & ~uint64_t(3);
        while (row_ >= 0 && row_ < height_ && uint64_t(length - at) >= row_bytes) {
          ConvertRow(data + at);
          at += int32_t(row_bytes);
          bytes_seen_ += row_bytes;
          DeliverRow();
        }
        if (row_ >= 0 && row_ < height_ && more_data) return length - at;
        Finish();
        return 0;
      }
      default:
        return 0;
    }
  }
}
