#include "core/encodings/charsets/charset_table_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/tests/table_file_builder.h"
#include "core/file/tests/device_folder_fixture.h"

namespace {

using charsets_test::Le16At;
using charsets_test::Le16Values;
using charsets_test::RevBuildRecord;
using charsets_test::StoredTable;
using charsets_test::TableFile;

constexpr int32_t TABLE_FOLDER = 3;

// A store over a file of the device's table folder.
class CharsetTableStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    device_.SetUp();
    resolver_.folders[TABLE_FOLDER] = u"\\Program";
    SetCoreFolderResolver(&resolver_);
  }
  void TearDown() override { device_.TearDown(); }

  void Put(const std::string& bytes) { device_.PutFile(u"\\Program\\encoding.bin", bytes); }

  // Opens the file; the directory must read.
  void Load(CharsetTableStore* store) {
    ASSERT_EQ(store->Open(), STATUS_OK);
    ASSERT_EQ(store->ReadDirectory(), STATUS_OK);
    ASSERT_TRUE(store->IsOpen());
  }

  // The table as 16-bit values, or {} when it cannot be had.
  static std::vector<uint16_t> Values(CharsetTableStore& store, const char* name) {
    uint32_t length = 0;
    const uint8_t* data = store.AcquireTable(name, &length);
    std::vector<uint16_t> values;
    for (uint32_t i = 0; data && i < length / 2; ++i) values.push_back(Le16At(data, i));
    store.ReleaseTable(data);
    return values;
  }

  DeviceFolder device_;
  TestFolderResolver resolver_;
};

std::string HighHalf(uint16_t first) {
  std::vector<uint16_t> values;
  for (int i = 0; i < 128; ++i) values.push_back(static_cast<uint16_t>(first + i));
  return Le16Values(values);
}

TEST_F(CharsetTableStoreTest, PadByteIsNotPartOfTheTable) {
  Put(TableFile({{"koi8-r", {HighHalf(0x400), true}}}));
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  uint32_t length = 0;
  const uint8_t* data = store.AcquireTable("KOI8-R", &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 256u);
  EXPECT_EQ(Le16At(data, 127), 0x47F);
  store.ReleaseTable(data);
}

TEST_F(CharsetTableStoreTest, WithoutAUsableFileThereAreNoTables) {
  {
    CharsetTableStore store("encoding.bin", TABLE_FOLDER);
    ASSERT_EQ(store.Open(), STATUS_OK);
    EXPECT_TRUE(store.ReadDirectory().IsError());
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.HasTable("koi8-r"));
  }
  {
    // An unknown folder: the file object cannot be named.
    CharsetTableStore store("encoding.bin", 40);
    EXPECT_TRUE(store.Open().IsError());
    EXPECT_EQ(store.ReadDirectory(), STATUS_FILE_NOT_FOUND);
  }
  std::string other = TableFile({{"koi8-r", {HighHalf(0x400)}}});
  other[0] = '\x02';
  Put(other);
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(store.AcquireTable("koi8-r", nullptr), nullptr);
}

TEST_F(CharsetTableStoreTest, TablesOutsideTheFileAreRefused) {
  struct Case {
    const char* what;
    std::string file;
  };
  std::string good = TableFile({{"a", {HighHalf(0x100)}}, {"b", {HighHalf(0x200)}}});
  std::string cut = good.substr(0, good.size() - 10);
  std::string claims_more = good;
  // Table "a" says it holds a byte more than it stores.
  const size_t n = 2;
  claims_more[12 + 4 * n] = '\x01';
  claims_more[12 + 4 * n + 1] = '\x01';
  std::string into_header = good;
  into_header[8] = '\x04';
  into_header[9] = '\0';
  const Case cases[] = {{"cut", cut}, {"claims more", claims_more}, {"into the header", into_header}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(c.file);
    CharsetTableStore store("encoding.bin", TABLE_FOLDER);
    Load(&store);
    std::vector<uint16_t> a = Values(store, "a");
    std::vector<uint16_t> b = Values(store, "b");
    if (std::string(c.what) == "cut") {
      EXPECT_EQ(a.size(), 128u);
      EXPECT_TRUE(b.empty());
    } else {
      EXPECT_TRUE(a.empty());
      EXPECT_EQ(b.size(), 128u);
    }
  }
}

TEST_F(CharsetTableStoreTest, SingleByteReverseTables) {
  std::vector<uint16_t> low(256);
  for (int i = 0; i < 256; ++i) low[i] = static_cast<uint16_t>(i);
  low[0x41] = 0x391;  // a full table maps even ASCII bytes
  low[0x90] = 0xFFFD;
  std::vector<uint16_t> high(128);
  for (int i = 0; i < 128; ++i) high[i] = static_cast<uint16_t>(0x500 - i);
  high[5] = 0xFFFD;
  high[6] = 0x4FF;  // the same character as index 1
  std::string guide = "\0" + RevBuildRecord("koi8-r", {{2, 3}}, {{0x2000, 0x99}});
  Put(TableFile({{"koi8-r", {Le16Values(high)}},
                 {"full", {Le16Values(low)}},
                 {"odd", {std::string(300, 'x')}},
                 {"zz-revbuild", {guide, guide.size() % 2 != 0}}}));
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  // "-rev" must be in lower case.
  EXPECT_FALSE(store.HasTable("koi8-r-REV"));

  uint32_t length = 0;
  const uint8_t* rev = store.AcquireTable("koi8-r-rev", &length);
  ASSERT_NE(rev, nullptr);
  // 128 less the hole and the two left out; the duplicate stays, extras
  // belong to sparse tables only.
  ASSERT_EQ(length, 3u * 125);
  uint16_t previous = 0;
  int with_4ff = 0;
  for (uint32_t e = 0; e < length / 3; ++e) {
    uint16_t value = static_cast<uint16_t>(rev[3 * e] | (rev[3 * e + 1] << 8));
    uint8_t code = rev[3 * e + 2];
    EXPECT_GE(value, previous);
    previous = value;
    EXPECT_NE(value, 0xFFFD);
    EXPECT_NE(value, 0x2000);
    EXPECT_TRUE(code >= 0x80);
    if (value == 0x4FF) {
      ++with_4ff;
      EXPECT_TRUE(code == 0x81 || code == 0x86);
    } else {
      EXPECT_EQ(code, 0x80 + (0x500 - value));
      EXPECT_FALSE(code == 0x82 || code == 0x83);
    }
  }
  EXPECT_EQ(with_4ff, 2);
  store.ReleaseTable(rev);

  rev = store.AcquireTable("full-rev", &length);
  ASSERT_NE(rev, nullptr);
  EXPECT_EQ(length, 3u * 255);
  bool found = false;
  for (uint32_t e = 0; e < length / 3; ++e) {
    if (rev[3 * e] == 0x91 && rev[3 * e + 1] == 0x03) found = rev[3 * e + 2] == 0x41;
  }
  EXPECT_TRUE(found);
  store.ReleaseTable(rev);

  // No base table, or one of another size: nothing to build.
  EXPECT_EQ(store.AcquireTable("foo-rev", &length), nullptr);
  EXPECT_FALSE(store.HasTable("foo-rev"));
  EXPECT_EQ(store.AcquireTable("odd-rev", &length), nullptr);
}

TEST_F(CharsetTableStoreTest, DoubleByteReverseTables) {
  // Big5 indexes: lead 0xA1 + i / 191, trail 0x40 + i % 191.
  std::vector<uint16_t> forward(191 * 2, 0xFFFD);
  forward[0] = 0x4E00;    // A140, direct
  forward[1] = 0x3000;    // A141, sparse
  forward[2] = 0x3000;    // A142, the same: the smaller code stays
  forward[191] = 0x4E01;  // A240, direct
  forward[192] = 0x4E01;  // A241: a later index overwrites
  forward[193] = 0x3001;  // A242, left out by the record
  forward[194] = 0x0000;  // A243: no character, never sparse
  std::string guide = "\x7f" + RevBuildRecord("big5", {{193, 193}}, {{0x2500, 0xA1FE}, {0x3000, 0xA3A3}});
  Put(TableFile({{"big5-table", {Le16Values(forward)}}, {"zz-revbuild", {guide, guide.size() % 2 != 0}}}));
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);

  std::vector<uint16_t> direct = Values(store, "big5-rev-table-1");
  ASSERT_EQ(direct.size(), 20901u);
  EXPECT_EQ(direct[0], 0xA140);
  EXPECT_EQ(direct[1], 0xA241);
  EXPECT_EQ(direct[2], 0);

  std::vector<uint16_t> sparse = Values(store, "big5-rev-table-2");
  const std::vector<uint16_t> expected = {0x2500, 0xA1FE, 0x3000, 0xA141};
  EXPECT_EQ(sparse, expected);

  // Kinds by the name's beginning; the Big5 forward table is "big5-table".
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("Big5-rev-table-1"), CharsetTableStore::KIND_BIG5);
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("jis-0212-rev-2"), CharsetTableStore::KIND_JIS);
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("ksc5601-rev-table-1"), CharsetTableStore::KIND_KSC5601);
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("cns11643-rev-table-2"), CharsetTableStore::KIND_CNS11643);
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("gbk-rev-table-1"), CharsetTableStore::KIND_GBK);
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("jis-0208"), CharsetTableStore::KIND_NONE);
  // A CJK kind whose forward table is missing builds nothing.
  EXPECT_EQ(store.AcquireTable("gbk-rev-table-1", nullptr), nullptr);
}

TEST_F(CharsetTableStoreTest, GuideMissingFromAFileWithItsBaseIsNeverBuilt) {
  // A file with a "zz" table and no guide: asking for the guide, or for a
  // reverse table whose build reads the guide, must not build the guide from "zz".
  Put(TableFile({{"zz", {HighHalf(0x400)}}, {"koi8-r", {HighHalf(0x400)}}}));
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  EXPECT_EQ(CharsetTableStore::KindOfReverseName("ZZ-RevBuild"), CharsetTableStore::KIND_NONE);
  EXPECT_EQ(store.AcquireTable("zz-revbuild", nullptr), nullptr);
  EXPECT_EQ(Values(store, "koi8-r-rev").size(), 128u * 3 / 2);
  EXPECT_EQ(Values(store, "zz-rev").size(), 128u * 3 / 2);
}

TEST_F(CharsetTableStoreTest, RecordRunningPastItsTableIsRefused) {
  std::vector<uint16_t> high(128, 0x400);
  std::string record = RevBuildRecord("koi8-r", {{1, 2}, {3, 4}}, {});
  std::string guide = "\0" + record.substr(0, record.size() - 4);
  Put(TableFile({{"koi8-r", {Le16Values(high)}}, {"zz-revbuild", {guide, guide.size() % 2 != 0}}}));
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  EXPECT_EQ(store.AcquireTable("koi8-r-rev", nullptr), nullptr);
  // The forward table is unharmed.
  EXPECT_EQ(Values(store, "koi8-r").size(), 128u);
}

TEST_F(CharsetTableStoreTest, BuiltTablesAreFreedAndBuiltAgain) {
  Put(TableFile({{"a", {HighHalf(0x100)}}, {"b", {HighHalf(0x200)}}, {"c", {HighHalf(0x300)}}}));
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  std::vector<uint16_t> first = Values(store, "a-rev");
  for (const char* name : {"b-rev", "c-rev", "a", "b", "c"}) Values(store, name);
  // Pushed out of the four kept: built again, the same.
  EXPECT_EQ(Values(store, "a-rev"), first);
  EXPECT_EQ(first.size(), 128u * 3 / 2);
}

TEST_F(CharsetTableStoreTest, OutOfMemoryLeavesNoHalfTable) {
  std::vector<uint16_t> forward(191, 0x3000);
  Put(TableFile({{"big5-table", {Le16Values(forward)}}, {"koi8-r", {HighHalf(0x400)}}}));
  uint64_t runs = SweepAllocationFailures([&] {
    CharsetTableStore store("encoding.bin", TABLE_FOLDER);
    if (store.Open().IsError()) return;
    Status status = store.ReadDirectory();
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      return;
    }
    for (const char* name : {"koi8-r-rev", "big5-rev-table-2", "big5-rev-table-1"}) {
      uint32_t length = 0;
      const uint8_t* data = store.AcquireTable(name, &length);
      store.ReleaseTable(data);
    }
  });
  EXPECT_GT(runs, 4u);
}

// The shipped file: every single-byte reverse table maps each character of
// its forward table back to a byte that decodes to it.
TEST_F(CharsetTableStoreTest, ShippedTablesRoundTrip) {
  std::ifstream in(std::string(NIMBO_SOURCE_DIR) + "/data/encoding.bin", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  Put(bytes.str());
  CharsetTableStore store("encoding.bin", TABLE_FOLDER);
  Load(&store);
  int single_byte = 0;
  for (int i = 0; i < store.Count(); ++i) {
    std::string name = store.EntryAt(i).name;
    if (store.EntryAt(i).logical_length != 256 && store.EntryAt(i).logical_length != 512) continue;
    if (name == "jis-0201") continue;
    SCOPED_TRACE(name);
    ++single_byte;
    std::vector<uint16_t> forward = Values(store, name.c_str());
    const int first = forward.size() == 128 ? 0x80 : 0;
    uint32_t length = 0;
    const uint8_t* rev = store.AcquireTable((name + "-rev").c_str(), &length);
    ASSERT_NE(rev, nullptr);
    for (uint32_t e = 0; e < length / 3; ++e) {
      uint16_t value = static_cast<uint16_t>(rev[3 * e] | (rev[3 * e + 1] << 8));
      int byte = rev[3 * e + 2];
      ASSERT_GE(byte, first);
      EXPECT_EQ(forward[byte - first], value);
    }
    store.ReleaseTable(rev);
  }
  EXPECT_EQ(single_byte, 33);
  EXPECT_EQ(Values(store, "windows-1252")[0], 0x20AC);
  EXPECT_EQ(Values(store, "windows-1252")[1], 0x81);
  EXPECT_TRUE(store.HasTable("hkscs-compat"));
  EXPECT_FALSE(store.HasTable("x-vps"));
  // The large reverse tables build as well.
  for (const char* name : {"jis-0208-rev-1", "jis-0212-rev-2", "ksc5601-rev-table-1", "gbk-rev-table-2",
                           "big5-rev-table-1", "cns11643-rev-table-2"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Values(store, name).empty());
  }
}

}  // namespace
