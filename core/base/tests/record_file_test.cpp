/*
 * Tests record files from writing to reading: the header, nested records, damaged input, memory
 * failures and reuse of one RecordFile. SecurityFile writes a sample through an in-memory io, and
 * its bytes are the input for most of the tests, either whole, cut short or altered at fixed
 * offsets. Reading goes in order: open the file, fetch each record with ReadNextChild, then call
 * ReadChildren before asking for its children. TraceReading follows that path and notes each
 * status, so a whole read can be compared as one list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/base/records/byte_array.h"
#include "core/base/records/byte_array_record.h"
#include "core/base/records/record_element.h"
#include "core/base/records/record_file.h"
#include "core/base/records/tagged_record.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"

namespace {

// Builds two top-level records with 1-byte tags and 4-byte lengths. Changing the start of this
// layout shifts the byte offsets that the damage tests patch. The EXPECT checks let it carry on
// after a failure, since a function that returns a value cannot use ASSERT.
Bytes SecurityFile() {
  MemoryRecordFileIo io;
  RecordFile file;
  EXPECT_EQ(file.OpenForWriting(&io, RecordFile::SECURITY_APP_VERSION, 1, 4), STATUS_OK);
  FileRecord site(0x01, file);
  EXPECT_EQ(site.WriteIntRecord(0x02, -5), STATUS_OK);
  EXPECT_EQ(site.WriteInt64Record(0x03, 0x123456789ABCDEF0ll), STATUS_OK);
  EXPECT_EQ(site.WriteStringRecord(0x04, "example.org"), STATUS_OK);
  EXPECT_EQ(site.WriteTagOnly(0x30), STATUS_OK);
  Own<FileRecord> nested = MakeOwn<FileRecord>(0x05, file);
  EXPECT_NE(nested, nullptr);
  EXPECT_EQ(nested->WriteIntRecord(0x06, 77), STATUS_OK);
  nested.release()->WriteInto(site);  // the site takes it over
  EXPECT_EQ(site.WriteInto(file), STATUS_OK);
  FileRecord second(0x07, file);
  EXPECT_EQ(second.WriteStringRecord(0x04, ""), STATUS_OK);
  EXPECT_EQ(second.WriteInto(file), STATUS_OK);
  EXPECT_EQ(file.Close(), STATUS_OK);
  EXPECT_TRUE(io.Closed());
  return Collect(io.Written());
}

TEST(RecordFileTest, SecurityFileRoundTrips) {
  Bytes bytes = SecurityFile();
  ASSERT_GE(bytes.size(), RecordFile::HEADER_SIZE);
  // Big-endian header fields: four bytes of file version (0x1000), four of application version,
  // then two each for the tag size (1) and the length size (4).
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
            (Bytes{0, 0, 0x10, 0, 0x05, 0x05, 0x00, 0x31, 0, 1, 0, 4}));
  // A record with only a tag is stored with the top bit of its tag byte set, so 0x30 becomes 0xB0.
  // HasChild finds it under either number.
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0xB0), bytes.end());

  MemoryRecordFileIo io(bytes.data(), bytes.size());
  RecordFile file;
  ASSERT_EQ(file.OpenForReading(&io), STATUS_OK);
  EXPECT_EQ(file.AppVersion(), RecordFile::SECURITY_APP_VERSION);
  EXPECT_EQ(file.TagSize(), 1u);
  EXPECT_EQ(file.LengthSize(), 4u);

  Own<TaggedRecord> site;
  ASSERT_EQ(file.ReadNextChild(&site), READ);
  ASSERT_EQ(site->Tag(), 1u);
  ASSERT_EQ(site->ReadChildren(), STATUS_OK);
  EXPECT_EQ(site->GetChildInt(0x02), -5);
  EXPECT_EQ(site->GetChildInt64(0x03), 0x123456789ABCDEF0ll);
  ByteArray text;
  ASSERT_EQ(site->GetChildString(0x04, text), STATUS_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Data()), text.Length()), "example.org");
  EXPECT_TRUE(site->HasChild(0x30));
  EXPECT_TRUE(site->HasChild(0xB0));
  EXPECT_FALSE(site->HasChild(0x31));

  RecordIntField field(4);
  EXPECT_EQ(site->GetChildInto(field, 0x02, false), TaggedRecord::CHILD_FOUND);
  // The field holds unsigned 32-bit values, so -5 comes back as its two's complement pattern.
  EXPECT_EQ(field.Value(), uint32_t(-5));
  ByteArray raw;
  EXPECT_EQ(site->GetChildInto(raw, 0x04, true), TaggedRecord::CHILD_FOUND);
  EXPECT_EQ(raw.Length(), 11u);
  // An absent child is reported as STATUS_NO_CHILD only here. GetChildInt answers 0 and
  // GetChildString gives an empty text with STATUS_OK, so those two cannot tell absent from zero
  // or empty.
  EXPECT_EQ(site->GetChildInto(raw, 0x09, true), STATUS_NO_CHILD);
  EXPECT_EQ(site->GetChildInt(0x09), 0);
  ASSERT_EQ(site->GetChildString(0x09, text), STATUS_OK);
  EXPECT_EQ(text.Length(), 0u);

  // The nested record parses one level further down.
  ByteArray nested_bytes;
  ASSERT_EQ(site->GetChildInto(nested_bytes, 0x05, true), TaggedRecord::CHILD_FOUND);
  // The nested payload uses the file's tag and length widths, so the record must be given the
  // file's flags to parse it.
  TaggedRecord nested(0, file.RecordFlags());
  ASSERT_EQ(nested.Payload().Write(nested_bytes.Data(), nested_bytes.Length()), STATUS_OK);
  ASSERT_EQ(nested.ReadChildren(), STATUS_OK);
  EXPECT_EQ(nested.GetChildInt(0x06), 77);

  Own<TaggedRecord> second;
  ASSERT_EQ(file.ReadNextChild(&second), READ);
  EXPECT_EQ(second->Tag(), 7u);
  // The end of the file is STATUS_OK with a null record, while a record that was read gives READ.
  // Loops must therefore test for READ and not for the absence of an error.
  EXPECT_EQ(file.ReadNextChild(&second), STATUS_OK);
  EXPECT_EQ(second, nullptr);
}

// The statuses met while reading every record and its children, kept
// without allocating so that allocation sweeps see only the reader's own.
struct ReadTrace {
  Status statuses[16];
  size_t count = 0;
  void Add(Status status) {
    // Statuses past the sixteenth are dropped. The intact sample produces six.
    if (count < 16) statuses[count++] = status;
  }
  std::vector<Status> Vector() const { return std::vector<Status>(statuses, statuses + count); }
  bool Has(Status status) const { return std::find(statuses, statuses + count, status) != statuses + count; }
};

ReadTrace TraceReading(const uint8_t* bytes, size_t length) {
  ReadTrace trace;
  MemoryRecordFileIo io(bytes, length);
  RecordFile file;
  Status open = file.OpenForReading(&io);
  trace.Add(open);
  if (open.IsError()) {
    EXPECT_EQ(file.AppVersion(), 0u);
    return trace;
  }
  for (;;) {
    Own<TaggedRecord> record;
    Status status = file.ReadNextChild(&record);
    trace.Add(status);
    // Both the end of the file and a read error stop the walk. An error among a record's children
    // is only noted, because the next record can still be read.
    if (status != READ) break;
    trace.Add(record->ReadChildren());
  }
  return trace;
}

std::vector<Status> ReadAll(const Bytes& bytes) { return TraceReading(bytes.data(), bytes.size()).Vector(); }

TEST(RecordFileTest, TruncationAtEveryByteGivesAStatus) {
  Bytes bytes = SecurityFile();
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<Status> statuses = ReadAll(Bytes(bytes.begin(), bytes.begin() + cut));
    if (cut < RecordFile::HEADER_SIZE) {
      EXPECT_EQ(statuses, std::vector<Status>{STATUS_BAD_FORMAT}) << cut;
      continue;
    }
    Status last = statuses.back();
    // A cut exactly between records looks like a normal end, as when only the 12 header bytes
    // remain, so STATUS_OK is accepted as well as STATUS_BAD_FORMAT.
    EXPECT_TRUE(last == STATUS_OK || last == STATUS_BAD_FORMAT) << cut;
  }
  EXPECT_EQ(ReadAll(bytes), (std::vector<Status>{STATUS_OK, READ, STATUS_OK, READ, STATUS_OK, STATUS_OK}));
}

TEST(RecordFileTest, BadHeadersAndLengthsAreRefused) {
  Bytes bytes = SecurityFile();
  Bytes version = bytes;
  version[2] = 0x11;  // file version 4352
  EXPECT_EQ(ReadAll(version), std::vector<Status>{STATUS_BAD_FORMAT});
  Bytes sizes = bytes;
  sizes[9] = 9;  // tag size 9
  EXPECT_EQ(ReadAll(sizes), std::vector<Status>{STATUS_BAD_FORMAT});

  // The first record claims more bytes than the file holds.
  Bytes oversized = bytes;
  // The header takes bytes 0 to 11 and the first tag byte 12, so this is the highest byte of the
  // first record's length.
  oversized[13] = 0x7F;
  EXPECT_EQ(ReadAll(oversized), (std::vector<Status>{STATUS_OK, STATUS_BAD_FORMAT}));

  // A child of the first record claims too much: that record is lost, the
  // next one still reads.
  Bytes bad_child = bytes;
  ASSERT_EQ(bad_child[17], 0x02);
  // The child's length occupies bytes 18 to 21, so this adds 0x4000 to it. The parent's own length
  // stays right, which lets the reader find the next record.
  bad_child[20] = 0x40;
  EXPECT_EQ(ReadAll(bad_child),
            (std::vector<Status>{STATUS_OK, READ, STATUS_BAD_FORMAT, READ, STATUS_OK, STATUS_OK}));
}

TEST(RecordFileTest, OutOfMemoryWhileWritingAndReading) {
  Bytes bytes = SecurityFile();
  SweepAllocationFailures([&] {
    ReadTrace trace = TraceReading(bytes.data(), bytes.size());
    // A run that reports no memory failure must have read everything. A swallowed failure would
    // show up here as a shorter or different trace.
    if (!trace.Has(STATUS_NO_MEMORY)) {
      const Status expected[] = {STATUS_OK, READ, STATUS_OK, READ, STATUS_OK, STATUS_OK};
      EXPECT_TRUE(trace.count == 6 && std::equal(expected, expected + 6, trace.statuses));
    }
  });
  SweepAllocationFailures([&] {
    MemoryRecordFileIo io;
    RecordFile file;
    ASSERT_EQ(file.OpenForWriting(&io, 1, 1, 4), STATUS_OK);
    FileRecord record(1, file);
    // RETURN_IF_ERROR returns from the function around it, so the inner lambda turns an early exit
    // into a status that can be checked below.
    Status status = [&] {
      RETURN_IF_ERROR(record.WriteStringRecord(2, "text"));
      RETURN_IF_ERROR(record.WriteTagOnly(3));
      RETURN_IF_ERROR(record.WriteInto(file));
      return file.Close();
    }();
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
  });
}

// A record refused part-way (here a child whose tag its 1-byte field cannot
// hold, behind enough bytes to flush the file's buffer) must leave nothing in
// the file, or the records written after it would be read as its payload.
TEST(RecordFileTest, ARefusedRecordLeavesNothingInTheFile) {
  MemoryRecordFileIo io;
  RecordFile file;
  ASSERT_EQ(file.OpenForWriting(&io, 1, 1, 4), STATUS_OK);
  FileRecord bad(1, file);
  const std::string long_text(3000, 'x');
  ASSERT_EQ(bad.WriteStringRecord(2, long_text.c_str()), STATUS_OK);
  // The child is accepted here although 0x100 needs nine bits. The refusal comes only when the
  // record is written into the file.
  ASSERT_EQ(bad.WriteIntRecord(0x100, 6), STATUS_OK);
  EXPECT_EQ(bad.WriteInto(file), STATUS_OUT_OF_RANGE);
  FileRecord good(3, file);
  ASSERT_EQ(good.WriteIntRecord(4, 7), STATUS_OK);
  ASSERT_EQ(good.WriteInto(file), STATUS_OK);
  ASSERT_EQ(file.Close(), STATUS_OK);

  Bytes bytes = Collect(io.Written());
  MemoryRecordFileIo in(bytes.data(), bytes.size());
  RecordFile reader;
  ASSERT_EQ(reader.OpenForReading(&in), STATUS_OK);
  Own<TaggedRecord> record;
  ASSERT_EQ(reader.ReadNextChild(&record), READ);
  EXPECT_EQ(record->Tag(), 3u);
  ASSERT_EQ(record->ReadChildren(), STATUS_OK);
  EXPECT_EQ(record->GetChildInt(4), 7);
  EXPECT_EQ(reader.ReadNextChild(&record), STATUS_OK);
}

// A record file opened again reads the new file only, not what was left of
// the one before in its buffer or a read error of it.
TEST(RecordFileTest, OpeningAgainForgetsTheFileBefore) {
  Bytes first = SecurityFile();
  MemoryRecordFileIo other_io;
  {
    RecordFile writer;
    // Tag and length sizes differ from those of the sample, so settings kept from the earlier file
    // would make this one parse wrongly.
    ASSERT_EQ(writer.OpenForWriting(&other_io, 0x1234, 2, 2), STATUS_OK);
    FileRecord record(0x77, writer);
    ASSERT_EQ(record.WriteIntRecord(1, 9), STATUS_OK);
    ASSERT_EQ(record.WriteInto(writer), STATUS_OK);
    ASSERT_EQ(writer.Close(), STATUS_OK);
  }
  Bytes second = Collect(other_io.Written());

  RecordFile file;
  MemoryRecordFileIo first_io(first.data(), first.size());
  ASSERT_EQ(file.OpenForReading(&first_io), STATUS_OK);
  Own<TaggedRecord> record;
  // Only the first of two records is read, so the file is closed with input still unread.
  ASSERT_EQ(file.ReadNextChild(&record), READ);
  ASSERT_EQ(file.Close(), STATUS_OK);

  MemoryRecordFileIo second_io(second.data(), second.size());
  ASSERT_EQ(file.OpenForReading(&second_io), STATUS_OK);
  EXPECT_EQ(file.AppVersion(), 0x1234u);
  EXPECT_EQ(file.TagSize(), 2u);
  ASSERT_EQ(file.ReadNextChild(&record), READ);
  EXPECT_EQ(record->Tag(), 0x77u);
  EXPECT_EQ(file.ReadNextChild(&record), STATUS_OK);
}

}  // namespace
