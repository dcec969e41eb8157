// The HTTP loader judging answers beyond the status: a Digest server's
// Authentication-Info, a 417 to a body that asked to be confirmed, and the
// Link records a new response replaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/http_info.h"
#include "core/net/http_server_entry.h"
#include "core/net/tests/gzip_text.h"
#include "core/net/tests/http_loader_fixture.h"
#include "core/url/auth/digest_auth.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/service/net_errors.h"
#include "core/url/service/url_module.h"
#include "core/url/testing/url_data.h"
#include "core/url/tests/digest_test_doubles.h"
#include "testing/scripted_server.h"
#include "testing/test_peer.h"

namespace {

using namespace http_loader_testing;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;
using nimbo_testing::TestPeer;

constexpr const char* REALM = "loader@scripted";
constexpr const char* CHALLENGE = "realm=\"loader@scripted\", qop=\"auth\", nonce=\"n0nce7\", opaque=\"0p\"";

// Answers every request with 200 and, unless the path says "silent", an
// Authentication-Info over the request's own values; a path with
// "tampered" spoils its rspauth, one with "trailer" sends it after a
// chunked body.
constexpr const char* INFO_SERVER = R"PY(
import hashlib, re
def h(b): return hashlib.md5(b).hexdigest().encode()
def handle(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        more = conn.recv(65536)
        if not more: return
        data += more
    lines = data.split(b"\r\n\r\n")[0].split(b"\r\n")
    uri = lines[0].split(b" ")[1]
    auth = b""
    for line in lines[1:]:
        if line.lower().startswith(b"authorization:"): auth = line[len(b"authorization:"):].strip()
    p = {m.group(1): m.group(3) if m.group(3) is not None else m.group(2)
         for m in re.finditer(rb'([\w-]+)=("([^"]*)"|[^,\s]*)', auth)}
    ha1 = h(b"user:loader@scripted:pw")
    middle = p.get(b"nonce", b"") + b":" + p.get(b"nc", b"") + b":" + p.get(b"cnonce", b"") + b":auth:"
    rspauth = h(ha1 + b":" + middle + h(b":" + uri))
    if b"tampered" in uri: rspauth = rspauth[:-1] + (b"0" if rspauth[-1:] != b"0" else b"1")
    info = b'Authentication-Info: qop=auth, rspauth="' + rspauth + b'", cnonce="' + p.get(b"cnonce", b"") + \
           b'", nc=' + p.get(b"nc", b"") + b"\r\n"
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
    if b"trailer" in uri:
        conn.sendall(head + b"Transfer-Encoding: chunked\r\nTrailer: Authentication-Info\r\n\r\n7\r\nwelcome\r\n0\r\n" +
                     info + b"\r\n")
    else:
        conn.sendall(head + (b"" if b"silent" in uri else info) + b"Content-Length: 7\r\n\r\nwelcome")
    conn.close()
serve_tcp(handle)
)PY";

class HttpLoaderAnswersTest : public HttpLoaderFixture {
 protected:
  void TearDown() override {
    SetDigestCrypto(nullptr);
    HttpLoaderFixture::TearDown();
  }
  std::vector<std::string> Requests(const ScriptedServer& server) const {
    std::vector<std::string> out;
    for (const ScriptedServer::Arrival& arrival : server.Arrivals()) {
      if (out.size() <= static_cast<size_t>(arrival.connection)) out.resize(arrival.connection + 1);
      out[arrival.connection] += arrival.bytes;
    }
    return out;
  }
  // A POST of the body to a server known to want its bodies confirmed
  // first, started.
  UrlHandle StartConfirmedPost(const std::string& path, const std::string& body) {
    UrlHandle url = Url(path);
    UrlResource* resource = url.EnsureResource();
    auto* info = resource ? dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo()) : nullptr;
    EXPECT_NE(info, nullptr);
    if (!info) return url;
    EXPECT_EQ(info->SetBodyText(body), STATUS_OK);
    EXPECT_EQ(resource->SetIntAttribute(URL_INT_METHOD, HTTP_METHOD_POST), STATUS_OK);
    EXPECT_EQ(resource->SetIntAttribute(URL_INT_RESEND_BODY, 1), STATUS_OK);
    UrlHost* host = UrlModule::Current()->Facade()->GetHostNarrow("127.0.0.1", true);
    EXPECT_EQ(HttpServerEntry::FindOrCreate(loaders_.Servers(), host, static_cast<uint16_t>(port_), false, true, &entry_),
              STATUS_OK);
    if (entry_) entry_->SetFlags(HTTP_SERVER_WANTS_100_CONTINUE, true);
    int started = 0;
    EXPECT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    return url;
  }
  // The core clock stands still until the refusal's header is read, so the
  // wait for "100 Continue" cannot run out before the refusal arrives.
  void AwaitRefusalHoldingTheBody(const UrlHandle& url) {
    EXPECT_TRUE(PumpUntil([&] { return url.GetIntAttribute(URL_INT_HTTP_STATUS) == 417 || Ended(url); }, 10000, 0));
  }
  LibcryptoDigestCrypto crypto_;
  HttpServerEntry* entry_ = nullptr;
};

TEST_F(HttpLoaderAnswersTest, ADigestServersAnswerIsVerifiedAndOnlyAWrongOneFails) {
  SetDigestCrypto(&crypto_);
  TestPeer server;
  ASSERT_TRUE(network_testing::StartPeer(&server, INFO_SERVER)) << server.Error();
  port_ = server.Port();
  // Credentials stored for the folder: every request pre-authenticates.
  UrlHost* host = UrlModule::Current()->Facade()->GetHostNarrow("127.0.0.1", true);
  ASSERT_NE(host, nullptr);
  NameValueList challenge(NV_TABLE_AUTHENTICATION_WORDS);
  ASSERT_EQ(challenge.Parse(CHALLENGE, NV_PARSE_FEATURES), STATUS_OK);
  auto element = MakeOwn<DigestAuthElement>(static_cast<uint32_t>(port_), AUTH_FLAG_DIGEST, URL_TYPE_HTTP);
  ASSERT_EQ(element->SetCredentials(challenge, REALM, "user", "pw"), STATUS_OK);
  ASSERT_EQ(host->RememberAuthElement(std::move(element), "/"), STATUS_OK);

  struct Row {
    const char* path;
    int state;
    int error;  // of MSG_URL_LOAD_ERROR, 0 for none
  } rows[] = {
      {"/ok", URL_LOAD_STATE_LOADED, 0},
      {"/silent", URL_LOAD_STATE_LOADED, 0},
      {"/trailer", URL_LOAD_STATE_LOADED, 0},
      {"/tampered", URL_LOAD_STATE_FAILED, NETERR_SERVER_AUTH_INFO},
      {"/trailer/tampered", URL_LOAD_STATE_FAILED, NETERR_SERVER_AUTH_INFO},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    recorder_.Clear();
    const UrlHandle url = Load(row.path);
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), row.state);
    EXPECT_EQ(recorder_.LoadError(), row.error);
    if (row.error == 0) {
      EXPECT_EQ(UrlData(url), "welcome");
    }
  }
}

TEST_F(HttpLoaderAnswersTest, A417ToAConfirmedBodyGoesAgainOnceWithoutAsking) {
  const std::string body(600, 'b');
  ScriptedServer server;
  ASSERT_TRUE(server.Start(
      {ServerScript().ReadUntil("\r\n\r\n").Send("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 4\r\n"
                                                 "Connection: close\r\n\r\nnope"),
       ServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n"
                                         "Connection: close\r\n\r\ntaken")}))
      << server.Error();
  port_ = server.Port();
  const UrlHandle url = StartConfirmedPost("/upload", body);
  AwaitRefusalHoldingTheBody(url);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  EXPECT_EQ(UrlData(url), "taken");
  const std::vector<std::string> requests = Requests(server);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("\r\nExpect: 100-continue\r\n"), std::string::npos) << requests[0];
  EXPECT_EQ(requests[1].find("Expect"), std::string::npos) << requests[1];
  EXPECT_EQ(requests[1].substr(requests[1].size() - body.size()), body);
  ASSERT_NE(entry_, nullptr);
  EXPECT_EQ(entry_->Flags() & HTTP_SERVER_WANTS_100_CONTINUE, 0u);
}

TEST_F(HttpLoaderAnswersTest, ASecondRefusalOfTheConfirmedBodyEndsTheLoad) {
  const std::string refusal = "HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  ScriptedServer server;
  ASSERT_TRUE(server.Start({ServerScript().ReadUntil("\r\n\r\n").Send(refusal),
                            ServerScript().ReadRequest().Send(refusal)}))
      << server.Error();
  port_ = server.Port();
  const UrlHandle url = StartConfirmedPost("/never", "x=1");
  AwaitRefusalHoldingTheBody(url);
  ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
  EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_FAILED);
  EXPECT_EQ(Requests(server).size(), 2u);
}

TEST_F(HttpLoaderAnswersTest, ANewResponseDropsTheLinksOfTheOld) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(
      {ServerScript().ReadRequest().Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nLink: </a.css>; rel=stylesheet\r\n"
                                         "Link: </b.css>; rel=stylesheet\r\nContent-Length: 1\r\nConnection: close\r\n\r\n1"),
       ServerScript().ReadRequest().Send(
           "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1\r\nConnection: close\r\n\r\n2")}))
      << server.Error();
  port_ = server.Port();
  UrlHandle url = Url("/styled");
  auto links = [&] {
    int count = 0;
    auto* info = dynamic_cast<UrlHttpInfo*>(url.EnsureResource()->HttpInfo());
    for (HttpLinkRecord* link = info ? info->FirstLink() : nullptr; link; link = link->NextLink()) ++count;
    return count;
  };
  for (const int expected : {2, 0}) {
    int started = 0;
    ASSERT_EQ(url.StartReload(&router_, UrlHandle(), false, &started), STATUS_OK);
    ASSERT_TRUE(PumpUntil([&] { return Ended(url); }));
    EXPECT_EQ(links(), expected);
  }
}

TEST_F(HttpLoaderAnswersTest, AMultipartAnswerIsReadPartByPartWhateverItsContentEncoding) {
  const std::string body =
      "--frame\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>one</p>\r\n"
      "--frame\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\ndHdv\r\n--frame--\r\n";
  for (const bool gzip : {false, true}) {
    SCOPED_TRACE(gzip);
    const std::string payload = gzip ? ZlibCompress(body, 31) : body;
    ScriptedServer server;
    ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Send(
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/mixed; boundary=frame\r\n" +
            std::string(gzip ? "Content-Encoding: gzip\r\n" : "") + "Content-Length: " + std::to_string(payload.size()) +
            "\r\nConnection: close\r\n\r\n" + payload,
        {9})}))
        << server.Error();
    port_ = server.Port();
    recorder_.Clear();
    const UrlHandle url = Url(gzip ? "/push.gz" : "/push");
    int started = 0;
    ASSERT_EQ(url.StartLoad(&router_, UrlHandle(), &started), STATUS_OK);
    // The first part is told in full; the end catches up with the second.
    const std::vector<MessageId> told{MSG_URL_HEADERS_READY, MSG_URL_DATA_ARRIVED, MSG_URL_PART_ENDED,
                                      MSG_URL_DATA_ARRIVED};
    ASSERT_TRUE(PumpUntil([&] { return IdsOf(url) == told; })) << IdsOf(url).size();
    std::vector<std::pair<int, std::string>> parts;
    for (int i = 0; i < 2; ++i) {
      // The whole body is in, but the URL is loaded only with its last part taken.
      EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADING) << i;
      Own<UrlReader> reader;
      ASSERT_EQ(url.GetReader(nullptr, false, false, false, nullptr, 0, 0, &reader), STATUS_OK);
      ASSERT_NE(reader, nullptr);
      std::string data;
      bool more = false;
      for (size_t n = reader->FetchMore(&more); n > 0; n = reader->FetchMore(&more)) {
        data.append(reinterpret_cast<const char*>(reader->Data()), n);
        reader->Discard(n);
      }
      parts.emplace_back(reader->ContentCode(), data);
    }
    EXPECT_EQ(parts, (std::vector<std::pair<int, std::string>>{{CONTENT_HTML, "<p>one</p>"}, {CONTENT_TEXT, "two"}}));
    EXPECT_EQ(url.GetIntAttribute(URL_INT_LOAD_STATE), URL_LOAD_STATE_LOADED);
  }
}

}  // namespace
