// The white space that the core's number parsing and scanf skip: the units of
// character classes 27 to 29 (TAB, LF, VT, FF, CR, space, no-break space, the
// Unicode space, line and paragraph separators, and U+180E and U+180F).
#pragma once

#include "core/base/uni_char.h"

constexpr bool IsFormatWhiteSpace(uni_char c) noexcept {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0xA0) return false;
  return c == 0xA0 || c == 0x1680 || c == 0x180E || c == 0x180F || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
