// Requests through the server manager to real peers: connection reuse,
// pipelining and the server's own request limit counted in nginx's log,
// and an https request tunnelled through a scripted proxy.
#include <gtest/gtest.h>
#include <wince/window.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/net/http_transaction.h"
#include "core/net/tests/net_port_fixture.h"
#include "core/url/url_host.h"
#include "testing/nginx_peer.h"

namespace {

using namespace network_testing;
using nimbo_testing::NginxPeer;

// The loader of one request: it reads what it is offered and notes the end.
class Loader final : public NetLayer {
 public:
  Loader() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  ~Loader() override { (void)DetachSink(); }
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id == MSG_NODE_DATA_READY) Drain();
    if (id == MSG_NODE_FINISHED) finished = true;
    if (id == MSG_NODE_FAILED) failed = static_cast<int32_t>(second);
  }
  void OnDataReady(MessageParam) override { Drain(); }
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
};

struct Load {
  Own<HttpTransaction> transaction;
  Loader loader;
  ~Load() { (void)loader.DetachSink(); }
};

class HttpNginxTest : public NetPortFixture {
 protected:
  void SetUp() override {
    NetPortFixture::SetUp();
    if (HasFatalFailure()) return;
    servers_ = std::make_unique<HttpServerEntryList>(g_core.MainRouter(), nullptr);
    host_ = urls_.Facade()->GetHostNarrow("127.0.0.1", true);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    loads_.clear();
    servers_.reset();
    for (int i = 0; i < 3; ++i) {
      if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
    }
    CloseNetwork();
    NetPortFixture::TearDown();
  }

  Load* Get(int port, const std::string& path) {
    auto load = std::make_unique<Load>();
    HttpComposeContext context;
    context.servers = servers_.get();
    context.router = g_core.MainRouter();
    auto target = MakeOwn<HttpRequestTarget>(host_, static_cast<uint16_t>(port), host_, static_cast<uint16_t>(port));
    EXPECT_EQ(STATUS_OK, target->RequestText().Set(path.c_str()));
    load->transaction = MakeOwn<HttpTransaction>(context, HTTP_METHOD_GET, std::move(target), false);
    HttpTransaction* t = load->transaction.get();
    EXPECT_TRUE(RecoveryFrame::Run([t] { t->Prepare(); }).IsOk());
    EXPECT_EQ(STATUS_OK, t->AttachListener(&load->loader, nullptr));
    load->loader.SetSink(t);
    EXPECT_EQ(1, t->Load());
    loads_.push_back(std::move(load));
    return loads_.back().get();
  }

  bool AllFinished() const {
    for (const auto& load : loads_) {
      if (!load->loader.finished && load->loader.failed == 0) return false;
    }
    return true;
  }

  std::unique_ptr<HttpServerEntryList> servers_;
  UrlHost* host_ = nullptr;
  std::vector<std::unique_ptr<Load>> loads_;
};

std::string FileText(int i) { return "file " + std::to_string(i) + " " + std::string(100 + i * 37, 'a' + i % 26); }

TEST_F(HttpNginxTest, TenGetsShareThePermittedLinks) {
  NginxPeer nginx;
  NginxPeer::Options options;
  for (int i = 0; i < 10; ++i) options.files["f" + std::to_string(i) + ".txt"] = FileText(i);
  ASSERT_TRUE(nginx.Start(options)) << nginx.Error();
  for (int i = 0; i < 10; ++i) Get(nginx.Port(), "/f" + std::to_string(i) + ".txt");
  ASSERT_TRUE(PumpUntil([&] { return AllFinished(); }));
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(loads_[i]->loader.finished) << i;
    EXPECT_EQ(FileText(i), loads_[i]->loader.body) << i;
  }
  const auto requests = nginx.Requests(10);
  ASSERT_EQ(10u, requests.size());
  std::set<long> connections;
  for (const auto& r : requests) connections.insert(r.connection);
  HttpServerEntry* entry = nullptr;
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
    ASSERT_TRUE(PumpUntil([&] { return load->loader.finished || load->loader.failed != 0; })) << i;
    EXPECT_EQ(FileText(i), load->loader.body) << i;
  }
  const auto requests = nginx.Requests(8);
  ASSERT_EQ(8u, requests.size());
  std::set<long> connections;
  for (const auto& r : requests) {
    connections.insert(r.connection);
    EXPECT_LE(r.number, 3);
  }
  EXPECT_GE(connections.size(), 3u);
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

// Stands where the TLS link goes; passes bytes through unchanged.
class ClearTls final : public NetLayer {
 public:
  explicit ClearTls(NetNode* bottom) noexcept : NetLayer(nullptr, nullptr, bottom) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  int AtEnd() override { return Sink() ? Sink()->AtEnd() : 1; }
  int IsClosed() override { return Sink() ? Sink()->IsClosed() : 1; }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(HttpNginxTest, HttpsThroughAProxyTunnelsAndCarriesTheProxyCredentials) {
  TestPeer proxy;
  ASSERT_TRUE(StartPeer(&proxy, TUNNEL_PROXY)) << proxy.Error();
  SetHttpTlsLinkMaker([](NetNode* bottom, UrlHost*, uint16_t) -> NetNode* { return new ClearTls(bottom); });
  UrlHost* origin = urls_.Facade()->GetHostNarrow("secure.example", true);
  ASSERT_NE(origin, nullptr);
  auto load = std::make_unique<Load>();
  HttpComposeContext context;
  context.servers = servers_.get();
  context.router = g_core.MainRouter();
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
  EXPECT_TRUE(PumpUntil([&] { return loader.body == "inside"; })) << loader.body;
  const std::string tunnel = ReadFile(proxy.Dir() + "/connect.txt");
  EXPECT_EQ(0u, tunnel.find("CONNECT secure.example:443 HTTP/1.0\r\n")) << tunnel;
  EXPECT_NE(std::string::npos, tunnel.find("\r\nProxy-Authorization: Basic dXNlcjpwdw==")) << tunnel;
  const std::string inner = ReadFile(proxy.Dir() + "/inner.txt");
  EXPECT_EQ(0u, inner.find("GET /inner HTTP/1.1\r\n")) << inner;
  EXPECT_EQ(std::string::npos, inner.find("Proxy-Authorization")) << inner;
  loads_.clear();
  SetHttpTlsLinkMaker(nullptr);
}

}  // namespace
