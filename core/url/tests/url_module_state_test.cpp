#include "core/url/url_module_state.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

int g_passes = 0;
void CountPass() { ++g_passes; }

class UrlModuleStateTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    state_ = UrlModuleState::Current();
    ASSERT_NE(state_, nullptr);
    g_passes = 0;
  }

  UrlModuleState* state_ = nullptr;
};

TEST_F(UrlModuleStateTest, NodeIdsStartAtOneAndCountUp) {
  EXPECT_EQ(state_->NextNodeId(), 1u);
  EXPECT_EQ(state_->NextNodeId(), 2u);
  EXPECT_EQ(state_->NextNodeId(), 3u);
}

TEST_F(UrlModuleStateTest, HousekeepingIsPostedOnceAndRunsAfterItsDelay) {
  state_->SetHousekeeping(&CountPass);
  state_->RequestDelayedNetMessage();
  state_->RequestDelayedNetMessage();
  EXPECT_TRUE(state_->HousekeepingPending());
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS - 1);
  RunDue();
  EXPECT_EQ(g_passes, 0);
  clock_.Advance(1);
  RunDue();
  EXPECT_EQ(g_passes, 1);
  EXPECT_FALSE(state_->HousekeepingPending());
  clock_.Advance(1000);
  RunDue();
  EXPECT_EQ(g_passes, 1);
  // Handled, so the next request posts again.
  state_->RequestDelayedNetMessage();
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
  RunDue();
  EXPECT_EQ(g_passes, 2);
}

TEST_F(UrlModuleStateTest, EntriesFallBackToTheReserveWhenTheHeapFails) {
  NetDeferredEntry* taken[UrlModuleState::RESERVE_ENTRIES + 1] = {};
  for (int i = 0; i <= UrlModuleState::RESERVE_ENTRIES; ++i) {
    CoreAllocator::FailNthAllocation(1);
    taken[i] = state_->TakeEntry();
    CoreAllocator::FailNthAllocation(0);
    if (i == UrlModuleState::RESERVE_ENTRIES / 2 - 1) {
      EXPECT_EQ(g_core.LowMemory()->Conditions() & LowMemoryManager::CONDITION_OUT_OF_MEMORY, 0u)
          << i;
    }
  }
  for (int i = 0; i < UrlModuleState::RESERVE_ENTRIES; ++i) {
    ASSERT_NE(taken[i], nullptr) << i;
    EXPECT_TRUE(taken[i]->reserve);
  }
  EXPECT_EQ(taken[UrlModuleState::RESERVE_ENTRIES], nullptr);
  EXPECT_EQ(state_->ReserveLeft(), 0);
  // Under half the reserve is an out-of-memory condition.
  EXPECT_NE(g_core.LowMemory()->Conditions() & LowMemoryManager::CONDITION_OUT_OF_MEMORY, 0u);

  taken[0]->state = NetDeferredEntry::STATE_PENDING;
  taken[0]->AppendTo(state_->DeferredDeletions());
  for (int i = 0; i < UrlModuleState::RESERVE_ENTRIES; ++i) state_->FreeEntry(taken[i]);
  EXPECT_TRUE(state_->DeferredDeletions()->IsEmpty());
  EXPECT_EQ(state_->ReserveLeft(), UrlModuleState::RESERVE_ENTRIES);

  NetDeferredEntry* again = state_->TakeEntry();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->reserve);
  state_->FreeEntry(again);
}

TEST_F(UrlModuleStateTest, TheStateLivesFromInitToDestroy) {
  g_core.DestroyModules();
  EXPECT_EQ(UrlModuleState::Current(), nullptr);
}

}  // namespace
