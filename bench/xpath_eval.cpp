// XPath evaluation over a generated document of about 50 MB (set
// NIMBO_XPATH_BENCH_MB for another size), read by the XML reader into the
// document tree, against libxml2's xmlXPathCompiledEval of the same
// expressions over the same text parsed by xmlReadMemory. Compilation is
// outside the timing on both sides. Ours also counts the allocations of
// each repeated evaluation after the first (it should be 0). The public
// face (XPathExpr and its evaluations) runs text expressions compiled once
// and compiled each time, against xmlXPathCompiledEval and xmlXPathEval;
// "//a[b = //c]", whose cost may grow with the square of the size, runs
// over a document of 1 MB. libxml2's rows of "//*[position() mod 2 = 0]"
// take many minutes over 50 MB: they run only with
// NIMBO_XPATH_BENCH_SLOW_PEER=1 (ours always runs). The tree-walk rows are
// each side's floor for the rows that walk the whole tree. The compile rows
// run the table of 1,000 expressions whole and each of its ten shapes alone.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/html_parse_core.h"
#include "core/base/memory/core_alloc.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/xml/xml_tree_sink.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/url/resource/content_codes.h"
#include "core/xslt/tests/xpath_notation.h"
#include "core/xslt/xpath/xpath_expr.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

namespace {

struct Expression {
  const char* xpath;
  const char* notation;
};

const Expression EXPRESSIONS[] = {
    {"//a[@href]", "(/ (descendant-or-self node) (child a (. (attribute href))))"},
    {"//*[@id='x']", "(/ (descendant-or-self node) (child * (= (. (attribute id)) 'x')))"},
    {"//item[price > 100]", "(/ (descendant-or-self node) (child item (> (. (child price)) 100)))"},
    {"//a | //b", "(| (/ (descendant-or-self node) (child a)) (/ (descendant-or-self node) (child b)))"},
    {"(//p)[last()]", "(filter (/ (descendant-or-self node) (child p)) (last))"},
};

std::string MakeDocumentText(size_t bytes) {
  std::string out = "<doc>";
  for (size_t i = 0; out.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    out += "<section id='s" + n + "'><p>paragraph " + n + "</p><a href='/page/" + n + "'>link</a><a>plain</a>";
    out += "<b>bold</b><item id='" + std::string(i == 1000 ? "x" : "i" + n) + "'><price>" +
           std::to_string(i % 200) + "</price><name>thing</name></item></section>";
  }
  return out + "</doc>";
}

const std::string& DocumentText() {
  static const std::string text = [] {
    const char* size = std::getenv("NIMBO_XPATH_BENCH_MB");
    return MakeDocumentText((size ? std::strtoul(size, nullptr, 10) : 50) << 20);
  }();
  return text;
}

// For the expressions whose cost grows with the square of the document.
const std::string& SmallDocumentText() {
  static const std::string text = MakeDocumentText(1 << 20);
  return text;
}

struct OurDocument {
  explicit OurDocument(const std::string& text) : sink(&kind.document), maker(&sink), kind(CONTENT_XML, &maker) {
    // In pieces, as a page arrives: the reader takes a bounded amount a call.
    const size_t before = CoreAllocator::HeapBytes();
    std::vector<size_t> cuts;
    for (size_t at = 1 << 14; at < text.size(); at += 1 << 14) cuts.push_back(at);
    kind.Load(std::u16string(text.begin(), text.end()), cuts);
    if (DocTreeXmlView::Create(&kind.document, &view, &start, nullptr, nullptr, nullptr) != STATUS_OK) std::abort();
    size_t nodes = 0;
    for (XmlTreeNode node = view->GetRoot(start); node; node = view->GetNextInDocument(node)) ++nodes;
    bytes_per_node = nodes ? static_cast<double>(CoreAllocator::HeapBytes() - before) /
                                 static_cast<double>(nodes)
                           : 0;
    std::fprintf(stderr, "tree nodes: %zu, %.1f bytes a node\n", nodes, bytes_per_node);
  }
  double bytes_per_node = 0;
  doctree_xml_test::XmlTreeSink sink;
  XmlReaderParserMaker maker;
  document_test::KindPage kind;
  Own<XmlTreeView> view;
  XmlTreeNode start = 0;
};

OurDocument& Ours(bool small = false) {
  bench_markup::EnsureCore();
  if (small) {
    static OurDocument* document = new OurDocument(SmallDocumentText());
    return *document;
  }
  static OurDocument* document = new OurDocument(DocumentText());
  return *document;
}

xmlDocPtr ReadTheirs(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!doc) std::abort();
  return doc;
}

xmlDocPtr Theirs(bool small = false) {
  if (small) {
    static xmlDocPtr document = ReadTheirs(SmallDocumentText());
    return document;
  }
  static xmlDocPtr document = ReadTheirs(DocumentText());
  return document;
}

void Nimbo(benchmark::State& run, const Expression* expression) {
  OurDocument& document = Ours();
  xpath_test::NotationContext context;
  Own<XPathExprNode> expr;
  std::string error;
  if (xpath_test::BuildTrapped(&context, expression->notation, &expr, &error) != STATUS_OK) std::abort();
  Own<XPathNodeProducer> producer;
  if (RecoveryFrame::Run([&] {
        producer = XPathProducerWrap(&context, expr->TakeProducer(), XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
      }) != STATUS_OK)
    std::abort();
  XPathEvalState state;
  if (state.Prepare(context.counts) != STATUS_OK) std::abort();
  XPathNodeItem node;
  node.SetNode(document.view.get(), document.view->GetRoot(document.start));
  XPathEvalFrame frame;
  frame.Init(&state, &node, 1, 1);
  int64_t found = 0;
  uint64_t allocations = 0;
  int64_t evaluations = 0;
  for (auto _ : run) {
    const uint64_t before = CoreAllocator::AllocationCount();
    found = 0;
    producer->Reset(&frame, false);
    for (;;) {
      XPathNodeItem* item = nullptr;
      if (XPathNodeProducer::NextTrapped(producer.get(), &item, &frame) != STATUS_XPATH_DONE) std::abort();
      if (!item) break;
      item->Release(&frame);
      ++found;
    }
    if (evaluations++ > 0) allocations += CoreAllocator::AllocationCount() - before;
  }
  (void)RecoveryFrame::Run([&] { producer->Reset(&frame, false); });
  state.EndRun();
  run.counters["nodes"] = static_cast<double>(found);
  run.counters["allocations_after_first"] =
      evaluations > 1 ? static_cast<double>(allocations) / static_cast<double>(evaluations - 1) : 0;
}

void Libxml2(benchmark::State& run, const Expression* expression) {
  xmlDocPtr document = Theirs();
  xmlXPathCompExprPtr compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(expression->xpath));
  xmlXPathContextPtr context = xmlXPathNewContext(document);
  if (!compiled || !context) std::abort();
  int64_t found = 0;
  for (auto _ : run) {
    xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled, context);
    if (!result) std::abort();
    found = result->nodesetval ? result->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(result);
  }
  xmlXPathFreeContext(context);
  xmlXPathFreeCompExpr(compiled);
  run.counters["nodes"] = static_cast<double>(found);
}

// Compiling from text: a table of 1,000 expressions of the usual shapes.
const std::vector<std::string>& CompileTable() {
  static const std::vector<std::string> table = [] {
    static const char* const SHAPES[] = {
        "//a[@href]",
        "count(//*)",
        "sum(//price) div count(//item)",
        "//*[position() mod 2 = 0]",
        "string-length(string(/))",
        "id('x y z')",
        "//a[b = //c]",
        "/doc/section[@id = 's%d']/item[price > %d]/name",
        "substring(concat(name(/*), '-%d'), 2, 3)",
        "ancestor-or-self::node()[%d]/preceding-sibling::*[last()]",
    };
    std::vector<std::string> out;
    for (int i = 0; out.size() < 1000; ++i) {
      std::string text = SHAPES[i % 10];
      for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d"))
        text.replace(at, 2, std::to_string(i));
      out.push_back(text);
    }
    return out;
  }();
  return table;
}

void NimboCompile(benchmark::State& run) {
  bench_markup::EnsureCore();
  std::vector<std::u16string> sources;
  for (const std::string& text : CompileTable()) sources.emplace_back(text.begin(), text.end());
  for (auto _ : run) {
    for (const std::u16string& source : sources) {
      XPathParser parser(source.c_str(), static_cast<int32_t>(source.size()), nullptr);
      Own<XPathExprNode> expr;
      if (RecoveryFrame::Run([&] { expr = parser.ParseTopExpr(); }) != STATUS_OK) std::abort();
      benchmark::DoNotOptimize(expr.get());
    }
  }
  run.counters["expressions"] = static_cast<double>(sources.size());
}

void Libxml2Compile(benchmark::State& run) {
  for (auto _ : run) {
    for (const std::string& text : CompileTable()) {
      xmlXPathCompExprPtr compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(text.c_str()));
      if (!compiled) std::abort();
      xmlXPathFreeCompExpr(compiled);
    }
  }
  run.counters["expressions"] = static_cast<double>(CompileTable().size());
}

const char* const PUBLIC_EXPRESSIONS[] = {
    "//a[@href]",  "count(//*)", "sum(//price)", "//*[position() mod 2 = 0]", "string-length(string(/))",
    "id('x y z')", "//a[b = //c]",
};

// The row over the 1 MB document.
bool OverSmallDocument(const char* xpath) { return std::string(xpath) == "//a[b = //c]"; }

// One run through an evaluation: the number of nodes, or 1 for a scalar.
int64_t RunOnce(XPathExpr* expr, XPathNodeRef* root) {
  XPathEvaluation* evaluation = nullptr;
  if (XPathExpr::CreateEvaluation(&evaluation, expr) != STATUS_OK) std::abort();
  root->AddRef();
  if (evaluation->SetContext(root, 1, 1) != STATUS_OK) std::abort();
  evaluation->SetRequestedTypes(XPATH_TYPE_NUMBER, XPATH_TYPE_BOOLEAN, XPATH_TYPE_STRING, XPATH_TYPE_NODE_SNAPSHOT);
  uint32_t type = 0;
  if (evaluation->GetResultType(&type) != STATUS_XPATH_DONE) std::abort();
  int64_t found = 1;
  if (type == XPATH_TYPE_NODE_SNAPSHOT) {
    uint32_t count = 0;
    if (evaluation->GetSnapshotLength(&count) != STATUS_XPATH_DONE) std::abort();
    found = count;
  } else {
    const uni_char* text = nullptr;
    if (evaluation->GetString(&text) != STATUS_XPATH_DONE) std::abort();
    benchmark::DoNotOptimize(text);
  }
  XPathEvaluation::Free(evaluation);
  return found;
}

void NimboPublic(benchmark::State& run, const char* xpath, bool compile_each_time) {
  OurDocument& document = Ours(OverSmallDocument(xpath));
  const std::string text = xpath;
  const std::u16string source(text.begin(), text.end());
  XPathNodeRef* root = nullptr;
  if (XPathNodeRef::Make(&root, document.view.get(), document.view->GetRoot(document.start)) != STATUS_OK)
    std::abort();
  XPathExpr* kept = nullptr;
  if (!compile_each_time && XPathExpr::MakeWithNamespaces(&kept, source.c_str(), nullptr) != STATUS_OK) std::abort();
  int64_t found = 0;
  auto once = [&] {
    XPathExpr* expr = kept;
    if (compile_each_time && XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr) != STATUS_OK)
      std::abort();
    found = RunOnce(expr, root);
    if (compile_each_time) expr->DecRef();
  };
  for (auto _ : run) once();
  // Counted outside the timing: the counter takes the allocator's lock.
  const uint64_t before = CoreAllocator::AllocationCount();
  once();
  run.counters["allocations"] = static_cast<double>(CoreAllocator::AllocationCount() - before);
  if (kept) kept->DecRef();
  root->DecRef();
  run.counters["nodes"] = static_cast<double>(found);
}

// The peer's rows that take minutes, run only when asked.
bool SlowPeerRowSkipped(benchmark::State& run, const char* xpath) {
  if (std::string(xpath) != "//*[position() mod 2 = 0]") return false;
  const char* slow = std::getenv("NIMBO_XPATH_BENCH_SLOW_PEER");
  if (slow && std::string(slow) == "1") return false;
  run.SkipWithError("takes minutes; set NIMBO_XPATH_BENCH_SLOW_PEER=1 to run it");
  return true;
}

void Libxml2Public(benchmark::State& run, const char* xpath, bool compile_each_time) {
  if (SlowPeerRowSkipped(run, xpath)) return;
  xmlDocPtr document = Theirs(OverSmallDocument(xpath));
  xmlXPathContextPtr context = xmlXPathNewContext(document);
  xmlXPathCompExprPtr compiled = compile_each_time ? nullptr : xmlXPathCompile(reinterpret_cast<const xmlChar*>(xpath));
  if (!context || (!compile_each_time && !compiled)) std::abort();
  int64_t found = 0;
  for (auto _ : run) {
    xmlXPathObjectPtr result = compile_each_time ? xmlXPathEval(reinterpret_cast<const xmlChar*>(xpath), context)
                                                 : xmlXPathCompiledEval(compiled, context);
    if (!result) std::abort();
    found = result->type == XPATH_NODESET ? (result->nodesetval ? result->nodesetval->nodeNr : 0) : 1;
    xmlXPathFreeObject(result);
  }
  if (compiled) xmlXPathFreeCompExpr(compiled);
  xmlXPathFreeContext(context);
  run.counters["nodes"] = static_cast<double>(found);
}

void NimboPublicCompile(benchmark::State& run) {
  bench_markup::EnsureCore();
  std::vector<std::u16string> sources;
  for (const std::string& text : CompileTable()) sources.emplace_back(text.begin(), text.end());
  uint64_t allocations = 0;
  int64_t rounds = 0;
  for (auto _ : run) {
    const uint64_t before = CoreAllocator::AllocationCount();
    for (const std::u16string& source : sources) {
      XPathExpr* expr = nullptr;
      if (XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr) != STATUS_OK) std::abort();
      expr->DecRef();
    }
    allocations += CoreAllocator::AllocationCount() - before;
    ++rounds;
  }
  run.counters["expressions"] = static_cast<double>(sources.size());
  run.counters["allocations_per_expression"] =
      rounds ? static_cast<double>(allocations) / static_cast<double>(rounds * sources.size()) : 0;
}

// One shape of the table at a time (its first ten rows, each compiled in
// turn), to show where the table's gap lies.
void NimboCompileShape(benchmark::State& run, int shape) {
  bench_markup::EnsureCore();
  const std::string& text = CompileTable()[static_cast<size_t>(shape)];
  const std::u16string source(text.begin(), text.end());
  for (auto _ : run) {
    XPathExpr* expr = nullptr;
    if (XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr) != STATUS_OK) std::abort();
    expr->DecRef();
  }
}

void Libxml2CompileShape(benchmark::State& run, int shape) {
  const std::string& text = CompileTable()[static_cast<size_t>(shape)];
  for (auto _ : run) {
    xmlXPathCompExprPtr compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(text.c_str()));
    if (!compiled) std::abort();
    xmlXPathFreeCompExpr(compiled);
  }
}

// The floor under the walking rows: every node of the tree visited in
// document order with no XPath at all, through our view and through
// libxml2's own links. A row that walks the whole tree cannot beat its side's
// floor, so the two floors say how much of a gap is the tree's.
void NimboTreeWalk(benchmark::State& run) {
  OurDocument& document = Ours();
  XmlTreeView* view = document.view.get();
  const XmlTreeNode root = view->GetRoot(document.start);
  int64_t found = 0;
  for (auto _ : run) {
    found = 0;
    for (XmlTreeNode node = view->GetNextDescendant(root, root); node;
         node = view->GetNextDescendant(node, root))
      ++found;
    benchmark::DoNotOptimize(found);
  }
  run.counters["nodes"] = static_cast<double>(found);
  // What the tree costs in memory, for the layout behind the walk.
  run.counters["bytes_per_node"] = document.bytes_per_node;
}

void Libxml2TreeWalk(benchmark::State& run) {
  xmlDocPtr document = Theirs();
  const xmlNode* root = reinterpret_cast<const xmlNode*>(document);
  int64_t found = 0;
  for (auto _ : run) {
    found = 0;
    const xmlNode* node = root->children;
    while (node) {
      ++found;
      // Attributes are not in the tree's links, as in our view.
      if (node->type == XML_ELEMENT_NODE && node->children) {
        node = node->children;
        continue;
      }
      while (node && !node->next) {
        node = node->parent;
        if (node == root) node = nullptr;
      }
      if (node) node = node->next;
    }
    benchmark::DoNotOptimize(found);
  }
  run.counters["nodes"] = static_cast<double>(found);
}

bool ShortRow(const char* xpath) { return std::string(xpath) == "id('x y z')"; }

int Register() {
  benchmark::RegisterBenchmark("NimboExpr/compile 1000 expressions", NimboPublicCompile)
      ->Unit(benchmark::kMicrosecond);
  for (const char* xpath : PUBLIC_EXPRESSIONS) {
    for (const bool each : {false, true}) {
      const std::string form = each ? "compiled each time/" : "compiled once/";
      // Rows that take well under a millisecond show microseconds.
      const benchmark::TimeUnit unit =
          ShortRow(xpath) ? benchmark::kMicrosecond : benchmark::kMillisecond;
      benchmark::RegisterBenchmark(("NimboExpr/" + form + xpath).c_str(), NimboPublic, xpath, each)
          ->Unit(unit);
      benchmark::RegisterBenchmark(("Libxml2/" + form + xpath).c_str(), Libxml2Public, xpath, each)
          ->Unit(unit);
    }
  }
  for (int shape = 0; shape < 10; ++shape) {
    const std::string name = "compile/" + CompileTable()[static_cast<size_t>(shape)];
    benchmark::RegisterBenchmark(("NimboExpr/" + name).c_str(), NimboCompileShape, shape)
        ->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("Libxml2/" + name).c_str(), Libxml2CompileShape, shape)
        ->Unit(benchmark::kNanosecond);
  }
  benchmark::RegisterBenchmark("Nimbo/compile 1000 expressions", NimboCompile)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Libxml2/compile 1000 expressions", Libxml2Compile)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Nimbo/tree walk, every node", NimboTreeWalk)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Libxml2/tree walk, every node", Libxml2TreeWalk)
      ->Unit(benchmark::kMillisecond);
  for (const Expression& expression : EXPRESSIONS) {
    benchmark::RegisterBenchmark((std::string("Nimbo/") + expression.xpath).c_str(), Nimbo, &expression)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Libxml2/") + expression.xpath).c_str(), Libxml2, &expression)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}

const int registered = Register();

}  // namespace
