// Source locations of running code and the stack-trace text of errors.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/script_engine_globals.h"

struct FrameLocation {
  std::u16string_view address;
  std::u16string_view kind;
  CellArrayCell* pieces = nullptr;
  uint32_t source_length = 0;
  int32_t script_number = -1;
  uint32_t serial = 0;
  int32_t line = -1;
  // The function code's name; null for a program.
  ScriptCell* name = nullptr;
  int32_t reserved[2] = {-1, -1};
  bool function_body = false;
};

// The line of the instruction at the index: from the code's line table, else
// from the nearest line marker before it; -1 when neither says.
int32_t CodeLineAt(const CompiledFunctionCell* code, uint32_t instruction_index) noexcept;

// The location of a frame running the code at the instruction index, with
// the origin its script information object gives.
void GetCodeLocation(ScriptEngineGlobals& globals, const CompiledFunctionCell* code, uint32_t instruction_index,
                     FrameLocation* out) noexcept;

// The counted frames of a context, innermost first.
class CountedFrameWalker {
 public:
  virtual ~CountedFrameWalker() = default;
  // False after the outermost.
  virtual bool Next(FrameLocation* out) = 0;
};

inline constexpr int STACK_TRACE_FRAME_LIMIT = 20;

// The frames' texts one after the other; past the twentieth frame the text
// ends "\r\n...\r\n". Raises -2 when the heap is exhausted.
StringCell* BuildStackTrace(ScriptEngineGlobals& globals, CountedFrameWalker* frames);
