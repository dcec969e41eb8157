// XPathPattern: a compiled XSLT match pattern. XPathStepPattern is the form
// matched from the node upwards through its ancestors, without building a
// node-set; the parser builds it step by step and abandons it for the
// computed form when a predicate needs more than the node itself. Matching
// raises like any evaluation (call inside a RecoveryFrame). Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_names.h"
#include "core/xslt/xpath/xpath_node_producer.h"

class XmlTreeView;
class XPathKindTest;

class XPathPattern {
 public:
  virtual ~XPathPattern();
  // The frame runs over the pattern's own state.
  virtual bool Match(XPathEvalFrame* frame, XPathNodeItem* item) = 0;
  // Work a tree needs before its nodes are matched; resumable.
  virtual void Prepare(XPathEvalFrame* frame, XmlTreeView* tree, XmlTreeNode root);
  // Ahead of matching: 0 every node the summary describes matches, 1 some
  // may, 2 none can. A form that cannot tell answers 1.
  virtual int32_t Analyze(const XPathKindTest& summary) const noexcept;
};

// One step of a step pattern, linked to the step above it.
struct XPathPatternStep {
  // Connectors to the step above.
  static constexpr int32_t TO_PARENT = 9;
  static constexpr int32_t TO_ANCESTOR = 0;

  ~XPathPatternStep();
  // Bits of XPathNodeKind the node may have.
  uint32_t kinds = 0;
  bool has_name = false;
  // A URI with a local part of "*" is any name of the namespace.
  XmlNsName name;
  UniString target;
  bool has_target = false;
  Own<Own<XPathExprNode>[]> predicates;
  int32_t predicate_count = 0;
  int32_t connector = TO_PARENT;
  Own<XPathPatternStep> upper;
};

class XPathStepPattern final : public XPathPattern {
 public:
  XPathStepPattern() noexcept = default;
  ~XPathStepPattern() override;

  // Builder operations, called in the order of the text; raise -2.
  void SetAxis(int32_t axis);
  void AddTypeTest(uint32_t kinds);
  void AddNameTest(const XmlNsName& name);
  // Null: any processing instruction.
  void AddPITargetTest(const uni_char* text, int32_t length);
  void AddPredicate(XPathCompileContext* context, Own<XPathExprNode> predicate);
  void Separator(bool double_slash);
  void Finish();

  bool Match(XPathEvalFrame* frame, XPathNodeItem* item) override;
  int32_t Analyze(const XPathKindTest& summary) const noexcept override;

  bool Unsupported() const noexcept { return unsupported_; }
  bool Absolute() const noexcept { return absolute_; }

 private:
  void FinishStep(bool last);
  // The node against one step alone: test, target, predicates.
  bool MatchesStep(XPathEvalFrame* frame, const XPathPatternStep& step, XPathNodeItem* item);

  bool unsupported_ = false;
  bool absolute_ = false;
  bool started_ = false;
  int32_t axis_ = 12;
  int32_t connector_ = XPathPatternStep::TO_PARENT;
  Own<XPathPatternStep> pending_;
  Own<XPathPatternStep> chain_;
  Own<XPathPatternStep> element_part_;
  Own<XPathPatternStep> attribute_part_;
  // Predicates of the pending step.
  Own<Own<XPathExprNode>[]> predicates_;
  int32_t predicate_count_ = 0;
  int32_t predicate_capacity_ = 0;
};
