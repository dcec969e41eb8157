// Where the HTTP loader sends a request: the preference proxy of the
// scheme and its refusals, the request text, and the credentials the URL
// itself names.
#include <gtest/gtest.h>

#include <string>

#include "core/base/console/console_module.h"
#include "core/base/testing/core_fixture.h"
#include "core/net/loaders/http_loader.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_prefs_running.h"

namespace {

// Proxy settings may change between two calls of Plan, and the next plan follows them. The
// preferences start last in SetUp, once the core has its console and URL modules.
class HttpRequestPlanTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    prefs_.Start();
  }
  void TearDown() override {
    // The preferences stop while the core and its modules are still up, the reverse of the order
    // in SetUp.
    prefs_.Stop();
    CoreFixture::TearDown();
  }
  // Copies of what a plan says, since the plan itself is gone when Plan returns. When made is
  // false the other fields keep their defaults.
  struct Planned {
    bool made = false;
    std::string server;
    int port = 0;
    bool via_proxy = false;
    std::string request;
    std::string path;
  };
  Planned Plan(const char* name) {
    UrlHandle url;
    EXPECT_EQ(UrlModule::Current()->Service()->MakeUrlNarrow(&url, nullptr, name, false), STATUS_OK);
    HttpRequestPlan plan;
    Planned out;
    // Building runs inside a recovery frame, so an error raised on the way fails this expectation
    // and does not leave the test.
    EXPECT_TRUE(RecoveryFrame::Run([&] { out.made = BuildHttpRequestPlan(url, &plan); }).IsOk());
    if (!out.made) return out;
    out.server = plan.target->Server()->Name().CStr();
    out.port = plan.target->ServerPort();
    out.via_proxy = plan.via_proxy;
    out.request = plan.target->RequestText().CStr();
    if (plan.path_at != std::string::npos) out.path = out.request.substr(plan.path_at);
    return out;
  }
  ConsoleModule console_;
  UrlModule urls_;
  UrlPrefsRunning prefs_;
};

TEST_F(HttpRequestPlanTest, ThePreferenceProxyAndWhereItIsNotUsed) {
  Planned direct = Plan("http://www.example.com:8080/p?q=1#f");
  ASSERT_TRUE(direct.made);
  EXPECT_FALSE(direct.via_proxy);
  EXPECT_EQ(direct.server, "www.example.com");
  EXPECT_EQ(direct.port, 8080);
  // Neither the port nor the fragment gets into the request text; the query does.
  EXPECT_EQ(direct.request, "/p?q=1");
  EXPECT_EQ(Plan("http://www.example.com").request, "/");
  EXPECT_FALSE(Plan("ftp://files.example.com/a").made);  // not without a proxy

  prefs_.SetInt("Proxy", "Use HTTP", 1);
  prefs_.SetString("Proxy", "HTTP server", u"proxy.example.net:3128");
  prefs_.SetInt("Proxy", "Use HTTPS", 1);
  prefs_.SetString("Proxy", "HTTPS server", u"secure.example.net");
  // An entry with a leading dot covers the names that end in it: a.corp.example goes direct, while
  // corp.example.com still uses the proxy.
  prefs_.SetString("Proxy", "No Proxy Servers", u"intra.example.org, .corp.example");
  struct Case {
    const char* url;
    bool via_proxy;
    const char* server;
    int port;
    const char* request;
    const char* path;
  } cases[] = {
      {"http://www.example.com/p?q=1", true, "proxy.example.net", 3128, "http://www.example.com/p?q=1", "/p?q=1"},
      // The tunnel's request names only the path; a proxy without a port is on 80.
      {"https://bank.example.com/login", true, "secure.example.net", 80, "/login", "/login"},
      {"http://127.0.0.1/x", false, "127.0.0.1", 80, "/x", "/x"},
      {"http://intranet/x", false, "intranet", 80, "/x", "/x"},
      {"http://intra.example.org/x", false, "intra.example.org", 80, "/x", "/x"},
      {"http://a.corp.example/x", false, "a.corp.example", 80, "/x", "/x"},
      {"http://corp.example.com/x", true, "proxy.example.net", 3128, "http://corp.example.com/x", "/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const Planned planned = Plan(c.url);
    ASSERT_TRUE(planned.made);
    EXPECT_EQ(planned.via_proxy, c.via_proxy);
    EXPECT_EQ(planned.server, c.server);
    EXPECT_EQ(planned.port, c.port);
    EXPECT_EQ(planned.request, c.request);
    EXPECT_EQ(planned.path, c.path);
  }
  // A name without a dot, such as intranet, went direct in the table above; with this set to 1 it
  // goes to the proxy.
  prefs_.SetInt("Proxy", "Use Proxy On Local Names Check", 1);
  EXPECT_TRUE(Plan("http://intranet/x").via_proxy);
  prefs_.SetInt("Proxy", "No Proxy Servers Check", 0);
  EXPECT_TRUE(Plan("http://intra.example.org/x").via_proxy);
  EXPECT_FALSE(Plan("http://127.0.0.1/x").via_proxy);
}

// Each half is unescaped by itself before the ":" joins them, so "a%3Ab" and "c" encode a:b:c. An
// empty pair or one of 8193 bytes (8000 + 1 + 192) still returns STATUS_OK; the empty header is
// what tells the caller to send nothing.
TEST(UrlBasicCredentials, EscapesAreUndoneInEachHalfAndOverlongPairsAreNotSent) {
  struct Case {
    std::string user;
    std::string password;
    const char* header;
  } cases[] = {
      {"user", "p%41ss", "Basic dXNlcjpwQXNz"},             // user:pAss
      {"a%3Ab", "c", "Basic YTpiOmM="},                     // a:b:c, the escaped ":" in the user
      {"Aladdin", "open%20sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
      {"", "", ""},
      {std::string(8000, 'u'), std::string(192, 'p'), ""},  // 8193 bytes with the ":"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.substr(0, 10));
    ByteString header;
    ASSERT_EQ(MakeUrlBasicCredentials(c.user, c.password, &header), STATUS_OK);
    EXPECT_EQ(std::string(header.CStr()), c.header);
  }
}

}  // namespace
