// The network queues' reserve pools: fresh items while memory lasts, the
// reserve while it is short, one report of the shortage below half, and a
// refill a message later.
#include "core/url/service/reserve_item_pool.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"

namespace {

using CommReservePool = ReserveItemPool<ReserveItem<2>>;
using ConnectionReservePool = ReserveItemPool<ReserveItem<3>>;

class ReserveItemPoolTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
  }
  void TearDown() override {
    CoreAllocator::FailNthAllocation(0);
    CoreFixture::TearDown();
  }
  static bool Reported() { return g_core.LowMemory()->Conditions() != 0; }
  // Lets the low-memory cycle run and the refill arrive, with memory.
  void RunLater() {
    CoreAllocator::FailNthAllocation(0);
    clock_.Advance(ConnectionReservePool::REFILL_DELAY_MS);
    RunDue();
  }
};

TEST_F(ReserveItemPoolTest, WithMemoryTakesLeaveTheReserveAlone) {
  CommReservePool comm;
  ConnectionReservePool connections;
  ASSERT_EQ(comm.Init(100), STATUS_OK);
  ASSERT_EQ(connections.Init(100), STATUS_OK);
  EXPECT_NE(comm.Id(), connections.Id());
  for (int i = 0; i < 10; ++i) {
    Own<ConnectionReservePool::Item> item(connections.Take());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->words[0] | item->words[1] | item->words[2], 0u);
    item->words[2] = 77;  // a reused item must come back zeroed
  }
  EXPECT_EQ(connections.Count(), 100);
  EXPECT_EQ(comm.Count(), 100);
}

TEST_F(ReserveItemPoolTest, ShortageTakesFromTheReserveReportsOnceAndRefills) {
  ConnectionReservePool pool;
  ASSERT_EQ(pool.Init(100), STATUS_OK);
  for (int round = 0; round < 2; ++round) {
    // Nothing but takes while allocations fail; the checks come after.
    ConnectionReservePool::Item* items[101] = {};
    int32_t counts[101] = {};
    bool reported[101] = {};
    CoreAllocator::FailNthAllocation(1, true);
    for (int take = 1; take <= 101; ++take) {
      items[take - 1] = pool.Take();
      counts[take - 1] = pool.Count();
      reported[take - 1] = Reported();
      if (take == 52) {
        CoreAllocator::FailNthAllocation(0);
        RunDue();  // the low-memory cycle runs; the refill is not due yet
        CoreAllocator::FailNthAllocation(1, true);
      }
    }
    CoreAllocator::FailNthAllocation(0);
    for (int take = 1; take <= 100; ++take) {
      ASSERT_NE(items[take - 1], nullptr) << take;
      EXPECT_EQ(items[take - 1]->words[2], 0u);
      EXPECT_EQ(counts[take - 1], 100 - take);
      EXPECT_EQ(reported[take - 1], take == 52) << "take " << take;
      items[take - 1]->words[2] = 1;  // the refill must hand out zeroed items again
      delete items[take - 1];
    }
    EXPECT_EQ(items[100], nullptr);
    RunLater();
    delete pool.Take();  // with memory: posts the refill that failed to post
    RunLater();
    EXPECT_EQ(pool.Count(), 100) << "round " << round;
  }
}

// Each allocation of a pool's start and of its takes failing in turn: a
// start answers -2 or fills the reserve, a take answers a fresh item, one
// of the reserve or null (the leak checker sees that nothing is left).
TEST_F(ReserveItemPoolTest, EveryAllocationFailureLeavesThePoolConsistent) {
  const uint64_t runs = SweepAllocationFailures([&] {
    CommReservePool pool;
    const Status started = pool.Init(4);
    if (started != STATUS_OK) {
      EXPECT_EQ(started, STATUS_NO_MEMORY);
      return;
    }
    EXPECT_EQ(pool.Count(), 4);
    CommReservePool::Item* items[6] = {};
    int32_t from_reserve = 0;
    for (auto*& item : items) {
      const int32_t count = pool.Count();
      item = pool.Take();
      from_reserve += count - pool.Count();
      EXPECT_TRUE(item || count == 0);
      if (item) EXPECT_EQ(item->words[0] | item->words[1], 0u);
    }
    EXPECT_EQ(pool.Count(), 4 - from_reserve);
    for (auto* item : items) delete item;
  });
  EXPECT_GT(runs, 4u);
}

}  // namespace
