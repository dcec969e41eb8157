// The constant tables of the text utilities: the attribute keywords and the
// named character references, each ordered by name length with the first
// row of each length.
#pragma once

#include <cstdint>

struct AttributeKeywordRow {
  const char* name;  // upper case
  uint8_t code;
};

struct AttributeKeywordTable {
  const AttributeKeywordRow* rows;
  const uint8_t* buckets;  // longest + 2 entries
  uint8_t count;
  uint8_t longest;
};

struct EntityRow {
  const char* name;
  uint16_t character;
};

struct EntityTable {
  const EntityRow* rows;
  const uint16_t* buckets;  // longest + 2 entries
  uint16_t count;
  uint8_t longest;
};

extern const AttributeKeywordTable kAttributeKeywords;
extern const EntityTable kEntities;
