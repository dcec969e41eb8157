// Requests through the server manager to a real nginx: connection reuse,
// pipelining and the server's own request limit, counted in its log.
#include <gtest/gtest.h>
#include <wince/window.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/net/http_transaction.h"
#include "core/url/url_host.h"
#include "core/url/url_module.h"
#include "platforms/winmob/port/tests/network_fixture.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_network.h"
#include "platforms/winmob/port/win_port_socket.h"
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

class HttpNginxTest : public PortFixture {
 protected:
  void SetUp() override {
    PortFixture::SetUp();
    ASSERT_EQ(g_core.InstallModule(ConsoleModule::SLOT, &console_), STATUS_OK);
    ASSERT_EQ(g_core.InstallModule(UrlModule::SLOT, &urls_), STATUS_OK);
    ASSERT_EQ(InitCore(), STATUS_OK);
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    SetDataConnection(&data_);
    ASSERT_EQ(CreateNetworkWindow(), STATUS_OK);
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
    DestroyNetworkWindow();
    SetDataConnection(nullptr);
    SetUrlSocketAddressFactory(nullptr);
    PortFixture::TearDown();
  }

  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 10, wince::QS_ALLINPUT);
      wince::MSG message;
      while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) wince::DispatchMessageW(&message);
      clock_.Advance(10);
      RunDue();
    }
    return true;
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

  ConsoleModule console_;
  UrlModule urls_;
  AlwaysConnected data_;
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

}  // namespace
