/*
 * Runs a table of header names and values through IsAcceptableScriptHeader and compares each
 * verdict with the expected one, printing the name of a row that differs.
 */
#include "core/net/script_headers.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptHeadersTest, RefusesTheBrowsersOwnHeadersAndBrokenLines) {
  struct Case {
    const char* name;
    const char* value;
    bool range_allowed;
    bool accepted;
  };
  // Letter case does not matter: "referer" and "COOKIE2" are refused too. "proxy-anything" falls
  // to its prefix, while "Proxy", without the hyphen, passes. range_allowed opens Range alone, so
  // Host stays refused with it. An empty name or value is refused, as are line breaks in either.
  const Case cases[] = {
      {"X-Requested-With", "page", false, true},
      {"Content-Type", "text/plain", false, true},
      {"Accept", "text/html", false, true},
      {"Host", "other.example", false, false},
      {"referer", "http://a/", false, false},
      {"Cookie", "id=1", false, false},
      {"COOKIE2", "$Version=1", false, false},
      {"Proxy-Authorization", "Basic eA==", false, false},
      {"proxy-anything", "1", false, false},
      {"Proxy", "1", false, true},
      {"Via", "1.1 x", false, false},
      {"Range", "bytes=0-1", false, false},
      {"range", "bytes=0-1", true, true},
      {"Host", "x", true, false},
      {"", "v", false, false},
      {"X-A", "", false, false},
      {"X A", "v", false, false},
      {"X:A", "v", false, false},
      {"X-A\r\nHost", "v", false, false},
      {"X\tA", "v", false, false},
      {"X-A", "v\r\nHost: evil", false, false},
      {"X-A", "v\nw", false, false},
      {"Zzz", "v", false, true},
      {"Aaa", "v", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptableScriptHeader(c.name, c.value, c.range_allowed), c.accepted) << c.name;
  }
}

}  // namespace
