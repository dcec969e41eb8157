// String results longer than the memory a run may take: the string
// functions answer -2, never a shortened or wrapped text, and the same
// evaluation and expression give the whole text once memory is there.
// (The text buffer's own ceiling, INT_MAX - 17 units, lies far beyond what a
// test can hold; the allocator's limit stands in for it.)
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/xslt/tests/xpath_tree_fixture.h"
#include "core/xslt/xpath/xpath_evaluation.h"
#include "core/xslt/xpath/xpath_expr.h"
#include "core/xslt/xpath/xpath_node_ref.h"

namespace {

using xpath_test::Utf8;
using xpath_test::Wide16;
using xpath_test::XmlTree;

// One text node of this many "ab  " runs (a text node holds 32766 units at
// most).
constexpr size_t RUNS = 4096;
constexpr size_t COPIES = 8;

std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The string the expression gives over the tree, or the failing status.
Status EvaluateString(XPathEvaluation* evaluation, std::string* text) {
  const uni_char* result = nullptr;
  const Status status = evaluation->GetString(&result);
  if (status == STATUS_XPATH_DONE) *text = Utf8(result);
  return status;
}

class XPathTextLimitTest : public doctree_test::DoctreeFixture {};

TEST_F(XPathTextLimitTest, StringResultsPastTheRunsMemoryAnswerMinusTwoAndTheEvaluationGoesOn) {
  const std::string run = "ab  ";
  XmlTree tree("<r>" + Repeated(run, RUNS) + "</r>", false);
  ASSERT_TRUE(tree.view);
  std::string copies;
  for (size_t i = 0; i < COPIES; ++i) copies += i ? ", /r" : "/r";
  const std::string joined = "concat(" + copies + ")";
  const std::string whole = Repeated(run, RUNS * COPIES);
  // One copy of the node's text, in bytes; the joined rows need eight and
  // more.
  const size_t copy = RUNS * run.size() * sizeof(uni_char);
  const struct {
    std::string text;
    std::string wanted;
    // Between caps: over the node's text alone the steps are fine enough to
    // fall between a growth of the function's own result that fails and
    // the smaller allocations after it.
    size_t step;
  } rows[] = {
      {joined, whole, copy / 8},
      {"substring(" + joined + ", 2)", whole.substr(1), copy / 8},
      {"substring(" + joined + ", 0, 1 div 0)", whole, copy / 8},
      {"translate(" + joined + ", 'ab', 'B')", Repeated("B  ", RUNS * COPIES), copy / 8},
      {"normalize-space(" + joined + ")", Repeated("ab ", RUNS * COPIES - 1) + "ab", copy / 8},
      {"substring(/r, 2)", Repeated(run, RUNS).substr(1), 256},
      {"translate(/r, 'ab', 'B')", Repeated("B  ", RUNS), 256},
      {"normalize-space(/r)", Repeated("ab ", RUNS - 1) + "ab", 256},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    XPathExpr* expr = nullptr;
    const std::u16string source = Wide16(row.text);
    ASSERT_EQ(XPathExpr::MakeWithNamespaces(&expr, source.c_str(), nullptr), STATUS_OK);
    // At every cap the answer is -2 or the whole text; each -2 leaves the
    // evaluation able to give the whole text once the cap is lifted.
    int32_t refused = 0;
    int32_t answered = 0;
    for (size_t headroom = 0; answered == 0 && headroom <= 64 * copy; headroom += row.step) {
      XPathEvaluation* evaluation = nullptr;
      ASSERT_EQ(XPathExpr::CreateEvaluation(&evaluation, expr), STATUS_OK);
      XPathNodeRef* root = nullptr;
      ASSERT_EQ(XPathNodeRef::Make(&root, tree.view.get(), tree.Root()), STATUS_OK);
      ASSERT_EQ(evaluation->SetContext(root, 1, 1), STATUS_OK);
      std::string text;
      CoreAllocator::SetLimits(0, CoreAllocator::BytesInUse() + headroom);
      const Status limited = EvaluateString(evaluation, &text);
      CoreAllocator::SetLimits(0, 0);
      if (limited == STATUS_XPATH_DONE) {
        ++answered;
        EXPECT_TRUE(text == row.wanted) << headroom << ": " << text.size() << " units, wanted "
                                        << row.wanted.size();
      } else {
        ++refused;
        ASSERT_EQ(limited, STATUS_NO_MEMORY) << headroom;
        EXPECT_EQ(EvaluateString(evaluation, &text), STATUS_XPATH_DONE) << headroom;
        EXPECT_EQ(evaluation->GetErrorMessage(), nullptr);
        EXPECT_TRUE(text == row.wanted) << headroom << ": " << text.size() << " units after -2";
      }
      XPathEvaluation::Free(evaluation);
    }
    // The caps crossed the result's size.
    EXPECT_GT(refused, 4);
    EXPECT_EQ(answered, 1);
    expr->DecRef();
  }
}

}  // namespace
