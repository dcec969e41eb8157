// The constant name tables of the markup vocabularies: names in code order
// (which is length order), the first position of each length, and the code a
// look-up answers for each position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

// The hash a look-up finds a name's slot by: its length, then its
// characters with A-Z lowered, so that every fold hashes equal names alike.
constexpr uint32_t NameHashStart(size_t length) noexcept { return 2166136261u ^ static_cast<uint32_t>(length); }
constexpr uint32_t NameHashStep(uint32_t hash, uint32_t c) noexcept {
  return (hash ^ (c >= 'A' && c <= 'Z' ? c + 32 : c)) * 16777619u;
}

// Open-addressed slots over the names' hashes, each the position + 1 (0
// empty), at most a quarter full, made at compile time; the look-up needs
// every name in ASCII.
template <size_t N>
struct NameSlots {
  static constexpr uint32_t kSize = [] {
    uint32_t size = 16;
    while (size < 4 * N) size *= 2;
    return size;
  }();
  uint16_t slots[kSize] = {};
  bool ascii = true;
};

template <size_t N>
constexpr NameSlots<N> MakeNameSlots(const uni_char* const (&names)[N]) {
  NameSlots<N> out;
  for (size_t i = 0; i < N; ++i) {
    size_t length = 0;
    while (names[i][length]) ++length;
    uint32_t hash = NameHashStart(length);
    for (size_t k = 0; k < length; ++k) {
      if (names[i][k] >= 128) out.ascii = false;
      hash = NameHashStep(hash, names[i][k]);
    }
    size_t slot = hash & (NameSlots<N>::kSize - 1);
    while (out.slots[slot]) slot = (slot + 1) & (NameSlots<N>::kSize - 1);
    out.slots[slot] = static_cast<uint16_t>(i + 1);
  }
  return out;
}

struct NameTable {
  const uni_char* const* names;
  const uint16_t* buckets;  // longest + 2 entries
  const uint16_t* codes;
  uint16_t first_code;
  uint16_t count;
  uint8_t longest;
  const uint16_t* slots;
  uint32_t slot_mask;

  // How a look-up compares a candidate with a stored name.
  enum class Fold { EXACT, ASCII, LOWER, UPPER };

  // The code array's entry of the first name equal to the text, else -1.
  int32_t Find(std::u16string_view name, Fold fold) const noexcept;
  int32_t Find(std::string_view name, Fold fold) const noexcept;
  // The name at the code's own position, else null.
  const uni_char* NameOf(int32_t code) const noexcept {
    return code >= first_code && code < first_code + count ? names[code - first_code] : nullptr;
  }
};

extern const NameTable HtmlTags;
extern const NameTable HtmlAttributes;
extern const NameTable WmlTags;
extern const NameTable WmlAttributes;
extern const NameTable SvgTags;
extern const NameTable SvgAttributes;
