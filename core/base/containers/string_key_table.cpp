#include "core/base/containers/string_key_table.h"

#include "core/base/unicode/uni_case.h"

namespace {

// Case folding for keys compared without case.
uni_char FoldCase(uni_char unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? uni_char(unit + (u'a' - u'A')) : unit;
  return UniToLower(unit);
}

// A null key is taken as the empty text rather than crashing the lookup.
const uni_char* AsText(const void* key) { return key ? static_cast<const uni_char*>(key) : u""; }

}  // namespace

uint32_t HashUniStringDjb2(const uni_char* text, bool case_sensitive) noexcept {
  uint32_t hash = DJB2_SEED;
  for (; *text; ++text) hash = Djb2Step(hash, case_sensitive ? *text : FoldCase(*text));
  return hash;
}

uint32_t UniStringHashFunctions::Hash(const void* key) const { return HashUniStringDjb2(AsText(key), case_sensitive_); }

bool UniStringHashFunctions::KeysEqual(const void* first, const void* second) const {
  const uni_char* a = AsText(first);
  const uni_char* b = AsText(second);
  for (;; ++a, ++b) {
    uni_char x = case_sensitive_ ? *a : FoldCase(*a);
    uni_char y = case_sensitive_ ? *b : FoldCase(*b);
    if (x != y) return false;
    if (!x) return true;
  }
}

StringKeyTable::~StringKeyTable() { DeleteAllData(); }
