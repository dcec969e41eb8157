// Arabic presentation forms and joining types: what text shaping needs to
// pick the positional form of a letter from its neighbours.
#pragma once

#include "core/base/strings/uni_char.h"

inline constexpr int ARABIC_ISOLATED = 0;
inline constexpr int ARABIC_FINAL = 1;    // joined to the letter before
inline constexpr int ARABIC_INITIAL = 2;  // joined to the letter after
inline constexpr int ARABIC_MEDIAL = 3;   // joined on both sides

// Joining types; unlisted marks and format characters are transparent.
inline constexpr int JOINING_U = 0;  // does not join
inline constexpr int JOINING_R = 1;  // joins to the letter before only
inline constexpr int JOINING_D = 2;  // joins on both sides
inline constexpr int JOINING_T = 3;  // transparent
inline constexpr int JOINING_C = 4;  // join causing (ZWJ, tatweel)
inline constexpr int JOINING_L = 5;  // joins to the letter after only

// The presentation form of c for the position, or c itself when it has none
// (also for a position outside 0 to 3).
[[nodiscard]] uni_char ArabicPresentationForm(uni_char c, int position);

[[nodiscard]] int ArabicJoiningType(uni_char c);

// The lam-alef ligature for lam followed by alef, isolated or final; 0 when
// alef is not an alef that ligates with lam.
[[nodiscard]] uni_char LamAlefLigature(uni_char alef, int position);
