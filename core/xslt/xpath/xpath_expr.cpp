#include "core/xslt/xpath/xpath_expr.h"

#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xslt/xpath/xpath_axis_step.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_kind_test.h"
#include "core/xslt/xpath/xpath_namespace_map.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"

// One run of an expression.
class XPathExprEvaluation final : public XPathEvaluation {
 public:
  // The first one lives in its expression's room.
  XPATH_NODE_ROOM_OPERATORS
  explicit XPathExprEvaluation(XPathExpr* expr) noexcept : expr_(expr) {
    context_item_.SetFixedSlot(true);
  }
  // One that was ended (parked or being deleted) is clear already.
  ~XPathExprEvaluation() override {
    if (expr_) Clear();
    // Cleared members that hold nothing go without calls.
    if (std::as_const(string_).Data()) string_.~UniString();
    if (std::as_const(error_).Data()) error_.~UniString();
    if (context_item_.Name().Owns()) context_item_.~XPathNodeItem();
  }

  Status SetContext(XPathNodeRef* node, uint32_t position, uint32_t size) noexcept override;
  void SetExtensionData(void* data) noexcept override { state_.extension_data = data; }
  void SetRequestedTypes(uint32_t number, uint32_t boolean, uint32_t string,
                         uint32_t node_set) noexcept override {
    requested_[0] = number;
    requested_[1] = boolean;
    requested_[2] = string;
    requested_[3] = node_set;
  }
  void SetRequestedType(uint32_t type) noexcept override {
    SetRequestedTypes(type, type, type, type);
  }
  void SetStepBudget(uint64_t steps) noexcept override { state_.SetStepBudget(steps); }
  Status GetResultType(uint32_t* type) noexcept override;
  Status GetNumber(double* number) noexcept override;
  Status GetBoolean(bool* value) noexcept override;
  Status GetString(const uni_char** text) noexcept override;
  Status GetSingleNode(XPathNodeRef** node) noexcept override;
  Status GetNextNode(XPathNodeRef** node) noexcept override;
  Status GetSnapshotLength(uint32_t* count) noexcept override;
  Status GetSnapshotItem(XPathNodeRef** node, uint32_t index) noexcept override;
  const uni_char* GetErrorMessage() noexcept override;

  // Back to a fresh evaluation of the expression; the state's arrays stay.
  void Clear() noexcept;
  void Attach(XPathExpr* expr) noexcept { expr_ = expr; }
  // Its state's arrays then come from the expression's room too.
  void SetInRoom() noexcept { in_room_ = true; }

 protected:
  void Dispose() noexcept override;

 private:
  enum Side : int8_t { UNKNOWN = 0, ROOT = 1, NODES = 2, VALUE_NODES = 3 };

  // Prepares on the first call and opens the call's frame.
  Status Begin(XPathEvalFrame* frame) noexcept;
  Status Fail(Status status) noexcept {
    if (status == STATUS_ERROR) failed_ = true;
    return status;
  }
  // Which side answers: the root's value, the producers, or the nodes of a
  // value known to be a node-set only when it ran.
  Status ChooseSide(XPathEvalFrame* frame) noexcept;
  // What a run of the nodes serves: the runs of different uses share the
  // producers' slots, so a change of use starts the nodes again.
  enum Use : int8_t { NO_USE = 0, FIRST_NODE = 1, ITERATION = 2, SNAPSHOT = 3 };
  // The next node for the use from the producer of the order (WRAPS: any
  // order), starting again when another use came between.
  Status TakeNode(XPathExpr::Wrap order, Use use, XPathNodeItem** item,
                  XPathEvalFrame* frame) noexcept;
  Status TakeFrom(XPathNodeProducer* producer, Use use, XPathNodeItem** item,
                  XPathEvalFrame* frame) noexcept;
  // The same, passing over the nodes a use interrupted had already served.
  Status TakeNext(XPathExpr::Wrap order, Use use, uint32_t served, XPathNodeItem** item,
                  XPathEvalFrame* frame) noexcept;
  // The first node in document order, or null; one reference for the caller.
  Status FirstOrdered(XPathNodeItem** item, XPathEvalFrame* frame) noexcept;
  Status EvaluateRoot(int32_t kind, XPathValue** value, XPathEvalFrame* frame) noexcept;
  Status MakeHandle(XPathNodeRef** out, XPathNodeItem* item, XPathEvalFrame* frame) noexcept;
  XPathExpr::Wrap IterationOrder() const noexcept {
    return (requested_[3] & XPATH_TYPE_DOCUMENT_ORDER) ? XPathExpr::WRAP_ORDERED_UNIQUE
                                                       : XPathExpr::WRAP_UNIQUE;
  }
  void ReleaseResults() noexcept;

  // Members sized to what they hold and ordered to pack: the first
  // evaluation shares its expression's first room block.
  XPathExpr* expr_;
  XPathNodeRef* context_ = nullptr;
  // This and the two texts below are destroyed by hand, and only when they
  // hold storage: an evaluation made and used once mostly never fills them.
  union {
    XPathNodeItem context_item_{};
  };
  XPathEvalState state_;
  union {
    UniString error_{};
  };
  union {
    UniString string_{};
  };
  XPathNodeProducer* active_ = nullptr;
  // A run-time node-set value, in document order.
  XPathValue* node_value_ = nullptr;
  XPathNodeRef* single_ = nullptr;
  XPathNodeRef* current_ = nullptr;
  XPathNodeRef** snapshot_ = nullptr;
  double number_ = 0;
  uint32_t position_ = 0;
  uint32_t size_ = 0;
  uint32_t requested_[4] = {XPATH_TYPE_NUMBER, XPATH_TYPE_BOOLEAN, XPATH_TYPE_STRING,
                            XPATH_TYPE_NODE_ITERATOR};
  uint32_t to_skip_ = 0;
  uint32_t iterated_ = 0;
  uint32_t value_next_ = 0;
  uint32_t snapshot_count_ = 0;
  uint32_t snapshot_capacity_ = 0;
  Side side_ = UNKNOWN;
  // A result kind.
  int8_t root_kind_ = XPATH_KIND_UNKNOWN;
  // The root evaluation that blocked, to go on with.
  int8_t pending_kind_ = 0;
  Use active_use_ = NO_USE;
  bool prepared_ = false;
  bool failed_ = false;
  bool kind_first_ = true;
  bool has_number_ = false;
  bool has_string_ = false;
  bool has_single_ = false;
  bool iteration_done_ = false;
  bool has_snapshot_ = false;
  bool in_room_ = false;
};

// Compiling.
//
// What every compile runs is marked hot: gathered at the front of the text
// with the other hot code, it no longer shares instruction-cache sets with
// the parser by the accident of what the link puts between them.

[[gnu::hot]] XPathExpr::~XPathExpr() {
  if (parked_) {
    XPathExprEvaluation* parked = parked_;
    parked_ = nullptr;
    delete parked;
  }
  if (namespaces_) namespaces_->Release();
  // Nodes that own nothing outside the room go with it, unvisited: ending
  // each through its destructor would only walk the tree.
  if (room_.room->OnlyPlainNodes()) {
    (void)root_.release();
    room_.room->ForgetPlainNodes();
    return;
  }
  // The wrappers borrow the any-order producer: they go first.
  for (XPathNodeProducer* wrapper : wrappers_)
    if (wrapper != any_) delete wrapper;
  delete any_;
}

[[gnu::hot]] void XPathExpr::DecRef() noexcept {
  if (--references_ == 0) Destroy();
}

[[gnu::hot]] Status XPathExpr::Make(XPathExpr** out, const XPathCompileInput& input) noexcept {
  *out = nullptr;
  if (!input.source) return STATUS_ERROR;
  XPathNodeRoom* room = XPathNodeRoom::Create(sizeof(XPathExpr));
  if (!room) return STATUS_NO_MEMORY;
  static_assert(alignof(XPathExpr) <= 8);
  XPathExpr* expr = new (room->Owner()) XPathExpr;
  expr->room_.room = room;
  if (input.namespaces) {
    expr->namespaces_ = input.namespaces->Map();
    expr->namespaces_->AddRef();
  }
  expr->extensions_ = input.extensions;
  const size_t length = UniStrLen(input.source);
  const uni_char* source = room->CopyText(input.source, length);
  if (!source) {
    expr->Destroy();
    return STATUS_NO_MEMORY;
  }
  expr->source_ = source;
  expr->source_length_ = static_cast<int32_t>(length);
  const Status status = RecoveryFrame::Run([&] { expr->Compile(input); });
  if (status == STATUS_OK && !expr->root_ && !expr->any_) {
    expr->Destroy();
    return STATUS_ERROR;
  }
  if (status != STATUS_OK) {
    expr->Destroy();
    return status;
  }
  *out = expr;
  return STATUS_OK;
}

[[gnu::hot]] Status XPathExpr::MakeWithNamespaces(XPathExpr** out, const uni_char* text,
                                                  XPathNamespaces* declarations,
                                                  UniString* error_text) noexcept {
  return MakeWithExtensions(out, text, declarations, nullptr, error_text);
}

Status XPathExpr::MakeWithExtensions(XPathExpr** out, const uni_char* text,
                                     XPathNamespaces* declarations, XPathExtensions* extensions,
                                     UniString* error_text) noexcept {
  XPathCompileInput input;
  input.source = text;
  input.namespaces = declarations;
  input.extensions = extensions;
  input.error_text = error_text;
  return Make(out, input);
}

namespace {

// What each order's wrapper is asked for, in the order their slots are
// counted.
constexpr uint32_t WRAP_REQUESTS[] = {XPATH_WANT_UNIQUE | XPATH_WANT_BORROW,
                                      XPATH_WANT_DOC_ORDER | XPATH_WANT_BORROW,
                                      XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE | XPATH_WANT_BORROW};

}  // namespace

void XPathExpr::PlanProducers() noexcept {
  planned_ = true;
  if (!any_) return;
  any_flags_ = any_->GetFlags();
  if ((any_flags_ & (XPATH_PRODUCES_ORDER_BITS | XPATH_PRODUCES_UNIQUE)) ==
      (XPATH_PRODUCES_DOC_ORDER | XPATH_PRODUCES_UNIQUE)) {
    // It serves every order itself, as a one-string id() call does.
    for (XPathNodeProducer*& wrapper : wrappers_) wrapper = any_;
    return;
  }
  for (int32_t wrap = 0; wrap < WRAPS; ++wrap) {
    if (wrap == WRAP_ORDERED_UNIQUE && (any_flags_ & XPATH_PRODUCES_UNIQUE) &&
        (wrapped_ & (1u << WRAP_ORDERED))) {
      // A list put in document order keeps its input's uniqueness.
      ordered_serves_both_ = true;
      break;
    }
    XPathSlotCounts counts = counts_.Counts();
    if (XPathReserveWrapSlots(any_flags_, WRAP_REQUESTS[wrap], &counts)) {
      counts_.Keep(counts);
      wrapped_ |= 1u << wrap;
    } else {
      wrappers_[wrap] = any_;
    }
  }
}

Status XPathExpr::MakeProducer(Wrap wrap, XPathNodeProducer** out) noexcept {
  // Its slots were counted after the expression's and those of the orders
  // before it, and before those of the orders after it.
  XPathSlotCounts own;
  XPathSlotCounts later;
  (void)XPathReserveWrapSlots(any_flags_, WRAP_REQUESTS[wrap], &own);
  for (int32_t next = wrap + 1; next < WRAPS; ++next)
    if (wrapped_ & (1u << next))
      (void)XPathReserveWrapSlots(any_flags_, WRAP_REQUESTS[next], &later);
  const XPathSlotCounts all = counts_.Counts();
  XPathCompileContext context;
  for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind)
    context.counts.count[kind] = all.count[kind] - own.count[kind] - later.count[kind];
  XPathNodeRoom::Open open(room_.room);
  Own<XPathNodeProducer> made =
      XPathMakeBorrowingWrapper(&context, any_, any_flags_, WRAP_REQUESTS[wrap]);
  if (!made) return STATUS_NO_MEMORY;
  // Its slots must be those kept for it, or it would run past the states.
  for (int32_t kind = 0; kind < XPATH_SLOT_KINDS; ++kind)
    if (context.counts.count[kind] + later.count[kind] != all.count[kind]) return STATUS_ERROR;
  wrappers_[wrap] = made.release();
  *out = wrappers_[wrap];
  return STATUS_OK;
}

[[gnu::hot]] void XPathExpr::Compile(const XPathCompileInput& input) {
  XPathNodeRoom::Open open(room_.room);
  XPathParser parser(source_, source_length_, namespaces_);
  parser.SetErrorText(input.error_text);
  parser.SetExtensions(extensions_);
  // One parse serves both sides: a node-set hands over its producer, any
  // other expression stays the root. A bare path comes as its producer.
  Own<XPathNodeProducer> producer;
  Own<XPathExprNode> root = parser.ParseTopExpr(&producer);
  // A union or id() call hands its producer over without reading the
  // chain's flags, which only an evaluation needs. A number, boolean or
  // string is never a node-set: its flags would walk its whole tree.
  if (!producer) {
    const int32_t kind = root->ResultKind();
    if (root->PeekProducer() || ((kind == XPATH_KIND_NODE_SET || kind == XPATH_KIND_UNKNOWN) &&
                                 (root->GetFlags() & XPATH_EXPR_NODE_SET)))
      producer = root->TakeProducer();
  }
  if (producer) {
    root.reset();
    any_ = producer.release();
  } else {
    root_ = std::move(root);
  }
  // Read in place: a copy through the stack was stored in overlapping
  // pieces, and reading them back stalled every compile.
  counts_.Keep(parser.counts);
  variables_ = parser.TakeVariables();
}

uint32_t XPathExpr::GetContextDependencies() const noexcept {
  uint32_t dependencies = 0;
  if (any_) {
    const uint32_t flags = any_->GetFlags();
    if (flags & XPATH_PRODUCES_NEEDS_SIZE) dependencies |= XPATH_DEPENDS_ON_SIZE;
    if (flags & XPATH_PRODUCES_NEEDS_POSITION) dependencies |= XPATH_DEPENDS_ON_POSITION;
  } else if (root_) {
    const uint32_t flags = root_->GetFlags();
    if (flags & XPATH_EXPR_NEEDS_SIZE) dependencies |= XPATH_DEPENDS_ON_SIZE;
    if (flags & XPATH_EXPR_NEEDS_POSITION) dependencies |= XPATH_DEPENDS_ON_POSITION;
  }
  return dependencies;
}

Status XPathExpr::GetNodeTestSummary(Own<XPathKindTest>* out) const noexcept {
  out->reset();
  if (!any_) return STATUS_OK;
  auto* step = static_cast<XPathAxisStep*>(any_->FindInChain(XPATH_CHAIN_AXIS_STEP, true));
  if (!step) return STATUS_OK;
  Own<XPathKindTest> summary = MakeOwn<XPathKindTest>();
  if (!summary) return STATUS_NO_MEMORY;
  constexpr uint32_t ALL = XPathKindTest::ELEMENT_LIKE | XPathKindTest::UPWARD |
                           XPathKindTest::ATTRIBUTES | XPathKindTest::NAMESPACES;
  switch (step->Axis()) {
    case XPATH_AXIS_ATTRIBUTE:
      summary->flags = XPathKindTest::ATTRIBUTES;
      break;
    case XPATH_AXIS_NAMESPACE:
      summary->flags = XPathKindTest::NAMESPACES;
      break;
    case XPATH_AXIS_CHILD:
    case XPATH_AXIS_DESCENDANT:
    case XPATH_AXIS_FOLLOWING:
    case XPATH_AXIS_FOLLOWING_SIBLING:
    case XPATH_AXIS_PRECEDING:
    case XPATH_AXIS_PRECEDING_SIBLING:
      // Below or beside a node: never the root, an attribute or a namespace node.
      summary->flags = XPathKindTest::ELEMENT_LIKE;
      break;
    case XPATH_AXIS_PARENT:
    case XPATH_AXIS_ANCESTOR:
      summary->flags = XPathKindTest::ELEMENT_LIKE | XPathKindTest::UPWARD;
      break;
    default:
      // The node itself may be any node.
      summary->flags = ALL;
      break;
  }
  const XPathStepTest& test = step->Test();
  const bool named_attribute = step->Axis() == XPATH_AXIS_ATTRIBUTE;
  if ((summary->flags & XPathKindTest::ELEMENT_LIKE) && !named_attribute &&
      (test.flags & XPathStepTest::KIND)) {
    summary->tests = MakeOwnArray<XPathKindTest::Test>(1);
    if (!summary->tests) return STATUS_NO_MEMORY;
    XPathKindTest::Test& only = summary->tests[0];
    only.kind = XPathKindOfTreeNode(test.kind_code);
    if (test.flags & XPathStepTest::NAME) {
      only.has_name = true;
      RETURN_IF_ERROR(only.name.Set(test.name));
    }
    summary->test_count = 1;
  }
  RETURN_IF_ERROR(summary->source.Set(source_));
  *out = std::move(summary);
  return STATUS_OK;
}

Status XPathExpr::CreateEvaluation(XPathEvaluation** out, XPathExpr* expr) noexcept {
  *out = nullptr;
  if (expr->parked_) {
    XPathExprEvaluation* parked = expr->parked_;
    expr->parked_ = nullptr;
    parked->Attach(expr);
    // The reference given up when it was parked.
    expr->AddRef();
    *out = parked;
    return STATUS_OK;
  }
  if (!expr->planned_) expr->PlanProducers();
  XPathExprEvaluation* made = nullptr;
  if (!expr->evaluation_in_room_) {
    // Later ones come from the heap, so a caller holding many at once
    // cannot grow the room without end.
    XPathNodeRoom::Open open(expr->room_.room);
    made = new (std::nothrow) XPathExprEvaluation(expr);
    expr->evaluation_in_room_ = made != nullptr;
    if (made) made->SetInRoom();
  } else {
    // Not the room a caller happens to have open either.
    XPathNodeRoom::Open heap(nullptr);
    made = new (std::nothrow) XPathExprEvaluation(expr);
  }
  if (!made) return STATUS_NO_MEMORY;
  expr->AddRef();
  *out = made;
  return STATUS_OK;
}

// Evaluations.

void XPathExprEvaluation::ReleaseResults() noexcept {
  if (single_) single_->DecRef();
  if (current_) current_->DecRef();
  single_ = current_ = nullptr;
  if (snapshot_) {
    for (uint32_t i = 0; i < snapshot_count_; ++i) snapshot_[i]->DecRef();
    CoreFree(snapshot_);
    snapshot_ = nullptr;
    snapshot_count_ = snapshot_capacity_ = 0;
  }
  // Most runs keep no text to free.
  if (std::as_const(string_).Data()) (void)string_.Set(nullptr);
}

void XPathExprEvaluation::Clear() noexcept {
  ReleaseResults();
  if (prepared_) {
    if (node_value_) {
      XPathEvalFrame frame;
      frame.Init(&state_, context_ ? &context_item_ : nullptr, position_, size_);
      state_.Release(&frame, node_value_);
      node_value_ = nullptr;
    }
    // The producers keep their run in the state's slots and pools, which
    // the end of the run puts back at their start: no producer is reset.
    state_.EndRun();
  }
  context_item_.Clear();
  context_item_.SetFixedSlot(true);
  if (context_) context_->DecRef();
  context_ = nullptr;
  position_ = size_ = 0;
  SetRequestedTypes(XPATH_TYPE_NUMBER, XPATH_TYPE_BOOLEAN, XPATH_TYPE_STRING,
                    XPATH_TYPE_NODE_ITERATOR);
  state_.extension_data = nullptr;
  state_.SetStepBudget(0);
  prepared_ = failed_ = false;
  if (std::as_const(error_).Data()) (void)error_.Set(nullptr);
  side_ = UNKNOWN;
  root_kind_ = XPATH_KIND_UNKNOWN;
  kind_first_ = true;
  pending_kind_ = 0;
  active_ = nullptr;
  active_use_ = NO_USE;
  to_skip_ = iterated_ = 0;
  value_next_ = 0;
  has_number_ = has_string_ = has_single_ = has_snapshot_ = iteration_done_ = false;
  number_ = 0;
}

void XPathExprEvaluation::Dispose() noexcept {
  XPathExpr* expr = expr_;
  Clear();
  if (expr && expr->references_ > 1 && !expr->parked_) {
    expr_ = nullptr;
    expr->parked_ = this;
    expr->DecRef();
    return;
  }
  expr_ = nullptr;
  delete this;
  if (expr) expr->DecRef();
}

Status XPathExprEvaluation::SetContext(XPathNodeRef* node, uint32_t position,
                                       uint32_t size) noexcept {
  if (context_) context_->DecRef();
  context_ = node;
  context_item_.Clear();
  context_item_.SetFixedSlot(true);
  if (node) {
    const Status copied = RecoveryFrame::Run([&] { context_item_.CopyFrom(node->Item()); });
    if (copied != STATUS_OK) return copied;
    context_item_.AddRef();
  }
  position_ = position;
  size_ = size;
  return STATUS_OK;
}

Status XPathExprEvaluation::Begin(XPathEvalFrame* frame) noexcept {
  if (failed_) return STATUS_ERROR;
  if (!prepared_) {
    const Status status = state_.Prepare(expr_->counts_.Counts(), in_room_ ? expr_->room_.room : nullptr);
    if (status != STATUS_OK) return Fail(status);
    if (std::as_const(error_).Data()) (void)error_.Set(nullptr);
    state_.SetErrorText(&error_);
    state_.SetSourceText(expr_->source_, expr_->source_length_);
    prepared_ = true;
  }
  if (!context_ && !(expr_->root_ && (expr_->root_->GetFlags() & XPATH_EXPR_CONSTANT))) {
    // Nothing but a constant can be evaluated without a node to start at.
    (void)error_.SetFrom8("evaluation error: no context node");
    failed_ = true;
    return STATUS_ERROR;
  }
  state_.RestartStepCount();
  frame->Init(&state_, context_ ? &context_item_ : nullptr, position_, size_);
  return STATUS_OK;
}

Status XPathExprEvaluation::ChooseSide(XPathEvalFrame* frame) noexcept {
  if (side_ != UNKNOWN) return STATUS_OK;
  if (!expr_->root_) {
    side_ = NODES;
    return STATUS_OK;
  }
  XPathExprNode* root = expr_->root_.get();
  if (!(root->GetFlags() & XPATH_EXPR_RUNTIME)) {
    root_kind_ = root->ResultKind();
    side_ = ROOT;
    return STATUS_OK;
  }
  int32_t kind = 0;
  const Status status = XPathExprNode::DynamicKindTrapped(&kind, root, frame, kind_first_);
  kind_first_ = false;
  if (status != STATUS_XPATH_DONE) return Fail(status);
  root_kind_ = kind;
  side_ = kind == XPATH_KIND_NODE_SET ? VALUE_NODES : ROOT;
  return STATUS_OK;
}

Status XPathExprEvaluation::EvaluateRoot(int32_t kind, XPathValue** value,
                                         XPathEvalFrame* frame) noexcept {
  const int32_t requested[4] = {kind, kind, kind, kind};
  const bool first = pending_kind_ != kind;
  pending_kind_ = kind;
  const Status status =
      XPathExprNode::EvaluateAsTrapped(expr_->root_.get(), value, frame, first, requested);
  if (status != STATUS_XPATH_BLOCKED) pending_kind_ = 0;
  if (status != STATUS_XPATH_DONE) return Fail(status);
  return status;
}

Status XPathExprEvaluation::TakeNode(XPathExpr::Wrap order, Use use, XPathNodeItem** item,
                                     XPathEvalFrame* frame) noexcept {
  *item = nullptr;
  XPathNodeProducer* producer = expr_->any_;
  if (order != XPathExpr::WRAPS) {
    const Status made = expr_->Producer(order, &producer);
    if (made != STATUS_OK) return Fail(made);
  }
  return TakeFrom(producer, use, item, frame);
}

Status XPathExprEvaluation::TakeFrom(XPathNodeProducer* producer, Use use, XPathNodeItem** item,
                                     XPathEvalFrame* frame) noexcept {
  *item = nullptr;
  const bool fresh = active_ != producer || active_use_ != use;
  if (side_ == VALUE_NODES) {
    if (!node_value_) {
      XPathValue* value = nullptr;
      const Status status = EvaluateRoot(XPATH_KIND_NODE_SET, &value, frame);
      if (status != STATUS_XPATH_DONE) return status;
      if (value->kind != XPathValue::NODE_SET || !value->set) {
        state_.Release(frame, value);
        (void)error_.SetFrom8("evaluation error: expected node-set");
        failed_ = true;
        return STATUS_ERROR;
      }
      node_value_ = value;
      const Status sorted = RecoveryFrame::Run([&] { value->set->Sort(frame); });
      if (sorted != STATUS_OK) return Fail(sorted);
    }
    if (fresh) {
      active_ = producer;
      active_use_ = use;
      value_next_ = 0;
    }
    if (value_next_ < node_value_->set->Count()) {
      *item = node_value_->set->At(value_next_++);
      (*item)->AddRef();
    }
    return STATUS_XPATH_DONE;
  }
  if (fresh) {
    const Status reset = RecoveryFrame::Run([&] { producer->Reset(frame, false); });
    if (reset != STATUS_OK) return Fail(reset);
    active_ = producer;
    active_use_ = use;
  }
  const Status status = XPathNodeProducer::NextTrapped(producer, item, frame);
  if (status != STATUS_XPATH_DONE) return Fail(status);
  return status;
}

Status XPathExprEvaluation::TakeNext(XPathExpr::Wrap order, Use use, uint32_t served,
                                     XPathNodeItem** item, XPathEvalFrame* frame) noexcept {
  // Made before it is compared with the one that served last.
  XPathNodeProducer* producer = nullptr;
  const Status made = expr_->Producer(order, &producer);
  if (made != STATUS_OK) return Fail(made);
  if (active_ != producer || active_use_ != use) to_skip_ = served;
  for (;;) {
    const Status status = TakeFrom(producer, use, item, frame);
    if (status != STATUS_XPATH_DONE || !*item || to_skip_ == 0) return status;
    (*item)->Release(frame);
    *item = nullptr;
    --to_skip_;
  }
}

Status XPathExprEvaluation::FirstOrdered(XPathNodeItem** item, XPathEvalFrame* frame) noexcept {
  const Status status = TakeNode(XPathExpr::WRAP_ORDERED, FIRST_NODE, item, frame);
  // A finished search starts again next time.
  if (status == STATUS_XPATH_DONE) active_use_ = NO_USE;
  return status;
}

Status XPathExprEvaluation::MakeHandle(XPathNodeRef** out, XPathNodeItem* item,
                                       XPathEvalFrame* frame) noexcept {
  XPathNodeItem* kept = nullptr;
  const Status status = RecoveryFrame::Run([&] { kept = XPathNodeItem::Share(frame, item, true); });
  item->Release(frame);
  if (status != STATUS_OK) return Fail(status);
  return XPathNodeRef::Wrap(out, kept, nullptr);
}

Status XPathExprEvaluation::GetResultType(uint32_t* type) noexcept {
  *type = 0;
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK) {
    uint32_t requested = 0;
    if (side_ == NODES || side_ == VALUE_NODES) {
      requested = requested_[3];
    } else if (root_kind_ == XPATH_KIND_NUMBER) {
      requested = requested_[0];
    } else if (root_kind_ == XPATH_KIND_BOOLEAN) {
      requested = requested_[1];
    } else {
      requested = requested_[2];
    }
    if (!requested) {
      failed_ = true;
      status = STATUS_ERROR;
    } else {
      *type = requested;
      status = STATUS_XPATH_DONE;
    }
  }
  frame.End();
  return status;
}

Status XPathExprEvaluation::GetNumber(double* number) noexcept {
  if (has_number_) {
    *number = number_;
    return STATUS_XPATH_DONE;
  }
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK && side_ == ROOT) {
    XPathValue* value = nullptr;
    status = EvaluateRoot(XPATH_KIND_NUMBER, &value, &frame);
    if (status == STATUS_XPATH_DONE) {
      number_ = value->number;
      state_.Release(&frame, value);
    }
  } else if (status == STATUS_OK) {
    XPathNodeItem* item = nullptr;
    status = FirstOrdered(&item, &frame);
    if (status == STATUS_XPATH_DONE) {
      if (!item) {
        number_ = XPathStringToNumber(u"");
      } else {
        TextBuffer text;
        const Status read = item->AppendStringValueTrapped(&text);
        item->Release(&frame);
        if (read != STATUS_OK) {
          status = Fail(read);
        } else {
          number_ = XPathStringToNumber(text.CStr());
        }
      }
    }
  }
  frame.End();
  if (status == STATUS_XPATH_DONE) {
    has_number_ = true;
    *number = number_;
  }
  return status;
}

Status XPathExprEvaluation::GetBoolean(bool* value) noexcept {
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK && side_ == ROOT) {
    XPathValue* result = nullptr;
    status = EvaluateRoot(XPATH_KIND_BOOLEAN, &result, &frame);
    if (status == STATUS_XPATH_DONE) {
      *value = result->boolean;
      state_.Release(&frame, result);
    }
  } else if (status == STATUS_OK) {
    XPathNodeItem* item = nullptr;
    status = TakeNode(XPathExpr::WRAPS, FIRST_NODE, &item, &frame);
    if (status == STATUS_XPATH_DONE) {
      active_use_ = NO_USE;
      *value = item != nullptr;
      if (item) item->Release(&frame);
    }
  }
  frame.End();
  return status;
}

Status XPathExprEvaluation::GetString(const uni_char** text) noexcept {
  if (has_string_) {
    *text = string_.CStr();
    return STATUS_XPATH_DONE;
  }
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK && side_ == ROOT) {
    XPathValue* value = nullptr;
    status = EvaluateRoot(XPATH_KIND_STRING, &value, &frame);
    if (status == STATUS_XPATH_DONE) {
      const Status kept = string_.Set(value->Text(), value->text_length);
      state_.Release(&frame, value);
      if (kept != STATUS_OK) status = Fail(kept);
    }
  } else if (status == STATUS_OK) {
    XPathNodeItem* item = nullptr;
    status = FirstOrdered(&item, &frame);
    if (status == STATUS_XPATH_DONE && item) {
      TextBuffer buffer;
      Status read = item->AppendStringValueTrapped(&buffer);
      item->Release(&frame);
      if (read == STATUS_OK) read = string_.Set(buffer.CStr());
      if (read != STATUS_OK) status = Fail(read);
    }
  }
  frame.End();
  if (status == STATUS_XPATH_DONE) {
    has_string_ = true;
    *text = string_.CStr();
  }
  return status;
}

Status XPathExprEvaluation::GetSingleNode(XPathNodeRef** node) noexcept {
  *node = nullptr;
  if (has_single_) {
    *node = single_;
    return STATUS_XPATH_DONE;
  }
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK && side_ == ROOT) {
    failed_ = true;
    status = STATUS_ERROR;
  } else if (status == STATUS_OK) {
    const XPathExpr::Wrap order =
        (requested_[3] & XPATH_TYPE_DOCUMENT_ORDER) ? XPathExpr::WRAP_ORDERED : XPathExpr::WRAPS;
    XPathNodeItem* item = nullptr;
    status = TakeNode(order, FIRST_NODE, &item, &frame);
    if (status == STATUS_XPATH_DONE) {
      active_use_ = NO_USE;
      if (item) status = MakeHandle(&single_, item, &frame);
      if (status == STATUS_OK) status = STATUS_XPATH_DONE;
      if (status == STATUS_XPATH_DONE) has_single_ = true;
    }
  }
  frame.End();
  if (status == STATUS_XPATH_DONE) *node = single_;
  return status;
}

Status XPathExprEvaluation::GetNextNode(XPathNodeRef** node) noexcept {
  *node = nullptr;
  if (current_) {
    current_->DecRef();
    current_ = nullptr;
  }
  if (iteration_done_) return STATUS_XPATH_DONE;
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK && side_ == ROOT) {
    failed_ = true;
    status = STATUS_ERROR;
  } else if (status == STATUS_OK) {
    XPathNodeItem* item = nullptr;
    status = TakeNext(IterationOrder(), ITERATION, iterated_, &item, &frame);
    if (status == STATUS_XPATH_DONE) {
      if (!item) {
        iteration_done_ = true;
      } else {
        ++iterated_;
        status = MakeHandle(&current_, item, &frame);
        if (status == STATUS_OK) status = STATUS_XPATH_DONE;
      }
    }
  }
  frame.End();
  if (status == STATUS_XPATH_DONE) *node = current_;
  return status;
}

Status XPathExprEvaluation::GetSnapshotLength(uint32_t* count) noexcept {
  *count = 0;
  if (has_snapshot_) {
    *count = snapshot_count_;
    return STATUS_XPATH_DONE;
  }
  XPathEvalFrame frame;
  RETURN_IF_ERROR(Begin(&frame));
  Status status = ChooseSide(&frame);
  if (status == STATUS_OK && side_ == ROOT) {
    failed_ = true;
    status = STATUS_ERROR;
  }
  // A blocked collection goes on with what it has.
  while (status == STATUS_OK) {
    XPathNodeItem* item = nullptr;
    status = TakeNext(IterationOrder(), SNAPSHOT, snapshot_count_, &item, &frame);
    if (status != STATUS_XPATH_DONE) break;
    if (!item) {
      has_snapshot_ = true;
      break;
    }
    if (snapshot_count_ == snapshot_capacity_) {
      const uint32_t capacity = snapshot_capacity_ ? snapshot_capacity_ * 2 : 16;
      auto** grown = static_cast<XPathNodeRef**>(
          capacity > snapshot_capacity_ ? CoreAlloc(sizeof(XPathNodeRef*) * capacity) : nullptr);
      if (!grown) {
        item->Release(&frame);
        status = STATUS_NO_MEMORY;
        break;
      }
      for (uint32_t i = 0; i < snapshot_count_; ++i) grown[i] = snapshot_[i];
      CoreFree(snapshot_);
      snapshot_ = grown;
      snapshot_capacity_ = capacity;
    }
    XPathNodeRef* handle = nullptr;
    status = MakeHandle(&handle, item, &frame);
    if (status != STATUS_OK) break;
    snapshot_[snapshot_count_++] = handle;
  }
  frame.End();
  if (has_snapshot_) {
    *count = snapshot_count_;
    return STATUS_XPATH_DONE;
  }
  return status;
}

Status XPathExprEvaluation::GetSnapshotItem(XPathNodeRef** node, uint32_t index) noexcept {
  *node = nullptr;
  if (!has_snapshot_ || index >= snapshot_count_) return STATUS_ERROR;
  *node = snapshot_[index];
  return STATUS_OK;
}

const uni_char* XPathExprEvaluation::GetErrorMessage() noexcept {
  if (!failed_) return nullptr;
  return error_.IsEmpty() ? u"unknown error" : error_.CStr();
}
