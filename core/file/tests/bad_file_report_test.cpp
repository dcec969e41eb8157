/*
 * Checks that damaged or oversized files put a readable error on the message console. The tests
 * place bytes on a test device folder, run the record, language or table reader over them, and
 * compare the status returned with the newest console message. The console's newest message number
 * serves as the count of reports, so an unchanged number shows that nothing was reported. The last
 * tests cover reporting when memory runs out and when there is no console at all.
 */
#include "core/base/console/bad_file_report.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/file/error_log_console_module.h"
#include "core/base/console/message_console.h"
#include "core/file/core_file.h"
#include "core/file/core_file_bytes_reader.h"
#include "core/base/language/language_manager.h"
#include "core/file/core_file_record_io.h"
#include "core/base/memory/own.h"
#include "core/base/records/packed_table_index.h"
#include "core/base/records/record_file.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/testing/core_fixture.h"
#include "core/file/tests/device_folder_fixture.h"

namespace {

// What ReadNextChild answers when it hands over a record.
constexpr Status RECORD_FOUND{1};

// A full device path, so the same text opens the file and is expected back as the report's URL.
constexpr char16_t PROFILE_FILE[] = u"\\Profile\\damaged.dat";

// A directory whose flag bytes would run past its end.
class DamagedTableIndex : public PackedTableIndex {
 public:
  Status Open() override { return STATUS_OK; }
  Status ReadDirectory() override { return STATUS_OK; }
  bool IsOpen() const override { return true; }
  Status LoadTableByIndex(int) override { return STATUS_ERROR; }

 protected:
  // The report names this path; the file itself is not opened, since the overrides here answer
  // without reading.
  const uni_char* FilePath() const override { return u"\\Windows\\encoding.bin"; }
};

// Runs a core with a console module over a fresh device folder. The module is installed before
// InitCore, so that it is initialised with the core and the console exists when a test begins.
class BadFileReportTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    device_.SetUp();
    ASSERT_TRUE(g_core.InstallModule(ConsoleModule::SLOT, &module_).IsOk());
    ASSERT_TRUE(InitCore().IsOk());
    RunDue();
  }
  void TearDown() override {
    // The core goes down first, while the device folder and its resolver are still in place.
    CoreFixture::TearDown();
    device_.TearDown();
  }

  MessageConsole* Console() { return GetCoreConsole(); }
  // The newest message number, which goes up by one with each report in these tests.
  uint32_t Reports() { return Console()->Newest(); }
  // The newest message as "url | text", checking that it is an internal error.
  std::u16string LastReport() {
    const ConsoleEntry* entry = Console()->GetEntry(Console()->Newest());
    if (!entry) return u"<none>";
    EXPECT_EQ(entry->source, CONSOLE_SOURCE_INTERNAL);
    EXPECT_EQ(entry->severity, CONSOLE_SEVERITY_ERROR);
    return std::u16string(entry->url.CStr()) + u" | " + entry->message.CStr();
  }

  // Returns the status of opening the file followed by those of the reads, up to and including the
  // first that is not RECORD_FOUND. A file with one good record and then a bad one gives three
  // statuses.
  std::vector<Status> ReadRecordFile() {
    std::vector<Status> statuses;
    CoreFile file;
    EXPECT_TRUE(file.Construct(PROFILE_FILE, FOLDER_ID_FULL_PATH).IsOk());
    EXPECT_TRUE(file.Open(FILE_MODE_READ).IsOk());
    CoreFileRecordIo io(&file);
    RecordFile records;
    statuses.push_back(records.OpenForReading(&io));
    // A failed open is already the last status here, so no read is tried on a file that did not
    // open.
    while (!statuses.back().IsError()) {
      TaggedRecord* record = nullptr;
      statuses.push_back(records.ReadNextChild(&record));
      // Takes over the record handed out in this round and frees it at the end of the round, also
      // when the loop breaks.
      const Own<TaggedRecord> owner(record);
      if (statuses.back() != RECORD_FOUND) break;
    }
    return statuses;
  }

  DeviceFolder device_;
  ErrorLogConsoleModule module_;
};

TEST_F(BadFileReportTest, DamagedRecordFilesAreReportedWithTheirPath) {
  device_.PutFile(PROFILE_FILE, "not a record file");
  // One status means the open itself failed, and the path in the report comes from the file object
  // under the reader.
  EXPECT_EQ(ReadRecordFile(), (std::vector<Status>{STATUS_BAD_FORMAT}));
  EXPECT_EQ(Reports(), 1u);
  EXPECT_EQ(LastReport(),
            std::u16string(PROFILE_FILE) +
                u" | The record file's header is damaged; none of its records can be read");

  // A good record, then one whose length runs past the end of the file.
  device_.PutFile(PROFILE_FILE, std::string("\x00\x00\x10\x00\x05\x05\x00\x31\x00\x01\x00\x04"
                                            "\x01\x00\x00\x00\x01X"
                                            "\x02\x00\x00\x00\x09YZ",
                                            25));
  // The open succeeds, the first record is handed over and the second is refused. The count moves
  // from 1 to 2, so the damage is reported once.
  EXPECT_EQ(ReadRecordFile(), (std::vector<Status>{STATUS_OK, RECORD_FOUND, STATUS_BAD_FORMAT}));
  EXPECT_EQ(Reports(), 2u);
  EXPECT_EQ(
      LastReport(),
      std::u16string(PROFILE_FILE) +
          u" | A record of the record file is truncated or damaged; it and the records after it "
          u"are lost");

  // A sound file tells nothing.
  device_.PutFile(PROFILE_FILE,
                  std::string("\x00\x00\x10\x00\x05\x05\x00\x31\x00\x01\x00\x04", 12));
  // The second STATUS_OK is the answer at the end of the records, distinct from RECORD_FOUND, and
  // the report count stays at 2.
  EXPECT_EQ(ReadRecordFile(), (std::vector<Status>{STATUS_OK, STATUS_OK}));
  EXPECT_EQ(Reports(), 2u);
}

TEST_F(BadFileReportTest, LanguageFilesWithBadLinesOrTooLargeAreReported) {
  device_.PutFile(u"\\locale\\english.lng",
                  "[Translation]\n1=\"one\"\nbroken\n2=\"two\"\n3=\"unclosed\n");
  CoreFileBytesReader reader;
  LanguageManager manager;
  EXPECT_EQ(manager.LoadFromFile(&reader, u"\\locale\\english.lng"), STATUS_OK);
  EXPECT_EQ(manager.StringCount(), 2u);
  EXPECT_EQ(LastReport(),
            u"\\locale\\english.lng | 2 lines of the language file could not be read, the first of "
            u"them line 3; their texts are missing");

  // A missing file is no failure and says nothing.
  const uint32_t before = Reports();
  EXPECT_EQ(manager.LoadFromFile(&reader, u"\\locale\\deutsch.lng"), STATUS_FILE_NOT_FOUND);
  EXPECT_EQ(Reports(), before);

  // One byte over the limit is enough for a refusal. The string count stays at 2, so a refused
  // file does not clear the texts loaded before.
  device_.PutFile(u"\\locale\\huge.lng", std::string(LanguageManager::MAX_FILE_BYTES + 1, ';'));
  EXPECT_EQ(manager.LoadFromFile(&reader, u"\\locale\\huge.lng"), STATUS_BAD_FORMAT);
  EXPECT_EQ(manager.StringCount(), 2u);
  EXPECT_EQ(LastReport(),
            u"\\locale\\huge.lng | The language file is too large and was not loaded");
}

TEST_F(BadFileReportTest, ADamagedTableDirectoryIsReported) {
  // The magic and a count of 200 tables in a header of 16 bytes.
  uint8_t header[16] = {0x01, 0xFE, 0, 0, 200, 0};
  DamagedTableIndex index;
  // A header of 16 bytes cannot hold a directory for 200 tables. After the refusal the count must
  // be 0, so that no table can be looked up through it.
  EXPECT_EQ(index.SetDirectory(header, sizeof header, false), STATUS_BAD_FORMAT);
  EXPECT_EQ(index.Count(), 0);
  EXPECT_EQ(LastReport(),
            u"\\Windows\\encoding.bin | The table file's directory is damaged; none of its tables "
            u"can be used");
}

// Runs the report with allocations failing. A run that could not add its message leaves the newest
// number unchanged and returns early, while a run that added one must have both texts complete,
// never a half-filled entry.
TEST_F(BadFileReportTest, OutOfMemoryDropsTheReportAndLeaksNothing) {
  uint32_t made = 0;
  const uint64_t failures = SweepAllocationFailures([&] {
    const uint32_t before = Reports();
    ReportBadFile(u"\\x.dat", "damaged");
    if (Reports() == before) return;
    ++made;
    // Compared without allocating: the sweep fails the test's allocations too.
    const ConsoleEntry* entry = Console()->GetEntry(Reports());
    EXPECT_EQ(std::u16string_view(entry->url.CStr()), u"\\x.dat");
    EXPECT_EQ(std::u16string_view(entry->message.CStr()), u"damaged");
  });
  // More than one allocation was made to fail, yet exactly one run produced a message.
  EXPECT_GT(failures, 1u);
  EXPECT_EQ(made, 1u);
}

// This test has no fixture, so no core or console is set up. Reporting must then do nothing, and
// the record reader must still return its own status for the five bytes it is given.
TEST(BadFileReportWithoutConsoleTest, NothingHappens) {
  ReportBadFile(u"\\x.dat", "damaged");
  MemoryRecordFileIo io(reinterpret_cast<const uint8_t*>("short"), 5);
  RecordFile records;
  EXPECT_EQ(records.OpenForReading(&io), STATUS_BAD_FORMAT);
}

}  // namespace
