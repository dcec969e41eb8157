// Requests through the server manager to real peers: connection reuse,
// pipelining and the server's own request limit counted in nginx's log,
// and an https request tunnelled through a scripted proxy.
#include <gtest/gtest.h>
#include <wince/window.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/encodings/mime/deflate_decoder.h"
#include "core/encodings/mime/testing/chunk_source.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/net/http_transaction.h"
#include "core/net/tests/gzip_text.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/net/tests/proxy_tls_double.h"
#include "core/prefs/tests/host_prefs_fixture.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_host.h"
#include "core/url/tests/digest_test_doubles.h"
#include "testing/nginx_peer.h"
#include "testing/scripted_server.h"

namespace {

using namespace network_testing;
using nimbo_testing::NginxPeer;
using nimbo_testing::ScriptedServer;
using nimbo_testing::ServerScript;

// The loader of one request: it reads what it is offered and notes the end.
class Loader final : public NetLayer {
 public:
  // A loader starts with no sink. Send gives it the transaction through SetSink after
  // AttachListener, and every method here copes with a sink that is null.
  Loader() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  ~Loader() override { (void)DetachSink(); }
  // Progress reaches the loader as messages. On the finish the sink is drained once more before
  // Note runs, so bytes that came with the end are kept, and finished is set last, so a test that
  // sees it can rely on body, status and headers. A failure keeps its code in failed, where zero
  // means that none has been reported.
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id == MSG_NODE_DATA_READY) Drain();
    if (id == MSG_NODE_FINISHED) {
      Drain();
      Note();
      finished = true;
    }
    if (id == MSG_NODE_FAILED) failed = static_cast<int32_t>(second);
  }
  // What the answer said, kept past the transaction's next stage.
  void Note() {
    // The cast gives null for a missing sink or one that is no transaction. Then nothing is noted:
    // status stays 0 and headers stays empty.
    auto* t = dynamic_cast<HttpTransaction*>(Sink());
    HttpResponse* response = t ? t->CurrentResponse() : nullptr;
    if (!response) return;
    status = response->status;
    for (const char* name :
         {"Content-Encoding", "ETag", "Last-Modified", "WWW-Authenticate", "Authentication-Info"}) {
      // A header the answer lacks is stored as an empty string, so a test tells present from
      // absent with empty().
      const NameValueItem* item = response->Headers().FindByName(name);
      headers[name] = item ? std::string(item->Value()) : std::string();
    }
  }
  void OnDataReady(MessageParam) override { Drain(); }
  // A request that goes again: where its first try's bytes end.
  void ReportProgress(int kind, int, const char*, void*) override {
    // The body is not cleared for the second try, so the offset is what later splits the two. With
    // 40 bytes of a first try and a full repeat of 100, cuts holds 40 and body ends up 140 bytes
    // long.
    if (kind == 27) cuts.push_back(body.size());
  }
  // Reads until the sink offers nothing more. Sink() is asked again in each round, so the loop
  // also stops if a read leads to the sink being taken away. A short read is appended by its real
  // length, not by the size of the buffer.
  void Drain() {
    uint8_t buffer[1024];
    while (Sink()) {
      const uint32_t read = Sink()->ReadBytes(buffer, sizeof buffer);
      if (read == 0) return;
      body.append(reinterpret_cast<char*>(buffer), read);
    }
  }
  std::string body;
  bool finished = false;
  int32_t failed = 0;
  int32_t status = 0;
  std::map<std::string, std::string> headers;
  std::vector<size_t> cuts;
};

// One request together with its loader. Members are destroyed in reverse order, so the loader goes
// before the transaction, and the destructor body detaches it while both still exist. Loads are
// held by pointer because the transaction is given the loader's address.
struct Load {
  Own<HttpTransaction> transaction;
  Loader loader;
  ~Load() { (void)loader.DetachSink(); }
};

// Sends requests from a server list that belongs to the test, so links made in one test are not
// found by the next. The loads own the transactions, the list holds what is known of each server,
// and a test pumps messages until its loads are done.
class HttpNginxTest : public NetPortFixture {
 protected:
  void SetUp() override {
    NetPortFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be looked
    // for here before the router is used.
    if (HasFatalFailure()) return;
    // The null second argument means no preferences are given. The limit test builds its own list
    // with a preferences object in this place.
    servers_ = std::make_unique<HttpServerEntryList>(g_core.MainRouter(), nullptr);
    host_ = urls_.Facade()->GetHostNarrow("127.0.0.1", true);
    ASSERT_NE(host_, nullptr);
  }
  // The order matters: transactions were composed with a pointer to the server list, so they go
  // first, then the list, and the network closes last. Housekeeping runs in between, while the
  // module state may still exist; the state is looked up anew in each round and skipped when there
  // is none.
  void TearDown() override {
    loads_.clear();
    servers_.reset();
    for (int i = 0; i < 3; ++i) {
      if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
    }
    CloseNetwork();
    NetPortFixture::TearDown();
  }

  // A prepared request; `setup` may change it before it is sent.
  Load* Send(int port, const std::string& path, int16_t method = HTTP_METHOD_GET,
             const std::function<void(HttpTransaction*)>& setup = nullptr,
             UrlHost* origin = nullptr, uint16_t origin_port = 0) {
    auto load = std::make_unique<Load>();
    // The context holds the bare list pointer, so servers_ must not be replaced while loads made
    // from it are alive. ForgetServers and the limit test clear loads_ first for this reason.
    HttpComposeContext context;
    context.servers = servers_.get();
    context.router = g_core.MainRouter();
    // The first host and port are where the connection goes, the second pair is whom the request
    // is for. Without an origin both are the local server; with one, the local server plays the
    // proxy.
    auto target = MakeOwn<HttpRequestTarget>(host_, static_cast<uint16_t>(port), origin ? origin : host_,
                                             origin ? origin_port : static_cast<uint16_t>(port));
    // Checks here are EXPECT, not ASSERT, because a fatal assertion can't be used in a function
    // that returns a value.
    EXPECT_EQ(STATUS_OK, target->RequestText().Set(path.c_str()));
    load->transaction = MakeOwn<HttpTransaction>(context, method, std::move(target), false);
    HttpTransaction* t = load->transaction.get();
    EXPECT_TRUE(RecoveryFrame::Run([t] { t->Prepare(); }).IsOk());
    // The hook runs after Prepare and before Load, so it works on a prepared request and its
    // changes are in place when the request is sent. An empty function counts as false and is
    // skipped.
    if (setup) setup(t);
    EXPECT_EQ(STATUS_OK, t->AttachListener(&load->loader, nullptr));
    load->loader.SetSink(t);
    EXPECT_EQ(1, t->Load());
    // The vector holds pointers, so a Load keeps its address while the vector grows and the
    // returned pointer stays good until loads_ is cleared. Loads are kept in sending order, which
    // lets tests match loads_[i] with the i-th request.
    loads_.push_back(std::move(load));
    return loads_.back().get();
  }
  Load* Get(int port, const std::string& path) { return Send(port, path); }
  // A failure ends the wait as well, so a broken request shows up in the checks that follow and
  // not as a pump that runs out.
  bool Done(const Load* load) { return load->loader.finished || load->loader.failed != 0; }

  // Failed loads count as ended too, so callers still check finished or the body of each load. An
  // empty list gives true.
  bool AllFinished() const {
    for (const auto& load : loads_) {
      if (!load->loader.finished && load->loader.failed == 0) return false;
    }
    return true;
  }

  std::unique_ptr<HttpServerEntryList> servers_;
  UrlHost* host_ = nullptr;
  // Declared after servers_, so even without TearDown the loads would be destroyed before the list
  // they point into.
  std::vector<std::unique_ptr<Load>> loads_;
};

// Length and letter both depend on the number, so a swapped or cut answer can't pass for the right
// one. FileText(3) is "file 3 " followed by 100 + 3 * 37 = 211 times the letter d.
std::string FileText(int i) { return "file " + std::to_string(i) + " " + std::string(100 + i * 37, 'a' + i % 26); }

TEST_F(HttpNginxTest, TenGetsShareThePermittedLinks) {
  NginxPeer nginx;
  NginxPeer::Options options;
  for (int i = 0; i < 10; ++i) options.files["f" + std::to_string(i) + ".txt"] = FileText(i);
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  // All ten requests are handed over before any message is pumped, so they compete for links and
  // do not simply follow one another.
  for (int i = 0; i < 10; ++i) Get(nginx.Port(), "/f" + std::to_string(i) + ".txt");
  ASSERT_TRUE(PumpUntil([&] { return AllFinished(); }));
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(loads_[i]->loader.finished) << i;
    EXPECT_EQ(FileText(i), loads_[i]->loader.body) << i;
  }
  const auto requests = nginx.Requests(10);
  ASSERT_EQ(10u, requests.size());
  // Requests that went over the same link carry the same connection number in nginx's log, so the
  // size of the set is the number of links really used.
  std::set<long> connections;
  for (const auto& r : requests) connections.insert(r.connection);
  HttpServerEntry* entry = nullptr;
  // Asks for the same list, host and port as the requests did, to compare the links seen by nginx
  // with the limit the entry itself reports.
  ASSERT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(servers_.get(), host_, static_cast<uint16_t>(nginx.Port()),
                                                     false, false, &entry));
  ASSERT_NE(entry, nullptr);
  EXPECT_LE(static_cast<int32_t>(connections.size()), entry->ConnectionLimit());
}

TEST_F(HttpNginxTest, ServerRequestLimitMovesLaterRequestsToNewConnections) {
  NginxPeer nginx;
  NginxPeer::Options options;
  options.server_directives = "keepalive_requests 3;";
  for (int i = 0; i < 8; ++i) options.files["f" + std::to_string(i) + ".txt"] = FileText(i);
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  // One after another, so each goes on a kept connection when it can.
  for (int i = 0; i < 8; ++i) {
    Load* load = Get(nginx.Port(), "/f" + std::to_string(i) + ".txt");
    // Waiting for each answer before the next request leaves the link idle, so a new connection is
    // due to the server's limit and not to a busy link.
    ASSERT_TRUE(PumpUntil([&] { return load->loader.finished || load->loader.failed != 0; })) << i;
    EXPECT_EQ(FileText(i), load->loader.body) << i;
  }
  const auto requests = nginx.Requests(8);
  ASSERT_EQ(8u, requests.size());
  std::set<long> connections;
  for (const auto& r : requests) {
    connections.insert(r.connection);
    // The number is the request's place on its own connection, counted from 1, so with a limit of
    // 3 none may be higher.
    EXPECT_LE(r.number, 3);
  }
  // Eight requests at no more than three per connection need at least three connections, as in 3 +
  // 3 + 2. More are allowed, fewer would mean the limit was passed.
  EXPECT_GE(connections.size(), 3u);
}

// The body through the chain its "Content-Encoding" names, in 6144-byte reads.
std::string DecodedBody(const std::string& body, const std::string& encoding) {
  // The chain is built from the header text, and only its first decoder is read here, with the raw
  // bytes as its source. An empty chain fails the check and returns an empty string.
  ListHead chain;
  EXPECT_EQ(STATUS_OK, AddContentEncodingDecoders(&chain, encoding));
  auto* stage = static_cast<Data_Decoder*>(chain.First());
  EXPECT_NE(stage, nullptr);
  if (!stage) return {};
  ChunkSource source(body, 6144);
  std::string out;
  uint8_t buffer[6144];
  // The bound keeps a decoder that never reports its end from hanging the test.
  for (int round = 0; round < 100000; ++round) {
    bool reached = false, more = false;
    const size_t n = stage->Read(buffer, sizeof buffer, &source, &reached, &more);
    out.append(reinterpret_cast<char*>(buffer), n);
    // Zero bytes alone are not the end: a decoder may take input without giving output yet and
    // says so with more. Only no bytes and nothing more stops the loop.
    if (n == 0 && !more) break;
  }
  // The decoders are this function's to delete. Each is unlinked first, so that First() moves on
  // to the next one and the list never points at freed memory.
  while (ListItem* item = chain.First()) {
    item->Unlink();
    delete static_cast<Data_Decoder*>(item);
  }
  return out;
}

// Numbered lines make every stretch of the text different, so a lost or repeated piece shows in a
// comparison. The text is the same on each call and ends with the first whole line that brings it
// to 60000 bytes or more.
std::string LongText() {
  std::string text;
  for (int i = 0; text.size() < 60000; ++i)
    text += "line " + std::to_string(i) + " of a long text\n";
  return text;
}

TEST_F(HttpNginxTest, AGzippedChunkedBodyDecodesThroughTheChain) {
  NginxPeer nginx;
  NginxPeer::Options options;
  options.server_directives = "gzip on; gzip_types text/plain; gzip_min_length 1;";
  options.files["long.txt"] = LongText();
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  Load* load = Get(nginx.Port(), "/long.txt");
  ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
  ASSERT_TRUE(load->loader.finished) << load->loader.failed;
  EXPECT_EQ("gzip", load->loader.headers["Content-Encoding"]);
  // The loader receives the body still compressed, since the transaction does not undo
  // Content-Encoding. The numbered lines repeat so much that gzip brings them well under a
  // quarter, so a body sent plain would fail here.
  EXPECT_LT(load->loader.body.size(), LongText().size() / 4);
  EXPECT_EQ(LongText(), DecodedBody(load->loader.body, load->loader.headers["Content-Encoding"]));
}

TEST_F(HttpNginxTest, ASplitFetchTakesTheFirstThousandBytesThenTheRest) {
  NginxPeer nginx;
  NginxPeer::Options options;
  const std::string text = LongText().substr(0, 5000);
  options.files["big.txt"] = text;
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  // With the split at 1000 the fetch becomes two range requests, for bytes 0 to 999 and for the
  // rest. The loader sees one body of 5000 bytes and one finish.
  Load* load = Send(nginx.Port(), "/big.txt", HTTP_METHOD_GET,
                    [](HttpTransaction* t) { t->SetSplitPoint(1000); });
  ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
  ASSERT_TRUE(load->loader.finished) << load->loader.failed;
  EXPECT_EQ(text, load->loader.body);
  // The status is noted at the finish. The log must show two partial answers: a server that sent
  // the whole file at once would leave a single request with status 200.
  EXPECT_EQ(206, load->loader.status);
  const auto requests = nginx.Requests(2);
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(206, requests[0].status);
  EXPECT_EQ(206, requests[1].status);
}

TEST_F(HttpNginxTest, ValidatorsOfTheFirstAnswerGet304s) {
  NginxPeer nginx;
  NginxPeer::Options options;
  options.files["page.html"] = "<p>kept</p>";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  Load* first = Get(nginx.Port(), "/page.html");
  ASSERT_TRUE(PumpUntil([&] { return Done(first); }));
  const std::string etag = first->loader.headers["ETag"];
  const std::string modified = first->loader.headers["Last-Modified"];
  // Without these two checks an absent header would turn into an empty validator, and the later
  // requests would no longer test what they are meant to.
  ASSERT_FALSE(etag.empty());
  ASSERT_FALSE(modified.empty());
  const std::function<void(HttpTransaction*)> validators[] = {
      [&](HttpTransaction* t) { EXPECT_EQ(STATUS_OK, t->SetIfNoneMatch(etag)); },
      [&](HttpTransaction* t) { EXPECT_EQ(STATUS_OK, t->SetIfModifiedSince(modified)); },
      [&](HttpTransaction* t) { EXPECT_EQ(STATUS_OK, t->SetIfNoneMatch("\"other\"")); },
  };
  // The third validator matches nothing, so the full page must come back. This shows that the 304s
  // come from the values sent and not from the mere presence of a header.
  const int statuses[] = {304, 304, 200};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Load* again = Send(nginx.Port(), "/page.html", HTTP_METHOD_GET, validators[i]);
    ASSERT_TRUE(PumpUntil([&] { return Done(again); }));
    EXPECT_TRUE(again->loader.finished);
    EXPECT_EQ(statuses[i], again->loader.status);
    EXPECT_EQ(statuses[i] == 304 ? "" : "<p>kept</p>", again->loader.body);
  }
  // All on the one kept connection: a 304 has no body to wait for.
  const auto requests = nginx.Requests(4);
  ASSERT_EQ(4u, requests.size());
  for (const auto& r : requests) EXPECT_EQ(requests[0].connection, r.connection);
}

TEST_F(HttpNginxTest, APostNeverTakesTheIdleLinkOfAGet) {
  NginxPeer nginx;
  NginxPeer::Options options;
  options.files["a.txt"] = "a";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  Load* get = Get(nginx.Port(), "/a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Done(get); }));
  // The first request is finished at this point, so its link is idle and could be taken. What the
  // server answers to the POST is not checked, only which connection it came on.
  Load* post = Send(nginx.Port(), "/a.txt", HTTP_METHOD_POST,
                    [](HttpTransaction* t) { EXPECT_EQ(STATUS_OK, t->SetBodyText("x=1", false)); });
  ASSERT_TRUE(PumpUntil([&] { return Done(post); }));
  Load* later = Get(nginx.Port(), "/a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Done(later); }));
  const auto requests = nginx.Requests(3);
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ(0u, requests[1].request_line.find("POST "));
  EXPECT_NE(requests[0].connection, requests[1].connection);
  // Being the first request on its connection shows that the POST opened a new link and did not
  // join some other one.
  EXPECT_EQ(1, requests[1].number);
}

TEST_F(HttpNginxTest, UnattendedAndUserRequestsNeverShareALink) {
  NginxPeer nginx;
  NginxPeer::Options options;
  options.files["a.txt"] = "a";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  const std::function<void(HttpTransaction*)> unattended = [](HttpTransaction* t) { t->SetUnattended(true); };
  // The two kinds alternate, so requests 0 and 2 are unattended and 1 and 3 are not. If links were
  // shared freely, all four would sit on one connection, because each request ends before the next
  // is sent.
  for (bool alone : {true, false, true, false}) {
    Load* load = Send(nginx.Port(), "/a.txt", HTTP_METHOD_GET, alone ? unattended : std::function<void(HttpTransaction*)>());
    ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
    EXPECT_EQ("a", load->loader.body);
  }
  const auto requests = nginx.Requests(4);
  ASSERT_EQ(4u, requests.size());
  // Each kind keeps its own kept-alive link.
  EXPECT_EQ(requests[0].connection, requests[2].connection);
  EXPECT_EQ(requests[1].connection, requests[3].connection);
  EXPECT_NE(requests[0].connection, requests[1].connection);
}

TEST_F(HttpNginxTest, AnUncountedRequestLeavesTheHostsCountAlone) {
  NginxPeer nginx;
  NginxPeer::Options options;
  options.files["a.txt"] = "a";
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  // The count belongs to the host and not to the server list, so the test compares with the value
  // found at the start and does not assume zero.
  const int32_t before = host_->CountedConnections();
  Load* uncounted = Send(nginx.Port(), "/a.txt", HTTP_METHOD_GET, [](HttpTransaction* t) {
    t->SetOptions(HTTP_OPT_UNCOUNTED | HTTP_OPT_NEVER_SHARE, true);
  });
  ASSERT_TRUE(PumpUntil([&] { return Done(uncounted); }));
  EXPECT_TRUE(uncounted->loader.finished);
  EXPECT_EQ(before, host_->CountedConnections());
  // Both requests carry HTTP_OPT_NEVER_SHARE and differ only in HTTP_OPT_UNCOUNTED, so the change
  // in the count can be put down to that one option.
  Load* counted = Send(nginx.Port(), "/a.txt", HTTP_METHOD_GET,
                       [](HttpTransaction* t) { t->SetOptions(HTTP_OPT_NEVER_SHARE, true); });
  ASSERT_TRUE(PumpUntil([&] { return Done(counted); }));
  // The counted link stays open, kept alive, and counted.
  EXPECT_EQ(before + 1, host_->CountedConnections());
}

// Adds nothing to the fixture but its own suite name. Its test replaces servers_ with lists that
// read preferences.
class HttpNginxLimitTest : public HttpNginxTest {};

TEST_F(HttpNginxLimitTest, TheReducedLimitIsTwoLinksAtFourAndThreeAtSix) {
  // In both pairs the links expected are half the configured maximum: 4 gives 2 and 6 gives 3.
  // Each round has its own preferences, server list and nginx.
  for (const auto& [max, links] : {std::pair{4, 2}, std::pair{6, 3}}) {
    SCOPED_TRACE(max);
    std::string override_bytes;
    bool override_exists = false;
    HostPrefsStart prefs(&override_bytes, &override_exists);
    ASSERT_EQ(STATUS_OK, prefs.network.WriteInt(UrlModuleState::PREF_MAX_CONNECTIONS_SERVER, max));
    ASSERT_EQ(STATUS_OK, prefs.network.WriteInt(NET_REDUCE_PERSISTENT_CONNECTIONS, 1));
    // Transactions of the round before must be gone before the list they point to is replaced.
    loads_.clear();
    servers_ = std::make_unique<HttpServerEntryList>(g_core.MainRouter(), &prefs.network);
    NginxPeer nginx;
    NginxPeer::Options options;
    for (int i = 0; i < 12; ++i) options.files["f" + std::to_string(i) + ".txt"] = FileText(i);
    ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
    // The server is known to speak HTTP/1.1 before the burst.
    Load* first = Get(nginx.Port(), "/f0.txt");
    ASSERT_TRUE(PumpUntil([&] { return Done(first); }));
    // Eleven requests are queued without pumping in between, so the links counted below are those
    // granted at once, before any answer could free one.
    for (int i = 1; i < 12; ++i) Get(nginx.Port(), "/f" + std::to_string(i) + ".txt");
    // The burst is given its links at once; how many of them end up
    // carrying requests depends on how fast the first answers come.
    HttpServerEntry* entry = nullptr;
    ASSERT_EQ(STATUS_OK, HttpServerEntry::FindOrCreate(servers_.get(), host_, static_cast<uint16_t>(nginx.Port()),
                                                       false, false, &entry));
    ASSERT_NE(entry, nullptr);
    // Counts the entry's links directly by walking its list to the end. nginx's log would not do
    // for this, since it shows only links that carried a request.
    int made = 0;
    for (ServerConnectionItem* item = entry->FirstConnection(); item; item = static_cast<ServerConnectionItem*>(item->Next())) {
      ++made;
    }
    EXPECT_EQ(links, made);
    ASSERT_TRUE(PumpUntil([&] { return AllFinished(); }));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(FileText(i), loads_[i]->loader.body) << i;
    const auto requests = nginx.Requests(12);
    ASSERT_EQ(12u, requests.size());
    std::set<long> connections;
    for (const auto& r : requests) connections.insert(r.connection);
    // A link may be opened and then find no request left for it, so the log gives only an upper
    // bound while the walk above gives the exact number.
    EXPECT_LE(connections.size(), static_cast<size_t>(links));
    // The list was given a pointer to this round's preferences, which die at the closing brace
    // while servers_ belongs to the fixture. Loads and list therefore have to go now, not in
    // TearDown.
    loads_.clear();
    servers_.reset();
  }
}

// Pieces of the expected requests. Each ends with its own line break, so tests join them in the
// order they must go out, and a header that moves, vanishes or is added breaks the comparison.
const std::string UA = std::string("User-Agent: ") + HTTP_FALLBACK_USER_AGENT + "\r\n";
const std::string ACCEPT = std::string("Accept: ") + HTTP_DEFAULT_ACCEPT + "\r\n";
const std::string ENCODINGS = "Accept-Encoding: deflate, gzip, x-gzip, identity, *;q=0\r\n";
// Expected only once the server has answered as HTTP/1.1, and then along with the word TE in the
// Connection header.
const std::string TE = "TE: deflate, gzip, chunked, identity, trailers\r\n";

// The length is taken from the body, so Answer("ok") says Content-Length: 2. Lines passed in
// headers must bring their own line breaks.
std::string Answer(const std::string& body, const std::string& headers = "Server: scripted\r\n") {
  return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}


// Uses a server that follows a script and keeps the bytes it got, so requests can be compared byte
// for byte and answers can be cut or framed at will.
class HttpScriptedTest : public HttpNginxTest {
 protected:
  std::string HostLine(const ScriptedServer& server) const {
    return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  }
  // A server nothing is known of yet.
  void ForgetServers() {
    loads_.clear();
    servers_ = std::make_unique<HttpServerEntryList>(g_core.MainRouter(), nullptr);
  }
};

TEST_F(HttpScriptedTest, PostsOnEitherSideOf10240BytesGoOutByteExact) {
  for (size_t size : {size_t{10240}, size_t{10241}}) {
    SCOPED_TRACE(size);
    ForgetServers();
    const std::string body(size, 'b');
    ScriptedServer server;
    ServerScript script;
    // Above 10240 bytes the client asks first: the server reads only the header, sends 100
    // Continue and then reads the body. At 10240 exactly, the body follows the header without
    // asking. The interim answer must not reach the loader, whose body is just "ok".
    if (size > 10240) {
      script.ReadUntil("\r\n\r\n")
          .Send("HTTP/1.1 100 Continue\r\n\r\n")
          .Read(size)
          .Send(Answer("ok"));
    } else {
      script.ReadRequest().Send(Answer("ok"));
    }
    ASSERT_TRUE(server.Start({script})) << server.Error();
    Load* post = Send(server.Port(), "/form", HTTP_METHOD_POST, [&](HttpTransaction* t) {
      EXPECT_EQ(STATUS_OK, t->SetContentType("form"));
      EXPECT_EQ(STATUS_OK, t->SetBodyText(body, false));
    });
    ASSERT_TRUE(PumpUntil([&] { return Done(post); }));
    EXPECT_EQ("ok", post->loader.body);
    const std::string expect = size > 10240 ? "Expect: 100-continue\r\n" : "";
    // Compares everything received on the first connection, so header order, the blank line and
    // the body are all covered at once.
    EXPECT_EQ("POST /form HTTP/1.1\r\n" + UA + HostLine(server) + ACCEPT + ENCODINGS +
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(size) + "\r\n" + expect + "Connection: Keep-Alive\r\n\r\n" + body,
              server.Received(0));
  }
}

TEST_F(HttpScriptedTest, ReloadsBeforeAndAfterTheServerIsKnown) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(
      {ServerScript().ReadRequest().Send(Answer("1")).ReadRequest().Send(Answer("2"))}))
      << server.Error();
  auto reload = [](HttpTransaction* t) { t->SetFlags(HTTP_TX_RELOAD, true); };
  Load* first = Send(server.Port(), "/a", HTTP_METHOD_GET, reload);
  // The first answer must be in before the second request is sent, because that answer is what
  // makes the server known as HTTP/1.1. It also leaves the link free, so both requests arrive on
  // connection 0.
  ASSERT_TRUE(PumpUntil([&] { return Done(first); }));
  Load* second = Send(server.Port(), "/b", HTTP_METHOD_GET, reload);
  ASSERT_TRUE(PumpUntil([&] { return Done(second); }));
  EXPECT_EQ("2", second->loader.body);
  EXPECT_EQ("GET /a HTTP/1.1\r\n" + UA + HostLine(server) + ACCEPT + ENCODINGS +
                "Pragma: no-cache\r\nCache-Control: no-cache\r\nConnection: Keep-Alive\r\n\r\n"
                "GET /b HTTP/1.1\r\n" +
                UA + HostLine(server) + ACCEPT + ENCODINGS +
                "Cache-Control: no-cache\r\nConnection: Keep-Alive, TE\r\n" + TE + "\r\n",
            server.Received(0));
}

TEST_F(HttpScriptedTest, APlainRequestThroughAnUnknownProxyIsHttp10) {
  ScriptedServer server;
  ASSERT_TRUE(server.Start(
      {ServerScript().ReadRequest().Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\npx")}))
      << server.Error();
  UrlHost* origin = urls_.Facade()->GetHostNarrow("origin.example", true);
  ASSERT_NE(origin, nullptr);
  // The port given is the proxy's, while the origin and 8080 appear only in the text of the
  // request: the full address in the first line and the Host header. Persistence is asked for with
  // Proxy-Connection in place of Connection.
  Load* load =
      Send(server.Port(), "http://origin.example:8080/x", HTTP_METHOD_GET, nullptr, origin, 8080);
  ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
  EXPECT_EQ("px", load->loader.body);
  EXPECT_EQ("GET http://origin.example:8080/x HTTP/1.0\r\n" + UA + "Host: origin.example:8080\r\n" +
                ACCEPT + ENCODINGS + "Proxy-Connection: Keep-Alive\r\n\r\n",
            server.Received(0));
}

TEST_F(HttpScriptedTest, ASplitFetchIsRebuiltWithEveryHeaderInItsPlace) {
  const std::string text = LongText().substr(0, 5000);
  ScriptedServer server;
  ASSERT_TRUE(
      server.Start({ServerScript().ReadRequest().Send(
                        "HTTP/1.1 206 Partial Content\r\nServer: scripted\r\nContent-Range: bytes "
                        "0-999/5000\r\nContent-Length: 1000\r\n\r\n" +
                        text.substr(0, 1000)),
                    ServerScript().ReadRequest().Send(
                        "HTTP/1.1 206 Partial Content\r\nServer: scripted\r\nContent-Range: bytes "
                        "1000-4999/5000\r\nContent-Length: 4000\r\n\r\n" +
                        text.substr(1000))}))
      << server.Error();
  Load* load = Send(server.Port(), "/big", HTTP_METHOD_GET, [](HttpTransaction* t) {
    t->SetSplitPoint(1000);
    EXPECT_EQ(STATUS_OK, t->SetIfNoneMatch("\"v1\""));
  });
  ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
  EXPECT_TRUE(load->loader.finished) << load->loader.failed;
  EXPECT_EQ(text, load->loader.body);
  // The validator must be on both halves. The second request differs from the first only in the TE
  // headers, as the server is known by then, and in the range, whose end 4999 follows from the
  // total of 5000 in the first answer.
  const std::string common =
      UA + HostLine(server) + ACCEPT + ENCODINGS + "If-None-Match: \"v1\"\r\n";
  EXPECT_EQ(
      "GET /big HTTP/1.1\r\n" + common + "Connection: Keep-Alive\r\nRange: bytes=0-999\r\n\r\n",
      server.Received(0));
  EXPECT_EQ("GET /big HTTP/1.1\r\n" + common +
                "Connection: Keep-Alive, TE\r\nRange: bytes=1000-4999\r\n" + TE + "\r\n",
            server.Received(1));
}

TEST_F(HttpScriptedTest, AnswersAreFramedAsTheirHeadersSay) {
  const std::string text = LongText().substr(0, 3000);
  // Chunked first and then compressed. Undoing the outer gzip leaves the chunk marks in place, so
  // the body expected for this case is the chunked text and not the plain one.
  const std::string chunked_then_gzip = GzipText(ChunkedText(text, 700));
  const struct {
    const char* name;
    std::string answer;
    // Set where nothing in the answer marks its end, so only closing the connection finishes the
    // body. The other cases must finish while the server keeps the connection open. In the last
    // one the size 1a is hexadecimal for the 26 letters that follow, and the extension after it is
    // skipped.
    bool closes;
    int status;
    std::string body;
  } cases[] = {
      {"103 before the final status",
       "HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n\r\n" + Answer("final"), false,
       200, "final"},
      {"gzip, chunked: chunked with a gzip decoder",
       "HTTP/1.1 200 OK\r\nServer: scripted\r\nTransfer-Encoding: gzip, chunked\r\n\r\n" +
           ChunkedText(GzipText(text), 500),
       false, 200, text},
      {"chunked, gzip: not chunked, runs to the close",
       "HTTP/1.1 200 OK\r\nServer: scripted\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" +
           chunked_then_gzip,
       true, 200, ChunkedText(text, 700)},
      {"a chunk size with an extension",
       "HTTP/1.1 200 OK\r\nServer: scripted\r\nTransfer-Encoding: chunked\r\n\r\n1a;ext=\"v\"\r\n"
       "abcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
       false, 200, "abcdefghijklmnopqrstuvwxyz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetServers();
    ScriptedServer server;
    ServerScript script = ServerScript().ReadRequest().Send(c.answer, {97}, 0);
    if (c.closes) script.Close();
    ASSERT_TRUE(server.Start({script})) << server.Error();
    Load* load = Get(server.Port(), "/");
    ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
    EXPECT_TRUE(load->loader.finished) << load->loader.failed;
    EXPECT_EQ(c.status, load->loader.status);
    EXPECT_EQ(c.body, load->loader.body);
  }
}

TEST_F(HttpScriptedTest, AnHttp10KeepAliveMaxOfThreeMovesTheFourthRequest) {
  const std::string kept = "HTTP/1.0 200 OK\r\nServer: scripted\r\nConnection: Keep-Alive\r\n"
                           "Keep-Alive: timeout=5, max=3\r\nContent-Length: 1\r\n\r\nk";
  ServerScript first;
  for (int i = 0; i < 3; ++i) first.ReadRequest().Send(kept);
  // The first connection stays open: only the limit sends the fourth elsewhere.
  first.Stall();
  ScriptedServer server;
  ASSERT_TRUE(server.Start({first, ServerScript().ReadRequest().Send(kept)})) << server.Error();
  for (int i = 0; i < 4; ++i) {
    Load* load = Get(server.Port(), "/" + std::to_string(i));
    ASSERT_TRUE(PumpUntil([&] { return Done(load); })) << i;
    EXPECT_EQ("k", load->loader.body) << i;
    auto* t = load->transaction.get();
    HttpResponse* response = t->CurrentResponse();
    ASSERT_NE(response, nullptr);
    // The headers about the connection itself have been taken out of the response by the time it
    // finishes, although the limit in them is still obeyed.
    EXPECT_EQ(nullptr, response->Headers().FindByName("Keep-Alive")) << i;
    EXPECT_EQ(nullptr, response->Headers().FindByName("Connection")) << i;
  }
  const std::string on_first = server.Received(0);
  for (const char* line : {"GET /0 ", "GET /1 ", "GET /2 "}) EXPECT_NE(std::string::npos, on_first.find(line));
  EXPECT_EQ(std::string::npos, on_first.find("GET /3 "));
  EXPECT_EQ(0u, server.Received(1).find("GET /3 "));
}

TEST_F(HttpScriptedTest, TheServerHeaderDecidesPipeliningOverRealSockets) {
  // One link for the host: every request queues on it unless handed on.
  host_->SetFlags(URL_HOST_SINGLE_CONNECTION, true);
  // The percent sign holds the place of the server's name, which is filled in for each case below.
  const std::string one = Answer("1", "Server: %\r\n"), two = Answer("2", "Server: %\r\n"),
                    three = Answer("3", "Server: %\r\n");
  // Takes the answer by value, so the three patterns stay unchanged for the next case.
  auto with = [](std::string answer, const std::string& server) {
    return answer.replace(answer.find('%'), 1, server);
  };
  enum Kind { PIPELINED, ONE_AT_A_TIME, ONE_PER_CONNECTION };
  const struct {
    const char* server;
    Kind kind;
  } cases[] = {
      {"Microsoft-IIS/6.0", PIPELINED},
      {"Microsoft-IIS/5.0", ONE_AT_A_TIME},
      {"Netscape-Enterprise/4.1", ONE_PER_CONNECTION},
      {nullptr, ONE_PER_CONNECTION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server ? c.server : "no Server");
    ForgetServers();
    // For the case without a name the whole Server line is removed, not just its value, so the
    // client sees an answer that has no such header.
    auto answer = [&](const std::string& a) {
      if (c.server) return with(a, c.server);
      std::string plain = a;
      return plain.erase(plain.find("Server: "), std::string("Server: %\r\n").size());
    };
    std::vector<ServerScript> scripts;
    if (c.kind == PIPELINED) {
      // The second answer waits for the third request: only a pipelining client gets it.
      scripts.push_back(ServerScript()
                            .ReadRequest()
                            .Send(answer(one))
                            .ReadRequest()
                            .ReadRequest()
                            .Send(answer(two))
                            .Send(answer(three)));
    } else if (c.kind == ONE_AT_A_TIME) {
      // This script would also serve a client that pipelines, so the answers alone prove nothing.
      // The order of arrivals is checked further down.
      scripts.push_back(ServerScript()
                            .ReadRequest()
                            .Send(answer(one))
                            .ReadRequest()
                            .Send(answer(two))
                            .ReadRequest()
                            .Send(answer(three)));
    } else {
      // Which request reaches which connection is not fixed here, so all three answers are the
      // same.
      for (int i = 0; i < 3; ++i)
        scripts.push_back(ServerScript().ReadRequest().Send(answer(Answer("x", "Server: %\r\n"))));
    }
    ScriptedServer server;
    ASSERT_TRUE(server.Start(scripts)) << server.Error();
    // All three are queued before the first answer can arrive, so the client has requests waiting
    // when it learns what the server is.
    for (const char* path : {"/1", "/2", "/3"}) Get(server.Port(), path);
    ASSERT_TRUE(PumpUntil([&] { return AllFinished(); }));
    for (const auto& load : loads_) EXPECT_TRUE(load->loader.finished);
    const std::vector<ScriptedServer::Arrival> arrivals = server.Arrivals();
    if (c.kind == ONE_PER_CONNECTION) {
      std::set<std::string> lines;
      for (int i = 0; i < 3; ++i) {
        const std::string got = server.Received(i);
        EXPECT_EQ(0u, got.find("GET /")) << got;
        // The first and the last "GET /" being at the same place means exactly one request came on
        // this connection.
        EXPECT_EQ(got.find("GET /"), got.rfind("GET /")) << got;
        lines.insert(got.substr(0, 6));
      }
      EXPECT_EQ((std::set<std::string>{"GET /1", "GET /2", "GET /3"}), lines);
      // The checks below look only at connection 0, which in this case carries a single request.
      continue;
    }
    std::string received = server.Received(0);
    EXPECT_EQ(0u, received.find("GET /1 ")) << received;
    const size_t at2 = received.find("GET /2 "), at3 = received.find("GET /3 ");
    EXPECT_TRUE(at2 != std::string::npos && at3 != std::string::npos && at2 < at3) << received;
    if (c.kind == ONE_AT_A_TIME) {
      // "GET /3" comes only after the second answer went out.
      size_t marks = 0, bytes = 0;
      bool third_after_second_answer = false;
      // Walks the arrivals of connection 0, adding up their sizes to find the piece that holds the
      // byte at at3, where the third request begins. By then at least two answers must have been
      // sent. A client that pipelined would have sent its third request after one.
      for (const auto& a : arrivals) {
        if (a.connection != 0) continue;
        if (a.sent) ++marks;
        if (!a.sent && bytes <= at3 && at3 < bytes + a.bytes.size())
          third_after_second_answer = marks >= 2;
        bytes += a.bytes.size();
      }
      EXPECT_TRUE(third_after_second_answer);
    }
  }
  // The flag is on the host and not in the server list, so ForgetServers does not undo it.
  host_->SetFlags(URL_HOST_SINGLE_CONNECTION, false);
}

TEST_F(HttpScriptedTest, AGetCutMidBodyGoesAgainAndItsBodyCanBeJoinedOnce) {
  const std::string text = LongText().substr(0, 100);
  const std::string head = "HTTP/1.1 200 OK\r\nServer: scripted\r\nContent-Length: 100\r\n\r\n";
  ScriptedServer server;
  // The first connection promises 100 bytes, sends 40 and closes. The second answers in full, so
  // the repeat starts again at byte 0 and does not carry on from 40.
  ASSERT_TRUE(server.Start({ServerScript().ReadRequest().Send(head + text.substr(0, 40)).Close(),
                            ServerScript().ReadRequest().Send(head + text)}))
      << server.Error();
  Load* load = Get(server.Port(), "/cut");
  ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
  EXPECT_TRUE(load->loader.finished);
  ASSERT_EQ(1u, load->loader.cuts.size());
  const size_t cut = load->loader.cuts[0];
  EXPECT_EQ(40u, cut);
  EXPECT_EQ(40u, load->transaction->BreakDelivered());
  EXPECT_EQ(60u, load->transaction->BreakMissing());
  // What a loader keeps: the first try's bytes, then the repeat past them.
  const std::string& got = load->loader.body;
  ASSERT_EQ(140u, got.size());
  // Joins bytes 0 to 39 of the first try with everything from 40 + 40 = 80 on, which skips the
  // part of the repeat already delivered. That gives 40 + 60 = 100 bytes, the whole text once.
  EXPECT_EQ(text, got.substr(0, cut) + got.substr(cut + load->transaction->BreakDelivered()));
  // The same request went again on a new connection, now to a known server.
  std::string first = server.Received(0);
  const std::string persistence = "Connection: Keep-Alive\r\n\r\n";
  // Makes sure the first request really ends with this text, since the replacement below works by
  // position. Everything before that tail must be the same in both requests.
  ASSERT_EQ(first.size() - persistence.size(), first.rfind(persistence));
  EXPECT_EQ(first.replace(first.size() - persistence.size(), persistence.size(),
                          "Connection: Keep-Alive, TE\r\n" + TE + "\r\n"),
            server.Received(1));
}

// Takes the tunnel request, answers it, then answers what comes through.
constexpr const char* TUNNEL_PROXY = R"(
def handle(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        data += conn.recv(65536)
    head, _, rest = data.partition(b"\r\n\r\n")
    open(os.path.join(DIR, "connect.txt"), "wb").write(head)
    conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    data = rest
    while b"\r\n\r\n" not in data:
        data += conn.recv(65536)
    head, _, _ = data.partition(b"\r\n\r\n")
    open(os.path.join(DIR, "inner.txt"), "wb").write(head)
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\ninside")
    time.sleep(2)
    conn.close()
serve_tcp(handle)
)";

// A file that can't be opened gives an empty string, so a peer that wrote nothing shows up as a
// failed comparison in the test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(HttpNginxTest, HttpsThroughAProxyTunnelsAndCarriesTheProxyCredentials) {
  TestPeer proxy;
  ASSERT_TRUE(StartPeer(&proxy, TUNNEL_PROXY)) << proxy.Error();
  // ClearTls takes the place of the TLS layer, so the request inside the tunnel is in clear and
  // the scripted proxy can read and store it. The maker is set for the whole program, which is why
  // the test sets it back to null at its end.
  SetHttpTlsLinkMaker([](NetNode* bottom, UrlHost*, uint16_t) -> NetNode* { return new ClearTls(bottom); });
  UrlHost* origin = urls_.Facade()->GetHostNarrow("secure.example", true);
  ASSERT_NE(origin, nullptr);
  auto load = std::make_unique<Load>();
  HttpComposeContext context;
  context.servers = servers_.get();
  context.router = g_core.MainRouter();
  // Built by hand because Send always passes false as the transaction's last argument and this
  // request needs true. The connection goes to the proxy's port, the origin is secure.example on
  // 443.
  auto target = MakeOwn<HttpRequestTarget>(host_, static_cast<uint16_t>(proxy.Port()), origin, 443);
  ASSERT_EQ(STATUS_OK, target->RequestText().Set("/inner"));
  load->transaction = MakeOwn<HttpTransaction>(context, HTTP_METHOD_GET, std::move(target), true);
  HttpTransaction* t = load->transaction.get();
  ASSERT_TRUE(RecoveryFrame::Run([t] { t->Prepare(); }).IsOk());
  ASSERT_EQ(STATUS_OK, t->Headers().ReplaceValue("Proxy-Authorization", "Basic dXNlcjpwdw=="));
  ASSERT_EQ(STATUS_OK, t->AttachListener(&load->loader, nullptr));
  load->loader.SetSink(t);
  EXPECT_EQ(1, t->Load());
  loads_.push_back(std::move(load));
  Loader& loader = loads_.back()->loader;
  // Waits for the body and not for the finish. The proxy writes both files before it sends
  // "inside", so they can be read as soon as the text is here.
  EXPECT_TRUE(PumpUntil([&] { return loader.body == "inside"; })) << loader.body;
  const std::string tunnel = ReadFile(proxy.Dir() + "/connect.txt");
  // The tunnel is asked for by the origin's name and port, in HTTP/1.0, while the request inside
  // it is HTTP/1.1 with only a path.
  EXPECT_EQ(0u, tunnel.find("CONNECT secure.example:443 HTTP/1.0\r\n")) << tunnel;
  EXPECT_NE(std::string::npos, tunnel.find("\r\nProxy-Authorization: Basic dXNlcjpwdw==")) << tunnel;
  const std::string inner = ReadFile(proxy.Dir() + "/inner.txt");
  EXPECT_EQ(0u, inner.find("GET /inner HTTP/1.1\r\n")) << inner;
  // The proxy's credentials belong to the tunnel request alone. Inside the tunnel they would reach
  // the origin server.
  EXPECT_EQ(std::string::npos, inner.find("Proxy-Authorization")) << inner;
  loads_.clear();
  SetHttpTlsLinkMaker(nullptr);
}

// Challenges a request without credentials; for one with them, checks every
// value with hashlib, notes the verdict and answers with its own rspauth
// (spoilt for a path with "tampered" in it).
constexpr const char* DIGEST_SERVER = R"PY(
import hashlib, re
def h(b): return hashlib.md5(b).hexdigest().encode()
CHALLENGE = b'Digest realm="digest@scripted", qop="auth,auth-int", nonce="n0nce1", opaque="0paque", algorithm=MD5-sess'
counts = {}
verdicts = []
def request(conn, data):
    while b"\r\n\r\n" not in data:
        more = conn.recv(65536)
        if not more: return None
        data += more
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        headers[name.strip().lower()] = value.strip()
    length = int(headers.get(b"content-length", b"0"))
    while len(rest) < length: rest += conn.recv(65536)
    return lines[0], headers, rest[:length], rest[length:]
def params(text):
    return {m.group(1).decode(): m.group(3) if m.group(3) is not None else m.group(2)
            for m in re.finditer(rb'([\w-]+)=("([^"]*)"|[^,\s]*)', text)}
def handle(conn):
    data = b""
    while True:
        got = request(conn, data)
        if got is None: break
        line, headers, body, data = got
        auth = headers.get(b"authorization")
        if not auth:
            conn.sendall(b"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + CHALLENGE + b"\r\nContent-Length: 0\r\n\r\n")
            continue
        p = params(auth[len(b"Digest "):])
        method, uri = line.split(b" ")[0], line.split(b" ")[1]
        counts[p["nonce"]] = counts.get(p["nonce"], 0) + 1
        ha1 = h(h(b"user:digest@scripted:pw") + b":" + p["nonce"] + b":" + p["cnonce"])
        a2 = method + b":" + uri + (b":" + h(body) if p["qop"] == b"auth-int" else b"")
        middle = p["nonce"] + b":" + p["nc"] + b":" + p["cnonce"] + b":" + p["qop"] + b":"
        checks = [auth.startswith(b"Digest username="), p["username"] == b"user", p["realm"] == b"digest@scripted",
                  p["uri"] == uri, p["algorithm"] == b"MD5-SESS", p["nonce"] == b"n0nce1", len(p["cnonce"]) == 44,
                  p["opaque"] == b"0paque", p["qop"] == b"auth-int", int(p["nc"], 16) == counts[p["nonce"]],
                  p["response"] == h(ha1 + b":" + middle + h(a2))]
        verdicts.append("".join("1" if c else "0" for c in checks))
        open(os.path.join(DIR, "verdicts.txt"), "w").write("\n".join(verdicts) + "\n")
        answer = b"welcome"
        rspauth = h(ha1 + b":" + middle + h(b":" + uri + b":" + h(answer)))
        if b"tampered" in uri: rspauth = rspauth[:-1] + (b"0" if rspauth[-1:] != b"0" else b"1")
        conn.sendall(b'HTTP/1.1 200 OK\r\nAuthentication-Info: qop=' + p["qop"] + b', rspauth="' + rspauth +
                     b'", cnonce="' + p["cnonce"] + b'", nc=' + p["nc"] + b"\r\nContent-Length: " +
                     str(len(answer)).encode() + b"\r\n\r\n" + answer)
serve_tcp(handle)
)PY";

TEST_F(HttpScriptedTest, ADigestServerChecksEveryValueAndItsAnswerIsVerified) {
  LibcryptoDigestCrypto crypto;
  // The pointer to this local object is installed for the whole program, so it must be taken out
  // again before the test returns, after the loads that may use it are gone.
  SetDigestCrypto(&crypto);
  TestPeer server;
  ASSERT_TRUE(StartPeer(&server, DIGEST_SERVER)) << server.Error();
  auto form = [](HttpTransaction* t) { EXPECT_EQ(STATUS_OK, t->SetBodyText("a=1&b=2", false)); };
  // Goes out without credentials just to fetch the challenge. The realm and the other parameters
  // used below are taken from that answer.
  Load* first = Send(server.Port(), "/form", HTTP_METHOD_POST, form);
  ASSERT_TRUE(PumpUntil([&] { return Done(first); }));
  ASSERT_EQ(401, first->loader.status);
  const std::string challenge = first->loader.headers["WWW-Authenticate"];
  ASSERT_EQ(0u, challenge.find("Digest "));
  NameValueList parameters(NV_TABLE_AUTHENTICATION_WORDS);
  // Skips the 7 characters of "Digest " so that only the list of parameters is parsed.
  ASSERT_EQ(STATUS_OK, parameters.Parse(challenge.substr(7), NV_PARSE_FEATURES));
  DigestAuthElement element(static_cast<uint32_t>(server.Port()), AUTH_FLAG_DIGEST, 0);
  const NameValueItem* realm = parameters.FindByName("realm");
  ASSERT_NE(realm, nullptr);
  ASSERT_EQ(STATUS_OK, element.SetCredentials(parameters, realm->Value(), "user", "pw"));

  // One element serves both requests, because the server compares the nc value with its own count
  // for the nonce: 1 for the first, 2 for the second. For "/tampered" the server changes the last
  // digit of its rspauth, so the request is still right but the answer must not verify.
  for (const auto& [path, verdict] : {std::pair{"/form", DIGEST_VERIFIED}, std::pair{"/tampered", DIGEST_MISMATCH}}) {
    SCOPED_TRACE(path);
    Load* load = Send(server.Port(), path, HTTP_METHOD_POST, [&](HttpTransaction* t) {
      // The body has to be set before the credentials are made: the server insists on auth-int,
      // where the response value also covers a hash of the body.
      form(t);
      ByteString text;
      // A fatal check here leaves only the lambda. The request would still be sent, and the status
      // check below would then catch it.
      ASSERT_EQ(STATUS_OK, element.MakeRequestCredentialText(&text, t->DigestView()));
      ASSERT_EQ(STATUS_OK, t->Headers().ReplaceValue("Authorization", text.CStr()));
      WipeText(&text);
    });
    ASSERT_TRUE(PumpUntil([&] { return Done(load); }));
    EXPECT_EQ(200, load->loader.status);
    EXPECT_EQ("welcome", load->loader.body);
    NameValueList info(NV_TABLE_AUTHENTICATION_WORDS);
    ASSERT_EQ(STATUS_OK, info.Parse(load->loader.headers["Authentication-Info"], NV_PARSE_FEATURES));
    int result = -1;
    // The check needs the digest values of this very transaction and the element that made its
    // credentials, since rspauth covers the same nonce, cnonce and count as the request, along
    // with the path and the body of the answer.
    EXPECT_EQ(STATUS_OK, DigestExchange::VerifyAuthenticationInfo(&result, &info, false, true,
                                                                   *load->transaction->DigestView(), &element));
    EXPECT_EQ(verdict, result);
  }
  // Every value of both texts was right, the count rising by one.
  EXPECT_EQ("11111111111\n11111111111\n", ReadFile(server.Dir() + "/verdicts.txt"));
  loads_.clear();
  SetDigestCrypto(nullptr);
}

}  // namespace
