// Trees for the XPath tests, built by the XML reader into the document tree
// and walked through the document tree's view, and a small driver that
// evaluates a notation expression over them the way the public face will:
// a prepared state, a root frame, node-sets pulled in document order
// without duplicates, blocks resumed by calling again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/tests/doctree_fixture.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/xml/xml_tree_sink.h"
#include "core/doctree/xml/doc_tree_xml_view.h"
#include "core/url/resource/content_codes.h"
#include "core/xslt/tests/xpath_notation.h"
#include "core/xslt/tests/xpath_random_tree.h"
#include "core/xslt/xpath/xpath_eval_state.h"

namespace xpath_test {

std::string Utf8(const uni_char* text);
std::string Utf8(const uni_char* text, int32_t length);
std::u16string Wide16(const std::string& text);

// A parsed document (UTF-8 text), or its first element below the document
// element detached from it when detach is set.
struct XmlTree : xpath_random::Tree {
  XmlTree(const std::string& xml, bool detach) : Tree(Wide16(xml), detach) {}
};

// An HTML page parsed as text/html.
struct HtmlTree {
  explicit HtmlTree(const std::string& html);
  document_test::KindPage kind;
  Own<XmlTreeView> view;
  XmlTreeNode start = 0;
  XmlTreeNode Root() { return view->GetRoot(start); }
};

// Each node a line: the child numbers from the root ("/2/1"), attributes
// "@{uri}local" after their element, namespace nodes "ns(prefix=uri)"; the
// root itself only in the count.
std::string NodePath(const XPathNodeItem& item);

struct Evaluation {
  Status status = STATUS_OK;
  std::string error;
  // As the oracle prints it: N:count paths, n:bits, b:true, s:"json".
  std::string line;
  std::vector<std::string> paths;
  // A string answer as UTF-8.
  std::string text;
  int32_t blocks = 0;
  // Steps the run spent (with no budget: all of them).
  uint64_t steps = 0;
  int32_t value_blocks_in_use = 0;
  int32_t items_in_use = 0;
};

struct EvalOptions {
  // Steps before each block (0: none).
  uint64_t budget = 0;
  // Sort the node lines (namespace nodes have no order across views).
  bool unordered = false;
  std::map<std::string, std::string> prefixes;
  bool optimize = true;
};

// The notation evaluated with the node as context.
Evaluation Evaluate(XmlTreeView* tree, XmlTreeNode context, const std::string& notation,
                    const EvalOptions& options = {});

// The oracle line of a double: its 64 bits in hexadecimal, "nan" for NaN.
std::string NumberLine(double number);
std::string JsonString(const std::string& utf8);

}  // namespace xpath_test
