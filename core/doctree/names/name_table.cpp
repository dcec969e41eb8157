/*
 * Finds a name in a constant hash table and answers its code, or -1. FindIn hashes the length and
 * the characters with A-Z lowered, then walks the slots while EqualFolded compares under the
 * caller's fold. A character outside ASCII ends the hashing: the name is refused or compared with
 * the stored names of its length.
 */
#include "core/doctree/names/name_table.h"

#include "core/base/unicode/uni_case.h"
#include "core/doctree/names/length_buckets.h"

namespace {

constexpr uni_char AsciiLower(uni_char c) noexcept { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

uni_char Folded(uni_char c, NameTable::Fold fold) noexcept {
  switch (fold) {
    case NameTable::Fold::EXACT: return c;
    case NameTable::Fold::ASCII: return AsciiLower(c);
    case NameTable::Fold::LOWER: return c < 128 ? AsciiLower(c) : UniToLower(c);
    case NameTable::Fold::UPPER: return c < 128 ? (c >= u'a' && c <= u'z' ? c - 32 : c) : UniToUpper(c);
  }
  return c;
}

template <typename Char>
bool EqualFolded(std::basic_string_view<Char> name, const uni_char* stored, NameTable::Fold fold) noexcept {
  for (size_t k = 0; k < name.size(); ++k) {
    // Going through the unsigned type keeps a byte such as 0xE9 at 233; a signed char would widen
    // to 0xFFE9.
    const uni_char c = static_cast<uni_char>(static_cast<std::make_unsigned_t<Char>>(name[k]));
    if (Folded(c, fold) != Folded(stored[k], fold)) return false;
  }
  return true;
}

template <typename Char>
int32_t FindIn(const NameTable& table, std::basic_string_view<Char> name, NameTable::Fold fold) noexcept {
  const size_t length = name.size();
  // Also keeps the read of buckets[length + 1] inside the array, which has longest + 2 entries.
  if (length > table.longest) return -1;
  uint32_t hash = NameHashStart(length);
  for (const Char ch : name) {
    const uint32_t c = static_cast<std::make_unsigned_t<Char>>(ch);
    if (c >= 128) {
      // The stored names are ASCII: only a case fold outside ASCII can
      // still meet one, and the names of the length are searched in turn.
      if (fold == NameTable::Fold::EXACT || fold == NameTable::Fold::ASCII) return -1;
      const int32_t at = FindInLengthBucket(table.buckets, table.longest, length, [&](uint16_t i) {
        return EqualFolded(name, table.names[i], fold);
      });
      return at < 0 ? -1 : table.codes[at];
    }
    hash = NameHashStep(hash, c);
  }
  // Of names equal under the fold, the first in the table wins.
  const uint32_t first = table.buckets[length];
  const uint32_t end = table.buckets[length + 1];
  uint32_t found = end;
  for (uint32_t slot = hash & table.slot_mask; table.slots[slot]; slot = (slot + 1) & table.slot_mask) {
    const uint32_t at = table.slots[slot] - 1u;
    // Positions from first up to end hold names of this length, so EqualFolded cannot run past a
    // shorter stored name. Lowering found on each hit leaves the earliest position.
    if (at >= first && at < found && EqualFolded(name, table.names[at], fold)) found = at;
  }
  return found == end ? -1 : table.codes[found];
}

}  // namespace

int32_t NameTable::Find(std::u16string_view name, Fold fold) const noexcept { return FindIn(*this, name, fold); }

int32_t NameTable::Find(std::string_view name, Fold fold) const noexcept { return FindIn(*this, name, fold); }
