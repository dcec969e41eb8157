#include "core/xslt/xpath/xpath_node_room.h"

#include <cstring>
#include <new>

#include "core/base/memory/core_alloc.h"

namespace {

constexpr size_t ALIGN = XPathNodeRoom::NODE_ALIGN;
// The first block, with the allocator's header, is the largest the C
// library keeps in its per-thread cache: a short expression shares it with
// its first evaluation and that one's slot arrays, a longer one's evaluation
// takes the second, cheap allocations where one larger block would go the
// library's slow way on every compile. Later ones double. The size leaves
// the free space ending where a piece would, one header short of the
// alignment.
constexpr size_t FIRST_BLOCK = 1016;
constexpr size_t LARGEST_BLOCK = 16 * 1024;
static_assert(LARGEST_BLOCK <= UINT16_MAX);

constexpr size_t RoundUp(size_t bytes) noexcept { return (bytes + ALIGN - 1) & ~(ALIGN - 1); }

constexpr size_t HEADER = XPathNodeRoom::NODE_HEADER;
static_assert(HEADER < ALIGN);
static_assert(FIRST_BLOCK % ALIGN == ALIGN - HEADER);

}  // namespace

constinit thread_local XPathNodeRoom* XPathNodeRoom::open_ = nullptr;

// What every compile runs is marked hot, kept together with the
// expression's own compile path.
[[gnu::hot]] XPathNodeRoom* XPathNodeRoom::Create(size_t owner_bytes) noexcept {
  static_assert(sizeof(XPathNodeRoom) % ALIGN == 0 && sizeof(XPathNodeRoom) <= 32);
  // The room's record starts its first block, the owner's part after it.
  const size_t head = RoundUp(sizeof(XPathNodeRoom) + owner_bytes) + ALIGN - HEADER;
  if (owner_bytes > FIRST_BLOCK || head > FIRST_BLOCK) return nullptr;
  auto* memory = static_cast<unsigned char*>(CoreAlloc(FIRST_BLOCK));
  if (!memory) return nullptr;
  auto* room = new (memory) XPathNodeRoom;
  room->free_ = memory + head;
  room->end_ = memory + FIRST_BLOCK;
  room->next_block_ = FIRST_BLOCK;
  return room;
}

uint32_t XPathNodeRoom::BlockCount() const noexcept {
  uint32_t count = 1;
  for (const Block* block = blocks_; block; block = block->next) ++count;
  return count;
}

[[gnu::hot]] void XPathNodeRoom::Release() noexcept {
  released_ = true;
  FreeIfDone();
}

[[gnu::hot]] void XPathNodeRoom::FreeIfDone() noexcept {
  if (!released_ || live_) return;
  // The first block, which holds the room itself, goes last, so that the
  // next room to be made takes it back first and each block keeps its part.
  for (Block* block = blocks_; block;) {
    Block* next = block->next;
    CoreFree(block);
    block = next;
  }
  CoreFree(this);
}

[[gnu::hot]] void* XPathNodeRoom::Take(size_t bytes) noexcept {
  if (static_cast<size_t>(end_ - free_) < bytes) {
    // The block's size below must not wrap.
    if (bytes > SIZE_MAX - 3 * ALIGN - sizeof(Block)) return nullptr;
    size_t size = next_block_;
    const size_t wanted = RoundUp(sizeof(Block)) + ALIGN - HEADER + bytes;
    if (size < wanted) size = RoundUp(wanted);
    auto* memory = static_cast<unsigned char*>(CoreAlloc(size));
    if (!memory) return nullptr;
    // The newest block starts the chain: the one being filled.
    auto* block = new (memory) Block{blocks_, memory + size};
    blocks_ = block;
    free_ = memory + RoundUp(sizeof(Block)) + ALIGN - HEADER;
    end_ = memory + size;
    if (next_block_ < LARGEST_BLOCK) next_block_ *= 2;
  }
  void* taken = free_;
  free_ += bytes;
  return taken;
}

const uni_char* XPathNodeRoom::CopyTextSlowly(const uni_char* text, size_t length) noexcept {
  constexpr size_t TEXT_LIMIT = 0x3FFFFFFF;
  if (length > TEXT_LIMIT) return nullptr;
  auto* copy = static_cast<uni_char*>(Take(RoundUp((length + 1) * sizeof(uni_char))));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length * sizeof(uni_char));
  copy[length] = 0;
  return copy;
}

void* XPathNodeRoom::Hold(size_t bytes) noexcept {
  if (bytes > SIZE_MAX - 2 * ALIGN - sizeof(Block)) return nullptr;
  return Take(RoundUp(bytes));
}

bool XPathNodeRoom::HoldsInEarlierBlock(const unsigned char* at) const noexcept {
  if (at >= reinterpret_cast<const unsigned char*>(this) &&
      at < reinterpret_cast<const unsigned char*>(this) + FIRST_BLOCK)
    return true;
  for (const Block* block = blocks_; block; block = block->next)
    if (at >= reinterpret_cast<const unsigned char*>(block) && at < block->end) return true;
  return false;
}

void* XPathNodeRoom::AllocateNodeSlowly(size_t bytes, bool plain) noexcept {
  if (bytes > SIZE_MAX - 2 * ALIGN) return nullptr;
  XPathNodeRoom* room = open_;
  // A node of its own block is at the alignment after the block's start.
  auto* memory = static_cast<unsigned char*>(room ? room->Take(RoundUp(bytes + HEADER))
                                                  : CoreAlloc(RoundUp(bytes) + ALIGN));
  if (!memory) return nullptr;
  if (!room) memory += ALIGN - HEADER;
  // Only a node in a room is counted plain: the room is what frees it.
  *reinterpret_cast<uintptr_t*>(memory) = reinterpret_cast<uintptr_t>(room) | (room && plain ? PLAIN : 0);
  if (room) room->CountNode(plain);
  return memory + HEADER;
}

[[gnu::hot]] void XPathNodeRoom::FreeNodeSlowly(void* node, XPathNodeRoom* room) noexcept {
  if (!room) {
    CoreFree(static_cast<unsigned char*>(node) - ALIGN);
    return;
  }
  room->FreeIfDone();
}
