// Preparing a context and the run loop that drives the interpreter round by
// round, carrying out what it leaves to its driver.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_activation.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"

namespace {

constexpr uint16_t COMPILED_HIGHEST_TRUST = 0x300;
constexpr uint32_t OBJECT_CLASS_ERROR = 8;
// The context whose interpreter is executing at this moment, null when none is. RunInterpreter
// sets it and puts the previous one back, so with nested runs it names the innermost.
ScriptContext* g_running_context = nullptr;
constexpr uint32_t SCOPE_VARIABLE_OBJECT = CELL_OWNER_BIT;

// The engine's own small programs run with the highest trust.
CompiledFunctionCell* MakeCode(ScriptEngineGlobals& g, const uint32_t* words, uint32_t count, uint32_t stack_size) {
  CompiledFunctionCell* record = ScriptInterpreter::MakeCode(g, words, count, stack_size);
  record->flags = COMPILED_HIGHEST_TRUST;
  return record;
}

// The registers a frame brings back, with the handler, call state and top.
void SaveAll(const ScriptContext& c, ControlFrame* frame) {
  c.SaveRegisters(frame, c.pc);
  frame->saved_call_state = c.call_state;
  frame->saved_top = c.stack_top;
}

// The new node goes in front of parent and becomes the innermost scope; a null parent makes it the
// end of the chain.
ScopeNodeCell* MakeNode(ScriptHeap& heap, ScriptCell* object, ScriptCell* parent) {
  auto* node = static_cast<ScopeNodeCell*>(
      heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | SCOPE_VARIABLE_OBJECT));
  node->next = parent;
  node->object = object;
  return node;
}

// The frame kinds for which LeaveFrames leaves a function's activation while it unwinds.
bool IsCallFrame(uint16_t kind) {
  return kind == FRAME_CALL || kind == FRAME_CONSTRUCT_RECORD || kind == FRAME_CONSTRUCT || kind == FRAME_REENTRY;
}

// The nesting count is held twice, in the globals and in the heap. Changing it through here keeps
// the two equal.
void SetRoundNesting(ScriptEngineGlobals& g, int32_t nesting) noexcept {
  g.round_nesting = nesting;
  g.heap.SetRoundsInProgress(static_cast<uint32_t>(nesting));
}

constexpr std::u16string_view ABORT_UNKNOWN = u"Abort (reason unknown).\r\nScript terminated.";
constexpr std::u16string_view ABORT_CONTROL = u"Abort (control stack overflow).\r\nScript terminated.";
constexpr std::u16string_view ABORT_STACK = u"Abort (evaluation stack overflow).\r\nScript terminated.";

}  // namespace

// The position of a helper program fixes its role: RunRound calls 0 to convert an object to a
// primitive, 1 for a getter and 2 for a setter. A null entry is skipped and no function is made
// for it.
Own<ScriptContext> ScriptContext::Create(ScriptEngineGlobals& globals, ScriptObjectModel& objects,
                                         GlobalObjectCell* runtime, DomRuntime* host_context,
                                         ScriptObjectCell* this_object, CompiledFunctionCell* const helper_programs[3]) {
  Own<ScriptContext> context = CreateDefault(globals, objects);
  context->runtime = runtime;
  context->host_context = host_context;
  context->given_this = this_object;
  for (int i = 0; i < 3; ++i) {
    if (helper_programs[i] == nullptr) continue;
    ScopeNodeCell* scope = runtime ? MakeNode(globals.heap, runtime, nullptr) : nullptr;
    context->helpers[i] = objects.MakeFunction(*context, helper_programs[i], scope);
  }
  return context;
}

// Both a failed allocation and a failed Init raise, so a caller that gets an answer holds an
// initialised context.
Own<ScriptContext> ScriptContext::CreateDefault(ScriptEngineGlobals& globals, ScriptObjectModel& objects) {
  Own<ScriptContext> context = MakeOwn<ScriptContext>(globals, objects);
  if (context == nullptr) RaiseFailure(Status(STATUS_NO_MEMORY));
  RaiseIfError(context->Init(nullptr));
  return context;
}

// Every call frame above the one given is left, newest first.
void ScriptContext::LeaveFrames(ControlFrame* down_to) {
  // The live registers describe the function running now, while each frame holds those of its
  // caller. The walk therefore starts from the registers and takes the next pair from the frame it
  // is about to pop.
  CompiledFunctionCell* running_code = function;
  EngineValue* base = frame_base;
  while (frame_top != nullptr && frame_top != down_to) {
    const ControlFrame& frame = *frame_top;
    // The slot at a call's frame base holds the callee. Reset puts undefined there for the host
    // entry, which this test passes over.
    if (IsCallFrame(frame.kind) && base != nullptr && base->IsObject()) {
      ScriptActivation::Leave(*this, static_cast<FunctionObjectCell*>(base->AsCell()), running_code);
    }
    // These are read before PopFrame, because the frame they come from is gone afterwards.
    running_code = frame.function;
    base = frame.frame_base;
    // The bottom frame stays even when down_to is not met on the way; Reset reuses it as the host
    // entry.
    if (frame_top == &first_control_->frames[0]) break;
    PopFrame();
  }
}

// Brings the context back to one host-entry frame and a nearly empty value stack, ready to run
// program from its first instruction. A null program leaves it with nothing to run, which is how
// Run clears up after a raise.
void ScriptContext::Reset(CompiledFunctionCell* program, int32_t count) {
  if (first_control_ == nullptr) RaiseFailure(Status(STATUS_NO_MEMORY));
  // This has to come first: it reads function, frame_base, the frames and the stack values that
  // the lines below overwrite.
  LeaveFrames(&first_control_->frames[0]);
  // The frame blocks stay for reuse; the value stack goes back to its first block.
  control_segment = first_control_;
  frame_top = &first_control_->frames[0];
  *frame_top = ControlFrame{};
  frame_top->kind = FRAME_HOST_ENTRY;
  handler = nullptr;
  // The link to the next block is read before the block holding it is freed.
  for (StackSegment* segment = first_stack_->above; segment != nullptr;) {
    StackSegment* above = segment->above;
    CoreFree(segment);
    segment = above;
  }
  first_stack_->above = nullptr;
  first_stack_->saved_top = nullptr;
  stack_segment = first_stack_;
  stack_top = first_stack_->Slots();
  // Slot 0 becomes the frame base and slot 1 holds null, the same callee and this pair that
  // CallHelper lays out. The next push lands in slot 2.
  stack_top->SetUndefined();
  frame_base = stack_top;
  *++stack_top = EngineValue::Null();
  argument_count = count;
  function = program;
  pc = program ? program->code : nullptr;
  scope = runtime ? MakeNode(globals.heap, runtime, nullptr) : nullptr;
  activation = program && (program->flags & 0x10) ? objects.MakeObject(*this, nullptr, OBJECT_CLASS_OBJECT) : nullptr;
  this_object = given_this;
  call_state = CALL_STATE_IDLE;
  budget = 0;
  suspend_flag = stop_flag = running = abort_reported = in_scope_store = false;
  MatchStateFor(nullptr, nullptr).Clear();
  pending_exception.SetUndefined();
  exception_value.SetUndefined();
  pending_host_value.SetUndefined();
  pending_host_object = nullptr;
  for_in_object = nullptr;
  for_in_list = for_in_keys = nullptr;
  request_count = 0;
  // Room for the program's stack is secured here, so PrepareCall can push afterwards without
  // checking.
  if (program != nullptr && !ScriptInterpreter::EnsureRoom(*this, program, 0, 1, 2)) {
    RaiseFailure(Status(STATUS_NO_MEMORY));
  }
}

// Each non-null object is put in front of the chain, so the last one given ends up innermost. With
// objects a and b the chain reads b, a, then the global object if there is a runtime.
void ScriptContext::PrepareProgram(CompiledFunctionCell* program, ScriptObjectCell* const* scope_objects, uint32_t count) {
  Reset(program, 0);
  for (uint32_t i = 0; i < count; ++i) {
    if (scope_objects[i] != nullptr) scope = MakeNode(globals.heap, scope_objects[i], scope);
  }
}

// Wraps the call in a two-instruction program, so a call from the host goes through the same run
// loop as a script. Nothing executes until Run.
void ScriptContext::PrepareCall(ScriptObjectCell* callee, uint32_t count, const EngineValue* arguments) {
  const uint32_t words[2] = {MakeIndexCountInstruction(Opcode::Call, count, 0), MakeInstruction(Opcode::Return)};
  // The stack size covers the pushes below: for two arguments it is 5, and the callee, this and
  // the arguments take 4.
  CompiledFunctionCell* program = MakeCode(globals, words, 2, count + 3);
  Reset(program, static_cast<int32_t>(count));
  // The callee, this (the global object) and the arguments wait for the Call.
  *++stack_top = EngineValue::Reference(TAG_OBJECT, callee);
  *++stack_top = runtime ? EngineValue::Reference(TAG_OBJECT, runtime) : EngineValue::Null();
  for (uint32_t i = 0; i < count; ++i) *++stack_top = arguments[i];
}

// Sets the registers up as if the interpreter had just called the helper; the helper's code runs
// in the next turn of RunRound's loop. Its return arrives there as RUN_DRIVER_CALL_RETURNED, and
// PopHelperFrame undoes the work done here. On false the round must end as failed.
bool ScriptContext::CallHelper(ScriptObjectCell* callee, uint32_t count, const EngineValue* arguments, bool keep) {
  // The casts below read the code and scope of a script function, so a null helper, a host object
  // or an object of another class ends the round instead.
  if (callee == nullptr || callee->ObjectClass() != OBJECT_CLASS_FUNCTION || callee->IsHost()) {
    AbortRound(ABORT_UNKNOWN);
    return false;
  }
  ControlFrame* frame = PushFrame(FRAME_DRIVER_CALL);
  if (frame == nullptr) {
    Abort(ABORT_CONTROL);
    return false;
  }
  // The registers are saved before anything is pushed, so saved_top is the caller's top and
  // restoring it drops the whole helper frame.
  SaveAll(*this, frame);
  auto* target = static_cast<FunctionObjectCell*>(callee);
  auto* record = static_cast<CompiledFunctionCell*>(target->code);
  // The arguments are copied before EnsureRoom works on the value stack, and the pushes read the
  // copies. There is space for four; RunRound passes two or three.
  EngineValue copies[4];
  for (uint32_t i = 0; i < count && i < 4; ++i) copies[i] = arguments[i];
  if (!ScriptInterpreter::EnsureRoom(*this, record, static_cast<int32_t>(count), count + 3, 0)) return false;
  *++stack_top = EngineValue::Boolean(keep);
  *++stack_top = EngineValue::Reference(TAG_OBJECT, callee);
  // The base points at the callee, which leaves the keep flag just below it at frame_base[-1],
  // where PopHelperFrame looks for it.
  frame_base = stack_top;
  *++stack_top = EngineValue::Null();
  for (uint32_t i = 0; i < count && i < 4; ++i) *++stack_top = copies[i];
  argument_count = static_cast<int32_t>(count);
  function = record;
  scope = target->scope;
  pc = record->code;
  this_object = nullptr;
  activation = nullptr;
  call_state = CALL_STATE_IDLE;
  // Entered once the registers describe the helper; PopHelperFrame makes the matching Leave.
  ScriptActivation::Enter(*this, target, record);
  return true;
}

// The result, the keep flag and the arguments of Leave are all found through the helper's own
// registers, so they are used before RestoreRegisters replaces them.
void ScriptContext::PopHelperFrame() {
  EngineValue value = *stack_top;
  bool keep = frame_base[-1].AsBoolean();
  ScriptActivation::Leave(*this, static_cast<FunctionObjectCell*>(frame_base->AsCell()), function);
  // A copy, because saved_top is still needed after PopFrame has dropped the frame.
  ControlFrame saved = *frame_top;
  RestoreRegisters(saved);
  handler = saved.previous_handler;
  call_state = saved.saved_call_state;
  PopFrame();
  ScriptInterpreter::SyncStackSegment(*this, false);
  stack_top = saved.saved_top;
  // Getters and conversions keep their result on the caller's stack; a setter's result is dropped.
  if (keep) *++stack_top = value;
}

// Gives a thrown error object a "stacktrace" property. Primitives, host objects and objects of
// other classes go without one, and so does every value when the context has no runtime.
void ScriptContext::MarkThrown(const EngineValue& value) {
  if (!value.IsObject() || runtime == nullptr) return;
  auto* object = static_cast<ScriptObjectCell*>(value.AsCell());
  if (object->IsHost() || object->ObjectClass() != OBJECT_CLASS_ERROR) return;
  bool ours = false;
  // The object qualifies when its prototype chain reaches one of this runtime's own error
  // prototypes, so an error whose chain leads only to another runtime's prototypes is left alone.
  for (ScriptObjectCell* at = object->prototype; at != nullptr && !ours; at = at->prototype) {
    for (int i = ErrorPrototypeIndex(ERROR_KIND_ERROR); i < GLOBAL_PROTOTYPE_COUNT; ++i) {
      if (runtime->prototypes[i] == at) ours = true;
    }
  }
  if (!ours) return;
  StringCell* trace = BuildStackTrace();
  objects.DefineNamed(*this, object, globals.identifiers.FindOrIntern(std::string_view("stacktrace")),
                      EngineValue::Reference(TAG_STRING, trace), 0);
}

// Throws by pointing the interpreter at a one-instruction Throw program with the value on the
// stack, so the search for a handler is left to the interpreter. True means the next interpreter
// run will perform the throw; on false the round cannot go on.
bool ScriptContext::Throw(const EngineValue& value) {
  // The trace is taken before the handler frame is pushed and pc moves to the Throw program, so it
  // shows the place that threw.
  MarkThrown(value);
  if (exception_program_ == nullptr) {
    // The engine's own when it has started, else one of the context's.
    exception_program_ = static_cast<CompiledFunctionCell*>(globals.exception_program);
  }
  if (exception_program_ == nullptr) {
    const uint32_t word = MakeInstruction(Opcode::Throw);
    // The program is kept in exception_program_, so later throws in this context reuse it.
    exception_program_ = MakeCode(globals, &word, 1, 1);
  }
  ControlFrame* frame = PushFrame(FRAME_HANDLER);
  if (frame == nullptr) {
    Abort(ABORT_CONTROL);
    return false;
  }
  SaveAll(*this, frame);
  EngineValue thrown = value;
  if (!ScriptInterpreter::EnsureRoom(*this, nullptr, 0, 1, 0)) return false;
  *++stack_top = thrown;
  function = exception_program_;
  pc = exception_program_->code;
  call_state = CALL_STATE_IDLE;
  return true;
}

// Skips the text when an abort has already been reported in this round, and answers ROUND_FAILED
// so that RunRound can return the call directly.
int ScriptContext::AbortRound(std::u16string_view message) {
  if (!abort_reported) Abort(message);
  return ROUND_FAILED;
}

bool ScriptContext::ThrowError(int32_t kind, int32_t message) {
  return Throw(EngineValue::Reference(TAG_OBJECT, ScriptErrors::MakeAtCurrentLine(*this, kind, message)));
}

ScriptContext* ScriptContext::Running() noexcept { return g_running_context; }

// Tests bit 5 of the running function's flags (0x20 is 1 shifted left by 5). A null context means
// the one now running; without a context or a function the answer is false.
bool ScriptContext::ProgramFlag5(const ScriptContext* context) noexcept {
  if (context == nullptr) context = g_running_context;
  return context != nullptr && context->function != nullptr && (context->function->flags & 0x20) != 0;
}

bool ScriptContext::InScopeStore(const ScriptContext* context) noexcept {
  if (context == nullptr) context = g_running_context;
  return context != nullptr && context->in_scope_store;
}

int ScriptContext::RunInterpreter(Status* raised) {
  // This value survives when the interpreter raises instead of returning, so the caller has to
  // look at raised before the code.
  int code = RUN_ABORT;
  running = true;
  // Runs nest: a host call may run another context; the outer one comes back after.
  ScriptContext* previous = g_running_context;
  g_running_context = this;
  globals.heap.SetRunningContext(this);
  *raised = RecoveryFrame::Run([&] { code = ScriptInterpreter::Run(*this); });
  // RecoveryFrame::Run turns a raise into a status, so these lines are reached after a failure
  // too. If A's host call runs B, A is the running context again once B ends.
  g_running_context = previous;
  globals.heap.SetRunningContext(previous);
  running = false;
  return code;
}

// Runs one round. Each turn of the loop runs the interpreter until it needs its driver, then
// either serves the request and goes round again or returns a ROUND_ code. units brings the budget
// in and takes back what is left on the paths that write it.
int ScriptContext::RunRound(int32_t* units, bool want_string, bool want_exception) {
  budget = *units;
  suspend_flag = stop_flag = false;
  abort_reported = false;
  for (;;) {
    Status raised(STATUS_OK);
    int code = RunInterpreter(&raised);
    if (raised != STATUS_OK) {
      // Running out of memory is not offered to the script: it goes up to Run, which resets the
      // context.
      if (raised == STATUS_NO_MEMORY) RaiseFailure(raised);
      int32_t status = raised.Value();
      bool thrown;
      if (status == STATUS_HOST_FAILURE.Value()) {
        // Message 59 is the table's "Unspecified failure in DOM". This and the cases below turn a
        // raise into an exception that a script handler can catch.
        thrown = ThrowError(ERROR_KIND_ERROR, 59);
      } else if (status == STATUS_OBJECT_TOO_LARGE.Value()) {
        thrown = ThrowError(ERROR_KIND_MEMORY, 48);
      } else if (status == STATUS_HOST_WRITE_EXCEPTION.Value() || status == STATUS_HOST_READ_EXCEPTION.Value()) {
        // The host's value is taken out and cleared so that a later failure does not throw it
        // again. Undefined stands for no value and becomes message 42, "Implementation error".
        EngineValue value = pending_exception;
        pending_exception.SetUndefined();
        thrown = value.IsUndefined() ? ThrowError(ERROR_KIND_ERROR, 42) : Throw(value);
      } else if (status == STATUS_SCRIPT_READ_REFUSED.Value()) {
        thrown = ThrowError(ERROR_KIND_REFERENCE, 49);
      } else if (status == STATUS_SCRIPT_WRITE_REFUSED.Value()) {
        thrown = ThrowError(ERROR_KIND_REFERENCE, 50);
      } else if (status == STATUS_SCRIPT_DELETE_REFUSED.Value()) {
        thrown = ThrowError(ERROR_KIND_REFERENCE, 51);
      } else {
        // Any other raise, -4000 among them, has no meaning for a script.
        return AbortRound(ABORT_UNKNOWN);
      }
      if (!thrown) return ROUND_FAILED;
      continue;
    }
    switch (code) {
      case RUN_BUDGET_SPENT:
      case RUN_STOPPED:
        *units = budget;
        // A suspend request takes precedence over a stop; with neither flag set the budget ran out
        // and the round may simply be continued.
        return suspend_flag ? ROUND_SUSPENDED : stop_flag ? ROUND_STOPPED : ROUND_CONTINUE;
      case RUN_UNCAUGHT:
        // The value stays on top of the stack, unreported, for the caller to pick up.
        if (want_exception) return ROUND_EXCEPTION;
        ScriptErrors::ReportUncaught(*this, *stack_top);
        return ROUND_FAILED;
      case RUN_ERROR: {
        ScriptObjectCell* error =
            ScriptErrors::MakePending(*this, pending_error_kind, pending_error_message, pending_error_text);
        // Cleared once used, so the next error does not carry this one's extra text.
        pending_error_text = nullptr;
        // Without a hook the answer stays 1: the error is thrown and the round goes on.
        int answer = 1;
        if (ScriptEngineHook* observer = Hook(); observer != nullptr) {
          FrameLocation location;
          int32_t line = GetCurrentLine(&location);
          // The hook may ask what is about to be thrown.
          exception_value = EngineValue::Reference(TAG_OBJECT, error);
          debugger_continue = false;
          answer = observer->EngineEvent(5, function ? function->script_id : 0, line < 0 ? 0 : static_cast<uint32_t>(line));
          // A debugger that handled the error has the instruction run again.
          if (answer != 0 && debugger_continue) continue;
        }
        if (!Throw(EngineValue::Reference(TAG_OBJECT, error))) return ROUND_FAILED;
        // The throw is already set up at this point, so the stop loses nothing: the next round
        // begins with the Throw instruction. Zero units left makes Run charge the whole round.
        if (answer == 0) {
          stop_flag = true;
          suspend_flag = false;
          budget = 0;
          *units = 0;
          return ROUND_STOPPED;
        }
        continue;
      }
      case RUN_ABORT:
        return AbortRound(ABORT_UNKNOWN);
      case RUN_CONTROL_OVERFLOW:
        return AbortRound(ABORT_CONTROL);
      case RUN_STACK_OVERFLOW:
        return AbortRound(ABORT_STACK);
      case RUN_DRIVER_CALL_RETURNED:
        PopHelperFrame();
        continue;
      case RUN_HOST_ENTRY_RETURNED: {
        *units = budget;
        if (!want_string) return ROUND_FINISHED;
        EngineValue& result = *stack_top;
        if (result.IsUndefined()) return ROUND_UNDEFINED;
        if (result.IsString()) return ROUND_FINISHED;
        if (!result.IsObject()) {
          // Other primitives are converted in place, so the string is found in the same stack slot
          // as the original result.
          result = EngineValue::Reference(TAG_STRING, result.ToString(globals));
          return ROUND_FINISHED;
        }
        // An object becomes its text through the conversion helper.
        EngineValue object = result;
        const uint32_t words[2] = {MakeInstruction(Opcode::ToPrimitiveString, 0), MakeInstruction(Opcode::Return)};
        CompiledFunctionCell* program = MakeCode(globals, words, 2, 2);
        // Reset sets the budget to 0, so the remainder is carried across it. The conversion's own
        // return comes back to this case with the converted value.
        int32_t left = budget;
        Reset(program, 0);
        budget = left;
        *++stack_top = object;
        continue;
      }
      case RUN_CONVERT_NUMBER:
      case RUN_CONVERT_STRING:
      case RUN_CONVERT_DEFAULT: {
        // The second argument tells the helper which conversion is wanted: 2 for number, 1 for
        // string, 0 for no preference. The operand is popped first, so the kept result takes its
        // place.
        EngineValue pair[2] = {*stack_top, EngineValue::Int32(code == RUN_CONVERT_NUMBER ? 2 : code == RUN_CONVERT_STRING ? 1 : 0)};
        --stack_top;
        if (!CallHelper(helpers[0], 2, pair, true)) return ROUND_FAILED;
        continue;
      }
      case RUN_CALL_GETTER:
      case RUN_CALL_SETTER: {
        bool getter = code == RUN_CALL_GETTER;
        EngineValue values[3] = {request[0], request[1], request[2]};
        // A getter gets the first two request values and its result is kept; a setter gets all
        // three and its result is dropped.
        if (!CallHelper(helpers[getter ? 1 : 2], getter ? 2 : 3, values, getter)) return ROUND_FAILED;
        continue;
      }
      default:
        return AbortRound(ABORT_UNKNOWN);
    }
  }
}

// Spends the budget in rounds of at most ROUND_UNITS, with a chance to collect before each, and
// hands the remainder back through budget_io. A zero or negative budget runs no round and answers
// ROUND_CONTINUE. Raises are caught inside, as the function is noexcept.
int ScriptContext::Run(int32_t* budget_io, bool want_string, bool want_exception) noexcept {
  // An earlier Run that ended unfinished counted this context as suspended; that is undone before
  // it runs again.
  if (counted_suspended_) {
    counted_suspended_ = false;
    --globals.suspended_contexts;
  }
  if (ScriptEngineHook* observer = Hook(); observer != nullptr) observer->RunEntered(host_context, this);
  int32_t left = *budget_io > 0 ? *budget_io : 0;
  int result = ROUND_CONTINUE;
  Status raised(STATUS_OK);
  while (left > 0) {
    // A budget of two and a half times ROUND_UNITS gives two full rounds and a half one, if each
    // is used up.
    int32_t units = left < ROUND_UNITS ? left : ROUND_UNITS;
    const int32_t given = units;
    // The collector may run before the round counts: not inside a round
    // of a run that a host call nests this one in.
    int stop = 0;
    raised = RecoveryFrame::Run([&] { stop = globals.heap.CollectIfDue(); });
    if (raised.IsError()) break;
    if (stop != 0) {
      // The hook heard the collection end and asked to stop.
      result = ROUND_STOPPED;
      break;
    }
    SetRoundNesting(globals, globals.round_nesting + 1);
    raised = RecoveryFrame::Run([&] { result = RunRound(&units, want_string, want_exception); });
    // Outside the recovery frame, so the nesting also comes down after a round that raised.
    SetRoundNesting(globals, globals.round_nesting - 1);
    if (raised.IsError()) break;
    // An overdrawn round is charged what it was given: 100 units given and -3 left counts as 100
    // used, which keeps left from going below zero.
    const int32_t used = given - (units > 0 ? units : 0);
    left -= used;
    // A round that used nothing would come back the same.
    if (result != ROUND_CONTINUE || used == 0) break;
  }
  *budget_io = left;
  // Callers see a stop as an ordinary unfinished run. This precedes the test below so that a
  // stopped context is counted as suspended too.
  if (result == ROUND_STOPPED) result = ROUND_CONTINUE;
  if (ScriptEngineHook* observer = Hook(); observer != nullptr) observer->RunLeft(host_context, this);
  if (raised.IsError()) {
    // Reset can itself raise, so it gets its own recovery frame; lack of memory in either place is
    // what the caller is told.
    const Status reset = RecoveryFrame::Run([&] { Reset(nullptr, 0); });
    return raised == STATUS_NO_MEMORY || reset == STATUS_NO_MEMORY ? ROUND_NO_MEMORY : ROUND_FAILED;
  }
  if (result == ROUND_CONTINUE || result == ROUND_SUSPENDED) {
    counted_suspended_ = true;
    ++globals.suspended_contexts;
  }
  return result;
}
