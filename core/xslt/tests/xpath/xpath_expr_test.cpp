// Compiled expressions and their evaluations: every row of the XPath tables
// read through the public face gives the driver's answer, whole or blocked
// every step; requested types, single nodes, iterators and snapshots;
// kept evaluations and reference counts; variables known only when run;
// failures and out of memory.
#include "core/xslt/xpath/xpath_expr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xslt/tests/xpath/xpath_text_driver.h"
#include "core/xslt/tests/xpath/xpath_text_rows.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"

namespace {

using xpath_test::Utf8;
using xpath_test::Wide16;
using xpath_test::XmlTree;

// Checks compiled expressions by compiling a text, creating an evaluation, giving it a context
// node and reading a result through its Get calls. Line turns any result into one line of text, so
// the same answer can be compared with the driver's, or between a run in one go and a run stopped
// after every step. Started pairs an expression with one evaluation for the tests that call the
// Get methods directly. An evaluation holds a reference on its expression until it is freed, and
// the tests check that count after runs, after abandoned runs and after refused allocations. The
// memory tests refuse one allocation at a time and then expect either a full answer or the
// out-of-memory status.
class XPathExprTest : public doctree_test::DoctreeFixture {};

// The returned reference is not released here or by the callers: each one hands it straight to
// SetContext. If Make fails the expectation is recorded and the null pointer is still returned.
XPathNodeRef* RootOf(XmlTree& tree) {
  XPathNodeRef* root = nullptr;
  EXPECT_EQ(XPathNodeRef::Make(&root, tree.view.get(), tree.Root()), STATUS_OK);
  return root;
}

// Calls the operation again while it answers 2.
template <class Operation>
Status Settle(Operation&& operation, int32_t* blocks = nullptr) {
  // The cap turns an evaluation that makes no progress into a returned STATUS_XPATH_BLOCKED, which
  // the callers see as a failure, where an open loop would hang the test. The blocks counter is
  // only added to, never cleared, so one counter can total several Get calls or a whole table of
  // rows.
  for (int32_t i = 0; i < 1000000; ++i) {
    const Status status = operation();
    if (status != STATUS_XPATH_BLOCKED) return status;
    if (blocks) ++*blocks;
  }
  return STATUS_XPATH_BLOCKED;
}

// The answer as the driver writes it, read through an evaluation.
std::string Line(XPathExpr* expr, XmlTree& tree, uint64_t budget, bool unordered, int32_t* blocks) {
  // The evaluation is created, given a context, read and freed inside this one call, so the
  // expression's reference count is the same before and after. A budget of 0 is the run in one go;
  // with 1, each Get may have to be called many times, which is why every read goes through
  // Settle.
  XPathEvaluation* evaluation = nullptr;
  EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  EXPECT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
  evaluation->SetStepBudget(budget);
  // One acceptable type is offered for each kind of result, so the reported type follows the
  // expression itself and picks the prefix of the line: a number, a boolean, a string or a node
  // set. Node sets are asked for as an ordered snapshot, which makes the paths comparable without
  // sorting.
  evaluation->SetRequestedTypes(XPATH_TYPE_NUMBER, XPATH_TYPE_BOOLEAN, XPATH_TYPE_STRING,
                                XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER);
  uint32_t type = 0;
  // This stays the answer when typing or reading ends in anything but STATUS_XPATH_DONE, so a
  // failed run shows up as a different line in the caller's comparison.
  std::string line = "failed";
  Status status = Settle([&] { return evaluation->GetResultType(&type); }, blocks);
  if (status == STATUS_XPATH_DONE && type == XPATH_TYPE_NUMBER) {
    double number = 0;
    if (Settle([&] { return evaluation->GetNumber(&number); }, blocks) == STATUS_XPATH_DONE)
      line = xpath_test::NumberLine(number);
  } else if (status == STATUS_XPATH_DONE && type == XPATH_TYPE_BOOLEAN) {
    bool value = false;
    if (Settle([&] { return evaluation->GetBoolean(&value); }, blocks) == STATUS_XPATH_DONE)
      line = value ? "b:true" : "b:false";
  } else if (status == STATUS_XPATH_DONE && type == XPATH_TYPE_STRING) {
    const uni_char* text = nullptr;
    if (Settle([&] { return evaluation->GetString(&text); }, blocks) == STATUS_XPATH_DONE)
      line = "s:" + xpath_test::JsonString(Utf8(text));
  } else if (status == STATUS_XPATH_DONE) {
    uint32_t count = 0;
    if (Settle([&] { return evaluation->GetSnapshotLength(&count); }, blocks) ==
        STATUS_XPATH_DONE) {
      std::vector<std::string> paths;
      for (uint32_t i = 0; i < count; ++i) {
        XPathNodeRef* node = nullptr;
        EXPECT_EQ(evaluation->GetSnapshotItem(&node, i), STATUS_OK);
        // A node of kind index 0 is counted but gets no path. For a set holding the tree's root
        // and the element r, count is 2 and only one path is written: "N:2 /1".
        if (node->GetKindIndex() != 0) paths.push_back(xpath_test::NodePath(node->Item()));
      }
      XPathNodeRef* beyond = nullptr;
      // Valid indexes run from 0 to count - 1, so asking for index count must be refused; with a
      // count of 3, item 3 is an error and not a null node.
      EXPECT_EQ(evaluation->GetSnapshotItem(&beyond, count), STATUS_ERROR);
      // Sorting as text makes the line independent of the order the nodes were served in, for rows
      // where the order is not part of the answer.
      if (unordered) std::sort(paths.begin(), paths.end());
      line = "N:" + std::to_string(count);
      for (const std::string& path : paths) line += " " + path;
    }
  }
  // Freed only after the line is built, because the text and nodes read above were obtained from
  // the evaluation and are not released separately.
  XPathEvaluation::Free(evaluation);
  return line;
}

// The caller owns the returned declarations and deletes them once the last expression has been
// compiled with them. An empty list gives a valid object with no prefix set.
XPathNamespaces* Declarations(const std::vector<std::pair<std::string, std::string>>& prefixes) {
  XPathNamespaces* declarations = nullptr;
  EXPECT_EQ(XPathNamespaces::Make(&declarations), STATUS_OK);
  for (const auto& [prefix, uri] : prefixes)
    EXPECT_EQ(declarations->Set(Wide16(prefix).c_str(), Wide16(uri).c_str()), STATUS_OK);
  return declarations;
}

// The driver's answer is the reference. Each row is compiled once and evaluated twice, first
// without a budget and then with one step a call, and both lines must equal the driver's.
TEST_F(XPathExprTest, EveryRowThroughAnEvaluationGivesTheDriversAnswer) {
  std::map<std::string, std::unique_ptr<XmlTree>> trees;
  for (const xpath_test::OracleDocument& document : xpath_test::RowDocuments()) {
    // RowDocumentText sets this for documents whose tree has to be built detached; it starts false
    // for each document, so one document's setting cannot reach the next.
    bool detach = false;
    const std::string text = xpath_test::RowDocumentText(document, &detach);
    trees[document.name] = std::make_unique<XmlTree>(text, detach);
  }
  XPathNamespaces* declarations = Declarations(xpath_test::RowPrefixes());
  xpath_test::EvalOptions options;
  // The driver gets the same prefixes as the expressions, since otherwise a prefixed name could
  // resolve on one side and be refused on the other.
  for (const auto& [prefix, uri] : xpath_test::RowPrefixes()) options.prefixes[prefix] = uri;
  const std::vector<xpath_test::TextRow> rows = xpath_test::RowsAsText();
  // Guards against an empty or cut table, with which the loop below would pass without checking
  // anything.
  ASSERT_GT(rows.size(), 50u);
  int32_t blocks = 0;
  for (const xpath_test::TextRow& row : rows) {
    XmlTree& tree = *trees[row.document];
    ASSERT_TRUE(tree.view);
    options.unordered = row.unordered;
    const xpath_test::Evaluation driver =
        xpath_test::EvaluateText(tree.view.get(), tree.Root(), row.xpath, options);
    XPathExpr* expr = nullptr;
    const std::u16string text = Wide16(row.xpath);
    UniString message;
    const Status made = XPathExpr::MakeWithNamespaces(&expr, text.c_str(), declarations, &message);
    if (driver.status != STATUS_OK) {
      // Refused when compiled, with the same message.
      EXPECT_EQ(made, driver.status) << row.xpath;
      EXPECT_EQ(Utf8(message.CStr()), driver.error) << row.xpath;
      // A refused compilation leaves no expression behind, so there is nothing to release before
      // the next row.
      continue;
    }
    ASSERT_EQ(made, STATUS_OK) << row.xpath;
    EXPECT_EQ(Line(expr, tree, 0, row.unordered, nullptr), driver.line) << row.xpath;
    // Only this pass adds to blocks. It reuses the expression of the pass before, so it also shows
    // that an earlier full run does not change what a stepped run answers.
    EXPECT_EQ(Line(expr, tree, 1, row.unordered, &blocks), driver.line) << row.xpath << " blocked";
    // Both evaluations are freed by now, so the only reference left is the one from compiling; a
    // higher count would mean an evaluation kept one.
    EXPECT_EQ(expr->References(), 1u) << row.xpath;
    expr->DecRef();
  }
  // Shows that the step budget really interrupted the runs: on average there must be more than one
  // block a row. Without this, a budget that was ignored would pass every comparison above.
  EXPECT_GT(blocks, static_cast<int32_t>(rows.size()));
  delete declarations;
}

// Owns an expression and one evaluation with the tree's root as context, position 1 of 1. When
// compiling fails, both pointers stay null and error holds the message, so a test checks
// evaluation before using it. The tree must outlive the object, which the tests get by declaring
// the tree first.
struct Started {
  XPathExpr* expr = nullptr;
  XPathEvaluation* evaluation = nullptr;
  std::string error;
  Started(const char* text, XmlTree& tree) {
    UniString message;
    const std::u16string source = Wide16(text);
    if (XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr, &message) != STATUS_OK) {
      error = Utf8(message.CStr());
      return;
    }
    EXPECT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
    EXPECT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
  }
  // The order matters: the evaluation holds a reference of its own, so it goes first and the count
  // must then be back to 1. After a failed compilation the evaluation is null, which Free accepts,
  // and there is no expression to release.
  ~Started() {
    XPathEvaluation::Free(evaluation);
    if (expr) {
      EXPECT_EQ(expr->References(), 1u);
      expr->DecRef();
    }
  }
};

// Node paths give the position at each level: r is /1, its children are /1/1 (a, "1"), /1/2 (b),
// /1/3 (a, "x") and /1/4 (c), and the a inside b is /1/2/1 ("2"). The expected counts and paths in
// the tests below rest on this shape, such as count(//a) being 3.
const char* const DOCUMENT = "<r><a>1</a><b><a>2</a></b><a>x</a><c/></r>";

// Covers the type reported without a request, a conversion that is asked for, and requests that
// cannot be met.
TEST_F(XPathExprTest, TheRequestedTypesDecideTheReportedOne) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  Started count("count(//a)", tree);
  ASSERT_TRUE(count.evaluation) << count.error;
  uint32_t type = 0;
  EXPECT_EQ(count.evaluation->GetResultType(&type), STATUS_XPATH_DONE);
  EXPECT_EQ(type, XPATH_TYPE_NUMBER);
  // The same evaluation is asked again with another type and no new context: the reported type
  // changes to string, and the number 3 is then read as "3".
  count.evaluation->SetRequestedType(XPATH_TYPE_STRING);
  EXPECT_EQ(count.evaluation->GetResultType(&type), STATUS_XPATH_DONE);
  EXPECT_EQ(type, XPATH_TYPE_STRING);
  const uni_char* text = nullptr;
  EXPECT_EQ(count.evaluation->GetString(&text), STATUS_XPATH_DONE);
  EXPECT_EQ(Utf8(text), "3");
  // Node results from a number are refused.
  XPathNodeRef* node = nullptr;
  // A number can become a string or a boolean but not a node, so the call fails and leaves a
  // message. Scalar conversions in the other direction, from nodes, are checked next.
  EXPECT_EQ(count.evaluation->GetSingleNode(&node), STATUS_ERROR);
  EXPECT_NE(count.evaluation->GetErrorMessage(), nullptr);

  Started first("//a", tree);
  double number = 0;
  // A node set converts to a number or string through its first node in document order, here /1/1
  // with the text 1, and to a boolean by being non-empty. Three different Gets in a row on one
  // evaluation must each see the set from its start.
  EXPECT_EQ(first.evaluation->GetNumber(&number), STATUS_XPATH_DONE);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(first.evaluation->GetString(&text), STATUS_XPATH_DONE);
  EXPECT_EQ(Utf8(text), "1");
  bool value = false;
  EXPECT_EQ(first.evaluation->GetBoolean(&value), STATUS_XPATH_DONE);
  EXPECT_TRUE(value);
  EXPECT_EQ(first.evaluation->GetErrorMessage(), nullptr);
  Started none("//none", tree);
  EXPECT_EQ(none.evaluation->GetNumber(&number), STATUS_XPATH_DONE);
  // Only NaN is unequal to itself. An empty node set converts to the empty string, and that string
  // is not a number.
  EXPECT_NE(number, number);
  EXPECT_EQ(none.evaluation->GetString(&text), STATUS_XPATH_DONE);
  EXPECT_EQ(Utf8(text), "");
  Started zero("//a[. = 'x']", tree);
  // With no type accepted at all, typing itself fails, even though the expression is valid and has
  // a matching node.
  zero.evaluation->SetRequestedType(0);
  EXPECT_EQ(zero.evaluation->GetResultType(&type), STATUS_ERROR);
  EXPECT_EQ(Utf8(zero.evaluation->GetErrorMessage()), "unknown error");
}

TEST_F(XPathExprTest, SingleNodesIteratorsAndSnapshots) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  {
    // Reversed: any order may answer the last a first.
    Started any("(//a)[last()] | //a", tree);
    // The order flag is what makes /1/1 the required answer; the left side of the union would
    // otherwise be free to put /1/3 first.
    any.evaluation->SetRequestedType(XPATH_TYPE_SINGLE_NODE | XPATH_TYPE_DOCUMENT_ORDER);
    XPathNodeRef* node = nullptr;
    EXPECT_EQ(any.evaluation->GetSingleNode(&node), STATUS_XPATH_DONE);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(xpath_test::NodePath(node->Item()), "/1/1");
    XPathNodeRef* again = nullptr;
    EXPECT_EQ(any.evaluation->GetSingleNode(&again), STATUS_XPATH_DONE);
    // The same pointer comes back, so the evaluation holds on to the node it answered with. The
    // test releases neither pointer.
    EXPECT_EQ(again, node);
  }
  {
    Started each("//a | //c", tree);
    std::vector<std::string> seen;
    XPathNodeRef* node = nullptr;
    for (;;) {
      // No type has been requested, so the iterator must work without one. A null node together
      // with STATUS_XPATH_DONE marks the end, which is different from a failed call.
      ASSERT_EQ(each.evaluation->GetNextNode(&node), STATUS_XPATH_DONE);
      if (!node) break;
      seen.push_back(xpath_test::NodePath(node->Item()));
    }
    // An iterator without the order flag promises no order, so only the set of nodes is compared;
    // a node served twice would still show as an extra entry.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"/1/1", "/1/2/1", "/1/3", "/1/4"}));
    // Asking again after the end must go on answering null and must not start the iteration over.
    EXPECT_EQ(each.evaluation->GetNextNode(&node), STATUS_XPATH_DONE);
    EXPECT_EQ(node, nullptr);
  }
  {
    Started snapshot("//a", tree);
    snapshot.evaluation->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT);
    uint32_t count = 0;
    EXPECT_EQ(snapshot.evaluation->GetSnapshotLength(&count), STATUS_XPATH_DONE);
    EXPECT_EQ(count, 3u);
    // Kept: with no step left, nothing is evaluated again.
    snapshot.evaluation->SetStepBudget(1);
    EXPECT_EQ(snapshot.evaluation->GetSnapshotLength(&count), STATUS_XPATH_DONE);
    EXPECT_EQ(count, 3u);
  }
}

// GetString and GetBoolean need the first node, so they have to run the set from its start while
// GetNextNode is in the middle of it. The iteration must go on with its third node afterwards,
// both in one go and when blocked at every step.
TEST_F(XPathExprTest, AskingForTheFirstNodeDuringAnIterationLosesNoNodeOfIt) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  for (const uint64_t budget : {0u, 1u}) {
    Started each("//a | //c", tree);
    each.evaluation->SetRequestedType(XPATH_TYPE_NODE_ITERATOR | XPATH_TYPE_DOCUMENT_ORDER);
    each.evaluation->SetStepBudget(budget);
    std::vector<std::string> seen;
    // The cap bounds the calls, not the nodes: with a budget of 1 most calls may be blocked, and a
    // run that never ended would leave the loop here and fail the comparison below.
    for (int32_t call = 0; call < 100000; ++call) {
      XPathNodeRef* node = nullptr;
      const Status status = each.evaluation->GetNextNode(&node);
      if (status == STATUS_XPATH_BLOCKED) continue;
      ASSERT_EQ(status, STATUS_XPATH_DONE);
      if (!node) break;
      seen.push_back(xpath_test::NodePath(node->Item()));
      // At this point /1/1 and /1/2/1 have been served. The string must still be "1", from the
      // first node, and not "2" from the current one, and the next node served must be /1/3.
      if (seen.size() == 2) {
        // The first-node answers run the same nodes again in between.
        const uni_char* text = nullptr;
        Status asked = STATUS_XPATH_BLOCKED;
        while (asked == STATUS_XPATH_BLOCKED) asked = each.evaluation->GetString(&text);
        ASSERT_EQ(asked, STATUS_XPATH_DONE);
        EXPECT_EQ(Utf8(text), "1");
        bool any = false;
        asked = STATUS_XPATH_BLOCKED;
        while (asked == STATUS_XPATH_BLOCKED) asked = each.evaluation->GetBoolean(&any);
        EXPECT_TRUE(any);
      }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"/1/1", "/1/2/1", "/1/3", "/1/4"}))
        << "budget " << budget;
  }
}

TEST_F(XPathExprTest, AnIdCallOverOneStringServesEachElementOnceInDocumentOrderForEveryUse) {
  // Tokens out of document order, repeated and without an element: every
  // use, asked for document order or not, whole or blocked after each step,
  // sees each element once and in document order.
  XmlTree tree("<r><a xml:id='p'/><b><c xml:id='q'/></b><d xml:id='s'/></r>", false);
  ASSERT_TRUE(tree.view);
  const std::vector<std::string> ordered = {"/1/1", "/1/2/1", "/1/3"};
  const uint32_t uses[] = {
      XPATH_TYPE_NODE_ITERATOR, XPATH_TYPE_NODE_ITERATOR | XPATH_TYPE_DOCUMENT_ORDER,
      XPATH_TYPE_NODE_SNAPSHOT, XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER};
  // In the first row s is /1/3, p is /1/1, q is /1/2/1 and zz names no element, so seven tokens
  // leave three elements. The second row's argument is put together at run time to 's q p s', so
  // it is not a literal the compiler can read directly.
  for (const char* row : {"id('s p zz s q p')", "id(concat('s q', ' p s'))"}) {
    for (const uint32_t use : uses) {
      for (const uint64_t budget : {0u, 1u}) {
        Started run(row, tree);
        ASSERT_TRUE(run.evaluation) << run.error;
        run.evaluation->SetRequestedType(use);
        run.evaluation->SetStepBudget(budget);
        std::vector<std::string> seen;
        // Blocks are counted afresh for each run, over all its Get calls, but only the snapshot
        // case has a required minimum.
        int32_t blocks = 0;
        if (use & XPATH_TYPE_NODE_SNAPSHOT) {
          uint32_t count = 0;
          ASSERT_EQ(Settle([&] { return run.evaluation->GetSnapshotLength(&count); }, &blocks),
                    STATUS_XPATH_DONE);
          for (uint32_t i = 0; i < count; ++i) {
            XPathNodeRef* node = nullptr;
            ASSERT_EQ(run.evaluation->GetSnapshotItem(&node, i), STATUS_OK);
            seen.push_back(xpath_test::NodePath(node->Item()));
          }
        } else {
          for (;;) {
            XPathNodeRef* node = nullptr;
            ASSERT_EQ(Settle([&] { return run.evaluation->GetNextNode(&node); }, &blocks),
                      STATUS_XPATH_DONE);
            if (!node) break;
            seen.push_back(xpath_test::NodePath(node->Item()));
          }
        }
        EXPECT_EQ(seen, ordered) << row << " use " << use << " budget " << budget;
        // A snapshot is one call: with one step a call it blocks after the
        // look-up's first element and after every element since.
        if (budget && (use & XPATH_TYPE_NODE_SNAPSHOT)) {
          EXPECT_GE(blocks, 3) << row << " use " << use;
        }
      }
    }
    Started first(row, tree);
    // Document order is not requested here, yet the answer has to be p's element, although s comes
    // first in both token lists.
    first.evaluation->SetRequestedType(XPATH_TYPE_SINGLE_NODE);
    XPathNodeRef* node = nullptr;
    ASSERT_EQ(first.evaluation->GetSingleNode(&node), STATUS_XPATH_DONE);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(xpath_test::NodePath(node->Item()), "/1/1") << row;
  }
}

// Follows one expression through several evaluations and checks the reference count at each step:
// 1 for the maker and 1 for each evaluation in use.
TEST_F(XPathExprTest, AnEndedEvaluationIsKeptForTheNextRunAndCountsNoReference) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XPathExpr* expr = nullptr;
  ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, u"count(//a) + 1", nullptr), STATUS_OK);
  XPathEvaluation* unused = nullptr;
  ASSERT_EQ(XPathExpr::CreateEvaluation(&unused, expr), STATUS_OK);
  EXPECT_EQ(expr->References(), 2u);
  XPathEvaluation::Free(unused);
  // The freed evaluation is kept by the expression but no longer counted. If it still held its
  // reference, the expression and its kept evaluation would keep each other alive and the last
  // DecRef would never free them.
  EXPECT_EQ(expr->References(), 1u);
  XPathEvaluation* first = nullptr;
  ASSERT_EQ(XPathExpr::CreateEvaluation(&first, expr), STATUS_OK);
  // The same address shows that the kept evaluation was handed out again. Only the pointer value
  // of unused is compared; it was given up by the Free above.
  EXPECT_EQ(first, unused);
  // Two runs at once: the second has a state of its own.
  XPathEvaluation* second = nullptr;
  ASSERT_EQ(XPathExpr::CreateEvaluation(&second, expr), STATUS_OK);
  EXPECT_NE(second, first);
  // The maker's reference plus one for each of the two running evaluations.
  EXPECT_EQ(expr->References(), 3u);
  for (XPathEvaluation* evaluation : {first, second}) {
    ASSERT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
    double number = 0;
    EXPECT_EQ(evaluation->GetNumber(&number), STATUS_XPATH_DONE);
    // Three a elements plus 1. Each evaluation has its own context, so both must reach the answer
    // even though they are open at the same time.
    EXPECT_EQ(number, 4);
  }
  XPathEvaluation::Free(first);
  XPathEvaluation::Free(second);
  EXPECT_EQ(expr->References(), 1u);
  // The kept one starts afresh: no context is left from its last run.
  XPathEvaluation* reused = nullptr;
  ASSERT_EQ(XPathExpr::CreateEvaluation(&reused, expr), STATUS_OK);
  double number = 0;
  // SetContext is left out on purpose. If the context of the earlier run had survived, this would
  // answer 4 in place of the error.
  EXPECT_EQ(reused->GetNumber(&number), STATUS_ERROR);
  EXPECT_EQ(Utf8(reused->GetErrorMessage()), "evaluation error: no context node");
  XPathEvaluation::Free(reused);
  expr->DecRef();
  XPathEvaluation::Free(nullptr);
}

// Each row is first answered in full, then abandoned in two ways, after one node and after
// blocking, and answered in full again. The rows use unions, id calls and positions because these
// carry state from one node to the next.
TEST_F(XPathExprTest, AnEvaluationLeftInTheMiddleOfARunServesTheNextRunWhole) {
  // The kept evaluation's producers are not reset one by one when it ends:
  // a run left after one node or blocked after a few steps must leave
  // nothing of itself to the next run of the same evaluation.
  XmlTree tree("<r><a xml:id='p'>1</a><b><a xml:id='q'>2</a></b><a>x</a><c/></r>", false);
  ASSERT_TRUE(tree.view);
  const char* const rows[] = {"//a | //c",
                              "//a | //b",
                              "id('q p q')",
                              "(//a)[last()] | //c",
                              "//*[position() mod 2 = 0]",
                              "id('q p')/.. | //c"};
  for (const char* row : rows) {
    const std::u16string source = Wide16(row);
    XPathExpr* expr = nullptr;
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr), STATUS_OK) << row;
    const std::string whole = Line(expr, tree, 0, false, nullptr);
    // The baseline must be a non-empty node set. Otherwise the runs below could not be left in the
    // middle, and comparing against an empty answer would hide leftover nodes.
    ASSERT_NE(whole.rfind("N:", 0), std::string::npos) << row << ": " << whole;
    ASSERT_NE(whole, "N:0") << row;
    for (const bool blocked : {false, true}) {
      XPathEvaluation* left = nullptr;
      ASSERT_EQ(XPathExpr::CreateEvaluation(&left, expr), STATUS_OK);
      ASSERT_EQ(left->SetContext(RootOf(tree), 1, 1), STATUS_OK);
      if (blocked) {
        // Two steps are too few for any of these snapshots, so the first call has to block; it is
        // not called again, which leaves the run unfinished.
        left->SetStepBudget(2);
        left->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER);
        uint32_t count = 0;
        EXPECT_EQ(left->GetSnapshotLength(&count), STATUS_XPATH_BLOCKED) << row;
      } else {
        XPathNodeRef* node = nullptr;
        ASSERT_EQ(left->GetNextNode(&node), STATUS_XPATH_DONE) << row;
        EXPECT_NE(node, nullptr) << row;
      }
      XPathEvaluation::Free(left);
      // The next run takes the evaluation just left.
      XPathEvaluation* next = nullptr;
      ASSERT_EQ(XPathExpr::CreateEvaluation(&next, expr), STATUS_OK);
      // Without this check the test could pass by getting a new evaluation, which has nothing left
      // over. The evaluation is then freed unused so that Line can take the same one.
      EXPECT_EQ(next, left) << row;
      XPathEvaluation::Free(next);
      EXPECT_EQ(Line(expr, tree, 0, false, nullptr), whole)
          << row << (blocked ? " blocked" : " after one node");
    }
    EXPECT_EQ(expr->References(), 1u) << row;
    expr->DecRef();
  }
}

// A position() or last() inside a predicate refers to the predicate's own node list, so
// //a[position() = last()] depends on nothing outside, while the same functions at the top level
// do.
TEST_F(XPathExprTest, ContextDependenciesComeFromTheCompiledForm) {
  const struct {
    const char16_t* text;
    uint32_t dependencies;
  } rows[] = {{u"//a", 0},
              {u"position() = 2", XPATH_DEPENDS_ON_POSITION},
              {u"last()", XPATH_DEPENDS_ON_SIZE},
              {u"//a[position() = last()]", 0},
              {u"1 + 2", 0}};
  for (const auto& row : rows) {
    XPathExpr* expr = nullptr;
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, row.text, nullptr), STATUS_OK);
    EXPECT_EQ(expr->GetContextDependencies(), row.dependencies)
        << Utf8(reinterpret_cast<const uni_char*>(row.text));
    expr->DecRef();
  }
}

// Only the outermost operation decides. In //a[. = //b/a] the comparison and the second path sit
// inside a predicate, so the result is still a node set, whereas //a = 2 is a boolean and -//a a
// number.
TEST_F(XPathExprTest, APathIsANodeSetOnlyWhenItIsTheWholeExpression) {
  XmlTree tree("<r><a xml:id='p'>1</a><b><a>2</a></b><a>3</a></r>", false);
  const struct {
    const char* text;
    bool node_set;
  } rows[] = {
      {"//a", true},         {"/r/b/a", true},         {"//a[2]", true},
      {"(//a)[2]/..", true}, {"id('p')/..", true},     {"//b | //a", true},
      {"-//a", false},       {"- - /r/a", false},      {"count(//a)", false},
      {"//a = 2", false},    {"//a[. = //b/a]", true}, {"string(//a[last()])", false},
  };
  xpath_test::EvalOptions options;
  for (const auto& row : rows) {
    const xpath_test::Evaluation driver =
        xpath_test::EvaluateText(tree.view.get(), tree.Root(), row.text, options);
    ASSERT_EQ(driver.status, STATUS_OK) << row.text;
    XPathExpr* expr = nullptr;
    const std::u16string text = Wide16(row.text);
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text.c_str(), nullptr), STATUS_OK) << row.text;
    EXPECT_EQ(expr->IsNodeSet(), row.node_set) << row.text;
    EXPECT_EQ(Line(expr, tree, 0, false, nullptr), driver.line) << row.text;
    EXPECT_EQ(Line(expr, tree, 1, false, nullptr), driver.line) << row.text << " blocked";
    expr->DecRef();
  }
  // Text after a path is still refused with the parser's message.
  UniString message;
  XPathExpr* failed = nullptr;
  // Characters are counted from 1 and the space counts too, so in "//a )" the closing bracket is
  // character 5.
  EXPECT_EQ(XPathExpr::MakeWithNamespaces(&failed, u"//a )", nullptr, &message), STATUS_ERROR);
  EXPECT_EQ(failed, nullptr);
  EXPECT_EQ(Utf8(message.CStr()), "parse error (character 5): expected '<EOF>', got ')'");
}

TEST_F(XPathExprTest, ConstantsNeedNoContextAndFailuresGiveTheirMessages) {
  XPathExpr* expr = nullptr;
  ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, u"1 + 2", nullptr), STATUS_OK);
  XPathEvaluation* evaluation = nullptr;
  ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  double number = 0;
  // No SetContext call comes before this: an expression that reads no node, position or size can
  // be run at once.
  EXPECT_EQ(evaluation->GetNumber(&number), STATUS_XPATH_DONE);
  EXPECT_EQ(number, 3);
  XPathEvaluation::Free(evaluation);
  expr->DecRef();

  const struct {
    const char* text;
    const char* message;
  } failures[] = {
      {"1 +", "parse error (character 4): unexpected token '<EOF>'"},
      {"foo()", "compilation error (characters 1-5, \"foo()\"): unknown function called: 'foo'"},
      {"$v", "compilation error (characters 1-2, \"$v\"): reference to undefined variable: 'v'"},
      {"1 2", "parse error (character 3): expected '<EOF>', got '2'"},
  };
  for (const auto& row : failures) {
    UniString message;
    // A pointer that is neither null nor valid shows that a failed compilation writes null to its
    // output and does not just leave it alone. It is never followed.
    XPathExpr* failed = reinterpret_cast<XPathExpr*>(1);
    const std::u16string text = Wide16(row.text);
    EXPECT_EQ(XPathExpr::MakeWithNamespaces(&failed, text.c_str(), nullptr, &message), STATUS_ERROR)
        << row.text;
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(Utf8(message.CStr()), row.message) << row.text;
  }
}

TEST_F(XPathExprTest, ASumWithMoreSlotsOfAKindThanAStateHoldsFailsEveryRun) {
  // Each "+" takes one integer and one number slot: 1,025 terms fill the
  // 1,024 a state holds, 65,537 make 65,536, which a count of 16 bits
  // would take for none.
  const struct {
    int terms;
    Status status;
  } rows[] = {{1025, STATUS_XPATH_DONE}, {1026, STATUS_ERROR}, {65537, STATUS_ERROR}};
  for (const auto& row : rows) {
    std::u16string source = u"1";
    // One term is already there, so the text has terms - 1 plus signs. 1025 terms need 1024 slots
    // and fit, 1026 need one too many, and 65537 need 65536, which is 0 when cut to 16 bits.
    for (int i = 1; i < row.terms; ++i) source += u"+1";
    XPathExpr* expr = nullptr;
    // The size does not make compiling or creating an evaluation fail; the error comes only from
    // the Get call. Running twice checks that the second evaluation of the same expression gives
    // the same status as the first.
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr), STATUS_OK) << row.terms;
    for (int run = 0; run < 2; ++run) {
      XPathEvaluation* evaluation = nullptr;
      ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
      double number = 0;
      EXPECT_EQ(evaluation->GetNumber(&number), row.status) << row.terms;
      if (row.status == STATUS_XPATH_DONE) EXPECT_EQ(number, row.terms);
      XPathEvaluation::Free(evaluation);
    }
    expr->DecRef();
  }
}

// In the second row //a gives "1", //a[2] gives "x" as the only a that is the second among its
// parent's, and substring-before gives "a", together "1-xa". In the third, //c and //a[3] add
// nothing, the spaces are trimmed to "y", and that becomes "z".
TEST_F(XPathExprTest, AnEndedEvaluationFreesWhatItsRunFilledWhenItGoes) {
  // Texts, messages and slots an ended run leaves filled are freed whether
  // the evaluation goes with its expression (kept) or at once (not kept):
  // the leak check of the test build finds any left.
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  const struct {
    const char* text;
    bool with_context;
    const char* expected;
  } rows[] = {
      {"string(//a)", true, "1"},
      {"concat(//a, '-', //a[2], substring-before('ab', 'b'))", true, "1-xa"},
      {"translate(normalize-space(concat(' ', //c, //a[3], '  y ')), 'y', 'z')", true, "z"},
      {"//a", false, "evaluation error: no context node"},
  };
  for (const auto& row : rows) {
    for (const bool kept : {true, false}) {
      const std::u16string source = Wide16(row.text);
      XPathExpr* expr = nullptr;
      ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr), STATUS_OK)
          << row.text;
      XPathEvaluation* evaluation = nullptr;
      ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
      if (row.with_context) ASSERT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
      // Points into the evaluation's own result, so it is compared before either order of release
      // below.
      const uni_char* text = nullptr;
      const Status status = evaluation->GetString(&text);
      if (row.with_context) {
        ASSERT_EQ(status, STATUS_XPATH_DONE) << row.text;
        EXPECT_EQ(Utf8(text), row.expected) << row.text;
      } else {
        ASSERT_EQ(status, STATUS_ERROR) << row.text;
        EXPECT_EQ(Utf8(evaluation->GetErrorMessage()), row.expected) << row.text;
      }
      // Freeing the evaluation first gives it back to the expression, which frees it when it goes.
      // Dropping the expression's reference first leaves the evaluation holding the last one, so
      // the Free that follows has to end both.
      if (kept) {
        XPathEvaluation::Free(evaluation);
        expr->DecRef();
      } else {
        expr->DecRef();
        XPathEvaluation::Free(evaluation);
      }
    }
  }
}

// A variable whose value is the elements of one name.
class NodesProvider final : public XPathVariableProvider {
 public:
  // The nodes are borrowed: making a provider copies nothing.
  NodesProvider(XmlTreeView* tree, const std::vector<XmlTreeNode>* nodes) noexcept
      : tree_(tree), nodes_(nodes) {}
  uint32_t ResultType(const uint32_t*, int32_t) override { return 15; }
  uint32_t Flags() override { return 0; }
  // Starts a node set, then adds a new reference for each node. Any step that is refused ends the
  // call with XPATH_CALL_NO_MEMORY, and the nodes added so far stay in the result. References
  // passed to AddNode are not released here, and the stop value is not looked at, so the whole
  // list is offered.
  Status Read(XPathFunctionResult* result, void*, XPathSlotObject**) override {
    if (result->BeginNodeSet(false) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    // Backwards: the evaluation puts them in document order.
    for (auto at = nodes_->rbegin(); at != nodes_->rend(); ++at) {
      XPathNodeRef* ref = nullptr;
      if (XPathNodeRef::Make(&ref, tree_, *at) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
      int32_t stop = 0;
      if (result->AddNode(ref, &stop) != STATUS_OK) return XPATH_CALL_NO_MEMORY;
    }
    return XPATH_CALL_DONE;
  }

 private:
  XmlTreeView* tree_;
  // Points into the OneVariable that made this provider. That object, and the tree, must therefore
  // outlive every expression compiled with it; the tests declare it before the expression and
  // release the expression first.
  const std::vector<XmlTreeNode>* nodes_;
};

// Knows a single name, the variable v without a namespace, and no functions. Each lookup makes a
// new provider, and all of them share the one node list held here.
class OneVariable final : public XPathExtensions {
 public:
  OneVariable(XmlTreeView* tree, std::vector<XmlTreeNode> nodes)
      : tree_(tree), nodes_(std::move(nodes)) {}
  Status FindFunction(Own<XPathFunction>*, const XmlNsName&) noexcept override {
    return STATUS_ERROR;
  }
  Status FindVariable(Own<XPathVariableProvider>* out, const XmlNsName& name) noexcept override {
    // A name with a namespace is refused even if its local part is v. Not found is STATUS_ERROR,
    // kept apart from STATUS_NO_MEMORY below, so that a failed allocation is not reported as an
    // undefined variable.
    if (name.Uri() || std::u16string_view(name.Local()) != u"v") return STATUS_ERROR;
    *out = MakeOwn<NodesProvider>(tree_, &nodes_);
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }

 private:
  XmlTreeView* tree_;
  std::vector<XmlTreeNode> nodes_;
};

// The provider delivers /1/3, /1/2, /1/1, and the evaluation must serve them the other way round,
// both when iterated and when converted to a single value.
TEST_F(XPathExprTest, AVariablesNodesAreServedInDocumentOrder) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XmlTreeView* view = tree.view.get();
  const XmlTreeNode r = view->GetFirstChild(tree.Root());
  const XmlTreeNode a1 = view->GetFirstChild(r);
  const XmlTreeNode b = view->GetNextSibling(a1);
  const XmlTreeNode a3 = view->GetNextSibling(b);
  OneVariable extensions(view, {a1, b, a3});
  XPathExpr* expr = nullptr;
  ASSERT_EQ(XPathExpr::MakeWithExtensions(&expr, u"$v", nullptr, &extensions), STATUS_OK);
  XPathEvaluation* evaluation = nullptr;
  ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  ASSERT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
  uint32_t type = 0;
  EXPECT_EQ(evaluation->GetResultType(&type), STATUS_XPATH_DONE);
  // The value of $v is not known when the expression is compiled, so this type comes from running
  // it. No type was requested before this call.
  EXPECT_EQ(type, XPATH_TYPE_NODE_ITERATOR);
  evaluation->SetRequestedType(XPATH_TYPE_NODE_ITERATOR | XPATH_TYPE_DOCUMENT_ORDER);
  std::vector<std::string> seen;
  XPathNodeRef* node = nullptr;
  // The loop ends at the null node or at any other status; a run that fails early leaves the list
  // short and the comparison below catches it.
  while (evaluation->GetNextNode(&node) == STATUS_XPATH_DONE && node)
    seen.push_back(xpath_test::NodePath(node->Item()));
  EXPECT_EQ(seen, (std::vector<std::string>{"/1/1", "/1/2", "/1/3"}));
  const uni_char* text = nullptr;
  // The iteration above has reached its end, yet the string is again that of the first node, /1/1.
  EXPECT_EQ(evaluation->GetString(&text), STATUS_XPATH_DONE);
  EXPECT_EQ(Utf8(text), "1");
  XPathEvaluation::Free(evaluation);
  expr->DecRef();
  // Converted inside an expression, the first node in document order too.
  ASSERT_EQ(XPathExpr::MakeWithExtensions(&expr, u"concat(string($v), number($v), boolean($v))",
                                          nullptr, &extensions),
            STATUS_OK);
  ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
  ASSERT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
  EXPECT_EQ(evaluation->GetString(&text), STATUS_XPATH_DONE);
  EXPECT_EQ(Utf8(text), "11true");
  XPathEvaluation::Free(evaluation);
  expr->DecRef();
}

TEST_F(XPathExprTest, OutOfMemoryAnswersMinusTwoAndLeavesNothingBehind) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  const char16_t* const texts[] = {u"//a[. = 'x']", u"count(//a) > 1", u"string(//b)",
                                   u"//a | //c"};
  for (const char16_t* text : texts) {
    // The body runs repeatedly with allocations refused at different points, so each step may
    // fail. Every path out has to release what it has taken, and the only accepted failure is
    // STATUS_NO_MEMORY.
    const uint64_t runs = SweepAllocationFailures([&] {
      XPathExpr* expr = nullptr;
      const Status made = XPathExpr::MakeWithNamespaces(&expr, text, nullptr);
      if (made != STATUS_OK) {
        EXPECT_EQ(made, STATUS_NO_MEMORY);
        return;
      }
      XPathEvaluation* evaluation = nullptr;
      if (XPathExpr::CreateEvaluation(&evaluation, expr) == STATUS_OK) {
        // RootOf is not used here, because it expects success and would report a refused
        // allocation as a test failure.
        XPathNodeRef* root = nullptr;
        if (XPathNodeRef::Make(&root, tree.view.get(), tree.Root()) == STATUS_OK &&
            evaluation->SetContext(root, 1, 1) == STATUS_OK) {
          evaluation->SetRequestedTypes(1, 2, 4, XPATH_TYPE_NODE_SNAPSHOT);
          uint32_t type = 0;
          const Status typed = evaluation->GetResultType(&type);
          // The four texts give node sets, a boolean and a string. Node sets are read as a
          // snapshot and the others through GetString, which converts the boolean. When typing
          // itself failed, nothing is read and the evaluation is just freed.
          if (typed == STATUS_XPATH_DONE && type == XPATH_TYPE_NODE_SNAPSHOT) {
            uint32_t count = 0;
            const Status status = evaluation->GetSnapshotLength(&count);
            if (status != STATUS_XPATH_DONE) {
              EXPECT_EQ(status, STATUS_NO_MEMORY);
            }
          } else if (typed == STATUS_XPATH_DONE) {
            const uni_char* value = nullptr;
            const Status status = evaluation->GetString(&value);
            if (status != STATUS_XPATH_DONE) {
              EXPECT_EQ(status, STATUS_NO_MEMORY);
            }
          }
        }
        XPathEvaluation::Free(evaluation);
      }
      // Must hold whether creating the evaluation succeeded or not: a refused one may not leave
      // its reference on the expression.
      EXPECT_EQ(expr->References(), 1u);
      expr->DecRef();
    });
    EXPECT_GT(runs, 0u);
  }
}

// The ordering and duplicate-dropping producers come with the first
// evaluation: when they cannot be had, the expression is left as compiled
// and the next evaluation makes them and answers in full. Paths of growing
// length leave the room's last block fuller or emptier, so some first
// evaluations need memory of their own.
TEST_F(XPathExprTest, AFirstEvaluationRefusedForMemoryLeavesTheExpressionWhole) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  uint64_t refused = 0;
  std::u16string members = u"//b";
  for (int length = 0; length < 48; ++length) {
    // Adds one more path each round, up to //a[48]. Beyond //a[2] these match nothing in the small
    // document, so the compiled form grows while the answer stays the same.
    members += u" | //a[" + Wide16(std::to_string(length + 1)) + u"]";
    // Parents and ancestors of several nodes come out of order and twice.
    const std::u16string text = u"(" + members + u")/ancestor::*/..";
    XPathExpr* fresh = nullptr;
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&fresh, text.c_str(), nullptr), STATUS_OK);
    const std::string expected = Line(fresh, tree, 0, false, nullptr);
    fresh->DecRef();
    // The ancestors are r and b, whose parents are the tree's root and r. That makes two nodes,
    // but the root has no path in the line, so only /1 is shown.
    ASSERT_EQ(expected, "N:2 /1");
    for (uint64_t nth = 1; nth < 100; ++nth) {
      XPathExpr* expr = nullptr;
      // A new expression for each attempt, because the first evaluation of one expression makes
      // producers that later ones find in place, and the refusal has to hit that first making.
      ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text.c_str(), nullptr), STATUS_OK);
      CoreAllocator::FailNthAllocation(nth);
      XPathEvaluation* evaluation = nullptr;
      const Status created = XPathExpr::CreateEvaluation(&evaluation, expr);
      // Read before the next line turns the injection off. It tells whether the nth allocation was
      // reached at all.
      const bool hit = CoreAllocator::InjectedFailureHit();
      CoreAllocator::FailNthAllocation(0);
      if (created == STATUS_OK) {
        XPathEvaluation::Free(evaluation);
      } else {
        EXPECT_EQ(created, STATUS_NO_MEMORY);
        ++refused;
      }
      EXPECT_EQ(expr->References(), 1u);
      // Run with allocations working again, on the same expression that was just refused, so it
      // shows that nothing half made is in the way.
      EXPECT_EQ(Line(expr, tree, 0, false, nullptr), expected) << length << " " << nth;
      expr->DecRef();
      // Creating an evaluation took fewer than nth allocations, so higher numbers would refuse
      // nothing either and the next length can start.
      if (!hit) break;
    }
  }
  // Some attempt must really have been refused; if the compiled expression's block always had room
  // left, the loop would have tested nothing.
  EXPECT_GT(refused, 0u);
}

// Paths whose nodes come in document order or not, once or more than once,
// so that each needs other wrappers, with their nodes in document order.
struct OrderCase {
  const char16_t* text;
  // In document order and without duplicates. Sorting these paths as text gives the same order,
  // since each position is a single digit, and the test below relies on that when it sorts an
  // unordered iteration.
  std::vector<std::string> nodes;
};
// The second row meets r twice, from /1/1 and /1/3, and b once, so a duplicate has to be dropped.
// In the third, the a inside b reaches b and r, nearest first, while the others reach r alone, so
// order and duplicates both need work.
const OrderCase ORDER_CASES[] = {
    {u"//a", {"/1/1", "/1/2/1", "/1/3"}},
    {u"//a/..", {"/1", "/1/2"}},
    {u"//a/ancestor::*", {"/1", "/1/2"}},
    {u"//a/following-sibling::*", {"/1/2", "/1/3", "/1/4"}},
    {u"(//b | //c)/preceding-sibling::*", {"/1/1", "/1/2", "/1/3"}},
};

// The wrappers for an order are made when a run first asks for it: one
// made while another run of the expression is half-way through fits that
// run's state too, and the run then asks for other orders itself.
TEST_F(XPathExprTest, EveryOrderAskedInTurnWhileAnotherRunIsHalfWayThrough) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  for (const OrderCase& row : ORDER_CASES) {
    const std::string name = Utf8(row.text);
    XPathExpr* expr = nullptr;
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, row.text, nullptr), STATUS_OK) << name;
    XPathEvaluation* first = nullptr;
    ASSERT_EQ(XPathExpr::CreateEvaluation(&first, expr), STATUS_OK);
    ASSERT_EQ(first->SetContext(RootOf(tree), 1, 1), STATUS_OK);
    std::vector<std::string> iterated;
    XPathNodeRef* node = nullptr;
    // Takes one node in whatever order the default iterator has and stops there. The wrappers for
    // the second run's ordered snapshot are then added while this state is in use.
    ASSERT_EQ(first->GetNextNode(&node), STATUS_XPATH_DONE) << name;
    ASSERT_NE(node, nullptr) << name;
    iterated.push_back(xpath_test::NodePath(node->Item()));

    XPathEvaluation* second = nullptr;
    ASSERT_EQ(XPathExpr::CreateEvaluation(&second, expr), STATUS_OK);
    ASSERT_EQ(second->SetContext(RootOf(tree), 1, 1), STATUS_OK);
    second->SetRequestedType(XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER);
    uint32_t count = 0;
    ASSERT_EQ(second->GetSnapshotLength(&count), STATUS_XPATH_DONE) << name;
    std::vector<std::string> snapshot;
    for (uint32_t i = 0; i < count; ++i) {
      ASSERT_EQ(second->GetSnapshotItem(&node, i), STATUS_OK);
      snapshot.push_back(xpath_test::NodePath(node->Item()));
    }
    EXPECT_EQ(snapshot, row.nodes) << name;
    const uni_char* text = nullptr;
    ASSERT_EQ(second->GetString(&text), STATUS_XPATH_DONE) << name;
    const std::string first_text = Utf8(text);
    // Freed while the first run is still open, which must not disturb that run's state or the
    // wrappers it shares through the expression.
    XPathEvaluation::Free(second);

    // The first run goes on, with a look at the first node in between.
    first->SetRequestedType(XPATH_TYPE_SINGLE_NODE | XPATH_TYPE_DOCUMENT_ORDER);
    ASSERT_EQ(first->GetSingleNode(&node), STATUS_XPATH_DONE) << name;
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(xpath_test::NodePath(node->Item()), row.nodes[0]) << name;
    // Goes back to the iterator, which has to continue after the one node already taken and not
    // start over.
    first->SetRequestedType(XPATH_TYPE_NODE_ITERATOR);
    for (;;) {
      ASSERT_EQ(first->GetNextNode(&node), STATUS_XPATH_DONE) << name;
      if (!node) break;
      iterated.push_back(xpath_test::NodePath(node->Item()));
    }
    std::sort(iterated.begin(), iterated.end());
    // Equality after sorting rules out a lost node and one served twice, so duplicates must be
    // dropped even where no order was requested.
    EXPECT_EQ(iterated, row.nodes) << name;
    ASSERT_EQ(first->GetString(&text), STATUS_XPATH_DONE) << name;
    EXPECT_EQ(Utf8(text), first_text) << name;
    XPathEvaluation::Free(first);
    EXPECT_EQ(expr->References(), 1u) << name;
    expr->DecRef();
  }
}

// A wrapper refused for memory when a run first asks for its order leaves
// nothing half made: the Get answers -2 and the next run answers in full.
// Longer literals fill the room's block more, so that some wrappers need
// a block of their own.
TEST_F(XPathExprTest, AnOrderRefusedForMemoryOnItsFirstUseIsMadeByTheNextRun) {
  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  uint64_t refused = 0;
  for (size_t length = 0; length < 1000; length += 2) {
    // No a has a text of y's only, nor an empty one at length 0, so the predicate keeps all of
    // them at every length. The answer is always r and b, "N:2 /1 /1/2", and only the amount of
    // memory used by the literal changes.
    const std::u16string text =
        u"(//b | //a[. != '" + std::u16string(length, u'y') + u"'])/ancestor::*";
    for (const uint32_t type :
         {XPATH_TYPE_NODE_SNAPSHOT | XPATH_TYPE_DOCUMENT_ORDER, XPATH_TYPE_NODE_ITERATOR,
          XPATH_TYPE_SINGLE_NODE | XPATH_TYPE_DOCUMENT_ORDER}) {
      for (uint64_t nth = 1; nth < 100; ++nth) {
        XPathExpr* expr = nullptr;
        ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, text.c_str(), nullptr), STATUS_OK);
        XPathEvaluation* evaluation = nullptr;
        ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
        ASSERT_EQ(evaluation->SetContext(RootOf(tree), 1, 1), STATUS_OK);
        evaluation->SetRequestedType(type);
        // Armed only after compiling, creating the evaluation and setting the context, so that the
        // refusal falls into the Get call where the wrapper is made.
        CoreAllocator::FailNthAllocation(nth);
        Status status = STATUS_OK;
        XPathNodeRef* node = nullptr;
        uint32_t count = 0;
        // Each requested type has to be read by its matching Get. The single-node type also
        // carries the order flag, so it is tested by its bit and not by equality.
        if (type == XPATH_TYPE_NODE_ITERATOR) {
          status = evaluation->GetNextNode(&node);
        } else if (type & XPATH_TYPE_SINGLE_NODE) {
          status = evaluation->GetSingleNode(&node);
        } else {
          status = evaluation->GetSnapshotLength(&count);
        }
        const bool hit = CoreAllocator::InjectedFailureHit();
        CoreAllocator::FailNthAllocation(0);
        if (status != STATUS_XPATH_DONE) {
          EXPECT_EQ(status, STATUS_NO_MEMORY) << length << " " << nth;
          ++refused;
        }
        // Freed after a refused Get as well as after a successful one. Line then works on the same
        // expression, whose wrapper may or may not have been made.
        XPathEvaluation::Free(evaluation);
        EXPECT_EQ(Line(expr, tree, 0, false, nullptr), "N:2 /1 /1/2") << length << " " << nth;
        EXPECT_EQ(expr->References(), 1u);
        expr->DecRef();
        if (!hit) break;
      }
    }
  }
  EXPECT_GT(refused, 0u);
}

TEST_F(XPathExprTest, OutOfMemoryWhileCompilingAnyRowOrReadingAVariable) {
  XPathNamespaces* declarations = Declarations(xpath_test::RowPrefixes());
  std::vector<std::u16string> sources;
  for (const xpath_test::TextRow& row : xpath_test::RowsAsText())
    sources.push_back(Wide16(row.xpath));
  uint64_t total = 0;
  for (const std::u16string& source : sources) {
    total += SweepAllocationFailures([&] {
      XPathExpr* expr = nullptr;
      const Status made = XPathExpr::MakeWithNamespaces(&expr, source.c_str(), declarations);
      // Some rows do not compile even with enough memory, so STATUS_ERROR is accepted here beside
      // success. Any other status has to be STATUS_NO_MEMORY.
      if (made == STATUS_OK) {
        expr->DecRef();
      } else if (made != STATUS_ERROR) {
        EXPECT_EQ(made, STATUS_NO_MEMORY);
      }
    });
  }
  EXPECT_GT(total, sources.size());
  delete declarations;

  XmlTree tree(DOCUMENT, false);
  ASSERT_TRUE(tree.view);
  XmlTreeView* view = tree.view.get();
  const XmlTreeNode r = view->GetFirstChild(tree.Root());
  // The variable holds the first and last children of r, /1/1 and /1/4.
  OneVariable extensions(view, {view->GetFirstChild(r), view->GetLastChild(r)});
  const uint64_t runs = SweepAllocationFailures([&] {
    XPathExpr* expr = nullptr;
    const Status made = XPathExpr::MakeWithExtensions(
        &expr, u"count($v | //a) + string-length(string($v))", nullptr, &extensions);
    if (made != STATUS_OK) {
      EXPECT_EQ(made, STATUS_NO_MEMORY);
      return;
    }
    XPathEvaluation* evaluation = nullptr;
    if (XPathExpr::CreateEvaluation(&evaluation, expr) == STATUS_OK) {
      XPathNodeRef* root = nullptr;
      if (XPathNodeRef::Make(&root, view, tree.Root()) == STATUS_OK &&
          evaluation->SetContext(root, 1, 1) == STATUS_OK) {
        double number = 0;
        const Status status = evaluation->GetNumber(&number);
        if (status == STATUS_XPATH_DONE) {
          // The union of $v with the three a elements has 4 nodes, since /1/1 is in both, and
          // string($v) is "1" with length 1, together 5.
          EXPECT_EQ(number, 5);
        } else {
          EXPECT_EQ(status, STATUS_NO_MEMORY);
        }
      }
      XPathEvaluation::Free(evaluation);
    }
    EXPECT_EQ(expr->References(), 1u);
    expr->DecRef();
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace

namespace {

// One expression over trees made one after another, each view freed before
// the next is made (so a view may come at the address of the one before):
// the name walks of its steps and union answer each tree by its own nodes.
TEST_F(XPathExprTest, AnExpressionOverOneTreeAfterAnotherLearnsEachTreeAfresh) {
  XPathNamespaces* declarations = Declarations({{"u", "urn:u"}, {"a", "urn:a"}});
  XPathExpr* expr = nullptr;
  // Weighting the first count by 10 keeps the two parts apart in the result, so a name matched in
  // the wrong place changes the number visibly.
  ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, u"count(//u:x) * 10 + count(//a:x | //u:y)",
                                          declarations),
            STATUS_OK);
  struct Row {
    const char* xml;
    double expected;
  };
  // Expected values by row: one u:x and one a:x give 10 + 1 = 11; two a:x and one u:y give 3; one
  // a:x gives 1; two u:x give 20. The b:x and c:x elements share the local name x but not the
  // namespace, so they must not count. The namespaces are declared in different orders and sets
  // from tree to tree.
  const Row rows[] = {
      {"<r xmlns:a='urn:a' xmlns:u='urn:u'><u:x/><a:x/></r>", 11},
      {"<r xmlns:u='urn:u' xmlns:b='urn:b' xmlns:a='urn:a'><a:x/><a:x/><u:y/><b:x/></r>", 3},
      {"<r xmlns:c='urn:c' xmlns:a='urn:a'><c:x/><a:x/></r>", 1},
      {"<r xmlns:b='urn:b' xmlns:u='urn:u'><u:x/><u:x/><b:x/></r>", 20},
  };
  // Repeating the rows makes the first tree follow the last one too, so anything remembered by
  // name from the tree before would give a wrong count.
  for (int round = 0; round < 3; ++round) {
    for (const Row& row : rows) {
      // Declared inside the loop, so the tree and its view are gone before the next ones are made,
      // while the expression and the evaluation it keeps live on.
      XmlTree tree(row.xml, false);
      ASSERT_TRUE(tree.view);
      EXPECT_EQ(Line(expr, tree, 0, false, nullptr), xpath_test::NumberLine(row.expected))
          << row.xml;
    }
  }
  expr->DecRef();
  delete declarations;
}

}  // namespace
