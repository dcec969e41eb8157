// The full compiler behind eval: the text as a program whose top-level
// variables are deletable and whose completion value is its result.
#pragma once

#include "core/script/interpreter/script_interpreter.h"

class ScriptProgramEvalCompiler final : public ScriptEvalCompiler {
 public:
  // Null for text that does not compile; raises -2.
  CompiledFunctionCell* CompileEval(ScriptContext& context, StringCell* source) override;
};
