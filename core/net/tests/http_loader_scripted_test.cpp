// The HTTP loader against byte-exact python3 peers: what the request
// carries from the URL, challenges answered through the queue, and the
// response headers that become URL attributes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/net/http_server_link.h"
#include "core/net/loaders/sniff_content.h"
#include "core/net/post_part.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/auth/url_auth_queue.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "testing/scripted_server.h"

namespace {

using namespace http_loader_testing;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// Generated pages are UTF-16 after a byte order mark; their ASCII is kept.
std::string AsciiOfUtf16(const std::string& bytes) {
  std::string out;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) out += bytes[i + 1] == 0 ? bytes[i] : '?';
  return out;
}

class HttpLoaderScriptedTest : public HttpLoaderFixture {
 protected:
  void TearDown() override {
    if (UrlModule* module = UrlModule::Current()) module->AuthQueue()->SetListener(nullptr);
    HttpLoaderFixture::TearDown();
  }
  bool Serve(const std::vector<ServerScript>& scripts) {
    if (!server_.Start(scripts)) return false;
    port_ = server_.Port();
    return true;
  }
  // The request bytes each connection brought, in order.
  std::vector<std::string> Requests() const { return RequestsOf(server_); }
  std::u16string Wide(const UrlHandle& url, int id) {
    UniString text;
    EXPECT_EQ(url.CopyUniStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }
  // The disk cache, once a whole answer has shown that it keeps one.
  DiskCache* KeptWholeAnswer() {
    DiskCache* cache = KeptDiskCache();
    ScriptedServer server;
    if (!server.Start({ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/plain\r\n", "whole"))})) {
      ADD_FAILURE() << server.Error();
      return nullptr;
    }
    port_ = server.Port();
    const UrlHandle url = Load("/whole");
    EXPECT_EQ(UrlData(url), "whole");
    EXPECT_EQ(cache->GetCount(), 1);
    EXPECT_NE(cache->Find(Text(url, URL_STR_NAME)), nullptr);
    return cache;
  }
  // A failed load leaves no entry of its own and takes none away.
  void ExpectNotKept(const DiskCache* cache, const UrlHandle& url) {
    EXPECT_EQ(cache->Find(Text(url, URL_STR_NAME)), nullptr);
    EXPECT_EQ(cache->GetCount(), 1);
  }
  ScriptedServer server_;
};

TEST_F(HttpLoaderScriptedTest, CredentialsInTheUrlAreSentDecodedOnTheFirstRequest) {
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/html\r\n", "in"))}))
      << server_.Error();
  const UrlHandle url = Load("http://user:p%41ss@127.0.0.1:" + std::to_string(port_) + "/private");
  EXPECT_EQ(UrlData(url), "in");
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  // "user:pAss"
  EXPECT_NE(requests[0].find("\r\nAuthorization: Basic dXNlcjpwQXNz\r\n"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].find("%41"), std::string::npos);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_SENT_CREDENTIALS), 1);
}

TEST_F(HttpLoaderScriptedTest, AChallengeIsAnsweredThroughTheQueueAndTheFolderPreAuthenticates) {
  const std::string challenge =
      Response("401 Unauthorized", "WWW-Authenticate: Basic realm=\"vault\"\r\nContent-Type: text/html\r\n",
               "challenge body");
  const std::string page = Response("200 OK", "Content-Type: text/html\r\n", "secret");
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(challenge), ServerScript().ReadRequest().Send(page),
                     ServerScript().ReadRequest().Send(page)}))
      << server_.Error();
  AskedQuestions questions;
  UrlAuthQueue* queue = UrlModule::Current()->AuthQueue();
  queue->SetListener(&questions);
  UrlHandle url = Url("/vault/a");
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return !questions.asked.empty(); }));
  // The challenge's body is held back while credentials are asked for.
  EXPECT_TRUE(IdsOf(url).empty());
  EXPECT_EQ(std::string(questions.asked[0]->Realm()), "vault");
  ASSERT_EQ(queue->SupplyCredentials("Aladdin", "open sesame", questions.asked[0]), STATUS_OK);
  queue->ResumeAuthentication(questions.asked[0]);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url), "secret");
  const std::vector<MessageId> ids = IdsOf(url);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), MSG_URL_HEADERS_READY);

  const UrlHandle second = Load("/vault/b");
  EXPECT_EQ(UrlData(second), "secret");
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].find("Authorization:"), std::string::npos);
  const std::string answer = "\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n";
  EXPECT_NE(requests[1].find(answer), std::string::npos) << requests[1];
  EXPECT_NE(requests[2].find(answer), std::string::npos) << requests[2];
  EXPECT_EQ(questions.asked.size(), 1u);
}

TEST_F(HttpLoaderScriptedTest, AChallengeWithoutAnAuthenticateHeaderIsRefused) {
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(Response("401 Unauthorized", "Content-Type: text/html\r\n", "no"))}))
      << server_.Error();
  const UrlHandle url = Load("/closed");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 403);
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url), "no");
}

TEST_F(HttpLoaderScriptedTest, APostWhoseBodyIsGoneEndsEmptyWithoutTraffic) {
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(Response("200 OK", "", "x"))})) << server_.Error();
  UrlHandle url = Url("/form");
  ASSERT_NE(url.EnsureResource(), nullptr);
  ASSERT_EQ(url.SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_POST), STATUS_OK);
  int started = 0;
  ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url) && !IdsOf(url).empty(); }));
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(IdsOf(url), (std::vector<MessageId>{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED}));
  EXPECT_EQ(UrlData(url), "<no data>");
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(url.EnsureResource()->Listeners(), 0);
}

TEST_F(HttpLoaderScriptedTest, ResponseHeadersBecomeUrlAttributes) {
  const std::string long_refresh = "Refresh: 5; url=/" + std::string(4100, 'r') + "\r\n";
  struct Case {
    const char* what;
    std::string headers;
    int ranges;
    int refresh;
    std::u16string file_name;
  } cases[] = {
      {"plain", "", 1, -1, u""},
      {"ranges none, refresh",
       "Accept-Ranges: none\r\nRefresh: 7; url=/next\r\nContent-Disposition: attachment; filename=\"../a\\\\b/report.txt...\"\r\n",
       0, 7, u"report.txt"},
      {"ranges bytes, long refresh", "Accept-Ranges: bytes\r\n" + long_refresh, 2, -1, u""},
  };
  std::vector<ServerScript> scripts;
  for (const Case& c : cases) {
    scripts.push_back(ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/html\r\n" + c.headers, "b")));
  }
  ASSERT_TRUE(Serve(scripts)) << server_.Error();
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UrlHandle url = Load("/h" + std::to_string(i++));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_RANGES), c.ranges);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_REFRESH_DELAY), c.refresh);
    EXPECT_EQ(Wide(url, URL_USTR_FILE_NAME), c.file_name);
  }
}

TEST_F(HttpLoaderScriptedTest, AUseProxyAnswerShowsTheRefusalPageWithTheLocationEscaped) {
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(
      Response("305 Use Proxy", "Location: http://evil<script>x</script>:3128/\r\n", ""))}))
      << server_.Error();
  const UrlHandle url = Load("/p");
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(Requests().size(), 1u);
  const std::string page = AsciiOfUtf16(UrlData(url));
  EXPECT_NE(page.find("alternative proxy"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos) << page;
}

}  // namespace

namespace {

TEST_F(HttpLoaderScriptedTest, AResumeNeverValidatesWithAWeakTag) {
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(
      Response("206 Partial Content", "Content-Type: text/plain\r\nContent-Range: bytes 5-9/10\r\n", "world"))}))
      << server_.Error();
  UrlHandle url = Url("/resume");
  UrlResource* resource = url.EnsureResource();
  ASSERT_NE(resource, nullptr);
  const char* last_modified = "Mon, 28 Dec 2026 07:00:00 GMT";
  ASSERT_EQ(resource->SetStringAttribute(URL_STR_ETAG, "W/\"weak\""), STATUS_OK);
  ASSERT_EQ(resource->SetStringAttribute(URL_STR_LAST_MODIFIED, last_modified), STATUS_OK);
  CacheContent* content = nullptr;
  ASSERT_EQ(resource->EnsureContent(&content), STATUS_OK);
  ASSERT_EQ(content->Write(reinterpret_cast<const uint8_t*>("hello"), 5), STATUS_OK);
  ASSERT_EQ(resource->SetIntAttribute(URL_INT_RESUME, 1), STATUS_OK);
  ASSERT_EQ(resource->CreateLoader(&router_, UrlHandle()), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("\r\nRange: bytes=5-\r\n"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find(std::string("\r\nIf-Range: ") + last_modified + "\r\n"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[0].find("W/"), std::string::npos);
  EXPECT_EQ(UrlData(url), "helloworld");
}

TEST_F(HttpLoaderScriptedTest, KeptHeadersLeaveTheCookiesOutAndKeepTheReason) {
  const std::string answer = Response("200 Fine Thanks", "Content-Type: text/html\r\nSet-Cookie: s=1\r\nX-Kept: yes\r\n", "k");
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(answer), ServerScript().ReadRequest().Send(answer)}))
      << server_.Error();
  UrlHandle kept = Url("/kept");
  ASSERT_NE(kept.EnsureResource(), nullptr);
  ASSERT_EQ(kept.SetIntAttribute(URL_INT_KEEP_HEADERS, 1), STATUS_OK);
  int started = 0;
  ASSERT_EQ(kept.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
  ASSERT_TRUE(PumpUntil([&] { return Ended(kept); }));
  const std::string block = Text(kept, URL_STR_HEADER_BLOCK);
  EXPECT_NE(block.find("X-Kept: yes"), std::string::npos) << block;
  EXPECT_EQ(block.find("Set-Cookie"), std::string::npos) << block;
  EXPECT_EQ(Text(kept, URL_STR_REASON), "Fine Thanks");
  // Without the mark neither is kept for a plain 200.
  const UrlHandle plain = Load("/plain");
  EXPECT_EQ(Text(plain, URL_STR_HEADER_BLOCK), "");
  EXPECT_EQ(Text(plain, URL_STR_REASON), "");
}

}  // namespace

namespace {

TEST_F(HttpLoaderScriptedTest, AScriptsHeadersGoWithOneRequestOnly) {
  const std::string answer = Response("200 OK", "Content-Type: text/html\r\n", "s");
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(answer), ServerScript().ReadRequest().Send(answer)}))
      << server_.Error();
  UrlHandle url = Url("/script");
  UrlResource* resource = url.EnsureResource();
  ASSERT_NE(resource, nullptr);
  auto* info = dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->AddRequestHeader("X-Asked-By", "script"), STATUS_OK);
  for (int round = 0; round < 2; ++round) {
    int started = 0;
    ASSERT_EQ(url.StartReload(&router_, UrlHandle(), false, &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  }
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("\r\nX-Asked-By: script\r\n"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[1].find("X-Asked-By"), std::string::npos) << requests[1];
}

}  // namespace

namespace {

TEST_F(HttpLoaderScriptedTest, GivingUpShowsTheFailurePageAndARefusalItsError) {
  const std::string challenge =
      Response("401 Unauthorized", "WWW-Authenticate: Basic realm=\"vault\"\r\nContent-Type: text/html\r\n",
               "challenge body");
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(challenge), ServerScript().ReadRequest().Send(challenge),
                     ServerScript().ReadRequest().Send(challenge)}))
      << server_.Error();
  AskedQuestions questions;
  UrlAuthQueue* queue = UrlModule::Current()->AuthQueue();
  queue->SetListener(&questions);
  struct Row {
    const char* path;
    bool wrong_password_first;
    int error;  // of MSG_URL_LOAD_ERROR, 0 for none
  } rows[] = {
      {"/vault/cancelled", false, 0},
      {"/vault/refused", true, NETERR_SERVER_AUTH_FAILED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    recorder_.Clear();
    questions.asked.clear();
    UrlHandle url = Url(row.path);
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return !questions.asked.empty(); }));
    if (row.wrong_password_first) {
      ASSERT_EQ(queue->SupplyCredentials("Aladdin", "wrong", questions.asked[0]), STATUS_OK);
      queue->ResumeAuthentication(questions.asked[0]);
      ASSERT_TRUE(PumpUntil([&] { return questions.asked.size() == 2; }));
      EXPECT_EQ(questions.asked[1]->Kind(), AUTH_REQUEST_SERVER_RETRY);
    }
    queue->CancelCredentials(questions.asked.back());
    queue->ResumeAuthentication(questions.asked.back());
    ASSERT_TRUE(PumpUntil([&] { return Ended(url) && recorder_.Has(MSG_URL_DATA_ARRIVED); }));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
    const std::string page = AsciiOfUtf16(UrlData(url));
    EXPECT_NE(page.find(row.path), std::string::npos) << page;
    EXPECT_EQ(page.find("challenge body"), std::string::npos) << page;
    EXPECT_EQ(recorder_.LoadError(), row.error);
  }
}

}  // namespace

namespace {

// A body given through the URL's own calls, as a form submission gives it,
// reaches the wire with the method, in either order of the two calls: text
// (with its type, with its own header lines, or empty) and a multipart
// element. Each URL is new, so no call finds a resource made beforehand.
TEST_F(HttpLoaderScriptedTest, ABodyGivenThroughTheUrlGoesWithItsPost) {
  const std::string page = Response("200 OK", "Content-Type: text/html\r\n", "sent");
  ASSERT_TRUE(Serve(std::vector<ServerScript>(5, ServerScript().ReadRequest().Send(page)))) << server_.Error();
  const auto multipart = [] {
    Own<PostMultipart> form = MakeOwn<PostMultipart>();
    EXPECT_EQ(form->SetMultipartType("multipart/form-data", nullptr), STATUS_OK);
    for (const char* value : {"one", "tw\xc3\xb6"}) {
      Own<PostStringPart> part = MakeOwn<PostStringPart>();
      EXPECT_EQ(part->SetText(value, "", "", POST_ENCODING_NONE, nullptr), STATUS_OK);
      EXPECT_EQ(part->SetContentDisposition("form-data"), STATUS_OK);
      EXPECT_EQ(part->SetContentDispositionParameter("name", value[0] == 'o' ? "a" : "b", true), STATUS_OK);
      EXPECT_EQ(form->AddPart(std::move(part)), STATUS_OK);
    }
    return form;
  };
  const struct {
    const char* what;
    const char* text;  // null: the multipart element
    const char* type;
    bool includes_headers;
    bool method_first;
    const char* header;  // a line the request must carry
    const char* body;    // null: the multipart's parts are checked
  } cases[] = {
      {"urlencoded text", "a=1&b=%C3%B6", "application/x-www-form-urlencoded", false, false,
       "Content-Type: application/x-www-form-urlencoded", "a=1&b=%C3%B6"},
      {"the method before the body", "q=x", "text/plain", false, true, "Content-Type: text/plain", "q=x"},
      {"text with its own header lines", "Content-Type: text/csv\r\n\r\n1,2", "", true, false, "Content-Type: text/csv",
       "1,2"},
      {"an empty form", "", "application/x-www-form-urlencoded", false, true, "Content-Length: 0", ""},
      {"a multipart element", nullptr, "", false, true, "Content-Type: multipart/form-data; boundary=", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t at = &c - cases;
    UrlHandle url = Url("/post/" + std::to_string(at));
    ASSERT_EQ(url.Record()->Resource(), nullptr);
    if (c.method_first) {
      ASSERT_EQ(url.SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_POST), STATUS_OK);
    }
    if (c.text) {
      ASSERT_EQ(url.SetRequestBody(c.text, true, c.includes_headers), STATUS_OK);
    } else {
      Own<PostMultipart> form = multipart();
      size_t prepared = 0;
      ASSERT_EQ(form->PrepareMessage(POST_MODE_HTTP, &prepared), STATUS_OK);
      ASSERT_EQ(url.SetRequestBodyElement(std::move(form), true), STATUS_OK);
    }
    if (*c.type) {
      ASSERT_EQ(url.SetStringAttribute(URL_STR_BODY_TYPE, c.type), STATUS_OK);
    }
    if (!c.method_first) {
      ASSERT_EQ(url.SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_POST), STATUS_OK);
    }
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    EXPECT_EQ(UrlData(url), "sent");

    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), at + 1);
    const std::string& request = requests[at];
    EXPECT_EQ(request.find("POST /post/" + std::to_string(at) + " HTTP/1.1\r\n"), 0u) << request;
    EXPECT_NE(request.find(std::string("\r\n") + c.header), std::string::npos) << request;
    const size_t head_end = request.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos);
    const std::string body = request.substr(head_end + 4);
    EXPECT_NE(request.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos)
        << request;
    if (c.body) {
      EXPECT_EQ(body, c.body);
    } else {
      const size_t named = request.find("boundary=") + 9;
      const std::string boundary = request.substr(named, request.find("\r\n", named) - named);
      EXPECT_EQ(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\none\r\n--" + boundary +
                          "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\ntw\xc3\xb6\r\n--" + boundary + "--\r\n");
    }
  }
  // Something that is no request body part of the network layer is refused.
  class Foreign final : public UrlBodyElement {};
  EXPECT_EQ(Url("/post/foreign").SetRequestBodyElement(MakeOwn<Foreign>(), true), STATUS_NOT_SUPPORTED);
}

TEST_F(HttpLoaderScriptedTest, APostAnsweredWithAChallengeGoesAgainWithItsBody) {
  const std::string challenge =
      Response("401 Unauthorized", "WWW-Authenticate: Basic realm=\"forms\"\r\nContent-Type: text/html\r\n", "who?");
  const std::string stored = Response("200 OK", "Content-Type: text/html\r\n", "stored");
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(challenge), ServerScript().ReadRequest().Send(stored),
                     ServerScript().ReadRequest().Send(challenge), ServerScript().ReadRequest().Send(stored)}))
      << server_.Error();
  AskedQuestions questions;
  UrlAuthQueue* queue = UrlModule::Current()->AuthQueue();
  queue->SetListener(&questions);
  for (const bool element : {false, true}) {
    SCOPED_TRACE(element ? "body element" : "body text");
    questions.asked.clear();
    UrlHandle url = Url(element ? "/element/post" : "/text/post");
    UrlResource* resource = url.EnsureResource();
    ASSERT_NE(resource, nullptr);
    auto* info = dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo());
    ASSERT_NE(info, nullptr);
    if (element) {
      auto part = MakeOwn<PostStringPart>();
      ASSERT_EQ(part->SetText("a=1&b=2", "application/x-www-form-urlencoded", "", POST_ENCODING_NONE, nullptr),
                STATUS_OK);
      info->SetBodyElement(std::move(part));
    } else {
      ASSERT_EQ(info->SetBodyText("a=1&b=2"), STATUS_OK);
      ASSERT_EQ(resource->SetStringAttribute(URL_STR_BODY_TYPE, "application/x-www-form-urlencoded"), STATUS_OK);
    }
    ASSERT_EQ(resource->SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_POST), STATUS_OK);
    ASSERT_EQ(resource->SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return !questions.asked.empty(); }));
    ASSERT_EQ(queue->SupplyCredentials("Aladdin", "open sesame", questions.asked[0]), STATUS_OK);
    queue->ResumeAuthentication(questions.asked[0]);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    EXPECT_EQ(UrlData(url), "stored");
    // The URL keeps its element for a later request.
    EXPECT_EQ(info->BodyElement() != nullptr, element);
  }
  const std::vector<std::string> requests = Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (size_t i = 0; i < requests.size(); ++i) {
    const std::string& request = requests[i];
    EXPECT_EQ(request.find(i < 2 ? "POST /text/post HTTP/1.1\r\n" : "POST /element/post HTTP/1.1\r\n"), 0u) << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("\r\nContent-Length: 7\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.substr(request.size() - 7), "a=1&b=2") << request;
    EXPECT_EQ(request.find("\r\nAuthorization: Basic ") != std::string::npos, i % 2 == 1) << request;
  }
}

}  // namespace

namespace {

TEST_F(HttpLoaderScriptedTest, ASuggestedFileNameIsReadInTheCharsetTheAnswerSuggests) {
  const struct {
    const char* what;
    std::string content_type;
    std::string name;
    std::u16string expected;
  } cases[] = {
      // Bytes that would be UTF-8 are read as the charset says.
      {"the answer's charset", "text/plain; charset=ISO-8859-1", "\xc3\xa9t\xc3\xa9.txt", u"\u00c3\u00a9t\u00c3\u00a9.txt"},
      {"UTF-8", "text/plain", "\xd0\x9f\xd1\x80\xd0\xb8.txt", u"\u041f\u0440\u0438.txt"},
      {"bytes that are no UTF-8", "text/plain", "r\xe9sum\xe9.txt", u"r\u00e9sum\u00e9.txt"},
  };
  std::vector<ServerScript> scripts;
  for (const auto& c : cases) {
    scripts.push_back(ServerScript().ReadRequest().Send(Response(
        "200 OK", "Content-Type: " + c.content_type + "\r\nContent-Disposition: attachment; filename=\"" + c.name + "\"\r\n",
        "f")));
  }
  ASSERT_TRUE(Serve(scripts)) << server_.Error();
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UrlHandle url = Load("/name" + std::to_string(i++));
    EXPECT_EQ(Wide(url, URL_USTR_FILE_NAME), c.expected);
  }
}

}  // namespace

namespace {

// Answers cut short or framed wrongly end with an error, however often a
// GET is repeated, and are never kept as loaded.
TEST_F(HttpLoaderScriptedTest, CutAndMisframedAnswersFailAndAreNotKept) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* what;
    std::string answer;
    int error;
  } cases[] = {
      {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nshort",
       HTTP_ERROR_BROKEN},
      {"no last chunk", chunked + "5\r\nhello\r\n", HTTP_ERROR_BROKEN},
      {"cut inside a chunk", chunked + "a\r\nhello", HTTP_ERROR_BROKEN},
      {"a trailer that never ends", chunked + "5\r\nhello\r\n0\r\nX: 1\r\n", HTTP_ERROR_BROKEN},
      {"a size over 64 bits", chunked + "ffffffffffffffff\r\nhello\r\n0\r\n\r\n", HTTP_ERROR_GENERIC},
      {"a size over 32 bits", chunked + "100000000\r\nhello\r\n0\r\n\r\n", HTTP_ERROR_GENERIC},
      {"a negative size", chunked + "-5\r\nhello\r\n0\r\n\r\n", HTTP_ERROR_GENERIC},
      {"a 4 MB size line", chunked + std::string(4 << 20, '0') + "5\r\nhello\r\n0\r\n\r\n", HTTP_ERROR_GENERIC},
  };
  DiskCache* cache = KeptWholeAnswer();
  ASSERT_NE(cache, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    // Each connection a repeated GET opens is answered the same way.
    ASSERT_TRUE(server.Start(std::vector<ServerScript>(8, ServerScript().ReadRequest().Send(c.answer).Close())))
        << server.Error();
    port_ = server.Port();
    recorder_.Clear();
    const UrlHandle url = Load("/cut");
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), c.error);
    EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR), 1);
    EXPECT_TRUE(url.EnsureResource()->NeedsRefetch(false, 0));
    ExpectNotKept(cache, url);
  }
}

}  // namespace

namespace {

// A connection that closes before a whole header, or a status line that
// starts as HTTP's but does not read, is a failed load; bytes that cannot
// start an HTTP answer on a fresh connection are an HTTP/0.9 body.
TEST_F(HttpLoaderScriptedTest, AnswersWithoutAHeaderFailAndOnlyNonHttpBytesAreAnOldBody) {
  const struct {
    const char* what;
    std::string answer;
    int error;  // 0: loaded as an HTTP/0.9 body
  } cases[] = {
      {"an empty reply", "", HTTP_ERROR_BROKEN},
      {"a close inside the header", "HTTP/1.1 200 OK\r\nContent-Type: text/pl", HTTP_ERROR_BROKEN},
      {"a status line without a code", "HTTP/1.1 abc\r\nContent-Length: 4\r\n\r\nbody", HTTP_ERROR_GENERIC},
      {"bytes that are no HTTP", "<html>old</html>", 0},
  };
  DiskCache* cache = KeptWholeAnswer();
  ASSERT_NE(cache, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    ASSERT_TRUE(server.Start(std::vector<ServerScript>(8, ServerScript().ReadRequest().Send(c.answer).Close())))
        << server.Error();
    port_ = server.Port();
    recorder_.Clear();
    const UrlHandle url = Load("/none");
    EXPECT_EQ(recorder_.LoadError(), c.error);
    if (c.error == 0) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(url.GetIntAttribute(URL_INT_HTTP_STATUS), 200);
      EXPECT_EQ(UrlData(url), c.answer);
      continue;
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR), 1);
    EXPECT_TRUE(url.EnsureResource()->NeedsRefetch(false, 0));
    ExpectNotKept(cache, url);
  }
}

}  // namespace

namespace {

// No byte above 0x7F, and no space or control, reaches the request line:
// each goes as its escape.
TEST_F(HttpLoaderScriptedTest, TheRequestLineCarriesOnlyEscapedBytesOfAPath) {
  const struct {
    const char* what;
    std::string path;
    std::string target;
  } cases[] = {
      {"invalid UTF-8", "/p\xe9\xff.html?q=\xfe", "/p%E9%FF.html?q=%FE"},
      {"a lone continuation byte and a cut sequence", "/a\x80" "b\xe2\x82", "/a%80b%E2%82"},
      {"valid UTF-8", "/\xc3\xa9t\xc3\xa9", "/%C3%A9t%C3%A9"},
      {"escapes stay as they are", "/%41%e9", "/%41%e9"},
  };
  std::vector<ServerScript> scripts;
  for (size_t i = 0; i < std::size(cases); ++i) {
    scripts.push_back(ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/plain\r\n", "ok")));
  }
  ASSERT_TRUE(Serve(scripts)) << server_.Error();
  size_t i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const UrlHandle url = Load(c.path);
    EXPECT_EQ(UrlData(url), "ok");
    const std::vector<std::string> requests = Requests();
    ASSERT_GT(requests.size(), i);
    const std::string line = requests[i].substr(0, requests[i].find("\r\n"));
    EXPECT_EQ(line, "GET " + c.target + " HTTP/1.1");
    EXPECT_EQ(std::count_if(requests[i].begin(), requests[i].end(), [](char byte) { return (byte & 0x80) != 0; }), 0)
        << line;
    ++i;
  }
}

}  // namespace

namespace {

// A server that takes the request and then sends nothing, or trickles its
// answer a byte a second, is given up once two loading-delayed periods
// ("HTTP Loading Delayed Timeout", 30 s) in a row brought almost nothing;
// the first brings the loading-delayed notice. What a given-up answer
// brought is not kept. A slow but steady answer still loads.
TEST_F(HttpLoaderScriptedTest, SilentAndTricklingServersTimeOut) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
  const struct {
    const char* what;
    ServerScript script;
    int error;
  } cases[] = {
      {"silent", ServerScript().ReadRequest().Stall(), HTTP_ERROR_TIMEOUT},
      {"a trickling header", ServerScript().ReadRequest().Send(head, {1}, 10), HTTP_ERROR_TIMEOUT},
      {"a trickling body", ServerScript().ReadRequest().Send(head + std::string(100000, 'x'), {head.size() + 1, 1}, 10),
       HTTP_ERROR_TIMEOUT},
      {"slow and steady", ServerScript().ReadRequest().Send(head + std::string(100000, 'x'), {5000}, 10), 0},
  };
  DiskCache* cache = KeptWholeAnswer();
  ASSERT_NE(cache, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    ASSERT_TRUE(server.Start({c.script})) << server.Error();
    port_ = server.Port();
    recorder_.Clear();
    UrlHandle url = Url("/slow");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    // A second of the manual clock for each pass: the peer's 10 ms gaps
    // are a byte a second of it.
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }, 20000, 1000));
    EXPECT_EQ(recorder_.LoadError(), c.error);
    if (c.error == 0) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(UrlData(url).size(), 100000u);
      EXPECT_NE(cache->Find(Text(url, URL_STR_NAME)), nullptr);
      continue;
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_TRUE(url.EnsureResource()->NeedsRefetch(false, 0));
    ExpectNotKept(cache, url);
    // A GET that timed out is not repeated.
    EXPECT_EQ(RequestsOf(server).size(), 1u);
  }
}

}  // namespace

namespace {

// Lengths that disagree, in one header or in two, leave the body's end in
// doubt: a framing error, never a page. A length that does not read at all
// is no length: the body runs to the close, and the connection goes.
TEST_F(HttpLoaderScriptedTest, LengthsThatDisagreeAreAFramingErrorAndOnesThatDoNotReadAreNone) {
  const std::string body = "hello world";
  // Failures first: each leaves the cache as it was.
  const struct {
    const char* what;
    std::string lengths;
    std::string loaded;  // empty: failed with the error
    int error;
  } cases[] = {
      {"a list of different lengths", "Content-Length: 5, 11\r\n", "", HTTP_ERROR_GENERIC},
      {"a list with a length that does not read", "Content-Length: 11, eleven\r\n", "", HTTP_ERROR_GENERIC},
      {"two headers that differ", "Content-Length: 5\r\nContent-Length: 11\r\n", "", HTTP_ERROR_GENERIC},
      // Read, and so a body cut short.
      {"the largest length of 64 bits", "Content-Length: 18446744073709551615\r\n", "", HTTP_ERROR_BROKEN},
      {"a list of one length", "Content-Length: 5, 5\r\n", "hello", 0},
      {"text", "Content-Length: eleven\r\n", body, 0},
      {"a negative length", "Content-Length: -5\r\n", body, 0},
      {"a length over 64 bits", "Content-Length: 99999999999999999999999\r\n", body, 0},
  };
  DiskCache* cache = KeptWholeAnswer();
  ASSERT_NE(cache, nullptr);
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    // The server would keep the connection; each repeat is answered alike.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + c.lengths + "\r\n" + body;
    ASSERT_TRUE(server.Start(std::vector<ServerScript>(8, ServerScript().ReadRequest().Send(answer).Close())))
        << server.Error();
    port_ = server.Port();
    recorder_.Clear();
    const UrlHandle url = Load("/length" + std::to_string(i++));
    if (!c.loaded.empty()) {
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
      EXPECT_EQ(recorder_.LoadError(), 0);
      EXPECT_EQ(UrlData(url), c.loaded);
      continue;
    }
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
    EXPECT_EQ(recorder_.LoadError(), c.error);
    EXPECT_EQ(std::count(recorder_.ids.begin(), recorder_.ids.end(), MSG_URL_LOAD_ERROR), 1);
    EXPECT_TRUE(url.EnsureResource()->NeedsRefetch(false, 0));
    ExpectNotKept(cache, url);
  }
}

}  // namespace

namespace {

// A run that is killed keeps what it loaded up to its last housekeeping;
// at the next start the bodies it wrote after that, which no index names,
// go. Only names of the cache's own form go, and a link of such a name
// goes as the link alone: what it points to stays.
TEST_F(HttpLoaderScriptedTest, AKilledRunKeepsWhatItsLastHousekeepingSawAndNoBodyNoIndexNames) {
  DiskCache* cache = KeptDiskCache();
  ASSERT_TRUE(Serve({ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/plain\r\n", "kept body")),
                     ServerScript().ReadRequest().Send(Response("200 OK", "Content-Type: text/plain\r\n", "lost body"))}))
      << server_.Error();
  namespace fs = std::filesystem;
  const fs::path folder = wince::StandIn::HostPath(u"\\cache");
  const auto bodies = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("nbr", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(UrlData(Load("/kept")), "kept body");
  UrlModule::Current()->Service()->PeriodicCleanup(false);
  const fs::path index = folder / "dcache4.url";
  ASSERT_TRUE(fs::exists(index));
  // What the disk holds of the index when the run is killed after this.
  const fs::path killed = folder.parent_path() / "killed.url";
  fs::copy_file(index, killed, fs::copy_options::overwrite_existing);
  const std::vector<std::string> kept_body = bodies();
  ASSERT_EQ(kept_body.size(), 1u);
  ASSERT_EQ(UrlData(Load("/lost")), "lost body");
  ASSERT_EQ(cache->GetCount(), 2);
  ASSERT_EQ(bodies().size(), 2u);
  // Files of others, some behind links of a body's name.
  const fs::path outside = folder.parent_path() / "outside";
  fs::create_directories(outside / "folder");
  { std::ofstream(outside / "nbr00042c") << "theirs"; }
  { std::ofstream(outside / "folder" / "nbr00043c") << "theirs"; }
  { std::ofstream(folder / "keep.txt") << "mine"; }
  fs::create_symlink(outside / "nbr00042c", folder / "nbr00044c");
  fs::create_directory_symlink(outside / "folder", folder / "nbr00045c");

  // The kill: the module's clean stop writes the index, which the disk of
  // a killed run would not hold.
  urls_held_.clear();
  loaders_.Destroy();
  urls_.Destroy();
  fs::remove(folder / "dcache4.url.old");
  fs::rename(killed, index);
  ASSERT_TRUE(RecoveryFrame::Run([this] { urls_.Init(CoreStartupInfo()); }).IsOk());
  ASSERT_TRUE(RecoveryFrame::Run([this] { loaders_.Init(CoreStartupInfo()); }).IsOk());

  cache = UrlModule::Current()->DiskCacheStore();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->GetCount(), 1);
  const DiskCacheEntry* entry = cache->Find("http://127.0.0.1:" + std::to_string(port_) + "/kept");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, 9);
  EXPECT_EQ(bodies(), kept_body);
  EXPECT_TRUE(fs::exists(folder / "keep.txt"));
  EXPECT_TRUE(fs::exists(outside / "nbr00042c"));
  EXPECT_TRUE(fs::exists(outside / "folder" / "nbr00043c"));
  EXPECT_TRUE(fs::is_directory(outside / "folder"));
}

}  // namespace

// The content code each URL had when its headers were told.
class HeadersCodes final : public MessageListener {
 public:
  void HandleMessage(MessageId, MessageParam first, MessageParam) override {
    codes[first] = UrlHandle::OfRecord(reinterpret_cast<UrlRecord*>(first))
                       .GetIntAttribute(URL_INT_CONTENT_CODE);
  }
  std::map<MessageParam, int> codes;
};

// Memory running out anywhere from the answer's arrival on ends the load
// one of two ways: loaded with its content code settled (before its headers
// were told, as a reader made then takes it) and its body whole, or failed
// with the failure reported. A loaded URL without a code would be read as
// raw 16-bit text; a short body without a type is typed once it is whole,
// and a sniff that ran out of memory is no answer about the bytes.
TEST_F(HttpLoaderScriptedTest, MemoryRunningOutAfterTheRequestLeavesNoLoadedUrlWithoutItsCode) {
  const std::string body = "<!DOCTYPE html><p>settled</p>";
  const struct {
    const char* headers;
    int code;
  } cases[] = {
      {"Content-Type: text/html; charset=utf-8\r\nLast-Modified: Sat, 02 Jan 2027 08:00:00 GMT\r\n"
       "Content-Disposition: inline; filename=\"page.html\"\r\n",
       CONTENT_HTML},
      // Typed by its bytes.
      {"", CONTENT_HTML},
      {"Content-Type: text/plain\r\n", CONTENT_TEXT},
  };
  HeadersCodes told;
  ASSERT_EQ(router_.Subscribe(&told, MSG_URL_HEADERS_READY, 0), STATUS_OK);
  // As the program types bodies that come without a type.
  StoredContentSniffer sniffer;
  SetUrlContentSniffer(&sniffer);
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers);
    const std::string answer = Response("200 OK", c.headers, body);
    uint64_t nth = 1;
    int loaded = 0;
    int failed = 0;
    for (; nth < 20000; ++nth) {
      ScriptedServer server;
      // The answer waits until the failure is armed.
      ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Sleep(50).Send(answer)}))
          << server.Error();
      port_ = server.Port();
      const UrlHandle url = Url("/settle" + std::to_string(++serial));
      // In use, as a document holds its URL: the clean-up after a failure
      // may not drop it.
      UrlPin pin;
      pin.SetUrl(url);
      recorder_.Clear();
      int started = 0;
      ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
      ASSERT_TRUE(PumpUntil([&] { return !server.Arrivals().empty(); })) << nth;
      CoreAllocator::FailNthAllocation(nth);
      const bool ended = PumpUntil(
          [&] { return url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADING; });
      const bool hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
      ASSERT_TRUE(ended) << "failing allocation " << nth;
      const auto at_headers = told.codes.find(reinterpret_cast<MessageParam>(url.Record()));
      if (at_headers != told.codes.end()) {
        EXPECT_EQ(at_headers->second, c.code) << "failing allocation " << nth;
      }
      if (url.GetIntAttribute(URL_INT_LOAD_STATE) == URL_LOAD_STATE_LOADED) {
        ++loaded;
        EXPECT_EQ(url.GetIntAttribute(URL_INT_CONTENT_CODE), c.code)
            << "failing allocation " << nth;
        EXPECT_EQ(UrlData(url), body) << "failing allocation " << nth;
      } else {
        ++failed;
        const std::vector<MessageId> ids = IdsOf(url);
        EXPECT_NE(std::find(ids.begin(), ids.end(), MSG_URL_LOAD_ERROR), ids.end())
            << "failing allocation " << nth << ", state "
            << url.GetIntAttribute(URL_INT_LOAD_STATE);
      }
      urls_held_.clear();
      if (!hit) break;
    }
    EXPECT_LT(nth, 20000u);
    EXPECT_GT(failed, 0);
    EXPECT_GT(loaded, 0);
  }
  SetUrlContentSniffer(nullptr);
  router_.UnsubscribeListener(&told);
}
