// The core's 8-bit C-string functions. Comparisons answer 0 when equal and
// otherwise the sign of the first difference, bytes taken as unsigned; a
// shorter text differs at its terminator. NoCase folds ASCII letters only.
// Copies come from CoreAlloc and are freed with CoreFree.
#pragma once

#include <cstddef>

#include "core/base/status/status.h"

constexpr char AsciiToLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr char AsciiToUpper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
constexpr char16_t AsciiToLower16(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

int StrCompare(const char* a, const char* b) noexcept;
int StrCompareNoCase(const char* a, const char* b) noexcept;
int StrNCompare(const char* a, const char* b, size_t n) noexcept;
int StrNCompareNoCase(const char* a, const char* b, size_t n) noexcept;

char* StrCopy(char* destination, const char* source) noexcept;
// At most size - 1 bytes and always terminated (size 0 writes nothing);
// answers the length of the source, so a result >= size means it was cut.
size_t StrLCopy(char* destination, const char* source, size_t size) noexcept;
// At most n bytes; the terminator is written only when fewer than n bytes
// were copied; never pads.
char* StrNCopy(char* destination, const char* source, size_t n) noexcept;
// Appends up to three texts (null ones skipped) to the buffer's text.
char* StrAppend3(char* buffer, const char* first, const char* second = nullptr, const char* third = nullptr) noexcept;

// A new copy; null for a null text or when memory runs out.
char* StrDup(const char* text) noexcept;
char* StrNDup(const char* text, size_t n) noexcept;
// Replaces the text in the slot with a copy (null for null). The old text is
// freed only once the copy exists, so on STATUS_NO_MEMORY the slot keeps it,
// and the slot's own text may be passed.
Status SetStr(char** slot, const char* text) noexcept;
