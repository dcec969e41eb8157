/*
 * Writes a small tagged record file through CoreFile, then checks its leading bytes, the values
 * read back, and the statuses given when the file is cut short or a read fails. WriteSites makes
 * the two-record file and ReadStatuses turns a read of it into a list of statuses, so the record
 * tests call WriteSites first. The last test is separate: it reads a whole text file under a size
 * limit, also with allocations failing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wince/stand_in.h>

#include "core/file/core_file.h"
#include "core/file/core_file_bytes_reader.h"
#include "core/base/memory/core_alloc.h"
#include "core/file/core_file_record_io.h"
#include "core/base/memory/own.h"
#include "core/base/records/record_file.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/file/tests/device_folder_fixture.h"

namespace {

// What ReadNextChild answers when it hands over a record.
constexpr Status RECORD_FOUND{1};

constexpr uint32_t TAG_SITE = 0x01;
constexpr uint32_t TAG_COUNT = 0x02;
constexpr uint32_t TAG_STAMP = 0x03;
constexpr uint32_t TAG_NAME = 0x04;
constexpr uint32_t TAG_TRUSTED = 0xB0;  // a flag record: tag 0x30 with its top bit

class RecordFileDiskTest : public DeviceFolderFixture {
 protected:
  // The security-file layout: version 0x5050031, 1-byte tags, 4-byte lengths.
  void WriteSites(const char16_t* name) {
    CoreFile file;
    ASSERT_TRUE(file.Construct(name, FOLDER_ID_PROFILE).IsOk());
    ASSERT_TRUE(file.Open(FILE_MODE_WRITE).IsOk());
    CoreFileRecordIo io(&file);
    RecordFile records;
    ASSERT_EQ(records.OpenForWriting(&io, RecordFile::SECURITY_APP_VERSION, 1, 4), STATUS_OK);
    for (int i = 0; i < 2; ++i) {
      FileRecord site(TAG_SITE, records);
      // Gives -7 and -8, so the round trip also shows that the sign survives.
      ASSERT_EQ(site.WriteIntRecord(TAG_COUNT, -7 - i), STATUS_OK);
      // All eight bytes differ, so a swapped or lost byte would change the value read back.
      ASSERT_EQ(site.WriteInt64Record(TAG_STAMP, 0x0102030405060708ll + i), STATUS_OK);
      ASSERT_EQ(site.WriteStringRecord(TAG_NAME, i ? "second.test" : "first.test"), STATUS_OK);
      // Only the first record gets the flag, so the reader meets both its presence and its
      // absence.
      if (i == 0) {
        ASSERT_EQ(site.WriteTagOnly(TAG_TRUSTED), STATUS_OK);
      }
      ASSERT_EQ(site.WriteInto(records), STATUS_OK);
    }
    ASSERT_EQ(records.Close(), STATUS_OK);
    // Nothing here closes the file directly: closing the records has to do it.
    EXPECT_FALSE(file.IsOpen());
  }

  // Every status met while reading the file, record by record.
  std::vector<Status> ReadStatuses(const char16_t* name, uint32_t* version = nullptr) {
    // Holds the status of opening, then RECORD_FOUND and the ReadChildren status for each record,
    // then the status that ended the loop.
    std::vector<Status> statuses;
    CoreFile file;
    Status status = file.Construct(name, FOLDER_ID_PROFILE);
    if (status.IsOk()) status = file.Open(FILE_MODE_READ);
    if (status.IsError()) return {status};
    CoreFileRecordIo io(&file);
    RecordFile records;
    statuses.push_back(records.OpenForReading(&io));
    // Taken before the error check, so a caller also learns what version a failed open leaves
    // behind.
    if (version) *version = records.AppVersion();
    if (statuses.back().IsError()) return statuses;
    for (;;) {
      TaggedRecord* record = nullptr;
      statuses.push_back(records.ReadNextChild(&record));
      if (statuses.back() != RECORD_FOUND) break;
      const Own<TaggedRecord> owner(record);
      statuses.push_back(record->ReadChildren());
    }
    return statuses;
  }
};

TEST_F(RecordFileDiskTest, SecurityLayoutRoundTripsThroughTheCoreFile) {
  WriteSites(u"sites.dat");
  const std::string bytes = Contents(u"\\Profile\\sites.dat");
  // The length 12 is passed because the text holds zero bytes, and without it the string would end
  // at the first one.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\x10\0\x05\x05\0\x31\0\x01\0\x04", 12));
  EXPECT_NE(bytes.find('\xB0'), std::string::npos);

  CoreFile file;
  ASSERT_TRUE(file.Construct(u"sites.dat", FOLDER_ID_PROFILE).IsOk());
  ASSERT_TRUE(file.Open(FILE_MODE_READ).IsOk());
  CoreFileRecordIo io(&file);
  RecordFile records;
  ASSERT_EQ(records.OpenForReading(&io), STATUS_OK);
  EXPECT_EQ(records.AppVersion(), 0x5050031u);
  EXPECT_EQ(records.TagSize(), 1u);
  EXPECT_EQ(records.LengthSize(), 4u);
  for (int i = 0; i < 2; ++i) {
    TaggedRecord* site = nullptr;
    ASSERT_EQ(records.ReadNextChild(&site), RECORD_FOUND);
    const Own<TaggedRecord> owner(site);
    EXPECT_EQ(site->Tag(), TAG_SITE);
    ASSERT_EQ(site->ReadChildren(), STATUS_OK);
    EXPECT_EQ(site->GetChildInt(TAG_COUNT), -7 - i);
    EXPECT_EQ(site->GetChildInt64(TAG_STAMP), 0x0102030405060708ll + i);
    ByteArray name;
    ASSERT_EQ(site->GetChildString(TAG_NAME, name), STATUS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.Data()), name.Length()),
              i ? "second.test" : "first.test");
    EXPECT_EQ(site->HasChild(TAG_TRUSTED), i == 0);
    ByteArray missing;
    // WriteSites never writes tag 0x09. GetChildInto reports that, but GetChildInt just gives 0,
    // so its result alone cannot tell a missing child from a stored zero.
    EXPECT_EQ(site->GetChildInto(missing, 0x09, true), STATUS_NO_CHILD);
    EXPECT_EQ(site->GetChildInt(0x09), 0);
  }
  TaggedRecord* none = nullptr;
  EXPECT_EQ(records.ReadNextChild(&none), STATUS_OK);
}

TEST_F(RecordFileDiskTest, AFileCutAtEveryByteGivesAStatus) {
  WriteSites(u"sites.dat");
  const std::string bytes = Contents(u"\\Profile\\sites.dat");
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    PutFile(u"\\Profile\\cut.dat", bytes.substr(0, cut));
    // Starts at 1 so that the 0 expected for a short header must come from the reader.
    uint32_t version = 1;
    const std::vector<Status> statuses = ReadStatuses(u"cut.dat", &version);
    ASSERT_FALSE(statuses.empty());
    if (cut < RecordFile::HEADER_SIZE) {
      EXPECT_EQ(statuses, std::vector<Status>{STATUS_BAD_FORMAT}) << cut;
      EXPECT_EQ(version, 0u);
      continue;
    }
    EXPECT_EQ(version, RecordFile::SECURITY_APP_VERSION);
    // Both endings are accepted, since a cut between two records leaves a shorter file that is
    // still whole.
    const Status last = statuses.back();
    EXPECT_TRUE(last == STATUS_OK || last == STATUS_BAD_FORMAT) << cut;
  }
  EXPECT_EQ(ReadStatuses(u"sites.dat"),
            (std::vector<Status>{STATUS_OK, RECORD_FOUND, STATUS_OK, RECORD_FOUND, STATUS_OK, STATUS_OK}));
}

TEST_F(RecordFileDiskTest, AFailingReadEndsTheFileWithItsStatus) {
  WriteSites(u"sites.dat");
  wince::StandIn::InjectFault(wince::Fault::FILE_READ, 5, 100);
  const std::vector<Status> statuses = ReadStatuses(u"sites.dat");
  // Cleared before the checks, because a failing ASSERT leaves the test at once and the fault
  // would stay set.
  wince::StandIn::ClearFaults();
  ASSERT_FALSE(statuses.empty());
  EXPECT_TRUE(statuses.back().IsError());
}

TEST_F(RecordFileDiskTest, WholeFilesAreReadWithinTheirLimit) {
  PutFile(u"\\Profile\\english.lng", "[Info]\nLanguage=en\n");
  CoreFileBytesReader reader;
  uint8_t* bytes = nullptr;
  size_t length = 0;
  ASSERT_EQ(reader.ReadWholeFile(u"\\Profile\\english.lng", 1000, &bytes, &length), STATUS_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "[Info]\nLanguage=en\n");
  CoreFree(bytes);
  // The text is 19 bytes long, so it fits the limit of 1000 but not 10. The pointer still holds
  // the freed buffer here, so the null check below shows that the failing call reset it.
  EXPECT_EQ(reader.ReadWholeFile(u"\\Profile\\english.lng", 10, &bytes, &length), STATUS_BAD_FORMAT);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(reader.ReadWholeFile(u"\\Profile\\none.lng", 1000, &bytes, &length), STATUS_FILE_NOT_FOUND);
  SweepAllocationFailures([&] {
    uint8_t* swept = nullptr;
    size_t swept_length = 0;
    const Status status = reader.ReadWholeFile(u"\\Profile\\english.lng", 1000, &swept, &swept_length);
    EXPECT_TRUE(status.IsOk() || status == STATUS_NO_MEMORY);
    EXPECT_EQ(swept != nullptr, status.IsOk());
    CoreFree(swept);
  });
}

}  // namespace
