/*
 * Decides whether a port is refused by checking, in order, the port itself, the default port of
 * the URL's type, a sorted table and the caller's list of exceptions. The list is parsed from text
 * on each call that gets that far, and only a port found in the table does.
 */
#include "core/url/model/blocked_ports.h"

#include <algorithm>
#include <iterator>

#include "core/url/model/url_scheme_table.h"

namespace {

// Sorted, for the binary search.
constexpr uint16_t kBlockedPorts[] = {
    1,   7,   9,   11,  13,  15,  17,  19,  20,  21,  22,  23,  25,  37,  42,  43,  53,  69,  77,  79,  87,  95, 101, 102,
    103, 104, 109, 110, 111, 113, 115, 117, 119, 123, 135, 137, 139, 143, 161, 179, 389, 427, 465, 512, 513, 514, 515};
static_assert(std::size(kBlockedPorts) == 47);

bool IsSeparator(char c) noexcept { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsListed(std::string_view allowed, uint32_t port) noexcept {
  size_t i = 0;
  while (i < allowed.size()) {
    while (i < allowed.size() && IsSeparator(allowed[i])) ++i;
    const size_t start = i;
    while (i < allowed.size() && !IsSeparator(allowed[i])) ++i;
    const std::string_view item = allowed.substr(start, i - start);
    // Five digits hold every port up to 65535 and keep a decimal value from overflowing. An empty
    // item comes from separators at the end of the list.
    if (item.empty() || item.size() > 5) continue;
    uint32_t value = 0;
    bool digits = true;
    for (char c : item) {
      digits = digits && c >= '0' && c <= '9';
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (digits && value == port) return true;
  }
  return false;
}

}  // namespace

bool IsBlockedPort(const UrlSchemeTable& schemes, uint32_t port, int type, std::string_view allowed) noexcept {
  if (port == 0) return false;
  const UrlScheme* scheme = schemes.ByType(type);
  // Tested before the table, so a scheme whose own port is listed there stays usable without an
  // entry in allowed.
  if (scheme && scheme->default_port == port) return false;
  if (port > 0xffff || !std::binary_search(std::begin(kBlockedPorts), std::end(kBlockedPorts), port)) return false;
  return !IsListed(allowed, port);
}
