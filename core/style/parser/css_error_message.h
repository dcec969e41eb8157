// The text of a CSS error message: what went wrong, the line, and the part
// of the line before the tokenizer's cursor with a caret under the place.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class StyleTokenizer;

inline constexpr int32_t CSS_ERROR_EXCERPT_UNITS = 80;

// Appends text, "\n\nLine N:\n  ", at most 80 units of the current line
// from the later of its start and 80 units before the cursor (tabs shown as
// blanks), "\n  ", a "-" for each unit from the line start to the cursor,
// 80 at most, and "^". STATUS_NO_MEMORY when out of memory.
[[nodiscard]] Status FormatCssErrorMessage(const StyleTokenizer& tokenizer, std::u16string_view text,
                                           UniString* out);
