/*
 * Compiles a body of text into a function object. CompileProgram makes the code with the given
 * parameter names, then a scope chain is built up from the global object, and code and chain are
 * joined into the function. If the body does not compile, null is returned before any scope is
 * made.
 */
#include "core/script/compiler/script_function_text.h"

#include "core/script/compiler/script_compile_entry.h"
#include "core/script/host/script_runtime.h"
#include "core/script/objects/script_object.h"

FunctionObjectCell* CompileFunctionText(const FunctionText& text) {
  ScriptEngineGlobals& globals = *text.globals;
  ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.body.data()),
                              static_cast<uint32_t>(text.body.size())};
  CompileSource source;
  source.globals = &globals;
  source.pieces = &segment;
  source.piece_count = 1;
  source.keep_source = text.keep_source;
  source.kind = u"function";
  source.script_number = -1;
  source.error_buffer = text.error_buffer;
  source.error_capacity = text.error_capacity;
  CompileRequest request;
  request.function_body = true;
  request.parameter_names = text.parameter_names;
  request.parameter_count = text.parameter_count;
  CompiledFunctionCell* code = CompileProgram(source, &request);
  if (code == nullptr) return nullptr;
  // Allocation never collects, so the code needs no root while the scope is made.
  ScopeNodeCell* scope = ScriptObject::MakeScopeLink(globals.heap, text.runtime, CELL_OWNER_BIT);
  // Each link is placed on the one before: objects A, null, B give a chain searched as B, then A,
  // then the global object.
  for (uint32_t i = 0; i < text.scope_count; ++i) {
    if (text.scope_objects[i] != nullptr) {
      scope = ScriptObject::MakeScopeLinkOn(globals.heap, scope, text.scope_objects[i], 0);
    }
  }
  return ScriptObject::MakeFunction(globals, text.runtime,
                                    ScriptRuntime::GetPrototype(text.runtime, RUNTIME_FUNCTION), scope, code, nullptr);
}
