// Bidirectional properties of UTF-16 units: the class the bidi level resolver
// and the text box read, and the mirror partner shown in right-to-left runs.
#pragma once

#include "core/base/strings/uni_char.h"

inline constexpr int BIDI_NONE = 0;  // unassigned
inline constexpr int BIDI_L = 1;
inline constexpr int BIDI_R = 2;
inline constexpr int BIDI_AL = 3;
inline constexpr int BIDI_LRE = 4;
inline constexpr int BIDI_LRO = 5;
inline constexpr int BIDI_RLE = 6;
inline constexpr int BIDI_RLO = 7;
inline constexpr int BIDI_PDF = 8;
inline constexpr int BIDI_EN = 9;
inline constexpr int BIDI_ES = 10;
inline constexpr int BIDI_ET = 11;
inline constexpr int BIDI_AN = 12;
inline constexpr int BIDI_CS = 13;
inline constexpr int BIDI_NSM = 14;
inline constexpr int BIDI_BN = 15;
inline constexpr int BIDI_B = 16;
inline constexpr int BIDI_S = 17;
inline constexpr int BIDI_WS = 18;
inline constexpr int BIDI_ON = 19;

// 0 to 19. The isolate controls (LRI, RLI, FSI, PDI) answer ON, since the
// resolver knows no isolates; so does everything from U+FFE8 up. Pure and
// safe from any thread.
[[nodiscard]] int GetBidiClass(uni_char c);

// The mirrored partner (a bracket for its opposite and the like), or 0.
[[nodiscard]] uni_char GetMirroredChar(uni_char c);
