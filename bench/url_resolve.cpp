// Resolving 100,000 references shaped like those of real pages on five
// bases (20,000 each): ours parses, resolves, normalises and builds the
// name; the peer parses, adds the base and writes the text. Both start from
// a parsed base. A third case makes URL handles through the URL table.
#include <benchmark/benchmark.h>
#include <uriparser/Uri.h>

#include <string>
#include <vector>

#include "core/url/model/url_parts.h"
#include "core/url/model/url_scheme_table.h"
#include "core/url/service/url_service.h"
#include "core/url/testing/url_reference_generator.h"

namespace {

constexpr int kPerBase = 20000;

struct Workload {
  std::vector<std::string> bases;
  std::vector<std::vector<std::string>> references;
};

const Workload& Load() {
  static const Workload workload = [] {
    Workload w;
    w.bases = url_testing::ReferenceBases();
    for (size_t b = 0; b < w.bases.size(); ++b) {
      url_testing::ReferenceGenerator generator(static_cast<uint32_t>(b + 101));
      std::vector<std::string> list;
      for (int i = 0; i < kPerBase; ++i) list.push_back(generator.Next(w.bases[b]).text);
      w.references.push_back(std::move(list));
    }
    return w;
  }();
  return workload;
}

void BM_ResolveOurs(benchmark::State& state) {
  const Workload& w = Load();
  UrlSchemeTable schemes;
  std::vector<UrlParts> bases(w.bases.size());
  for (size_t b = 0; b < w.bases.size(); ++b) ParseUrlName(schemes, w.bases[b], nullptr, &bases[b]).Ignore();
  ByteString name;
  for (auto _ : state) {
    for (size_t b = 0; b < w.bases.size(); ++b) {
      for (const std::string& reference : w.references[b]) {
        UrlParts parts;
        if (ParseUrlName(schemes, reference, &bases[b], &parts).IsOk()) BuildUrlName(parts, 0, true, &name).Ignore();
        benchmark::DoNotOptimize(name.CStr());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kPerBase * static_cast<int64_t>(w.bases.size()));
}

// The same through the URL table: each reference becomes a handle on its
// base's handle, finding or adding its record. The last 1,000 stay held, as
// the links of a few pages would; older ones let go of their records.
void BM_ResolveThroughTable(benchmark::State& state) {
  const Workload& w = Load();
  UrlService service;
  service.Init().Ignore();
  std::vector<UrlHandle> bases(w.bases.size());
  for (size_t b = 0; b < w.bases.size(); ++b) service.MakeUrlNarrow(&bases[b], nullptr, w.bases[b], false).Ignore();
  std::vector<UrlHandle> held(1000);
  size_t next = 0;
  for (auto _ : state) {
    for (size_t b = 0; b < w.bases.size(); ++b) {
      for (const std::string& reference : w.references[b]) {
        service.MakeUrlNarrow(&held[next], &bases[b], reference, false).Ignore();
        next = (next + 1) % held.size();
      }
    }
    benchmark::DoNotOptimize(held.data());
  }
  state.SetItemsProcessed(state.iterations() * kPerBase * static_cast<int64_t>(w.bases.size()));
}

void BM_ResolvePeer(benchmark::State& state) {
  const Workload& w = Load();
  std::vector<UriUriA> bases(w.bases.size());
  const char* error = nullptr;
  for (size_t b = 0; b < w.bases.size(); ++b) uriParseSingleUriA(&bases[b], w.bases[b].c_str(), &error);
  std::string text(4096, '\0');
  for (auto _ : state) {
    for (size_t b = 0; b < w.bases.size(); ++b) {
      for (const std::string& reference : w.references[b]) {
        UriUriA relative, absolute;
        if (uriParseSingleUriA(&relative, reference.c_str(), &error) == URI_SUCCESS) {
          if (uriAddBaseUriA(&absolute, &relative, &bases[b]) == URI_SUCCESS) {
            uriToStringA(text.data(), &absolute, static_cast<int>(text.size()), nullptr);
            uriFreeUriMembersA(&absolute);
          }
          uriFreeUriMembersA(&relative);
        }
        benchmark::DoNotOptimize(text.data());
      }
    }
  }
  for (UriUriA& base : bases) uriFreeUriMembersA(&base);
  state.SetItemsProcessed(state.iterations() * kPerBase * static_cast<int64_t>(w.bases.size()));
}

BENCHMARK(BM_ResolveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveThroughTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolvePeer)->Unit(benchmark::kMillisecond);

}  // namespace
