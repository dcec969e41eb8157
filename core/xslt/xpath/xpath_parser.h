// XPathParser: compiles the text of an XPath 1.0 expression into the nodes
// the evaluator runs, counting the slots they reserve. Location paths are
// assembled by XPathStepBuilder, which drops steps that can select nothing
// and lets each axis step absorb the tests and predicates after it. Every
// failure writes its message (when there is an error text) and raises -1;
// out of memory raises -2. Nesting is bounded, so hostile text cannot
// exhaust the stack. Core thread only; call inside a RecoveryFrame.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_names.h"
#include "core/xslt/xpath/xpath_lexer.h"
#include "core/xslt/xpath/xpath_node_producer.h"
#include "core/xslt/xpath/xpath_variable_ref.h"

class XPathAxisStep;
class XPathNamespaceMap;
class XPathPattern;

class XPathParser : public XPathCompileContext {
 public:
  // The source must outlive the parser; namespaces may be null.
  XPathParser(const uni_char* source, int32_t length, XPathNamespaceMap* namespaces) noexcept;
  ~XPathParser() override;

  // Rewinds the text and starts the slot counts again.
  void Reset() noexcept;
  void SetErrorText(UniString* text) noexcept {
    error_text_ = text;
    lexer_.error_text = text;
  }

  // One expression, which must end the text.
  Own<XPathExprNode> ParseTopExpr();
  // The same, but a location path that is the whole expression goes to
  // *path as its producer, with no expression node over it (null returned).
  Own<XPathExprNode> ParseTopExpr(Own<XPathNodeProducer>* path);
  // Null when the expression does not yield a node-set; else its producer,
  // wrapped for document order and no duplicates when asked.
  Own<XPathNodeProducer> ParseNodeSetExpr(bool order, bool unique);
  // One alternative of a match pattern, which must end the text; its
  // default priority goes to *priority.
  Own<XPathPattern> ParsePattern(float* priority);
  void TakeSlotCounts(XPathSlotCounts* out) const noexcept { *out = counts; }
  // Where variable names are looked up (null: none is known).
  void SetExtensions(XPathExtensions* extensions) noexcept { extensions_ = extensions; }
  XPathExtensions* Extensions() const noexcept { return extensions_; }
  // The entries the references use; they must outlive the expression.
  Own<XPathVariableEntry> TakeVariables() noexcept { return std::move(variables_); }

  // Compilation errors of the builders, located at a node's text.
  [[noreturn]] void RaiseCompileError(const char* message, uint32_t start, uint32_t end) override;
  // With the name set between the message's quotes.
  [[noreturn]] void RaiseNamedError(const char* message, uint32_t start, uint32_t end,
                                    const XmlNsName* name);
  [[noreturn]] void RaiseParseError(const char* message, const XPathToken& token);

  XPathLexer& Lexer() noexcept { return lexer_; }
  // The name most recently resolved.
  const XmlNsName& LastName() const noexcept { return last_name_; }

 private:
  friend class XPathStepBuilder;

  // An operand of an operator: a location path stays its producer until an
  // operator that wants more than its nodes makes it a node.
  struct Operand {
    Own<XPathExprNode> node;
    Own<XPathNodeProducer> path;
    uint32_t start = 0;
    uint32_t end = 0;
  };
  // With bare, and always in ParsePathExpr, a location path read as the
  // whole operand is left bare (null returned; see bare_path_).
  Own<XPathExprNode> ParseExpr(int32_t level, bool bare = false);
  Own<XPathExprNode> ParseNegation();
  Own<XPathExprNode> ParsePathExpr();
  // The operand just read, with the bare path when the node is null.
  Operand Hold(Own<XPathExprNode> node) noexcept;
  Own<XPathExprNode> AsNode(Operand& operand) {
    return operand.path ? PathNode(operand) : std::move(operand.node);
  }
  Own<XPathExprNode> PathNode(Operand& operand);
  Own<XPathExprNode> Reduce(int32_t code, Own<XPathExprNode> left, Own<XPathExprNode> right);
  // With a bare path on either side.
  Own<XPathExprNode> ReduceWithPath(int32_t code, Operand& left, Operand& right);
  Own<XPathExprNode> ParseRightOperand(int32_t code, int32_t taken);
  // The operator's node after a bare path on the left (the right read
  // here), or before one on the right.
  [[gnu::noinline]] Own<XPathExprNode> ReduceAfterBarePath(int32_t code, int32_t taken);
  [[gnu::noinline]] Own<XPathExprNode> ReduceBeforeBarePath(int32_t code, Own<XPathExprNode> left);
  Own<XPathExprNode> ParsePrimary();
  Own<XPathExprNode> ParseFunctionCall();
  // The call of the name token's function on the arguments read, whose ")"
  // is the previous token.
  Own<XPathExprNode> BindFunctionCall(const XPathToken& name, Own<XPathExprNode>* arguments,
                                      int32_t count);
  Own<XPathExprNode> PushVariableRef(const XPathToken& token);
  // With path, a location path that is the whole predicate goes there as
  // its producer (null returned).
  Own<XPathExprNode> ParsePredicate(Own<XPathNodeProducer>* path = nullptr);
  Own<XPathNodeProducer> ParseLocationPath(Own<XPathNodeProducer> start, bool descendant);
  // A predicate [@name = 'literal'] (with_value) or [@name] read straight
  // into the step's test, as the comparison built for it would merge there.
  void MergeAttributeCondition(XPathAxisStep* step, const XPathLexer::AheadSpans& spans,
                               bool with_value);
  // [@name] read straight into the path it makes, where no step takes it.
  Own<XPathNodeProducer> ParseAttributePredicate(const XPathLexer::AheadSpans& spans);
  // The "[" of either and the attribute's name, resolved into *name.
  void ReadAttributeOpening(const XPathLexer::AheadSpans& spans, XmlNsName* name);
  // A predicate [n] taken as the position it is; its text is consumed.
  void SkipPositionPredicate(const XPathLexer::AheadSpans& spans);
  // Splits the first length characters of the token's QName at the colon the
  // lexer found and resolves its prefix into LastName(); a local part to keep
  // goes to the open room, where the step keeps it as is. Returns the local
  // part's length.
  int32_t ResolveQName(const XPathToken& token, int32_t length, bool keep = false);
  // Inline: the punctuation is a constant, so the test folds to one compare.
  void Expect(const char* punctuation, const char* message) {
    const XPathToken& token = lexer_.PeekToken().Current();
    if (!token.Is(XPATH_TOKEN_PUNCTUATION, punctuation)) RaiseParseError(message, token);
    lexer_.Consume();
  }
  void EnterNesting(const XPathToken& token);
  void LeaveNesting() noexcept { --depth_; }
  bool StartsLocationPath(const XPathToken& token) const noexcept;
  Own<XPathExprNode> Located(Own<XPathExprNode> node, uint32_t start, uint32_t end) noexcept;
  // The path left bare, or handed to *top when it ends the text.
  void KeepBarePath(Own<XPathNodeProducer> path, uint32_t start, Own<XPathNodeProducer>* top,
                    bool in_predicate);

  XPathLexer lexer_;
  XPathNamespaceMap* namespaces_;
  XPathExtensions* extensions_ = nullptr;
  Own<XPathVariableEntry> variables_;
  UniString* error_text_ = nullptr;
  int32_t depth_ = 0;
  // Where a path that is the whole expression goes; only the first path
  // expression read may take it.
  Own<XPathNodeProducer>* top_path_ = nullptr;
  // It is a predicate's, which "]" ends.
  bool top_in_predicate_ = false;
  // The location path the operand just read is, with its text, until the
  // operator after it or ParseExpr takes it.
  Own<XPathNodeProducer> bare_path_;
  uint32_t bare_start_ = 0;
  uint32_t bare_end_ = 0;
  XmlNsName last_name_;
  // Names short enough are copied here, longer ones to the heap.
  static constexpr int32_t INLINE_NAME = 32;
  uni_char local_inline_[INLINE_NAME];
  UniString last_local_;
};
