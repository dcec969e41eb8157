// unicode_tables: the shapes of the generated BMP property tables and the
// lookups over them. The tables themselves live in generated/ and come from
// tools/gen_unicode_tables.py; only the unicode/ sources read them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/strings/uni_char.h"

// A property over the whole BMP as sorted run starts: the value of a unit is
// the value of the last run starting at or below it. STARTS[0] is 0.
struct UniRangeTable {
  const uint16_t* starts;
  const uint8_t* values;
  size_t count;
};

// Sorted (key, value) pairs; also used for sorted (first, last) ranges.
struct UniCodePair {
  uint16_t first;
  uint16_t second;
};

struct UniPairTable {
  const UniCodePair* pairs;
  size_t count;
};

// The presentation form of a base letter per position (isolated, final,
// initial, medial); 0 where the letter has none.
struct ArabicFormEntry {
  uint16_t base;
  uint16_t forms[4];
};

struct ArabicFormTable {
  const ArabicFormEntry* entries;
  size_t count;
};

namespace unicode_tables {

extern const UniRangeTable CHAR_CLASS;
extern const UniPairTable TO_UPPER;
extern const UniPairTable TO_LOWER;
extern const UniRangeTable BIDI_CLASS;
extern const UniPairTable MIRROR;
extern const UniRangeTable LINE_BREAK_CLASS;
extern const UniRangeTable HANGUL_SYLLABLE_TYPE;
extern const UniRangeTable JOINING_TYPE;
extern const ArabicFormTable ARABIC_FORMS;
// Keyed by the alef that follows a lam.
extern const ArabicFormTable LAM_ALEF_FORMS;
extern const UniPairTable SHAPING_RANGES;

uint8_t LookupRange(const UniRangeTable& table, uni_char c);
// The value paired with c, or 0 when c has no pair.
uni_char LookupPair(const UniPairTable& table, uni_char c);
// True when c lies in one of the table's (first, last) ranges.
bool InAnyRange(const UniPairTable& table, uni_char c);
// The entry for base, or null.
const ArabicFormEntry* LookupForms(const ArabicFormTable& table, uni_char base);

}  // namespace unicode_tables
