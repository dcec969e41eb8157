/*
 * Builds small directory headers in memory and runs a table index over them: parsing, damaged
 * input, loading, reuse of released tables and tables built on demand. A test subclass stands in
 * for the file, so loads can be counted and failures forced. Each successful AcquireTable is
 * paired with a ReleaseTable, and a table stays in use until its last release. The later tests
 * also watch the memory condition kept in g_core, which outlives the index and is therefore reset
 * before each case.
 */
#include "core/base/records/packed_table_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"

namespace {

struct Table {
  std::string name;
  uint32_t stored;
  uint32_t logical;
  uint8_t flags;
};

// Writes the low byte first, so 0xFE01 becomes 01 FE. The caller must have sized the vector
// already.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A synthetic "encoding.bin" header.
std::vector<uint8_t> MakeHeader(const std::vector<Table>& tables) {
  size_t n = tables.size();
  // Eight fixed bytes, n + 1 file offsets of 4, n logical lengths of 4, n name offsets of 2 and n
  // flag bytes make 12 + 11 * n. For six tables the names start at 78.
  size_t names_at = 12 + 11 * n;
  size_t length = names_at;
  for (const Table& t : tables) length += t.name.size() + 1;
  std::vector<uint8_t> b(length, 0);
  Put16(b, 0, 0xFE01);
  Put16(b, 2, uint32_t(length));
  Put16(b, 4, uint32_t(n));
  // Table data follows the header directly, so the first table starts at the header's length and
  // each later one where its predecessor ends.
  uint32_t offset = uint32_t(length);
  size_t name_at = names_at;
  for (size_t i = 0; i < n; ++i) {
    Put32(b, 8 + 4 * i, offset);
    offset += tables[i].stored;
    Put32(b, 12 + 4 * n + 4 * i, tables[i].logical);
    Put16(b, 12 + 8 * n + 2 * i, uint32_t(name_at));
    b[12 + 10 * n + i] = tables[i].flags;
    std::memcpy(b.data() + name_at, tables[i].name.c_str(), tables[i].name.size() + 1);
    name_at += tables[i].name.size() + 1;
  }
  // One offset more than there are tables: a stored length is the distance to the next offset, and
  // the last table needs an end too.
  Put32(b, 8 + 4 * n, offset);
  return b;
}

// Loads tables from memory and counts the loads.
class TestIndex : public PackedTableIndex {
 public:
  Status Open() override { return STATUS_OK; }
  Status ReadDirectory() override { return STATUS_OK; }
  bool IsOpen() const override { return true; }
  Status LoadTableByIndex(int index) override {
    // Counted before a forced failure is answered, so failed loads count as well.
    ++loads;
    RETURN_IF_ERROR(forced_failure);
    const Entry& entry = EntryAt(index);
    // The extra byte keeps the request above zero even for an entry with no stored data.
    uint8_t* data = static_cast<uint8_t*>(CoreAlloc(entry.stored_length + 1));
    if (data == nullptr) return STATUS_NO_MEMORY;
    std::memset(data, index, entry.stored_length + 1);
    SetEntryData(index, data, entry.logical_length, true);
    return STATUS_OK;
  }
  int loads = 0;
  // Answered by the next load or build instead of its work.
  Status forced_failure = STATUS_OK;

 protected:
  // Accepts names containing "-rev" and enters them with a length of 3, the size that
  // BuildOnDemand allocates. A failed insertion gives the same false as an unknown name.
  bool RegisterOnDemand(const char* name) override {
    return std::strstr(name, "-rev") && InsertEntry(name, 3).IsOk();
  }
  Status BuildOnDemand(int index) override {
    RETURN_IF_ERROR(forced_failure);
    uint8_t* data = static_cast<uint8_t*>(CoreAlloc(3));
    if (data == nullptr) return STATUS_NO_MEMORY;
    SetEntryData(index, data, 3, true);
    return STATUS_OK;
  }
};

const std::vector<Table> TABLES = {
    {"windows-1252", 256, 256, 0}, {"KOI8-R", 257, 256, 0x80}, {"big5-table", 10, 10, 0},
    {"charsets", 20, 20, 0},       {"jis-0208", 8, 8, 0},      {"iso-8859-8", 0, 0, 0x80},
};

TEST(PackedTableIndexTest, ParsesAnEncodingBinHeader) {
  std::vector<uint8_t> header = MakeHeader(TABLES);
  TestIndex index;
  ASSERT_EQ(index.SetDirectory(header.data(), header.size(), false), STATUS_OK);
  ASSERT_EQ(index.Count(), 6);
  std::vector<std::string> names;
  for (int i = 0; i < index.Count(); ++i) names.push_back(index.EntryAt(i).name);
  // The order ignores case: by byte value KOI8-R would come first, not after jis-0208.
  EXPECT_EQ(names, (std::vector<std::string>{"big5-table", "charsets", "iso-8859-8", "jis-0208",
                                             "KOI8-R", "windows-1252"}));
  const auto& koi = index.EntryAt(index.FindIndex("koi8-r"));
  // KOI8-R is stored as 257 bytes with flag 0x80 and a logical length of 256. Parsing takes one
  // byte off the stored length and clears the bit.
  EXPECT_EQ(koi.stored_length, 256u);  // the pad byte is not part of the table
  EXPECT_EQ(koi.flags, 0u);
  EXPECT_EQ(index.EntryAt(index.FindIndex("ISO-8859-8")).flags, 0x80);  // empty: bit kept
  EXPECT_EQ(index.FindIndex("nope"), -1);
  // An index takes its directory once; a second call is refused even with the same valid header.
  EXPECT_EQ(index.SetDirectory(header.data(), header.size(), false), STATUS_ERROR);
}

TEST(PackedTableIndexTest, RefusesShortAndCorruptHeaders) {
  TestIndex empty;
  // Seven bytes cannot hold the eight fixed ones. This counts as having no tables, not as an
  // error, and so does a wrong magic number below.
  uint8_t small[7] = {0x01, 0xFE};
  EXPECT_EQ(empty.SetDirectory(small, sizeof(small), false), STATUS_OK);
  EXPECT_EQ(empty.Count(), 0);

  std::vector<uint8_t> header = MakeHeader(TABLES);
  std::vector<uint8_t> wrong = header;
  wrong[1] = 0xFF;
  TestIndex no_magic;
  EXPECT_EQ(no_magic.SetDirectory(wrong.data(), wrong.size(), false), STATUS_OK);
  EXPECT_EQ(no_magic.Count(), 0);

  // A damaged entry loses its own table; a count whose flags run past the
  // header loses them all.
  struct Corruption {
    size_t at;
    uint8_t value;
    int kept;
    const char* lost;
  } corruptions[] = {
      {4, 0xFF, 0, "windows-1252"},           // count: flags past the header
      {12 + 8 * 6, 0xFF, 5, "windows-1252"},  // a name offset outside the header
      {9, 0xFF, 5, "windows-1252"},           // a table ending before it starts
  };
  // The intact header is 138 bytes long. A count of 255 would put the end of the flags at 12 + 11
  // * 255 = 2817; the name offset turns from 78 into 255; the first table's start turns from 138
  // into 65418, far beyond its end at 394.
  for (const Corruption& c : corruptions) {
    std::vector<uint8_t> bad = header;
    bad[c.at] = c.value;
    TestIndex index;
    EXPECT_EQ(index.SetDirectory(bad.data(), bad.size(), false), STATUS_BAD_FORMAT) << c.at;
    EXPECT_EQ(index.Count(), c.kept) << c.at;
    EXPECT_FALSE(index.HasTable(c.lost)) << c.at;
    if (c.kept) {
      EXPECT_TRUE(index.HasTable("KOI8-R")) << c.at;
    }
  }
  // The name area cut off before the last terminator loses the last name.
  TestIndex cut;
  EXPECT_EQ(cut.SetDirectory(header.data(), header.size() - 1, false), STATUS_BAD_FORMAT);
  EXPECT_EQ(cut.Count(), 5);
  EXPECT_FALSE(cut.HasTable("iso-8859-8"));
}

TEST(PackedTableIndexTest, KeepsTheFourMostRecentlyReleasedTables) {
  std::vector<uint8_t> header = MakeHeader(TABLES);
  // Passed with true below, this block is the index's to free; the vectors elsewhere are passed
  // with false and stay with the test.
  uint8_t* owned = static_cast<uint8_t*>(CoreAlloc(header.size()));
  std::memcpy(owned, header.data(), header.size());
  TestIndex index;
  ASSERT_EQ(index.SetDirectory(owned, header.size(), true), STATUS_OK);

  const char* order[] = {"windows-1252", "koi8-r", "big5-table", "charsets", "jis-0208"};
  uint32_t length = 0;
  const uint8_t* first = index.AcquireTable("windows-1252", &length);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(length, 256u);
  // Names match without regard to case, and this second use of the table needs a second release.
  EXPECT_EQ(index.AcquireTable("WINDOWS-1252", &length), first);  // loaded once
  EXPECT_EQ(index.loads, 1);
  index.ReleaseTable(first);
  EXPECT_EQ(index.ReleasedAt(0), -1);  // still in use once
  index.ReleaseTable(first);
  // Together with windows-1252 this makes five releases for four places, so the oldest table is
  // dropped.
  for (size_t i = 1; i < 5; ++i) index.ReleaseTable(index.AcquireTable(order[i], &length));
  EXPECT_EQ(index.loads, 5);
  // The first released was pushed out; the other four are kept, oldest first.
  EXPECT_EQ(index.EntryAt(index.FindIndex("windows-1252")).data, nullptr);
  EXPECT_EQ(index.ReleasedAt(0), index.FindIndex("koi8-r"));
  EXPECT_EQ(index.ReleasedAt(3), index.FindIndex("jis-0208"));
  // Acquiring a kept table takes no load, and releasing it again moves it to the newest place.
  index.ReleaseTable(index.AcquireTable("charsets", &length));
  EXPECT_EQ(index.loads, 5);
  EXPECT_EQ(index.ReleasedAt(3), index.FindIndex("charsets"));
  index.ReleaseTable(index.AcquireTable("windows-1252", &length));
  EXPECT_EQ(index.loads, 6);

  // Built on demand, inserted in order; the released indexes follow it.
  int koi_before = index.FindIndex("koi8-r");
  ASSERT_TRUE(index.HasTable("big5-rev-table-1"));
  // "big5-rev-table-1" sorts before "big5-table", so every entry from there on moves up by one.
  // Indexes held across a HasTable or AcquireTable call can go stale this way.
  EXPECT_EQ(index.FindIndex("koi8-r"), koi_before + 1);
  // An offset of -1 marks an entry with no place in the file.
  EXPECT_EQ(index.EntryAt(index.FindIndex("big5-rev-table-1")).file_offset, -1);
  const uint8_t* built = index.AcquireTable("big5-rev-table-1", &length);
  EXPECT_NE(built, nullptr);
  EXPECT_EQ(length, 3u);
  index.ReleaseTable(built);
  EXPECT_FALSE(index.HasTable("foo"));
  index.FlushReleasedTables();
  EXPECT_EQ(index.ReleasedAt(0), -1);
}

// The out-of-memory condition of g_core's flags.
bool OutOfMemoryRecorded() {
  return (g_core.LowMemory()->Conditions() & LowMemoryManager::CONDITION_OUT_OF_MEMORY) != 0;
}

using PackedTableIndexCoreTest = CoreFixture;

TEST_F(PackedTableIndexCoreTest, AnAcquisitionThatRunsOutOfMemoryRecordsTheCondition) {
  std::vector<uint8_t> header = MakeHeader(TABLES);
  struct Case {
    const char* name;
    Status failure;
    bool recorded;
  } cases[] = {
      {"charsets", STATUS_NO_MEMORY, true},          // loaded from the file
      {"big5-rev-table-1", STATUS_NO_MEMORY, true},  // built on demand
      {"charsets", STATUS_ERROR, false},             // not for want of memory
      {"big5-rev-table-1", STATUS_BAD_FORMAT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.failure.Value());
    // The condition lives in g_core, so one left by the previous case would spoil this check.
    g_core.LowMemory()->Reset();
    TestIndex index;
    ASSERT_EQ(index.SetDirectory(header.data(), header.size(), false), STATUS_OK);
    index.forced_failure = c.failure;
    // An arbitrary starting value, which shows that a failed acquisition leaves the length alone.
    uint32_t length = 7;
    EXPECT_EQ(index.AcquireTable(c.name, &length), nullptr);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(OutOfMemoryRecorded(), c.recorded);
    EXPECT_EQ(g_core.LowMemory()->CyclePending(), c.recorded);
    // The table comes when memory does.
    index.forced_failure = STATUS_OK;
    const uint8_t* data = index.AcquireTable(c.name, &length);
    EXPECT_NE(data, nullptr);
    index.ReleaseTable(data);
  }
}

TEST_F(PackedTableIndexCoreTest, OutOfMemory) {
  std::vector<uint8_t> header = MakeHeader(TABLES);
  SweepAllocationFailures([&] {
    g_core.LowMemory()->Reset();
    TestIndex index;
    Status status = index.SetDirectory(header.data(), header.size(), false);
    // SetDirectory can return its failure, so it records nothing. AcquireTable answers a bare
    // null, which is why running out of memory there has to be recorded.
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_FALSE(OutOfMemoryRecorded());  // answered to the caller instead
      return;
    }
    uint32_t length = 0;
    const uint8_t* data = index.AcquireTable("charsets", &length);
    EXPECT_EQ(data == nullptr, OutOfMemoryRecorded());
    // Also reached with null when the acquisition failed, so ReleaseTable has to accept it.
    index.ReleaseTable(data);
    Status inserted = index.InsertEntry("x-rev", 3);
    // A failed insertion must leave the six parsed entries as they were.
    EXPECT_EQ(index.Count(), inserted.IsOk() ? 7 : 6);
  });
}

}  // namespace
