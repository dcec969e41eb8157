// Test support: a runtime with the test bootstrap, a context over the
// engine's object layer and a small run driver that carries out the run
// codes the way the context's driver will, for the tests and the fuzz
// targets until the run loop exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/script/compile/script_compile_entry.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/engine_object_model.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_bootstrap.h"

namespace script_testing {

// The calling runtime of the shell's scripts.
inline DomRuntime* const PAGE = reinterpret_cast<DomRuntime*>(uintptr_t{0x1000});

inline std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

class Shell {
 public:
  Shell() : model(g), context(g, model) {
    ready = g.Init().IsOk();
    if (!ready) return;
    ScriptRuntime::SetInstaller(InstallTestBootstrap);
    runtime = ScriptRuntime::Create(g, "Global");
    ScriptRuntime::SetInstaller(nullptr);
    ready = runtime != nullptr;
    if (!ready) return;
    g.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&runtime));
    ready = context.Init(runtime).IsOk();
    context.host_context = PAGE;
  }

  // Compiles, prepares and runs in rounds of the budget; the completion
  // value as text, or what ended the run ("raised N" for a raise).
  std::string Evaluate(std::string_view text, int32_t budget, bool collect, int max_rounds = 10000000) {
    std::u16string source(text.begin(), text.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source.data()),
                                static_cast<uint32_t>(source.size())};
    CompileSource entry;
    entry.globals = &g;
    entry.pieces = &segment;
    entry.piece_count = 1;
    entry.result_holder = &holder;
    entry.options.keep_completion = true;
    CompileRequest request;
    CompiledFunctionCell* program = nullptr;
    if (!RecoveryFrame::Run([&] { program = CompileProgram(entry, &request); }).IsOk() || program == nullptr) {
      return "compile error";
    }
    if (!RecoveryFrame::Run([&] { Prepare(program); }).IsOk()) return "no frame";
    for (int round = 0; round < max_rounds; ++round) {
      if (collect) g.heap.Collect(false);
      context.budget = budget;
      int code = RUN_ABORT;
      Status status = RecoveryFrame::Run([&] { code = ScriptInterpreter::Run(context); });
      if (!status.IsOk()) return "raised " + std::to_string(status.Value());
      switch (code) {
        case RUN_BUDGET_SPENT:
          continue;
        case RUN_STOPPED:
          suspensions += context.suspend_flag ? 1 : 0;
          context.suspend_flag = false;
          context.stop_flag = false;
          continue;
        case RUN_CONVERT_NUMBER:
        case RUN_CONVERT_STRING:
        case RUN_CONVERT_DEFAULT:
          // No library: every object reads as its class text.
          *context.stack_top = EngineValue::Reference(TAG_STRING, MakeString8(g, "[object Object]"));
          continue;
        case RUN_CALL_GETTER:
        case RUN_CALL_SETTER:
          if (!CallAccessor(code == RUN_CALL_GETTER)) return "no frame";
          continue;
        case RUN_DRIVER_CALL_RETURNED: {
          EngineValue value = *context.stack_top;
          ControlFrame frame = *context.frame_top;
          context.RestoreRegisters(frame);
          context.PopFrame();
          ScriptInterpreter::SyncStackSegment(context, false);
          context.stack_top = frame.saved_top;
          if (frame.saved_call_state == 1) *++context.stack_top = value;
          continue;
        }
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

 private:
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

  // The getter or setter in a driver frame over a two-word program.
  bool CallAccessor(bool getter) {
    ControlFrame* frame = context.PushFrame(FRAME_DRIVER_CALL);
    if (frame == nullptr) return false;
    frame->function = context.function;
    frame->address = context.pc;
    frame->scope = context.scope;
    frame->this_object = context.this_object;
    frame->activation = context.activation;
    frame->frame_base = context.frame_base;
    frame->argument_count = context.argument_count;
    frame->saved_top = context.stack_top;
    frame->saved_call_state = getter ? 1 : 0;
    if (!ScriptInterpreter::EnsureRoom(context, nullptr, 0, 3, 0)) return false;
    *++context.stack_top = context.request[1];
    context.frame_base = context.stack_top;
    *++context.stack_top = context.request[0];
    if (!getter) *++context.stack_top = context.request[2];
    helper_code_[0] = MakeIndexCountInstruction(Opcode::Call, getter ? 0 : 1, 0);
    helper_code_[1] = MakeInstruction(Opcode::Return);
    context.pc = helper_code_;
    return true;
  }

  std::string ValueText(const EngineValue& value) {
    if (value.IsObject()) return "[object]";
    return Narrow(StringText(value.ToString(g)));
  }

  uint32_t helper_code_[2] = {};
};

}  // namespace script_testing
