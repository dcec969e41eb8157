// TextPosition: a place in the multi-line text, a paragraph and an offset
// in it.
#pragma once

#include <cstdint>

class TextBlock;

struct TextPosition {
  TextBlock* block = nullptr;
  int32_t offset = 0;
  bool IsSet() const { return block != nullptr; }
  bool operator==(const TextPosition& other) const { return block == other.block && offset == other.offset; }
  bool operator!=(const TextPosition& other) const { return !(*this == other); }
};
