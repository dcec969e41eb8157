/*
 * Cuts requests from the newest block of a chain linked through previous. used_ counts within that
 * block only, so a tail left over in an older block stays idle until Release makes that block
 * current again.
 */
#include "core/script/compiler/script_compile_arena.h"

#include <cstdint>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"

// The room follows the header.
struct ScriptCompileArena::Block {
  Block* previous;
  size_t room;
  unsigned char* Data() noexcept { return reinterpret_cast<unsigned char*>(this + 1); }
};

void ScriptCompileArena::Overflow() { RaiseFailure(STATUS_NO_MEMORY); }

void* ScriptCompileArena::Allocate(size_t bytes) {
  if (bytes > SIZE_MAX - BLOCK_BYTES) Overflow();
  // 13 bytes become 16 and 0 stays 0; the check above keeps this addition and the header's below
  // from wrapping.
  size_t rounded = (bytes + 7) & ~static_cast<size_t>(7);
  if (current_ == nullptr || current_->room - used_ < rounded) {
    constexpr size_t kHeaderBytes = sizeof(Block);
    size_t room = BLOCK_BYTES - kHeaderBytes;
    if (rounded > room) room = rounded;
    Block* block = static_cast<Block*>(CoreAlloc(kHeaderBytes + room));
    if (block == nullptr) RaiseNoMemory();
    block->previous = current_;
    block->room = room;
    current_ = block;
    used_ = 0;
  }
  void* result = current_->Data() + used_;
  used_ += rounded;
  std::memset(result, 0, rounded);
  return result;
}

// The mark's block must still be in the chain; otherwise the loop frees every block, as it does
// for a null one.
void ScriptCompileArena::Release(Mark mark) noexcept {
  while (current_ != nullptr && current_ != mark.block) {
    Block* previous = current_->previous;
    CoreFree(current_);
    current_ = previous;
  }
  used_ = current_ == nullptr ? 0 : mark.used;
}

size_t ScriptCompileArena::BlockCount() const noexcept {
  size_t count = 0;
  for (Block* block = current_; block != nullptr; block = block->previous) ++count;
  return count;
}
