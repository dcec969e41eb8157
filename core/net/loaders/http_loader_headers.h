// What the HTTP loader reads from a response's headers on their own,
// before it writes them into the URL: the refresh instruction, the
// suggested file name and whether byte ranges are served.
#pragma once

#include <string>

#include "core/base/strings/uni_string.h"
#include "core/url/headers/name_value_list.h"

struct HttpResponseFacts {
  // -1: no "Refresh" (or one of 4096 characters or more).
  int refresh_delay = -1;
  bool has_refresh_url = false;
  std::string refresh_url;
  // Never holds ":", "/" or "\\"; empty when none was given.
  UniString file_name;
  // 0 refused, 1 unknown, 2 "bytes".
  int ranges = 1;
};

inline constexpr size_t HTTP_REFRESH_LIMIT = 4096;

// Raises -2.
void ReadResponseHeaderFacts(const NameValueList& headers, int status, HttpResponseFacts* out);
