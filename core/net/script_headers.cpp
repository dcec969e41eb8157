/*
 * Decides whether a script may set a request header: the form of the name and value is checked
 * first, then the range exception, the proxy prefix and last a sorted table of refused names.
 */
#include "core/net/script_headers.h"

#include <algorithm>
#include <iterator>

#include "core/url/headers/name_value_list.h"

namespace {

// Sorted, as NameCompareNoCase orders them.
constexpr const char* REFUSED[] = {
    "Accept-Charset", "Accept-Encoding", "Connection", "Content-Length", "Content-Transfer-Encoding",
    "Cookie",         "Cookie2",         "Date",       "Expect",         "Host",
    "If-Modified-Since", "If-None-Match", "If-Range",  "Keep-Alive",     "Proxy-Connection",
    "Range",          "Referer",         "TE",         "Trailer",        "Transfer-Encoding",
    "Upgrade",        "Via"};

constexpr std::string_view PROXY_PREFIX = "Proxy-";

}  // namespace

bool IsAcceptableScriptHeader(std::string_view name, std::string_view value, bool range_allowed) noexcept {
  if (name.empty() || value.empty()) return false;
  if (name.find_first_of(":\r\n \t") != std::string_view::npos) return false;
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  // This has to come before the table search, since "Range" is one of the refused rows.
  if (range_allowed && NameCompareNoCase(name, "Range") == 0) return true;
  // Every proxy header, present and future, is the browser's own.
  if (name.size() >= PROXY_PREFIX.size() && NameCompareNoCase(name.substr(0, PROXY_PREFIX.size()), PROXY_PREFIX) == 0) {
    return false;
  }
  const auto* end = std::end(REFUSED);
  const auto* at = std::lower_bound(std::begin(REFUSED), end, name, [](const char* row, std::string_view key) {
    return NameCompareNoCase(row, key) < 0;
  });
  // The search gives the first row not below the name: "Cookie3" lands on "Date", which differs,
  // so it is accepted. A name past "Via" gives end, which must be tested before the row is read.
  return at == end || NameCompareNoCase(*at, name) != 0;
}
