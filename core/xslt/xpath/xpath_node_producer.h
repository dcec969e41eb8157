// XPathNodeProducer: a link of the chain that yields a node-set one node at
// a time; XPathExprNode: a node of a compiled expression. Both keep all that
// changes during a run in the slots of the frame's state, so a run that
// raises (blocked, out of budget, an error, out of memory) is entered again
// from the top and each link goes on from its slots. The trapped entries
// turn raises into the public answers: 3 done, 2 blocked, -1 failed (with a
// message), -2 out of memory. XPathCompileContext is what the builders
// count slots in and report compile errors to. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/xslt/xpath/xpath_eval_state.h"
#include "core/xslt/xpath/xpath_node_room.h"

class XPathStepTest;
class XPathExprNode;

// Producer flags.
inline constexpr uint32_t XPATH_PRODUCES_DOC_ORDER = 0x1;
inline constexpr uint32_t XPATH_PRODUCES_REVERSE = 0x2;
inline constexpr uint32_t XPATH_PRODUCES_ORDER_BITS = 0x3;
inline constexpr uint32_t XPATH_PRODUCES_UNIQUE = 0x4;
inline constexpr uint32_t XPATH_PRODUCES_SIZED = 0x8;
inline constexpr uint32_t XPATH_PRODUCES_SINGLE = 0x10;
inline constexpr uint32_t XPATH_PRODUCES_NEEDS_SIZE = 0x20;
inline constexpr uint32_t XPATH_PRODUCES_NEEDS_POSITION = 0x40;
inline constexpr uint32_t XPATH_PRODUCES_RUNTIME_FACE = 0x100;
inline constexpr uint32_t XPATH_PRODUCES_MAY_BLOCK = 0x200;
// Holds the nodes it found for its later calls: a reader that stops early
// resets it to let them go.
inline constexpr uint32_t XPATH_PRODUCES_HOLDS_NODES = 0x400;
// What the nodes depend on: the context size and position, blocking.
inline constexpr uint32_t XPATH_PRODUCES_DEPENDENCY_BITS =
    XPATH_PRODUCES_NEEDS_SIZE | XPATH_PRODUCES_NEEDS_POSITION | XPATH_PRODUCES_MAY_BLOCK;

// Request flags of XPathProducerWrap.
inline constexpr uint32_t XPATH_WANT_DOC_ORDER = 0x1;
inline constexpr uint32_t XPATH_WANT_REVERSE = 0x2;
inline constexpr uint32_t XPATH_WANT_UNIQUE = 0x4;
inline constexpr uint32_t XPATH_WANT_SIZE = 0x8;
inline constexpr uint32_t XPATH_WANT_FIRST = 0x10;
inline constexpr uint32_t XPATH_WANT_BORROW = 0x80;

// Expression flags.
inline constexpr uint32_t XPATH_EXPR_NEEDS_SIZE = 0x1;
inline constexpr uint32_t XPATH_EXPR_NEEDS_POSITION = 0x2;
inline constexpr uint32_t XPATH_EXPR_NODE_SET = 0x08;
inline constexpr uint32_t XPATH_EXPR_CONSTANT = 0x10;
inline constexpr uint32_t XPATH_EXPR_NUMBER = 0x20;
inline constexpr uint32_t XPATH_EXPR_BOOLEAN = 0x40;
inline constexpr uint32_t XPATH_EXPR_STRING = 0x80;
inline constexpr uint32_t XPATH_EXPR_RUNTIME = 0x400;
inline constexpr uint32_t XPATH_EXPR_MAY_BLOCK = 0x800;
inline constexpr uint32_t XPATH_EXPR_SHORT_PATH = 0x1000;
inline constexpr uint32_t XPATH_EXPR_COSTLY_PATH = 0x2000;
inline constexpr uint32_t XPATH_EXPR_DEPENDENCY_BITS = 0x3803;

// Where the builders count slots and send compile errors.
class XPathCompileContext {
 public:
  virtual ~XPathCompileContext();
  uint32_t Reserve(XPathSlotKind kind) noexcept { return counts.Reserve(kind); }
  // Slots of one kind side by side, for a node that keeps only the first's
  // index.
  uint32_t ReserveRun(XPathSlotKind kind, uint32_t count) noexcept {
    const uint32_t first = counts.count[kind];
    counts.count[kind] = first + count;
    return first;
  }
  // Records the message and raises STATUS_ERROR.
  [[noreturn]] virtual void RaiseCompileError(const char* message, uint32_t start, uint32_t end);
  XPathSlotCounts counts;
  const char* last_error = nullptr;
};

// The producer-family kinds FindInChain looks for.
enum XPathChainKind : int32_t {
  XPATH_CHAIN_INPUT = 0,
  XPATH_CHAIN_START = 1,
  XPATH_CHAIN_AXIS_STEP = 2,
  XPATH_CHAIN_NODE_TEST = 3,
  XPATH_CHAIN_PREDICATE = 4,
  // A duplicate filter between two steps of a path.
  XPATH_CHAIN_ORIGIN_FILTER = 5,
};

// Merge operations.
inline constexpr int32_t XPATH_MERGE_TEST = 0;
inline constexpr int32_t XPATH_MERGE_ATTRIBUTE_NAME = 1;
inline constexpr int32_t XPATH_MERGE_REVERSE = 3;

class XPathNodeProducer {
 public:
  XPATH_NODE_ROOM_OPERATORS
  virtual ~XPathNodeProducer();
  // skip_origin false forgets all iteration state; true abandons the
  // current origin (1 when there was one).
  virtual int32_t Reset(XPathEvalFrame* context, bool skip_origin) = 0;
  // A node with one reference for the caller, or null at the end.
  virtual XPathNodeItem* Next(XPathEvalFrame* context) = 0;
  int32_t Kind() const noexcept { return 4; }
  virtual uint32_t GetFlags() const noexcept = 0;
  // The dependency bits of GetFlags. A link that passes its input's on
  // answers without working out its order, which walks the chain below.
  virtual uint32_t DependencyFlags() const noexcept {
    return GetFlags() & XPATH_PRODUCES_DEPENDENCY_BITS;
  }
  // mode bit 0: the positions of this producer's nodes are observed. True
  // when the chain changed, so that flags read from it before are stale.
  virtual bool Optimize(uint32_t mode);
  // 1 when done (see the merge operations).
  virtual int32_t Merge(int32_t op, XPathStepTest* test, const XmlNsName** name);
  virtual XPathNodeProducer* FindInChain(int32_t kind, bool include_self) noexcept;
  virtual XPathChainKind FamilyKind() const noexcept { return XPATH_CHAIN_INPUT; }
  virtual XPathNodeProducer* Input() const noexcept { return nullptr; }
  // The position record a predicate above counts in, or -1.
  virtual int32_t RecordSlot() const noexcept { return -1; }

  // Next under a recovery frame: 3 with *out (null at the end), else the
  // raised status.
  [[nodiscard]] static Status NextTrapped(XPathNodeProducer* producer, XPathNodeItem** out,
                                          XPathEvalFrame* context) noexcept;
};

// A producer over an owned or borrowed input.
class XPathChainLink : public XPathNodeProducer {
 public:
  XPathChainLink(Own<XPathNodeProducer> input, bool borrow) noexcept
      : input_(input.release()), borrowed_(borrow) {}
  ~XPathChainLink() override {
    if (!borrowed_) delete input_;
  }
  XPathNodeProducer* Input() const noexcept override { return input_; }
  int32_t RecordSlot() const noexcept override { return input_ ? input_->RecordSlot() : -1; }
  bool Optimize(uint32_t mode) override { return input_->Optimize(mode); }

 protected:
  XPathNodeProducer* input_;
  bool borrowed_;
};

class XPathExprNode {
 public:
  XPATH_NODE_ROOM_OPERATORS
  virtual ~XPathExprNode();
  // Node-set expressions hand their producer over once.
  virtual Own<XPathNodeProducer> TakeProducer();
  virtual int32_t ResultKind() const noexcept = 0;
  virtual uint32_t GetFlags() const noexcept = 0;
  // Typed evaluation by the static kind; first is true when the node
  // starts afresh, false when a blocked evaluation goes on. A null frame
  // evaluates a constant.
  virtual double EvaluateNumber(XPathEvalFrame* context, bool first);
  virtual bool EvaluateBoolean(XPathEvalFrame* context, bool first);
  // The text, in the buffer when it had to be built.
  virtual const uni_char* EvaluateString(XPathEvalFrame* context, bool first, TextBuffer* buffer);
  // Nodes of run-time kind.
  virtual int32_t DynamicResultKind(XPathEvalFrame* context, bool first);
  // A value with one reference.
  virtual XPathValue* EvaluateToValue(XPathEvalFrame* context, bool first);
  // 1 when the expression wrote itself into the step test as a condition;
  // *still_needed tells whether the predicate must stay.
  virtual int32_t MergeIntoStep(XPathStepTest* test, bool* still_needed);
  // A call of the core function last() without arguments.
  virtual bool IsLastCall() const noexcept { return false; }
  // A string literal's text, else null.
  virtual const uni_char* LiteralText() const noexcept { return nullptr; }
  // The node-set expression node's producer face, without taking it.
  virtual XPathNodeProducer* PeekProducer() noexcept { return nullptr; }

  [[nodiscard]] static Status DynamicKindTrapped(int32_t* kind, XPathExprNode* node,
                                                 XPathEvalFrame* context, bool first) noexcept;
  // requested: four result kinds indexed by the value's kind (number,
  // boolean, string, other), or null to keep the kind.
  [[nodiscard]] static Status EvaluateAsTrapped(XPathExprNode* node, XPathValue** value,
                                                XPathEvalFrame* context, bool first,
                                                const int32_t* requested) noexcept;

  // Source offsets, which the lexer keeps to 16 bits: 0xFFFF unknown.
  uint16_t start = 0xFFFF;
  uint16_t end = 0xFFFF;

 protected:
  // The value slot in which a node-set is collected as a value, so that a
  // blocked collection goes on with what it has.
  void ReserveCollectSlot(XPathCompileContext* context) noexcept {
    collect_slot_ = static_cast<int32_t>(context->Reserve(XPATH_SLOT_VALUE));
  }
  int32_t collect_slot_ = -1;
};

// The kind of a flag word (0 when none of the kind bits is set).
int32_t XPathKindOfFlags(uint32_t flags) noexcept;
