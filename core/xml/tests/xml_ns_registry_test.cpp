/*
 * Checks a table that maps pairs of namespace URI and prefix to small integer indexes. The fixture
 * fills the table with its built-in entries before each of its tests; lookups then either find an
 * entry or append one behind the built-in ones, up to 256. Indexes are compared as plain numbers,
 * so the order of the built-in entries and of the additions within a test matters. The last tests
 * cover reference counts and what remains when memory runs out.
 */
#include "core/xml/xml_ns_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/xml/xml_namespaces.h"

namespace {

int32_t Length(const uni_char* text) { return static_cast<int32_t>(std::u16string(text).size()); }

class XmlNsRegistryTest : public ::testing::Test {
 protected:
  // Init reports a lack of memory by raising, so it has to run inside a recovery frame, which
  // turns the raise into a status.
  void SetUp() override { ASSERT_EQ(RecoveryFrame::Run([this] { registry_.Init(XmlNsRegistry::CAPACITY); }), STATUS_OK); }

  // Null texts are passed on with length 0, so the tests can check that null and empty are treated
  // alike.
  int32_t FindOrAdd(const uni_char* uri, const uni_char* prefix, bool* refused = nullptr) {
    return registry_.FindOrAdd(uri, uri ? Length(uri) : 0, prefix, prefix ? Length(prefix) : 0, refused);
  }

  XmlNsRegistry registry_;
};

TEST_F(XmlNsRegistryTest, BuiltInEntries) {
  struct Row {
    uint32_t type;
    const uni_char* uri;
    const uni_char* prefix;
  };
  // The rows stand in index order. The empty URI appears twice, at 0 with type 17 and at 1 with
  // type 1, and the xmlns URI has one entry with its prefix (10) and one without (11).
  const Row rows[] = {
      {17, u"", u""},
      {1, u"", u""},
      {1, u"http://www.w3.org/1999/xhtml", u""},
      {2, u"http://www.wapforum.org/2001/wml", u""},
      {5, u"http://www.w3.org/2000/svg", u""},
      {6, u"http://www.w3.org/2001/vxml", u""},
      {7, u"http://www.w3.org/2001/xml-events", u""},
      {8, XML_VMX_NAMESPACE, u""},
      {9, u"http://www.voicexml.org/2002/xhtml+voice", u""},
      {10, u"http://www.w3.org/XML/1998/namespace", u"xml"},
      {11, u"http://www.w3.org/2000/xmlns/", u"xmlns"},
      {11, u"http://www.w3.org/2000/xmlns/", u""},
      {14, u"http://www.w3.org/1999/xlink", u""},
      {16, u"http://www.w3.org/1998/Math/MathML", u""},
      {1, u"http://www.w3.org/TR/REC-html40", u""},
      {12, u"http://purl.org/atom/ns#", u"atom"},
      {13, u"http://www.w3.org/2005/Atom", u"atom"},
  };
  // An ASSERT, because the loop below reads 17 rows and entries.
  ASSERT_EQ(registry_.GetCount(), 17);
  EXPECT_EQ(registry_.GetLastFixedIndex(), 16);
  EXPECT_EQ(registry_.GetCapacity(), 256);
  for (int32_t i = 0; i < 17; ++i) {
    const XmlNsEntry* entry = registry_.GetEntry(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->type, rows[i].type) << i;
    EXPECT_EQ(std::u16string(entry->uri), rows[i].uri) << i;
    EXPECT_EQ(std::u16string(entry->prefix), rows[i].prefix) << i;
    // Built-in entries start with one reference, while entries added at run time start with none,
    // as the next test shows for index 17.
    EXPECT_EQ(entry->reference_count, 1) << i;
  }
  EXPECT_EQ(registry_.GetEntry(17), nullptr);
  EXPECT_EQ(registry_.GetEntry(-1), nullptr);
  // The lengths the namespace tests of the names rely on.
  EXPECT_EQ(Length(XML_XHTML_NAMESPACE), 28);
  EXPECT_EQ(Length(XML_XML_NAMESPACE), 36);
  EXPECT_EQ(Length(XML_XMLNS_NAMESPACE), 29);
  EXPECT_EQ(Length(XML_SVG_NAMESPACE), 26);
  EXPECT_EQ(Length(XML_WML_NAMESPACE), 32);
  EXPECT_EQ(Length(XML_XSLT_NAMESPACE), 36);
}

TEST_F(XmlNsRegistryTest, FindOrAdd) {
  struct Case {
    const uni_char* uri;
    const uni_char* prefix;
    int32_t index;
  };
  // The cases run in order on one registry, and the expected index depends on the ones before: 17
  // is the first free place, the repeated "h" finds it again, and the unprefixed Atom pair takes
  // 18. An empty URI gives 0 whatever the prefix, and prefixes differ by case, so "x" and "X" take
  // 19 and 20.
  const Case cases[] = {
      {nullptr, u"p", 0},
      {u"", u"p", 0},
      {u"", nullptr, 0},
      {XML_XHTML_NAMESPACE, nullptr, 2},
      {XML_XHTML_NAMESPACE, u"", 2},
      {XML_XHTML_NAMESPACE, u"h", 17},
      {XML_XHTML_NAMESPACE, u"h", 17},
      {XML_XML_NAMESPACE, u"xml", 9},
      {XML_XMLNS_NAMESPACE, u"xmlns", 10},
      {XML_XMLNS_NAMESPACE, nullptr, 11},
      {XML_ATOM_NAMESPACE, u"atom", 16},
      {XML_ATOM_NAMESPACE, nullptr, 18},
      {u"urn:x", u"x", 19},
      {u"urn:x", u"X", 20},
  };
  for (const Case& test : cases) {
    // Starts as true so that the check shows the call clears it on success.
    bool refused = true;
    EXPECT_EQ(FindOrAdd(test.uri, test.prefix, &refused), test.index);
    EXPECT_FALSE(refused);
  }
  EXPECT_EQ(registry_.GetCount(), 21);
  EXPECT_EQ(registry_.GetType(17), XML_NS_TYPE_HTML);
  EXPECT_EQ(registry_.GetEntry(17)->reference_count, 0);
  EXPECT_EQ(registry_.GetType(18), XML_NS_TYPE_ATOM);
  EXPECT_EQ(registry_.GetType(19), XML_NS_TYPE_UNKNOWN);
  // A run-time pair is found before the built-in entry with the same strings.
  EXPECT_EQ(registry_.Add(XML_NS_TYPE_SVG, XML_SVG_NAMESPACE, 26, nullptr, 0), 21);
  // The built-in SVG entry is index 4, yet the later one with the same strings is the one found.
  EXPECT_EQ(FindOrAdd(XML_SVG_NAMESPACE, nullptr), 21);
  // Type 0 is stored as unknown.
  EXPECT_EQ(registry_.GetType(registry_.Add(0, u"urn:y", 5, nullptr, 0)), XML_NS_TYPE_UNKNOWN);
}

TEST_F(XmlNsRegistryTest, FindUriTypesAndUnprefixed) {
  // Both URIs have two entries, at 10 and 11 and at 0 and 1; the search by URI alone answers the
  // later one.
  EXPECT_EQ(registry_.FindUri(XML_XMLNS_NAMESPACE, 29), 11);
  EXPECT_EQ(registry_.FindUri(u"", 0), 1);
  EXPECT_EQ(registry_.FindUri(u"urn:none", 8), -1);
  // Lengths count: a prefix of a known URI is not that URI.
  EXPECT_EQ(registry_.FindUri(XML_XHTML_NAMESPACE, 27), -1);
  // The xml URI has just the entry with the prefix xml, and Find, unlike FindOrAdd, does not add
  // the missing pair.
  EXPECT_EQ(registry_.Find(XML_XML_NAMESPACE, 36, u"", 0), -1);

  EXPECT_EQ(registry_.GetTypeOfUri(XML_HTML40_NAMESPACE, Length(XML_HTML40_NAMESPACE)), XML_NS_TYPE_HTML);
  // Index 1 holds the empty URI with a type of its own, but asking by URI still answers unknown.
  EXPECT_EQ(registry_.GetTypeOfUri(u"", 0), XML_NS_TYPE_UNKNOWN);
  EXPECT_EQ(registry_.GetTypeOfUri(u"urn:none", 8), XML_NS_TYPE_UNKNOWN);

  EXPECT_EQ(registry_.GetUnprefixedIndex(2), 2);
  EXPECT_EQ(registry_.GetUnprefixedIndex(-1), -1);
  // The entry has no unprefixed counterpart yet, so one is appended at 17 with the same type.
  // Asking again below finds it and adds nothing.
  int32_t xml = registry_.GetUnprefixedIndex(XML_NS_INDEX_XML);
  EXPECT_EQ(xml, 17);
  EXPECT_EQ(registry_.GetType(xml), XML_NS_TYPE_XML);
  EXPECT_EQ(std::u16string(registry_.GetEntry(xml)->prefix), u"");
  EXPECT_EQ(registry_.GetUnprefixedIndex(XML_NS_INDEX_XML), 17);
  // The xmlns prefix entry has an unprefixed twin already.
  EXPECT_EQ(registry_.GetUnprefixedIndex(XML_NS_INDEX_XMLNS_PREFIX), XML_NS_INDEX_XMLNS);

  // Indexes 1, 2 and 14 carry type 1 and index 0 carries type 17. An index past the table, 300,
  // compares as different.
  EXPECT_TRUE(registry_.IsSameType(1, 2));
  EXPECT_TRUE(registry_.IsSameType(2, 14));
  EXPECT_FALSE(registry_.IsSameType(0, 1));
  EXPECT_FALSE(registry_.IsSameType(0, 300));
}

TEST_F(XmlNsRegistryTest, FullTableRefusesNewNamespacesVisibly) {
  // One more x per round makes each URI new. From 17 entries it takes 239 rounds to reach 256, and
  // uri then holds the text of the last entry.
  std::u16string uri = u"urn:n";
  while (registry_.GetCount() < 256) {
    uri += u'x';
    ASSERT_GT(FindOrAdd(uri.c_str(), nullptr), 0);
  }
  // A refusal answers index 0, which is also the answer for an empty URI, so only this flag tells
  // the two apart.
  bool refused = false;
  EXPECT_EQ(FindOrAdd(u"urn:new", nullptr, &refused), 0);
  EXPECT_TRUE(refused);
  EXPECT_EQ(registry_.GetCount(), 256);
  // A full table still finds what it holds, and the flag is cleared again.
  EXPECT_EQ(FindOrAdd(uri.c_str(), nullptr, &refused), 255);
  EXPECT_FALSE(refused);
  EXPECT_EQ(FindOrAdd(XML_SVG_NAMESPACE, nullptr), 4);
  // This would need a new unprefixed entry. GetUnprefixedIndex and Add answer -1 for a full table,
  // where FindOrAdd answers 0.
  EXPECT_EQ(registry_.GetUnprefixedIndex(XML_NS_INDEX_ATOM), -1);
  EXPECT_EQ(registry_.Add(XML_NS_TYPE_SVG, u"urn:z", 5, nullptr, 0), -1);
}

TEST_F(XmlNsRegistryTest, ReferencesPinAndNeverGoBelowZero) {
  int32_t index = FindOrAdd(u"urn:css", nullptr);
  XmlNsRef first;
  XmlNsRef second;
  first.Init(registry_, index, 7);
  second.Init(registry_, index, 8);
  EXPECT_EQ(first.data, 7u);
  EXPECT_EQ(first.next, nullptr);
  EXPECT_EQ(registry_.GetEntry(index)->reference_count, 2);
  first.Release(registry_);
  second.Release(registry_);
  // Releasing the same reference twice must count once: the total goes 2, 1, 0 and stays at 0.
  second.Release(registry_);
  EXPECT_EQ(registry_.GetEntry(index)->reference_count, 0);
  // Nothing is removed at zero.
  EXPECT_EQ(FindOrAdd(u"urn:css", nullptr), index);
}

TEST(XmlNsRegistryMemoryTest, FailuresRaiseOrRefuseAndLeakNothing) {
  // Taken before the sweep, so that the last check covers everything the runs allocated.
  size_t before = CoreAllocator::BytesInUse();
  uint64_t runs = SweepAllocationFailures([] {
    XmlNsRegistry registry;
    Status status = RecoveryFrame::Run([&] { registry.Init(XmlNsRegistry::CAPACITY); });
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    // After a successful Init, a failed addition does not raise: it answers 0 and the count stays
    // at 17. A successful one takes index 17.
    int32_t index = registry.FindOrAdd(u"urn:a", 5, u"a", 1);
    EXPECT_TRUE(index == 0 || index == 17);
    EXPECT_EQ(registry.GetCount(), index == 0 ? 17 : 18);
  });
  EXPECT_GT(runs, 17u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
