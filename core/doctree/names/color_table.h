// The colour keyword table: 707 rows ordered by name length, with the first
// row of each length; a row's position is its named-colour index.
#pragma once

#include <cstdint>

#include "core/doctree/names/length_buckets.h"

struct ColorKeywordRow {
  const char* name;   // lower case
  uint32_t value;     // red in bits 0-7, green 8-15, blue 16-23
};

using ColorKeywordTable = LengthBucketTable<ColorKeywordRow, uint16_t>;

extern const ColorKeywordTable kColorKeywords;
