/*
 * Checks how the interpreter loop leaves and re-enters a run around jumps, calls, host functions
 * and native step routines. A test either prepares a compiled record and drives the run itself,
 * reading the run code and the context after each stop, or lets the machine evaluate a source and
 * compares the text. Host functions steer the loop through the flags they return, native routines
 * through a small number and an out structure. A prepared context carries its position and call
 * state from one run to the next, so the order of the runs matters.
 */
#include <gtest/gtest.h>

#include "core/base/status/raise.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

TEST(InterpreterCallsTest, EndlessLoopStopsAtItsBackwardJumpEachTimeTheBudgetIsSpent) {
  Machine machine;
  // A function's code has the one backward jump of the optimised layout.
  CompiledFunctionCell* program = machine.Compile("var n = 0; function f() { for (;;) n++; } f()");
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(machine.Prepare(program));
  const uint32_t* stop = nullptr;
  for (int round = 0; round < 5; ++round) {
    // The budget is refilled by hand before each run. Five rounds of 7 make 35 units, and the
    // final check asks for at least 30 turns, which leaves room for the units spent on getting
    // into the loop.
    machine.context.budget = 7;
    ASSERT_EQ(ScriptInterpreter::Run(machine.context), RUN_BUDGET_SPENT);
    const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(*machine.context.pc));
    ASSERT_NE(info, nullptr);
    // The run must stop with pc on the jump itself, so that the next run begins by taking it.
    EXPECT_EQ(InstructionOpcode(*machine.context.pc), static_cast<unsigned>(Opcode::JumpBack)) << info->name;
    // Round 0 has no earlier stop to compare with.
    if (round > 0) {
      EXPECT_EQ(machine.context.pc, stop);
    }
    stop = machine.context.pc;
  }
  // The loop ran once per unit after the first.
  EngineValue n;
  machine.model.GetNamed(machine.context, machine.runtime, machine.globals.identifiers.FindOrIntern(std::string_view("n")), &n);
  EXPECT_GE(n.AsNumber(), 30);
}

TEST(InterpreterCallsTest, UnboundedRecursionOverflowsTheControlStackAtTenThousandFrames) {
  Machine machine;
  // The addition is still to be done when the inner call returns, so each caller's frame has to
  // stay.
  CompiledFunctionCell* program = machine.Compile("function f(n) { return f(n + 1) + 1; } f(0)");
  ASSERT_TRUE(machine.Prepare(program));
  EXPECT_EQ(machine.RunToEnd(), RUN_CONTROL_OVERFLOW);
  EXPECT_EQ(machine.context.ControlSegmentCount(), ScriptContext::MAX_CONTROL_SEGMENTS);
  // The top frame is the last one of the last segment permitted, so the overflow comes when the
  // control stack is full and not earlier.
  EXPECT_EQ(machine.context.frame_top, &machine.context.control_segment->frames[ControlSegment::FRAMES - 1]);
}

// A word that is no instruction ends the run; so does a return over a handler frame.
TEST(InterpreterCallsTest, WordsThatAreNoInstructionAbort) {
  // In the fourth row EnterTry leaves a handler frame on the control stack, and Return then meets
  // it where a call frame should be.
  const uint32_t words[][3] = {
      {60, 0, 0},
      {207, 0, 0},
      {255, 0, 0},
      {MakeInstruction(Opcode::EnterTry, 1), MakeInstruction(Opcode::PushInt, 1), MakeInstruction(Opcode::Return)},
  };
  for (const auto& code : words) {
    SCOPED_TRACE(code[0]);
    Machine machine;
    // The five statements serve to get a record with room for three words, which are overwritten
    // before the run is prepared.
    CompiledFunctionCell* program = machine.Compile("1; 2; 3; 4; 5;");
    for (int i = 0; i < 3; ++i) program->code[i] = code[i];
    ASSERT_TRUE(machine.Prepare(program));
    EXPECT_EQ(machine.RunToEnd(), RUN_ABORT);
  }
}

// The flags are what the host function returns; the text is what the script then evaluates to.
struct HostCase {
  int32_t flags;
  const char* expected;
};

TEST(InterpreterCallsTest, HostCallAnswers) {
  const HostCase cases[] = {
      {CALL_VALUE, "7"},
      {CALL_NO_VALUE, "undefined"},
      {CALL_EXCEPTION, "caught 7"},
      {CALL_SECURITY_ERROR, "error 0 54"},
      {CALL_ABORT, "run code 4 at Call"},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.flags);
    Machine machine;
    // The host stores 7 whatever it returns, so the flags alone decide whether 7 becomes the
    // value, is dropped or is thrown.
    machine.AddHostFunction("host", [&](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result, bool) {
      result->type = ScriptValue::NUMBER;
      result->number = 7;
      return c.flags;
    });
    // The exception reaches the script's catch, but the security error and the abort do not: they
    // end the evaluation with their own text in spite of the try.
    EXPECT_EQ(machine.Evaluate("var r; try { r = host(); } catch (e) { r = 'caught ' + e; } r"), c.expected);
  }
}

TEST(InterpreterCallsTest, ConstructingThroughAHostThatAnswersNothingIsATypeError) {
  Machine machine;
  machine.AddHostFunction("Host", [](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) { return 0; });
  // An error that ends the evaluation is written as its kind followed by its message number.
  EXPECT_EQ(machine.Evaluate("new Host()"), "error 5 4");
}

// A suspended host call is called again with count -1 and the value it left.
TEST(InterpreterCallsTest, SuspendedHostCallResumesWithItsRestartValue) {
  Machine machine;
  std::vector<int32_t> counts;
  std::vector<double> restarts;
  machine.AddHostFunction("wait", [&](ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue* result, bool) {
    counts.push_back(count);
    // The first call gets count 1, stores 100 and suspends. On the second call count is -1, so the
    // arguments are not touched; result still holds 100, becomes 101, and the script's own + 1
    // makes 102.
    if (count >= 0) {
      EXPECT_EQ(arguments[0].number, 5);
      result->type = ScriptValue::NUMBER;
      result->number = 100;
      return CALL_SUSPEND;
    }
    restarts.push_back(result->number);
    result->number += 1;
    return CALL_VALUE;
  });
  CompiledFunctionCell* program = machine.Compile("var before = 1; var r = wait(5) + 1; r");
  ASSERT_TRUE(machine.Prepare(program));
  EXPECT_EQ(machine.RunToEnd(), RUN_STOPPED);
  // The call state records that a host call is pending, which is why the second run goes back to
  // the host.
  EXPECT_EQ(machine.context.call_state, CALL_STATE_HOST);
  EXPECT_EQ(machine.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  EXPECT_EQ(machine.result, "102");
  EXPECT_EQ(counts, (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(restarts, (std::vector<double>{100}));
}

TEST(InterpreterCallsTest, YieldingHostCallStopsAfterTheCallWithItsValue) {
  Machine machine;
  machine.AddHostFunction("yield_", [](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result, bool) {
    result->type = ScriptValue::NUMBER;
    result->number = 3;
    return CALL_VALUE | CALL_YIELD;
  });
  EXPECT_EQ(machine.Evaluate("var a = yield_(); a * 2"), "6");
  // The yield shows as a stop in the first run code, and at least one more run is needed to
  // compute a * 2. The size is checked first because codes[0] is read next.
  ASSERT_GE(machine.codes.size(), 2u);
  EXPECT_EQ(machine.codes[0], RUN_STOPPED);
}

// Signature letters convert the arguments; an object leaves the loop to be converted.
TEST(InterpreterCallsTest, ArgumentSignaturesConvertBeforeTheCall) {
  Machine machine;
  std::string seen;
  HostObjectCell* host = machine.AddHostFunction("sig", [&](ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue*, bool) {
    for (int32_t i = 0; i < count; ++i) seen += std::to_string(arguments[i].type) + ":" + Machine::Text(arguments[i]) + " ";
    return CALL_NO_VALUE;
  });
  // One letter applies to each argument in turn. Here S leaves null and undefined alone, s turns
  // 12 into a string, n turns '7' into a number and b turns 0 into false. The object under - and
  // the one past the end of the signature arrive unconverted.
  machine.model.signatures[host] = "Ssnb-";
  machine.Evaluate("sig(null, 12, '7', 0, {}, {}); sig(undefined, {valueOf: 4}, {valueOf: 5})");
  EXPECT_EQ(seen,
            "1:null 4:12 3:7 2:false 5:[object] 5:[object] "
            "0:undefined 4:[object Object] 3:5 ");
}

TEST(InterpreterCallsTest, HostArgumentsPastTwentyAreAllPassed) {
  Machine machine;
  machine.AddHostFunction("sum", [](ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue* result, bool) {
    result->type = ScriptValue::NUMBER;
    result->number = 0;
    for (int32_t i = 0; i < count; ++i) result->number += arguments[i].number;
    return CALL_VALUE;
  });
  // The numbers 1 to 25 add up to 25 * 26 / 2 = 325; passing on just the first twenty would give
  // 210.
  EXPECT_EQ(machine.Evaluate("sum(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25)"), "325");
}

// Native step routines of the protocol.
int SumStep(int, ScriptContext* context, CompiledFunctionCell**, NativeStepOut*) {
  double sum = 0;
  // Two slots precede the arguments in the frame, so argument i is at 2 + i. For 1, 2 and 3 the
  // routine pushes 6, and the script adds 1.
  for (int32_t i = 0; i < context->argument_count; ++i) sum += context->frame_base[2 + i].AsNumber();
  *++context->stack_top = EngineValue::Number(sum);
  return 0;
}

// Calls its first argument through an out Call, then doubles what it gave.
int CallThenDoubleStep(int state, ScriptContext* context, CompiledFunctionCell**, NativeStepOut* out) {
  // State 0 is the first entry. The callee and a null this are pushed in the order Call expects,
  // and returning 2 asks the interpreter to carry out the instruction in out. The routine is then
  // entered again with another state.
  if (state == 0) {
    EngineValue callee = context->frame_base[2];
    *++context->stack_top = callee;
    *++context->stack_top = EngineValue::Null();
    out->instruction = MakeIndexCountInstruction(Opcode::Call, 0, 0);
    out->address = &context->native_words[1];
    return 2;
  }
  // The callee's result is now on top of the stack and is doubled in place, 21 becoming 42, so
  // that it serves as this routine's own result.
  context->stack_top->SetNumber(context->stack_top->AsNumber() * 2);
  return 0;
}

// Returning 6 raises the error described in out, which is reported as error 2 9.
int FailStep(int, ScriptContext*, CompiledFunctionCell**, NativeStepOut* out) {
  out->error_kind = ERROR_KIND_RANGE;
  out->message = 9;
  return 6;
}

// Returning 3 hands the call to the script function in native_script, whose a - b gives 20 - 3 =
// 17.
int FallbackStep(int, ScriptContext*, CompiledFunctionCell**, NativeStepOut*) { return 3; }

TEST(InterpreterCallsTest, NativeStepProtocol) {
  struct Case {
    NativeStepRoutine routine;
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {SumStep, "native(1, 2, 3) + 1", "7"},
      {CallThenDoubleStep, "native(function () { return 21; })", "42"},
      {FailStep, "native()", "error 2 9"},
      {FallbackStep, "native(20, 3)", "17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Machine machine;
    // The function expression is compiled as a constant of the surrounding program, so the record
    // wanted here is found by searching that program's constants.
    CompiledFunctionCell* shape = machine.Compile("(function (a, b) { return a - b; })");
    ASSERT_NE(shape, nullptr);
    CompiledFunctionCell* script = nullptr;
    auto* constants = static_cast<CellArrayCell*>(shape->constants);
    for (uint32_t i = 0; i < constants->count; ++i) {
      // An entry can be null, so it is tested before its kind is read.
      if (constants->Cells()[i] && constants->Cells()[i]->Kind() == CELL_KIND_PROGRAM) {
        script = static_cast<CompiledFunctionCell*>(constants->Cells()[i]);
      }
    }
    ASSERT_NE(script, nullptr);
    // A native record: the script function's shape with a step routine.
    auto* native = static_cast<CompiledFunctionCell*>(machine.globals.heap.AllocateCell(
        sizeof(CompiledFunctionCell) + sizeof(uint32_t), KindBits(CELL_KIND_PROGRAM)));
    // The copy starts after the cell header, because the header belongs to the newly allocated
    // cell and must not be replaced by the other cell's.
    std::memcpy(reinterpret_cast<char*>(native) + sizeof(ScriptCell), reinterpret_cast<char*>(script) + sizeof(ScriptCell),
                sizeof(CompiledFunctionCell) - sizeof(ScriptCell));
    // The script function's flags came along with the copy and are cleared for the native record.
    native->flags = 0;
    native->native_step = reinterpret_cast<uintptr_t>(c.routine);
    native->native_script = script;
    FunctionObjectCell* function = machine.model.MakeFunction(machine.context, native, nullptr);
    machine.DefineGlobal("native", EngineValue::Reference(TAG_OBJECT, function));
    EXPECT_EQ(machine.Evaluate(c.source), c.expected);
  }
}

}  // namespace
