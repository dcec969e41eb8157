// JpegEntropyDecoder: the Huffman-coded block layer of a JPEG scan. It holds
// the eight Huffman tables (DC 0-3, AC 0-3) read from DHT segments, reads
// the bits of entropy-coded data (stuffed zero bytes dropped, stopping at a
// marker) and decodes one block at a time for sequential and progressive
// scans. A block the data runs out in is given back whole: cursor and bits
// return to its start, so it is decoded again when more bytes arrive and no
// input is ever copied.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/graphics/decoders/jpeg_quant_tables.h"

// One canonical Huffman table with an 8-bit lookahead.
struct JpegHuffmanTable {
  // Per code length 1..16: first symbol index | largest code << 12, or
  // -4096 when the length has no codes.
  int32_t first_and_largest[16];
  uint16_t smallest[16];
  // Per 8-bit lookahead value: the length of the code it starts with (9 when
  // longer than 8 bits) and that code's symbol.
  uint8_t lookahead_length[256];
  uint8_t lookahead_symbol[256];
  int32_t symbol_count;
  Own<uint8_t[]> symbols;
};

class JpegEntropyDecoder {
 public:
  static constexpr int32_t SLOT_COUNT = 8;

  // DHT segment, the cursor at the marker: 0 done, 1 not all here (nothing
  // consumed), -1 malformed, -2 out of memory.
  [[nodiscard]] int32_t ParseHuffmanSegment(JpegCursor* cursor);

  // At every scan start and restart.
  void Reset();
  void SetMode(int32_t progressive) { eob_run_ = progressive ? 0 : -1; }
  void SetTables(int32_t scan_component, int32_t dc_id, int32_t ac_id) {
    dc_slot_[scan_component] = dc_id;
    ac_slot_[scan_component] = 4 + ac_id;
  }
  // For the next blocks: whether the band starts after the DC coefficient,
  // and Al in a refinement scan (-1 otherwise).
  void SetBand(int32_t ac_only, int32_t approx_low) {
    ac_only_ = ac_only;
    approx_low_ = approx_low;
  }
  // Whole blocks of a sequential scan may be written in natural order, for
  // an inverse DCT that reads them so; bands stay in zigzag order.
  void SetNaturalOrder(int32_t natural) {
    order_ = natural ? kJpegZigzagToNatural : kIdentityOrder;
  }

  // The band's coefficients start at coefficients[0]. 0 done, 1 the data ran
  // out (cursor and bits back at the block start), -1 malformed.
  [[nodiscard]] int32_t DecodeBlock(JpegCursor* cursor, int32_t scan_component, int32_t band_length,
                                    int16_t* coefficients);

 private:
  void Fill(JpegCursor* cursor);
  // Bits from the top; false when fewer than n can be held.
  bool ReadBits(JpegCursor* cursor, int32_t n, uint32_t* value);
  // The symbol, -1 malformed, -2 out of data.
  int32_t DecodeSymbol(JpegCursor* cursor, const JpegHuffmanTable* table);
  int32_t DecodeBlockBits(JpegCursor* cursor, int32_t scan_component, int32_t band_length,
                          int16_t* coefficients);
  // -2 when out of data.
  int32_t Refine(JpegCursor* cursor, int16_t* coefficient);
  int32_t RefineRest(JpegCursor* cursor, int16_t* coefficients, int32_t from, int32_t to);

  // Bits from the top; up to 64 held, so most symbols find theirs there.
  uint64_t bits_ = 0;
  int32_t bit_count_ = 0;
  Own<JpegHuffmanTable> tables_[SLOT_COUNT];
  int32_t dc_slot_[4] = {};
  int32_t ac_slot_[4] = {4, 4, 4, 4};
  int16_t dc_prediction_[4] = {};
  int32_t eob_run_ = -1;
  int32_t ac_only_ = 0;
  int32_t approx_low_ = -1;
  static const uint8_t kIdentityOrder[64];
  const uint8_t* order_ = kIdentityOrder;
};
