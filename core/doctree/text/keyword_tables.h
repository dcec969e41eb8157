// The constant tables of the text utilities: the attribute keywords and the
// named character references, each ordered by name length with the first
// row of each length.
#pragma once

#include <cstdint>

#include "core/doctree/names/length_buckets.h"

struct AttributeKeywordRow {
  const char* name;  // upper case
  uint8_t code;
};

using AttributeKeywordTable = LengthBucketTable<AttributeKeywordRow, uint8_t>;

struct EntityRow {
  const char* name;
  uint16_t character;
};

using EntityTable = LengthBucketTable<EntityRow, uint16_t>;

extern const AttributeKeywordTable kAttributeKeywords;
extern const EntityTable kEntities;
