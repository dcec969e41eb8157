// The text rules the edit fields share: where words begin and end, how the
// hexadecimal digits before the caret become a character, and the search
// of a field's text.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// Punctuation of the Latin ranges, tab and every white space separate
// words; the low line separates, the grave accent does not.
bool IsWordSeparator(uni_char c) noexcept;

// The signed distance from start to the next word start (+1) or back to the
// start of the word before (-1), within the text and at most limit.
int32_t GetWordDeltaPlain(const uni_char* text, int32_t length, int32_t start, int32_t direction,
                          int32_t limit) noexcept;
// The same; in password mode straight to the end or to 0.
int32_t GetWordDelta(const uni_char* text, int32_t length, int32_t start, int32_t direction, bool password,
                     int32_t limit) noexcept;

// The distance back to the start (0 or negative), and forward to the end,
// of the word or separator run that holds index.
int32_t GetWordStartDelta(const uni_char* text, int32_t length, int32_t index) noexcept;
int32_t GetWordEndDelta(const uni_char* text, int32_t length, int32_t index, int32_t limit) noexcept;

// The hexadecimal digits just before end (not before lower_bound, at most
// 7) as a code: the unit, or for values above U+FFFF the surrogate pair
// (high unit in the upper 16 bits). 0 when there is nothing to convert,
// also for values above U+10FFFF, which name no character. *start is the
// index of the first digit used.
uint32_t ParseHexBeforeCaret(int32_t lower_bound, int32_t end, int32_t* start, const uni_char* text) noexcept;

// Where pattern first occurs searching from start forward (positions up to
// length - pattern_length) or backward (from min(start, length -
// pattern_length) down to 0); -1 when nowhere. A whole word stands at 0 or
// after a space, and at the end or before one of " !,.:?".
int32_t FindInText(const uni_char* text, int32_t length, const uni_char* pattern, int32_t pattern_length,
                   int32_t start, bool forward, bool match_case, bool whole_word) noexcept;
