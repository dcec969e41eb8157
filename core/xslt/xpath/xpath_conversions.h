// The conversions between the four XPath value kinds: the conversion nodes
// the builders put around an input of another kind (XPathToNumber,
// XPathToBoolean, XPathToString), the conversions of computed values, typed
// evaluation, and the text form of numbers (never with an exponent) and the
// number form of text. XPathProducerExpr is a node-set expression over a
// producer.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/xslt/xpath/xpath_node_producer.h"

// The shortest digits that read back as the number, laid out without an
// exponent; NaN, Infinity, -Infinity and 0 for both zeros. Raises -2.
const uni_char* XPathNumberToString(double number, TextBuffer* buffer);
// Leading and trailing XML white space allowed; NaN for anything else left.
double XPathStringToNumber(const uni_char* text) noexcept;
double XPathStringToNumber(const uni_char* text, int32_t length) noexcept;
// A number literal of the parser, read as it stands.
double XPathLiteralToNumber(const uni_char* text, int32_t length) noexcept;

bool XPathNumberToBoolean(double number) noexcept;

// Value conversions (kinds 0 and 3 convert like an empty or first-item set).
bool XPathValueToBoolean(const XPathValue* value) noexcept;
double XPathValueToNumber(const XPathValue* value);
const uni_char* XPathValueAppendString(const XPathValue* value, TextBuffer* buffer);
// New values of the state's pool (AsString of a string: the same value, one
// more reference).
XPathValue* XPathValueAsBoolean(XPathEvalFrame* context, XPathValue* value);
XPathValue* XPathValueAsNumber(XPathEvalFrame* context, XPathValue* value);
XPathValue* XPathValueAsString(XPathEvalFrame* context, XPathValue* value);

// The node evaluated to a value of the kind the table asks for its kind
// (indexes: number, boolean, string, other; null keeps the kind); "expected
// node-set" when the kind cannot be given.
XPathValue* XPathEvaluateAs(XPathExprNode* node, XPathEvalFrame* context, bool first, const int32_t* requested,
                            int32_t known_kind);

class XPathProducerExpr final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathProducerExpr)
  XPathProducerExpr(XPathCompileContext* context, Own<XPathNodeProducer> producer) noexcept
      : producer_(std::move(producer)) {
    ReserveCollectSlot(context);
  }
  Own<XPathNodeProducer> TakeProducer() override { return std::move(producer_); }
  XPathNodeProducer* PeekProducer() noexcept override { return producer_.get(); }
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NODE_SET; }
  uint32_t GetFlags() const noexcept override;

 private:
  Own<XPathNodeProducer> producer_;
};

// The input of a conversion: a scalar of one kind, a node-set's first
// node, or nothing (the context node).
class XPathConversion : public XPathExprNode {
 public:
  ~XPathConversion() override;
  uint32_t GetFlags() const noexcept override;
  XPathExprNode* InputExpr() const noexcept { return input_.get(); }

 protected:
  XPathConversion(XPathCompileContext* context, Own<XPathExprNode> input, int32_t kind, uint32_t native);
  // The input's first node (null when none) with one reference, or the
  // context node's; only for node-set inputs.
  XPathNodeItem* FirstNode(XPathEvalFrame* context, bool first);
  bool IsNodeInput() const noexcept { return !input_ || producer_; }
  // The input as a value, for run-time kinds.
  XPathValue* InputValue(XPathEvalFrame* context, bool first);

  Own<XPathExprNode> input_;
  Own<XPathNodeProducer> producer_;
  int32_t input_kind_;
  uint32_t native_;
  uint32_t text_slot_ = 0;
};

class XPathToNumber final : public XPathConversion {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathToNumber)
  // The input itself when it is a number; null converts the context node.
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> input);
  XPathToNumber(XPathCompileContext* context, Own<XPathExprNode> input)
      : XPathConversion(context, std::move(input), XPATH_KIND_NUMBER, XPATH_EXPR_NUMBER) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;
};

class XPathToBoolean final : public XPathConversion {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathToBoolean)
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> input);
  XPathToBoolean(XPathCompileContext* context, Own<XPathExprNode> input)
      : XPathConversion(context, std::move(input), XPATH_KIND_BOOLEAN, XPATH_EXPR_BOOLEAN) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override;
};

class XPathToString final : public XPathConversion {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathToString)
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> input);
  XPathToString(XPathCompileContext* context, Own<XPathExprNode> input)
      : XPathConversion(context, std::move(input), XPATH_KIND_STRING, XPATH_EXPR_STRING) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;
  // Whether the text is a node's string value, whose length can be had
  // without the text.
  bool ReadsNode() const noexcept { return IsNodeInput(); }
  // For such an input: the length of the text EvaluateString would give.
  int32_t EvaluateNodeTextLength(XPathEvalFrame* context, bool first);
};
