/*
 * Checks when the script engine service collects garbage: on a memory check that finds the heap
 * over its limit, and on a routed collect message, but not once its engine is taken away. The
 * fixture joins a real heap, a message router, a document memory budget and a recording policy.
 * Each test drops unreferenced cells into the heap, triggers the service, then compares the heap's
 * own collection counter before and after, so the counter must be read after the garbage is made.
 */
#include <gtest/gtest.h>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/messages/message_router.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/script_engine_globals.h"

namespace {

// Keeps the byte count of each request to free documents, so a test can see whether the budget
// passed one on.
class CountingPolicy : public CachedDocumentPolicy {
 public:
  int FreeCachedDocuments(uint32_t bytes) override {
    asked.push_back(bytes);
    return 1;
  }
  void Enforce() override {}
  void SetImageCacheLimit(int32_t) override {}
  std::vector<uint32_t> asked;
};

class EngineServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g.Init().IsOk());
    service.SetEngine(&g);
    budget = DocMemoryBudget::CreateOrRaise();
    budget->SetCachedDocumentPolicy(&policy);
  }
  // Unreachable cells of about this many bytes on top of what is there.
  void AllocateGarbage(size_t bytes) {
    // Nothing keeps the returned cells, so the next collection may take them. The size is rounded
    // up to whole 1024-byte cells: a request for 1500 makes two.
    for (size_t made = 0; made < bytes; made += 1024) g.heap.AllocateCell(1024, KindBits(CELL_KIND_CHARS));
  }
  uint64_t Collections() const { return g.heap.Stats().collections; }

  // Declared first and so destroyed last, because the service is given its address in SetUp.
  ScriptEngineGlobals g;
  // Outlives the service, which leaves it when destroyed.
  MessageRouter router;
  ScriptEngineService service;
  Own<DocMemoryBudget> budget;
  CountingPolicy policy;
};

TEST_F(EngineServiceTest, MemoryCheckCollectsAboveTheConfiguredLimit) {
  struct Case {
    int32_t ecmascript;
    size_t garbage;
    bool collects;
  } cases[] = {
      {2000, 1900 * 1024, false},
      {2000, 2100 * 1024, true},
      // 100 KB is below the smallest bound checked, 307,200 bytes.
      {100, 250 * 1024, false},
      {100, 400 * 1024, true},
      // 0 turns the check off.
      {0, 2100 * 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.garbage);
    // Clears the garbage of the row before, which would otherwise add to this row's and push a
    // small case over its limit.
    g.heap.Collect(false);
    ScriptMemorySettings settings;
    settings.ecmascript_kilobytes = c.ecmascript;
    AllocateGarbage(c.garbage);
    uint64_t before = Collections();
    policy.asked.clear();
    // With a setting of 2000, 1900 cells come to 1,945,600 bytes and stay below the limit, while
    // 2100 cells come to 2,150,400 and pass it. With a setting of 100, 256,000 bytes stay under
    // the 307,200 floor and 409,600 pass it.
    EXPECT_EQ(service.CheckMemory(settings, budget.get()), c.collects);
    EXPECT_EQ(Collections() - before, c.collects ? 1u : 0u);
  }
}

TEST_F(EngineServiceTest, TheAutomaticCacheUsesTheBudgetsLimit) {
  ScriptMemorySettings settings;
  settings.automatic_ram_cache = true;
  // With the automatic cache on, the limit is the budget's 512,000 bytes, which the 614,400 bytes
  // of garbage below exceed.
  budget->StoreLimit(500 * 1024);
  EXPECT_EQ(ScriptEngineService::MemoryLimit(settings, budget.get()), 500u * 1024);
  AllocateGarbage(600 * 1024);
  uint64_t before = Collections();
  ASSERT_TRUE(service.CheckMemory(settings, budget.get()));
  EXPECT_EQ(Collections(), before + 1);
  // No document memory in use: no document is asked to free any.
  EXPECT_TRUE(policy.asked.empty());
}

TEST_F(EngineServiceTest, TheCollectMessageCollectsAndWithoutAnEngineNothingHappens) {
  ASSERT_TRUE(service.Listen(&router).IsOk());
  AllocateGarbage(100 * 1024);
  uint64_t before = Collections();
  // A first argument other than 0 leaves the heap alone; the same message with 0 collects.
  router.HandleMessage(MSG_SCRIPT_COLLECT, 1, 0);
  EXPECT_EQ(Collections(), before);
  router.HandleMessage(MSG_SCRIPT_COLLECT, 0, 0);
  EXPECT_EQ(Collections(), before + 1);
  // From here every entry must cope with a null engine: the count stays at the one collection made
  // by the message, though new garbage is waiting.
  service.SetEngine(nullptr);
  AllocateGarbage(100 * 1024);
  service.MemoryEvent(true);
  EXPECT_EQ(service.AllocatedBytes(), 0u);
  EXPECT_FALSE(service.CheckMemory(ScriptMemorySettings(), budget.get()));
  EXPECT_EQ(Collections(), before + 1);
}

}  // namespace
