/*
 * Checks how script errors are made, thrown, described and reported, together with the instruction
 * that calls a function with a list of arguments. Hand-written instruction words run over globals
 * that a setup script has defined; other tests evaluate source until it fails and then read the
 * pending error and the frames from the context. That works because a failed run leaves its
 * context at the point of failure. The report tests send text through the shared message sink to a
 * console, and the last one makes each allocation of a run fail in turn.
 */
#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/tests/interpreter_console.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;
using interpreter_test::Narrow;

uint32_t Op(Opcode op, uint32_t operand = 0) { return MakeInstruction(op, operand); }

// A machine whose runtime has the error prototypes, each its own object.
struct ErrorMachine : Machine {
  // Slot 8 holds the general error prototype, and the slots after it hold objects that inherit
  // from it. Since they are separate objects, comparing pointers tells which kind an error was
  // made for. Slot 0 must already be filled, as it is the parent of slot 8.
  ErrorMachine() {
    auto* error = model.MakeObject(context, static_cast<ScriptObjectCell*>(runtime->prototypes[0]), OBJECT_CLASS_OBJECT);
    runtime->prototypes[8] = error;
    for (int i = 9; i < GLOBAL_PROTOTYPE_COUNT; ++i) {
      runtime->prototypes[i] = model.MakeObject(context, error, OBJECT_CLASS_OBJECT);
    }
  }
  // Runs a program's source first, then the words over the name constants.
  std::string RunWords(const char* setup, std::vector<uint32_t> words, const std::vector<std::string>& names) {
    // The setup has to run first, because the words look up its globals by name. Only a compile
    // error is noticed here.
    if (setup != nullptr && Evaluate(setup) == "compile error") return "setup failed";
    std::vector<ScriptCell*> constants;
    for (const std::string& name : names) constants.push_back(Name(name));
    // Ends the record, so whatever the given words leave on the stack becomes the result.
    words.push_back(Op(Opcode::Return));
    CompiledFunctionCell* record = MakeRecord(words, constants, 8);
    if (!Prepare(record)) return "no frame";
    int code = RunToEnd();
    if (code == RUN_HOST_ENTRY_RETURNED) return result;
    return code == RUN_ERROR ? error : "run code " + std::to_string(code);
  }
  std::string Property(ScriptObjectCell* object, const char* name) {
    EngineValue value;
    // A text of its own for a missing property keeps it apart from one that is present but empty
    // or undefined.
    if (model.GetNamed(context, object, Name(name), &value) != ScriptObjectModel::GET_FOUND) return "(none)";
    return ValueText(value);
  }
};

// [callee, this, list] calls with the list's elements as its arguments.
TEST(InterpreterErrorsTest, CallWithArrayArgs) {
  const char* setup =
      "function f(a, b, c) { return a * 100 + b * 10 + (c === undefined ? 7 : c); }"
      "var three = [1, 2, 3], two = [4, 5], none = [], holes = [], long = {length: 65536}, most = {length: 3};"
      "holes[2] = 9; most[0] = 1; most[1] = 2; 0";
  // The index operands select from the names passed to RunWords: 0 is the callee and 1 the list.
  // The null between them is this.
  const std::vector<uint32_t> call = {MakeIndexCountInstruction(Opcode::GetName, 0, 0), Op(Opcode::PushNull),
                                      MakeIndexCountInstruction(Opcode::GetName, 1, 0), Op(Opcode::CallWithArrayArgs)};
  struct Case {
    const char* callee;
    const char* list;
    const char* expected;
  };
  // With two elements c is undefined and counts as 7, so 4 and 5 give 457. An empty list, or one
  // whose first element is a hole, makes a undefined and the sum NaN. The object most is no array,
  // but its length of 3 and two elements are enough: 100 + 20 + 7 = 127. In the last row the
  // callee is an array and cannot be called.
  const Case cases[] = {
      {"f", "three", "123"},
      {"f", "two", "457"},
      {"f", "none", "NaN"},
      {"f", "holes", "NaN"},
      {"f", "most", "127"},
      // Longer lists than a call can take are refused before any room is made.
      {"f", "long", "error 2 21"},
      {"three", "two", "error 5 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.callee) + " " + c.list);
    ErrorMachine machine;
    EXPECT_EQ(machine.RunWords(setup, call, {c.callee, c.list}), c.expected);
  }
}

TEST(InterpreterErrorsTest, CallWithArrayArgsResumesAReadThatWaits) {
  ErrorMachine machine;
  ASSERT_EQ(machine.Evaluate("function f(a, b, c) { return a * 100 + b * 10 + c; } var list = [1, 2, 3]; 0"), "0");
  int waits = 0;
  // Reading element 1 waits twice and succeeds the third time. The index is tested first, so reads
  // of other elements do not use up the count.
  machine.model.wait_on_index = [&](uint32_t index) { return index == 1 && waits++ < 2; };
  std::vector<uint32_t> words = {MakeIndexCountInstruction(Opcode::GetName, 0, 0), Op(Opcode::PushNull),
                                 MakeIndexCountInstruction(Opcode::GetName, 1, 0), Op(Opcode::CallWithArrayArgs),
                                 Op(Opcode::Return)};
  CompiledFunctionCell* record = machine.MakeRecord(words, {machine.Name("f"), machine.Name("list")}, 8);
  ASSERT_TRUE(machine.Prepare(record));
  // Large enough that the stop below is caused by the wait and not by a spent budget.
  machine.context.budget = 100;
  ASSERT_EQ(ScriptInterpreter::Run(machine.context), RUN_STOPPED);
  // It stays at the instruction, noting the element to read next.
  EXPECT_EQ(machine.context.pc, record->code + 3);
  // Element 0 has already been read, so the state stands at one past the first list state.
  EXPECT_EQ(machine.context.call_state, CALL_STATE_LIST_FIRST + 1);
  // Kept to compare after the second stop, when the same instruction has been tried again.
  int32_t budget = machine.context.budget;
  ASSERT_EQ(ScriptInterpreter::Run(machine.context), RUN_STOPPED);
  // Resuming takes no second unit.
  EXPECT_EQ(machine.context.budget, budget);
  EXPECT_EQ(machine.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  EXPECT_EQ(machine.result, "123");
}

TEST(InterpreterErrorsTest, NewErrorMakesATableErrorWithoutLine) {
  ErrorMachine machine;
  // The operands are the message number and the error kind; the message text is then taken from
  // the table.
  std::vector<uint32_t> words = {MakeIndexCountInstruction(Opcode::NewError, 57, ERROR_KIND_REFERENCE),
                                 Op(Opcode::Return)};
  ASSERT_TRUE(machine.Prepare(machine.MakeRecord(words, {}, 4)));
  ASSERT_EQ(machine.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  // The run's result is still on top of the stack after the return, so the error can be examined
  // as an object and not just as text.
  auto* error = static_cast<ScriptObjectCell*>(machine.context.stack_top->AsCell());
  EXPECT_EQ(error->ObjectClass(), 8u);
  EXPECT_EQ(error->prototype, machine.runtime->prototypes[ErrorPrototypeIndex(ERROR_KIND_REFERENCE)]);
  EXPECT_EQ(machine.Property(error, "message"), "Undefined variable");
  EXPECT_EQ(machine.Property(error, "nimbo#sourceloc"), "(none)");
}

TEST(InterpreterErrorsTest, ErrorKindsSelectTheirPrototypes) {
  // Kinds 0 to 6 map to slots 8 to 14 in order, and kind 9 to slot 15. Values without a prototype
  // of their own, such as 7 and -1, fall back to the general slot 8.
  const std::pair<int32_t, int> kinds[] = {{0, 8}, {1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {9, 15}, {7, 8}, {-1, 8}};
  for (auto [kind, index] : kinds) EXPECT_EQ(ErrorPrototypeIndex(kind), index) << kind;
  ErrorMachine machine;
  ScriptObjectCell* error = ScriptErrors::MakeError(machine.context, ERROR_KIND_TYPE, u"x", true, 12);
  EXPECT_EQ(machine.Property(error, "message"), "x");
  EXPECT_EQ(machine.Property(error, "nimbo#sourceloc"), "12");
  // With an empty text the error gets no message property at all, rather than an empty one.
  ScriptObjectCell* plain = ScriptErrors::MakeError(machine.context, ERROR_KIND_TYPE, u"", false, -1);
  EXPECT_EQ(machine.Property(plain, "message"), "(none)");
  EXPECT_EQ(ScriptErrors::MessageText(0), u"");
  EXPECT_EQ(ScriptErrors::MessageText(MESSAGE_NONE), u"");
  EXPECT_EQ(ScriptErrors::MessageText(59), u"Unspecified failure in DOM");
  EXPECT_EQ(ScriptErrors::MessageText(55),
            u"Expression E1 in \"for ( var E1 in E2 ) ...\" does not evaluate to a reference");
}

// Throw writes where an error of this runtime was thrown; other objects keep theirs.
TEST(InterpreterErrorsTest, ThrowSetsTheStackTraceOfErrorsOfItsRuntime) {
  ErrorMachine machine;
  ScriptObjectCell* ours = ScriptErrors::MakeFromTable(machine.context, ERROR_KIND_TYPE, 53, -1);
  machine.DefineGlobal("ours", EngineValue::Reference(TAG_OBJECT, ours));
  // The foreign object has class 8, as errors do, but its prototype is not one of this runtime's.
  // It shows that the class alone does not earn a stack trace.
  ScriptObjectCell* foreign_prototype = machine.model.MakeObject(machine.context, nullptr, OBJECT_CLASS_OBJECT);
  machine.DefineGlobal("foreign",
                       EngineValue::Reference(TAG_OBJECT, machine.model.MakeObject(machine.context, foreign_prototype, 8)));
  // Each object is thrown through the same two functions, so the results differ only by the
  // object. The last one is a plain object, which gets no trace either.
  const char* program =
      "function g(e) {\n throw e;\n}\nfunction f(e) { g(e); }\n"
      "var seen = [];\n"
      "try { f(ours); } catch (x) { seen[0] = typeof x.stacktrace; }\n"
      "try { f(foreign); } catch (x) { seen[1] = typeof x.stacktrace; }\n"
      "try { f({}); } catch (x) { seen[2] = typeof x.stacktrace; }\n"
      "seen[0] + ' ' + seen[1] + ' ' + seen[2]";
  EXPECT_EQ(machine.Evaluate(program), "string undefined undefined");
  // The trace runs from the throwing function outwards, and the program's own level appears as
  // three dots.
  EXPECT_EQ(machine.Property(ours, "stacktrace"), "  In function g  In function f  ...");
}

TEST(InterpreterErrorsTest, PendingErrorNamesTheLineTheTextsAndTheBacktrace) {
  ErrorMachine machine;
  // The evaluation must fail first: MakePending below takes the kind, message and text from the
  // context, and the line from where the run stopped. The text shows kind 3, message 57 and the
  // name x.
  ASSERT_EQ(machine.Evaluate("function f() {\n  return x;\n}\nf();"), "error 3 57 x");
  ScriptObjectCell* error = ScriptErrors::MakePending(machine.context, machine.context.pending_error_kind,
                                                      machine.context.pending_error_message,
                                                      machine.context.pending_error_text);
  EXPECT_EQ(machine.Property(error, "message"),
            "Statement on line 2: Undefined variable: x\nBacktrace:\n  In function f  ...");
  EXPECT_EQ(machine.Property(error, "nimbo#sourceloc"), "2");
  EXPECT_EQ(machine.context.GetCurrentLine(nullptr), 2);
  // Message 60 adds no table text.
  ScriptObjectCell* bare = ScriptErrors::MakePending(machine.context, ERROR_KIND_ERROR, MESSAGE_NONE, nullptr);
  EXPECT_EQ(machine.Property(bare, "message"), "Statement on line 2\nBacktrace:\n  In function f  ...");
}

TEST(InterpreterErrorsTest, FramesInnermostFirstAndFromTheOutermost) {
  ErrorMachine machine;
  ASSERT_EQ(machine.Evaluate("function a() {\n  return b();\n}\nfunction b() {\n  return c;\n}\na();"), "error 3 57 c");
  ASSERT_EQ(machine.context.GetBacktrace(10), 3u);
  const FrameLocation* frames = machine.context.Backtrace();
  EXPECT_EQ(frames[0].line, 5);
  EXPECT_EQ(frames[1].line, 2);
  EXPECT_EQ(frames[2].line, 7);
  // The argument is an upper limit, so two of the three frames are collected.
  EXPECT_EQ(machine.context.GetBacktrace(2), 2u);
  ControlFrame outermost, innermost, past;
  // Counts the other way round from the backtrace: 0 is the program and 2 the function that was
  // running. Index 3 is past the last frame and answers false.
  ASSERT_TRUE(machine.context.GetFrameAt(0, &outermost));
  ASSERT_TRUE(machine.context.GetFrameAt(2, &innermost));
  EXPECT_FALSE(machine.context.GetFrameAt(3, &past));
  EXPECT_EQ(innermost.function, machine.context.function);
  EXPECT_EQ(outermost.function, machine.programs.back());
}

TEST(InterpreterErrorsTest, UncaughtReports) {
  ErrorMachine machine;
  ScriptEngineGlobals& g = machine.globals;
  ScriptObjectCell* error = ScriptErrors::MakeFromTable(machine.context, ERROR_KIND_TYPE, 53, -1);
  // Defined by hand, since this error is never thrown and would otherwise have no trace to report.
  machine.model.DefineNamed(machine.context, error, machine.Name("stacktrace"),
                            EngineValue::Reference(TAG_STRING, MakeString8(g, "  In function f")), 0);
  ScriptObjectCell* plain = machine.model.MakeObject(machine.context, nullptr, OBJECT_CLASS_OBJECT);
  // Has the error class but no properties, to show that the report leaves out lines for what is
  // missing.
  ScriptObjectCell* empty_error = machine.model.MakeObject(machine.context, nullptr, 8);
  // Strings are quoted, which keeps "42" apart from the number 42. Objects with the error class
  // are reported line by line, other objects by a fixed text.
  const std::pair<EngineValue, const char*> cases[] = {
      {EngineValue::Int32(42), "Unhandled exception: 42"},
      {EngineValue::Number(2.5), "Unhandled exception: 2.5"},
      {EngineValue::Undefined(), "Unhandled exception: undefined"},
      {EngineValue::Null(), "Unhandled exception: null"},
      {EngineValue::Boolean(false), "Unhandled exception: false"},
      {EngineValue::Reference(TAG_STRING, MakeString8(g, "oops")), "Unhandled exception: \"oops\""},
      {EngineValue::Reference(TAG_OBJECT, plain), "Unhandled exception: [Object Object]"},
      {EngineValue::Reference(TAG_OBJECT, error),
       "Error:\r\nmessage: Type mismatch (usually non-object value supplied where object required)\r\n"
       "stacktrace:   In function f\r\n"},
      {EngineValue::Reference(TAG_OBJECT, empty_error), "Error:\r\n"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(Narrow(ScriptErrors::UncaughtText(machine.context, value)), expected);
  }
}

using InterpreterReportTest = interpreter_test::ScriptConsoleTest;

TEST_F(InterpreterReportTest, UncaughtExceptionsReachTheConsole) {
  ErrorMachine machine;
  // The report takes no console argument; it reaches the one that the fixture registered during
  // SetUp.
  ScriptErrors::ReportUncaught(machine.context, EngineValue::Int32(42));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unhandled exception: 42"});
}

// Keeps the position given with each abort, so that a test can check both how many there were and
// where.
class EventRecorder : public ScriptEngineHook {
 public:
  // Only the aborts; the debug events of every statement pass.
  int EngineEvent(int event, uint32_t, uint32_t position) override {
    if (event == 7) events.push_back({event, position});
    return 1;
  }
  std::vector<std::pair<int, uint32_t>> events;
};

// When a call cannot get stack room the run ends at once, the abort told
// to the hook (event 7) and to the console; the other failures end with
// their own run codes.
TEST_F(InterpreterReportTest, StackRoomFailuresAbortWithTheirReport) {
  // Recursing 300 deep makes the stacks grow during the run, which provides allocations that can
  // fail.
  const char* program = "function f(n) {\n  return n == 0 ? 0 : f(n - 1) + 1;\n}\nf(300);";
  int reported = 0;
  // Has no end condition of its own: nth rises until the run finishes without reaching the chosen
  // allocation, and the break below ends the loop.
  for (uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // The console belongs to the fixture and outlives the round, so messages of the previous round
    // would otherwise be compared again.
    console_.Clear();
    ErrorMachine machine;
    EventRecorder hook;
    CompiledFunctionCell* record = machine.Compile(program);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(machine.Prepare(record));
    machine.context.hook = &hook;
    // Reserved before the failure is armed, so that noting the first sixteen run codes does not
    // need memory during the run.
    machine.codes.reserve(16);
    // The nth allocation of the run fails.
    int code = -1;
    // Armed after compiling and preparing, so the count starts with the run itself.
    CoreAllocator::FailNthAllocation(nth);
    Status status = RecoveryFrame::Run([&] {
      code = machine.RunToEnd();
      return Status(STATUS_OK);
    });
    // Read before the injection is switched off on the next line, which in turn comes before the
    // checks, so that they can allocate normally.
    bool hit = CoreAllocator::InjectedFailureHit();
    CoreAllocator::FailNthAllocation(0);
    if (!hit) {
      EXPECT_EQ(code, RUN_HOST_ENTRY_RETURNED);
      break;
    }
    // A cell the heap cannot make raises; the stacks answer with run codes.
    if (status == STATUS_NO_MEMORY) continue;
    // If the run returned at all after a failed allocation, it must have ended with one of these
    // three codes.
    ASSERT_TRUE(code == RUN_ABORT || code == RUN_CONTROL_OVERFLOW || code == RUN_STACK_OVERFLOW) << code;
    if (code == RUN_ABORT) {
      ++reported;
      EXPECT_TRUE(machine.context.abort_reported);
      EXPECT_EQ(Messages(), std::vector<std::string>{"Abort (evaluation stack overflow; bug 240555).\r\nScript terminated."});
      ASSERT_EQ(hook.events.size(), 1u);
      EXPECT_EQ(hook.events[0].first, 7);
      // The expected position, 2, is the line of the recursive call in the program.
      EXPECT_EQ(hook.events[0].second, 2u);
    }
  }
  // Without this the test would pass even if no failed allocation had ever led to an abort.
  EXPECT_GT(reported, 0);
}

}  // namespace
