// The HTTP loader through a scripted proxy over real sockets: 407
// challenges answered through the queue (Basic and Digest), an https URL
// tunnelled over the clear TLS double, and a 305 whose proxy is never used
// while 127.0.0.1 goes direct.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/net/http_server_entry.h"
#include "core/net/loaders/host_expansion_loader.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/net/tests/proxy_tls_double.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "core/url/testing/url_prefs_running.h"
#include "core/url/tests/digest_test_texts.h"
#include "testing/scripted_server.h"

namespace {

using namespace http_loader_testing;
using digest_testing::Fields;
using digest_testing::Md5Hex;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// The value of a header in a request's bytes, empty when absent.
std::string HeaderOf(const std::string& request, const std::string& name) {
  const size_t at = request.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 4;
  return request.substr(start, request.find("\r\n", start) - start);
}

// A proxy connection that opens the tunnel and answers the request inside
// with an HTML page of the body.
ServerScript TunnelTo(const std::string& body) {
  return ServerScript()
      .ReadUntil("\r\n\r\n")
      .Send("HTTP/1.1 200 Connection established\r\n\r\n")
      .ReadRequest()
      .Send(Response("200 OK", "Content-Type: text/html\r\n", body));
}

class HttpLoaderProxyTest : public HttpAuthLoaderFixture {
 protected:
  Status StartModules() override {
    const CoreStartupInfo info = prefs_.Install();
    return RecoveryFrame::Run([&] { g_core.InitModules(info); });
  }
  void SetUp() override {
    HttpAuthLoaderFixture::SetUp();
    if (HasFatalFailure()) return;
    SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeUrlHttpLoader);
    SetHttpTlsLinkMaker([](NetNode* bottom, UrlHost*, uint16_t) -> NetNode* { return new ClearTls(bottom); });
  }
  void TearDown() override {
    SetHttpTlsLinkMaker(nullptr);
    SetUrlLoaderMaker(URL_TYPE_HTTPS, nullptr);
    HttpAuthLoaderFixture::TearDown();
    prefs_.RemoveFolder();
  }
  // Both schemes go through the proxy at the port.
  void UseProxy(int port) {
    const std::string narrow = "127.0.0.1:" + std::to_string(port);
    const std::u16string server(narrow.begin(), narrow.end());
    prefs_.SetInt("Proxy", "Use HTTP", 1);
    prefs_.SetString("Proxy", "HTTP server", server.c_str());
    prefs_.SetInt("Proxy", "Use HTTPS", 1);
    prefs_.SetString("Proxy", "HTTPS server", server.c_str());
  }
  UrlPrefsRunning prefs_;
};

TEST_F(HttpLoaderProxyTest, ProxyChallengesAreAnsweredThroughTheQueue) {
  const std::string digest = "Digest realm=\"gate\", nonce=\"pn0nce\", qop=\"auth\", opaque=\"p0paque\"";
  struct Case {
    const char* what;
    std::string url;
    std::string challenge;
    uint32_t flag;
    // What both request lines start with, and the digest URI.
    std::string request;
    std::string uri;
  } cases[] = {
      {"Basic", "http://origin.example/basic", "Basic realm=\"gate\"", AUTH_FLAG_BASIC,
       "GET http://origin.example/basic HTTP/1.", ""},
      {"Digest", "http://origin.example/digest", digest, AUTH_FLAG_DIGEST, "GET http://origin.example/digest HTTP/1.",
       "http://origin.example/digest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions_.asked.clear();
    const std::string refused = Response("407 Proxy Authentication Required", "Proxy-Authenticate: " + c.challenge + "\r\n", "no");
    const std::string page = Response("200 OK", "Content-Type: text/html\r\n", "through the gate");
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.Start({ServerScript().ReadRequest().Send(refused), ServerScript().ReadRequest().Send(page)}))
        << proxy.Error();
    UseProxy(proxy.Port());
    UrlHandle url = Url(c.url);
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return !questions_.asked.empty() || Ended(url); }));
    ASSERT_EQ(questions_.asked.size(), 1u);
    AuthenticationRequest* asked = questions_.asked[0];
    EXPECT_TRUE(asked->IsProxy());
    EXPECT_STREQ(asked->Realm(), "gate");
    EXPECT_EQ(asked->SchemeFlags(), c.flag);
    Answer("keeper", "k3y");
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    EXPECT_EQ(UrlData(url), "through the gate");

    const std::vector<std::string> requests = RequestsOf(proxy);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find(c.request), 0u) << requests[0];
    EXPECT_EQ(requests[1].find(c.request), 0u) << requests[1];
    EXPECT_EQ(HeaderOf(requests[0], "Proxy-Authorization"), "");
    const std::string answer = HeaderOf(requests[1], "Proxy-Authorization");
    if (c.flag == AUTH_FLAG_BASIC) {
      EXPECT_EQ(answer, "Basic a2VlcGVyOmszeQ==");  // "keeper:k3y"
      continue;
    }
    std::map<std::string, std::string> fields = Fields(answer);
    EXPECT_EQ(fields["username"], "keeper");
    EXPECT_EQ(fields["realm"], "gate");
    EXPECT_EQ(fields["uri"], c.uri);
    EXPECT_EQ(fields["nonce"], "pn0nce");
    EXPECT_EQ(fields["opaque"], "p0paque");
    EXPECT_EQ(fields["qop"], "auth");
    EXPECT_EQ(fields["nc"], "00000001");
    EXPECT_EQ(fields["response"], Md5Hex(Md5Hex("keeper:gate:k3y") + ":pn0nce:00000001:" + fields["cnonce"] + ":auth:" +
                                         Md5Hex("GET:" + c.uri)));
  }
}

TEST_F(HttpLoaderProxyTest, AnHttpsUrlTunnelsThroughTheProxy) {
  ScriptedServer proxy;
  ASSERT_TRUE(proxy.Start({TunnelTo("inside")})) << proxy.Error();
  UseProxy(proxy.Port());
  const UrlHandle url = Load("https://secure.example/inner?q=1");
  EXPECT_EQ(UrlData(url), "inside");
  const std::vector<std::string> requests = RequestsOf(proxy);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].find("CONNECT secure.example:443 HTTP/1."), 0u) << requests[0];
  // Inside the tunnel (the clear TLS double) the origin's request names only its path.
  const size_t inner = requests[0].find("\r\n\r\n") + 4;
  EXPECT_EQ(requests[0].find("GET /inner?q=1 HTTP/1.1\r\n", inner), inner) << requests[0];
  EXPECT_NE(requests[0].find("\r\nHost: secure.example\r\n", inner), std::string::npos) << requests[0];
}

TEST_F(HttpLoaderProxyTest, ATunnelRefusedWith407IsAnsweredThroughTheQueue) {
  const std::string digest = "Digest realm=\"gate\", nonce=\"tn0nce\", qop=\"auth\", opaque=\"t0paque\"";
  struct Case {
    const char* what;
    std::string challenge;
    uint32_t flag;
  } cases[] = {
      {"Basic", "Basic realm=\"gate\"", AUTH_FLAG_BASIC},
      {"Digest", digest, AUTH_FLAG_DIGEST},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions_.asked.clear();
    // The first CONNECT is refused and its connection closed; the second opens the tunnel.
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.Start(
        {ServerScript().ReadUntil("\r\n\r\n").Send(Response("407 Proxy Authentication Required",
                                                              "Proxy-Authenticate: " + c.challenge + "\r\n", "no")),
         TunnelTo("inside")}))
        << proxy.Error();
    UseProxy(proxy.Port());
    const std::string host = "gated" + std::to_string(i++) + ".example";
    UrlHandle url = Url("https://" + host + "/inner");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return !questions_.asked.empty() || Ended(url); }));
    ASSERT_EQ(questions_.asked.size(), 1u);
    EXPECT_TRUE(questions_.asked[0]->IsProxy());
    EXPECT_STREQ(questions_.asked[0]->Realm(), "gate");
    EXPECT_EQ(questions_.asked[0]->SchemeFlags(), c.flag);
    Answer("keeper", "k3y");
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(UrlData(url), "inside");

    const std::vector<std::string> requests = RequestsOf(proxy);
    ASSERT_EQ(requests.size(), 2u);
    const std::string connect = "CONNECT " + host + ":443 HTTP/1.";
    EXPECT_EQ(requests[0].find(connect), 0u) << requests[0];
    EXPECT_EQ(HeaderOf(requests[0], "Proxy-Authorization"), "");
    EXPECT_EQ(requests[1].find(connect), 0u) << requests[1];
    // The credentials go to the proxy only, never inside the tunnel.
    const size_t inner = requests[1].find("\r\n\r\n") + 4;
    EXPECT_EQ(requests[1].find("GET /inner HTTP/1.1\r\n", inner), inner) << requests[1];
    EXPECT_EQ(requests[1].find("Proxy-Authorization", inner), std::string::npos) << requests[1];
    const std::string answer = HeaderOf(requests[1].substr(0, inner), "Proxy-Authorization");
    if (c.flag == AUTH_FLAG_BASIC) {
      EXPECT_EQ(answer, "Basic a2VlcGVyOmszeQ==");  // "keeper:k3y"
      continue;
    }
    std::map<std::string, std::string> fields = Fields(answer);
    EXPECT_EQ(fields["username"], "keeper");
    EXPECT_EQ(fields["uri"], host + ":443");
    EXPECT_EQ(fields["nonce"], "tn0nce");
    EXPECT_EQ(fields["opaque"], "t0paque");
    EXPECT_EQ(fields["nc"], "00000001");
    EXPECT_EQ(fields["response"], Md5Hex(Md5Hex("keeper:gate:k3y") + ":tn0nce:00000001:" + fields["cnonce"] +
                                         ":auth:" + Md5Hex("CONNECT:" + fields["uri"])));
  }
}

TEST_F(HttpLoaderProxyTest, TheProxysOwnAnswerToATunnelIsNeverTakenAsTheOrigins) {
  // Where the proxy's redirect points: nothing may come.
  ScriptedServer named;
  ASSERT_TRUE(named.Start({ServerScript().ReadRequest().Send(Response("200 OK", "", "followed"))})) << named.Error();
  const std::string location = "Location: http://127.0.0.1:" + std::to_string(named.Port()) + "/\r\n";
  ScriptedServer proxy;
  ASSERT_TRUE(proxy.Start({ServerScript().ReadUntil("\r\n\r\n").Send(
      Response("302 Found", location + "Content-Type: text/html\r\n", "elsewhere"))}))
      << proxy.Error();
  UseProxy(proxy.Port());
  UrlHandle url = Url("https://moved.example/");
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  EXPECT_TRUE(url.GetUrlAttribute(URL_URL_REDIRECT).IsEmpty());
  EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 502);
  EXPECT_TRUE(named.Arrivals().empty());
}

// Whether the client closed the connection.
bool ClientClosed(const ScriptedServer& server, int connection) {
  for (const ScriptedServer::Arrival& arrival : server.Arrivals()) {
    if (arrival.connection == connection && !arrival.sent && arrival.bytes.empty()) return true;
  }
  return false;
}

TEST_F(HttpLoaderProxyTest, ATunnelledLoadIsDroppedSoundlyInEveryState) {
  const std::string refused =
      Response("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"gate\"\r\n", "no");
  const std::string open = "HTTP/1.1 200 Connection established\r\n\r\n";
  struct Case {
    const char* what;
    ServerScript script;
    // The drop comes once the proxy made this many sends and the client
    // had rounds to take them in, or once the URL shows the state.
    int sends;
    std::function<bool(const UrlHandle&)> reached;
    // The proxy holds its connection open until the client closes it.
    bool held;
  } cases[] = {
      {"the CONNECT unanswered", ServerScript().ReadUntil("\r\n\r\n").Stall(), 0, nullptr, true},
      {"the 407 asked about", ServerScript().ReadUntil("\r\n\r\n").Send(refused), -1,
       [this](const UrlHandle&) { return !questions_.asked.empty(); }, false},
      {"the 407's body cut", ServerScript().ReadUntil("\r\n\r\n").Send(refused.substr(0, refused.size() - 1)).Stall(),
       1, nullptr, true},
      {"inside the body",
       ServerScript().ReadUntil("\r\n\r\n").Send(open).ReadRequest().Send(
           "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\nhalf").Stall(),
       -1, [](const UrlHandle& url) { return url.GetContentLoaded() > 0; }, true},
  };
  int i = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions_.asked.clear();
    ScriptedServer proxy;
    ASSERT_TRUE(proxy.Start({c.script})) << proxy.Error();
    UseProxy(proxy.Port());
    UrlHandle url = Url("https://dropped" + std::to_string(i++) + ".example/");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    int rounds = 0;
    ASSERT_TRUE(PumpUntil([&] {
      if (c.reached) return c.reached(url);
      const std::vector<ScriptedServer::Arrival> arrivals = proxy.Arrivals();
      const auto sends = std::count_if(arrivals.begin(), arrivals.end(), [](const auto& a) { return a.sent; });
      return !arrivals.empty() && sends >= c.sends && ++rounds > 20;
    }));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
    // The last handles go: the URL goes with them, but while its question
    // waits the queue holds it and it goes with the core at the end.
    urls_held_.clear();
    url = UrlHandle();
    // What was under way ends: the proxy's connection closes, nothing is asked again.
    const size_t asked = questions_.asked.size();
    if (c.held) {
      EXPECT_TRUE(PumpUntil([&] { return ClientClosed(proxy, 0); }));
    }
    EXPECT_EQ(questions_.asked.size(), asked);
  }
}

TEST_F(HttpLoaderProxyTest, AUseProxyAnswerNeverReachesItsProxy) {
  // The proxy of the preferences and of every 305 below: nothing may come.
  ScriptedServer named;
  ASSERT_TRUE(named.Start({ServerScript().ReadRequest().Send(Response("200 OK", "", "proxied"))})) << named.Error();
  UseProxy(named.Port());
  const std::string location = "Location: http://127.0.0.1:" + std::to_string(named.Port()) + "/\r\n";
  struct Case {
    const char* what;
    std::string answer;
    std::string shown;
  } cases[] = {
      {"no body: the refusal page", Response("305 Use Proxy", location, ""), "alternative proxy"},
      {"a body: shown as it is", Response("305 Use Proxy", location + "Content-Type: text/plain\r\n", "use the proxy"),
       "use the proxy"},
  };
  std::vector<ServerScript> scripts;
  for (const Case& c : cases) scripts.push_back(ServerScript().ReadRequest().Send(c.answer));
  ScriptedServer origin;
  ASSERT_TRUE(origin.Start(scripts)) << origin.Error();
  port_ = origin.Port();
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 127.0.0.1 is asked directly although a proxy is set.
    const UrlHandle url = Load("/use" + std::to_string(i++));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 305);
    std::string shown = UrlData(url);
    for (size_t zero = shown.find('\0'); zero != std::string::npos; zero = shown.find('\0')) shown.erase(zero, 1);
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
  EXPECT_EQ(RequestsOf(origin).size(), 2u);
  EXPECT_TRUE(named.Arrivals().empty());
}

}  // namespace

namespace {

// A bare host name behind a proxy is tried name by name with HEAD probes
// that have 20 s of the core clock each; a proxy that asks for credentials
// holds its probe open past that while the user is asked. The plain name
// is tried last and never through the proxy (it is a local host).
class HostExpansionProxyTest : public HttpLoaderProxyTest {
 protected:
  void SetUp() override {
    HttpLoaderProxyTest::SetUp();
    if (HasFatalFailure()) return;
    SetUrlHostExpansionMaker(&UrlHostExpansionLoader::Make);
    prefs_.SetString("Network", "HostName Expansion Prefix", u"www;web");
    prefs_.SetString("Network", "HostName Expansion Postfix", u"");
    prefs_.SetInt("Network", "Check Local HostName", 0);
  }
  void TearDown() override {
    SetUrlHostExpansionMaker(nullptr);
    HttpLoaderProxyTest::TearDown();
  }
  // Pumps with a second of the core clock a pass, for `seconds` passes.
  void PassSeconds(int seconds) {
    int passes = 0;
    EXPECT_TRUE(PumpUntil([&] { return ++passes > seconds; }, 60000, 1000));
  }
  // Each request's method and target.
  static std::vector<std::string> Probes(const ScriptedServer& proxy) {
    std::vector<std::string> lines;
    for (const std::string& request : RequestsOf(proxy)) {
      const std::string line = request.substr(0, request.find("\r\n"));
      lines.push_back(line.substr(0, line.rfind(' ')));
    }
    return lines;
  }
  // The name the URL was sent on to, once it was.
  std::string RedirectedTo(const UrlHandle& url) {
    const UrlHandle target = url.GetUrlAttribute(URL_URL_REDIRECT);
    return target.IsEmpty() ? "" : Text(target, URL_STR_NAME);
  }
  // http://probe/page.html loading behind the proxy, whose first connection
  // plays the script and whose second answers 200.
  UrlHandle LoadBehind(const ServerScript& first) {
    if (!proxy_.Start({first, ServerScript().ReadUntil("\r\n\r\n").Send(Response("200 OK", "", ""))})) {
      ADD_FAILURE() << proxy_.Error();
      return UrlHandle();
    }
    UseProxy(proxy_.Port());
    UrlHandle url = Url("http://probe/page.html");
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    return url;
  }

  ScriptedServer proxy_;
};

TEST_F(HostExpansionProxyTest, AProbeTheProxyChallengesWaitsForItsAnswerPastTheTimeOut) {
  const std::string refused =
      Response("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"gate\"\r\n", "");
  const UrlHandle url = LoadBehind(ServerScript().ReadUntil("\r\n\r\n").Send(refused));
  ASSERT_FALSE(url.IsEmpty());
  ASSERT_TRUE(PumpUntil([&] { return !questions_.asked.empty() || Ended(url); }));
  ASSERT_EQ(questions_.asked.size(), 1u) << "the probe's 407 is no answer of the name";
  EXPECT_TRUE(questions_.asked[0]->IsProxy());
  // Three time-outs' worth of the clock: the question is still open, and
  // no other name was tried.
  PassSeconds(65);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING);
  EXPECT_EQ(Probes(proxy_), std::vector<std::string>{"HEAD http://www.probe/"});

  Answer("keeper", "k3y");
  ASSERT_TRUE(PumpUntil([&] { return !RedirectedTo(url).empty() || Ended(url); }));
  EXPECT_EQ(RedirectedTo(url), "http://www.probe/page.html");
  EXPECT_EQ(Probes(proxy_), (std::vector<std::string>{"HEAD http://www.probe/", "HEAD http://www.probe/"}));
  EXPECT_EQ(HeaderOf(RequestsOf(proxy_)[1], "Proxy-Authorization"), "Basic a2VlcGVyOmszeQ==");
}

TEST_F(HostExpansionProxyTest, ASilentProbeGivesWayToTheNextNameAfterTwentySeconds) {
  const UrlHandle url = LoadBehind(ServerScript().ReadUntil("\r\n\r\n").Stall());
  ASSERT_FALSE(url.IsEmpty());
  ASSERT_TRUE(PumpUntil([&] { return RequestsOf(proxy_).size() == 1; }));
  PassSeconds(15);
  EXPECT_EQ(Probes(proxy_).size(), 1u) << "the first probe still has its time";
  ASSERT_TRUE(PumpUntil([&] { return !RedirectedTo(url).empty() || Ended(url); }, 20000, 1000))
      << recorder_.LoadError();
  EXPECT_EQ(RedirectedTo(url), "http://web.probe/page.html");
  EXPECT_EQ(Probes(proxy_), (std::vector<std::string>{"HEAD http://www.probe/", "HEAD http://web.probe/"}));
}

TEST_F(HostExpansionProxyTest, AProxyThatCannotBeUsedSendsTheSameNameToALookUp) {
  // Only the hosts table knows the name: a look-up finds it, the proxy never does.
  wince::StandIn::SetHostAddresses("www.probe", {"127.0.0.1"});
  const UrlHandle url = LoadBehind(ServerScript().ReadUntil("\r\n\r\n").Stall());
  ASSERT_FALSE(url.IsEmpty());
  ASSERT_TRUE(PumpUntil([&] { return RequestsOf(proxy_).size() == 1; }));
  UrlHandle probe;
  ASSERT_EQ(
      UrlModule::Current()->Service()->MakeUrlNarrow(&probe, nullptr, "http://www.probe/", false),
      STATUS_OK);
  // The probe's loader hears it on the main router.
  ASSERT_EQ(
      g_core.MainRouter()->Post(MSG_URL_LOAD_ERROR, reinterpret_cast<MessageParam>(probe.Record()),
                                UrlHostExpansionLoader::PROXY_UNUSABLE),
      1);
  ASSERT_TRUE(PumpUntil([&] { return !RedirectedTo(url).empty() || Ended(url); }, 5000))
      << recorder_.LoadError();
  wince::StandIn::SetHostAddresses("www.probe", {});
  EXPECT_EQ(RedirectedTo(url), "http://www.probe/page.html");
  EXPECT_EQ(Probes(proxy_), std::vector<std::string>{"HEAD http://www.probe/"})
      << "no second probe of any name";
}

}  // namespace
