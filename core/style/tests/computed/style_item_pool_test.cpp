/*
 * Exercises the pool that lets equal style item arrays share one counted record. Intern looks an
 * array up by content, returns the pool's own copy of the items and hands out the record. Each
 * successful call takes one reference, which goes back through Release, through ReleaseItems, or
 * through an element that was given the array, unless the whole pool is destroyed first. The tests
 * watch RecordCount and the bytes charged to see that nothing stays behind. The last test builds
 * its own pool and makes allocations fail.
 */
#include "core/style/computed/style_item_pool.h"

#include <gtest/gtest.h>

#include "core/doctree/nodes/markup_node.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/tests/computed/computed_test_support.h"

namespace {

// Lengths are passed to the pool in bytes, not items. The cast keeps the unit signed, so that
// -ITEM_BYTES below is a negative length and not a huge unsigned one.
constexpr int32_t ITEM_BYTES = static_cast<int32_t>(sizeof(StyleItem));

class StyleItemPoolTest : public ComputedCoreTest {};

// The second Intern gets a copy at another address, so the match has to be by content. It raises
// the count of the record found and adds no record.
TEST_F(StyleItemPoolTest, EqualArraysShareOneCountedRecord) {
  const StyleItem items[] = {StyleItem::Make(STYLE_ITEM_BOX, 0, 0x1234),
                             StyleItem::Make(STYLE_ITEM_COLOR, 0, 0xFF)};
  const StyleItem same[] = {items[0], items[1]};
  StyleItemRecord* first = nullptr;
  StyleItemRecord* second = nullptr;
  const StyleItem* shared = Pool()->Intern(&first, items, sizeof items);
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(shared, items);
  EXPECT_EQ(Pool()->Intern(&second, same, sizeof same), shared);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(first->ItemCount(), 2);
  EXPECT_EQ(Pool()->RecordCount(), 1);
  // The charge is the items plus 28 bytes for the record: 2 * 16 + 28 = 60, paid once although two
  // references are out.
  EXPECT_EQ(Used(), 2 * ITEM_BYTES + 28);

  StyleItemPool::Release(first);
  EXPECT_EQ(Pool()->RecordCount(), 1);
  // Find with false takes no reference: if it did, the single ReleaseItems below would not empty
  // the pool.
  EXPECT_EQ(Pool()->Find(items, sizeof items, false), first);
  // A holder that kept just the item pointer can still give its reference back, because the record
  // is reached from the shared array.
  StyleItemPool::ReleaseItems(shared);
  EXPECT_EQ(Pool()->RecordCount(), 0);
  EXPECT_EQ(Used(), 0);
}

TEST_F(StyleItemPoolTest, ItemsThatDifferAnywhereAreApart) {
  const StyleItem base = StyleItem::Make(STYLE_ITEM_FONT, 0, 5);
  StyleItem flagged = base;
  flagged.flags = 1;
  const StyleItem other_value = StyleItem::Make(STYLE_ITEM_FONT, 0, 6);
  const StyleItem pointer = StyleItem::MakePointer(STYLE_ITEM_CONTENT, 0, &base);
  StyleItem high_pointer_bits = pointer;
  // Flips the top bit of the pointer value, bit 63 where pointers have eight bytes. A comparison
  // that looked at the low 32 bits alone would merge this item with the one before it. The test
  // never follows the changed pointer.
  high_pointer_bits.value ^= uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);
  const StyleItem* variants[] = {&base, &flagged, &other_value, &pointer, &high_pointer_bits};
  StyleItemRecord* records[5];
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(Pool()->Intern(&records[i], variants[i], ITEM_BYTES), nullptr);
  }
  EXPECT_EQ(Pool()->RecordCount(), 5);
  // A shorter array with the same first item is another record too.
  const StyleItem two[] = {base, other_value};
  StyleItemRecord* longer = nullptr;
  ASSERT_NE(Pool()->Intern(&longer, two, sizeof two), nullptr);
  EXPECT_NE(longer, records[0]);
  for (StyleItemRecord* record : records) StyleItemPool::Release(record);
  StyleItemPool::Release(longer);
}

// Pins the hash and the bucket for known arrays, so a change to either calculation shows up here
// even if interning still works.
TEST_F(StyleItemPoolTest, RecordsLandInTheBucketOfTheirHash) {
  struct Case {
    std::vector<StyleItem> items;
    uint32_t hash;
    int32_t bucket;
  };
  const Case cases[] = {
      {{StyleItem::Make(1, 0, 0)}, 0xb5f61694u, 0},
      {{StyleItem::Make(2, 0, 5)}, 0xb5f6ce96u, 4},
      {{StyleItem::Make(4, 3, 0xFF)}, 0xb5c41e92u, 1},
      {{StyleItem::Make(1, 0, 0), StyleItem::Make(2, 0, 7)}, 0xd49f95c9u, 9},
  };
  std::vector<StyleItemRecord*> records;
  for (const Case& c : cases) {
    const int32_t bytes = static_cast<int32_t>(c.items.size()) * ITEM_BYTES;
    EXPECT_EQ(StyleItemPool::HashItems(c.items.data(), bytes), c.hash);
    // The count is compared with the one before, so records of earlier cases, which stay interned
    // until the end, cannot disturb it.
    const int32_t before = Pool()->BucketRecordCount(c.bucket);
    StyleItemRecord* record = nullptr;
    ASSERT_NE(Pool()->Intern(&record, c.items.data(), bytes), nullptr);
    EXPECT_EQ(record->Hash(), c.hash);
    EXPECT_EQ(Pool()->BucketRecordCount(c.bucket), before + 1);
    records.push_back(record);
  }
  EXPECT_EQ(StyleItemPool::HashItems(nullptr, 0), 0u);
  for (StyleItemRecord* record : records) StyleItemPool::Release(record);
}

TEST_F(StyleItemPoolTest, LengthsThatAreNoArrayAreRefused) {
  const StyleItem items[2] = {StyleItem::Make(1, 0, 1), StyleItem::Make(2, 0, 2)};
  // Starts as a non-null value that is no record, to show that a refused Intern clears the out
  // parameter. It must never be dereferenced.
  StyleItemRecord* record = reinterpret_cast<StyleItemRecord*>(1);
  // 16 + 4 = 20 bytes is not a whole number of items.
  EXPECT_EQ(Pool()->Intern(&record, items, ITEM_BYTES + 4), nullptr);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(Pool()->Intern(&record, items, -ITEM_BYTES), nullptr);
  EXPECT_EQ(Pool()->Intern(&record, nullptr, ITEM_BYTES), nullptr);
  // The array holds two items, so this length must be refused before any item is read; hashing
  // first would run past its end.
  EXPECT_EQ(Pool()->Intern(&record, items, (StyleItemPool::MAX_ITEMS + 1) * ITEM_BYTES), nullptr);
  EXPECT_EQ(Pool()->RecordCount(), 0);
  EXPECT_EQ(Used(), 0);
}

TEST_F(StyleItemPoolTest, DestroyFreesRecordsStillReferenced) {
  Own<StyleItemPool> pool = StyleItemPool::Create();
  const StyleItem item = StyleItem::Make(STYLE_ITEM_ALPHA, 0, 128);
  StyleItemRecord* record = nullptr;
  ASSERT_NE(pool->Intern(&record, &item, ITEM_BYTES), nullptr);
  ASSERT_NE(pool->Intern(&record, &item, ITEM_BYTES), nullptr);
  EXPECT_EQ(record->RefCount(), 2);
  EXPECT_EQ(Used(), ITEM_BYTES + 28);
  // Two references are still out, yet the 16 + 28 = 44 bytes are freed. From here on record
  // dangles and may only be overwritten, not read or released.
  pool->Destroy();
  EXPECT_EQ(Used(), 0);
  EXPECT_EQ(pool->RecordCount(), 0);
  EXPECT_EQ(pool->Intern(&record, &item, ITEM_BYTES), nullptr);  // a destroyed pool keeps nothing
  pool.reset();
}

// An element given an array with true as the last argument takes over the caller's reference. The
// test never releases the record itself: dropping the properties or deleting the element does it,
// and a Release here as well would be one too many.
TEST_F(StyleItemPoolTest, AnElementGivesItsPooledArrayBack) {
  EXPECT_EQ(markup_.PresentationPool(), Pool());
  MarkupNode* element = MarkupNode::Create();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(FindStyleItem(element, STYLE_ITEM_BOX), nullptr);
  EXPECT_EQ(FindStyleItem(nullptr, STYLE_ITEM_BOX), nullptr);

  int decl_a = 0, decl_b = 0;
  const StyleItem items[] = {StyleItem::Make(STYLE_ITEM_BOX, 0, 7),
                             StyleItem::MakePointer(STYLE_ITEM_GRAPHIC, 0, &decl_a),
                             StyleItem::MakePointer(STYLE_ITEM_GRAPHIC, 0, &decl_b),
                             StyleItem::Make(STYLE_ITEM_ALPHA, 0, 9)};
  StyleItemRecord* record = nullptr;
  const StyleItem* shared = Pool()->Intern(&record, items, sizeof items);
  ASSERT_NE(shared, nullptr);
  // The count covers three items: the fourth is not the element's.
  element->SetPresentation(const_cast<StyleItem*>(shared), 3, true);
  const StyleItem* graphic = FindStyleItem(element, STYLE_ITEM_GRAPHIC);
  ASSERT_NE(graphic, nullptr);
  // Two items have the same type; the search runs from the front and stops at the first.
  EXPECT_EQ(graphic->Pointer(), &decl_a);
  EXPECT_EQ(FindStyleItem(element, STYLE_ITEM_BOX)->Value(), 7u);
  EXPECT_EQ(FindStyleItem(element, STYLE_ITEM_ALPHA), nullptr);

  // A restyle drops the pooled array; freeing the element finds none left.
  element->DropPresentationProperties();
  EXPECT_EQ(Pool()->RecordCount(), 0);
  EXPECT_EQ(element->GetPresentation(), nullptr);
  ASSERT_NE(Pool()->Intern(&record, items, sizeof items), nullptr);
  element->SetPresentation(const_cast<StyleItem*>(record->Items()), 4, true);
  MarkupNode::DeleteSubtree(element);
  EXPECT_EQ(Pool()->RecordCount(), 0);
}

TEST_F(StyleItemPoolTest, TheModuleLendsThePoolOnlyWhileItLives) {
  EXPECT_EQ(StyleItemPool::Active(), Pool());
  const StyleItem item = StyleItem::Make(STYLE_ITEM_COLOR, 0, 1);
  StyleItemRecord* record = nullptr;
  ASSERT_NE(Pool()->Intern(&record, &item, ITEM_BYTES), nullptr);
  // The record is still referenced when the module goes. The pool's memory is freed all the same,
  // and both the markup module and Active lose their pointer to it.
  item_pool_.Destroy();
  EXPECT_EQ(markup_.PresentationPool(), nullptr);
  EXPECT_EQ(StyleItemPool::Active(), nullptr);
  EXPECT_EQ(Used(), 0);
}

TEST(StyleItemPoolMemoryTest, InternLeavesNothingWhenMemoryRunsOut) {
  const StyleItem items[] = {StyleItem::Make(STYLE_ITEM_BOX, 0, 1),
                             StyleItem::Make(STYLE_ITEM_FONT, 2, 3)};
  Own<StyleItemPool> pool = StyleItemPool::Create();
  ASSERT_NE(pool, nullptr);
  // One pool serves all the runs, so the failing and the succeeding path must both leave it empty
  // for the next.
  const uint64_t runs = SweepAllocationFailures([&] {
    StyleItemRecord* record = nullptr;
    const StyleItem* shared = pool->Intern(&record, items, sizeof items);
    if (!shared) {
      EXPECT_EQ(record, nullptr);
      EXPECT_EQ(pool->RecordCount(), 0);
      return;
    }
    EXPECT_EQ(record->RefCount(), 1);
    StyleItemPool::Release(record);
    EXPECT_EQ(pool->RecordCount(), 0);
  });
  EXPECT_EQ(runs, 1u);
  // Create raises and keeps nothing.
  const uint64_t create_runs = SweepAllocationFailures([] {
    Own<StyleItemPool> made;
    // Create reports lack of memory by raising, where Intern returns null. The frame turns the
    // raise into a status, and made stays null because the assignment is never reached.
    const Status status = RecoveryFrame::Run([&] { made = StyleItemPool::Create(); });
    if (status == STATUS_NO_MEMORY) {
      EXPECT_EQ(made, nullptr);
    } else {
      ASSERT_EQ(status, STATUS_OK);
      EXPECT_EQ(made->RecordCount(), 0);
    }
  });
  EXPECT_EQ(create_runs, 2u);
}

}  // namespace
