// Match patterns over random trees: a node matches exactly when the pattern,
// read as an expression from some ancestor-or-self of the node, selects it
// (the union of its selections from every node, as patterns only look down).
// Raw bytes go through the pattern compiler and the alternatives splitter,
// which must never read past their text.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/xslt/tests/xpath_random_tree.h"
#include "core/xslt/xpath/xpath_match_pattern.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_pattern_alternatives.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

// Builds pattern text of one to four steps from the input's bytes. Not every result is a legal
// pattern; CheckPattern drops the ones the pattern compiler rejects.
std::string RandomPattern(xpath_random::Bytes* bytes) {
  static const char* const TESTS[] = {"a",      "b",       "c",         "p:a",          "p:*",
                                      "*",      "text()",  "comment()", "node()",       "@n",
                                      "@p:m",   "@*",      "child::b",  "attribute::n", "processing-instruction()"};
  static const char* const PREDICATES[] = {"[1]",  "[2]",    "[last()]",          "[@n]",     "[b]",
                                           "[@n='1']", "[not(c)]", "[position() > 1]", "[text()]", "[../@n]"};
  std::string pattern;
  // One byte drives all the tests on start, and a later match replaces an earlier one: 35 first
  // gives "/" (35 % 5 is 0), then "id('x')/" (35 % 11 is 2).
  const uint8_t start = bytes->Next();
  if (start % 5 == 0) pattern = "/";
  if (start % 5 == 1) pattern = "//";
  if (start % 11 == 2) pattern = "id('x')/";
  const int32_t steps = 1 + bytes->Next() % 4;
  for (int32_t i = 0; i < steps; ++i) {
    if (i) pattern += (bytes->Next() & 1) ? "//" : "/";
    pattern += TESTS[bytes->Next() % (sizeof TESTS / sizeof TESTS[0])];
    // The same byte decides whether there is a predicate and which: 9 divides by 3, and 9 / 3
    // picks index 3, "[@n]"; 10 adds none.
    const uint8_t predicate = bytes->Next();
    if (predicate % 3 == 0) pattern += PREDICATES[(predicate / 3) % (sizeof PREDICATES / sizeof PREDICATES[0])];
  }
  // The loop adds at least one test, so the bare "/" has to be set here, over whatever was built.
  // With 16 the "//" start and its steps are thrown away.
  if (start % 13 == 3) pattern = "/";
  return pattern;
}

// Evaluates expr with context as the context node, at position 1 of 1, and returns its nodes. The
// caller owns one reference to each and must DecRef it.
std::vector<XPathNodeRef*> Select(XPathExpr* expr, XPathNodeRef* context) {
  std::vector<XPathNodeRef*> nodes;
  XPathEvaluation* evaluation = nullptr;
  Check(XPathExpr::CreateEvaluation(&evaluation, expr) == STATUS_OK);
  // The caller keeps its own reference and releases it later, so SetContext is handed an extra
  // one.
  context->AddRef();
  Check(evaluation->SetContext(context, 1, 1) == STATUS_OK);
  evaluation->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT);
  uint32_t count = 0;
  // A result other than done leaves the list empty, which the caller sees as nothing selected.
  if (evaluation->GetSnapshotLength(&count) == STATUS_XPATH_DONE) {
    for (uint32_t i = 0; i < count; ++i) {
      XPathNodeRef* node = nullptr;
      Check(evaluation->GetSnapshotItem(&node, i) == STATUS_OK);
      // The list must outlive the evaluation, which is freed below, so it holds copies and not the
      // snapshot's own items.
      XPathNodeRef* copy = nullptr;
      Check(XPathNodeRef::MakeCopy(&copy, node) == STATUS_OK);
      nodes.push_back(copy);
    }
  }
  XPathEvaluation::Free(evaluation);
  return nodes;
}

// Compares the matcher with the evaluator on each node of the tree. Text that is no pattern is
// skipped, but text that compiles as a pattern must compile as an expression too.
void CheckPattern(const std::u16string& text, XPathNamespaces* declarations, XmlTreeView* view, XmlTreeNode root) {
  Own<XPathMatchPattern> pattern;
  UniString error;
  if (XPathMatchPattern::MakeWithExtensions(&pattern, text.c_str(), declarations, nullptr, &error) != STATUS_OK)
    return;
  XPathExpr* as_expression = nullptr;
  Check(XPathExpr::MakeWithNamespaces(&as_expression, text.c_str(), declarations) == STATUS_OK);
  // Three parts are needed to reach each node: the root is nobody's child, and node() on the child
  // axis does not find attributes.
  XPathExpr* everything = nullptr;
  Check(XPathExpr::MakeWithNamespaces(&everything, u"/ | //node() | //@*", nullptr) == STATUS_OK);
  XPathNodeRef* top = nullptr;
  Check(XPathNodeRef::Make(&top, view, root) == STATUS_OK);
  std::vector<XPathNodeRef*> nodes = Select(everything, top);
  // One node may be here many times, as "//a" selects the same nodes from each start. Each entry
  // has its own reference, so duplicates are released one by one.
  std::vector<XPathNodeRef*> selected;
  for (XPathNodeRef* from : nodes)
    for (XPathNodeRef* node : Select(as_expression, from)) selected.push_back(node);
  Own<XPathPatternCache> cache;
  Check(XPathPatternCache::Make(&cache) == STATUS_OK);
  XPathMatchPattern* list = pattern.get();
  for (XPathNodeRef* node : nodes) {
    bool expected = false;
    // Select makes a new copy each time, so the same tree node has different pointers here and
    // only Equals can tell.
    for (XPathNodeRef* other : selected) expected = expected || XPathNodeRef::Equals(node, other);
    node->AddRef();
    Own<XPathPatternSet> set;
    Check(XPathPatternSet::Make(&set, cache.get(), node, &list, 1) == STATUS_OK);
    XPathMatchPattern* found = nullptr;
    Check(set->FindMatch(&found) == STATUS_XPATH_DONE);
    // Fails both ways: on a match the expression does not select, and on a selected node the
    // pattern misses.
    Check((found != nullptr) == expected);
  }
  for (XPathNodeRef* node : selected) node->DecRef();
  for (XPathNodeRef* node : nodes) node->DecRef();
  top->DecRef();
  everything->DecRef();
  as_expression->DecRef();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::WithMarkupCore([&] {
    // The raw bytes as one pattern attribute, in a buffer of their length
    // only, so a read past the end is caught.
    const size_t length = size / 2;
    // One unit more than the text, for the terminator: the pattern compiler gets no length, while
    // the splitter gets the length without it.
    std::unique_ptr<uni_char[]> raw(new uni_char[length + 1]);
    // Two bytes make one unit, low byte first: 61 00 is u'a'. An odd last byte is left out of this
    // half.
    for (size_t i = 0; i < length; ++i) raw[i] = static_cast<uni_char>(data[2 * i] | (data[2 * i + 1] << 8));
    raw[length] = 0;
    int32_t cursor = 0;
    // The bound ends the loop after length + 2 rounds even if the cursor stops moving.
    for (int32_t guard = 0; guard <= static_cast<int32_t>(length) + 1; ++guard) {
      int32_t start = 0;
      int32_t piece = 0;
      const Status status =
          SplitPatternAlternativesTrapped(raw.get(), static_cast<int32_t>(length), &cursor, &start, &piece);
      if (status != STATUS_XPATH_DONE) break;
      Check(start >= 0 && piece >= 0 && start + piece <= static_cast<int32_t>(length));
    }
    // The result is ignored, since random text may rightly be refused; only the compile itself is
    // exercised.
    Own<XPathMatchPattern> any;
    UniString error;
    (void)XPathMatchPattern::MakeWithExtensions(&any, raw.get(), nullptr, nullptr, &error);

    // Starts again at the first byte, so the same input also drives the generated pattern and then
    // the tree, in that order.
    xpath_random::Bytes bytes(data, size);
    std::u16string text;
    for (const char c : RandomPattern(&bytes)) text.push_back(static_cast<unsigned char>(c));
    const std::string xml = xpath_random::RandomXml(&bytes);
    xpath_random::Tree tree(xml, false);
    if (!tree.view) return;
    // Made after the early return, so that path has nothing to delete, and deleted only when
    // CheckPattern has released its expressions.
    XPathNamespaces* declarations = nullptr;
    Check(XPathNamespaces::Make(&declarations) == STATUS_OK);
    Check(declarations->Set(u"p", u"urn:p") == STATUS_OK);
    CheckPattern(text, declarations, tree.view.get(), tree.view->GetRoot(tree.start));
    delete declarations;
  });
  return 0;
}
