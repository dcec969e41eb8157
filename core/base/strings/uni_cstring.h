// The core's 16-bit C-string functions over terminated UTF-16 text.
// Comparisons answer 0 when equal and otherwise the sign of the first
// difference; a shorter text differs at its terminator. NoCase folds with
// the Unicode case tables, NoCase8 (against 8-bit ASCII text, one byte per
// unit) folds ASCII letters only. Copies come from CoreAlloc and are freed
// with CoreFree. Counts are in units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

// White space: classes 27 to 29.
bool UniIsWhiteSpace(uni_char c) noexcept;

size_t UniStrLen(const uni_char* text) noexcept;
uni_char* UniStrCopy(uni_char* destination, const uni_char* source) noexcept;
// strncpy without padding: copies until n units or a terminator have been
// copied, so the result is terminated only when the source is shorter than
// n, and nothing is written past n.
uni_char* UniStrNCopy(uni_char* destination, const uni_char* source, size_t n) noexcept;
uni_char* UniStrCat(uni_char* destination, const uni_char* source) noexcept;
// Appends at most n units of the source and always terminates.
uni_char* UniStrNCat(uni_char* destination, const uni_char* source, size_t n) noexcept;
// Copies the low byte of each unit into an 8-bit buffer of size bytes: at
// most size - 1 of them, always terminated (size 0 writes nothing).
char* UniStrLCopyTo8(char* destination, const uni_char* source, size_t size) noexcept;

// Null when absent. A terminator is never found.
uni_char* UniStrChr(const uni_char* text, uni_char c) noexcept;
uni_char* UniStrRChr(const uni_char* text, uni_char c) noexcept;
// The first unit that is one of the set.
uni_char* UniStrPBrk(const uni_char* text, const uni_char* set) noexcept;
// An empty needle gives the text itself.
uni_char* UniStrStr(const uni_char* text, const uni_char* needle) noexcept;
uni_char* UniStrStrNoCase(const uni_char* text, const uni_char* needle) noexcept;
uni_char* UniStrStr8(const uni_char* text, const char* needle) noexcept;

// strtok over a writable text: a null text goes on from the last call. One
// tokenisation at a time, on the core thread.
uni_char* UniStrTok(uni_char* text, const uni_char* separators) noexcept;

int UniStrCompare(const uni_char* a, const uni_char* b) noexcept;
int UniStrNCompare(const uni_char* a, const uni_char* b, size_t n) noexcept;
int UniStrCompareNoCase(const uni_char* a, const uni_char* b) noexcept;
int UniStrNCompareNoCase(const uni_char* a, const uni_char* b, size_t n) noexcept;
// Folding to upper case, and folding ASCII letters only.
int UniStrNCompareNoCaseUpper(const uni_char* a, const uni_char* b, size_t n) noexcept;
int UniStrNCompareNoCaseAscii(const uni_char* a, const uni_char* b, size_t n) noexcept;
int UniStrCompare8(const uni_char* a, const char* b) noexcept;
int UniStrNCompare8(const uni_char* a, const char* b, size_t n) noexcept;
int UniStrCompareNoCase8(const uni_char* a, const char* b) noexcept;
int UniStrNCompareNoCase8(const uni_char* a, const char* b, size_t n) noexcept;
bool UniStrEquals(const uni_char* a, const uni_char* b) noexcept;
bool UniStrEquals8(const uni_char* a, const char* b) noexcept;
bool UniStrNEqualsNoCase(const uni_char* a, const uni_char* b, size_t n) noexcept;

// The text must not be null.
uni_char* UniStrClone(const uni_char* text) noexcept;
// Null for null.
uni_char* UniStrDup(const uni_char* text) noexcept;
uni_char* UniStrNDup(const uni_char* text, size_t n) noexcept;
// An allocated empty string for null.
uni_char* UniStrDupOrEmpty(const uni_char* text) noexcept;
// Without white space at either end; null for null.
uni_char* UniDupTrimmed(const uni_char* text) noexcept;
// Frees the slot's text and stores a copy (of at most n units) of the text, or
// null for null. The copy is made first, so on STATUS_NO_MEMORY the slot keeps
// its old text, and the slot's own text may be passed.
Status UniSetStr(uni_char** slot, const uni_char* text) noexcept;
Status UniSetStrN(uni_char** slot, const uni_char* text, size_t n) noexcept;

void UniStrToLowerInPlace(uni_char* units, size_t count) noexcept;
void UniStrToUpperInPlace(uni_char* units, size_t count) noexcept;
void UniReplaceChar(uni_char* text, uni_char from, uni_char to) noexcept;
// Removes every unit of the set in place; answers the new length.
size_t UniRemoveChars(uni_char* text, const uni_char* set) noexcept;

// Splits a writable text at any of the separators into at most max_fields
// fields, the last keeping the rest; each field loses leading and trailing
// units of white_space (null: none). Fields point into the text, which is
// terminated after each. Answers the number of fields (0 for a null or
// empty text).
int UniSplitFields(uni_char* text, const uni_char* separators, const uni_char* white_space, uni_char** fields,
                   int max_fields) noexcept;

// The text's units narrowed to their low byte in its own storage.
char* UniNarrowInPlace(uni_char* text) noexcept;
// count bytes at the start of buffer turned into count units in place
// (the buffer holds at least 2 * count bytes); works from the end.
uni_char* WidenInPlace(void* buffer, size_t count) noexcept;
// At most count bytes (-1: to the terminator) widened into a buffer of size
// units, cut to size - 1 and terminated; answers the units written.
int WidenToBuffer(const char* text, int count, uni_char* buffer, int size) noexcept;

constexpr uint16_t SwapBytes16(uint16_t value) noexcept {
  return static_cast<uint16_t>((value << 8) | (value >> 8));
}
