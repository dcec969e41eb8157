/*
 * Exercises two byte stores: a block that hands out pieces of one buffer, and a buffer that keeps
 * its bytes in chunks. Each test walks one object through a sequence of calls, so later expected
 * addresses and lengths depend on the earlier ones. The allocation sweeps then repeat creation and
 * appending with one allocation failing at a time, to show that a failure leaves nothing half
 * done.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/records/arena_block.h"
#include "core/base/records/chunked_buffer.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

TEST(ArenaBlockTest, AllocatesAlignsReusesAndSeals) {
  Own<ArenaBlock> block = ArenaBlock::Create(100);
  ASSERT_NE(block, nullptr);
  // A small request is raised to the default capacity; the 70000 asked for further down is kept as
  // it is.
  EXPECT_EQ(block->Capacity(), ArenaBlock::DEFAULT_SIZE);
  uint8_t* a = static_cast<uint8_t*>(block->Allocate(3));
  uint8_t* b = static_cast<uint8_t*>(block->AllocateAligned(sizeof(double)));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(void*), 0u);
  // The 3 bytes at a are padded up to one alignment step before the aligned piece starts.
  EXPECT_EQ(size_t(b - a), ArenaBlock::ALIGNMENT);

  uint8_t* c = static_cast<uint8_t*>(block->Allocate(20));
  EXPECT_TRUE(block->Free(c, 20));
  EXPECT_EQ(block->FreeRecordCount(), 1u);
  EXPECT_TRUE(block->Free(a, 3));  // too small to record
  EXPECT_EQ(block->FreeRecordCount(), 1u);
  int outside = 0;
  EXPECT_FALSE(block->Free(&outside, 20));
  EXPECT_EQ(block->Allocate(19), c + 20);  // only an equal size reuses
  EXPECT_EQ(block->Allocate(20), c);
  EXPECT_EQ(block->FreeRecordCount(), 0u);

  EXPECT_EQ(block->Allocate(ArenaBlock::DEFAULT_SIZE), nullptr);
  size_t used = block->Used();
  block->Seal();
  EXPECT_TRUE(block->Sealed());
  EXPECT_EQ(block->End(), used);
  // A sealed block with room is reopened at its used length by the next use.
  uint8_t* d = static_cast<uint8_t*>(block->Allocate(4));
  EXPECT_FALSE(block->Sealed());
  // The new piece starts right after the 19 bytes taken from the top. Reusing c for the second
  // 20-byte request took a recorded piece and did not move the top.
  EXPECT_EQ(d, c + 20 + 19);
  block.reset();

  Own<ArenaBlock> full = ArenaBlock::Create(70000);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Capacity(), 70000u);
  // This leaves 1000 bytes free, so the null answer after sealing is not for lack of room.
  ASSERT_NE(full->Allocate(69000), nullptr);
  full->Seal();
  EXPECT_EQ(full->Allocate(1), nullptr);  // ends above the reopening mark
  EXPECT_TRUE(full->Sealed());

  SweepAllocationFailures([] {
    Own<ArenaBlock> made = ArenaBlock::Create(10);
    // Null or a whole block, never a half one.
    if (made) {
      EXPECT_EQ(made->Capacity(), ArenaBlock::DEFAULT_SIZE);
    }
  });
}

TEST(ArenaBlockTest, BlocksAreListItemsTheirListMayDelete) {
  ListHead blocks;
  for (int i = 0; i < 3; ++i) {
    Own<ArenaBlock> block = ArenaBlock::Create(0);
    ASSERT_NE(block, nullptr);
    block.release()->AppendTo(&blocks);  // the list holds its blocks by their links
  }
  ArenaBlock* middle = static_cast<ArenaBlock*>(blocks.First()->Next());
  delete middle;  // leaves the list
  EXPECT_EQ(blocks.Count(), 2);
  blocks.DeleteAll();  // the buffers go with their blocks (the leak check sees)
  EXPECT_TRUE(blocks.IsEmpty());
}

TEST(ChunkedBufferTest, AppendsAcrossChunksAndReadsAtOffsets) {
  std::vector<uint8_t> bytes(3000);
  // Neighbouring bytes differ by 7, so a read that is off by one position shows up. The pattern
  // repeats after 256 bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  ChunkedBuffer buffer;
  ASSERT_EQ(buffer.Append(bytes.data(), 1000), STATUS_OK);
  ASSERT_EQ(buffer.Append(bytes.data() + 1000, 2000), STATUS_OK);
  EXPECT_EQ(buffer.Length(), 3000u);
  EXPECT_EQ(buffer.PartCount(), 3u);
  size_t part_length = 0;
  ASSERT_NE(buffer.Part(0, &part_length), nullptr);
  EXPECT_EQ(part_length, ChunkedBuffer::CHUNK_SIZE);

  uint8_t out[8];
  EXPECT_EQ(buffer.CopyOut(1014, out, 4), 4u);
  EXPECT_EQ(std::memcmp(out, bytes.data() + 1014, 4), 0);
  uint32_t v32 = 0;
  ASSERT_EQ(buffer.ReadUInt32(1014, &v32), STATUS_OK);
  // The first byte is the most significant. Bytes 1014 to 1017 are 186, 193, 200 and 207, which
  // gives 0xBAC1C8CF.
  EXPECT_EQ(v32, (uint32_t(bytes[1014]) << 24) | (uint32_t(bytes[1015]) << 16) |
                     (uint32_t(bytes[1016]) << 8) | bytes[1017]);
  uint16_t v16 = 0;
  // Only one byte is left at offset 2999, and a 16-bit read needs two.
  EXPECT_EQ(buffer.ReadUInt16(2999, &v16), STATUS_OUT_OF_RANGE);

  buffer.SetLength(1500);
  EXPECT_EQ(buffer.CopyOut(1400, out, 8), 8u);
  EXPECT_EQ(buffer.CopyOut(1496, out, 8), 4u);
  EXPECT_EQ(buffer.PartCount(), 2u);
  // Skipping drops bytes from the front, so offset 0 now means the old offset 1020 and 1500 - 1020
  // = 480 bytes remain.
  buffer.Skip(1020);
  EXPECT_EQ(buffer.Length(), 480u);
  ASSERT_EQ(buffer.CopyOut(0, out, 1), 1u);
  EXPECT_EQ(out[0], bytes[1020]);

  // The flat copy carries a zero after its 480 bytes, and the caller has to release it with
  // CoreFree.
  uint8_t* flat = buffer.Flatten(true);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(std::memcmp(flat, bytes.data() + 1020, 480), 0);
  EXPECT_EQ(flat[480], 0);
  CoreFree(flat);

  uint8_t* space = nullptr;
  size_t size = 0;
  ChunkedBuffer direct;
  ASSERT_EQ(direct.GetWriteSpace(&space, &size), STATUS_OK);
  EXPECT_EQ(size, ChunkedBuffer::CHUNK_SIZE);
  std::memcpy(space, "abc", 3);
  direct.Commit(3);
  EXPECT_EQ(direct.Length(), 3u);
}

TEST(ChunkedBufferTest, OutOfMemoryAppendsNothing) {
  std::vector<uint8_t> bytes(2500, 1);
  SweepAllocationFailures([&] {
    ChunkedBuffer buffer;
    Status first = buffer.Append(bytes.data(), 10);
    Status second = buffer.Append(bytes.data(), bytes.size());
    // Each append counts in full or not at all. The second one is too long for one chunk, so a
    // failure partway must also take back what it had already added.
    size_t expected = (first.IsOk() ? 10 : 0) + (second.IsOk() ? bytes.size() : 0);
    EXPECT_EQ(buffer.Length(), expected);
  });
}

}  // namespace
