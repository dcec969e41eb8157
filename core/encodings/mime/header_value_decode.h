// Header values of mail and news messages (encoded words, quoted strings,
// comments, addresses, raw 8-bit text) as the core's UTF-16 text, for display
// and for building URLs.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/base/status/status.h"

class CharsetDecoder;
class UniString;

// Appends count bytes converted to UTF-16: through the decoder, else as UTF-8
// when utf8 is set, else one character per byte. ASCII control characters
// other than white space become a backslash and two upper-case hexadecimal
// digits. A conversion failure is answered; what was appended stays.
Status AppendDecodedEscaped(UniString* out, CharsetDecoder* decoder, const char* bytes, size_t count, bool utf8);

// Appends the decoded value of count bytes at *cursor and moves the cursor
// past them; a null *cursor appends nothing. detect_raw guesses the charset of
// raw 8-bit or ISO-2022 text and reads quoted strings; structured reads
// comments, and with detect_raw angle-bracket addresses. Raw text goes through
// raw_decoder (or as ISO-8859-1 without one) unless detection names another;
// detection that finds nothing takes default_charset, then system_charset
// (either may be null). Out of memory ends the call with the text so far.
Status DecodeHeaderValue(UniString* out, const char** cursor, size_t count, bool detect_raw, bool structured,
                         const char* default_charset, CharsetDecoder* raw_decoder,
                         const char* system_charset = nullptr);

// A parameter value of a header (a file name, say) decoded into out, which
// is replaced: detection on, no structured handling.
Status DecodeHeaderParameterValue(std::string_view value, std::string_view default_charset, UniString* out);
