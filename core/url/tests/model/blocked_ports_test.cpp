/*
 * Checks IsBlockedPort row by row: a listed service port is refused unless it is the scheme type's
 * own port or appears in the caller's allowed text.
 */
#include "core/url/model/blocked_ports.h"

#include <gtest/gtest.h>

#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/content_codes.h"

namespace {

TEST(BlockedPortsTest, ServicePortsAreRefusedUnlessAllowedOrTheTypesOwn) {
  const struct {
    // Wider than a real port on purpose: 25 + 65536 must not be cut down to 25 and blocked.
    uint32_t port;
    int type;
    // Numbers separated by commas, semicolons or blanks. An entry must match as a whole, so "250"
    // and "x25" don't allow 25. "025" does, but the nine-digit "000000025" does not.
    const char* allowed;
    bool blocked;
  } cases[] = {
      {0, URL_TYPE_HTTP, "", false},
      {80, URL_TYPE_HTTP, "", false},
      {8080, URL_TYPE_HTTP, "", false},
      {1, URL_TYPE_HTTP, "", true},      // the lowest
      {515, URL_TYPE_HTTP, "", true},    // the last of the list
      {526, URL_TYPE_HTTP, "", false},   // past it
      {6000, URL_TYPE_HTTP, "", false},
      {25, URL_TYPE_HTTP, "", true},
      {21, URL_TYPE_FTP, "", false},     // ftp's own port
      {21, URL_TYPE_HTTP, "", true},
      {20, URL_TYPE_FTP, "", true},
      {119, URL_TYPE_NEWS, "", false},   // news' own port
      {119, URL_TYPE_HTTP, "", true},
      {23, URL_TYPE_TELNET, "", false},
      {443, URL_TYPE_HTTPS, "", false},
      {25, URL_TYPE_HTTP, "25", false},
      {25, URL_TYPE_HTTP, " 110,25;119 ", false},
      {110, URL_TYPE_HTTP, "25,119", true},
      {25, URL_TYPE_HTTP, "250", true},
      {25, URL_TYPE_HTTP, "x25,25x,-25,000000025", true},
      {25, URL_TYPE_HTTP, "025", false},
      {25 + 65536, URL_TYPE_HTTP, "", false},
      {143, URL_TYPE_NONE, "", true},
  };
  UrlSchemeTable schemes;
  for (const auto& c : cases) {
    EXPECT_EQ(IsBlockedPort(schemes, c.port, c.type, c.allowed), c.blocked)
        << c.port << " type " << c.type << " allowed \"" << c.allowed << "\"";
  }
}

}  // namespace
