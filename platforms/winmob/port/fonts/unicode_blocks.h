// The "uniblocks" data table: {range bit, first, last} entries of the Basic
// Multilingual Plane in the numbering of font signatures, ascending by
// first character, ended by an entry whose last character is 0.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint16_t kUnicodeBlocks[][3];
extern const size_t kUnicodeBlockCount;  // entries before the end mark
