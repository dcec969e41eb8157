// The colour keyword table: 707 rows ordered by name length, with the first
// row of each length; a row's position is its named-colour index.
#pragma once

#include <cstdint>

struct ColorKeywordRow {
  const char* name;   // lower case
  uint32_t value;     // red in bits 0-7, green 8-15, blue 16-23
};

struct ColorKeywordTable {
  const ColorKeywordRow* rows;
  const uint16_t* buckets;  // longest + 2 entries
  uint16_t count;
  uint8_t longest;
};

extern const ColorKeywordTable kColorKeywords;
