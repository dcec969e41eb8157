// 10 MB of real pages (the python3.11-doc HTML files, in name order) parsed
// page by page as the page document does it: the UTF-8 bytes decoded by the
// page decoder into 6144-character chunks, each handed to a markup document's
// LoadData with what the previous call left in front of it, layout and
// scripts off, the document finished by the last chunk. libxml2's
// htmlReadMemory (RECOVER, NOERROR, NONET) and gumbo_parse take the same
// bytes. Each run builds and frees every tree.
#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <libxml/HTMLparser.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/testing/utf8_page_load.h"
#include "bench/html_parse_core.h"

namespace {

constexpr int kChunkChars = 6144;

const std::vector<std::string>& Pages() { return bench_markup::DocPages("html_parse"); }
int64_t TotalBytes() { return bench_markup::DocPagesBytes("html_parse"); }

using bench_markup::EnsureCore;

// One page; the builder's step count keeps the work from the optimizer.
int64_t ParseOurs(const std::string& bytes, doctree_testing::Utf8PageLoader* loader) {
  doctree_testing::QuietPage page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  if (!loader->Load(&document, bytes)) std::abort();
  return document.State()->TreeSteps();
}

void BM_Ours(benchmark::State& run) {
  EnsureCore();
  doctree_testing::Utf8PageLoader loader(kChunkChars);
  for (auto _ : run)
    for (const std::string& page : Pages()) benchmark::DoNotOptimize(ParseOurs(page, &loader));
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

void BM_Libxml2(benchmark::State& run) {
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NONET;
  for (auto _ : run) {
    for (const std::string& page : Pages()) {
      htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", options);
      benchmark::DoNotOptimize(doc);
      xmlFreeDoc(doc);
    }
  }
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

void BM_Gumbo(benchmark::State& run) {
  for (auto _ : run) {
    for (const std::string& page : Pages()) {
      GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
      benchmark::DoNotOptimize(output);
      gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
  }
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Libxml2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Gumbo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
