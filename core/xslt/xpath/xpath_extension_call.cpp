/*
 * Lets an XPath expression call a function supplied from outside, either as a plain value or as a
 * stream of nodes. Compiling wraps each argument in an evaluation object, asks the function which
 * result it gives for those argument kinds, and reserves slots for what a run must remember. At
 * run time each call binds the arguments to the current frame, and the function then pulls their
 * type, text, number or nodes on demand. A call can finish, ask to be called again, or block;
 * progress lives in the run's slots, so a blocked run resumes where it stopped. A reset must come
 * before a fresh run reads those slots.
 */
#include "core/xslt/xpath/xpath_extension_call.h"

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_conversions.h"
#include "core/xslt/xpath/xpath_node_ref.h"
#include "core/xslt/xpath/xpath_node_set.h"
#include "core/xslt/xpath/xpath_parser.h"
#include "core/xslt/xpath/xpath_predicate_filter.h"
#include "core/xslt/xpath/xpath_tables.h"

XPathEvaluation::~XPathEvaluation() = default;

void XPathEvaluation::SetStepBudget(uint64_t) noexcept {}

// Accepts null. It goes through Dispose rather than delete, so the evaluation itself decides what
// becomes of its memory.
void XPathEvaluation::Free(XPathEvaluation* evaluation) noexcept {
  if (evaluation) evaluation->Dispose();
}
XPathFunction::~XPathFunction() = default;

namespace {

// An unlisted kind gives 15, the same answer KindBits gives for an argument whose kind is settled
// only at run time.
uint32_t BitsOfKind(int32_t kind) noexcept {
  switch (kind) {
    case XPATH_KIND_NUMBER:
      return XPATH_RESULT_NUMBER;
    case XPATH_KIND_BOOLEAN:
      return XPATH_RESULT_BOOLEAN;
    case XPATH_KIND_STRING:
      return XPATH_RESULT_STRING;
    case XPATH_KIND_NODE_SET:
      return XPATH_RESULT_NODE_SET;
    default:
      return 15;
  }
}

// Accepts exactly one result bit. A combination such as number and string together matches no case
// and comes back as unknown, which DynamicResultKind turns into a failure.
int32_t KindOfBits(uint32_t bits) noexcept {
  switch (bits) {
    case XPATH_RESULT_NUMBER:
      return XPATH_KIND_NUMBER;
    case XPATH_RESULT_BOOLEAN:
      return XPATH_KIND_BOOLEAN;
    case XPATH_RESULT_STRING:
      return XPATH_KIND_STRING;
    case XPATH_RESULT_NODE_SET:
      return XPATH_KIND_NODE_SET;
    default:
      return XPATH_KIND_UNKNOWN;
  }
}

// The numeric order matters: Resolve treats everything below ARG_KNOWN as a kind still to be
// found, and everything from there up as a kind already settled. A new state must be placed with
// that comparison in mind.
enum ArgumentState : uint32_t {
  ARG_FRESH = 0,
  ARG_RESOLVING = 1,
  ARG_KNOWN = 2,
  ARG_READING = 3,
  ARG_SINGLE = 4,
  // A Get of the first node that blocked: the next one goes on from there.
  ARG_FIRST_BLOCKED = 5
};
// Lies above ARG_KNOWN, so Resolve has to test for it before comparing states. It records a failed
// SetContext, and each later Resolve reports it until the state is set again.
constexpr uint32_t ARG_NO_MEMORY = 0xFFFFFFFFu;

}  // namespace

// Argument evaluations.

XPathArgumentEvaluation::XPathArgumentEvaluation(XPathCompileContext* context,
                                                 Own<XPathExprNode> argument)
    : state_(context->Reserve(XPATH_SLOT_INTEGER)),
      kind_(context->Reserve(XPATH_SLOT_INTEGER)),
      index_(context->Reserve(XPATH_SLOT_INTEGER)),
      position_(context->Reserve(XPATH_SLOT_INTEGER)),
      size_(context->Reserve(XPATH_SLOT_INTEGER)),
      requested_(context->Reserve(XPATH_SLOT_INTEGER)),
      value_(context->Reserve(XPATH_SLOT_VALUE)),
      text_(context->Reserve(XPATH_SLOT_TEXT)),
      item_(context->Reserve(XPATH_SLOT_ITEM)) {
  // Three more integers: the requested types for boolean, string, node-set.
  for (int i = 0; i < 3; ++i) (void)context->Reserve(XPATH_SLOT_INTEGER);
  // The runtime flag is tested first because an extension call sets both it and the node-set flag.
  // Tested the other way round, a nested call that may return a string would be fixed as a
  // node-set. After this, exactly one of expr_ and producer_ is set, and the other methods choose
  // their path by that.
  const uint32_t flags = argument->GetFlags();
  if (flags & XPATH_EXPR_RUNTIME) {
    runtime_ = true;
    expr_ = std::move(argument);
  } else if (flags & XPATH_EXPR_NODE_SET) {
    static_kind_ = XPATH_KIND_NODE_SET;
    // Document order without duplicates makes the first node delivered the one whose text stands
    // for the whole set in GetString and GetNumber.
    producer_ = XPathProducerWrap(context, argument->TakeProducer(),
                                  XPATH_WANT_DOC_ORDER | XPATH_WANT_UNIQUE);
  } else {
    static_kind_ = argument->ResultKind();
    expr_ = std::move(argument);
  }
}

XPathArgumentEvaluation::~XPathArgumentEvaluation() = default;

uint32_t XPathArgumentEvaluation::KindBits() const noexcept {
  return runtime_ ? 15 : BitsOfKind(static_kind_);
}

// Speaks in expression flags whichever form the argument took; a producer's flags are translated
// bit by bit, since the two sets of constants are separate.
uint32_t XPathArgumentEvaluation::Dependencies() const noexcept {
  if (expr_) return expr_->GetFlags() & XPATH_EXPR_DEPENDENCY_BITS;
  const uint32_t f = producer_->GetFlags();
  uint32_t flags = 0;
  if (f & XPATH_PRODUCES_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
  if (f & XPATH_PRODUCES_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
  if (f & XPATH_PRODUCES_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags;
}

// Works on the frame passed in, not on frame_, because the core resets its arguments outside a
// call, when they are unbound. The context defaults to that of the calling expression until
// SetContext replaces it.
void XPathArgumentEvaluation::Reset(XPathEvalFrame* frame) noexcept {
  frame->Integer(state_) = ARG_FRESH;
  frame->Integer(index_) = 0;
  frame->Integer(requested_) = XPATH_TYPE_NUMBER;
  frame->Integer(requested_ + 1) = XPATH_TYPE_BOOLEAN;
  frame->Integer(requested_ + 2) = XPATH_TYPE_STRING;
  frame->Integer(requested_ + 3) = XPATH_TYPE_NODE_ITERATOR;
  frame->Integer(position_) = frame->position;
  frame->Integer(size_) = frame->size;
  frame->Item(item_).Clear();
  (void)RecoveryFrame::Run([&] { frame->Item(item_).CopyFrom(*frame->node); });
  // The slot owns a reference to the cached value, so it is given back here before the slot is
  // emptied.
  if (XPathValue*& value = frame->Value(value_)) {
    frame->state->Release(frame, value);
    value = nullptr;
  }
  if (producer_) (void)RecoveryFrame::Run([&] { producer_->Reset(frame, false); });
}

// Starts one function call. The old handed_ needs no release here because Unbind has already
// dropped it at the end of the previous call.
void XPathArgumentEvaluation::Bind(XPathEvalFrame* frame) noexcept {
  frame_ = frame;
  error_ = false;
  handed_ = nullptr;
}

// Ends the call: the last node handle is dropped and frame_ becomes null, so a Get made after the
// call returns an error instead of reading a frame that is gone.
void XPathArgumentEvaluation::Unbind() noexcept {
  if (handed_) handed_->DecRef();
  handed_ = nullptr;
  frame_ = nullptr;
}

// Consumes the caller's reference to the node on every path, also when unbound or when the copy
// fails. A null node keeps the present context item and changes only position and size.
Status XPathArgumentEvaluation::SetContext(XPathNodeRef* node, uint32_t position,
                                           uint32_t size) noexcept {
  if (!frame_) {
    if (node) node->DecRef();
    return STATUS_ERROR;
  }
  Status status = STATUS_OK;
  if (node) {
    status = RecoveryFrame::Run([&] { frame_->Item(item_).CopyFrom(node->Item()); });
    node->DecRef();
  }
  frame_->Integer(position_) = position;
  frame_->Integer(size_) = size;
  frame_->Integer(state_) = status == STATUS_OK ? ARG_FRESH : ARG_NO_MEMORY;
  return status;
}

// Stores the caller's own type codes in the order number, boolean, string, node-set; GetResultType
// indexes the four adjacent slots in that same order.
void XPathArgumentEvaluation::SetRequestedTypes(uint32_t number, uint32_t boolean, uint32_t string,
                                                uint32_t node_set) noexcept {
  if (!frame_) return;
  frame_->Integer(requested_) = number;
  frame_->Integer(requested_ + 1) = boolean;
  frame_->Integer(requested_ + 2) = string;
  frame_->Integer(requested_ + 3) = node_set;
}

// Gives the argument a frame of its own, so that a context set through SetContext affects this
// argument and not the calling expression.
void XPathArgumentEvaluation::InitFrame(XPathEvalFrame* frame) noexcept {
  frame->InitChild(frame_, &frame_->Item(item_), frame_->Integer(position_),
                   frame_->Integer(size_));
}

// Remembers an error for GetErrorMessage until the next Bind; the status itself passes through
// unchanged.
Status XPathArgumentEvaluation::Answer(Status status) noexcept {
  if (status.IsError()) error_ = true;
  return status;
}

// Finds the argument's kind once and keeps it in a slot. If finding it blocks, the state stays at
// ARG_RESOLVING, so the next attempt passes first as false and continues instead of starting
// again.
Status XPathArgumentEvaluation::Resolve(XPathEvalFrame* frame, int32_t* kind) noexcept {
  uint32_t& state = frame_->Integer(state_);
  if (state == ARG_NO_MEMORY) return STATUS_NO_MEMORY;
  if (!runtime_) {
    *kind = static_kind_;
    // Only raised, never lowered: putting ARG_READING back to ARG_KNOWN would make NextItem reset
    // the producer, and a GetNextNode loop would return the first node forever.
    if (state < ARG_KNOWN) state = ARG_KNOWN;
    return STATUS_XPATH_DONE;
  }
  if (state < ARG_KNOWN) {
    const bool first = state == ARG_FRESH;
    state = ARG_RESOLVING;
    int32_t resolved = 0;
    const Status status = XPathExprNode::DynamicKindTrapped(&resolved, expr_.get(), frame, first);
    if (status != STATUS_XPATH_DONE) return status;
    frame_->Integer(kind_) = static_cast<uint32_t>(resolved);
    state = ARG_KNOWN;
  }
  *kind = static_cast<int32_t>(frame_->Integer(kind_));
  return STATUS_XPATH_DONE;
}

Status XPathArgumentEvaluation::GetResultType(uint32_t* type) noexcept {
  if (!frame_) return STATUS_ERROR;
  XPathEvalFrame frame;
  InitFrame(&frame);
  int32_t kind = 0;
  const Status status = Resolve(&frame, &kind);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  const uint32_t index = kind == XPATH_KIND_NUMBER    ? 0
                         : kind == XPATH_KIND_BOOLEAN ? 1
                         : kind == XPATH_KIND_STRING  ? 2
                                                      : 3;
  *type = frame_->Integer(requested_ + index);
  return STATUS_XPATH_DONE;
}

// Evaluates the argument once and answers later requests from the slot while the state is
// ARG_KNOWN. The slot owns the value, so callers must not release it. A block leaves ARG_READING
// behind, which makes the next attempt a continuation.
Status XPathArgumentEvaluation::EvaluateValue(XPathEvalFrame* frame, XPathValue** out) noexcept {
  uint32_t& state = frame_->Integer(state_);
  XPathValue*& value = frame_->Value(value_);
  if (value && state == ARG_KNOWN) {
    *out = value;
    return STATUS_XPATH_DONE;
  }
  const bool first = state != ARG_READING;
  state = ARG_READING;
  XPathValue* made = nullptr;
  const Status status = XPathExprNode::EvaluateAsTrapped(expr_.get(), &made, frame, first, nullptr);
  if (status != STATUS_XPATH_DONE) return status;
  // NextItem walks the set by index, so it is sorted before being cached. Sorting may raise, hence
  // the trap; the value is not in the slot yet and has to be released here on failure.
  if (made->kind == XPathValue::NODE_SET) {
    const Status sorted = RecoveryFrame::Run([&] { made->set->Sort(frame); });
    if (sorted != STATUS_OK) {
      frame->state->Release(frame, made);
      return sorted;
    }
  }
  if (value) frame->state->Release(frame, value);
  value = made;
  state = ARG_KNOWN;
  *out = value;
  return STATUS_XPATH_DONE;
}

// Delivers one node with a reference the caller must release; done with a null item means the end.
// ARG_KNOWN tells the producer path that no walk is under way, so it resets the producer before
// the first node and then stays in ARG_READING.
Status XPathArgumentEvaluation::NextItem(XPathEvalFrame* frame, XPathNodeItem** item) noexcept {
  *item = nullptr;
  if (producer_) {
    uint32_t& state = frame_->Integer(state_);
    if (state == ARG_KNOWN) {
      const Status reset = RecoveryFrame::Run([&] { producer_->Reset(frame, false); });
      if (reset != STATUS_OK) return reset;
      state = ARG_READING;
    }
    return XPathNodeProducer::NextTrapped(producer_.get(), item, frame);
  }
  XPathValue* value = nullptr;
  uint32_t& index = frame_->Integer(index_);
  // The index survives only while a finished value is cached. For a set of two nodes, the first
  // call starts at 0 and returns node 0, the second returns node 1, and the third finds index 2
  // equal to the count and returns null.
  if (frame_->Integer(state_) != ARG_KNOWN || !frame_->Value(value_)) index = 0;
  const Status status = EvaluateValue(frame, &value);
  if (status != STATUS_XPATH_DONE) return status;
  if (value->kind != XPathValue::NODE_SET || index >= value->set->Count()) return STATUS_XPATH_DONE;
  *item = value->set->At(index++);
  (*item)->AddRef();
  return STATUS_XPATH_DONE;
}

Status XPathArgumentEvaluation::FirstItem(XPathEvalFrame* frame, XPathNodeItem** item) noexcept {
  // Each Get starts at the first node, but one that blocked goes on where
  // it stopped: starting again would reset what blocked it (an extension
  // call's progress), which could then block it again without end.
  uint32_t& state = frame_->Integer(state_);
  state = state == ARG_FIRST_BLOCKED ? ARG_READING : ARG_KNOWN;
  const Status status = NextItem(frame, item);
  // Ending in ARG_KNOWN rather than ARG_READING makes the next read reset the producer. A
  // GetString in the middle of a GetNextNode walk therefore sends that walk back to the first
  // node.
  frame_->Integer(state_) = status == STATUS_XPATH_BLOCKED ? ARG_FIRST_BLOCKED : ARG_KNOWN;
  return status;
}

Status XPathArgumentEvaluation::GetBoolean(bool* out) noexcept {
  if (!frame_) return STATUS_ERROR;
  XPathEvalFrame frame;
  InitFrame(&frame);
  int32_t kind = 0;
  Status status = Resolve(&frame, &kind);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  // One node is enough to decide a node-set's truth, so the producer is not run to its end.
  if (producer_) {
    XPathNodeItem* item = nullptr;
    status = FirstItem(&frame, &item);
    if (status != STATUS_XPATH_DONE) return Answer(status);
    *out = item != nullptr;
    if (item) item->Release(&frame);
    return STATUS_XPATH_DONE;
  }
  XPathValue* value = nullptr;
  status = EvaluateValue(&frame, &value);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  *out = XPathValueToBoolean(value);
  return STATUS_XPATH_DONE;
}

// The text is built in a slot of this argument, so the returned pointer holds only until the next
// call that rebuilds or clears that slot. Callers needing it longer must copy it.
Status XPathArgumentEvaluation::GetString(const uni_char** out) noexcept {
  if (!frame_) return STATUS_ERROR;
  XPathEvalFrame frame;
  InitFrame(&frame);
  int32_t kind = 0;
  Status status = Resolve(&frame, &kind);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  TextBuffer& text = frame_->Text(text_);
  if (producer_) {
    XPathNodeItem* item = nullptr;
    status = FirstItem(&frame, &item);
    if (status != STATUS_XPATH_DONE) return Answer(status);
    text.Clear();
    status = RecoveryFrame::Run([&] {
      text.AppendOrRaise(u"");
      if (item) item->AppendStringValue(&text);
    });
    // Released before the status is looked at, so a failed append does not leak the node.
    if (item) item->Release(&frame);
    if (status != STATUS_OK) return Answer(status);
    *out = text.CStr();
    return STATUS_XPATH_DONE;
  }
  XPathValue* value = nullptr;
  status = EvaluateValue(&frame, &value);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  text.Clear();
  status = RecoveryFrame::Run([&] {
    text.AppendOrRaise(u"");
    XPathValueAppendString(value, &text);
  });
  if (status != STATUS_OK) return Answer(status);
  *out = text.CStr();
  return STATUS_XPATH_DONE;
}

Status XPathArgumentEvaluation::GetNumber(double* out) noexcept {
  const uni_char* text = nullptr;
  // A node-set becomes a number by way of its first node's text. Testing producer_ ahead of frame_
  // is fine here because GetString makes the null check itself.
  if (producer_ || (frame_ && frame_->Integer(kind_) == XPATH_KIND_NODE_SET)) {
    const Status status = GetString(&text);
    if (status != STATUS_XPATH_DONE) return status;
    *out = XPathStringToNumber(text);
    return STATUS_XPATH_DONE;
  }
  if (!frame_) return STATUS_ERROR;
  XPathEvalFrame frame;
  InitFrame(&frame);
  int32_t kind = 0;
  Status status = Resolve(&frame, &kind);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  XPathValue* value = nullptr;
  status = EvaluateValue(&frame, &value);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  status = RecoveryFrame::Run([&] { *out = XPathValueToNumber(value); });
  return status == STATUS_OK ? STATUS_XPATH_DONE : Answer(status);
}

// Done with a null node marks the end of the set. Asking for a node-set from an argument of
// another kind is reported as an error, not converted.
Status XPathArgumentEvaluation::GetNextNode(XPathNodeRef** out) noexcept {
  *out = nullptr;
  if (!frame_) return STATUS_ERROR;
  // The evaluation keeps the reference to the handle it gave out, so a node stays held only until
  // the next GetNextNode or the end of the call.
  if (handed_) handed_->DecRef();
  handed_ = nullptr;
  XPathEvalFrame frame;
  InitFrame(&frame);
  int32_t kind = 0;
  Status status = Resolve(&frame, &kind);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  if (kind != XPATH_KIND_NODE_SET) {
    error_ = true;
    (void)frame_->state->ReportError("expected node-set", 0xFFFF, 0xFFFF, 0);
    return STATUS_ERROR;
  }
  XPathNodeItem* item = nullptr;
  status = NextItem(&frame, &item);
  if (status != STATUS_XPATH_DONE) return Answer(status);
  if (!item) return STATUS_XPATH_DONE;
  // The handle outlives the run's pools: a heap copy of the item.
  XPathNodeItem* kept = nullptr;
  status = RecoveryFrame::Run([&] { kept = XPathNodeItem::Share(&frame, item, true); });
  item->Release(&frame);
  if (status != STATUS_OK) return Answer(status);
  status = XPathNodeRef::Wrap(&handed_, kept, frame_->state);
  if (status != STATUS_OK) return Answer(status);
  *out = handed_;
  return STATUS_XPATH_DONE;
}

// Once a node has been fetched, the state ARG_SINGLE makes repeated calls return the same handle
// without advancing. An empty set is remembered too, as a null handle. A block or failure does not
// set the state, so the next call tries again.
Status XPathArgumentEvaluation::GetSingleNode(XPathNodeRef** out) noexcept {
  if (frame_ && frame_->Integer(state_) == ARG_SINGLE) {
    *out = handed_;
    return STATUS_XPATH_DONE;
  }
  const Status status = GetNextNode(out);
  if (status == STATUS_XPATH_DONE && frame_) frame_->Integer(state_) = ARG_SINGLE;
  return status;
}

const uni_char* XPathArgumentEvaluation::GetErrorMessage() noexcept {
  return error_ ? u"unknown error" : nullptr;
}

// The call node.

struct XPathExtensionCallCore {
  Own<XPathFunction> function;
  Own<Own<XPathArgumentEvaluation>[]> arguments;
  // Plain pointers to the entries of arguments, in the same order, because the call info takes an
  // array of pointers and not of owners.
  Own<XPathArgumentEvaluation*[]> views;
  int32_t count = 0;
  uint32_t result_bits = 0;
  // From here to record, these are slot numbers fixed at compile time; the values behind them
  // belong to each run's state.
  uint32_t producer_state = 0;
  uint32_t progress = 0;
  uint32_t kinds = 0;
  uint32_t value = 0;
  uint32_t list = 0;
  uint32_t call = 0;
  uint32_t record = 0;
  uint32_t start = 0xFFFF;
  uint32_t end = 0xFFFF;

  // Brings a run back to before the first call. Deleting the function's own state object matters
  // most: the next call then finds a null pointer and cannot continue from old progress.
  void Reset(XPathEvalFrame* frame) noexcept {
    frame->Integer(producer_state) = 0;
    frame->Integer(progress) = 0;
    frame->NodeList(list).Clear(frame);
    XPathSlotObject*& state = frame->state->function_states[call];
    delete state;
    state = nullptr;
    if (XPathValue*& held = frame->Value(value)) {
      frame->state->Release(frame, held);
      held = nullptr;
    }
    frame->Position(record).Clear();
    for (int32_t i = 0; i < count; ++i) {
      arguments[i]->Reset(frame);
      frame->Integer(kinds + static_cast<uint32_t>(i)) = 0;
    }
  }

  // One call of the function with its info prepared and released.
  Status CallOnce(XPathEvalFrame* frame, XPathFunctionResult* sink) {
    XPathFunctionCallInfo info;
    const uint32_t flags = function->Flags();
    XPathNodeItem* copy = XPathNodeItem::Share(frame, frame->node, true);
    RaiseIfError(XPathNodeRef::Wrap(&info.context_node, copy, frame->state));
    // A function that did not declare the need gets 0, since the same flags are what tell the
    // surrounding expression that position or size is required.
    info.context_position = (flags & XPATH_FUNCTION_NEEDS_POSITION) ? frame->position : 0;
    info.context_size = (flags & XPATH_FUNCTION_NEEDS_SIZE) ? frame->size : 0;
    info.arguments = views.get();
    info.count = count;
    // Arguments can be read only between Bind and Unbind. The release step below runs both after a
    // normal return and when the function throws, so no argument keeps a pointer to this frame.
    for (int32_t i = 0; i < count; ++i) arguments[i]->Bind(frame);
    auto release = [&] {
      for (int32_t i = 0; i < count; ++i) arguments[i]->Unbind();
      info.context_node->DecRef();
    };
    // A function may raise, or run out of memory in its own code.
    Status status = XPATH_CALL_FAILED;
    try {
      // The function receives the address of its state pointer, so it can leave an object there
      // and find it again when called after a "more" or "blocked" answer.
      status = function->Call(sink, frame->state->extension_data, &info,
                              &frame->state->function_states[call]);
    } catch (...) {
      release();
      throw;
    }
    release();
    return status;
  }

  // Never returns. The function's state goes first because a failed call is not continued; running
  // out of memory is kept apart from other failures so that callers can tell them apart.
  [[noreturn]] void Fail(XPathEvalFrame* frame, Status status) {
    XPathSlotObject*& state = frame->state->function_states[call];
    delete state;
    state = nullptr;
    if (status == XPATH_CALL_NO_MEMORY) RaiseNoMemory();
    RaiseFailure(STATUS_ERROR);
  }
};

namespace {

// The call used as a node-set: the nodes each call delivers, consumed
// before the next call, and before a block suspends the run.
class XPathExtensionCallProducer final : public XPathNodeProducer {
 public:
  explicit XPathExtensionCallProducer(Own<XPathExtensionCallCore> core) noexcept
      : core_(std::move(core)) {}
  int32_t Reset(XPathEvalFrame* context, bool) override {
    core_->Reset(context);
    return 0;
  }
  // The state slot reads 0 for not started, 1 for call next, 2 for more to come, 3 for blocked and
  // 4 for finished. If a call delivers a and b with "more" and the next delivers c with "done",
  // Next returns a, b, c and then null, calling the function twice.
  XPathNodeItem* Next(XPathEvalFrame* context) override {
    uint32_t& state = context->Integer(core_->producer_state);
    XPathNodeList& list = context->NodeList(core_->list);
    if (state == 0) {
      core_->Reset(context);
      state = 1;
    }
    for (;;) {
      // Queued nodes go out before the state is acted on, so nodes delivered together with a
      // "blocked" or "done" answer are not lost.
      if (list.Count()) return list.RemoveAt(0);
      if (state == 2) state = 1;
      if (state == 3) {
        // Set before raising, because nothing after the raise runs: when the run resumes, Next
        // calls the function again instead of blocking on the old answer.
        state = 1;
        RaiseFailure(STATUS_XPATH_BLOCKED);
      }
      if (state == 4) return nullptr;
      XPathResultSink sink(context, nullptr, &list, true);
      const Status status = core_->CallOnce(context, &sink);
      // The sink noticed a result that is not a node-set. The function's state is deleted before
      // the error is raised, as in Fail.
      if (sink.KindError()) {
        XPathSlotObject*& call = context->state->function_states[core_->call];
        delete call;
        call = nullptr;
        context->state->RaiseError("expected node-set, got %s", core_->start, core_->end,
                                   sink.AnnouncedKind());
      }
      if (status == XPATH_CALL_MORE) {
        state = 2;
      } else if (status == XPATH_CALL_BLOCKED) {
        state = 3;
      } else if (status == XPATH_CALL_DONE) {
        state = 4;
        XPathSlotObject*& call = context->state->function_states[core_->call];
        delete call;
        call = nullptr;
      } else {
        core_->Fail(context, status);
      }
    }
  }
  // Claims neither document order nor freedom from duplicates, as the function may deliver nodes
  // in whatever order it likes; a consumer that needs either has to wrap this producer.
  uint32_t GetFlags() const noexcept override {
    uint32_t flags = XPATH_PRODUCES_RUNTIME_FACE;
    for (int32_t i = 0; i < core_->count; ++i) {
      const uint32_t d = core_->arguments[i]->Dependencies();
      if (d & XPATH_EXPR_NEEDS_SIZE) flags |= XPATH_PRODUCES_NEEDS_SIZE;
      if (d & XPATH_EXPR_NEEDS_POSITION) flags |= XPATH_PRODUCES_NEEDS_POSITION;
      if (d & XPATH_EXPR_MAY_BLOCK) flags |= XPATH_PRODUCES_MAY_BLOCK;
    }
    const uint32_t f = core_->function->Flags();
    if (f & XPATH_FUNCTION_NEEDS_POSITION) flags |= XPATH_PRODUCES_NEEDS_POSITION;
    if (f & XPATH_FUNCTION_NEEDS_SIZE) flags |= XPATH_PRODUCES_NEEDS_SIZE;
    if (f & XPATH_FUNCTION_MAY_BLOCK) flags |= XPATH_PRODUCES_MAY_BLOCK;
    return flags;
  }
  int32_t RecordSlot() const noexcept override { return static_cast<int32_t>(core_->record); }

 private:
  Own<XPathExtensionCallCore> core_;
};

}  // namespace

// Takes over the function and empties the caller's argument array. The arguments are built before
// ResultType is asked, since it judges the call by their kinds; an answer of 0 rejects the call as
// a compile error at its place in the source.
Own<XPathExprNode> XPathExtensionCall::Make(XPathParser* parser, const XmlNsName& name,
                                            Own<XPathFunction> function,
                                            Own<XPathExprNode>* arguments, int32_t count,
                                            uint32_t start, uint32_t end) {
  Own<XPathExtensionCallCore> core = MakeOwn<XPathExtensionCallCore>();
  if (!core) RaiseNoMemory();
  core->function = std::move(function);
  core->count = count;
  core->arguments =
      MakeOwnArray<Own<XPathArgumentEvaluation>>(static_cast<size_t>(count ? count : 1));
  core->views = MakeOwnArray<XPathArgumentEvaluation*>(static_cast<size_t>(count ? count : 1));
  Own<uint32_t[]> kinds = MakeOwnArray<uint32_t>(static_cast<size_t>(count ? count : 1));
  if (!core->arguments || !core->views || !kinds) RaiseNoMemory();
  for (int32_t i = 0; i < count; ++i) {
    core->arguments[i] = MakeOwn<XPathArgumentEvaluation>(parser, std::move(arguments[i]));
    if (!core->arguments[i]) RaiseNoMemory();
    core->views[i] = core->arguments[i].get();
    kinds[i] = core->arguments[i]->KindBits();
  }
  core->result_bits = core->function->ResultType(kinds.get(), count);
  if (!core->result_bits) parser->RaiseNamedError(XPATH_MSG_INVALID_ARGUMENTS, start, end, &name);
  core->producer_state = parser->Reserve(XPATH_SLOT_INTEGER);
  core->progress = parser->Reserve(XPATH_SLOT_INTEGER);
  core->kinds = parser->Reserve(XPATH_SLOT_INTEGER);
  // The kind slots must be adjacent, as they are reached as kinds plus the argument's index: three
  // arguments use kinds, kinds + 1 and kinds + 2. No other integer may be reserved in between.
  for (int32_t i = 1; i < count; ++i) (void)parser->Reserve(XPATH_SLOT_INTEGER);
  core->value = parser->Reserve(XPATH_SLOT_VALUE);
  core->list = parser->Reserve(XPATH_SLOT_NODE_LIST);
  core->call = parser->Reserve(XPATH_SLOT_FUNCTION_STATE);
  core->record = parser->Reserve(XPATH_SLOT_POSITION);
  core->start = start;
  core->end = end;
  Own<XPathExprNode> made = MakeOwn<XPathExtensionCall>(std::move(core));
  if (!made) RaiseNoMemory();
  return made;
}

XPathExtensionCall::XPathExtensionCall(Own<XPathExtensionCallCore> core) noexcept
    : core_(std::move(core)) {}

XPathExtensionCall::~XPathExtensionCall() = default;

uint32_t XPathExtensionCall::GetFlags() const noexcept {
  // Once the producer face is taken, the node is only waiting to be freed.
  if (!core_) return XPATH_EXPR_RUNTIME | XPATH_EXPR_NODE_SET;
  uint32_t flags = XPATH_EXPR_COSTLY_PATH | XPATH_EXPR_RUNTIME | XPATH_EXPR_NODE_SET;
  for (int32_t i = 0; i < core_->count; ++i) flags |= core_->arguments[i]->Dependencies();
  const uint32_t f = core_->function->Flags();
  if (f & XPATH_FUNCTION_NEEDS_POSITION) flags |= XPATH_EXPR_NEEDS_POSITION;
  if (f & XPATH_FUNCTION_NEEDS_SIZE) flags |= XPATH_EXPR_NEEDS_SIZE;
  if (f & XPATH_FUNCTION_MAY_BLOCK) flags |= XPATH_EXPR_MAY_BLOCK;
  return flags;
}

// Asks each runtime argument for its kind and lets the function derive the result from them.
// Progress holds the number of arguments whose asking has begun. If argument 0 blocks, progress is
// 1 and its kind is 0, so the next pass asks it again with fresh false; argument 1 then satisfies
// 1 <= 1 and is asked afresh.
int32_t XPathExtensionCall::DynamicResultKind(XPathEvalFrame* context, bool first) {
  if (first) core_->Reset(context);
  uint32_t& progress = context->Integer(core_->progress);
  Own<uint32_t[]> bits =
      MakeOwnArray<uint32_t>(static_cast<size_t>(core_->count ? core_->count : 1));
  if (!bits) RaiseNoMemory();
  for (int32_t i = 0; i < core_->count; ++i) {
    uint32_t& kind = context->Integer(core_->kinds + static_cast<uint32_t>(i));
    // Not known yet: asked afresh, or asked on after the block that
    // stopped its first asking.
    if (!kind && progress <= static_cast<uint32_t>(i) + 1) {
      const bool fresh = progress <= static_cast<uint32_t>(i);
      progress = static_cast<uint32_t>(i) + 1;
      XPathExprNode* runtime = core_->arguments[i]->RunTimeExpr();
      kind = runtime ? BitsOfKind(runtime->DynamicResultKind(context, fresh))
                     : core_->arguments[i]->KindBits();
    }
    bits[i] = kind;
  }
  const int32_t kind = KindOfBits(core_->function->ResultType(bits.get(), core_->count));
  if (kind == XPATH_KIND_UNKNOWN) RaiseFailure(STATUS_ERROR);
  return kind;
}

// Calls the function until it stops asking for more, gathering everything into one value. That
// value sits in a slot, so after a block the resumed run, with first false, adds to what was
// already delivered.
XPathValue* XPathExtensionCall::EvaluateToValue(XPathEvalFrame* context, bool first) {
  if (first) core_->Reset(context);
  XPathValue*& value = context->Value(core_->value);
  if (!value) value = context->state->NewValue(XPathValue::NONE);
  XPathResultSink sink(context, value, nullptr, false);
  Status status = XPATH_CALL_MORE;
  while (status == XPATH_CALL_MORE) status = core_->CallOnce(context, &sink);
  if (status == XPATH_CALL_BLOCKED) RaiseFailure(STATUS_XPATH_BLOCKED);
  if (status != XPATH_CALL_DONE) {
    // Drops the partial result before Fail raises, so nothing half built stays in the slot's
    // value.
    value->ClearPayload(context);
    core_->Fail(context, status);
  }
  XPathSlotObject*& call = context->state->function_states[core_->call];
  delete call;
  call = nullptr;
  // A function that finished without delivering anything yields an empty node-set, so callers do
  // not meet a value of kind NONE.
  if (value->kind == XPathValue::NONE) {
    value->set = new (std::nothrow) XPathNodeSet;
    if (!value->set) RaiseNoMemory();
    value->kind = XPathValue::NODE_SET;
  }
  // One reference for the caller, beside the slot's own, which the next Reset gives up.
  context->state->AddRef(value);
  return value;
}

// Moves the core into the producer, leaving this node empty. After that only GetFlags may still be
// called on it, as the evaluating methods use the core without checking for null.
Own<XPathNodeProducer> XPathExtensionCall::TakeProducer() {
  Own<XPathNodeProducer> producer = MakeOwn<XPathExtensionCallProducer>(std::move(core_));
  if (!producer) RaiseNoMemory();
  return producer;
}
