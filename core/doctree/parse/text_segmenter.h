// TextSegmenter: finds the next grapheme-cluster, word or sentence boundary
// of UTF-16 text by the default segmentation rules. Each call starts at a
// boundary (or the text's start) and looks ahead no further than the text
// it is given, whose end counts as a boundary.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class TextSegmenter {
 public:
  enum Mode : int32_t { GRAPHEMES = 0, WORDS = 1, SENTENCES = 2 };

  explicit TextSegmenter(Mode mode) noexcept : mode_(mode) {}

  // Units from the text's start to the next boundary: at least 1 for text
  // that is not empty (the first unit always belongs to the segment), the
  // whole length when no boundary lies inside.
  int32_t NextBoundary(const uni_char* text, int32_t length) const noexcept;

 private:
  Mode mode_;
};

// The classes of a code point as the segmenter reads them.
int32_t WordBreakClassOf(uint32_t c) noexcept;
int32_t SentenceBreakClassOf(uint32_t c) noexcept;
bool IsExtendedPictographic(uint32_t c) noexcept;
