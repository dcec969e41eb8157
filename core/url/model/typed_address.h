// What a typed address stands for: the full URL name for text a user typed
// into an address field or gave as a file name.
#pragma once

#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class UrlSchemeTable;

// Text that names no scheme is taken for a host ("www." gives http:, "ftp."
// ftp:, ...) only with this flag; without it such text is not an address.
inline constexpr int TYPED_ADDRESS_GUESS_SCHEME = 1;

// Trims the text; a device path ("\dir\x", "C:\x", "\\server\share") becomes
// a file: name with its backslashes turned and its spaces, '#' and '%'
// escaped; a "FILE:" name is lower-cased and given its "//"; a known
// server scheme has the backslashes of its authority and path turned.
// STATUS_OK with the name in *out; STATUS_BAD_FORMAT for text that is not
// an address (empty, control characters, white space in a guessed host, an
// unknown scheme without "//"); STATUS_NO_MEMORY.
Status NormalizeTypedAddress(const UrlSchemeTable& schemes, std::u16string_view typed, int flags, UniString* out);
