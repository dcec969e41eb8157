// The program text of a javascript: URL: its %XX escapes decoded to bytes
// in one pass, the bytes then read in a charset. The URL is outside input:
// an escape cut short by the end of the text, or with a digit that is no
// hexadecimal one, stays as it is, and nothing past the text is read.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

// An empty text empties the result and answers STATUS_OK. A failure
// (STATUS_NO_MEMORY, or the decoder's) leaves the result as it was.
Status DecodeScriptUrlText(std::string_view text, UniString* result, const char* charset);
