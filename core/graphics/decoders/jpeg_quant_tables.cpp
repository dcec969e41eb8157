/*
 * Parses quantisation segments into tables the inverse DCT can multiply with directly: entries
 * arrive in zigzag order and are moved to natural order and scaled on the way in. A component's
 * table is found through its assigned id at the time of the call.
 */
#include "core/graphics/decoders/jpeg_quant_tables.h"

namespace {

// round(256 a_u a_v), a_0 = 1, a_k = sqrt(2) cos(k pi / 16), in the stored
// form: (0, 6) and (6, 0) are one below the rounded value.
constexpr uint16_t kScaleFactors[64] = {
    256, 355, 334, 301, 256, 201, 138, 71,  //
    355, 493, 464, 418, 355, 279, 192, 98,  //
    334, 464, 437, 393, 334, 263, 181, 92,  //
    301, 418, 393, 354, 301, 237, 163, 83,  //
    256, 355, 334, 301, 256, 201, 139, 71,  //
    201, 279, 263, 237, 201, 158, 109, 55,  //
    138, 192, 181, 163, 139, 109, 75,  38,  //
    71,  98,  92,  83,  71,  55,  38,  19,
};

constexpr uint32_t kOnes[64] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

const uint8_t kJpegZigzagToNatural[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

int32_t JpegQuantTables::ParseSegment(JpegCursor* cursor) {
  if (cursor->left < 4) return 1;
  const uint8_t* p = cursor->data;
  const int32_t length = p[2] << 8 | p[3];
  if (length < 2) return -1;
  if (cursor->left < 2 + length) return 1;
  const uint8_t* at = p + 4;
  int32_t remaining = length - 2;
  while (remaining > 0) {
    // A table is one precision and id byte plus 64 entries of one byte, or of two big-endian bytes
    // when the precision is 1.
    if (remaining < 65) return -1;
    const int32_t precision = at[0] >> 4, id = at[0] & 15;
    if (precision > 1 || id > 3) return -1;
    if (precision == 1 && remaining < 129) return -1;
    // A redefined table is overwritten in place, so a pointer from ForComponent stays valid but
    // sees the new values.
    if (!tables_[id]) {
      tables_[id] = MakeOwnArray<uint32_t>(64);
      if (!tables_[id]) return -2;
    }
    uint32_t* table = tables_[id].get();
    for (int32_t k = 0; k < 64; ++k) {
      const uint32_t value = precision ? uint32_t(at[1 + 2 * k] << 8 | at[2 + 2 * k]) : at[1 + k];
      const int32_t natural = kJpegZigzagToNatural[k];
      // Entry k = 2 belongs at position 8, where the factor is 355, so a value of 16 is stored as
      // 5680. The largest product, 65535 * 493, fits in 32 bits.
      table[natural] = value * kScaleFactors[natural];
    }
    const int32_t used = precision ? 129 : 65;
    at += used;
    remaining -= used;
  }
  cursor->data += 2 + length;
  cursor->left -= 2 + length;
  return 0;
}

const uint32_t* JpegQuantTables::ForComponent(int32_t component) const {
  const Own<uint32_t[]>& table = tables_[component_table_[component]];
  return table ? table.get() : kOnes;
}
