// The driver of the text tests: XPath text compiled by the parser and run
// the way the fixture's driver runs notation (a prepared state, node-sets in
// document order without duplicates, blocks resumed by calling again).
#pragma once

#include <string>

#include "core/xslt/tests/xpath_tree_fixture.h"
#include "core/xslt/xpath/xpath_eval_state.h"
#include "core/xslt/xpath/xpath_variable_ref.h"

namespace xpath_test {

struct Compiled {
  Status status = STATUS_OK;
  // The error text as UTF-8.
  std::string message;
  Own<XPathExprNode> expr;
  XPathSlotCounts counts;
  // The variables the expression reads; they outlive it.
  Own<XPathVariableEntry> variables;
};

// Prefixes of the options are declared; without any the parser has no
// declarations at all.
Compiled CompileText(const std::string& text, const EvalOptions& options = {},
                     XPathExtensions* extensions = nullptr);

// runs: the same compiled expression evaluated that many times, each run
// ended before the next (the answer is the last run's).
Evaluation EvaluateText(XmlTreeView* tree, XmlTreeNode context, const std::string& text,
                        const EvalOptions& options = {}, XPathExtensions* extensions = nullptr,
                        int32_t runs = 1);

}  // namespace xpath_test
