/*
 * Tests the state that the URL module keeps for the network code: delayed housekeeping, deferred
 * entries backed by reserve pools, held connections, idle closers, the loopback address and the
 * connection limits. The fixture brings the module up and each test works on its current state.
 * Time moves only through the test clock, and posted work runs only in RunDue, so a delay is
 * tested by advancing first and running after. Tests that make allocations fail switch that off
 * again before checking results.
 */
#include "core/url/service/url_module_state.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/core_fixture.h"
#include "core/prefs/pref_module.h"
#include "core/url/testing/url_module_fixture.h"

namespace {

// The hooks are plain functions without a context argument, so they leave their traces in globals.
// SetUp resets this one; tests that use g_order clear it themselves.
int g_passes = 0;
void CountPass() { ++g_passes; }

std::string g_order;
void NodesPass() { g_order += "nodes "; }
void ConnectionsPass() { g_order += "connections "; }
void StartWaiting() { g_order += "start "; }

class UrlModuleStateTest : public UrlModuleFixture {
 protected:
  void SetUp() override {
    UrlModuleFixture::SetUp();
    // Borrowed from the module, so it can be fetched only after the base SetUp and is never freed
    // here.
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

// Two requests must lead to one pass. Nothing runs 1 ms before the delay is over, the pass runs
// when it is reached, and another 1000 ms bring no second one.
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

// Each pool holds 100 items, so 101 takes without memory use up the reserve and then give null
// once. Connection entries have a pool of their own and must still be available afterwards.
TEST_F(UrlModuleStateTest, TheQueuesTakeFromTheModulesPoolsOfAHundredWhileTheHeapFails) {
  CommReservePool* deletions = state_->DeletionReserve();
  ConnectionReservePool* connections = state_->ConnectionReserve();
  ASSERT_EQ(deletions->Count(), UrlModuleState::RESERVE_ITEMS);
  ASSERT_EQ(connections->Count(), UrlModuleState::RESERVE_ITEMS);
  EXPECT_NE(deletions->Id(), connections->Id());
  // With memory the reserve is left alone.
  NetDeferredEntry* fresh = state_->TakeEntry();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(deletions->Count(), UrlModuleState::RESERVE_ITEMS);
  state_->FreeEntry(fresh);

  // Nothing but takes while every allocation fails; the checks come after.
  NetDeferredEntry* taken[101] = {};
  // Results go into plain arrays, so that recording them needs no allocation while allocations
  // fail.
  bool reported[101] = {};
  CoreAllocator::FailNthAllocation(1, true);
  for (int i = 0; i < 101; ++i) {
    taken[i] = state_->TakeEntry();
    reported[i] =
        (g_core.LowMemory()->Conditions() & LowMemoryManager::CONDITION_OUT_OF_MEMORY) != 0;
  }
  // Taken when the other pool is already empty, and still served: the connection reserve goes from
  // 100 to 99.
  NetConnectionEntry* waiting =
      state_->AddConnectionEntry(nullptr, NetConnectionEntry::STATE_WAITING);
  CoreAllocator::FailNthAllocation(0);
  for (int i = 0; i < 100; ++i) {
    ASSERT_NE(taken[i], nullptr) << i;
    EXPECT_EQ(taken[i]->node, nullptr);
    // The 52nd take, with 49 left before it, is the first below half.
    EXPECT_EQ(reported[i], i + 1 >= 52) << "take " << i + 1;
  }
  EXPECT_EQ(taken[100], nullptr);
  EXPECT_EQ(deletions->Count(), 0);
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(state_->CountDeferred(NetConnectionEntry::STATE_WAITING), 1);
  EXPECT_EQ(connections->Count(), UrlModuleState::RESERVE_ITEMS - 1);

  taken[0]->state = NetDeferredEntry::STATE_PENDING;
  // One entry is put on the list so that the check below shows FreeEntry also unlinks what it
  // frees. The others were never linked and must be freed just as well.
  taken[0]->AppendTo(state_->DeferredDeletions());
  for (int i = 0; i < 100; ++i) state_->FreeEntry(taken[i]);
  UrlModuleState::FreeConnectionEntry(waiting);
  EXPECT_TRUE(state_->DeferredDeletions()->IsEmpty());
  EXPECT_TRUE(state_->DeferredConnections()->IsEmpty());
  // A take with memory posts the refill that could not be posted; it tops
  // both pools up a while later.
  state_->FreeEntry(state_->TakeEntry());
  UrlModuleState::FreeConnectionEntry(state_->AddConnectionEntry(nullptr, 0));
  // Both refills are posted by now, so a single advance by the delay makes both due.
  clock_.Advance(CommReservePool::REFILL_DELAY_MS);
  RunDue();
  EXPECT_EQ(deletions->Count(), UrlModuleState::RESERVE_ITEMS);
  EXPECT_EQ(connections->Count(), UrlModuleState::RESERVE_ITEMS);
}

// The first round has only the node pass. In the second the connection pass comes first although
// it was set later, so the order is fixed and does not follow registration.
TEST_F(UrlModuleStateTest, HousekeepingRunsConnectionsBeforeNodes) {
  g_order.clear();
  state_->SetHousekeeping(&NodesPass);
  state_->RequestDelayedNetMessage();
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
  RunDue();
  state_->SetConnectionHousekeeping(&ConnectionsPass);
  state_->RequestDelayedNetMessage();
  clock_.Advance(UrlModuleState::HOUSEKEEPING_DELAY_MS);
  RunDue();
  EXPECT_EQ(g_order, "nodes connections nodes ");
}

// Only the change from held to free starts the waiting connections. Letting go when nothing is
// held does nothing, and holds are not counted: two of them end with one release.
TEST_F(UrlModuleStateTest, LettingHeldConnectionsGoStartsTheWaitingOnes) {
  g_order.clear();
  state_->SetStartWaitingConnections(&StartWaiting);
  EXPECT_FALSE(state_->ConnectionsHeld());
  state_->SetConnectionsHeld(false);
  state_->SetConnectionsHeld(true);
  state_->SetConnectionsHeld(true);
  EXPECT_TRUE(state_->ConnectionsHeld());
  EXPECT_EQ(g_order, "");
  state_->SetConnectionsHeld(false);
  state_->SetConnectionsHeld(false);
  EXPECT_EQ(g_order, "start ");
}

TEST_F(UrlModuleStateTest, DeferredConnectionsAreStampedAndCountedByState) {
  // 365 days and 1999 ms. The stamp expected below ends in + 1, so part seconds are cut off, not
  // rounded. The factor 86400.0 makes the product a double; as a 32-bit int it would overflow.
  clock_.SetWallMs(86400.0 * 1000 * 365 + 1999);
  NetConnectionEntry* waiting =
      state_->AddConnectionEntry(nullptr, NetConnectionEntry::STATE_WAITING);
  NetConnectionEntry* both = state_->AddConnectionEntry(
      nullptr, NetConnectionEntry::STATE_WAITING | NetConnectionEntry::STATE_DELETE_WHEN_IDLE);
  NetConnectionEntry* finished =
      state_->AddConnectionEntry(nullptr, NetConnectionEntry::STATE_FINISHED);
  ASSERT_TRUE(waiting && both && finished);
  EXPECT_EQ(waiting->seconds, 86400u * 365 + 1);
  EXPECT_EQ(state_->DeferredConnections()->First(), waiting);
  EXPECT_EQ(state_->DeferredConnections()->Last(), finished);
  // The argument is a mask, and an entry counts once if it has any of the bits. The entry with two
  // states is thus counted under each, but only once in the combined mask, which gives 3.
  EXPECT_EQ(state_->CountDeferred(NetConnectionEntry::STATE_WAITING), 2);
  EXPECT_EQ(state_->CountDeferred(NetConnectionEntry::STATE_DELETE_WHEN_IDLE), 1);
  EXPECT_EQ(
      state_->CountDeferred(NetConnectionEntry::STATE_FINISHED | NetConnectionEntry::STATE_WAITING),
      3);
  // Freeing an entry must also take it off the list, which brings the count from 3 to 2.
  UrlModuleState::FreeConnectionEntry(both);
  EXPECT_EQ(state_->CountDeferred(0xFF), 2);
  // Without memory the entry comes from the reserve; the rest goes with
  // the state.
  CoreAllocator::FailNthAllocation(1);
  EXPECT_NE(state_->AddConnectionEntry(nullptr, NetConnectionEntry::STATE_WAITING), nullptr);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(state_->CountDeferred(0xFF), 3);
}

// The second call must return the same object, which belongs to the state and is not freed by the
// caller.
TEST_F(UrlModuleStateTest, TheLoopbackAddressIsMadeOnce) {
  PortSocketAddress* local = state_->LocalSocketAddress();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(state_->LocalSocketAddress(), local);
  UniString text;
  ASSERT_EQ(local->ToString(&text), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"127.0.0.1");
}

// A failed attempt must not be remembered: the caller gets null this time, and the next call tries
// again.
TEST_F(UrlModuleStateTest, TheLoopbackAddressIsMadeAgainAfterAFailure) {
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(state_->LocalSocketAddress(), nullptr);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_NE(state_->LocalSocketAddress(), nullptr);
}

// Closes its idle connections one per call.
class IdleDouble final : public NetIdleCloser {
 public:
  explicit IdleDouble(int idle) : idle_(idle) {}
  // True means that one connection was closed, false that none was left. The final false counts as
  // a call too.
  bool CloseIdleConnection() override {
    ++calls;
    if (idle_ == 0) return false;
    --idle_;
    return true;
  }
  int idle() const { return idle_; }
  int calls = 0;

 private:
  int idle_;
};

// Each closer is called until it answers false, so the calls are one more than the connections: 3
// for 2 and 4 for 3. With nothing left to close, the second round adds just one, which makes 5.
TEST_F(UrlModuleStateTest, FreeingLoadedDataClosesEveryIdleConnection) {
  IdleDouble ftp(2);
  IdleDouble http(3);
  state_->SetIdleClosers(&ftp, &http);
  facade_->FreeLoadedData();
  EXPECT_EQ(ftp.idle(), 0);
  EXPECT_EQ(http.idle(), 0);
  EXPECT_EQ(ftp.calls, 3);
  EXPECT_EQ(http.calls, 4);
  // A closer may be null and is then passed over, while the other one is still asked.
  state_->SetIdleClosers(nullptr, &http);
  facade_->FreeLoadedData();
  EXPECT_EQ(http.calls, 5);
  // The doubles live on this test's stack and the state outlives them, so it must let go of them
  // before they are destroyed.
  state_->SetIdleClosers(nullptr, nullptr);
}

// The state dies with the modules, so state_ must not be used after this call.
TEST_F(UrlModuleStateTest, TheStateLivesFromInitToDestroy) {
  g_core.DestroyModules();
  EXPECT_EQ(UrlModuleState::Current(), nullptr);
}

// The limits come from the network group at each use.
class ConnectionLimitsTest : public CoreFixture {
 protected:
  // Not installed by the fixture, because the test first asks for the limits while the module is
  // absent.
  PrefModule prefs_;
};

// Both limits are 4 without the preferences, and the server limit is still 4 once they are there
// but unchanged. New values count from the very next call, so nothing may keep an old limit.
TEST_F(ConnectionLimitsTest, LimitsFollowTheNetworkPreferences) {
  EXPECT_EQ(UrlModuleState::MaxConnectionsServer(), 4) << "without the module";
  EXPECT_EQ(UrlModuleState::MaxConnectionsTotal(), 4);
  ASSERT_EQ(g_core.InstallModule(PrefModule::SLOT, &prefs_), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(UrlModuleState::MaxConnectionsServer(), 4);
  ASSERT_EQ(network->SetRuntimeInt(UrlModuleState::PREF_MAX_CONNECTIONS_SERVER, 2), STATUS_OK);
  ASSERT_EQ(network->SetRuntimeInt(UrlModuleState::PREF_MAX_CONNECTIONS_TOTAL, 9), STATUS_OK);
  EXPECT_EQ(UrlModuleState::MaxConnectionsServer(), 2);
  EXPECT_EQ(UrlModuleState::MaxConnectionsTotal(), 9);
  // Looking the settings up by section and name must lead to the same numbers as the constants,
  // which keeps the two ways of reaching a setting in step.
  EXPECT_EQ(network->FindInt("Performance", "Max Connections Server"),
            UrlModuleState::PREF_MAX_CONNECTIONS_SERVER);
  EXPECT_EQ(network->FindInt("Performance", "Max Connections Total"),
            UrlModuleState::PREF_MAX_CONNECTIONS_TOTAL);
}

}  // namespace
