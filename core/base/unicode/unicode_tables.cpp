#include "core/base/unicode/unicode_tables.h"

#include <algorithm>

namespace unicode_tables {

uint8_t LookupRange(const UniRangeTable& table, uni_char c) {
  // Most text lies in the first run (Latin before the first joiner, say).
  if (table.count > 1 && c < table.starts[1]) return table.values[0];
  const uint16_t* end = table.starts + table.count;
  const uint16_t* after = std::upper_bound(table.starts, end, static_cast<uint16_t>(c));
  // starts[0] is 0, so there is always a run at or below c.
  return table.values[after - table.starts - 1];
}

uni_char LookupPair(const UniPairTable& table, uni_char c) {
  const UniCodePair* end = table.pairs + table.count;
  const UniCodePair* found = std::lower_bound(
      table.pairs, end, c, [](const UniCodePair& pair, uni_char key) { return pair.first < key; });
  return found != end && found->first == c ? found->second : 0;
}

bool InAnyRange(const UniPairTable& table, uni_char c) {
  // The ranges are in order: text below the first one is in none.
  if (table.count == 0 || c < table.pairs[0].first) return false;
  const UniCodePair* end = table.pairs + table.count;
  const UniCodePair* found =
      std::lower_bound(table.pairs, end, c,
                       [](const UniCodePair& range, uni_char key) { return range.second < key; });
  return found != end && found->first <= c;
}

const ArabicFormEntry* LookupForms(const ArabicFormTable& table, uni_char base) {
  const ArabicFormEntry* end = table.entries + table.count;
  const ArabicFormEntry* found =
      std::lower_bound(table.entries, end, base,
                       [](const ArabicFormEntry& entry, uni_char key) { return entry.base < key; });
  return found != end && found->base == base ? found : nullptr;
}

}  // namespace unicode_tables
