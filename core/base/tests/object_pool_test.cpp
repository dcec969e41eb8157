#include "core/base/memory/object_pool.h"

#include <gtest/gtest.h>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

TEST(ObjectPoolTest, RecyclesTheLastBlockAndFreesBeyondCapacity) {
  ObjectPool pool(2);
  EXPECT_EQ(RecoveryFrame::Run([&] { pool.AllocateSlots(); }), STATUS_OK);
  void* a = pool.Take(24);
  void* b = pool.Take(24);
  void* c = pool.Take(24);
  ASSERT_TRUE(a && b && c);
  pool.Give(a);
  pool.Give(b);
  pool.Give(c);  // full: freed
  pool.Give(nullptr);
  EXPECT_EQ(pool.Count(), 2u);
  EXPECT_EQ(pool.Take(24), b);
  EXPECT_EQ(pool.Take(24), a);
  pool.Give(a);
  pool.Give(b);
  pool.Clear();
  EXPECT_EQ(pool.Count(), 0u);
}

// The slot array is the only way to the held blocks, so they go with it,
// and the pool stays usable.
TEST(ObjectPoolTest, FreeSlotsLetsGoOfTheHeldBlocksToo) {
  ObjectPool pool(3);
  ASSERT_EQ(RecoveryFrame::Run([&] { pool.AllocateSlots(); }), STATUS_OK);
  void* first = pool.Take(16);
  void* second = pool.Take(16);
  pool.Give(first);
  pool.Give(second);
  ASSERT_EQ(pool.Count(), 2u);
  pool.FreeSlots();
  EXPECT_EQ(pool.Count(), 0u);
  void* block = pool.Take(16);
  ASSERT_NE(block, nullptr);
  pool.Give(block);  // no slot array: freed
  EXPECT_EQ(pool.Count(), 0u);
}

TEST(ObjectPoolTest, SlotArrayFailuresRaiseNoMemory) {
  ObjectPool huge(ObjectPool::MAX_CAPACITY);
  EXPECT_EQ(RecoveryFrame::Run([&] { huge.AllocateSlots(); }), STATUS_NO_MEMORY);
  ObjectPool under(ObjectPool::MAX_CAPACITY - 1);
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(RecoveryFrame::Run([&] { under.AllocateSlots(); }), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  // Without a slot array a given block is simply freed.
  void* block = huge.Take(8);
  ASSERT_NE(block, nullptr);
  huge.Give(block);
  EXPECT_EQ(huge.Count(), 0u);
}

int g_destroyed = 0;

struct Node {
  explicit Node(int v) : value(v) {}
  ~Node() { ++g_destroyed; }
  int value;
};

TEST(ObjectPoolTest, ObjectsAreBuiltInPlaceAndTakeNeverRaises) {
  uint64_t failed_runs = SweepAllocationFailures([] {
    ObjectPool pool(4);
    if (RecoveryFrame::Run([&] { pool.AllocateSlots(); }).IsError()) return;
    Node* node = pool.NewObject<Node>(5);
    if (!node) return;
    EXPECT_EQ(node->value, 5);
    pool.DeleteObject(node);
    EXPECT_EQ(pool.Count(), 1u);
    Node* again = pool.NewObject<Node>(6);
    EXPECT_EQ(static_cast<void*>(again), static_cast<void*>(node));
    pool.DeleteObject(again);
    // The destructor of the pool frees the held block.
  });
  EXPECT_GT(failed_runs, 1u);
  EXPECT_GT(g_destroyed, 0);
}

}  // namespace
