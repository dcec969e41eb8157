/*
 * Exercises the compiler's block allocator and the radix table built on top of it. Block counts
 * and address differences reveal how requests are rounded and when a new block starts, while the
 * allocator's byte count shows that destruction returns everything. The table takes its memory
 * from an arena passed to Append, so that arena must outlive it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile_arena.h"
#include "core/script/compiler/script_radix_table.h"

namespace {

uintptr_t Address(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ScriptCompileArenaTest, RoundsToEightAndStartsABlockWhenARequestDoesNotFit) {
  ScriptCompileArena arena;
  void* a = arena.Allocate(1);
  void* b = arena.Allocate(8);
  void* c = arena.Allocate(9);
  void* d = arena.Allocate(0);
  // Sizes 1, 8 and 9 take 8, 8 and 16 bytes, which the distances between neighbours show.
  EXPECT_EQ(Address(b) - Address(a), 8u);
  EXPECT_EQ(Address(c) - Address(b), 8u);
  EXPECT_EQ(Address(d) - Address(c), 16u);
  EXPECT_EQ(Address(a) % 8, 0u);
  EXPECT_EQ(arena.BlockCount(), 1u);
  // 32 bytes used: a 1000-byte request no longer fits the 1024-byte block.
  arena.Allocate(1000);
  EXPECT_EQ(arena.BlockCount(), 2u);
  // Larger than any block: a block of its own, whole.
  unsigned char* big = static_cast<unsigned char*>(arena.Allocate(5000));
  std::memset(big, 0xab, 5000);
  EXPECT_EQ(arena.BlockCount(), 3u);
  // The oversized block has no room left, and the allocator does not go back to earlier blocks, so
  // even 8 bytes start a fourth.
  arena.Allocate(8);
  EXPECT_EQ(arena.BlockCount(), 4u);
}

TEST(ScriptCompileArenaTest, ReleaseToAMarkFreesLaterBlocksAndGivesClearedMemoryAgain) {
  size_t before = CoreAllocator::BytesInUse();
  {
    ScriptCompileArena arena;
    arena.Allocate(100);
    ScriptCompileArena::Mark mark = arena.GetMark();
    unsigned char* first = static_cast<unsigned char*>(arena.Allocate(64));
    // Dirtying the memory makes the later zero check meaningful: the same address comes back after
    // the release and must have been cleared.
    std::memset(first, 0xff, 64);
    for (int i = 0; i < 50; ++i) arena.Allocate(200);
    EXPECT_GT(arena.BlockCount(), 5u);
    arena.Release(mark);
    EXPECT_EQ(arena.BlockCount(), 1u);
    unsigned char* again = static_cast<unsigned char*>(arena.Allocate(64));
    EXPECT_EQ(again, first);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(again[i], 0) << i;
    // A mark taken on an empty arena releases everything.
    arena.ReleaseAll();
    EXPECT_EQ(arena.BlockCount(), 0u);
    arena.Allocate(8);
    EXPECT_EQ(arena.BlockCount(), 1u);
  }
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(ScriptCompileArenaTest, ExhaustedMemoryRaisesAndLeavesTheArenaWhole) {
  size_t before = CoreAllocator::BytesInUse();
  uint64_t failures = SweepAllocationFailures([] {
    // The arena lives outside the recovery frame, so it can still be inspected after a raise and
    // is destroyed normally.
    ScriptCompileArena arena;
    size_t blocks = 0;
    Status status = RecoveryFrame::Run([&] {
      for (int i = 0; i < 40; ++i) {
        arena.Allocate(i % 3 == 0 ? 2000 : 300);
        // Updated only after a successful request, so equality below means that the failed one
        // added no block.
        blocks = arena.BlockCount();
      }
    });
    if (status != STATUS_OK) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(arena.BlockCount(), blocks);
    }
  });
  EXPECT_GT(failures, 10u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(ScriptRadixTableTest, GrowsALevelPastEachPowerOfSixteenWithoutMovingEntries) {
  ScriptCompileArena arena;
  ScriptRadixTable<uint32_t> table;
  uint32_t* first = nullptr;
  struct Step {
    uint32_t count;
    int depth;
  };
  // Each level multiplies the capacity by 16: 16 entries fit one level, 17 need two, and 70000
  // exceeds 65536 and needs five.
  const Step steps[] = {{1, 1}, {16, 1}, {17, 2}, {256, 2}, {257, 3}, {4096, 3}, {4097, 4}, {70000, 5}};
  uint32_t next = 0;
  for (const Step& step : steps) {
    while (next < step.count) {
      table.Append(&arena) = next * 7 + 1;
      if (next == 0) first = &table.At(0);
      ++next;
    }
    EXPECT_EQ(table.Depth(), step.depth) << step.count;
    EXPECT_EQ(table.Count(), step.count);
  }
  // The reference taken at the first append still holds after four more levels, so callers may
  // keep references to entries while the table grows.
  EXPECT_EQ(&table.At(0), first);
  for (uint32_t i = 0; i < next; ++i) ASSERT_EQ(table.At(i), i * 7 + 1) << i;
}

}  // namespace
