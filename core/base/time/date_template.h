// FormatDateTemplate: writes a calendar time as UTF-16 text after an 8-bit
// template in which the byte 0xA7 followed by a code letter stands for a
// field: h m s (two digits), D day, M month number, y two-digit year, Y full
// year, w weekday and n month abbreviation. The error log's entry heads and a
// document's last-modified text are written with it.
#pragma once

#include <cstddef>

#include "core/base/time/parsed_date.h"
#include "core/base/strings/uni_char.h"

inline constexpr unsigned char DATE_TEMPLATE_CODE = 0xA7;

// 1 when the whole template was written and terminated; 0 when a field is out
// of its range or the output is too small (its contents are then not a text).
[[nodiscard]] int FormatDateTemplate(const ParsedDate& fields, const char* template_text, uni_char* output,
                                     size_t capacity) noexcept;
