#include "core/base/unicode/uni_bidi.h"

#include "core/base/unicode/unicode_tables.h"

int GetBidiClass(uni_char c) {
  return unicode_tables::LookupRange(unicode_tables::BIDI_CLASS, c);
}

uni_char GetMirroredChar(uni_char c) {
  return unicode_tables::LookupPair(unicode_tables::MIRROR, c);
}
