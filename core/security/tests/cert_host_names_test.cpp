/*
 * Checks how the names in a certificate are matched against a host: the rules for one name, the
 * order in which the kinds of names are asked, address entries and the parsing of address texts.
 * Names and hosts meet in a UrlService, so the fixture starts one and each CertHostNames works on
 * it. The tests fill the name lists, call MatchHost and read the name that matched; single
 * patterns go straight to MatchName. The last two tests need no service.
 */
#include "core/security/cert/cert_host_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/url/service/url_service.h"

namespace {

class CertHostNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(service_.Init(), STATUS_OK); }

  // Passing true makes the host entry if there is none, so the returned host is known to the
  // service from then on.
  UrlHost* Host(std::string_view name) {
    UrlHost* host = nullptr;
    EXPECT_EQ(service_.GetHost(name, true, &host), STATUS_OK);
    EXPECT_NE(host, nullptr) << name;
    return host;
  }

  static void Add(CertHostNames::NameList& list, std::string_view name) {
    // The text goes in as bytes with a length, so nothing depends on a terminator. AddName returns
    // 0 on success.
    ASSERT_EQ(CertHostNames::AddName(list, reinterpret_cast<const uint8_t*>(name.data()), name.size()), 0);
  }

  static std::string Matched(const CertHostNames& names) {
    std::string text;
    for (const uni_char* p = names.MatchedName().CStr(); p && *p; ++p) text += char(*p);
    return text;
  }

  UrlService service_;
};

TEST_F(CertHostNamesTest, OneNameAgainstAHost) {
  Host("bücher.example");
  Host("other.d.t");
  const struct {
    const char* host;
    // A std::string keeps the zero bytes inside some patterns. As a plain C string,
    // "h.d.t\0.evil.example" would end after "h.d.t" and match the host.
    std::string pattern;
    bool match;
  } cases[] = {
      {"h.d.t", "h.d.t", true},
      {"h.d.t", "H.D.T", true},
      {"h.d.t", "*.d.t", true},
      {"h.d.t", "*.t", false},
      {"h.d.t", "*.h.d.t", false},
      {"h.d.t", "d.t", false},
      {"d.t", "*.d.t", false},
      // A wildcard needs two labels after it, so never covers a whole
      // top-level domain.
      {"d.t", "*.t", false},
      {"d.t", "*", false},
      {"h.d.t", "*.*.t", false},
      {"h.d.t", "h*.d.t", false},
      {"h.d.t", "*h.d.t", false},
      {"h.d.t", "h.*.t", false},
      {"xn--bcher-kva.example", "xn--*.example", false},
      {"xn--bcher-kva.example", "xn--bcher-kva.example", true},
      {"xn--bcher-kva.example", "bücher.example", true},
      {"intranet", "intranet", true},
      {"intranet", "*.intranet", false},
      // Names outside host syntax never match, whatever they begin with.
      {"h.d.t", std::string("h.d.t\0.evil.example", 19), false},
      {"h.d.t", std::string("*.d.t\0", 6), false},
      {"h.d.t", "h.d.t.", false},
      {"h.d.t", ".h.d.t", false},
      {"h.d.t", "h..d.t", false},
      {"h.d.t", "h d.t", false},
      {"h.d.t", "", false},
      {"h_d.t", "h_d.t", false},
      // Names of no known host match nothing and make no entry.
      {"h.d.t", "unseen.example", false},
      {"h.d.t", "*.unseen.example", false},
      // An address host is named only by an address entry.
      {"127.0.0.1", "127.0.0.1", false},
      {"127.0.0.1", "*.0.0.1", false},
  };
  for (const auto& c : cases) {
    UrlHost* host = nullptr;
    ASSERT_EQ(service_.GetHost(c.host, true, &host), STATUS_OK);
    // The service can report success and still give no host for a name; such a row must not expect
    // a match.
    if (host == nullptr) {
      EXPECT_FALSE(c.match) << c.host;
      continue;
    }
    CertHostNames names(&service_);
    // Counted before the match, to see how many host entries the match itself makes.
    int32_t hosts = service_.Hosts().Count();
    EXPECT_EQ(names.MatchName(c.pattern, host, true), c.match) << c.host << " ~ " << c.pattern;
    // The parent domain entry may be made for a wildcard; nothing else.
    EXPECT_LE(service_.Hosts().Count(), hosts + 1) << c.pattern;
    // Looked up with false, so that the check does not make the very entry it looks for.
    UrlHost* unseen = nullptr;
    ASSERT_EQ(service_.GetHost("unseen.example", false, &unseen), STATUS_OK);
    EXPECT_EQ(unseen, nullptr);
  }
  CertHostNames names(&service_);
  // The table matches this same pattern and host with true as the last argument; with false the
  // wildcard is refused.
  EXPECT_FALSE(names.MatchName("*.d.t", Host("h.d.t"), false));
  EXPECT_FALSE(names.MatchName("h.d.t", nullptr, true));
}

TEST_F(CertHostNamesTest, DnsNamesFirstAndTheSubjectOnlyWithoutThem) {
  UrlHost* host = Host("h.d.t");
  Host("other.example");
  {
    CertHostNames names(&service_);
    Add(names.DnsNames(), "other.example");
    Add(names.DnsNames(), "*.d.t");
    Add(names.DnsNames(), "h.d.t");
    Add(names.CommonNames(), "h.d.t");
    EXPECT_TRUE(names.MatchHost(host));
    // The wildcard stands before the exact name in the list, so it is the one reported. The result
    // is the certificate's name, not the host's.
    EXPECT_EQ(Matched(names), "*.d.t");
  }
  {
    // Subject names are not asked when DNS names are present.
    CertHostNames names(&service_);
    Add(names.DnsNames(), "other.example");
    Add(names.CommonNames(), "h.d.t");
    ASSERT_EQ(names.ServerNameExt().Set(reinterpret_cast<const uint8_t*>("h.d.t"), 5), STATUS_OK);
    // Both the subject name and the server name extension would match alone, but a DNS name that
    // does not match is enough to shut them out.
    EXPECT_FALSE(names.MatchHost(host));
    EXPECT_EQ(Matched(names), "");
  }
  {
    CertHostNames names(&service_);
    ASSERT_EQ(names.ServerNameExt().Set(reinterpret_cast<const uint8_t*>("h.d.t"), 5), STATUS_OK);
    Add(names.CommonNames(), "other.example");
    // Without DNS names the extension is asked too, and it matches although the only common name
    // does not.
    EXPECT_TRUE(names.MatchHost(host));
    EXPECT_EQ(Matched(names), "h.d.t");
  }
  {
    CertHostNames names(&service_);
    Add(names.CommonNames(), "other.example");
    Add(names.CommonNames(), "H.d.T");
    EXPECT_TRUE(names.MatchHost(host));
    // Case is ignored in the comparison, but the matched name keeps the certificate's spelling.
    EXPECT_EQ(Matched(names), "H.d.T");
    names.Clear();
    EXPECT_FALSE(names.MatchHost(host));
    EXPECT_FALSE(names.MatchHost(nullptr));
  }
}

TEST_F(CertHostNamesTest, AddressHostsMatchAddressEntriesOnly) {
  UrlHost* host = Host("127.0.0.1");
  const uint8_t loopback[] = {127, 0, 0, 1};
  const uint8_t other[] = {127, 0, 0, 2};
  CertHostNames names(&service_);
  Add(names.DnsNames(), "127.0.0.1");
  Add(names.CommonNames(), "127.0.0.1");
  // The right text in a DNS or common name does not count for an address host.
  EXPECT_FALSE(names.MatchHost(host));
  ASSERT_EQ(CertHostNames::AddName(names.IpAddresses(), other, sizeof(other)), 0);
  EXPECT_FALSE(names.MatchHost(host));
  ASSERT_EQ(CertHostNames::AddName(names.IpAddresses(), loopback, sizeof(loopback)), 0);
  EXPECT_TRUE(names.MatchHost(host));
  // The entry holds four raw bytes; the matched name is their dotted text.
  EXPECT_EQ(Matched(names), "127.0.0.1");
  // A DNS host is not named by the address of the same text.
  UrlHost* named = Host("h.d.t");
  CertHostNames by_address(&service_);
  ASSERT_EQ(CertHostNames::AddName(by_address.IpAddresses(), loopback, sizeof(loopback)), 0);
  EXPECT_FALSE(by_address.MatchHost(named));
}

TEST(CertAddressLiteralTest, Forms) {
  const struct {
    const char* text;
    // An empty list marks a text that must be refused, for which the parser returns size 0.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"127.0.0.1", {127, 0, 0, 1}},
      {"0.0.0.0", {0, 0, 0, 0}},
      {"255.255.255.255", {255, 255, 255, 255}},
      {"256.0.0.1", {}},
      {"1.2.3", {}},
      {"1.2.3.4.5", {}},
      {"1.2.3.", {}},
      {"1..3.4", {}},
      {"1.2.3.4x", {}},
      {"h.d.t", {}},
      {"::1", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"[::1]", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"2001:db8::ff00:42", {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x00, 0x00, 0x42}},
      {"1:2:3:4:5:6:7:8", {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}},
      {"::ffff:10.1.2.3", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 1, 2, 3}},
      {"::", std::vector<uint8_t>(16, 0)},
      {"1::2::3", {}},
      {"1:2:3:4:5:6:7", {}},
      {"1:2:3:4:5:6:7:8:9", {}},
      {"12345::", {}},
      {":1::", {}},
      {"1:", {}},
      {"g::1", {}},
      {"[::1", {}},
  };
  for (const auto& c : cases) {
    uint8_t out[16] = {};
    size_t size = CertParseAddressLiteral(c.text, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + size), c.bytes) << c.text;
  }
}

TEST(CertHostNamesMemoryTest, AFailedAddAddsNothing) {
  uint64_t runs = SweepAllocationFailures([] {
    CertHostNames::NameList list;
    const uint8_t name[] = "h.d.t";
    // The value -2 reports that memory ran out, and the list must then be as empty as before. The
    // array also holds a terminator, which the length 5 leaves out.
    if (CertHostNames::AddName(list, name, 5) == -2) {
      EXPECT_EQ(list.GetCount(), 0);
    } else {
      ASSERT_EQ(list.GetCount(), 1);
      EXPECT_EQ(list.Get(0)->Length(), 5u);
    }
  });
  // Guards against a sweep that never ran the body and so proved nothing.
  EXPECT_GT(runs, 0u);
}

}  // namespace
