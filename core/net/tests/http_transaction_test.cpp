// Request composition: the bytes of each request, header by header, and
// the places headers keep when a request is built again.
#include "core/net/http_transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/net/http_server_entry.h"
#include "core/net/net_node.h"
#include "core/prefs/tests/host_prefs_fixture.h"
#include "core/prefs/ua/user_agent_builder.h"
#include "core/url/model/url_host.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// Only the flags matter to composition.
class FlagLink final : public HttpEntryLink {
 public:
  // Composition never asks these tests' link for a node or a connection item, so null stands in
  // for both; the flags are the one part with real behaviour.
  NetNode* LinkNode() override { return nullptr; }
  bool IsIdleAndUsable() override { return false; }
  bool CanTakeRequest() override { return true; }
  void StopTaking() override {}
  void ClearConnectionItem() override {}
  uint32_t LinkFlags() override { return flags_; }
  // Turning flags on adds their bits and turning them off removes just those bits. With flags_ at
  // 5, switching 1 off leaves 4 and switching 2 on gives 7.
  void SetLinkFlags(uint32_t flags, bool on) override { flags_ = on ? flags_ | flags : flags_ & ~flags; }
  void RemoveRequest(HttpTransaction*) override {}
  bool HasCurrentTransaction() override { return false; }
  HttpConnectionItem* ConnectionItem() override { return nullptr; }
  // Public so that a test can set the link's state before a build and read back what the
  // transaction wrote into it.
  uint32_t flags_ = 0;
};

// Complete header lines with their CR LF, so an expected request is the plain concatenation of its
// lines and a header in the wrong place fails the comparison. This one applies while user_agent_
// is null.
const std::string UA = std::string("User-Agent: ") + HTTP_FALLBACK_USER_AGENT + "\r\n";
const std::string ACCEPT = std::string("Accept: ") + HTTP_DEFAULT_ACCEPT + "\r\n";
const std::string ENCODINGS = "Accept-Encoding: deflate, gzip, x-gzip, identity, *;q=0\r\n";

class HttpTransactionTest : public UrlModuleFixture {
 protected:
  // The server list takes the address of the network preferences, so prefs_ has to exist before
  // servers_ is made.
  void SetUp() override {
    UrlModuleFixture::SetUp();
    prefs_ = std::make_unique<HostPrefsStart>(&override_bytes_, &override_exists_);
    servers_ = std::make_unique<HttpServerEntryList>(&router_, &prefs_->network);
    ASSERT_EQ(STATUS_OK, hosts_.Create());
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("a.example", true, &origin_));
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("proxy.example", true, &proxy_));
  }
  // Reverse of SetUp: the server list goes first because it was given a pointer into prefs_, and
  // the base fixture goes last.
  void TearDown() override {
    servers_.reset();
    prefs_.reset();
    UrlModuleFixture::TearDown();
  }

  // With no server given, the origin is also the server that is contacted, and server_port is
  // ignored. Returns null when an allocation fails, which the memory sweep depends on. Each
  // transaction gets the same link_, so flags left by one request are seen by the next unless the
  // test resets them.
  Own<HttpTransaction> Make(int16_t method, std::string_view request, uint16_t port = 80, bool https = false,
                            UrlHost* server = nullptr, uint16_t server_port = 0) {
    HttpComposeContext context;
    context.servers = servers_.get();
    context.user_agent = user_agent_;
    // For a proxy the two ends differ: proxy_ with 3128 and port 80 gives proxy.example:3128 as
    // the server and a.example:80 as the origin.
    auto target = MakeOwn<HttpRequestTarget>(server ? server : origin_, server ? server_port : port, origin_, port);
    // Passed as pointer and length, so a NUL inside the target is kept and reaches the code under
    // test.
    if (!target || target->RequestText().Set(request.data(), static_cast<int>(request.size())) != STATUS_OK) {
      return nullptr;
    }
    EXPECT_EQ(STATUS_OK, target->RequestText().Set(request.data(), static_cast<int>(request.size())));
    auto transaction = MakeOwn<HttpTransaction>(context, method, std::move(target), https);
    if (transaction) transaction->SetLink(&link_);
    return transaction;
  }

  // Runs inside a recovery frame, so a failure raised during preparation comes back as a Status
  // instead of leaving the test.
  static Status Prepare(HttpTransaction* transaction) {
    return RecoveryFrame::Run([transaction] { transaction->Prepare(); });
  }

  // The whole request: the first buffer and what the part gives after it.
  static Status Build(HttpTransaction* transaction, std::string* out) {
    // Cleared before the build can fail, so after an error the caller finds an empty string and
    // not the bytes of an earlier request.
    out->clear();
    return RecoveryFrame::Run([transaction, out] {
      size_t length = 0;
      // The length comes back separately and the buffer is owned here; the bytes are copied by
      // length and not up to a NUL.
      Own<char[]> first = transaction->BuildRequest(&length);
      out->assign(first.get(), length);
      char more[4096];
      bool done = false;
      while (!done) {
        // Read takes the room by pointer, so it is set to the full buffer again on each round. The
        // returned end marks how much was written: an end 100 bytes past more appends 100 bytes.
        // The loop stops on done, not on an empty read.
        size_t room = sizeof more;
        char* end = transaction->Read(more, &room, &done);
        out->append(more, static_cast<size_t>(end - more));
      }
    });
  }

  // For tests that change nothing between the two steps. Tests of cookies, bodies or ranges call
  // Prepare and Build themselves, because those setters go in between.
  std::string PreparedAndBuilt(HttpTransaction* transaction) {
    EXPECT_EQ(STATUS_OK, Prepare(transaction));
    std::string bytes;
    EXPECT_EQ(STATUS_OK, Build(transaction, &bytes));
    return bytes;
  }

  // HostPrefsStart is given the addresses of this string and the flag below, so both are declared
  // before prefs_ and outlive it.
  std::string override_bytes_;
  bool override_exists_ = false;
  std::unique_ptr<HostPrefsStart> prefs_;
  MessageRouter router_;
  std::unique_ptr<HttpServerEntryList> servers_;
  UrlHostTable hosts_;
  UrlHost* origin_ = nullptr;
  UrlHost* proxy_ = nullptr;
  // Null selects the fallback text in UA. Make copies the pointer into the compose context, so a
  // test must set it before calling Make.
  const UserAgentBuilder* user_agent_ = nullptr;
  FlagLink link_;
};

// Compares whole requests in the first three scopes, which checks the order of the headers as well
// as their presence.
TEST_F(HttpTransactionTest, FirstRequestsHeaderByHeader) {
  {
    SCOPED_TRACE("plain GET on a new link");
    auto get = Make(HTTP_METHOD_GET, "/index.html");
    // The link flags are 0 here, so no TE is offered and Connection holds Keep-Alive alone.
    EXPECT_EQ("GET /index.html HTTP/1.1\r\n" + UA + "Host: a.example\r\n" + ACCEPT + ENCODINGS +
                  "Connection: Keep-Alive\r\n\r\n",
              PreparedAndBuilt(get.get()));
  }
  {
    SCOPED_TRACE("port 8080 on a link that has seen the server's version, reload");
    link_.flags_ = HTTP_LINK_VERSION_SEEN;
    auto get = Make(HTTP_METHOD_GET, "/", 8080);
    get->SetFlags(HTTP_TX_RELOAD, true);
    EXPECT_EQ("GET / HTTP/1.1\r\n" + UA + "Host: a.example:8080\r\n" + ACCEPT + ENCODINGS +
                  "Cache-Control: no-cache\r\nConnection: Keep-Alive, TE\r\n"
                  "TE: deflate, gzip, chunked, identity, trailers\r\n\r\n",
              PreparedAndBuilt(get.get()));
  }
  {
    SCOPED_TRACE("reload on a new link, asked to close");
    link_.flags_ = 0;
    auto get = Make(HTTP_METHOD_GET, "/");
    get->SetFlags(HTTP_TX_RELOAD, true);
    // Asking to close puts close in the place of Keep-Alive in the Connection header.
    get->SetOptions(HTTP_OPT_CLOSE, true);
    EXPECT_EQ("GET / HTTP/1.1\r\n" + UA + "Host: a.example\r\n" + ACCEPT + ENCODINGS +
                  "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n",
              PreparedAndBuilt(get.get()));
  }
  {
    SCOPED_TRACE("https on 443 names the bare host");
    // 443 is the default port for https and is left out of Host, as 80 is for http, while 8080
    // above had to be written.
    auto get = Make(HTTP_METHOD_GET, "/s", 443, true);
    const std::string bytes = PreparedAndBuilt(get.get());
    EXPECT_NE(std::string::npos, bytes.find("\r\nHost: a.example\r\n"));
  }
}

// The limit is exclusive: a body of 10240 bytes goes out without Expect and one of 10241 bytes
// carries it.
TEST_F(HttpTransactionTest, PostsAskFor100ContinueOnlyAbove10240Bytes) {
  for (size_t size : {size_t{10240}, size_t{10241}}) {
    SCOPED_TRACE(size);
    auto post = Make(HTTP_METHOD_POST, "/form");
    ASSERT_EQ(STATUS_OK, Prepare(post.get()));
    // Version numbers of 0 give two lines: Cookie2 announcing version 1, followed by the cookie
    // text unchanged.
    ASSERT_EQ(STATUS_OK, post->SetCookies("id=7", 0, 0));
    ASSERT_EQ(STATUS_OK, post->SetReferer("http://a.example/"));
    // A short name without a slash is replaced by the full type, here
    // application/x-www-form-urlencoded.
    ASSERT_EQ(STATUS_OK, post->SetContentType("form"));
    const std::string body(size, 'b');
    ASSERT_EQ(STATUS_OK, post->SetBodyText(body, false));
    std::string bytes;
    ASSERT_EQ(STATUS_OK, Build(post.get(), &bytes));
    // At 10240 this is an empty string, so the same concatenation serves both sizes and proves
    // that nothing stands between Content-Length and Connection.
    const std::string expect = size > 10240 ? "Expect: 100-continue\r\n" : "";
    EXPECT_EQ("POST /form HTTP/1.1\r\n" + UA + "Host: a.example\r\n" + ACCEPT + ENCODINGS +
                  "Cookie2: $Version=1\r\nCookie: id=7\r\nReferer: http://a.example/\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(size) + "\r\n" + expect + "Connection: Keep-Alive\r\n\r\n" + body,
              bytes);
    // The transaction must also remember that it sent Expect: the state is 1 after the larger body
    // and stays 0 after the smaller.
    EXPECT_EQ(size > 10240 ? 1u : 0u, post->ExpectState());
  }
}

TEST_F(HttpTransactionTest, ServerWanting100ContinueGetsExpectOnEveryBody) {
  HttpServerEntry* entry = nullptr;
  // Uses the host and port that Make takes by default, so the transaction made below works with
  // this very entry and sees its wish.
  ASSERT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(servers_.get(), origin_, 80, false, true, &entry));
  entry->SetWants100Continue(true);
  auto post = Make(HTTP_METHOD_POST, "/");
  ASSERT_EQ(STATUS_OK, Prepare(post.get()));
  ASSERT_EQ(STATUS_OK, post->SetBodyText("a=1", false));
  std::string bytes;
  ASSERT_EQ(STATUS_OK, Build(post.get(), &bytes));
  // Three bytes are far below the 10240 limit, so the Expect line can only come from the server
  // entry.
  EXPECT_NE(std::string::npos, bytes.find("Content-Length: 3\r\nExpect: 100-continue\r\n"));
  // An empty body is dropped: no Expect, a zero length.
  auto empty = Make(HTTP_METHOD_POST, "/");
  ASSERT_EQ(STATUS_OK, Prepare(empty.get()));
  ASSERT_EQ(STATUS_OK, empty->SetBodyText("", false));
  ASSERT_EQ(STATUS_OK, Build(empty.get(), &bytes));
  EXPECT_NE(std::string::npos, bytes.find("Content-Length: 0\r\nConnection"));
  // The body object itself is gone, not just empty, so later code can test the pointer alone.
  EXPECT_EQ(nullptr, empty->Body());
}

TEST_F(HttpTransactionTest, PlainRequestThroughAProxyNotKnownAsHttp11FallsBackTo10) {
  // The request text is the absolute address, as a plain request through a proxy needs, while Host
  // still names the origin.
  auto get = Make(HTTP_METHOD_GET, "http://a.example/x", 80, false, proxy_, 3128);
  EXPECT_EQ("GET http://a.example/x HTTP/1.0\r\n" + UA + "Host: a.example\r\n" + ACCEPT + ENCODINGS +
                "Proxy-Connection: Keep-Alive\r\n\r\n",
            PreparedAndBuilt(get.get()));
  // Composing the request also marks the link: the version counts as settled and is 1.0. The
  // comparison is exact, so no other flag may be set.
  EXPECT_EQ(HTTP_LINK_HTTP10 | HTTP_LINK_VERSION_SEEN, link_.flags_);
  HttpServerEntry* entry = get->ServerEntry();
  ASSERT_NE(nullptr, entry);
  // The entry belongs to the machine that is contacted, so what is learned here is stored for the
  // proxy and not for a.example.
  EXPECT_EQ(proxy_, entry->Host());
  // Masking both bits and finding just the first means the version is known and is not 1.1.
  EXPECT_EQ(HTTP_SERVER_VERSION_KNOWN, entry->Flags() & (HTTP_SERVER_VERSION_KNOWN | HTTP_SERVER_HTTP11));

  // With both proxy preferences on, HTTP/1.1 goes out.
  ASSERT_EQ(STATUS_OK, prefs_->network.WriteInt(NET_HTTP11_FOR_PROXY, 1));
  ASSERT_EQ(STATUS_OK, prefs_->network.WriteInt(NET_START_HTTP11_FOR_PROXY, 1));
  // The first request marked the shared link as HTTP/1.0; the new request has to start from a
  // fresh link.
  link_.flags_ = 0;
  auto again = Make(HTTP_METHOD_GET, "http://a.example/y", 80, false, proxy_, 3128);
  const std::string bytes = PreparedAndBuilt(again.get());
  // Position 0 means that the request begins with this line, so the version is checked without
  // repeating all the headers.
  EXPECT_EQ(0u, bytes.find("GET http://a.example/y HTTP/1.1\r\n"));
  EXPECT_NE(std::string::npos, bytes.find("\r\nProxy-Connection: Keep-Alive\r\n"));
}

// The build clears the persistence headers the preparation gave a tunnel
// request and writes none back for it.
TEST_F(HttpTransactionTest, TunnelRequestNamesTheOriginAndNothingElse) {
  // The request text is empty because the target is made from the origin's host and port. The
  // request line spells out 443, though Host leaves it away as the https default.
  auto connect = Make(HTTP_METHOD_CONNECT, "", 443, true, proxy_, 3128);
  EXPECT_EQ("CONNECT a.example:443 HTTP/1.1\r\n" + UA + "Host: a.example\r\n\r\n", PreparedAndBuilt(connect.get()));
}

TEST_F(HttpTransactionTest, RebuildKeepsEveryHeaderInItsFirstPlace) {
  link_.flags_ = 0;
  auto get = Make(HTTP_METHOD_GET, "/big");
  // A split point of 1000 makes the first stage ask for bytes 0 to 999, which is the first
  // thousand.
  get->SetSplitPoint(1000);
  ASSERT_EQ(STATUS_OK, Prepare(get.get()));
  // Set after the preparation but before the first build, so it lands ahead of Connection and
  // Range, and that is the place it must keep.
  ASSERT_EQ(STATUS_OK, get->SetIfNoneMatch("\"v1\""));
  std::string first;
  ASSERT_EQ(STATUS_OK, Build(get.get(), &first));
  EXPECT_EQ("GET /big HTTP/1.1\r\n" + UA + "Host: a.example\r\n" + ACCEPT + ENCODINGS +
                "If-None-Match: \"v1\"\r\nConnection: Keep-Alive\r\nRange: bytes=0-999\r\n\r\n",
            first);

  // The 206 said 5000 in all; the rest is asked on a link that now knows
  // the server, with a header the loader adds late.
  get->ResetResponse();
  // Moves the split to its second stage, which starts at the split point. With a total of 5000 the
  // last byte is 4999, so the range becomes 1000-4999.
  get->SetFlags(HTTP_TX_SPLIT_SECOND, true);
  get->SetTotalLength(5000);
  link_.flags_ = HTTP_LINK_VERSION_SEEN;
  ASSERT_EQ(STATUS_OK, get->SetIfRange("\"v1\""));
  std::string second;
  ASSERT_EQ(STATUS_OK, Build(get.get(), &second));
  // Connection and Range change their values where they stood. If-Range and TE were not in the
  // first request, so they follow at the end, in contrast to a first build, where TE comes right
  // after Connection.
  EXPECT_EQ("GET /big HTTP/1.1\r\n" + UA + "Host: a.example\r\n" + ACCEPT + ENCODINGS +
                "If-None-Match: \"v1\"\r\nConnection: Keep-Alive, TE\r\nRange: bytes=1000-4999\r\n"
                "If-Range: \"v1\"\r\nTE: deflate, gzip, chunked, identity, trailers\r\n\r\n",
            second);
}

// Each row runs one setter on a prepared GET, then looks for one text that must be in the request
// and, unless absent is null, one that must not.
TEST_F(HttpTransactionTest, LoaderSetters) {
  struct Case {
    const char* name;
    void (*set)(HttpTransaction*);
    const char* present;  // a line that must be there
    const char* absent;   // text that must not
  } cases[] = {
      {"cookie version 1 with second version 1",
       [](HttpTransaction* t) { ASSERT_EQ(STATUS_OK, t->SetCookies("a=b", 1, 1)); }, "\r\nCookie: $Version=1; a=b\r\n",
       "Cookie2"},
      {"cookie version 1 with second version 2",
       [](HttpTransaction* t) { ASSERT_EQ(STATUS_OK, t->SetCookies("a=b", 1, 2)); }, "\r\nCookie2: $Version=1\r\n",
       nullptr},
      {"empty cookie text", [](HttpTransaction* t) { ASSERT_EQ(STATUS_OK, t->SetCookies("", 0, 0)); }, "\r\nHost:",
       "Cookie"},
      {"replaced cookies",
       [](HttpTransaction* t) {
         // The second call replaces the first and does not append to it, so no trace of old=1 may
         // be left.
         ASSERT_EQ(STATUS_OK, t->SetCookies("old=1", 0, 0));
         ASSERT_EQ(STATUS_OK, t->SetCookies("new=2", 1, 1));
       },
       "\r\nCookie: $Version=1; new=2\r\n", "old=1"},
      {"type with a slash kept",
       [](HttpTransaction* t) { ASSERT_EQ(STATUS_OK, t->SetContentType("text/plain")); },
       "\r\nContent-Type: text/plain\r\n", nullptr},
      {"accept-encoding off",
       [](HttpTransaction* t) { ASSERT_EQ(STATUS_OK, t->EnableAcceptEncoding(false)); }, "\r\nHost:",
       "Accept-Encoding"},
      {"explicit first only",
       [](HttpTransaction* t) { t->SetRange(true, 500, false, 0); }, "\r\nRange: bytes=500-\r\n", nullptr},
      {"explicit last only", [](HttpTransaction* t) { t->SetRange(false, 0, true, 500); }, "\r\nRange: bytes=-500\r\n",
       nullptr},
      {"second split stage without a total",
       [](HttpTransaction* t) {
         // With no total length known, the second stage leaves the range open: 1000- and no last
         // byte.
         t->SetSplitPoint(1000);
         t->SetFlags(HTTP_TX_SPLIT_SECOND, true);
       },
       "\r\nRange: bytes=1000-\r\n", nullptr},
      {"split point 0 clears the split", [](HttpTransaction* t) {
         // Sets a split first, so that the 0 has something to undo; the request must then go out
         // without a Range.
         t->SetSplitPoint(1000);
         t->SetSplitPoint(0);
       },
       "\r\nHost:", "Range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto get = Make(HTTP_METHOD_GET, "/");
    ASSERT_EQ(STATUS_OK, Prepare(get.get()));
    // An ASSERT that fails in a row's lambda returns from that lambda only, so the build and the
    // checks below still run for the row.
    c.set(get.get());
    std::string bytes;
    ASSERT_EQ(STATUS_OK, Build(get.get(), &bytes));
    EXPECT_NE(std::string::npos, bytes.find(c.present)) << bytes;
    if (c.absent) {
      EXPECT_EQ(std::string::npos, bytes.find(c.absent)) << bytes;
    }
  }
}

TEST_F(HttpTransactionTest, AcceptListsAJadTypeAndTheReferrerFollowsTheHostPreference) {
  // The ending is matched without regard to case, and the extra type is appended to the end of the
  // default Accept list.
  auto jad = Make(HTTP_METHOD_GET, "/game.JAD");
  EXPECT_NE(std::string::npos,
            PreparedAndBuilt(jad.get()).find(std::string("Accept: ") + HTTP_DEFAULT_ACCEPT +
                                             ", text/vnd.sun.j2me.app-descriptor\r\n"));
  auto short_name = Make(HTTP_METHOD_GET, "/game.jar");
  EXPECT_EQ(std::string::npos, PreparedAndBuilt(short_name.get()).find("j2me"));

  // The override is written for a.example, the host the request goes to, not for the b.example
  // named in the referrer.
  ASSERT_EQ(STATUS_OK, prefs_->network.OverrideInt(u"a.example", NET_REFERRER_ENABLED, 0));
  auto get = Make(HTTP_METHOD_GET, "/");
  ASSERT_EQ(STATUS_OK, Prepare(get.get()));
  // The setter still reports success when the preference forbids the header; the refusal shows
  // only in the bytes.
  ASSERT_EQ(STATUS_OK, get->SetReferer("http://b.example/"));
  std::string bytes;
  ASSERT_EQ(STATUS_OK, Build(get.get(), &bytes));
  EXPECT_EQ(std::string::npos, bytes.find("Referer"));
}

TEST_F(HttpTransactionTest, AddedHeadersAndTheBuilderUserAgent) {
  UserAgentBuilder builder(&prefs_->network, nullptr);
  // The builder is a local of this test, so get, declared after it, is destroyed first and never
  // holds a dangling pointer.
  user_agent_ = &builder;
  char expected[512];
  // Compose returns the length of its text, which is used below to cut the expected string out of
  // the buffer.
  const int32_t n = builder.Compose(expected, sizeof expected, origin_, 0);
  ASSERT_GT(n, 0);
  auto get = Make(HTTP_METHOD_GET, "/");
  ASSERT_EQ(STATUS_OK, Prepare(get.get()));
  auto extra = MakeOwn<MimeHeaderSet>();
  ASSERT_EQ(STATUS_OK, extra->SetValue("X-One", "1"));
  ASSERT_EQ(STATUS_OK, extra->SetValue("X-Two", "a"));
  // The same name a second time must end as one line with both values joined, X-Two: a, b, not as
  // two lines.
  ASSERT_EQ(STATUS_OK, extra->SetValue("X-Two", "b"));
  // The set is handed over to the transaction, so extra must not be used after this call.
  get->AddHeaders(std::move(extra));
  std::string bytes;
  ASSERT_EQ(STATUS_OK, Build(get.get(), &bytes));
  EXPECT_EQ(0u, bytes.find("GET / HTTP/1.1\r\nUser-Agent: " + std::string(expected, n) + "\r\nHost:"));
  // Headers added after the preparation come behind the prepared ones and ahead of Connection,
  // which the build writes.
  EXPECT_NE(std::string::npos, bytes.find(ENCODINGS + "X-One: 1\r\nX-Two: a, b\r\nConnection:"));
}

// No CR, LF or NUL from the request's texts reaches the wire.
TEST_F(HttpTransactionTest, LineBreaksAndNulsNeverReachTheWire) {
  // A null set marks the rows whose bad text is the request target itself. The target is a
  // std::string built with its length, because a plain literal would end at the NUL.
  struct Case {
    const char* name;
    std::string request;
    void (*set)(HttpTransaction*);
  } cases[] = {
      {"request target with CR LF", "/a\r\nX-Evil: 1", nullptr},
      {"request target with LF", "/a\nX", nullptr},
      {"request target with NUL", std::string("/a\0b", 4), nullptr},
      {"folded cookie", "/", [](HttpTransaction* t) { (void)t->SetCookies("a=b\r\n X-Evil: 1", 0, 0); }},
      {"cookie with a bare CR", "/", [](HttpTransaction* t) { (void)t->SetCookies("a=b\rX-Evil: 1", 0, 0); }},
      {"folded referrer", "/", [](HttpTransaction* t) { (void)t->SetReferer("http://x/\r\n\tX-Evil: 1"); }},
      {"referrer with NUL", "/",
       [](HttpTransaction* t) { (void)t->SetReferer(std::string_view("http://x/\0X-Evil: 1", 19)); }},
      {"added header folded", "/",
       [](HttpTransaction* t) {
         auto extra = MakeOwn<MimeHeaderSet>();
         (void)extra->SetValue("X-Added", "v\r\n X-Evil: 1");
         t->AddHeaders(std::move(extra));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto get = Make(HTTP_METHOD_GET, c.request);
    ASSERT_EQ(STATUS_OK, Prepare(get.get()));
    if (c.set) c.set(get.get());
    std::string bytes;
    const Status status = Build(get.get(), &bytes);
    // Either outcome is allowed. A build that succeeds must have dropped the text behind the break
    // as well as the break; one that fails must give STATUS_ERROR and no bytes at all.
    if (status == STATUS_OK) {
      EXPECT_EQ(std::string::npos, bytes.find("X-Evil")) << bytes;
      EXPECT_EQ(std::string::npos, bytes.find('\0'));
    } else {
      EXPECT_EQ(STATUS_ERROR, status);
      EXPECT_TRUE(bytes.empty());
    }
  }
  // The target is never cleaned up: such a request is refused.
  auto get = Make(HTTP_METHOD_GET, "/a\r\nX-Evil: 1");
  // The preparation accepts the target; the refusal comes from the build.
  ASSERT_EQ(STATUS_OK, Prepare(get.get()));
  std::string bytes;
  EXPECT_EQ(STATUS_ERROR, Build(get.get(), &bytes));
}

TEST_F(HttpTransactionTest, ResetResponseClearsTheAnswerForAnotherTry) {
  auto get = Make(HTTP_METHOD_HEAD, "/");
  ASSERT_EQ(STATUS_OK, Prepare(get.get()));
  // Mixes flags that describe the progress of one try with HTTP_TX_RELOAD, which belongs to the
  // request and is the one that must survive the reset.
  get->SetFlags(HTTP_TX_QUEUED | HTTP_TX_WRITING | HTTP_TX_WRITTEN | HTTP_TX_HEADER_RECEIVED | HTTP_TX_RELOAD |
                    HTTP_TX_TUNNEL_OPEN,
                true);
  // The same split among the options: the place behind another request is forgotten, while the
  // wish to close stays.
  get->SetOptions(HTTP_OPT_BEHIND_OTHER | HTTP_OPT_CLOSE, true);
  HttpResponse* response = get->CurrentResponse();
  ASSERT_NE(nullptr, response);
  EXPECT_EQ(HTTP_METHOD_HEAD, response->method);
  response->status = 206;
  response->content_length = 99;
  // Five bits go in and only 0x10 may be left afterwards, so the reset clears the lower four and
  // not the whole field.
  response->flags = 0x1F;
  ASSERT_EQ(STATUS_OK, response->Reason().Set("Partial"));
  get->ResetResponse();
  EXPECT_EQ(HTTP_TX_RELOAD, get->Flags());
  EXPECT_EQ(HTTP_OPT_CLOSE, get->Options());
  EXPECT_EQ(0, response->status);
  EXPECT_EQ(0u, response->content_length);
  EXPECT_EQ(0x10, response->flags);
  EXPECT_EQ(0, response->Reason().Length());

  // A held tunnel answers for the request until the request is written.
  auto tunnel = Make(HTTP_METHOD_CONNECT, "", 443, true, proxy_, 3128);
  ASSERT_EQ(STATUS_OK, Prepare(tunnel.get()));
  // From here get reports the tunnel's response as its own. Setting HTTP_TX_WRITTEN below switches
  // it back to the response object it had from the start.
  get->SetTunnel(tunnel.get());
  EXPECT_EQ(tunnel->CurrentResponse(), get->CurrentResponse());
  get->SetFlags(HTTP_TX_WRITTEN, true);
  EXPECT_EQ(response, get->CurrentResponse());
  // tunnel is declared after get and so is destroyed first; get has to let go of it before that.
  get->SetTunnel(nullptr);
}

TEST_F(HttpTransactionTest, RequestTimeIsTheClocksSecond) {
  auto get = Make(HTTP_METHOD_GET, "/");
  PreparedAndBuilt(get.get());
  // The division drops the milliseconds: a clock at 1999 gives second 1.
  EXPECT_EQ(static_cast<int32_t>(clock_.WallMs() / 1000), get->RequestTime());
  // The response carries the same second as the request, so the two cannot disagree.
  EXPECT_EQ(get->RequestTime(), get->CurrentResponse()->request_time);
}

TEST_F(HttpTransactionTest, OutOfMemoryWhilePreparingAndBuildingLeavesNothingBehind) {
  const std::string body(300, 'p');
  // Repeats the whole path while allocations fail at different points. Each run has to end either
  // with a complete request or with STATUS_NO_MEMORY; any other status means that a failure was
  // lost or renamed on the way.
  const uint64_t runs = SweepAllocationFailures([&] {
    auto post = Make(HTTP_METHOD_POST, "/sweep");
    if (!post) return;
    Status status = Prepare(post.get());
    // Each step runs only if the one before it succeeded, so status holds the first failure.
    if (status == STATUS_OK) status = post->SetCookies("c=1", 1, 0);
    if (status == STATUS_OK) status = post->SetBodyText(body, false);
    std::string bytes;
    if (status == STATUS_OK) status = Build(post.get(), &bytes);
    if (status == STATUS_OK) {
      EXPECT_NE(std::string::npos, bytes.find("Content-Length: 300\r\n"));
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
  });
  // Guards against a sweep that ends at once and would pass without having tried the allocations.
  EXPECT_GT(runs, 10u);
}

}  // namespace
