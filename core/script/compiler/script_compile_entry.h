// The one entry from source text to a compiled program or function code:
// the script information object that keeps the source and its origin, the
// engine's script counter, the "Syntax error" report and the holder that
// keeps a compiled program for the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/script/compiler/script_compile_request.h"
#include "core/script/script_engine_globals.h"

class DomRuntime;

// Source text is kept in strings of at most this many characters.
inline constexpr uint32_t SCRIPT_INFO_PIECE_LENGTH = 1024;

// Keeps a compiled program reachable for as long as the host holds it.
class ProgramHolder final : private RootHolder {
 public:
  ProgramHolder(ScriptHeap& heap, CompiledFunctionCell* program) noexcept : RootHolder(heap), program_(program) {}
  CompiledFunctionCell* Program() const noexcept { return program_; }

 private:
  void MarkReferences(ScriptHeap& heap) override { heap.Mark(program_); }

  CompiledFunctionCell* program_;
};

struct CompileSource {
  // The engine whose heap receives the code; the runtime's global object
  // joins when runtimes exist.
  ScriptEngineGlobals* globals = nullptr;
  const ScriptSourceSegment* pieces = nullptr;
  uint32_t piece_count = 0;
  bool keep_source = false;
  // No script information object at all.
  bool opt_out = false;
  ScriptCompileOptions options;
  char16_t* error_buffer = nullptr;
  uint32_t error_capacity = 0;
  // The name of the script's document or file; empty when none.
  std::u16string_view address;
  // "inline", "function" and the host's other kinds; empty when none.
  std::u16string_view kind;
  int32_t script_number = -1;
  Own<ProgramHolder>* result_holder = nullptr;
  // The host runtime the hook hears of with the compiled script.
  DomRuntime* host = nullptr;
};

// The compiled program (or function code when the request is a function
// body), or null after a syntax error with "Syntax error" in the source's
// buffer. Each call takes the next script serial number into the request's
// script id. Raises -2 when the heap is exhausted; -4000 never leaves.
CompiledFunctionCell* CompileProgram(const CompileSource& source, CompileRequest* request);

// "Syntax error", cut to capacity - 1 characters and terminated.
void FormatSyntaxError(char16_t* buffer, uint32_t capacity) noexcept;

// The script information object's private slots.
struct ScriptInfoFields {
  CellArrayCell* pieces = nullptr;
  uint32_t source_length = 0;
  StringCell* address = nullptr;
  StringCell* kind = nullptr;
  bool program = true;
  uint32_t script_number = 0;
  uint32_t serial = 0;
};

// False when the object holds no source pieces.
bool ReadScriptInfo(ScriptEngineGlobals& globals, ScriptCell* info, ScriptInfoFields* fields) noexcept;
