// The peephole pass's engine-wide scratch array.
#pragma once

#include <cstddef>

#include "core/script/interpreter/opcode.h"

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
