// A small prefix notation that builds expressions with the builders the
// parser will call, for tests, fuzz targets and benchmarks:
//   (/ step...) absolute path, (. step...) relative path,
//   step = (axis test predicate...), test = node text comment pi pi=target *
//          name p:name p:*,
//   numbers, 'strings', (true) (false), (+ - * div mod a b), (neg a),
//   (= != < <= > >= a b), (and or a b), (| a b), (filter primary pred...),
//   (string a?) (number a?) (boolean a), and the context doubles (position),
//   (last), (count a) and (var a): a of a kind known only when it runs.
#pragma once

#include <map>
#include <string>

#include "core/base/memory/own.h"
#include "core/xslt/xpath/xpath_node_producer.h"

namespace xpath_test {

// Where the doubles and builders count their slots.
class NotationContext : public XPathCompileContext {
 public:
  std::map<std::string, std::string> prefixes;
  // Off: the chains stay as written, for comparing with the rewritten ones.
  bool optimize = true;
};

// The expression, or null with the reason in *error (a compile error or a
// notation error). Raises STATUS_NO_MEMORY from the builders.
Own<XPathExprNode> BuildExpression(NotationContext* context, const std::string& notation, std::string* error);
// BuildExpression under a recovery frame: -2, -1 (error set) or 0.
Status BuildTrapped(NotationContext* context, const std::string& notation, Own<XPathExprNode>* out,
                    std::string* error) noexcept;

}  // namespace xpath_test
