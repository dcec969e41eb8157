// Reading the value of one parameter of a link header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"

// From the white space before "=": the value's first character and its
// length, or null when no "=" follows (the position then stays after the
// white space) or a quoted value is not closed before the end (length 0).
// A quoted value runs to the same quote, an unquoted one to the first ","
// or ";". After the value the position moves past the next ";" or ","
// (ends_link set for ","), or to the end of the text.
const uni_char* ParseLinkHeaderValue(std::u16string_view text, size_t* position, int32_t* length,
                                     bool* ends_link) noexcept;
