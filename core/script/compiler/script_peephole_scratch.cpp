#include "core/script/compiler/script_peephole_scratch.h"

#include <cstdint>

#include "core/base/memory/core_alloc.h"

ScriptPeepholeScratch::~ScriptPeepholeScratch() { Release(); }

InstructionWord* ScriptPeepholeScratch::Reserve(size_t count) noexcept {
  if (count <= capacity_) return words_;
  if (count > SIZE_MAX / sizeof(InstructionWord)) return nullptr;
  void* grown = CoreRealloc(words_, count * sizeof(InstructionWord));
  if (grown == nullptr) return nullptr;
  words_ = static_cast<InstructionWord*>(grown);
  capacity_ = count;
  return words_;
}

void ScriptPeepholeScratch::Release() noexcept {
  CoreFree(words_);
  words_ = nullptr;
  capacity_ = 0;
}
