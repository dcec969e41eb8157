/*
 * Checks a table that files records under a key read through a callback and keeps one entry for
 * each key. The tests cover the order of a walk, changes of key, ownership and failed allocations.
 * Records that share a key share an entry, and the entry lasts until its last record leaves. The
 * table deletes the records it still holds when it goes, while a record taken out with Remove
 * belongs to the test again. Deletions are counted through deleted_, and comparing the budget with
 * used_at_start_ shows whether memory has come back.
 */
#include "core/pages/loading/inline_load_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/pages/testing/keyed_record.h"
#include "core/pages/testing/pages_fixture.h"

namespace {

const int g_urls[4] = {};
// Only the address serves as the key, so n must be 0 to 3 to stay inside g_urls.
const void* Key(int n) { return &g_urls[n]; }

class InlineLoadTableTest : public PagesFixture {
 protected:
  // Collects the record pointers themselves, so comparisons check which record stands where, not
  // merely which key.
  std::vector<const ListItem*> Order(const InlineLoadTable& table) {
    std::vector<const ListItem*> order;
    InlineLoadIterator it;
    it.Init(&table);
    for (ListItem* record = it.First(); record; record = it.Next()) order.push_back(record);
    return order;
  }
  int deleted_ = 0;
};

TEST_F(InlineLoadTableTest, RecordsOfOneUrlShareAnEntryUntilTheLastLeaves) {
  InlineLoadTable table(&KeyedRecord::KeyOf);
  auto* first = new KeyedRecord(Key(0), &deleted_);
  auto* second = new KeyedRecord(Key(0), &deleted_);
  ASSERT_EQ(table.Add(first), STATUS_OK);
  ASSERT_EQ(table.Add(second), STATUS_OK);
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_EQ(budget_->Used() - used_at_start_, InlineUrlGroup::CHARGED_BYTES);
  // A record already filed is refused, and the walk below shows that it was neither doubled nor
  // moved.
  EXPECT_EQ(table.Add(first), STATUS_ERROR);
  EXPECT_EQ(Order(table), (std::vector<const ListItem*>{first, second}));

  ASSERT_EQ(table.Remove(first), STATUS_OK);
  // Remove only unlinks, so the record is deleted here; the entry stays because second is still in
  // it.
  delete first;
  EXPECT_EQ(table.GetCount(), 1);
  ASSERT_EQ(table.Remove(second), STATUS_OK);
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_TRUE(table.Entries().IsEmpty());
  EXPECT_EQ(table.Remove(second), STATUS_ERROR);
  delete second;
  EXPECT_EQ(budget_->Used(), used_at_start_);
}

TEST_F(InlineLoadTableTest, AddingToAKnownUrlAndMovingToTheEndReorder) {
  InlineLoadTable table(&KeyedRecord::KeyOf);
  auto* a1 = new KeyedRecord(Key(0));
  auto* b = new KeyedRecord(Key(1));
  auto* a2 = new KeyedRecord(Key(0));
  auto* c = new KeyedRecord(Key(2));
  ASSERT_EQ(table.Add(a1), STATUS_OK);
  ASSERT_EQ(table.Add(b), STATUS_OK);
  ASSERT_EQ(table.Add(a2), STATUS_OK);
  // Adding a2 moves the whole entry of Key(0) behind b, taking a1 along.
  EXPECT_EQ(Order(table), (std::vector<const ListItem*>{b, a1, a2}));
  ASSERT_EQ(table.Add(c), STATUS_OK);
  ASSERT_EQ(table.MoveToEnd(b), STATUS_OK);
  EXPECT_EQ(Order(table), (std::vector<const ListItem*>{a1, a2, c, b}));
  ASSERT_EQ(table.MoveToEnd(a1), STATUS_OK);
  // The entry goes to the end of the table and a1 to the end of its entry, so a2 now comes before
  // a1.
  EXPECT_EQ(Order(table), (std::vector<const ListItem*>{c, b, a2, a1}));
  KeyedRecord stranger(Key(3));
  EXPECT_EQ(table.MoveToEnd(&stranger), STATUS_ERROR);
}

TEST_F(InlineLoadTableTest, ARedirectedRecordIsStillRemovedAndRekeyFilesItAnew) {
  InlineLoadTable table(&KeyedRecord::KeyOf);
  auto* moved = new KeyedRecord(Key(0));
  auto* stays = new KeyedRecord(Key(1));
  ASSERT_EQ(table.Add(moved), STATUS_OK);
  ASSERT_EQ(table.Add(stays), STATUS_OK);
  moved->key = Key(2);
  // Contains answers by the key the record has now, yet Remove must still find it in the entry it
  // was filed under.
  EXPECT_FALSE(table.Contains(moved));
  ASSERT_EQ(table.Remove(moved), STATUS_OK);
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_EQ(table.Find(Key(0), nullptr), STATUS_ERROR);

  ASSERT_EQ(table.Add(moved), STATUS_OK);
  auto* also = new KeyedRecord(Key(2));
  ASSERT_EQ(table.Add(also), STATUS_OK);
  moved->key = Key(3);
  also->key = Key(3);
  // Rekey takes the old key; both records move to Key(3) and keep their order.
  ASSERT_EQ(table.Rekey(Key(2)), STATUS_OK);
  ListHead* records = nullptr;
  ASSERT_EQ(table.Find(Key(3), &records), STATUS_OK);
  EXPECT_EQ(records->First(), moved);
  EXPECT_EQ(records->Last(), also);
  EXPECT_EQ(table.Find(Key(2), nullptr), STATUS_ERROR);
  // Nothing is filed under Key(2) any more, and that counts as success.
  EXPECT_EQ(table.Rekey(Key(2)), STATUS_OK);
  EXPECT_TRUE(table.Contains(moved));
}

TEST_F(InlineLoadTableTest, DeletingTheAnsweredRecordKeepsTheWalkGoing) {
  InlineLoadTable table(&KeyedRecord::KeyOf);
  std::vector<KeyedRecord*> records;
  for (int n : {0, 0, 1, 2, 2}) {
    records.push_back(new KeyedRecord(Key(n), &deleted_));
    ASSERT_EQ(table.Add(records.back()), STATUS_OK);
  }
  InlineLoadIterator it;
  it.Init(&table);
  int visited = 0;
  // Next runs after the record it last answered is freed, so the iterator cannot depend on that
  // record. The keys 0, 0, 1, 2, 2 cover both a deletion that leaves its entry standing and one
  // that empties it.
  for (ListItem* record = it.First(); record; record = it.Next()) {
    ++visited;
    ASSERT_EQ(table.Remove(record), STATUS_OK);
    delete record;
  }
  EXPECT_EQ(visited, 5);
  EXPECT_EQ(deleted_, 5);
  EXPECT_TRUE(table.IsEmpty());

  InlineLoadTable empty(&KeyedRecord::KeyOf);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_TRUE(Order(empty).empty());
}

TEST_F(InlineLoadTableTest, TheTableDeletesWhatItHolds) {
  {
    InlineLoadTable table(&KeyedRecord::KeyOf);
    for (int n : {0, 1, 1, 3}) ASSERT_EQ(table.Add(new KeyedRecord(Key(n), &deleted_)), STATUS_OK);
  }
  EXPECT_EQ(deleted_, 4);
  InlineLoadTable table(&KeyedRecord::KeyOf);
  for (int n : {0, 2}) ASSERT_EQ(table.Add(new KeyedRecord(Key(n), &deleted_)), STATUS_OK);
  table.DeleteAllEntries();
  // The four deletions from the inner scope plus the two made here.
  EXPECT_EQ(deleted_, 6);
  EXPECT_TRUE(table.Entries().IsEmpty());
}

TEST_F(InlineLoadTableTest, AddAndRekeyUnderAllocationFailures) {
  SweepAllocationFailures([&] {
    InlineLoadTable table(&KeyedRecord::KeyOf);
    Own<KeyedRecord> record = MakeOwn<KeyedRecord>(Key(0));
    Own<KeyedRecord> other = MakeOwn<KeyedRecord>(Key(1));
    if (!record || !other) return;
    Status status = table.Add(record.get());
    if (!status.IsOk()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_TRUE(table.IsEmpty());
      EXPECT_TRUE(table.Entries().IsEmpty());
      // An unlinked record still belongs to its Own, which frees it on return.
      EXPECT_FALSE(record->IsLinked());
      return;
    }
    KeyedRecord* filed = record.release();
    // Ownership passes to the table only when Add succeeds; otherwise other frees its record at
    // the end of the body.
    if (table.Add(other.get()).IsOk()) other.release();
    filed->key = Key(2);
    status = table.Rekey(Key(0));
    if (!status.IsOk()) {
      // The record that could not be filed again is gone with its entry.
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(table.Find(Key(0), nullptr), STATUS_ERROR);
      EXPECT_EQ(table.Find(Key(2), nullptr), STATUS_ERROR);
    } else {
      // Only this branch may use filed, since a failed Rekey has deleted it.
      EXPECT_TRUE(table.Contains(filed));
    }
  });
  EXPECT_EQ(budget_->Used(), used_at_start_);
}

}  // namespace
