// Calls of extension functions: the contract a function meets
// (XPathFunction, XPathFunctionCallInfo), the evaluations through which it
// reads its arguments (XPathArgumentEvaluation), and the call node
// (XPathExtensionCall) that delivers its value, or its nodes one batch at a
// time when it is used as a node-set. A function that answers it is blocked
// suspends the evaluation; the next call repeats the call with the same
// per-call state. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/xslt/xpath/xpath_evaluation.h"
#include "core/xslt/xpath/xpath_variable_ref.h"

class XPathParser;
class XPathArgumentEvaluation;

// Function flags.
inline constexpr uint32_t XPATH_FUNCTION_NEEDS_POSITION = 0x1;
inline constexpr uint32_t XPATH_FUNCTION_NEEDS_SIZE = 0x2;
inline constexpr uint32_t XPATH_FUNCTION_MAY_BLOCK = 0x4;

struct XPathFunctionCallInfo {
  XPathNodeRef* context_node = nullptr;
  // 0 unless the function's flags ask for them.
  uint32_t context_position = 0;
  uint32_t context_size = 0;
  XPathArgumentEvaluation** arguments = nullptr;
  int32_t count = 0;
};

class XPathFunction {
 public:
  virtual ~XPathFunction();
  // The result's kind bits for the arguments' (XPATH_RESULT_*; 15 for an
  // argument of any kind), or 0 when the arguments will not do.
  virtual uint32_t ResultType(const uint32_t* argument_kinds, int32_t count) = 0;
  virtual uint32_t Flags() = 0;
  // XPATH_CALL_DONE, MORE, BLOCKED, FAILED or NO_MEMORY.
  virtual Status Call(XPathFunctionResult* result, void* extension_data,
                      XPathFunctionCallInfo* info, XPathSlotObject** state) = 0;
};

class XPathArgumentEvaluation final : public XPathEvaluation {
 public:
  // Takes the argument; its node-set form is read in document order.
  XPathArgumentEvaluation(XPathCompileContext* context, Own<XPathExprNode> argument);
  ~XPathArgumentEvaluation() override;

  // The call in progress: the frame the argument is read in.
  void Bind(XPathEvalFrame* frame) noexcept;
  void Unbind() noexcept;
  // Back to the start of a call (state, requested types, context).
  void Reset(XPathEvalFrame* frame) noexcept;
  uint32_t KindBits() const noexcept;
  uint32_t Dependencies() const noexcept;
  XPathExprNode* RunTimeExpr() const noexcept { return runtime_ ? expr_.get() : nullptr; }

  // Only the item of the handle is read; the handle is released.
  [[nodiscard]] Status SetContext(XPathNodeRef* node, uint32_t position,
                                  uint32_t size) noexcept override;
  void SetExtensionData(void*) noexcept override {}
  void SetRequestedTypes(uint32_t number, uint32_t boolean, uint32_t string,
                         uint32_t node_set) noexcept override;
  void SetRequestedType(uint32_t type) noexcept override {
    SetRequestedTypes(type, type, type, type);
  }
  [[nodiscard]] Status GetResultType(uint32_t* type) noexcept override;
  [[nodiscard]] Status GetNumber(double* number) noexcept override;
  [[nodiscard]] Status GetBoolean(bool* value) noexcept override;
  [[nodiscard]] Status GetString(const uni_char** text) noexcept override;
  [[nodiscard]] Status GetSingleNode(XPathNodeRef** node) noexcept override;
  [[nodiscard]] Status GetNextNode(XPathNodeRef** node) noexcept override;
  // No snapshots of arguments.
  [[nodiscard]] Status GetSnapshotLength(uint32_t*) noexcept override { return STATUS_ERROR; }
  [[nodiscard]] Status GetSnapshotItem(XPathNodeRef**, uint32_t) noexcept override {
    return STATUS_ERROR;
  }
  const uni_char* GetErrorMessage() noexcept override;

 private:
  // The kind, once known (3 when it is).
  Status Resolve(XPathEvalFrame* frame, int32_t* kind) noexcept;
  // The argument's value (scalar and run-time kinds) in its value slot.
  Status EvaluateValue(XPathEvalFrame* frame, XPathValue** value) noexcept;
  // The next node of the node-set form, with one reference (null at the end).
  Status NextItem(XPathEvalFrame* frame, XPathNodeItem** item) noexcept;
  // The first node of the node-set form, for the Gets that read one.
  Status FirstItem(XPathEvalFrame* frame, XPathNodeItem** item) noexcept;
  Status Answer(Status status) noexcept;
  void InitFrame(XPathEvalFrame* frame) noexcept;

  Own<XPathExprNode> expr_;
  Own<XPathNodeProducer> producer_;
  bool runtime_ = false;
  int32_t static_kind_ = XPATH_KIND_UNKNOWN;
  uint32_t state_;
  uint32_t kind_;
  uint32_t index_;
  uint32_t position_;
  uint32_t size_;
  uint32_t requested_;
  uint32_t value_;
  uint32_t text_;
  uint32_t item_;
  XPathEvalFrame* frame_ = nullptr;
  XPathNodeRef* handed_ = nullptr;
  bool error_ = false;
};

// What an extension call node and its producer face share.
struct XPathExtensionCallCore;

class XPathExtensionCall final : public XPathExprNode {
 public:
  // Takes the function and the arguments it uses (clearing the entries);
  // "invalid arguments to function: ''" when the function refuses them.
  static Own<XPathExprNode> Make(XPathParser* parser, const XmlNsName& name,
                                 Own<XPathFunction> function, Own<XPathExprNode>* arguments,
                                 int32_t count, uint32_t start, uint32_t end);
  explicit XPathExtensionCall(Own<XPathExtensionCallCore> core) noexcept;
  ~XPathExtensionCall() override;
  int32_t ResultKind() const noexcept override { return XPATH_KIND_UNKNOWN; }
  uint32_t GetFlags() const noexcept override;
  int32_t DynamicResultKind(XPathEvalFrame* context, bool first) override;
  XPathValue* EvaluateToValue(XPathEvalFrame* context, bool first) override;
  Own<XPathNodeProducer> TakeProducer() override;

 private:
  Own<XPathExtensionCallCore> core_;
};
