#include "core/base/memory/core_alloc.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <memory>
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

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the allocator under us really holds. The C library's own allocator
// counts its headers and rounding; the sanitizer's counts the sizes asked of
// it, so there the limit can only be checked as an upper bound.
constexpr bool REAL_USE_HAS_HEADERS =
#if defined(__SANITIZE_ADDRESS__)
    false;
size_t RealUse() { return __sanitizer_get_current_allocated_bytes(); }
#else
    true;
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
    EXPECT_LE(real_used, ROOM) << size << "-byte blocks";
    if (REAL_USE_HAS_HEADERS) EXPECT_GE(real_used, ROOM - ROOM / 16) << size << "-byte blocks";
    else EXPECT_GE(real_used, ROOM / 2) << size << "-byte blocks";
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

}  // namespace
