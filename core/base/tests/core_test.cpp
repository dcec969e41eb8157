/*
 * Checks the life cycle of the global g_core: module order at start-up and teardown, failed
 * starts, refused late changes, nested slices and running out of memory. The module tests put a
 * recorder in front of each installed module; the recorders log to one shared event list, which is
 * compared with an expected sequence. Installation has to come before InitCore, because slots are
 * fixed from then on. The out-of-memory test works without the fixture and creates and deletes the
 * core itself on each run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/testing/core_fixture.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Set only while a CoreModulesTest is running; when null, the recorders forward calls without
// logging.
std::vector<std::string>* g_events = nullptr;

// Records its calls and then forwards them to the module it stands in for.
class RecordingModule : public CoreModule {
 public:
  RecordingModule() = default;
  // Has to run before any forwarded call, since inner_ is null until then. The recorder does not
  // own inner.
  void Wrap(int slot, CoreModule* inner) {
    slot_ = slot;
    inner_ = inner;
  }
  void Init(const CoreStartupInfo& info) override {
    Log("init");
    // The call is logged before raising, so the failing slot appears in the events although its
    // inner module is never initialised.
    if (!init_failure_.IsOk()) RaiseFailure(init_failure_);
    inner_->Init(info);
  }
  void Destroy() override {
    Log("destroy");
    inner_->Destroy();
  }
  int ReleaseCaches(bool aggressive) override {
    Log(aggressive ? "release1" : "release0");
    return inner_->ReleaseCaches(aggressive);
  }
  Status init_failure_ = STATUS_OK;

 private:
  void Log(const char* what) {
    if (g_events) g_events->push_back(std::string(what) + " " + std::to_string(slot_));
  }
  int slot_ = -1;
  CoreModule* inner_ = nullptr;
};

class CoreModulesTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    g_events = &events_;
    for (int slot = 0; slot < Core::MODULE_COUNT; ++slot) {
      // The slot's current module must be fetched before the recorder replaces it; the other way
      // round, the recorder would wrap itself and forward to itself without end.
      recorders_[slot].Wrap(slot, g_core.Module(slot));
      ASSERT_TRUE(g_core.InstallModule(slot, &recorders_[slot]).IsOk());
    }
  }
  void TearDown() override {
    // The base teardown goes first, so calls the recorders get during it still reach events_. The
    // pointer is cleared before events_ goes away.
    CoreFixture::TearDown();
    g_events = nullptr;
  }
  // Both ends are included and the direction follows from their order: 59 to 0 gives 60 entries
  // counting down, and equal ends give one.
  std::vector<std::string> Expected(const char* what, int from, int to) {
    std::vector<std::string> expected;
    for (int slot = from; from <= to ? slot <= to : slot >= to; slot += from <= to ? 1 : -1) {
      expected.push_back(std::string(what) + " " + std::to_string(slot));
    }
    return expected;
  }

  std::vector<std::string> events_;
  RecordingModule recorders_[Core::MODULE_COUNT];
};

TEST_F(CoreModulesTest, InitialisesInTableOrderAndDestroysInReverse) {
  ASSERT_TRUE(InitCore().IsOk());
  // 59 is the last slot, written as a literal here and below, so a change to MODULE_COUNT needs
  // these numbers changed too.
  EXPECT_EQ(events_, Expected("init", 0, 59));
  EXPECT_EQ(g_core.InitIndex(), Core::MODULE_COUNT);
  EXPECT_TRUE(g_core.ModulesInitialised());
  EXPECT_NE(g_core.MemoryBudget(), nullptr);
  EXPECT_GT(CoreAllocator::ReserveBytes(), 0u);
  EXPECT_TRUE(g_core.Monitor()->IsRunning());

  events_.clear();
  g_core.DestroyModules();
  EXPECT_EQ(events_, Expected("destroy", 59, 0));
  EXPECT_EQ(g_core.MainRouter(), nullptr);
  EXPECT_EQ(g_core.MemoryBudget(), nullptr);
  EXPECT_EQ(CoreAllocator::ReserveBytes(), 0u);
}

TEST_F(CoreModulesTest, FailedInitRaisesItsStatusAndTeardownStillDestroysEveryModule) {
  recorders_[37].init_failure_ = STATUS_NO_MEMORY;
  EXPECT_EQ(InitCore(), STATUS_NO_MEMORY);
  EXPECT_EQ(events_, Expected("init", 0, 37));
  // The index stays at the slot that raised, so slots 0 to 37 were called and 38 onwards were not.
  EXPECT_EQ(g_core.InitIndex(), 37);
  EXPECT_FALSE(g_core.ModulesInitialised());
  EXPECT_FALSE(g_core.Monitor()->IsRunning());

  events_.clear();
  g_core.DestroyModules();
  // Slots 38 to 59 are destroyed without ever having been initialised, so a module's Destroy must
  // cope with that.
  EXPECT_EQ(events_, Expected("destroy", 59, 0));
}

TEST_F(CoreModulesTest, ModulesAreFixedOnceInitialisationBegins) {
  EXPECT_EQ(g_core.InstallModule(60, &recorders_[0]), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(g_core.InstallModule(-1, &recorders_[0]), STATUS_OUT_OF_RANGE);
  ASSERT_TRUE(InitCore().IsOk());
  // Slot 5 is in range, so this refusal comes from initialisation having begun, not from the slot
  // number.
  EXPECT_EQ(g_core.InstallModule(5, nullptr), STATUS_NOT_ALLOWED);
  EXPECT_EQ(InitCore(), STATUS_NOT_ALLOWED);
}

using CoreTest = CoreFixture;

TEST_F(CoreTest, DestroyWithoutInitIsSafe) {
  g_core.DestroyModules();
  g_core.DestroyModules();
  EXPECT_EQ(g_core.MainRouter(), nullptr);
  // Starts as true so that the check below proves RunSlice wrote false.
  bool handled = true;
  EXPECT_EQ(g_core.RunSlice(&handled), -1);
  EXPECT_FALSE(handled);
}

TEST_F(CoreTest, CreateTwiceIsRefused) { EXPECT_EQ(Core::Create(), STATUS_ERROR); }

TEST_F(CoreTest, MessageIdsAreUniqueAndNeverTheWildcard) {
  int32_t first = g_core.NextMessageId();
  EXPECT_NE(first, 0);
  EXPECT_EQ(g_core.NextMessageId(), first + 1);
  uint32_t generation = g_core.Generation();
  EXPECT_EQ(g_core.AdvanceGeneration(), generation + 1);
}

TEST_F(CoreTest, NestedSliceNeedsTheHostsHook) {
  EXPECT_EQ(g_core.RunNestedSlice(), STATUS_ERROR);
  struct Hook : CoreSchedulerHook {
    void RequestRun(int32_t delay) override { requests.push_back(delay); }
    Status RunNow() override {
      ++runs;
      return STATUS_OK;
    }
    std::vector<int32_t> requests;
    int runs = 0;
  } hook;
  g_core.SetSchedulerHook(&hook);
  EXPECT_EQ(g_core.RunNestedSlice(), STATUS_OK);
  EXPECT_EQ(hook.runs, 1);
  // The hook lives on this test's stack, so it has to be unset before the test returns.
  g_core.SetSchedulerHook(nullptr);
  EXPECT_EQ(g_core.RunNestedSlice(), STATUS_ERROR);
}

TEST(CoreSchedulerHookTest, HostAnswersMapToRunNowStatuses) {
  // Among these answers only 0 and -1 have a status of their own; other values, positive or
  // negative, become STATUS_ERROR.
  const struct {
    intptr_t host;
    Status status;
  } cases[] = {{0, STATUS_OK}, {-1, STATUS_NO_MEMORY}, {1, STATUS_ERROR}, {-2, STATUS_ERROR}, {58, STATUS_ERROR}};
  for (const auto& c : cases) {
    EXPECT_EQ(CoreSchedulerHook::StatusFromHostAnswer(c.host), c.status) << c.host;
  }
}

// Module 0's scratch buffers are the allocations of start-up here.
TEST(CoreOutOfMemoryTest, InitModulesRaisesNoMemoryAndLeaksNothing) {
  ManualClock clock;
  SetCoreClock(&clock);
  // The sweep repeats the body, failing a later allocation each time, until a run completes
  // without a failure. Each run therefore has to create and delete its own core.
  uint64_t failures = SweepAllocationFailures([] {
    ASSERT_TRUE(Core::Create().IsOk());
    size_t before = CoreAllocator::BytesInUse();
    Status status = RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); });
    // If start-up absorbs the injected failure, the status is not an error and only the final byte
    // count is checked.
    if (CoreAllocator::InjectedFailureHit() && status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(g_core.MemoryBudget(), nullptr);
      EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    }
    g_core.DestroyModules();
    Core::Delete();
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  });
  // A lower bound, so the test cannot pass by sweeping a start-up that hardly allocates.
  EXPECT_GE(failures, 5u);
  SetCoreClock(nullptr);
}

}  // namespace
