// 200 distinct 2 KB files from one nginx, in one run: through the server
// manager ("Max Connections Server" 4, pipelining allowed) against one curl
// command fetching the same URLs with --parallel --parallel-max 4; and the
// same fetch as a whole command of ours (this program, started again with
// --fetch-from=PORT: core start, 200 files, shut-down) against curl's; and
// one 100 MB file through the whole loader (URL service, HTTP loader, cache
// rules as defaults) against curl fetching it to /dev/null, with the peak
// resident size of this process.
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
#include "core/base/messages/message_router.h"
#include "core/net/http_info.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_transaction.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_service.h"
#include "testing/nginx_peer.h"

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

constexpr size_t BIG_BYTES = size_t{100} << 20;

// One nginx serving one 100 MB file, and a core whose http URLs load
// through the HTTP loader.
struct BigFile {
  BigFile() {
    nimbo_testing::NginxPeer::Options options;
    options.files["big.bin"] = std::string(BIG_BYTES, 'b');
    if (!nginx.Start(options)) {
      std::fprintf(stderr, "nginx: %s\n", nginx.Error().c_str());
      abort();
    }
    if (RecoveryFrame::Run([this] { loaders.Init(CoreStartupInfo()); }).IsError()) abort();
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeUrlHttpLoader);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  }
  ~BigFile() {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    loaders.Destroy();
    nginx.Stop();
  }
  std::string Url(int round) const {
    return "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/big.bin?round=" + std::to_string(round);
  }
  NetworkCore& core = UseNetwork().core;
  HttpLoaderModule loaders;
  nimbo_testing::NginxPeer nginx;
};

BigFile& UseBigFile() {
  static BigFile big;
  return big;
}

// The kilobytes of the process's peak resident size.
double PeakResidentKilobytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kilobytes = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::string_view(line).starts_with("VmHWM:")) kilobytes = std::atof(line + 6);
  }
  std::fclose(status);
  return kilobytes;
}

// The peak counts from here: the peer's file text made before is not the
// loader's.
void ResetPeakResident() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

void BM_Loader100MB(benchmark::State& state) {
  BigFile& big = UseBigFile();
  // The body goes to the cache folder past its memory limit, as in the program.
  CacheFolderDevice device;
  ResetPeakResident();
  MessageRouter router;
  int round = 0;
  for (auto _ : state) {
    UrlHandle url;
    if (big.core.urls.Service()->MakeUrlNarrow(&url, nullptr, big.Url(round++), false) != STATUS_OK) abort();
    int started = 0;
    if (url.StartLoad(&router, UrlHandle(), &started) != STATUS_OK) abort();
    for (int state_now = URL_LOAD_STATE_LOADING; state_now != URL_LOAD_STATE_LOADED;
         state_now = url.GetIntAttribute(URL_INT_LOAD_STATE)) {
      if (state_now == URL_LOAD_STATE_FAILED) abort();
      loopback_bench::PumpOnce();
      bool handled = false;
      while (g_core.RunSlice(&handled) == 0 && handled) {
      }
    }
    if (url.GetContentLoaded() != BIG_BYTES) abort();
    url = UrlHandle();
    big.core.urls.Service()->PeriodicCleanup(true);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_BYTES));
  state.counters["peak_rss_mb"] = PeakResidentKilobytes() / 1024;
}
BENCHMARK(BM_Loader100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Curl100MB(benchmark::State& state) {
  BigFile& big = UseBigFile();
  const std::string command = "curl -s -o /dev/null " + big.Url(0);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_BYTES));
}
BENCHMARK(BM_Curl100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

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
