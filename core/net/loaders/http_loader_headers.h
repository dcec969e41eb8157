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

// Names the charset of a suggested file name's bytes.
class FileNameCharsetChooser {
 public:
  virtual ~FileNameCharsetChooser() = default;
  // A charset name, or null for UTF-8.
  virtual const char* Choose(std::string_view bytes) = 0;
};

// Without a chooser, or when its charset cannot decode the name, the name
// is UTF-8, and bytes that are no UTF-8 one character each. Raises -2.
void ReadResponseHeaderFacts(const NameValueList& headers, int status, HttpResponseFacts* out,
                             FileNameCharsetChooser* chooser = nullptr);
