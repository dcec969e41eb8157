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
#include "core/doctree/markup_document.h"
#include "core/doctree/markup_module.h"
#include "core/doctree/page_document_host.h"
#include "core/encodings/charsets/utf8_converters.h"
#include "bench/html_parse_core.h"

namespace {

constexpr size_t kTotalBytes = 10u << 20;
constexpr int kChunkChars = 6144;
constexpr const char* kPages = "/usr/share/doc/python3.11/html";

const std::vector<std::string>& Pages() {
  static const std::vector<std::string> pages = [] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kPages))
      if (entry.is_regular_file() && entry.path().extension() == ".html") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> out;
    size_t total = 0;
    for (const std::string& name : names) {
      if (total >= kTotalBytes) break;
      std::ifstream file(name, std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      out.push_back(bytes.str());
      total += out.back().size();
    }
    if (total < kTotalBytes) {
      std::fprintf(stderr, "html_parse: %s holds only %zu bytes of pages (tools/setup installs python3.11-doc)\n",
                   kPages, total);
      std::abort();
    }
    return out;
  }();
  return pages;
}

int64_t TotalBytes() {
  int64_t total = 0;
  for (const std::string& page : Pages()) total += static_cast<int64_t>(page.size());
  return total;
}

using bench_markup::EnsureCore;

// The page document with nothing above it: no scripts, no inline loads,
// no presentation.
class QuietPage : public PageDocumentHost {
 public:
  int32_t LoadInline(MarkupNode*, const UrlHandle&, int32_t) override { return 0; }
  Status SetUpPresentation() override { return STATUS_OK; }
  Status HandleEvent(MarkupNode*, int32_t) override { return STATUS_OK; }
  void PostReflowMessage() override {}
  void PostDataArrived() override {}
  Status ReopenAt(int32_t) override { return STATUS_OK; }
  DomEnv* ScriptEnvironment() override { return nullptr; }
  bool DisplayPreference(int32_t) override { return false; }
  bool IsSourceAllowed(std::u16string_view) override { return true; }
  bool IsStopRequested() override { return false; }
  void StopLoading() override {}
  void AbortLoading() override {}
  std::u16string_view LanguageString(int32_t) override { return {}; }
  int32_t LinkHeaderCount() override { return 0; }
  LinkHeaderValue LinkHeader(int32_t) override { return {}; }
};

// One page: decoded a chunk at a time, what LoadData left of a chunk
// offered again in front of the next one; the elements the tree holds.
int64_t ParseOurs(const std::string& bytes, Utf8Decoder* decoder, std::u16string* pending) {
  QuietPage page;
  MarkupDocument document(&page, nullptr, nullptr, nullptr);
  document.State()->SetRunScripts(false);
  const UrlHandle url;
  decoder->Reset();
  pending->clear();
  uni_char chunk[kChunkChars];
  size_t at = 0;
  for (bool more = true; more;) {
    int consumed = 0;
    const int written = decoder->Convert(bytes.data() + at, static_cast<int>(bytes.size() - at), chunk,
                                         static_cast<int>(sizeof chunk), &consumed);
    at += static_cast<size_t>(consumed);
    more = at < bytes.size();
    pending->append(chunk, static_cast<size_t>(written) / sizeof(uni_char));
    const int32_t left = document.LoadData(url, pending->data(), static_cast<int32_t>(pending->size()), nullptr,
                                           more, 0);
    pending->erase(0, pending->size() - static_cast<size_t>(left));
  }
  if (!document.IsComplete()) std::abort();
  return document.State()->TreeSteps();
}

void BM_Ours(benchmark::State& run) {
  EnsureCore();
  Utf8Decoder decoder;
  std::u16string pending;
  pending.reserve(1 << 16);
  for (auto _ : run)
    for (const std::string& page : Pages()) benchmark::DoNotOptimize(ParseOurs(page, &decoder, &pending));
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
