/*
 * Registers fake threads that only count calls and checks that SuspendAll and ResumeAll reach the
 * registered ones and no others. A further case changes the registry from several threads while
 * another keeps suspending, and the last one makes allocations fail to see that the list stays
 * usable.
 */
#include "core/base/module/thread_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Counts the calls the port's thread object would turn into suspend and
// resume of a real thread.
class CountingThread : public SuspendableThread {
 public:
  void Suspend() override { ++suspended; }
  void Resume() override { ++resumed; }
  std::atomic<int> suspended{0};
  std::atomic<int> resumed{0};
};

TEST(ThreadRegistryTest, SuspendsAndResumesExactlyTheRegisteredThreads) {
  ThreadRegistry registry;
  CountingThread first, second, never;
  ASSERT_EQ(registry.Add(&first), STATUS_OK);
  ASSERT_EQ(registry.Add(&second), STATUS_OK);
  // Adding a registered thread again succeeds without a second entry, so one SuspendAll counts
  // once for it and a single Remove is enough.
  ASSERT_EQ(registry.Add(&first), STATUS_OK);  // no second entry
  EXPECT_EQ(registry.Add(nullptr), STATUS_ERROR);
  EXPECT_EQ(registry.Count(), 2u);

  registry.SuspendAll();
  registry.ResumeAll();
  EXPECT_EQ(first.suspended, 1);
  EXPECT_EQ(first.resumed, 1);
  EXPECT_EQ(second.suspended, 1);

  EXPECT_TRUE(registry.Remove(&first));
  EXPECT_FALSE(registry.Remove(&first));
  EXPECT_FALSE(registry.Remove(&never));
  registry.SuspendAll();
  EXPECT_EQ(first.suspended, 1);
  EXPECT_EQ(second.suspended, 2);
  EXPECT_EQ(never.suspended, 0);
}

TEST(ThreadRegistryTest, ConcurrentChangesKeepTheListWhole) {
  ThreadRegistry registry;
  constexpr int WORKERS = 4;
  constexpr int ROUNDS = 2000;
  // Sized once and never grown, because the registry is given pointers to the elements. Each
  // worker adds and removes only its own element, so both results are fixed however the threads
  // interleave.
  std::vector<CountingThread> threads(WORKERS);
  std::atomic<bool> stop{false};
  std::thread suspender([&] {
    while (!stop) {
      registry.SuspendAll();
      registry.ResumeAll();
    }
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < WORKERS; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < ROUNDS; ++round) {
        EXPECT_EQ(registry.Add(&threads[w]), STATUS_OK);
        EXPECT_TRUE(registry.Remove(&threads[w]));
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  // The suspender loops until this is set, so it must come before its join. Setting it after the
  // workers' joins keeps the suspender going until their last change.
  stop = true;
  suspender.join();
  EXPECT_EQ(registry.Count(), 0u);
  for (CountingThread& thread : threads) {
    ASSERT_EQ(registry.Add(&thread), STATUS_OK);
    thread.suspended = 0;
  }
  registry.SuspendAll();
  EXPECT_EQ(registry.Count(), static_cast<size_t>(WORKERS));
  for (CountingThread& thread : threads) EXPECT_EQ(thread.suspended.load(), 1);
}

TEST(ThreadRegistryTest, OutOfMemoryKeepsTheList) {
  uint64_t failures = SweepAllocationFailures([] {
    ThreadRegistry registry;
    CountingThread threads[6];
    size_t added = 0;
    for (CountingThread& thread : threads) {
      Status status = registry.Add(&thread);
      if (status.IsError()) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        break;
      }
      ++added;
    }
    EXPECT_EQ(registry.Count(), added);
    registry.SuspendAll();
    // After a refused Add the entries before it still work: with three added, indexes 0 to 2 count
    // one call and 3 to 5 none.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(threads[i].suspended, i < added ? 1 : 0);
  });
  EXPECT_GE(failures, 2u);
}

}  // namespace
