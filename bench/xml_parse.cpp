// Tokenizing a 50 MB generated document (fixed seed: nested elements with 0
// to 6 attributes, text, references, comments, CDATA sections) into a sink
// that does nothing, against libxml2's SAX2 push parser and expat with
// no-op handlers, all fed the same UTF-8 bytes in 64 KB pieces. Ours
// decodes each piece to UTF-16 as it goes. The same document through the
// reader's Feed in 1460-character pieces (decoded from 1460-byte pieces as
// they come), the peers in 1460-byte pieces. A DTD-heavy document read from
// files with external entities on: an external subset of 2,000 entity and
// 1,000 attribute-list declarations with parameter entities and
// conditional sections, and a 10 MB body using them (libxml2 loading the
// subset, substituting entities and adding defaults; expat with parameter
// entity parsing and a file-reading external entity handler). Then a tag
// with one long value and a tag with many attributes, each in 1460-byte
// pieces at 1, 4 and 16 MB: the time per byte should stay flat (16 MB
// passes the length limit and ends with its error after reading the
// limit). Last, tree building: the 50 MB document through the reader's
// Feed (64 KB pieces) into the XML tree builder in target mode, the tree
// then freed, against libxml2's xmlReadMemory and xmlFreeDoc on the same
// bytes; each prints its bytes of memory per node.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "bench/html_parse_core.h"
#include "bench/xml_bench_document.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/xml/xml_tree_builder.h"
#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_scanner.h"
#include "core/xml/xml_token.h"

namespace {

using namespace xml_bench;

// UTF-8 bytes decoded a block at a time as the scanner asks for more text,
// into one buffer that grows only when a construct is longer than it.
class Utf8Source : public XmlInputSource {
 public:
  // Keeps a reference to the bytes, so the string must outlive the source. The first piece is
  // decoded here, so text is ready before any call to Merge.
  Utf8Source(const std::string& bytes, size_t piece) : bytes_(bytes), piece_(piece) {
    DecodeNext();
  }

  // The pointer holds until the next Merge, which may slide the text within the buffer or move it
  // to a new one.
  const uni_char* GetData() const noexcept override { return text_.get() + offset_; }
  int32_t GetAvailable() const noexcept override { return static_cast<int32_t>(length_ - offset_); }
  void Consume(int32_t n) noexcept override { offset_ += static_cast<size_t>(n); }
  // Unconsumed text is kept and the next piece goes behind it, so a construct cut by a piece
  // boundary becomes one unbroken run. False means every byte has been decoded already.
  bool Merge() override {
    if (read_ == bytes_.size()) return false;
    DecodeNext();
    return true;
  }
  // Complete means the last byte has been decoded; ended also needs the scanner to have consumed
  // all of the text.
  bool HasEnded() const noexcept override { return IsComplete() && offset_ == length_; }
  bool IsComplete() const noexcept override { return read_ == bytes_.size(); }
  RewindResult Rewind() override { return REWIND_NOT_POSSIBLE; }

 private:
  void DecodeNext() {
    size_t kept = length_ - offset_;
    size_t end = PieceEnd(bytes_, read_, piece_);
    // An upper bound in UTF-16 units: UTF-8 never decodes to more units than it has bytes (three
    // bytes of a CJK character give one unit, four bytes of an emoji give two). So 100 kept units
    // and a 1460-byte piece ask for 1560.
    size_t needed = kept + (end - read_);
    if (needed > capacity_) {
      // Doubling keeps the total copying in proportion to the length of the construct. With ASCII
      // pieces of 1460 bytes and nothing consumed, the capacity goes 1460, 2920, 5840: the third
      // piece needs 4380, and twice 2920 is more.
      size_t capacity = std::max(needed, 2 * capacity_);
      std::unique_ptr<uni_char[]> grown(new uni_char[capacity]);
      // On the first call there is no old buffer and nothing kept, so the copy must be skipped.
      if (kept > 0) std::memcpy(grown.get(), text_.get() + offset_, kept * sizeof(uni_char));
      text_ = std::move(grown);
      capacity_ = capacity;
    } else if (kept > 0 && offset_ > 0) {
      // The old and new places may overlap, hence memmove. When offset_ is 0 the kept text is
      // already at the front, so a long construct that still fits is not copied again for each
      // piece.
      std::memmove(text_.get(), text_.get() + offset_, kept * sizeof(uni_char));
    }
    offset_ = 0;
    int written =
        DecodeUtf8(bytes_.data() + read_, static_cast<int>(end - read_), text_.get() + kept);
    // Uses the count the decoder reports, not the bound above, since text beyond ASCII yields
    // fewer units than bytes.
    length_ = kept + static_cast<size_t>(written);
    read_ = end;
  }

  // Two positions run side by side: read_ counts UTF-8 bytes of this string, while offset_ and
  // length_ count UTF-16 units in text_. The unread text is the units from offset_ up to length_.
  const std::string& bytes_;
  size_t piece_;
  size_t read_ = 0;
  std::unique_ptr<uni_char[]> text_;
  size_t capacity_ = 0;
  size_t length_ = 0;
  size_t offset_ = 0;
};

class NullSink : public XmlTokenSink {
 public:
  // Reading the kind through DoNotOptimize keeps the compiler from dropping the call's work as
  // unused.
  Result HandleToken(XmlToken* token) override {
    benchmark::DoNotOptimize(token->Kind());
    return RESULT_CONTINUE;
  }
};

// The last run's answer.
Status ScanOurs(const std::string& bytes, size_t piece) {
  Utf8Source source(bytes, piece);
  XmlScanner scanner(nullptr, nullptr);
  NullSink sink;
  scanner.SetTokenHandler(&sink, false);
  // Start comes first, then Run is repeated while the status is OK or paused. Anything else ends
  // the loop: RUN_ENDED for a whole document, or an error, which the caller tells apart.
  Status status = scanner.Start(&source);
  while (status == STATUS_OK || status == Status(XmlScanner::RUN_PAUSED))
    status = scanner.Run(&source);
  return status;
}

void BM_ParseOurs(benchmark::State& state) {
  // Fetched before the loop, so generating the document on first use is not timed.
  const std::string& document = Document();
  for (auto _ : state) {
    Status status = ScanOurs(document, kPiece);
    if (status != Status(XmlScanner::RUN_ENDED)) state.SkipWithError("the document did not parse");
  }
  // Throughput is counted in UTF-8 bytes although the scanner sees UTF-16, which keeps the figure
  // comparable with the libraries that read the bytes directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

void NoStartNs(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
               int, const xmlChar**) {}
void NoEndNs(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void NoCharacters(void*, const xmlChar*, int) {}
void NoComment(void*, const xmlChar*) {}
void NoPi(void*, const xmlChar*, const xmlChar*) {}

// Elements, text, comments and instructions go nowhere.
void DropContent(xmlSAXHandler* handler) {
  // Touches these six callbacks and leaves the rest as the caller set them: null in the push
  // parser row, libxml2's defaults in the DTD row.
  handler->startElementNs = NoStartNs;
  handler->endElementNs = NoEndNs;
  handler->characters = NoCharacters;
  handler->cdataBlock = NoCharacters;
  handler->comment = NoComment;
  handler->processingInstruction = NoPi;
}

// In pieces of the benchmark's argument.
void BM_ParseLibxml2Sax(benchmark::State& state) {
  const std::string& document = Document();
  const size_t piece = static_cast<size_t>(state.range(0));
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof(handler));
  // libxml2 calls the namespace-aware element callbacks only when the handler carries this mark.
  handler.initialized = XML_SAX2_MAGIC;
  DropContent(&handler);
  for (auto _ : state) {
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    // The HUGE option lifts the library's built-in size limits, so they cannot end a run over a
    // large document.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_HUGE);
    int failed = 0;
    // Cuts at fixed byte counts, even inside a character: a push parser holds an incomplete
    // sequence until the next chunk, so PieceEnd is not needed here.
    for (size_t at = 0; at < document.size() && !failed; at += piece) {
      size_t n = std::min(piece, document.size() - at);
      failed = xmlParseChunk(context, document.data() + at, static_cast<int>(n), 0);
    }
    // The empty last chunk with the terminate flag makes the parser check that the document is
    // complete; an element left open would show up here.
    if (!failed) failed = xmlParseChunk(context, nullptr, 0, 1);
    if (failed || !context->wellFormed) state.SkipWithError("libxml2 refused the document");
    xmlFreeParserCtxt(context);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

void XMLCALL ExpatStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ExpatEnd(void*, const XML_Char*) {}
void XMLCALL ExpatText(void*, const XML_Char*, int) {}
void XMLCALL ExpatComment(void*, const XML_Char*) {}

void BM_ParseExpat(benchmark::State& state) {
  const std::string& document = Document();
  const size_t piece = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    // The namespace form resolves prefixes, as the libxml2 row does with its namespace callbacks.
    // Expat joins the URI and the local name with the given space.
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    XML_SetCharacterDataHandler(parser, ExpatText);
    XML_SetCommentHandler(parser, ExpatComment);
    bool ok = true;
    for (size_t at = 0; at < document.size() && ok; at += piece) {
      size_t n = std::min(piece, document.size() - at);
      ok = XML_Parse(parser, document.data() + at, static_cast<int>(n), 0) == XML_STATUS_OK;
    }
    // An empty final call marks the end of input, and is skipped once a piece has been refused.
    if (ok) ok = XML_Parse(parser, nullptr, 0, 1) == XML_STATUS_OK;
    if (!ok) state.SkipWithError("expat refused the document");
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

void BM_FeedOursInNetworkPieces(benchmark::State& state) {
  const std::string& document = Document();
  // FeedInPieces does not check the room it is given. 65,536 units are far more than the two
  // pieces of 1460 it asks for.
  std::unique_ptr<uni_char[]> pending(new uni_char[64 << 10]);
  for (auto _ : state) {
    // Declared before the reader, so it is destroyed after the reader that delivers to it.
    NullSink sink;
    Own<XmlReader> reader;
    if (XmlReader::Make(&reader, nullptr, nullptr, &sink, XmlUrl(), XmlReaderServices()) !=
        STATUS_OK) {
      state.SkipWithError("no reader");
      break;
    }
    // Runs until the document is used up or the reader fails; the outcome is read from the reader
    // afterwards, since the helper returns nothing.
    FeedInPieces(reader.get(), document, kNetworkPiece, pending.get());
    if (!reader->IsFinished() || reader->IsFailed())
      state.SkipWithError("the document did not parse");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

// The DTD-heavy pair of files, written once into a fresh folder.
struct DtdHeavyFiles {
  std::string folder;
  // Size of the subset and the body together, so the throughput of the DTD rows counts both files.
  size_t bytes = 0;
};

// The folder made for the run, removed as the program ends.
std::string& MadeFolder() {
  static std::string folder;
  return folder;
}

void RemoveMadeFolder() {
  // The error_code form is used because an exception thrown from an exit handler would terminate
  // the program.
  std::error_code error;
  std::filesystem::remove_all(MadeFolder(), error);
}

const DtdHeavyFiles& DtdHeavy() {
  // Built on the first call and shared by the three DTD rows, each of which asks for it before its
  // timed loop.
  static const DtdHeavyFiles files = [] {
    DtdHeavyFiles made;
    char pattern[] = "/tmp/nimbo-xml-bench-XXXXXX";
    // mkdtemp replaces the X characters of the pattern in place, so on success the array itself
    // holds the folder's name.
    made.folder = mkdtemp(pattern) ? pattern : "/tmp";
    // The fallback folder is not registered for removal, because the exit handler deletes the
    // registered folder with everything in it.
    if (made.folder != "/tmp") {
      // This first call constructs the static string before atexit registers the handler. Exit
      // work runs in reverse order, so the handler still finds the string alive; registering first
      // would turn that round.
      MadeFolder() = made.folder;
      std::atexit(RemoveMadeFolder);
    }
    // These declarations belong in an external subset: XML allows conditional sections, and
    // parameter entity references inside declarations, only there and not in the document's
    // internal subset.
    std::string subset =
        "<?xml version='1.0' encoding='UTF-8'?>\n<!ENTITY % text 'CDATA'>\n"
        "<!ENTITY % on 'INCLUDE'>\n<!ENTITY % off 'IGNORE'>\n"
        "<!ENTITY % common 'id ID #IMPLIED kind (x|y|z) \"x\"'>\n";
    for (int i = 0; i < 2000; ++i) {
      const std::string n = std::to_string(i);
      std::string declaration =
          "<!ENTITY e" + n + " 'entity " + n + " text, with &#233; and &amp;'>\n";
      if (i % 4 == 0) declaration = "<![%on;[" + declaration + "]]>\n";
      // The ignored declaration comes before the real one on purpose to notice: in XML the first
      // declaration of an entity binds, so a reader that failed to skip the section would give the
      // text "never". For i = 20 both forms appear, the ignored section and then the real
      // declaration inside an included one.
      if (i % 10 == 0) subset += "<![%off;[<!ENTITY e" + n + " 'never'>]]>\n";
      subset += declaration;
    }
    for (int i = 0; i < 1000; ++i) {
      const std::string n = std::to_string(i);
      // With the parameter entities expanded, row 7 reads: ATTLIST el7 id ID #IMPLIED kind (x|y|z)
      // "x" title CDATA 'title 7' lang NMTOKEN 'en'.
      subset +=
          "<!ATTLIST el" + n + " %common; title %text; 'title " + n + "' lang NMTOKEN 'en'>\n";
    }
    std::mt19937 random(21);
    std::string body =
        "<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE root SYSTEM 'heavy.dtd'>\n<root>\n";
    while (body.size() < (10u << 20)) {
      // The modulus must match the 1,000 attribute lists above, and the one for entities the 2,000
      // declarations, or the body would refer to undeclared entities. Giving kind overrides its
      // default and leaves title and lang for the parser to add.
      const std::string element = "el" + std::to_string(random() % 1000);
      body += "<" + element + " kind='y'>text &e" + std::to_string(random() % 2000) + "; more &e" +
              std::to_string(random() % 2000) + ";</" + element + ">\n";
    }
    body += "</root>\n";
    // The temporary stream closes at the end of the statement, so the file is written out before a
    // parser opens it.
    std::ofstream(made.folder + "/heavy.dtd", std::ios::binary) << subset;
    std::ofstream(made.folder + "/heavy.xml", std::ios::binary) << body;
    made.bytes = subset.size() + body.size();
    return made;
  }();
  return files;
}

class WatchingObserver : public XmlReaderObserver {
 public:
  void MoreTextWanted(XmlReader*, XmlInputSource*) override {}
  void ParseFinished(XmlReader*) override {}
  bool AllowRedirect(XmlReader*, MessageParam) override { return false; }
};

void BM_DtdHeavyOurs(benchmark::State& state) {
  const DtdHeavyFiles& files = DtdHeavy();
  XmlTestCharsets charsets;
  for (auto _ : state) {
    XmlTestUrlService urls;
    urls.ServeFolder(u"file:///bench/", files.folder + "/");
    // The clock, queue, router, observer and sink are all declared before the reader, and so
    // outlive it in each round.
    ManualClock clock;
    MessageQueue queue;
    queue.SetClock(&clock);
    MessageRouter router(&queue);
    XmlReaderServices services;
    services.urls = &urls;
    WatchingObserver observer;
    NullSink sink;
    Own<XmlReader> reader;
    if (XmlReader::Make(&reader, &observer, &router, &sink, urls.Get(u"file:///bench/heavy.xml"),
                        services) != STATUS_OK) {
      state.SkipWithError("no reader");
      break;
    }
    XmlReaderOptions options;
    // The body's entities are declared in the external subset alone, so this row depends on
    // external entities being allowed before the load starts.
    options.external_entities = XmlReaderOptions::EXTERNAL_ALLOWED;
    reader->SetOptions(options);
    (void)reader->StartLoad(XmlUrl(), false);
    // Messages go first: a step of the URL service is taken when no message was dispatched. The
    // loop ends when neither has anything left to do, and the clock is not advanced meanwhile.
    while (queue.DispatchNext(clock.TickMs()) || urls.Step()) {
    }
    if (!reader->IsFinished() || reader->IsFailed())
      state.SkipWithError("the document did not parse");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes));
}

void BM_DtdHeavyLibxml2Sax(benchmark::State& state) {
  const DtdHeavyFiles& files = DtdHeavy();
  const std::string path = files.folder + "/heavy.xml";
  // The default handlers keep the declarations; the content goes nowhere.
  xmlSAXHandler handler;
  xmlSAXVersion(&handler, 2);
  DropContent(&handler);
  for (auto _ : state) {
    xmlParserCtxtPtr context = xmlCreateFileParserCtxt(path.c_str());
    if (!context) {
      state.SkipWithError("libxml2 cannot open the document");
      break;
    }
    // The context owns its handler structure, so the contents are overwritten in place and the
    // pointer is left alone.
    std::memcpy(context->sax, &handler, sizeof(handler));
    xmlCtxtUseOptions(context,
                      XML_PARSE_DTDLOAD | XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_HUGE);
    xmlParseDocument(context);
    if (!context->wellFormed) state.SkipWithError("libxml2 refused the document");
    // Freeing the parser context does not free the document, which the default handlers create
    // here to hold the declarations, so it is released separately and first.
    if (context->myDoc) xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes));
}

// Serves both the main document and the external subset. False stands for a file that cannot be
// opened or for input that expat refuses.
bool ExpatParseFile(XML_Parser parser, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bool ok = true;
  char buffer[64 << 10];
  for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    ok = XML_Parse(parser, buffer, static_cast<int>(n), 0) == XML_STATUS_OK;
  }
  std::fclose(file);
  // The final call is made only if every piece was accepted; an empty file goes straight to it.
  return ok && XML_Parse(parser, nullptr, 0, 1) == XML_STATUS_OK;
}

int XMLCALL ExpatExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                const XML_Char* system_id, const XML_Char*) {
  if (!system_id) return XML_STATUS_ERROR;
  // An absolute system id is used as it is; otherwise it is joined to the base set by the caller,
  // so heavy.dtd becomes the made folder's name, a slash and heavy.dtd.
  std::string path =
      system_id[0] == '/' ? system_id : std::string(base ? base : ".") + "/" + system_id;
  // The child parser takes over the parent's handlers and adds its declarations to the same DTD.
  // It must be freed before the parent, which is done here before returning.
  XML_Parser entity = XML_ExternalEntityParserCreate(parser, context, nullptr);
  if (!entity) return XML_STATUS_ERROR;
  bool ok = ExpatParseFile(entity, path);
  XML_ParserFree(entity);
  // An error answer makes the parent's own parse fail, so a missing subset reaches the benchmark
  // as a refused document.
  return ok ? XML_STATUS_OK : XML_STATUS_ERROR;
}

void BM_DtdHeavyExpat(benchmark::State& state) {
  const DtdHeavyFiles& files = DtdHeavy();
  for (auto _ : state) {
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    XML_SetBase(parser, files.folder.c_str());
    // By default expat does not read the external subset. This must be set before parsing starts
    // for the handler below to be asked for heavy.dtd.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
    XML_SetExternalEntityRefHandler(parser, ExpatExternalEntity);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    XML_SetCharacterDataHandler(parser, ExpatText);
    XML_SetCommentHandler(parser, ExpatComment);
    if (!ExpatParseFile(parser, files.folder + "/heavy.xml"))
      state.SkipWithError("expat refused the document");
    XML_ParserFree(parser);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.bytes));
}

// The count is the length of the value; the markup around it adds 9 characters, so 1 MB gives a
// tag of 1,048,585.
std::string LongTag(size_t bytes) { return "<r a='" + std::string(bytes, 'v') + "'/>"; }

std::string WideTag(size_t bytes) {
  std::string tag = "<r";
  // Numbering keeps the names distinct, since a repeated attribute is not well formed. The loop
  // may pass the wanted size by part of one attribute, before the closing two characters.
  for (uint32_t i = 0; tag.size() < bytes; ++i) tag += " a" + std::to_string(i) + "='v'";
  return tag + "/>";
}

void RunInNetworkPieces(benchmark::State& state, const std::string& tag) {
  for (auto _ : state) {
    // The 1 MB long tag arrives in 719 pieces. A scanner that started over at each one would show
    // it as time per byte growing with the size.
    Status status = ScanOurs(tag, 1460);
    bool past_limit = tag.size() > static_cast<size_t>(XmlScanner::MAX_CONSTRUCT_LENGTH);
    // The expected answer follows from the tag's size: a parse error past the limit, a normal end
    // otherwise. A tag that is too long and still parses therefore fails the row too.
    if (status != (past_limit ? XML_STATUS_PARSE_ERROR : Status(XmlScanner::RUN_ENDED))) {
      state.SkipWithError("unexpected answer");
    }
  }
  // Counts no more than the limit, because the scanner stops there; the full size would make the
  // rejected tag look faster than it is.
  size_t read = std::min(tag.size(), static_cast<size_t>(XmlScanner::MAX_CONSTRUCT_LENGTH));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * read));
}

void BM_LongTagInPieces(benchmark::State& state) {
  // The argument is in megabytes: 4 shifted by 20 is 4,194,304. The tag is built before the loop
  // and is not timed.
  RunInNetworkPieces(state, LongTag(static_cast<size_t>(state.range(0)) << 20));
}

void BM_WideTagInPieces(benchmark::State& state) {
  RunInNetworkPieces(state, WideTag(static_cast<size_t>(state.range(0)) << 20));
}

size_t CountNodes(const TreeNode* top) {
  size_t nodes = 0;
  // Relies on Next to step through the whole tree and give null after its last node; a null top
  // counts 0.
  for (const TreeNode* walk = top; walk; walk = walk->Next()) ++nodes;
  return nodes;
}

void BM_BuildTreeOurs(benchmark::State& state) {
  bench_markup::EnsureCore();
  const std::string& document = Document();
  // Room for two whole pieces, 131,104 units in all: one the reader has left untaken and the next
  // one decoded behind it.
  std::unique_ptr<uni_char[]> pending(new uni_char[(kPiece + 16) * 2]);
  // One owner document serves every round, and it is declared outside the loop so that it outlives
  // the trees made for it.
  MarkupDocument owner(nullptr, nullptr, nullptr, nullptr);
  size_t nodes = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    KeptTree target;
    Own<XmlTreeBuilder> builder;
    Own<XmlReader> reader;
    if (XmlTreeBuilder::Make(&builder, &owner, &target, nullptr) != STATUS_OK ||
        XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()) !=
            STATUS_OK) {
      state.SkipWithError("no builder");
      break;
    }
    const auto before = static_cast<int64_t>(CoreAllocator::BytesInUse());
    FeedInPieces(reader.get(), document, kPiece, pending.get());
    if (!reader->IsFinished() || reader->IsFailed() || !target.tree) {
      state.SkipWithError("the document did not build");
      break;
    }
    // The reader goes first because it delivers into the builder. Both are gone before memory is
    // read, so their working buffers are not counted as part of the tree.
    reader.reset();
    builder.reset();
    // Counting walks the tree once more: not part of building or freeing.
    state.PauseTiming();
    nodes = CountNodes(target.tree);
    state.ResumeTiming();
    bytes = static_cast<int64_t>(CoreAllocator::BytesInUse()) - before;
    // The target keeps the tree without freeing it, so it is released here, inside the timing, as
    // xmlFreeDoc is in the libxml2 row.
    MarkupNode::DeleteSubtree(target.tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["bytes_per_node"] =
      nodes ? static_cast<double>(bytes) / static_cast<double>(nodes) : 0;
}

// libxml2 allocates through the C library: its heap in use, as the C
// library counts it.
int64_t HeapInUse() { return static_cast<int64_t>(mallinfo2().uordblks); }

size_t CountLibxml2Nodes(xmlNodePtr node) {
  size_t nodes = 0;
  for (; node; node = node->next) {
    ++nodes;
    // Siblings are walked by the loop and children by recursion, so the stack grows with the
    // nesting, which the generator keeps to 40 open elements under the root. Attributes hang from
    // a separate list and are not counted.
    nodes += CountLibxml2Nodes(node->children);
  }
  return nodes;
}

void BM_BuildTreeLibxml2(benchmark::State& state) {
  const std::string& document = Document();
  size_t nodes = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    // The C library walks its free lists to count: not part of the build.
    state.PauseTiming();
    const int64_t before = HeapInUse();
    state.ResumeTiming();
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "bench.xml",
                                  nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!doc) {
      state.SkipWithError("the document did not build");
      break;
    }
    state.PauseTiming();
    // The extra one is the document node itself, since the walk starts at its children.
    nodes = CountLibxml2Nodes(doc->children) + 1;
    bytes = HeapInUse() - before;
    state.ResumeTiming();
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["bytes_per_node"] =
      nodes ? static_cast<double>(bytes) / static_cast<double>(nodes) : 0;
}

}  // namespace

// The first row to ask for the shared document pays for generating it, ahead of its own timed
// loop.
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
// Each argument makes a row of its own, so the push parsers are measured with 64 KB pieces and
// with 1460-byte pieces.
BENCHMARK(BM_ParseLibxml2Sax)->Arg(kPiece)->Arg(kNetworkPiece)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseExpat)->Arg(kPiece)->Arg(kNetworkPiece)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedOursInNetworkPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtdHeavyOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtdHeavyLibxml2Sax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtdHeavyExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTagInPieces)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideTagInPieces)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTreeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTreeLibxml2)->Unit(benchmark::kMillisecond);
