#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/file/tests/device_folder_fixture.h"
#include "core/base/module/core.h"
#include "core/base/time/current_time.h"
#include "core/base/testing/core_fixture.h"
#include "core/port/port_locale.h"
#include "core/security/crypto/random_pool.h"
#include "core/security/security_module.h"
#include "core/security/tls/tls_time_text.h"

namespace {

// Block lengths in the order they were mixed in. It is a global because the observer is a plain
// function that carries no pointer to the test.
std::vector<size_t> g_blocks;

void RecordBlock(const void*, size_t length) { g_blocks.push_back(length); }

class RandomPoolTest : public DeviceFolderFixture {
 protected:
  void SetUp() override {
    DeviceFolderFixture::SetUp();
    g_blocks.clear();
    // Set for all pools, not for one object, so it also sees pools that a test creates later.
    RandomPool::SetSeedObserver(RecordBlock);
  }
  void TearDown() override {
    // The observer would outlast the test otherwise, and pools in later tests would go on filling
    // g_blocks.
    RandomPool::SetSeedObserver(nullptr);
    DeviceFolderFixture::TearDown();
  }
};

// Each size gets a new pool, so the block list belongs to that file alone.
TEST_F(RandomPoolTest, TheSeedFileIsMixedInOnceInBlocks) {
  struct Case {
    size_t size;
    std::vector<size_t> blocks;  // after the scratch buffer's own 8192
  };
  // No file adds nothing; 20000 bytes arrive in three blocks.
  const Case cases[] = {{0, {}}, {1, {1}}, {8192, {8192}}, {20000, {8192, 8192, 3616}}};
  for (const Case& c : cases) {
    if (c.size) {
      PutFile(u"\\Profile\\nbrand.dat", std::string(c.size, 'r'));
    } else {
      // Size 0 stands for a missing file, not an empty one. Removing a file that isn't there is no
      // error, so the case works as the first one too.
      std::filesystem::remove(Host(u"\\Profile\\nbrand.dat"));
    }
    // Emptied before the pool is constructed: the case without a file thus also shows that
    // construction reports no block.
    g_blocks.clear();
    RandomPool pool;
    pool.MixFile(RandomPool::SEED_FOLDER, RandomPool::SEED_FILE);
    std::vector<size_t> expected;
    if (c.size) {
      // The scratch buffer goes in only when there is a file: a file of one byte gives 8192 and
      // then 1, a missing file gives an empty list.
      expected.push_back(8192);
      expected.insert(expected.end(), c.blocks.begin(), c.blocks.end());
    }
    EXPECT_EQ(g_blocks, expected) << c.size;
  }
}

// Follows one seed file through two pools: planted by the test, read, replaced at shutdown, read
// again by the same pool and then by a second one.
TEST_F(RandomPoolTest, LoadingStartsTheEventBufferAndSavingWritesAWholeSeed) {
  PutFile(u"\\Profile\\nbrand.dat", std::string(100, 's'));
  RandomPool pool;
  EXPECT_EQ(pool.SaveSeed(), STATUS_OK);  // nothing before loading
  EXPECT_EQ(Contents(u"\\Profile\\nbrand.dat"), std::string(100, 's'));
  uint8_t bytes[32] = {};
  // No LoadSeed call comes before this: drawing bytes loads the pool by itself, as the checks on
  // the event buffer show.
  ASSERT_EQ(pool.Draw(bytes, sizeof(bytes)), STATUS_OK);
  EXPECT_TRUE(pool.Initialised());
  EXPECT_EQ(pool.EventCapacity(), RandomPool::EVENT_WORDS);
  EXPECT_EQ(pool.EventCount(), 0u);
  // Loading again mixes nothing more in from the file.
  size_t before = g_blocks.size();
  EXPECT_EQ(pool.LoadSeed(), STATUS_OK);
  EXPECT_EQ(g_blocks.size(), before);

  // Shutdown saves the seed and also gives up the event buffer, so the capacity falls to 0 until
  // the pool is loaded again.
  ASSERT_EQ(pool.Shutdown(), STATUS_OK);
  std::string first = Contents(u"\\Profile\\nbrand.dat");
  EXPECT_EQ(first.size(), RandomPool::SEED_FILE_SIZE);
  EXPECT_EQ(pool.EventCapacity(), 0u);
  // The listing must hold this one name, so saving leaves no helper file beside the seed.
  EXPECT_EQ(Listing(u"\\Profile"), "nbrand.dat");
  // Started again, the same pool reads the seed it saved and collects.
  before = g_blocks.size();
  ASSERT_EQ(pool.LoadSeed(), STATUS_OK);
  EXPECT_GT(g_blocks.size(), before);
  EXPECT_EQ(pool.EventCapacity(), RandomPool::EVENT_WORDS);
  ASSERT_EQ(pool.Shutdown(), STATUS_OK);
  first = Contents(u"\\Profile\\nbrand.dat");

  RandomPool next;
  ASSERT_EQ(next.LoadSeed(), STATUS_OK);
  ASSERT_EQ(next.Shutdown(), STATUS_OK);
  std::string second = Contents(u"\\Profile\\nbrand.dat");
  EXPECT_EQ(second.size(), RandomPool::SEED_FILE_SIZE);
  // The second pool began from the first seed and must leave another one, or successive runs would
  // start from the same file.
  EXPECT_NE(first, second);
}

TEST_F(RandomPoolTest, ASeedThatCannotBeWrittenIsReported) {
  // The profile folder's name is taken by a file.
  PutFile(u"\\Blocked", "x");
  // A path below a plain file can't be created. Loading still succeeds, since a seed that can't be
  // found is no error; only the save at shutdown fails.
  resolver_.folders[RandomPool::SEED_FOLDER] = u"\\Blocked";
  RandomPool pool;
  ASSERT_EQ(pool.LoadSeed(), STATUS_OK);
  EXPECT_TRUE(pool.Shutdown().IsError());
}

TEST_F(RandomPoolTest, InputEvents) {
  RandomPool pool;
  pool.AddInputEvent(5, 1, 2, 3);  // not collecting yet
  EXPECT_EQ(pool.EventCount(), 0u);
  ASSERT_EQ(pool.LoadSeed(), STATUS_OK);
  struct Case {
    uint32_t elapsed, a, b, c;
    uint32_t added;
  };
  // Values that cancel out add no second word.
  const Case cases[] = {{7, 1, 2, 4, 2}, {0, 5, 5, 0, 1}, {3, 0, 0, 0, 1}, {9, 8, 0, 0, 2}};
  uint32_t count = 0;
  // The running total goes 2, 3, 4, 6. In the first case 1, 2 and 4 leave something over, which
  // takes a second word; in the second 5, 5 and 0 cancel, so only one word is added.
  for (const Case& c : cases) {
    pool.AddInputEvent(c.elapsed, c.a, c.b, c.c);
    count += c.added;
    EXPECT_EQ(pool.EventCount(), count);
  }
  // Fewer than two free words: flushed first (four time bytes, then the words).
  while (pool.EventCount() < RandomPool::EVENT_WORDS - 1) pool.AddInputEvent(1, 0, 0, 0);
  g_blocks.clear();
  // One word is free and this event needs just one, yet the buffer is flushed: the room is checked
  // for two words before the event is stored. The count of 1 is the new event alone.
  pool.AddInputEvent(2, 0, 0, 0);
  EXPECT_EQ(pool.EventCount(), 1u);
  EXPECT_EQ(g_blocks, (std::vector<size_t>{4, 4 * (RandomPool::EVENT_WORDS - 1)}));
}

// Comparing random output is sound here because of its length: two equal draws of 48 bytes, or 64
// zero bytes at the end of the large record, are too unlikely to matter.
TEST_F(RandomPoolTest, RecordsAndHelloRandoms) {
  RandomPool pool;
  ByteArrayRecord record(2);
  pool.FillRecord(record, 48);
  ASSERT_EQ(record.Length(), 48u);
  ByteArrayRecord other(2);
  pool.FillRecord(other, 48);
  EXPECT_FALSE(record.Equals(other));

  // Beyond one step of the generator: filled to the end.
  ByteArrayRecord large(2);
  pool.FillRecord(large, 150000);
  ASSERT_EQ(large.Length(), 150000u);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(large.Data()) + 150000 - 64, 64), std::string(64, '\0'));

  ByteArrayRecord hello(2);
  // The record must have its length before the call, which fills what is there and doesn't grow
  // it. The empty record at the end of the test stays empty for that reason.
  hello.ResizeTrapped(32);
  g_blocks.clear();
  uint32_t before = GetCurrentTimeSeconds();
  pool.FillTlsRandom(hello, true);
  uint32_t after = GetCurrentTimeSeconds();
  // The time, the clock in milliseconds, the time again with the draw.
  EXPECT_EQ(g_blocks, (std::vector<size_t>{4, 8, 4}));
  const uint8_t* b = hello.Data();
  // The first four bytes hold the seconds, highest byte first. The clock is read before and after
  // the call, so a second that ticks over in between does no harm.
  uint32_t stamped = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
  ByteArrayRecord empty(2);
  pool.FillTlsRandom(empty, true);
  EXPECT_EQ(empty.Length(), 0u);
  pool.Shutdown().Ignore();
}

class RandomPoolModuleTest : public CoreFixture, public DeviceFolder {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    DeviceFolder::SetUp();
  }
  void TearDown() override {
    // The core goes down first, while the device folder still exists for whatever is written at
    // its end.
    CoreFixture::TearDown();
    DeviceFolder::TearDown();
  }
  // Installed by address. As a member of the fixture it lives until after TearDown, so the core
  // never holds a pointer to a dead module.
  SecurityModule module_;
};

TEST_F(RandomPoolModuleTest, TheModulesPoolIsSavedAtItsEnd) {
  uint8_t bytes[16];
  EXPECT_EQ(RandomPool::TryBytes(bytes, sizeof(bytes)), STATUS_OK);  // the library alone
  ASSERT_EQ(g_core.InstallModule(SecurityModule::SLOT, &module_), STATUS_OK);
  ASSERT_EQ(InitCore(), STATUS_OK);
  ASSERT_NE(RandomPool::Current(), nullptr);
  // The pool has to be loaded by the time the modules are destroyed, because an unloaded pool
  // saves nothing and the size check below would fail.
  RandomPool::Bytes(bytes, sizeof(bytes));
  EXPECT_TRUE(RandomPool::Current()->Initialised());
  g_core.DestroyModules();
  EXPECT_EQ(Contents(u"\\Profile\\nbrand.dat").size(), RandomPool::SEED_FILE_SIZE);
}

// Records what it was asked to format and answers a fixed text.
class RecordingLocale : public PortLocale {
 public:
  int Compare(const uni_char*, const uni_char*, int, bool) override { return 0; }
  size_t FormatTime(uni_char* out, size_t size, const uni_char* format, const std::tm* time) override {
    // Copies the format and the time, since the caller's pointers need not be valid once the call
    // returns.
    this->format = format;
    this->time = *time;
    this->size = size;
    const std::u16string text = u"formatted";
    // Runs up to and including text.size(), so the terminating null is copied as well: ten units
    // written, 9 returned.
    for (size_t i = 0; i <= text.size(); ++i) out[i] = text.c_str()[i];
    return text.size();
  }
  int FormatInt64(uni_char*, int, int64_t, bool) override { return 0; }
  int FormatDouble(uni_char*, int, double, int, bool) override { return 0; }
  int FormatInt(uni_char*, int, int32_t, bool) override { return 0; }

  std::u16string format;
  std::tm time{};
  size_t size = 0;
};

TEST(TlsTimeTextTest, ValuesAndRefusals) {
  struct Case {
    const char* value;
    bool generalized;
    bool accepted;
    int year, month, day, hour, minute, second;
  };
  // Two-digit years turn at 70: 69 is 2069 and 70 is 1970. Seconds may be left out and count as 0,
  // and the final Z is optional. Nine digits are too few for the short form, ten too few for the
  // generalized one with its four-digit year. Months 0 and 13 are refused.
  const Case cases[] = {
      {"991231235959Z", false, true, 1999, 12, 31, 23, 59, 59},
      {"490101000000Z", false, true, 2049, 1, 1, 0, 0, 0},
      {"691231000000Z", false, true, 2069, 12, 31, 0, 0, 0},
      {"700101000000Z", false, true, 1970, 1, 1, 0, 0, 0},
      {"0801021504Z", false, true, 2008, 1, 2, 15, 4, 0},
      {"0801021504", false, true, 2008, 1, 2, 15, 4, 0},
      {"080102150", false, false, 0, 0, 0, 0, 0, 0},
      {"0801", false, false, 0, 0, 0, 0, 0, 0},
      {"08a1021504Z", false, false, 0, 0, 0, 0, 0, 0},
      {"081302150400Z", false, false, 0, 0, 0, 0, 0, 0},
      {"080002150400Z", false, false, 0, 0, 0, 0, 0, 0},
      {"20500101120000Z", true, true, 2050, 1, 1, 12, 0, 0},
      {"21061231235958Z", true, true, 2106, 12, 31, 23, 59, 58},
      {"205001011200Z", true, true, 2050, 1, 1, 12, 0, 0},
      {"2050010112Z", true, false, 0, 0, 0, 0, 0, 0},
      {"", false, false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    RecordingLocale locale;
    uni_char out[TLS_TIME_TEXT_SIZE] = {};
    EXPECT_EQ(TlsUtcTimeText(out, c.value, locale, c.generalized), c.accepted) << c.value;
    if (!c.accepted) {
      // A refused value still leaves a fixed text in the buffer, so the caller has something to
      // show.
      EXPECT_EQ(std::u16string(out), u"Bad time value") << c.value;
      continue;
    }
    EXPECT_EQ(std::u16string(out), u"formatted");
    EXPECT_EQ(locale.format, u"%x %X GMT");
    EXPECT_EQ(locale.size, TLS_TIME_TEXT_SIZE);
    EXPECT_EQ(locale.time.tm_year + 1900, c.year) << c.value;
    EXPECT_EQ(locale.time.tm_mon + 1, c.month) << c.value;
    EXPECT_EQ(locale.time.tm_mday, c.day) << c.value;
    EXPECT_EQ(locale.time.tm_hour, c.hour) << c.value;
    EXPECT_EQ(locale.time.tm_min, c.minute) << c.value;
    EXPECT_EQ(locale.time.tm_sec, c.second) << c.value;
    // Weekday, day of the year and summer time are left at 0, not worked out, so a format that
    // used them would print wrong values.
    EXPECT_EQ(locale.time.tm_wday, 0);
    EXPECT_EQ(locale.time.tm_yday, 0);
    EXPECT_EQ(locale.time.tm_isdst, 0);
  }
}

TEST(TlsTimeTextTest, ThePortsOwnText) {
  Own<PortLocale> locale;
  ASSERT_EQ(PortLocale::Create(&locale), STATUS_OK);
  uni_char out[TLS_TIME_TEXT_SIZE] = {};
  ASSERT_TRUE(TlsUtcTimeText(out, "991231235959Z", *locale));
  std::u16string text(out);
  ASSERT_GE(text.size(), 4u);
  // The real locale decides the order and separators of the date, so only the fixed ending and a
  // 59, from the minutes or seconds, can be expected on every platform.
  EXPECT_EQ(text.substr(text.size() - 4), u" GMT");
  EXPECT_NE(text.find(u"59"), std::u16string::npos);
}

}  // namespace
