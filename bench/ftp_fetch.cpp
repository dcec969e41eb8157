// One 100 MB file from vsftpd through the whole FTP loader (URL service,
// server entries, control and data links) against curl fetching it to
// /dev/null; and a folder of 10,000 entries loaded as its listing page
// against curl fetching the same LIST.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/network_core.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/net/ftp/ftp_control_link.h"
#include "core/net/loaders/ftp_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_loader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"
#include "testing/ftp_peers.h"

// Last: it brings Linux's socket headers, which come after the stand-in's.
#include "bench/loopback_bench.h"

namespace {

constexpr size_t BIG_BYTES = size_t{100} << 20;
constexpr int FOLDER_ENTRIES = 10000;

FtpServerEntryList* g_servers = nullptr;

// vsftpd with the big file and the big folder, and a core whose ftp URLs
// load through the FTP loader.
struct FtpSite {
  FtpSite() {
    nimbo_testing::VsftpdPeer::Options options;
    options.files["big.bin"] = std::string(BIG_BYTES, 'b');
    for (int i = 0; i < FOLDER_ENTRIES; ++i)
      options.files["many/entry " + std::to_string(i) + ".txt"] = "x";
    if (!vsftpd.Start(options)) {
      std::fprintf(stderr, "vsftpd: %s\n", vsftpd.Error().c_str());
      abort();
    }
    if (RecoveryFrame::Run([this] { loaders.Init(CoreStartupInfo()); }).IsError()) abort();
    g_servers = loaders.FtpServers();
    SetFtpLinkMaker(&FtpControlLink::Make);
    SetFtpLoaderServerSource([]() { return g_servers; });
    SetUrlLoaderMaker(URL_TYPE_FTP, &UrlFtpLoader::Make);
  }
  ~FtpSite() {
    SetUrlLoaderMaker(URL_TYPE_FTP, nullptr);
    SetFtpLoaderServerSource(nullptr);
    SetFtpLinkMaker(nullptr);
    loaders.Destroy();
    vsftpd.Stop();
  }
  std::string Url(const char* path) const {
    return "ftp://127.0.0.1:" + std::to_string(vsftpd.Port()) + "/" + path;
  }

  NetworkCore core;
  HttpLoaderModule loaders;
  nimbo_testing::VsftpdPeer vsftpd;
};

FtpSite& UseSite() {
  static FtpSite site;
  return site;
}

// Loads the URL to its end; the bytes it holds. Dropping the URL and its
// cache file afterwards is not part of the fetch (curl's copy goes to
// /dev/null and leaves nothing to remove), so its time is left out.
uintptr_t LoadWhole(benchmark::State& state, FtpSite& site, const std::string& name) {
  UrlHandle url;
  if (site.core.urls.Service()->MakeUrlNarrow(&url, nullptr, name, true) != STATUS_OK) abort();
  MessageRouter router;
  int started = 0;
  if (url.StartLoad(&router, UrlHandle(), &started) != STATUS_OK) abort();
  // The socket wait ends when the core's next timed message is due, as the
  // program's own loop does, so the listing's pauses are not stretched.
  int32_t next_due = -1;
  for (int now = URL_LOAD_STATE_LOADING; now != URL_LOAD_STATE_LOADED;
       now = url.GetIntAttribute(URL_INT_LOAD_STATE)) {
    if (now == URL_LOAD_STATE_FAILED) abort();
    loopback_bench::PumpOnce(next_due < 0 || next_due > 100 ? 100
                                                            : static_cast<uint32_t>(next_due));
    bool handled = false;
    while ((next_due = g_core.RunSlice(&handled)) == 0 && handled) {
    }
  }
  const uintptr_t bytes = url.GetContentLoaded();
  state.PauseTiming();
  url = UrlHandle();
  site.core.urls.Service()->PeriodicCleanup(true);
  state.ResumeTiming();
  return bytes;
}

void BM_Loader100MB(benchmark::State& state) {
  FtpSite& site = UseSite();
  // The body goes to the cache folder past its memory limit, as in the program.
  CacheFolderDevice device;
  for (auto _ : state) {
    if (LoadWhole(state, site, site.Url("big.bin")) != BIG_BYTES) abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_BYTES));
}
BENCHMARK(BM_Loader100MB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Curl100MB(benchmark::State& state) {
  FtpSite& site = UseSite();
  const std::string command = "curl -s -o /dev/null " + site.Url("big.bin");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BIG_BYTES));
}
BENCHMARK(BM_Curl100MB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ListingPage10000(benchmark::State& state) {
  FtpSite& site = UseSite();
  for (auto _ : state) {
    if (LoadWhole(state, site, site.Url("many/")) == 0) abort();
  }
  state.SetItemsProcessed(state.iterations() * FOLDER_ENTRIES);
}
BENCHMARK(BM_ListingPage10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_CurlList10000(benchmark::State& state) {
  FtpSite& site = UseSite();
  const std::string command = "curl -s -o /dev/null " + site.Url("many/");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) abort();
  }
  state.SetItemsProcessed(state.iterations() * FOLDER_ENTRIES);
}
BENCHMARK(BM_CurlList10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
