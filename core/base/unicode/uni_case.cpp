/*
 * Lower and upper mapping share one path: ASCII is computed directly, the rest searched in sorted
 * pair tables.
 */
#include "core/base/unicode/uni_case.h"

#include "core/base/unicode/unicode_tables.h"

namespace {

uni_char MapCase(const UniPairTable& table, uni_char c) {
  uni_char mapped = unicode_tables::LookupPair(table, c);
  // LookupPair answers 0 for a unit without a pair, which leaves it unchanged.
  return mapped != 0 ? mapped : c;
}

}  // namespace

uni_char UniToLower(uni_char c) {
  // 'A' (65) becomes 'a' (97).
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c + 32) : c;
  return MapCase(unicode_tables::TO_LOWER, c);
}

uni_char UniToUpper(uni_char c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<uni_char>(c - 32) : c;
  return MapCase(unicode_tables::TO_UPPER, c);
}

void UniStrLower(uni_char* text) {
  if (!text) return;
  for (; *text; ++text) *text = UniToLower(*text);
}

void UniStrUpper(uni_char* text) {
  if (!text) return;
  for (; *text; ++text) *text = UniToUpper(*text);
}
