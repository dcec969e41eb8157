/*
 * Builds and runs the operators of compiled XPath expressions: arithmetic, comparisons, logic,
 * unions and filters. At compile time the Make functions choose a form from the operands' kinds
 * and flags, wrap operands in conversions where the form needs them, and reserve slots in the
 * evaluation frame. At run time progress and kept values live in those slots, not in the
 * expression nodes. A run may be left by a raise and entered again with first false, so a
 * two-operand evaluator marks its progress before it calls an operand and does not repeat one that
 * has finished. Scalar operators also accept a null context and then compute without slots.
 * Node-set forms need a frame, pull nodes one at a time from producers, and stop at the first node
 * that settles the answer.
 */
#include "core/xslt/xpath/xpath_operators.h"

#include <cmath>
#include <limits>

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_node_room.h"
#include "core/xslt/xpath/xpath_node_set.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"
#include "core/xslt/xpath/xpath_tables.h"

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// A NaN on either side makes = false and != true, so NaN != NaN holds. The four ordered
// comparisons below need no test of their own, because <, <=, > and >= are already false in C++
// when an operand is NaN.
bool NumbersEqual(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a == b; }
bool NumbersDiffer(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }
bool NumberLess(double a, double b) { return a < b; }
bool NumberLessOrEqual(double a, double b) { return a <= b; }
bool NumberGreater(double a, double b) { return a > b; }
bool NumberGreaterOrEqual(double a, double b) { return a >= b; }
// The string forms are given no lengths, so both texts must be terminated, and a comparison ends
// at the terminator.
bool StringsEqual(const uni_char* a, const uni_char* b) { return UniStrEquals(a, b); }
bool StringsDiffer(const uni_char* a, const uni_char* b) { return !UniStrEquals(a, b); }

// Only the dependency bits pass from an operand to the operator above it. Kind and constant bits
// are masked off because the operator has a kind of its own. A null node depends on nothing.
uint32_t Dependencies(const XPathExprNode* node) noexcept {
  return node ? node->GetFlags() & XPATH_EXPR_DEPENDENCY_BITS : 0;
}

// Producers and expressions use separate flag sets, so the three dependencies are translated one
// by one. A new producer dependency has to be added here as well, or the expressions built on that
// producer will not report it.
uint32_t ProducerDependencies(const XPathNodeProducer* producer) noexcept {
  uint32_t flags = 0;
  const uint32_t f = producer->DependencyFlags();
  if (f & XPATH_PRODUCES_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
  if (f & XPATH_PRODUCES_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
  if (f & XPATH_PRODUCES_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags;
}

// The flags that decide a comparison's form. A path, union or id() call
// answers from its kind: its full flags would walk its whole chain.
uint32_t FormFlags(XPathExprNode* node, int32_t kind) noexcept {
  // This short answer has no dependency bits. It serves to choose a form, and must not be used
  // where an operand's dependencies are collected.
  if (kind == XPATH_KIND_NODE_SET && node->PeekProducer()) return XPATH_EXPR_NODE_SET;
  return node->GetFlags();
}

uint32_t FormFlags(XPathExprNode* node) noexcept { return FormFlags(node, node->ResultKind()); }

// Both bits are tested together: a run-time value that may turn out to be a node-set has NODE_SET
// and RUNTIME set, and gives false here. Such an operand has to go to the dynamic comparison
// instead.
bool IsNodeSetFlags(uint32_t flags) noexcept {
  return (flags & (XPATH_EXPR_NODE_SET | XPATH_EXPR_RUNTIME)) == XPATH_EXPR_NODE_SET;
}

// Node-sets, and values of run-time kind through their producer face (a
// value of another kind fails when it runs).
bool HasNodeFace(const XPathExprNode* node) noexcept {
  return (node->GetFlags() & XPATH_EXPR_NODE_SET) != 0;
}

// Expects one of the six comparison operators. Anything that is not = or != counts as relational,
// so an arithmetic operator passed here would too.
bool IsRelational(XPathOperator op) noexcept {
  return op != XPATH_OP_EQUAL && op != XPATH_OP_NOT_EQUAL;
}

// The operand made a number where it is not one, given the flags read from
// it; returns the flags of what it is then. An operand that is a number
// already costs no call and no second read.
uint32_t NumberInPlace(XPathCompileContext* context, Own<XPathExprNode>& node, uint32_t flags) {
  if ((flags & (XPATH_EXPR_NUMBER | XPATH_EXPR_RUNTIME)) == XPATH_EXPR_NUMBER) return flags;
  // The conversion takes the old node over and puts a new one in its place, so the flags passed in
  // are out of date from here on and are read again from the wrapper.
  node = XPathToNumber::Make(context, std::move(node));
  return node->GetFlags();
}

// The number a node's string value spells; the buffer holds the text, the
// scratch serves the tree.
double NodeNumber(XPathNodeItem* item, TextBuffer* buffer, TextBuffer* scratch = nullptr) {
  // Appending adds to what the buffer already holds. Without the clear, the strings of two nodes,
  // 1 and then 2, would be read as the number 12.
  buffer->Clear();
  item->AppendStringValue(buffer, scratch);
  return XPathStringToNumber(buffer->CStr(), buffer->Length());
}

// The pointer returned leads into the buffer, so it holds until the buffer is next changed.
// Comparing two nodes' strings therefore takes two buffers.
const uni_char* NodeString(XPathNodeItem* item, TextBuffer* buffer, TextBuffer* scratch = nullptr) {
  buffer->Clear();
  item->AppendStringValue(buffer, scratch);
  return buffer->CStr();
}

// Pulls a node, releasing it after the body even when the body raises.
template <class Body>
bool WithNext(XPathNodeProducer* producer, XPathEvalFrame* context, Body body) {
  // The node arrives with a reference that this function must give back. False means the producer
  // has ended and says nothing about the body, which reports its findings through captured
  // variables. When Next itself raises, there is no node to release yet.
  XPathNodeItem* item = producer->Next(context);
  if (!item) return false;
  auto release = OnRaise([&] { item->Release(context); });
  body(item);
  // The guard is taken off before the ordinary release, otherwise the same reference could be
  // given back twice.
  release.Pop();
  item->Release(context);
  return true;
}

}  // namespace

XPathNumberComparator XPathNumberComparatorFor(XPathOperator op) noexcept {
  switch (op) {
    case XPATH_OP_EQUAL:
      return NumbersEqual;
    case XPATH_OP_NOT_EQUAL:
      return NumbersDiffer;
    case XPATH_OP_LESS:
      return NumberLess;
    case XPATH_OP_LESS_OR_EQUAL:
      return NumberLessOrEqual;
    case XPATH_OP_GREATER:
      return NumberGreater;
    default:
      // The default stands for >= and would also catch an operator that is not a comparison, so
      // callers pass comparisons only.
      return NumberGreaterOrEqual;
  }
}

XPathStringComparator XPathStringComparatorFor(XPathOperator op) noexcept {
  if (op == XPATH_OP_EQUAL) return StringsEqual;
  if (op == XPATH_OP_NOT_EQUAL) return StringsDiffer;
  // Relational operators have no string form, because they compare numbers. A caller must rule
  // them out with IsRelational before it calls the result.
  return nullptr;
}

// Gives the operator to use once the operands have changed places, which is not the opposite
// operator: 3 < x becomes x > 3, not x >= 3. Equality and inequality read the same from both sides
// and come back unchanged.
XPathOperator XPathMirrorComparison(XPathOperator op) noexcept {
  switch (op) {
    case XPATH_OP_LESS:
      return XPATH_OP_GREATER;
    case XPATH_OP_GREATER:
      return XPATH_OP_LESS;
    case XPATH_OP_LESS_OR_EQUAL:
      return XPATH_OP_GREATER_OR_EQUAL;
    case XPATH_OP_GREATER_OR_EQUAL:
      return XPATH_OP_LESS_OR_EQUAL;
    default:
      return op;
  }
}

// Literals and paths.

XPathStringLiteral::XPathStringLiteral(const uni_char* text, int32_t length) {
  // A negative length means terminated text that is measured here. Null or empty text returns
  // before anything is copied, and text_ keeps its initial value.
  if (length < 0) length = text ? static_cast<int32_t>(UniStrLen(text)) : 0;
  if (!text || length == 0) return;
  // With a room open the characters are copied into the room and value_ stays unset. Otherwise
  // value_ holds the copy and text_ points into it, so value_ must not be changed afterwards.
  if (XPathNodeRoom* room = XPathNodeRoom::OpenRoom()) {
    text_ = room->CopyText(text, static_cast<size_t>(length));
    if (!text_) RaiseNoMemory();
    return;
  }
  if (value_.Set(text, length).IsError()) RaiseNoMemory();
  text_ = value_.CStr();
}

uint32_t XPathPathExpr::GetFlags() const noexcept {
  if (!producer_) return XPATH_EXPR_NODE_SET;
  // Zero means not computed yet. That works because the result always includes the node-set bit
  // and so cannot be zero itself. After the first call the producer is not asked again.
  if (!flags_)
    flags_ = XPATH_EXPR_NODE_SET | ProducerDependencies(producer_.get()) |
             XPathPathCost(producer_.get());
  return flags_;
}

// Arithmetic.

Own<XPathExprNode> XPathArithmetic::Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                         Own<XPathExprNode> right, XPathOperator op) {
  const uint32_t left_flags = NumberInPlace(context, left, left->GetFlags());
  const uint32_t right_flags = NumberInPlace(context, right, right->GetFlags());
  // Dependencies add up while constancy must be shared. A constant plus an operand that needs the
  // position gives a number that needs the position and is not constant; two constants give a
  // constant.
  const uint32_t flags = XPATH_EXPR_NUMBER |
                         ((left_flags | right_flags) & XPATH_EXPR_DEPENDENCY_BITS) |
                         (left_flags & right_flags & XPATH_EXPR_CONSTANT);
  Own<XPathExprNode> made =
      MakeOwn<XPathArithmetic>(context, std::move(left), std::move(right), op, flags);
  if (!made) RaiseNoMemory();
  return made;
}

// The node keeps slot numbers only. The progress word and the left value belong to the frame of a
// run, so nothing of a run is stored in the compiled tree. The flags are the ones Make has
// combined from the converted operands.
XPathArithmetic::XPathArithmetic(XPathCompileContext* context, Own<XPathExprNode> left,
                                 Own<XPathExprNode> right, XPathOperator op,
                                 uint32_t flags) noexcept
    : left_(std::move(left)),
      right_(std::move(right)),
      op_(op),
      progress_(context->Reserve(XPATH_SLOT_INTEGER)),
      left_value_(context->Reserve(XPATH_SLOT_NUMBER)),
      flags_(flags) {}

double XPathArithmetic::Apply(XPathOperator op, double left, double right) noexcept {
  switch (op) {
    case XPATH_OP_MULTIPLY:
      return left * right;
    case XPATH_OP_DIV:
      // Zero divided by zero is answered here, negative zero included, since it compares equal to
      // 0. Any other division by zero reaches the plain division below: 1 div 0 gives infinity and
      // -1 div 0 negative infinity.
      if (left == 0 && right == 0) return NOT_A_NUMBER;
      if (std::isnan(left) || std::isnan(right)) return NOT_A_NUMBER;
      return left / right;
    case XPATH_OP_MOD:
      // The result of fmod takes the sign of the left operand: 5 mod -2 is 1 and -5 mod 2 is -1. A
      // right operand of zero gives NaN.
      return std::fmod(left, right);
    case XPATH_OP_PLUS:
      return left + right;
    default:
      // Subtraction is the default case, so an operator not listed above would be computed as
      // minus.
      return left - right;
  }
}

double XPathArithmetic::EvaluateNumber(XPathEvalFrame* context, bool first) {
  if (!context)
    return Apply(op_, left_->EvaluateNumber(nullptr, true), right_->EvaluateNumber(nullptr, true));
  // Progress runs 0 not started, 1 left begun, 2 left finished, 3 right begun. If the left raises,
  // the word stays 1 and the next call with first false continues the left. If the right raises,
  // it stays 3, and the next call takes the left value from its slot and continues the right. The
  // reference is held across both operand calls, so the frame's slots must not move meanwhile.
  uint32_t& progress = context->Integer(progress_);
  if (first) progress = 0;
  if (progress < 2) {
    const bool fresh = progress == 0;
    progress = 1;
    context->Number(left_value_) = left_->EvaluateNumber(context, fresh);
    progress = 2;
  }
  // Whether the right side starts afresh has to be read before the word becomes 3. Only the call
  // that finds 2 here passes true; a later call finds 3 and continues.
  const bool fresh = progress == 2;
  progress = 3;
  const double right = right_->EvaluateNumber(context, fresh);
  return Apply(op_, context->Number(left_value_), right);
}

Own<XPathExprNode> XPathNegate::Make(XPathCompileContext* context, Own<XPathExprNode> operand) {
  Own<XPathExprNode> made = MakeOwn<XPathNegate>(XPathToNumber::Make(context, std::move(operand)));
  if (!made) RaiseNoMemory();
  return made;
}

// The constant bit is kept, so the negation of a constant is still a constant. The number bit
// makes the cached value non-zero, which lets zero mean not computed yet.
uint32_t XPathNegate::GetFlags() const noexcept {
  if (!flags_)
    flags_ = XPATH_EXPR_NUMBER |
             (operand_->GetFlags() & (XPATH_EXPR_DEPENDENCY_BITS | XPATH_EXPR_CONSTANT));
  return flags_;
}

// With a single operand there is nothing to remember between calls: first is passed straight on
// and no slot is needed. A NaN is returned as it came, and zero becomes negative zero, so 1 div -0
// gives negative infinity.
double XPathNegate::EvaluateNumber(XPathEvalFrame* context, bool first) {
  const double value = operand_->EvaluateNumber(context, first);
  return std::isnan(value) ? value : -value;
}

// Scalar comparisons.

namespace {

// Compares two operands that are already numbers. The builder has read their flags while
// converting them and hands over the dependencies, so the constructor does not ask the operands
// again.
class XPathCompareNumbers final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareNumbers)
  // dependencies: those of both operands, read by the builder.
  XPathCompareNumbers(XPathCompileContext* context, Own<XPathExprNode> left,
                      Own<XPathExprNode> right, XPathOperator op, uint32_t dependencies) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        compare_(XPathNumberComparatorFor(op)),
        progress_(context->Reserve(XPATH_SLOT_INTEGER)),
        left_value_(context->Reserve(XPATH_SLOT_NUMBER)) {
    dependencies_ = dependencies;
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    if (!context)
      return compare_(left_->EvaluateNumber(nullptr, true), right_->EvaluateNumber(nullptr, true));
    uint32_t& progress = context->Integer(progress_);
    if (first) progress = 0;
    // The steps are those of XPathArithmetic: 1 and 3 mark an operand that has begun, 2 a left
    // value waiting in its slot. A run that was interrupted in the right operand skips this block
    // and compares with the stored left number.
    if (progress < 2) {
      const bool fresh = progress == 0;
      progress = 1;
      context->Number(left_value_) = left_->EvaluateNumber(context, fresh);
      progress = 2;
    }
    const bool fresh = progress == 2;
    progress = 3;
    return compare_(context->Number(left_value_), right_->EvaluateNumber(context, fresh));
  }

 private:
  Own<XPathExprNode> left_;
  Own<XPathExprNode> right_;
  XPathNumberComparator compare_;
  uint32_t progress_;
  uint32_t left_value_;
};

// Made for = and != only. For a relational operator compare_ would be null, so Make sends those to
// the number form.
class XPathCompareStrings final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareStrings)
  XPathCompareStrings(XPathCompileContext* context, Own<XPathExprNode> left,
                      Own<XPathExprNode> right, XPathOperator op) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        compare_(XPathStringComparatorFor(op)),
        progress_(context->Reserve(XPATH_SLOT_INTEGER)),
        left_text_(context->Reserve(XPATH_SLOT_TEXT)),
        right_text_(context->Reserve(XPATH_SLOT_TEXT)) {
    dependencies_ = Dependencies(left_.get()) | Dependencies(right_.get());
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    if (!context) {
      // Both strings must exist at the same time for the comparison, and either may lie in the
      // buffer it was given, hence two buffers.
      TextBuffer a;
      TextBuffer b;
      return compare_(left_->EvaluateString(nullptr, true, &a),
                      right_->EvaluateString(nullptr, true, &b));
    }
    uint32_t& progress = context->Integer(progress_);
    TextBuffer& left = context->Text(left_text_);
    if (first) progress = 0;
    if (progress < 2) {
      const bool fresh = progress == 0;
      progress = 1;
      // The right side's buffer is lent to the left operand, since the right one has not begun.
      // The text that comes back may lie in that buffer or elsewhere, so it is copied into the
      // left buffer before the right side clears and fills its own.
      TextBuffer& scratch = context->Text(right_text_);
      scratch.Clear();
      const uni_char* text = left_->EvaluateString(context, fresh, &scratch);
      // The left text is kept: the right side may reuse what it pointed to.
      left.Clear();
      left.AppendOrRaise(text);
      progress = 2;
    }
    const bool fresh = progress == 2;
    progress = 3;
    TextBuffer& right = context->Text(right_text_);
    right.Clear();
    return compare_(left.CStr(), right_->EvaluateString(context, fresh, &right));
  }

 private:
  Own<XPathExprNode> left_;
  Own<XPathExprNode> right_;
  XPathStringComparator compare_;
  uint32_t progress_;
  uint32_t left_text_;
  uint32_t right_text_;
};

// Compares two booleans. Both operands are always evaluated, since neither value alone settles an
// equality or an order.
class XPathCompareBooleans final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareBooleans)
  XPathCompareBooleans(XPathCompileContext* context, Own<XPathExprNode> left,
                       Own<XPathExprNode> right, XPathOperator op) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        op_(op),
        progress_(context->Reserve(XPATH_SLOT_INTEGER)) {
    dependencies_ = Dependencies(left_.get()) | Dependencies(right_.get());
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    bool left = false;
    bool right = false;
    if (!context) {
      left = left_->EvaluateBoolean(nullptr, true);
      right = right_->EvaluateBoolean(nullptr, true);
    } else {
      // 2: the left side was true, 3: false.
      uint32_t& progress = context->Integer(progress_);
      if (first) progress = 0;
      if (progress < 2) {
        const bool fresh = progress == 0;
        progress = 1;
        // The left result is stored in the progress word itself, so no further slot is needed. The
        // word is 1 while the operand runs, which makes a call after a raise continue it instead
        // of starting it again.
        progress = left_->EvaluateBoolean(context, fresh) ? 2 : 3;
        right = right_->EvaluateBoolean(context, true);
      } else {
        // Progress of 2 or 3 on entry means an earlier call finished the left side and went
        // straight on into the right one. The right side has therefore begun already and is
        // continued, not restarted.
        right = right_->EvaluateBoolean(context, false);
      }
      left = progress == 2;
    }
    if (op_ == XPATH_OP_EQUAL) return left == right;
    if (op_ == XPATH_OP_NOT_EQUAL) return left != right;
    // Ordered comparisons treat true as 1 and false as 0: false < true is 0 < 1 and holds, while
    // true < true does not.
    return XPathNumberComparatorFor(op_)(left ? 1 : 0, right ? 1 : 0);
  }

 private:
  Own<XPathExprNode> left_;
  Own<XPathExprNode> right_;
  XPathOperator op_;
  uint32_t progress_;
};

// Node-set against a scalar.

class XPathCompareNodesNumber final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareNodesNumber)
  // number_flags: the number's, read by the builder.
  XPathCompareNodesNumber(XPathCompileContext* context, Own<XPathNodeProducer> nodes,
                          Own<XPathExprNode> number, XPathOperator op,
                          uint32_t number_flags) noexcept
      : nodes_(std::move(nodes)),
        number_(std::move(number)),
        compare_(XPathNumberComparatorFor(op)),
        progress_(context->Reserve(XPATH_SLOT_INTEGER)),
        value_(context->Reserve(XPATH_SLOT_NUMBER)),
        text_(context->Reserve(XPATH_SLOT_TEXT)) {
    dependencies_ =
        ProducerDependencies(nodes_.get()) | (number_flags & XPATH_EXPR_DEPENDENCY_BITS);
  }
  // True as soon as one node's number satisfies the operator. Nodes 1 and 5 against 3 satisfy both
  // < and >, the first through 1 and the second through 5. An empty node-set gives false for every
  // operator, != included.
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    uint32_t& progress = context->Integer(progress_);
    if (first) progress = 0;
    if (progress < 2) {
      const bool fresh = progress == 0;
      progress = 1;
      // The nodes are rewound only when the run starts. Doing it again on a call that continues
      // would throw away the producer's progress along with any node already examined.
      if (fresh) nodes_->Reset(context, false);
      context->Number(value_) = number_->EvaluateNumber(context, fresh);
      progress = 2;
    }
    const double number = context->Number(value_);
    bool found = false;
    // The found test stands before the pull, so no further node is fetched once one has matched.
    // The loop ends with found still false when the producer has run out.
    while (!found && WithNext(nodes_.get(), context, [&](XPathNodeItem* item) {
      // The node's number is always the left operand. Where the source has the scalar on the left,
      // the builder has mirrored the operator: 3 < a arrives here as a > 3.
      found = compare_(NodeNumber(item, &context->Text(text_), &context->state->Scratch()), number);
    })) {
    }
    return found;
  }

 private:
  Own<XPathNodeProducer> nodes_;
  Own<XPathExprNode> number_;
  XPathNumberComparator compare_;
  uint32_t progress_;
  uint32_t value_;
  uint32_t text_;
};

// Looks for one node whose string equals the text, or with equality_ false for one whose string
// differs. The second is not the negation of the first: nodes a and b against the text a satisfy
// both = and !=, and an empty node-set satisfies neither.
class XPathCompareNodesString final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareNodesString)
  XPathCompareNodesString(XPathCompileContext* context, Own<XPathNodeProducer> nodes,
                          Own<XPathExprNode> text, bool equality) noexcept
      : nodes_(std::move(nodes)),
        text_(std::move(text)),
        equality_(equality),
        progress_(context->Reserve(XPATH_SLOT_INTEGER)),
        value_(context->Reserve(XPATH_SLOT_TEXT)),
        scratch_(context->Reserve(XPATH_SLOT_TEXT)) {
    dependencies_ = ProducerDependencies(nodes_.get()) | Dependencies(text_.get());
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    uint32_t& progress = context->Integer(progress_);
    TextBuffer& value = context->Text(value_);
    if (first) progress = 0;
    if (progress < 2) {
      const bool fresh = progress == 0;
      progress = 1;
      if (fresh) nodes_->Reset(context, false);
      TextBuffer& scratch = context->Text(scratch_);
      scratch.Clear();
      // The text may lie in the scratch buffer or in storage of the operand's own. It is copied
      // into the value slot so that it stays put while nodes are pulled, and is still there when a
      // later call enters with progress at 2.
      const uni_char* text = text_->EvaluateString(context, fresh, &scratch);
      value.Clear();
      value.AppendOrRaise(text);
      value.AppendOrRaise(u"", 0);
      progress = 2;
    }
    bool found = false;
    while (!found && WithNext(nodes_.get(), context, [&](XPathNodeItem* item) {
      // Comparing the outcome with equality_ serves both operators: for != a node that does not
      // match gives false == false, which is true and ends the search.
      found = item->StringValueEquals(value.CStr(), &context->state->Scratch()) == equality_;
    })) {
    }
    return found;
  }
  int32_t MergeIntoStep(XPathStepTest* test, bool* still_needed) override;

 private:
  Own<XPathNodeProducer> nodes_;
  Own<XPathExprNode> text_;
  bool equality_;
  uint32_t progress_;
  uint32_t value_;
  uint32_t scratch_;
};

// Tries to move a predicate on an attribute of the context node into the test of the step it
// filters. It returns 0 with the test untouched, or 1 when the test has taken something. [@id =
// 'a'] gives the step both name and value, and the predicate is no longer needed. [@id = $x] and
// [@id != 'a'] give it only the name: the step then drops nodes without that attribute early, and
// the predicate still runs on the rest.
int32_t XPathCompareNodesString::MergeIntoStep(XPathStepTest* test, bool* still_needed) {
  *still_needed = true;
  // The step already carries an attribute condition, and setting another would replace it. With
  // [@a = '1'][@b = '2'], once one has been merged the other stays a predicate.
  if (test->flags & (XPathStepTest::ATTRIBUTE | XPathStepTest::ATTRIBUTE_VALUE)) return 0;
  auto* step = static_cast<XPathAxisStep*>(nodes_->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
  if (!step || step->Axis() != XPATH_AXIS_ATTRIBUTE) return 0;
  // The attribute step must begin at the context node itself. For a path such as b/@id or one from
  // the root, the attribute belongs to another node than the one the step is testing.
  XPathNodeProducer* start = step->Input();
  if (!start || start->FamilyKind() != XPATH_CHAIN_START ||
      static_cast<XPathStartNode*>(start)->IsRoot())
    return 0;
  const XmlNsName* name = nullptr;
  // The attribute's name may be held by the step itself or by a test placed directly on it. A step
  // that gives no name yet has flags set tests something that cannot be carried over, so the merge
  // is given up.
  if (nodes_.get() == step) {
    if (step->Merge(XPATH_MERGE_ATTRIBUTE_NAME, nullptr, &name) != 1) name = nullptr;
    if (!name && step->Test().flags) return 0;
  } else if (nodes_->Input() == step && nodes_->FamilyKind() == XPATH_CHAIN_NODE_TEST) {
    if (auto* name_test = dynamic_cast<XPathNameTest*>(nodes_.get())) {
      name = &name_test->Name();
    } else if (auto* type_test = dynamic_cast<XPathTypeTest*>(nodes_.get())) {
      // A type test is acceptable only when it lets attributes through. The name then stays null,
      // meaning any attribute, and the merge depends on a constant value being there.
      if (type_test->PrincipalKind() != XPATH_NODE_ATTRIBUTE) return 0;
    } else {
      return 0;
    }
  } else {
    return 0;
  }
  // A value can move into the step only for =, because the step's test asks for a matching value
  // and not for a differing one. It must also be constant, as it is computed here without a frame.
  const bool constant = equality_ && (text_->GetFlags() & XPATH_EXPR_CONSTANT);
  // With neither a name nor a fixed value, as in @* = $x, there is nothing to narrow the step by.
  if (!name && !constant) return 0;
  if (name) {
    // A local name of * means any name in the namespace. It must not be handed on as a literal
    // name, so a new name is built that keeps the URI.
    if (name->Local() && UniStrEquals(name->Local(), u"*")) {
      XmlNsName any;
      any.SetUriAndLocal(name->Uri(), u"");
      test->SetAttributeName(any);
    } else {
      test->SetAttributeName(*name);
    }
  }
  // Once the step compares the value itself, it checks everything the predicate would have, and
  // the caller is told that the predicate can go.
  if (constant) {
    TextBuffer buffer;
    test->SetAttributeValue(text_->EvaluateString(nullptr, true, &buffer));
    *still_needed = false;
  }
  return 1;
}

// Node-set against node-set.

class XPathCompareNodeSetsEqual final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareNodeSetsEqual)
  XPathCompareNodeSetsEqual(XPathCompileContext* context, Own<XPathNodeProducer> left,
                            Own<XPathNodeProducer> right) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        state_(context->Reserve(XPATH_SLOT_INTEGER)),
        left_set_(context->Reserve(XPATH_SLOT_STRING_SET)),
        right_set_(context->Reserve(XPATH_SLOT_STRING_SET)),
        text_(context->Reserve(XPATH_SLOT_TEXT)) {
    dependencies_ = ProducerDependencies(left_.get()) | ProducerDependencies(right_.get());
  }
  // Pulls from the two sides in turn and looks each string up among those the other side has
  // given. Left a, b and right c, a run as follows: a is stored, c is not among {a}, b is not
  // among {c}, and the second a is found among {a, b}, giving true. Taking turns lets an early
  // match end the run without reading either side in full.
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    // Bit 0 whose turn (1 right), bits 1 and 2 left and right exhausted.
    uint32_t& state = context->Integer(state_);
    XPathStringSet* sets[2] = {&context->StringSet(left_set_), &context->StringSet(right_set_)};
    XPathNodeProducer* sides[2] = {left_.get(), right_.get()};
    if (first) {
      state = 0;
      // A run that ended in a raise never reached answer and may have left strings behind. They
      // must go before a new start, or they would match nodes of this run.
      sets[0]->Clear();
      sets[1]->Clear();
      left_->Reset(context, false);
      right_->Reset(context, false);
    }
    auto answer = [&](bool result) {
      sets[0]->Clear();
      sets[1]->Clear();
      return result;
    };
    for (;;) {
      const uint32_t turn = state & 1;
      // For the left turn mine is 2 and theirs 4; for the right turn they change places. These are
      // the exhausted bits of the state word.
      const uint32_t mine = 2u << turn;
      const uint32_t theirs = 2u << (1 - turn);
      if (!(state & mine)) {
        bool found = false;
        const bool pulled = WithNext(sides[turn], context, [&](XPathNodeItem* item) {
          TextBuffer& text = context->Text(text_);
          const uni_char* value = NodeString(item, &text, &context->state->Scratch());
          const int32_t length = text.Length();
          if (sets[1 - turn]->Contains(value, length)) {
            found = true;
          } else {
            (void)sets[turn]->Add(value, length);
          }
        });
        if (found) return answer(true);
        if (!pulled) {
          // The side has just ended. If the other had ended before, every pair has been covered.
          // If this side never gave a string it is empty, and nothing can equal it, so the other
          // side need not be read. Otherwise the other side's remaining nodes are still checked
          // against the strings stored here.
          if ((state & theirs) || sets[turn]->Count() == 0) return answer(false);
          state |= mine;
        }
      }
      if ((state & 6) == 6) return answer(false);
      // The turn changes even when the other side is exhausted; the loop then passes over that
      // side and comes back to this one.
      state ^= 1;
    }
  }

 private:
  Own<XPathNodeProducer> left_;
  Own<XPathNodeProducer> right_;
  uint32_t state_;
  uint32_t left_set_;
  uint32_t right_set_;
  uint32_t text_;
};

class XPathCompareNodeSetsDiffer final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareNodeSetsDiffer)
  XPathCompareNodeSetsDiffer(XPathCompileContext* context, Own<XPathNodeProducer> left,
                             Own<XPathNodeProducer> right) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        state_(context->Reserve(XPATH_SLOT_INTEGER)),
        reference_(context->Reserve(XPATH_SLOT_TEXT)),
        text_(context->Reserve(XPATH_SLOT_TEXT)) {
    dependencies_ = ProducerDependencies(left_.get()) | ProducerDependencies(right_.get());
  }
  // One string is enough to find a differing pair. The left's first string becomes the reference,
  // and later strings from both sides are compared with it. As long as all are equal, each side
  // has a node with the reference string, so the first string that differs forms a pair with the
  // other side's. Left x, x and right x, y give true at y.
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    // Bit 0 turn; bits 1, 3 left, right exhausted; bits 2, 4 left, right
    // produced a node.
    uint32_t& state = context->Integer(state_);
    XPathNodeProducer* sides[2] = {left_.get(), right_.get()};
    if (first) {
      state = 0;
      left_->Reset(context, false);
      right_->Reset(context, false);
    }
    TextBuffer& reference = context->Text(reference_);
    for (;;) {
      const uint32_t turn = state & 1;
      // The left side uses 0x2 for exhausted and 0x4 for produced, the right side 0x8 and 0x10.
      // The mask 0xA further down therefore means that both are exhausted.
      const uint32_t exhausted = turn ? 0x8 : 0x2;
      const uint32_t produced = turn ? 0x10 : 0x4;
      if (!(state & exhausted)) {
        bool differs = false;
        const bool pulled = WithNext(sides[turn], context, [&](XPathNodeItem* item) {
          if (turn == 0 && !(state & 0x10)) {
            // Until the right side has given a node, the left's latest
            // string is the reference.
            reference.Clear();
            item->AppendStringValue(&reference);
            reference.AppendOrRaise(u"", 0);
          } else {
            differs = !item->StringValueEquals(reference.CStr(), &context->state->Scratch());
          }
        });
        if (!pulled) {
          // A side that ends without having given a node is empty. There is no pair to differ, so
          // the answer is false whatever the other side holds.
          if (!(state & produced)) return false;
          state |= exhausted;
        } else {
          state |= produced;
          if (differs) return true;
        }
      }
      // Both sides have ended and every string was equal to the reference, so no pair differs.
      if ((state & 0xA) == 0xA) return false;
      state ^= 1;
    }
  }

 private:
  Own<XPathNodeProducer> left_;
  Own<XPathNodeProducer> right_;
  uint32_t state_;
  uint32_t reference_;
  uint32_t text_;
};

class XPathCompareNodeSetsRelational final : public XPathComparison {
 public:
  XPATH_PLAIN_NODE_ROOM_OPERATORS(XPathCompareNodeSetsRelational)
  // True when min(low) < max(high), or equal with or_equal.
  XPathCompareNodeSetsRelational(XPathCompileContext* context, Own<XPathNodeProducer> low,
                                 Own<XPathNodeProducer> high, bool or_equal) noexcept
      : low_(std::move(low)),
        high_(std::move(high)),
        or_equal_(or_equal),
        state_(context->Reserve(XPATH_SLOT_INTEGER)),
        min_(context->Reserve(XPATH_SLOT_NUMBER)),
        max_(context->Reserve(XPATH_SLOT_NUMBER)),
        text_(context->Reserve(XPATH_SLOT_TEXT)) {
    dependencies_ = ProducerDependencies(low_.get()) | ProducerDependencies(high_.get());
  }
  // Keeps the smallest number of one side and the largest of the other, taking turns. Low 5, 3
  // against high 2, 4 goes 5 < 2 no, 3 < 2 no, 3 < 4 yes. The minimum can only fall and the
  // maximum only rise, so a true answer found early cannot be undone by later nodes.
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override {
    // Bit 0 turn; bits 1, 2 exhausted; bits 3, 4 has a value.
    uint32_t& state = context->Integer(state_);
    XPathNodeProducer* sides[2] = {low_.get(), high_.get()};
    if (first) {
      state = 0;
      low_->Reset(context, false);
      high_->Reset(context, false);
    }
    for (;;) {
      const uint32_t turn = state & 1;
      // The low side uses 2 for exhausted and 8 for having a value, the high side 4 and 16. The
      // masks 6 and 0x18 below test both sides at once.
      const uint32_t exhausted = 2u << turn;
      const uint32_t has = 8u << turn;
      if (!(state & exhausted)) {
        const bool pulled = WithNext(sides[turn], context, [&](XPathNodeItem* item) {
          const double value = NodeNumber(item, &context->Text(text_), &context->state->Scratch());
          // A NaN satisfies no ordered comparison, so the node cannot be part of a matching pair.
          // Were it stored as the extreme, no later number would compare below or above it and the
          // side would be stuck.
          if (std::isnan(value)) return;
          double& extreme = context->Number(turn ? max_ : min_);
          if (!(state & has) || (turn ? value > extreme : value < extreme)) extreme = value;
          state |= has;
        });
        if (!pulled) {
          // The side ended without a single number, being empty or giving only NaN. No pair can
          // satisfy the operator, and the other side is not read further.
          if (!(state & has)) return false;
          state |= exhausted;
        }
        if ((state & 0x18) == 0x18) {
          const double low = context->Number(min_);
          const double high = context->Number(max_);
          if (low < high || (or_equal_ && low == high)) return true;
        }
      }
      if ((state & 6) == 6) return false;
      state ^= 1;
    }
  }

 private:
  Own<XPathNodeProducer> low_;
  Own<XPathNodeProducer> high_;
  bool or_equal_;
  uint32_t state_;
  uint32_t min_;
  uint32_t max_;
  uint32_t text_;
};

// Operands whose kinds are known at run time only: each side becomes a
// value (a node-set side its collected nodes) and the values are compared.
class XPathCompareDynamic final : public XPathComparison {
 public:
  XPathCompareDynamic(XPathCompileContext* context, Own<XPathExprNode> left,
                      Own<XPathExprNode> right, XPathOperator op) noexcept
      : left_(std::move(left)),
        right_(std::move(right)),
        op_(op),
        phase_(context->Reserve(XPATH_SLOT_INTEGER)),
        left_value_(context->Reserve(XPATH_SLOT_VALUE)),
        right_value_(context->Reserve(XPATH_SLOT_VALUE)) {
    dependencies_ = Dependencies(left_.get()) | Dependencies(right_.get());
  }
  bool EvaluateBoolean(XPathEvalFrame* context, bool first) override;

 private:
  Own<XPathExprNode> left_;
  Own<XPathExprNode> right_;
  XPathOperator op_;
  uint32_t phase_;
  uint32_t left_value_;
  uint32_t right_value_;
};

bool IsNodes(const XPathValue* value) noexcept {
  return value->kind == XPathValue::NODE || value->kind == XPathValue::NODE_SET ||
         value->kind == XPathValue::NODE_LIST;
}

// A missing item, set or list counts as empty. NodeAt has no such check, so it may be called only
// with an index below this count.
uint32_t NodeCount(const XPathValue* value) noexcept {
  if (value->kind == XPathValue::NODE) return value->item ? 1 : 0;
  if (value->kind == XPathValue::NODE_SET) return value->set ? value->set->Count() : 0;
  return value->list ? value->list->Count() : 0;
}

XPathNodeItem* NodeAt(const XPathValue* value, uint32_t index) noexcept {
  if (value->kind == XPathValue::NODE) return value->item;
  if (value->kind == XPathValue::NODE_SET) return value->set->At(index);
  return value->list->At(index);
}

// The comparison of two computed values by the rules of the language.
bool CompareValues(XPathOperator op, const XPathValue* left, const XPathValue* right) {
  const XPathNumberComparator numbers = XPathNumberComparatorFor(op);
  // The second buffer holds either the right node's string or the scalar's text while the first is
  // refilled for each node.
  TextBuffer a;
  TextBuffer b;
  if (IsNodes(left) && IsNodes(right)) {
    // Every pair is tried until one satisfies the operator, so an empty side gives false. The
    // right node's string is built anew for each left node: two sets of 100 nodes without a match
    // take 10,000 comparisons.
    for (uint32_t i = 0; i < NodeCount(left); ++i) {
      const uni_char* x = NodeString(NodeAt(left, i), &a);
      const int32_t xl = a.Length();
      for (uint32_t j = 0; j < NodeCount(right); ++j) {
        const uni_char* y = NodeString(NodeAt(right, j), &b);
        if (IsRelational(op)) {
          if (numbers(XPathStringToNumber(x, xl), XPathStringToNumber(y, b.Length()))) return true;
        } else if (XPathStringComparatorFor(op)(x, y)) {
          return true;
        }
      }
    }
    return false;
  }
  if (IsNodes(left) || IsNodes(right)) {
    const bool nodes_left = IsNodes(left);
    const XPathValue* nodes = nodes_left ? left : right;
    const XPathValue* scalar = nodes_left ? right : left;
    // Against a boolean the whole node-set counts as one boolean, true when it has a node, and is
    // compared once. An empty set therefore equals false, whereas against a number or string an
    // empty set gives false for every operator.
    if (scalar->kind == XPathValue::BOOLEAN) {
      const bool set = NodeCount(nodes) > 0;
      const bool l = nodes_left ? set : scalar->boolean;
      const bool r = nodes_left ? scalar->boolean : set;
      if (op == XPATH_OP_EQUAL) return l == r;
      if (op == XPATH_OP_NOT_EQUAL) return l != r;
      return numbers(l ? 1 : 0, r ? 1 : 0);
    }
    // Numbers are used when the scalar is one or when the operator is an order, otherwise strings.
    // The scalar is converted once before the loop; its text may lie in the second buffer, which
    // the loop leaves alone.
    const bool as_numbers = scalar->kind == XPathValue::NUMBER || IsRelational(op);
    const double scalar_number = as_numbers ? XPathValueToNumber(scalar) : 0;
    const uni_char* scalar_text = as_numbers ? nullptr : XPathValueAppendString(scalar, &b);
    for (uint32_t i = 0; i < NodeCount(nodes); ++i) {
      const uni_char* x = NodeString(NodeAt(nodes, i), &a);
      if (as_numbers) {
        const double n = XPathStringToNumber(x, a.Length());
        // The operator is not mirrored here, so the operands keep the sides they had in the
        // source: 3 < a must test 3 against the node, not the node against 3.
        if (nodes_left ? numbers(n, scalar_number) : numbers(scalar_number, n)) return true;
      } else if (XPathStringComparatorFor(op)(x, scalar_text)) {
        return true;
      }
    }
    return false;
  }
  // For two scalars under = and !=, a boolean on either side makes both booleans, and two strings
  // are compared as text. Everything else falls through to numbers. The strings 1.0 and 1 differ,
  // while the string 1.0 equals the number 1.
  if (!IsRelational(op)) {
    if (left->kind == XPathValue::BOOLEAN || right->kind == XPathValue::BOOLEAN) {
      const bool equal = XPathValueToBoolean(left) == XPathValueToBoolean(right);
      return op == XPATH_OP_EQUAL ? equal : !equal;
    }
    if (left->kind == XPathValue::STRING && right->kind == XPathValue::STRING)
      return XPathStringComparatorFor(op)(left->Text(), right->Text());
  }
  return numbers(XPathValueToNumber(left), XPathValueToNumber(right));
}

bool XPathCompareDynamic::EvaluateBoolean(XPathEvalFrame* context, bool first) {
  XPathEvalState* state = context->state;
  uint32_t& phase = context->Integer(phase_);
  XPathValue*& left = context->Value(left_value_);
  XPathValue*& right = context->Value(right_value_);
  // Gives back the values of both sides and clears the slots so that nothing is released twice. It
  // runs at the end, and also at a new start, because a run left by a raise may still hold a left
  // value.
  auto drop = [&] {
    if (left) state->Release(context, left);
    if (right) state->Release(context, right);
    left = right = nullptr;
  };
  if (first) {
    drop();
    phase = 0;
  }
  // Phases 1 and 3 mark a side that has begun, 2 and 4 one whose value is stored. At phase 4 both
  // values are there, so a call that continues goes straight to the comparison.
  if (phase < 2) {
    const bool fresh = phase == 0;
    phase = 1;
    left = left_->EvaluateToValue(context, fresh);
    phase = 2;
  }
  if (phase < 4) {
    const bool fresh = phase == 2;
    phase = 3;
    right = right_->EvaluateToValue(context, fresh);
    phase = 4;
  }
  const bool result = CompareValues(op_, left, right);
  // The result is taken first because the comparison reads the values' own text and nodes.
  // Afterwards the slots are null while the phase remains 4, so the next evaluation has to pass
  // first as true.
  drop();
  return result;
}

}  // namespace

namespace {

Own<XPathExprNode> CompareNodeSets(XPathCompileContext* context, Own<XPathNodeProducer> a,
                                   Own<XPathNodeProducer> b, XPathOperator op) {
  Own<XPathExprNode> made;
  if (op == XPATH_OP_EQUAL) {
    made = MakeOwn<XPathCompareNodeSetsEqual>(context, std::move(a), std::move(b));
  } else if (op == XPATH_OP_NOT_EQUAL) {
    made = MakeOwn<XPathCompareNodeSetsDiffer>(context, std::move(a), std::move(b));
  } else {
    const bool or_equal = op == XPATH_OP_LESS_OR_EQUAL || op == XPATH_OP_GREATER_OR_EQUAL;
    // The relational form asks whether the smallest of its first side lies below the largest of
    // its second. For a > b the sides are swapped, so that b < a is what is tested.
    if (op == XPATH_OP_LESS || op == XPATH_OP_LESS_OR_EQUAL) {
      made = MakeOwn<XPathCompareNodeSetsRelational>(context, std::move(a), std::move(b), or_equal);
    } else {
      made = MakeOwn<XPathCompareNodeSetsRelational>(context, std::move(b), std::move(a), or_equal);
    }
  }
  if (!made) RaiseNoMemory();
  return made;
}

// The nodes on the left of op, a value that is neither a node-set nor a
// boolean on the right.
Own<XPathExprNode> CompareNodesWithValue(XPathCompileContext* context,
                                         Own<XPathNodeProducer> nodes, Own<XPathExprNode> value,
                                         XPathOperator op) {
  Own<XPathExprNode> made;
  // An equality with anything but a number compares strings. A number, or any relational operator,
  // compares numbers, so a < '5' converts the text to 5 once per run and each node's string as it
  // comes.
  if (!IsRelational(op) && value->ResultKind() != XPATH_KIND_NUMBER) {
    value = XPathToString::Make(context, std::move(value));
    made = MakeOwn<XPathCompareNodesString>(context, std::move(nodes), std::move(value),
                                            op == XPATH_OP_EQUAL);
  } else {
    const uint32_t flags = NumberInPlace(context, value, value->GetFlags());
    made = MakeOwn<XPathCompareNodesNumber>(context, std::move(nodes), std::move(value), op, flags);
  }
  if (!made) RaiseNoMemory();
  return made;
}

}  // namespace

// Tells whether MakeOfNodes can take this operand beside a side that is already a producer; null
// means the operand is itself such a producer. A run-time kind needs the dynamic form and a
// boolean needs the boolean form, and MakeOfNodes builds neither.
bool XPathComparison::TakesNodes(XPathExprNode* other) noexcept {
  if (!other) return true;
  const uint32_t flags = FormFlags(other);
  return !(flags & XPATH_EXPR_RUNTIME) &&
         (IsNodeSetFlags(flags) || other->ResultKind() != XPATH_KIND_BOOLEAN);
}

// Each side comes either as a producer or as an expression, and the expression must be there when
// the producer is not. At least one side has to be a node-set, because the last return takes the
// right nodes for granted. TakesNodes answers beforehand whether an expression fits.
Own<XPathExprNode> XPathComparison::MakeOfNodes(XPathCompileContext* context,
                                                Own<XPathNodeProducer> left_nodes,
                                                Own<XPathExprNode> left,
                                                Own<XPathNodeProducer> right_nodes,
                                                Own<XPathExprNode> right, XPathOperator op) {
  // What Make does once each path is an expression node whose producer it
  // takes.
  if (!left_nodes && IsNodeSetFlags(FormFlags(left.get()))) left_nodes = left->TakeProducer();
  if (!right_nodes && IsNodeSetFlags(FormFlags(right.get()))) right_nodes = right->TakeProducer();
  if (left_nodes && right_nodes)
    return CompareNodeSets(context, std::move(left_nodes), std::move(right_nodes), op);
  // The nodes are already on the left, so the operator stays as it is. Below they come from the
  // right and are put on the left, which is why the operator is mirrored there.
  if (left_nodes) return CompareNodesWithValue(context, std::move(left_nodes), std::move(right), op);
  return CompareNodesWithValue(context, std::move(right_nodes), std::move(left),
                               XPathMirrorComparison(op));
}

Own<XPathExprNode> XPathComparison::Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                         Own<XPathExprNode> right, XPathOperator op) {
  Own<XPathExprNode> made;
  // Each operand's kind is asked once: the form is chosen from it.
  const int32_t left_kind = left->ResultKind();
  const int32_t right_kind = right->ResultKind();
  const uint32_t lf = FormFlags(left.get(), left_kind);
  const uint32_t rf = FormFlags(right.get(), right_kind);
  const bool left_set = IsNodeSetFlags(lf);
  const bool right_set = IsNodeSetFlags(rf);
  if ((lf | rf) & XPATH_EXPR_RUNTIME) {
    // This test has to come first: while a kind is unknown none of the forms below can be chosen,
    // not even when the other side is plainly a node-set.
    made = MakeOwn<XPathCompareDynamic>(context, std::move(left), std::move(right), op);
  } else if (left_set && right_set) {
    Own<XPathNodeProducer> a = left->TakeProducer();
    Own<XPathNodeProducer> b = right->TakeProducer();
    return CompareNodeSets(context, std::move(a), std::move(b), op);
  } else if ((left_kind == XPATH_KIND_BOOLEAN || right_kind == XPATH_KIND_BOOLEAN) &&
             (!IsRelational(op) || left_set || right_set)) {
    // Under = and != a boolean on either side makes both booleans. Under an order this happens
    // only when the other side is a node-set; for two scalars, true() < 2 goes to the number form
    // as 1 < 2.
    left = XPathToBoolean::Make(context, std::move(left));
    right = XPathToBoolean::Make(context, std::move(right));
    made = MakeOwn<XPathCompareBooleans>(context, std::move(left), std::move(right), op);
  } else if (left_set) {
    return CompareNodesWithValue(context, left->TakeProducer(), std::move(right), op);
  } else if (right_set) {
    return CompareNodesWithValue(context, right->TakeProducer(), std::move(left),
                                 XPathMirrorComparison(op));
  } else if (!IsRelational(op) && left_kind != XPATH_KIND_NUMBER &&
             right_kind != XPATH_KIND_NUMBER) {
    // What is left here is an equality between operands that are neither numbers, booleans nor
    // node-sets, and these are compared as text.
    left = XPathToString::Make(context, std::move(left));
    right = XPathToString::Make(context, std::move(right));
    made = MakeOwn<XPathCompareStrings>(context, std::move(left), std::move(right), op);
  } else {
    // Neither side is a node-set: the flags read are the operands' own.
    const uint32_t left_flags = NumberInPlace(context, left, lf);
    const uint32_t right_flags = NumberInPlace(context, right, rf);
    // Taken from the flags after conversion, so the dependencies are those of the nodes that will
    // actually run.
    const uint32_t dependencies = (left_flags | right_flags) & XPATH_EXPR_DEPENDENCY_BITS;
    made = MakeOwn<XPathCompareNumbers>(context, std::move(left), std::move(right), op,
                                        dependencies);
  }
  if (!made) RaiseNoMemory();
  return made;
}

// Logic.

Own<XPathExprNode> XPathLogical::Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                      Own<XPathExprNode> right, XPathOperator op) {
  left = XPathToBoolean::Make(context, std::move(left));
  right = XPathToBoolean::Make(context, std::move(right));
  Own<XPathExprNode> made =
      MakeOwn<XPathLogical>(context, std::move(left), std::move(right), op == XPATH_OP_OR);
  if (!made) RaiseNoMemory();
  return made;
}

XPathLogical::XPathLogical(XPathCompileContext* context, Own<XPathExprNode> left,
                           Own<XPathExprNode> right, bool is_or) noexcept
    : left_(std::move(left)),
      right_(std::move(right)),
      is_or_(is_or),
      progress_(context->Reserve(XPATH_SLOT_INTEGER)) {}

uint32_t XPathLogical::GetFlags() const noexcept {
  // Dependencies of both sides count although the right one may not run. The constant bit is not
  // passed on, so a logical expression does not report itself constant even when both sides are.
  if (!flags_) flags_ = XPATH_EXPR_BOOLEAN | Dependencies(left_.get()) | Dependencies(right_.get());
  return flags_;
}

bool XPathLogical::EvaluateBoolean(XPathEvalFrame* context, bool first) {
  if (!context) {
    const bool left = left_->EvaluateBoolean(nullptr, true);
    // The left side decides alone when it is true for or, and false for and. In the other two
    // cases the result is simply the right side's value.
    if (left == is_or_) return left;
    return right_->EvaluateBoolean(nullptr, true);
  }
  // Progress is 0 before the left side, 1 while it runs and 2 once the right side is needed. Only
  // the call in which the left side finishes starts the right one afresh; a call that enters at 2
  // continues it and does not evaluate the left again.
  uint32_t& progress = context->Integer(progress_);
  if (first) progress = 0;
  bool fresh_right = false;
  if (progress < 2) {
    const bool fresh = progress == 0;
    progress = 1;
    const bool left = left_->EvaluateBoolean(context, fresh);
    if (left == is_or_) return left;
    progress = 2;
    fresh_right = true;
  }
  return right_->EvaluateBoolean(context, fresh_right);
}

// Unions.

Own<XPathExprNode> XPathUnion::Make(XPathCompileContext* context, Own<XPathExprNode> left,
                                    Own<XPathExprNode> right) {
  Own<XPathNodeProducer> a = NodesOf(context, left.get());
  Own<XPathNodeProducer> b = NodesOf(context, right.get());
  return MakeOfNodes(context, std::move(a), std::move(b));
}

Own<XPathNodeProducer> XPathUnion::NodesOf(XPathCompileContext* context, XPathExprNode* member) {
  // A value of run-time kind passes this check when it offers a producer. Anything else is refused
  // with the member's own source range, so the error points at the operand and not at the whole
  // union.
  if (!HasNodeFace(member))
    context->RaiseCompileError(XPATH_MSG_EXPECTED_NODE_SET, member->start, member->end);
  return member->TakeProducer();
}

Own<XPathExprNode> XPathUnion::MakeOfNodes(XPathCompileContext* context,
                                           Own<XPathNodeProducer> left,
                                           Own<XPathNodeProducer> right) {
  Own<XPathNodeProducer> producer =
      MakeOwn<XPathUnionProducer>(context, std::move(left), std::move(right));
  if (!producer) RaiseNoMemory();
  Own<XPathExprNode> made = MakeOwn<XPathUnion>(context, std::move(producer));
  if (!made) RaiseNoMemory();
  return made;
}

uint32_t XPathUnion::GetFlags() const noexcept {
  // A union is marked costly whatever its members are, while a path has its cost worked out from
  // its chain.
  return XPATH_EXPR_NODE_SET |
         (producer_ ? ProducerDependencies(producer_.get()) | XPATH_EXPR_COSTLY_PATH : 0);
}

XPathUnionProducer::XPathUnionProducer(XPathCompileContext* context, Own<XPathNodeProducer> left,
                                       Own<XPathNodeProducer> right) noexcept
    : left_(std::move(left)),
      right_(std::move(right)),
      state_(context->Reserve(XPATH_SLOT_INTEGER)),
      left_item_(context->Reserve(XPATH_SLOT_ITEM)),
      right_item_(context->Reserve(XPATH_SLOT_ITEM)) {}

namespace {

// The union's state word.
constexpr uint32_t UNION_MERGE = 0x1;
// HELD means the member's next node waits in its slot, DONE that the member has ended and is not
// asked again. A state of zero means nothing has been chosen yet, so a cleared slot is a valid
// start. In a walk the two slots serve another purpose, and LEFT_DONE marks the end of the walk.
constexpr uint32_t UNION_LEFT_HELD = 0x2;
constexpr uint32_t UNION_RIGHT_HELD = 0x4;
constexpr uint32_t UNION_LEFT_DONE = 0x8;
constexpr uint32_t UNION_RIGHT_DONE = 0x10;
constexpr uint32_t UNION_STARTED = 0x20;
// One walk for both members: the left slot holds where the walk is, the
// right one its start.
constexpr uint32_t UNION_WALK = 0x40;
constexpr uint32_t UNION_WALK_BEGUN = 0x80;

XPathAxisStep* AsAxisStep(XPathNodeProducer* producer) noexcept {
  return producer->FamilyKind() == XPATH_CHAIN_AXIS_STEP ? static_cast<XPathAxisStep*>(producer)
                                                         : nullptr;
}

bool InDocumentOrder(const XPathNodeProducer* producer) noexcept {
  // The order bits are compared as a group, so document order together with another order bit does
  // not count.
  return (producer->GetFlags() & XPATH_PRODUCES_ORDER_BITS) == XPATH_PRODUCES_DOC_ORDER;
}

}  // namespace

bool XPathUnionProducer::Merges() const noexcept {
  return InDocumentOrder(left_.get()) && InDocumentOrder(right_.get());
}

int32_t XPathUnionProducer::Reset(XPathEvalFrame* context, bool skip_origin) {
  if (skip_origin) return 0;
  // Clearing the state makes the next call of Next choose its way again. The item slots are
  // emptied too, since a run that stopped early may have left a waiting node in them.
  context->Integer(state_) = 0;
  context->Item(left_item_).Clear();
  context->Item(right_item_).Clear();
  left_->Reset(context, false);
  right_->Reset(context, false);
  return 0;
}

// Decides whether one pass over the tree can serve both members, as in .//a | .//b. Both must be
// plain axis steps that walk from their start, on the same axis, testing the same node kind and
// one name each. On success the common start node is left in the start item; on failure that item
// may have been filled as well, so the caller clears it.
bool XPathUnionProducer::WalksOnce(XPathEvalFrame* context, XPathNodeItem* start) const {
  XPathAxisStep* left = AsAxisStep(left_.get());
  XPathAxisStep* right = AsAxisStep(right_.get());
  if (!left || !right || !left->WalksFromStart() || !right->WalksFromStart()) return false;
  if (left->Axis() != right->Axis()) return false;
  const XPathStepTest& a = left->Test();
  const XPathStepTest& b = right->Test();
  constexpr uint32_t NAMED_KIND = XPathStepTest::KIND | XPathStepTest::NAME;
  // The flags must be exactly kind and name. A step with a further condition, such as a merged
  // attribute test, would need it checked for its own nodes only, which a shared walk by name does
  // not do.
  if (a.flags != NAMED_KIND || b.flags != NAMED_KIND || a.kind_code != b.kind_code) return false;
  XPathNodeItem other;
  if (!left->DirectStart(context, start) || !right->DirectStart(context, &other)) return false;
  return XPathNodeItem::Equals(*start, other);
}

// Sets the left step's test as the view's filter and adds the right step's name as the
// alternative. On success the filters remain set and the caller has to clear them. False means
// that the view does not take two names, and the filters are then cleared here.
bool XPathUnionProducer::ApplyBothNames(XmlTreeView* tree) const {
  auto* left = static_cast<XPathAxisStep*>(left_.get());
  auto* right = static_cast<XPathAxisStep*>(right_.get());
  left->Test().Apply(tree);
  // The two cached codes belong to one tree view. For another view they are set back to -1 so that
  // codes found in the old one are not used in the new.
  if (cached_for_ != tree) {
    cached_for_ = tree;
    name_code_cache_ = name_namespace_cache_ = -1;
  }
  const Status status =
      tree->SetAlternativeNameFilter(right->Test().name, &name_code_cache_, &name_namespace_cache_);
  if (status.IsOk()) return true;
  // Cleared before the raise, so that running out of memory does not leave the view filtered.
  tree->ClearFilters();
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  return false;
}

XPathNodeItem* XPathUnionProducer::NextOfWalk(XPathEvalFrame* context) {
  uint32_t& state = context->Integer(state_);
  XPathNodeItem& at = context->Item(left_item_);
  const XPathNodeItem& start = context->Item(right_item_);
  XmlTreeView* tree = start.Tree();
  if (!(state & UNION_WALK_BEGUN)) {
    // On the first call the walk is placed on the start node, which may itself be a result if
    // either step accepts its own start. If neither does, the call goes on to the first
    // descendant.
    state |= UNION_WALK_BEGUN;
    at.SetNode(tree, start.Node());
    if (static_cast<XPathAxisStep*>(left_.get())->DirectStartPasses(start) ||
        static_cast<XPathAxisStep*>(right_.get())->DirectStartPasses(start)) {
      context->state->SpendStep();
      // The item returned is the walk's own slot, with one reference added for the caller to
      // release. The next call moves the same item on, so a node that must last longer has to be
      // copied.
      at.AddRef();
      return &at;
    }
  }
  if (state & UNION_LEFT_DONE) return nullptr;
  // The walk is prepared once per tree view and used again by later runs on the same one. It
  // points at the names inside the two steps' tests, which the union owns through its members.
  if (walk_for_ != tree) {
    walk_for_ = tree;
    walk_ = XmlTreeNameWalk();
    walk_.names[0] = &static_cast<XPathAxisStep*>(left_.get())->Test().name;
    walk_.names[1] = &static_cast<XPathAxisStep*>(right_.get())->Test().name;
  }
  // The view took both names when the walk began, so only memory can fail.
  XmlTreeNode next = 0;
  const Status status = tree->GetNextNamedDescendant(&next, &walk_, at.Node(), start.Node());
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  if (status.IsError()) RaiseFailure(STATUS_ERROR);
  if (!next) {
    // Recorded so that calls after the end return null at once instead of searching again from the
    // last node.
    state |= UNION_LEFT_DONE;
    return nullptr;
  }
  at.SetElement(tree, next);
  context->state->SpendStep();
  at.AddRef();
  return &at;
}

// Delivers the union in one of three ways, chosen on the first call and kept in the state word:
// one shared walk for both members, a merge of two members in document order, or one member after
// the other.
XPathNodeItem* XPathUnionProducer::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  uint32_t& state = context->Integer(state_);
  // The way is chosen on the first call: a run may start from fresh slots.
  if (!(state & UNION_STARTED)) {
    state = UNION_STARTED | (Merges() ? UNION_MERGE : 0);
    XPathNodeItem& start = context->Item(right_item_);
    if ((state & UNION_MERGE) && WalksOnce(context, &start)) {
      XmlTreeView* tree = start.Tree();
      // The view says once whether it takes two names.
      const bool both = ApplyBothNames(tree);
      // The names were set only to learn whether the view accepts two of them. The walk passes its
      // names with each search, so the filters must not stay behind and affect other users of the
      // view.
      tree->ClearFilters();
      if (both) state = UNION_STARTED | UNION_WALK;
    }
    // The start was tried out in the right member's slot. Without a walk that slot is needed for
    // the right member's waiting node and has to be empty.
    if (!(state & UNION_WALK)) start.Clear();
  }
  if (state & UNION_WALK) return NextOfWalk(context);
  if (!(state & UNION_MERGE)) {
    // One member after the other; whoever wants order sorts.
    if (!(state & UNION_LEFT_DONE)) {
      // In this mode a node that both members give comes out twice, and the nodes have no common
      // order. GetFlags reports this by claiming uniqueness only for members that cannot meet.
      if (XPathNodeItem* item = left_->Next(context)) return item;
      state |= UNION_LEFT_DONE;
    }
    if (!(state & UNION_RIGHT_DONE)) {
      if (XPathNodeItem* item = right_->Next(context)) return item;
      state |= UNION_RIGHT_DONE;
    }
    return nullptr;
  }
  // Both members in document order: merged, a node both give given once.
  // The head of each member waits in its slot, so a run that raises goes
  // on where it was.
  struct Member {
    XPathNodeProducer* producer;
    XPathNodeItem* held;
    uint32_t held_bit;
    uint32_t done_bit;
  };
  const Member members[2] = {
      {left_.get(), &context->Item(left_item_), UNION_LEFT_HELD, UNION_LEFT_DONE},
      {right_.get(), &context->Item(right_item_), UNION_RIGHT_HELD, UNION_RIGHT_DONE},
  };
  for (int32_t i = 0; i < 2; ++i) {
    const Member& member = members[i];
    const Member& other = members[1 - i];
    // Only a member whose last node was handed out is asked for the next one. A member still
    // holding a node was passed over in the last round, and asking it again would lose that node.
    if (state & (member.held_bit | member.done_bit)) continue;
    // The other member over and nothing held: this one's nodes pass as they come.
    if ((state & other.done_bit) && !(state & other.held_bit)) {
      // The node goes to the caller with the reference it came with, and no copy into the slot is
      // made. The other member has nothing waiting that might have to come first.
      XPathNodeItem* item = member.producer->Next(context);
      if (!item) state |= member.done_bit;
      return item;
    }
    XPathNodeItem* item = member.producer->Next(context);
    if (!item) {
      state |= member.done_bit;
      continue;
    }
    // The copy into the slot may raise, and the producer's node must then still be given back. The
    // held bit is set only after the copy is complete, so an unfinished slot is never taken for a
    // waiting node.
    auto release = OnRaise([&] { item->Release(context); });
    member.held->CopyFrom(*item);
    release.Pop();
    item->Release(context);
    state |= member.held_bit;
  }
  const bool has_left = (state & UNION_LEFT_HELD) != 0;
  const bool has_right = (state & UNION_RIGHT_HELD) != 0;
  XPathNodeItem* out = nullptr;
  if (has_left && has_right) {
    XPathNodeItem& left = *members[0].held;
    XPathNodeItem& right = *members[1].held;
    // Equal heads are both used up and one is given. With left 1, 3 and right 2, 3 the output is
    // 1, 2, 3: first 1 against 2, then 3 against 2, then 3 against 3. Dropping only one of them
    // would bring the node out again on the next call.
    if (XPathNodeItem::Equals(left, right)) {
      state &= ~(UNION_LEFT_HELD | UNION_RIGHT_HELD);
      out = &left;
    } else if (XPathNodeItem::Precedes(left, right)) {
      state &= ~UNION_LEFT_HELD;
      out = &left;
    } else {
      state &= ~UNION_RIGHT_HELD;
      out = &right;
    }
  } else if (has_left) {
    state &= ~UNION_LEFT_HELD;
    out = members[0].held;
  } else if (has_right) {
    state &= ~UNION_RIGHT_HELD;
    out = members[1].held;
  } else {
    return nullptr;
  }
  // The caller gets the slot's own item with a reference to release. Its held bit is already off,
  // so the next call fills the slot with the member's following node.
  out->AddRef();
  return out;
}

namespace {

// Unions are taken apart on either side until two plain producers remain, and every such pair must
// be shown not to meet. Only an answer of 1 counts as proof; in doubt the producers are taken to
// overlap, which costs the uniqueness flag but not a correct result.
bool ProducersDisjoint(XPathNodeProducer* a, XPathNodeProducer* b) noexcept {
  if (auto* ua = dynamic_cast<XPathUnionProducer*>(a)) return ua->DisjointFrom(b);
  if (auto* ub = dynamic_cast<XPathUnionProducer*>(b)) return ub->DisjointFrom(a);
  return XPathTestChainsDiffer(a, b) == 1 || XPathStepsDisjoint(a, b) == 1;
}

}  // namespace

bool XPathUnionProducer::DisjointFrom(XPathNodeProducer* other) noexcept {
  return ProducersDisjoint(left_.get(), other) && ProducersDisjoint(right_.get(), other);
}

uint32_t XPathUnionProducer::GetFlags() const noexcept {
  const uint32_t a = left_->GetFlags();
  const uint32_t b = right_->GetFlags();
  uint32_t flags = (a | b) & (XPATH_PRODUCES_NEEDS_SIZE | XPATH_PRODUCES_NEEDS_POSITION |
                              XPATH_PRODUCES_MAY_BLOCK);
  // Merged, the members' order holds and a node both give comes once;
  // else unique only when every member is and no two members can meet.
  // Each member is asked once: a chain of unions asks down its length,
  // not twice at every level.
  const bool merges = (a & XPATH_PRODUCES_ORDER_BITS) == XPATH_PRODUCES_DOC_ORDER &&
                      (b & XPATH_PRODUCES_ORDER_BITS) == XPATH_PRODUCES_DOC_ORDER;
  if (merges) flags |= XPATH_PRODUCES_DOC_ORDER;
  // Merging removes a node that both members give, but not one that a single member gives twice,
  // so both must be unique in either case. Without a merge they must also be disjoint: a node from
  // each would otherwise appear in both halves.
  if ((a & b & XPATH_PRODUCES_UNIQUE) && (merges || ProducersDisjoint(left_.get(), right_.get())))
    flags |= XPATH_PRODUCES_UNIQUE;
  return flags;
}

bool XPathUnionProducer::Optimize(uint32_t) {
  // The left result is stored first and tested last, so both members are optimized even when the
  // left one reports a change. The union's own argument is not passed on; both members get 0.
  const bool left = left_->Optimize(0);
  return right_->Optimize(0) || left;
}

// Filter expressions.

Own<XPathExprNode> XPathFilterExpr::Make(XPathCompileContext* context, Own<XPathExprNode> primary,
                                         Own<XPathExprNode> predicate) {
  // The primary may also be of run-time kind as long as it offers a producer. Otherwise the error
  // carries the primary's source range, not that of the predicate.
  if (!HasNodeFace(primary.get()))
    context->RaiseCompileError("expected node-set expression", primary->start, primary->end);
  Own<XPathNodeProducer> filtered =
      XPathPredicateFilter::Make(context, primary->TakeProducer(), std::move(predicate), true);
  // The filtered nodes are wrapped as an expression again, so the result can be used wherever a
  // node-set operand is taken, for instance as a union member or under a second predicate.
  Own<XPathExprNode> made = MakeOwn<XPathProducerExpr>(context, std::move(filtered));
  if (!made) RaiseNoMemory();
  return made;
}
