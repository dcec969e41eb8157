// The constant name tables of the markup vocabularies: names in code order
// (which is length order), the first position of each length, and the code a
// look-up answers for each position.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

struct NameTable {
  const uni_char* const* names;
  const uint16_t* buckets;  // longest + 2 entries
  const uint16_t* codes;
  uint16_t first_code;
  uint16_t count;
  uint8_t longest;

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
