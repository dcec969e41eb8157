// The device path a file: URL names: "/" turned to "\", escapes undone,
// a drive kept as it is and a server named as "\\server".
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class UrlParts;

// STATUS_BAD_FORMAT for a URL that is not a file: URL, names no file,
// escapes a NUL or has a step up ("..", written or escaped); STATUS_NO_MEMORY. Bytes that are not UTF-8 become U+FFFD.
Status UrlLocalFilePath(const UrlParts& parts, UniString* out);
