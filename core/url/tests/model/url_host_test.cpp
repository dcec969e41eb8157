/*
 * Checks that URL names, wide or narrow, lead to one shared host entry per ASCII name, and what
 * that entry keeps: labels, parent, addresses, identity, typed name and connection count. Most
 * tests get a raw host pointer from the fixture's service, act on it and compare the state
 * afterwards. Tests about lifetime or failed allocation build a service of their own, so its end
 * or its failures leave the fixture's one alone. Socket addresses come from a factory set through
 * a free function and so shared between tests, which is why teardown removes it.
 */
#include "core/url/model/url_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "core/base/memory/own.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/prefs/ua/user_agent_builder.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/testing/url_module_fixture.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"

namespace {

// List item that adds one to the caller's counter when destroyed, so a test can see when the list
// holding it is freed. The counter must outlive the item.
class CountedInfo final : public ListItem {
 public:
  explicit CountedInfo(int* deleted) noexcept : deleted_(deleted) {}
  ~CountedInfo() override { ++*deleted_; }

 private:
  int* deleted_;
};

// Dotted IPv4 addresses with a port, as the port's addresses behave.
class AddressDouble final : public PortSocketAddress {
 public:
  Status ToString(UniString* text) override {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", ip_ >> 24, ip_ >> 16 & 255, ip_ >> 8 & 255, ip_ & 255);
    return text->SetFrom8(buffer);
  }
  Status FromString(std::u16string_view text) override {
    uint32_t ip = 0, part = 0;
    int dots = 0;
    bool digit = false;
    for (char16_t c : text) {
      // A dot needs a digit before it, so "1..2" falls through to the refusal, as does a fourth
      // dot.
      if (c == u'.' && digit && dots < 3) {
        ip = ip << 8 | part;
        part = 0;
        digit = false;
        ++dots;
      } else if (c >= u'0' && c <= u'9' && part * 10 + (c - u'0') < 256) {
        part = part * 10 + (c - u'0');
        digit = true;
      } else {
        ip_ = 0;
        return STATUS_OK;
      }
    }
    // Three dots and a digit after the last one are required, so "1.2.3" and "1.2.3." both end as
    // 0.
    ip_ = dots == 3 && digit ? (ip << 8 | part) : 0;
    return STATUS_OK;
  }
  bool IsValid() override { return ip_ != 0; }
  void SetPort(uint32_t port) override { port_ = port; }
  uint32_t GetPort() override { return port_; }
  // The cast is unchecked here and in SameHost, so the other address must be an AddressDouble too.
  // The port is copied along with the address.
  Status CopyFrom(PortSocketAddress* other) override {
    ip_ = static_cast<AddressDouble*>(other)->ip_;
    port_ = other->GetPort();
    return STATUS_OK;
  }
  bool Equals(PortSocketAddress* other) override { return SameHost(other) && port_ == other->GetPort(); }
  bool SameHost(PortSocketAddress* other) override { return ip_ == static_cast<AddressDouble*>(other)->ip_; }
  int GetNetType() override { return net_type; }

  int net_type = URL_HOST_ZONE_UNKNOWN;

 private:
  uint32_t ip_ = 0;
  uint32_t port_ = 0;
};

// Factory the tests install. It turns a null allocation into STATUS_NO_MEMORY, which the
// allocation sweep over addresses relies on.
Status MakeAddressDouble(Own<PortSocketAddress>* out) {
  *out = MakeOwn<AddressDouble>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

std::u16string Text(PortSocketAddress* address) {
  UniString text;
  EXPECT_EQ(address->ToString(&text), STATUS_OK);
  return text.CStr();
}

class UrlHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(service_.Init(), STATUS_OK); }
  // The factory outlives the fixture's service, so without this reset a later test that expects no
  // factory would find this one.
  void TearDown() override { SetUrlSocketAddressFactory(nullptr); }

  // A name that is absent or refused also answers STATUS_OK, with a null host, so callers must
  // check the pointer and not the status.
  UrlHost* Host(std::string_view name, bool create = true) {
    UrlHost* host = nullptr;
    EXPECT_EQ(service_.GetHost(name, create, &host), STATUS_OK) << name;
    return host;
  }

  UrlService service_;
};

TEST_F(UrlHostTest, OneEntryPerNameInItsAsciiForm) {
  UrlHost* host = Host("WWW.B\xc3\xa4r.DE");
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->Name().CStr(), "www.xn--br-via.de");
  EXPECT_EQ(std::u16string(host->GetHostName()), u"www.xn--br-via.de");
  EXPECT_EQ(Host("www.xn--br-via.de"), host);
  EXPECT_EQ(Host("other.de", false), nullptr);
  EXPECT_EQ(Host("", true), nullptr);
  EXPECT_EQ(Host("bad\xff", true), nullptr);
  // The lookups that answered null left no entry behind, and neither did the parent xn--br-via.de,
  // which nobody has asked for.
  EXPECT_EQ(service_.Hosts().Count(), 1);

  // URLs on one host share the entry, whatever the spelling of the name.
  UrlHandle a, b, c, mail;
  ASSERT_EQ(service_.MakeUrlNarrow(&a, nullptr, "http://www.b\xc3\xa4r.de/a", false), STATUS_OK);
  ASSERT_EQ(service_.MakeUrlNarrow(&b, nullptr, "https://WWW.xn--br-via.de:8443/", false), STATUS_OK);
  ASSERT_EQ(service_.MakeUrlNarrow(&c, nullptr, "ftp://other.de/", true), STATUS_OK);
  ASSERT_EQ(service_.MakeUrlNarrow(&mail, nullptr, "mailto:x@other.de", false), STATUS_OK);
  EXPECT_EQ(a.GetOtherAttribute(URL_PTR_HOST), reinterpret_cast<uintptr_t>(host));
  EXPECT_EQ(b.GetOtherAttribute(URL_PTR_HOST), reinterpret_cast<uintptr_t>(host));
  EXPECT_EQ(c.GetOtherAttribute(URL_PTR_HOST), reinterpret_cast<uintptr_t>(Host("other.de", false)));
  // A mail address has no host in this sense, although "other.de" follows its "@" and has an entry
  // by now.
  EXPECT_EQ(mail.GetOtherAttribute(URL_PTR_HOST), 0u);
  // The raw pointer that GetHost handed out is not counted, so it keeps nothing alive by itself.
  EXPECT_EQ(host->References(), 3);  // the table and two records
}

// A port must be 1 to 65535 in digits alone. A bad port refuses the whole name, so "example.com:0"
// gives no host, while a name without a port gives its host and port 0. The last case does not fit
// in 32 bits, so a parser that let its sum wrap could go wrong there.
TEST_F(UrlHostTest, AWideNameMayCarryAPort) {
  const struct {
    std::u16string_view name;
    const char* host;  // null: none
    uint16_t port;
  } cases[] = {
      {u"Example.com:8080", "example.com", 8080}, {u"example.com", "example.com", 0},
      {u"example.com:65535", "example.com", 65535}, {u"example.com:65536", nullptr, 0},
      {u"example.com:0", nullptr, 0},              {u"example.com:", nullptr, 0},
      {u"example.com:8o", nullptr, 0},             {u"b\u00e4r.de:81", "xn--br-via.de", 81},
      {u"example.com:99999999999", nullptr, 0},
  };
  for (const auto& c : cases) {
    UrlHost* host = nullptr;
    // Starts at 1 so that an expected 0 proves the call wrote the port, also when it gives no
    // host.
    uint16_t port = 1;
    ASSERT_EQ(service_.GetHost(c.name, &port, true, &host), STATUS_OK);
    EXPECT_EQ(port, c.port);
    if (!c.host) {
      EXPECT_EQ(host, nullptr);
      continue;
    }
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->Name().CStr(), c.host);
  }
}

TEST_F(UrlHostTest, LabelsAndParentDomains) {
  const struct {
    const char* name;
    std::vector<std::string> labels;
  } names[] = {{"a.b.example", {"a", "b", "example"}}, {"localhost", {"localhost"}}, {"a..b", {"a", "", "b"}}};
  for (const auto& row : names) {
    UrlHost* host = Host(row.name);
    ASSERT_NE(host, nullptr) << row.name;
    // The count is what tells an empty label from a missing one: "a..b" has three labels, and
    // GetLabel answers "" for its middle one just as it does for an index out of range.
    ASSERT_EQ(host->SplitLabels(), static_cast<int>(row.labels.size())) << row.name;
    for (size_t i = 0; i < row.labels.size(); ++i) EXPECT_EQ(host->GetLabel(static_cast<int>(i)), row.labels[i]);
    EXPECT_EQ(host->GetLabel(static_cast<int>(row.labels.size())), "");
    EXPECT_EQ(host->GetLabel(-1), "");
  }

  const struct {
    const char* one;
    const char* other;
    const char* common;  // null: none
  } pairs[] = {
      {"www.a.example.com", "mail.example.com", "example.com"},
      {"example.com", "www.example.com", "example.com"},
      {"x.com", "x.com", "x.com"},
      {"a.com", "b.org", nullptr},
      {"localhost", "www.localhost", "localhost"},
      {"localhost", "example.com", nullptr},
  };
  for (const auto& row : pairs) {
    UrlHost* common = Host(row.one)->FindCommonDomain(Host(row.other));
    if (!row.common) {
      EXPECT_EQ(common, nullptr) << row.one << " / " << row.other;
    } else {
      ASSERT_NE(common, nullptr) << row.one << " / " << row.other;
      EXPECT_STREQ(common->Name().CStr(), row.common);
    }
  }
  UrlHost* www = Host("www.example.com");
  UrlHost* parent = www->GetParentDomain();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent, www->GetParentDomain());
  EXPECT_EQ(parent, Host("example.com", false));
  // No step here asks for "com" by name, so this lookup without creation relies on the calls above
  // having made the entry while climbing to parents. If they stopped doing so, Host would return
  // null and this line would dereference it.
  EXPECT_EQ(Host("com", false)->GetParentDomain(), nullptr);
}

TEST_F(UrlHostTest, AHostLivesWhileHeldAndTakesItsServerInfoWithIt) {
  // Declared before the URL handle so that it is destroyed after it, since the items write to it
  // when they die.
  int deleted = 0;
  UrlHandle kept;
  {
    UrlService service;
    ASSERT_EQ(service.Init(), STATUS_OK);
    ASSERT_EQ(service.MakeUrlNarrow(&kept, nullptr, "http://www.held.example/", false), STATUS_OK);
    UrlHost* host = kept.Record()->Host();
    ASSERT_NE(host, nullptr);
    // Makes the parent while the service still exists, so its teardown has to cope with a host
    // that is linked to a parent.
    ASSERT_NE(host->GetParentDomain(), nullptr);
    for (int i = 0; i < 3; ++i) {
      Own<CountedInfo> info = MakeOwn<CountedInfo>(&deleted);
      ASSERT_NE(info, nullptr);
      // Ownership passes from the pointer to the host's list, so the item must not be freed here
      // as well.
      info.release()->AppendTo(host->ServerInfo());
    }
  }
  // The service is gone; the URL still reaches its host and the host its parent.
  const UrlHost* host = reinterpret_cast<const UrlHost*>(kept.GetOtherAttribute(URL_PTR_HOST));
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->Name().CStr(), "www.held.example");
  EXPECT_EQ(deleted, 0);
  // Dropping the URL gives up the last hold on the host, which takes its list along: the counter
  // goes from 0 to 3.
  kept = UrlHandle();
  EXPECT_EQ(deleted, 3);
}

TEST_F(UrlHostTest, OutOfMemoryGivesNoUrlAndNoHalfMadeHost) {
  // The body builds its own service, so every run starts from empty tables. It must accept a
  // failure at any step, including Init. An ASSERT inside returns from the lambda alone, not from
  // the test.
  const uint64_t runs = SweepAllocationFailures([] {
    UrlService service;
    if (service.Init() != STATUS_OK) return;
    UrlHandle url;
    const Status status = service.MakeUrlNarrow(&url, nullptr, "http://www.sweep.example/a", false);
    if (status == STATUS_OK) {
      ASSERT_NE(url.Record()->Host(), nullptr);
      EXPECT_STREQ(url.Record()->Host()->Name().CStr(), "www.sweep.example");
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(url.IsEmpty());
    }
    // The record must be in the table exactly when the caller got a URL, so a failed creation
    // leaves no record behind.
    EXPECT_EQ(service.Table().Count(), url.IsEmpty() ? 0 : 1);
    // A host entry may remain after the URL itself failed, but never more than the one that was
    // named.
    EXPECT_LE(service.Hosts().Count(), 1);
  });
  EXPECT_GT(runs, 3u);
}

// The identity is settled at the first question and kept, so the native flag must be set before
// that. Both directions are tried: clearing the flag later does not undo the native identity, and
// setting it later does not bring it.
TEST_F(UrlHostTest, TheIdentityIsWorkedOutOnceAndTheFlagChoosesTheNativeOne) {
  const UserAgentBuilder builder(nullptr, nullptr);
  UrlHost* native = Host("native.example");
  native->SetFlags(URL_HOST_NATIVE_IDENTITY | URL_HOST_LOCAL, true);
  EXPECT_EQ(native->GetUserAgentIdentity(&builder), UA_IDENTITY_NATIVE);
  native->SetFlags(URL_HOST_NATIVE_IDENTITY, false);
  // SetFlags touches just the bits it is given, so clearing one flag leaves the local flag set
  // earlier.
  EXPECT_EQ(native->Flags(), URL_HOST_LOCAL);
  EXPECT_EQ(native->GetUserAgentIdentity(&builder), UA_IDENTITY_NATIVE);  // kept

  UrlHost* plain = Host("plain.example");
  EXPECT_EQ(plain->GetUserAgentIdentity(&builder), UA_IDENTITY_BY_HOST);
  plain->SetFlags(URL_HOST_NATIVE_IDENTITY, true);
  EXPECT_EQ(plain->GetUserAgentIdentity(&builder), UA_IDENTITY_BY_HOST);
}

TEST_F(UrlHostTest, AddressesComeFromTheLookUpAndAreTriedInTurn) {
  UrlHost* host = Host("www.example.com");
  EXPECT_EQ(host->GetSocketAddress(), nullptr);  // no factory installed
  EXPECT_EQ(host->SetAddressFromText(u"10.0.0.1"), STATUS_NOT_SUPPORTED);
  EXPECT_FALSE(host->HasValidAddress());

  SetUrlSocketAddressFactory(MakeAddressDouble);
  // The same host answered null before the factory was there, so that answer must not be
  // remembered. Once made, the address object stays the same, and the checks below read the host's
  // changes through this pointer.
  PortSocketAddress* address = host->GetSocketAddress();
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(host->GetSocketAddress(), address);
  EXPECT_FALSE(host->HasValidAddress());
  EXPECT_EQ(host->NextAddress(), 0);  // no list yet
  ASSERT_EQ(host->SetAddressFromText(u"10.0.0.1"), STATUS_OK);
  EXPECT_TRUE(host->HasValidAddress());
  ASSERT_EQ(host->SetAddressFromText(u"www.example.com"), STATUS_OK);
  EXPECT_FALSE(host->HasValidAddress());

  address->SetPort(8080);
  AddressDouble first, second;
  ASSERT_EQ(first.FromString(u"192.0.2.1"), STATUS_OK);
  ASSERT_EQ(second.FromString(u"192.0.2.2"), STATUS_OK);
  // A port unlike the host's 8080, so that a look-up which copied ports would show.
  first.SetPort(1);
  ASSERT_EQ(host->StoreLookupAddress(&first), STATUS_OK);
  ASSERT_EQ(host->AddAddress(&second), STATUS_OK);
  EXPECT_EQ(Text(address), u"192.0.2.1");
  EXPECT_EQ(address->GetPort(), 8080u);  // the look-up gives addresses, not ports
  EXPECT_EQ(host->NextAddress(), 1);
  EXPECT_EQ(Text(address), u"192.0.2.2");
  // The answer is 1 again although no address is left: the current one becomes 0.0.0.0. Callers
  // need HasValidAddress to tell an address worth trying from the end of the list.
  EXPECT_EQ(host->NextAddress(), 1);
  EXPECT_EQ(Text(address), u"0.0.0.0");
  EXPECT_FALSE(host->HasValidAddress());
  EXPECT_EQ(address->GetPort(), 8080u);

  // A new look-up starts the list again.
  ASSERT_EQ(host->StoreLookupAddress(&second), STATUS_OK);
  EXPECT_EQ(Text(address), u"192.0.2.2");
  EXPECT_EQ(host->NextAddress(), 1);
  EXPECT_EQ(Text(address), u"0.0.0.0");

  second.SetPort(21);
  // Unlike a look-up result, an address set directly brings its port, so 8080 gives way to 21.
  ASSERT_EQ(host->SetSocketAddress(&second), STATUS_OK);
  EXPECT_TRUE(address->Equals(&second));

  const uint64_t runs = SweepAllocationFailures([&first, &second] {
    UrlService service;
    UrlHost* swept = nullptr;
    if (service.Init() != STATUS_OK || service.GetHost("swept.example", true, &swept) != STATUS_OK || !swept) return;
    const Status stored = swept->StoreLookupAddress(&first);
    const Status added = stored == STATUS_OK ? swept->AddAddress(&second) : stored;
    EXPECT_TRUE(added == STATUS_OK || added == STATUS_NO_MEMORY);
    if (added == STATUS_OK) {
      // Success must mean both addresses are in the list, so one step on from the first has to
      // reach the second.
      EXPECT_EQ(swept->NextAddress(), 1);
      EXPECT_TRUE(swept->GetSocketAddress()->SameHost(&second));
    }
  });
  EXPECT_GT(runs, 3u);
}

TEST_F(UrlHostTest, TheTypedNameIsKeptBesideTheAsciiName) {
  UrlHost* host = Host("www.b\xc3\xa4r.de");
  EXPECT_FALSE(host->HasTypedName());
  ASSERT_EQ(host->SetTypedName(u"WWW.B\u00c4R.de"), STATUS_OK);
  EXPECT_TRUE(host->HasTypedName());
  EXPECT_EQ(std::u16string(host->TypedName()), u"WWW.B\u00c4R.de");
  EXPECT_STREQ(host->Name().CStr(), "www.xn--br-via.de");
  ASSERT_EQ(host->SetTypedName(u""), STATUS_OK);
  EXPECT_FALSE(host->HasTypedName());

  // The host belongs to the fixture and keeps its typed name from run to run, so each run first
  // sets a known name. If the second call fails, the first name must still be there whole.
  const uint64_t runs = SweepAllocationFailures([host] {
    if (host->SetTypedName(u"first") != STATUS_OK) return;
    const Status set = host->SetTypedName(u"second");
    EXPECT_TRUE(std::u16string_view(host->TypedName()) == (set == STATUS_OK ? u"second" : u"first"));
  });
  EXPECT_GT(runs, 0u);
}

// A limit is exceeded only above its number: 4 connections with a limit of 4 are fine, 5 are not.
// The total applies to any host, so 3 and 2 connections against a total of 4 put both hosts over,
// though neither passes its own limit. A null host is judged by the total alone.
TEST_F(UrlHostTest, ConnectionLimitsCountPerHostAndOverall) {
  UrlHost* a = Host("a.example");
  UrlHost* b = Host("b.example");
  const struct {
    int a_connections, b_connections;
    int32_t per_server, total;
    bool a_over, b_over, none_over;
  } cases[] = {
      {0, 0, 4, 4, false, false, false}, {4, 0, 4, 8, false, false, false}, {5, 0, 4, 8, true, false, false},
      {3, 2, 4, 4, true, true, true},    {1, 1, 1, 2, false, false, false}, {2, 1, 1, 8, true, false, false},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < c.a_connections; ++i) a->AddCountedConnection();
    for (int i = 0; i < c.b_connections; ++i) b->AddCountedConnection();
    EXPECT_EQ(service_.Hosts().CountedConnections(), c.a_connections + c.b_connections);
    EXPECT_EQ(service_.ConnectionsOverLimit(a, c.per_server, c.total), c.a_over);
    EXPECT_EQ(service_.ConnectionsOverLimit(b, c.per_server, c.total), c.b_over);
    EXPECT_EQ(service_.ConnectionsOverLimit(nullptr, c.per_server, c.total), c.none_over);
    while (a->CountedConnections() > 0) a->RemoveCountedConnection();
    while (b->CountedConnections() > 0) b->RemoveCountedConnection();
  }
  // The overall count must ignore the surplus removal too, or it would drift away from the sum
  // over the hosts.
  a->RemoveCountedConnection();  // never below zero
  EXPECT_EQ(a->CountedConnections(), 0);
  EXPECT_EQ(service_.Hosts().CountedConnections(), 0);
}

using UrlHostFacadeTest = UrlModuleFixture;

TEST_F(UrlHostFacadeTest, TheFacadeFindsMakesAndWalksTheHosts) {
  EXPECT_EQ(facade_->FirstHost(), nullptr);
  EXPECT_EQ(facade_->GetHost(u"a.example", false), nullptr);
  UrlHost* a = facade_->GetHost(u"A.Example", true);
  UrlHost* b = facade_->GetHostNarrow("b.example", true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(facade_->GetHostNarrow("a.example", false), a);
  // A set keeps the check free of the order in which the walk meets the hosts. The parent
  // "example" must not turn up, since nothing asked for it.
  std::set<std::string> seen;
  for (UrlHost* host = facade_->FirstHost(); host; host = facade_->NextHost(host)) seen.insert(host->Name().CStr());
  EXPECT_EQ(seen, (std::set<std::string>{"a.example", "b.example"}));
}

}  // namespace
