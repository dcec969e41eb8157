// ParseNumberText: the decimal text-to-number conversion that the core's own
// number parsing and the script engine share.
#pragma once

#include "core/base/strings/uni_char.h"

// Reads, within limit characters (-1: up to the terminator), optional white
// space (classes 27 to 29), an optional sign, then "inf", "infinity" or "nan"
// in any case, or a decimal number with optional fraction and exponent,
// correctly rounded. *end (when not null) is set after what was read; when no
// number was read it is the first character after the white space and the
// answer is 0. Needs no memory, however long the text.
double ParseNumberText(const uni_char* text, const uni_char** end, int limit) noexcept;
