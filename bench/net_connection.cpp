// Bytes through NetConnection against the port's bare socket and a plain
// blocking recv loop, in one run: 100 MB over loopback from a sender
// thread, read in 8 KB pieces until a short read on each notice, by a
// NetLayer on the connection's notices, by a PortSocket listener, and by
// recv.
#include <benchmark/benchmark.h>

#include <wince/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/net_connection.h"
#include "core/port/port_socket.h"
#include "core/port/port_socket_address.h"
#include "core/url/url_host.h"
#include "core/url/url_module.h"
#include "platforms/winmob/port/win_network.h"

// Linux's socket headers come after the stand-in's: their macros would
// clash with its names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t TOTAL_BYTES = 100u << 20;
constexpr size_t RECEIVE_BYTES = 8192;

class AlwaysUp : public DataConnection {
 public:
  bool IsConnected() override { return true; }
  Status RequestConnection() override { return STATUS_OK; }
  Status AddWaitingSocket(WinPortSocket*) override { return STATUS_OK; }
  Status AddWaitingResolver(WinPortResolver*) override { return STATUS_OK; }
  void RemoveWaitingSocket(WinPortSocket*) override {}
  void RemoveWaitingResolver(WinPortResolver*) override {}
  void AddUse() override {}
  void DropUse() override {}
};

// A core with the URL module, the network window and the port's addresses.
struct Network {
  Network() {
    if (Core::Create().IsError() || g_core.InstallModule(UrlModule::SLOT, &urls).IsError()) abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) abort();
    SetUrlSocketAddressFactory(&PortSocketAddress::Create);
    if (CreateNetworkWindow().IsError()) abort();
    SetDataConnection(&up);
  }
  ~Network() {
    SetDataConnection(nullptr);
    DestroyNetworkWindow();
    g_core.DestroyModules();
    Core::Delete();
  }
  UrlModule urls;
  AlwaysUp up;
};

Network& UseNetwork() {
  static Network network;
  return network;
}

void PumpOnce() {
  wince::MSG message;
  if (!wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE)) {
    wince::MsgWaitForMultipleObjects(0, nullptr, wince::FALSE, 100, wince::QS_ALLINPUT);
    return;
  }
  do {
    wince::DispatchMessageW(&message);
  } while (wince::PeekMessageW(&message, nullptr, 0, 0, wince::PM_REMOVE));
}

// Accepts one connection and sends TOTAL_BYTES on it; closes only once told
// the receiver has all of them.
class Sender {
 public:
  Sender() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      abort();
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      int fd = accept(listener_, nullptr, nullptr);
      std::vector<char> chunk(64 * 1024, 'x');
      size_t sent = 0;
      while (sent < TOTAL_BYTES) {
        ssize_t wrote = send(fd, chunk.data(), std::min(chunk.size(), TOTAL_BYTES - sent), MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<size_t>(wrote);
      }
      while (!done_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      close(fd);
    });
  }
  ~Sender() {
    done_.store(true);
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  int port_ = 0;
  int listener_ = -1;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void BM_BlockingRecv(benchmark::State& state) {
  for (auto _ : state) {
    Sender sender;
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(sender.Port()));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) abort();
    char buffer[RECEIVE_BYTES];
    size_t received = 0;
    while (received < TOTAL_BYTES) {
      ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0) abort();
      received += static_cast<size_t>(got);
    }
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL_BYTES));
}
BENCHMARK(BM_BlockingRecv)->Unit(benchmark::kMillisecond)->UseRealTime();

class Receiver : public PortSocketListener {
 public:
  void OnConnected(PortSocket*) override {}
  void OnDataReady(PortSocket* socket) override {
    size_t got = 0;
    do {
      got = 0;
      if (socket->Receive(buffer_, sizeof(buffer_), &got).IsError()) return;
      received += got;
    } while (got == sizeof(buffer_));
  }
  void OnDataSent(PortSocket*, uint32_t) override {}
  void OnClosed(PortSocket*) override { failed = true; }
  void OnConnectError(PortSocket*, int) override { failed = true; }
  void OnReceiveError(PortSocket*, int kind) override { failed = failed || kind != 3; }
  void OnSendError(PortSocket*, int) override { failed = true; }
  void OnCloseError(PortSocket*, int) override { failed = true; }
  void OnAllSent(PortSocket*, uint32_t) override {}

  size_t received = 0;
  bool failed = false;

 private:
  char buffer_[RECEIVE_BYTES];
};

void BM_PortSocket(benchmark::State& state) {
  UseNetwork();
  for (auto _ : state) {
    Sender sender;
    Receiver receiver;
    Own<PortSocket> socket;
    Own<PortSocketAddress> address;
    if (PortSocket::Create(&socket, false, &receiver).IsError() || PortSocketAddress::Create(&address).IsError() ||
        address->FromString(u"127.0.0.1").IsError()) {
      abort();
    }
    address->SetPort(static_cast<uint32_t>(sender.Port()));
    if (socket->Connect(address.get()).IsError()) abort();
    while (receiver.received < TOTAL_BYTES && !receiver.failed) PumpOnce();
    if (receiver.failed) {
      state.SkipWithError("the port's socket failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL_BYTES));
}
BENCHMARK(BM_PortSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer a protocol would be on the connection's notices.
class Reader : public NetLayer {
 public:
  explicit Reader(NetConnection* sink) : NetLayer(nullptr, nullptr, sink) {}
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  void OnDataReady(MessageParam) override {
    uint32_t got = 0;
    do {
      got = ReadBytes(buffer_, sizeof(buffer_));
      received += got;
    } while (got == sizeof(buffer_));
  }
  size_t received = 0;

 private:
  uint8_t buffer_[RECEIVE_BYTES];
};

void BM_NetConnection(benchmark::State& state) {
  Network& network = UseNetwork();
  UrlHost* host = network.urls.Facade()->GetHostNarrow("127.0.0.1", true);
  if (!host) abort();
  for (auto _ : state) {
    Sender sender;
    Own<NetConnection> connection =
        NetConnection::Create(g_core.MainRouter(), host, static_cast<uint16_t>(sender.Port()), 0);
    if (!connection) abort();
    NetConnection* sink = connection.get();
    Own<Reader> reader = MakeOwn<Reader>(connection.release());
    if (!reader || reader->Load() != 1) abort();
    while (reader->received < TOTAL_BYTES && !(sink->Flags() & NetConnection::FLAG_CLOSED)) PumpOnce();
    if (reader->received < TOTAL_BYTES) {
      state.SkipWithError("the connection closed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL_BYTES));
}
BENCHMARK(BM_NetConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
