// The unsigned numbers inside preference values (font records, trusted
// protocol kinds, plug-in switches, block numbers): the shared decimal
// reading, without the sign it allows, which these values never had.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/integer_text.h"

template <class Char>
bool ParseUnsignedDecimal(std::basic_string_view<Char> text, int32_t* out) noexcept {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size() || text[first] < Char('0') || text[first] > Char('9')) return false;
  return ParseDecimal(text, out);
}
