// Bytes through NetConnection against the port's bare socket and a plain
// blocking recv loop, in one run: 100 MB over loopback from a sender
// thread, read in 8 KB pieces until a short read on each notice, by a
// NetLayer on the connection's notices, by a PortSocket listener, and by
// recv.
#include <benchmark/benchmark.h>

#include "bench/network_core.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/net_connection.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/loopback_bench.h"

namespace {

using namespace loopback_bench;

NetworkCore& UseNetwork() {
  static NetworkCore network;
  return network;
}

void BM_BlockingRecv(benchmark::State& state) {
  for (auto _ : state) {
    Sender sender;
    ReceiveBlocking(sender.Port());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TOTAL_BYTES));
}
BENCHMARK(BM_BlockingRecv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PortSocket(benchmark::State& state) {
  UseNetwork();
  for (auto _ : state) {
    Sender sender;
    Receiver receiver(true);
    Own<PortSocket> socket;
    if (PortSocket::Create(&socket, false, &receiver).IsError()) abort();
    Own<PortSocketAddress> address = Loopback(sender.Port());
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
  NetworkCore& network = UseNetwork();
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
