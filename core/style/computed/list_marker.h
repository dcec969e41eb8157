// The text of a list item's or counter's marker: its number written in the
// system of a list-style-type keyword (decimal, roman, alphabetic, Greek,
// Armenian, Georgian), with the caller's punctuation before or after it.
//
// Every routine writes into a caller's buffer of capacity characters, never
// more, and leaves the text terminated whenever the capacity is at least 1;
// a capacity below 1 writes nothing. Each answers the characters written
// (the terminator not counted). No state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

// The list-style-type keyword codes the numbering tells apart. Any other
// code is decimal.
inline constexpr int32_t LIST_MARKER_NONE = 1;
inline constexpr int32_t LIST_MARKER_DISC = 96;
inline constexpr int32_t LIST_MARKER_CIRCLE = 97;
inline constexpr int32_t LIST_MARKER_SQUARE = 98;
inline constexpr int32_t LIST_MARKER_BOX = 99;
inline constexpr int32_t LIST_MARKER_DECIMAL = 352;
inline constexpr int32_t LIST_MARKER_LOWER_ROMAN = 353;
inline constexpr int32_t LIST_MARKER_UPPER_ROMAN = 354;
inline constexpr int32_t LIST_MARKER_LOWER_ALPHA = 355;
inline constexpr int32_t LIST_MARKER_UPPER_ALPHA = 356;
inline constexpr int32_t LIST_MARKER_LOWER_GREEK = 357;
inline constexpr int32_t LIST_MARKER_ARMENIAN = 358;
inline constexpr int32_t LIST_MARKER_GEORGIAN = 359;
inline constexpr int32_t LIST_MARKER_LOWER_LATIN = 360;
inline constexpr int32_t LIST_MARKER_UPPER_LATIN = 361;
inline constexpr int32_t LIST_MARKER_DECIMAL_LEADING_ZERO = 363;

// What the counters of generated content hand the numbering.
inline constexpr int32_t LIST_MARKER_COUNTER_CAPACITY = 100;

// The entries of an additive symbol table: one symbol for each value from
// 20000 down to 1, then the symbol of the end value.
inline constexpr int32_t ADDITIVE_SYMBOL_COUNT = 39;

// The marker of number in the style. With affix_first the affix comes first
// and, when it does not leave room for anything (its length at least the
// capacity), nothing at all is written; else the affix follows the number
// when it still fits. Decimal numbers are written only while more than 32
// characters remain.
int32_t FormatListMarker(int32_t number, int32_t style, std::u16string_view affix, uni_char* out,
                         int32_t capacity, bool affix_first) noexcept;

// Bijective numbering over "a" to "z" (or "A" to "Z"): 1 is a, 27 aa. 0
// also gives the first letter; negative numbers give the empty text. A
// number too long for the buffer keeps its last letters.
int32_t FormatAlphabetic(int32_t number, uni_char* out, int32_t capacity, bool upper) noexcept;
int32_t FormatAlphabeticWith(int32_t number, uni_char* out, int32_t capacity,
                             const uni_char* alphabet, int32_t alphabet_size) noexcept;
// Roman numerals for 1 to 3999; 4000 and above give "....", numbers below 1
// and capacities below 6 the empty text. A numeral cut short by the
// capacity stops before the first letter group that does not fit.
int32_t FormatRoman(int32_t number, uni_char* out, int32_t capacity, bool upper) noexcept;
// Additive numbering by the value table 20000, 10000, 9000 ... 2, 1 over a
// table of ADDITIVE_SYMBOL_COUNT symbols; 0 gives the empty text and a
// negative number the end symbol alone.
int32_t FormatAdditive(int32_t number, uni_char* out, int32_t capacity,
                       const uni_char* symbols) noexcept;
int32_t FormatGreek(int32_t number, uni_char* out, int32_t capacity) noexcept;
int32_t FormatArmenian(int32_t number, uni_char* out, int32_t capacity) noexcept;
int32_t FormatGeorgian(int32_t number, uni_char* out, int32_t capacity) noexcept;
