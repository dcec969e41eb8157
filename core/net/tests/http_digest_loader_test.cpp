// Digest challenges through the HTTP loader against byte-exact python3
// peers: the session and integrity hashes, a stale nonce renewed without a
// question, and a next nonce taken from the answer. Every response value
// is recomputed here over libcrypto from what the request carried.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/net/tests/http_loader_fixture.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "core/url/tests/digest_test_texts.h"
#include "testing/scripted_server.h"

namespace {

using namespace http_loader_testing;
using digest_testing::Fields;
using digest_testing::Md5Hex;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// The realm is fixed to "r" because Expected hashes "u:r:p" with it.
std::string Challenge(const std::string& parameters) {
  return Response("401 Unauthorized", "WWW-Authenticate: Digest realm=\"r\", " + parameters + "\r\n", "challenge");
}

// The fields of the request's Authorization, empty without one.
std::map<std::string, std::string> AuthorizationOf(const std::string& request) {
  // The leading line end makes the match begin at a header line. The text searched for is 17
  // characters long, which is the offset added to reach the value.
  const size_t at = request.find("\r\nAuthorization: ");
  if (at == std::string::npos) return {};
  const size_t start = at + 17;
  return Fields(request.substr(start, request.find("\r\n", start) - start));
}

// The response value a server expects for these fields.
std::string Expected(const std::map<std::string, std::string>& f, const std::string& method, const std::string& body) {
  // User u, realm r and password p, the same pair LoadAnswering gives. For MD5-SESS this hash is
  // hashed once more with the server's nonce and the client's cnonce. A field missing from the
  // request makes at() throw, which fails the test.
  std::string ha1 = Md5Hex("u:r:p");
  if (f.at("algorithm") == "MD5-SESS") ha1 = Md5Hex(ha1 + ":" + f.at("nonce") + ":" + f.at("cnonce"));
  std::string a2 = method + ":" + f.at("uri");
  // With auth-int the body's hash joins the method and URI, so a changed body changes the
  // response; with auth the body plays no part.
  if (f.at("qop") == "auth-int") a2 += ":" + Md5Hex(body);
  return Md5Hex(ha1 + ":" + f.at("nonce") + ":" + f.at("nc") + ":" + f.at("cnonce") + ":" + f.at("qop") + ":" +
                Md5Hex(a2));
}

class HttpDigestLoaderTest : public HttpAuthLoaderFixture {
 protected:
  bool Serve(const std::vector<ServerScript>& scripts) {
    if (!server_.Start(scripts)) return false;
    port_ = server_.Port();
    return true;
  }
  std::vector<std::string> Requests() const { return RequestsOf(server_); }
  // Loads the URL, answering a question with u/p when one comes.
  void LoadAnswering(UrlHandle& url) {
    // Questions pile up over the loads of a test, so a new one shows as growth past this count. A
    // load that can use known credentials ends without a question, and then no answer is given. A
    // failed ASSERT in here leaves just this helper, not the calling test.
    const size_t before = questions_.asked.size();
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return questions_.asked.size() > before || Ended(url); }));
    if (questions_.asked.size() > before) {
      Answer("u", "p");
      ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    }
  }

  ScriptedServer server_;
};

TEST_F(HttpDigestLoaderTest, SessionAndIntegrityHashesAreSentAsTheChallengeAsks) {
  struct Case {
    const char* what;
    std::string challenge;
    int method;
    std::string body;
    std::string algorithm;
    std::string qop;
  } cases[] = {
      {"MD5-sess", "nonce=\"s1\", qop=\"auth\", algorithm=MD5-sess, opaque=\"o\"", HTTP_METHOD_GET, "", "MD5-SESS", "auth"},
      {"auth-int over auth", "nonce=\"i1\", qop=\"auth,auth-int\"", HTTP_METHOD_POST, "a=1&b=2", "MD5", "auth-int"},
  };
  // Two scripts per case, the challenge and then the page, so case i finds its unanswered request
  // at index 2 * i and the answered one at 2 * i + 1.
  std::vector<ServerScript> scripts;
  for (const Case& c : cases) {
    scripts.push_back(ServerScript().ReadRequest().Send(Challenge(c.challenge)));
    scripts.push_back(ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/html\r\n", c.what)));
  }
  ASSERT_TRUE(Serve(scripts)) << server_.Error();
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each in a folder of its own: no element is shared.
    UrlHandle url = Url("/f" + std::to_string(i) + "/page");
    UrlResource* resource = url.EnsureResource();
    ASSERT_NE(resource, nullptr);
    // The auth-int case needs a body for its hash to cover. The request goes out again after the
    // 401, and the checks below look for the body in that second request.
    if (c.method == HTTP_METHOD_POST) {
      auto* info = dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo());
      ASSERT_NE(info, nullptr);
      ASSERT_EQ(info->SetBodyText(c.body), STATUS_OK);
      ASSERT_EQ(url.SetIntAttribute(URL_INT_METHOD, c.method), STATUS_OK);
      ASSERT_EQ(url.SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);
    }
    LoadAnswering(url);
    EXPECT_EQ(UrlData(url), c.what);
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), static_cast<size_t>(2 * i + 2));
    const std::string& answered = requests[2 * i + 1];
    // For the GET case the body is empty and find returns 0, so this check matters for the POST
    // alone.
    EXPECT_NE(answered.find(c.body), std::string::npos) << answered;
    std::map<std::string, std::string> f = AuthorizationOf(answered);
    ASSERT_FALSE(f.empty()) << answered;
    // The algorithm comes back in upper case, and as MD5 when the challenge names none. Where the
    // server offers both auth and auth-int, auth-int is chosen.
    EXPECT_EQ(f["algorithm"], c.algorithm);
    EXPECT_EQ(f["qop"], c.qop);
    EXPECT_EQ(f["nc"], "00000001");
    EXPECT_EQ(f["uri"], "/f" + std::to_string(i) + "/page");
    EXPECT_EQ(f["cnonce"].size(), 44u);
    // The scripted server sends its page whatever the hash is, so a wrong response value shows up
    // just here. Expected works from the nonce, count and cnonce the request itself carried, so
    // the cnonce need not be known beforehand.
    EXPECT_EQ(f["response"], Expected(f, c.method == HTTP_METHOD_POST ? "POST" : "GET", c.body));
    ++i;
  }
}

// Three loads make five requests: /d/a is challenged and answered, /d/b is sent with the known
// nonce, called stale and sent again, and /d/c passes at once with the nonce announced in the
// previous answer.
TEST_F(HttpDigestLoaderTest, AStaleNonceIsRenewedWithoutAskingAndANextNonceIsTaken) {
  const std::string page = Response("200 OK", "Content-Type: text/html\r\n", "in");
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(Challenge("nonce=\"n1\", qop=\"auth\", opaque=\"o\"")),
                     ServerScript().ReadRequest().Send(page),
                     ServerScript().ReadRequest().Send(Challenge("nonce=\"n2\", qop=\"auth\", opaque=\"o\", stale=true")),
                     ServerScript().ReadRequest().Send(
                         Response("200 OK", "Content-Type: text/html\r\nAuthentication-Info: nextnonce=\"n3\"\r\n", "in")),
                     ServerScript().ReadRequest().Send(page)}))
      << server_.Error();
  // All three paths lie in one folder, so what /d/a learned serves the others; the test above uses
  // separate folders to prevent that.
  for (const char* path : {"/d/a", "/d/b", "/d/c"}) {
    SCOPED_TRACE(path);
    UrlHandle url = Url(path);
    LoadAnswering(url);
    EXPECT_EQ(UrlData(url), "in");
  }
  // The one question belongs to /d/a. A stale challenge must not ask again, since the user and
  // password were not refused.
  EXPECT_EQ(questions_.asked.size(), 1u);
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_TRUE(AuthorizationOf(requests[0]).empty());
  // What each request after the first must carry, in order. The count nc belongs to a nonce, not
  // to a URL: n1 serves /d/a and then /d/b, so it reaches 00000002 there.
  struct Sent {
    std::string uri, nonce, nc;
  } sent[] = {{"/d/a", "n1", "00000001"},
              // Pre-authenticated with the nonce it has; the server calls it stale.
              {"/d/b", "n1", "00000002"},
              // The new nonce counts from 1 again; the opaque stays.
              {"/d/b", "n2", "00000001"},
              // The answer's next nonce.
              {"/d/c", "n3", "00000001"}};
  // Starts at 1 because the first request carries no credentials, so request r matches row r - 1.
  // The check for five requests above keeps that index within the four rows.
  for (size_t r = 1; r < requests.size(); ++r) {
    SCOPED_TRACE(r);
    std::map<std::string, std::string> f = AuthorizationOf(requests[r]);
    ASSERT_FALSE(f.empty()) << requests[r];
    EXPECT_EQ(f["uri"], sent[r - 1].uri);
    EXPECT_EQ(f["nonce"], sent[r - 1].nonce);
    EXPECT_EQ(f["nc"], sent[r - 1].nc);
    // Holds for n3 too, although the Authentication-Info that brought it names no opaque.
    EXPECT_EQ(f["opaque"], "o");
    EXPECT_EQ(f["response"], Expected(f, "GET", ""));
  }
}

}  // namespace
