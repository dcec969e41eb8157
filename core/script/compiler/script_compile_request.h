// CompileRequest: what one compilation is asked to do and where its error is
// recorded. This holds the fields the compiler reads; the compile driver
// adds the source, the runtime and the result holder around it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/compiler/script_lexer.h"
#include "core/script/interpreter/engine_value.h"

// The error number of nesting too deep or a size limit passed.
inline constexpr int32_t COMPILE_ERROR_LIMIT = 550;

struct ScriptCompileOptions {
  // Keep the value of the last expression statement as the program's result.
  bool keep_completion = false;
  // Carried into record flag 0x20 with no behaviour of its own.
  bool mark_records = false;
  // 0 lays out every function simply.
  uint8_t optimisation_level = 1;
  // 0 to 3, carried into record flags 0x100 and 0x200.
  uint8_t trust_level = 0;
  // Top-level variables of code compiled for eval are made deletable.
  bool eval = false;
};

struct CompileRequest {
  ScriptCompileOptions options;
  // The built-in library's own sources, which may name intrinsics; only
  // the library's generator sets it.
  bool library_build = false;
  // The text is the body of a function with these parameters.
  bool function_body = false;
  const std::u16string_view* parameter_names = nullptr;
  uint32_t parameter_count = 0;
  // Line events by default, debugger events only when asked (the compile
  // entry asks when a debugger is attached); a debug-marker comment clears
  // both.
  LexerSwitches switches{.keep_source = true, .debug_info = false};
  uint32_t script_id = 0;
  // No function is put in slot mode while a debugger watches.
  bool debugger_present = false;
  // The source information object of the compilation, once made.
  EngineValue script_info;
  int32_t error_code = 0;
  int32_t error_detail = 0;
  EngineValue error_name;
};

// Record the error in the request and raise -4000.
[[noreturn]] void RaiseCompileError(CompileRequest* request, int32_t code, int32_t detail = 0);
[[noreturn]] void RaiseCompileErrorName(CompileRequest* request, int32_t code, const EngineValue& name);
