#include "core/base/memory/core_alloc.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

TEST(CoreAllocTest, CountsBytesInUse) {
  size_t before = CoreAllocator::BytesInUse();
  void* a = CoreAlloc(100);
  void* b = CoreAlloc(28);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + 128);
  void* c = CoreRealloc(a, 300);
  ASSERT_TRUE(c);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + 328);
  CoreFree(c);
  CoreFree(b);
  CoreFree(nullptr);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

// Growing a block (in place where the C library can) keeps its bytes and
// its count; a refused resize, injected or over a limit, leaves the block
// and the counts as they were.
TEST(CoreAllocTest, ResizingKeepsTheBytesAndARefusalKeepsTheBlock) {
  const size_t before = CoreAllocator::BytesInUse();
  constexpr size_t SMALL = 64 * 1024;
  constexpr size_t LARGE = 8 * 1024 * 1024;
  auto* block = static_cast<unsigned char*>(CoreAlloc(SMALL));
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < SMALL; ++i) block[i] = static_cast<unsigned char>(i * 7);
  const auto intact = [](const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (bytes[i] != static_cast<unsigned char>(i * 7)) return false;
    return true;
  };

  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(CoreRealloc(block, LARGE), nullptr);
  EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + SMALL);
  EXPECT_TRUE(intact(block, SMALL));

  CoreAllocator::SetLimits(0, before + LARGE / 2);
  EXPECT_EQ(CoreRealloc(block, LARGE), nullptr);
  CoreAllocator::SetLimits(0, 0);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + SMALL);
  EXPECT_TRUE(intact(block, SMALL));

  auto* grown = static_cast<unsigned char*>(CoreRealloc(block, LARGE));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + LARGE);
  EXPECT_TRUE(intact(grown, SMALL));
  // The new bytes are usable to the end.
  std::memset(grown + SMALL, 0xAB, LARGE - SMALL);
  EXPECT_GE(CoreAllocator::HeapBytes(), LARGE);

  auto* shrunk = static_cast<unsigned char*>(CoreRealloc(grown, SMALL / 2));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + SMALL / 2);
  EXPECT_TRUE(intact(shrunk, SMALL / 2));
  CoreFree(shrunk);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(CoreAllocTest, OperatorNewIsAccountedAndAligned) {
  size_t before = CoreAllocator::BytesInUse();
  auto v = std::make_unique<std::vector<int>>(1000);
  EXPECT_GE(CoreAllocator::BytesInUse(), before + 4000);
  v.reset();
  struct alignas(64) Wide {
    char bytes[64];
  };
  auto wide = std::make_unique<Wide>();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.get()) % 64, 0u);
  wide.reset();
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

TEST(CoreAllocTest, AllocationLimitRefusesWithoutRaising) {
  size_t in_use = CoreAllocator::BytesInUse();
  CoreAllocator::SetLimits(0, in_use + 1000);
  void* fits = CoreAlloc(900);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(CoreAlloc(200), nullptr);
  EXPECT_EQ(RecoveryFrame::Run([] { (void)AllocateOrRaise(200); }), STATUS_NO_MEMORY);
  EXPECT_EQ(RecoveryFrame::Run([] { ::operator delete(::operator new(5000)); }), STATUS_NO_MEMORY);
  CoreAllocator::SetLimits(0, 0);
  CoreFree(fits);
  void* now_fits = CoreAlloc(200);
  EXPECT_NE(now_fits, nullptr);
  CoreFree(now_fits);
}

// Every sanitizer brings its own allocator, which the C library's counters
// do not see. AddressSanitizer's counts the sizes asked of it; the others'
// round to their size classes, so their use says nothing of ours.
#if defined(__SANITIZE_ADDRESS__)
#define NIMBO_ADDRESS_SANITIZER 1
#elif defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__)
#define NIMBO_OTHER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIMBO_ADDRESS_SANITIZER 1
#elif __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(hwaddress_sanitizer)
#define NIMBO_OTHER_SANITIZER 1
#endif
#endif

#if defined(NIMBO_ADDRESS_SANITIZER)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the allocator under us really holds, and how it compares with the
// limit: the C library's counts its headers and rounding, so it comes close
// to the limit; AddressSanitizer's only the sizes asked, so the limit is an
// upper bound; under another sanitizer only our own count can be checked.
enum class RealUseKind { WITH_HEADERS, ASKED_SIZES, UNKNOWN };
#if defined(NIMBO_ADDRESS_SANITIZER)
constexpr RealUseKind REAL_USE = RealUseKind::ASKED_SIZES;
size_t RealUse() { return __sanitizer_get_current_allocated_bytes(); }
#elif defined(NIMBO_OTHER_SANITIZER)
constexpr RealUseKind REAL_USE = RealUseKind::UNKNOWN;
size_t RealUse() { return 0; }
#else
constexpr RealUseKind REAL_USE = RealUseKind::WITH_HEADERS;
size_t RealUse() { return mallinfo2().uordblks; }
#endif

}  // namespace

// Filling the heap limit with blocks of one size must keep the allocator's
// real use within the limit, and with the C library's allocator come close
// to it.
TEST(CoreAllocTest, HeapLimitHoldsTheRealUseOfSmallBlocks) {
  constexpr size_t ROOM = 1 << 20;
  const size_t sizes[] = {1, 16, 24, 40, 100, 1000};
  std::vector<void*> blocks;
  blocks.reserve(ROOM / 16);
  for (size_t size : sizes) {
    size_t limit = CoreAllocator::HeapBytes() + ROOM;
    size_t real_before = RealUse();
    CoreAllocator::SetLimits(limit, 0);
    while (void* block = CoreAlloc(size)) blocks.push_back(block);
    size_t real_used = RealUse() - real_before;
    size_t counted = CoreAllocator::HeapBytes();
    CoreAllocator::SetLimits(0, 0);
    EXPECT_LE(counted, limit) << size;
    EXPECT_GE(counted, limit - 2 * 1000) << size << "-byte blocks fill the limit";
    if (REAL_USE != RealUseKind::UNKNOWN) {
      EXPECT_LE(real_used, ROOM) << size << "-byte blocks";
    }
    if (REAL_USE == RealUseKind::WITH_HEADERS) {
      EXPECT_GE(real_used, ROOM - ROOM / 16) << size << "-byte blocks";
    } else if (REAL_USE == RealUseKind::ASKED_SIZES) {
      EXPECT_GE(real_used, ROOM / 2) << size << "-byte blocks";
    }
    for (void* block : blocks) CoreFree(block);
    blocks.clear();
  }
}

TEST(CoreAllocTest, NthAllocationFails) {
  CoreAllocator::FailNthAllocation(3);
  void* first = CoreAlloc(8);
  void* second = CoreAlloc(8);
  void* third = CoreAlloc(8);
  void* fourth = CoreAlloc(8);
  EXPECT_TRUE(first && second && fourth);
  EXPECT_EQ(third, nullptr);
  EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
  CoreFree(first);
  CoreFree(second);
  CoreFree(fourth);

  CoreAllocator::FailNthAllocation(2, true);
  void* ok = CoreAlloc(8);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(CoreAlloc(8), nullptr);
  EXPECT_EQ(CoreAlloc(8), nullptr);
  CoreAllocator::FailNthAllocation(0);
  CoreFree(ok);
}

TEST(CoreAllocTest, SweepVisitsEveryAllocation) {
  int attempts = 0;
  uint64_t failures = SweepAllocationFailures([&] {
    ++attempts;
    void* a = CoreAlloc(1);
    void* b = CoreAlloc(1);
    CoreFree(a);
    CoreFree(b);
  });
  EXPECT_EQ(failures, 2u);
  EXPECT_EQ(attempts, 3);
}

TEST(CoreAllocTest, ReserveFillsReleasesAndFillsAgain) {
  CoreAllocator::ReleaseReserve();
  size_t before = CoreAllocator::BytesInUse();
  EXPECT_EQ(CoreAllocator::FillReserve(), CoreAllocator::RESERVE_BYTES);
  EXPECT_EQ(CoreAllocator::FillReserve(), CoreAllocator::RESERVE_BYTES);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before + CoreAllocator::RESERVE_BYTES);
  CoreAllocator::ReleaseReserve();
  EXPECT_EQ(CoreAllocator::ReserveBytes(), 0u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);

  // Short of memory, the reserve takes what it can.
  CoreAllocator::SetLimits(0, before + 20000);
  EXPECT_EQ(CoreAllocator::FillReserve(), 16384u);
  CoreAllocator::SetLimits(0, 0);
  CoreAllocator::ReleaseReserve();
  CoreAllocator::Trim();
}

// Several threads allocating and freeing at once. The work itself must not
// allocate beyond what it counts, so it keeps its blocks in fixed arrays.
constexpr int THREADS = 4;
constexpr int BLOCKS = 64;

// Starts the threads, lets them go together once all are running, and calls
// between(true) before that and between(false) once all have done their work
// but before any of them ends (and frees its own thread state).
template <class Work, class Between>
void RunAtOnce(Work work, Between between) {
  std::atomic<int> ready{0};
  std::atomic<int> done{0};
  std::atomic<bool> go{false};
  std::atomic<bool> finish{false};
  std::vector<std::thread> threads;
  threads.reserve(THREADS);
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      work(t);
      done.fetch_add(1);
      while (!finish.load()) std::this_thread::yield();
    });
  }
  while (ready.load() < THREADS) std::this_thread::yield();
  between(/*started=*/true);
  go.store(true);
  while (done.load() < THREADS) std::this_thread::yield();
  between(/*started=*/false);
  finish.store(true);
  for (std::thread& thread : threads) thread.join();
}

// Sizes from small through a page and past it, resized in place or moved.
size_t SizeFor(int t, int i) { return size_t(1) + size_t((t * 131 + i * 977) % 9000); }

TEST(CoreAllocThreadsTest, CountersAreExactOnceConcurrentWorkIsDone) {
  const size_t bytes_before = CoreAllocator::BytesInUse();
  const size_t heap_before = CoreAllocator::HeapBytes();
  std::array<std::atomic<uint64_t>, THREADS> allocations{};
  size_t bytes_at_start = 0;
  size_t heap_at_start = 0;
  uint64_t count_at_start = 0;
  RunAtOnce(
      [&](int t) {
        std::array<void*, BLOCKS> blocks{};
        uint64_t made = 0;
        for (int round = 0; round < 200; ++round) {
          for (int i = 0; i < BLOCKS; ++i) {
            if (blocks[i] && (round + i) % 3 == 0) {
              blocks[i] = CoreRealloc(blocks[i], SizeFor(t, i + round));
            } else {
              CoreFree(blocks[i]);
              blocks[i] = (i % 5 == 0) ? ::operator new(SizeFor(t, i), std::align_val_t(64)) : CoreAlloc(SizeFor(t, i));
            }
            ++made;  // every call above is one counted allocation or in-place resize
          }
          for (int i = round % 2; i < BLOCKS; i += 2) {
            CoreFree(blocks[i]);
            blocks[i] = nullptr;
          }
        }
        for (void* block : blocks) CoreFree(block);
        allocations[t] = made;
      },
      [&](bool started) {
        if (started) {
          bytes_at_start = CoreAllocator::BytesInUse();
          heap_at_start = CoreAllocator::HeapBytes();
          count_at_start = CoreAllocator::AllocationCount();
          return;
        }
        uint64_t made = 0;
        for (const auto& count : allocations) made += count;
        EXPECT_EQ(CoreAllocator::AllocationCount() - count_at_start, made);
        EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_at_start);
        EXPECT_EQ(CoreAllocator::HeapBytes(), heap_at_start);
      });
  EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_before);
  EXPECT_EQ(CoreAllocator::HeapBytes(), heap_before);
}

// Threads racing to fill both limits never see the counters pass them, and
// together fill the allocation limit to within one block of it.
TEST(CoreAllocThreadsTest, LimitsHoldUnderConcurrentAllocations) {
  constexpr size_t ROOM = 256 * 1024;
  struct Case {
    bool heap;
    size_t size;
  };
  for (Case c : {Case{false, 100}, Case{false, 3000}, Case{true, 40}, Case{true, 5000}}) {
    const auto counted = [&] { return c.heap ? CoreAllocator::HeapBytes() : CoreAllocator::BytesInUse(); };
    std::atomic<int> over{0};
    // Room for the whole limit in each thread: a thread stops only when refused.
    std::vector<std::vector<void*>> held(THREADS, std::vector<void*>(ROOM / c.size + 1));
    size_t most = 0;
    size_t limit = 0;
    RunAtOnce(
        [&](int t) {
          size_t count = 0;
          for (int round = 0; round < 20; ++round) {
            while (count < held[t].size()) {
              void* block = CoreAlloc(c.size);
              if (counted() > limit) over.fetch_add(1);
              if (!block) break;
              held[t][count++] = block;
            }
            // Give back half (now and then all), so the threads refill the room against each other.
            const size_t keep = round % 4 == 3 ? 0 : count / 2;
            while (count > keep) {
              CoreFree(held[t][--count]);
              held[t][count] = nullptr;
            }
          }
          while (count < held[t].size()) {
            void* block = CoreAlloc(c.size);
            if (!block) break;
            held[t][count++] = block;
          }
        },
        [&](bool started) {
          if (started) {
            limit = counted() + ROOM;
            c.heap ? CoreAllocator::SetLimits(limit, 0) : CoreAllocator::SetLimits(0, limit);
          } else {
            most = counted();
          }
        });
    CoreAllocator::SetLimits(0, 0);
    EXPECT_EQ(over.load(), 0) << c.size;
    EXPECT_LE(most, limit) << c.size;
    if (!c.heap) {
      EXPECT_GT(most + c.size, limit) << c.size << "-byte blocks fill the limit";
    }
    for (const auto& blocks : held)
      for (void* block : blocks) CoreFree(block);
  }
}

TEST(CoreAllocThreadsTest, InjectedFailureFiresOnceAcrossThreads) {
  constexpr uint64_t NTH = 150;
  for (bool persistent : {false, true}) {
    std::atomic<int> refused{0};
    RunAtOnce(
        [&](int) {
          std::array<void*, BLOCKS> blocks{};
          for (void*& block : blocks) {
            block = CoreAlloc(24);
            if (!block) refused.fetch_add(1);
          }
          for (void* block : blocks) CoreFree(block);
        },
        [&](bool started) {
          if (started) CoreAllocator::FailNthAllocation(NTH, persistent);
        });
    EXPECT_TRUE(CoreAllocator::InjectedFailureHit());
    CoreAllocator::FailNthAllocation(0);
    // The countdown starts once the threads are waiting: only their blocks count.
    const int attempts = THREADS * BLOCKS;
    EXPECT_EQ(refused.load(), persistent ? attempts - int(NTH - 1) : 1) << persistent;
  }
}

}  // namespace
