#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/encodings/charsets/tests/table_file_builder.h"

namespace {

TEST(CharsetRegistryCanonicalName, LabelsInAnySpelling) {
  struct Case {
    const char* label;
    const char* canonical;  // null: none
  };
  const Case cases[] = {
      {"ISO_8859-1:1987", "iso-8859-1"},
      {"Windows-1252", "windows-1252"},
      {"x-euc-jp", "euc-jp"},
      {"X-Mac-Cyrillic", "x-mac-cyrillic"},
      {"x-sjis", "shift_jis"},
      {"UTF8", "utf-8"},
      {"  utf-8 ", "utf-8"},
      {"Latin1", "iso-8859-1"},
      {"latin1charset", "iso-8859-1"},
      {"unicode-1-1-utf-8", "utf-8"},
      {"unicode-1-1-utf-7charset", "utf-7"},
      {"gb_2312-80", "gbk"},
      {"windows-sami-2", "windows-sami-2"},
      {"cp1258", "windows-1258"},
      {"866", "ibm866"},
      // Only the very first character may be the private-use "x".
      {"xx", nullptr},
      {"-x-sjis", nullptr},
      {"", nullptr},
      {"-_:.", nullptr},
      {"charset", nullptr},
      // The version prefix needs a name longer than itself after it.
      {"unicode11", nullptr},
      {"unicode1utf8", nullptr},
      {"x-unknown", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const char* found = CharsetRegistry::CanonicalNameOf(c.label);
    if (!c.canonical) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found, c.canonical);
    }
  }
  EXPECT_EQ(CharsetRegistry::CanonicalNameOf(nullptr), nullptr);
}

TEST(CharsetRegistryCanonicalName, LongLabelsStayInTheirBuffer) {
  // Only kept characters take room: dropped punctuation does not.
  std::string padded = std::string(200, '.') + "utf-8";
  EXPECT_STREQ(CharsetRegistry::CanonicalNameOf(padded.c_str()), "utf-8");
  std::string long_label(1000, 'a');
  EXPECT_EQ(CharsetRegistry::CanonicalNameOf(long_label.c_str()), nullptr);
  std::string long_suffixed = "unicode11" + std::string(200, 'a') + "charset";
  EXPECT_EQ(CharsetRegistry::CanonicalNameOf(long_suffixed.c_str()), nullptr);
}

TEST(CharsetRegistryCanonicalName, EveryCanonicalNameIsItsOwnLabel) {
  const char* names[] = {
      "big5",         "big5-hkscs",   "euc-jp",       "euc-kr",       "euc-tw",        "gb18030",
      "gbk",          "hz-gb-2312",   "ibm866",       "iso-2022-cn",  "iso-2022-jp",   "iso-2022-jp-1",
      "iso-2022-kr",  "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",    "iso-8859-5",
      "iso-8859-6",   "iso-8859-6-i", "iso-8859-7",   "iso-8859-8",   "iso-8859-8-i",  "iso-8859-9",
      "iso-8859-10",  "iso-8859-11",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",   "iso-8859-16",
      "koi8-r",       "koi8-u",       "macintosh",    "shift_jis",    "tcvn",          "us-ascii",
      "utf-7",        "utf-8",        "utf-16",       "utf-16be",     "utf-16le",      "utf-32",
      "utf-32be",     "utf-32le",     "viscii",       "windows-1250", "windows-1251",  "windows-1252",
      "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257",  "windows-1258",
      "windows-sami-2", "x-mac-ce",   "x-mac-cyrillic", "x-mac-greek", "x-mac-turkish", "x-vps",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const char* found = CharsetRegistry::CanonicalNameOf(name);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, name);
  }
}

}  // namespace

namespace {

using charsets_test::MemoryTableIndex;
using charsets_test::TableFile;

MemoryTableIndex* BuiltIns(const std::string& names) {
  return new MemoryTableIndex(TableFile({{"charsets", {names, names.size() % 2 != 0}}}));
}

TEST(CharsetRegistryIds, BuiltInsComeFirstAndStay) {
  std::unique_ptr<MemoryTableIndex> tables(BuiltIns(std::string("utf-8\0iso-8859-1\0shift_jis\0", 27) + "cut"));
  CharsetRegistry registry;
  registry.Load(tables.get());
  // A name the table does not end is not one.
  ASSERT_EQ(registry.Count(), 3);
  EXPECT_STREQ(registry.NameOf(1), "utf-8");
  EXPECT_STREQ(registry.NameOf(3), "shift_jis");
  EXPECT_EQ(registry.NameOf(0), nullptr);
  EXPECT_EQ(registry.NameOf(4), nullptr);
  EXPECT_EQ(registry.IdOf("iso-8859-1"), 2);
  // Spellings are names of their own while there is room.
  const uint16_t upper = registry.IdOf("ISO-8859-1");
  EXPECT_EQ(upper, 4);
  registry.AddRef(upper);
  EXPECT_STREQ(registry.CanonicalNameOfId(upper), "iso-8859-1");
  EXPECT_EQ(registry.IdOf(""), 0);
  EXPECT_EQ(registry.IdOf(nullptr), 0);
  // Built-in ids keep no count and are never handed out again.
  registry.Release(2);
  registry.AddRef(2);
  registry.Release(2);
  for (int i = registry.Count(); i < CharsetRegistry::MAX_IDS; ++i) {
    registry.AddRef(registry.IdOf(("x-name-" + std::to_string(i)).c_str()));
  }
  EXPECT_EQ(registry.IdOf("another"), 0);
  EXPECT_STREQ(registry.NameOf(2), "iso-8859-1");
  registry.Destroy();
  EXPECT_EQ(registry.Count(), 0);
}

TEST(CharsetRegistryIds, AFullTableFallsBackToFreeIdsThenCanonicalNames) {
  std::unique_ptr<MemoryTableIndex> tables(BuiltIns(std::string("iso-8859-1\0", 11)));
  CharsetRegistry registry;
  registry.Load(tables.get());
  std::vector<uint16_t> ids;
  while (registry.Count() < CharsetRegistry::MAX_IDS) {
    ids.push_back(registry.IdOf(("label-" + std::to_string(registry.Count())).c_str()));
    registry.AddRef(ids.back());
  }
  // Full, nothing free: a label answers its canonical name's id.
  EXPECT_EQ(registry.IdOf("Latin1"), 1);
  EXPECT_EQ(registry.IdOf("koi8-r"), 0);
  // A released id goes to the next new name.
  registry.Release(ids[5]);
  const uint16_t reused = registry.IdOf("koi8-r");
  EXPECT_EQ(reused, ids[5]);
  EXPECT_STREQ(registry.NameOf(reused), "koi8-r");
  // Counted twice, released once: still taken.
  registry.AddRef(reused);
  registry.AddRef(reused);
  registry.Release(reused);
  EXPECT_EQ(registry.IdOf("windows-1251"), 0);
}

TEST(CharsetRegistryIds, WithoutTheTableTheRegistryStartsEmpty) {
  std::unique_ptr<MemoryTableIndex> tables(new MemoryTableIndex(TableFile({{"other", {"x\0", false}}})));
  CharsetRegistry registry;
  registry.Load(tables.get());
  EXPECT_EQ(registry.Count(), 0);
  EXPECT_EQ(registry.IdOf("utf-8"), 1);
  registry.Load(nullptr);
  EXPECT_EQ(registry.Count(), 0);
}

TEST(CharsetRegistryIds, OutOfMemoryRaisesAndKeepsTheTable) {
  std::unique_ptr<MemoryTableIndex> tables(BuiltIns(std::string("utf-8\0", 6)));
  uint64_t runs = SweepAllocationFailures([&] {
    tables->FlushReleasedTables();
    CharsetRegistry registry;
    registry.Load(tables.get());
    uint16_t id = 0;
    Status status = RecoveryFrame::Run([&] { id = registry.IdOf("koi8-r"); });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_EQ(status == STATUS_OK, id != 0);
    EXPECT_LE(registry.Count(), 2);
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
