// The producers that walk a tree: XPathStartNode begins a location path,
// XPathAxisStep walks one of the thirteen axes from each node of its input
// with its node test handed to the tree view (XPathStepTest), so the view's
// navigation skips what does not match; XPathAttributeStep picks one named
// attribute; the node-test filters test what could not be merged. Nothing
// recurses on tree depth: every walk follows the view's links.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/xslt/xpath/xpath_node_producer.h"

enum XPathAxis : int32_t {
  XPATH_AXIS_ANCESTOR = 0,
  XPATH_AXIS_ANCESTOR_OR_SELF = 1,
  XPATH_AXIS_ATTRIBUTE = 2,
  XPATH_AXIS_CHILD = 3,
  XPATH_AXIS_DESCENDANT = 4,
  XPATH_AXIS_DESCENDANT_OR_SELF = 5,
  XPATH_AXIS_FOLLOWING = 6,
  XPATH_AXIS_FOLLOWING_SIBLING = 7,
  XPATH_AXIS_NAMESPACE = 8,
  XPATH_AXIS_PARENT = 9,
  XPATH_AXIS_PRECEDING = 10,
  XPATH_AXIS_PRECEDING_SIBLING = 11,
  XPATH_AXIS_SELF = 12,
};

// The node test merged into a step, set on the tree view while it walks.
class XPathStepTest {
 public:
  static constexpr uint32_t KIND = 0x1;
  static constexpr uint32_t NAME = 0x2;
  static constexpr uint32_t ATTRIBUTE = 0x4;
  static constexpr uint32_t ATTRIBUTE_VALUE = 0x8;

  XPathStepTest() noexcept = default;
  XPathStepTest(const XPathStepTest&) = delete;
  XPathStepTest& operator=(const XPathStepTest&) = delete;
  ~XPathStepTest();

  // Copies; raise STATUS_NO_MEMORY.
  void SetName(const XmlNsName& name);
  void SetAttributeName(const XmlNsName& name);
  void SetAttributeValue(const uni_char* value);
  // The attribute condition's value; null without one.
  const uni_char* AttributeValue() const noexcept;

  // Sets every part on the view; a part that cannot be set raises -2.
  void Apply(XmlTreeView* tree);
  // The test on one node: kind code, then the view's filters.
  bool TestNode(XmlTreeView* tree, XmlTreeNode node);
  // An element name and nothing else, which a walk by name takes whole.
  bool IsElementNameOnly() const noexcept {
    return flags == (KIND | NAME) && kind_code == XML_TREE_ELEMENT;
  }
  // The name as a walk of the tree, its caches kept with the filters' ones.
  XmlTreeNameWalk* NameWalk(XmlTreeView* tree) noexcept;

  uint32_t flags = 0;
  int32_t kind_code = 0;
  XmlNsName name;

 private:
  // A merged attribute condition ([@a], [@a='x']) with its caches: few
  // steps have one, so it is a node of its own, made when merged.
  struct AttributeCondition;
  void ForTree(XmlTreeView* tree) noexcept;
  // Raises STATUS_NO_MEMORY.
  AttributeCondition& Condition();

  Own<AttributeCondition> attribute_;
  // The caches the view fills, valid for the tree they were filled for.
  // The walk's first name is the test's own: the name filter shares its
  // caches.
  XmlTreeView* cached_for_ = nullptr;
  XmlTreeNameWalk walk_;
};

class XPathStartNode final : public XPathNodeProducer {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathStartNode)
  XPathStartNode(XPathCompileContext* context, bool root) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override { return 0x1d; }
  XPathChainKind FamilyKind() const noexcept override { return XPATH_CHAIN_START; }
  XPathNodeProducer* FindInChain(int32_t kind, bool include_self) noexcept override;
  bool IsRoot() const noexcept { return root_; }
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(position_); }
  // The node Next gives in the frame, without slots.
  void StartIn(XPathEvalFrame* context, XPathNodeItem* out) const;

 private:
  bool root_;
  uint32_t done_;
  uint32_t item_;
  uint32_t position_;
};

class XPathAxisStep : public XPathChainLink {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathAxisStep)
  XPathAxisStep(XPathCompileContext* context, Own<XPathNodeProducer> input,
                XPathAxis axis) noexcept;
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override;
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override;
  uint32_t DependencyFlags() const noexcept override { return input_->DependencyFlags(); }
  bool Optimize(uint32_t mode) override;
  int32_t Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) override;
  XPathNodeProducer* FindInChain(int32_t kind, bool include_self) noexcept override;
  XPathChainKind FamilyKind() const noexcept override { return XPATH_CHAIN_AXIS_STEP; }

  void SetOriginBoundaries(bool on) noexcept { boundaries_ = on; }
  bool TestNode(XPathNodeItem* item);
  // Whether the chain below can put nodes out of order or twice.
  bool ChainSpoilsOrder(bool* order_only) const noexcept;
  bool FindWhetherChainSpoilsOrder(bool* order_only) const noexcept;

  XPathAxis Axis() const noexcept { return axis_; }
  // A descendant step straight over the start of its path, its whole test
  // merged into the view's filters and none that lets text runs or doctypes
  // through: its nodes are exactly the view's descendant walk from the
  // start node, which a caller may run without the step's items.
  bool WalksFromStart() const noexcept;
  // The start node of such a step in the frame: false when it is not a node
  // of a tree (an attribute or namespace node), which the step itself walks.
  bool DirectStart(XPathEvalFrame* context, XPathNodeItem* out) const;
  // Whether the start node itself is among the step's nodes.
  bool DirectStartPasses(const XPathNodeItem& start);

  XPathStepTest& Test() noexcept { return test_; }
  bool Reversed() const noexcept { return reverse_; }
  bool SkipsSubtrees() const noexcept { return skip_subtrees_; }
  // Puts a duplicate filter between the step and an input that may yield a
  // node twice, so a repeated origin is not walked again: without it every
  // step of a path like a//b//c multiplies the repeats of the steps below.
  // Called once the chain is optimised; 1 when a filter was put in.
  int32_t KeepOriginsUnique(XPathCompileContext* context);
  void ForgetFlags() noexcept { flags_known_ = spoils_known_ = false; }
  // A descendant step that stands for descendant-or-self::node() and a
  // child step becomes the child step again, over a step of its own for
  // the descendant-or-self axis: a predicate counts positions per parent.
  void SplitDescendant(XPathCompileContext* context);
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(position_); }

 protected:
  // The nearest step below, over filters and predicates.
  XPathAxisStep* LowerStep() const noexcept;
  XPathNodeItem* Yield(XPathEvalFrame* context);
  XPathNodeItem* NextFromOrigin(XPathEvalFrame* context);
  // The next candidate of the axis after the current node (first: from the
  // origin), filters in force; 0 at the end.
  XmlTreeNode Move(XPathEvalFrame* context, XmlTreeView* tree, XmlTreeNode from, bool first);
  bool IsRunContinuation(XmlTreeView* tree, XmlTreeNode node);
  XmlTreeNode MovePreceding(XPathEvalFrame* context, XmlTreeView* tree, XmlTreeNode from,
                            bool first);

  // Bits first, where they fill the padding after the link's own flag: a
  // compile makes many steps.
  bool boundaries_ : 1 = false;
  bool reverse_ : 1 = false;
  bool skip_subtrees_ : 1 = false;
  // The flags once read, until the chain is optimised or the step reversed.
  mutable bool flags_known_ : 1 = false;
  // Whether the chain up to here spoils document order, once asked: each
  // step's answer builds on the one below, which is not asked again.
  mutable bool spoils_known_ : 1 = false;
  mutable bool spoils_ : 1 = false;
  mutable bool spoils_order_only_ : 1 = false;
  XPathAxis axis_;
  XPathStepTest test_;
  mutable uint32_t flags_ = 0;
  // Each run of slots is reserved whole, so a step keeps only its first:
  // the state, then the count and the skip flag; the current node, then
  // the origin and the origin's next ancestor the preceding axis passes over.
  uint32_t CountSlot() const noexcept { return state_ + 1; }
  uint32_t SkipSlot() const noexcept { return state_ + 2; }
  uint32_t OriginSlot() const noexcept { return current_ + 1; }
  uint32_t AncestorSlot() const noexcept { return current_ + 2; }
  uint32_t state_;
  uint32_t current_;
  uint32_t position_;
};

// The attribute axis with one expanded name: at most one node an origin.
class XPathAttributeStep final : public XPathAxisStep {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathAttributeStep)
  // Copies the name; raises STATUS_NO_MEMORY.
  XPathAttributeStep(XPathCompileContext* context, Own<XPathNodeProducer> input,
                     const XmlNsName& name);
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override { return Input()->GetFlags() & 0x67; }
  uint32_t DependencyFlags() const noexcept override { return Input()->DependencyFlags() & 0x67; }
  int32_t Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) override;
  const XmlNsName& Name() const noexcept { return name_; }

 private:
  XmlNsName name_;
};

class XPathNodeTest : public XPathChainLink {
 public:
  XPathNodeTest(Own<XPathNodeProducer> input) noexcept : XPathChainLink(std::move(input), false) {}
  int32_t Reset(XPathEvalFrame* context, bool skip_origin) override {
    return input_->Reset(context, skip_origin);
  }
  XPathNodeItem* Next(XPathEvalFrame* context) override;
  uint32_t GetFlags() const noexcept override { return input_->GetFlags(); }
  uint32_t DependencyFlags() const noexcept override { return input_->DependencyFlags(); }
  XPathChainKind FamilyKind() const noexcept override { return XPATH_CHAIN_NODE_TEST; }
  XPathNodeProducer* FindInChain(int32_t kind, bool include_self) noexcept override;
  virtual bool Test(XPathEvalFrame* context, XPathNodeItem* item) = 0;
  // The principal kind bits of the test.
  virtual uint32_t PrincipalKind() const noexcept = 0;
};

class XPathTypeTest final : public XPathNodeTest {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathTypeTest)
  XPathTypeTest(Own<XPathNodeProducer> input, uint32_t kinds) noexcept
      : XPathNodeTest(std::move(input)), kinds_(kinds) {}
  bool Test(XPathEvalFrame* context, XPathNodeItem* item) override;
  int32_t Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) override;
  uint32_t PrincipalKind() const noexcept override { return kinds_; }

 private:
  uint32_t kinds_;
};

class XPathNameTest final : public XPathNodeTest {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathNameTest)
  // A local part of "*" with a URI is any name of the namespace; raises -2.
  XPathNameTest(Own<XPathNodeProducer> input, uint32_t principal, const XmlNsName& name);
  bool Test(XPathEvalFrame* context, XPathNodeItem* item) override;
  int32_t Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) override;
  uint32_t PrincipalKind() const noexcept override { return principal_; }
  const XmlNsName& Name() const noexcept { return name_; }

 private:
  uint32_t principal_;
  XmlNsName name_;
};

class XPathPITargetTest final : public XPathNodeTest {
 public:
  // Raises STATUS_NO_MEMORY.
  XPathPITargetTest(Own<XPathNodeProducer> input, const uni_char* target);
  ~XPathPITargetTest() override;
  bool Test(XPathEvalFrame* context, XPathNodeItem* item) override;
  uint32_t PrincipalKind() const noexcept override { return XPATH_NODE_PI; }
  const uni_char* Target() const noexcept { return target_; }

 private:
  uni_char* target_;
};

class XPathEmptyNodeSet final : public XPathNodeProducer {
 public:
  int32_t Reset(XPathEvalFrame*, bool) override { return 0; }
  XPathNodeItem* Next(XPathEvalFrame*) override { return nullptr; }
  uint32_t GetFlags() const noexcept override { return 0xd; }
};

// Whether a name matches a test's name by the tree's name rules.
bool XPathNameMatches(XmlTreeView* tree, const XmlNsName& test, const XmlNsName& name) noexcept;
// 1 when no node can pass the tests of both chains.
int32_t XPathTestChainsDiffer(XPathNodeProducer* a, XPathNodeProducer* b) noexcept;
// Whether two steps can never select the same node: never claimed.
int32_t XPathStepsDisjoint(XPathNodeProducer* a, XPathNodeProducer* b) noexcept;
// Builds a step with its node test merged when it can be: a kind (bits of
// XPathNodeKind, 0 for node()), a name (null for none) or a PI target.
Own<XPathNodeProducer> XPathBuildStep(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                      XPathAxis axis, uint32_t kinds, const XmlNsName* name,
                                      const uni_char* pi_target);
// The path cost bits of a chain.
uint32_t XPathPathCost(XPathNodeProducer* top) noexcept;
