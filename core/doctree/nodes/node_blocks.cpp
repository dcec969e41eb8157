#include "core/doctree/nodes/node_blocks.h"

#include "core/base/memory/core_alloc.h"

struct NodeBlocks::Block {
  // The pieces alive in the block, and one for the maker while it is open.
  uint32_t live;
  uint32_t used;
};

namespace {

constexpr size_t HEADER_BYTES = 8;
static_assert(sizeof(void*) <= HEADER_BYTES);

constexpr size_t RoundUp(size_t bytes) noexcept { return (bytes + 7) & ~size_t{7}; }

constexpr size_t FIRST_PIECE = RoundUp(2 * sizeof(uint32_t));

}  // namespace

NodeBlocks::~NodeBlocks() {
  if (open_) Release(open_);
}

void NodeBlocks::Release(Block* block) noexcept {
  if (--block->live == 0) CoreFree(block);
}

void* NodeBlocks::Allocate(NodeBlocks* blocks, size_t bytes) noexcept {
  const size_t needed = RoundUp(HEADER_BYTES + bytes);
  if (!blocks || needed > MAX_PIECE_BYTES) {
    auto* piece = static_cast<Block**>(CoreAlloc(needed));
    if (!piece) return nullptr;
    *piece = nullptr;
    return reinterpret_cast<char*>(piece) + HEADER_BYTES;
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
  char* at = reinterpret_cast<char*>(block) + block->used;
  block->used += static_cast<uint32_t>(needed);
  ++block->live;
  *reinterpret_cast<Block**>(at) = block;
  return at + HEADER_BYTES;
}

void NodeBlocks::Free(void* piece) noexcept {
  if (!piece) return;
  auto* header = reinterpret_cast<Block**>(static_cast<char*>(piece) - HEADER_BYTES);
  if (Block* block = *header) {
    Release(block);
  } else {
    CoreFree(header);
  }
}

bool NodeBlocks::InBlock(const void* piece) noexcept {
  return *reinterpret_cast<Block* const*>(static_cast<const char*>(piece) - HEADER_BYTES) !=
         nullptr;
}
