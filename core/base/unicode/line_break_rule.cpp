#include "core/base/unicode/line_break_rule.h"

#include <cstdint>

#include "core/base/unicode/uni_line_break.h"

namespace {

constexpr int FIRST_PAIR_CLASS = LINE_BREAK_WJ;
constexpr int LAST_PAIR_CLASS = LINE_BREAK_SA;
constexpr int PAIR_CLASSES = LAST_PAIR_CLASS - FIRST_PAIR_CLASS + 1;

// 0 no break, 1 break only when spaces come between, 2 break. Rows are the
// class before, columns the class after. The rows and columns of SP, CB, AI
// and SA are never read: resolution and the space test come first.
constexpr uint8_t PAIR_TABLE[PAIR_CLASSES][PAIR_CLASSES] = {
    // WJ ZW GL SP B2 BA BB HY CB CL EX IN NS OP QU IS NU PO PR SY AI AL H2 H3 ID JL JV JT SA
    {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // WJ
    {2, 0, 2, 0, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // ZW
    {0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},  // GL
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // SP
    {0, 0, 1, 0, 0, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // B2
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // BA
    {0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},  // BB
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 1, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // HY
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // CB
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 0, 2, 1, 0, 1, 1, 1, 0, 0, 1, 2, 2, 2, 2, 2, 2, 0},  // CL
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // EX
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // IN
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 2, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // NS
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // OP
    {0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},  // QU
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 1, 2, 2, 0, 0, 1, 2, 2, 2, 2, 2, 2, 0},  // IS
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 2, 2, 2, 2, 2, 2, 0},  // NU
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 1, 1, 0, 1, 2, 2, 0, 0, 1, 2, 2, 2, 2, 2, 2, 0},  // PO
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 1, 1, 0, 1, 2, 2, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0},  // PR
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 2, 1, 2, 1, 0, 1, 2, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // SY
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // AI
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 1, 2, 2, 0, 0, 1, 2, 2, 2, 2, 2, 2, 0},  // AL
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 1, 1, 2, 0, 0, 2, 2, 2, 2, 2, 1, 1, 0},  // H2
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 2, 1, 2, 0, 0, 2, 2, 2, 2, 2, 2, 1, 0},  // H3
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 2, 1, 2, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0},  // ID
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 2, 1, 2, 0, 0, 2, 1, 1, 2, 1, 1, 2, 0},  // JL
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 2, 1, 2, 0, 0, 2, 2, 2, 2, 2, 1, 1, 0},  // JV
    {0, 0, 1, 0, 2, 1, 2, 1, 0, 0, 0, 1, 1, 2, 1, 0, 2, 1, 2, 0, 0, 2, 2, 2, 2, 2, 2, 1, 0},  // JT
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // SA
};

bool EndsLine(int line_break_class) noexcept {
  return line_break_class == LINE_BREAK_BK || line_break_class == LINE_BREAK_CR ||
         line_break_class == LINE_BREAK_LF || line_break_class == LINE_BREAK_NL;
}

}  // namespace

int ResolveLineBreakClass(int line_break_class) noexcept {
  switch (line_break_class) {
    case LINE_BREAK_XX:
    case LINE_BREAK_SG:
    case LINE_BREAK_AI:
    case LINE_BREAK_SA:
      return LINE_BREAK_AL;
    case LINE_BREAK_CB:
      return LINE_BREAK_ID;
    default:
      return line_break_class;
  }
}

int LineBreakBetweenClasses(int left, int right, bool spaces_between) noexcept {
  if (left == LINE_BREAK_CM || left == LINE_BREAK_SP || right == LINE_BREAK_CM ||
      right == LINE_BREAK_SP) {
    return LINE_BREAK_CONTEXT;
  }
  if (left == LINE_BREAK_CR) {
    return right == LINE_BREAK_LF && !spaces_between ? LINE_BREAK_NONE : LINE_BREAK_ALLOWED;
  }
  if (EndsLine(left)) return LINE_BREAK_ALLOWED;
  if (EndsLine(right)) return LINE_BREAK_NONE;
  if (left < FIRST_PAIR_CLASS || left > LAST_PAIR_CLASS || right < FIRST_PAIR_CLASS ||
      right > LAST_PAIR_CLASS) {
    return LINE_BREAK_NONE;
  }
  switch (PAIR_TABLE[left - FIRST_PAIR_CLASS][right - FIRST_PAIR_CLASS]) {
    case 0:
      return LINE_BREAK_NONE;
    case 1:
      return spaces_between ? LINE_BREAK_ALLOWED : LINE_BREAK_NONE;
    default:
      return LINE_BREAK_ALLOWED;
  }
}

int LineBreakBetween(uni_char before, uni_char after, bool spaces_between) noexcept {
  if (before == 0) return LINE_BREAK_NONE;
  if (after == 0) return LINE_BREAK_ALLOWED;
  return LineBreakBetweenClasses(ResolveLineBreakClass(UniLineBreakClass(before)),
                                 ResolveLineBreakClass(UniLineBreakClass(after)), spaces_between);
}
