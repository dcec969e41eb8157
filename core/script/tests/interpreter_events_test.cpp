/*
 * Runs small programs on a Machine to check how the interpreter handles eval, debug events and
 * host notifications. InstallEval publishes a function object marked as the real eval, and
 * CountingEvalCompiler shows whether an eval text needed the full compiler. RecordingHook keeps
 * the reported events in order and can answer zero at a chosen one, so that a run can be stopped
 * and then resumed. The hook and the eval compiler are set on the context before the program runs.
 */
#include <gtest/gtest.h>

#include "core/base/status/raise.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

// The full compiler for eval text, counting its uses.
class CountingEvalCompiler : public ScriptEvalCompiler {
 public:
  explicit CountingEvalCompiler(Machine& machine) : machine_(machine) {}
  CompiledFunctionCell* CompileEval(ScriptContext&, StringCell* source) override {
    ++calls;
    return machine_.Compile(interpreter_test::Narrow(StringText(source)));
  }
  int calls = 0;

 private:
  Machine& machine_;
};

// The true eval: bit 0 of its header, closed over the global object.
void InstallEval(Machine& machine) {
  // The cases below never show this body's own 0: a call to the marked function evaluates its
  // argument instead.
  CompiledFunctionCell* body = machine.Compile("0");
  auto* node = static_cast<ScopeNodeCell*>(machine.globals.heap.AllocateCell(
      sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_OWNER_BIT));
  node->next = nullptr;
  node->object = machine.runtime;
  FunctionObjectCell* eval = machine.model.MakeFunction(machine.context, body, node);
  eval->header |= CELL_OWNER_BIT;
  machine.DefineGlobal("eval", EngineValue::Reference(TAG_OBJECT, eval));
}

TEST(InterpreterEvalTest, IdentifierAndMemberTextsSkipTheCompiler) {
  struct Case {
    const char* source;
    const char* expected;
    int compiles;
  };
  const Case cases[] = {
      {"var x = 5; eval('x')", "5", 0},
      {"var o = {p: 3}; eval('o.p')", "3", 0},
      {"eval('missing')", "error 3 57 missing", 0},
      {"eval('if')", "error 4 47", 1},
      {"eval('1 +')", "error 4 47", 1},
      {"var y = 2; eval('y * 21')", "42", 1},
      {"function f(a) { return eval('a + 1'); } f(9)", "10", 1},
      {"eval('var z = 4'); z", "4", 1},
      {"eval(7)", "7", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Each case gets a new machine, since a var such as x or y becomes a global that later cases
    // would see.
    Machine machine;
    InstallEval(machine);
    CountingEvalCompiler compiler(machine);
    machine.context.eval_compiler = &compiler;
    EXPECT_EQ(machine.Evaluate(c.source), c.expected);
    EXPECT_EQ(compiler.calls, c.compiles);
  }
}

class RecordingHook : public ScriptEngineHook {
 public:
  int EngineEvent(int event, uint32_t, uint32_t position) override {
    events.push_back(event);
    positions.push_back(position);
    // The size is read after the push, so stop_at counts from 1: with 2 the second event gets the
    // zero answer, and -1 matches no size.
    return stop_at == static_cast<int>(events.size()) ? 0 : 1;
  }
  std::vector<int> events;
  std::vector<uint32_t> positions;
  int stop_at = -1;
};

TEST(InterpreterEventsTest, DebugEventsReachTheHookAndAZeroAnswerStops) {
  Machine machine;
  RecordingHook hook;
  machine.context.hook = &hook;
  CompiledFunctionCell* program = machine.Compile("var a = 1;\nfunction f() { return 2; }\na = f();\n");
  ASSERT_TRUE(machine.Prepare(program));
  EXPECT_EQ(machine.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  std::vector<int> all = hook.events;
  ASSERT_FALSE(all.empty());
  // Statement lines, and the call reported before and after.
  EXPECT_NE(std::find(all.begin(), all.end(), 4), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), 2), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), 3), all.end());
  // The callee of event 2 is the cell register.
  EXPECT_TRUE(machine.context.last_value.IsObject() || machine.context.last_value.IsNumber());

  Machine stopped;
  RecordingHook stopper;
  stopper.stop_at = 2;
  stopped.context.hook = &stopper;
  ASSERT_TRUE(stopped.Prepare(stopped.Compile("var a = 1;\nfunction f() { return 2; }\na = f();\n")));
  // Run is called directly because RunToEnd would clear the stop flag and carry on, hiding the
  // stopped state. The budget must then be set by hand.
  stopped.context.budget = 1000;
  EXPECT_EQ(ScriptInterpreter::Run(stopped.context), RUN_STOPPED);
  EXPECT_TRUE(stopped.context.stop_flag);
  EXPECT_EQ(stopped.context.budget, 0);
  // With the flag lowered the run continues where it stopped. The equal event counts below show
  // that the stopping event is neither repeated nor lost.
  stopped.context.stop_flag = false;
  EXPECT_EQ(stopped.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  EXPECT_EQ(stopped.result, "2");
  EXPECT_EQ(stopper.events.size(), all.size());
}

TEST(InterpreterEventsTest, HostNotifyReachesTheHostContextAndStopsWhenAsked) {
  Machine machine;
  // TableObjectModel::NotifyHost ignores its DomRuntime argument, so the machine's own address
  // serves as a non-null host context.
  machine.context.host_context = reinterpret_cast<DomRuntime*>(&machine);
  machine.AddHostFunction("stop", [&](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) {
    machine.context.RequestStop();
    return CALL_NO_VALUE;
  });
  EXPECT_EQ(machine.Evaluate("1 + 1"), "2");
  EXPECT_EQ(machine.model.notifications, std::vector<int>{1});

  Machine failing;
  failing.context.host_context = reinterpret_cast<DomRuntime*>(&failing);
  // This negative answer ends the run by a raise, not by a run code, so RecoveryFrame is needed to
  // turn it into a Status.
  failing.model.notify_answer = -2;
  ASSERT_TRUE(failing.Prepare(failing.Compile("1")));
  failing.context.budget = 100;
  Status status = RecoveryFrame::Run([&] { ScriptInterpreter::Run(failing.context); });
  EXPECT_EQ(status, STATUS_NO_MEMORY);
}

}  // namespace
