// The nodes of the XPath core function library. Each keeps what changes
// during a run in its slots, and a node that evaluates several operands
// records in an integer slot which it has reached, so a blocked operand goes
// on and the finished ones are not evaluated again. Only the binder
// (XPathFunctionCall::Bind) builds them, with their operands already
// converted to the kinds they take.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/xslt/xpath/xpath_node_producer.h"
#include "core/xslt/xpath/xpath_tables.h"

// position() and last().
class XPathFnPosition final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnPosition)
  explicit XPathFnPosition(bool is_last) noexcept : is_last_(is_last) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override {
    return XPATH_EXPR_NUMBER | (is_last_ ? XPATH_EXPR_NEEDS_SIZE : XPATH_EXPR_NEEDS_POSITION);
  }
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;
  bool IsLastCall() const noexcept override { return is_last_; }

 private:
  bool is_last_;
};

class XPathAxisStep;

// count() and sum() over a producer without duplicates.
class XPathFnCount final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnCount)
  XPathFnCount(XPathCompileContext* context, bool is_sum, Own<XPathNodeProducer> producer) noexcept;
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override;
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;

 private:
  // Over a step whose nodes are the view's own walk: the walk without the
  // step's items, the last node taken waiting in its slot.
  double EvaluateWalk(XPathEvalFrame* context, XPathAxisStep* step, const XPathNodeItem& start);
  double NumberOf(XPathEvalFrame* context, const XPathNodeItem& item);

  Own<XPathNodeProducer> producer_;
  uint32_t progress_;
  uint32_t count_;
  uint32_t sum_;
  uint32_t text_;
  uint32_t at_;
  // Last, in the padding after the slots.
  bool is_sum_;
};

// id(): the elements whose IDs are the tokens of its strings, a token
// without an element skipped. Over one string (a string operand) they come
// in document order, each once, so no order wrapper is needed above it;
// over the strings of several nodes, in token order with repeats.
class XPathFnId final : public XPathNodeProducer {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnId)
  // One of producer and operand (a string, or of run-time kind).
  XPathFnId(XPathCompileContext* context, Own<XPathNodeProducer> producer,
            Own<XPathExprNode> operand) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override;

 private:
  // The next string to scan into the text slot; false at the end.
  bool NextString(XPathEvalFrame* context);
  // The elements of the string's tokens into the found list (in document
  // order, each once, for a one-string operand): the tree is asked once for
  // them all.
  void LookUpTokens(XPathEvalFrame* context);
  // The elements of the cut tokens into the found list.
  void AppendFound(XPathEvalFrame* context, const uni_char* const* ids, XmlTreeNode* nodes,
                   int32_t count);
  bool OneString() const noexcept { return one_string_; }

  Own<XPathNodeProducer> producer_;
  Own<XPathExprNode> operand_;
  // A string operand: its kind is fixed when compiled, and every run asks.
  bool one_string_ = false;
  // A literal operand's text, scanned where it lies instead of copied into
  // the text slot; null for other operands.
  const uni_char* literal_ = nullptr;
  int32_t literal_length_ = 0;
  uint32_t phase_;
  uint32_t offset_;
  uint32_t index_;
  uint32_t found_;
  // Only without a literal; only for an operand of another kind than string.
  uint32_t text_ = 0;
  uint32_t value_ = 0;
};

// local-name(), namespace-uri() and name() of the first node in document
// order, or of the context node.
class XPathFnName final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnName)
  enum Which : int32_t { LOCAL_NAME = 0, NAMESPACE_URI = 1, NAME = 2 };
  XPathFnName(Which which, Own<XPathNodeProducer> producer) noexcept
      : which_(which), producer_(std::move(producer)) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  uint32_t GetFlags() const noexcept override;
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;

 private:
  Which which_;
  Own<XPathNodeProducer> producer_;
};

class XPathFnNot final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnNot)
  explicit XPathFnNot(Own<XPathExprNode> operand) noexcept : operand_(std::move(operand)) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  uint32_t GetFlags() const noexcept override {
    if (!flags_) flags_ = XPATH_EXPR_BOOLEAN | (operand_->GetFlags() & XPATH_EXPR_DEPENDENCY_BITS);
    return flags_;
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    return !operand_->EvaluateBoolean(context, first);
  }

 private:
  Own<XPathExprNode> operand_;
  // The flags once read, so a nest of calls is not walked at each level.
  mutable uint32_t flags_ = 0;
};

// lang(): the nearest xml:lang at or above the context node.
class XPathFnLang final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnLang)
  XPathFnLang(XPathCompileContext* context, Own<XPathExprNode> operand) noexcept;
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  uint32_t GetFlags() const noexcept override {
    return XPATH_EXPR_BOOLEAN | (operand_->GetFlags() & XPATH_EXPR_DEPENDENCY_BITS);
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override;

 private:
  Own<XPathExprNode> operand_;
  uint32_t text_;
};

// floor(), ceiling() and round().
class XPathFnRound final : public XPathExprNode {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnRound)
  enum Which : int32_t { FLOOR = 0, CEILING = 1, ROUND = 2 };
  XPathFnRound(Which which, Own<XPathExprNode> operand) noexcept
      : which_(which), operand_(std::move(operand)) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  uint32_t GetFlags() const noexcept override {
    if (!flags_)
      flags_ = XPATH_EXPR_NUMBER |
               (operand_->GetFlags() & (XPATH_EXPR_DEPENDENCY_BITS | XPATH_EXPR_CONSTANT));
    return flags_;
  }
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;

 private:
  Which which_;
  Own<XPathExprNode> operand_;
  mutable uint32_t flags_ = 0;
};

// Operands evaluated one after the other into slots: strings into text
// slots, numbers into number slots. The progress integer holds twice the
// index of the operand reached, plus one while it is being evaluated.
class XPathOperandList {
 public:
  // Takes the operands (already of the kinds they are read as).
  XPathOperandList(XPathCompileContext* context, Own<XPathExprNode>* operands, int32_t count);
  ~XPathOperandList();
  XPathOperandList(const XPathOperandList&) = delete;
  XPathOperandList& operator=(const XPathOperandList&) = delete;
  void EvaluateAll(XPathEvalFrame* context, bool first);
  const uni_char* Text(XPathEvalFrame* context, int32_t index) const noexcept;
  int32_t Length(XPathEvalFrame* context, int32_t index) const noexcept;
  double Number(XPathEvalFrame* context, int32_t index) const noexcept;
  int32_t Count() const noexcept { return count_; }
  uint32_t Dependencies() const noexcept;
  XPathExprNode* At(int32_t index) const noexcept { return entries_[index].node.get(); }

 private:
  struct Entry {
    Own<XPathExprNode> node;
    uint32_t slot = 0;
  };
  // Calls with few operands, nearly all of them, keep them in the node;
  // more come from the node's room.
  static constexpr int32_t INLINE_OPERANDS = 3;
  Entry inline_[INLINE_OPERANDS];
  Entry* entries_ = inline_;
  int32_t count_;
  uint32_t progress_;
};

// The string functions: their operands in an operand list.
class XPathStringFunction : public XPathExprNode {
 public:
  uint32_t GetFlags() const noexcept override;

 protected:
  XPathStringFunction(XPathCompileContext* context, int32_t kind, Own<XPathExprNode>* operands,
                      int32_t count)
      : kind_(kind), operands_(context, operands, count) {}
  int32_t kind_;
  XPathOperandList operands_;
};

class XPathFnConcat final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnConcat)
  XPathFnConcat(XPathCompileContext* context, Own<XPathExprNode>* operands, int32_t count)
      : XPathStringFunction(context, XPATH_KIND_STRING, operands, count) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;
};

// starts-with() (which 0) and contains() (which 1).
class XPathFnStringTest final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnStringTest)
  XPathFnStringTest(XPathCompileContext* context, int32_t which, Own<XPathExprNode>* operands)
      : XPathStringFunction(context, XPATH_KIND_BOOLEAN, operands, 2), which_(which) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_BOOLEAN; }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override;

 private:
  int32_t which_;
};

// substring-before() (which 0) and substring-after() (which 1).
class XPathFnSubstringAround final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnSubstringAround)
  XPathFnSubstringAround(XPathCompileContext* context, int32_t which, Own<XPathExprNode>* operands)
      : XPathStringFunction(context, XPATH_KIND_STRING, operands, 2), which_(which) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;

 private:
  int32_t which_;
};

// substring(): operands start, length (when given), then the string.
class XPathFnSubstring final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnSubstring)
  XPathFnSubstring(XPathCompileContext* context, Own<XPathExprNode>* operands, int32_t count)
      : XPathStringFunction(context, XPATH_KIND_STRING, operands, count) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;
};

class XPathFnStringLength final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnStringLength)
  XPathFnStringLength(XPathCompileContext* context, Own<XPathExprNode>* operand)
      : XPathStringFunction(context, XPATH_KIND_NUMBER, operand, 1) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_NUMBER; }
  double EvaluateNumber(XPathEvalFrame* context, bool first) override;
};

class XPathFnNormalizeSpace final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnNormalizeSpace)
  XPathFnNormalizeSpace(XPathCompileContext* context, Own<XPathExprNode>* operand)
      : XPathStringFunction(context, XPATH_KIND_STRING, operand, 1) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;
};

class XPathFnTranslate final : public XPathStringFunction {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFnTranslate)
  XPathFnTranslate(XPathCompileContext* context, Own<XPathExprNode>* operands)
      : XPathStringFunction(context, XPATH_KIND_STRING, operands, 3) {}
  int32_t ResultKind() const noexcept override { return XPATH_KIND_STRING; }
  const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer) override;
};

// The substring of s from the rules of substring() with the start and the
// length (NaN when absent): the first index and the end (exclusive), both
// within 0..n; empty when they are equal.
void XPathSubstringBounds(int64_t n, double start, double length, bool has_length, int64_t* from,
                          int64_t* to) noexcept;
