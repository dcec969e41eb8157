// Dates of HTTP headers, cookies and FTP listings as whole seconds since
// 1970-01-01 00:00:00 UTC. The three HTTP/1.1 forms and the variants servers
// write are read; every date is taken as UTC and a zone word is ignored.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"
#include "core/base/time/parsed_date.h"

// Fills seconds, minutes, hours, day of month, month, years since 1900, the
// weekday of the day name and the daylight flag (0) from a terminated text;
// 1 when a date was recognised, else 0 (the record may then be partly
// written). Fields are stored as read: a day of 40 is not refused here.
[[nodiscard]] int ParseDateFields(const uni_char* text, ParsedDate* out) noexcept;

// Seconds since 1970, or 0 when the text is missing or no date. Years before
// 1970 and times at or near its start (January, day 0, or 00:00:00 in 1970)
// answer 1; years after 2036 read as the same day in 2036. A field outside
// its calendar range (day 31 of April, hour 24, minute or second 60 and
// above) answers 0: such a text names no instant.
[[nodiscard]] uint32_t ParseHttpDate16(const uni_char* text) noexcept;

// The 8-bit form, widened into the shared 16-bit scratch text and cut to its
// 4096 characters (and at a zero byte). 0 also when no scratch buffers are
// installed.
[[nodiscard]] uint32_t ParseHttpDate(std::string_view text) noexcept;

// The current UTC year (four digits), and into month (when given) 1 to 12.
// Recomputed only when the clock's whole second has moved since the last call
// (core thread only).
int GetCurrentYearMonth(int* month = nullptr) noexcept;
