// JpegQuantTables: the four quantisation tables of a JPEG stream, read from
// its DQT segments and kept in natural order with the inverse DCT's scale
// factors already multiplied in, and which table each component uses.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"

// The byte stream a JPEG decoder reads: where it stands and what is left.
struct JpegCursor {
  const uint8_t* data = nullptr;
  int32_t left = 0;
};

// Natural (row-major) position of each coefficient in zigzag order.
extern const uint8_t kJpegZigzagToNatural[64];

class JpegQuantTables {
 public:
  static constexpr int32_t TABLE_COUNT = 4;

  // The cursor stands at the marker. 0 done (cursor past the segment), 1
  // the segment is not all here (nothing consumed), -1 malformed, -2 out of
  // memory.
  [[nodiscard]] int32_t ParseSegment(JpegCursor* cursor);
  void SetComponentTable(int32_t component, int32_t table_id) {
    component_table_[component] = table_id;
  }
  // Natural order; a table never defined is all ones.
  const uint32_t* ForComponent(int32_t component) const;

 private:
  // Kept 32 bits wide: a coarse 8-bit table times a scale factor passes
  // 65535, and cutting it to 16 bits would wreck low-quality pictures.
  Own<uint32_t[]> tables_[TABLE_COUNT];
  int32_t component_table_[4] = {};
};
