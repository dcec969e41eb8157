// 200 distinct 2 KB files from one nginx, in one run: through the server
// manager ("Max Connections Server" 4, pipelining allowed) against one curl
// command fetching the same URLs with --parallel --parallel-max 4; and the
// same fetch as a whole command of ours (this program, started again with
// --fetch-from=PORT: core start, 200 files, shut-down) against curl's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/network_core.h"
#include "bench/nginx_files.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_transaction.h"
#include "core/url/model/url_host.h"
#include "core/url/service/url_module.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/loopback_bench.h"

namespace {

using nginx_files::FILE_BYTES;
using nginx_files::FILES;
using Network = nginx_files::Network;

Network& UseNetwork() {
  static Network network;
  return network;
}

// The loader of one file: it reads all it is offered.
class Fetch final : public NetLayer {
 public:
  Fetch() noexcept : NetLayer(nullptr, nullptr, nullptr) {}
  ~Fetch() override { (void)DetachSink(); }
  void HandleMessage(MessageId id, MessageParam, MessageParam) override {
    if (id == MSG_NODE_DATA_READY) Drain();
    if (id == MSG_NODE_FINISHED || id == MSG_NODE_FAILED) done = true;
  }
  void OnDataReady(MessageParam) override { Drain(); }
  void Drain() {
    uint8_t buffer[4096];
    while (Sink()) {
      const uint32_t read = Sink()->ReadBytes(buffer, sizeof buffer);
      if (read == 0) return;
      bytes += read;
    }
  }
  Own<HttpTransaction> transaction;
  size_t bytes = 0;
  bool done = false;
};

// One round: every file through one server entry list, each read whole.
void FetchAll(NetworkCore& core, uint16_t port) {
  UrlHost* host = core.urls.Facade()->GetHostNarrow("127.0.0.1", true);
  HttpServerEntryList servers(g_core.MainRouter(), nullptr);
  std::vector<std::unique_ptr<Fetch>> fetches;
  for (int i = 0; i < FILES; ++i) {
    auto fetch = std::make_unique<Fetch>();
    HttpComposeContext context;
    context.servers = &servers;
    context.router = g_core.MainRouter();
    auto target = MakeOwn<HttpRequestTarget>(host, port, host, port);
    if (target->RequestText().Set(("/f" + std::to_string(i) + ".txt").c_str()) != STATUS_OK) abort();
    fetch->transaction = MakeOwn<HttpTransaction>(context, HTTP_METHOD_GET, std::move(target), false);
    HttpTransaction* t = fetch->transaction.get();
    if (RecoveryFrame::Run([t] { t->Prepare(); }).IsError()) abort();
    if (t->AttachListener(fetch.get(), nullptr) != STATUS_OK) abort();
    fetch->SetSink(t);
    if (t->Load() != 1) abort();
    fetches.push_back(std::move(fetch));
  }
  for (const auto& fetch : fetches) {
    while (!fetch->done) {
      loopback_bench::PumpOnce();
      bool handled = false;
      while (g_core.RunSlice(&handled) == 0 && handled) {
      }
    }
    if (fetch->bytes != FILE_BYTES) abort();
  }
  for (auto& fetch : fetches) (void)fetch->DetachSink();
}

void BM_ServerManager200Files(benchmark::State& state) {
  Network& network = UseNetwork();
  const auto port = static_cast<uint16_t>(network.nginx.Port());
  for (auto _ : state) FetchAll(network.core, port);
  state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_ServerManager200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curl200Files(benchmark::State& state) {
  Network& network = UseNetwork();
  const std::string command = nginx_files::CurlCommand(network);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_Curl200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Command200Files(benchmark::State& state) {
  Network& network = UseNetwork();
  // The shell runs the command: name this program by its own path.
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --fetch-from=" + std::to_string(network.nginx.Port());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_Command200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view FETCH_FROM = "--fetch-from=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(FETCH_FROM)) {
      const int port = std::atoi(argument.substr(FETCH_FROM.size()).data());
      NetworkCore core;
      FetchAll(core, static_cast<uint16_t>(port));
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
