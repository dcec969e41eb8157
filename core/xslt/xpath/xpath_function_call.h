// XPathFunctionCall::Bind: turns a call in XPath text into the node of its
// core function, with the number and kinds of its arguments checked and
// their conversions fixed when the expression is compiled, so a wrong call
// fails the compilation and never the evaluation.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/xml/xml_names.h"
#include "core/xslt/xpath/xpath_node_producer.h"

class XPathParser;
struct XPathCoreFunctionRow;

class XPathFunctionCall {
 public:
  // Takes the arguments it uses (clearing their entries) and raises a
  // compilation error for a wrong call or an unknown name; the caller
  // deletes what is left in the array. local_length is the length of the
  // name's local part.
  static Own<XPathExprNode> Bind(XPathParser* parser, const XmlNsName& name, int32_t local_length,
                                 Own<XPathExprNode>* arguments, int32_t count, uint32_t start,
                                 uint32_t end);
  // The call of a core function whose arguments are as many as it takes.
  static Own<XPathExprNode> BindCore(XPathParser* parser, const XPathCoreFunctionRow* row,
                                     Own<XPathExprNode>* arguments, int32_t count);
};
