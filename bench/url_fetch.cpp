// The 200-file page loaded as 200 URLs through UrlResource and the HTTP
// loader (the loader module's server entries, "Max Connections Server" 4),
// against one curl command fetching the same files in the same run; and
// the same load as a whole command of ours (this program started again
// with --load-from=PORT: core start, 200 URLs, shut-down). --serve keeps
// the files served for whole commands timed from outside.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/network_core.h"
#include "bench/nginx_files.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/http_info.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/url/service/url_module_state.h"
#include "core/url/service/url_service.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/loopback_bench.h"

namespace {

using nginx_files::FILE_BYTES;
using nginx_files::FILES;

constexpr uint32_t WAIT_MS = 1;

// The HTTP loaders over a running core, as the composition installs them.
struct Loaders {
  Loaders() {
    if (RecoveryFrame::Run([this] { module.Init(CoreStartupInfo()); }).IsError()) abort();
    SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeUrlHttpLoader);
    SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  }
  ~Loaders() {
    SetUrlLoaderMaker(URL_TYPE_HTTP, nullptr);
    SetUrlHttpInfoFactory(nullptr);
    module.Destroy();
  }
  HttpLoaderModule module;
};

bool Ended(const UrlHandle& url) {
  const int state = url.GetIntAttribute(URL_INT_LOAD_STATE);
  return state == URL_LOAD_STATE_LOADED || state == URL_LOAD_STATE_FAILED;
}

// One round: every file as a URL of its own (the round in its query, so
// nothing is reused from the previous round), each loaded whole.
void LoadAll(int port, int round) {
  MessageRouter router;
  std::vector<UrlHandle> urls(FILES);
  for (int i = 0; i < FILES; ++i) {
    const std::string name = nginx_files::FileUrl(port, i) + "?" + std::to_string(round);
    if (UrlModule::Current()->Service()->MakeUrlNarrow(&urls[i], nullptr, name, false) != STATUS_OK) abort();
    int started = 0;
    if (urls[i].StartLoad(&router, UrlHandle(), &started) != STATUS_OK) abort();
  }
  for (const UrlHandle& url : urls) {
    while (!Ended(url)) {
      // A wait of 1 ms: the core's timed messages come due meanwhile and
      // a fixed 100 ms pause would be timed as loading.
      loopback_bench::PumpOnce(WAIT_MS);
      bool handled = false;
      while (g_core.RunSlice(&handled) == 0 && handled) {
      }
    }
    if (url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED || url.GetContentLoaded() != FILE_BYTES) abort();
  }
  urls.clear();
  if (UrlModuleState* state = UrlModuleState::Current()) state->RunNetHousekeeping();
}

struct Network {
  nginx_files::Network files;
  Loaders loaders;
};

Network& UseNetwork() {
  static Network network;
  return network;
}

void BM_UrlLoader200Files(benchmark::State& state) {
  Network& network = UseNetwork();
  int round = 0;
  for (auto _ : state) LoadAll(network.files.nginx.Port(), round++);
  state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_UrlLoader200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Curl200Files(benchmark::State& state) {
  const std::string command = nginx_files::CurlCommand(UseNetwork().files);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_Curl200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UrlLoaderCommand200Files(benchmark::State& state) {
  Network& network = UseNetwork();
  // The shell runs the command: name this program by its own path.
  const std::string command = std::filesystem::read_symlink("/proc/self/exe").string() +
                              " --load-from=" + std::to_string(network.files.nginx.Port());
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetItemsProcessed(state.iterations() * FILES);
}
BENCHMARK(BM_UrlLoaderCommand200Files)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view LOAD_FROM = "--load-from=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--serve") {
      // The files stay served until standard input ends, for whole
      // commands paired from outside: ours with --load-from, and curl's.
      nginx_files::Network files;
      std::printf("port %d\ncurl %s\n", files.nginx.Port(), nginx_files::CurlCommand(files).c_str());
      std::fflush(stdout);
      while (std::getchar() != EOF) {
      }
      return 0;
    }
    if (argument.starts_with(LOAD_FROM)) {
      NetworkCore core;
      {
        Loaders loaders;
        LoadAll(std::atoi(argument.substr(LOAD_FROM.size()).data()), 0);
      }
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
