/*
 * Tests a chained hash table from pointer to pointer, its iterators and the string-keyed table
 * built on it. Most cases use made-up integer pointers that are compared but not dereferenced.
 * Growth, removal during iteration and ownership of the data are the delicate parts, since an open
 * iterator holds back rehashing and a deleter decides whether the table frees what it holds.
 * Allocation failures are swept to show that a failed add leaves the earlier entries in place.
 */
#include "core/base/containers/ptr_hash_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/base/status/raise.h"
#include "core/base/containers/string_key_table.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// Key(0) is null, which the table must treat as an ordinary key.
const void* Key(intptr_t n) { return reinterpret_cast<const void*>(n * 8); }
// One more than the matching key: non-null even for n = 0, and a callback that sees only the data
// can get the key back by subtracting 1.
void* Data(intptr_t n) { return reinterpret_cast<void*>(n * 8 + 1); }

TEST(PtrHashTableTest, GrowsThroughThePrimesAtSeventyPercent) {
  PtrHashTable table;
  EXPECT_EQ(table.GetBucketCount(), 0u);  // made on first use
  int prime = 0;
  for (intptr_t n = 0; n < 30000; ++n) {
    uint32_t before = table.GetBucketCount();
    ASSERT_EQ(table.Add(Key(n), Data(n)), STATUS_OK);
    if (table.GetBucketCount() == before) continue;
    // It grows on the add that finds the table at 70 % of its buckets.
    if (before) {
      // Here n is also the number of entries before the add. With 31 buckets the limit is 217 / 10
      // = 21, so the add of n = 21 moves the table to 61.
      EXPECT_EQ(uint64_t(n), uint64_t(before) * 7 / 10) << before;
    }
    EXPECT_EQ(table.GetBucketCount(), PtrHashTable::BUCKET_PRIMES[prime++]);
  }
  EXPECT_EQ(table.GetBucketCount(), 65521u);
  EXPECT_EQ(table.GetCount(), 30000);
  for (intptr_t n = 0; n < 30000; ++n) {
    void* data = nullptr;
    ASSERT_EQ(table.GetData(Key(n), &data), STATUS_OK);
    ASSERT_EQ(data, Data(n));
  }
  EXPECT_EQ(PtrHashTable::BUCKET_PRIMES[PtrHashTable::PRIME_COUNT - 1], 268435399u);
}

TEST(PtrHashTableTest, AddGetRemoveAnswers) {
  PtrHashTable table;
  void* data = nullptr;
  EXPECT_EQ(table.GetData(Key(1), &data), STATUS_ERROR);
  EXPECT_EQ(table.Remove(Key(1), &data), STATUS_ERROR);
  ASSERT_EQ(table.Add(Key(1), Data(1)), STATUS_OK);
  // A duplicate is refused and the old data stays, as the GetData below confirms.
  EXPECT_EQ(table.Add(Key(1), Data(2)), STATUS_ERROR);
  EXPECT_EQ(RecoveryFrame::Run([&] { table.AddOrRaise(Key(1), Data(2)); }), STATUS_ERROR);
  ASSERT_EQ(table.GetData(Key(1), &data), STATUS_OK);
  EXPECT_EQ(data, Data(1));
  ASSERT_EQ(table.Add(nullptr, Data(0)), STATUS_OK);  // a null key is a key like any other
  EXPECT_TRUE(table.Contains(nullptr));
  EXPECT_EQ(table.GetCount(), 2);
  ASSERT_EQ(table.Remove(Key(1), &data), STATUS_OK);
  EXPECT_EQ(data, Data(1));
  EXPECT_FALSE(table.Contains(Key(1)));
  // The caller may pass null when it doesn't want the removed data.
  EXPECT_EQ(table.Remove(nullptr, nullptr), STATUS_OK);
  EXPECT_EQ(table.GetCount(), 0);
}

// Long chains: keys n hash to n / 50, so neighbours share a chain.
class ChainedKeys : public HashFunctions {
 public:
  // The 200 keys share four hash values, 0 to 3, which gives chains of at least 50 entries.
  uint32_t Hash(const void* key) const override { return uint32_t(reinterpret_cast<intptr_t>(key) / 8 / 50); }
  bool KeysEqual(const void* first, const void* second) const override { return first == second; }
};

TEST(PtrHashTableTest, IteratorSurvivesRemovalOfTheCurrentAndTheNextEntry) {
  ChainedKeys functions;
  PtrHashTable table(&functions);
  constexpr int COUNT = 200;
  for (intptr_t n = 0; n < COUNT; ++n) ASSERT_EQ(table.Add(Key(n), Data(n)), STATUS_OK);
  Own<PtrHashTableIterator> it = table.GetIterator();
  ASSERT_NE(it, nullptr);
  std::set<const void*> seen;
  for (Status s = it->First(); s.IsOk(); s = it->Next()) {
    const void* key = it->GetKey();
    EXPECT_TRUE(seen.insert(key).second);
    intptr_t n = reinterpret_cast<intptr_t>(key) / 8;
    // Multiples of 3 remove themselves and both neighbours, which are not multiples of 3
    // themselves. So each multiple is still there to be visited, and together they empty the
    // table: 0 takes 1, 3 takes 2 and 4, and so on to 198 with 197 and 199. Key(-1) isn't in the
    // table, so its removal fails and it isn't counted.
    if (n % 3 == 0) {
      EXPECT_EQ(table.Remove(key, nullptr), STATUS_OK);
      // The current entry is gone, so there is no data to give, yet Next must still find its way
      // on.
      EXPECT_EQ(it->GetData(), nullptr);
      // One of the neighbours is the entry after n in its chain (which way
      // round depends on the rehashes); the other may have been visited.
      for (intptr_t m : {n - 1, n + 1})
        if (table.Remove(Key(m), nullptr).IsOk()) seen.insert(Key(m));
    }
  }
  EXPECT_EQ(seen.size(), size_t(COUNT));
  // Calling Next past the end keeps failing and doesn't start over.
  EXPECT_EQ(it->Next(), STATUS_ERROR);
  EXPECT_EQ(table.GetCount(), 0);
}

TEST(PtrHashTableTest, ForEachMayRemoveAndIteratorsOutliveTheTable) {
  Own<PtrHashTable> table = MakeOwn<PtrHashTable>();
  ASSERT_NE(table, nullptr);
  for (intptr_t n = 0; n < 50; ++n) ASSERT_EQ(table->Add(Key(n), Data(n)), STATUS_OK);
  int visits = 0;
  table->ForEach([&](void* data) {
    ++visits;
    // Removes the entry being visited, so ForEach can't rely on it after the callback returns.
    EXPECT_EQ(table->Remove(reinterpret_cast<const void*>(reinterpret_cast<intptr_t>(data) - 1), nullptr), STATUS_OK);
  });
  EXPECT_EQ(visits, 50);
  EXPECT_EQ(table->GetCount(), 0);

  ASSERT_EQ(table->Add(Key(1), Data(1)), STATUS_OK);
  PtrHashTableIterator it(table.get());
  ASSERT_EQ(it.First(), STATUS_OK);
  // The iterator is still open here. It must learn that its table is gone, or the two calls below
  // would read freed memory.
  table.reset();
  EXPECT_EQ(it.GetData(), nullptr);
  EXPECT_EQ(it.Next(), STATUS_ERROR);
}

TEST(PtrHashTableTest, NoRehashWhileAnIteratorIsOpen) {
  PtrHashTable table;
  // Stops at 21 entries, exactly the limit for 31 buckets, so the next add would normally grow the
  // table.
  for (intptr_t n = 0; n < 21; ++n) ASSERT_EQ(table.Add(Key(n), Data(n)), STATUS_OK);
  {
    PtrHashTableIterator it(&table);
    ASSERT_EQ(it.First(), STATUS_OK);
    for (intptr_t n = 21; n < 40; ++n) ASSERT_EQ(table.Add(Key(n), Data(n)), STATUS_OK);
    EXPECT_EQ(table.GetBucketCount(), 31u);
    int rest = 0;
    while (it.Next().IsOk()) ++rest;
    // The other 20 of the first 21 entries must all be visited. The 19 added later may have landed
    // in buckets already passed, so they are not guaranteed.
    EXPECT_GE(rest, 20);
  }
  // With the iterator closed, the postponed growth happens on the next add.
  ASSERT_EQ(table.Add(Key(40), Data(40)), STATUS_OK);
  EXPECT_EQ(table.GetBucketCount(), 61u);
  EXPECT_EQ(table.GetCount(), 41);
}

struct Counted {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() { --*alive; }
  int* alive;
};

TEST(PtrHashTableTest, DeleteAllDataUsesTheDeleterAndDeleteBackendDoesNot) {
  int alive = 0;
  // Owned outside the table and counted in alive, so 1 is the floor for the checks below.
  Own<Counted> kept = MakeOwn<Counted>(&alive);
  ASSERT_NE(kept, nullptr);
  {
    PtrHashTable table(nullptr, DeleteHashData<Counted>);
    for (intptr_t n = 0; n < 5; ++n) ASSERT_EQ(table.Add(Key(n), new Counted(&alive)), STATUS_OK);
    table.DeleteAllData();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(table.GetCount(), 0);
    ASSERT_EQ(table.Add(Key(1), kept.get()), STATUS_OK);
    // Drops the entries without running the deleter. With DeleteAllData here, kept would be
    // deleted twice.
    table.DeleteBackend();
    EXPECT_EQ(alive, 1);
    ASSERT_EQ(table.Add(Key(2), new Counted(&alive)), STATUS_OK);
  }
  EXPECT_EQ(alive, 1);  // an owning table deletes its data with itself
}

TEST(PtrHashTableTest, AddUnderAllocationFailureLeavesTheTableConsistent) {
  // 40 adds cross two growths; whatever fails, every entry that was added is
  // still found and nothing leaks.
  uint64_t failed_runs = SweepAllocationFailures([] {
    PtrHashTable table;
    bool added[40] = {};
    int32_t count = 0;
    for (intptr_t n = 0; n < 40; ++n) {
      Status status = table.Add(Key(n), Data(n));
      if (status.IsOk()) {
        added[n] = true;
        ++count;
      } else {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
      }
    }
    EXPECT_EQ(table.GetCount(), count);
    // Checks both directions: a successful add is still found after later failures, and a failed
    // one left no entry behind.
    for (intptr_t n = 0; n < 40; ++n) EXPECT_EQ(table.Contains(Key(n)), added[n]);
    table.GetIterator().reset();  // null when its own allocation is the failing one
  });
  EXPECT_GT(failed_runs, 40u);
}

TEST(PtrHashTableTest, GetIteratorAnswersNullWhenOutOfMemory) {
  PtrHashTable table;
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(table.GetIterator(), nullptr);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(RecoveryFrame::Run([&] {
              // Armed inside the frame, just before the call, so that the failure falls in
              // AddOrRaise.
              CoreAllocator::FailNthAllocation(1);
              table.AddOrRaise(Key(1), Data(1));
            }),
            STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(table.GetCount(), 0);
}

TEST(HashFunctionsTest, Djb2WithAndWithoutCase) {
  // djb2("ab") = (5381 * 33 + 'a') * 33 + 'b'
  EXPECT_EQ(HashStringDjb2("ab", true), (5381u * 33 + 'a') * 33 + 'b');
  EXPECT_EQ(HashStringDjb2("", true), 5381u);
  EXPECT_EQ(HashStringDjb2("Font", false), HashStringDjb2("fONT", false));
  EXPECT_NE(HashStringDjb2("Font", true), HashStringDjb2("fONT", true));
  // For ASCII text the 16-bit and the 8-bit hash agree.
  EXPECT_EQ(HashUniStringDjb2(u"ab", true), HashStringDjb2("ab", true));
}

TEST(StringKeyTableTest, KeysMatchWithOrWithoutCase) {
  struct Case {
    const char16_t* stored;
    const char16_t* looked_up;
    bool case_sensitive;
    bool found;
  };
  // The accented and Greek pairs show that ignoring case reaches beyond ASCII; "Aria" shows that a
  // prefix is not a match.
  const Case cases[] = {
      {u"Arial", u"Arial", true, true},   {u"Arial", u"arial", true, false},
      {u"Arial", u"ARIAL", false, true},  {u"\u00c9t\u00e9", u"\u00e9T\u00c9", false, true},
      {u"\u0394", u"\u03b4", false, true}, {u"\u0394", u"\u03b4", true, false},
      {u"Arial", u"Aria", false, false},  {u"", u"", true, true},
  };
  for (const Case& c : cases) {
    StringKeyTable table(c.case_sensitive, nullptr);
    ASSERT_EQ(table.Add(c.stored, nullptr), STATUS_OK);
    EXPECT_EQ(table.Contains(c.looked_up), c.found) << int(c.case_sensitive);
    // The hash a caller takes once must find what the table's own finds.
    void* data = nullptr;
    EXPECT_EQ(table.GetDataHashed(c.looked_up, table.HashKey(c.looked_up), &data).IsOk(), c.found);
    // Adding must agree with looking up: a key that was found is a duplicate, any other is new.
    EXPECT_EQ(table.Add(c.looked_up, nullptr), c.found ? STATUS_ERROR : STATUS_OK);
  }
}

// The counter record of a form submission: a count, then the key text.
struct CounterRecord {
  // The key text sits inside the record, so key and data live and die together. The array holds up
  // to 15 characters and a terminator.
  int32_t count;
  char16_t name[16];
};

class CounterTable : public StringKeyTable {
 public:
  CounterTable() : StringKeyTable(true, DeleteHashData<CounterRecord>) {}
};

TEST(StringKeyTableTest, DeletesItsDataWithItselfAndLeaksNothingUnderFailure) {
  uint64_t failed_runs = SweepAllocationFailures([] {
    CounterTable table;
    const char16_t* names[] = {u"a", u"b", u"c", u"A"};
    for (const char16_t* name : names) {
      Own<CounterRecord> record = MakeOwn<CounterRecord>();
      if (!record) continue;
      record->count = 1;
      std::char_traits<char16_t>::copy(record->name, name, std::char_traits<char16_t>::length(name) + 1);
      // The record is let go only once the table has taken it. After a failed add the Own still
      // frees it.
      if (table.Add(record->name, record.get()).IsOk()) record.release();
    }
    CounterRecord* record = nullptr;
    // Both u"a" and u"A" are offered as keys, and this table minds case, so the lookup must not
    // give the lowercase record.
    if (table.GetData(u"A", &record).IsOk()) {
      EXPECT_EQ(record->name[0], u'A');
    }
    void* removed = nullptr;
    // Remove hands the data back without deleting it, so freeing it falls to the caller.
    if (table.Remove(u"b", &removed).IsOk()) DeleteHashData<CounterRecord>(removed);
  });
  EXPECT_GT(failed_runs, 4u);
}

}  // namespace
