#include "core/xslt/xpath/xpath_step_pattern.h"

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_kind_test.h"

XPathPattern::~XPathPattern() = default;

void XPathPattern::Prepare(XPathEvalFrame*, XmlTreeView*, XmlTreeNode) {}

int32_t XPathPattern::Analyze(const XPathKindTest&) const noexcept { return 1; }

XPathPatternStep::~XPathPatternStep() {
  // A long chain is freed link by link, not by recursion.
  Own<XPathPatternStep> walk = std::move(upper);
  while (walk) walk = std::move(walk->upper);
}

XPathStepPattern::~XPathStepPattern() = default;

namespace {

// What a child step can select: never the root, never an attribute.
constexpr uint32_t CHILD_KINDS = XPATH_NODE_ELEMENT | XPATH_NODE_TEXT | XPATH_NODE_PI | XPATH_NODE_COMMENT;

// A node item on the stack that no release frees.
class LocalItem {
 public:
  LocalItem() noexcept {
    item.SetFixedSlot(true);
    item.AddRef();
  }
  XPathNodeItem item;
};

// The node above: an attribute's or namespace node's element, else the
// parent; false at the top.
bool MoveUp(LocalItem* into, const XPathNodeItem& from) {
  XmlTreeView* tree = from.Tree();
  XmlTreeNode up = 0;
  if (from.Kind() == XPATH_NODE_ATTRIBUTE || from.Kind() == XPATH_NODE_NAMESPACE) {
    up = from.Node();
  } else {
    up = tree->GetParent(from.Node());
  }
  if (!up) return false;
  into->item.SetNode(tree, up);
  return true;
}

}  // namespace

void XPathStepPattern::SetAxis(int32_t axis) {
  axis_ = axis;
  started_ = true;
  if (!pending_) {
    pending_ = MakeOwn<XPathPatternStep>();
    if (!pending_) RaiseNoMemory();
    pending_->kinds = axis == XPATH_AXIS_ATTRIBUTE ? XPATH_NODE_ATTRIBUTE : CHILD_KINDS;
    // The separator before a step links it to the step above.
    pending_->connector = connector_;
  }
}

void XPathStepPattern::AddTypeTest(uint32_t kinds) {
  if (!pending_) SetAxis(XPATH_AXIS_CHILD);
  if (axis_ == XPATH_AXIS_ATTRIBUTE) {
    // Only node() and the attribute kind itself name attributes.
    if (kinds != 0 && kinds != XPATH_NODE_ATTRIBUTE) unsupported_ = true;
    return;
  }
  pending_->kinds = kinds == 0 ? CHILD_KINDS : (kinds & CHILD_KINDS);
  if (!pending_->kinds) unsupported_ = true;
}

void XPathStepPattern::AddNameTest(const XmlNsName& name) {
  if (!pending_) SetAxis(XPATH_AXIS_CHILD);
  if (axis_ != XPATH_AXIS_ATTRIBUTE) pending_->kinds = XPATH_NODE_ELEMENT;
  const uni_char* local = name.Local();
  // The plain wildcard names every node of the principal kind.
  if (!name.Uri() && local && UniStrEquals(local, u"*")) return;
  pending_->name.SetOrRaise(name);
  pending_->has_name = true;
}

void XPathStepPattern::AddPITargetTest(const uni_char* text, int32_t length) {
  if (!pending_) SetAxis(XPATH_AXIS_CHILD);
  if (axis_ == XPATH_AXIS_ATTRIBUTE) {
    unsupported_ = true;
    return;
  }
  pending_->kinds = XPATH_NODE_PI;
  if (!text) return;
  pending_->target.SetOrRaise(text, length);
  if (!pending_->target.Data()) pending_->target.SetOrRaise(u"");
  pending_->has_target = true;
}

void XPathStepPattern::AddPredicate(XPathCompileContext* context, Own<XPathExprNode> predicate) {
  Own<XPathExprNode> condition = XPathToBoolean::Make(context, std::move(predicate));
  if (predicate_count_ == predicate_capacity_) {
    const int32_t capacity = predicate_capacity_ ? predicate_capacity_ * 2 : 4;
    Own<Own<XPathExprNode>[]> grown = MakeOwnArray<Own<XPathExprNode>>(static_cast<size_t>(capacity));
    if (!grown) RaiseNoMemory();
    for (int32_t i = 0; i < predicate_count_; ++i) grown[i] = std::move(predicates_[i]);
    predicates_ = std::move(grown);
    predicate_capacity_ = capacity;
  }
  predicates_[predicate_count_++] = std::move(condition);
}

void XPathStepPattern::Separator(bool double_slash) {
  if (!started_ && !pending_) {
    absolute_ = true;
    return;
  }
  FinishStep(false);
  connector_ = double_slash ? XPathPatternStep::TO_ANCESTOR : XPathPatternStep::TO_PARENT;
}

void XPathStepPattern::Finish() {
  if (pending_) FinishStep(true);
}

void XPathStepPattern::FinishStep(bool last) {
  Own<XPathPatternStep> step = std::move(pending_);
  if (!step) {
    unsupported_ = true;
    return;
  }
  step->predicates = std::move(predicates_);
  step->predicate_count = predicate_count_;
  predicate_count_ = predicate_capacity_ = 0;
  step->upper = std::move(chain_);
  if (axis_ == XPATH_AXIS_ATTRIBUTE && !last) {
    // Attributes have no children: only a last step may name them.
    unsupported_ = true;
  }
  if (last) {
    if (axis_ == XPATH_AXIS_ATTRIBUTE) {
      attribute_part_ = std::move(step);
    } else {
      element_part_ = std::move(step);
    }
  } else {
    chain_ = std::move(step);
  }
  axis_ = 12;
}

bool XPathStepPattern::MatchesStep(XPathEvalFrame* frame, const XPathPatternStep& step, XPathNodeItem* item) {
  if (!(step.kinds & item->Kind())) return false;
  if (step.has_name || step.has_target) {
    XmlNsName name;
    item->GetExpandedName(&name);
    if (step.has_name && !XPathNameMatches(item->Tree(), step.name, name)) return false;
    if (step.has_target && !UniStrEquals(step.target.CStr(), name.Local() ? name.Local() : u"")) return false;
  }
  for (int32_t i = 0; i < step.predicate_count; ++i) {
    XPathEvalFrame inner;
    inner.InitChild(frame, item, 0, 0);
    const bool passes = step.predicates[i]->EvaluateBoolean(&inner, true);
    inner.End();
    if (!passes) return false;
  }
  return true;
}

bool XPathStepPattern::Match(XPathEvalFrame* frame, XPathNodeItem* item) {
  if (unsupported_) return false;
  if (item->Kind() == XPATH_NODE_ROOT) return !element_part_ && !attribute_part_;
  const XPathPatternStep* step = item->Kind() == XPATH_NODE_ATTRIBUTE ? attribute_part_.get() : element_part_.get();
  if (!step) return false;
  LocalItem current;
  current.item.CopyFrom(*item);
  // The steps up to the next "//" form a segment that matches at one place
  // as a whole; taking the lowest place for each segment leaves the most
  // room above it, so no choice is ever undone and deep trees stay linear.
  // The first segment is anchored at the node itself.
  bool anchored = true;
  for (;;) {
    const XPathPatternStep* segment = step;
    LocalItem candidate;
    candidate.item.CopyFrom(current.item);
    for (;;) {
      LocalItem walk;
      walk.item.CopyFrom(candidate.item);
      const XPathPatternStep* in = segment;
      bool matched = true;
      for (;;) {
        if (!MatchesStep(frame, *in, &walk.item)) {
          matched = false;
          break;
        }
        if (!in->upper || in->connector == XPathPatternStep::TO_ANCESTOR) break;
        LocalItem up;
        if (!MoveUp(&up, walk.item)) {
          matched = false;
          break;
        }
        walk.item.CopyFrom(up.item);
        in = in->upper.get();
      }
      if (matched && !in->upper && absolute_) {
        // The top step must be a child of a document root.
        LocalItem top;
        matched = MoveUp(&top, walk.item) && top.item.Kind() == XPATH_NODE_ROOT;
      }
      if (matched) {
        if (!in->upper) return true;
        // On to the next segment, from above this one's top.
        step = in->upper.get();
        LocalItem above;
        if (!MoveUp(&above, walk.item)) return false;
        current.item.CopyFrom(above.item);
        break;
      }
      if (anchored) return false;
      LocalItem next;
      if (!MoveUp(&next, candidate.item)) return false;
      candidate.item.CopyFrom(next.item);
    }
    anchored = false;
  }
}

namespace {

bool SingleKind(uint32_t kinds) noexcept { return kinds && !(kinds & (kinds - 1)); }

const uni_char* Text(const uni_char* text) noexcept { return text ? text : u""; }

// A summary's test against a step's: 0 every node of the one passes the
// other, 1 some may, 2 none.
int32_t CompareTests(const XPathKindTest::Test& summary, const XPathPatternStep& step) noexcept {
  if (!SingleKind(summary.kind) || !SingleKind(step.kinds)) return 1;
  if (summary.kind != step.kinds) return 2;
  if (summary.kind == XPATH_NODE_TEXT || summary.kind == XPATH_NODE_COMMENT) return 0;
  if (summary.kind != XPATH_NODE_ELEMENT) return 1;
  if (!step.has_name) return 0;
  const uni_char* local = Text(step.name.Local());
  const bool any_local = !*local || UniStrEquals(local, u"*");
  if (!summary.has_name) return 1;
  if (!UniStrEquals(Text(step.name.Uri()), Text(summary.name.Uri()))) return 2;
  if (any_local) return 0;
  const uni_char* other = Text(summary.name.Local());
  if (!*other || UniStrEquals(other, u"*")) return 1;
  return UniStrEquals(local, other) ? 0 : 2;
}

}  // namespace

int32_t XPathStepPattern::Analyze(const XPathKindTest& summary) const noexcept {
  const uint32_t flags = summary.flags;
  if (unsupported_) return 2;
  if (attribute_part_) return (flags & XPathKindTest::ATTRIBUTES) ? 1 : 2;
  if (element_part_) {
    if (!summary.test_count) return 1;
    bool all = true;
    bool some = false;
    const bool conditioned = element_part_->predicate_count > 0 || element_part_->upper;
    for (int32_t i = 0; i < summary.test_count; ++i) {
      int32_t answer = CompareTests(summary.tests[i], *element_part_);
      if (answer == 0 && conditioned) answer = 1;
      if (answer != 0) all = false;
      if (answer != 2) some = true;
    }
    if (!all) return some ? 1 : 2;
    const uint32_t others = XPathKindTest::UPWARD | XPathKindTest::ATTRIBUTES | XPathKindTest::NAMESPACES;
    return absolute_ || (flags & others) ? 1 : 0;
  }
  // The root pattern.
  if (!(flags & XPathKindTest::UPWARD)) return 2;
  const uint32_t others = XPathKindTest::ELEMENT_LIKE | XPathKindTest::ATTRIBUTES | XPathKindTest::NAMESPACES;
  return (flags & others) ? 1 : 0;
}
