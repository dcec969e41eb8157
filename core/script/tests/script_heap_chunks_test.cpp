// The heap's chunk list in no address order: chunks of the allocator's two
// kinds (small ones from the data segment, large ones mapped above it)
// join in any order, sweeps unlink the free ones wherever they stand, and
// the block walk still covers exactly the chunks' bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/script/script_heap.h"

namespace {

size_t WalkedBytes(ScriptHeap& heap) {
  size_t walked = 0;
  heap.ForEachBlock([&](ScriptCell* block) { walked += block->size; });
  return walked;
}

TEST(ScriptHeapChunksTest, ChunksInAnyOrderAreSweptAndWalkedWhole) {
  ScriptHeap heap;
  ASSERT_TRUE(heap.Init().IsOk());
  ScriptCell* root = nullptr;
  heap.AddRootSlot(&root);
  // Each request fills a chunk of its own; every third is kept.
  constexpr int COUNT = 60;
  CellArrayCell* kept = MakeCellArray(heap, COUNT);
  root = kept;
  for (int i = 0; i < COUNT; ++i) {
    size_t bytes = i % 2 == 0 ? 5000 + 8 * i : 300000 + 8 * i;
    ScriptCell* cell = heap.AllocateCell(bytes, KindBits(CELL_KIND_CHARS));
    std::memset(reinterpret_cast<char*>(cell) + 8, i, cell->size - 8);
    if (i % 3 == 0) kept->Cells()[kept->count++] = cell;
  }
  // The root array's own chunk plus one per request.
  EXPECT_EQ(heap.Stats().chunk_count, COUNT + 1u);
  EXPECT_EQ(WalkedBytes(heap), heap.Stats().chunk_bytes);

  heap.Collect(false);
  EXPECT_EQ(heap.Stats().chunk_count, kept->count + 1u);
  EXPECT_EQ(WalkedBytes(heap), heap.Stats().chunk_bytes);
  for (uint32_t k = 0; k < kept->count; ++k) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(kept->Cells()[k]) + 8;
    for (size_t b = 0; b + 8 < kept->Cells()[k]->size; ++b) ASSERT_EQ(bytes[b], 3 * k) << k;
  }

  // New chunks after the sweep join the shortened list; dropping everything
  // returns every chunk.
  for (int i = 0; i < 10; ++i) ASSERT_NE(heap.AllocateCell(i % 2 ? 200000 : 6000, KindBits(CELL_KIND_CHARS)), nullptr);
  EXPECT_EQ(heap.Stats().chunk_count, kept->count + 11u);
  EXPECT_EQ(WalkedBytes(heap), heap.Stats().chunk_bytes);
  root = nullptr;
  heap.Collect(false);
  EXPECT_EQ(heap.Stats().chunk_count, 0u);
  EXPECT_EQ(heap.Stats().chunk_bytes, 0u);
}

// A run of large requests leaves each chunk's last piece too small for the
// next one; those pieces are still there for smaller requests before any
// new chunk is added, and a sweep makes them ordinary free blocks again.
TEST(ScriptHeapChunksTest, PiecesLargeRequestsLeaveServeSmallerOnesBeforeNewChunks) {
  ScriptHeap heap;
  ASSERT_TRUE(heap.Init().IsOk());
  ScriptCell* root = nullptr;
  heap.AddRootSlot(&root);
  constexpr int COUNT = 40;
  CellArrayCell* kept = MakeCellArray(heap, 2 * COUNT);
  root = kept;
  // Two requests fit a chunk; each chunk keeps a piece of 1264 bytes.
  for (int i = 0; i < COUNT; ++i) {
    ScriptCell* cell = heap.AllocateCell(1400, KindBits(CELL_KIND_CHARS));
    ASSERT_NE(cell, nullptr);
    kept->Cells()[kept->count++] = cell;
  }
  const size_t chunks = heap.Stats().chunk_count;
  EXPECT_GE(chunks, COUNT / 2u);
  for (int i = 0; i < COUNT / 2 - 1; ++i) {
    ScriptCell* cell = heap.AllocateCell(1200, KindBits(CELL_KIND_CHARS));
    ASSERT_NE(cell, nullptr);
    kept->Cells()[kept->count++] = cell;
  }
  EXPECT_EQ(heap.Stats().chunk_count, chunks);
  EXPECT_EQ(WalkedBytes(heap), heap.Stats().chunk_bytes);
  root = nullptr;
  heap.Collect(false);
  EXPECT_EQ(heap.Stats().chunk_count, 0u);
}

}  // namespace
