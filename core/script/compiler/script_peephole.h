// The optimisation pass run over a whole compilation before its records are
// built: jumps are threaded through blocks that only jump, short instruction
// sequences inside each block are rewritten, and slot-mode functions get
// their slot instructions. The top level is never rewritten.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/compiler/script_code_unit.h"
#include "core/script/compiler/script_peephole_scratch.h"
#include "core/script/compiler/script_scope.h"

// Rewrites the words of one block in place.
class ScriptPeephole {
 public:
  ScriptPeephole(const ScriptCodeBuffer* buffer, ScriptCompileStrings* strings) noexcept
      : buffer_(buffer), strings_(strings) {}
  // Answers the new end.
  InstructionWord* Run(InstructionWord* first, InstructionWord* end);

 private:
  // The type test a type name stands for, or -1.
  int TypeTest(uint32_t constant) const;

  const ScriptCodeBuffer* buffer_;
  ScriptCompileStrings* strings_;
};
