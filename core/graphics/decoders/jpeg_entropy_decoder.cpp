/*
 * Turns Huffman-coded scan bytes into coefficient blocks. DHT segments become lookup tables first;
 * each block is then decoded by drawing symbols and raw bits from a 64-bit window that is refilled
 * through the caller's cursor. The window, the DC predictions and the end-of-band run carry over
 * from block to block, so mode, tables and band have to match the scan before its blocks are
 * decoded. Running out of data travels up as -2 and becomes 1 in DecodeBlock, which rewinds the
 * cursor and the window.
 */
#include "core/graphics/decoders/jpeg_entropy_decoder.h"

#include <cstring>

namespace {

constexpr int32_t OUT_OF_DATA = -2;

// Maps the raw bits of a size category to a signed value; the lower half of the range stands for
// negatives. With 3 bits, 5 stays 5, while 2 is below 4 and becomes 2 - 8 + 1 = -5.
int32_t Extend(uint32_t value, int32_t bits) {
  if (bits == 0) return 0;
  const int32_t v = int32_t(value);
  return v < (1 << (bits - 1)) ? v - (1 << bits) + 1 : v;
}

// Builds one table from its 16 counts and symbols; false when a code does
// not fit its length.
bool BuildTable(const uint8_t* counts, const uint8_t* symbols, int32_t n, JpegHuffmanTable* table) {
  // Length 9 marks a prefix that no code of 8 bits or fewer covers; DecodeSymbol then walks the
  // longer lengths.
  std::memset(table->lookahead_length, 9, sizeof table->lookahead_length);
  std::memset(table->lookahead_symbol, 0, sizeof table->lookahead_symbol);
  std::memcpy(table->symbols.get(), symbols, size_t(n));
  table->symbol_count = n;
  int32_t code = 0, index = 0;
  for (int32_t length = 1; length <= 16; ++length) {
    const int32_t count = counts[length - 1];
    if (count == 0) {
      table->first_and_largest[length - 1] = -4096;
      table->smallest[length - 1] = 0;
    } else {
      // Codes of one length must fit in that many bits. The check also keeps the lookahead indexes
      // below 256.
      if (code + count > (1 << length)) return false;
      table->smallest[length - 1] = uint16_t(code);
      // Index and largest code share one word: 16 counts of at most 255 give at most 4080 symbols,
      // so the index fits in the low 12 bits. Counts 0, 1, 5 give length 3 the codes 2 to 6 from
      // index 1, stored as 1 | 6 << 12.
      table->first_and_largest[length - 1] = index | (code + count - 1) << 12;
      if (length <= 8) {
        for (int32_t i = 0; i < count; ++i) {
          // A short code owns each lookahead byte that begins with it: the 2-bit code 00 fills
          // entries 0 to 63.
          const int32_t start = (code + i) << (8 - length);
          for (int32_t j = 0; j < 1 << (8 - length); ++j) {
            table->lookahead_length[start + j] = uint8_t(length);
            table->lookahead_symbol[start + j] = symbols[index + i];
          }
        }
      }
      code += count;
      index += count;
    }
    code <<= 1;
  }
  return true;
}

}  // namespace

const uint8_t JpegEntropyDecoder::kIdentityOrder[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
};

int32_t JpegEntropyDecoder::ParseHuffmanSegment(JpegCursor* cursor) {
  if (cursor->left < 4) return 1;
  const uint8_t* p = cursor->data;
  // The length counts its own two bytes but not the marker's, hence 2 + length for the whole
  // segment.
  const int32_t length = p[2] << 8 | p[3];
  if (length < 2) return -1;
  if (cursor->left < 2 + length) return 1;
  const uint8_t* at = p + 4;
  int32_t remaining = length - 2;
  while (remaining > 0) {
    if (remaining < 17) return -1;
    const int32_t table_class = at[0] >> 4, id = at[0] & 15;
    if (table_class > 1 || id > 3) return -1;
    int32_t n = 0;
    for (int32_t i = 1; i <= 16; ++i) n += at[i];
    // A table takes one class and id byte, 16 counts and n symbols. Length 31 leaves 29 bytes: one
    // table of 12 symbols.
    if (n > remaining - 17) return -1;
    Own<JpegHuffmanTable> table = MakeOwn<JpegHuffmanTable>();
    if (!table) return -2;
    // The spare byte keeps the size above zero for a table without symbols.
    table->symbols = MakeOwnArray<uint8_t>(size_t(n) + 1);
    if (!table->symbols) return -2;
    if (!BuildTable(at + 1, at + 17, n, table.get())) return -1;
    // Installed only once built, so a malformed table leaves its slot as it was; tables earlier in
    // the segment stay replaced.
    tables_[table_class * 4 + id] = std::move(table);
    at += 17 + n;
    remaining -= 17 + n;
  }
  cursor->data += 2 + length;
  cursor->left -= 2 + length;
  return 0;
}

void JpegEntropyDecoder::Reset() {
  bits_ = 0;
  bit_count_ = 0;
  for (int16_t& prediction : dc_prediction_) prediction = 0;
  // -1 marks sequential mode and has to survive the reset, so only a running count is cleared.
  if (eob_run_ > 0) eob_run_ = 0;
}

void JpegEntropyDecoder::Fill(JpegCursor* cursor) {
  // Stops above 56 bits, where a whole byte no longer fits. Bits below the held ones are zero,
  // which the OR relies on.
  while (bit_count_ <= 56 && cursor->left > 0) {
    const uint8_t byte = cursor->data[0];
    if (byte == 0xFF) {
      // A marker, or not yet known: left for the parser.
      if (cursor->left < 2 || cursor->data[1] != 0) return;
      cursor->data += 2;
      cursor->left -= 2;
    } else {
      ++cursor->data;
      --cursor->left;
    }
    bits_ |= uint64_t(byte) << (56 - bit_count_);
    bit_count_ += 8;
  }
}

bool JpegEntropyDecoder::ReadBits(JpegCursor* cursor, int32_t n, uint32_t* value) {
  // Handled apart, since shifting a 64-bit value by 64 is undefined.
  if (n == 0) {
    *value = 0;
    return true;
  }
  if (bit_count_ < n) Fill(cursor);
  if (bit_count_ < n) return false;
  *value = uint32_t(bits_ >> (64 - n));
  bits_ <<= n;
  bit_count_ -= n;
  return true;
}

int32_t JpegEntropyDecoder::DecodeSymbol(JpegCursor* cursor, const JpegHuffmanTable* table) {
  if (bit_count_ < 16) Fill(cursor);
  // Near the end of the data fewer than 8 bits may be held; the walk then starts at length 1, so a
  // short last code still decodes.
  int32_t length = 1;
  if (bit_count_ >= 8) {
    const uint32_t look = uint32_t(bits_ >> 56);
    const int32_t l = table->lookahead_length[look];
    if (l <= 8) {
      bits_ <<= l;
      bit_count_ -= l;
      return table->lookahead_symbol[look];
    }
    length = 9;
  }
  if (bit_count_ < length) return OUT_OF_DATA;
  int32_t code = int32_t(bits_ >> (64 - length));
  for (;;) {
    const int32_t entry = table->first_and_largest[length - 1];
    // The codes are canonical: the first length whose largest code is not below the bits read is
    // the length of the code.
    if (entry != -4096 && code <= entry >> 12) break;
    if (length == 16) return -1;
    ++length;
    if (bit_count_ < length) return OUT_OF_DATA;
    code = int32_t(bits_ >> (64 - length));
  }
  bits_ <<= length;
  bit_count_ -= length;
  const int32_t index =
      (table->first_and_largest[length - 1] & 4095) + code - table->smallest[length - 1];
  if (index < 0 || index >= table->symbol_count) return -1;
  return table->symbols[index];
}

int32_t JpegEntropyDecoder::Refine(JpegCursor* cursor, int16_t* coefficient) {
  uint32_t bit;
  if (!ReadBits(cursor, 1, &bit)) return OUT_OF_DATA;
  if (bit) {
    // Moves the value away from zero: with approx_low_ 1, 12 becomes 14 and -12 becomes -14.
    const int32_t step = 1 << approx_low_;
    *coefficient = int16_t(*coefficient + (*coefficient > 0 ? step : -step));
  }
  return 0;
}

int32_t JpegEntropyDecoder::RefineRest(JpegCursor* cursor, int16_t* coefficients, int32_t from,
                                       int32_t to) {
  for (int32_t k = from; k < to; ++k) {
    if (coefficients[k] != 0 && Refine(cursor, &coefficients[k]) < 0) return OUT_OF_DATA;
  }
  return 0;
}

int32_t JpegEntropyDecoder::DecodeBlock(JpegCursor* cursor, int32_t scan_component,
                                        int32_t band_length, int16_t* coefficients) {
  const JpegCursor saved_cursor = *cursor;
  const uint64_t saved_bits = bits_;
  const int32_t saved_count = bit_count_;
  // The DC prediction needs no copy here, as DecodeBlockBits writes it only after the whole block
  // was read.
  const int32_t saved_run = eob_run_;
  const int32_t answer = DecodeBlockBits(cursor, scan_component, band_length, coefficients);
  if (answer == 0) return 0;
  *cursor = saved_cursor;
  bits_ = saved_bits;
  bit_count_ = saved_count;
  eob_run_ = saved_run;
  return answer == OUT_OF_DATA ? 1 : -1;
}

int32_t JpegEntropyDecoder::DecodeBlockBits(JpegCursor* cursor, int32_t scan_component,
                                            int32_t band_length, int16_t* coefficients) {
  const bool refining = approx_low_ >= 0;
  // A block inside an end-of-band run has no symbols of its own, but in a refinement scan its
  // nonzero coefficients still have a correction bit each.
  if (eob_run_ > 0) {
    if (refining && RefineRest(cursor, coefficients, ac_only_ ? 0 : 1, band_length) < 0)
      return OUT_OF_DATA;
    --eob_run_;
    return 0;
  }
  int32_t k = 0;
  int32_t prediction = dc_prediction_[scan_component];
  if (!ac_only_) {
    if (refining) {
      uint32_t bit;
      if (!ReadBits(cursor, 1, &bit)) return OUT_OF_DATA;
      coefficients[0] = int16_t(coefficients[0] | int32_t(bit) << approx_low_);
    } else {
      const JpegHuffmanTable* table = tables_[dc_slot_[scan_component]].get();
      if (!table) return -1;
      const int32_t s = DecodeSymbol(cursor, table);
      if (s < 0) return s;
      if (s > 16) return -1;
      uint32_t bits;
      if (!ReadBits(cursor, s, &bits)) return OUT_OF_DATA;
      prediction = int16_t(prediction + Extend(bits, s));
      coefficients[0] = int16_t(prediction);
    }
    k = 1;
  }
  if (k < band_length) {
    const JpegHuffmanTable* table = tables_[ac_slot_[scan_component]].get();
    if (!table) return -1;
    while (k < band_length) {
      const int32_t symbol = DecodeSymbol(cursor, table);
      if (symbol < 0) return symbol;
      int32_t run = symbol >> 4;
      const int32_t size = symbol & 15;
      if (size == 0 && run < 15) {
        if (run > 0 && eob_run_ < 0) return -1;
        if (eob_run_ >= 0) {
          uint32_t extra;
          if (!ReadBits(cursor, run, &extra)) return OUT_OF_DATA;
          // This block is part of the run, hence the - 1: run 3 with extra bits 5 leaves 8 + 5 - 1
          // = 12 blocks to follow.
          eob_run_ = (1 << run) + int32_t(extra) - 1;
        }
        if (refining && RefineRest(cursor, coefficients, k, band_length) < 0) return OUT_OF_DATA;
        break;
      }
      int32_t value = 0;
      if (size > 0) {
        uint32_t bits;
        if (!ReadBits(cursor, size, &bits)) return OUT_OF_DATA;
        value = Extend(bits, size);
      }
      if (refining) {
        // Zero positions to pass: the run, plus the one a ZRL leaves empty.
        int32_t zeros = size > 0 ? run : 16;
        for (; k < band_length; ++k) {
          if (coefficients[k] != 0) {
            if (Refine(cursor, &coefficients[k]) < 0) return OUT_OF_DATA;
          } else {
            // A coefficient passes its run of zeros and stops on the next zero position, where it
            // is stored. A ZRL stops on its sixteenth, which the ++k below passes.
            if (zeros == (size > 0 ? 0 : 1)) break;
            --zeros;
          }
        }
        if (size > 0) {
          if (k >= band_length) k = band_length - 1;
          coefficients[k] = int16_t(value * (1 << approx_low_));
        }
        ++k;
      } else {
        // A ZRL (run 15, size 0) moves 15 here and one more below, 16 in all.
        k += run;
        // An overlong run lands on the last coefficient of the band, which keeps the write inside
        // it.
        if (k >= band_length) k = band_length - 1;
        if (size > 0) coefficients[order_[k]] = int16_t(value);
        ++k;
      }
    }
  }
  if (!ac_only_ && !refining) dc_prediction_[scan_component] = int16_t(prediction);
  return 0;
}
