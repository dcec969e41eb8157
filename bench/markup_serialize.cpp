// The 10 MB of python3.11-doc pages (as bench/html_parse.cpp reads them),
// each parsed once by the markup document, then written back whole with
// SerializeMarkup and read as text with WriteTextContent (raw, as
// xmlNodeGetContent gives it); libxml2 does the same with
// htmlDocDumpMemory and xmlNodeGetContent on the trees htmlReadMemory
// made of the same bytes.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/html_parse_core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/testing/utf8_page_load.h"

namespace {

// Times writing whole trees back as markup and reading them as text, for this program's documents
// and for libxml2's trees of the same pages. Each side builds its trees on first use and keeps
// them in a function-local static, so parsing stays outside the timed loops and a side's two
// benchmarks share one set. Throughput is counted against the size of the source pages, not of the
// output, which gives both sides the same base.
constexpr int kChunkChars = 6144;

const std::vector<std::string>& Pages() { return bench_markup::DocPages("markup_serialize"); }
int64_t TotalBytes() { return bench_markup::DocPagesBytes("markup_serialize"); }

// The document is built with the address of page, so page is declared first and therefore
// destroyed last. Each pair sits behind a unique_ptr to keep that address fixed while the vector
// grows.
struct ParsedPage {
  doctree_testing::QuietPage page;
  std::unique_ptr<MarkupDocument> document;
};

const std::vector<std::unique_ptr<ParsedPage>>& OurTrees() {
  static const std::vector<std::unique_ptr<ParsedPage>> trees = [] {
    bench_markup::EnsureCore();
    doctree_testing::Utf8PageLoader loader(kChunkChars);
    std::vector<std::unique_ptr<ParsedPage>> out;
    for (const std::string& bytes : Pages()) {
      auto parsed = std::make_unique<ParsedPage>();
      parsed->document = std::make_unique<MarkupDocument>(&parsed->page, nullptr, nullptr, nullptr);
      // A page that fails to load or has no root ends the program here, which is why the timed
      // loops use Root() without a check.
      if (!loader.Load(parsed->document.get(), bytes) || !parsed->document->Root()) std::abort();
      out.push_back(std::move(parsed));
    }
    return out;
  }();
  return trees;
}

const std::vector<htmlDocPtr>& TheirTrees() {
  static const std::vector<htmlDocPtr> trees = [] {
    // The options keep a tree from malformed markup, silence error reports and forbid network
    // access.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NONET;
    std::vector<htmlDocPtr> out;
    for (const std::string& page : Pages())
      out.push_back(htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", options));
    return out;
  }();
  return trees;
}

void BM_SerializeOurs(benchmark::State& run) {
  const auto& trees = OurTrees();
  for (auto _ : run) {
    for (const auto& parsed : trees) {
      // A new buffer for each page keeps allocation and release inside the timing, as libxml2 also
      // allocates its output anew for each document.
      TextBuffer buffer;
      if (RecoveryFrame::Run([&] { parsed->document->Root()->SerializeMarkup(&buffer, false, false, nullptr, false); })
              .IsError())
        std::abort();
      benchmark::DoNotOptimize(buffer.Length());
    }
  }
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

void BM_SerializeLibxml2(benchmark::State& run) {
  const auto& trees = TheirTrees();
  for (auto _ : run) {
    for (htmlDocPtr doc : trees) {
      xmlChar* text = nullptr;
      int size = 0;
      // The dump allocates text and leaves it to the caller, so xmlFree has to follow for each
      // document.
      htmlDocDumpMemory(doc, &text, &size);
      benchmark::DoNotOptimize(size);
      xmlFree(text);
    }
  }
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

void BM_TextOurs(benchmark::State& run) {
  const auto& trees = OurTrees();
  for (auto _ : run) {
    for (const auto& parsed : trees) {
      TextBuffer buffer;
      if (RecoveryFrame::Run([&] { MarkupNode::WriteTextContent(&buffer, parsed->document->Root(), false, true); })
              .IsError())
        std::abort();
      benchmark::DoNotOptimize(buffer.Length());
    }
  }
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

void BM_TextLibxml2(benchmark::State& run) {
  const auto& trees = TheirTrees();
  for (auto _ : run) {
    for (htmlDocPtr doc : trees) {
      // A libxml2 document begins with the same fields as a node, which makes this cast valid and
      // yields the text of the whole tree. The caller owns the returned string.
      xmlChar* text = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(doc));
      benchmark::DoNotOptimize(text);
      xmlFree(text);
    }
  }
  run.SetBytesProcessed(run.iterations() * TotalBytes());
}

// One iteration covers all pages, so a longer minimum time gives more iterations to average.
BENCHMARK(BM_SerializeOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SerializeLibxml2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TextOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TextLibxml2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
