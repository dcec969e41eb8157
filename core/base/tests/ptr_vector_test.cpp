/*
 * Exercises the pointer vectors: editing by index and by item, range removal, sorted search,
 * copying, behaviour when memory runs out, and the variants that own what they hold. The plain
 * vector tests store addresses inside a static array and turn them back into indexes, so order can
 * be compared without looking at the pointed-to values. The owning tests use items that log their
 * own deletion. Allocation failures are driven by SweepAllocationFailures, whose result must
 * exceed 1 so that the failure paths are known to have run.
 */
#include "core/base/containers/ptr_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

int g_slots[8];
int* Slot(int i) { return &g_slots[i]; }

std::vector<int> Indexes(const PtrVector<int>& v) {
  std::vector<int> out;
  // Subtracting the array's start gives the slot number. This holds only for pointers made by
  // Slot, since the difference is undefined for others.
  for (int32_t i = 0; i < v.GetCount(); ++i) out.push_back(int(v.Get(i) - g_slots));
  return out;
}

TEST(PtrVectorTest, InsertIsClampedAndOutOfRangeAnswersAreSafe) {
  PtrVector<int> v(2);
  ASSERT_EQ(v.Add(Slot(1)), STATUS_OK);
  // A negative index inserts at the front and one past the end appends, so the vector holds 0, 1,
  // 3 before slot 2 goes in at index 2.
  ASSERT_EQ(v.Insert(-5, Slot(0)), STATUS_OK);
  ASSERT_EQ(v.Insert(99, Slot(3)), STATUS_OK);
  ASSERT_EQ(v.Insert(2, Slot(2)), STATUS_OK);
  EXPECT_EQ(Indexes(v), (std::vector<int>{0, 1, 2, 3}));

  EXPECT_EQ(v.Get(-1), nullptr);
  EXPECT_EQ(v.Get(4), nullptr);
  EXPECT_EQ(v.Replace(4, Slot(5)), STATUS_ERROR);
  EXPECT_EQ(v.Replace(-1, Slot(5)), STATUS_ERROR);
  EXPECT_EQ(v.Replace(3, Slot(5)), STATUS_OK);
  EXPECT_EQ(v.Find(Slot(5)), 3);
  EXPECT_EQ(v.Find(Slot(7)), -1);
  EXPECT_EQ(v.RemoveByItem(Slot(7)), STATUS_ERROR);
  EXPECT_EQ(v.RemoveByItem(Slot(5)), STATUS_OK);
  EXPECT_EQ(Indexes(v), (std::vector<int>{0, 1, 2}));
}

TEST(PtrVectorTest, RemoveTakesARangeClampedToTheEnd) {
  struct Case {
    int32_t index, count;
    int first;  // -1: nothing removed
    std::vector<int> left;
  };
  // The count is cut to what is left: {3, 10} removes items 3 and 4 and returns 3, the first of
  // them. A start at or past the end, a negative start or a zero count removes nothing and returns
  // null.
  const Case cases[] = {
      {1, 2, 1, {0, 3, 4}},   {0, 1, 0, {1, 2, 3, 4}}, {3, 10, 3, {0, 1, 2}},
      {5, 1, -1, {0, 1, 2, 3, 4}}, {-1, 1, -1, {0, 1, 2, 3, 4}}, {2, 0, -1, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    PtrVector<int> v;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(v.Add(Slot(i)), STATUS_OK);
    int* removed = v.Remove(c.index, c.count);
    EXPECT_EQ(removed, c.first < 0 ? nullptr : Slot(c.first)) << c.index << "," << c.count;
    EXPECT_EQ(Indexes(v), c.left) << c.index << "," << c.count;
  }
}

TEST(PtrVectorTest, LowerBoundOverSortedIntegers) {
  PtrVectorBase v;
  for (intptr_t value : {-4, 2, 2, 7}) ASSERT_EQ(v.Add(reinterpret_cast<void*>(value)), STATUS_OK);
  // The answer is the first position whose value is not less than the key. Key 2 gives 1, the
  // earlier of the two equal values; 3 gives 3; and 8 gives 4, the count, because every value is
  // smaller.
  const std::pair<intptr_t, int32_t> cases[] = {{-9, 0}, {-4, 0}, {0, 1}, {2, 1}, {3, 3}, {7, 3}, {8, 4}};
  for (auto [key, index] : cases) EXPECT_EQ(v.LowerBound(key), index) << key;
  PtrVectorBase empty;
  EXPECT_EQ(empty.LowerBound(1), 0);
}

TEST(PtrVectorTest, ClearAndCopyFrom) {
  PtrVector<int> v, copy;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(v.Add(Slot(i)), STATUS_OK);
  ASSERT_EQ(copy.Add(Slot(7)), STATUS_OK);
  ASSERT_EQ(copy.CopyFrom(v), STATUS_OK);
  EXPECT_EQ(Indexes(copy), (std::vector<int>{0, 1, 2}));
  v.Clear();
  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(v.Get(0), nullptr);
  ASSERT_EQ(v.Add(Slot(4)), STATUS_OK);
  EXPECT_EQ(Indexes(v), (std::vector<int>{4}));
}

// Compares without allocating, so it can run inside an allocation sweep.
bool HoldsExactly(const PtrVector<int>& v, const int* expected, int32_t count) {
  if (v.GetCount() != count) return false;
  for (int32_t i = 0; i < count; ++i)
    if (v.Get(i) != Slot(expected[i])) return false;
  return true;
}

TEST(PtrVectorTest, FailedGrowthKeepsTheItems) {
  uint64_t failed_runs = SweepAllocationFailures([] {
    PtrVector<int> v(1), copy(1);
    // Without its one item the copy has no old content to compare at the end, so a run that fails
    // here stops.
    if (copy.Add(Slot(7)).IsError()) return;
    int expected[6];
    int32_t count = 0;
    for (int i = 0; i < 6; ++i) {
      Status status = v.Insert(0, Slot(i));
      if (status.IsOk()) {
        // Mirrors an insert at the front by shifting from the back, so no value is overwritten
        // before it moves. A failed insert leaves the mirror alone, and the check below then
        // proves the vector kept its items.
        for (int32_t k = count; k > 0; --k) expected[k] = expected[k - 1];
        expected[0] = i;
        ++count;
      } else {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      }
      EXPECT_TRUE(HoldsExactly(v, expected, count));
    }
    const int old_copy[] = {7};
    Status status = copy.CopyFrom(v);
    if (status.IsOk()) EXPECT_TRUE(HoldsExactly(copy, expected, count));
    else EXPECT_TRUE(HoldsExactly(copy, old_copy, 1));
  });
  EXPECT_GT(failed_runs, 1u);
}

struct Tracked {
  explicit Tracked(std::string* log, char id) : log(log), id(id) {}
  // Appending the id on destruction makes the log show both which items were deleted and in what
  // order.
  ~Tracked() { *log += id; }
  std::string* log;
  char id;
};

TEST(PtrVectorTest, OwningAndFreeingVariantsReleaseTheirItems) {
  std::string log;
  {
    OwningPtrVector<Tracked> owned;
    for (char id : {'a', 'b', 'c', 'd', 'e'}) ASSERT_EQ(owned.Add(MakeOwn<Tracked>(&log, id)), STATUS_OK);
    // Deletes b and c, leaving a, d, e. The next call starts at index 2 and is cut to e alone, and
    // the one at index 7 finds nothing. Leaving the scope then deletes a and d, giving "bcead".
    DeleteOwnedRange(&owned, 1, 2);
    EXPECT_EQ(log, "bc");
    EXPECT_EQ(owned.GetCount(), 3);
    DeleteOwnedRange(&owned, 2, 9);
    EXPECT_EQ(log, "bce");
    DeleteOwnedRange(&owned, 7, 1);
  }
  EXPECT_EQ(log, "bcead");

  OwningPtrVector<Tracked> destroyed;
  ASSERT_EQ(destroyed.Add(MakeOwn<Tracked>(&log, 'x')), STATUS_OK);
  destroyed.Destroy();
  EXPECT_EQ(destroyed.GetCount(), 0);
  EXPECT_EQ(log, "bceadx");

  // A failed Add leaves the item with the caller; a good one takes it.
  OwningPtrVector<Tracked> taker;
  log.clear();
  const uint64_t failed_runs = SweepAllocationFailures([&] {
    Own<Tracked> item = MakeOwn<Tracked>(&log, 'y');
    if (!item) return;
    Tracked* raw = item.get();
    if (taker.Add(std::move(item)).IsOk()) {
      EXPECT_EQ(item, nullptr);
      EXPECT_EQ(taker.Get(taker.GetCount() - 1), raw);
    } else {
      EXPECT_EQ(item.get(), raw);
    }
  });
  EXPECT_GT(failed_runs, 1u);
  Own<Tracked> back = taker.Take(0);
  ASSERT_NE(back, nullptr);
  int walked = 0;
  // Each item still held has the id y, so the tally equals the count only if iteration visits as
  // many items as the vector reports.
  for (Tracked* t : taker) walked += t->id == 'y';
  EXPECT_EQ(walked, taker.GetCount());

  FreeingPtrVector<> blocks;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(blocks.Add(CoreAlloc(32)), STATUS_OK);
  // The leak check at exit proves the blocks went back.
}

}  // namespace
