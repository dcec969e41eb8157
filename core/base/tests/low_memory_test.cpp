/*
 * Drives the low memory handling from a recorded status to its effects: a status sets condition
 * bits, and the next slice runs a cycle that releases caches, frees documents, purges images and
 * reports to the host. The module, hooks and policy here write a line to a shared log on each
 * call, so the tests can compare the order of calls. Later cases cover the document memory budget,
 * with and without a policy, and its creation when allocations fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/testing/core_fixture.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Log uses this without a check, so it has to point at a live vector before any hook can run. The
// tests with their own local log clear it again.
std::vector<std::string>* g_log = nullptr;
void Log(std::string what) { g_log->push_back(std::move(what)); }

class CacheModule : public CoreModule {
 public:
  int ReleaseCaches(bool aggressive) override {
    Log(aggressive ? "release caches" : "release caches gently");
    return 1;
  }
};

class Listener : public MessageListener {
 public:
  void HandleMessage(MessageId, MessageParam, MessageParam) override { Log("message"); }
};

class HostReport : public LowMemoryReportHook {
 public:
  // The answer goes back to the manager, which keeps it as the last handled status.
  Status ReportLowMemoryStatus(Status status) override {
    Log("report " + std::to_string(status.Value()));
    return answer;
  }
  Status answer = STATUS_OK;
};

class Policy : public CachedDocumentPolicy {
 public:
  int FreeCachedDocuments(uint32_t bytes) override {
    Log("free documents " + std::to_string(bytes));
    return 1;
  }
  void Enforce() override { Log("enforce"); }
  void SetImageCacheLimit(int32_t bytes) override { Log("image limit " + std::to_string(bytes)); }
};

class ImagePurge : public ImagePurgeHook {
 public:
  void PurgeImages() override {
    Log("purge images");
    // Logging first keeps the purge visible in the log even when it ends in a raise.
    if (raise) RaiseNoMemory();
  }
  bool raise = false;
};

class LowMemoryTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    g_log = &log_;
    ASSERT_TRUE(g_core.InstallModule(7, &cache_module_).IsOk());
    ASSERT_TRUE(InitCore().IsOk());
    // Stopped so that conditions come only from what a test records itself.
    g_core.Monitor()->Stop();
    g_core.LowMemory()->SetReportHook(&host_);
    ASSERT_TRUE(g_core.MainRouter()->Subscribe(&listener_, 500, 0).IsOk());
  }
  void TearDown() override {
    CoreFixture::TearDown();
    g_log = nullptr;
  }
  void PostAndRun() {
    ASSERT_EQ(g_core.MainRouter()->Post(500, 0, 0), 1);
    RunDue();
  }

  std::vector<std::string> log_;
  CacheModule cache_module_;
  Listener listener_;
  HostReport host_;
};

TEST_F(LowMemoryTest, OutOfMemoryRunsTheCycleBeforeTheNextMessage) {
  // The cycle below spends the reserve, so the later check for 0 means nothing unless one is there
  // to begin with.
  ASSERT_GT(CoreAllocator::ReserveBytes(), 0u);
  EXPECT_EQ(RecordErrorCondition(STATUS_NO_MEMORY), STATUS_NO_MEMORY);
  EXPECT_EQ(g_core.LowMemory()->Conditions(), 3u);
  PostAndRun();
  EXPECT_EQ(log_, (std::vector<std::string>{"release caches", "report -2", "message"}));
  EXPECT_EQ(g_core.LowMemory()->Conditions(), 0u);
  EXPECT_EQ(CoreAllocator::ReserveBytes(), 0u);
  // The next calm slice refills the reserve.
  log_.clear();
  PostAndRun();
  EXPECT_EQ(log_, (std::vector<std::string>{"message"}));
  EXPECT_GT(CoreAllocator::ReserveBytes(), 0u);
}

TEST_F(LowMemoryTest, EachStatusSetsItsConditions) {
  struct Case {
    Status status;
    uint32_t conditions;
    std::vector<std::string> log;
  };
  // Out of memory sets 3, which includes the 2 of low memory; disk full sets 4 and gets a report
  // without any release of caches. Low memory and disk full both reach the host as -4097, out of
  // memory as -2.
  const Case cases[] = {
      {STATUS_NO_MEMORY, 3, {"release caches", "report -2"}},
      {STATUS_LOW_MEMORY, 2, {"release caches", "report -4097"}},
      {STATUS_DISK_FULL, 4, {"report -4097"}},
      {STATUS_ERROR, 0, {}},
      {STATUS_OK, 0, {}},
      {STATUS_MISSING, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.Value());
    log_.clear();
    // The host is told at most once per interval, so without this step the second report would be
    // held back and its row would fail.
    clock_.Advance(LowMemoryManager::REPORT_INTERVAL_MS);
    EXPECT_EQ(RecordErrorCondition(nullptr, c.status), c.status);
    EXPECT_EQ(g_core.LowMemory()->Conditions(), c.conditions);
    // No message is needed: the slice itself handles the conditions, which also clears them for
    // the next row.
    g_core.RunSlice(nullptr);
    EXPECT_EQ(log_, c.log);
  }
}

TEST_F(LowMemoryTest, RequestFormsSetTheirBits) {
  LowMemoryManager* manager = g_core.LowMemory();
  manager->RequestCleanup(false);
  EXPECT_EQ(manager->Conditions(), LowMemoryManager::CONDITION_CLEANUP);
  EXPECT_EQ(manager->RequestReport(STATUS_DISK_FULL), STATUS_DISK_FULL);
  EXPECT_EQ(manager->Conditions(), LowMemoryManager::CONDITION_CLEANUP | LowMemoryManager::CONDITION_REPORT);
  manager->RequestCleanup(true);
  // Bits add up: the true form joins the two already set to make 7. The single report that follows
  // carries -2, so out of memory wins over the disk full status requested earlier.
  EXPECT_EQ(manager->Conditions(), 7u);
  g_core.RunSlice(nullptr);
  EXPECT_EQ(log_, (std::vector<std::string>{"release caches", "report -2"}));
  EXPECT_FALSE(manager->CyclePending());
}

TEST_F(LowMemoryTest, TheHostIsToldAtMostOnceInFourSeconds) {
  host_.answer = Status(-77);
  // Time since the last report runs 0, 1000, 3999, 4000, then 3999, 4000: one millisecond short is
  // still silent, the full 4000 is told.
  const double steps[] = {0, 1000, 2999, 1, 3999, 1};
  const bool told[] = {true, false, false, true, false, true};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    clock_.Advance(steps[i]);
    int before = g_core.LowMemory()->ReportsSent();
    RecordErrorCondition(STATUS_LOW_MEMORY).Ignore();
    g_core.RunSlice(nullptr);
    EXPECT_EQ(g_core.LowMemory()->ReportsSent() - before, told[i] ? 1 : 0);
  }
  EXPECT_EQ(g_core.LowMemory()->LastHandledStatus(), Status(-77));
}

// Whether or not the purge raises, the old image limit comes back.
TEST_F(LowMemoryTest, InstalledPoliciesFreeDocumentsAndPurgeImagesWithTheLimitRestored) {
  for (bool raise : {false, true}) {
    log_.clear();
    Policy policy;
    ImagePurge purge;
    purge.raise = raise;
    DocMemoryBudget* budget = g_core.MemoryBudget();
    budget->SetCachedDocumentPolicy(&policy);
    budget->SetImagePurgeHook(&purge);
    // Storing does not go through the policy, or an "image limit 5000" line would head the log.
    budget->StoreImageCacheLimit(5000);
    RecordErrorCondition(STATUS_LOW_MEMORY).Ignore();
    clock_.Advance(5000);  // past the host report's 4 s spacing
    g_core.RunSlice(nullptr);
    EXPECT_EQ(budget->ImageCacheLimit(), 5000) << raise;
    ASSERT_GE(log_.size(), 5u) << raise;
    // 4294967295 is the largest 32-bit count, so the request sets no real bound. The limit drops
    // to 0 for the purge and returns to 5000 afterwards.
    EXPECT_EQ(std::vector<std::string>(log_.begin(), log_.begin() + 5),
              (std::vector<std::string>{"release caches", "free documents 4294967295", "image limit 0",
                                        "purge images", "image limit 5000"}))
        << raise;
    if (!raise) {
      EXPECT_EQ(log_.back(), "report -4097");
    }
    // Both objects end with this pass of the loop, so the budget must let go of their pointers
    // first.
    budget->SetCachedDocumentPolicy(nullptr);
    budget->SetImagePurgeHook(nullptr);
  }
}

TEST_F(LowMemoryTest, TheMonitorReportsMemoryLowAboveNinetyPercentOfTheLimit) {
  g_core.Monitor()->Start();
  size_t in_use = CoreAllocator::BytesInUse();
  size_t heap = CoreAllocator::HeapLimit();
  size_t allocation = CoreAllocator::AllocationLimit();
  // Makes the bytes in use about 95% of the limit: 950 in use gives a limit of 1000.
  CoreAllocator::SetLimits(0, in_use * 100 / 95);
  clock_.Advance(MemoryMonitor::INTERVAL_MS);
  g_core.RunSlice(nullptr);
  CoreAllocator::SetLimits(heap, allocation);
  EXPECT_EQ(g_core.LowMemory()->Conditions(), LowMemoryManager::CONDITION_CLEANUP);
  EXPECT_TRUE(g_core.Monitor()->IsRunning());
}

using DocMemoryBudgetTest = CoreFixture;

TEST_F(DocMemoryBudgetTest, UsedCountsOnlyWhileABudgetExists) {
  DocMemoryBudget::IncreaseUsed(100, true);  // no budget yet: nothing happens
  ASSERT_TRUE(InitCore().IsOk());
  DocMemoryBudget* budget = g_core.MemoryBudget();
  ASSERT_NE(budget, nullptr);
  EXPECT_EQ(budget->Used(), 0);
  std::vector<std::string> log;
  g_log = &log;
  Policy policy;
  budget->SetCachedDocumentPolicy(&policy);
  DocMemoryBudget::IncreaseUsed(300, false);
  DocMemoryBudget::IncreaseUsed(200, true);
  DocMemoryBudget::DecreaseUsed(100);
  EXPECT_EQ(budget->Used(), 400);
  // 300 + 200 - 100 leaves 400, and only the call with true asked the policy to enforce.
  EXPECT_EQ(log, (std::vector<std::string>{"enforce"}));
  g_log = nullptr;

  for (int i = 0; i < DocMemoryBudget::SCRATCH_BUFFER_COUNT; ++i) EXPECT_NE(budget->ScratchBuffer(i), nullptr);
  EXPECT_EQ(budget->ScratchBuffer(4), nullptr);
  // The address serves only as a distinct pointer value; the swap hands back the previous pool,
  // null at first.
  auto* pool = reinterpret_cast<MemoryPool*>(&log);
  EXPECT_EQ(budget->SwapAllocationPool(pool), nullptr);
  EXPECT_EQ(budget->SwapAllocationPool(nullptr), pool);

  // The budget goes with the modules, so its pointer must not be used from here on. The static
  // calls have to cope with there being none.
  g_core.DestroyModules();
  DocMemoryBudget::DecreaseUsed(5);
  EXPECT_EQ(DocMemoryBudget::Current(), nullptr);
}

TEST_F(DocMemoryBudgetTest, LimitsAndFreePassesGoThroughThePolicyOnceInstalled) {
  ASSERT_TRUE(InitCore().IsOk());
  DocMemoryBudget* budget = g_core.MemoryBudget();
  budget->SetLimit(1000);
  budget->SetImageCacheLimit(300);
  // With no policy the limits are simply stored, and a free pass has nobody to ask and answers 0.
  budget->Enforce();
  EXPECT_EQ(budget->FreeCachedDocuments(50), 0);
  EXPECT_EQ(budget->Limit(), 1000u);
  EXPECT_EQ(budget->ImageCacheLimit(), 300);

  std::vector<std::string> log;
  g_log = &log;
  Policy policy;
  budget->SetCachedDocumentPolicy(&policy);
  // With a policy, setting the limit enforces it at once, and the image limit is passed on as well
  // as stored.
  budget->SetLimit(2048000);
  budget->SetImageCacheLimit(4096);
  EXPECT_EQ(budget->FreeCachedDocuments(409600), 1);
  g_log = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"enforce", "image limit 4096", "free documents 409600"}));
  EXPECT_EQ(budget->Limit(), 2048000u);
  EXPECT_EQ(budget->ImageCacheLimit(), 4096);
}

TEST(DocMemoryBudgetOutOfMemoryTest, CreateRaisesNoMemoryAndLeaksNothing) {
  uint64_t failures = SweepAllocationFailures([] {
    size_t before = CoreAllocator::BytesInUse();
    Own<DocMemoryBudget> budget;
    Status status = RecoveryFrame::Run([&] { budget = DocMemoryBudget::CreateOrRaise(); });
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(budget, nullptr);
      EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    }
  });
  // One failing run for each allocation made during creation, so adding or removing an allocation
  // there changes this number.
  EXPECT_EQ(failures, 5u);
}

}  // namespace
