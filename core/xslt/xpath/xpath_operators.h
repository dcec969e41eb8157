// The nodes the parser builds for literals and operators. The builders
// choose, from the static kinds of the operands, which XPath comparison rule
// applies and build a node for it; only operands whose kind is known at run
// time alone get the general comparison. Node-set comparisons pull both
// sides alternately and stop as soon as the answer is known.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/xslt/xpath/xpath_node_producer.h"

enum XPathOperator : int32_t {
  XPATH_OP_OR,
  XPATH_OP_AND,
  XPATH_OP_EQUAL,
  XPATH_OP_NOT_EQUAL,
  XPATH_OP_LESS,
  XPATH_OP_LESS_OR_EQUAL,
  XPATH_OP_GREATER,
  XPATH_OP_GREATER_OR_EQUAL,
  XPATH_OP_PLUS,
  XPATH_OP_MINUS,
  XPATH_OP_MULTIPLY,
  XPATH_OP_DIV,
  XPATH_OP_MOD,
};

using XPathNumberComparator = bool (*)(double left, double right);
using XPathStringComparator = bool (*)(const uni_char* left, const uni_char* right);
XPathNumberComparator XPathNumberComparatorFor(XPathOperator op) noexcept;
// Null for the relational operators.
XPathStringComparator XPathStringComparatorFor(XPathOperator op) noexcept;
XPathOperator XPathMirrorComparison(XPathOperator op) noexcept;

class XPathNumberLiteral final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathNumberLiteral)
  explicit XPathNumberLiteral(double value) noexcept : value_(value) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override { return XPATH_EXPR_NUMBER | XPATH_EXPR_CONSTANT; }
  double EvaluateNumber(XPathEvalFrame*, bool) override { return value_; }

 private:
  double value_;
};

class XPathStringLiteral final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathStringLiteral)
  // Raises STATUS_NO_MEMORY.
  XPathStringLiteral(const uni_char* text, int32_t length);
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  uint32_t GetFlags() const noexcept override { return XPATH_EXPR_STRING | XPATH_EXPR_CONSTANT; }
  const uni_char* EvaluateString(XPathEvalFrame*, bool, TextBuffer*) override { return text_; }
  const uni_char* LiteralText() const noexcept override { return text_; }

 private:
  // In the room of the expression being compiled when there is one, which
  // outlives its nodes; else in the literal's own string.
  const uni_char* text_ = u"";
  UniString value_;
};

class XPathBooleanConstant final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathBooleanConstant)
  explicit XPathBooleanConstant(bool value) noexcept : value_(value) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  uint32_t GetFlags() const noexcept override { return XPATH_EXPR_BOOLEAN | XPATH_EXPR_CONSTANT; }
  bool EvaluateBoolean(XPathEvalFrame*, bool) override { return value_; }

 private:
  bool value_;
};

class XPathPathExpr final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathPathExpr)
  XPathPathExpr(XPathCompileContext* context, Own<XPathNodeProducer> producer) noexcept
      : producer_(std::move(producer)) {
    ReserveCollectSlot(context);
  }
  Own<XPathNodeProducer> TakeProducer() override {
    flags_ = 0;
    return std::move(producer_);
  }
  XPathNodeProducer* PeekProducer() noexcept override { return producer_.get(); }
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NODE_SET; }
  uint32_t GetFlags() const noexcept override;

 private:
  Own<XPathNodeProducer> producer_;
  // The flags once read: the chain is whole when the path is made and only
  // leaves it whole.
  mutable uint32_t flags_ = 0;
};

class XPathArithmetic final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathArithmetic)
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                 Own<XPathExprNode> right, XPathOperator op);
  // flags: the node's own, from its operands' as Make read them.
  XPathArithmetic(XPathCompileContext* context, Own<XPathExprNode> left, Own<XPathExprNode> right,
                  XPathOperator op, uint32_t flags) noexcept;
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override { return flags_; }
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;
  static double Apply(XPathOperator op, double left, double right) noexcept;

 private:
  Own<XPathExprNode> left_;
  Own<XPathExprNode> right_;
  XPathOperator op_;
  uint32_t progress_;
  uint32_t left_value_;
  // The operands are whole when the node is made: their flags are read
  // once, by Make, and a long chain is not walked anew at every level.
  uint32_t flags_;
};

class XPathNegate final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathNegate)
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> operand);
  explicit XPathNegate(Own<XPathExprNode> operand) noexcept : operand_(std::move(operand)) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override;
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;

 private:
  Own<XPathExprNode> operand_;
  mutable uint32_t flags_ = 0;
};

class XPathComparison : public XPathExprNode {
 public:
  // The node for the rule the operands' kinds choose.
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                 Own<XPathExprNode> right, XPathOperator op);
  // The same where a side is a location path not made a node (its nodes
  // given, its node null) and the other is one TakesNodes allows: the rule
  // is then one of nodes, and no node is built for the path to be dropped.
  static Own<XPathExprNode> MakeOfNodes(XPathCompileContext* context,
                                        Own<XPathNodeProducer> left_nodes, Own<XPathExprNode> left,
                                        Own<XPathNodeProducer> right_nodes,
                                        Own<XPathExprNode> right, XPathOperator op);
  // Whether a side (null for a path's nodes) is one MakeOfNodes takes
  // beside nodes: no kind known only at run time, no boolean.
  static bool TakesNodes(XPathExprNode* other) noexcept;
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  uint32_t GetFlags() const noexcept override { return XPATH_EXPR_BOOLEAN | dependencies_; }

 protected:
  uint32_t dependencies_ = 0;
};

class XPathLogical final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathLogical)
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                 Own<XPathExprNode> right, XPathOperator op);
  XPathLogical(XPathCompileContext* context, Own<XPathExprNode> left, Own<XPathExprNode> right,
               bool is_or) noexcept;
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  uint32_t GetFlags() const noexcept override;
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override;

 private:
  Own<XPathExprNode> left_;
  Own<XPathExprNode> right_;
  bool is_or_;
  uint32_t progress_;
  mutable uint32_t flags_ = 0;
};

class XPathUnion final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathUnion)
  // "expected node-set expression" for an operand without nodes.
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                 Own<XPathExprNode> right);
  // Of the members' nodes.
  static Own<XPathExprNode> MakeOfNodes(XPathCompileContext* context, Own<XPathNodeProducer> left,
                                        Own<XPathNodeProducer> right);
  // A member's nodes; "expected node-set expression" for one without.
  static Own<XPathNodeProducer> NodesOf(XPathCompileContext* context, XPathExprNode* member);
  XPathUnion(XPathCompileContext* context, Own<XPathNodeProducer> producer) noexcept
      : producer_(std::move(producer)) {
    ReserveCollectSlot(context);
  }
  Own<XPathNodeProducer> TakeProducer() override {
    flags_ = 0;
    return std::move(producer_);
  }
  XPathNodeProducer* PeekProducer() noexcept override { return producer_.get(); }
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NODE_SET; }
  uint32_t GetFlags() const noexcept override;

 private:
  Own<XPathNodeProducer> producer_;
  // The flags once read: the chain is whole when the path is made and only
  // leaves it whole.
  mutable uint32_t flags_ = 0;
};

// The members' nodes merged in document order when both give that order,
// else one member after the other. Two descendant walks from the same start
// that differ only in the element name are one walk of the tree, the view
// taking either name.
class XPathUnionProducer final : public XPathNodeProducer {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathUnionProducer)
  XPathUnionProducer(XPathCompileContext* context, Own<XPathNodeProducer> left,
                     Own<XPathNodeProducer> right) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override;
  bool Optimize(uint32_t mode) override;
  // Whether no node of this producer can be one of the other's.
  bool DisjointFrom(XPathNodeProducer* other) noexcept;

 private:
  bool Merges() const noexcept;
  // Whether the members are such walks; the start goes to the item.
  bool WalksOnce(XPathEvalFrame* context, XPathNodeItem* start) const;
  // Both names on the tree's filter; false when the tree cannot take two.
  bool ApplyBothNames(XmlTreeView* tree) const;
  XPathNodeItem* NextOfWalk(XPathEvalFrame* context);

  Own<XPathNodeProducer> left_;
  Own<XPathNodeProducer> right_;
  uint32_t state_;
  uint32_t left_item_;
  uint32_t right_item_;
  // What the tree derived from the right member's name, as in a step's test.
  mutable XmlTreeView* cached_for_ = nullptr;
  mutable int32_t name_code_cache_ = -1;
  mutable int32_t name_namespace_cache_ = -1;
  // The walk by both names, for the tree it was derived for.
  XmlTreeView* walk_for_ = nullptr;
  XmlTreeNameWalk walk_;
};

class XPathFilterExpr {
 public:
  // "expected node-set expression" (at the primary) for a scalar primary.
  static Own<XPathExprNode> Make(XPathCompileContext* context, Own<XPathExprNode> primary,
                                 Own<XPathExprNode> predicate);
};
