/*
 * Narrows a sequence of XPath nodes by a predicate, and wraps a sequence that lacks the order,
 * uniqueness or size its consumer asks for. The producers form a chain: Next pulls nodes from the
 * input below, and Reset either starts the run over or, with skip_origin, moves on to the next
 * origin node, returning 0 when there is none. The objects keep slot numbers reserved at compile
 * time, while the running state sits in those slots of the XPathEvalFrame. A node handed out by
 * Next carries a reference that the caller releases.
 */
#include "core/xslt/xpath/xpath_predicate_filter.h"

#include <cmath>

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_node_set.h"

namespace {

// The predicate's state word.
constexpr uint32_t READY = 0;
// PENDING means that candidate_ holds a copied node whose test has not finished. A call to Next
// that starts in this state tests that copy again with first false instead of pulling another
// node.
constexpr uint32_t PENDING = 1;
// The input has nothing more to give for this origin, or the test has ruled out the rest. The next
// turn of the loop asks Reset for another origin.
constexpr uint32_t ORIGIN_DONE = 2;

// A number that names a position: finite, integral, 1 to 2^32 - 1.
bool AsPosition(double number, uint32_t* position) noexcept {
  // The range is checked before the cast, since converting a double outside the range of uint32_t
  // is undefined. 3.0 gives 3 and 4294967295.0 is the largest accepted; 0, 2.5, NaN and the
  // infinities are refused and leave *position untouched.
  if (!std::isfinite(number) || number < 1 || number >= 4294967296.0 ||
      std::floor(number) != number)
    return false;
  *position = static_cast<uint32_t>(number);
  return true;
}

// Compares as positions, not as doubles: 2.0 matches position 2, while 2.5 matches none.
bool NumberIsPosition(double number, uint32_t position) noexcept {
  uint32_t at = 0;
  return AsPosition(number, &at) && at == position;
}

}  // namespace

XPathPredicateFilter::XPathPredicateFilter(XPathCompileContext* context,
                                           Own<XPathNodeProducer> input,
                                           bool on_filter_expr) noexcept
    : XPathChainLink(std::move(input), false),
      on_filter_expr_(on_filter_expr),
      state_(context->Reserve(XPATH_SLOT_INTEGER)),
      candidate_(context->Reserve(XPATH_SLOT_ITEM)),
      record_(context->ReserveRun(XPATH_SLOT_POSITION, 2)) {}

XPathPositionRecord& XPathPredicateFilter::InputRecord(XPathEvalFrame* context) noexcept {
  // A union or id() keeps no record: the filter counts in its own.
  const int32_t slot = input_->RecordSlot();
  // The count is kept in the record of the input, not in the filter's own record_. In a[b][2] the
  // filter for [2] therefore counts in the record_ of the filter for [b], that is, the nodes [b]
  // let through.
  return context->Position(slot >= 0 ? static_cast<uint32_t>(slot) : FallbackSlot());
}

// With skip_origin this moves to the next origin and returns nonzero when there is one. A filter
// expression is one sequence without further origins, so there it returns 0 and leaves the input
// alone.
int32_t XPathPredicateFilter::Reset(XPathEvalFrame* context, bool skip_origin) {
  context->Integer(state_) = READY;
  context->Item(candidate_).Clear();
  context->Position(record_).Clear();
  // A step's positions start again at each origin, so the fallback count is cleared on both kinds
  // of reset. On a filter expression the count runs along the whole sequence and only a full reset
  // clears it.
  if (!skip_origin || !on_filter_expr_) context->Position(FallbackSlot()).Clear();
  if (skip_origin) return on_filter_expr_ ? 0 : input_->Reset(context, true);
  return input_->Reset(context, false);
}

XPathNodeItem* XPathPredicateFilter::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  for (;;) {
    uint32_t& state = context->Integer(state_);
    // Reset is called even when it then reports no origin, and it has by that time set the state
    // back to READY. That is why ORIGIN_DONE is written again below.
    if (state == ORIGIN_DONE && Reset(context, true) == 0) {
      // Stays over until a full reset.
      context->Integer(state_) = ORIGIN_DONE;
      return nullptr;
    }
    XPathNodeItem& candidate = context->Item(candidate_);
    bool first = false;
    if (context->Integer(state_) != PENDING) {
      XPathNodeItem* item = input_->Next(context);
      if (!item) {
        context->Integer(state_) = ORIGIN_DONE;
        // An origin without nodes, or with no more of them, is not the end of the run: the loop
        // goes round to try the next origin before null is returned.
        continue;
      }
      {
        auto release = OnRaise([&] { item->Release(context); });
        candidate.CopyFrom(*item);
      }
      item->Release(context);
      context->state->SpendStep();
      // Set before the test runs, so that a test left by a raise does not lose the candidate.
      context->Integer(state_) = PENDING;
      first = true;
    }
    // The verdict decides where the next call goes on: 1 and 3 close the origin and spare reading
    // the rest of it, 2 and 0 go on with the next node of the input.
    const int32_t result = TestCandidate(context, &candidate, first);
    switch (result) {
      case 1:
        context->Integer(state_) = ORIGIN_DONE;
        // The slot keeps its own hold on the candidate; this reference is the one the caller gives
        // back.
        candidate.AddRef();
        return &candidate;
      case 2:
        context->Integer(state_) = READY;
        candidate.AddRef();
        return &candidate;
      case 3:
        context->Integer(state_) = ORIGIN_DONE;
        break;
      default:
        context->Integer(state_) = READY;
        break;
    }
  }
}

uint32_t XPathPredicateFilter::GetFlags() const noexcept {
  if (on_filter_expr_) return input_->GetFlags() & ~0x180u;
  // Flags are taken from the axis step below, past any predicates between, because dropping nodes
  // changes neither the order nor the uniqueness of what the step yields. The size is taken out:
  // how many nodes pass is not known beforehand.
  XPathNodeProducer* step = input_->FindInChain(XPATH_CHAIN_AXIS_STEP, true);
  const uint32_t flags = step ? step->GetFlags() : input_->GetFlags();
  return flags & ~(XPATH_PRODUCES_SIZED | 0x180u);
}

uint32_t XPathPredicateFilter::DependencyFlags() const noexcept {
  // As GetFlags: the predicate's own are its nodes' context, not the path's.
  if (on_filter_expr_) return input_->DependencyFlags();
  XPathNodeProducer* step = input_->FindInChain(XPATH_CHAIN_AXIS_STEP, true);
  return step ? step->DependencyFlags() : input_->DependencyFlags();
}

XPathNodeProducer* XPathPredicateFilter::FindInChain(int32_t kind, bool include_self) noexcept {
  if (include_self && (kind == XPATH_CHAIN_PREDICATE || kind == XPATH_CHAIN_INPUT)) return this;
  // Asked for its input without itself, the filter answers with the link directly below. Other
  // kinds are searched for down the chain, the input included.
  if (kind == XPATH_CHAIN_INPUT) return input_;
  return input_->FindInChain(kind, true);
}

// [last()]

XPathLastFilter::XPathLastFilter(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                 bool on_filter_expr) noexcept
    : XPathPredicateFilter(context, std::move(input), on_filter_expr),
      has_(context->Reserve(XPATH_SLOT_INTEGER)),
      kept_(context->Reserve(XPATH_SLOT_ITEM)) {}

int32_t XPathLastFilter::Reset(XPathEvalFrame* context, bool skip_origin) {
  // has_ is 0 while no node is kept, 1 when kept_ holds the latest node of a forward read, and 2
  // when FindLastFromEnd has answered for this origin. It must go back to 0 per origin, or the
  // last node of one origin could be handed out for another.
  context->Integer(has_) = 0;
  context->Item(kept_).Clear();
  return XPathPredicateFilter::Reset(context, skip_origin);
}

// Replaces the base class's loop, so no candidate goes through TestCandidate. For an origin with
// nodes a, b and c, kept_ is overwritten three times and c is returned; an origin without nodes
// leaves has_ at 0 and the loop moves to the next.
XPathNodeItem* XPathLastFilter::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  for (;;) {
    if (context->Integer(state_) == ORIGIN_DONE) {
      if (Reset(context, true) == 0) {
        context->Integer(state_) = ORIGIN_DONE;
        return nullptr;
      }
    }
    XPathNodeItem& kept = context->Item(kept_);
    // 2: found from the end, handed over as a step of its own.
    if (!context->Integer(has_) && FindLastFromEnd(context, &kept)) context->Integer(has_) = 2;
    if (context->Integer(has_) == 2) {
      context->state->CountStep();
      context->Integer(has_) = 0;
      context->Integer(state_) = ORIGIN_DONE;
      // FindLastFromEnd clears kept before it searches, so an item without a tree means that the
      // walk was answered and the origin has no matching node. Reading the input forwards as well
      // would find nothing more.
      if (!kept.Tree()) continue;
      kept.AddRef();
      return &kept;
    }
    while (XPathNodeItem* item = input_->Next(context)) {
      auto release = OnRaise([&] { item->Release(context); });
      kept.CopyFrom(*item);
      context->Integer(has_) = 1;
      // The guard is dropped before the ordinary release: SpendStep runs while it is still in
      // scope, and a raise there would otherwise release the item twice.
      release.Pop();
      item->Release(context);
      context->state->SpendStep();
    }
    // Set before returning, so that the next call goes to the next origin instead of reading the
    // exhausted input again.
    context->Integer(state_) = ORIGIN_DONE;
    if (context->Integer(has_)) {
      context->Integer(has_) = 0;
      kept.AddRef();
      return &kept;
    }
  }
}

bool XPathLastFilter::FindLastFromEnd(XPathEvalFrame* context, XPathNodeItem* kept) {
  // The kind is checked first because the cast below relies on it. With a predicate or a list in
  // between, the input is not a bare step and the forward read is used.
  if (input_->FamilyKind() != XPATH_CHAIN_AXIS_STEP) return false;
  auto* step = static_cast<XPathAxisStep*>(input_);
  if (!step->WalksFromStart()) return false;
  XPathNodeItem start;
  if (!step->DirectStart(context, &start)) return false;
  XmlTreeView* tree = start.Tree();
  // From the root every node before the end is a descendant; from another
  // node the walk back could leave its subtree.
  if (tree->GetRoot(start.Node()) != start.Node()) return false;
  // From here on the function answers for the origin, with an empty item if nothing passes. The
  // returns of false above leave kept untouched.
  kept->Clear();
  // The descent has to reach the last node of the whole tree, whether or not it matches, so it
  // runs without the view's filters.
  tree->ClearFilters();
  XmlTreeNode end = start.Node();
  // Goes to the last child again and again: for a root holding a and b, where b holds c and d, it
  // goes to b, then to d, which is last in document order.
  for (XmlTreeNode child = tree->GetLastChild(end); child; child = tree->GetLastChild(end))
    end = child;
  XmlTreeNode found = 0;
  if (end != start.Node()) {
    XPathStepTest& test = step->Test();
    found = test.TestNode(tree, end) ? end : 0;
    if (!found) {
      // The last node failed the test, so the step's test is put on the view and one backward move
      // looks for the nearest earlier match. The filters are cleared again so that they do not
      // affect later users of the view.
      test.Apply(tree);
      found = tree->GetPreviousInDocument(end);
      tree->ClearFilters();
      // Arriving at the start node is not a match yet: whether the start itself belongs to the
      // result is settled by DirectStartPasses below.
      if (found == start.Node()) found = 0;
    }
  }
  if (!found && step->DirectStartPasses(start)) found = start.Node();
  if (found) kept->SetNode(tree, found);
  context->state->SpendStep();
  return true;
}

// [n]

int32_t XPathPositionFilter::TestCandidate(XPathEvalFrame* context, XPathNodeItem*, bool) {
  // For [3] the first two candidates give 0 and the third gives 1, which ends the origin without
  // reading a fourth. 3 is the answer when the count is already past the position.
  const uint32_t at = ++InputRecord(context).position;
  if (at < position_) return 0;
  return at == position_ ? 1 : 3;
}

// Any other predicate.

XPathGeneralPredicate::XPathGeneralPredicate(XPathCompileContext* context,
                                             Own<XPathNodeProducer> input, bool on_filter_expr,
                                             Own<XPathExprNode> predicate, int32_t kind,
                                             bool depends_on_position)
    : XPathPredicateFilter(context, std::move(input), on_filter_expr),
      predicate_(std::move(predicate)),
      kind_(kind),
      kind_slot_(context->Reserve(XPATH_SLOT_INTEGER)),
      depends_on_position_(depends_on_position) {
  // A node-set predicate is tested by pulling one node from its producer, so the producer is taken
  // out here and no value has to be built for each candidate.
  if (kind_ == XPATH_KIND_NODE_SET) producer_ = predicate_->TakeProducer();
}

XPathGeneralPredicate::XPathGeneralPredicate(XPathCompileContext* context,
                                             Own<XPathNodeProducer> input,
                                             Own<XPathNodeProducer> nodes,
                                             bool depends_on_position) noexcept
    : XPathPredicateFilter(context, std::move(input), false),
      producer_(std::move(nodes)),
      kind_(XPATH_KIND_NODE_SET),
      kind_slot_(context->Reserve(XPATH_SLOT_INTEGER)),
      depends_on_position_(depends_on_position) {}

XPathGeneralPredicate::~XPathGeneralPredicate() = default;

bool XPathGeneralPredicate::Optimize(uint32_t mode) {
  // Positions a filter above counts are still those of the step's origins
  // (//a[b][1]): the steps below must keep them.
  const bool changed = input_->Optimize((mode & 1) || depends_on_position_ ? 1 : 0);
  // The predicate's own path was optimised when it was read: again only
  // when it changes.
  return (producer_ && producer_->Optimize(0)) || changed;
}

int32_t XPathGeneralPredicate::Merge(int32_t op, XPathStepTest* test, const XmlNsName** name) {
  // A reversed step yields the same nodes in the other order. That is harmless to a test that
  // ignores positions, but it would renumber the candidates of one that reads them, so such a
  // predicate refuses.
  if (op == XPATH_MERGE_REVERSE) return depends_on_position_ ? 0 : input_->Merge(op, test, name);
  return 0;
}

int32_t XPathGeneralPredicate::TestCandidate(XPathEvalFrame* context, XPathNodeItem* item,
                                             bool first) {
  XPathPositionRecord& record = InputRecord(context);
  XPathEvalFrame frame;
  // The candidate becomes the context node of a child frame. The count is not raised until the
  // test is over: with two candidates behind it, the third sees position 3, and a test begun again
  // after a raise still sees 3.
  frame.InitChild(context, item, record.position + 1, record.size);
  bool passes = false;
  switch (kind_) {
    case XPATH_KIND_BOOLEAN:
      passes = predicate_->EvaluateBoolean(&frame, first);
      break;
    case XPATH_KIND_NUMBER:
      // A numeric predicate means position() = number, so [2.5] or [0] rejects all candidates.
      passes = NumberIsPosition(predicate_->EvaluateNumber(&frame, first), frame.position);
      break;
    case XPATH_KIND_NODE_SET: {
      // Reset only for a new candidate; a repeated test goes on with the producer as it stands.
      if (first) producer_->Reset(&frame, false);
      // One node is enough to pass, so the rest of the path is not walked.
      XPathNodeItem* found = producer_->Next(&frame);
      passes = found != nullptr;
      if (found) found->Release(&frame);
      break;
    }
    default: {
      // Known only now: a node-set is tested for a node, a number against
      // the position, anything else as a boolean.
      static constexpr int32_t REQUESTED[4] = {XPATH_KIND_NUMBER, XPATH_KIND_BOOLEAN,
                                               XPATH_KIND_BOOLEAN, XPATH_KIND_NODE_SET};
      XPathValue* value =
          XPathEvaluateAs(predicate_.get(), &frame, first, REQUESTED, XPATH_KIND_UNKNOWN);
      passes = value->kind == XPathValue::NUMBER ? NumberIsPosition(value->number, frame.position)
                                                 : XPathValueToBoolean(value);
      context->state->Release(&frame, value);
      break;
    }
  }
  frame.End();
  ++record.position;
  // Just 2 or 0: nothing here shows that later candidates must fail, so the origin is read to its
  // end.
  return passes ? 2 : 0;
}

// Building.

Own<XPathNodeProducer> XPathPredicateFilter::Make(XPathCompileContext* context,
                                                  Own<XPathNodeProducer> input,
                                                  Own<XPathExprNode> predicate,
                                                  bool on_filter_expr) {
  // Only last() itself is a last call, and it is a number. Asked before the
  // call: the predicate may be moved into its parameter first.
  const bool last_call =
      predicate->ResultKind() == XPATH_KIND_NUMBER && predicate->IsLastCall();
  return Make(context, std::move(input), std::move(predicate), on_filter_expr, last_call);
}

Own<XPathNodeProducer> XPathPredicateFilter::Make(XPathCompileContext* context,
                                                  Own<XPathNodeProducer> input,
                                                  Own<XPathExprNode> predicate,
                                                  bool on_filter_expr, bool last_call) {
  // Kind and flags are read once here; the filter made is handed them.
  const uint32_t flags = predicate->GetFlags();
  int32_t kind = predicate->ResultKind();
  const bool needs_size = (flags & XPATH_EXPR_NEEDS_SIZE) != 0;
  // A number is compared with the position, and an unknown kind may turn out to be a number, so
  // both count as reading the position even when the flags do not say so.
  const bool needs_position = (flags & XPATH_EXPR_NEEDS_POSITION) || kind == XPATH_KIND_NUMBER ||
                              kind == XPATH_KIND_UNKNOWN;
  // Only a test that gives the same answer wherever the node stands in the sequence may move into
  // the step. If the view takes it over entirely, no filter is made; if it merely narrows, the
  // predicate is still built below.
  if (!on_filter_expr && input->FamilyKind() == XPATH_CHAIN_AXIS_STEP &&
      kind == XPATH_KIND_BOOLEAN && !needs_size && !needs_position) {
    // [@a='x'] the tree view answers itself; [@a!='x'] it narrows.
    auto* step = static_cast<XPathAxisStep*>(input.get());
    bool still_needed = true;
    if (step->Axis() != XPATH_AXIS_ATTRIBUTE && step->Axis() != XPATH_AXIS_NAMESPACE &&
        predicate->MergeIntoStep(&step->Test(), &still_needed) == 1 && !still_needed)
      return input;
  }
  if (!on_filter_expr) {
    // Next reads null from the input as the end of one origin and then asks Reset for another, so
    // the step has to keep its origins apart.
    if (auto* step = static_cast<XPathAxisStep*>(input->FindInChain(XPATH_CHAIN_AXIS_STEP, true)))
      step->SetOriginBoundaries(true);
  } else {
    uint32_t request = 0;
    // The last() filter finds its node by reading to the end and needs no count beforehand. It
    // still asks for document order below, since last() is a number and so needs_position is true.
    if (needs_size && !last_call) request |= XPATH_WANT_SIZE;
    if (needs_position) request |= XPATH_WANT_DOC_ORDER;
    if (request) input = XPathProducerWrap(context, std::move(input), request);
  }
  Own<XPathNodeProducer> made;
  if (last_call) {
    // If the step agrees to run backwards, its last node comes first: last() becomes position 1
    // and the origin is left after one node. A filter expression is not asked, and an input that
    // refuses gets the filter that keeps the last node.
    if (on_filter_expr || input->Merge(XPATH_MERGE_REVERSE, nullptr, nullptr) != 1) {
      made = MakeOwn<XPathLastFilter>(context, std::move(input), on_filter_expr);
    } else {
      made = MakeOwn<XPathPositionFilter>(context, std::move(input), on_filter_expr, 1);
    }
    if (!made) RaiseNoMemory();
    return made;
  }
  // last() inside a larger expression, as in [position() = last() - 1], must be known when the
  // first candidate is tested. The list collects the origin's nodes and sets the size in its
  // record; the request of 0 keeps them in the order they come.
  if (!on_filter_expr && needs_size) {
    input = MakeOwn<XPathListProducer>(context, std::move(input), 0, false);
    if (!input) RaiseNoMemory();
  }
  uint32_t position = 0;
  // A constant can be evaluated now, without a frame. [2] becomes a position filter that stops
  // early, while [2.5] and [0] are no positions and go to the general predicate, where they match
  // nothing.
  if ((flags & (XPATH_EXPR_CONSTANT | XPATH_EXPR_NUMBER)) ==
          (XPATH_EXPR_CONSTANT | XPATH_EXPR_NUMBER) &&
      AsPosition(predicate->EvaluateNumber(nullptr, true), &position)) {
    made = MakeOwn<XPathPositionFilter>(context, std::move(input), on_filter_expr, position);
  } else {
    // TestCandidate has no case of its own for strings, so the conversion is built into the
    // expression and the kind changed to match it.
    if (kind == XPATH_KIND_STRING) {
      predicate = XPathToBoolean::Make(context, std::move(predicate));
      kind = XPATH_KIND_BOOLEAN;
    }
    made = MakeOwn<XPathGeneralPredicate>(context, std::move(input), on_filter_expr,
                                          std::move(predicate), kind, needs_size || needs_position);
  }
  if (!made) RaiseNoMemory();
  return made;
}

// Positions start at 1. With a position of 0 the first candidate would already be past it and be
// rejected with 3.
Own<XPathNodeProducer> XPathPredicateFilter::MakeForPosition(XPathCompileContext* context,
                                                             Own<XPathNodeProducer> input,
                                                             uint32_t position) {
  // What Make does with a constant number that is a position.
  if (auto* step = static_cast<XPathAxisStep*>(input->FindInChain(XPATH_CHAIN_AXIS_STEP, true)))
    step->SetOriginBoundaries(true);
  Own<XPathNodeProducer> made =
      MakeOwn<XPathPositionFilter>(context, std::move(input), false, position);
  if (!made) RaiseNoMemory();
  return made;
}

Own<XPathNodeProducer> XPathPredicateFilter::MakeForNodes(XPathCompileContext* context,
                                                          Own<XPathNodeProducer> input,
                                                          Own<XPathNodeProducer> nodes) {
  // What the path reads of its context is all a path expression over it
  // would have said; a node-set is neither last() nor a number, nor does
  // the view answer it.
  const uint32_t produced = nodes->GetFlags();
  const bool needs_size = (produced & XPATH_PRODUCES_NEEDS_SIZE) != 0;
  const bool needs_position = (produced & XPATH_PRODUCES_NEEDS_POSITION) != 0;
  if (auto* step = static_cast<XPathAxisStep*>(input->FindInChain(XPATH_CHAIN_AXIS_STEP, true)))
    step->SetOriginBoundaries(true);
  // As in Make, the list must sit between the step and the predicate, for the size is read from
  // the record of the direct input.
  if (needs_size) {
    input = MakeOwn<XPathListProducer>(context, std::move(input), 0, false);
    if (!input) RaiseNoMemory();
  }
  Own<XPathNodeProducer> made = MakeOwn<XPathGeneralPredicate>(
      context, std::move(input), std::move(nodes), needs_size || needs_position);
  if (!made) RaiseNoMemory();
  return made;
}

// Wrapping.

namespace {

enum WrapKind : int32_t { WRAP_NONE, WRAP_FIRST, WRAP_SET, WRAP_DUPLICATES, WRAP_LIST };

// The one place where request and flags are weighed, used both for making wrappers and for
// counting their slots. An unordered, repeating input asked for unique nodes in document order
// gets WRAP_SET; the same input asked for uniqueness alone gets WRAP_DUPLICATES, which collects
// nothing before it yields.
WrapKind ChooseWrap(uint32_t f, uint32_t request) noexcept {
  if ((request & XPATH_WANT_FIRST) && !(f & XPATH_PRODUCES_SINGLE)) return WRAP_FIRST;
  // Asking for the size also asks for uniqueness, since repeated nodes would be counted twice.
  const bool u = (request & (XPATH_WANT_UNIQUE | XPATH_WANT_SIZE)) && !(f & XPATH_PRODUCES_UNIQUE);
  const bool s = (request & XPATH_WANT_SIZE) && !(f & XPATH_PRODUCES_SIZED);
  const uint32_t wanted = request & XPATH_PRODUCES_ORDER_BITS;
  // Request and flags carry the order in the same bits, so they compare directly. Without an order
  // in the request any order will do.
  const bool o = wanted && wanted != (f & XPATH_PRODUCES_ORDER_BITS);
  if (u && (o || s)) return WRAP_SET;
  if (u) return WRAP_DUPLICATES;
  if (o || s) return WRAP_LIST;
  return WRAP_NONE;
}

}  // namespace

namespace {

Own<XPathNodeProducer> MakeWrapper(XPathCompileContext* context, WrapKind kind,
                                   Own<XPathNodeProducer>* input, uint32_t request,
                                   bool borrow) noexcept {
  const uint32_t wanted = request & XPATH_PRODUCES_ORDER_BITS;
  // A set gets document order when none was asked. The first-node producer gets wanted as it is,
  // and a list gets 0, so those two then leave the input's order alone.
  const uint32_t order_request = wanted ? wanted : XPATH_WANT_DOC_ORDER;
  switch (kind) {
    case WRAP_FIRST:
      return MakeOwn<XPathFirstNodeProducer>(context, std::move(*input), wanted, borrow);
    case WRAP_SET:
      return MakeOwn<XPathSetProducer>(context, std::move(*input), order_request, borrow);
    case WRAP_DUPLICATES:
      return MakeOwn<XPathDuplicateFilter>(context, std::move(*input), borrow);
    // Both callers return early on WRAP_NONE, so what arrives here is WRAP_LIST.
    default:
      return MakeOwn<XPathListProducer>(context, std::move(*input), wanted ? order_request : 0,
                                        borrow);
  }
}

}  // namespace

Own<XPathNodeProducer> XPathProducerWrap(XPathCompileContext* context,
                                         Own<XPathNodeProducer> producer, uint32_t request) {
  const WrapKind kind = ChooseWrap(producer->GetFlags(), request);
  if (kind == WRAP_NONE) return producer;
  const bool borrow = (request & XPATH_WANT_BORROW) != 0;
  // A failed allocation leaves the input where it was.
  Own<XPathNodeProducer> made = MakeWrapper(context, kind, &producer, request, borrow);
  if (!made) {
    // A borrowed producer belongs to someone else. It is let go before the raise, or unwinding
    // would delete it.
    if (borrow) (void)producer.release();
    RaiseNoMemory();
  }
  return made;
}

// Mirrors what the wrappers' constructors reserve: one node set for the duplicate filter; an
// integer, a holder for the nodes and a position record for the others. A change to the slots of a
// constructor has to be made here too.
bool XPathReserveWrapSlots(uint32_t input_flags, uint32_t request,
                           XPathSlotCounts* counts) noexcept {
  const WrapKind kind = ChooseWrap(input_flags, request);
  if (kind == WRAP_NONE) return false;
  if (kind == WRAP_DUPLICATES) {
    counts->Reserve(XPATH_SLOT_NODE_SET);
    return true;
  }
  counts->Reserve(XPATH_SLOT_INTEGER);
  counts->Reserve(kind == WRAP_FIRST ? XPATH_SLOT_ITEM
                  : kind == WRAP_SET ? XPATH_SLOT_NODE_SET
                                     : XPATH_SLOT_NODE_LIST);
  counts->Reserve(XPATH_SLOT_POSITION);
  return true;
}

Own<XPathNodeProducer> XPathMakeBorrowingWrapper(XPathCompileContext* context,
                                                 XPathNodeProducer* input, uint32_t input_flags,
                                                 uint32_t request) noexcept {
  // The same flags and request as given to XPathReserveWrapSlots lead to the same kind, and so to
  // the slots counted there.
  const WrapKind kind = ChooseWrap(input_flags, request);
  if (kind == WRAP_NONE) return nullptr;
  // MakeWrapper takes an owner, so the borrowed pointer is put into one for the length of the
  // call. It is released afterwards so that a failed allocation does not delete the input.
  Own<XPathNodeProducer> borrowed(input);
  Own<XPathNodeProducer> made = MakeWrapper(context, kind, &borrowed, request, true);
  (void)borrowed.release();
  return made;
}

// The first node.

XPathFirstNodeProducer::XPathFirstNodeProducer(XPathCompileContext* context,
                                               Own<XPathNodeProducer> input, uint32_t order,
                                               bool borrow) noexcept
    : XPathChainLink(std::move(input), borrow),
      order_(order),
      state_(context->Reserve(XPATH_SLOT_INTEGER)),
      kept_(context->Reserve(XPATH_SLOT_ITEM)),
      record_(context->Reserve(XPATH_SLOT_POSITION)) {}

int32_t XPathFirstNodeProducer::Reset(XPathEvalFrame* context, bool skip_origin) {
  // The first node is that of the whole sequence, so there is no next origin to move to. The state
  // is left alone, and a finished producer stays finished.
  if (skip_origin) return 0;
  context->Integer(state_) = 0;
  context->Item(kept_).Clear();
  context->Position(record_).Clear();
  return input_->Reset(context, false);
}

XPathFirstNodeProducer::Read XPathFirstNodeProducer::ReadFor(uint32_t input_flags) const noexcept {
  const uint32_t have = input_flags & XPATH_PRODUCES_ORDER_BITS;
  if (!order_) return READ_FIRST;
  const bool one_order = have == XPATH_PRODUCES_DOC_ORDER || have == XPATH_PRODUCES_REVERSE;
  const bool asked_one = order_ == XPATH_WANT_DOC_ORDER || order_ == XPATH_WANT_REVERSE;
  // Reading the first or the last node only works when both the input and the request name one
  // definite order. A reversed input asked for document order gives READ_LAST; an unordered one
  // has to be compared.
  if (!one_order || !asked_one) return READ_COMPARING;
  return have == order_ ? READ_FIRST : READ_LAST;
}

XPathNodeItem* XPathFirstNodeProducer::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  // 0 reading, 1 a node kept while reading, 2 done.
  uint32_t& state = context->Integer(state_);
  if (state == 2) return nullptr;
  XPathNodeItem& kept = context->Item(kept_);
  XPathPositionRecord& record = context->Position(record_);
  // Asked once: a path's flags are worked out along its chain.
  const uint32_t input_flags = input_->GetFlags();
  const Read read = ReadFor(input_flags);
  if (read == READ_FIRST) {
    XPathNodeItem* item = input_->Next(context);
    if (item && (input_flags & XPATH_PRODUCES_HOLDS_NODES)) {
      // Read no further: the nodes the input holds for its later calls go
      // back to the pools now, the first kept apart from them.
      auto release = OnRaise([&] { item->Release(context); });
      kept.CopyFrom(*item);
      release.Pop();
      item->Release(context);
      // Comes after the copy and the release, because the reset may give up the very node the
      // input has just returned.
      input_->Reset(context, false);
      kept.AddRef();
      item = &kept;
    }
    state = 2;
    record.size = item ? 1 : 0;
    return item;
  }
  while (XPathNodeItem* item = input_->Next(context)) {
    auto release = OnRaise([&] { item->Release(context); });
    // Each comparison walks the tree: an ordered input needs none.
    const bool take = state == 0 || read == READ_LAST ||
                      (order_ & XPATH_WANT_DOC_ORDER ? !XPathNodeItem::Precedes(kept, *item)
                                                     : XPathNodeItem::Precedes(kept, *item));
    if (take) kept.CopyFrom(*item);
    // Marks kept as filled, and only after the copy; the first node is therefore taken without a
    // comparison.
    state = 1;
    release.Pop();
    item->Release(context);
    context->state->SpendStep();
  }
  const bool found = state == 1;
  state = 2;
  record.size = found ? 1 : 0;
  if (!found) return nullptr;
  kept.AddRef();
  return &kept;
}

// The collected list.

namespace {

// One state word holds three things: the order seen in the two low bits, COLLECTED in the third,
// and the index of the next node above them. 20 is 4 + (2 << 3): collected, ascending, with index
// 2 next. The index has 29 bits.
constexpr uint32_t ORDER_MASK = 0x3;
constexpr uint32_t ASCENDING = 0;
constexpr uint32_t DESCENDING = 1;
constexpr uint32_t MIXED = 2;
constexpr uint32_t COLLECTED = 0x4;
constexpr uint32_t INDEX_SHIFT = 3;

// Sort when an order is asked of an input without one (document order is
// then what it has); reverse when the order asked is the other one.
void ChooseOrder(uint32_t input_flags, uint32_t request, bool* sort, bool* reverse) noexcept {
  const uint32_t wanted = request & XPATH_PRODUCES_ORDER_BITS;
  uint32_t have = input_flags & XPATH_PRODUCES_ORDER_BITS;
  *sort = wanted && !have;
  // With sorting, the reversal is judged against the sorted order: an unordered input asked for
  // reverse order gets both flags. An input in reverse order asked for document order is reversed
  // without a sort.
  if (*sort) have = XPATH_PRODUCES_DOC_ORDER;
  *reverse = wanted && wanted != have;
}

}  // namespace

XPathListProducer::XPathListProducer(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                     uint32_t request, bool borrow) noexcept
    : XPathChainLink(std::move(input), borrow),
      state_(context->Reserve(XPATH_SLOT_INTEGER)),
      list_(context->Reserve(XPATH_SLOT_NODE_LIST)),
      record_(context->Reserve(XPATH_SLOT_POSITION)) {
  // Asked through input_, since the parameter has been moved from. The flags at this moment fix
  // sort_ and reverse_ for the life of the producer.
  ChooseOrder(input_->GetFlags(), request, &sort_, &reverse_);
}

int32_t XPathListProducer::Reset(XPathEvalFrame* context, bool skip_origin) {
  context->Integer(state_) = 0;
  context->NodeList(list_).Clear(context);
  context->Position(record_).Clear();
  // Passing skip_origin on lets the list stand between a step and its predicate: it is emptied and
  // filled again per origin, and its size is then that origin's.
  return input_->Reset(context, skip_origin);
}

XPathNodeItem* XPathListProducer::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  uint32_t& state = context->Integer(state_);
  XPathNodeList& list = context->NodeList(list_);
  if (!(state & COLLECTED)) {
    while (XPathNodeItem* item = input_->Next(context)) {
      auto release = OnRaise([&] { item->Release(context); });
      // Watches whether the nodes already come in order, to avoid the sort. Places 4, 7, 9 stay
      // ASCENDING; 9, 7, 4 become DESCENDING and are read from the back; 4, 9, 7 turn MIXED at the
      // third node, after which no more comparisons are made.
      if (sort_ && list.Count() > 0 && (state & ORDER_MASK) != MIXED) {
        const XPathNodeItem& last = *list.At(list.Count() - 1);
        const bool after = XPathNodeItem::Precedes(last, *item);
        const uint32_t order = state & ORDER_MASK;
        // The second node sets the direction; before it the bits are 0, which reads as ASCENDING.
        if (list.Count() == 1) {
          state = (state & ~ORDER_MASK) | (after ? ASCENDING : DESCENDING);
        } else if ((order == ASCENDING) != after) {
          state = (state & ~ORDER_MASK) | MIXED;
        }
      }
      list.Append(context, item);
      release.Pop();
      item->Release(context);
      context->state->SpendStep();
    }
    if ((state & ORDER_MASK) == MIXED) {
      list.Sort();
      // Cleared bits mean ASCENDING, which is what the list is after the sort.
      state &= ~ORDER_MASK;
    }
    // Set only when the input is exhausted, so that a call after an interrupted read goes on
    // collecting behind the nodes already in the list.
    state |= COLLECTED;
    context->Position(record_).size = list.Count();
  }
  const uint32_t index = state >> INDEX_SHIFT;
  if (index >= list.Count()) return nullptr;
  // A descending list and a request for reverse order cancel out: 9, 7, 4 is then read from the
  // front. If just one of them holds, reading starts at the back.
  const bool from_back = ((state & ORDER_MASK) == DESCENDING) != reverse_;
  state += 1u << INDEX_SHIFT;
  XPathNodeItem* item = list.At(from_back ? list.Count() - 1 - index : index);
  item->AddRef();
  return item;
}

uint32_t XPathListProducer::GetFlags() const noexcept {
  uint32_t flags = (input_->GetFlags() & ~0x180u) | XPATH_PRODUCES_SIZED;
  // The sort's effect goes in before the flip, in the order ChooseOrder decided them: a sorted and
  // reversed list reports the opposite of document order.
  if (sort_) flags = (flags & ~XPATH_PRODUCES_ORDER_BITS) | XPATH_PRODUCES_DOC_ORDER;
  if (reverse_) flags ^= XPATH_PRODUCES_ORDER_BITS;
  return flags;
}

// The collected set.

XPathSetProducer::XPathSetProducer(XPathCompileContext* context, Own<XPathNodeProducer> input,
                                   uint32_t request, bool borrow) noexcept
    : XPathChainLink(std::move(input), borrow),
      state_(context->Reserve(XPATH_SLOT_INTEGER)),
      set_(context->Reserve(XPATH_SLOT_NODE_SET)),
      record_(context->Reserve(XPATH_SLOT_POSITION)) {
  ChooseOrder(input_->GetFlags(), request, &sort_, &reverse_);
}

int32_t XPathSetProducer::Reset(XPathEvalFrame* context, bool skip_origin) {
  context->Integer(state_) = 0;
  context->NodeSet(set_).Clear(context);
  context->Position(record_).Clear();
  return input_->Reset(context, skip_origin);
}

XPathNodeItem* XPathSetProducer::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  uint32_t& state = context->Integer(state_);
  XPathNodeSet& set = context->NodeSet(set_);
  if (!(state & COLLECTED)) {
    while (XPathNodeItem* item = input_->Next(context)) {
      auto release = OnRaise([&] { item->Release(context); });
      (void)set.Add(context, item);
      release.Pop();
      item->Release(context);
      context->state->SpendStep();
    }
    // Unlike the list, the set does not watch the incoming order and sorts whenever the input
    // declared none.
    if (sort_) set.Sort(context);
    state |= COLLECTED;
    // Taken after repeated nodes were dropped, so it counts distinct nodes.
    context->Position(record_).size = set.Count();
  }
  const uint32_t index = state >> INDEX_SHIFT;
  if (index >= set.Count()) return nullptr;
  state += 1u << INDEX_SHIFT;
  // Reversal is a matter of reading: with three nodes, index 0 fetches the one at 2. The set
  // itself stays as collected or sorted.
  XPathNodeItem* item = set.At(reverse_ ? set.Count() - 1 - index : index);
  item->AddRef();
  return item;
}

uint32_t XPathSetProducer::GetFlags() const noexcept {
  uint32_t flags = (input_->GetFlags() & ~0x180u) | XPATH_PRODUCES_UNIQUE | XPATH_PRODUCES_SIZED;
  if (sort_) flags = (flags & ~XPATH_PRODUCES_ORDER_BITS) | XPATH_PRODUCES_DOC_ORDER;
  if (reverse_) flags ^= XPATH_PRODUCES_ORDER_BITS;
  return flags;
}

// Duplicates dropped as they come.

XPathDuplicateFilter::XPathDuplicateFilter(XPathCompileContext* context,
                                           Own<XPathNodeProducer> input, bool borrow) noexcept
    : XPathChainLink(std::move(input), borrow), set_(context->Reserve(XPATH_SLOT_NODE_SET)) {}

int32_t XPathDuplicateFilter::Reset(XPathEvalFrame* context, bool skip_origin) {
  // Moving to another origin keeps the set, since a node already given for one origin must be
  // dropped when the next one reaches it too. Only a full reset forgets the nodes seen.
  if (!skip_origin) context->NodeSet(set_).Clear(context);
  return input_->Reset(context, skip_origin);
}

XPathNodeItem* XPathDuplicateFilter::Next(XPathEvalFrame* context) {
  context->state->CountStep();
  XPathNodeSet& set = context->NodeSet(set_);
  while (XPathNodeItem* item = input_->Next(context)) {
    auto release = OnRaise([&] { item->Release(context); });
    // Add answers 1 for a node that was not in the set yet. Such a node is passed on at once with
    // the reference it came with; others are released and the loop reads on.
    const bool added = set.Add(context, item) == 1;
    release.Pop();
    context->state->SpendStep();
    if (added) return item;
    item->Release(context);
  }
  // Between steps the input's end is the end of the origins: nothing can
  // repeat after it, and the nodes need not wait for the end of the run.
  if (between_steps_) set.Clear(context);
  return nullptr;
}
