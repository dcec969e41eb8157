// Pieces for the records of a tree as it is built: nodes and their small
// parts laid next to each other in blocks, in the order they are made, so
// walking the tree in document order reads memory in order and freeing it
// frees a block at a time rather than a record at a time. Every piece, in a
// block or on its own, has the word before it telling which: the records
// built this way free theirs with one call whoever made them. A block goes
// when its last piece does and its maker has moved on.
#pragma once

#include <cstddef>
#include <cstdint>

class NodeBlocks {
 public:
  static constexpr size_t BLOCK_BYTES = 32 * 1024;
  // Larger pieces are made on their own, not to leave blocks mostly empty.
  static constexpr size_t MAX_PIECE_BYTES = 2 * 1024;

  NodeBlocks() noexcept = default;
  NodeBlocks(const NodeBlocks&) = delete;
  NodeBlocks& operator=(const NodeBlocks&) = delete;
  // Lets the open block go; its pieces keep it until they are freed.
  ~NodeBlocks();

  // A piece of at least bytes, 8-byte aligned, from blocks (on its own
  // without them or when it is large); null when out of memory.
  static void* Allocate(NodeBlocks* blocks, size_t bytes) noexcept;
  // Frees a piece from Allocate; null does nothing.
  static void Free(void* piece) noexcept;
  // Whether the piece sits in a block: the word two before it holds how far
  // its block starts before it, 0 for a piece on its own. Walks ask this of
  // every element, so it reads the word here.
  static bool InBlock(const void* piece) noexcept {
    return static_cast<const uint32_t*>(piece)[-2] != 0;
  }
  // The word just before every piece from Allocate, 0 at first, for its
  // maker to keep what it reads with the piece's first bytes.
  static uint32_t OwnerWord(const void* piece) noexcept {
    return static_cast<const uint32_t*>(piece)[-1];
  }
  static void SetOwnerWord(void* piece, uint32_t word) noexcept {
    static_cast<uint32_t*>(piece)[-1] = word;
  }

  // While a scope lives, the parts a node makes for itself (its attribute
  // slots, the record of its name) come from these blocks, next to the
  // node, rather than from wherever the heap has room. Core thread only.
  class Scope {
   public:
    explicit Scope(NodeBlocks* blocks) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    NodeBlocks* previous_;
  };
  // The blocks of the innermost scope, or null.
  static NodeBlocks* Current() noexcept;

 private:
  struct Block;
  static void Release(Block* block) noexcept;

  Block* open_ = nullptr;
};
