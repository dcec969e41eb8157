/*
 * Owns the two segmented stacks a script run works on, one of values and one of control frames,
 * next to the registers of the running call. Init makes the first segment of each; more are linked
 * above on demand and stay linked for reuse when the stack shrinks. MarkReferences walks both up
 * to their live tops, so the tops and current segments must agree whenever a collection can run.
 * NextFrame gives the running call first and then the saved frames from newest to oldest, and the
 * line, depth and backtrace queries are built on it. DeliverResult completes an instruction that
 * waited for an outside value, by applying its stack effect and stepping past it.
 */
#include "core/script/interpreter/script_context.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/script_engine_globals.h"

ScriptContext::ScriptContext(ScriptEngineGlobals& engine, ScriptObjectModel& model) noexcept
    : RootHolder(engine.heap), globals(engine), objects(model) {
  native_words[0] = MakeInstruction(Opcode::ReturnFromNative);
  native_words[1] = MakeInstruction(Opcode::NativeStep, 1);
}

ScriptContext::~ScriptContext() {
  // The calls still on the stacks end, so that no function keeps a record
  // of an activation whose values go with the stacks.
  // A leave that runs out of memory leaves nothing else to do.
  if (first_control_ != nullptr) {
    // Unwinds to the base frame Init set up. After a failed Init there is no control segment and
    // nothing to leave.
    static_cast<void>(RecoveryFrame::Run([this] { LeaveFrames(&first_control_->frames[0]); }));
  }
  FreeStacks();
  CoreFree(backtrace_);
  // The flag says whether this context was added to the engine's count, so the count drops only
  // for those that were.
  if (counted_suspended_) --globals.suspended_contexts;
}

namespace {

// Header and slots share one block. Failure is a null return, not a raise, which lets
// GrowValueStack stay noexcept and report it.
StackSegment* NewStackSegment(uint32_t capacity) noexcept {
  void* block = CoreAlloc(sizeof(StackSegment) + size_t{capacity} * sizeof(EngineValue));
  if (block == nullptr) return nullptr;
  StackSegment* segment = static_cast<StackSegment*>(block);
  segment->capacity = capacity;
  segment->saved_top = nullptr;
  segment->below = nullptr;
  segment->above = nullptr;
  // The block is raw memory, so every slot is constructed before anything assigns to it or reads
  // it.
  for (uint32_t i = 0; i < capacity; ++i) new (&segment->Slots()[i]) EngineValue();
  return segment;
}

}  // namespace

Status ScriptContext::Init(GlobalObjectCell* global) {
  // Drops the stacks of an earlier Init, so a context can be set up again.
  FreeStacks();
  runtime = global;
  first_stack_ = NewStackSegment(FIRST_STACK_SLOTS);
  auto* control = static_cast<ControlSegment*>(CoreAlloc(sizeof(ControlSegment)));
  if (first_stack_ == nullptr || control == nullptr) {
    // The control segment is not yet in first_control_, so FreeStacks would not reach it.
    CoreFree(control);
    FreeStacks();
    return Status(STATUS_NO_MEMORY);
  }
  std::memset(control, 0, sizeof *control);
  first_control_ = control;
  control_segments_ = 1;
  control_segment = control;
  stack_segment = first_stack_;
  // The top is the last slot in use, not the next free one: pushes increment first, and slot 0
  // counts as used from the start.
  stack_top = first_stack_->Slots();
  frame_base = stack_top;
  frame_top = &control->frames[0];
  // The base frame stays below all calls, so frame_top has a valid frame to point at even when
  // nothing runs.
  frame_top->kind = FRAME_HANDLER;
  handler = nullptr;
  return Status(STATUS_OK);
}

void ScriptContext::FreeStacks() noexcept {
  for (StackSegment* segment = first_stack_; segment != nullptr;) {
    // The link is read before its segment is freed. Both list heads end up null, so a second call
    // finds nothing to free.
    StackSegment* above = segment->above;
    CoreFree(segment);
    segment = above;
  }
  first_stack_ = nullptr;
  stack_segment = nullptr;
  for (ControlSegment* segment = first_control_; segment != nullptr;) {
    ControlSegment* above = segment->above;
    CoreFree(segment);
    segment = above;
  }
  first_control_ = nullptr;
  control_segment = nullptr;
  control_segments_ = 0;
  frame_top = nullptr;
}

// Returns null when the segment limit is reached but raises when memory runs out, so the caller
// can tell a full stack from a failed allocation. It makes the upper segment current but does not
// move frame_top.
ControlFrame* ScriptContext::FirstFrameAbove() {
  ControlSegment* above = control_segment->above;
  if (above == nullptr) {
    if (control_segments_ >= MAX_CONTROL_SEGMENTS) return nullptr;
    // Out of memory is no full stack: it raises.
    above = static_cast<ControlSegment*>(AllocateOrRaise(sizeof(ControlSegment)));
    above->below = control_segment;
    above->above = nullptr;
    control_segment->above = above;
    ++control_segments_;
  }
  // A segment kept from an earlier, deeper run is used again as it is. Its frames hold old
  // contents, which MarkReferences does not read because it stops at frame_top.
  control_segment = above;
  return &above->frames[0];
}

// For leaving the first frame of a segment. There must be a segment below; its last frame becomes
// the top, and the emptied segment stays linked for the next climb.
void ScriptContext::PopFrameBelow() noexcept {
  control_segment = control_segment->below;
  frame_top = &control_segment->frames[ControlSegment::FRAMES - 1];
}

// Continues the stack in the segment above and takes the slots from carry_from to the top along,
// so that they stay contiguous with the n new ones. The caller gets in moved the number of slots
// to add to its pointers into the carried part.
bool ScriptContext::GrowValueStack(uint32_t n, EngineValue* carry_from, ptrdiff_t* moved) noexcept {
  // Both ends count: with carry_from three slots below the top, keep is 4, and for n = 10 the need
  // is 14.
  uint32_t keep = static_cast<uint32_t>(stack_top + 1 - carry_from);
  uint32_t need = n + keep;
  // A large need gets FIRST_STACK_SLOTS on top, so that the new segment is not full at once.
  uint32_t capacity = need < FIRST_STACK_SLOTS ? FIRST_STACK_SLOTS : need + FIRST_STACK_SLOTS;
  StackSegment* next = stack_segment->above;
  // The back link of the segment after the removed one needs no repair here, because below is set
  // again each time a segment is entered.
  if (next != nullptr && next->capacity < need) {
    // Too small for this need: the kept one gives way to a larger one.
    stack_segment->above = next->above;
    CoreFree(next);
    next = nullptr;
  }
  if (next == nullptr) {
    next = NewStackSegment(capacity);
    // The top and the current segment are still unchanged, so the caller can report the failure on
    // an intact stack.
    if (next == nullptr) return false;
    next->above = stack_segment->above;
    stack_segment->above = next;
  }
  next->below = stack_segment;
  // The carried slots now live in the new segment. Ending the old one at carry_from keeps
  // MarkReferences from marking through the stale copies.
  stack_segment->saved_top = carry_from;
  std::memmove(next->Slots(), carry_from, size_t{keep} * sizeof(EngineValue));
  *moved = next->Slots() - carry_from;
  stack_segment = next;
  // The top is the last used slot, so 4 carried values end at slot 3.
  stack_top = next->Slots() + keep - 1;
  return true;
}

void ScriptContext::MarkReferences(ScriptHeap& heap) {
  for (StackSegment* segment = first_stack_; segment != nullptr; segment = segment->above) {
    // Lower segments end, exclusively, where their values were carried off; the current one ends
    // just past the top.
    EngineValue* end = segment == stack_segment ? stack_top + 1 : segment->saved_top;
    if (end == nullptr) break;
    for (EngineValue* slot = segment->Slots(); slot < end; ++slot) {
      if (slot->CarriesReference()) heap.Mark(slot->AsCell());
    }
    // Segments above the current one are only kept for reuse, and marking their leftovers would
    // hold dead cells alive.
    if (segment == stack_segment) break;
  }
  if (first_control_ != nullptr) {
    for (ControlSegment* segment = first_control_;; segment = segment->above) {
      // A lower segment is full, since the next is entered only past its last frame. In the
      // current one frame_top itself is in use, hence the + 1.
      int used = segment == control_segment ? static_cast<int>(frame_top - segment->frames) + 1 : ControlSegment::FRAMES;
      for (int i = 0; i < used; ++i) {
        const ControlFrame& frame = segment->frames[i];
        heap.Mark(frame.function);
        heap.Mark(frame.scope);
        heap.Mark(frame.this_object);
        heap.Mark(frame.activation);
      }
      if (segment == control_segment) break;
    }
  }
  // The registers belong to the running call, which has no control frame yet, so the loop above
  // has not covered them.
  heap.Mark(runtime);
  heap.Mark(function);
  heap.Mark(scope);
  heap.Mark(this_object);
  heap.Mark(activation);
  heap.Mark(pending_error_text);
  heap.Mark(slot_pool);
  heap.Mark(given_this);
  heap.Mark(exception_program_);
  if (pending_exception.CarriesReference()) heap.Mark(pending_exception.AsCell());
  if (exception_value.CarriesReference()) heap.Mark(exception_value.AsCell());
  heap.Mark(for_in_object);
  heap.Mark(for_in_list);
  heap.Mark(for_in_keys);
  if (pending_host_value.CarriesReference()) heap.Mark(pending_host_value.AsCell());
  heap.Mark(pending_host_object);
  heap.Mark(record_pool);
  for (const EngineValue& value : request) {
    if (value.CarriesReference()) heap.Mark(value.AsCell());
  }
  for (ScriptObjectCell* helper : helpers) heap.Mark(helper);
  if (last_value.CarriesReference()) heap.Mark(last_value.AsCell());
}

// The node must not be null, and a node of any kind but scope node is read as a value vector.
ScriptCell* ScopeParent(const ScriptCell* node) noexcept {
  if (node->Kind() == CELL_KIND_SCOPE_NODE) return static_cast<const ScopeNodeCell*>(node)->next;
  return static_cast<const ValueVectorCell*>(node)->link;
}

// Each scope node on the way out overwrites the result, so the outermost object wins. A chain of
// value vectors alone gives null.
ScriptObjectCell* GlobalOfScope(ScriptCell* node) noexcept {
  ScriptObjectCell* global = nullptr;
  for (; node != nullptr; node = ScopeParent(node)) {
    if (node->Kind() == CELL_KIND_SCOPE_NODE) global = static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(node)->object);
  }
  return global;
}

// A hook set on the context takes precedence over the engine's.
ScriptEngineHook* ScriptContext::Hook() const noexcept { return hook != nullptr ? hook : globals.hook; }

// With inline values the slots follow the header in the same cell. Without them values stays null
// until the caller points it at other memory, as EnterStackSlots does with the call's stack slots.
ValueVectorCell* MakeValueNode(ScriptHeap& heap, uint32_t count, bool inline_values) {
  size_t bytes = sizeof(ValueVectorCell) + (inline_values ? size_t{count} * sizeof(EngineValue) : 0);
  auto* node = static_cast<ValueVectorCell*>(heap.AllocateCell(bytes, KindBits(CELL_KIND_VALUE_VECTOR)));
  node->link = nullptr;
  node->count = count;
  node->values = inline_values ? node->InlineValues() : nullptr;
  for (uint32_t i = 0; inline_values && i < count; ++i) new (&node->values[i]) EngineValue();
  return node;
}

ValueVectorCell* ScriptContext::NewActivation() { return MakeValueNode(globals.heap, 0, false); }

ChainedRecordCell* ScriptContext::NewChained() {
  return static_cast<ChainedRecordCell*>(
      globals.heap.AllocateCell(sizeof(ChainedRecordCell), KindBits(CELL_KIND_CHAINED_RECORD)));
}

ScopeNodeCell* ScriptContext::FindInScope(ScriptIdentifier* name, uint32_t skip, EngineValue* value,
                                          bool* value_known, PropertyEntry* own) {
  ScriptCell* node = scope;
  // Nodes of both kinds count towards skip, though only scope nodes are searched afterwards.
  for (uint32_t i = 0; i < skip && node != nullptr; ++i) node = ScopeParent(node);
  EngineValue ignored;
  for (; node != nullptr; node = ScopeParent(node)) {
    // Value vectors hold their variables by position and have no names to compare.
    if (node->Kind() != CELL_KIND_SCOPE_NODE) continue;
    auto* object_node = static_cast<ScopeNodeCell*>(node);
    int answer = objects.HasNamedWithValue(*this, static_cast<ScriptObjectCell*>(object_node->object), name,
                                           value ? value : &ignored, own);
    if (answer != 0) {
      // An answer of 2 means the value came with the lookup; with any other nonzero answer the
      // name exists but the caller still has to fetch its value. When nothing is found,
      // value_known is not written.
      if (value_known) *value_known = answer == 2;
      return object_node;
    }
  }
  return nullptr;
}

// ---- Frames ----

bool ScriptContext::NextFrame(FrameCursor* cursor, ControlFrame* out) const noexcept {
  if (!cursor->started) {
    cursor->started = true;
    cursor->segment = control_segment;
    // Saved frames start at frame_top on the next call. This call builds a frame from the
    // registers instead, as the running function has none on the stack.
    cursor->index = frame_top ? static_cast<int>(frame_top - control_segment->frames) : -1;
    // The running function stands as the newest frame.
    *out = ControlFrame{};
    SaveRegisters(out, pc);
    out->kind = FRAME_CALL;
    return true;
  }
  if (cursor->segment == nullptr || cursor->index < 0) return false;
  *out = cursor->segment->frames[cursor->index];
  // Steps down after the copy, going on at the last frame of the segment below. In the lowest
  // segment the index becomes -1, and the next call returns false.
  if (--cursor->index < 0 && cursor->segment->below != nullptr) {
    cursor->segment = cursor->segment->below;
    cursor->index = ControlSegment::FRAMES - 1;
  }
  return true;
}

void ScriptContext::GetFrameLocation(const ControlFrame& frame, bool saved, FrameLocation* out) const noexcept {
  const CompiledFunctionCell* code = frame.function;
  uint32_t index = UINT32_MAX;
  // The end of the code is accepted as well, since an address saved after the last instruction
  // points there. An address outside leaves the index at UINT32_MAX.
  if (code != nullptr && frame.address >= code->code && frame.address <= code->code + code->code_length) {
    index = static_cast<uint32_t>(frame.address - code->code);
    // A saved address is already past the instruction that made the call. Stepping back turns 8
    // into 7, so the location is that of the call and not of the statement after it.
    if (saved && index > 0) --index;
  }
  if (code == nullptr) {
    *out = FrameLocation{};
    return;
  }
  GetCodeLocation(globals, code, index, out);
}

namespace {

// Counted frames, innermost first, over the context's walk.
class ContextFrameWalker : public CountedFrameWalker {
 public:
  ContextFrameWalker(const ScriptContext& context, bool script_visible) : c_(context), visible_(script_visible) {}
  bool Next(FrameLocation* out) override {
    ControlFrame frame;
    while (c_.NextFrame(&cursor_, &frame)) {
      // Only the first frame of the walk has a live address. The flag is cleared before the
      // filters, so that if the running function is skipped, the next frame still counts as saved.
      bool saved = !first_;
      first_ = false;
      if (!ScriptContext::IsCounted(frame)) continue;
      // The script-visible walk leaves user-script frames out altogether, while a frame with a
      // file: address below stays and loses only the address.
      if (visible_ && (frame.function->flags & COMPILED_USER_SCRIPT)) continue;
      c_.GetFrameLocation(frame, saved, out);
      if (visible_ && out->address.substr(0, 5) == u"file:") out->address = {};
      return true;
    }
    return false;
  }

 private:
  const ScriptContext& c_;
  bool visible_;
  bool first_ = true;
  ScriptContext::FrameCursor cursor_;
};

}  // namespace

// Frames without a known line are passed over, so the line may be that of a caller. If none has
// one, the result is -1 and out holds the last location visited.
int32_t ScriptContext::GetCurrentLine(FrameLocation* out) const noexcept {
  ContextFrameWalker walker(*this, false);
  FrameLocation location;
  int32_t line = -1;
  while (walker.Next(&location)) {
    if (location.line >= 0) {
      line = location.line;
      break;
    }
  }
  if (out != nullptr) *out = location;
  return line;
}

// Depth 0 is the oldest counted frame, while the walk starts at the newest, so the frames are
// counted first. With 3 counted frames, depth 0 skips 2 and takes the third.
bool ScriptContext::GetFrameAt(uint32_t depth, ControlFrame* out) const noexcept {
  uint32_t count = 0;
  FrameCursor cursor;
  ControlFrame frame;
  while (NextFrame(&cursor, &frame)) count += IsCounted(frame) ? 1 : 0;
  if (depth >= count) return false;
  uint32_t wanted = count - 1 - depth;
  cursor = FrameCursor{};
  while (NextFrame(&cursor, &frame)) {
    if (!IsCounted(frame)) continue;
    if (wanted-- == 0) {
      *out = frame;
      return true;
    }
  }
  return false;
}

// The entries stay in a buffer of the context that the next call overwrites. With more frames than
// the limit, the newest are kept.
uint32_t ScriptContext::GetBacktrace(uint32_t limit) noexcept {
  uint32_t count = 0;
  FrameCursor cursor;
  ControlFrame frame;
  while (NextFrame(&cursor, &frame)) count += IsCounted(frame) ? 1 : 0;
  if (count > limit) count = limit;
  if (count > backtrace_capacity_) {
    CoreFree(backtrace_);
    // Zeroed before the allocation, so that after a failure the null buffer is not taken for one
    // with room.
    backtrace_capacity_ = 0;
    backtrace_ = static_cast<FrameLocation*>(CoreAlloc(sizeof(FrameLocation) * count));
    if (backtrace_ == nullptr) return 0;
    backtrace_capacity_ = count;
  }
  ContextFrameWalker walker(*this, false);
  uint32_t filled = 0;
  while (filled < count && walker.Next(&backtrace_[filled])) ++filled;
  return filled;
}

// This text can reach scripts, so the walk uses the script-visible filter. The leading :: selects
// the free function over this member.
StringCell* ScriptContext::BuildStackTrace() {
  ContextFrameWalker walker(*this, true);
  return ::BuildStackTrace(globals, &walker);
}

void ScriptContext::Abort(std::u16string_view message) {
  if (ScriptEngineHook* observer = Hook(); observer != nullptr) {
    FrameLocation location;
    int32_t line = GetCurrentLine(&location);
    // The event has no value for an unknown line or function, so -1 and a null function are both
    // sent as 0.
    observer->EngineEvent(7, function ? function->script_id : 0, line < 0 ? 0 : static_cast<uint32_t>(line));
  }
  ScriptErrors::ReportMessage(message, host_context);
  abort_reported = true;
}

// The pc must still be at the waiting instruction, whose opcode decides how many operands go and
// where the value lands. False, with nothing changed, when there is no pc or the opcode is not one
// that can wait.
bool ScriptContext::DeliverResult(const EngineValue& value) {
  if (pc == nullptr) return false;
  uint32_t word = *pc;
  switch (static_cast<Opcode>(InstructionOpcode(word))) {
    case Opcode::ToObject:
    case Opcode::CheckType:
    case Opcode::Eval:
      *stack_top = value;
      break;
    case Opcode::PushRegExpLiteral:
    case Opcode::GetName:
      *++stack_top = value;
      break;
    // Two operands become one result, so the value replaces the lower one.
    case Opcode::NewRegExp:
    case Opcode::GetNameDynamic:
    case Opcode::InstanceOf:
      *--stack_top = value;
      break;
    case Opcode::CallWithArrayArgs:
    case Opcode::Call: {
      bool list = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::CallWithArrayArgs;
      // Still idle means the array has not been spread onto the stack: three slots collapse into
      // one.
      if (list && call_state == CALL_STATE_IDLE) {
        stack_top -= 2;
        *stack_top = value;
      } else if (call_state == CALL_STATE_STARTED) {
        // Drops the arguments and the this slot, leaving the callee slot for the result. With 2
        // arguments the top goes down by 3. A spread list has its count in argument_count, a plain
        // call in the instruction.
        stack_top -= (list ? argument_count : static_cast<int32_t>(OperandIndex(word))) + 1;
        *stack_top = value;
      } else if (call_state == CALL_STATE_HOST) {
        // The host call's frame ends with the value in its callee slot.
        const ControlFrame& frame = *frame_top;
        *frame_base = value;
        // The value is stored through the old frame_base before that register is restored, and the
        // caller's registers are read from the frame before PopFrame gives it up.
        stack_top = frame_base;
        frame_base = frame.frame_base;
        argument_count = frame.argument_count;
        this_object = frame.this_object;
        PopFrame();
        // The caller's slots can lie in a lower segment, and MarkReferences needs stack_segment to
        // match the restored top.
        ScriptInterpreter::SyncStackSegment(*this, true);
      }
      break;
    }
    // Stores leave no result: the delivered value is not used, and only the operands come off, one
    // here and two or three for the forms below.
    case Opcode::PutName:
      stack_top -= 1;
      break;
    case Opcode::PutNameDynamic:
    case Opcode::PutElement:
      stack_top -= 3;
      break;
    case Opcode::PutProperty:
    case Opcode::PutIndex:
      stack_top -= 2;
      break;
    default:
      return false;
  }
  // Without this step the resumed run would execute the same instruction again, on operands that
  // are already gone.
  ++pc;
  call_state = CALL_STATE_IDLE;
  suspend_flag = false;
  // The delivered value stands for whatever the waiting access would have resumed with.
  pending_host_value.SetUndefined();
  pending_host_object = nullptr;
  return true;
}
