#include "core/base/unicode/uni_char_class.h"

#include "core/base/unicode/unicode_tables.h"

int UniCharClass(uni_char c) {
  return unicode_tables::LookupRange(unicode_tables::CHAR_CLASS, c);
}
