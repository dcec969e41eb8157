// UniLineBreakClass: the line-break class of a UTF-16 unit, in the numbering
// the line-break pair rule indexes its table with.
#pragma once

#include "core/base/strings/uni_char.h"

inline constexpr int LINE_BREAK_XX = 0;
inline constexpr int LINE_BREAK_BK = 1;
inline constexpr int LINE_BREAK_CR = 2;
inline constexpr int LINE_BREAK_LF = 3;
inline constexpr int LINE_BREAK_CM = 4;
inline constexpr int LINE_BREAK_NL = 5;
inline constexpr int LINE_BREAK_SG = 6;
inline constexpr int LINE_BREAK_WJ = 7;
inline constexpr int LINE_BREAK_ZW = 8;
inline constexpr int LINE_BREAK_GL = 9;
inline constexpr int LINE_BREAK_SP = 10;
inline constexpr int LINE_BREAK_B2 = 11;
inline constexpr int LINE_BREAK_BA = 12;
inline constexpr int LINE_BREAK_BB = 13;
inline constexpr int LINE_BREAK_HY = 14;
inline constexpr int LINE_BREAK_CB = 15;
inline constexpr int LINE_BREAK_CL = 16;
inline constexpr int LINE_BREAK_EX = 17;
inline constexpr int LINE_BREAK_IN = 18;
inline constexpr int LINE_BREAK_NS = 19;
inline constexpr int LINE_BREAK_OP = 20;
inline constexpr int LINE_BREAK_QU = 21;
inline constexpr int LINE_BREAK_IS = 22;
inline constexpr int LINE_BREAK_NU = 23;
inline constexpr int LINE_BREAK_PO = 24;
inline constexpr int LINE_BREAK_PR = 25;
inline constexpr int LINE_BREAK_SY = 26;
inline constexpr int LINE_BREAK_AI = 27;
inline constexpr int LINE_BREAK_AL = 28;
inline constexpr int LINE_BREAK_H2 = 29;
inline constexpr int LINE_BREAK_H3 = 30;
inline constexpr int LINE_BREAK_ID = 31;
inline constexpr int LINE_BREAK_JL = 32;
inline constexpr int LINE_BREAK_JV = 33;
inline constexpr int LINE_BREAK_JT = 34;
inline constexpr int LINE_BREAK_SA = 35;

// 0 to 35. Classes newer than this set answer their nearest old one: CP as
// CL, HL and RI as AL, CJ as NS, ZWJ as CM, EB and EM as ID. Unlisted units
// answer XX.
[[nodiscard]] int UniLineBreakClass(uni_char c);
