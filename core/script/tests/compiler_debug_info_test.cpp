/*
 * Compiles small programs through CompileProgram, runs them with and without a debugger hook, and
 * compares results, error messages, backtrace lines and the events the hook hears. EntryMachine
 * ties this together: its constructor attaches the hook, CompileEntry makes the program, Outcome
 * runs it and turns a result or an error into one string, and NestedCode disassembles the
 * functions. The hook has to be in place before compiling, because debug events become part of the
 * code then.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_disassembler.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

// A debugger that lets every event pass and keeps (event, position).
class RecordingHook final : public ScriptEngineHook {
 public:
  // Returning 1 lets the program go on. The position received here is a line number, as the
  // expected lists below show.
  int EngineEvent(int event, uint32_t, uint32_t position) override {
    events.emplace_back(event, position);
    return 1;
  }
  std::vector<std::pair<int, uint32_t>> events;
};

// A machine whose programs come through the compile entry, with or without
// a debugger attached to the engine.
struct EntryMachine : Machine {
  // The hook is attached before anything is compiled; attached later, it would find no DebugEvent
  // instructions in the functions.
  explicit EntryMachine(bool debugger) {
    InstallHelpers();
    if (debugger) globals.hook = &hook;
  }
  // hook is a member of this class and is destroyed before the Machine base that owns globals, so
  // the pointer is cleared first and nothing can call a dead hook during the base's teardown.
  ~EntryMachine() { globals.hook = nullptr; }

  CompiledFunctionCell* CompileEntry(std::string_view text) {
    // The segment only points at these characters. Keeping them in a member makes them last until
    // the next CompileEntry or the end of the machine.
    source_text.assign(text.begin(), text.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source_text.data()),
                                static_cast<uint32_t>(source_text.size())};
    CompileSource entry;
    entry.globals = &globals;
    entry.pieces = &segment;
    entry.piece_count = 1;
    entry.keep_source = true;
    entry.kind = u"linked";
    entry.address = u"t.js";
    // The holder receives the compiled program, and NestedCode later disassembles from it.
    entry.result_holder = &holder;
    // Makes the program answer the value of its last statement, which is what the expected
    // outcomes such as "41" are.
    entry.options.keep_completion = true;
    CompileRequest request;
    CompiledFunctionCell* program = nullptr;
    if (!RecoveryFrame::Run([&] { program = CompileProgram(entry, &request); }).IsOk()) return nullptr;
    return program;
  }

  // The result, or the error with its message and the line of each frame.
  std::string Outcome(std::string_view text) {
    CompiledFunctionCell* program = CompileEntry(text);
    if (program == nullptr) return "compile error";
    if (!Prepare(program)) return "no frame";
    const int code = RunToEnd();
    if (code == RUN_HOST_ENTRY_RETURNED) return result;
    if (code != RUN_ERROR) return "run code " + std::to_string(code);
    std::string outcome = error;
    // Builds the error object from the kind, message and text left pending in the context, so that
    // its message property can be read like that of a caught error.
    ScriptObjectCell* made = ScriptErrors::MakePending(context, context.pending_error_kind,
                                                       context.pending_error_message, context.pending_error_text);
    EngineValue message;
    if (model.GetNamed(context, made, Name("message"), &message) == ScriptObjectModel::GET_FOUND) {
      outcome += " | " + ValueText(message);
    }
    outcome += " | lines";
    const uint32_t frames = context.GetBacktrace(10);
    for (uint32_t i = 0; i < frames; ++i) outcome += " " + std::to_string(context.Backtrace()[i].line);
    return outcome;
  }

  // The disassembly of the functions below the top level.
  std::string NestedCode() {
    ByteString out;
    if (holder == nullptr || DisassembleRecord(holder->Program(), &out).IsError()) return "";
    const std::string all(out.CStr(), static_cast<size_t>(out.Length()));
    // The top level is function 0, so cutting at function 1 keeps its instructions out of the
    // searches. A program without nested functions gives an empty text.
    const size_t nested = all.find("\nfunction 1 ");
    return nested == std::string::npos ? "" : all.substr(nested);
  }

  RecordingHook hook;
  std::u16string source_text;
  Own<ProgramHolder> holder;
};

TEST(CompilerDebugInfoTest, ProgramsGiveTheSameResultsAndErrorLinesWithAndWithoutADebugger) {
  struct Case {
    const char* source;
    const char* outcome;
  };
  const Case cases[] = {
      {"function f(n) {\n  var t = n * 2;\n  return t + 1;\n}\nf(20)", "41"},
      {"function sum(n) {\n  var s = 0;\n  for (var i = 0; i < n; i++)\n    s += i;\n  return s;\n}\nsum(10)", "45"},
      {"function f() {\n  try {\n    throw 3;\n  } catch (e) {\n    return e * 2;\n  }\n}\nf()", "6"},
      {"var a = 1;\nvar b = 2;\nc;",
       "error 3 57 c | Statement on line 3: Undefined variable: c\nBacktrace:\n  Line 3 of linked script t.js | lines 3"},
      {"function f() {\n  var n = 0;\n  for (var i = 0; i < 3; i++) {\n    n += i;\n  }\n  return n + missing;\n}\n"
       "f()",
       "error 3 57 missing | Statement on line 6: Undefined variable: missing\nBacktrace:\n  Line 6 of linked script "
       "t.js: In function f  Line 8 of linked script t.js | lines 6 8"},
      {"function g(o) {\n  return o.p.q;\n}\nfunction f() {\n  var a = 1;\n  return g({});\n}\nf();",
       "error 5 52 | Statement on line 2: Cannot convert undefined or null to Object\nBacktrace:\n  Line 2 of linked "
       "script t.js: In function g  Line 6 of linked script t.js: In function f  Line 8 of linked script t.js | lines 2 "
       "6 8"},
  };
  for (const Case& c : cases) {
    // Names the program in every failure below, since all cases share the same checks.
    SCOPED_TRACE(c.source);
    EntryMachine plain(false);
    EntryMachine watched(true);
    ASSERT_TRUE(plain.ready && watched.ready);
    EXPECT_EQ(plain.Outcome(c.source), c.outcome);
    EXPECT_EQ(watched.Outcome(c.source), c.outcome);
    // Debugger events are in the functions' code only while one watches;
    // the line table is there either way.
    EXPECT_EQ(plain.NestedCode().find("DebugEvent"), std::string::npos) << plain.NestedCode();
    // Even the top level must stay silent here, which the disassembly check above does not cover.
    EXPECT_EQ(plain.hook.events.size(), 0u);
    EXPECT_FALSE(watched.hook.events.empty());
  }
}

TEST(CompilerDebugInfoTest, AnAttachedDebuggerHearsEveryStatementCallAndReturn) {
  EntryMachine machine(true);
  ASSERT_TRUE(machine.ready);
  ASSERT_EQ(machine.Outcome("function f(a) {\n  var b = a * 2;\n  return b;\n}\nf(1);\nf(2)"), "4");
  // (event, line): 4 a statement, 2 and 3 around a call, 0 entry, 1 return.
  const std::vector<std::pair<int, uint32_t>> expected = {
      {4, 5}, {2, 5}, {0, 1}, {4, 2}, {4, 3}, {1, 3}, {3, 5},
      {4, 6}, {2, 6}, {0, 1}, {4, 2}, {4, 3}, {1, 3}, {3, 6},
  };
  EXPECT_EQ(machine.hook.events, expected);
  // Watched functions keep their names: no slot mode under a debugger.
  EXPECT_EQ(machine.NestedCode().find("GetLocal"), std::string::npos) << machine.NestedCode();
}

TEST(CompilerDebugInfoTest, TheDebugMarkerSilencesADebuggerForTheRestOfTheText) {
  EntryMachine machine(true);
  ASSERT_TRUE(machine.ready);
  ASSERT_EQ(machine.Outcome("function f() {\n  return 1;\n}\nf();\n//$NO-DEBUGINFO-OR-DECOMPILER\n"
                            "function g() {\n  return 2;\n}\ng()"),
            "2");
  for (const auto& [event, line] : machine.hook.events) EXPECT_LT(line, 5u) << "event " << event;
  // Without this check the loop above would also pass if the debugger had heard nothing.
  EXPECT_FALSE(machine.hook.events.empty());
}

}  // namespace
