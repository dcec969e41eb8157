// The state of one execution context as the interpreter keeps it: its
// registers, its evaluation stack of chained segments and its control stack
// of frames. Script calls push frames here, never native stack, so a run can
// stop after any instruction and continue where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/script/interpreter/engine_value.h"
#include "core/script/regexp/regexp_matcher.h"
#include "core/script/script_heap.h"

class DomRuntime;
class ScriptObjectModel;
struct PropertyEntry;
struct ScriptValue;
class ScriptEvalCompiler;
class ScriptEngineHook;
struct CompiledFunctionCell;
struct ScriptIdentifier;
struct ScriptEngineGlobals;

enum FrameKind : uint16_t {
  FRAME_HANDLER = 1,
  FRAME_EVAL = 2,
  FRAME_CALL = 3,
  FRAME_CONSTRUCT_RECORD = 4,
  FRAME_CONSTRUCT = 5,
  FRAME_DRIVER_CALL = 6,
  FRAME_HOST_ENTRY = 7,
  FRAME_NATIVE_DONE = 8,
  FRAME_REENTRY = 9,
};

enum RunCode : int {
  RUN_BUDGET_SPENT = 0,
  RUN_STOPPED = 1,
  RUN_UNCAUGHT = 2,
  RUN_ERROR = 3,
  RUN_ABORT = 4,
  RUN_CONTROL_OVERFLOW = 5,
  RUN_STACK_OVERFLOW = 6,
  RUN_DRIVER_CALL_RETURNED = 7,
  RUN_HOST_ENTRY_RETURNED = 8,
  RUN_CONVERT_NUMBER = 9,
  RUN_CONVERT_STRING = 10,
  RUN_CONVERT_DEFAULT = 11,
  RUN_CALL_GETTER = 12,
  RUN_CALL_SETTER = 13,
};

// Answers of a round.
enum RoundResult : int {
  ROUND_CONTINUE = 0,
  ROUND_UNDEFINED = 1,
  ROUND_FINISHED = 2,
  ROUND_FAILED = 3,
  ROUND_NO_MEMORY = 4,
  ROUND_SUSPENDED = 5,
  ROUND_STOPPED = 6,
  ROUND_EXCEPTION = 7,
};

// Call-state values; small values are a host call's signature cursor and
// 0xffff onward a list being read by CallWithArrayArgs.
inline constexpr uint32_t CALL_STATE_IDLE = 0;
inline constexpr uint32_t CALL_STATE_STARTED = 0x7ffffff8;
inline constexpr uint32_t CALL_STATE_HOST = 0x7ffffff9;
// GetNameWithThis waits for its getter's result (the call helper keeps the state).
inline constexpr uint32_t CALL_STATE_GETTER_THIS = 0x7ffffffa;
inline constexpr uint32_t CALL_STATE_LIST_FIRST = 0xffff;
inline constexpr uint32_t CALL_STATE_LIST_LAST = 0x1fffd;

// Code of user scripts (trust bit 0x200), whose frames never reach script-visible text.
inline constexpr uint16_t COMPILED_USER_SCRIPT = 0x200;

// Error kinds of raised errors.
enum ScriptErrorKind : int32_t {
  ERROR_KIND_ERROR = 0,
  ERROR_KIND_EVAL = 1,
  ERROR_KIND_RANGE = 2,
  ERROR_KIND_REFERENCE = 3,
  ERROR_KIND_SYNTAX = 4,
  ERROR_KIND_TYPE = 5,
  ERROR_KIND_URI = 6,
  ERROR_KIND_MEMORY = 9,
};

struct ControlFrame {
  CompiledFunctionCell* function;
  const uint32_t* address;
  ScriptCell* scope;
  ControlFrame* previous_handler;
  ScriptObjectCell* this_object;
  ScriptObjectCell* activation;
  EngineValue* frame_base;
  EngineValue* saved_top;
  uint32_t saved_call_state;
  int32_t argument_count;
  uint16_t kind;
};

struct ControlSegment {
  static constexpr int FRAMES = 20;
  ControlFrame frames[FRAMES];
  ControlSegment* below;
  ControlSegment* above;  // kept for reuse
};

struct StackSegment {
  uint32_t capacity;
  EngineValue* saved_top;  // where the top returns when the segment above is left
  StackSegment* below;
  StackSegment* above;  // kept for reuse
  EngineValue* Slots() noexcept { return reinterpret_cast<EngineValue*>(this + 1); }
  EngineValue* End() noexcept { return Slots() + capacity; }
};

// The function and the out record a native step routine works with.
struct NativeStepOut {
  const uint32_t* address = nullptr;
  uint32_t instruction = 0;
  int32_t error_kind = 0;
  int32_t message = 0;
};
struct FrameLocation;
class ScriptContext;

// The walk of a scope chain: a node's parent, and the object of the
// outermost node (null for an empty chain).
ScriptCell* ScopeParent(const ScriptCell* node) noexcept;
ScriptObjectCell* GlobalOfScope(ScriptCell* node) noexcept;
// A value vector of `count` values held inline, or with none (its values
// kept elsewhere). Raises -2.
ValueVectorCell* MakeValueNode(ScriptHeap& heap, uint32_t count, bool inline_values);
using NativeStepRoutine = int (*)(int state, ScriptContext* context, CompiledFunctionCell** function,
                                  NativeStepOut* out);

class ScriptContext : private RootHolder {
 public:
  static constexpr int MAX_CONTROL_SEGMENTS = 500;
  static constexpr uint32_t FIRST_STACK_SLOTS = 160;

  // The stacks are made by Init; the context marks every cell it holds.
  ScriptContext(ScriptEngineGlobals& globals, ScriptObjectModel& objects) noexcept;
  ~ScriptContext() override;
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // The first stack segment (its first slot undefined) and the base handler
  // frame; STATUS_NO_MEMORY when either cannot be had.
  Status Init(GlobalObjectCell* runtime);

  // A context for the runtime: its stacks, and the three helpers (the
  // conversion, getter-call and setter-call functions) made from the
  // programs over a scope of the runtime alone. Raises -2; a half-made
  // context goes with the raise.
  static Own<ScriptContext> Create(ScriptEngineGlobals& globals, ScriptObjectModel& objects, GlobalObjectCell* runtime,
                                   DomRuntime* host_context, ScriptObjectCell* this_object,
                                   CompiledFunctionCell* const helper_programs[3]);
  // The context for the host's own property operations: no runtime, host
  // or helpers.
  static Own<ScriptContext> CreateDefault(ScriptEngineGlobals& globals, ScriptObjectModel& objects);

  // A frame of the kind with every other field none, or null at the limit
  // of segments; raises -2 when a new segment cannot be had.
  ControlFrame* PushFrame(uint16_t kind) {
    ControlFrame* next = frame_top + 1;
    if (!(next < control_segment->frames + ControlSegment::FRAMES)) {
      next = FirstFrameAbove();
      if (next == nullptr) return nullptr;
    }
    *next = ControlFrame{};
    next->kind = kind;
    frame_top = next;
    return next;
  }
  void PopFrame() noexcept {
    if (frame_top == &control_segment->frames[0]) {
      PopFrameBelow();
    } else {
      --frame_top;
    }
  }
  // The registers a frame brings back when it is left, and the handler.
  void SaveRegisters(ControlFrame* frame, const uint32_t* address) const noexcept {
    frame->argument_count = argument_count;
    frame->function = function;
    frame->scope = scope;
    frame->activation = activation;
    frame->frame_base = frame_base;
    frame->this_object = this_object;
    frame->address = address;
    frame->previous_handler = handler;
  }
  // Takes back the registers a call or handler frame saved.
  void RestoreRegisters(const ControlFrame& frame) noexcept {
    argument_count = frame.argument_count;
    function = frame.function;
    scope = frame.scope;
    activation = frame.activation;
    frame_base = frame.frame_base;
    this_object = frame.this_object;
    pc = frame.address;
  }
  // Moves the stack to a segment with room for n more slots, carrying the
  // slots from carry_from to the top, which move by *moved; false when no
  // segment can be had.
  bool GrowValueStack(uint32_t n, EngineValue* carry_from, ptrdiff_t* moved) noexcept;
  uint32_t FreeSlots() const noexcept { return static_cast<uint32_t>(stack_segment->End() - (stack_top + 1)); }

  void SetPendingError(int32_t kind, int32_t message, StringCell* text = nullptr) noexcept {
    pending_error_kind = kind;
    pending_error_message = message;
    pending_error_text = text;
  }
  // Stops the run after the current instruction; it answers as a stop, and
  // a later run continues there.
  void RequestStop() noexcept {
    stop_flag = true;
    suspend_flag = false;
    budget = 0;
  }
  // A host access to the object that must wait: the value goes to the
  // host's resume entry when the access runs again; the round ends and the
  // run answers ROUND_SUSPENDED.
  void SuspendForHost(const EngineValue& pending, ScriptObjectCell* object) noexcept {
    pending_host_value = pending;
    pending_host_object = object;
    suspend_flag = true;
    stop_flag = false;
    budget = 0;
  }
  // The kept value, once, when the access resumed is one to that object.
  bool TakePendingHostValue(const ScriptObjectCell* object, EngineValue* out) noexcept {
    if (pending_host_object == nullptr || pending_host_object != object) return false;
    *out = pending_host_value;
    pending_host_value.SetUndefined();
    pending_host_object = nullptr;
    return true;
  }
  // The pools of reused cells: activation records (value vectors chained
  // by their link) and chained records (chained by their first word). A
  // take makes a new cell when its pool is empty and raises -2.
  // A pooled or new slot record linked to `link`.
  ValueVectorCell* TakeActivation(ScriptCell* link = nullptr) {
    ValueVectorCell* record = slot_pool;
    if (record == nullptr) {
      record = NewActivation();
    } else {
      slot_pool = static_cast<ValueVectorCell*>(record->link);
    }
    record->link = link;
    return record;
  }
  void ReturnActivation(ValueVectorCell* record) noexcept {
    record->count = 0;
    record->values = nullptr;
    record->link = slot_pool;
    slot_pool = record;
  }
  // A pooled or new record holding the three words, each written once.
  ChainedRecordCell* TakeChained(ScriptCell* next, ScriptCell* second = nullptr,
                                 ScriptCell* third = nullptr) {
    ChainedRecordCell* record = record_pool;
    if (record == nullptr) {
      record = NewChained();
    } else {
      record_pool = static_cast<ChainedRecordCell*>(record->words[0]);
    }
    record->words[0] = next;
    record->words[1] = second;
    record->words[2] = third;
    return record;
  }
  void ReturnChained(ChainedRecordCell* record) noexcept {
    record->words[0] = record_pool;
    record->words[1] = nullptr;
    record->words[2] = nullptr;
    record_pool = record;
  }
  // The context whose interpreter runs now (the innermost of nested runs), or null.
  static ScriptContext* Running() noexcept;
  // Bit 5 of the running program's flags, and whether a name that no object
  // holds is being stored on the global object; a null context reads the
  // one running now, and with none both are false.
  static bool ProgramFlag5(const ScriptContext* context) noexcept;
  static bool InScopeStore(const ScriptContext* context) noexcept;
  bool in_scope_store = false;
  ScriptObjectCell* GetGlobalObject() const noexcept { return GlobalOfScope(scope); }
  // Past `skip` nodes of the scope chain, the first node whose object has
  // the name (hosts asked as any access asks them); null when none has.
  // With `value`, *value_known tells whether the look-up gave the value a
  // get on the node's object would give, and *value holds it; with `own`,
  // the entry that holds it when it is the object's own.
  ScopeNodeCell* FindInScope(ScriptIdentifier* name, uint32_t skip, EngineValue* value = nullptr,
                             bool* value_known = nullptr, PropertyEntry* own = nullptr);
  // Ends the run with a report: hook event 7 with the script and line of
  // the current position (0 when unknown), then the message sink.
  void Abort(std::u16string_view message);

  ScriptEngineGlobals& globals;
  ScriptObjectModel& objects;
  GlobalObjectCell* runtime = nullptr;

  // Registers.
  CompiledFunctionCell* function = nullptr;
  const uint32_t* pc = nullptr;
  ScriptCell* scope = nullptr;
  ControlFrame* handler = nullptr;
  ScriptObjectCell* this_object = nullptr;
  ScriptObjectCell* activation = nullptr;
  EngineValue* frame_base = nullptr;
  EngineValue* stack_top = nullptr;
  uint32_t call_state = CALL_STATE_IDLE;
  int32_t argument_count = 0;
  ControlFrame* frame_top = nullptr;
  int32_t budget = 0;
  ControlSegment* control_segment = nullptr;
  StackSegment* stack_segment = nullptr;
  bool suspend_flag = false;
  bool stop_flag = false;
  // Set when the run's abort was reported where it happened.
  bool abort_reported = false;
  int32_t pending_error_kind = 0;
  int32_t pending_error_message = 0;
  StringCell* pending_error_text = nullptr;
  int32_t request_count = 0;
  EngineValue request[3];
  ScriptObjectCell* helpers[3] = {};
  EngineValue last_value;
  DomRuntime* host_context = nullptr;
  // Reused cells: stack-slot nodes (chained by their link) and call
  // records (chained by their first word).
  ValueVectorCell* slot_pool = nullptr;
  ChainedRecordCell* record_pool = nullptr;
  // Where a property word last found its name in a short table, by the
  // word's address: the block's place in the chain and the entry's. Only a
  // guess, tried against the table before it is searched.
  struct PropertyHint {
    const uint32_t* pc = nullptr;
    uint32_t block = 0;
    uint32_t entry = 0;
  };
  static constexpr uint32_t PROPERTY_HINTS = 256;
  PropertyHint property_hints[PROPERTY_HINTS];

  // Set by a hook that handled an error event: the run goes on without
  // throwing.
  bool debugger_continue = false;
  // What the run reaches outside the object model.
  ScriptEvalCompiler* eval_compiler = nullptr;
  // A hook of this context's own; without one the engine's hook, so that a
  // hook installed or removed later reaches every context at once.
  ScriptEngineHook* hook = nullptr;
  ScriptEngineHook* Hook() const noexcept;
  // Two code words of the native protocol: ReturnFromNative and NativeStep 1.
  uint32_t native_words[2];

  // The frames of the running code, innermost first: the registers (as a
  // frame of kind FRAME_CALL at the current instruction), then every saved
  // frame from the newest to the oldest. False after the oldest.
  struct FrameCursor {
    const ControlSegment* segment = nullptr;
    int index = -1;
    bool started = false;
  };
  bool NextFrame(FrameCursor* cursor, ControlFrame* out) const noexcept;
  // Frames that name code the script ran: neither handler nor entry frames.
  static bool IsCounted(const ControlFrame& frame) noexcept {
    return frame.kind != FRAME_HANDLER && frame.kind != FRAME_HOST_ENTRY && frame.function != nullptr;
  }
  // A saved frame's address is its return address; the instruction before it ran.
  void GetFrameLocation(const ControlFrame& frame, bool saved, FrameLocation* out) const noexcept;
  // The line of the innermost counted frame that has one, or -1; with out,
  // the location of the last frame examined.
  int32_t GetCurrentLine(FrameLocation* out) const noexcept;
  // The counted frame at the depth from the outermost; false past the innermost.
  bool GetFrameAt(uint32_t depth, ControlFrame* out) const noexcept;
  // Up to `limit` counted frames' locations, innermost first, into a buffer
  // the context keeps; answers how many (0 when the buffer cannot be had).
  uint32_t GetBacktrace(uint32_t limit) noexcept;
  const FrameLocation* Backtrace() const noexcept { return backtrace_; }
  // The stack-trace text of the counted frames. Frames of user scripts and
  // local file addresses stay out of it, as the text can reach scripts.
  StringCell* BuildStackTrace();

  // ---- Preparing and running ----
  // Ready to run the program from its start: one entry frame at the bottom,
  // a fresh value stack, a scope of the global object. Calls the reset
  // drops are left. Raises -2.
  void Reset(CompiledFunctionCell* program, int32_t count);
  // The scope grows by a node per non-null scope object, the last innermost.
  void PrepareProgram(CompiledFunctionCell* program, ScriptObjectCell* const* scope_objects, uint32_t count);
  // A call of the function with the global object as this. Raises -2.
  void PrepareCall(ScriptObjectCell* function, uint32_t count, const EngineValue* arguments);
  // One round of at most *units budget units (what is left comes back):
  // runs the interpreter, carrying out conversions, accessor calls and
  // errors, until the round ends. Answers a ROUND_ code; a raised -2 passes.
  int RunRound(int32_t* units, bool want_string, bool want_exception);
  // Rounds of at most ROUND_UNITS of the budget until it is spent or the
  // run ends; the budget comes back with the units left. Answers
  // ROUND_CONTINUE (budget spent or stopped: run again to continue),
  // ROUND_UNDEFINED, ROUND_FINISHED, ROUND_FAILED (reported),
  // ROUND_NO_MEMORY, ROUND_SUSPENDED or ROUND_EXCEPTION. Never raises: a
  // raise ends the run and leaves the context reset.
  static constexpr int32_t ROUND_UNITS = 100;
  int Run(int32_t* budget, bool want_string, bool want_exception) noexcept;
  // ---- Host entries ----
  void SetRuntime(GlobalObjectCell* new_runtime, DomRuntime* host) noexcept {
    runtime = new_runtime;
    host_context = host;
  }
  // The value on top of the value stack for the host: 0, or -2.
  int32_t GetReturnValue(ScriptValue* out) const noexcept;
  // True when the running code and the code of every saved frame carry at
  // least the trust level (flag bits 0x300; the engine's own code 0x300).
  bool AllFramesAtLeast(uint16_t level) const noexcept;
  // Counted among the engine's suspended contexts until it runs again.
  bool CountedSuspended() const noexcept { return counted_suspended_; }
  // An engine-made call in a frame of kind 6; its result is pushed when
  // keep is set. False when the control stack is full (the run aborted).
  bool CallHelper(ScriptObjectCell* function, uint32_t count, const EngineValue* arguments, bool keep);
  void PopHelperFrame();
  // Continues in the exception handling with the value thrown.
  bool Throw(const EngineValue& value);
  // An Error-class object of this runtime gets "stacktrace", the trace of
  // the frames now; other objects (host objects too) are left as they are.
  void MarkThrown(const EngineValue& value);
  bool IsExceptionProgram(const CompiledFunctionCell* code) const noexcept {
    return code != nullptr && code == exception_program_;
  }
  // Gives the instruction that waits at pc (a host get, put or call that
  // suspended) its result, and moves past it. False when the instruction
  // is none that waits; nothing then changes.
  bool DeliverResult(const EngineValue& value);

  // The this object given when the context was made.
  ScriptObjectCell* given_this = nullptr;
  // What a host failure left to be thrown.
  EngineValue pending_exception;
  // The runtime error the hook was last told of (event 5), kept apart from
  // the host's pending one so that neither can be thrown for the other;
  // the debugger's exception queries answer it.
  EngineValue exception_value;
  // The last for-in list made over a chain of objects without hosts, the
  // object it was made for and the keys of its chain then (each object,
  // its entry count, each entry's key and flags): a start over the same
  // keys takes the same list.
  ScriptObjectCell* for_in_object = nullptr;
  ScriptCell* for_in_list = nullptr;
  ScriptCell* for_in_keys = nullptr;
  // What a suspended host access handed back, and the object it was made to.
  EngineValue pending_host_value;
  ScriptObjectCell* pending_host_object = nullptr;
  bool running = false;

  // The regular-expression match suspended for lack of budget. The one for
  // a regexp and a text drops a suspended match of any other pair first;
  // the pair is only compared, never followed.
  RegExpResumeState& GetMatchState() noexcept { return match_state_; }
  RegExpResumeState& MatchStateFor(const ScriptCell* regexp, const ScriptCell* text) noexcept {
    if (match_regexp_ != regexp || match_text_ != text) {
      match_state_.Clear();
      match_regexp_ = regexp;
      match_text_ = text;
    }
    return match_state_;
  }

  int ControlSegmentCount() const noexcept { return control_segments_; }
  StackSegment* FirstStackSegment() const noexcept { return first_stack_; }

 private:
  void MarkReferences(ScriptHeap& heap) override;
  void FreeStacks() noexcept;
  // The slow halves of the frame and pool operations above.
  ControlFrame* FirstFrameAbove();
  void PopFrameBelow() noexcept;
  ValueVectorCell* NewActivation();
  ChainedRecordCell* NewChained();
  void LeaveFrames(ControlFrame* down_to);
  int RunInterpreter(Status* raised);
  int AbortRound(std::u16string_view message);
  bool ThrowError(int32_t kind, int32_t message);

  CompiledFunctionCell* exception_program_ = nullptr;
  bool counted_suspended_ = false;
  RegExpResumeState match_state_;
  const ScriptCell* match_regexp_ = nullptr;
  const ScriptCell* match_text_ = nullptr;

  FrameLocation* backtrace_ = nullptr;
  uint32_t backtrace_capacity_ = 0;
  int control_segments_ = 0;
  ControlSegment* first_control_ = nullptr;
  StackSegment* first_stack_ = nullptr;
};
