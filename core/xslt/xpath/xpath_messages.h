// The composition of XPath's syntax, parse and compilation messages: a
// prefix, then the message with the offending text set between its last
// pair of quotes.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"

// Start in the low 16 bits, end in the high 16 bits; offsets past 16 bits
// are held at the largest that fits.
inline uint32_t XPathPackLocation(int32_t start, int32_t end) noexcept {
  auto clamp = [](int32_t at) {
    return static_cast<uint32_t>(at < 0 ? 0 : at > 0xFFFE ? 0xFFFE : at);
  };
  return clamp(start) | (clamp(end) << 16);
}

// Replaces the text; a text without room is left empty (out of memory only
// loses the message, never the failure).
void XPathComposeMessage(UniString* out, const char* prefix, const char* message,
                         const uni_char* inserted, int32_t inserted_length) noexcept;
