// XPathNodeRoom: the memory one compiled expression's nodes share. A compile
// takes its nodes from a few blocks instead of one core allocation a node;
// the room is freed whole once its owner has let it go and its last node is
// deleted, so a node that outlives the expression stays valid. An owner
// whose room holds only plain nodes (owning nothing outside it) may instead
// let them go with the room unended, once nothing refers to them. Nodes made
// while no room is open come from the core allocator one by one.
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/base/strings/uni_char.h"

class XPathNodeRoom {
 public:
  // Null when out of memory. The owner may keep a record of owner_bytes in
  // the first block (Owner()), which goes with the room.
  static XPathNodeRoom* Create(size_t owner_bytes = 0) noexcept;
  // The owner's part: the room goes when its last node has gone too.
  void Release() noexcept;
  // Where the owner's record lies, eight-byte aligned.
  void* Owner() noexcept { return this + 1; }

  // Nodes made on this thread while the scope lives come from the room.
  class Open {
   public:
    explicit Open(XPathNodeRoom* room) noexcept : previous_(open_) { open_ = room; }
    ~Open() { open_ = previous_; }
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;

   private:
    XPathNodeRoom* previous_;
  };

  // A terminated copy of the text that lives as long as the room; null when
  // out of memory or past the core's text limit. Inline while the block has
  // space: a compile copies its source and most of its names through here.
  const uni_char* CopyText(const uni_char* text, size_t length) noexcept {
    const size_t space = static_cast<size_t>(end_ - free_);
    // No bound known to the compiler: a short copy of a bounded length
    // would be expanded into a string move, slower than the library's copy.
    if (length < space / sizeof(uni_char)) {
      const size_t bytes = ((length + 1) * sizeof(uni_char) + NODE_ALIGN - 1) & ~(NODE_ALIGN - 1);
      if (space >= bytes) {
        auto* copy = reinterpret_cast<uni_char*>(free_);
        free_ += bytes;
        __builtin_memcpy(copy, text, length * sizeof(uni_char));
        copy[length] = 0;
        return copy;
      }
    }
    return CopyTextSlowly(text, length);
  }

  // Memory that lives as long as the room, eight-byte aligned; null when
  // out of memory.
  void* Hold(size_t bytes) noexcept;

  // Whether the memory lies in one of the room's blocks: text copied into
  // the room need not be copied again. The block being filled is asked
  // first, where a name the parser just copied lies.
  bool Holds(const void* memory) const noexcept {
    const auto* at = static_cast<const unsigned char*>(memory);
    // The block being filled: the newest, or the first one, which the room
    // itself starts.
    const void* current = blocks_ ? static_cast<const void*>(blocks_) : this;
    if (at >= static_cast<const unsigned char*>(current) && at < end_) return true;
    return HoldsInEarlierBlock(at);
  }

  // The room open on this thread, or null.
  static XPathNodeRoom* OpenRoom() noexcept { return open_; }

  // Of every node. Its header, its room, is the word before it: the free
  // space of a block starts one word short of the alignment, and every
  // piece taken is a whole number of alignments.
  static constexpr size_t NODE_ALIGN = 16;
  static constexpr size_t NODE_HEADER = sizeof(XPathNodeRoom*);

  // The node classes' operator new and delete. Null when out of memory.
  // Inline while the open room's block has space: a compile makes every
  // node through here. A plain node owns nothing outside its room: its
  // destructor does no more than end its children.
  static void* AllocateNode(size_t bytes, bool plain = false) noexcept {
    XPathNodeRoom* room = open_;
    constexpr size_t SMALL = 4096;
    if (room && bytes <= SMALL) {
      const size_t total = (bytes + NODE_HEADER + NODE_ALIGN - 1) & ~(NODE_ALIGN - 1);
      if (static_cast<size_t>(room->end_ - room->free_) >= total) {
        unsigned char* memory = room->free_;
        room->free_ += total;
        room->CountNode(plain);
        // The header the node is freed by: its room, and whether it is plain.
        *reinterpret_cast<uintptr_t*>(memory) = reinterpret_cast<uintptr_t>(room) | (plain ? PLAIN : 0);
        return memory + NODE_HEADER;
      }
    }
    return AllocateNodeSlowly(bytes, plain);
  }
  static void FreeNode(void* node) noexcept {
    if (!node) return;
    const uintptr_t header =
        *reinterpret_cast<const uintptr_t*>(static_cast<unsigned char*>(node) - NODE_HEADER);
    auto* room = reinterpret_cast<XPathNodeRoom*>(header & ~PLAIN);
    if (!room) {
      FreeNodeSlowly(node, room);
      return;
    }
    if (!(header & PLAIN) && room->others_ != OTHERS_UNKNOWN) --room->others_;
    // Only the last node of a released room frees anything.
    if (--room->live_ || !room->released_) return;
    FreeNodeSlowly(node, room);
  }

  // Whether every node left in the room is plain, so that its owner may
  // let them go with the room without ending them one by one.
  bool OnlyPlainNodes() const noexcept { return others_ == 0; }
  // The nodes are let go unended: valid only while OnlyPlainNodes holds,
  // and once nothing refers to them.
  void ForgetPlainNodes() noexcept { live_ = 0; }

  // The blocks the room has taken from the core allocator.
  uint32_t BlockCount() const noexcept;
  uint32_t LiveNodes() const noexcept { return live_; }

 private:
  struct alignas(NODE_ALIGN) Block {
    Block* next;
    const unsigned char* end;
  };
  XPathNodeRoom() noexcept = default;
  static constexpr uintptr_t PLAIN = 1;
  // Past this many nodes that are not plain the count stops: the room no
  // longer tells whether all are.
  static constexpr uint8_t OTHERS_UNKNOWN = 0xFF;
  void CountNode(bool plain) noexcept {
    ++live_;
    if (!plain && others_ != OTHERS_UNKNOWN) ++others_;
  }
  static void* AllocateNodeSlowly(size_t bytes, bool plain) noexcept;
  static void FreeNodeSlowly(void* node, XPathNodeRoom* room) noexcept;
  // The room open on this thread.
  static constinit thread_local XPathNodeRoom* open_;
  void* Take(size_t bytes) noexcept;
  const uni_char* CopyTextSlowly(const uni_char* text, size_t length) noexcept;
  bool HoldsInEarlierBlock(const unsigned char* at) const noexcept;
  void FreeIfDone() noexcept;

  // The blocks after the first, the newest first.
  Block* blocks_ = nullptr;
  // Where the current block's free space starts (one header short of the
  // node alignment) and ends.
  unsigned char* free_ = nullptr;
  unsigned char* end_ = nullptr;
  uint32_t live_ = 0;
  // At most the largest block: the record stays within 32 bytes.
  uint16_t next_block_ = 0;
  bool released_ = false;
  // The live nodes that are not plain, up to OTHERS_UNKNOWN.
  uint8_t others_ = 0;
};

// The operators of a node class whose nodes own nothing outside their room
// (no text, record or object of their own but children and text the room
// holds). A class deriving from it with more members counts as not plain;
// one that owns more with no more members declares its own operators.
#define XPATH_PLAIN_NODE_ROOM_OPERATORS(Class)                                        \
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept {           \
    return XPathNodeRoom::AllocateNode(bytes, bytes == sizeof(Class));                \
  }                                                                                   \
  static void operator delete(void* node) noexcept { XPathNodeRoom::FreeNode(node); } \
  static void operator delete(void* node, const std::nothrow_t&) noexcept {           \
    XPathNodeRoom::FreeNode(node);                                                    \
  }

// The operators every node class inherits.
#define XPATH_NODE_ROOM_OPERATORS                                                     \
  static void* operator new(size_t bytes, const std::nothrow_t&) noexcept {           \
    return XPathNodeRoom::AllocateNode(bytes);                                        \
  }                                                                                   \
  static void operator delete(void* node) noexcept { XPathNodeRoom::FreeNode(node); } \
  static void operator delete(void* node, const std::nothrow_t&) noexcept {           \
    XPathNodeRoom::FreeNode(node);                                                    \
  }
