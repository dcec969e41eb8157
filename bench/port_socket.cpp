// The port's sockets against plain Linux sockets over loopback, in one run:
// - 100 MB from a sender thread received through PortSocket in 8 KB
//   receives (one receive per ready, or until a short read) against a
//   blocking recv loop of the same size from the same sender;
// - the time from a byte a replier thread writes to OnDataReady (through
//   the socket event thread and the network window) against a bare
//   epoll_wait wake-up on the same kind of socket and replier.
#include <benchmark/benchmark.h>

#include <wince/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/port/port_socket.h"
#include "core/port/port_socket_address.h"
#include "platforms/winmob/port/win_network.h"

// Linux's socket headers come after the stand-in's: their macros would
// clash with its names.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t TOTAL_BYTES = 100u << 20;
constexpr size_t RECEIVE_BYTES = 8192;

// A loopback connection is always up: no planner is asked.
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

struct Network {
  Network() {
    if (CreateNetworkWindow().IsError()) abort();
    SetDataConnection(&up);
  }
  ~Network() {
    SetDataConnection(nullptr);
    DestroyNetworkWindow();
  }
  AlwaysUp up;
};

Network& UseNetwork() {
  static Network network;
  return network;
}

// Handles the core thread's messages, waiting for the next when none is there.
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

int Listen(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    abort();
  }
  *port = ntohs(address.sin_port);
  return fd;
}

int ConnectPlain(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) abort();
  return fd;
}

Own<PortSocketAddress> Loopback(int port) {
  Own<PortSocketAddress> address;
  if (PortSocketAddress::Create(&address).IsError() || address->FromString(u"127.0.0.1").IsError()) abort();
  address->SetPort(static_cast<uint32_t>(port));
  return address;
}

// Accepts one connection and sends TOTAL_BYTES on it; closes only once the
// receiver has all of them, so no close event races the last reads.
class Sender {
 public:
  Sender() : listener_(Listen(&port_)) {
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
  void Done() { done_.store(true); }

 private:
  int port_ = 0;
  int listener_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class Receiver : public PortSocketListener {
 public:
  explicit Receiver(bool drain) : drain_(drain) {}
  void OnConnected(PortSocket*) override { connected = true; }
  void OnDataReady(PortSocket* socket) override {
    size_t got = 0;
    do {
      got = 0;
      if (socket->Receive(buffer_, sizeof(buffer_), &got).IsError()) return;
      received += got;
      ++ready_count;
    } while (drain_ && got == sizeof(buffer_));
  }
  void OnDataSent(PortSocket*, uint32_t) override {}
  void OnClosed(PortSocket*) override { failed = true; }
  void OnConnectError(PortSocket*, int) override { failed = true; }
  void OnReceiveError(PortSocket*, int kind) override { failed = failed || kind != 3; }
  void OnSendError(PortSocket*, int) override { failed = true; }
  void OnCloseError(PortSocket*, int) override { failed = true; }
  void OnAllSent(PortSocket*, uint32_t) override {}

  size_t received = 0;
  uint64_t ready_count = 0;
  bool connected = false;
  bool failed = false;

 private:
  bool drain_;
  char buffer_[RECEIVE_BYTES];
};

void BM_BlockingRecv(benchmark::State& state) {
  for (auto _ : state) {
    Sender sender;
    int fd = ConnectPlain(sender.Port());
    char buffer[RECEIVE_BYTES];
    size_t received = 0;
    while (received < TOTAL_BYTES) {
      ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0) abort();
      received += static_cast<size_t>(got);
    }
    sender.Done();
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL_BYTES));
}
BENCHMARK(BM_BlockingRecv)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 0: one receive for each ready; 1: receives until a short read.
void BM_PortSocketReceive(benchmark::State& state) {
  UseNetwork();
  uint64_t readies = 0;
  for (auto _ : state) {
    Sender sender;
    Receiver receiver(state.range(0) != 0);
    Own<PortSocket> socket;
    if (PortSocket::Create(&socket, false, &receiver).IsError()) abort();
    Own<PortSocketAddress> address = Loopback(sender.Port());
    if (socket->Connect(address.get()).IsError()) abort();
    while (receiver.received < TOTAL_BYTES && !receiver.failed) PumpOnce();
    if (receiver.failed) {
      state.SkipWithError("the port's socket failed");
      break;
    }
    readies += receiver.ready_count;
    socket.reset();
    sender.Done();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL_BYTES));
  state.counters["receives"] = benchmark::Counter(static_cast<double>(readies), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PortSocketReceive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Answers each byte it is kicked with by one byte on its reply connection,
// from a thread of its own, so the waiting side really sleeps until then.
class Replier {
 public:
  explicit Replier(int reply) : reply_(reply) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, kick_) != 0) abort();
    int one = 1;
    setsockopt(reply_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    thread_ = std::thread([this] {
      char byte = 0;
      while (recv(kick_[1], &byte, 1, 0) == 1) {
        if (send(reply_, &byte, 1, MSG_NOSIGNAL) != 1) break;
      }
    });
  }
  ~Replier() {
    shutdown(kick_[0], SHUT_RDWR);
    thread_.join();
    close(kick_[0]);
    close(kick_[1]);
  }
  void Kick() {
    if (send(kick_[0], "x", 1, MSG_NOSIGNAL) != 1) abort();
  }

 private:
  int reply_;
  int kick_[2] = {-1, -1};
  std::thread thread_;
};

// The same kick and reply on both sides; only the wait differs: epoll_wait
// on the reading socket, or the port's event thread and network window.
void BM_EpollWake(benchmark::State& state) {
  int port = 0;
  int listener = Listen(&port);
  int writer = ConnectPlain(port);
  int reader = accept(listener, nullptr, nullptr);
  int epoll = epoll_create1(0);
  epoll_event watch{};
  watch.events = EPOLLIN;
  watch.data.fd = reader;
  if (epoll_ctl(epoll, EPOLL_CTL_ADD, reader, &watch) != 0) abort();
  {
    Replier replier(writer);
    char byte = 0;
    for (auto _ : state) {
      replier.Kick();
      epoll_event ready{};
      if (epoll_wait(epoll, &ready, 1, -1) != 1) abort();
      if (recv(reader, &byte, 1, 0) != 1) abort();
    }
  }
  close(epoll);
  close(reader);
  close(writer);
  close(listener);
}
BENCHMARK(BM_EpollWake)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NetworkWindowWake(benchmark::State& state) {
  UseNetwork();
  int port = 0;
  int listener = Listen(&port);
  Receiver receiver(false);
  Own<PortSocket> socket;
  if (PortSocket::Create(&socket, false, &receiver).IsError()) abort();
  Own<PortSocketAddress> address = Loopback(port);
  if (socket->Connect(address.get()).IsError()) abort();
  while (!receiver.connected && !receiver.failed) PumpOnce();
  int writer = accept(listener, nullptr, nullptr);
  {
    Replier replier(writer);
    for (auto _ : state) {
      size_t before = receiver.received;
      replier.Kick();
      while (receiver.received == before && !receiver.failed) PumpOnce();
      if (receiver.failed) {
        state.SkipWithError("the port's socket failed");
        break;
      }
    }
  }
  socket.reset();
  close(writer);
  close(listener);
}
BENCHMARK(BM_NetworkWindowWake)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
