// Test support: a compilation run in the order of the compile driver over
// one text, every function then laid out as a nested function is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_parser.h"
#include "core/script/compiler/script_peephole.h"
#include "core/script/tests/compiler_test_support.h"

inline std::u16string Wide(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A compilation run in the order of the compile driver, every function then
// laid out as a nested function is, with debug info as the options say.
struct Compilation {
  Status status = STATUS_OK;
  int32_t error = 0;
  int32_t detail = 0;
  std::vector<std::string> functions;  // by function index; 0 the top level
};

inline std::string Code(ScriptCodeBuffer* buffer, bool debug_info) {
  TestRecordMaker maker;
  ScriptCompiler::LayoutOptimised(buffer, &maker, debug_info);
  while (maker.Last().code.size() > 1 && maker.Last().code.back() == MakeInstruction(Opcode::Nop)) maker.Last().code.pop_back();
  maker.Last().code.erase(maker.Last().code.begin());
  return Disassemble(maker.Last().code);
}

inline void Collect(ScriptScope* scope, bool debug_info, std::vector<std::string>* out) {
  if (out->size() <= scope->function_index) out->resize(scope->function_index + 1);
  (*out)[scope->function_index] = Code(scope->unit->Buffer(), debug_info);
  for (ScriptScope* list : {scope->declarations, scope->expressions}) {
    for (ScriptScope* child = list; child != nullptr; child = child->sibling) Collect(child, debug_info, out);
  }
}

struct Options {
  bool keep_completion = false;
  bool debug_info = false;
  bool keep_source = false;
  // Runs the optimisation pass before the layout.
  bool optimise = false;
};

inline Compilation Compile(std::string_view source, Options options = {}) {
  std::u16string text = Wide(source);
  ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
  ScriptCompileArena arena;
  CompileRequest request;
  request.options.keep_completion = options.keep_completion;
  request.switches.debug_info = options.debug_info;
  request.switches.keep_source = options.keep_source;
  TestStrings strings;
  ScriptParser parser(&request, &segment, 1, &strings, &arena, false);
  Compilation result;
  result.status = RecoveryFrame::Run([&] {
    parser.Start();
    parser.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    parser.BeginProgram();
  });
  if (result.status == STATUS_OK) result.status = parser.Parse();
  if (result.status == STATUS_OK) {
    result.status = RecoveryFrame::Run([&] {
      parser.EndProgram();
      parser.CloseScope();
    });
  }
  result.error = request.error_code;
  result.detail = request.error_detail;
  if (result.status == STATUS_OK && options.optimise) {
    ScriptPeepholeScratch scratch;
    result.status = RecoveryFrame::Run([&] { ScriptCompiler::Optimise(parser.TopScope(), &scratch); });
  }
  if (result.status == STATUS_OK) Collect(parser.TopScope(), options.debug_info, &result.functions);
  return result;
}

