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
int32_t FindIn(const NameTable& table, std::basic_string_view<Char> name, NameTable::Fold fold) noexcept {
  const int32_t at = FindInLengthBucket(table.buckets, table.longest, name.size(), [&](uint16_t i) {
    const uni_char* stored = table.names[i];
    for (size_t k = 0; k < name.size(); ++k) {
      const uni_char c = static_cast<uni_char>(static_cast<std::make_unsigned_t<Char>>(name[k]));
      if (Folded(c, fold) != Folded(stored[k], fold)) return false;
    }
    return true;
  });
  return at < 0 ? -1 : table.codes[at];
}

}  // namespace

int32_t NameTable::Find(std::u16string_view name, Fold fold) const noexcept { return FindIn(*this, name, fold); }

int32_t NameTable::Find(std::string_view name, Fold fold) const noexcept { return FindIn(*this, name, fold); }
