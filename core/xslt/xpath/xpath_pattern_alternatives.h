// SplitPatternAlternatives: cuts the alternatives of an XSLT match pattern
// apart at the "|" operators outside parentheses and brackets, reading the
// text with the XPath lexer so that a "|" inside a literal stays inside.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

// 3 with the next alternative's start and length (in characters) and the
// cursor past it, 2 when no alternative is left, -1 for a closing bracket
// without its opening one or a syntax error (message in the error text when
// one is given), -2. The text is read no further than its length.
[[nodiscard]] Status SplitPatternAlternativesTrapped(const uni_char* text, int32_t length,
                                                     int32_t* cursor, int32_t* start,
                                                     int32_t* alternative_length,
                                                     UniString* error_text = nullptr) noexcept;
