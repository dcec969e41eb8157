// The server link over a scripted connection: what it writes when, how it
// frames the answers, and what becomes of its requests when the
// connection breaks or stalls.
#include "core/net/http_server_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_transaction.h"
#include "core/net/tests/gzip_text.h"
#include "core/url/model/url_host.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// The connection under the link: what was written, what the server says.
class Wire final : public NetNode {
 public:
  Wire() noexcept : NetNode(nullptr, nullptr) {}
  // The link sits above the wire, so messages to the wire itself have nothing to do here.
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  Status AttachListener(MessageListener*, NetNode*) override { return STATUS_OK; }
  int Load() override {
    ++loads;
    return 1;
  }
  // The buffer belongs to this call and is freed when it returns, so the bytes are copied.
  // Everything sent joins one string, and the tests search it without caring how the link cut its
  // writes.
  void SendBytes(Own<uint8_t[]> buffer, uint32_t length) override {
    sent.append(reinterpret_cast<const char*>(buffer.get()), length);
  }
  // It gives at most capacity bytes and removes them, so bytes the link leaves unread stay for its
  // next read. With nothing waiting it returns 0, which alone does not mean the end.
  uint32_t ReadRaw(uint8_t* buffer, uint32_t capacity) override {
    const uint32_t count = std::min<uint32_t>(capacity, static_cast<uint32_t>(incoming.size()));
    std::copy_n(incoming.data(), count, buffer);
    incoming.erase(0, count);
    ++reads;
    return count;
  }
  void Close(int) override { closed = true; }
  int IsConnected(int, int) override { return 1; }
  // The end shows only after the last waiting byte was read; otherwise the link could drop the
  // tail of an answer that came together with the close.
  int AtEnd() override { return ended && incoming.empty() ? 1 : 0; }
  void SetNoRetry(int, int) override {}
  int IsClosed() override { return closed ? 1 : 0; }
  void Stop() override { stopped = true; }

  // The socket came up: the notice, then room to send.
  void Connect() {
    NetNode::OnConnected();
    NetNode::OnSendReady();
  }
  // The bytes are in place before the notice, since the link may read from within it.
  void Arrive(std::string_view bytes) {
    incoming.append(bytes);
    NetNode::OnDataReady(0);
  }
  // What was given has gone out: room for more.
  void Drained() { NetNode::OnSendReady(); }
  void End() {
    // The flag is set before the notice, so a link that reads nothing can ask AtEnd at once and
    // learn why.
    ended = true;
    NetNode::OnDataReady(0);
  }

  std::string sent;
  std::string incoming;
  bool ended = false, closed = false, stopped = false;
  int loads = 0, reads = 0;
};

// The loader over one transaction: it reads all it is offered.
class Reader final : public NetLayer {
 public:
  Reader() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  // The sink is the transaction, which Request owns; the reader has to let go of it and must not
  // take it along.
  ~Reader() override { (void)DetachSink(); }
  // A loader reads when told to.
  void HandleMessage(MessageId id, MessageParam, MessageParam) override {
    if (id == MSG_NODE_DATA_READY) Drain();
  }
  void OnDataReady(MessageParam) override { Drain(); }
  // Only the kind is kept, in order of arrival. That is enough to see which request a report
  // reached and when.
  void ReportProgress(int kind, int, const char*, void*) override { progress.push_back(kind); }
  void Drain() {
    if (!Sink()) return;
    uint8_t buffer[700];
    // The bound keeps a sink that never runs dry from hanging the test; 10000 rounds of 700 bytes
    // are far more than the bodies here need.
    for (int round = 0; round < 10000; ++round) {
      // The sink is asked for again in each round, because a read can end the request and detach
      // it. That ends the loop like an empty read.
      const uint32_t read = Sink() ? Sink()->ReadBytes(buffer, sizeof buffer) : 0;
      if (read == 0) return;
      body.append(reinterpret_cast<char*>(buffer), read);
    }
  }
  std::string body;
  std::vector<int> progress;
};

// The server manager: requests handed on are recorded.
class Dispatcher final : public HttpRequestDispatcher {
 public:
  // Handing a request on only records it here: no second link takes it, so a test can look at the
  // transaction as the first link left it. The pointers are valid only as long as requests_ holds
  // the requests.
  int Dispatch(HttpTransaction* transaction, bool) override {
    handed.push_back(transaction);
    return accept ? 1 : 0;
  }
  void Rebalance(HttpServerLink*) override { ++rebalanced; }
  std::vector<HttpTransaction*> handed;
  int rebalanced = 0;
  bool accept = true;
};

// One message as the ear keeps it. The second parameter carries the error code of a failure, and
// the first is not recorded.
struct Heard {
  MessageId id;
  MessageParam second;
  bool operator==(const Heard& other) const { return id == other.id && second == other.second; }
};

// Listens to one transaction's messages.
class Ear final : public MessageListener {
 public:
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override { heard.push_back({id, second}); }
  // Both the message and its second parameter must match. With the default 0, a notice that
  // carries another value is not found.
  bool Has(MessageId id, MessageParam second = 0) const {
    for (const Heard& h : heard) {
      if (h.id == id && h.second == second) return true;
    }
    return false;
  }
  std::vector<Heard> heard;
};

// The transaction is declared first and so destroyed last, after the reader that reads from it.
// The destructor detaches the reader before any member goes.
struct Request {
  Own<HttpTransaction> transaction;
  Reader reader;
  Ear ear;
  ~Request() { (void)reader.DetachSink(); }
};

// Each test drives one link by hand: Add queues requests, the wire plays the server, and RunDue
// runs the messages and timers that have come due. The ears and the dispatcher then show how each
// request ended.
class HttpServerLinkTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    servers_ = std::make_unique<HttpServerEntryList>(&router_, nullptr);
    ASSERT_EQ(STATUS_OK, hosts_.Create());
    ASSERT_EQ(STATUS_OK, hosts_.FindOrAdd("a.example", true, &origin_));
    // The entry holds what is known of this server across links, so tests check it for what the
    // link has learnt.
    ASSERT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(servers_.get(), origin_, 80, false, true, &entry_));
    NewLink();
  }
  void TearDown() override {
    // The requests go before the link that may still list them, and the link before the server
    // list its entry comes from.
    requests_.clear();
    if (link_) (void)RecoveryFrame::Run([this] { link_.reset(); });
    servers_.reset();
    UrlModuleFixture::TearDown();
  }

  // A server nothing is known of yet, and a new link to it.
  void FreshServer() {
    // The order is that of TearDown. The dispatcher's records are cleared too, since they point to
    // requests that are now gone.
    requests_.clear();
    dispatcher_.handed.clear();
    link_.reset();
    // A new list makes FindOrCreate build a new entry, so no flag learnt in an earlier round of a
    // table test is carried into the next.
    servers_ = std::make_unique<HttpServerEntryList>(&router_, nullptr);
    ASSERT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(servers_.get(), origin_, 80, false, true, &entry_));
    NewLink();
  }

  void NewLink() {
    link_ = MakeOwn<HttpServerLink>(&router_, origin_, 80);
    // Init may raise, so it runs inside a recovery frame like the other calls that can.
    ASSERT_TRUE(RecoveryFrame::Run([this] { link_->Init(); }).IsOk());
    link_->SetEntry(entry_, &dispatcher_);
    // A link starts from what its server is known to do. For a fresh entry this is little, which
    // is why the first answer matters so much below.
    link_->SetLinkFlags(HttpLinkFlagsFromEntry(entry_->Flags()), true);
    // The link takes the wire over through SetSink, so wire_ must not be used after link_ is
    // reset; NewLink sets it again.
    wire_ = new Wire();
    link_->SetSink(wire_);
    ASSERT_EQ(STATUS_OK, link_->AttachListener(&link_ear_, nullptr));
  }

  // Builds a whole request and gives it to the link. On a connected link it may be written before
  // this returns, so the body, the listener and the reader are all attached before AddRequest.
  Request* Add(int16_t method, std::string_view path = "/", std::string_view body = {},
               bool https = false) {
    auto request = std::make_unique<Request>();
    HttpComposeContext context;
    context.servers = servers_.get();
    context.router = &router_;
    auto target = MakeOwn<HttpRequestTarget>(origin_, 80, origin_, 80);
    EXPECT_EQ(STATUS_OK, target->RequestText().Set(path.data(), static_cast<int>(path.size())));
    request->transaction = MakeOwn<HttpTransaction>(context, method, std::move(target), https);
    HttpTransaction* t = request->transaction.get();
    EXPECT_TRUE(RecoveryFrame::Run([t] { t->Prepare(); }).IsOk());
    // With an empty text no body is set at all, which keeps a GET free of one.
    if (!body.empty()) {
      EXPECT_EQ(STATUS_OK, t->SetBodyText(body, false));
    }
    EXPECT_EQ(STATUS_OK, t->AttachListener(&request->ear, &request->reader));
    request->reader.SetSink(t);
    EXPECT_EQ(1, link_->AddRequest(t));
    // The vector holds pointers, so the Request returned here stays where it is when later
    // requests make the vector grow.
    requests_.push_back(std::move(request));
    return requests_.back().get();
  }

  // How many requests the server has been sent so far.
  int Written() const {
    // The end of the request line is counted, so the number is right however the link split its
    // writes. A body holding the same text would be counted too.
    int count = 0;
    for (size_t at = wire_->sent.find(" HTTP/1.1\r\n"); at != std::string::npos;
         at = wire_->sent.find(" HTTP/1.1\r\n", at + 1)) {
      ++count;
    }
    return count;
  }

  // Finished and failed are read from the messages the request's own listener got, not from the
  // state of the link.
  bool Finished(const Request* r) { return r->ear.Has(MSG_NODE_FINISHED); }
  bool Failed(const Request* r, int32_t code) { return r->ear.Has(MSG_NODE_FAILED, code); }
  // The transaction itself is compared, so being handed on means this request and not one like it.
  bool HandedOn(const Request* r) const {
    for (HttpTransaction* t : dispatcher_.handed) {
      if (t == r->transaction.get()) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so the router outlives the server list and the link
  // that were given its address.
  MessageRouter router_;
  std::unique_ptr<HttpServerEntryList> servers_;
  UrlHostTable hosts_;
  UrlHost* origin_ = nullptr;
  HttpServerEntry* entry_ = nullptr;
  Dispatcher dispatcher_;
  Own<HttpServerLink> link_;
  Wire* wire_ = nullptr;  // the link's
  Ear link_ear_;
  std::vector<std::unique_ptr<Request>> requests_;
};


// Nine answers, each in slices of 1, 3 and 4096 bytes, make 27 runs. Single bytes cut at every
// place: inside the status line, a chunk size, a line end and the gzip data. The size "1a" is 26
// in hex, the length of that body. The trailer row drops the last two bytes of the chunked text,
// the closing line end, so that the trailer comes before it.
TEST_F(HttpServerLinkTest, ResponsesAreFramedWhateverTheReadsCut) {
  const std::string text = "The quick brown fox jumps over the lazy dog, again and again. ";
  const std::string gzip = GzipText(text + text + text);
  struct Case {
    const char* name;
    std::string response;
    std::string body;
    int32_t status;
    bool closes;  // the body runs to the close
  };
  const Case cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello", 200, false},
      {"chunk extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;ext=1\r\n" +
                              std::string(26, 'x') + "\r\n0\r\n\r\n",
       std::string(26, 'x'), 200, false},
      {"chunked with trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n\r\n" +
                                   ChunkedText(text, 7).substr(0, ChunkedText(text, 7).size() - 2) + "X-Sum: 1\r\n\r\n",
       text, 200, false},
      {"gzip then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + ChunkedText(gzip, 10),
       text + text + text, 200, false},
      {"chunked not last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + gzip,
       text + text + text, 200, true},
      {"to the close", "HTTP/1.1 200 OK\r\n\r\nall of it", "all of it", 200, true},
      {"HTTP/0.9", "no status line at all", "no status line at all", 200, true},
      {"103 first", "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       "ok", 200, false},
      {"no version", "HTTP 200 OK\r\n\r\nold", "old", 200, true},
  };
  for (const Case& c : cases) {
    for (size_t slice : {size_t{1}, size_t{3}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + " in slices of " + std::to_string(slice));
      // What one answer teaches about the server would change how the next row is handled, so each
      // run starts without it.
      FreshServer();
      Request* r = Add(HTTP_METHOD_GET);
      wire_->Connect();
      for (size_t at = 0; at < c.response.size(); at += slice) {
        wire_->Arrive(std::string_view(c.response).substr(at, slice));
        RunDue();
      }
      // Only a body with no other end needs the close; the other rows must finish without it, or
      // the link has missed the end of the body.
      if (c.closes) wire_->End();
      RunDue();
      EXPECT_EQ(c.body, r->reader.body);
      EXPECT_TRUE(Finished(r));
      // This is the status of the final answer: 200 after the 103, and 200 as well where the
      // server sent no status line.
      EXPECT_EQ(c.status, link_->LastStatus());
    }
  }
}

TEST_F(HttpServerLinkTest, HeaderEndSplitBetweenReadsIsFound) {
  Request* r = Add(HTTP_METHOD_GET);
  wire_->Connect();
  wire_->Arrive("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r");
  // CR LF CR may be the start of the end but is not the end, so the request must not count as
  // answered yet.
  EXPECT_FALSE(r->transaction->Flags() & HTTP_TX_HEADER_RECEIVED);
  wire_->Arrive("\nabc");
  RunDue();
  EXPECT_EQ("abc", r->reader.body);
  EXPECT_TRUE(Finished(r));
}

TEST_F(HttpServerLinkTest, SecondRequestWaitsForTheFirstAnswerThenPipelines) {
  Request* a = Add(HTTP_METHOD_GET, "/a");
  Request* b = Add(HTTP_METHOD_GET, "/b");
  wire_->Connect();
  // Nothing is known of the server yet, so the second request is held back until the first answer
  // shows that the connection stays open.
  EXPECT_EQ(1, Written());
  wire_->Arrive("HTTP/1.1 200 OK\r\nServer: nginx\r\nContent-Length: 1\r\n\r\n");
  RunDue();
  // The first answer proved the connection persistent.
  EXPECT_EQ(2, Written());
  wire_->Arrive("A");
  RunDue();
  EXPECT_TRUE(Finished(a));
  Request* c = Add(HTTP_METHOD_GET, "/c");
  Request* d = Add(HTTP_METHOD_GET, "/d");
  // Both go out at once although the answer to /b is still due: two written before, two now.
  EXPECT_EQ(4, Written()) << wire_->sent;
  // Three answers in one arrival. Only their lengths tell where one ends and the next begins, and
  // each body has to reach its own reader in the order of the requests.
  wire_->Arrive("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nBHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nC"
                "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nD");
  RunDue();
  EXPECT_EQ("B", b->reader.body);
  EXPECT_EQ("C", c->reader.body);
  EXPECT_EQ("D", d->reader.body);
  EXPECT_TRUE(Finished(d));
  // With the last answer read, the link has nothing queued and can serve new requests.
  EXPECT_TRUE(link_->IsIdleAndUsable());
}

TEST_F(HttpServerLinkTest, PostBehindAGetWaitsForItsAnswerHeader) {
  Add(HTTP_METHOD_GET, "/a");
  wire_->Connect();
  // The header turns pipelining on, but the four bytes of body never come, so the answer to /a
  // stays open while the others are added.
  wire_->Arrive("HTTP/1.1 200 OK\r\nServer: nginx\r\nContent-Length: 4\r\n\r\n");
  RunDue();
  Add(HTTP_METHOD_GET, "/b");
  Request* post = Add(HTTP_METHOD_POST, "/p", "x=1");
  // /a and /b were written. The post waits because the answer to /b is still due, though the link
  // would pipeline another GET.
  EXPECT_EQ(2, Written());
  EXPECT_TRUE(post->transaction->Flags() & HTTP_TX_QUEUED);
}

// An answer without a Server header does not allow pipelining even over HTTP/1.1; a known good
// server has to name itself.
TEST_F(HttpServerLinkTest, ServerQuirksDecidePipelining) {
  struct Case {
    const char* server;
    bool pipelining;
  };
  const Case cases[] = {
      {"Server: Microsoft-IIS/5.0\r\n", false}, {"Server: Microsoft-IIS/6.0\r\n", true},
      {"Server: Netscape-Enterprise/4.1\r\n", false}, {"Server: nginx\r\n", true}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    FreshServer();
    Add(HTTP_METHOD_GET);
    wire_->Connect();
    wire_->Arrive(std::string("HTTP/1.1 200 OK\r\n") + c.server + "Content-Length: 0\r\n\r\n");
    RunDue();
    EXPECT_EQ(c.pipelining, (link_->LinkFlags() & HTTP_LINK_PIPELINE) != 0);
    // The entry must agree with the link, since later links to this server take their first flags
    // from it.
    EXPECT_EQ(c.pipelining, (entry_->Flags() & HTTP_SERVER_PIPELINE_ALLOWED) != 0);
  }
}

// One call of the version notice, kept with everything it was given.
struct VersionNotice {
  UrlHost* origin;
  uint16_t port;
  bool later;
};
// The records are global because the callback below captures nothing and so cannot reach the
// fixture.
std::vector<VersionNotice> g_notices;

// The flag is true from version 5 on and false for 4. Without a version, without https or for
// another server there is no notice at all. Version 10 shows that the whole number is compared,
// not its first digit.
TEST_F(HttpServerLinkTest, SecureIisServersTellTheTlsLayerTheirVersion) {
  SetHttpServerVersionNotice([](UrlHost* origin, uint16_t port, bool later) {
    g_notices.push_back({origin, port, later});
  });
  struct Case {
    const char* server;
    bool https;
    int notices;  // -1: none, else the flag given
  };
  const Case cases[] = {
      {"Microsoft-IIS/5.0", true, 1},        {"Microsoft-IIS/6.0", true, 1},
      {"Microsoft-IIS/4.0", true, 0},        {"Microsoft-IIS/10.0", true, 1},
      {"Microsoft-IIS/", true, -1},          {"Microsoft-IIS/5.0", false, -1},
      {"Netscape-Enterprise/4.1", true, -1}, {"nginx", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.server << " " << c.https);
    FreshServer();
    g_notices.clear();
    Add(HTTP_METHOD_GET, "/", {}, c.https);
    wire_->Connect();
    wire_->Arrive(std::string("HTTP/1.1 200 OK\r\nServer: ") + c.server +
                  "\r\nContent-Length: 0\r\n\r\n");
    RunDue();
    // This must stop the test when it fails, as the first record is read right after it.
    ASSERT_EQ(c.notices < 0 ? 0u : 1u, g_notices.size());
    if (c.notices >= 0) {
      EXPECT_EQ(origin_, g_notices[0].origin);
      EXPECT_EQ(80, g_notices[0].port);
      EXPECT_EQ(c.notices == 1, g_notices[0].later);
    }
  }
  // The notice is set for the whole process and would go on being called in later tests.
  SetHttpServerVersionNotice(nullptr);
}

TEST_F(HttpServerLinkTest, EachBodyBufferIsReportedBeforeItGoes) {
  // One and a half buffers: the body needs two sends, so the report for a buffer must come twice
  // before the one for the end.
  const std::string body(3 * UrlModuleState::NetworkBufferBytes() / 2, 'q');
  Request* r = Add(HTTP_METHOD_POST, "/p", body);
  wire_->Connect();
  // A body of this size may be held back for a continue. Then the server has to give it, or the
  // calls below would send nothing.
  if (r->transaction->ExpectState() != 0) wire_->Arrive("HTTP/1.1 100 Continue\r\n\r\n");
  // The body goes out step by step, each time the connection has room. Four turns are enough for
  // two buffers and the end.
  for (int i = 0; i < 4; ++i) wire_->Drained();
  ASSERT_NE(std::string::npos, wire_->sent.find(body));
  std::vector<int> sending;
  for (int kind : r->reader.progress) {
    if (kind == 20 || kind == 12) sending.push_back(kind);
  }
  EXPECT_EQ((std::vector<int>{20, 20, 12}), sending);
}

// A post sent while the answer of a get before it is still being read:
// the body's progress (its start, the bytes the connection sent, its end)
// is the post's, never the get's whose answer the link reads.
TEST_F(HttpServerLinkTest, ABodysProgressGoesToItsOwnRequestWhileAnotherAnswerIsRead) {
  Request* get = Add(HTTP_METHOD_GET, "/a");
  wire_->Connect();
  // Two of the four body bytes are missing, so the link is still reading this answer while the
  // post goes out.
  wire_->Arrive("HTTP/1.1 200 OK\r\nServer: nginx\r\nContent-Length: 4\r\n\r\nAB");
  RunDue();
  const std::string body(3 * UrlModuleState::NetworkBufferBytes() / 2, 'q');
  Request* post = Add(HTTP_METHOD_POST, "/p", body);
  // No continue comes: the body goes once the wait is over.
  clock_.Advance(HttpServerLink::EXPECT_WAIT_MS);
  RunDue();
  // The connection's count of sent bytes, as it reports them while the
  // body goes.
  wire_->ReportProgress(19, 100, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) wire_->Drained();
  ASSERT_NE(std::string::npos, wire_->sent.find(body));
  auto upload_kinds = [](const Request* r) {
    std::vector<int> kinds;
    for (int kind : r->reader.progress) {
      if (kind == 20 || kind == 19 || kind == 12) kinds.push_back(kind);
    }
    return kinds;
  };
  // The connection's report falls between the two buffers, so it must show up there in the post's
  // list, and none of the kinds may show up in the get's.
  EXPECT_EQ((std::vector<int>{20, 19, 20, 12}), upload_kinds(post));
  EXPECT_EQ(std::vector<int>{}, upload_kinds(get));
}

TEST_F(HttpServerLinkTest, Http10KeepAliveLimitsTheLinkAndHidesItsHeaders) {
  Request* r = Add(HTTP_METHOD_GET);
  wire_->Connect();
  wire_->Arrive(
      "HTTP/1.0 200 OK\r\nServer: Apache/1.3\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=5, max=3\r\n"
      "Content-Length: 2\r\n\r\nok");
  RunDue();
  EXPECT_TRUE(Finished(r));
  // An HTTP/1.0 server closes unless it says otherwise, so its Keep-Alive is remembered in the
  // entry.
  EXPECT_TRUE(entry_->Flags() & HTTP_SERVER_KEEPALIVE_10);
  HttpResponse* response = r->transaction->CurrentResponse();
  // Both headers speak of this connection and not of the document, so the link uses them and then
  // takes them out of the response.
  EXPECT_EQ(nullptr, response->Headers().FindByName("Connection"));
  EXPECT_EQ(nullptr, response->Headers().FindByName("Keep-Alive"));
  EXPECT_TRUE(link_->CanTakeRequest());
  // The answered request counts towards max=3, so there is room for two more and then for none.
  Add(HTTP_METHOD_GET);
  Add(HTTP_METHOD_GET);
  // Three requests on the link: the server's limit.
  EXPECT_FALSE(link_->CanTakeRequest());
}

TEST_F(HttpServerLinkTest, BrokenBodyRepeatsAGetButFailsAPost) {
  struct Case {
    int16_t method;
    bool repeated;
  };
  // Repeating a GET is harmless, but the server may already have acted on a POST, so that one has
  // to fail.
  for (const Case& c : {Case{HTTP_METHOD_GET, true}, Case{HTTP_METHOD_POST, false}}) {
    SCOPED_TRACE(c.method);
    FreshServer();
    Request* r = Add(c.method, "/", c.method == HTTP_METHOD_POST ? "a=1" : "");
    wire_->Connect();
    // The header promises 100 bytes and 40 arrive, so the end of the connection is a break and not
    // the end of the body.
    wire_->Arrive("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'b'));
    RunDue();
    EXPECT_EQ(40u, r->reader.body.size());
    wire_->End();
    RunDue();
    EXPECT_EQ(c.repeated, HandedOn(r));
    if (c.repeated) {
      EXPECT_TRUE(r->transaction->Options() & HTTP_OPT_CONTINUED);
      // The 40 bytes the reader already has are noted, so that a repeated request can go on from
      // there and not deliver them twice.
      EXPECT_EQ(40u, r->transaction->BreakDelivered());
      // The reader must not be told of an end, since the request goes on over another connection.
      EXPECT_FALSE(Finished(r));
    } else {
      EXPECT_TRUE(Failed(r, HTTP_ERROR_BROKEN));
    }
    // The link is done.
    EXPECT_TRUE(link_ear_.Has(MSG_NODE_FINISHED));
  }
}

TEST_F(HttpServerLinkTest, RequestWrittenFiveTimesIsNotRepeated) {
  Request* r = Add(HTTP_METHOD_GET);
  // Four counts here and the real write on connecting make five, the number at which a request is
  // given up. This keeps a server that always breaks from being asked for ever.
  for (int i = 0; i < 4; ++i) r->transaction->CountWrite();
  wire_->Connect();
  EXPECT_EQ(5, r->transaction->WriteCount());
  wire_->End();
  RunDue();
  EXPECT_FALSE(HandedOn(r));
  // No answer came: that is no loaded page.
  EXPECT_FALSE(Finished(r));
  EXPECT_TRUE(Failed(r, HTTP_ERROR_BROKEN));
}

// After any of these errors the link cannot tell where the next answer would start, so it stops.
// The chunk size 100000000 is hex for 2 to the power of 32, one more than 32 bits hold.
TEST_F(HttpServerLinkTest, FramingErrorsFailTheLinkAndHandOnTheRest) {
  struct Case {
    const char* name;
    std::string response;
    bool overlong;
  };
  const Case cases[] = {
      {"no hex digit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n", false},
      {"size over 32 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\n", false},
      {"lengths disagree", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false},
      {"100 KB header line", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(100 * 1024, 'h') + "\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshServer();
    // These flags put the link in the state after a good first answer, so both requests are
    // written at once and the second is waiting when the first one breaks.
    entry_->SetFlags(HTTP_SERVER_PIPELINE_ALLOWED | HTTP_SERVER_KEEPS_OPEN | HTTP_SERVER_VERSION_KNOWN, true);
    link_->SetLinkFlags(HTTP_LINK_PIPELINE, true);
    link_->SetLinkFlags(HTTP_LINK_FIRST_RESPONSE, false);
    const uint32_t console_before = GetCoreConsole()->Newest();
    Request* first = Add(HTTP_METHOD_GET, "/1");
    Request* second = Add(HTTP_METHOD_GET, "/2");
    wire_->Connect();
    for (size_t at = 0; at < c.response.size(); at += 4096) {
      wire_->Arrive(std::string_view(c.response).substr(at, 4096));
      RunDue();
    }
    RunDue();
    // The second request did nothing wrong and has had no answer, so it is handed on and not
    // failed.
    EXPECT_TRUE(HandedOn(second));
    EXPECT_FALSE(Finished(second));
    EXPECT_FALSE(link_->CanTakeRequest());
    // An overlong header fails its request and is reported on the console with the host's name.
    // The other errors are counted against the server and withdraw pipelining.
    if (c.overlong) {
      EXPECT_TRUE(Failed(first, HTTP_ERROR_GENERIC));
      // Exactly one new entry is expected; the next line reads it by its number, so this must stop
      // the test when it fails.
      ASSERT_EQ(console_before + 1, GetCoreConsole()->Newest());
      const std::u16string_view message(GetCoreConsole()->GetEntry(console_before + 1)->message.CStr());
      EXPECT_NE(message.find(u"a.example"), std::u16string_view::npos);
    } else {
      EXPECT_FALSE(entry_->Flags() & HTTP_SERVER_PIPELINE_ALLOWED);
      EXPECT_EQ(1, entry_->Failures());
    }
  }
}

TEST_F(HttpServerLinkTest, RangeWithTheWrongFirstByteGoesAgainWithoutRange) {
  Request* r = Add(HTTP_METHOD_GET);
  // The range must be set before the connection comes up, because the request is written at that
  // moment.
  r->transaction->SetRange(true, 1000, false, 0);
  wire_->Connect();
  EXPECT_NE(std::string::npos, wire_->sent.find("Range: bytes=1000-"));
  // Byte 1000 was asked for and the answer starts at 0. Appending it would corrupt the content, so
  // the request goes again and the range flag is cleared for a plain answer.
  wire_->Arrive("HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-99/5000\r\nContent-Length: 100\r\n\r\n");
  RunDue();
  EXPECT_TRUE(HandedOn(r));
  EXPECT_FALSE(r->transaction->Flags() & HTTP_TX_RANGE_FIRST);
}

TEST_F(HttpServerLinkTest, RangeWithAnUnknownTotalIsTakenWhole) {
  Request* r = Add(HTTP_METHOD_GET);
  wire_->Connect();
  wire_->Arrive("HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-99/*\r\nContent-Length: 100\r\n\r\n" +
                std::string(100, 'r'));
  RunDue();
  EXPECT_FALSE(HandedOn(r));
  // With "*" as total, the length is still known: the range runs from 0 to 99 and 100 bytes are
  // announced.
  EXPECT_EQ(100u, r->transaction->CurrentResponse()->content_length);
  EXPECT_EQ(100u, r->reader.body.size());
  EXPECT_TRUE(Finished(r));
}

TEST_F(HttpServerLinkTest, EmptyBodyOnAClosingConnectionWaitsASecond) {
  Request* r = Add(HTTP_METHOD_GET);
  wire_->Connect();
  wire_->Arrive("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  RunDue();
  // The answer is complete by its length, but an empty body together with a close is not believed
  // at once. The request stays open until the grace time is over.
  EXPECT_FALSE(Finished(r));
  clock_.Advance(HttpServerLink::EMPTY_BODY_GRACE_MS);
  RunDue();
  EXPECT_TRUE(Finished(r));
}

TEST_F(HttpServerLinkTest, UnrequestedContinueThenSilenceFailsAndIsRemembered) {
  Request* r = Add(HTTP_METHOD_POST, "/p", "short=1");
  wire_->Connect();
  // So short a body goes out without asking for a continue, which makes the one the server sends
  // unrequested.
  EXPECT_EQ(0u, r->transaction->ExpectState());
  wire_->Arrive("HTTP/1.1 100 Continue\r\n\r\n");
  RunDue();
  // One millisecond before the limit nothing may happen yet; the last one, added below, makes the
  // request fail.
  clock_.Advance(HttpServerLink::UNREQUESTED_CONTINUE_MS - 1);
  RunDue();
  EXPECT_FALSE(Failed(r, HTTP_ERROR_NO_FINAL_ANSWER));
  clock_.Advance(1);
  RunDue();
  EXPECT_TRUE(Failed(r, HTTP_ERROR_NO_FINAL_ANSWER));
  // The entry keeps what was seen, so the knowledge outlives this link.
  EXPECT_TRUE(entry_->Flags() & HTTP_SERVER_WANTS_100_CONTINUE);
}

TEST_F(HttpServerLinkTest, NoContinueWithinTheWaitSendsTheBodyAndDropsExpect) {
  // At 20000 bytes the body is large enough for the request to ask first, unlike the short one in
  // the test above.
  const std::string body(20000, 'p');
  Request* r = Add(HTTP_METHOD_POST, "/upload", body);
  wire_->Connect();
  ASSERT_EQ(1u, r->transaction->ExpectState());
  EXPECT_NE(std::string::npos, wire_->sent.find("Expect: 100-continue"));
  EXPECT_EQ(std::string::npos, wire_->sent.find(body));
  const size_t before = wire_->sent.size();
  // Room to send is not enough during the wait: the size of what was sent must not change, so not
  // even part of the body may slip out.
  wire_->Drained();
  EXPECT_EQ(before, wire_->sent.size());
  clock_.Advance(HttpServerLink::EXPECT_WAIT_MS);
  RunDue();
  // Several turns, since the body may take more than one buffer.
  for (int i = 0; i < 10; ++i) wire_->Drained();
  EXPECT_NE(std::string::npos, wire_->sent.find(body));
  // The server ignored the question, so the entry no longer says that Expect works with it.
  EXPECT_FALSE(entry_->Flags() & HTTP_SERVER_EXPECT_OK);
}

TEST_F(HttpServerLinkTest, IdleLinkClosesAfterTwoMinutes) {
  Request* r = Add(HTTP_METHOD_GET);
  wire_->Connect();
  wire_->Arrive("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
  RunDue();
  ASSERT_TRUE(Finished(r));
  // Forty checks make 120 seconds, so a check comes every three seconds. The limit has to be
  // passed and not just reached, which takes the check at 123 seconds.
  for (int i = 0; i < 40; ++i) {
    clock_.Advance(HttpServerLink::IDLE_CHECK_MS);
    RunDue();
  }
  // 120 seconds exactly: still open.
  EXPECT_FALSE(link_ear_.Has(MSG_NODE_FINISHED));
  clock_.Advance(HttpServerLink::IDLE_CHECK_MS);
  RunDue();
  EXPECT_TRUE(link_ear_.Has(MSG_NODE_FINISHED));
  // The link must also stop the connection below it, not only report its own end.
  EXPECT_TRUE(wire_->stopped);
}

TEST_F(HttpServerLinkTest, PipelinedStallWithdrawsPipelining) {
  Request* a = Add(HTTP_METHOD_GET, "/a");
  wire_->Connect();
  wire_->Arrive("HTTP/1.1 200 OK\r\nServer: nginx\r\nContent-Length: 1\r\n\r\nA");
  RunDue();
  ASSERT_TRUE(Finished(a));
  Request* b = Add(HTTP_METHOD_GET, "/b");
  Request* c = Add(HTTP_METHOD_GET, "/c");
  // One request from before and both new ones: they are pipelined, so the silence that follows
  // hits two requests at once.
  ASSERT_EQ(3, Written());
  // Three checks pass without a byte from the server. That is long enough for a pipelined link,
  // while an idle one would still be open.
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(HttpServerLink::IDLE_CHECK_MS);
    RunDue();
  }
  EXPECT_FALSE(entry_->Flags() & HTTP_SERVER_PIPELINE_ALLOWED);
  EXPECT_TRUE(HandedOn(b));
  EXPECT_TRUE(HandedOn(c));
}

}  // namespace

namespace {

// The same exchange runs again and again, with the first allocation failing, then the second, and
// so on, until a run has fewer allocations than the number asked for. It covers chunks, a trailing
// close and two pipelined answers.
TEST_F(HttpServerLinkTest, OutOfMemoryWhileReadingFailsCleanly) {
  const std::string responses =
      "HTTP/1.1 200 OK\r\nServer: nginx\r\nTransfer-Encoding: chunked\r\nX-A: 1\r\n\r\n" + ChunkedText("chunked body", 5) +
      "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nlast";
  int failures = 0;
  for (uint64_t nth = 1; nth < 2000; ++nth) {
    SCOPED_TRACE(nth);
    FreshServer();
    // Pipelining is set by hand so that both requests are out before the failures start, and a
    // failure in the first answer also meets the second request.
    entry_->SetFlags(HTTP_SERVER_PIPELINE_ALLOWED | HTTP_SERVER_KEEPS_OPEN | HTTP_SERVER_VERSION_KNOWN, true);
    link_->SetLinkFlags(HTTP_LINK_PIPELINE, true);
    link_->SetLinkFlags(HTTP_LINK_FIRST_RESPONSE, false);
    Request* first = Add(HTTP_METHOD_GET, "/1");
    Request* second = Add(HTTP_METHOD_GET, "/2");
    wire_->Connect();
    // The test's own records never allocate while failures are injected.
    wire_->incoming.reserve(responses.size() + 16);
    for (Request* r : {first, second}) {
      r->ear.heard.reserve(16);
      r->reader.body.reserve(64);
      r->reader.progress.reserve(64);
    }
    dispatcher_.handed.reserve(8);
    link_ear_.heard.reserve(16);
    // The injection starts only here, so the set-up never fails and the count covers just the
    // reading of the answers.
    CoreAllocator::FailNthAllocation(nth);
    // Thirteen bytes at a time cut headers, chunk sizes and bodies at odd places, which gives the
    // link more states in which memory can run out.
    for (size_t at = 0; at < responses.size(); at += 13) {
      wire_->Arrive(std::string_view(responses).substr(at, 13));
      RunDue();
    }
    wire_->End();
    RunDue();
    // This is read before the injection is switched off, as it decides whether the loop goes on.
    const bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    // Once more with memory available, so that messages still waiting are handled before the ends
    // are counted.
    RunDue();
    for (Request* r : {first, second}) {
      // Each request ends one way: whole, failed for memory, or handed on.
      const int ends = Finished(r) + Failed(r, HTTP_ERROR_NO_MEMORY) + HandedOn(r);
      // The three checks add up as 0 or 1 each, so a sum of 2 means, for example, a request that
      // was both finished and handed on.
      EXPECT_LE(ends, 1);
      if (Finished(r)) {
        // A request reported as finished must have its whole body; a cut one may not pass for
        // complete.
        EXPECT_EQ(r == first ? "chunked body" : "last", r->reader.body);
      }
    }
    // The injected failure was never reached, so this run went through undisturbed and higher
    // numbers would only repeat it.
    if (!hit) break;
    ++failures;
  }
  // This guards the test itself: with too few failures the loop would have ended before it reached
  // the reading code.
  EXPECT_GT(failures, 10);
}

}  // namespace

namespace {

TEST_F(HttpServerLinkTest, TransferDecodedBodyCutShortGoesAgainWhileItIsRead) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "row " + std::to_string(i) + "\n";
  // The text is repetitive but long, so that its compressed form still fills several chunks of 64
  // bytes and half of it ends within the data.
  const std::string chunked = ChunkedText(GzipText(text), 64);
  Request* r = Add(HTTP_METHOD_GET);
  wire_->Connect();
  // The connection ends inside a chunk while the decoder pulls from the link.
  wire_->Arrive("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" + chunked.substr(0, chunked.size() / 2));
  wire_->End();
  RunDue();
  EXPECT_TRUE(HandedOn(r));
  // Continued marks the repeat as the rest of an answer partly delivered and not as a new request.
  EXPECT_TRUE(r->transaction->Options() & HTTP_OPT_CONTINUED);
  EXPECT_FALSE(Finished(r));
  // Data that stops short also looks broken to the decoder. The break of the connection has to
  // win, or the request would fail for good and not be repeated.
  EXPECT_FALSE(Failed(r, HTTP_ERROR_UNDECODABLE));
}

}  // namespace
