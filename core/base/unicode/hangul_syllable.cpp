#include "core/base/unicode/hangul_syllable.h"

#include "core/base/unicode/unicode_tables.h"

int HangulSyllableType(uni_char c) {
  return unicode_tables::LookupRange(unicode_tables::HANGUL_SYLLABLE_TYPE, c);
}
