// Match patterns: their default priorities and compile messages, the nodes
// each matches and the template a group picks compared with xsltproc over
// the same documents, numbering at the three levels, node sets per tree,
// and out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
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

// Outcome of one compile, gathered so that a test can check status, message and pattern together.
// The pattern stays null when the status is an error, so check the status before using it.
struct Compiled {
  Status status = STATUS_OK;
  std::string message;
  Own<XPathMatchPattern> pattern;
};

// Compiles UTF-8 text with the prefixes in declarations, which are borrowed: the caller still
// deletes them. With null declarations a prefixed name does not compile, as the undeclared prefix
// row of the messages test shows.
Compiled CompilePattern(const std::string& text, XPathNamespaces* declarations = nullptr) {
  Compiled result;
  // The UTF-16 copy needs a name of its own because the compile call gets a bare pointer into it.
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
  // The union needs three parts: //node() walks child axes and so yields neither the root nor
  // attributes. If the expression does not compile the list comes back empty, which callers must
  // not take for a document without nodes.
  if (XPathExpr::MakeWithNamespaces(&expr, u"/ | //node() | //@*", nullptr) != STATUS_OK) return nodes;
  XPathEvaluation* evaluation = nullptr;
  EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  XPathNodeRef* root = nullptr;
  EXPECT_EQ(XPathNodeRef::Make(&root, tree.view.get(), tree.Root()), STATUS_OK);
  // SetContext takes over the reference to root, which is why root is not released here. Callers
  // that go on using their node add a reference first.
  EXPECT_EQ(evaluation->SetContext(root, 1, 1), STATUS_OK);
  // The result type has to be chosen before the first request for a result, since that request
  // runs the evaluation.
  evaluation->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER);
  uint32_t count = 0;
  EXPECT_EQ(evaluation->GetSnapshotLength(&count), STATUS_XPATH_DONE);
  for (uint32_t i = 0; i < count; ++i) {
    XPathNodeRef* node = nullptr;
    EXPECT_EQ(evaluation->GetSnapshotItem(&node, i), STATUS_OK);
    XPathNodeRef* copy = nullptr;
    // Snapshot items belong to the evaluation and are not released here. The copy carries its own
    // reference, so it outlives the evaluation freed below.
    EXPECT_EQ(XPathNodeRef::MakeCopy(&copy, node), STATUS_OK);
    nodes.push_back(copy);
  }
  XPathEvaluation::Free(evaluation);
  expr->DecRef();
  return nodes;
}

// Drops the one reference AllNodes gave for each node. Clearing the vector afterwards leaves no
// stale pointers behind in it.
void ReleaseAll(std::vector<XPathNodeRef*>& nodes) {
  for (XPathNodeRef* node : nodes) node->DecRef();
  nodes.clear();
}

// What both sides print for a node: the number of nodes before it in
// document order (attributes count as their element's) and its name.
const char* const KEY = "concat(count(preceding::node() | ancestor::node()), ':', name())";

// Evaluates KEY with the node as context. In DOCUMENT the first a has the root and r before it,
// giving "2:a"; its attribute n has that a as one more ancestor, giving "3:n". Text and comments
// have no name, so t1 gives "4:". The same expression goes into the style sheets, so both sides'
// lines compare as plain strings.
std::string KeyOf(XPathNodeRef* node) {
  XPathExpr* expr = nullptr;
  const std::u16string key_text = Wide16(KEY);
  EXPECT_EQ(XPathExpr::MakeWithNamespaces(&expr, key_text.c_str(), nullptr), STATUS_OK);
  XPathEvaluation* evaluation = nullptr;
  EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  // The extra reference is the one SetContext uses up; the caller keeps its own and may go on
  // using the node.
  node->AddRef();
  EXPECT_EQ(evaluation->SetContext(node, 1, 1), STATUS_OK);
  const uni_char* text = nullptr;
  EXPECT_EQ(evaluation->GetString(&text), STATUS_XPATH_DONE);
  // The string has to be copied before the evaluation that supplied it is freed.
  std::string key = text ? Utf8(text) : "?";
  XPathEvaluation::Free(evaluation);
  expr->DecRef();
  return key;
}

// Makes a pattern fit for a double-quoted attribute. Double quotes are used in the sheets because
// patterns such as id('x') and KEY itself hold single quotes. An apostrophe or '>' may stand as it
// is in such a value.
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
  // Both inputs are handed over as named files, and {dir} in the arguments stands for the
  // directory they are put in.
  nimbo_testing::OneShotOracle oracle;
  const bool ran = oracle.Run({"xsltproc", "{dir}/sheet.xsl", "{dir}/doc.xml"},
                              {{"sheet.xsl", stylesheet}, {"doc.xml", document}});
  // A failed run is recorded with the tool's error text, but the function still returns whatever
  // output there is, because a fatal assertion cannot be used in a function that returns a value.
  EXPECT_TRUE(ran) << oracle.Error();
  return oracle.Output();
}

// Text output keeps an XML declaration and markup out of the lines to be compared. The prefix p is
// bound to the same URI the tests put in their declarations, so prefixed patterns mean the same on
// both sides.
const char* const SHEET_HEAD =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:p='urn:p'>"
    "<xsl:output method='text'/>";

// Splits at white space, which suits lists of keys: the keys hold none.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Cuts at newlines without dropping empty lines or trailing blanks. The numbering test needs those
// blanks: an empty number leaves a line such as "14:e 5 ".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keys in the tests follow from this text: the root is 0, r 1, the first a 2, its b children 3 and
// 5, the comment 8, p:a 9, e 14 and the last b 18. No white space stands between the tags inside
// r, since a text node there would shift the later numbers. Adding or moving a node means working
// out the literal keys below again.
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

// One style sheet serves the whole table: each pattern gets a mode of its own, and the root
// template sends each node through each mode. The output falls into sections headed "#0", "#1" and
// so on, which are compared with what a set of one pattern matches over the same nodes.
TEST_F(XPathPatternTest, EachPatternMatchesTheNodesItsTemplateCatchesInXsltproc) {
  std::ostringstream sheet;
  sheet << SHEET_HEAD << "<xsl:template match='/'>";
  const size_t count = sizeof PATTERNS / sizeof PATTERNS[0];
  for (size_t i = 0; i < count; ++i)
    sheet << "<xsl:text>#" << i << "&#10;</xsl:text><xsl:for-each select='/ | //node() | //@*'>"
          << "<xsl:apply-templates select='.' mode='m" << i << "'/></xsl:for-each>";
  sheet << "</xsl:template>";
  // Each mode also gets an empty template at priority -100. Default priorities go no lower than
  // -0.5, so it catches just the nodes the pattern misses, and keeps the built-in templates from
  // descending into children or copying text to the output.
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
    // Keys begin with a digit, so a line starting with '#' can only be a section head. Lines
    // before the first head are ignored.
    if (!line.empty() && line[0] == '#') {
      section = std::stoi(line.substr(1));
    } else if (section >= 0) {
      expected[static_cast<size_t>(section)].push_back(line);
    }
  }

  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  // Guards against an empty list, with which nothing would be matched at all. DOCUMENT gives 25
  // nodes: 19 from the root to the last b, and 6 attributes.
  ASSERT_GT(nodes.size(), 20u);
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  // One cache is shared by the whole table, so patterns that need a computed node set find the one
  // they made for an earlier node instead of building it again.
  Own<XPathPatternCache> cache;
  ASSERT_EQ(XPathPatternCache::Make(&cache), STATUS_OK);
  for (size_t i = 0; i < count; ++i) {
    const char* text = PATTERNS[i].pattern;
    Compiled compiled = CompilePattern(text, declarations);
    ASSERT_EQ(compiled.status, STATUS_OK) << text << ": " << compiled.message;
    XPathMatchPattern* pattern = compiled.pattern.get();
    std::vector<std::string> matched;
    for (XPathNodeRef* node : nodes) {
      // The set takes over one reference to the node. Without this line the list's own reference
      // would be used up, and both KeyOf and ReleaseAll would work on a node already released.
      node->AddRef();
      Own<XPathPatternSet> set;
      ASSERT_EQ(XPathPatternSet::Make(&set, cache.get(), node, &pattern, 1), STATUS_OK);
      XPathMatchPattern* found = nullptr;
      // No match is a normal outcome: the status is still DONE and found stays null.
      ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE) << text;
      if (found) matched.push_back(KeyOf(node));
    }
    // libxml2 puts some nodes other than elements out of document order.
    std::vector<std::string> wanted = expected[i];
    if (PATTERNS[i].ours) wanted = Split(PATTERNS[i].ours);
    // Sorting both sides compares which nodes matched and how often, not the order in which they
    // were met.
    std::sort(matched.begin(), matched.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(matched, wanted) << text;
  }
  ReleaseAll(nodes);
  delete declarations;
}


// Compiles the texts in order, so that index i in the result is text i; the group test relies on
// this to name the winner. A failed compile is reported and leaves a null entry instead of
// shifting the later ones.
std::vector<Own<XPathMatchPattern>> CompileAll(const std::vector<std::string>& texts, XPathNamespaces* declarations) {
  std::vector<Own<XPathMatchPattern>> patterns;
  for (const std::string& text : texts) {
    Compiled compiled = CompilePattern(text, declarations);
    EXPECT_EQ(compiled.status, STATUS_OK) << text << ": " << compiled.message;
    patterns.push_back(std::move(compiled.pattern));
  }
  return patterns;
}

// Here the templates share one mode and compete. Take the b in e, key 16: "a/b" (3) and "b[@c]"
// (10) both match at priority 0.5 and the later one wins, so both sides have to print "16:b 10".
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
  // Indices are sorted rather than patterns, so each pattern keeps its place in the list and with
  // it the number xsltproc prints.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const float pa = patterns[a]->GetDefaultPriority();
    const float pb = patterns[b]->GetDefaultPriority();
    // Higher priority comes first, and among equals the later template. FindMatch answers with the
    // first pattern in the list that matches, so this order alone settles conflicts. The index
    // comparison also makes the order total: two different entries never compare as equal.
    return pa != pb ? pa > pb : a > b;
  });
  std::vector<XPathMatchPattern*> tried;
  for (size_t i : order) tried.push_back(patterns[i].get());
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  std::vector<std::string> got;
  for (XPathNodeRef* node : nodes) {
    node->AddRef();
    Own<XPathPatternSet> set;
    // Null stands where the first test passes a cache; the set has to work without one too. The
    // array holds borrowed pointers, so patterns must outlive the set.
    ASSERT_EQ(XPathPatternSet::Make(&set, nullptr, node, tried.data(), static_cast<int32_t>(tried.size())),
              STATUS_OK);
    XPathMatchPattern* found = nullptr;
    ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE);
    if (!found) continue;
    // The winner comes back as a pointer to one of the patterns passed in, so identity is enough
    // to turn it back into its template number.
    for (size_t i = 0; i < patterns.size(); ++i)
      if (patterns[i].get() == found) got.push_back(KeyOf(node) + " " + std::to_string(i));
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  ReleaseAll(nodes);
  delete declarations;
}

// One numbering request. An empty count or from list means that the attribute is left out of the
// xsl:number element, and that the matcher gets a list of length 0.
struct NumberRow {
  const char* level;
  std::vector<std::string> count;
  std::vector<std::string> from;
};

// Builds the union form xsltproc reads, for example "a|b". Our side never sees it: a single
// pattern may not contain '|', so there the alternatives are passed as a list.
std::string Joined(const std::vector<std::string>& patterns) {
  std::string text;
  for (const std::string& pattern : patterns) text += (text.empty() ? "" : "|") + pattern;
  return text;
}

// Each line is a key, the row and the number. For the b with key 16, row 8 counts b at any level
// and gives 5 (keys 3, 5, 7, 10 and 16), while row 9 starts afresh at e and gives 1.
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
  // Both expected lines are looked up whole and replaced by the right number. In row 5, e is the
  // third element child of r, which is itself the first, hence 1.3. If xsltproc prints something
  // else there, the lookup fails and stops the test, so a change in its behaviour is noticed.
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
    // The lists hold bare pointers into count and from, which stay alive until the matchers of
    // this row are done.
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
      // Level any yields a single number; the other two yield a list, outermost level first, that
      // belongs to the matcher. It is joined with dots, as xsl:number does by default, and an
      // empty list leaves nothing after the blank.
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
  // Both differences need sorted input. They can have no line in common, so they are equal only if
  // both are empty, and a failure prints just the lines that differ instead of the whole output.
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(only_ours));
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(only_theirs));
  EXPECT_EQ(only_ours, only_theirs);
  ReleaseAll(nodes);
  delete declarations;
}


// The rows cover the four values a form can get: 0 for a plain name or a named processing
// instruction, -0.25 for any name in a namespace, -0.5 for a bare node test, and 0.5 for anything
// with a path, predicate or id(). These values are exact in a float, so comparing with equality is
// sound.
TEST_F(XPathPatternTest, DefaultPrioritiesFollowTheFormOfThePattern) {
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"ns", u"urn:ns"), STATUS_OK);
  const struct {
    const char* pattern;
    float priority;
  } rows[] = {
      {"foo", 0},
      {"@foo", 0},
      {"child::foo", 0},
      {"ns:foo", 0},
      {"ns:*", -0.25f},
      {"@ns:*", -0.25f},
      {"*", -0.5f},
      {"@*", -0.5f},
      {"text()", -0.5f},
      {"node()", -0.5f},
      {"processing-instruction()", -0.5f},
      {"processing-instruction('x')", 0},
      {"/", 0.5f},
      {"//foo", 0.5f},
      {"a/b", 0.5f},
      {"a//b", 0.5f},
      {"a[1]", 0.5f},
      {"*[@x]", 0.5f},
      {"id('x')", 0.5f},
      {"id('x')/a", 0.5f},
  };
  for (const auto& row : rows) {
    Compiled compiled = CompilePattern(row.pattern, declarations);
    ASSERT_EQ(compiled.status, STATUS_OK) << row.pattern << ": " << compiled.message;
    EXPECT_EQ(compiled.pattern->GetDefaultPriority(), row.priority) << row.pattern;
  }
  delete declarations;
}

// Positions in the messages count from 1. For "id(1)" the digit is character 4, and for "//" the
// end is reported as character 3, one past the text. The messages are compared whole, so any
// change of wording has to be made here too.
TEST_F(XPathPatternTest, PatternsThatAreNotPatternsFailWithTheirMessages) {
  const struct {
    const char* pattern;
    const char* message;
  } rows[] = {
      {"descendant::a", "parse error (characters 1-10): expected node test, got 'descendant'"},
      {"//", "parse error (character 3): unexpected end of pattern"},
      {"foo(1)", "parse error (characters 1-3): invalid function called in pattern: 'foo'"},
      {"id(1)", "parse error (character 4): expected string literal, got '1'"},
      {"key('k')", "parse error (character 8): expected ',', got ')'"},
      {"id('x')[1]", "parse error (character 8): expected '/' or '//', got '['"},
      {"a b", "syntax error at offset 3: expected operator name, got 'b'"},
      {"a | b", "parse error (character 3): unexpected token '|'"},
      {"child:a", "parse error (characters 1-7): undeclared prefix in qualified name: 'child'"},
      {"@text()x", "syntax error at offset 8: expected operator name, got 'x'"},
      {"..", "parse error (characters 1-2): expected node test, got '..'"},
      {"a[", "parse error (character 3): unexpected token '<EOF>'"},
  };
  for (const auto& row : rows) {
    Compiled compiled = CompilePattern(row.pattern);
    EXPECT_EQ(compiled.status, STATUS_ERROR) << row.pattern;
    EXPECT_EQ(compiled.message, row.message) << row.pattern;
    EXPECT_FALSE(compiled.pattern) << row.pattern;
  }
}

// Whether the pattern matches the node the expression finds from the root.
bool MatchesAt(XmlTreeView* view, XmlTreeNode tree_root, XPathMatchPattern* pattern, const char* where,
               XPathPatternCache* cache) {
  // The path is compiled without declarations, so it cannot use prefixes.
  XPathExpr* expr = nullptr;
  const std::u16string text = Wide16(where);
  EXPECT_EQ(XPathExpr::MakeWithNamespaces(&expr, text.c_str(), nullptr), STATUS_OK) << where;
  if (!expr) return false;
  XPathEvaluation* evaluation = nullptr;
  EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  XPathNodeRef* root = nullptr;
  EXPECT_EQ(XPathNodeRef::Make(&root, view, tree_root), STATUS_OK);
  EXPECT_EQ(evaluation->SetContext(root, 1, 1), STATUS_OK);
  // Asks for the first node in document order, so a path that finds several, such as //b, still
  // means one definite node.
  evaluation->SetRequestedType(XPATH_TYPE_SINGLE_NODE | XPATH_TYPE_DOCUMENT_ORDER);
  XPathNodeRef* node = nullptr;
  EXPECT_EQ(evaluation->GetSingleNode(&node), STATUS_XPATH_DONE);
  bool matched = false;
  // A path that finds nothing also answers false. A test that expects no match therefore needs a
  // path known to select a node, or it shows nothing about the pattern.
  if (node) {
    XPathNodeRef* copy = nullptr;
    EXPECT_EQ(XPathNodeRef::MakeCopy(&copy, node), STATUS_OK);
    Own<XPathPatternSet> set;
    EXPECT_EQ(XPathPatternSet::Make(&set, cache, copy, &pattern, 1), STATUS_OK);
    XPathMatchPattern* found = nullptr;
    EXPECT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE);
    matched = found != nullptr;
  }
  XPathEvaluation::Free(evaluation);
  expr->DecRef();
  return matched;
}

bool MatchesAt(XmlTree& tree, XPathMatchPattern* pattern, const char* where, XPathPatternCache* cache) {
  return MatchesAt(tree.view.get(), tree.Root(), pattern, where, cache);
}

// The a that carries c comes before y but is not its ancestor; the only a above y has no c. The
// second pattern drops the condition and matches through that outer a, which shows that the
// predicate is what ruled out the first.
TEST_F(XPathPatternTest, AnAttributeStepAfterAnAncestorWithoutItsConditionDoesNotMatch) {
  XmlTree tree("<r><a><x><a c='1'/><y b='2'/></x></a></r>", false);
  ASSERT_TRUE(tree.view);
  Compiled compiled = CompilePattern("a[attribute::c]//attribute::b");
  ASSERT_EQ(compiled.status, STATUS_OK) << compiled.message;
  EXPECT_FALSE(MatchesAt(tree, compiled.pattern.get(), "//@b", nullptr));
  Compiled plain = CompilePattern("a//@b");
  ASSERT_EQ(plain.status, STATUS_OK);
  EXPECT_TRUE(MatchesAt(tree, plain.pattern.get(), "//@b", nullptr));
}

// The first pattern asks for an x above 24 nested a steps, and the tree has none. Trying each way
// to place 24 steps among 2000 ancestors would not end in reasonable time, so the matcher has to
// settle each step once.
TEST_F(XPathPatternTest, ManyAncestorStepsOverADeepTreeNeverRetryAChoice) {
  // Trying every way of placing the steps would take longer than a run.
  constexpr int32_t DEPTH = 2000;
  std::string xml;
  for (int32_t i = 0; i < DEPTH; ++i) xml += "<a>";
  xml += "<b/>";
  for (int32_t i = 0; i < DEPTH; ++i) xml += "</a>";
  XmlTree tree(xml, false);
  ASSERT_TRUE(tree.view);
  std::string failing = "x";
  for (int32_t i = 0; i < 24; ++i) failing += "//a";
  failing += "//b";
  Compiled compiled = CompilePattern(failing);
  ASSERT_EQ(compiled.status, STATUS_OK) << compiled.message;
  EXPECT_FALSE(MatchesAt(tree, compiled.pattern.get(), "//b", nullptr));
  // Cutting off the leading "x//" leaves 24 a steps above b, which the 2000 levels satisfy easily.
  Compiled deep = CompilePattern(failing.substr(3));
  ASSERT_EQ(deep.status, STATUS_OK);
  EXPECT_TRUE(MatchesAt(tree, deep.pattern.get(), "//b", nullptr));
  Compiled absolute = CompilePattern("/a/a/a//b");
  ASSERT_EQ(absolute.status, STATUS_OK);
  EXPECT_TRUE(MatchesAt(tree, absolute.pattern.get(), "//b", nullptr));
  // The document element is an a, so a path that starts with /b cannot hold even for the innermost
  // a.
  Compiled too_high = CompilePattern("/b//a");
  ASSERT_EQ(too_high.status, STATUS_OK);
  EXPECT_FALSE(MatchesAt(tree, too_high.pattern.get(), "(//a)[last()]", nullptr));
}

// The cache counts one entry for each pair of pattern and tree. Two lookups in the same tree share
// an entry, even when the second finds no match, so the count goes from 1 to 2 only with the
// second tree.
TEST_F(XPathPatternTest, ComputedPatternsKeepOneNodeSetPerTreeUntilTheTreeIsForgotten) {
  XmlTree one("<r><e xml:id='x' c='1'/><e xml:id='y'/></r>", false);
  XmlTree two("<r><f/><e xml:id='x' c='2'/></r>", false);
  ASSERT_TRUE(one.view && two.view);
  Own<XPathPatternCache> cache;
  ASSERT_EQ(XPathPatternCache::Make(&cache), STATUS_OK);
  Compiled by_id = CompilePattern("id('x')/@c");
  ASSERT_EQ(by_id.status, STATUS_OK) << by_id.message;
  EXPECT_TRUE(MatchesAt(one, by_id.pattern.get(), "//@c", cache.get()));
  EXPECT_FALSE(MatchesAt(one, by_id.pattern.get(), "//e[2]", cache.get()));
  EXPECT_EQ(cache->Count(), 1u);
  EXPECT_TRUE(MatchesAt(two, by_id.pattern.get(), "//@c", cache.get()));
  EXPECT_FALSE(MatchesAt(two, by_id.pattern.get(), "//f", cache.get()));
  EXPECT_EQ(cache->Count(), 2u);
  cache->ForgetTree(one.view.get());
  EXPECT_EQ(cache->Count(), 1u);
  // Positions need the node set: the pattern is computed, per tree.
  Compiled second = CompilePattern("e[2]");
  ASSERT_EQ(second.status, STATUS_OK);
  EXPECT_TRUE(MatchesAt(two, second.pattern.get(), "//e", cache.get()) == false);
  EXPECT_TRUE(MatchesAt(one, second.pattern.get(), "//e[2]", cache.get()));
  // Left are the id pattern's set for the second tree and one set of e[2] for each tree, since
  // forgetting the first tree removed the id pattern's set there.
  EXPECT_EQ(cache->Count(), 3u);
}

TEST_F(XPathPatternTest, AViewMadeWhereAFreedOneStoodNeverMeetsTheFreedOnesNodeSets) {
  // Nobody tells the cache the first view went; the second takes its
  // address, as the heap often gives it.
  XmlTree one("<r><e/><e c='1'/></r>", false);
  XmlTree two("<r><e/><f/><e xml:id='x'/><e/></r>", false);
  ASSERT_TRUE(one.view && two.view);
  Own<XPathPatternCache> cache;
  ASSERT_EQ(XPathPatternCache::Make(&cache), STATUS_OK);
  Compiled second = CompilePattern("e[2]");
  Compiled by_id = CompilePattern("id('x')");
  ASSERT_EQ(second.status, STATUS_OK);
  ASSERT_EQ(by_id.status, STATUS_OK);
  // A local buffer forces both views to the same address, which the heap would do only by chance.
  // Placement new does not own the memory, so each view is ended by an explicit destructor call.
  alignas(DocTreeXmlView) unsigned char place[sizeof(DocTreeXmlView)];
  auto* view = new (place) DocTreeXmlView(&one.kind.document, nullptr);
  XmlTreeNode root = DocTreeXmlView::NodeFor(one.kind.document.Root());
  EXPECT_TRUE(MatchesAt(view, root, second.pattern.get(), "//e[2]", cache.get()));
  // The first document has no id x, so an empty set is stored for this pattern. If the second view
  // met that set, its own e with id x would wrongly fail to match below.
  EXPECT_FALSE(MatchesAt(view, root, by_id.pattern.get(), "//e[2]", cache.get()));
  EXPECT_EQ(cache->Count(), 2u);
  view->~DocTreeXmlView();
  view = new (place) DocTreeXmlView(&two.kind.document, nullptr);
  root = DocTreeXmlView::NodeFor(two.kind.document.Root());
  EXPECT_TRUE(MatchesAt(view, root, second.pattern.get(), "//e[2]", cache.get()));
  EXPECT_FALSE(MatchesAt(view, root, second.pattern.get(), "//e[1]", cache.get()));
  EXPECT_TRUE(MatchesAt(view, root, by_id.pattern.get(), "//e[2]", cache.get()));
  // The freed view's sets went on the way; only the new view's are left.
  EXPECT_EQ(cache->Count(), 2u);
  // Forgetting comes before the destructor, while the view is still there to be named.
  cache->ForgetTree(view);
  EXPECT_EQ(cache->Count(), 0u);
  view->~DocTreeXmlView();
}

TEST_F(XPathPatternTest, OutOfMemoryWhileCompilingOrMatchingAnswersMinusTwo) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  const char* const texts[] = {"a[@n]//b", "id('x')//b", "b[last()]", "p:*"};
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  for (const char* text : texts) {
    const std::u16string source = Wide16(text);
    // Allocations are made to fail at one point or another of this body, so each checked step must
    // either succeed or answer STATUS_NO_MEMORY. The body starts from nothing each time, and the
    // early returns leave it to Own to release what was already built.
    const uint64_t runs = SweepAllocationFailures([&] {
      Own<XPathMatchPattern> pattern;
      UniString error;
      const Status compiled =
          XPathMatchPattern::MakeWithExtensions(&pattern, source.c_str(), declarations, nullptr, &error);
      if (compiled != STATUS_OK) {
        EXPECT_EQ(compiled, STATUS_NO_MEMORY);
        return;
      }
      XPathNodeRef* node = nullptr;
      if (XPathNodeRef::Make(&node, tree.view.get(), tree.Root()) != STATUS_OK) return;
      XPathMatchPattern* list = pattern.get();
      Own<XPathNumberMatcher> matcher;
      // Numbering at level any with the pattern as its count list drives matching through the
      // matcher as well, including the computed patterns among the texts.
      const Status made = XPathNumberMatcher::Make(&matcher, nullptr, XPATH_NUMBER_ANY, node, &list, 1, nullptr, 0);
      if (made != STATUS_OK) {
        EXPECT_EQ(made, STATUS_NO_MEMORY);
        return;
      }
      uint32_t number = 0;
      const Status counted = matcher->CountAny(&number);
      if (counted != STATUS_XPATH_DONE) {
        EXPECT_EQ(counted, STATUS_NO_MEMORY);
      }
    });
    EXPECT_GT(runs, 0u) << text;
  }
  delete declarations;
}


// MayMatch judges a pattern against a whole kind of node: 0 means that each such node matches, 2
// that none does, and 1 that the kind alone does not tell. Each answer of 0 or 2 is checked
// against real matches in DOCUMENT.
TEST_F(XPathPatternTest, WhatAPatternMayMatchHoldsForEveryNodeOfTheKind) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  const int32_t kinds[] = {0, 1, 2, 3, 5, 6};
  int32_t decided = 0;
  for (const PatternRow& row : PATTERNS) {
    Compiled compiled = CompilePattern(row.pattern, declarations);
    ASSERT_EQ(compiled.status, STATUS_OK) << row.pattern;
    XPathMatchPattern* pattern = compiled.pattern.get();
    for (const int32_t kind : kinds) {
      Own<XPathKindTest> summary;
      ASSERT_EQ(XPathKindTest::MakeBuiltIn(&summary, kind), STATUS_OK);
      const int32_t answer = pattern->MayMatch(*summary);
      if (answer == 1) continue;
      ++decided;
      // A decided answer holds for every node of the kind.
      for (XPathNodeRef* node : nodes) {
        if (node->GetKindIndex() != kind) continue;
        EXPECT_TRUE(summary->Matches(node));
        node->AddRef();
        Own<XPathPatternSet> set;
        ASSERT_EQ(XPathPatternSet::Make(&set, nullptr, node, &pattern, 1), STATUS_OK);
        XPathMatchPattern* found = nullptr;
        ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE);
        EXPECT_EQ(found != nullptr, answer == 0) << row.pattern << " over kind " << kind << " at " << KeyOf(node);
      }
    }
  }
  // The 35 patterns and 6 kinds give 210 answers. Without this floor, a MayMatch that always
  // answered 1 would pass the loop above.
  EXPECT_GT(decided, 60);
  const struct {
    const char* pattern;
    int32_t kind;
    int32_t answer;
  } exact[] = {{"*", 1, 0}, {"a", 1, 1}, {"text()", 1, 2}, {"text()", 2, 0}, {"/", 0, 0},
               {"/", 1, 2}, {"@*", 3, 1}, {"@*", 1, 2},     {"a/b", 1, 1},    {"comment()", 6, 0}};
  // Fixed answers, checked one by one. Over elements (kind 1), "*" always matches, "a" depends on
  // the name and "text()" never matches, giving 0, 1 and 2.
  for (const auto& row : exact) {
    Compiled compiled = CompilePattern(row.pattern, declarations);
    Own<XPathKindTest> summary;
    ASSERT_EQ(XPathKindTest::MakeBuiltIn(&summary, row.kind), STATUS_OK);
    EXPECT_EQ(compiled.pattern->MayMatch(*summary), row.answer) << row.pattern << " over kind " << row.kind;
  }
  Own<XPathKindTest> texts;
  ASSERT_EQ(XPathKindTest::MakeBuiltIn(&texts, 2), STATUS_OK);
  EXPECT_EQ(Utf8(texts->source.CStr()), "text()");
  for (XPathNodeRef* node : nodes)
    EXPECT_EQ(texts->Matches(node), node->GetKindIndex() == 2) << KeyOf(node);
  ReleaseAll(nodes);
  delete declarations;
}


// The search turns patterns into one expression: a relative pattern gets "//" in front, while id()
// and absolute patterns stay as they are. The e found through id comes between the a nodes, so
// results follow the document and not the order of the patterns.
TEST_F(XPathPatternTest, ASearchFindsWhatAnyPatternMatchesInDocumentOrder) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  std::vector<Own<XPathMatchPattern>> patterns = CompileAll({"a", "id('x')", "/r/b"}, nullptr);
  std::vector<XPathMatchPattern*> list;
  for (auto& pattern : patterns) list.push_back(pattern.get());
  Own<XPathPatternSearch> search;
  ASSERT_EQ(XPathPatternSearch::Make(&search, list.data(), static_cast<int32_t>(list.size())), STATUS_OK);
  EXPECT_EQ(Utf8(search->GetSource()), "//a | id('x') | /r/b");
  XPathNodeRef* root = nullptr;
  ASSERT_EQ(XPathNodeRef::Make(&root, tree.view.get(), tree.Root()), STATUS_OK);
  ASSERT_EQ(search->Start(root), STATUS_OK);
  std::vector<std::string> found;
  for (;;) {
    XPathNodeRef* node = nullptr;
    ASSERT_EQ(search->GetNextNode(&node), STATUS_XPATH_DONE);
    // A null node with status DONE marks the end. After Stop the same call is an error instead, so
    // the two cases can be told apart.
    if (!node) break;
    found.push_back(KeyOf(node));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"2:a", "6:a", "14:e", "15:a", "17:a", "18:b"}));
  search->Stop();
  XPathNodeRef* none = nullptr;
  EXPECT_EQ(search->GetNextNode(&none), STATUS_ERROR);
}


// The two trees give different last b nodes, so the reused set must drop what it learned from the
// previous node. In the second tree the b under r has no a parent, the first b under a is not the
// last, and the second one is.
TEST_F(XPathPatternTest, ASetOfOnePatternIsKeptByThePatternForItsNextUse) {
  XmlTree one("<r><a><b/></a></r>", false);
  XmlTree two("<r><b/><a><b/><b/></a></r>", false);
  ASSERT_TRUE(one.view && two.view);
  Compiled compiled = CompilePattern("a/b[last()]");
  ASSERT_EQ(compiled.status, STATUS_OK);
  XPathMatchPattern* pattern = compiled.pattern.get();
  XPathPatternSet* first = nullptr;
  const struct {
    XmlTree* tree;
    const char* node;
    bool matches;
  } uses[] = {{&one, "//b", true}, {&two, "/r/b", false}, {&two, "//a/b[1]", false}, {&two, "//a/b[2]", true}};
  for (const auto& use : uses) {
    XPathExpr* expr = nullptr;
    const std::u16string text = Wide16(use.node);
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text.c_str(), nullptr), STATUS_OK);
    XPathEvaluation* evaluation = nullptr;
    ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
    XPathNodeRef* root = nullptr;
    ASSERT_EQ(XPathNodeRef::Make(&root, use.tree->view.get(), use.tree->Root()), STATUS_OK);
    ASSERT_EQ(evaluation->SetContext(root, 1, 1), STATUS_OK);
    XPathNodeRef* node = nullptr;
    ASSERT_EQ(evaluation->GetSingleNode(&node), STATUS_XPATH_DONE);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    Own<XPathPatternSet> set;
    ASSERT_EQ(XPathPatternSet::Make(&set, nullptr, node, &pattern, 1), STATUS_OK);
    // Kept for comparing addresses and never followed, because the set is given up at the end of
    // each round.
    if (!first) first = set.get();
    EXPECT_EQ(set.get(), first);
    XPathMatchPattern* found = nullptr;
    ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE);
    EXPECT_EQ(found != nullptr, use.matches) << use.node;
    // Gives the set back before the next round asks for one. Were it still in use then, the
    // pattern could not hand out the same object again.
    XPathPatternSet::Free(std::move(set));
    XPathEvaluation::Free(evaluation);
    expr->DecRef();
  }
}


// A small step budget makes FindMatch return BLOCKED before it is done; calling it again must go
// on from there and not start over. Budgets 0 and 1 have to lead to the same answer for each node.
TEST_F(XPathPatternTest, APreparationOutOfStepsGoesOnWhereItStopped) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  std::vector<XPathNodeRef*> nodes = AllNodes(tree);
  std::vector<Own<XPathMatchPattern>> patterns = CompileAll({"b[last()]", "a[2]", "*[@n]//b"}, nullptr);
  std::vector<XPathMatchPattern*> list;
  for (auto& pattern : patterns) list.push_back(pattern.get());
  int32_t blocks = 0;
  for (XPathNodeRef* node : nodes) {
    std::string answers[2];
    for (int32_t budget = 0; budget < 2; ++budget) {
      node->AddRef();
      Own<XPathPatternSet> set;
      ASSERT_EQ(XPathPatternSet::Make(&set, nullptr, node, list.data(), static_cast<int32_t>(list.size())),
                STATUS_OK);
      set->SetStepBudget(static_cast<uint64_t>(budget));
      XPathMatchPattern* found = nullptr;
      Status status = STATUS_XPATH_BLOCKED;
      // The cap turns a set that never gets further into a failed assertion instead of an endless
      // loop.
      for (int32_t call = 0; call < 100000 && status == STATUS_XPATH_BLOCKED; ++call) {
        status = set->FindMatch(&found);
        if (status == STATUS_XPATH_BLOCKED) ++blocks;
      }
      ASSERT_EQ(status, STATUS_XPATH_DONE);
      answers[budget] = found ? Utf8(found->Source()) : "-";
    }
    EXPECT_EQ(answers[1], answers[0]) << KeyOf(node);
  }
  // More blocks than nodes proves that calls really were interrupted, and that some nodes needed
  // more than one further call.
  EXPECT_GT(blocks, static_cast<int32_t>(nodes.size()));
  ReleaseAll(nodes);
}


// Like the test over node kinds, but the summary comes from an expression, so it can use the name
// and axis of the last step. A decided answer must hold for each node the expression selects in
// DOCUMENT.
TEST_F(XPathPatternTest, AnExpressionsSummaryTellsPatternsThatCannotMatchWhatItSelects) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XPathNamespaces* declarations = nullptr;
  ASSERT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  ASSERT_EQ(declarations->Set(u"p", u"urn:p"), STATUS_OK);
  const char* const selects[] = {"//a", "//b/..", "//@c", "//text()", "//p:*", "/r/*", "//a[@n]", "//b/@*",
                                 "//comment()", "//node()", "//*/ancestor::*", "(//b)[2]", "//a/self::node()"};
  XPathNodeRef* root = nullptr;
  ASSERT_EQ(XPathNodeRef::Make(&root, tree.view.get(), tree.Root()), STATUS_OK);
  int32_t decided = 0;
  for (const char* select : selects) {
    XPathExpr* expr = nullptr;
    const std::u16string text = Wide16(select);
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text.c_str(), declarations), STATUS_OK) << select;
    Own<XPathKindTest> summary;
    ASSERT_EQ(expr->GetNodeTestSummary(&summary), STATUS_OK);
    ASSERT_TRUE(summary) << select;
    EXPECT_EQ(Utf8(summary->source.CStr()), select);
    XPathEvaluation* evaluation = nullptr;
    ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
    // SetContext uses up one reference per round; the one made above the loop keeps root alive for
    // the next select.
    root->AddRef();
    ASSERT_EQ(evaluation->SetContext(root, 1, 1), STATUS_OK);
    evaluation->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT);
    uint32_t count = 0;
    ASSERT_EQ(evaluation->GetSnapshotLength(&count), STATUS_XPATH_DONE);
    // An expression that selects nothing would leave its summary untested.
    ASSERT_GT(count, 0u) << select;
    for (const PatternRow& row : PATTERNS) {
      Compiled compiled = CompilePattern(row.pattern, declarations);
      XPathMatchPattern* pattern = compiled.pattern.get();
      const int32_t answer = pattern->MayMatch(*summary);
      if (answer != 1) ++decided;
      for (uint32_t i = 0; i < count; ++i) {
        XPathNodeRef* node = nullptr;
        ASSERT_EQ(evaluation->GetSnapshotItem(&node, i), STATUS_OK);
        // Checked before the undecided answers are skipped: whatever the pattern, the summary has
        // to accept each node its own expression yields.
        EXPECT_TRUE(summary->Matches(node)) << select;
        if (answer == 1) continue;
        XPathNodeRef* copy = nullptr;
        ASSERT_EQ(XPathNodeRef::MakeCopy(&copy, node), STATUS_OK);
        Own<XPathPatternSet> set;
        ASSERT_EQ(XPathPatternSet::Make(&set, nullptr, copy, &pattern, 1), STATUS_OK);
        XPathMatchPattern* found = nullptr;
        ASSERT_EQ(set->FindMatch(&found), STATUS_XPATH_DONE);
        EXPECT_EQ(found != nullptr, answer == 0) << row.pattern << " over " << select << " at " << KeyOf(node);
        XPathPatternSet::Free(std::move(set));
      }
    }
    XPathEvaluation::Free(evaluation);
    expr->DecRef();
  }
  // The 13 expressions and 35 patterns give 455 answers, and more than 100 of them must be decided
  // for the checks above to carry weight.
  EXPECT_GT(decided, 100);
  // Nothing to tell: not a node-set, or not a path's step.
  for (const char16_t* text : {u"count(//a)", u"//a | //b", u"id('x')", u"/"}) {
    XPathExpr* expr = nullptr;
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text, declarations), STATUS_OK);
    Own<XPathKindTest> summary;
    // Having no summary is not an error: the status is still OK and the pointer stays null, so
    // callers must test the pointer before they use it.
    ASSERT_EQ(expr->GetNodeTestSummary(&summary), STATUS_OK);
    EXPECT_FALSE(summary);
    expr->DecRef();
  }
  root->DecRef();
  delete declarations;
}

}  // namespace
