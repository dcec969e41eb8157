// The optimisation pass run over a whole compilation before its records are
// built: jumps are threaded through blocks that only jump, short instruction
// sequences inside each block are rewritten, and slot-mode functions get
// their slot instructions. The top level is never rewritten.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/compiler/script_code_unit.h"
#include "core/script/compiler/script_scope.h"

// The engine-wide array that a block spanning several chunks is rewritten
// in; kept between compilations, freed with its owner.
class ScriptPeepholeScratch {
 public:
  ScriptPeepholeScratch() noexcept = default;
  ~ScriptPeepholeScratch();
  ScriptPeepholeScratch(const ScriptPeepholeScratch&) = delete;
  ScriptPeepholeScratch& operator=(const ScriptPeepholeScratch&) = delete;

  // Room for the count, or null when it cannot be had.
  InstructionWord* Reserve(size_t count) noexcept;
  void Release() noexcept;
  size_t Capacity() const noexcept { return capacity_; }

 private:
  InstructionWord* words_ = nullptr;
  size_t capacity_ = 0;
};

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
