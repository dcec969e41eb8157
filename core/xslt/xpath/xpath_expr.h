// XPathExpr: an expression compiled once and run any number of times by
// XPathEvaluation objects, each with its own state, so several runs may be
// in progress together. A node-set expression keeps four producers (any
// order, document order, no duplicates, both); the three that wrap the
// first get their slots with the first evaluation and are made when a run
// first asks for one, each once, so a requested order costs nothing after.
// One ended evaluation is kept for the next run, with its state arrays, so
// repeated runs allocate nothing for the state. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/xslt/xpath/xpath_evaluation.h"
#include "core/xslt/xpath/xpath_node_producer.h"
#include "core/xslt/xpath/xpath_variable_ref.h"

class XPathNamespaceMap;
class XPathNamespaces;
class XPathExprEvaluation;
class XPathKindTest;

struct XPathCompileInput {
  // Zero-terminated.
  const uni_char* source = nullptr;
  // Null: no prefix can be used.
  XPathNamespaces* namespaces = nullptr;
  // Null: no variables and no extension functions.
  XPathExtensions* extensions = nullptr;
  // Receives the message of a failed compile; may be null.
  UniString* error_text = nullptr;
};

// Context dependencies.
inline constexpr uint32_t XPATH_DEPENDS_ON_SIZE = 1;
inline constexpr uint32_t XPATH_DEPENDS_ON_POSITION = 2;

class XPathExpr {
 public:
  // 0, -1 (the message in the input's error text), -2.
  [[nodiscard]] static Status Make(XPathExpr** out, const XPathCompileInput& input) noexcept;
  [[nodiscard]] static Status MakeWithNamespaces(XPathExpr** out, const uni_char* text,
                                                 XPathNamespaces* declarations,
                                                 UniString* error_text = nullptr) noexcept;
  [[nodiscard]] static Status MakeWithExtensions(XPathExpr** out, const uni_char* text,
                                                 XPathNamespaces* declarations,
                                                 XPathExtensions* extensions,
                                                 UniString* error_text = nullptr) noexcept;

  void AddRef() noexcept { ++references_; }
  // Deletes the expression with its last reference.
  void DecRef() noexcept;
  uint32_t References() const noexcept { return references_; }

  // The kept evaluation when there is one; 0 or -2.
  [[nodiscard]] static Status CreateEvaluation(XPathEvaluation** out, XPathExpr* expr) noexcept;

  uint32_t GetContextDependencies() const noexcept;
  // What a node-set expression can select, read from the last step of its
  // path; null for other expressions and where the form tells nothing
  // (unions, function results, variables). 0 or -2.
  [[nodiscard]] Status GetNodeTestSummary(Own<XPathKindTest>* out) const noexcept;
  const uni_char* Source() const noexcept { return source_; }
  // Whether the expression compiled as a pure node-set expression.
  bool IsNodeSet() const noexcept { return any_ != nullptr && !root_; }

 private:
  friend class XPathExprEvaluation;
  // The expression is the owner's record of its own room, beside its nodes
  // and text: made and ended in place, it goes with the room.
  XPathExpr() noexcept = default;
  ~XPathExpr();
  // Ends the expression; its memory goes with its room.
  void Destroy() noexcept { this->~XPathExpr(); }
  void Compile(const XPathCompileInput& input);
  // What the any-order producer lacks of each order, by what it guarantees.
  enum Wrap : int32_t { WRAP_UNIQUE = 0, WRAP_ORDERED = 1, WRAP_ORDERED_UNIQUE = 2, WRAPS = 3 };
  // For the first evaluation, before any state counts its slots: which
  // wrappers the producer needs and the slots each will have, so that one
  // made later, even while other runs are going, fits every state.
  void PlanProducers() noexcept;
  // The producer for the order (null for an expression without one), made
  // on first use; 0, or -2 with nothing kept, so the next use tries again
  // (-1 should its slots ever differ from those kept for it).
  [[nodiscard]] Status Producer(Wrap wrap, XPathNodeProducer** out) noexcept {
    if (wrap == WRAP_ORDERED_UNIQUE && ordered_serves_both_) wrap = WRAP_ORDERED;
    *out = wrappers_[wrap];
    if (*out || !any_) return STATUS_OK;
    return MakeProducer(wrap, out);
  }
  [[nodiscard]] Status MakeProducer(Wrap wrap, XPathNodeProducer** out) noexcept;

  // The nodes' memory, and the expression's own; it outlasts the members
  // below.
  struct Room {
    ~Room() {
      if (room) room->Release();
    }
    XPathNodeRoom* room = nullptr;
  } room_;
  // Held by the room.
  const uni_char* source_ = u"";
  XPathNamespaceMap* namespaces_ = nullptr;
  XPathExtensions* extensions_ = nullptr;
  // Owned; destroyed before the nodes its state ran.
  XPathExprEvaluation* parked_ = nullptr;
  Own<XPathVariableEntry> variables_;
  Own<XPathExprNode> root_;
  // Owned, as is each wrapper other than it; the wrappers borrow it and go
  // first. Members sized to what they hold: the expression shares its
  // room's first block with its first evaluation.
  XPathNodeProducer* any_ = nullptr;
  // The any-order producer itself, or the wrapper once made.
  XPathNodeProducer* wrappers_[WRAPS] = {};
  int32_t source_length_ = 0;
  uint32_t references_ = 1;
  // Read once, when the wrappers are planned.
  uint32_t any_flags_ = 0;
  XPathSlotLengths counts_;
  // One bit an order whose wrapper has slots counted.
  uint8_t wrapped_ = 0;
  // The document-order producer is free of duplicates too.
  bool ordered_serves_both_ = false;
  bool planned_ = false;
  bool evaluation_in_room_ = false;
};
