// The hex-colour rule of CSS: a hash's or a quirks-mode word's text read as
// three or six hexadecimal digits, straight from the tokenizer's source.
#pragma once

#include <cstdint>

class StyleTokenizer;

// The colour word (red | green << 8 | blue << 16) of the source span, or -1:
// the span must be 3 to 54 units long and, with its escapes resolved,
// exactly 3 or 6 hexadecimal digits (either case); three digits give each
// channel as the digit times 17.
int32_t ParseHexColor(const StyleTokenizer* tokenizer, int32_t position, int32_t length) noexcept;
