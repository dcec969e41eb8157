/*
 * Checks CookieStore by setting cookies from header text for one URL and comparing the Cookie
 * header it builds for another, often from tables of cases. Time is passed in with each call, so
 * expiry is tested by moving a number and not by waiting. Refused cookies do not come back as an
 * error status; they are found as missing cookies and as messages on the console, which the
 * fixture reads from a mark onward. The file tests save a store to bytes in memory, load them into
 * a new store, and damage or hand-write those bytes to see what survives.
 */
#include "core/url/cookies/cookie_store.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/records/record_file.h"
#include "core/url/testing/damaged_record_files.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"

namespace {

constexpr int64_t NOW = 1800000000;  // 2027-01-15

// One row of the comparison: all headers are set from set_url in order, then one request header is
// built for get_url. Rows are independent, since each starts with an empty store.
struct PeerCase {
  const char* set_url;
  // Headers in the order they arrive, one response each, joined by "|":
  // "1:" Set-Cookie, "2:" Set-Cookie2.
  const char* headers;
  const char* get_url;
  const char* cookie;
  // The number BuildCookieHeader hands back beside the text. In these rows it is 1 when a header
  // is sent that does not open with $Version, and 0 when it does or when nothing is sent: "a=b"
  // gives 1, "$Version=1; a=b" gives 0.
  int cookie2;
};

// Made once with Python's http.cookiejar (DefaultCookiePolicy with RFC 2965
// on): extract_cookies per header, then add_cookie_header for get_url.
constexpr PeerCase PEER_CASES[] = {
    {"http://www.example.com/", "1:a=b", "http://www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b", "http://a.www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b", "http://example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Domain=.example.com", "http://other.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Domain=example.com", "http://example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; domain=EXAMPLE.COM", "http://x.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Domain=ample.com", "http://ample.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Domain=.com", "http://other.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Domain=other.org", "http://other.org/", "", 0},
    {"http://www.example.com/dir/page", "1:a=b", "http://www.example.com/dir/x", "a=b", 1},
    {"http://www.example.com/dir/page", "1:a=b", "http://www.example.com/dirt", "", 0},
    {"http://www.example.com/dir/page", "1:a=b", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Path=/docs", "http://www.example.com/docs/x", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Path=/docs", "http://www.example.com/docsx", "", 0},
    {"http://www.example.com/", "1:a=b; Path=/docs/", "http://www.example.com/docs", "", 0},
    {"http://www.example.com/", "1:a=b; Path=/docs|1:c=d; Path=/|1:e=f; Path=/docs/deep", "http://www.example.com/docs/deep/x", "e=f; a=b; c=d", 1},
    {"http://www.example.com/", "1:a=b|1:a=c", "http://www.example.com/", "a=c", 1},
    {"http://www.example.com/", "1:a=b; Path=/|1:a=c; Path=/x", "http://www.example.com/x", "a=c; a=b", 1},
    {"http://www.example.com/", "1:a=b; Max-Age=100", "http://www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Max-Age=0", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b|1:a=b; Max-Age=0", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Max-Age=-5", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Max-Age=soon", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Expires=Thu, 01 Jan 1970 00:00:10 GMT", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Expires=Fri, 01-Jan-2100 00:00:00 GMT", "http://www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Expires=never", "http://www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Expires=Thu, 01 Jan 1970 00:00:10 GMT; Max-Age=100", "http://www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; Secure", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b; Secure", "https://www.example.com/", "a=b", 1},
    {"https://www.example.com/", "1:a=b; secure|1:c=d", "https://www.example.com/", "a=b; c=d", 1},
    {"http://www.example.com/", "1:a=b; HttpOnly", "http://www.example.com/", "a=b", 1},
    {"http://www.example.com/", "1:flag", "http://www.example.com/", "flag", 1},
    {"http://www.example.com/", "1:a=\"q v\"", "http://www.example.com/", "a=\"q v\"", 1},
    {"http://www.example.com/", "1:a=b; Version=1", "http://www.example.com/", "$Version=1; a=b", 0},
    {"http://www.example.com/", "2:a=b; Version=1", "http://www.example.com/", "$Version=1; a=b", 0},
    {"http://www.example.com/", "2:a=b", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "2:a=\"x y\"; Version=1; Path=\"/\"", "http://www.example.com/", "$Version=1; a=x y; $Path=\"/\"", 0},
    {"http://www.example.com/", "2:a=b; Version=1; Domain=.example.com", "http://www.example.com/", "$Version=1; a=b; $Domain=\".example.com\"", 0},
    {"http://www.example.com/", "2:a=b; Version=1; Domain=example.com", "http://www.example.com/", "$Version=1; a=b; $Domain=\"example.com\"", 0},
    {"http://www.example.com/", "2:a=b; Version=1; Domain=www.example.com", "http://www.example.com/", "", 0},
    {"http://a.www.example.com/", "2:a=b; Version=1; Domain=.example.com", "http://a.www.example.com/", "", 0},
    {"http://www.example.com/", "2:a=b; Version=1", "http://a.www.example.com/", "", 0},
    {"http://www.example.com/dir/", "2:a=b; Version=1; Path=/other", "http://www.example.com/other", "", 0},
    {"http://www.example.com/dir/page", "2:a=b; Version=1", "http://www.example.com/dir/x", "$Version=1; a=b", 0},
    {"http://www.example.com:8080/", "2:a=b; Version=1; Port=\"80,8080\"", "http://www.example.com:8080/", "$Version=1; a=b; $Port=\"80,8080\"", 0},
    {"http://www.example.com:8080/", "2:a=b; Version=1; Port=\"80,8080\"", "http://www.example.com/", "$Version=1; a=b; $Port=\"80,8080\"", 0},
    {"http://www.example.com:8080/", "2:a=b; Version=1; Port=\"80\"", "http://www.example.com/", "", 0},
    {"http://www.example.com:8080/", "2:a=b; Version=1; Port", "http://www.example.com:8080/", "$Version=1; a=b; $Port", 0},
    {"http://www.example.com:8080/", "2:a=b; Version=1; Port", "http://www.example.com:9090/", "", 0},
    {"http://www.example.com/", "2:a=b; Version=1; Discard; Comment=\"c\"; CommentURL=\"http://x/\"", "http://www.example.com/", "$Version=1; a=b", 0},
    {"http://www.example.com/", "2:a=b; Version=1, c=d; Version=1; Path=/", "http://www.example.com/", "$Version=1; a=b; c=d; $Path=\"/\"", 0},
    {"http://www.example.com/", "2:a=b; Version=1; Max-Age=0", "http://www.example.com/", "", 0},
    {"http://www.example.com/", "1:a=b|2:c=d; Version=1", "http://www.example.com/", "a=b; c=d", 1},
    {"http://www.example.com/", "1:a=b; Domain=.example.com; Path=/|2:c=d; Version=1; Domain=.example.com; Path=/", "http://www.example.com/", "a=b; c=d; $Path=\"/\"; $Domain=\".example.com\"", 1},
    {"http://localhost/", "1:a=b; Domain=localhost", "http://localhost/", "", 0},
    {"http://localhost/", "1:a=b", "http://localhost/", "a=b", 1},
    {"http://www.example.com/", "1:a=b; PATH=/p; SECURE; MAX-AGE=50", "https://www.example.com/p", "a=b", 1},
    {"http://www.example.com/", "2:a=b; version=1; path=/; domain=.EXAMPLE.com", "http://x.example.com/", "$Version=1; a=b; $Path=\"/\"; $Domain=\".example.com\"", 0},
};

// Where the store parts from the peer on purpose: the peer lets a dotless
// host set cookies for an invented ".local" domain (a domain without an
// inner dot), and hands HttpOnly cookies to scripts. peer_cookie is what the
// peer's header holds.
struct MarkedCase {
  const char* set_url;
  const char* headers;
  const char* get_url;
  bool for_script;
  const char* peer_cookie;
  const char* cookie;
};
constexpr MarkedCase MARKED_CASES[] = {
    {"http://localhost/", "1:a=b; Domain=localhost.local", "http://localhost/", false, "a=b", ""},
    {"http://intranet/", "2:a=b; Version=1; Domain=.local", "http://intranet/", false,
     "$Version=1; a=b; $Domain=\".local\"", ""},
    {"http://www.example.com/", "1:sid=s; HttpOnly", "http://www.example.com/", true, "sid=s", ""},
};

class CookieStoreTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_module_), STATUS_OK);
    ASSERT_TRUE(InitCore().IsOk());
  }
  // The console messages since the mark, joined by "|".
  std::string MessagesSince(uint32_t mark) {
    std::string all;
    MessageConsole* console = GetCoreConsole();
    // The mark is the newest number before the step under test, so reading starts one past it: a
    // mark of 3 with the newest at 5 joins messages 4 and 5.
    for (uint32_t i = mark + 1; console && i <= console->Newest(); ++i) {
      const ConsoleEntry* entry = console->GetEntry(i);
      if (!entry) continue;
      if (!all.empty()) all += "|";
      for (int k = 0; k < entry->message.Length(); ++k) all += static_cast<char>(entry->message.CStr()[k]);
    }
    return all;
  }
  uint32_t Mark() { return GetCoreConsole()->Newest(); }
  ConsoleModule console_module_;
  void Parse(const char* name, UrlParts* parts) {
    ASSERT_EQ(ParseUrlName(schemes_, name, nullptr, parts), STATUS_OK) << name;
  }
  // Demands STATUS_OK for refused cookies too: a refusal leaves the store as it was, and a test
  // has to look at the header, the count or the console to see it. The defaults are a plain
  // Set-Cookie from a response at NOW.
  void Set(CookieStore& store, const char* url, const std::string& header, bool cookie2 = false,
           int64_t now = NOW, bool from_script = false) {
    UrlParts parts;
    Parse(url, &parts);
    ASSERT_EQ(store.SetCookieHeader(parts, header, cookie2, now, from_script), STATUS_OK);
  }
  // Headers joined by "|", each "1:" (Set-Cookie) or "2:" (Set-Cookie2).
  void SetAll(CookieStore& store, const char* url, const std::string& all) {
    // For "1:a=b|1:a=c", 11 characters long, the first bar is at 5, so the first piece is 1:a=b
    // and from becomes 6; the second piece runs to the end and from becomes 12, which ends the
    // loop. Each piece needs its two-character prefix, and no header may hold a bar.
    size_t from = 0;
    while (from <= all.size()) {
      size_t to = all.find('|', from);
      if (to == std::string::npos) to = all.size();
      const std::string one = all.substr(from, to - from);
      Set(store, url, one.substr(2), one[0] == '2');
      from = to + 1;
    }
  }
  std::string Header(CookieStore& store, const char* url, int* cookie2 = nullptr, int64_t now = NOW,
                     bool for_script = false) {
    UrlParts parts;
    Parse(url, &parts);
    ByteString out;
    int version = -1;
    EXPECT_EQ(store.BuildCookieHeader(parts, now, &out, &version, for_script), STATUS_OK);
    if (cookie2) *cookie2 = version;
    return out.CStr();
  }
  UrlSchemeTable schemes_;
};

TEST_F(CookieStoreTest, HeadersMatchThePeer) {
  // The rows cover host and domain match, path match and order, expiry, Secure, and the $
  // attributes of version 1 cookies. Path order is worth noting: of /docs, / and /docs/deep the
  // longest path goes first, giving "e=f; a=b; c=d".
  for (const PeerCase& c : PEER_CASES) {
    CookieStore store;
    SetAll(store, c.set_url, c.headers);
    int cookie2 = -1;
    EXPECT_EQ(Header(store, c.get_url, &cookie2), c.cookie) << c.set_url << " " << c.headers << " -> " << c.get_url;
    EXPECT_EQ(cookie2, c.cookie2) << c.headers;
  }
}

TEST_F(CookieStoreTest, MarkedRowsPartFromThePeer) {
  for (const MarkedCase& c : MARKED_CASES) {
    CookieStore store;
    SetAll(store, c.set_url, c.headers);
    EXPECT_EQ(Header(store, c.get_url, nullptr, NOW, c.for_script), c.cookie) << c.headers;
  }
}

TEST_F(CookieStoreTest, AResponsesHeaderListSetsBothForms) {
  NameValueList headers(NV_TABLE_HEADER_NAMES);
  // The header names are matched whole and without regard to case, so set-cookie counts and
  // X-Set-Cookie does not. The comma in Set-Cookie2 parts two cookies, each with its own Version.
  ASSERT_EQ(headers.Parse("Content-Type: text/html\r\nset-cookie: a=1\r\nSet-Cookie2: b=2; Version=1, c=3; "
                          "Version=1\r\nX-Set-Cookie: d=4\r\nSet-Cookie: e=5; Path=/\r\n\r\n",
                          NV_PARSE_HEADER_BLOCK),
            STATUS_OK);
  CookieStore store;
  UrlParts url;
  Parse("http://www.example.com/", &url);
  ASSERT_EQ(store.SetCookiesFromHeaders(url, headers, NOW), STATUS_OK);
  // Cookies of equal path go out in the order they arrived, over both header forms. No $Version
  // opens the header because the first cookie has version 0.
  EXPECT_EQ(Header(store, "http://www.example.com/"), "a=1; b=2; c=3; e=5");
}

TEST_F(CookieStoreTest, ControlCharactersRefuseOnlyTheirOwnCookie) {
  struct Case {
    std::string header;
    bool cookie2;
    const char* sent;
  };
  // Where a NUL is inside, a length is passed to the constructor, which then copies past it. The
  // last two rows hold two cookies parted by a comma: only the one with the control character is
  // lost, and its neighbour is sent.
  const Case cases[] = {
      {std::string("a=b\r\nX-Injected: 1"), false, ""},
      {std::string("a=b; Path=/\n"), false, ""},
      {std::string("a=b\0c", 5), false, ""},
      {std::string("a=\"x\ry\"; Version=1, c=d; Version=1"), true, "$Version=1; c=d"},
      {std::string("a=b; Version=1, c=\"d\0\"; Version=1", 32), true, "$Version=1; a=b"},
  };
  for (const Case& c : cases) {
    CookieStore store;
    const uint32_t mark = Mark();
    Set(store, "http://www.example.com/", c.header, c.cookie2);
    EXPECT_EQ(Header(store, "http://www.example.com/"), c.sent) << c.header;
    EXPECT_NE(MessagesSince(mark).find("CR, LF or NUL"), std::string::npos) << c.header;
  }
}

TEST_F(CookieStoreTest, RefusalsAreNamedOnTheConsole) {
  struct Case {
    const char* url;
    std::string header;
    const char* message;
  };
  const Case cases[] = {
      {"http://www.example.com/", "a=b; Domain=.com", "no inner dot"},
      {"http://www.example.com/", "a=b; Domain=example.org", "does not match"},
      {"http://127.0.0.1/", "a=b; Domain=.0.0.1", "does not match"},
      {"http://www.example.com/", "a=" + std::string(4096, 'v'), "over 4096"},
      {"file:///c/page.html", "a=b", "without a server"},
      {"http://www.example.com/", "a=b; Max-Age", "no value"},
  };
  for (const Case& c : cases) {
    CookieStore store;
    const uint32_t mark = Mark();
    Set(store, c.url, c.header);
    EXPECT_EQ(store.GetCount(), 0) << c.header.substr(0, 40);
    EXPECT_NE(MessagesSince(mark).find(c.message), std::string::npos) << MessagesSince(mark);
  }
  // At the limit it stands.
  CookieStore store;
  // Name and value count together without the equals sign: 1 + 4095 is exactly 4096.
  Set(store, "http://www.example.com/", "a=" + std::string(4095, 'v'));
  EXPECT_EQ(store.GetCount(), 1);
}

// Two orders are at work: recency decides which cookie is dropped, while creation decides the
// place in the header.
TEST_F(CookieStoreTest, LimitsDropTheLeastRecentlyUsed) {
  CookieStore store;
  for (int i = 0; i < COOKIE_MAX_PER_DOMAIN; ++i)
    Set(store, "http://www.example.com/", "c" + std::to_string(i) + "=v");
  // Setting c0 again makes c1 the least recent.
  Set(store, "http://www.example.com/", "c0=w");
  // One over the domain's limit, so c1 goes. c0 keeps its first place in the header although it
  // was set anew, and c2 now follows it directly.
  Set(store, "http://www.example.com/", "extra=1");
  EXPECT_EQ(store.GetCount(), COOKIE_MAX_PER_DOMAIN);
  const std::string header = Header(store, "http://www.example.com/");
  EXPECT_EQ(header.substr(0, 11), "c0=w; c2=v;");
  EXPECT_EQ(header.substr(header.size() - 7), "extra=1");
  // Another domain's cookies count on their own.
  Set(store, "http://other.example.org/", "x=y");
  EXPECT_EQ(store.GetCount(), COOKIE_MAX_PER_DOMAIN + 1);

  // Past the total the oldest go, whatever their domain: the first
  // domain's ten make room for the last domain's ten.
  CookieStore many;
  // With a total that is a multiple of ten, this sets ten cookies too many. If the total were 300,
  // there would be 31 hosts and 310 cookies, of which the ten of h0 are dropped.
  const int domains = COOKIE_MAX_TOTAL / 10 + 1;
  for (int d = 0; d < domains; ++d)
    for (int i = 0; i < 10; ++i)
      Set(many, ("http://h" + std::to_string(d) + ".example.com/").c_str(), "c" + std::to_string(i) + "=v");
  EXPECT_EQ(many.GetCount(), COOKIE_MAX_TOTAL);
  EXPECT_EQ(Header(many, "http://h0.example.com/"), "");
  EXPECT_EQ(Header(many, "http://h1.example.com/").substr(0, 9), "c0=v; c1=");
  EXPECT_EQ(Header(many, ("http://h" + std::to_string(domains - 1) + ".example.com/").c_str()).substr(0, 4), "c0=v");
}

TEST_F(CookieStoreTest, ExpiryFollowsTheGivenClock) {
  CookieStore store;
  Set(store, "http://www.example.com/", "short=1; Max-Age=10");
  Set(store, "http://www.example.com/", "dated=1; Expires=Sat, 16 Jan 2027 00:00:00 GMT");
  Set(store, "http://www.example.com/", "session=1");
  // A cookie lives for Max-Age seconds and is gone in the second that completes them: sent at NOW
  // + 9, not at NOW + 10.
  EXPECT_EQ(Header(store, "http://www.example.com/", nullptr, NOW + 9), "short=1; dated=1; session=1");
  EXPECT_EQ(Header(store, "http://www.example.com/", nullptr, NOW + 10), "dated=1; session=1");
  // 1800057600 is NOW plus 57600 seconds, or 16 hours: from 08:00 on 15 January to midnight GMT,
  // the very second given in Expires.
  EXPECT_EQ(Header(store, "http://www.example.com/", nullptr, 1800057600), "session=1");
  // Building a header removes expired cookies from the store, not just from the output. The clock
  // may therefore only move forward in this test.
  EXPECT_EQ(store.GetCount(), 1);
}

TEST_F(CookieStoreTest, ScriptsNeitherReadNorReplaceHttpOnly) {
  CookieStore store;
  Set(store, "http://www.example.com/", "sid=secret; HttpOnly");
  Set(store, "http://www.example.com/", "pref=1");
  EXPECT_EQ(Header(store, "http://www.example.com/"), "sid=secret; pref=1");
  EXPECT_EQ(Header(store, "http://www.example.com/", nullptr, NOW, true), "pref=1");
  // Three tries from a script: overwrite the HttpOnly cookie, delete it by letting it expire, and
  // create a new one. Each call succeeds, and none changes the store.
  Set(store, "http://www.example.com/", "sid=mine", false, NOW, true);
  Set(store, "http://www.example.com/", "sid=mine; Max-Age=0", false, NOW, true);
  Set(store, "http://www.example.com/", "new=1; HttpOnly", false, NOW, true);
  EXPECT_EQ(Header(store, "http://www.example.com/"), "sid=secret; pref=1");
  Set(store, "http://www.example.com/", "pref=2", false, NOW, true);
  EXPECT_EQ(Header(store, "http://www.example.com/", nullptr, NOW, true), "pref=2");
}

TEST_F(CookieStoreTest, ListDeleteAndClear) {
  CookieStore store;
  Set(store, "http://www.example.com/", "a=1; Domain=.example.com; Path=/");
  Set(store, "http://www.example.com/", "b=2; Domain=.example.com; Path=/docs");
  Set(store, "http://www.example.com/", "c=3; Domain=.example.com; Path=/docsx");
  Set(store, "http://www.example.com/", "d=4; Path=/docs/deep");
  Set(store, "http://other.org/", "e=5; Max-Age=5");
  Set(store, "http://badexample.com/", "f=6");

  CookieStore::CookieList list;
  ASSERT_EQ(store.ListCookies(&list, nullptr, nullptr, NOW), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 6);
  ASSERT_EQ(store.ListCookies(&list, "example.com", "/docs", NOW), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 3);
  ASSERT_EQ(store.ListCookies(&list, "example.com", nullptr, NOW), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 4) << "badexample.com is not below example.com";
  // Listing with a later clock hides e but leaves it in the store, as the count of 4 further down
  // still includes it.
  ASSERT_EQ(store.ListCookies(&list, nullptr, nullptr, NOW + 5), STATUS_OK);
  EXPECT_EQ(list.GetCount(), 5) << "an expired cookie is not listed";
  EXPECT_EQ(store.DeleteCookies(u"badexample.com", u"", u""), STATUS_OK);

  // Below "docs" means "/docs" and "/docs/...", not "/docsx"; the name
  // must match exactly when given.
  EXPECT_EQ(store.DeleteCookies(u".example.com", u"docs", u"B"), STATUS_ERROR);
  EXPECT_EQ(store.DeleteCookies(u"example.com", u"docs", u""), STATUS_OK);
  EXPECT_EQ(store.GetCount(), 4);
  EXPECT_EQ(store.DeleteCookies(u"www.example.com", u"/docs", u"d"), STATUS_OK);
  EXPECT_EQ(store.DeleteCookies(u"example.org", u"", u""), STATUS_ERROR);
  EXPECT_EQ(Header(store, "http://www.example.com/docsx/"), "c=3; a=1");

  uni_char buffer[12];
  ASSERT_EQ(store.ListCookies(&list, "example.com", nullptr, NOW), STATUS_OK);
  ASSERT_EQ(list.GetCount(), 2);
  // The length comes back without the terminator, and the domain without its leading dot: 11
  // characters, which need a buffer of 12.
  EXPECT_EQ(CookieDomainText(*list.Get(0), buffer, 12), 11u);
  EXPECT_EQ(std::u16string(buffer), u"example.com");
  EXPECT_EQ(CookieDomainText(*list.Get(0), buffer, 11), 0u) << "no room for the terminator";
  // The buffer still held example.com from the call before, so a 0 here shows that a failed call
  // writes an empty string.
  EXPECT_EQ(buffer[0], 0);

  store.Clear();
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(Header(store, "http://www.example.com/"), "");
}

// A listing's path text: from the cookie's path node up, "/" then the
// name put in front for every node with a name.
std::string PathText(const CookieNode* node) {
  std::string text;
  // Walking from deep up to docs, text is first "deep/" and then "docs/deep/". A nameless node
  // adds nothing, so a cookie with path / gives an empty text.
  for (; node; node = node->Parent())
    if (!node->Name().empty()) text = std::string(node->Name()) + "/" + text;
  return text;
}

TEST_F(CookieStoreTest, ListedCookiesHavePathAndDomainNodesThatShareTheirParts) {
  CookieStore store;
  // The cookie names run from a in row order, because the lookup below turns the first letter into
  // a row index: c lands in slot 2.
  const struct {
    const char* url;
    const char* header;
    const char* path_text;
    const char16_t* domain_text;
  } cases[] = {
      {"http://www.example.com/", "a=1; Path=/", "", u"www.example.com"},
      {"http://www.example.com/", "b=1; Path=/docs", "docs/", u"www.example.com"},
      {"http://www.example.com/", "c=1; Path=/docs/deep/", "docs/deep/", u"www.example.com"},
      {"http://www.example.com/", "d=1; Path=/docs//deep", "docs/deep/", u"www.example.com"},
      {"http://www.example.com/", "e=1; Domain=.example.com; Path=/x", "x/", u"example.com"},
      {"http://other.org/p/q", "f=1", "p/", u"other.org"},
  };
  for (const auto& c : cases) Set(store, c.url, c.header);
  CookieStore::CookieList list;
  ASSERT_EQ(store.ListCookies(&list, nullptr, nullptr, NOW), STATUS_OK);
  ASSERT_EQ(list.GetCount(), static_cast<int32_t>(std::size(cases)));
  const Cookie* by_name[std::size(cases)] = {};
  for (const Cookie* cookie : list) by_name[cookie->name.CStr()[0] - 'a'] = cookie;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Cookie* cookie = by_name[i];
    ASSERT_NE(cookie, nullptr) << cases[i].header;
    ASSERT_NE(cookie->path_node, nullptr) << cases[i].header;
    EXPECT_EQ(PathText(cookie->path_node), cases[i].path_text) << cases[i].header;
    uni_char buffer[64];
    CookieDomainText(cookie->domain_node, buffer, std::size(buffer));
    EXPECT_EQ(std::u16string(buffer), cases[i].domain_text) << cases[i].header;
  }
  // Equal paths are one node; the domains of one site share their labels.
  EXPECT_EQ(by_name[2]->path_node, by_name[3]->path_node);
  EXPECT_EQ(by_name[1]->path_node, by_name[2]->path_node->Parent());
  EXPECT_EQ(by_name[0]->domain_node->Parent(), by_name[4]->domain_node);
  EXPECT_EQ(by_name[4]->domain_node->Parent()->Parent(), nullptr);
  uni_char small[11];
  EXPECT_EQ(CookieDomainText(by_name[4]->domain_node, small, std::size(small)), 0u) << "no room for the terminator";
  EXPECT_EQ(small[0], 0);

  // A later listing makes its own nodes; the cookies it leaves out have none.
  ASSERT_EQ(store.ListCookies(&list, "other.org", nullptr, NOW), STATUS_OK);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(PathText(list.Get(0)->path_node), "p/");
  EXPECT_EQ(by_name[0]->path_node, nullptr);
}

TEST_F(CookieStoreTest, RunningOutOfMemoryLeavesAWorkingStore) {
  UrlParts url;
  Parse("http://www.example.com:8080/dir/", &url);
  const uint64_t failures = SweepAllocationFailures([&] {
    // A run starts from an empty store, and each step is carried out even if an earlier one ran
    // out of memory, to check that the store stays usable after a failure.
    CookieStore store;
    const Status set = store.SetCookieHeader(url, "a=\"x\\\"y\"; Version=1; Port=\"8080\"; Max-Age=60, b=2; Version=1", true, NOW);
    const Status more = store.SetCookieHeader(url, "c=3; Domain=.example.com; Path=/", false, NOW);
    ByteString header;
    int version = 0;
    const Status built = store.BuildCookieHeader(url, NOW, &header, &version);
    MemoryRecordFileIo io;
    const Status saved = store.Save(&io, NOW);
    // A failure fires once; the checks' own allocations must not fail.
    const bool hit = CoreAllocator::InjectedFailureHit();
    if (!hit) CoreAllocator::FailNthAllocation(0);
    for (const Status& s : {set, more, built, saved}) EXPECT_TRUE(s == STATUS_OK || s == STATUS_NO_MEMORY);
    if (!hit) {
      // Cookies a and b take their path from /dir/ and so precede c with path /. The outer quotes
      // of a's value are gone while the backslash stays, and the request's port is in a's list.
      EXPECT_EQ(std::string(header.CStr()), "$Version=1; a=x\\\"y; $Port=\"8080\"; b=2; c=3");
    }
  });
  EXPECT_GT(failures, 5u);
}

class CookieFileTest : public CookieStoreTest {
 protected:
  std::string Saved(CookieStore& store, int64_t now = NOW) {
    MemoryRecordFileIo io;
    EXPECT_EQ(store.Save(&io, now), STATUS_OK);
    return std::string(reinterpret_cast<const char*>(io.Written().Data()), io.Written().Length());
  }
  Status Load(CookieStore& store, const std::string& bytes, int64_t now = NOW) {
    MemoryRecordFileIo io(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return store.Load(&io, now);
  }
  // Five cookies of which three are fit for the file: session has no lifetime, and discarded
  // carries Discard, which wins over its Max-Age. The cookie named first must stay the first one
  // set, as the damage test computes where its record ends.
  void Fill(CookieStore& store) {
    Set(store, "http://www.example.com/", "first=1; Max-Age=1000; Domain=.example.com");
    Set(store, "http://www.example.com:8080/docs/", "second=\"a b\"; Version=1; Port=\"8080,80\"; Max-Age=1000; Domain=.example.com", true);
    Set(store, "https://www.example.com/", "third=3; Secure; HttpOnly; Max-Age=1000");
    Set(store, "http://www.example.com/", "session=1");
    Set(store, "http://www.example.com/", "discarded=1; Version=1; Max-Age=1000; Discard", true);
  }
};

TEST_F(CookieFileTest, PersistentCookiesComeBackAfterARestart) {
  CookieStore before;
  Fill(before);
  const std::string file = Saved(before);
  const std::string want_http = Header(before, "http://www.example.com:8080/docs/");
  const std::string want_https = Header(before, "https://www.example.com/docs/");

  CookieStore after;
  ASSERT_EQ(Load(after, file), STATUS_OK);
  EXPECT_EQ(after.GetCount(), 3);
  // second leads for its longer path, and first follows. third is Secure and so stays out of this
  // http request.
  EXPECT_EQ(Header(after, "http://www.example.com:8080/docs/"), "$Version=1; second=a b; $Domain=\".example.com\"; $Port=\"8080,80\"; first=1");
  // https uses port 443, which is not in second's list of 8080 and 80, so second is left out.
  EXPECT_EQ(Header(after, "https://www.example.com/docs/"), "first=1; third=3");
  // For a script third is hidden too: the HttpOnly mark has come back from the file.
  EXPECT_EQ(Header(after, "https://www.example.com/docs/", nullptr, NOW, true), "first=1");
  EXPECT_NE(want_http.find("session=1"), std::string::npos);
  EXPECT_NE(want_https.find("session=1"), std::string::npos);

  // Cookies that expired while the browser was closed stay behind.
  CookieStore later;
  // The lifetimes of 1000 seconds have just run out, and an intact file with nothing left to keep
  // is still a success.
  ASSERT_EQ(Load(later, file, NOW + 1000), STATUS_OK);
  EXPECT_EQ(later.GetCount(), 0);
}

TEST_F(CookieFileTest, CookiesOfEqualPathKeepTheirHeaderOrderAfterARestart) {
  // Made host cookie first, domain cookie second: the file must not put
  // them in domain order, which would send the domain cookie first.
  CookieStore before;
  Set(before, "http://www.example.com/", "host=1; Max-Age=1000");
  Set(before, "http://www.example.com/", "wide=2; Max-Age=1000; Domain=.example.com");
  ASSERT_EQ(Header(before, "http://www.example.com/"), "host=1; wide=2");
  CookieStore after;
  ASSERT_EQ(Load(after, Saved(before)), STATUS_OK);
  EXPECT_EQ(Header(after, "http://www.example.com/"), "host=1; wide=2");
}

TEST_F(CookieFileTest, ADamagedFileKeepsWhatCameBeforeTheDamage) {
  CookieStore full;
  Fill(full);
  const std::string file = Saved(full);
  CookieStore one;
  Set(one, "http://www.example.com/", "first=1; Max-Age=1000; Domain=.example.com");
  // A store with the first cookie alone saves to the file's start and that one record, so its
  // length is the offset where the second record begins in the full file.
  const size_t first_end = Saved(one).size();

  // A record claiming 100 KB, after the first cookie.
  const std::string huge = url_testing::WithHugeRecordAfterFirst(file, first_end);

  const std::string garbage = url_testing::GarbageRecordFile();

  struct Case {
    const char* what;
    std::string bytes;
    int count;
    bool damaged;
  };
  // The cut leaves 9 bytes of the second record, so the first cookie loads and the rest is lost.
  // An empty file counts as damaged, too.
  const Case cases[] = {
      {"whole", file, 3, false},
      {"cut in the second record", file.substr(0, first_end + 9), 1, true},
      {"a 100 KB record", huge, 1, true},
      {"garbage", garbage, 0, true},
      {"empty", "", 0, true},
  };
  for (const Case& c : cases) {
    CookieStore store;
    const uint32_t mark = Mark();
    const Status status = Load(store, c.bytes);
    EXPECT_EQ(store.GetCount(), c.count) << c.what;
    EXPECT_EQ(status.IsError(), c.damaged) << c.what;
    EXPECT_EQ(MessagesSince(mark).empty(), !c.damaged) << c.what << ": " << MessagesSince(mark);
  }
}

TEST_F(CookieFileTest, RecordsThatBreakTheRulesAreSkipped) {
  // Written by hand: a good cookie, one with a CR in its value, one with no
  // name, then another good one.
  MemoryRecordFileIo io;
  RecordFile file;
  ASSERT_EQ(file.OpenForWriting(&io, CookieStore::FILE_APP_VERSION, 1, 4), STATUS_OK);
  // Puts one cookie in a record by field tag: 1 name, 2 value, 3 domain, 4 path. The time under
  // tag 6 lies 100 seconds after NOW, so Load at NOW does not drop the record as expired.
  auto write = [&](const char* name, const char* value) {
    FileRecord record(1, file);
    // An empty name leaves tag 1 out altogether, which makes the record one without a name and not
    // one with an empty name.
    if (*name) {
      ASSERT_EQ(record.WriteStringRecord(1, name), STATUS_OK);
    }
    ASSERT_EQ(record.WriteStringRecord(2, value), STATUS_OK);
    ASSERT_EQ(record.WriteStringRecord(3, "www.example.com"), STATUS_OK);
    ASSERT_EQ(record.WriteStringRecord(4, "/"), STATUS_OK);
    ASSERT_EQ(record.WriteInt64Record(6, NOW + 100), STATUS_OK);
    ASSERT_EQ(record.WriteIntRecord(7, 0), STATUS_OK);
    ASSERT_EQ(record.WriteIntRecord(8, 0), STATUS_OK);
    ASSERT_EQ(record.WriteInto(file), STATUS_OK);
  };
  write("a", "1");
  write("b", "x\ry");
  write("", "2");
  write("c", "3");
  ASSERT_EQ(file.Close(), STATUS_OK);
  const std::string bytes(reinterpret_cast<const char*>(io.Written().Data()), io.Written().Length());
  CookieStore store;
  const uint32_t mark = Mark();
  // The error tells that something was skipped, yet c, which comes after both bad records, is
  // loaded. This differs from a damaged file, where reading ends at the damage.
  EXPECT_EQ(Load(store, bytes), STATUS_BAD_FORMAT);
  EXPECT_EQ(Header(store, "http://www.example.com/"), "a=1; c=3");
  EXPECT_EQ(MessagesSince(mark), "A cookie record that breaks the rules was skipped|A cookie record that breaks the rules was skipped");
}

}  // namespace
