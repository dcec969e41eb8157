// Unicode normalization of UTF-16 text into NFD, NFC, NFKD or NFKC.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// A new terminated text the caller frees with CoreFree; null for a null
// text or when memory runs out. length in units, -1 to the terminator.
// compose: NFC / NFKC; compatibility: NFKD / NFKC. Lone surrogates become
// U+FFFD.
uni_char* UniNormalize(const uni_char* text, int length, bool compose, bool compatibility);

uint8_t UniCombiningClass(uni_char unit);
uint8_t UniCombiningClassPair(uni_char high, uni_char low);
// The canonical composite of the two characters, or 0.
uint32_t UniComposePair(uint32_t starter, uint32_t mark);
