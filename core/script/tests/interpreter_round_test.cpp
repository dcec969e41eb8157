/*
 * Drives script contexts in rounds limited by a count of units, then checks the answer, the value
 * at stack_top, the console reports and the cells left behind. A program is compiled, placed in a
 * context by Reset or a Prepare call, and run again while the answer is ROUND_CONTINUE. The
 * context keeps pc, stack and frames between rounds, so a test can stop midway, inspect them and
 * go on. Host functions, hooks and allocation limits stop or fail a run at a chosen point.
 * RunRound lets a lack of memory pass out to a RecoveryFrame, while Run turns it into an answer.
 */
#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"

#include "core/script/interpreter/script_errors.h"
#include "core/script/tests/interpreter_console.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;
using interpreter_test::Narrow;

// A context driven by its own run loop.
struct RoundMachine : Machine {
  RoundMachine() { InstallHelpers(); }
  // The units are what one round may spend, not the whole run: a program given one unit still
  // comes back with its final answer, because rounds repeat until the answer is something other
  // than ROUND_CONTINUE.
  int Rounds(const char* source, int32_t units = 100000, bool want_string = true, bool want_exception = false) {
    return RunRounds(source, units, want_string, want_exception);
  }
  // Goes on from whatever state the context holds, so the caller must first have placed a program
  // or call in it, or have left a run stopped there.
  int Continue(int32_t units, bool want_string = true, bool want_exception = false) {
    return ContinueRounds(units, want_string, want_exception);
  }
  // stack_top points at the top value itself, not one past it, so after a finished run this reads
  // the completion value, and after a wanted exception the thrown one.
  std::string Top() { return ValueText(*context.stack_top); }
};

TEST(InterpreterRoundTest, ProgramResults) {
  struct Case {
    const char* source;
    int answer;
    const char* top;
  };
  // The objects with toString, valueOf and accessors make the run call script functions in the
  // middle of an instruction. In the accessor row the setter stores 3 in b and the getter gives 5,
  // hence 8. Undefined has an answer of its own, apart from ROUND_FINISHED.
  const Case cases[] = {
      {"6 * 7", ROUND_FINISHED, "42"},
      {"undefined", ROUND_UNDEFINED, "undefined"},
      {"'x' + 1", ROUND_FINISHED, "x1"},
      {"({ toString: function () { return 'text'; } })", ROUND_FINISHED, "text"},
      {"var o = { get a() { return 5; }, set a(v) { this.b = v; } }; o.a = 3; o.a + o.b", ROUND_FINISHED, "8"},
      {"with ({ get f() { return function () { return 1; }; } }) f()", ROUND_FINISHED, "1"},
      {"({ valueOf: function () { return 2; } }) == 2", ROUND_FINISHED, "true"},
      {"({ valueOf: function () { return 2; } }) * 3", ROUND_FINISHED, "6"},
      {"try { x; } catch (e) { e.message }", ROUND_FINISHED, "Statement on line 1: Undefined variable: x\nBacktrace:\n  ..."},
      // The trace names the function the error arose in.
      {"function f() { x; } try { f(); } catch (e) { e.stacktrace }", ROUND_FINISHED, "  In function f  ..."},
      {"try { null.p; } catch (e) { e.message }", ROUND_FINISHED,
       "Statement on line 1: Cannot convert undefined or null to Object\nBacktrace:\n  ..."},
  };
  for (const Case& c : cases) {
    // Mode 0 gives each round plenty of units, mode 1 a single unit, and mode 2 a single unit with
    // a collection each round. All three must agree, so no state may be lost at a stop and no cell
    // still in use may be freed there.
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(std::string(c.source) + " mode " + std::to_string(mode));
      RoundMachine machine;
      machine.collect_each_round = mode == 2;
      EXPECT_EQ(machine.Rounds(c.source, mode == 0 ? 100000 : 1), c.answer);
      EXPECT_EQ(machine.Top(), c.top);
    }
  }
}

// The budget runs out inside a loop that has no other way to end, so the place of the stop is
// decided by the loop's jump alone.
TEST(InterpreterRoundTest, AnEndlessLoopGivesEachRoundBackAtItsJump) {
  RoundMachine machine;
  CompiledFunctionCell* program = machine.Compile("var n = 0; for (;;) n++;");
  machine.context.Reset(program, 0);
  const uint32_t* stop = nullptr;
  for (int round = 0; round < 4; ++round) {
    int32_t units = 50;
    ASSERT_EQ(machine.context.RunRound(&units, false, false), ROUND_CONTINUE);
    EXPECT_EQ(units, 0);
    // The first round has no earlier stop to compare with. From the second on, pc must be the
    // same, as the loop has a single jump where a round can end.
    if (round > 0) {
      EXPECT_EQ(machine.context.pc, stop);
    }
    stop = machine.context.pc;
  }
}

TEST(InterpreterRoundTest, PrepareCallCallsWithTheArguments) {
  RoundMachine machine;
  // Run only for what it leaves on the global object: the function f, and g, which holds the
  // global this for the comparison inside f.
  ASSERT_EQ(machine.Evaluate("function f(a, b) { return a * 10 + b + (this === g); } var g = this; 0"), "0");
  EngineValue f;
  machine.model.GetNamed(machine.context, machine.runtime, machine.Name("f"), &f);
  const EngineValue arguments[2] = {EngineValue::Int32(3), EngineValue::Int32(4)};
  // No this is passed, so the function sees the global object and the comparison with g adds 1: 3
  // * 10 + 4 + 1 is 35.
  machine.context.PrepareCall(static_cast<ScriptObjectCell*>(f.AsCell()), 2, arguments);
  // The prepared call is run like a program, and its return value becomes the completion value. No
  // string is asked for, so the number is left as it is and Top turns it into text.
  EXPECT_EQ(machine.Continue(1000, false), ROUND_FINISHED);
  EXPECT_EQ(machine.Top(), "35");
}

TEST(InterpreterRoundTest, PrepareProgramPutsScopeObjectsInside) {
  RoundMachine machine;
  ScriptObjectCell* outer = machine.model.MakeObject(machine.context, nullptr, OBJECT_CLASS_OBJECT);
  ScriptObjectCell* inner = machine.model.MakeObject(machine.context, nullptr, OBJECT_CLASS_OBJECT);
  machine.model.DefineNamed(machine.context, outer, machine.Name("v"), EngineValue::Int32(1), 0);
  machine.model.DefineNamed(machine.context, outer, machine.Name("w"), EngineValue::Int32(2), 0);
  machine.model.DefineNamed(machine.context, inner, machine.Name("v"), EngineValue::Int32(10), 0);
  // Later entries lie further inside, and a null entry adds no node to the chain. With v as 10 in
  // the inner object and w as 2 only in the outer one, the program gives 12.
  ScriptObjectCell* const scopes[3] = {outer, nullptr, inner};
  machine.context.PrepareProgram(machine.Compile("v + w"), scopes, 3);
  // The chain is inner, outer, global: a skip passes over nodes, and the
  // global object is the outermost node's.
  ScriptContext& context = machine.context;
  // The second argument is how many nodes to pass over from the innermost one. With 0 the inner v
  // hides the outer one, and with 1 the search begins at the outer node.
  ScopeNodeCell* found = context.FindInScope(machine.Name("v"), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->object, inner);
  found = context.FindInScope(machine.Name("v"), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->object, outer);
  // Three nodes are passed over and the chain has no more, so the search ends empty although two
  // of the objects do have a v.
  EXPECT_EQ(context.FindInScope(machine.Name("v"), 3), nullptr);
  EXPECT_EQ(context.FindInScope(machine.Name("nowhere"), 0), nullptr);
  EXPECT_EQ(context.GetGlobalObject(), machine.runtime);
  EXPECT_EQ(machine.Continue(1000), ROUND_FINISHED);
  EXPECT_EQ(machine.Top(), "12");
}

// A reset leaves the calls it drops: their activations end.
TEST(InterpreterRoundTest, ResetLeavesTheCallsItDrops) {
  RoundMachine machine;
  CompiledFunctionCell* program = machine.Compile("function f(n) { var a = arguments; for (;;) n++; } f(1)");
  machine.context.Reset(program, 0);
  // Enough units to get into f, whose loop has no end, so the round must stop with the call still
  // open.
  int32_t units = 20;
  ASSERT_EQ(machine.context.RunRound(&units, false, false), ROUND_CONTINUE);
  EngineValue f;
  machine.model.GetNamed(machine.context, machine.runtime, machine.Name("f"), &f);
  auto* function = static_cast<FunctionObjectCell*>(f.AsCell());
  // Shows that the call is live before the reset. Without this check, the null expected below
  // could also come from a call that had never begun.
  ASSERT_NE(function->activation, nullptr);
  machine.context.Reset(machine.Compile("1"), 0);
  EXPECT_EQ(function->activation, nullptr);
  // The context must be usable again after dropping a call, so the newly placed program is run to
  // its end.
  EXPECT_EQ(machine.Continue(10), ROUND_FINISHED);
}

TEST(InterpreterRoundTest, ErrorEventsTellTheHook) {
  class StopAtErrors : public ScriptEngineHook {
   public:
    // Event 5 is the error event. Answering 0 for it makes the round return ROUND_STOPPED, and
    // answering 1 for the others lets the run go on.
    int EngineEvent(int event, uint32_t, uint32_t line) override {
      if (event == 5) lines.push_back(line);
      return event == 5 ? 0 : 1;
    }
    std::vector<uint32_t> lines;
  };
  RoundMachine machine;
  StopAtErrors hook;
  machine.context.hook = &hook;
  // The error is thrown before the round stops; the next round runs the handler.
  EXPECT_EQ(machine.Rounds("var r = 'none';\ntry { x; } catch (e) { r = 'caught'; }\nr"), ROUND_STOPPED);
  // One entry, so the error is told once, with the source line of the try statement where x is
  // read.
  EXPECT_EQ(hook.lines, std::vector<uint32_t>{2});
  EXPECT_EQ(machine.Continue(1000), ROUND_FINISHED);
  EXPECT_EQ(machine.Top(), "caught");
}

using InterpreterRoundReportTest = interpreter_test::ScriptConsoleTest;

TEST_F(InterpreterRoundReportTest, UncaughtExceptionsAndAborts) {
  struct Case {
    const char* source;
    bool want_exception;
    int answer;
    const char* report;
  };
  // With want_exception the thrown value is handed to the caller and nothing is written to the
  // console. Without it the same throw becomes a report and a failed run, where a string is shown
  // in quotes and a number is not. Stack overflow is no script exception and has a report of its
  // own.
  const Case cases[] = {
      {"throw 42", true, ROUND_EXCEPTION, nullptr},
      {"throw 42", false, ROUND_FAILED, "Unhandled exception: 42"},
      {"throw 'no'", false, ROUND_FAILED, "Unhandled exception: \"no\""},
      {"function f() { f(); } f()", false, ROUND_FAILED, "Abort (control stack overflow).\r\nScript terminated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Each row compares the whole list of messages, so those of the row before must go first.
    console_.Clear();
    RoundMachine machine;
    EXPECT_EQ(machine.Rounds(c.source, 100000, false, c.want_exception), c.answer);
    // A null report marks the row whose exception goes to the caller, which finds the thrown 42 on
    // top of the stack.
    if (c.report == nullptr) {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(machine.Top(), "42");
    } else {
      EXPECT_EQ(Messages(), std::vector<std::string>{c.report});
    }
  }
}

// The control stack holds 10,000 frames, the bottom one among them: 9,999
// calls enter and the next one aborts the run.
TEST_F(InterpreterRoundReportTest, TheControlStackHoldsTenThousandFrames) {
  RoundMachine machine;
  // The counter rises after a call has entered and before the next one is tried, so its last value
  // is the number of calls that got a frame. The program itself holds the bottom frame, which
  // leaves 9,999 of the 10,000.
  EXPECT_EQ(machine.Rounds("var depth = 0; function f() { depth = depth + 1; f(); } f()", 100000, false), ROUND_FAILED);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Abort (control stack overflow).\r\nScript terminated."});
  EXPECT_EQ(machine.context.ControlSegmentCount(), ScriptContext::MAX_CONTROL_SEGMENTS);
  PropertyEntry entry;
  // Looks the variable up in the global object's property table, so that no more script has to run
  // in a context that has just aborted.
  ASSERT_TRUE(PropertyTable::FindName(machine.runtime->properties,
                                      machine.globals.identifiers.FindOrIntern(std::string_view("depth")), &entry));
  EXPECT_EQ(entry.Value().ToNumber(), 9999);
}

// Host failures raised in a call become errors scripts catch; -4000 aborts.
TEST_F(InterpreterRoundReportTest, RaisedHostStatuses) {
  struct Case {
    int32_t status;
    const char* expected;
  };
  const Case cases[] = {
      {STATUS_SCRIPT_READ_REFUSED.Value(), "Security error: attempted to read protected variable"},
      {STATUS_SCRIPT_WRITE_REFUSED.Value(), "Security error: attempted to write protected variable"},
      {STATUS_SCRIPT_DELETE_REFUSED.Value(), "Security error: attempted to delete protected variable"},
      {STATUS_HOST_FAILURE.Value(), "Unspecified failure in DOM"},
      {STATUS_OBJECT_TOO_LARGE.Value(), "Object too large (implementation limit)"},
      {STATUS_HOST_READ_EXCEPTION.Value(), "Implementation error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    RoundMachine machine;
    // The callback has a return type but no return statement, which works only because
    // RaiseFailure does not come back: it leaves the callback through the engine's recovery path.
    machine.AddHostFunction("fail", [&](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) -> int32_t {
      RaiseFailure(Status(c.status));
    });
    // The script reads e.message, so the status must have been turned into an error object by the
    // time the handler begins. The message then reaches the top of the stack through r.
    EXPECT_EQ(machine.Rounds("var r; try { fail(); } catch (e) { r = e.message; } r"), ROUND_FINISHED);
    EXPECT_EQ(machine.Top(), c.expected);
  }
  RoundMachine machine;
  // This status is not turned into an error: the empty catch clause below would have swallowed one
  // and let the run finish, yet the answer is ROUND_FAILED.
  machine.AddHostFunction("fail", [](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) -> int32_t {
    RaiseFailure(Status(STATUS_COMPILE_ERROR));
  });
  console_.Clear();
  EXPECT_EQ(machine.Rounds("try { fail(); } catch (e) {}"), ROUND_FAILED);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Abort (reason unknown).\r\nScript terminated."});
  // Out of memory passes to the host entry.
  RoundMachine exhausted;
  exhausted.AddHostFunction("fail", [](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) -> int32_t {
    RaiseFailure(Status(STATUS_NO_MEMORY));
  });
  // The status leaves the host function, the round and the helper that repeats rounds, and comes
  // out as the result of the surrounding frame. Rounds gives no answer in that case.
  Status status = RecoveryFrame::Run([&] { exhausted.Rounds("fail()"); });
  EXPECT_EQ(status, STATUS_NO_MEMORY);
}

// A join that finds no memory passes the failure up out of the round, as
// every allocation of a run does.
TEST(InterpreterRoundTest, AJoinOutOfMemoryLeavesTheRound) {
  RoundMachine machine;
  const size_t heap_limit = CoreAllocator::HeapLimit();
  const size_t allocation_limit = CoreAllocator::AllocationLimit();
  // Leaves 8 MiB above what is in use now. The text doubles from two characters, so 22 joins make
  // it 2^23 characters long, which no longer fits even at one byte each.
  CoreAllocator::SetLimits(CoreAllocator::HeapBytes() + (size_t{8} << 20), allocation_limit);
  int answer = 0;
  Status status = RecoveryFrame::Run(
      [&] { answer = machine.Rounds("function f() { var s = 'ab'; for (;;) s = s + s; } f()"); });
  // The old limits come back before the checks, since the test library and later tests allocate
  // from here on.
  CoreAllocator::SetLimits(heap_limit, allocation_limit);
  EXPECT_EQ(status, STATUS_NO_MEMORY);
  // The failure left Rounds before it could return, so the assignment never took place and the
  // initial value is still there.
  EXPECT_EQ(answer, 0);
}

}  // namespace

namespace {

// A result handed to an instruction that waits takes the place the
// instruction gives its result, and the run goes on after it.
TEST(InterpreterDeliverTest, ResultsReachTheWaitingInstruction) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // The delivered value is 42, so the rows give 42 + 1, 2 * 42 and 42 + 1. The first two wait in a
  // host call and the third in reading a name, which must take the result in the same way.
  const Case cases[] = {
      {"var r = wait(5) + 1; r", "43"},
      {"var r = 0; r = 2 * wait(1, 2, 3); r", "84"},
      {"var x = 1; var r = slow + x; r", "43"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Machine machine;
    // CALL_SUSPEND stops the run inside the call instruction. The undefined stored in the result
    // must not show in the outcome, as the delivered value takes that place.
    machine.AddHostFunction("wait", [](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result, bool) {
      result->type = ScriptValue::UNDEFINED;
      return CALL_SUSPEND;
    });
    // Defined as 0, so that a read which did not wait would give 0 + 1 and fail the row.
    machine.DefineGlobal("slow", EngineValue::Int32(0));
    ScriptIdentifier* slow = machine.Name("slow");
    bool waiting = true;
    // The host that keeps a read waiting suspends the context.
    machine.model.wait_on_name = [&](ScriptIdentifier* name) {
      // Names are compared by pointer, which relies on Machine::Name and the compiler giving the
      // same identifier for the same text. Other names are read without waiting.
      if (!waiting || name != slow) return false;
      machine.context.suspend_flag = true;
      return true;
    };
    CompiledFunctionCell* program = machine.Compile(c.source);
    ASSERT_TRUE(machine.Prepare(program));
    ASSERT_EQ(machine.RunToEnd(), RUN_STOPPED);
    // Later reads of the name must not stop the run again once the result has been handed over.
    waiting = false;
    EXPECT_TRUE(machine.context.DeliverResult(EngineValue::Int32(42)));
    // The mark of a pending call must be gone, or the context would still count as waiting when
    // the run resumes.
    EXPECT_EQ(machine.context.call_state, CALL_STATE_IDLE);
    ASSERT_EQ(machine.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
    EXPECT_EQ(machine.result, c.expected);
  }
}

TEST(InterpreterDeliverTest, AnInstructionThatDoesNotWaitTakesNothing) {
  Machine machine;
  // The program is put together by hand so that pc rests on PushInt, an instruction that has
  // nothing to wait for.
  std::vector<uint32_t> words = {MakeInstruction(Opcode::PushInt, 1), MakeInstruction(Opcode::Return)};
  ASSERT_TRUE(machine.Prepare(machine.MakeRecord(words, {}, 4)));
  EngineValue* top = machine.context.stack_top;
  const uint32_t* pc = machine.context.pc;
  // Refusal must leave no trace: had the value been pushed or pc moved before the check, the
  // program would go on with a wrong stack.
  EXPECT_FALSE(machine.context.DeliverResult(EngineValue::Int32(9)));
  EXPECT_EQ(machine.context.stack_top, top);
  EXPECT_EQ(machine.context.pc, pc);
}

}  // namespace

namespace {

// A context made for a runtime has its helpers and the this it was given.
TEST(InterpreterContextTest, CreateMakesTheHelpersOverTheRuntime) {
  Machine machine;
  machine.InstallHelpers();
  CompiledFunctionCell* programs[3];
  for (int i = 0; i < 3; ++i) {
    // Each helper is a function object whose code is the compiled program. Only the programs are
    // passed to Create, which makes new function objects over them, as the comparison of helpers
    // below shows.
    programs[i] = static_cast<CompiledFunctionCell*>(static_cast<FunctionObjectCell*>(machine.context.helpers[i])->code);
  }
  ScriptObjectCell* self = machine.model.MakeObject(machine.context, nullptr, OBJECT_CLASS_OBJECT);
  machine.model.DefineNamed(machine.context, self, machine.Name("v"), EngineValue::Int32(3), 0);
  Own<ScriptContext> context;
  // Create allocates and may raise, so it has to run inside a recovery frame. The pointer is
  // declared outside it to keep the context afterwards.
  ASSERT_EQ(RecoveryFrame::Run([&] {
              context = ScriptContext::Create(machine.globals, machine.model, machine.runtime, nullptr, self, programs);
            }),
            STATUS_OK);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(context->helpers[i], nullptr);
    EXPECT_NE(context->helpers[i], machine.context.helpers[i]);
  }
  // this.v is 3 from the object given to Create, the getter gives 4 and valueOf gives 1, so the
  // sum is 30 + 4 + 100, or 134. A wrong part would show in its own decimal place.
  CompiledFunctionCell* program =
      machine.Compile("var o = { get a() { return 4; } }; this.v * 10 + o.a + ({ valueOf: function () { return 1; } }) * 100");
  context->Reset(program, 0);
  int32_t units = 100000;
  EXPECT_EQ(context->RunRound(&units, false, false), ROUND_FINISHED);
  EXPECT_EQ(context->stack_top->AsNumber(), 134);
  // A collection keeps what the new context holds.
  machine.globals.heap.Collect(false);
  context->Reset(program, 0);
  units = 100000;
  EXPECT_EQ(context->RunRound(&units, false, false), ROUND_FINISHED);
  EXPECT_EQ(context->stack_top->AsNumber(), 134);
}

// A context deleted mid-run ends the calls it holds.
TEST(InterpreterContextTest, DeletingAContextLeavesItsCalls) {
  Machine machine;
  machine.InstallHelpers();
  // The helper programs are left null, which Create accepts. The script below uses neither getters
  // nor object conversions, so it does not need them.
  CompiledFunctionCell* programs[3] = {};
  Own<ScriptContext> context;
  ASSERT_EQ(RecoveryFrame::Run([&] {
              context = ScriptContext::Create(machine.globals, machine.model, machine.runtime, nullptr, nullptr, programs);
            }),
            STATUS_OK);
  context->Reset(machine.Compile("function f(n) { var a = arguments; for (;;) n++; } f(1)"), 0);
  int32_t units = 20;
  ASSERT_EQ(context->RunRound(&units, false, false), ROUND_CONTINUE);
  EngineValue f;
  // The function is looked up through the machine's own context although another one runs it: both
  // work over the same runtime object, where the program defined f.
  machine.model.GetNamed(machine.context, machine.runtime, machine.Name("f"), &f);
  auto* function = static_cast<FunctionObjectCell*>(f.AsCell());
  ASSERT_NE(function->activation, nullptr);
  // Dropping the owner deletes the context while f is still running in it. The activation must be
  // cleared then, or the function would keep pointing into a call that is gone.
  context = nullptr;
  EXPECT_EQ(function->activation, nullptr);
  EXPECT_EQ(machine.Evaluate("f.arguments"), "null");
}

// A record given back is handed out again, cleared, and the pool keeps it
// through a collection; an empty pool makes a new one.
TEST(InterpreterContextTest, PooledRecordsComeBackClearedAndSurviveACollection) {
  RoundMachine machine;
  ScriptContext& context = machine.context;
  ValueVectorCell* activation = context.TakeActivation();
  // Filled in on purpose, so that the zero count and null values seen after the second take can
  // only come from clearing.
  activation->count = 2;
  activation->values = activation->InlineValues();
  context.ReturnActivation(activation);
  ChainedRecordCell* chained = context.TakeChained(nullptr);
  chained->words[1] = activation;
  context.ReturnChained(chained);
  machine.globals.heap.Collect(false);
  // Had the collection freed the pooled cells, new cells would take their blocks.
  for (int i = 0; i < 16; ++i) {
    ScriptCell* made = MakeValueNode(machine.globals.heap, 0, false);
    EXPECT_NE(made, activation);
    EXPECT_NE(made, chained);
  }
  EXPECT_EQ(context.TakeActivation(), activation);
  EXPECT_EQ(activation->count, 0u);
  EXPECT_EQ(activation->values, nullptr);
  // The argument goes into the first word of the record, and the second, which still held the
  // activation when it was given back, must come out null.
  EXPECT_EQ(context.TakeChained(activation), chained);
  EXPECT_EQ(chained->words[0], activation);
  EXPECT_EQ(chained->words[1], nullptr);
  // The only pooled activation is already out again, so this take has to make another one instead
  // of handing the same record to two users.
  EXPECT_NE(context.TakeActivation(), activation);
}

TEST(InterpreterContextTest, CreateUnderEveryAllocationFailureLeaksNothing) {
  Machine machine;
  machine.InstallHelpers();
  CompiledFunctionCell* programs[3];
  for (int i = 0; i < 3; ++i) {
    programs[i] = static_cast<CompiledFunctionCell*>(static_cast<FunctionObjectCell*>(machine.context.helpers[i])->code);
  }
  uint64_t failures = SweepAllocationFailures([&] {
    Status status = RecoveryFrame::Run([&] {
      // The context belongs to the innermost block, so a pass that succeeds also deletes it, and
      // the sweep covers both ways out of Create.
      Own<ScriptContext> context =
          ScriptContext::Create(machine.globals, machine.model, machine.runtime, nullptr, nullptr, programs);
    });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
  // A sweep in which nothing failed would meet the expectation above without having tested a
  // single failure path.
  EXPECT_GT(failures, 0u);
}

}  // namespace

namespace {

// The units left in the round, seen by a host function on every pass of a loop.
struct ProbedMachine : RoundMachine {
  ProbedMachine() {
    AddHostFunction("probe", [this](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) {
      seen.push_back(context.budget);
      // A stop_at of 0 means no stop. Otherwise the request is made in exactly one probe, the one
      // that brings the list to that length, and later probes do not repeat it.
      if (stop_at != 0 && static_cast<int>(seen.size()) == stop_at) context.RequestStop();
      return CALL_NO_VALUE;
    });
  }
  // The units left at the first probe of each round.
  std::vector<int32_t> RoundStarts() const {
    std::vector<int32_t> starts;
    for (size_t i = 0; i < seen.size(); ++i) {
      // Units only go down within a round, so a rise marks a new one: 98, 50, 4, 97 gives the
      // starts 98 and 97. This holds as long as each round ends with fewer units than the next one
      // has at its first probe.
      if (i == 0 || seen[i] > seen[i - 1]) starts.push_back(seen[i]);
    }
    return starts;
  }
  std::vector<int32_t> seen;
  int stop_at = 0;
};

TEST(ScriptContextRunTest, ABudgetOf250RunsRoundsOf100And100And50) {
  ProbedMachine machine;
  machine.context.Reset(machine.Compile("for (;;) probe();"), 0);
  int32_t budget = 250;
  // The budget is for the whole call, which splits it into rounds of at most 100 and gives the
  // remainder to the last one.
  EXPECT_EQ(machine.context.Run(&budget, false, false), ROUND_CONTINUE);
  EXPECT_EQ(budget, 0);
  const std::vector<int32_t> starts = machine.RoundStarts();
  ASSERT_EQ(starts.size(), 3u);
  // A pass of the loop costs a few units; each round starts within one pass of its size.
  EXPECT_GT(starts[0], 90);
  EXPECT_LE(starts[0], 100);
  EXPECT_GT(starts[1], 90);
  EXPECT_LE(starts[1], 100);
  EXPECT_GT(starts[2], 40);
  EXPECT_LE(starts[2], 50);
  // Unfinished, it is counted as suspended until it runs again or goes.
  EXPECT_TRUE(machine.context.CountedSuspended());
  EXPECT_EQ(machine.globals.suspended_contexts, 1);
  const size_t passes = machine.seen.size();
  budget = 30;
  // A second unfinished run must find the context already counted, so the count stays at 1 instead
  // of rising with every call.
  EXPECT_EQ(machine.context.Run(&budget, false, false), ROUND_CONTINUE);
  EXPECT_GT(machine.seen.size(), passes);
  EXPECT_EQ(machine.globals.suspended_contexts, 1);
}

TEST(ScriptContextRunTest, AStopAnswersNotFinishedAndTheNextRunContinues) {
  ProbedMachine machine;
  machine.stop_at = 3;
  machine.context.Reset(machine.Compile("var n = 0; while (n < 5) { probe(); n++; } n * 10"), 0);
  int32_t budget = 100000;
  // The stop comes in the third probe with most of the budget unspent. The answer is the same as
  // for a spent budget, so the units left over are what tells the two apart.
  EXPECT_EQ(machine.context.Run(&budget, true, false), ROUND_CONTINUE);
  EXPECT_EQ(machine.seen.size(), 3u);
  EXPECT_GT(budget, 0);
  budget = 100000;
  EXPECT_EQ(machine.context.Run(&budget, true, false), ROUND_FINISHED);
  EXPECT_EQ(machine.Top(), "50");
  // Three probes before the stop and two after it: no pass of the loop was repeated or skipped.
  EXPECT_EQ(machine.seen.size(), 5u);
  EXPECT_FALSE(machine.context.CountedSuspended());
  EXPECT_EQ(machine.globals.suspended_contexts, 0);
}

TEST(ScriptContextRunTest, ResultsOfWholeRuns) {
  struct Case {
    const char* source;
    bool want_exception;
    int answer;
  };
  const Case cases[] = {
      {"6 * 7", false, ROUND_FINISHED},
      {"undefined", false, ROUND_UNDEFINED},
      {"throw 1", true, ROUND_EXCEPTION},
      {"throw 1", false, ROUND_FAILED},
      {"function f() { f(); } f()", false, ROUND_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    RoundMachine machine;
    machine.context.Reset(machine.Compile(c.source), 0);
    int answer = ROUND_CONTINUE;
    // The number of runs is bounded, so a context that never finished would fail the comparison
    // below instead of hanging the test.
    for (int run = 0; run < 100000 && answer == ROUND_CONTINUE; ++run) {
      int32_t budget = 250;
      answer = machine.context.Run(&budget, true, c.want_exception);
    }
    EXPECT_EQ(answer, c.answer);
    // Every way of ending, failure included, must take the context out of the count it joined when
    // its first run stopped unfinished.
    EXPECT_EQ(machine.globals.suspended_contexts, 0);
  }
}

// Out of memory anywhere in compiling or running ends the run with 4 and a
// reset context, never a raise or a leak.
TEST(ScriptContextRunTest, EveryAllocationFailureAnswersNoMemory) {
  // Mixes object, array and function creation with 41 nested calls and 40 joins, so that failures
  // can hit many kinds of allocation.
  const char* fixture = "var o = { a: [1, 2, 3] }; function f(n) { return n ? f(n - 1) + o.a[n % 3] : 'x'; } f(40)";
  // One machine serves the whole sweep, so what a failed pass leaves behind must be good enough
  // for the next pass to compile and run on.
  RoundMachine machine;
  ASSERT_TRUE(machine.ready);
  uint64_t failures = SweepAllocationFailures([&] {
    CompiledFunctionCell* program = nullptr;
    Status compiled = RecoveryFrame::Run([&] { program = machine.Compile(fixture); });
    // A failed compile shows up either as a raised status or as a null program, and in both cases
    // there is nothing to run.
    if (compiled.IsError() || program == nullptr) return;
    if (RecoveryFrame::Run([&] { machine.context.Reset(program, 0); }).IsError()) return;
    int answer = ROUND_CONTINUE;
    while (answer == ROUND_CONTINUE) {
      int32_t budget = 1000;
      // Not wrapped in a recovery frame, unlike the two steps before it: here a lack of memory has
      // to come back as an answer.
      answer = machine.context.Run(&budget, true, false);
    }
    EXPECT_TRUE(answer == ROUND_FINISHED || answer == ROUND_NO_MEMORY) << answer;
    if (answer == ROUND_NO_MEMORY) {
      EXPECT_EQ(machine.context.function, nullptr);
    }
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace

namespace {

// A hook that handles an error event: the first time it defines the
// missing name and asks the run to go on without throwing.
class MendingHook : public ScriptEngineHook {
 public:
  explicit MendingHook(Machine& machine) : machine_(machine) {}
  int EngineEvent(int event, uint32_t, uint32_t) override {
    if (event != 5) return 1;
    ++errors;
    // Only the first error is mended. If the repeated instruction failed again, the hook would let
    // that error be thrown, so the run cannot go round for ever.
    if (errors == 1 && mend) {
      machine_.DefineGlobal("x", EngineValue::Int32(41));
      machine_.context.debugger_continue = true;
    }
    // Answers 1 even for errors, so the round is not stopped. Whether the error is thrown depends
    // on debugger_continue alone.
    return 1;
  }
  int errors = 0;
  bool mend = true;

 private:
  Machine& machine_;
};

TEST(InterpreterRoundTest, AHookThatHandlesAnErrorLetsTheInstructionRunAgain) {
  for (bool mend : {true, false}) {
    SCOPED_TRACE(mend);
    RoundMachine machine;
    MendingHook hook(machine);
    hook.mend = mend;
    machine.context.hook = &hook;
    EXPECT_EQ(machine.Rounds("try { x + 1 } catch (e) { 'thrown' }"), ROUND_FINISHED);
    EXPECT_EQ(machine.Top(), mend ? "42" : "thrown");
    // One error in both cases. When mended, the repeated read finds x as 41 and gives 42 without
    // telling the hook again.
    EXPECT_EQ(hook.errors, 1);
    // The hook is destroyed before the machine, being declared after it, so the context must let
    // go of the pointer first.
    machine.context.hook = nullptr;
  }
}

}  // namespace
