#include "core/xml/xml_dtd_name_index.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// The name is the same for all; the rest of the key tells them apart.
const uni_char kName[] = u"el";

struct Item {
  int key;
};

Item* FindKey(const XmlDtdNameIndex& index, uint32_t hash, int key) {
  return index.Find<Item>(hash, kName, 2, [key](const Item& item) { return item.key == key; });
}

// Hashes that agree, or agree in their low bits only, still tell their
// items apart by the comparison, across every growth of the table.
TEST(XmlDtdNameIndexTest, CollidingHashesKeepEveryItemFindable) {
  const struct {
    const char* what;
    uint32_t (*hash)(int);
  } cases[] = {
      {"one hash for all", [](int) { return 7u; }},
      {"equal low bits", [](int i) { return static_cast<uint32_t>(i) << 20; }},
      {"spread", [](int i) { return static_cast<uint32_t>(i) * 2654435761u; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Item> items(1000);
    XmlDtdNameIndex index;
    EXPECT_EQ(FindKey(index, c.hash(0), 0), nullptr);
    for (int i = 0; i < 1000; ++i) {
      items[i].key = i;
      ASSERT_EQ(index.Add(c.hash(i), kName, 2, &items[i]), STATUS_OK);
    }
    EXPECT_EQ(index.Count(), 1000);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(FindKey(index, c.hash(i), i), &items[i]) << i;
    EXPECT_EQ(FindKey(index, c.hash(1000), 1000), nullptr);
    EXPECT_EQ(FindKey(index, c.hash(5) + 1, 5), nullptr) << "another hash is another name";
    EXPECT_EQ(index.Find<Item>(c.hash(5), u"em", 2), nullptr);
    EXPECT_EQ(index.Find<Item>(c.hash(5), u"e", 1), nullptr);
    EXPECT_NE(index.Find<Item>(c.hash(5), u"el", 2), nullptr);
  }
}

// A growth that cannot get its memory leaves every item in place.
TEST(XmlDtdNameIndexTest, AFailedGrowthLosesNothing) {
  std::vector<Item> items(100);
  const uint64_t runs = SweepAllocationFailures([&] {
    XmlDtdNameIndex index;
    int added = 0;
    for (; added < 100; ++added) {
      items[added].key = added;
      const Status status = index.Add(static_cast<uint32_t>(added) * 40503u, kName, 2, &items[added]);
      if (status != STATUS_OK) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        break;
      }
    }
    EXPECT_EQ(index.Count(), added);
    for (int i = 0; i < added; ++i) EXPECT_EQ(FindKey(index, static_cast<uint32_t>(i) * 40503u, i), &items[i]);
  });
  EXPECT_GE(runs, 4u);
}

}  // namespace
