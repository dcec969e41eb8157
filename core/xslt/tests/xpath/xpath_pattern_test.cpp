// Match patterns: their default priorities and compile messages, the nodes
// each matches and the template a group picks compared with xsltproc over
// the same documents, numbering at the three levels, node sets per tree,
// and out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xslt/tests/xpath_tree_fixture.h"
#include "core/xslt/xpath/xpath_computed_pattern.h"
#include "core/xslt/xpath/xpath_match_pattern.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "testing/one_shot_oracle.h"

namespace {

using xpath_test::Utf8;
using xpath_test::Wide16;
using xpath_test::XmlTree;

struct Compiled {
  Status status = STATUS_OK;
  std::string message;
  Own<XPathMatchPattern> pattern;
};

Compiled CompilePattern(const std::string& text, XPathNamespaces* declarations = nullptr) {
  Compiled result;
  const std::u16string source = Wide16(text);
  UniString error;
  result.status = XPathMatchPattern::MakeWithExtensions(&result.pattern, source.c_str(), declarations, nullptr,
                                                         &error);
  result.message = Utf8(error.CStr());
  return result;
}

// Every node of the document in document order, attributes after their
// element, as handles the caller releases.
std::vector<XPathNodeRef*> AllNodes(XmlTree& tree) {
  std::vector<XPathNodeRef*> nodes;
  XPathExpr* expr = nullptr;
  if (XPathExpr::MakeWithNamespaces(&expr, u"/ | //node() | //@*", nullptr) != STATUS_OK) return nodes;
  XPathEvaluation* evaluation = nullptr;
  EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  XPathNodeRef* root = nullptr;
  EXPECT_EQ(XPathNodeRef::Make(&root, tree.view.get(), tree.Root()), STATUS_OK);
  EXPECT_EQ(evaluation->SetContext(root, 1, 1), STATUS_OK);
  evaluation->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER);
  uint32_t count = 0;
  EXPECT_EQ(evaluation->GetSnapshotLength(&count), STATUS_XPATH_DONE);
  for (uint32_t i = 0; i < count; ++i) {
    XPathNodeRef* node = nullptr;
    EXPECT_EQ(evaluation->GetSnapshotItem(&node, i), STATUS_OK);
    XPathNodeRef* copy = nullptr;
    EXPECT_EQ(XPathNodeRef::MakeCopy(&copy, node), STATUS_OK);
    nodes.push_back(copy);
  }
  XPathEvaluation::Free(evaluation);
  expr->DecRef();
  return nodes;
}

void ReleaseAll(std::vector<XPathNodeRef*>& nodes) {
  for (XPathNodeRef* node : nodes) node->DecRef();
  nodes.clear();
}

// What both sides print for a node: the number of nodes before it in
// document order (attributes count as their element's) and its name.
const char* const KEY = "concat(count(preceding::node() | ancestor::node()), ':', name())";

std::string KeyOf(XPathNodeRef* node) {
  static XPathExpr* expr = nullptr;
  if (!expr) {
    std::u16string key = Wide16(KEY);
    EXPECT_EQ(XPathExpr::MakeWithNamespaces(&expr, key.c_str(), nullptr), STATUS_OK);
  }
  XPathEvaluation* evaluation = nullptr;
  EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  node->AddRef();
  EXPECT_EQ(evaluation->SetContext(node, 1, 1), STATUS_OK);
  const uni_char* text = nullptr;
  EXPECT_EQ(evaluation->GetString(&text), STATUS_XPATH_DONE);
  std::string key = text ? Utf8(text) : "?";
  XPathEvaluation::Free(evaluation);
  return key;
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// xsltproc over a style sheet and one document; its text output.
std::string RunXsltproc(const std::string& stylesheet, const std::string& document) {
  nimbo_testing::OneShotOracle oracle;
  const bool ran = oracle.Run({"xsltproc", "{dir}/sheet.xsl", "{dir}/doc.xml"},
                              {{"sheet.xsl", stylesheet}, {"doc.xml", document}});
  EXPECT_TRUE(ran) << oracle.Error();
  return oracle.Output();
}

const char* const SHEET_HEAD =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:p='urn:p'>"
    "<xsl:output method='text'/>";

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const char* const DOCUMENT =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]>\n"
    "<r xmlns:p='urn:p'><a n='1'><b>t1</b><b c='x'><a><b/></a></b></a><!--c-->"
    "<p:a p:n='2'><b/>t2<?pi one?><?other?></p:a>"
    "<e xml:id='x' id='y'><a><b c='y'/></a></e><a/><b/></r>";

// The patterns of the table, each also a template of xsltproc's.
struct PatternRow {
  const char* pattern;
  // Where xsltproc strays from the language: the keys our side keeps.
  const char* ours = nullptr;
};

const PatternRow PATTERNS[] = {
    {"/"},
    {"*"},
    {"@*"},
    {"text()"},
    {"node()"},
    {"comment()"},
    {"processing-instruction()"},
    {"processing-instruction('pi')"},
    {"a/b"},
    {"a//b"},
    {"/r/a"},
    {"//b"},
    {"r//a/b"},
    {"a[1]"},
    {"b[last()]"},
    {"b[2]"},
    {"a[b]"},
    {"b[@c='x']"},
    {"a[@n]//b"},
    {"@c"},
    {"b/@c"},
    {"a//@c"},
    {"p:a"},
    {"p:*"},
    {"@p:*"},
    {"child::b"},
    // xsltproc lets an unprefixed attribute name take any namespace.
    {"attribute::n", "3:n"},
    {"id('x')"},
    {"id('x')/a"},
    {"id('x')//b"},
    {"node()/b"},
    {"*[2]"},
    {"b[position() = 1]"},
    {"a[b/@c]"},
    {"a[../@n]/b"},
};

class XPathPatternTest : public doctree_test::DoctreeFixture {};

TEST_F(XPathPatternTest, EachPatternMatchesTheNodesItsTemplateCatchesInXsltproc) {
  std::ostringstream sheet;
  sheet << SHEET_HEAD << "<xsl:template match='/'>";
  const size_t count = sizeof PATTERNS / sizeof PATTERNS[0];
  for (size_t i = 0; i < count; ++i)
    sheet << "<xsl:text>#" << i << "&#10;</xsl:text><xsl:for-each select='/ | //node() | //@*'>"
          << "<xsl:apply-templates select='.' mode='m" << i << "'/></xsl:for-each>";
  sheet << "</xsl:template>";
  for (size_t i = 0; i < count; ++i) {
    sheet << "<xsl:template match=\"" << XmlEscape(PATTERNS[i].pattern) << "\" mode='m" << i
          << "'><xsl:value-of select=\"" << KEY << "\"/><xsl:text>&#10;</xsl:text></xsl:template>"
          << "<xsl:template match='/ | node() | @*' mode='m" << i << "' priority='-100'/>";
  }
  sheet << "</xsl:stylesheet>";
  const std::vector<std::string> lines = Lines(RunXsltproc(sheet.str(), DOCUMENT));
  std::vector<std::vector<std::string>> expected(count);
  int32_t section = -1;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '#') {
      section = std::stoi(line.substr(1));
    } else if (section >= 0) {
      expected[static_cast<size_t>(section)].push_back(line);
    }
  }

  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  ASSERT_GT(nodes.size(), 20u);
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  Own<XPathPatternCache> cache;
  ASSERT_EQ(XPathPatternCache::Make(&cache), STATUS_OK);
  for (size_t i = 0; i < count; ++i) {
    const char* text = PATTERNS[i].pattern;
    Compiled compiled = CompilePattern(text, declarations);
    ASSERT_EQ(compiled.status, STATUS_OK) << text << ": " << compiled.message;
    XPathMatchPattern* pattern = compiled.pattern.get();
    std::vector<std::string> matched;
    for (XPathNodeRef* node : nodes) {
      node->AddRef();
      Own<XPathPatternSet> set;
      ASSERT_EQ(XPathPatternSet::Make(&set, cache.get(), node, &pattern, 1), STATUS_OK);
      XPathMatchPattern* found = nullptr;
      ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE) << text;
      if (found) matched.push_back(KeyOf(node));
    }
    // libxml2 puts some nodes other than elements out of document order.
    std::vector<std::string> wanted = expected[i];
    if (PATTERNS[i].ours) wanted = Split(PATTERNS[i].ours);
    std::sort(matched.begin(), matched.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(matched, wanted) << text;
  }
  ReleaseAll(nodes);
  delete declarations;
}

}  // namespace
