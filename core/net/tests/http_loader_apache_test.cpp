// The HTTP loader against a real apache2: Basic and Digest challenges
// answered through the authentication queue, folders that pre-authenticate,
// a password asked again after it failed, credentials in the URL and a
// POST that meets a challenge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/tests/http_loader_fixture.h"
#include "core/url/auth/auth_element.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "testing/apache_peer.h"

namespace {

using namespace http_loader_testing;
using nimbo_testing::ApachePeer;

class HttpLoaderApacheTest : public HttpAuthLoaderFixture {
 protected:
  bool StartApache(const std::string& scheme) {
    ApachePeer::Options options;
    options.files = {{"vault/a.html", "page a"}, {"vault/b.html", "page b"}, {"vault/form.html", "form page"}};
    options.guards = {{"/vault/", scheme, "vault"}};
    options.users = {{"Aladdin", "open sesame"}, {"user", "pAss"}};
    if (!apache_.Start(options)) return false;
    port_ = apache_.Port();
    return true;
  }
  // Starts the load and waits for question number `asked` (from 1).
  bool AskedFor(UrlHandle& url, size_t asked) {
    int started = 0;
    if (url.StartLoad(&router_, UrlHandle(), &started) != STATUS_OK) return false;
    return PumpUntil([&] { return questions_.asked.size() >= asked || Ended(url); }) && questions_.asked.size() == asked;
  }
  // Answers the newest question; waits for the load to end or ask again.
  void Answer(UrlHandle& url, const char* user, const char* password) {
    const size_t asked = questions_.asked.size();
    HttpAuthLoaderFixture::Answer(user, password);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url) || questions_.asked.size() > asked; }));
  }
  // Status, user and request line of each logged request.
  std::vector<std::string> Log(size_t at_least) const {
    std::vector<std::string> out;
    for (const ApachePeer::Request& request : apache_.Requests(at_least)) {
      out.push_back(std::to_string(request.status) + " " + request.user + " " + request.request_line);
    }
    return out;
  }

  ApachePeer apache_;
};

TEST_F(HttpLoaderApacheTest, ChallengesAreAnsweredThroughTheQueueAndTheFolderPreAuthenticates) {
  struct Case {
    const char* scheme;
    uint32_t flag;
  } cases[] = {{"Basic", AUTH_FLAG_BASIC}, {"Digest", AUTH_FLAG_DIGEST}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    questions_.asked.clear();
    recorder_.Clear();
    ASSERT_TRUE(StartApache(c.scheme)) << apache_.Error();
    UrlHandle first = Url("/vault/a.html");
    ASSERT_TRUE(AskedFor(first, 1));
    EXPECT_STREQ(questions_.asked[0]->Realm(), "vault");
    EXPECT_EQ(questions_.asked[0]->SchemeFlags(), c.flag);
    EXPECT_EQ(questions_.asked[0]->MessageId(), 0);
    // Apache's challenge page is held back while the question is open.
    EXPECT_TRUE(IdsOf(first).empty());
    Answer(first, "Aladdin", "open sesame");
    // Loaded: for Digest, apache's Authentication-Info verified too.
    EXPECT_EQ(first.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    EXPECT_EQ(first.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
    EXPECT_EQ(UrlData(first), "page a");

    const UrlHandle second = Load("/vault/b.html");
    EXPECT_EQ(UrlData(second), "page b");
    EXPECT_EQ(questions_.asked.size(), 1u);
    EXPECT_EQ(Log(3), (std::vector<std::string>{"401 - GET /vault/a.html HTTP/1.1", "200 Aladdin GET /vault/a.html HTTP/1.1",
                                                "200 Aladdin GET /vault/b.html HTTP/1.1"}));
    apache_.Stop();
  }
}

TEST_F(HttpLoaderApacheTest, AWrongPasswordIsAskedForAgainThenGivenUp) {
  ASSERT_TRUE(StartApache("Digest")) << apache_.Error();
  UrlHandle url = Url("/vault/a.html");
  ASSERT_TRUE(AskedFor(url, 1));
  Answer(url, "Aladdin", "open sesame?");
  ASSERT_EQ(questions_.asked.size(), 2u);
  EXPECT_EQ(questions_.asked[1]->Kind(), AUTH_REQUEST_SERVER_RETRY);
  EXPECT_EQ(questions_.asked[1]->MessageId(), NETERR_SERVER_AUTH_FAILED);
  queue_->CancelCredentials(questions_.asked[1]);
  queue_->ResumeAuthentication(questions_.asked[1]);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url) && recorder_.Has(MSG_URL_DATA_ARRIVED); }));
  // The failure page names the URL; apache's own page never shows.
  std::string page = UrlData(url);
  std::erase(page, '\0');
  EXPECT_NE(page.find("/vault/a.html"), std::string::npos) << page;
  EXPECT_EQ(page.find("Unauthorized"), std::string::npos) << page;
  std::vector<int> errors;
  for (size_t i = 0; i < recorder_.ids.size(); ++i) {
    if (recorder_.ids[i] == MSG_URL_LOAD_ERROR) errors.push_back(static_cast<int>(recorder_.seconds[i]));
  }
  EXPECT_EQ(errors, std::vector<int>{NETERR_SERVER_AUTH_FAILED});
  EXPECT_EQ(Log(2), (std::vector<std::string>{"401 - GET /vault/a.html HTTP/1.1", "401 Aladdin GET /vault/a.html HTTP/1.1"}));
}

TEST_F(HttpLoaderApacheTest, UrlCredentialsAndAChallengedPostAuthenticate) {
  ASSERT_TRUE(StartApache("Basic")) << apache_.Error();
  const UrlHandle named = Load("http://user:p%41ss@127.0.0.1:" + std::to_string(port_) + "/vault/a.html");
  EXPECT_EQ(UrlData(named), "page a");
  EXPECT_TRUE(questions_.asked.empty());
  // apache logs a request after its answer: the next one waits for the
  // line, so the log's order is the requests' order.
  EXPECT_EQ(Log(1), std::vector<std::string>{"200 user GET /vault/a.html HTTP/1.1"});

  UrlHandle post = Url("/vault/form.html");
  UrlResource* resource = post.EnsureResource();
  ASSERT_NE(resource, nullptr);
  auto* info = dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->SetBodyText("field=value"), STATUS_OK);
  ASSERT_EQ(resource->SetStringAttribute(URL_STR_BODY_TYPE, "application/x-www-form-urlencoded"), STATUS_OK);
  ASSERT_EQ(post.SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_POST), STATUS_OK);
  ASSERT_EQ(post.SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);
  ASSERT_TRUE(AskedFor(post, 1));
  Answer(post, "Aladdin", "open sesame");
  EXPECT_EQ(post.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
  EXPECT_EQ(UrlData(post), "form page");
  EXPECT_EQ(Log(3), (std::vector<std::string>{"200 user GET /vault/a.html HTTP/1.1", "401 - POST /vault/form.html HTTP/1.1",
                                              "200 Aladdin POST /vault/form.html HTTP/1.1"}));
}

}  // namespace
