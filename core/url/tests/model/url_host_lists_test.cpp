#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/base/time/current_time.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_element.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/content_codes.h"
#include "core/url/service/url_server_entry.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/url/tests/digest_test_doubles.h"

namespace {

// An address that only knows its class of network and whether it is set.
class ZoneAddress final : public PortSocketAddress {
 public:
  explicit ZoneAddress(int net = URL_HOST_ZONE_UNKNOWN, uint32_t ip = 0) : net_(net), ip_(ip) {}
  Status ToString(UniString* text) override { return text->Set(ip_ ? u"set" : u"0"); }
  Status FromString(std::u16string_view text) override {
    ip_ = text == u"0.0.0.0" ? 0 : 1;
    return STATUS_OK;
  }
  bool IsValid() override { return ip_ != 0; }
  void SetPort(uint32_t port) override { port_ = port; }
  uint32_t GetPort() override { return port_; }
  Status CopyFrom(PortSocketAddress* other) override {
    ip_ = static_cast<ZoneAddress*>(other)->ip_;
    port_ = other->GetPort();
    return STATUS_OK;
  }
  bool Equals(PortSocketAddress* other) override { return SameHost(other) && port_ == other->GetPort(); }
  bool SameHost(PortSocketAddress* other) override { return ip_ == static_cast<ZoneAddress*>(other)->ip_; }
  int GetNetType() override { return net_; }
  uint32_t Ip() const { return ip_; }

 private:
  int net_;
  uint32_t ip_;
  uint32_t port_ = 0;
};

Status MakeZoneAddress(Own<PortSocketAddress>* out) {
  *out = MakeOwn<ZoneAddress>();
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

class AuthDouble final : public UrlAuthElement {
 public:
  AuthDouble(const char* user, uint32_t port, int type, uint32_t flags, int* alive)
      : user_(user), port_(port), type_(type), flags_(flags), alive_(alive) {
    ++*alive_;
  }
  ~AuthDouble() override { --*alive_; }
  int GetUrlType() const override { return type_; }
  uint32_t GetPort() const override { return port_; }
  const char* GetUserName() const override { return user_; }
  uint32_t GetFlags() const override { return flags_; }

 private:
  const char* user_;
  uint32_t port_;
  int type_;
  uint32_t flags_;
  int* alive_;
};

// Connections as counts: idle ones close, busy entries keep theirs.
class EntryDouble final : public UrlServerEntry {
 public:
  EntryDouble(UrlHost* host, uint32_t port, bool secure, int* alive) : UrlServerEntry(host, port, secure), alive_(alive) {
    ++*alive_;
  }
  ~EntryDouble() override { --*alive_; }
  bool CloseOneIdleConnection(bool force) override {
    if (idle == 0 || (!force && connections == 1)) return false;
    --idle;
    --connections;
    return true;
  }
  void DropFinishedConnections() override {
    connections -= idle;
    idle = 0;
  }
  bool PurgeIfEmpty() override {
    if (busy) return false;
    DropFinishedConnections();
    return connections == 0 && waiting == 0;
  }
  bool KeepWhenEmpty() const override { return keep; }

  int connections = 0;
  int idle = 0;
  int waiting = 0;
  bool busy = false;
  bool keep = false;

 private:
  int* alive_;
};

class UrlHostListsTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(service_.Init(), STATUS_OK);
    SetUrlSocketAddressFactory(&MakeZoneAddress);
  }
  void TearDown() override {
    SetUrlSocketAddressFactory(nullptr);
    CoreFixture::TearDown();
  }
  UrlHost* Host(std::string_view name) {
    UrlHost* host = nullptr;
    EXPECT_EQ(service_.GetHost(name, true, &host), STATUS_OK);
    return host;
  }

  UrlService service_;
};

TEST_F(UrlHostListsTest, TheFirstTellingAddressFixesTheZone) {
  UrlHost* host = Host("zone.example");
  EXPECT_EQ(host->Zone(), URL_HOST_ZONE_UNKNOWN);
  const struct {
    int net;
    Status status;
    int zone;
  } steps[] = {
      {URL_HOST_ZONE_UNKNOWN, STATUS_OK, URL_HOST_ZONE_UNKNOWN},
      {1, STATUS_OK, 1},
      {1, STATUS_OK, 1},
      {URL_HOST_ZONE_UNKNOWN, STATUS_OK, 1},
      {0, STATUS_OUT_OF_RANGE, 1},
  };
  uint32_t ip = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(ip);
    ZoneAddress address(step.net, ++ip);
    EXPECT_EQ(host->SetSocketAddress(&address), step.status);
    EXPECT_EQ(host->Zone(), step.zone);
    // A refused address is not taken.
    const uint32_t kept = static_cast<ZoneAddress*>(host->GetSocketAddress())->Ip();
    EXPECT_EQ(kept, step.status == STATUS_OK ? ip : ip - 1);
  }
  UrlHost* proxied = Host("proxied.example");
  proxied->NoteProxied();
  EXPECT_EQ(proxied->Zone(), URL_HOST_ZONE_PROXIED);
  ZoneAddress direct(1, 7);
  EXPECT_EQ(proxied->SetSocketAddress(&direct), STATUS_OUT_OF_RANGE);
  proxied->NoteProxied();
  host->NoteProxied();
  EXPECT_EQ(host->Zone(), 1);
}

TEST_F(UrlHostListsTest, LookedUpAddressesExpire) {
  UrlHost* host = Host("expiry.example");
  ZoneAddress found(URL_HOST_ZONE_UNKNOWN, 9);
  ASSERT_EQ(host->StoreLookupAddress(&found), STATUS_OK);
  EXPECT_TRUE(host->HasValidAddress());
  clock_.Advance((URL_HOST_ADDRESS_SECONDS - 1) * 1000.0);
  EXPECT_TRUE(host->HasValidAddress());
  clock_.Advance(1000.0);
  EXPECT_FALSE(host->HasValidAddress());
  // An address given as text or copied in stays.
  ASSERT_EQ(host->SetAddressFromText(u"10.0.0.1"), STATUS_OK);
  clock_.Advance(10.0 * URL_HOST_ADDRESS_SECONDS * 1000.0);
  EXPECT_TRUE(host->HasValidAddress());
  ASSERT_EQ(host->StoreLookupAddress(&found), STATUS_OK);
  ZoneAddress copied(URL_HOST_ZONE_UNKNOWN, 3);
  ASSERT_EQ(host->SetSocketAddress(&copied), STATUS_OK);
  clock_.Advance(10.0 * URL_HOST_ADDRESS_SECONDS * 1000.0);
  EXPECT_TRUE(host->HasValidAddress());
}

TEST_F(UrlHostListsTest, CredentialsAreFoundByKindPortTypeUserAndFolder) {
  int alive = 0;
  UrlHost* host = Host("auth.example");
  host->AddRef();
  ASSERT_EQ(host->RememberAuthElement(MakeOwn<AuthDouble>("bob", 80, URL_TYPE_HTTP, 8, &alive), "/a/"), STATUS_OK);
  auto ann = MakeOwn<AuthDouble>("ann", 80, URL_TYPE_HTTP, 8, &alive);
  const UrlAuthElement* ann_element = ann.get();
  ASSERT_EQ(host->RememberAuthElement(std::move(ann), "/a/b/page.html"), STATUS_OK);
  auto proxy = MakeOwn<AuthDouble>("p", 8080, URL_TYPE_HTTP, 8 | URL_AUTH_PROXY, &alive);
  const UrlAuthElement* proxy_element = proxy.get();
  ASSERT_EQ(host->RememberAuthElement(std::move(proxy), nullptr), STATUS_OK);
  const UrlAuthElement* bob = host->FindAuthElement("bob", 80, nullptr, URL_TYPE_HTTP, 0);
  ASSERT_NE(bob, nullptr);
  EXPECT_STREQ(bob->GetUserName(), "bob");
  const struct {
    const char* user;
    uint32_t port;
    const char* path;
    int type;
    uint32_t kind;
    const UrlAuthElement* found;
  } cases[] = {
      {nullptr, 80, "/a/b/c", URL_TYPE_HTTP, 0, ann_element},  // the nearest folder first
      {"", 80, "/a/b/", URL_TYPE_HTTP, 0, ann_element},
      {"bob", 80, "/a/b/c", URL_TYPE_HTTP, 0, bob},
      {nullptr, 80, "/a/x", URL_TYPE_HTTP, 0, bob},
      {"ann", 80, "/a/x", URL_TYPE_HTTP, 0, nullptr},
      {nullptr, 80, "/z", URL_TYPE_HTTP, 0, nullptr},
      {nullptr, 81, "/a/b/c", URL_TYPE_HTTP, 0, nullptr},
      {nullptr, 80, "/a/b/c", URL_TYPE_HTTPS, 0, nullptr},
      {nullptr, 8080, "/anywhere", URL_TYPE_HTTP, URL_AUTH_PROXY, proxy_element},
      {nullptr, 8080, "/anywhere", URL_TYPE_HTTP, 0, nullptr},
      {nullptr, 80, "/a/b/c", URL_TYPE_HTTP, URL_AUTH_PROXY, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.user ? c.user : "-") << " " << c.port << " " << c.path << " " << c.type);
    EXPECT_EQ(host->FindAuthElement(c.user, c.port, c.path, c.type, c.kind), c.found);
  }
  // New credentials for the same folder replace the old ones.
  ASSERT_EQ(host->RememberAuthElement(MakeOwn<AuthDouble>("ann", 80, URL_TYPE_HTTP, 8, &alive), "/a/b/other"),
            STATUS_OK);
  EXPECT_EQ(alive, 3);
  EXPECT_NE(host->FindAuthElement("ann", 80, "/a/b/c", URL_TYPE_HTTP, 0), ann_element);
  service_.ClearHostLists();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(host->FindAuthElement(nullptr, 80, nullptr, URL_TYPE_HTTP, 0), nullptr);
  ASSERT_EQ(host->RememberAuthElement(MakeOwn<AuthDouble>("c", 80, URL_TYPE_HTTP, 8, &alive), "/"), STATUS_OK);
  host->Release();
  EXPECT_EQ(alive, 1);  // the table still holds the host
}

TEST_F(UrlHostListsTest, AnElementIsFoundByTheIdARequestRecorded) {
  UrlHost* host = Host("ids.example");
  host->AddRef();
  auto basic = MakeOwn<BasicAuthElement>(80, AUTH_FLAG_BASIC, URL_TYPE_HTTP);
  ASSERT_EQ(basic->SetCredentials("r", "u", "p"), STATUS_OK);
  BasicAuthElement* target = basic.get();
  const uint32_t first_id = target->Id();
  // The target owns its references.
  auto* reference = new AuthElementRef(target, 8080, URL_TYPE_HTTP);
  ASSERT_EQ(host->RememberAuthElement(std::move(basic), "/a/"), STATUS_OK);
  int alive = 0;
  ASSERT_EQ(host->RememberAuthElement(MakeOwn<AuthDouble>("d", 80, URL_TYPE_HTTP, 8, &alive), "/c/"), STATUS_OK);
  EXPECT_EQ(host->FindAuthElementById(reference->Id()), target) << "the target took the reference's id";
  EXPECT_EQ(host->FindAuthElementById(target->Id()), target);
  EXPECT_EQ(host->FindAuthElementById(first_id), nullptr) << "an id given up";
  EXPECT_EQ(host->FindAuthElementById(0), nullptr);
  EXPECT_EQ(Host("other.example")->FindAuthElementById(reference->Id()), nullptr);
  service_.ClearHostLists();
  host->Release();
}

TEST_F(UrlHostListsTest, AnAuthenticationAnswerReachesTheElementItsRequestRecorded) {
  LibcryptoDigestCrypto crypto;
  SetDigestCrypto(&crypto);
  UrlHost* host = Host("answers.example");
  host->AddRef();
  auto words = [](const char* text) {
    auto list = MakeOwn<NameValueList>(NV_TABLE_AUTHENTICATION_WORDS);
    EXPECT_EQ(list->Parse(text, NV_PARSE_FEATURES), STATUS_OK);
    return list;
  };
  auto digest = MakeOwn<DigestAuthElement>(80, AUTH_FLAG_DIGEST, URL_TYPE_HTTP);
  ASSERT_EQ(digest->SetCredentials(*words("nonce=\"first\", qop=\"auth\""), "r", "u", "p"), STATUS_OK);
  DigestAuthElement* element = digest.get();
  ASSERT_EQ(host->RememberAuthElement(std::move(digest), "/a/"), STATUS_OK);

  EXPECT_EQ(host->DeliverAuthenticationInfo(element->Id() + 1, *words("nextnonce=\"stray\"")), STATUS_OK);
  EXPECT_STREQ(element->Nonce(), "first") << "no element has that id";
  EXPECT_EQ(host->DeliverAuthenticationInfo(element->Id(), *words("nextnonce=\"second\"")), STATUS_OK);
  EXPECT_STREQ(element->Nonce(), "second");

  service_.ClearHostLists();
  host->Release();
  SetDigestCrypto(nullptr);
}

TEST_F(UrlHostListsTest, CredentialsThatCannotBeKeptGo) {
  int alive = 0;
  UrlHost* host = Host("sweep.example");
  int n = 0;
  const uint64_t failures = SweepAllocationFailures([&]() -> Status {
    const std::string path = "/folder" + std::to_string(n++) + "/page";
    return host->RememberAuthElement(MakeOwn<AuthDouble>("u", 80, URL_TYPE_HTTP, 8, &alive), path.c_str());
  });
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(alive, static_cast<int>(n - failures));
  service_.ClearHostLists();
  EXPECT_EQ(alive, 0);
}

TEST_F(UrlHostListsTest, HostsOnlyTheTableHoldsGo) {
  int alive = 0;
  UrlHost* child = Host("a.b.example");
  ASSERT_NE(child->GetParentDomain(), nullptr);  // makes b.example
  UrlHandle url;
  ASSERT_EQ(service_.MakeUrlNarrow(&url, nullptr, "http://held.example/", false), STATUS_OK);
  UrlHost* keeper = Host("keeper.example");
  ASSERT_EQ(keeper->RememberAuthElement(MakeOwn<AuthDouble>("u", 80, URL_TYPE_HTTP, 8, &alive), "/"), STATUS_OK);
  Host("plain.example");
  EXPECT_EQ(service_.Hosts().Count(), 5);
  EXPECT_EQ(service_.PeriodicCleanup(false), 3);  // a.b.example, then b.example, and plain.example
  EXPECT_EQ(service_.Hosts().Count(), 2);
  UrlHost* found = nullptr;
  ASSERT_EQ(service_.GetHost("held.example", false, &found), STATUS_OK);
  EXPECT_NE(found, nullptr);
  ASSERT_EQ(service_.GetHost("keeper.example", false, &found), STATUS_OK);
  EXPECT_NE(found, nullptr);
  url = UrlHandle();
  service_.ClearHostLists();
  EXPECT_EQ(service_.PeriodicCleanup(false), 2);
  EXPECT_EQ(service_.Hosts().Count(), 0);
}

TEST_F(UrlHostListsTest, ServerEntriesAreFoundClosedAndPurged) {
  int alive = 0;
  UrlHost* one = Host("one.example");
  UrlHost* two = Host("two.example");
  UrlServerEntryList& http = service_.HttpServers();
  auto add = [&](UrlServerEntryList& list, UrlHost* host, uint32_t port, bool secure) {
    auto entry = MakeOwn<EntryDouble>(host, port, secure, &alive);
    EntryDouble* raw = entry.get();
    list.Add(std::move(entry));
    return raw;
  };
  EntryDouble* plain = add(http, one, 80, false);
  EntryDouble* secure = add(http, one, 443, true);
  EntryDouble* other = add(http, two, 80, false);
  EntryDouble* ftp = add(service_.FtpServers(), two, 21, false);
  EXPECT_EQ(one->References(), 3);
  EXPECT_EQ(http.Find(one, 80, false), plain);
  EXPECT_EQ(http.Find(one, 443, true), secure);
  EXPECT_EQ(http.Find(one, 443, false), nullptr);
  EXPECT_EQ(http.Find(two, 80, false), other);

  plain->connections = 1, plain->idle = 1;
  other->connections = 2, other->idle = 1;
  EXPECT_FALSE(http.CloseOneIdleConnection(false, one));  // its only connection stays
  EXPECT_TRUE(http.CloseOneIdleConnection(false, nullptr));
  EXPECT_EQ(other->connections, 1);
  EXPECT_TRUE(http.CloseOneIdleConnection(true, one));
  EXPECT_EQ(plain->connections, 0);

  // Housekeeping: finished connections close, empty entries go unless busy,
  // kept, or still asked for.
  other->idle = 1;
  secure->busy = true;
  ftp->keep = true;
  EXPECT_EQ(service_.PeriodicCleanup(false), 2);
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(http.First(), secure);
  secure->busy = false;
  secure->connections = 3, secure->idle = 2, secure->waiting = 1;
  ASSERT_EQ(service_.GoOffline(), STATUS_OK);
  EXPECT_EQ(secure->connections, 1);
  EXPECT_EQ(alive, 2);
  secure->waiting = 0;
  secure->idle = 1;
  ASSERT_EQ(service_.GoOffline(), STATUS_OK);
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(one->References(), 1);
  service_.NotifyStop(true);
  EXPECT_TRUE(service_.IsStopping());
  service_.NotifyStop(false);
  EXPECT_FALSE(service_.IsStopping());
}

class UrlHostPrefsTest : public UrlHostListsTest {
 protected:
  void SetUp() override {
    UrlHostListsTest::SetUp();
    prefs_.Start();
  }
  void TearDown() override {
    prefs_.Stop();
    UrlHostListsTest::TearDown();
  }
  std::u16string Proxy(int type, UrlHost* host) {
    UniString text;
    EXPECT_EQ(service_.GetProxyServer(type, host, &text), STATUS_OK);
    return text.CStr();
  }
  UrlPrefsRunning prefs_;
};

TEST_F(UrlHostPrefsTest, AllowedPortsLiftTheBlock) {
  UrlHost* host = Host("mail.example");
  EXPECT_TRUE(service_.IsBlockedPort(host, 25, URL_TYPE_HTTP));
  EXPECT_FALSE(service_.IsBlockedPort(host, 21, URL_TYPE_FTP));
  prefs_.SetString("Network", "Allowed Ports", u"25; 110");
  const struct {
    uint32_t port;
    bool blocked;
  } cases[] = {{25, false}, {110, false}, {119, true}, {8080, false}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(service_.IsBlockedPort(host, c.port, URL_TYPE_HTTP), c.blocked);
  }
}

TEST_F(UrlHostPrefsTest, EachTypeHasItsOwnProxy) {
  UrlHost* host = Host("www.example");
  EXPECT_EQ(Proxy(URL_TYPE_HTTP, host), u"");
  prefs_.SetString("Proxy", "HTTP server", u"proxy:8080");
  prefs_.SetString("Proxy", "HTTPS server", u"secure:443");
  prefs_.SetString("Proxy", "FTP server", u"ftp-proxy:21");
  EXPECT_EQ(Proxy(URL_TYPE_HTTP, host), u"");  // not in use yet
  prefs_.SetInt("Proxy", "Use HTTP", 1);
  prefs_.SetInt("Proxy", "Use FTP", 1);
  EXPECT_EQ(Proxy(URL_TYPE_HTTP, host), u"proxy:8080");
  EXPECT_EQ(Proxy(URL_TYPE_HTTPS, host), u"");
  EXPECT_EQ(Proxy(URL_TYPE_FTP, host), u"ftp-proxy:21");
  EXPECT_EQ(Proxy(URL_TYPE_FILE, host), u"");
  prefs_.SetInt("Proxy", "Use HTTPS", 1);
  EXPECT_EQ(Proxy(URL_TYPE_HTTPS, host), u"secure:443");
}

TEST_F(UrlHostPrefsTest, SomeHostsGoDirect) {
  prefs_.SetString("Proxy", "No Proxy Servers", u"*.corp.example;direct.example:8080, .lan");
  const struct {
    const char* host;
    uint32_t port;
    bool local_names;
    bool check;
    bool proxied;
  } cases[] = {
      {"www.example", 80, false, true, true},       {"intranet", 80, false, true, false},
      {"intranet", 80, true, true, true},           {"127.0.0.1", 80, true, true, false},
      {"a.corp.example", 80, false, true, false},   {"A.B.CORP.EXAMPLE", 80, false, true, false},
      {"corp.example", 80, false, true, true},      {"direct.example", 8080, false, true, false},
      {"direct.example", 80, false, true, true},    {"printer.lan", 80, false, true, false},
      {"a.corp.example", 80, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << ":" << c.port);
    prefs_.SetInt("Proxy", "Use Proxy On Local Names Check", c.local_names ? 1 : 0);
    prefs_.SetInt("Proxy", "No Proxy Servers Check", c.check ? 1 : 0);
    EXPECT_EQ(service_.MayUseProxy(Host(c.host), c.port), c.proxied);
  }
}

}  // namespace

namespace {

// Each call of the security hooks as "kind host [now]", in order.
std::vector<std::string> g_hook_calls;

void Record(const char* kind, UrlHost* host, std::string suffix = "") {
  g_hook_calls.push_back(std::string(kind) + " " + host->Name().CStr() + suffix);
}

class UrlHostHooksTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    g_hook_calls.clear();
    UrlHostSecurityHooks hooks;
    hooks.forget_sessions = [](UrlHost* host) { Record("sessions", host); };
    hooks.expire_client_certificates = [](UrlHost* host, uint32_t now) {
      Record("expire", host, " " + std::to_string(now));
    };
    hooks.forget_credentials = [](UrlHost* host) { Record("credentials", host); };
    hooks.delete_server_info = [](UrlHost* host) { Record("delete", host); };
    SetUrlHostSecurityHooks(hooks);
    service_ = MakeOwn<UrlService>();
    ASSERT_EQ(service_->Init(), STATUS_OK);
    for (const char* name : {"a.example", "b.example"}) {
      UrlHost* host = nullptr;
      ASSERT_EQ(service_->GetHost(name, true, &host), STATUS_OK);
      host->AddRef();  // kept through the housekeeping
      held_.push_back(host);
    }
  }
  void TearDown() override {
    service_ = nullptr;
    for (UrlHost* host : held_) host->Release();
    SetUrlHostSecurityHooks(UrlHostSecurityHooks());
    CoreFixture::TearDown();
  }
  // The calls since the last look.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(g_hook_calls);
    return calls;
  }

  Own<UrlService> service_;
  std::vector<UrlHost*> held_;
};

using Calls = std::vector<std::string>;

bool SameCalls(Calls got, Calls want) {
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  return got == want;
}

}  // namespace

TEST_F(UrlHostHooksTest, EachHousekeepingCallReachesEveryHost) {
  EXPECT_TRUE(TakeCalls().empty());  // making hosts calls nothing
  clock_.SetWallMs(1.6e12 + 7000);
  service_->PeriodicCleanup(false);
  EXPECT_TRUE(SameCalls(TakeCalls(), {"expire a.example 1600000007", "expire b.example 1600000007"}));
  service_->PeriodicCleanup(true);
  EXPECT_EQ(TakeCalls().size(), 2u);

  service_->ForgetTlsSessions();
  EXPECT_TRUE(SameCalls(TakeCalls(), {"sessions a.example", "sessions b.example"}));
  service_->ClearHostLists();
  EXPECT_TRUE(SameCalls(TakeCalls(), {"credentials a.example", "credentials b.example"}));
}

TEST_F(UrlHostHooksTest, TheEndingServiceForgetsCredentialsThenDeletesServerInfoWhileItHoldsTheHosts) {
  for (UrlHost* host : held_) host->Release();
  held_.clear();  // only the table holds them now
  service_ = nullptr;
  const Calls calls = TakeCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_TRUE(SameCalls(calls, {"credentials a.example", "delete a.example", "credentials b.example",
                                "delete b.example"}));
  for (size_t i = 0; i < calls.size(); i += 2) {
    EXPECT_EQ(calls[i].substr(0, 12), "credentials ") << i;
    EXPECT_EQ(calls[i + 1].substr(7), calls[i].substr(12)) << i;  // the same host next
  }
}
