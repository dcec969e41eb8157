/*
 * Compiles the text of an eval call as a one-piece program by handing it to CompileProgram with
 * the eval options set.
 */
#include "core/script/compiler/script_eval_compiler.h"

#include "core/script/compiler/script_compile_entry.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/script_string.h"

CompiledFunctionCell* ScriptProgramEvalCompiler::CompileEval(ScriptContext& context, StringCell* source) {
  const std::u16string_view text = StringText(source);
  // The segment only points at the characters, so the source string must stay alive until
  // CompileProgram returns.
  ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
  CompileSource entry;
  entry.globals = &context.globals;
  entry.pieces = &segment;
  entry.piece_count = 1;
  entry.kind = u"eval";
  entry.options.eval = true;
  entry.options.keep_completion = true;
  CompileRequest request;
  return CompileProgram(entry, &request);
}
