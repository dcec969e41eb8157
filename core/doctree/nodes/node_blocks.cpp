#include "core/doctree/nodes/node_blocks.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>

#include "core/base/memory/core_alloc.h"

struct NodeBlocks::Block {
  // The pieces alive in the block, and one for the maker while it is open.
  uint32_t live;
  uint32_t used;
};

namespace {

// The words before a piece. The first: how far its block starts before it
// (low half; 0 for a piece on its own, the whole word then) and, in a block,
// its size (high half), so that a freed piece can be marked for the address
// checker of test builds, which cannot see inside a block. The second is
// the maker's (see OwnerWord).
struct PieceHeader {
  uint32_t place;
  uint32_t owner;
};
static_assert(sizeof(PieceHeader) == 8);
static_assert(offsetof(PieceHeader, place) == 0,
              "InBlock reads the place two words before a piece");
static_assert(offsetof(PieceHeader, owner) == 4, "OwnerWord is the word before a piece");
static_assert(NodeBlocks::BLOCK_BYTES <= 0xFFFF && NodeBlocks::MAX_PIECE_BYTES <= 0xFFFF,
              "a block's offsets and sizes fit half a word");

constexpr size_t RoundUp(size_t bytes) noexcept { return (bytes + 7) & ~size_t{7}; }

constexpr size_t FIRST_PIECE = RoundUp(2 * sizeof(uint32_t));

thread_local NodeBlocks* current_blocks = nullptr;

PieceHeader* HeaderOf(const void* piece) noexcept {
  return reinterpret_cast<PieceHeader*>(const_cast<char*>(static_cast<const char*>(piece)) -
                                        sizeof(PieceHeader));
}

}  // namespace

NodeBlocks::~NodeBlocks() {
  if (open_) Release(open_);
}

void NodeBlocks::Release(Block* block) noexcept {
  if (--block->live > 0) return;
  ASAN_UNPOISON_MEMORY_REGION(block, BLOCK_BYTES);
  CoreFree(block);
}

void* NodeBlocks::Allocate(NodeBlocks* blocks, size_t bytes) noexcept {
  const size_t needed = RoundUp(sizeof(PieceHeader) + bytes);
  if (!blocks || needed > MAX_PIECE_BYTES) {
    auto* header = static_cast<PieceHeader*>(CoreAlloc(needed));
    if (!header) return nullptr;
    *header = PieceHeader{0, 0};
    return header + 1;
  }
  Block* block = blocks->open_;
  if (!block || block->used + needed > BLOCK_BYTES) {
    auto* fresh = static_cast<Block*>(CoreAlloc(BLOCK_BYTES));
    if (!fresh) return nullptr;
    fresh->live = 1;
    fresh->used = FIRST_PIECE;
    if (block) Release(block);
    blocks->open_ = block = fresh;
  }
  auto* header = reinterpret_cast<PieceHeader*>(reinterpret_cast<char*>(block) + block->used);
  *header = PieceHeader{block->used | static_cast<uint32_t>(needed) << 16, 0};
  block->used += static_cast<uint32_t>(needed);
  ++block->live;
  return header + 1;
}

void NodeBlocks::Free(void* piece) noexcept {
  if (!piece) return;
  PieceHeader* header = HeaderOf(piece);
  if (header->place == 0) {
    CoreFree(header);
    return;
  }
  auto* block =
      reinterpret_cast<Block*>(reinterpret_cast<char*>(header) - (header->place & 0xFFFF));
  ASAN_POISON_MEMORY_REGION(header, header->place >> 16);
  Release(block);
}

NodeBlocks::Scope::Scope(NodeBlocks* blocks) noexcept : previous_(current_blocks) {
  current_blocks = blocks;
}

NodeBlocks::Scope::~Scope() { current_blocks = previous_; }

NodeBlocks* NodeBlocks::Current() noexcept { return current_blocks; }
