/*
 * Checks how a store of named items hashes, finds, walks and drops its members. Two notions of
 * sameness meet here: the hash is taken from the name with its percent escapes undone, while a
 * lookup compares names as written, or through a function given at construction. The items belong
 * to the tests and live on the stack, and the store accepts Add once Init has succeeded.
 */
#include "core/base/containers/named_item_store.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <set>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/containers/ptr_hash_table.h"

namespace {

// Keeps the pointer it is given, so the text must outlive the item. A null name is possible and
// makes an item that Add refuses.
struct Param : NamedItem {
  explicit Param(const char* name) : name(name) {}
  const char* GetItemName() const override { return name; }
  const char* name;
};

TEST(NamedItemStoreTest, NameHashUndoesPercentEscapes) {
  struct Case {
    const char* escaped;
    const char* plain;
  };
  const Case cases[] = {
      {"%41b", "Ab"}, {"a%2fb", "a/b"}, {"a%2Fb", "a/b"}, {"%25", "%"},
      // Incomplete or non-hex escapes stay as written.
      {"%", "%"}, {"a%4", "a%4"}, {"%zz", "%zz"}, {"%4g", "%4g"},
  };
  NamedItemStore store(7);
  ASSERT_EQ(store.Init(), STATUS_OK);
  for (const Case& c : cases) {
    Param item(c.escaped);
    ASSERT_EQ(store.Add(&item), STATUS_OK);
    EXPECT_EQ(item.NameHash(), HashStringDjb2(c.plain, true)) << c.escaped;
    EXPECT_EQ(NamedItemStore::HashName(c.escaped), item.NameHash()) << c.escaped;
    EXPECT_EQ(store.Find(c.plain, NamedItemStore::HashName(c.plain)), store.Find(c.plain)) << c.escaped;
  }
  // %41 decodes to A and hashing keeps case, so the two hashes must differ.
  Param upper("%41"), lower("a");
  ASSERT_EQ(store.Add(&upper), STATUS_OK);
  ASSERT_EQ(store.Add(&lower), STATUS_OK);
  EXPECT_NE(upper.NameHash(), lower.NameHash());
}

TEST(NamedItemStoreTest, FindsByNameAndWalksEveryBucket) {
  NamedItemStore store(10);
  // %73 is an s, so this item hashes like src but keeps its own spelling for the compare.
  Param src("src"), autostart("autostart"), escaped("%73rc"), nameless(nullptr);
  EXPECT_EQ(store.Add(&src), STATUS_ERROR);  // no buckets yet
  ASSERT_EQ(store.Init(), STATUS_OK);
  for (Param* p : {&src, &autostart, &escaped}) ASSERT_EQ(store.Add(p), STATUS_OK);
  EXPECT_EQ(store.Add(&nameless), STATUS_ERROR);
  EXPECT_EQ(src.NameHash(), escaped.NameHash());

  EXPECT_EQ(store.Find("src"), &src);  // same bucket, but compared exactly
  EXPECT_EQ(store.Find("%73rc"), &escaped);
  EXPECT_EQ(store.Find("SRC"), nullptr);
  EXPECT_EQ(store.Find(nullptr), nullptr);

  std::set<NamedItem*> walked;
  // A failed insert would mean that the walk gave the same item twice.
  for (NamedItem* item = store.First(); item; item = store.Next(item)) EXPECT_TRUE(walked.insert(item).second);
  EXPECT_EQ(walked, (std::set<NamedItem*>{&src, &autostart, &escaped}));

  store.Remove(&src);
  store.Remove(&nameless);  // not in the store: nothing
  EXPECT_EQ(store.Find("src"), nullptr);
  EXPECT_EQ(store.Next(&src), nullptr);
  store.Destroy();
  EXPECT_FALSE(autostart.IsLinked());
  EXPECT_EQ(store.First(), nullptr);
}

int CompareWithoutCase(const char* item_name, const char* name) { return strcasecmp(item_name, name); }

TEST(NamedItemStoreTest, CompareFunctionDecidesEquality) {
  // One bucket, so the compare function alone tells the items apart.
  NamedItemStore store(1, CompareWithoutCase);
  ASSERT_EQ(store.Init(), STATUS_OK);
  Param a("Volume"), b("loop");
  ASSERT_EQ(store.Add(&a), STATUS_OK);
  ASSERT_EQ(store.Add(&b), STATUS_OK);
  EXPECT_EQ(store.Find("Volume"), &a);
  // The compare function alone would accept Volume here, and the single bucket holds it, so a null
  // answer means that Find also compares hashes.
  EXPECT_EQ(store.Find("VOLUME"), nullptr);  // other hash: case is not folded in hashing
  EXPECT_EQ(store.Find("loop"), &b);
}

TEST(NamedItemStoreTest, InitFailsCleanly) {
  NamedItemStore store(509);
  // Aims the failure at the first allocation from here on, which falls in Init. The store must
  // stay empty and allow a second Init.
  CoreAllocator::FailNthAllocation(1);
  EXPECT_EQ(store.Init(), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  Param p("x");
  EXPECT_EQ(store.Add(&p), STATUS_ERROR);
  EXPECT_EQ(store.First(), nullptr);
  EXPECT_EQ(store.Init(), STATUS_OK);
  EXPECT_EQ(store.Add(&p), STATUS_OK);
  EXPECT_EQ(store.Find("x"), &p);
}

}  // namespace
