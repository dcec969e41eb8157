// The "Accept-Language" value composed from the system's language list
// ("en_US,en" and the like): "_" becomes "-", every entry after the first
// carries a q value from 0.9 down, and English is added at the end when the
// list holds none.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

// The lowest q value written; every later entry keeps it.
inline constexpr int ACCEPT_LANGUAGE_MIN_TENTHS = 1;

// Entries are separated by commas; white space around them and empty ones
// are dropped, and so is any entry with a character other than letters,
// digits, "-" and "_". -2 when the text cannot be made.
Status ComposeAcceptLanguage(const uni_char* languages, UniString* out);
