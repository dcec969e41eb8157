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


std::vector<Own<XPathMatchPattern>> CompileAll(const std::vector<std::string>& texts, XPathNamespaces* declarations) {
  std::vector<Own<XPathMatchPattern>> patterns;
  for (const std::string& text : texts) {
    Compiled compiled = CompilePattern(text, declarations);
    EXPECT_EQ(compiled.status, STATUS_OK) << text << ": " << compiled.message;
    patterns.push_back(std::move(compiled.pattern));
  }
  return patterns;
}

TEST_F(XPathPatternTest, AGroupPicksTheTemplateXsltprocPicks) {
  // Templates without priorities: the highest default priority wins, and
  // among equals the last one.
  const std::vector<std::string> templates = {"node()", "*", "b", "a/b", "@*", "@c", "text()", "p:*",
                                              "p:a",    "a", "b[@c]", "*[b]", "/"};
  std::ostringstream sheet;
  sheet << SHEET_HEAD << "<xsl:template match='/'><xsl:for-each select='/ | //node() | //@*'>"
        << "<xsl:apply-templates select='.' mode='m'/></xsl:for-each></xsl:template>";
  for (size_t i = 0; i < templates.size(); ++i)
    sheet << "<xsl:template match=\"" << XmlEscape(templates[i]) << "\" mode='m'><xsl:value-of select=\"" << KEY
          << "\"/><xsl:text> " << i << "&#10;</xsl:text></xsl:template>";
  sheet << "<xsl:template match='/ | node() | @*' mode='m' priority='-100'/></xsl:stylesheet>";
  std::vector<std::string> expected = Lines(RunXsltproc(sheet.str(), DOCUMENT));

  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  std::vector<Own<XPathMatchPattern>> patterns = CompileAll(templates, declarations);
  // Tried in the order a transformation tries them.
  std::vector<size_t> order(templates.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const float pa = patterns[a]->GetDefaultPriority();
    const float pb = patterns[b]->GetDefaultPriority();
    return pa != pb ? pa > pb : a > b;
  });
  std::vector<XPathMatchPattern*> tried;
  for (size_t i : order) tried.push_back(patterns[i].get());
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  std::vector<std::string> got;
  for (XPathNodeRef* node : nodes) {
    node->AddRef();
    Own<XPathPatternSet> set;
    ASSERT_EQ(XPathPatternSet::Make(&set, nullptr, node, tried.data(), static_cast<int32_t>(tried.size())),
              STATUS_OK);
    XPathMatchPattern* found = nullptr;
    ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE);
    if (!found) continue;
    for (size_t i = 0; i < patterns.size(); ++i)
      if (patterns[i].get() == found) got.push_back(KeyOf(node) + " " + std::to_string(i));
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  ReleaseAll(nodes);
  delete declarations;
}

struct NumberRow {
  const char* level;
  std::vector<std::string> count;
  std::vector<std::string> from;
};

std::string Joined(const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) text += (text.empty() ? "" : "|") + pattern;
  return text;
}

TEST_F(XPathPatternTest, NumberingAtEachLevelGivesXsltprocsNumbers) {
  const NumberRow rows[] = {
      {"single", {}, {}},
      {"single", {"b"}, {}},
      {"single", {"a"}, {"p:a"}},
      {"multiple", {}, {}},
      {"multiple", {"a", "b"}, {}},
      {"multiple", {"*"}, {"e"}},
      {"multiple", {"a"}, {"a[@n]"}},
      {"any", {}, {}},
      {"any", {"b"}, {}},
      {"any", {"b"}, {"e"}},
      {"any", {"b", "@c"}, {"p:a"}},
      {"any", {"text()"}, {}},
  };
  std::ostringstream sheet;
  sheet << SHEET_HEAD << "<xsl:template match='/'>";
  for (size_t i = 0; i < std::size(rows); ++i) {
    sheet << "<xsl:for-each select='//* | //@* | //text()'><xsl:value-of select=\"" << KEY << "\"/><xsl:text> "
          << i << " </xsl:text><xsl:number level='" << rows[i].level << "'";
    if (!rows[i].count.empty()) sheet << " count=\"" << XmlEscape(Joined(rows[i].count)) << "\"";
    if (!rows[i].from.empty()) sheet << " from=\"" << XmlEscape(Joined(rows[i].from)) << "\"";
    sheet << "/><xsl:text>&#10;</xsl:text></xsl:for-each>";
  }
  sheet << "</xsl:template></xsl:stylesheet>";
  std::vector<std::string> expected = Lines(RunXsltproc(sheet.str(), DOCUMENT));
  // xsltproc lets the numbered node itself end levels multiple as a from
  // node; only its ancestors do.
  const std::pair<const char*, const char*> strays[] = {{"14:e 5 ", "14:e 5 1.3"}, {"2:a 6 ", "2:a 6 1"}};
  for (const auto& [theirs, ours] : strays) {
    auto at = std::find(expected.begin(), expected.end(), theirs);
    ASSERT_NE(at, expected.end()) << theirs;
    *at = ours;
  }

  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  std::vector<std::string> got;
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::vector<Own<XPathMatchPattern>> count = CompileAll(rows[i].count, declarations);
    std::vector<Own<XPathMatchPattern>> from = CompileAll(rows[i].from, declarations);
    std::vector<XPathMatchPattern*> count_list;
    std::vector<XPathMatchPattern*> from_list;
    for (auto& pattern : count) count_list.push_back(pattern.get());
    for (auto& pattern : from) from_list.push_back(pattern.get());
    const std::string level = rows[i].level;
    const int32_t code = level == "single" ? XPATH_NUMBER_SINGLE
                         : level == "multiple" ? XPATH_NUMBER_MULTIPLE
                                               : XPATH_NUMBER_ANY;
    for (XPathNodeRef* node : nodes) {
      const int32_t kind = node->GetKindIndex();
      if (kind != 1 && kind != 2 && kind != 3) continue;
      node->AddRef();
      Own<XPathNumberMatcher> matcher;
      ASSERT_EQ(XPathNumberMatcher::Make(&matcher, nullptr, code, node, count_list.data(),
                                         static_cast<int32_t>(count_list.size()), from_list.data(),
                                         static_cast<int32_t>(from_list.size())),
                STATUS_OK);
      std::string numbers;
      if (code == XPATH_NUMBER_ANY) {
        uint32_t number = 0;
        ASSERT_EQ(matcher->CountAny(&number), STATUS_XPATH_DONE);
        numbers = std::to_string(number);
      } else {
        uint32_t levels = 0;
        const uint32_t* list = nullptr;
        ASSERT_EQ(matcher->CountLevels(&levels, &list), STATUS_XPATH_DONE);
        for (uint32_t l = 0; l < levels; ++l) numbers += (l ? "." : "") + std::to_string(list[l]);
      }
      got.push_back(KeyOf(node) + " " + std::to_string(i) + " " + numbers);
    }
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> only_ours;
  std::vector<std::string> only_theirs;
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(only_ours));
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(only_theirs));
  EXPECT_EQ(only_ours, only_theirs);
  ReleaseAll(nodes);
  delete declarations;
}

}  // namespace
