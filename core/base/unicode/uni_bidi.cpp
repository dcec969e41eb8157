#include "core/base/unicode/uni_bidi.h"

#include "core/base/unicode/unicode_tables.h"

namespace {

// Layout asks for every character of its words: ASCII answers from a copy
// of its part of the table.
struct AsciiBidiClasses {
  uint8_t classes[128];
  AsciiBidiClasses() {
    for (uni_char c = 0; c < 128; ++c)
      classes[c] = unicode_tables::LookupRange(unicode_tables::BIDI_CLASS, c);
  }
};

}  // namespace

int GetBidiClass(uni_char c) {
  static const AsciiBidiClasses ascii;
  if (c < 128) return ascii.classes[c];
  return unicode_tables::LookupRange(unicode_tables::BIDI_CLASS, c);
}

uni_char GetMirroredChar(uni_char c) {
  return unicode_tables::LookupPair(unicode_tables::MIRROR, c);
}
