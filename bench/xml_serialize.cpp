// The 50 MB generated document (bench/xml_bench_document.h), built once into
// a tree by the XML tree builder, written back whole by the tree serializer
// into a text buffer, without and with an ISO-8859-1 encoder (what Latin-1
// cannot hold becomes a reference); libxml2 saves the tree xmlReadMemory
// made of the same bytes with xmlSaveTree into a buffer, without and with
// "ISO-8859-1". Beside them, the same tree replayed into a content sink
// that does nothing. Each prints the characters (ours) or bytes (libxml2's)
// it wrote. Both outputs grow past the C library's threshold for mapping
// blocks of their own, so each row's time depends on the pages the rows
// before it left in the heap; with
// GLIBC_TUNABLES=glibc.malloc.mmap_threshold=4294967295:glibc.malloc.trim_threshold=4294967295
// every row after the first writes into pages already touched, which
// compares the work alone.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/html_parse_core.h"
#include "bench/xml_bench_document.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/xml/markup_tree_cursor.h"
#include "core/xml/serialize/xml_tree_replayer.h"
#include "core/xml/serialize/xml_tree_serializer.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_content_sink.h"

namespace {

using namespace xml_bench;

struct OurTree {
  MarkupDocument owner{nullptr, nullptr, nullptr, nullptr};
  MarkupNode* root = nullptr;
};

const OurTree& Tree() {
  static const OurTree* tree = [] {
    bench_markup::EnsureCore();
    const std::string& document = Document();
    auto* made = new OurTree;
    KeptTree target;
    Own<XmlTreeBuilder> builder;
    Own<XmlReader> reader;
    if (XmlTreeBuilder::Make(&builder, &made->owner, &target, nullptr) != STATUS_OK ||
        XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()) != STATUS_OK)
      std::abort();
    std::unique_ptr<uni_char[]> pending(new uni_char[(kPiece + 16) * 2]);
    FeedInPieces(reader.get(), document, kPiece, pending.get());
    if (!reader->IsFinished() || reader->IsFailed() || !target.tree) std::abort();
    made->root = target.tree;
    return made;
  }();
  return *tree;
}

xmlDocPtr TheirTree() {
  static const xmlDocPtr doc = [] {
    const std::string& document = Document();
    xmlDocPtr made = xmlReadMemory(document.data(), static_cast<int>(document.size()), "bench.xml", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!made) std::abort();
    return made;
  }();
  return doc;
}

void SerializeOurs(benchmark::State& state, const char* encoding) {
  const OurTree& tree = Tree();
  XmlTestCharsets charsets;
  int64_t written = 0;
  for (auto _ : state) {
    TextBuffer buffer;
    // Its length is then kept, not measured again, as libxml2's is.
    (void)buffer.SetCachedLength(true);
    Own<XmlTreeSerializer> serializer;
    XmlSerializerOptions options;
    options.encoding_name = encoding;
    if (XmlTreeSerializer::Create(&serializer, &buffer) != STATUS_OK || serializer->Configure(options) != STATUS_OK) {
      state.SkipWithError("no serializer");
      break;
    }
    if (SerializeNode(serializer.get(), nullptr, nullptr, tree.root, nullptr, nullptr) != STATUS_OK) {
      state.SkipWithError("the tree did not serialize");
      break;
    }
    written = buffer.Length();
    benchmark::DoNotOptimize(buffer.CStr());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
  state.counters["written"] = static_cast<double>(written);
}

void BM_SerializeOurs(benchmark::State& state) { SerializeOurs(state, nullptr); }
void BM_SerializeOursLatin1(benchmark::State& state) { SerializeOurs(state, "iso-8859-1"); }

void SerializeLibxml2(benchmark::State& state, const char* encoding) {
  xmlDocPtr doc = TheirTree();
  int64_t written = 0;
  for (auto _ : state) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = buffer ? xmlSaveToBuffer(buffer, encoding, 0) : nullptr;
    if (!save) {
      state.SkipWithError("libxml2 has no save context");
      if (buffer) xmlBufferFree(buffer);
      break;
    }
    const long result = xmlSaveTree(save, reinterpret_cast<xmlNodePtr>(doc));
    xmlSaveClose(save);
    written = xmlBufferLength(buffer);
    xmlBufferFree(buffer);
    if (result < 0) {
      state.SkipWithError("libxml2 did not save the tree");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
  state.counters["written"] = static_cast<double>(written);
}

void BM_SerializeLibxml2(benchmark::State& state) { SerializeLibxml2(state, nullptr); }
void BM_SerializeLibxml2Latin1(benchmark::State& state) { SerializeLibxml2(state, "ISO-8859-1"); }

// Every event is taken and dropped.
class NullContentSink : public XmlContentSink {
 public:
  NullContentSink() noexcept : XmlContentSink(nullptr) {}
};

void BM_ReplayOurs(benchmark::State& state) {
  const OurTree& tree = Tree();
  for (auto _ : state) {
    NullContentSink sink;
    Own<XmlTreeReplayer> replayer;
    if (XmlTreeReplayer::Create(&replayer, &sink) != STATUS_OK ||
        ReplayNode(replayer.get(), nullptr, nullptr, tree.root, nullptr, nullptr) != STATUS_OK) {
      state.SkipWithError("the tree did not replay");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

}  // namespace

BENCHMARK(BM_SerializeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeLibxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeOursLatin1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeLibxml2Latin1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayOurs)->Unit(benchmark::kMillisecond);
