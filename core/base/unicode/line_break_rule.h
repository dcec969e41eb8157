// The rule that decides whether a line may break between two characters:
// the classes of the pair looked up in one table, with the hard cases
// (text ends, line ends, spaces, combining marks) decided before it. Text
// layout, style and SVG text share it.
#pragma once

#include "core/base/strings/uni_char.h"

// Answers of LineBreakBetween.
inline constexpr int LINE_BREAK_NONE = 0;
inline constexpr int LINE_BREAK_ALLOWED = 1;
// One of the two is a space or a combining mark: the caller decides from
// the characters around them. Never a forced break.
inline constexpr int LINE_BREAK_CONTEXT = 2;

// XX, SG, AI and SA read as AL, CB as ID; every other class stays.
[[nodiscard]] int ResolveLineBreakClass(int line_break_class) noexcept;

// Whether a line may break between before and after; spaces_between tells
// that white space stands between them. A 0 before is the start of the
// text (no break), a 0 after its end (a break).
[[nodiscard]] int LineBreakBetween(uni_char before, uni_char after, bool spaces_between) noexcept;

// The same rule over two classes already resolved, for callers that keep
// the classes of the characters they walk.
[[nodiscard]] int LineBreakBetweenClasses(int left, int right, bool spaces_between) noexcept;
