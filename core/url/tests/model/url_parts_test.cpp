/*
 * Checks how URL names are parsed, resolved against a base and written back. Most tests go through
 * one helper that parses the base, parses the reference against it and rebuilds the name, so a
 * wrong result may come from either the parser or the builder. The tables hold references with
 * their expected names. Separate tests cover length limits, embedded NULs, blanks, names that must
 * survive a round trip, and failed allocations.
 */
#include "core/url/model/url_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/model/host_ace.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/resource/content_codes.h"

namespace {

// Name and type keep their defaults when parsing fails, so the status has to be looked at first.
struct Parsed {
  Status status = STATUS_OK;
  std::string name;  // request form, with the fragment
  int type = -1;
};

// A null base name means the reference must stand alone. If the base itself is refused, its status
// is returned and the reference is never parsed, so a refusal in a test with a base can stem from
// either text.
Parsed Resolve(const UrlSchemeTable& schemes, const char* base_name, const std::string& reference) {
  UrlParts base;
  Parsed result;
  if (base_name) {
    result.status = ParseUrlName(schemes, base_name, nullptr, &base);
    if (result.status != STATUS_OK) return result;
  }
  UrlParts parts;
  result.status = ParseUrlName(schemes, reference, base_name ? &base : nullptr, &parts);
  if (result.status != STATUS_OK) return result;
  ByteString name;
  EXPECT_EQ(BuildUrlName(parts, 0, true, &name), STATUS_OK);
  result.name = name.CStr();
  result.type = parts.type;
  return result;
}

struct ResolveCase {
  const char* reference;
  const char* expected;
};

// The reference resolution examples of the URI syntax, normal and abnormal,
// on their base; "http:g" is read as relative on an http base.
TEST(UrlResolveTest, StandardExamples) {
  // The base path is /b/c/d;p, and a relative path replaces what follows its last slash: "../g"
  // becomes /b/c/../g and then /b/g. Surplus ".." steps stop at the root, so "../../../../g" gives
  // /g. Dots after "?" or "#" are left alone. "?y" keeps d;p and replaces the query, while an
  // empty reference keeps the query as well.
  const ResolveCase cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http://a/b/c/g"},
  };
  UrlSchemeTable schemes;
  for (const ResolveCase& c : cases) {
    const Parsed got = Resolve(schemes, "http://a/b/c/d;p?q", c.reference);
    EXPECT_EQ(got.status, STATUS_OK) << c.reference;
    EXPECT_EQ(got.name, c.expected) << c.reference;
  }
}

struct OurCase {
  const char* base;  // null: the reference stands alone
  const char* reference;
  const char* expected;  // null: refused with the status
  int type;
  Status status;
};

TEST(UrlResolveTest, SchemesPortsHostsAndCredentials) {
  // Default ports go by scheme: 80 is dropped for http but kept for https. In the last row,
  // "..//x" on /a/b leaves the path //x, which written straight after "foo:" would read as a host
  // named x, so the name gets "/." in front of it.
  const OurCase cases[] = {
      // The internal scheme under both spellings, each keeping its own.
      {nullptr, "about:blank", "about:blank", URL_TYPE_INTERNAL, STATUS_OK},
      {nullptr, "ABOUT:blank", "about:blank", URL_TYPE_INTERNAL, STATUS_OK},
      {nullptr, "nimbo:blank", "nimbo:blank", URL_TYPE_INTERNAL, STATUS_OK},
      {"about:blank", "#top", "about:blank#top", URL_TYPE_INTERNAL, STATUS_OK},
      // A script keeps its "#", "?" and dots; another scheme's "http:" is absolute.
      {"http://a/b", "javascript:f('#x')?a/../b", "javascript:f('#x')?a/../b", URL_TYPE_JAVASCRIPT, STATUS_OK},
      {"http://a/b", "JavaScript:void(0)", "javascript:void(0)", URL_TYPE_JAVASCRIPT, STATUS_OK},
      {"ftp://a/b", "http:g", "http:g", URL_TYPE_HTTP, STATUS_OK},
      // Data is opaque to dot removal.
      {nullptr, "data:text/plain,a/../b", "data:text/plain,a/../b", URL_TYPE_DATA, STATUS_OK},
      {nullptr, "file:///c/dir/x.txt", "file:///c/dir/x.txt", URL_TYPE_FILE, STATUS_OK},
      {"file:///c/dir/x.txt", "../y.txt", "file:///c/y.txt", URL_TYPE_FILE, STATUS_OK},
      // Case, default ports, the empty path.
      {nullptr, "HTTP://WWW.Example.COM", "http://www.example.com/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://h:80/x", "http://h/x", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "https://h:443", "https://h/", URL_TYPE_HTTPS, STATUS_OK},
      {nullptr, "https://h:80/", "https://h:80/", URL_TYPE_HTTPS, STATUS_OK},
      {nullptr, "ftp://h:21/f", "ftp://h/f", URL_TYPE_FTP, STATUS_OK},
      {nullptr, "http://h:/x", "http://h/x", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://h:65535/", "http://h:65535/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://h:65536/", nullptr, 0, STATUS_BAD_FORMAT},
      {nullptr, "http://h:8a/", nullptr, 0, STATUS_BAD_FORMAT},
      {nullptr, "http://[::1]:8080/", "http://[::1]:8080/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://[FE80::1/", nullptr, 0, STATUS_BAD_FORMAT},
      {nullptr, "http://a b/", nullptr, 0, STATUS_BAD_FORMAT},
      {nullptr, "http://a<b/", nullptr, 0, STATUS_BAD_FORMAT},
      // Hosts beyond ASCII are stored in their encoded form.
      {nullptr, "http://b\xC3\xBC" "cher.de/", "http://xn--bcher-kva.de/", URL_TYPE_HTTP, STATUS_OK},
      {"http://xn--bcher-kva.de/a", "//www.k\xC3\xB6ln.de", "http://www.xn--kln-sna.de/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://b\xFC" "cher.de/", nullptr, 0, STATUS_BAD_FORMAT},
      // Credentials stay as written; the last "@" ends them.
      {nullptr, "http://u:p@h/", "http://u:p@h/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://u@x:p@h/", "http://u@x:p@h/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://:p@h/", "http://:p@h/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "http://@h/", "http://h/", URL_TYPE_HTTP, STATUS_OK},
      {"http://u:p@h/a/b", "c", "http://u:p@h/a/c", URL_TYPE_HTTP, STATUS_OK},
      {"http://u:p@h/a/b", "//h2/", "http://h2/", URL_TYPE_HTTP, STATUS_OK},
      // Unknown schemes keep their name and port; blanks around a name go.
      {nullptr, "x-Foo://h:80/a/./b", "x-foo://h:80/a/b", URL_TYPE_UNKNOWN, STATUS_OK},
      {nullptr, " \t http://h/ \n", "http://h/", URL_TYPE_HTTP, STATUS_OK},
      {nullptr, "relative/only", nullptr, 0, STATUS_BAD_FORMAT},
      {nullptr, "", nullptr, 0, STATUS_BAD_FORMAT},
      // A path led by "//" without an authority keeps reading as a path.
      {"foo:/a/b", "..//x", "foo:/.//x", URL_TYPE_UNKNOWN, STATUS_OK},
  };
  UrlSchemeTable schemes;
  for (const OurCase& c : cases) {
    const Parsed got = Resolve(schemes, c.base, c.reference);
    EXPECT_EQ(got.status, c.status) << c.reference;
    // Rows that expect a refusal check the status alone, so the type of 0 in them is a filler.
    if (c.expected) {
      EXPECT_EQ(got.name, c.expected) << c.reference;
      EXPECT_EQ(got.type, c.type) << c.reference;
    }
  }
}

TEST(UrlResolveTest, NamesWithANulAreRefused) {
  UrlSchemeTable schemes;
  UrlParts parts;
  EXPECT_EQ(ParseUrlName(schemes, std::string_view("http://h/\0x", 11), nullptr, &parts), STATUS_BAD_FORMAT);
}

TEST(UrlResolveTest, LongNamesAndHostsAreRefused) {
  UrlSchemeTable schemes;
  const std::string prefix = "http://h/";
  // Exactly as long as the limit allows, prefix included, so one more byte must tip it over.
  const std::string at_limit = prefix + std::string(URL_MAX_NAME_BYTES - prefix.size(), 'a');
  EXPECT_EQ(Resolve(schemes, nullptr, at_limit).status, STATUS_OK);
  EXPECT_EQ(Resolve(schemes, nullptr, at_limit + "a").status, STATUS_OUT_OF_RANGE);

  std::string host;
  while (host.size() < URL_MAX_HOST_BYTES) host += "abcdefg.";
  // The loop adds eight bytes at a time and may overshoot, so the host is cut back to exactly the
  // limit. Its labels are short, which leaves the total length as the thing tested.
  host.resize(URL_MAX_HOST_BYTES);
  EXPECT_EQ(Resolve(schemes, nullptr, "http://" + host + "/").status, STATUS_OK);
  EXPECT_EQ(Resolve(schemes, nullptr, "http://" + host + "x/").status, STATUS_OUT_OF_RANGE);
  // Short before encoding, too long after it.
  std::string wide;
  // Each pass adds 3 bytes that become the 8 bytes of "xn--tda." when encoded, so with "de" the
  // host grows from 182 to 482 bytes.
  for (int i = 0; i < 60; ++i) wide += "\xC3\xBC.";
  EXPECT_EQ(Resolve(schemes, nullptr, "http://" + wide + "de/").status, STATUS_OUT_OF_RANGE);
}

// The names are already in the form the builder writes, so parsing and building must change
// nothing. "foo:/.//x" has to keep its "/.", and "x:" must not gain a slash.
TEST(UrlResolveTest, NamesBuildBackToThemselves) {
  const char* names[] = {"http://u:p@h:81/a/b?c#d", "foo:/.//x", "mailto:a@b.c?subject=x", "about:blank#f",
                         "file:///", "x:", "http://[::1]/", "nimbo:config"};
  UrlSchemeTable schemes;
  for (const char* name : names) {
    const Parsed once = Resolve(schemes, nullptr, name);
    ASSERT_EQ(once.status, STATUS_OK) << name;
    EXPECT_EQ(once.name, name);
  }
}

TEST(UrlResolveTest, OutOfMemoryAnswersNoMemoryAndLeavesNothing) {
  // Made outside the swept body, so the failures hit the parsing and not the setting up of the
  // table.
  UrlSchemeTable schemes;
  const uint64_t runs = SweepAllocationFailures([&] {
    UrlParts base;
    UrlParts parts;
    // Credentials, a host to encode, a port, a query and a fragment send one name through many
    // parts of the parser. The literal is split after \xBC because the "c" that follows would
    // otherwise be read as another hex digit.
    Status status = ParseUrlName(schemes, "http://u:p@b\xC3\xBC" "cher.de:8080/a/b/c?q#f", nullptr, &base);
    // The second parse runs only on a base that parsed in full, since after a failure its contents
    // cannot be relied on.
    if (status == STATUS_OK) status = ParseUrlName(schemes, "../x/./y?z#w", &base, &parts);
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace

namespace {

// Blanks and control characters within a name become percent escapes, a tab turning into %09, and
// this holds for scripts too. Blanks around a name are dropped instead, as the scheme table above
// shows.
TEST(UrlResolveTest, BlanksInsideANameAreEscaped) {
  UrlSchemeTable schemes;
  const ResolveCase cases[] = {
      {"http://h/a b?c d#e f", "http://h/a%20b?c%20d#e%20f"},
      {"http://h/a\tb\x7F", "http://h/a%09b%7F"},
      {"javascript:f( 1 )", "javascript:f(%201%20)"},
  };
  for (const ResolveCase& c : cases) {
    const Parsed got = Resolve(schemes, nullptr, c.reference);
    EXPECT_EQ(got.status, STATUS_OK) << c.reference;
    EXPECT_EQ(got.name, c.expected) << c.reference;
  }
  // The base's trailing blank no longer ends the resolved name.
  EXPECT_EQ(Resolve(schemes, "http://h/p ?q", "").name, "http://h/p%20?q");
  // A host is the exception: a blank there refuses the name and is not escaped.
  EXPECT_EQ(Resolve(schemes, nullptr, "http://a b/").status, STATUS_BAD_FORMAT);
  // A resolved name over the limit is refused though both texts are shorter.
  const std::string half(URL_MAX_NAME_BYTES / 2 + 8, 'a');
  // Base and reference each take about half the limit. Resolving replaces "x" with the reference,
  // which gives 9 + half + 1 + half bytes, some 26 over the limit, so the length must be checked
  // again after the merge.
  EXPECT_EQ(Resolve(schemes, ("http://h/" + half + "/x").c_str(), half).status, STATUS_OUT_OF_RANGE);
}

}  // namespace
