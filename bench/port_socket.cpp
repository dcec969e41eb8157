// The port's sockets against plain Linux sockets over loopback, in one run:
// - 100 MB from a sender thread received through PortSocket in 8 KB
//   receives (one receive per ready, or until a short read) against a
//   blocking recv loop of the same size from the same sender;
// - the time from a byte a replier thread writes to OnDataReady (through
//   the socket event thread and the network window) against a bare
//   epoll_wait wake-up on the same kind of socket and replier.
#include <benchmark/benchmark.h>

#include <thread>

#include "platforms/winmob/port/tests/always_connected.h"
#include "platforms/winmob/port/win_network.h"

// Linux's socket headers come after the stand-in's: their macros would
// clash with its names.
#include "bench/loopback_bench.h"
#include <netinet/tcp.h>
#include <sys/epoll.h>

namespace {

using namespace loopback_bench;

struct Network {
  Network() {
    if (CreateNetworkWindow().IsError()) abort();
    SetDataConnection(&up);
  }
  ~Network() {
    SetDataConnection(nullptr);
    DestroyNetworkWindow();
  }
  network_testing::AlwaysConnected up;
};

Network& UseNetwork() {
  static Network network;
  return network;
}

void BM_BlockingRecv(benchmark::State& state) {
  for (auto _ : state) {
    Sender sender;
    ReceiveBlocking(sender.Port());
    sender.Done();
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
