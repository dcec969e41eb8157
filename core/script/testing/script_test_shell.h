// Test support: a runtime with the built-in library's classes, a context
// over the engine's object layer with the library's service functions and
// the full compiler behind eval, and a small run driver that names what
// ended a run (the instruction's error, a raised status) where the run loop
// would turn it into an exception.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_eval_compiler.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/engine_object_model.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_test_runtime.h"

namespace script_testing {

// The calling runtime of the shell's scripts.
inline DomRuntime* const PAGE = reinterpret_cast<DomRuntime*>(uintptr_t{0x1000});

inline std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

class Shell {
 public:
  Shell() : model(g), context(g, model) {
    ready = g.Init().IsOk() && RecoveryFrame::Run([&] { FillLibrary(g); }).IsOk() && MakeBuiltinRuntime(g, &runtime);
    if (!ready) return;
    ready = context.Init(runtime).IsOk();
    context.host_context = PAGE;
    context.eval_compiler = &eval_compiler_;
    if (!ready) return;
    ready = RecoveryFrame::Run([&] {
              ScriptCell* scope = ScriptObject::MakeScopeLink(g.heap, runtime, CELL_OWNER_BIT);
              for (int i = 0; i < 3; ++i) {
                auto* code = static_cast<CompiledFunctionCell*>(g.library_code[ScriptEngineGlobals::FIRST_HELPER_CODE + i]);
                context.helpers[i] = model.MakeFunction(context, code, scope);
              }
            }).IsOk();
  }

  // Compiles, prepares and runs in rounds of the budget; the completion
  // value as text, or what ended the run ("raised N" for a raise).
  std::string Evaluate(std::string_view text, int32_t budget, bool collect, int max_rounds = 10000000) {
    return EvaluateProgram(Compile(text), budget, collect, max_rounds);
  }
  std::string EvaluateProgram(CompiledFunctionCell* program, int32_t budget, bool collect, int max_rounds = 10000000) {
    if (program == nullptr) return "compile error";
    if (!RecoveryFrame::Run([&] { Prepare(program); }).IsOk()) return "no frame";
    for (int round = 0; round < max_rounds; ++round) {
      if (collect) g.heap.Collect(false);
      context.budget = budget;
      int code = RUN_ABORT;
      Status status = RecoveryFrame::Run([&] { code = ScriptInterpreter::Run(context); });
      if (!status.IsOk()) return "raised " + std::to_string(status.Value());
      switch (code) {
        case RUN_BUDGET_SPENT:
          ++rounds;
          continue;
        case RUN_STOPPED:
          suspensions += context.suspend_flag ? 1 : 0;
          context.suspend_flag = false;
          context.stop_flag = false;
          continue;
        case RUN_CONVERT_NUMBER:
        case RUN_CONVERT_STRING:
        case RUN_CONVERT_DEFAULT: {
          const int32_t hint = code == RUN_CONVERT_NUMBER ? 2 : code == RUN_CONVERT_STRING ? 1 : 0;
          EngineValue pair[2] = {*context.stack_top, EngineValue::Int32(hint)};
          --context.stack_top;
          if (!CallHelper(0, 2, pair, true)) return "no frame";
          continue;
        }
        case RUN_CALL_GETTER:
        case RUN_CALL_SETTER: {
          const bool getter = code == RUN_CALL_GETTER;
          EngineValue values[3] = {context.request[0], context.request[1], context.request[2]};
          if (!CallHelper(getter ? 1 : 2, getter ? 2 : 3, values, getter)) return "no frame";
          continue;
        }
        case RUN_DRIVER_CALL_RETURNED:
          context.PopHelperFrame();
          continue;
        case RUN_ERROR:
          return "error " + std::to_string(context.pending_error_kind) + " " +
                 std::to_string(context.pending_error_message);
        case RUN_UNCAUGHT:
          return "uncaught " + ValueText(*context.stack_top);
        case RUN_HOST_ENTRY_RETURNED:
          return ValueText(*context.stack_top);
        default:
          return "run code " + std::to_string(code);
      }
    }
    return "endless";
  }

  // Through the context's own run loop in runs of the budget (with a
  // collection before every collect_every-th), a suspended run run again;
  // the result as text, "round N" for another answer, or "endless".
  std::string RunLoop(std::string_view text, int32_t budget, int collect_every = 0, int max_rounds = 10000000) {
    CompiledFunctionCell* program = Compile(text);
    if (program == nullptr) return "compile error";
    if (!RecoveryFrame::Run([&] { context.PrepareProgram(program, nullptr, 0); }).IsOk()) return "no frame";
    int answer = ROUND_CONTINUE;
    for (int round = 0; answer == ROUND_CONTINUE || answer == ROUND_SUSPENDED; ++round) {
      if (round == max_rounds) return "endless";
      if (collect_every > 0 && round % collect_every == 0) g.heap.Collect(false);
      int32_t units = budget;
      answer = context.Run(&units, true, false);
    }
    if (answer == ROUND_FINISHED || answer == ROUND_UNDEFINED) return ValueText(*context.stack_top);
    return "round " + std::to_string(answer);
  }

  void DefineGlobal(std::string_view name, ScriptObjectCell* object) {
    ScriptObject::PutByCName(g, runtime, name, EngineValue::Reference(TAG_OBJECT, object), 0);
  }

  bool ready = false;
  ScriptEngineGlobals g;
  EngineObjectModel model;
  ScriptContext context;
  GlobalObjectCell* runtime = nullptr;
  Own<ProgramHolder> holder;
  int suspensions = 0;
  // Runs that ended with the budget spent.
  int rounds = 0;
  // Of the programs compiled from here on (0 to 3).
  uint8_t trust_level = 0;
  // Programs compiled with the words that report to a debugger's hook.
  bool debug_info = false;

  CompiledFunctionCell* CompileText(std::string_view text) { return Compile(text); }
  std::string Text(const EngineValue& value) { return ValueText(value); }

 private:
  ScriptProgramEvalCompiler eval_compiler_;

  CompiledFunctionCell* Compile(std::string_view text) {
    std::u16string source(text.begin(), text.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source.data()),
                                static_cast<uint32_t>(source.size())};
    CompileSource entry;
    entry.globals = &g;
    entry.pieces = &segment;
    entry.piece_count = 1;
    entry.result_holder = &holder;
    entry.options.keep_completion = true;
    entry.options.trust_level = trust_level;
    CompileRequest request;
    request.switches.debug_info = debug_info;
    CompiledFunctionCell* program = nullptr;
    if (!RecoveryFrame::Run([&] { program = CompileProgram(entry, &request); }).IsOk()) return nullptr;
    return program;
  }

  // The outermost frame of a program over the global object.
  void Prepare(CompiledFunctionCell* program) {
    ControlFrame* frame = context.PushFrame(FRAME_HOST_ENTRY);
    if (frame == nullptr || !ScriptInterpreter::EnsureRoom(context, program, 0, 2, 1)) RaiseNoMemory();
    frame->frame_base = context.frame_base;
    *++context.stack_top = EngineValue::Undefined();
    context.frame_base = context.stack_top;
    *++context.stack_top = EngineValue::Null();
    context.function = program;
    context.pc = program->code;
    // The global scope is the variable object.
    context.scope = ScriptObject::MakeScopeLink(g.heap, runtime, CELL_OWNER_BIT);
    context.this_object = nullptr;
    context.activation = (program->flags & 0x10) ? ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT) : nullptr;
    context.argument_count = 0;
  }

  bool CallHelper(int helper, uint32_t count, const EngineValue* values, bool keep) {
    bool called = false;
    Status status = RecoveryFrame::Run([&] { called = context.CallHelper(context.helpers[helper], count, values, keep); });
    return status.IsOk() && called;
  }

  std::string ValueText(const EngineValue& value) {
    if (value.IsObject()) return "[object]";
    return Narrow(StringText(value.ToString(g)));
  }

};

}  // namespace script_testing
