// HangulSyllableType: how a unit takes part in a Hangul syllable, for the
// line breaker and the font fallback that keep syllables together.
#pragma once

#include "core/base/strings/uni_char.h"

inline constexpr int HANGUL_L = 0;  // leading consonant
inline constexpr int HANGUL_V = 1;  // vowel
inline constexpr int HANGUL_T = 2;  // trailing consonant
inline constexpr int HANGUL_LV = 3;
inline constexpr int HANGUL_LVT = 4;
inline constexpr int HANGUL_OTHER = 5;

[[nodiscard]] int HangulSyllableType(uni_char c);
