// XPath text through the lexer, the parser and the core functions: XPath
// I's rows and the function rows compared with libxml2 through python3-lxml,
// the compile messages exactly, the lexer's operator context, the nesting
// bound, resumption and out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xslt/tests/xpath/xpath_text_driver.h"
#include "core/xslt/tests/xpath/xpath_text_rows.h"
#include "core/xslt/tests/xpath_oracle.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_core_functions.h"
#include "core/xslt/xpath/xpath_lexer.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_pattern_alternatives.h"
#include "core/xslt/xpath/xpath_tables.h"
#include "testing/one_shot_oracle.h"

namespace {

using xpath_test::AskLxml;
using xpath_test::CompileText;
using xpath_test::EvalOptions;
using xpath_test::EvaluateText;
using xpath_test::OracleDocument;
using xpath_test::OracleRow;
using xpath_test::TextRow;
using xpath_test::XmlTree;

// What lxml answers for each row's expression over one document, in order.
const char* XPathOfRow(const char* xpath) { return xpath; }
template <typename Row>
const char* XPathOfRow(const Row& row) {
  return row.xpath;
}
template <typename Rows>
std::vector<std::string> AskLxmlOver(const OracleDocument& document, const Rows& rows,
                                     std::string* error) {
  std::vector<OracleRow> asked;
  for (const auto& row : rows) asked.push_back({document.name, "", XPathOfRow(row), false});
  return AskLxml({document}, asked, {}, error);
}

// A row evaluated whole against lxml's answer, and when `blocked` also one
// step at a time.
void ExpectLxmlLine(XmlTree& tree, const char* xpath, const std::string& line, bool blocked = false) {
  const xpath_test::Evaluation got = EvaluateText(tree.view.get(), tree.Root(), xpath);
  ASSERT_EQ(got.status, STATUS_OK) << xpath << ": " << got.error;
  EXPECT_EQ(got.line, line) << xpath;
  if (!blocked) return;
  EvalOptions options;
  options.budget = 1;
  EXPECT_EQ(EvaluateText(tree.view.get(), tree.Root(), xpath, options).line, line) << xpath << " blocked";
}

const std::vector<OracleDocument>& FunctionDocuments() {
  static const std::vector<OracleDocument> documents = {
      // An id attribute no DTD declares is no ID.
      {"ids",
       "<r><e xml:id='a' id='a'>A</e><e xml:id='b' id='b'>b a</e><g xml:id='c'>C</g><e xml:id='d' "
       "id='d'/>"
       "<h id='x'/></r>"},
      // Attributes the document's own DTD declares as IDs.
      {"dtd ids",
       "<!DOCTYPE r [<!ATTLIST e key ID #IMPLIED>]><r><e key='k1'>1</e><f key='k2'/><e "
       "key='k3'>3</e></r>"},
      {"lang",
       "<r xml:lang='EN-us'><a><b/></a><c xml:lang='english'><d/></c><e xml:lang='en'/><f "
       "xml:lang=''/></r>"},
      {"names",
       "<r xmlns:p='urn:p' xmlns='urn:d'><p:x p:at='1' plain='2'>t<!--c--><?pi data?></p:x><y "
       "xmlns=''/></r>"},
      {"prices",
       "<r><price>1.5</price><price> 2 </price><bad>x</bad><neg>-0</neg><s>  a \n b\t</s></r>"},

      // The ids of a DTD that declares one for x alone.
      {"dtd x ids",
       "<!DOCTYPE r [<!ATTLIST x id ID #IMPLIED>]><r><x id='a'>A</x><x id='b'>b a</x><y "
       "id='c'/></r>"},
      // id without a namespace names an ID on XHTML, SVG and WML elements and on
      // a stylesheet, with no DTD; elsewhere, or in a namespace, it does not.
      {"markup ids",
       "<r><h:p xmlns:h='http://www.w3.org/1999/xhtml' id='h'>H</h:p><s:g "
       "xmlns:s='http://www.w3.org/2000/svg' id='s'/><w:card "
       "xmlns:w='http://www.wapforum.org/2001/wml' id='w'/><plain id='p'/><s:g xmlns:s='http://www.w3.org/2000/svg' xmlns:q='urn:q' q:id='q'/>"
       "<x:stylesheet xmlns:x='http://www.w3.org/1999/XSL/Transform' id='t'><x:template "
       "id='u'/></x:stylesheet></r>"},
      {"xhtml ids",
       "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='a'>A</p><p id='b'/></body></html>"},
  };
  return documents;
}

const std::vector<std::pair<std::string, std::string>>& FunctionPrefixes() {
  static const std::vector<std::pair<std::string, std::string>> prefixes = {{"p", "urn:p"},
                                                                            {"d", "urn:d"}};
  return prefixes;
}

// Every core function: the edge lists of the library and the node kinds.
const TextRow FUNCTION_ROWS[] = {
    {"prices", "substring('12345', 1.5, 2.6)"},
    {"prices", "substring('12345', 0, 3)"},
    {"prices", "substring('12345', -42, 1 div 0)"},
    {"prices", "substring('12345', -1 div 0, 1 div 0)"},
    {"prices", "substring('12345', 0 div 0, 3)"},
    {"prices", "substring('12345', 1, 0 div 0)"},
    {"prices", "substring('12345', 2)"},
    {"prices", "substring('abc', 3)"},
    {"prices", "substring('abc', 4)"},
    {"prices", "substring('abc', 1 div 0)"},
    {"prices", "substring('abc', -1, 3)"},
    {"prices", "substring('abc', 2, -1 div 0)"},
    {"prices", "substring('abc', 4294967296, 2)"},
    {"prices", "substring('', 1, 2)"},
    {"prices", "translate('--aaa--', 'abc-', 'ABC')"},
    {"prices", "translate('abc', '', 'x')"},
    {"prices", "translate('abcabc', 'aa', 'xy')"},
    {"prices", "translate(//s, ' ', '_')"},
    {"prices", "normalize-space('  a  b  ')"},
    {"prices", "normalize-space('   ')"},
    {"prices", "normalize-space(//s)"},
    {"prices", "normalize-space()"},
    {"prices", "concat('a', 'b', 'c')"},
    {"prices", "concat(1, true(), //price)"},
    {"prices", "concat(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"},
    {"prices", "concat('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', //price)"},
    {"prices", "starts-with('abc', 'ab')"},
    {"prices", "starts-with('ab', 'abc')"},
    {"prices", "starts-with('abc', '')"},
    {"prices", "contains('abc', '')"},
    {"prices", "contains('abc', 'bc')"},
    {"prices", "contains('abc', 'cb')"},
    {"prices", "substring-before('abc', '')"},
    {"prices", "substring-after('abc', '')"},
    {"prices", "substring-before('a/b/c', '/')"},
    {"prices", "substring-after('a/b/c', '/')"},
    {"prices", "substring-after('abc', 'x')"},
    {"prices", "string-length('abc')"},
    {"prices", "string-length('')"},
    {"prices", "string-length()"},
    {"prices", "string-length(//s)"},
    // Counted from the tree without building the text.
    {"prices", "string-length(string(/))"},
    {"prices", "string-length(/)"},
    {"prices", "string-length(/r)"},
    {"prices", "string-length(//none)"},
    {"prices", "string-length(//neg/text())"},
    {"names", "string-length(/)"},
    {"names", "string-length(//@p:at)"},
    {"names", "string-length(//comment())"},
    {"names", "string-length(//p:x/namespace::p)"},
    {"ids", "string-length(id('b'))"},
    {"prices", "sum(//price)"},
    {"prices", "sum(//bad)"},
    {"prices", "sum(//none)"},
    {"prices", "sum(//price | //price)"},
    {"prices", "sum(/descendant-or-self::price)"},
    {"prices", "sum(//neg)"},
    {"prices", "sum(//*)"},
    {"names", "count(//comment())"},
    {"names", "(//processing-instruction())[last()]"},
    {"prices", "count(//price | //price)"},
    {"prices", "count(/)"},
    {"prices", "round(-0.5)"},
    {"prices", "1 div round(-0.5)"},
    {"prices", "round(2.5)"},
    {"prices", "round(-2.5)"},
    {"prices", "round(0 div 0)"},
    {"prices", "round(1 div 0)"},
    {"prices", "floor(-1.5)"},
    {"prices", "floor(-0.5)"},
    {"prices", "ceiling(-0.5)"},
    {"prices", "1 div ceiling(-0.5)"},
    {"prices", "ceiling(1.2)"},
    {"prices", "floor(number('x'))"},
    {"prices", "round(//neg)"},
    {"prices", "1 div floor(//neg)"},
    {"prices", "not(true())"},
    {"prices", "not(//none)"},
    {"prices", "not(0)"},
    {"prices", "true() and not(false())"},
    {"prices", "boolean(//price)"},
    {"prices", "number(//price[2])"},
    // Whole numbers either side of 15 digits, signs and leading zeros.
    {"prices", "number('999999999999999') + 1"},
    {"prices", "number('9007199254740993')"},
    {"prices", "number('00000000000000000012')"},
    {"prices", "1 div number(' -0 ')"},
    {"prices", "number('-0012') * 2"},
    {"prices", "123456789012345 * 10 + 6"},
    {"prices", "string(//price[last()])"},
    {"prices", "//price[position() = last()]"},
    {"prices", "//*[position() mod 2 = 0]"},
    {"prices", "count(//*[position() > 1])"},
    {"prices", "//price[last() - 1]"},
    // A named attribute step counts its positions afresh for each element.
    {"ids", "//@id[1]"},
    {"ids", "//e/@id[last()]"},
    {"ids", "//@id[2]"},
    {"ids", "count(//@xml:id[position() = 1])"},
    {"ids", "count(id('a b a'))"},
    {"dtd x ids", "count(id('a b a'))"},
    {"dtd x ids", "id('a b a')"},
    {"dtd x ids", "id('c b')"},
    {"dtd x ids", "string(id(//x[2]))"},
    // More tokens, and a longer text, than a short list keeps at hand.
    {"ids", "count(id('a b q d x a b q d x a b q d x a b q d x'))"},
    {"ids", "id(' a b q d x a b q d x a b q d x a b q d x ')"},
    {"ids",
     "string(id('                                                                                  "
     "                                                                    d                        "
     "                                                                                             "
     "                                 b'))"},
    {"ids", "id('a b a')"},
    // Leading white space before the first token (libxml2 keeps it in the
    // token and finds no b).
    {"ids", "id(' b\n\ta ')", false, "N:2 /1/1 /1/2"},
    {"ids", "id('c')"},
    // One token as it lies, from a literal and from a computed string, and
    // texts with no token at all.
    {"ids", "id('a')"},
    {"ids", "id(concat('b', ''))"},
    {"ids", "id(concat('b', ' '))"},
    {"dtd ids", "id('k2')"},
    {"ids", "id('')"},
    {"ids", "id('  ')"},
    // Read for their first node only: the rest found goes back at once.
    {"ids", "boolean(id('b a'))"},
    {"ids", "name(id('b zz a'))"},
    {"dtd ids", "id('k3 k1')"},
    {"dtd ids", "count(id('k1 k2 k3'))"},
    {"dtd ids", "string(id('k3'))"},
    {"ids", "id('zz x')"},
    // Tokens found and not, twice, and a name that is only an id attribute,
    // all looked up in one walk.
    {"ids", "id('zz d x c zz a c')"},
    {"dtd ids", "id('k9 k3 k2 k3')"},
    {"ids", "id(//e[2])"},
    {"ids", "id(//e/@id)"},
    {"ids", "id(//none)"},
    {"ids", "id('a')/following-sibling::*"},
    {"ids", "count(id(//e) | id('d'))"},
    // Predicates over inputs that keep no position record of their own.
    {"ids", "id('a b')[. = 'A']"},
    {"ids", "(//e | //g)[@xml:id != 'b']"},
    {"ids", "count((//e | //g)[string-length(.) = 1])"},
    {"lang", "count(//*[lang('en')])"},
    {"lang", "//*[lang('en')]"},
    {"lang", "//*[lang('EN-US')]"},
    {"lang", "//*[lang('e')]"},
    {"lang", "//*[lang('')]"},
    {"lang", "boolean(/self::node()[lang('en')])"},
    {"lang", "/*[lang('en')]"},
    {"lang", "//b/@*[lang('en')]"},
    {"names", "name(/)"},
    {"names", "local-name(/)"},
    {"names", "namespace-uri(/)"},
    {"names", "/self::node()[name() = '']"},
    {"names", "//@*[name() = 'p:at']"},
    {"names", "name(/*)"},
    {"names", "name(//p:x)"},
    {"names", "local-name(//p:x)"},
    {"names", "namespace-uri(//p:x)"},
    {"names", "name(//d:r)"},
    {"names", "namespace-uri(//d:r)"},
    {"names", "name(//y)"},
    {"names", "namespace-uri(//y)"},
    {"names", "name(//@p:at)"},
    {"names", "local-name(//@p:at)"},
    {"names", "namespace-uri(//@p:at)"},
    {"names", "name(//@plain)"},
    {"names", "namespace-uri(//@plain)"},
    {"names", "name(//p:x/text())"},
    {"names", "local-name(//p:x/text())"},
    {"names", "namespace-uri(//p:x/text())"},
    {"names", "name(//comment())"},
    {"names", "name(//processing-instruction())"},
    {"names", "local-name(//processing-instruction())"},
    {"names", "namespace-uri(//processing-instruction())"},
    {"names", "name(//p:x/namespace::p)"},
    {"names", "local-name(//p:x/namespace::p)"},
    {"names", "namespace-uri(//p:x/namespace::p)"},
    {"names", "//p:x/namespace::*", true},
    {"names", "name(//none)"},
    {"names", "name(//*)"},
    {"names", "//*[local-name() = 'x']"},
    // ids of markup languages without a DTD, which libxml2 does not take as
    // ids.
    {"markup ids", "id('u q p w t s h')", false, "N:4 /1/1 /1/2 /1/3 /1/6"},
    {"markup ids", "count(id('h s w p q t u'))", false, "n:4010000000000000"},
    {"markup ids", "string(id('h'))", false, "s:\"H\""},
    {"markup ids", "id('p q u')"},
    {"xhtml ids", "id('b a')", false, "N:2 /1/1/1 /1/1/2"},
    {"xhtml ids", "count(id('a b a'))", false, "n:4000000000000000"},
};

std::map<std::string, std::unique_ptr<XmlTree>> BuildTrees(
    const std::vector<OracleDocument>& documents, bool row_documents) {
  std::map<std::string, std::unique_ptr<XmlTree>> trees;
  for (const OracleDocument& document : documents) {
    bool detach = false;
    const std::string text =
        row_documents ? xpath_test::RowDocumentText(document, &detach) : document.xml;
    trees[document.name] = std::make_unique<XmlTree>(text, detach);
  }
  return trees;
}

EvalOptions OptionsWith(const std::vector<std::pair<std::string, std::string>>& prefixes) {
  EvalOptions options;
  for (const auto& [prefix, uri] : prefixes) options.prefixes[prefix] = uri;
  return options;
}

class XPathTextTest : public doctree_test::DoctreeFixture {
 protected:
  void CheckAgainstLxml(const std::vector<OracleDocument>& documents,
                        const std::vector<std::pair<std::string, std::string>>& prefixes,
                        const std::vector<TextRow>& rows, bool row_documents) {
    auto trees = BuildTrees(documents, row_documents);
    EvalOptions options = OptionsWith(prefixes);
    std::vector<OracleRow> asked;
    for (const TextRow& row : rows) asked.push_back({row.document, "", row.xpath, row.unordered});
    std::string error;
    const std::vector<std::string> lines = AskLxml(documents, asked, prefixes, &error);
    ASSERT_EQ(lines.size(), rows.size()) << error;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TextRow& row = rows[i];
      XmlTree& tree = *trees[row.document];
      ASSERT_TRUE(tree.view);
      options.unordered = row.unordered;
      const xpath_test::Evaluation got =
          EvaluateText(tree.view.get(), tree.Root(), row.xpath, options);
      ASSERT_EQ(got.status, STATUS_OK) << row.xpath << ": " << got.error;
      if (!row.own.empty()) {
        EXPECT_EQ(got.line, row.own) << row.xpath;
        EXPECT_NE(lines[i], row.own) << row.xpath << ": libxml2 now agrees";
      } else {
        EXPECT_EQ(got.line, lines[i]) << row.xpath;
      }
      EXPECT_EQ(got.items_in_use, 0) << row.xpath;
      EXPECT_EQ(got.value_blocks_in_use, 0) << row.xpath;
      // Blocked after every few steps, the same answer.
      for (const uint64_t budget : {1u, 3u}) {
        options.budget = budget;
        const xpath_test::Evaluation resumed =
            EvaluateText(tree.view.get(), tree.Root(), row.xpath, options);
        EXPECT_EQ(resumed.line, got.line) << row.xpath << " blocked every " << budget;
        EXPECT_EQ(resumed.items_in_use, 0) << row.xpath;
      }
      options.budget = 0;
    }
  }
};

TEST_F(XPathTextTest, TablesHaveTheirCounts) {
  EXPECT_EQ(XPATH_TOKEN_END + 1, XPATH_TOKEN_KINDS);
  std::set<int32_t> codes;
  for (int32_t i = 0; i < XPATH_OPERATOR_ROW_COUNT; ++i) codes.insert(XPATH_OPERATOR_ROWS[i].code);
  EXPECT_EQ(codes.size(), 15u);
  std::set<int32_t> levels(XPATH_LEVELS, XPATH_LEVELS + XPATH_LEVEL_COUNT);
  EXPECT_EQ(levels.size(), 10u);
  // Each operator is taken at the parser's level at or just below its code.
  for (int32_t i = 0; i < XPATH_OPERATOR_ROW_COUNT; ++i) {
    const XPathOperatorRow& row = XPATH_OPERATOR_ROWS[i];
    EXPECT_TRUE(levels.count(row.level)) << row.text;
    EXPECT_LE(row.level, row.code) << row.text;
    auto above = levels.upper_bound(row.level);
    if (above != levels.end()) {
      EXPECT_GT(*above, row.code) << row.text;
    }
  }
  // The axis codes are those of the steps.
  EXPECT_EQ(XPathAxisFromName(u"following-sibling", 17), XPATH_AXIS_FOLLOWING_SIBLING);
  EXPECT_EQ(XPathAxisFromName(u"self", 4), XPATH_AXIS_SELF);
  EXPECT_EQ(XPathAxisFromName(u"ancestor", 8), XPATH_AXIS_ANCESTOR);
  EXPECT_EQ(XPathAxisFromName(u"selfish", 7), -1);
  EXPECT_EQ(XPathNodeTypeFromName(u"processing-instruction", 22), XPATH_NODE_PI);
  EXPECT_EQ(XPathNodeTypeFromName(u"node", 4), 1u);
  EXPECT_EQ(XPathNodeTypeFromName(u"element", 7), 0u);
  std::set<std::string> names;
  for (int32_t i = 0; i < XPATH_CORE_FUNCTION_COUNT; ++i) {
    names.insert(XPATH_CORE_FUNCTION_ROWS[i].name);
    EXPECT_EQ(XPATH_CORE_FUNCTION_ROWS[i].id, i);
  }
  EXPECT_EQ(names.size(), 27u);
  EXPECT_TRUE(XPathIsCoreFunctionName(u"normalize-space"));
  EXPECT_FALSE(XPathIsCoreFunctionName(u"key"));
  EXPECT_FALSE(XPathIsCoreFunctionName(u"Count"));
  EXPECT_FALSE(XPathIsCoreFunctionName(u"count,last"));
  XmlNsName name;
  name.SetUriAndLocal(nullptr, u"count");
  EXPECT_TRUE(XPathIsCoreFunctionName(name));
  name.SetUriAndLocal(u"urn:x", u"count");
  EXPECT_FALSE(XPathIsCoreFunctionName(name));
  std::set<std::string> messages(XPATH_MESSAGES, XPATH_MESSAGES + XPATH_MESSAGE_COUNT);
  EXPECT_EQ(messages.size(), static_cast<size_t>(XPATH_MESSAGE_COUNT));
}

// XPath I's rows, now parsed from their text. Numbers with an exponent are
// not XPath 1.0 (libxml2 reads them): those rows fail to compile here.
TEST_F(XPathTextTest, NotationRowsRunAsText) {
  std::vector<TextRow> rows;
  int32_t exponents = 0;
  for (const TextRow& row : xpath_test::RowsAsText()) {
    if (row.xpath.find("e21") != std::string::npos || row.xpath.find("e-7") != std::string::npos ||
        row.xpath.find("e20") != std::string::npos) {
      const xpath_test::Compiled compiled = CompileText(row.xpath);
      EXPECT_EQ(compiled.status, STATUS_ERROR) << row.xpath;
      EXPECT_NE(compiled.message.find("expected operator name, got 'e"), std::string::npos)
          << compiled.message;
      ++exponents;
      continue;
    }
    rows.push_back(row);
  }
  EXPECT_EQ(exponents, 5);
  EXPECT_GT(rows.size(), 150u);
  CheckAgainstLxml(xpath_test::RowDocuments(), xpath_test::RowPrefixes(), rows, true);
}

TEST_F(XPathTextTest, CoreFunctionsAnswerAsLibxml2) {
  CheckAgainstLxml(FunctionDocuments(), FunctionPrefixes(),
                   std::vector<TextRow>(std::begin(FUNCTION_ROWS), std::end(FUNCTION_ROWS)), false);
}

// Each operator level binds tighter than the one before it and groups to the
// left: answers that differ under any other grouping.
TEST_F(XPathTextTest, OperatorsGroupByLevelAndToTheLeft) {
  const TextRow rows[] = {
      {"prices", "8 - 4 - 2"},
      {"prices", "16 div 4 div 2"},
      {"prices", "7 mod 4 mod 2"},
      {"prices", "2 + 3 * 4"},
      {"prices", "2 * 3 + 4"},
      {"prices", "10 - 2 * 3 - 1"},
      {"prices", "2 * 3 mod 4"},
      {"prices", "-3 mod 2"},
      {"prices", "5 - -3"},
      {"prices", "- - 4 - 1"},
      {"prices", "3 > 2 > 1"},
      {"prices", "1 < 2 = 2 < 1"},
      {"prices", "1 + 1 = 2"},
      {"prices", "0 = 0 != 0"},
      {"prices", "1 or 0 and 0"},
      {"prices", "0 and 0 or 1"},
      {"prices", "0 and 1 = 1"},
      {"prices", "count(//price) * 2 - 1 div 2"},
      {"prices", "//price[1] + //price[2] * 2"},
      // A minus takes the whole union after it; a union binds tighter than
      // any binary operator on either side.
      {"prices", "- //price[2] | //price[1]"},
      {"prices", "3 - - //price[2] | //price[1]"},
      {"prices", "count(//price | //price[1]) * 2 - 1"},
      {"prices", "1 + count(//price[2] | //price[1] | //price) = 1 + count(//price)"},
  };
  CheckAgainstLxml(FunctionDocuments(), FunctionPrefixes(),
                   std::vector<TextRow>(std::begin(rows), std::end(rows)), false);
}

// Names and prefixes of every length resolve alike, the long ones past the
// parser's own room included.
TEST_F(XPathTextTest, LongNamesAndPrefixesResolve) {
  const std::string name = "n" + std::string(40, 'x');
  const std::vector<OracleDocument> documents = {
      {"long", "<r xmlns:p='urn:p'><" + name + " a='1'/><p:" + name + " p:" + name + "='2'/><" +
                   name.substr(0, 31) + "/><" + name.substr(0, 32) + "/></r>"}};
  const std::string long_prefix = "q" + std::string(40, 'y');
  const std::vector<std::pair<std::string, std::string>> prefixes = {{"p", "urn:p"},
                                                                     {long_prefix, "urn:p"}};
  const std::vector<TextRow> rows = {
      {"long", "count(//" + name + ")"},
      {"long", "count(//p:" + name + "/@p:" + name + ")"},
      {"long", "string(//" + long_prefix + ":" + name + "/@" + long_prefix + ":" + name + ")"},
      {"long", "count(//" + name.substr(0, 31) + ") + 10 * count(//" + name.substr(0, 32) + ")"},
      {"long", "name(/r/*[3])"},
  };
  CheckAgainstLxml(documents, prefixes, rows, false);
  const xpath_test::Compiled undeclared = CompileText("//" + long_prefix + "z:a");
  EXPECT_EQ(undeclared.status, STATUS_ERROR);
  EXPECT_NE(undeclared.message.find("undeclared prefix in qualified name: '" + long_prefix + "z'"),
            std::string::npos)
      << undeclared.message;
}

// xmllint prints strings and booleans as they are.
TEST_F(XPathTextTest, XmllintAgreesOnStringFunctions) {
  auto trees = BuildTrees(FunctionDocuments(), false);
  int32_t asked = 0;
  for (const TextRow& row : FUNCTION_ROWS) {
    if (row.xpath.find(':') != std::string::npos || !row.own.empty()) continue;
    XmlTree& tree = *trees[row.document];
    const xpath_test::Evaluation got = EvaluateText(tree.view.get(), tree.Root(), row.xpath);
    ASSERT_EQ(got.status, STATUS_OK) << row.xpath;
    if (got.line[0] != 'b' && got.line[0] != 's') continue;
    // xmllint prints nothing it can tell apart for an empty string.
    if (got.line == "s:\"\"") continue;
    std::string xml;
    for (const OracleDocument& document : FunctionDocuments())
      if (document.name == row.document) xml = document.xml;
    nimbo_testing::OneShotOracle xmllint;
    ASSERT_TRUE(xmllint.Run({"xmllint", "--xpath", row.xpath, "{dir}/doc.xml"}, {{"doc.xml", xml}}))
        << row.xpath << ": " << xmllint.Error();
    std::string printed = xmllint.Output();
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    EXPECT_EQ(printed, got.line[0] == 'b' ? got.line.substr(2) : got.text) << row.xpath;
    ++asked;
  }
  EXPECT_GT(asked, 30);
}

// Rows whose number text xmllint writes otherwise: numbers are written here
// without an exponent, where libxml2 uses one above 1e9 and below 1e-5.
const std::pair<const char*, const char*> XMLLINT_NUMBER_TEXTS[] = {
    {"number('999999999999999') + 1", "1e+15"},
    {"number('9007199254740993')", "9.00719925474099e+15"},
    {"123456789012345 * 10 + 6", "1.23456789012346e+15"},
};

// A node found here, named by its child positions for xmllint.
std::string XPathToNode(const std::string& path) {
  std::string xpath;
  size_t at = 0;
  while (at < path.size()) {
    // An attribute ends the path, and its namespace URI may hold slashes.
    const size_t end =
        path[at + 1] == '@' ? path.size() : std::min(path.find('/', at + 1), path.size());
    const std::string step = path.substr(at + 1, end - at - 1);
    if (step[0] != '@') {
      xpath += "/node()[" + step + "]";
    } else if (step[1] != '{') {
      xpath += "/" + step;
    } else {
      const size_t close = step.find('}');
      xpath += "/@*[local-name() = '" + step.substr(close + 1) + "'][namespace-uri() = '" +
               step.substr(2, close - 2) + "']";
    }
    at = end;
  }
  return xpath;
}

// A number as xmllint prints it: %g, and the shell drops the sign of zero.
std::string XmllintNumber(const std::string& line, bool shell) {
  double value = std::nan("");
  if (line != "n:nan") {
    const uint64_t bits = std::stoull(line.substr(2), nullptr, 16);
    std::memcpy(&value, &bits, sizeof value);
  }
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0 && shell) return "0";
  char text[40];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Rows against xmllint too: a value as it prints it, a number's text as
// well, and a node-set by its count and by the count of its union with the
// nodes found here, equal only when both hold the same nodes. Namespace
// nodes are new at each step in libxml2 and never join a union: theirs are
// compared by count. Rows with an answer of their own must differ from
// xmllint's somewhere; *number_texts maps rows to the text xmllint gives
// for their number, each one taken off as it is met.
void CheckAgainstXmllint(const std::vector<OracleDocument>& documents,
                         const std::vector<std::pair<std::string, std::string>>& prefixes,
                         const std::vector<TextRow>& rows, bool row_documents,
                         std::map<std::string, std::string>* number_texts, int32_t* compared) {
  auto trees = BuildTrees(documents, row_documents);
  EvalOptions options = OptionsWith(prefixes);
  for (const OracleDocument& document : documents) {
    struct Query {
      const TextRow* row;
      std::string xpath;
      std::string expected;
    };
    std::vector<Query> queries;
    for (const TextRow& row : rows) {
      if (row.document != document.name) continue;
      XmlTree& tree = *trees[row.document];
      const xpath_test::Evaluation got =
          EvaluateText(tree.view.get(), tree.Root(), row.xpath, options);
      ASSERT_EQ(got.status, STATUS_OK) << row.xpath;
      auto ask = [&](const std::string& xpath, const std::string& kind, std::string value) {
        if (!xpath_test::XmllintNeedsShell(xpath, prefixes)) {
          queries.push_back({&row, xpath, "xpath " + value});
          return;
        }
        if (kind == "string") {
          for (char& c : value)
            if (c == '\n' || c == '\t' || c == '\r') c = ' ';
          if (value.size() >= 40) value = value.substr(0, 40) + "...";
        }
        queries.push_back({&row, xpath, kind + " " + value});
      };
      switch (got.line[0]) {
        case 'b':
          ask(row.xpath, "boolean", got.line.substr(2));
          break;
        case 's':
          ask(row.xpath, "string", got.text);
          break;
        case 'n': {
          const bool shell = xpath_test::XmllintNeedsShell(row.xpath, prefixes);
          ask(row.xpath, "number", XmllintNumber(got.line, shell));
          const std::string as_string = "string(" + row.xpath + ")";
          const xpath_test::Evaluation text =
              EvaluateText(tree.view.get(), tree.Root(), as_string, options);
          ASSERT_EQ(text.status, STATUS_OK) << as_string;
          ask(as_string, "string", text.text);
          break;
        }
        default: {
          const std::string count = got.line.substr(2, got.line.find(' ') - 2);
          ask("count(" + row.xpath + ")", "number", count);
          // The root is counted but has no path.
          std::string joined = got.paths.size() < std::stoul(count) ? " | /" : "";
          for (const std::string& path : got.paths) {
            if (path.rfind("ns(", 0) == 0) {
              joined.clear();
              break;
            }
            joined += " | " + XPathToNode(path);
          }
          if (!joined.empty()) ask("count((" + row.xpath + ")" + joined + ")", "number", count);
        }
      }
    }
    std::vector<std::string> xpaths;
    for (const Query& query : queries) xpaths.push_back(query.xpath);
    std::string error;
    const std::vector<std::string> answers =
        xpath_test::AskXmllint(document.xml, xpaths, prefixes, &error);
    ASSERT_EQ(answers.size(), queries.size()) << document.name << ": " << error;
    for (size_t i = 0; i < queries.size(); ++i) {
      const Query& query = queries[i];
      auto number_text = number_texts->find(query.row->xpath);
      if (!query.row->own.empty()) {
        // libxml2 differs on these rows already; every answer of its own
        // must differ in something asked.
        bool differs = false;
        for (size_t j = i; j < queries.size() && queries[j].row == query.row; ++j)
          differs |= answers[j] != queries[j].expected;
        EXPECT_TRUE(differs) << query.row->xpath << ": xmllint now agrees";
        while (i + 1 < queries.size() && queries[i + 1].row == query.row) ++i;
        continue;
      }
      if (number_text != number_texts->end() && query.xpath != query.row->xpath) {
        const std::string head = query.expected.substr(0, query.expected.find(' ') + 1);
        EXPECT_EQ(answers[i], head + number_text->second) << query.xpath;
        EXPECT_NE(answers[i], query.expected) << query.xpath << ": xmllint now agrees";
        number_texts->erase(number_text);
        continue;
      }
      EXPECT_EQ(answers[i], query.expected) << document.name << ": " << query.xpath;
      ++*compared;
    }
  }
}

TEST_F(XPathTextTest, XmllintAgreesOnEveryFunctionRow) {
  std::map<std::string, std::string> number_texts(std::begin(XMLLINT_NUMBER_TEXTS),
                                                  std::end(XMLLINT_NUMBER_TEXTS));
  int32_t compared = 0;
  CheckAgainstXmllint(FunctionDocuments(), FunctionPrefixes(),
                      std::vector<TextRow>(std::begin(FUNCTION_ROWS), std::end(FUNCTION_ROWS)),
                      false, &number_texts, &compared);
  EXPECT_TRUE(number_texts.empty()) << number_texts.begin()->first << " is no row";
  EXPECT_GT(compared, 240);
}

// XPath I's rows against xmllint as well, but for those with an exponent,
// which fail to compile here.
TEST_F(XPathTextTest, XmllintAgreesOnNotationRows) {
  std::vector<TextRow> rows;
  for (const TextRow& row : xpath_test::RowsAsText())
    if (CompileText(row.xpath, OptionsWith(xpath_test::RowPrefixes())).status == STATUS_OK)
      rows.push_back(row);
  // A number's text here is the shortest that reads back as the same number;
  // libxml2 writes 15 significant digits.
  std::map<std::string, std::string> number_texts = {{"0.1 + 0.2", "0.3"}};
  int32_t compared = 0;
  CheckAgainstXmllint(xpath_test::RowDocuments(), xpath_test::RowPrefixes(), rows, true,
                      &number_texts, &compared);
  EXPECT_TRUE(number_texts.empty()) << number_texts.begin()->first << " is no row";
  EXPECT_GT(compared, 300);
}

struct FailureRow {
  const char* xpath;
  const char* message;
};

// Failures to compile: the message exactly, and libxml2 refuses them too.
const FailureRow FAILURES[] = {
    {"string(1, 2)",
     "compilation error (characters 1-12, \"string(1, 2)\"): too many arguments to function: "
     "'string'"},
    {"number(1, 2)",
     "compilation error (characters 1-12, \"number(1, 2)\"): too many arguments to function: "
     "'number'"},
    {"boolean()",
     "compilation error (characters 1-9, \"boolean()\"): wrong number of arguments to function "
     "'boolean'"},
    {"last(1)",
     "compilation error (characters 1-7, \"last(1)\"): wrong number of arguments to function "
     "'last'"},
    {"count(1)", "compilation error (characters 7-7, \"1\"): expected node-set expression"},
    {"name('a')", "compilation error (characters 6-8, \"'a'\"): expected node-set expression"},
    {"sum(1 + 2)", "compilation error (characters 5-9, \"1 + 2\"): expected node-set expression"},
    {"foo()", "compilation error (characters 1-5, \"foo()\"): unknown function called: 'foo'"},
    {"p:foo()",
     "compilation error (characters 1-7, \"p:foo()\"): unknown function called: '{ urn:p, foo }'"},
    {"count( )",
     "compilation error (characters 1-8, \"count( )\"): wrong number of arguments to function "
     "'count'"},
    {"p:foo(1)",
     "compilation error (characters 1-8, \"p:foo(1)\"): unknown function called: '{ urn:p, foo }'"},
    {"p:count(//a)",
     "compilation error (characters 1-12, \"p:count(//a)\"): unknown function called: '{ urn:p, "
     "count }'"},
    {"concat('a')",
     "compilation error (characters 1-11, \"concat('a')\"): wrong number of arguments to function "
     "'concat'"},
    {"substring('a')",
     "compilation error (characters 1-14, \"substring('a')\"): wrong number of arguments to "
     "function 'substring'"},
    {"translate('a', 'b')",
     "compilation error (characters 1-19, \"translate('a', 'b')\"): wrong number of arguments to "
     "function 'translate'"},
    {"1 | 2", "compilation error (characters 1-1, \"1\"): expected node-set expression"},
    // A path beside the operand that is not a node-set.
    {"1 | //a", "compilation error (characters 1-1, \"1\"): expected node-set expression"},
    {"//a | 'x'", "compilation error (characters 7-9, \"'x'\"): expected node-set expression"},
    {"a | 1 + 2 | b", "compilation error (characters 5-5, \"1\"): expected node-set expression"},
    {"1/a", "compilation error (characters 1-1, \"1\"): expected node-set expression"},
    {"'abc", "syntax error at offset 1: unterminated string literal"},
    {"1 +", "parse error (character 4): unexpected token '<EOF>'"},
    {"a[1", "parse error (character 4): expected ']', got '<EOF>'"},
    {"(1", "parse error (character 3): expected ')' got '<EOF>'"},
    {"concat(1 2)", "parse error (character 10): expected ')' got '2'"},
    {"concat(1 b)", "syntax error at offset 10: expected operator name, got 'b'"},
    {"concat(1, 2]", "parse error (character 12): expected ')' got ']'"},
    {"child::", "parse error (character 8): expected node test, got '<EOF>'"},
    {"a/", "parse error (character 3): expected axis name, got '<EOF>'"},
    {"foo::a", "syntax error at offset 1: invalid axis name: 'foo'"},
    {"a b", "syntax error at offset 3: expected operator name, got 'b'"},
    {"!", "syntax error at offset 1: unexpected '!'"},
    {"a:", "syntax error at offset 2: unexpected ':'"},
    {"1 2", "parse error (character 3): expected '<EOF>', got '2'"},
    {"processing-instruction(1)", "parse error (character 24): expected ')', got '1'"},
    {"q:a", "parse error (characters 1-3): undeclared prefix in qualified name: 'q'"},
    {"//q:*", "parse error (characters 3-5): undeclared prefix in qualified name: 'q'"},
    {"$v", "compilation error (characters 1-2, \"$v\"): reference to undefined variable: 'v'"},
    {"", "parse error (character 1): unexpected token '<EOF>'"},
    {")", "parse error (character 1): unexpected token ')'"},
};

TEST_F(XPathTextTest, FailuresGiveTheirMessagesAndLibxml2RefusesThem) {
  EvalOptions options = OptionsWith(FunctionPrefixes());
  std::vector<OracleRow> asked;
  for (const FailureRow& row : FAILURES) asked.push_back({"prices", "", row.xpath, false});
  std::string error;
  const std::vector<std::string> lines =
      AskLxml(FunctionDocuments(), asked, FunctionPrefixes(), &error);
  ASSERT_EQ(lines.size(), std::size(FAILURES)) << error;
  for (size_t i = 0; i < std::size(FAILURES); ++i) {
    const xpath_test::Compiled compiled = CompileText(FAILURES[i].xpath, options);
    EXPECT_EQ(compiled.status, STATUS_ERROR) << FAILURES[i].xpath;
    EXPECT_EQ(compiled.message, FAILURES[i].message) << FAILURES[i].xpath;
    EXPECT_EQ(lines[i].rfind("error:", 0), 0u) << FAILURES[i].xpath << " gives " << lines[i];
  }
  // Without declarations even xml: is unknown; with them it needs none.
  EXPECT_EQ(CompileText("xml:lang").message,
            "parse error (characters 1-8): undeclared prefix in qualified name: 'xml'");
  EXPECT_EQ(CompileText("//@xml:lang", options).status, STATUS_OK);
}

// The text's tokens as the describer gives them, joined by spaces (a token
// it describes as empty is left out); "error" when the lexer raises.
template <typename Describer>
std::string LexedTokens(const char16_t* text, Describer describe) {
  XPathLexer lexer;
  std::u16string source(text);
  lexer.Init(source.c_str(), static_cast<int32_t>(source.size()));
  std::string out;
  const Status status = RecoveryFrame::Run([&] {
    for (;;) {
      const XPathToken& token = lexer.PeekToken().Current();
      if (token.kind == XPATH_TOKEN_END) break;
      const std::string described = describe(token);
      if (!described.empty()) out += (out.empty() ? "" : " ") + described;
      lexer.Consume();
    }
  });
  return status == STATUS_OK ? out : "error";
}

std::string Kinds(const char16_t* text) {
  return LexedTokens(text, [](const XPathToken& token) {
    return std::to_string(token.kind) + ":" + xpath_test::Utf8(token.text, token.length);
  });
}

TEST_F(XPathTextTest, LexerDecidesOperatorsByTheTokenBefore) {
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"a - b", "7:a 3:- 7:b"},
      {u"a -b", "7:a 3:- 7:b"},
      {u"a-b", "7:a-b"},
      // "$ " is the empty variable; a name after it is then no operator.
      {u"$ ", "6:"},
      {u"$ x", "error"},
      {u"$x:y", "6:x:y"},
      {u"* * *", "7:* 3:* 7:*"},
      {u"(*)", "4:( 7:* 4:)"},
      {u"a[*]", "7:a 4:[ 7:* 4:]"},
      {u"@*", "4:@ 7:*"},
      {u"child::*", "9:child 4::: 7:*"},
      {u"div div div", "7:div 3:div 7:div"},
      {u"mod", "7:mod"},
      {u"p:* | p:q", "7:p:* 3:| 7:p:q"},
      {u"count (a)", "5:count 4:( 7:a 4:)"},
      {u"node ()", "8:node 4:( 4:)"},
      {u".5 + 5. + .", "2:.5 3:+ 2:5. 3:+ 4:."},
      {u"..//.", "4:.. 3:// 4:."},
      {u"a!=b<=c>=d", "7:a 3:!= 7:b 3:<= 7:c 3:>= 7:d"},
      {u"\"it's\"", "1:it's"},
      {u"a:b:c", "error"},
      {u"a or b and c", "7:a 3:or 7:b 3:and 7:c"},
  };
  for (const auto& [text, wanted] : rows) EXPECT_EQ(Kinds(text), wanted) << xpath_test::Utf8(text);
}

// Each name token with its colon's offset in the text, as the parser splits
// it; an axis name or node type carries its axis or kinds instead.
std::string Colons(const char16_t* text) {
  return LexedTokens(text, [](const XPathToken& token) -> std::string {
    if (token.kind != XPATH_TOKEN_NAME_TEST && token.kind != XPATH_TOKEN_FUNCTION_NAME &&
        token.kind != XPATH_TOKEN_VARIABLE)
      return "";
    return xpath_test::Utf8(token.text, token.length) + "@" + std::to_string(token.Colon());
  });
}

TEST_F(XPathTextTest, LexerMarksWhereAQNameSplits) {
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"a", "a@-1"},
      {u"pre:a", "pre:a@3"},
      {u"pre:*", "pre:*@3"},
      {u"*", "*@-1"},
      {u"$v", "v@-1"},
      {u"$ns:v", "ns:v@2"},
      {u"p:f(1)", "p:f@1"},
      // The colon an axis name gives back to "::" is not the name's.
      {u"child::p:a", "p:a@1"},
      {u"p:text()", "p:text@1"},
      {u"text()", ""},
      {u"a-b.c_d:e-f", "a-b.c_d:e-f@7"},
      {u"x:y | $z", "x:y@1 z@-1"},
      // Past ASCII the XML tables go on with the name, either side of its
      // colon.
      {u"a\u00e9b", "a\u00e9b@-1"},
      {u"\u00e9:x\u3042 | \u3042", "\u00e9:x\u3042@1 \u3042@-1"},
      {u"$p:*", "p:*@1"},
      {u"a:", "error"},
  };
  for (const auto& [text, wanted] : rows) EXPECT_EQ(Colons(text), wanted) << xpath_test::Utf8(text);
}

// The parser knows a name's length; a longer text must not match on its head.
TEST_F(XPathTextTest, CoreFunctionsAreFoundByTheirLength) {
  const char16_t* text = u"counting";
  ASSERT_NE(XPathFindCoreFunction(text, 5), nullptr);
  EXPECT_EQ(XPathFindCoreFunction(text, 5)->id, XPATH_FN_COUNT);
  EXPECT_EQ(XPathFindCoreFunction(text, 8), nullptr);
  EXPECT_EQ(XPathFindCoreFunction(text, 0), nullptr);
  EXPECT_EQ(XPathFindCoreFunction(text, 4), nullptr);
  EXPECT_EQ(XPathFindCoreFunction(u"substring-before-x", 16)->id, XPATH_FN_SUBSTRING_BEFORE);
  EXPECT_EQ(XPathFindCoreFunction(u"substring-before-x", 18), nullptr);
  EXPECT_EQ(XPathFindCoreFunction(nullptr, 3), nullptr);
  // false and floor share their first letter and length; a name that shares
  // them with a core name but differs after is none.
  EXPECT_EQ(XPathFindCoreFunction(u"false", 5)->id, XPATH_FN_FALSE);
  EXPECT_EQ(XPathFindCoreFunction(u"floor", 5)->id, XPATH_FN_FLOOR);
  for (const std::u16string other : {u"floar", u"falsf", u"cbunt", u"concau", u"substring-beforx"})
    EXPECT_EQ(XPathFindCoreFunction(other.c_str(), static_cast<int32_t>(other.size())), nullptr)
        << xpath_test::Utf8(other.c_str());
}

// A name that differs from a core one in any single place, or in case, is
// none, wherever in the name the difference lies.
TEST_F(XPathTextTest, CoreFunctionsDifferAtAnyCharacter) {
  for (int32_t row = 0; row < XPATH_CORE_FUNCTION_COUNT; ++row) {
    const std::string name = XPATH_CORE_FUNCTION_ROWS[row].name;
    std::u16string text(name.begin(), name.end());
    const int32_t length = static_cast<int32_t>(text.size());
    ASSERT_EQ(XPathFindCoreFunction(text.c_str(), length), &XPATH_CORE_FUNCTION_ROWS[row]) << name;
    for (int32_t at = 0; at < length; ++at) {
      const char16_t others[] = {u'#', static_cast<char16_t>(text[at] ^ 0x20),
                                 static_cast<char16_t>(text[at] | 0x100)};
      for (const char16_t other : others) {
        std::u16string changed = text;
        changed[at] = other;
        EXPECT_EQ(XPathFindCoreFunction(changed.c_str(), length), nullptr) << name << " at " << at;
      }
    }
  }
}

// «@a/@b» and its kind can select nothing; the builder proves it so.
TEST_F(XPathTextTest, PathsThatSelectNothingAreEmpty) {
  XmlTree tree("<r a='1' b='2'><x/>t</r>", false);
  const std::pair<const char*, const char*> rows[] = {
      {"/r/@a/@b", "N:0"},
      {"/r/@a/child::x", "N:0"},
      {"/r/@a/self::x", "N:0"},
      {"/r/@a/self::node()", "N:1 /1/@a"},
      {"/r/@a/..", "N:1 /1"},
      {"/r/@a/text()", "N:0"},
      {"/r/attribute::text()", "N:0"},
      {"/r/namespace::p:x", "N:0"},
      {"/r/x/ancestor::processing-instruction('x')", "N:0"},
      {"/", "N:1"},
      {"//", "N:4 /1 /1/1 /1/2"},
  };
  EvalOptions options = OptionsWith(FunctionPrefixes());
  for (const auto& [text, wanted] : rows) {
    const xpath_test::Evaluation got = EvaluateText(tree.view.get(), tree.Root(), text, options);
    EXPECT_EQ(got.status, STATUS_OK) << text << ": " << got.error;
    EXPECT_EQ(got.line, wanted) << text;
  }
  // Empty: no producer but the empty one is built.
  const xpath_test::Compiled compiled = CompileText("@a/@b/c/d[1]");
  ASSERT_EQ(compiled.status, STATUS_OK);
  ASSERT_TRUE(compiled.expr->PeekProducer());
  EXPECT_EQ(compiled.expr->PeekProducer()->GetFlags(), 0xdu);
}

// The first node in document order of a path that comes in an order is
// read without the rest (blocking after every step counts how many were
// read), and one in the other order needs no comparisons.
TEST_F(XPathTextTest, TheFirstNodeOfAnOrderedPathIsFoundWithoutReadingAll) {
  std::string xml = "<r>";
  for (int i = 0; i < 2000; ++i) xml += "<a n='" + std::to_string(i) + "'/>";
  xml += "<d>";
  for (int i = 0; i < 500; ++i) xml += "<e>";
  for (int i = 0; i < 500; ++i) xml += "</e>";
  xml += "</d></r>";
  XmlTree tree(xml, false);
  ASSERT_TRUE(tree.view);
  const struct {
    const char* xpath;
    std::string wanted;
    int32_t most_blocks;
  } rows[] = {
      {"string(/r/a/@n)", "s:\"0\"", 20},
      {"name(//a)", "s:\"a\"", 20},
      {"number(/r/a[position() > 10]/@n)", xpath_test::NumberLine(10), 60},
      // Reverse axes are read whole, their last node kept.
      {"string(/r/a[last()]/preceding-sibling::a/@n)", "s:\"0\"", 1 << 30},
      {"name(//e[not(*)]/ancestor::*)", "s:\"r\"", 1 << 30},
  };
  for (const auto& row : rows) {
    EvalOptions options;
    const xpath_test::Evaluation whole =
        EvaluateText(tree.view.get(), tree.Root(), row.xpath, options);
    ASSERT_EQ(whole.status, STATUS_OK) << row.xpath << ": " << whole.error;
    EXPECT_EQ(whole.line, row.wanted) << row.xpath;
    options.budget = 1;
    const xpath_test::Evaluation stepped =
        EvaluateText(tree.view.get(), tree.Root(), row.xpath, options);
    EXPECT_EQ(stepped.line, row.wanted) << row.xpath;
    EXPECT_LE(stepped.blocks, row.most_blocks) << row.xpath;
    EXPECT_EQ(stepped.items_in_use, 0) << row.xpath;
  }
}

// Steps that reach one node from several origins (ancestors, descendants of
// nested origins, parents, the following and preceding axes) pass each node
// on once: a path repeating such steps costs steps in proportion to its
// length, not a product of them. The answers are libxml2's, whole and
// blocked after every step or three.
TEST_F(XPathTextTest, RepeatedOriginsAreWalkedOnce) {
  const OracleDocument document{
      "nested", "<r><a><b><c/><c/></b><b><c><d/></c></b></a><a><b><c/></b></a><e/></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  // Each shape repeated 2, 4 and 8 times.
  const struct {
    const char* first;
    const char* repeat;
  } shapes[] = {
      {"ancestor-or-self::node()", "//ancestor-or-self::node()"},
      {"//*", "//*"},
      {"//c", "/../*/*"},
      {"//d", "/ancestor::*/descendant::*"},
      {"/r/a[1]/b", "/following::*/preceding::*"},
      {"//c", "/ancestor-or-self::*/following-sibling::*/child::*/parent::*"},
  };
  const int32_t repeats[] = {2, 4, 8};
  std::vector<OracleRow> asked;
  for (const auto& shape : shapes) {
    for (const int32_t times : repeats) {
      std::string xpath = shape.first;
      for (int32_t i = 0; i < times; ++i) xpath += shape.repeat;
      asked.push_back({document.name, "", xpath, false});
    }
  }
  std::string error;
  const std::vector<std::string> lines = AskLxml({document}, asked, {}, &error);
  ASSERT_EQ(lines.size(), asked.size()) << error;
  for (size_t shape = 0; shape < std::size(shapes); ++shape) {
    uint64_t steps[std::size(repeats)] = {};
    for (size_t r = 0; r < std::size(repeats); ++r) {
      const size_t row = shape * std::size(repeats) + r;
      const std::string& xpath = asked[row].xpath;
      EvalOptions options;
      const xpath_test::Evaluation whole =
          EvaluateText(tree.view.get(), tree.Root(), xpath, options);
      ASSERT_EQ(whole.status, STATUS_OK) << xpath << ": " << whole.error;
      EXPECT_EQ(whole.line, lines[row]) << xpath;
      EXPECT_EQ(whole.items_in_use, 0) << xpath;
      steps[r] = whole.steps;
      for (const uint64_t budget : {1u, 3u}) {
        options.budget = budget;
        const xpath_test::Evaluation resumed =
            EvaluateText(tree.view.get(), tree.Root(), xpath, options);
        EXPECT_EQ(resumed.line, whole.line) << xpath << " blocked every " << budget;
        EXPECT_EQ(resumed.items_in_use, 0) << xpath;
      }
    }
    // Twice the steps in the path, at most about twice the work.
    EXPECT_LE(steps[1], steps[0] * 5 / 2) << asked[shape * 3 + 1].xpath;
    EXPECT_LE(steps[2], steps[1] * 5 / 2) << asked[shape * 3 + 2].xpath;
  }
}

// "//" and the child step after it walk as one descendant step, unless a
// predicate of that step counts positions, which are per parent: then the
// step stays a child step over a descendant-or-self step. The answers are
// libxml2's, whole and blocked after every step.
TEST_F(XPathTextTest, DoubleSlashJoinsTheChildStepUnlessPositionsAreCounted) {
  const OracleDocument document{
      "repeats", "<r><a id='x'><a/><b/></a><c><a/><a><b/></a><a id='y'/></c><b><a/></b></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const struct {
    const char* xpath;
    XPathAxis top;
  } rows[] = {
      {"//a", XPATH_AXIS_DESCENDANT},
      {"//a[b]", XPATH_AXIS_DESCENDANT},
      {"//a[@id='y']", XPATH_AXIS_DESCENDANT},
      {"//a[string(@id)]", XPATH_AXIS_DESCENDANT},
      {"/r//a/descendant-or-self::node()/b", XPATH_AXIS_DESCENDANT},
      {"//a[1]", XPATH_AXIS_CHILD},
      {"//a[last()]", XPATH_AXIS_CHILD},
      {"//a[position() = 2]", XPATH_AXIS_CHILD},
      {"//a[count(b)]", XPATH_AXIS_CHILD},
      {"//a[b][1]", XPATH_AXIS_CHILD},
      {"//a[b][last()]", XPATH_AXIS_CHILD},
      {"//a[last() = 2]", XPATH_AXIS_CHILD},
      {"/r/c//a[2]//b", XPATH_AXIS_DESCENDANT},
      {"//c//a[last()]", XPATH_AXIS_CHILD},
      {"//descendant-or-self::node()[1]/a", XPATH_AXIS_CHILD},
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const char* xpath = rows[i].xpath;
    const xpath_test::Compiled compiled = CompileText(xpath);
    ASSERT_EQ(compiled.status, STATUS_OK) << xpath << ": " << compiled.message;
    XPathNodeProducer* top = compiled.expr->PeekProducer();
    ASSERT_TRUE(top) << xpath;
    auto* step = static_cast<XPathAxisStep*>(top->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
    ASSERT_TRUE(step) << xpath;
    EXPECT_EQ(step->Axis(), rows[i].top) << xpath;
    EvalOptions options;
    const xpath_test::Evaluation whole = EvaluateText(tree.view.get(), tree.Root(), xpath, options);
    ASSERT_EQ(whole.status, STATUS_OK) << xpath << ": " << whole.error;
    EXPECT_EQ(whole.line, lines[i]) << xpath;
    options.budget = 1;
    const xpath_test::Evaluation resumed =
        EvaluateText(tree.view.get(), tree.Root(), xpath, options);
    EXPECT_EQ(resumed.line, lines[i]) << xpath << " blocked";
    EXPECT_EQ(resumed.items_in_use, 0) << xpath;
  }
}

// A predicate whose node-set reads the context position counts per parent
// too, however deep the position lies in it.
TEST_F(XPathTextTest, APositionInsideAPredicatesNodeSetKeepsTheChildStep) {
  const OracleDocument document{
      "ids", "<r><c><a/><a/></c><d><a/><a/><a/></d><e xml:id='x'/><f xml:id='y'/></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const char* const rows[] = {
      "//a[id(substring('xy', position(), 1))]",
      "//a[id(substring('xy', last(), 1))]",
      "//a[id(substring('xy', position(), 1))/self::e]",
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const xpath_test::Compiled compiled = CompileText(rows[i]);
    ASSERT_EQ(compiled.status, STATUS_OK) << rows[i] << ": " << compiled.message;
    auto* step = static_cast<XPathAxisStep*>(
        compiled.expr->PeekProducer()->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
    ASSERT_TRUE(step) << rows[i];
    EXPECT_EQ(step->Axis(), XPATH_AXIS_CHILD) << rows[i];
    ExpectLxmlLine(tree, rows[i], lines[i]);
  }
}

// A chain's dependencies are read without its order: every link answers
// what its full flags say, through steps, attribute steps, node tests and
// predicates on steps and on filter expressions.
TEST_F(XPathTextTest, AChainsDependenciesAreThoseOfItsFullFlags) {
  const struct {
    const char* xpath;
    uint32_t top;
  } rows[] = {
      {"//a/b[1]", 0},
      {"id(string(position()))/b", XPATH_PRODUCES_NEEDS_POSITION},
      {"id(string(last()))/@b", XPATH_PRODUCES_NEEDS_SIZE},
      {"id(string(last()))/*[1]/c//d[e]", XPATH_PRODUCES_NEEDS_SIZE},
      {"id(string(position()))[2]/text()", XPATH_PRODUCES_NEEDS_POSITION},
      {"(id(string(position())) | //a)/processing-instruction('p')", XPATH_PRODUCES_NEEDS_POSITION},
  };
  for (const auto& row : rows) {
    const xpath_test::Compiled compiled = CompileText(row.xpath);
    ASSERT_EQ(compiled.status, STATUS_OK) << row.xpath << ": " << compiled.message;
    XPathNodeProducer* top = compiled.expr->PeekProducer();
    ASSERT_TRUE(top) << row.xpath;
    EXPECT_EQ(top->DependencyFlags(), row.top) << row.xpath;
    for (XPathNodeProducer* link = top; link; link = link->Input())
      EXPECT_EQ(link->DependencyFlags(), link->GetFlags() & XPATH_PRODUCES_DEPENDENCY_BITS)
          << row.xpath << " at kind " << link->FamilyKind();
  }
}

// [@name = 'literal'] is read straight into its step's test; any other
// spelling of the same test is built and merged there, or kept as a filter
// where the step cannot take it. All select what libxml2 selects.
TEST_F(XPathTextTest, AnAttributeEqualityGoesIntoItsStepHoweverItIsRead) {
  const OracleDocument document{
      "attributes",
      "<r><e n='1' m='x'/><e n='2'/><f n='1'><e n='1'/></f><e n='' m='y'/><e m='1'/></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const struct {
    const char* xpath;
    // The top of the chain is the step itself, the test merged into it.
    bool merged;
  } rows[] = {
      {"//e[@n='1']", true},          {"//e[ @ n = \"1\" ]", true},
      {"//e[@n='']", true},           {"/r/e[@m='x']/@n", false},
      {"/r/*[@n='1']", true},         {"//e[@n='1'][@m='x']", false},
      {"//e[@m='x'][@n='1']", false}, {"//e[1][@n='1']", false},
      {"//e[@n='1'][1]", false},      {"//e['1'=@n]", true},
      {"//e[(@n='1')]", true},        {"//e[@n='1' ]", true},
      {"//e[@n=\"1\"]", true},        {"//@n[.='1']", false},
      {"//e[@n='1']/..", false},      {"//*[@n='1' or @m='y']", false},
      {"//e[@n!='1']", false},        {"/r/f[@n='1']/e[@n='1']", true},
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const char* xpath = rows[i].xpath;
    const xpath_test::Compiled compiled = CompileText(xpath);
    ASSERT_EQ(compiled.status, STATUS_OK) << xpath << ": " << compiled.message;
    XPathNodeProducer* top = compiled.expr->PeekProducer();
    ASSERT_TRUE(top) << xpath;
    const bool merged =
        top->FamilyKind() == XPATH_CHAIN_AXIS_STEP &&
        (static_cast<XPathAxisStep*>(top)->Test().flags & XPathStepTest::ATTRIBUTE_VALUE);
    EXPECT_EQ(merged, rows[i].merged) << xpath;
    ExpectLxmlLine(tree, xpath, lines[i]);
  }
  // Read straight in, the test builds no comparison, path or literal to
  // merge: none of their slots is counted.
  auto slots = [](const char* xpath) {
    const xpath_test::Compiled compiled = CompileText(xpath);
    uint32_t total = 0;
    for (uint32_t count : compiled.counts.count) total += count;
    return total;
  };
  EXPECT_LT(slots("//e[@n='1']"), slots("//e['1'=@n]"));
  EXPECT_EQ(slots("//e[@n='1']"), slots("//e"));
}

// A predicate that is a whole number is read as the position it names,
// the literal never built; other numbers and spellings are evaluated. All
// select what libxml2 selects.
TEST_F(XPathTextTest, ANumberPredicateIsThePositionItNames) {
  const OracleDocument document{"positions",
                                "<r><e n='1'/><e n='2'><e n='3'/><e n='4'/></e><f/><e n='5'/></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const char* const rows[] = {
      "//e[2]",      "//e[ 2 ]",        "//e[02]",         "//e[2.0]",       "//e[(2)]",
      "//e[0]",      "//e[1.5]",        "//e[4294967296]", "//e[999999999]", "/r/*[3]",
      "//e[2]/@n",   "//e[2][1]",       "//e[@n='2'][1]",  "//e[1][@n='3']", "(//e)[2]",
      "//*[1]/e[2]", "/r/e[last()][1]", "//e[2]//e[1]",
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    ExpectLxmlLine(tree, rows[i], lines[i], true);
  }
}

// A predicate's kind decides how it filters: a string or boolean by its
// truth, a number as a position, last() alone as the last node; on a step
// and on a filter expression alike, comparisons of each form included.
TEST_F(XPathTextTest, APredicateFiltersAsItsKindSays) {
  const OracleDocument document{"kinds",
                                "<r><e n='1'/><e n='2'><e n='3'/><e/></e><f n='2'/><e n='5'/></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const char* const rows[] = {
      "//e[string(@n)]",           "//e[concat(@n, '')]",     "(//e)[string(@n)]",
      "//e[last()]",               "(//e)[last()]",           "//e[(last())]",
      "//e[last() - 1]",           "(//e)[last() - 1]",       "//*[position() mod 2 = 0]",
      "(//e)[position() mod 2 = 1]", "//e[@n = 2 or position() = 1]", "//*[number(@n) = 2]",
      "//e[@n > 2]",               "//e['x' = 'x']",          "//e[true() = @n]",
      "//e[1 = position()]",       "(//*)[@n != '2']",        "//e[position() < last()]",
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    ExpectLxmlLine(tree, rows[i], lines[i], true);
  }
}

// [@name] alone goes into its step's test where the step can take it, as
// [@name = 'literal'] does; elsewhere it builds what [attribute::name]
// builds. Either way it selects what libxml2 selects, with spaces anywhere,
// after other predicates, and where a name is left to the scan.
TEST_F(XPathTextTest, AnAttributeAloneGoesIntoItsStepOrBuildsThePathItNames) {
  const OracleDocument document{
      "attributes",
      "<r><e n='1' m='x'/><e n='2'/><f n='1'><e n='1'/><e m='z'/><e n='3'/></f><e m='y'/><e/>"
      "<g xmlns='urn:g' n='4'/><e xmlns:p='urn:p' p:n='5'/></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const struct {
    const char* xpath;
    const char* spelled_out;
    // How many of its [@name] predicates went into a step's test.
    uint32_t merged;
  } rows[] = {
      {"//e[@n]", "//e[attribute::n]", 1},
      {"//e[ @ n ]", "//e[attribute::n]", 1},
      {"//e[@n][@m]", "//e[attribute::n][attribute::m]", 1},
      {"//e[2][@n]", "//e[2][attribute::n]", 0},
      {"//e[@n][2]", "//e[attribute::n][2]", 1},
      {"//e[@n][last()]", "//e[attribute::n][last()]", 1},
      {"//e[@m='x'][@n]", "//e[@m='x'][attribute::n]", 0},
      {"//*[@n]/@n", "//*[attribute::n]/attribute::n", 1},
      {"//@n[@m]", "//@n[attribute::m]", 0},
      {"/r/f[@n]/e[@n]", "/r/f[attribute::n]/e[attribute::n]", 2},
      {"//f[@n]//e[@n]", "//f[attribute::n]//e[attribute::n]", 2},
      {"/r/f/e[@n]/following-sibling::*[@m][1]",
       "/r/f/e[attribute::n]/following-sibling::*[attribute::m][1]", 2},
      {"//e[@n-x]", "//e[attribute::n-x]", 1},
      {"//e[@n.x]", "//e[attribute::n.x]", 1},
      {"//*[@xmlns]", "//*[attribute::xmlns]", 1},
      {"//*[@n][position() = 2]", "//*[attribute::n][position() = 2]", 1},
      {"count(//e[@m])", "count(//e[attribute::m])", 1},
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  auto slots = [](const char* xpath) {
    const xpath_test::Compiled compiled = CompileText(xpath);
    uint32_t total = 0;
    for (uint32_t count : compiled.counts.count) total += count;
    return total;
  };
  // What one [attribute::name] predicate costs a step in slots.
  const uint32_t per_path = slots("//e[attribute::n]") - slots("//e");
  ASSERT_GT(per_path, 0u);
  for (size_t i = 0; i < std::size(rows); ++i) {
    const char* xpath = rows[i].xpath;
    const xpath_test::Compiled read = CompileText(xpath);
    const xpath_test::Compiled spelled = CompileText(rows[i].spelled_out);
    ASSERT_EQ(read.status, STATUS_OK) << xpath << ": " << read.message;
    ASSERT_EQ(spelled.status, STATUS_OK) << rows[i].spelled_out << ": " << spelled.message;
    EXPECT_EQ(slots(xpath) + rows[i].merged * per_path, slots(rows[i].spelled_out)) << xpath;
    // A path left without filters may cost less to run; nothing else differs.
    const uint32_t cost_bits = rows[i].merged ? XPATH_EXPR_SHORT_PATH | XPATH_EXPR_COSTLY_PATH : 0;
    EXPECT_EQ(read.expr->GetFlags() & ~cost_bits, spelled.expr->GetFlags() & ~cost_bits) << xpath;
    XPathNodeProducer* top = read.expr->PeekProducer();
    XPathNodeProducer* spelled_top = spelled.expr->PeekProducer();
    ASSERT_EQ(top != nullptr, spelled_top != nullptr) << xpath;
    if (top && !rows[i].merged) {
      EXPECT_EQ(top->FamilyKind(), spelled_top->FamilyKind()) << xpath;
    }
    // A merged one is a bare name condition on a step of the top chain.
    uint32_t conditions = 0;
    for (XPathNodeProducer* link = top; link; link = link->Input()) {
      if (link->FamilyKind() == XPATH_CHAIN_AXIS_STEP &&
          (static_cast<XPathAxisStep*>(link)->Test().flags & 0xC) == XPathStepTest::ATTRIBUTE)
        ++conditions;
    }
    if (top) {
      EXPECT_EQ(conditions, rows[i].merged) << xpath;
    }
    ExpectLxmlLine(tree, xpath, lines[i]);
    xpath_test::EvalOptions options;
    options.budget = 1;
    EXPECT_EQ(EvaluateText(tree.view.get(), tree.Root(), xpath, options).line, lines[i])
        << xpath << " blocked";
  }
  // Read straight in or not, an unclosed or undeclared one fails as before.
  EXPECT_EQ(CompileText("//e[@n").message, "parse error (character 7): expected ']', got '<EOF>'");
  EXPECT_EQ(CompileText("//e[@p:n]").message,
            "parse error (characters 6-8): undeclared prefix in qualified name: 'p'");
  EXPECT_EQ(CompileText("//e[@n]]").status, STATUS_ERROR);
}

// Text the parser takes without scanning it again (a predicate the
// look-ahead read whole, the "(" or "::" a name's scan saw) leaves the lexer
// as the scan would: what follows is an operator or a name by the token
// before, and a failure after it is located as ever.
TEST_F(XPathTextTest, TextTakenAsReadLeavesTheLexerAsScanned) {
  const OracleDocument document{"numbers",
                                "<r><e n='1'>3</e><e n='2'>4</e><f n='1'><e n='1'>5</e></f></r>"};
  XmlTree tree(document.xml, false);
  ASSERT_TRUE(tree.view);
  const char* const rows[] = {
      "count(/r/*)",        "count( /r/ * )",     "count(/r/child::*)",        "count(/r/child :: *)",
      "//e[1]*2",           "//e[@n]*2",          "//e[@n='2'] * 2",           "//e[ 2 ]div 2",
      "//e[@n] mod 2",      "count(//e[@n]|//f)", "name(/r/*)",                "count(//node ( ))",
      "//e[@n='1']*//e[2]", "count(//e[1]/..)",   "//f[@n]/e*2",               "count(//e/ancestor-or-self ::*)",
  };
  std::string error;
  const std::vector<std::string> lines = AskLxmlOver(document, rows, &error);
  ASSERT_EQ(lines.size(), std::size(rows)) << error;
  for (size_t i = 0; i < std::size(rows); ++i) {
    ExpectLxmlLine(tree, rows[i], lines[i]);
  }
  const FailureRow failures[] = {
      {"//e[@n]]", "parse error (character 8): expected '<EOF>', got ']'"},
      {"//e[1] )", "parse error (character 8): expected '<EOF>', got ')'"},
      {"//e[@n='1'] e", "syntax error at offset 13: expected operator name, got 'e'"},
      {"count(", "parse error (character 7): unexpected token '<EOF>'"},
      {"child::", "parse error (character 8): expected node test, got '<EOF>'"},
      {"node(", "parse error (character 6): expected ')', got '<EOF>'"},
      {"count(*", "parse error (character 8): expected ')' got '<EOF>'"},
  };
  for (const FailureRow& row : failures) EXPECT_EQ(CompileText(row.xpath).message, row.message) << row.xpath;
}

// The parser refuses nesting past its bound instead of running out of stack.
// A path's steps nest no deeper than one another, so the nesting bound
// leaves their number open: asking each step whether the steps below it
// spoil document order must not cost more with every step added (10,000
// steps took hours). Their slots are more than a run may have.
TEST_F(XPathTextTest, APathOfManyStepsEndsItsRunCleanly) {
  XmlTree tree("<r><a/></r>", false);
  std::string text = "a";
  for (int i = 1; i < 10000; ++i) text += "/a";
  EXPECT_EQ(CompileText(text).status, STATUS_OK);
  EXPECT_NE(EvaluateText(tree.view.get(), tree.Root(), text).status, STATUS_OK);
}

TEST_F(XPathTextTest, NestingIsBounded) {
  auto nested = [](const std::string& open, const std::string& inner, const std::string& close,
                   int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  XmlTree tree("<r><a/></r>", false);
  const struct {
    const char* open;
    const char* inner;
    const char* close;
  } forms[] = {{"(", "1", ")"},  {"-", "1", ""},          {"not(", "1", ")"},
               {"r[", "1", "]"}, {"r[", "@a = 'x'", "]"}, {"r[", "@a", "]"}};
  for (const auto& form : forms) {
    const std::string at_limit = nested(form.open, form.inner, form.close, XPATH_MAX_NESTING);
    EXPECT_EQ(CompileText(at_limit).status, STATUS_OK) << form.open;
    // 256 predicates want more than the 1024 integer slots a run may have.
    if (std::string(form.open) != "r[") {
      const xpath_test::Evaluation got = EvaluateText(tree.view.get(), tree.Root(), at_limit);
      EXPECT_EQ(got.status, STATUS_OK) << form.open << ": " << got.error;
    }
    const xpath_test::Compiled over =
        CompileText(nested(form.open, form.inner, form.close, XPATH_MAX_NESTING + 1));
    EXPECT_EQ(over.status, STATUS_ERROR) << form.open;
    EXPECT_NE(over.message.find(XPATH_MSG_TOO_DEEP), std::string::npos) << over.message;
  }
  // An attribute test the step takes whole is refused where any other
  // predicate is, with the same message.
  EXPECT_EQ(CompileText(nested("r[", "@a = 'x'", "]", XPATH_MAX_NESTING + 1)).message,
            CompileText(nested("r[", "@a > 'x'", "]", XPATH_MAX_NESTING + 1)).message);
  // A long flat run is not nesting.
  std::string flat = "1";
  for (int i = 0; i < 1000; ++i) flat += " + 1";
  EXPECT_EQ(EvaluateText(tree.view.get(), tree.Root(), flat).line, xpath_test::NumberLine(1001));
  // So is a long run of unions, whose order each member tells once.
  std::string unions = "//a";
  for (int i = 0; i < 100; ++i) unions += " | //a";
  const xpath_test::Evaluation once = EvaluateText(tree.view.get(), tree.Root(), unions);
  EXPECT_EQ(once.status, STATUS_OK) << once.error;
  EXPECT_EQ(once.line, EvaluateText(tree.view.get(), tree.Root(), "//a").line);
}

TEST_F(XPathTextTest, NotOfAConstantIsFolded) {
  const xpath_test::Compiled folded = CompileText("not(true())");
  ASSERT_EQ(folded.status, STATUS_OK);
  EXPECT_TRUE(folded.expr->GetFlags() & XPATH_EXPR_CONSTANT);
  EXPECT_FALSE(folded.expr->EvaluateBoolean(nullptr, true));
  const xpath_test::Compiled kept = CompileText("string('a')");
  ASSERT_EQ(kept.status, STATUS_OK);
  // string() of a string is the literal itself.
  EXPECT_TRUE(kept.expr->GetFlags() & XPATH_EXPR_CONSTANT);
}

TEST_F(XPathTextTest, SubstringBoundsStayInRange) {
  const double inf = 1.0 / 0.0;
  const struct {
    double start, length;
    bool has_length;
    int64_t from, to;
  } rows[] = {
      {1e300, 5, true, 0, 0},        {-1e300, 1e300, true, 0, 0},
      {-1e300, inf, true, 0, 5},     {2, 1e300, true, 1, 5},
      {4294967297.0, 1, true, 0, 0}, {-4294967296.0, 4294967300.0, true, 0, 3},
      {2, 0, false, 1, 5},           {-inf, 0, false, 0, 5},
  };
  for (const auto& row : rows) {
    int64_t from = -1;
    int64_t to = -1;
    XPathSubstringBounds(5, row.start, row.length, row.has_length, &from, &to);
    EXPECT_EQ(from, row.from) << row.start << " " << row.length;
    EXPECT_EQ(to, row.to) << row.start << " " << row.length;
  }
}

// Out of memory while compiling: -2, nothing leaked, and the next compile
// of the same text works. Everything the sweep allocates is the compile's.
TEST_F(XPathTextTest, CompilingFailsCleanlyOutOfMemory) {
  const char* texts[] = {
      "//h:a[@href]", "count(//*)", "sum(//price) + string-length(string(/))",
      "//*[position() mod 2 = 0] | id('x y z')", "substring(concat('a', name(/*)), 1, 2)",
      "translate(normalize-space(' a '), 'a', 'b')", "/r/e[@n = '4']/ancestor::node()[last()]",
      "//h:a[h:b][last()]//h:c", "//h:a[@href][ @ id ]/h:b[@h:c][@d]",
      // More arguments than the call keeps on the stack.
      "concat('a', 'b', 'c', 'd', 'e', 'f', - //h:a | //h:b)", "h:undeclared-function(1)"};
  for (const char* text : texts) {
    const std::u16string source = xpath_test::Wide16(text);
    Status final_status = STATUS_OK;
    auto compile = [&]() -> Status {
      XPathNamespaceMap* map = XPathNamespaceMap::Make();
      if (!map) return STATUS_NO_MEMORY;
      UniString error;
      const Status status = RecoveryFrame::Run([&] {
        map->Set(u"h", u"http://www.w3.org/1999/xhtml");
        XPathParser parser(source.c_str(), static_cast<int32_t>(source.size()), map);
        parser.SetErrorText(&error);
        Own<XPathExprNode> expr = parser.ParseTopExpr();
      });
      map->Release();
      return status;
    };
    const uint64_t failures = SweepAllocationFailures([&] {
      const Status status = compile();
      if (status != STATUS_OK && status != STATUS_ERROR) {
        EXPECT_EQ(status, STATUS_NO_MEMORY) << text;
      }
    });
    EXPECT_GT(failures, 0u) << text;
    final_status = compile();
    EXPECT_EQ(final_status,
              std::string(text).rfind("h:undeclared", 0) == 0 ? STATUS_ERROR : STATUS_OK)
        << text;
  }
}

}  // namespace

namespace {

// The alternatives of a match pattern, or "error" where splitting fails.
std::vector<std::string> Alternatives(const std::u16string& text) {
  std::vector<std::string> out;
  int32_t cursor = 0;
  for (;;) {
    int32_t start = 0;
    int32_t length = 0;
    const Status status = SplitPatternAlternativesTrapped(
        text.c_str(), static_cast<int32_t>(text.size()), &cursor, &start, &length);
    if (status == STATUS_XPATH_BLOCKED) return out;
    if (status != STATUS_XPATH_DONE) {
      out.push_back("error");
      return out;
    }
    EXPECT_LE(start + length, static_cast<int32_t>(text.size()));
    out.push_back(xpath_test::Utf8(text.c_str() + start, length));
  }
}

TEST(XPathPatternAlternativesTest, SplitsAtTheTopLevelBarsOnly) {
  const std::pair<const char16_t*, std::vector<std::string>> rows[] = {
      {u"a|b[x|y]|(c|d)", {"a", "b[x|y]", "(c|d)"}},
      {u" a | 'x|y' ", {" a ", " 'x|y' "}},
      {u"id('a|b')|key('k', 'v')", {"id('a|b')", "key('k', 'v')"}},
      {u"a", {"a"}},
      {u"a|", {"a"}},
      {u"", {}},
      {u"   ", {}},
      {u"a]", {"error"}},
      {u"a|b)", {"a", "error"}},
      {u"'a|b", {"error"}},
  };
  for (const auto& [text, wanted] : rows) {
    // A failure after some alternatives fails the whole pattern: the caller
    // keeps none of them.
    EXPECT_EQ(Alternatives(text), wanted) << xpath_test::Utf8(text);
  }
}

}  // namespace
