// Predicates with proximity positions (XPathPredicateFilter and its kinds),
// and the producers that give a sequence the order, uniqueness or known size
// its consumer asks for (XPathProducerWrap decides which): the first-node,
// list and set producers and the duplicate filter. A predicate on a step
// counts per origin node of the step; one on a filter expression counts
// along the whole sequence.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/xslt/xpath/xpath_node_producer.h"

class XPathPredicateFilter : public XPathChainLink {
 public:
  // Builds the kind the predicate asks for; takes both.
  static Own<XPathNodeProducer> Make(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                     Own<XPathExprNode> predicate, bool on_filter_expr);
  // The same, for a caller that has asked the predicate whether it is
  // last() already.
  static Own<XPathNodeProducer> Make(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                     Own<XPathExprNode> predicate, bool on_filter_expr,
                                     bool last_call);
  // A step's predicate that is a position, as its number would make it.
  static Own<XPathNodeProducer> MakeForPosition(XPathCompileContext* context,
                                                Own<XPathNodeProducer> input, uint32_t position);
  // A step's predicate that is a location path alone, as its producer:
  // it passes when the path selects a node.
  static Own<XPathNodeProducer> MakeForNodes(XPathCompileContext* context,
                                             Own<XPathNodeProducer> input,
                                             Own<XPathNodeProducer> nodes);

  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override;
  uint32_t DependencyFlags() const noexcept override;
  XPathChainKind FamilyKind() const noexcept override { return XPATH_CHAIN_PREDICATE; }
  XPathNodeProducer* FindInChain(int32_t kind, bool include_self) noexcept override;
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(record_); }
  bool OnFilterExpr() const noexcept { return on_filter_expr_; }
  // Whether the filter counts the positions of its input's nodes, which
  // the steps below must then keep apart per origin.
  virtual bool CountsPositions() const noexcept { return true; }

 protected:
  XPathPredicateFilter(XPathCompileContext* context, Own<XPathNodeProducer> input,
                       bool on_filter_expr) noexcept;
  // 0 rejected, 1 accepted and no later candidate of the origin passes,
  // 2 accepted, 3 rejected and no later candidate passes.
  virtual int32_t TestCandidate(XPathEvalFrame* context, XPathNodeItem* item, bool first) = 0;
  XPathPositionRecord& InputRecord(XPathEvalFrame* context) noexcept;

  bool on_filter_expr_;
  uint32_t state_;
  uint32_t candidate_;
  uint32_t record_;
  // Counts positions over an input that keeps no record of its own; kept
  // beside the record.
  uint32_t FallbackSlot() const noexcept { return record_ + 1; }
};

class XPathLastFilter final : public XPathPredicateFilter {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathLastFilter)
  XPathLastFilter(XPathCompileContext* context, Own<XPathNodeProducer> input,
                  bool on_filter_expr) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  bool Optimize(uint32_t) override { return input_->Optimize(1); }

 protected:
  int32_t TestCandidate(XPathEvalFrame*, XPathNodeItem*, bool) override { return 2; }

 private:
  // Over a descendant walk from the root of a tree: the last node is found
  // walking back from the end. False when the input is not such a walk.
  bool FindLastFromEnd(XPathEvalFrame* context, XPathNodeItem* kept);

  uint32_t has_;
  uint32_t kept_;
};

class XPathPositionFilter final : public XPathPredicateFilter {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathPositionFilter)
  XPathPositionFilter(XPathCompileContext* context, Own<XPathNodeProducer> input,
                      bool on_filter_expr, uint32_t position) noexcept
      : XPathPredicateFilter(context, std::move(input), on_filter_expr), position_(position) {}
  bool Optimize(uint32_t) override { return input_->Optimize(1); }
  uint32_t Position() const noexcept { return position_; }

 protected:
  int32_t TestCandidate(XPathEvalFrame* context, XPathNodeItem* item, bool first) override;

 private:
  uint32_t position_;
};

class XPathGeneralPredicate final : public XPathPredicateFilter {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathGeneralPredicate)
  // kind: the predicate's result kind. depends_on_position: the predicate
  // reads the context position or size, or is a number or a kind known only
  // when it runs.
  XPathGeneralPredicate(XPathCompileContext* context, Own<XPathNodeProducer> input,
                        bool on_filter_expr, Own<XPathExprNode> predicate, int32_t kind,
                        bool depends_on_position);
  // A step's predicate that tests for a node of the producer.
  XPathGeneralPredicate(XPathCompileContext* context, Own<XPathNodeProducer> input,
                        Own<XPathNodeProducer> nodes, bool depends_on_position) noexcept;
  ~XPathGeneralPredicate() override;
  bool Optimize(uint32_t mode) override;
  int32_t Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) override;
  bool CountsPositions() const noexcept override { return depends_on_position_; }

 protected:
  int32_t TestCandidate(XPathEvalFrame* context, XPathNodeItem* item, bool first) override;

 private:
  Own<XPathExprNode> predicate_;
  Own<XPathNodeProducer> producer_;
  int32_t kind_;
  uint32_t kind_slot_;
  // Read from the predicate's flags before a node-set's producer is taken
  // out of it: the node left behind no longer knows what its path reads.
  bool depends_on_position_;
};

// Returns the producer itself or a wrapper that meets the request flags.
Own<XPathNodeProducer> XPathProducerWrap(XPathCompileContext* context,
                                         Own<XPathNodeProducer> producer, uint32_t request);
// Counts the slots of the wrapper XPathProducerWrap would make for a
// producer with the flags, so that it can be made later into slots kept for
// it; false when the producer needs none.
bool XPathReserveWrapSlots(uint32_t input_flags, uint32_t request,
                           XPathSlotCounts* counts) noexcept;
// That wrapper over a borrowed input with those flags, made without
// raising: null when memory runs out or the input needs none.
Own<XPathNodeProducer> XPathMakeBorrowingWrapper(XPathCompileContext* context,
                                                 XPathNodeProducer* input, uint32_t input_flags,
                                                 uint32_t request) noexcept;

class XPathFirstNodeProducer final : public XPathChainLink {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathFirstNodeProducer)
  XPathFirstNodeProducer(XPathCompileContext* context, Own<XPathNodeProducer> input, uint32_t order,
                         bool borrow) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override {
    return order_ | XPATH_PRODUCES_SINGLE | XPATH_PRODUCES_UNIQUE;
  }
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(record_); }

 private:
  // How the first node in the order asked is found: the input's first when
  // it comes in that order, its last when it comes in the other, else by
  // comparing every node with the one kept.
  enum Read : uint32_t { READ_FIRST = 0, READ_LAST = 1, READ_COMPARING = 2 };
  Read ReadFor(uint32_t input_flags) const noexcept;

  uint32_t order_;
  uint32_t state_;
  uint32_t kept_;
  uint32_t record_;
};

class XPathListProducer final : public XPathChainLink {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathListProducer)
  XPathListProducer(XPathCompileContext* context, Own<XPathNodeProducer> input, uint32_t request,
                    bool borrow) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override;
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(record_); }

 private:
  bool sort_ = false;
  bool reverse_ = false;
  uint32_t state_;
  uint32_t list_;
  uint32_t record_;
};

class XPathSetProducer final : public XPathChainLink {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathSetProducer)
  XPathSetProducer(XPathCompileContext* context, Own<XPathNodeProducer> input, uint32_t request,
                   bool borrow) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override;
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(record_); }

 private:
  bool sort_ = false;
  bool reverse_ = false;
  uint32_t state_;
  uint32_t set_;
  uint32_t record_;
};

class XPathDuplicateFilter final : public XPathChainLink {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathDuplicateFilter)
  XPathDuplicateFilter(XPathCompileContext* context, Own<XPathNodeProducer> input,
                       bool borrow) noexcept;
  // Between two steps: the path's cost classes pass over it.
  enum BetweenSteps { BETWEEN_STEPS };
  XPathDuplicateFilter(XPathCompileContext* context, Own<XPathNodeProducer> input, bool borrow,
                       BetweenSteps) noexcept
      : XPathDuplicateFilter(context, std::move(input), borrow) {
    between_steps_ = true;
  }
  XPathChainKind FamilyKind() const noexcept override {
    return between_steps_ ? XPATH_CHAIN_ORIGIN_FILTER : XPATH_CHAIN_INPUT;
  }
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override {
    return (input_->GetFlags() & ~0x188u) | XPATH_PRODUCES_UNIQUE;
  }

 private:
  uint32_t set_;
  bool between_steps_ = false;
};
