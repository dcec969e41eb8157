// Suggesting a local file name for a URL, as the save dialogs offer it.
#pragma once

#include <cstddef>

#include "core/base/strings/uni_char.h"

inline constexpr size_t URL_FILE_EXTENSION_MAX = 254;

// Writes the last path segment of a URL name (after the scheme and the
// server, cut at "?" or ";") as a terminated file name of at most
// name_size - 1 characters, with the extension "jpeg" written "jpg" and at
// most 254 characters long, and "*." plus the extension as a filter (empty
// without an extension). A size of 0 leaves that buffer untouched.
void SplitUrlFileName(const uni_char* url, uni_char* name, size_t name_size, uni_char* filter,
                      size_t filter_size) noexcept;
