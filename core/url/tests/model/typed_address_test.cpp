#include "core/url/model/typed_address.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/strings/byte_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

std::string Utf8(const UniString& text) {
  ByteString utf8;
  EXPECT_EQ(utf8.SetUtf8(text.CStr()), STATUS_OK);
  return utf8.CStr();
}

struct Case {
  const char16_t* typed;
  int flags;
  const char* name;  // null: not an address
};

TEST(TypedAddressTest, TypedTextGivesTheNameItStandsFor) {
  constexpr int G = TYPED_ADDRESS_GUESS_SCHEME;
  const Case cases[] = {
      // Hosts without a scheme, only when a guess is asked for.
      {u"www.example.com", G, "http://www.example.com"},
      {u"WWW.Example.com/a\\b?x\\y", G, "http://WWW.Example.com/a/b?x\\y"},
      {u"ftp.example.com/pub", G, "ftp://ftp.example.com/pub"},
      {u"Gopher.example.com", G, "gopher://Gopher.example.com"},
      {u"wais.example.com", G, "wais://wais.example.com"},
      {u"example.com", G, "http://example.com"},
      {u"  example.com/a b \t\n", G, "http://example.com/a b"},
      {u"localhost:8080/x", G, "http://localhost:8080/x"},
      {u"example.com:81", G, "http://example.com:81"},
      {u"user@example.com", G, "http://user@example.com"},
      {u"[::1]/", G, "http://[::1]/"},
      {u"www.example.com", 0, nullptr},
      {u"intranet", G, nullptr},
      {u".com", G, nullptr},
      {u"two words.com", G, nullptr},
      {u"   ", G, nullptr},
      {u"", G, nullptr},
      {u"exa\tmple.com", G, nullptr},
      {u"www.a\x01.com", G, nullptr},
      // Schemes the table knows: lower-cased, a server's backslashes turned.
      {u"HTTP:\\\\www.example.com\\a?b\\c#d\\e", 0, "http://www.example.com/a?b\\c#d\\e"},
      {u"https://h/", 0, "https://h/"},
      {u"Mailto:a\\b@example.com", 0, "mailto:a\\b@example.com"},
      {u"about:blank", 0, "about:blank"},
      {u"javascript:f()", G, "javascript:f()"},
      // Unknown schemes only with an authority.
      {u"Foo://bar\\baz", 0, "foo://bar\\baz"},
      {u"foo:bar", G, nullptr},
      // "FILE:" forms.
      {u"FILE:\\dir\\x.htm", 0, "file:///dir/x.htm"},
      {u"file:x.htm", 0, "file:///x.htm"},
      {u"file:///dir/x.htm", 0, "file:///dir/x.htm"},
      {u"file:////dir", 0, "file:///dir"},
      {u"file://server\\share\\x", 0, "file://server/share/x"},
      {u"file:/a?b\\c", 0, "file:///a?b\\c"},
      // Device paths: separators turned, what would end or escape a path escaped.
      {u"\\My Documents\\a#1%.htm", 0, "file:///My%20Documents/a%231%25.htm"},
      {u"/windows/x.txt", 0, "file:///windows/x.txt"},
      {u"C:\\dir\\x.txt", 0, "file:///C:/dir/x.txt"},
      {u"c:/x", 0, "file:///c:/x"},
      {u"\\\\server\\share\\x", 0, "file://server/share/x"},
      {u"\\\\\\\\x%", 0, "file:///x%25"},
  };
  UrlSchemeTable schemes;
  for (const Case& c : cases) {
    UniString out;
    const Status status = NormalizeTypedAddress(schemes, c.typed, c.flags, &out);
    const std::string label = "typed #" + std::to_string(&c - cases);
    if (!c.name) {
      EXPECT_EQ(status, STATUS_BAD_FORMAT) << label << " gave " << Utf8(out);
      continue;
    }
    ASSERT_EQ(status, STATUS_OK) << label;
    EXPECT_EQ(Utf8(out), c.name) << label;
    // What came out is a name already: it stands for itself.
    UniString again;
    ASSERT_EQ(NormalizeTypedAddress(schemes, out.CStr(), 0, &again), STATUS_OK) << label;
    EXPECT_EQ(Utf8(again), c.name) << label;
  }
}

TEST(TypedAddressTest, ARegisteredSchemeIsKnownWithoutAuthority) {
  UrlSchemeTable schemes;
  UniString out;
  EXPECT_EQ(NormalizeTypedAddress(schemes, u"Feed:x", 0, &out), STATUS_BAD_FORMAT);
  ASSERT_NE(schemes.FindOrAdd(u"feed", true, 0), nullptr);
  ASSERT_EQ(NormalizeTypedAddress(schemes, u"Feed:x", 0, &out), STATUS_OK);
  EXPECT_EQ(Utf8(out), "feed:x");
}

TEST(TypedAddressTest, OutOfMemoryLeavesTheOutTextAlone) {
  UrlSchemeTable schemes;
  const uint64_t runs = SweepAllocationFailures([&schemes] {
    UniString out;
    if (out.Set(u"old") != STATUS_OK) return;
    const Status status = NormalizeTypedAddress(schemes, u"\\My Documents\\x.htm", 0, &out);
    const std::u16string_view text(out.CStr(), static_cast<size_t>(out.Length()));
    if (status == STATUS_OK) {
      EXPECT_TRUE(text == u"file:///My%20Documents/x.htm");
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(text == u"old");
    }
  });
  EXPECT_GT(runs, 0u);
}

using TypedAddressFacadeTest = UrlModuleFixture;

TEST_F(TypedAddressFacadeTest, TheFacadeAnswersWhetherTheTextWasAnAddress) {
  UniString out;
  ASSERT_EQ(out.Set(u"stale"), STATUS_OK);
  EXPECT_FALSE(facade_->NormalizeTypedAddress(u"not an address", &out, TYPED_ADDRESS_GUESS_SCHEME));
  EXPECT_EQ(out.Length(), 0);
  EXPECT_TRUE(facade_->NormalizeTypedAddressNarrow("www.b\xc3\xa4r.de", &out, TYPED_ADDRESS_GUESS_SCHEME));
  EXPECT_EQ(Utf8(out), "http://www.b\xc3\xa4r.de");
  // Bytes that are not UTF-8 are read one character each.
  EXPECT_TRUE(facade_->NormalizeTypedAddressNarrowOrRaise("www.b\xe4r.de", &out, TYPED_ADDRESS_GUESS_SCHEME));
  EXPECT_EQ(Utf8(out), "http://www.b\xc3\xa4r.de");

  // The name makes a URL on the typed host.
  ASSERT_TRUE(facade_->NormalizeTypedAddressOrRaise(u"WWW.Example.COM\\a", &out, TYPED_ADDRESS_GUESS_SCHEME));
  UrlHandle url;
  ASSERT_EQ(facade_->GetUrl(&url, out.CStr()), STATUS_OK);
  ByteString name;
  ASSERT_EQ(url.BuildName(3, false, &name), STATUS_OK);
  EXPECT_STREQ(name.CStr(), "http://www.example.com/a");
}

}  // namespace
