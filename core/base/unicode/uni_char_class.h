// UniCharClass: the Unicode general category of a UTF-16 unit as the small
// class number every text routine of the core tests (letters, digits,
// punctuation, white space).
#pragma once

#include "core/base/strings/uni_char.h"

inline constexpr int UNI_CLASS_UNASSIGNED = 0;
inline constexpr int UNI_CLASS_CC = 1;  // control
inline constexpr int UNI_CLASS_CF = 2;  // format
inline constexpr int UNI_CLASS_CO = 3;  // private use
inline constexpr int UNI_CLASS_CS = 4;  // surrogate
inline constexpr int UNI_CLASS_LL = 5;  // lower-case letter
inline constexpr int UNI_CLASS_LM = 6;
inline constexpr int UNI_CLASS_LO = 7;
inline constexpr int UNI_CLASS_LT = 8;
inline constexpr int UNI_CLASS_LU = 9;  // upper-case letter
inline constexpr int UNI_CLASS_MC = 10;
inline constexpr int UNI_CLASS_ME = 11;
inline constexpr int UNI_CLASS_MN = 12;
inline constexpr int UNI_CLASS_ND = 13;  // decimal digit
inline constexpr int UNI_CLASS_NL = 14;  // letter number
inline constexpr int UNI_CLASS_NO = 15;
inline constexpr int UNI_CLASS_PE = 16;
inline constexpr int UNI_CLASS_PO = 17;
inline constexpr int UNI_CLASS_PS = 18;
inline constexpr int UNI_CLASS_PC = 19;
inline constexpr int UNI_CLASS_PD = 20;
inline constexpr int UNI_CLASS_PF = 21;
inline constexpr int UNI_CLASS_PI = 22;
inline constexpr int UNI_CLASS_SC = 23;
inline constexpr int UNI_CLASS_SK = 24;
inline constexpr int UNI_CLASS_SM = 25;
inline constexpr int UNI_CLASS_SO = 26;
inline constexpr int UNI_CLASS_ZL = 27;  // line separator
inline constexpr int UNI_CLASS_ZP = 28;  // paragraph separator
inline constexpr int UNI_CLASS_ZS = 29;  // space, and TAB to CR

// 0 to 29. TAB to CR, U+180E and U+180F answer 29 whatever the data says, so
// classes 27 to 29 are exactly the white space the text routines skip.
// U+FFFE and above answer 0.
[[nodiscard]] int UniCharClass(uni_char c);

// True for a unit below 256 that is 32 or above and not a control character.
[[nodiscard]] bool UniIsPrintableLatin1(uni_char c);
