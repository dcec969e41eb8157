/*
 * Works on zero-terminated UTF-16 text through a few shared cores. The comparisons run through
 * CompareBounded and differ in bound, folding and the width of the second text; the substring
 * searches try such a comparison at one position after another. The duplicating functions end in
 * UniStrNDup, so a null result can also mean a failed allocation. UniStrTok alone keeps state
 * between calls, a file-wide position inside the caller's text.
 */
#include "core/base/strings/uni_cstring.h"

#include <cstring>
#include <type_traits>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/cstring8.h"
#include "core/base/unicode/uni_case.h"
#include "core/base/unicode/uni_char_class.h"

namespace {

uni_char Same(uni_char c) { return c; }
uni_char FoldAscii(uni_char c) { return AsciiToLower16(c); }

// Compares unit by unit, not by code point, so a surrogate pair sorts below U+E000. Null is not
// handled here; callers substitute an empty text.
template <class Other, class Fold>
int CompareBounded(const uni_char* a, const Other* b, size_t n, Fold fold) {
  for (size_t i = 0; i < n; ++i) {
    uni_char x = fold(a[i]);
    // Through the unsigned type a byte 0xE9 becomes U+00E9; a signed char would widen to 0xFFE9.
    uni_char y = fold(static_cast<uni_char>(static_cast<std::make_unsigned_t<Other>>(b[i])));
    if (x != y) return x < y ? -1 : 1;
    // Equal and zero means both texts have ended, which is what stops the SIZE_MAX callers. A
    // shorter text has already differed above: ab against abc compares 0 with c and answers -1.
    if (!x) return 0;
  }
  return 0;
}

bool InSet(uni_char c, const uni_char* set) { return set && c && UniStrChr(set, c); }

// Points into the text last given to UniStrTok, which must stay alive and in place until the
// tokenisation ends.
uni_char* g_token_position = nullptr;

}  // namespace

bool UniIsWhiteSpace(uni_char c) noexcept {
  int klass = UniCharClass(c);
  return klass >= UNI_CLASS_ZL && klass <= UNI_CLASS_ZS;
}

size_t UniStrLen(const uni_char* text) noexcept {
  if (!text) return 0;
  const uni_char* end = text;
  while (*end) ++end;
  return static_cast<size_t>(end - text);
}

// The terminator is copied too, and memmove lets the two overlap, so a text can be shifted within
// its own buffer. The source must not be null.
uni_char* UniStrCopy(uni_char* destination, const uni_char* source) noexcept {
  memmove(destination, source, (UniStrLen(source) + 1) * sizeof(uni_char));
  return destination;
}

uni_char* UniStrNCopy(uni_char* destination, const uni_char* source, size_t n) noexcept {
  for (size_t i = 0; i < n; ++i) {
    destination[i] = source[i];
    if (!source[i]) break;
  }
  return destination;
}

uni_char* UniStrCat(uni_char* destination, const uni_char* source) noexcept {
  UniStrCopy(destination + UniStrLen(destination), source);
  return destination;
}

uni_char* UniStrNCat(uni_char* destination, const uni_char* source, size_t n) noexcept {
  uni_char* end = destination + UniStrLen(destination);
  size_t i = 0;
  for (; i < n && source[i]; ++i) end[i] = source[i];
  end[i] = 0;
  return destination;
}

char* UniStrLCopyTo8(char* destination, const uni_char* source, size_t size) noexcept {
  if (size == 0) return destination;
  size_t i = 0;
  for (; i + 1 < size && source && source[i]; ++i) destination[i] = static_cast<char>(source[i] & 0xFF);
  destination[i] = 0;
  return destination;
}

uni_char* UniStrChr(const uni_char* text, uni_char c) noexcept {
  if (!text || !c) return nullptr;
  for (; *text; ++text) {
    if (*text == c) return const_cast<uni_char*>(text);
  }
  return nullptr;
}

uni_char* UniStrRChr(const uni_char* text, uni_char c) noexcept {
  const uni_char* last = nullptr;
  for (const uni_char* p = UniStrChr(text, c); p; p = UniStrChr(p + 1, c)) last = p;
  return const_cast<uni_char*>(last);
}

uni_char* UniStrPBrk(const uni_char* text, const uni_char* set) noexcept {
  if (!text) return nullptr;
  for (; *text; ++text) {
    if (InSet(*text, set)) return const_cast<uni_char*>(text);
  }
  return nullptr;
}

uni_char* UniStrStr(const uni_char* text, const uni_char* needle) noexcept {
  if (!text) return nullptr;
  size_t length = UniStrLen(needle);
  if (length == 0) return const_cast<uni_char*>(text);
  for (; *text; ++text) {
    // Near the end the comparison stops at the text's terminator, which differs from the needle,
    // so nothing past it is read.
    if (UniStrNCompare(text, needle, length) == 0) return const_cast<uni_char*>(text);
  }
  return nullptr;
}

uni_char* UniStrStrNoCase(const uni_char* text, const uni_char* needle) noexcept {
  if (!text) return nullptr;
  size_t length = UniStrLen(needle);
  if (length == 0) return const_cast<uni_char*>(text);
  for (; *text; ++text) {
    if (UniStrNCompareNoCase(text, needle, length) == 0) return const_cast<uni_char*>(text);
  }
  return nullptr;
}

uni_char* UniStrStr8(const uni_char* text, const char* needle) noexcept {
  if (!text) return nullptr;
  size_t length = needle ? strlen(needle) : 0;
  if (length == 0) return const_cast<uni_char*>(text);
  for (; *text; ++text) {
    if (UniStrNCompare8(text, needle, length) == 0) return const_cast<uni_char*>(text);
  }
  return nullptr;
}

// Runs of separators are skipped, so no empty token is given: a,,b yields a, then b, then null.
// The separator that ends a token is overwritten with a terminator.
uni_char* UniStrTok(uni_char* text, const uni_char* separators) noexcept {
  uni_char* p = text ? text : g_token_position;
  if (!p) return nullptr;
  while (*p && InSet(*p, separators)) ++p;
  if (!*p) {
    g_token_position = nullptr;
    return nullptr;
  }
  uni_char* token = p;
  while (*p && !InSet(*p, separators)) ++p;
  if (*p) {
    *p = 0;
    g_token_position = p + 1;
  } else {
    g_token_position = nullptr;
  }
  return token;
}

int UniStrCompare(const uni_char* a, const uni_char* b) noexcept {
  return CompareBounded(a ? a : u"", b ? b : u"", SIZE_MAX, Same);
}
int UniStrNCompare(const uni_char* a, const uni_char* b, size_t n) noexcept {
  return CompareBounded(a ? a : u"", b ? b : u"", n, Same);
}
int UniStrCompareNoCase(const uni_char* a, const uni_char* b) noexcept {
  return CompareBounded(a ? a : u"", b ? b : u"", SIZE_MAX, UniToLower);
}
int UniStrNCompareNoCase(const uni_char* a, const uni_char* b, size_t n) noexcept {
  return CompareBounded(a ? a : u"", b ? b : u"", n, UniToLower);
}
int UniStrNCompareNoCaseUpper(const uni_char* a, const uni_char* b, size_t n) noexcept {
  return CompareBounded(a ? a : u"", b ? b : u"", n, UniToUpper);
}
int UniStrNCompareNoCaseAscii(const uni_char* a, const uni_char* b, size_t n) noexcept {
  return CompareBounded(a ? a : u"", b ? b : u"", n, FoldAscii);
}
int UniStrCompare8(const uni_char* a, const char* b) noexcept {
  return CompareBounded(a ? a : u"", b ? b : "", SIZE_MAX, Same);
}
int UniStrNCompare8(const uni_char* a, const char* b, size_t n) noexcept {
  return CompareBounded(a ? a : u"", b ? b : "", n, Same);
}
int UniStrCompareNoCase8(const uni_char* a, const char* b) noexcept {
  return CompareBounded(a ? a : u"", b ? b : "", SIZE_MAX, FoldAscii);
}
int UniStrNCompareNoCase8(const uni_char* a, const char* b, size_t n) noexcept {
  return CompareBounded(a ? a : u"", b ? b : "", n, FoldAscii);
}
bool UniStrEquals(const uni_char* a, const uni_char* b) noexcept { return UniStrCompare(a, b) == 0; }
bool UniStrEquals8(const uni_char* a, const char* b) noexcept { return UniStrCompare8(a, b) == 0; }
bool UniStrNEqualsNoCase(const uni_char* a, const uni_char* b, size_t n) noexcept {
  return UniStrNCompareNoCase(a, b, n) == 0;
}

uni_char* UniStrNDup(const uni_char* text, size_t n) noexcept {
  if (!text) return nullptr;
  // The bound is tested before the unit is read, so a text of n units needs no terminator.
  size_t length = 0;
  while (length < n && text[length]) ++length;
  if (length >= SIZE_MAX / sizeof(uni_char)) return nullptr;
  auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
  if (!copy) return nullptr;
  memcpy(copy, text, length * sizeof(uni_char));
  copy[length] = 0;
  return copy;
}

uni_char* UniStrDup(const uni_char* text) noexcept { return UniStrNDup(text, SIZE_MAX); }
uni_char* UniStrClone(const uni_char* text) noexcept { return UniStrDup(text); }
uni_char* UniStrDupOrEmpty(const uni_char* text) noexcept { return UniStrDup(text ? text : u""); }

// Only the pointer and the length move, so the caller's text is unchanged. Text of nothing but
// white space gives an allocated empty string, not null.
uni_char* UniDupTrimmed(const uni_char* text) noexcept {
  if (!text) return nullptr;
  while (*text && UniIsWhiteSpace(*text)) ++text;
  size_t length = UniStrLen(text);
  while (length > 0 && UniIsWhiteSpace(text[length - 1])) --length;
  return UniStrNDup(text, length);
}

Status UniSetStrN(uni_char** slot, const uni_char* text, size_t n) noexcept {
  uni_char* copy = nullptr;
  if (text) {
    copy = UniStrNDup(text, n);
    if (!copy) return STATUS_NO_MEMORY;
  }
  // The old text must have come from CoreAlloc, and other pointers to it dangle from here on.
  CoreFree(*slot);
  *slot = copy;
  return STATUS_OK;
}

Status UniSetStr(uni_char** slot, const uni_char* text) noexcept { return UniSetStrN(slot, text, SIZE_MAX); }

// Maps one unit to one unit, so the length never changes, and goes by count alone: a terminator
// inside does not stop it.
void UniStrToLowerInPlace(uni_char* units, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) units[i] = UniToLower(units[i]);
}

void UniStrToUpperInPlace(uni_char* units, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) units[i] = UniToUpper(units[i]);
}

// With a zero to, the walk still goes on, as the test looks at the next unit: a,b,c with its
// commas made zero becomes three texts in a row.
void UniReplaceChar(uni_char* text, uni_char from, uni_char to) noexcept {
  if (!text || !from) return;
  for (; *text; ++text) {
    if (*text == from) *text = to;
  }
}

size_t UniRemoveChars(uni_char* text, const uni_char* set) noexcept {
  if (!text) return 0;
  uni_char* out = text;
  for (const uni_char* in = text; *in; ++in) {
    if (!InSet(*in, set)) *out++ = *in;
  }
  *out = 0;
  return static_cast<size_t>(out - text);
}

// Unlike UniStrTok it keeps empty fields: a text ending in a separator gives an empty last field
// if max_fields allows one more. Splitting a , b,c at commas with space as white space and
// max_fields 2 gives a and b,c. A separator that is also in white_space is skipped at the start of
// a field, so runs of it collapse.
int UniSplitFields(uni_char* text, const uni_char* separators, const uni_char* white_space, uni_char** fields,
                   int max_fields) noexcept {
  if (!text || !*text || max_fields <= 0) return 0;
  int count = 0;
  uni_char* p = text;
  while (true) {
    while (*p && InSet(*p, white_space)) ++p;
    uni_char* start = p;
    // The last field ignores separators and runs to the terminator, which ends the loop with count
    // at most max_fields.
    bool last = count == max_fields - 1;
    while (*p && (last || !InSet(*p, separators))) ++p;
    // Read before the terminator is written, since end may still be p.
    bool more = *p != 0;
    uni_char* end = p;
    while (end > start && InSet(end[-1], white_space)) --end;
    *end = 0;
    fields[count++] = start;
    if (!more) break;
    ++p;
  }
  return count;
}

char* UniNarrowInPlace(uni_char* text) noexcept {
  auto* out = reinterpret_cast<char*>(text);
  if (!text) return out;
  // Each byte written lies at or before the unit just read.
  size_t i = 0;
  for (; text[i]; ++i) {
    char byte = static_cast<char>(text[i] & 0xFF);
    memcpy(out + i, &byte, 1);
  }
  out[i] = 0;
  return out;
}

// No terminator is written: a count of 3 fills bytes 0 to 5, and ending the text is left to the
// caller.
uni_char* WidenInPlace(void* buffer, size_t count) noexcept {
  auto* bytes = static_cast<unsigned char*>(buffer);
  auto* units = static_cast<uni_char*>(buffer);
  // From the end, so no byte is overwritten before it was read.
  for (size_t i = count; i > 0; --i) {
    uni_char unit = bytes[i - 1];
    memcpy(units + (i - 1), &unit, sizeof unit);
  }
  return units;
}

int WidenToBuffer(const char* text, int count, uni_char* buffer, int size) noexcept {
  if (size <= 0) return 0;
  int i = 0;
  // The last unit is kept for the terminator: hello into a size of 4 gives hel and answers 3. A
  // null text gives an empty result.
  for (; i < size - 1 && text && (count < 0 || i < count) && text[i]; ++i) {
    buffer[i] = static_cast<unsigned char>(text[i]);
  }
  buffer[i] = 0;
  return i;
}
