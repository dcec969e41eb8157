// Host names as keys of per-host preferences: the checked, lower-cased form
// under which "override.ini" files a host, the host part of a URL text, and
// the interface through which a server or host record names its host.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

// Anything that names a host (a server record, a URL's host entry).
class PrefHostSource {
 public:
  virtual ~PrefHostSource();
  // The host as 16-bit text, or null when there is none.
  virtual const uni_char* GetHostName() const = 0;
};

// Longest host key accepted, ":port" included.
inline constexpr int32_t HOST_KEY_MAX_LENGTH = 260;

// The key for a host: letters lower-cased, one trailing dot dropped, and an
// optional ":port" (1 to 65535) kept. Letters, digits, "-", "_" and "." make
// up the name, non-ASCII letters included; anything else (white space,
// controls, "[", "]", "=", "|", "/", "@" ...), an empty name or label and an
// overlong text answer STATUS_BAD_FORMAT. -2 when the copy cannot be made.
Status NormaliseHostKey(const uni_char* host, UniString* out);
// Whether the text is a host key as NormaliseHostKey makes it.
bool IsNormalisedHostKey(const uni_char* host) noexcept;
// Compares a normalised key with any spelling of a host, without allocating.
bool HostKeyMatches(const uni_char* key, const uni_char* host) noexcept;
// The host of a URL text ("scheme://user@host:port/path"): its start and
// length, without user or port. length 0 when the URL names no host.
void FindUrlHost(const uni_char* url, const uni_char** start, int32_t* length) noexcept;
