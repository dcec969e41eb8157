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

namespace {

using Bytes = std::vector<uint8_t>;
constexpr Status READ = RecordFile::RECORD_READ;

Bytes Collect(const ByteArray& array) { return Bytes(array.Data(), array.Data() + array.Length()); }

class VectorSink : public RecordSink {
 public:
  Status Write(const uint8_t* bytes, size_t n) override {
    data.insert(data.end(), bytes, bytes + n);
    return STATUS_OK;
  }
  Bytes data;
};

// A source that hands out what has "arrived" so far.
class TrickleSource : public RecordSource {
 public:
  explicit TrickleSource(const Bytes& data) : data_(data) {}
  size_t Read(uint8_t* out, size_t n) override {
    size_t left = arrived_ - position_;
    if (n > left) n = left;
    std::memcpy(out, data_.data() + position_, n);
    position_ += n;
    return n;
  }
  bool MoreToCome() const override { return arrived_ < data_.size(); }
  void Arrive() { ++arrived_; }

 private:
  const Bytes& data_;
  size_t arrived_ = 0;
  size_t position_ = 0;
};

TEST(RecordElementTest, WriteIntegerByteOrderAndWidths) {
  struct Case {
    uint64_t value;
    size_t n;
    bool big_endian;
    bool top_bit;
    Bytes expected;
  } cases[] = {
      {0x01020304, 4, true, false, {1, 2, 3, 4}},
      {0x01020304, 4, false, false, {4, 3, 2, 1}},
      {0x01020304, 2, true, false, {3, 4}},
      {0x30, 1, true, true, {0xB0}},
      {0x1122334455667788ull, 8, true, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {0x0102, 10, true, false, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    VectorSink sink;
    ASSERT_EQ(RecordElement::WriteInteger(c.value, c.n, c.big_endian, c.top_bit, sink), STATUS_OK);
    EXPECT_EQ(sink.data, c.expected);
  }
  VectorSink sink;
  EXPECT_EQ(RecordElement::WriteInteger(1, 8191, true, false, sink), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(RecordElement::WriteInteger(1, 0, true, false, sink), STATUS_OUT_OF_RANGE);
  ASSERT_EQ(RecordElement::WriteInteger(7, 8190, true, false, sink), STATUS_OK);
  EXPECT_EQ(sink.data.size(), 8190u);
  EXPECT_EQ(sink.data.back(), 7);
}

TEST(TaggedRecordTest, WritesPartsAndReadsThemBackResumably) {
  TaggedRecord record(0x01020304);
  RecordIntField first(2, 0xBEEF);
  ByteArray rest;
  ASSERT_EQ(rest.Write(reinterpret_cast<const uint8_t*>("xyz"), 3), STATUS_OK);
  RecordIntField skipped(4, 99);
  skipped.SetIncluded(false);
  record.AddPart(&first);
  record.AddPart(&skipped);
  record.AddPart(&rest);
  EXPECT_EQ(record.PayloadLength(), 5u);
  VectorSink sink;
  ASSERT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  EXPECT_EQ(sink.data, (Bytes{1, 2, 3, 4, 0, 0, 0, 5, 0xBE, 0xEF, 'x', 'y', 'z'}));

  TaggedRecord copy;
  RecordIntField copy_first(2);
  ByteArray copy_rest;
  copy.AddPart(&copy_first);
  copy.AddPart(&copy_rest);
  TrickleSource source(sink.data);
  int waits = 0;
  Status status = STATUS_NEED_DATA;
  while (status == STATUS_NEED_DATA) {
    source.Arrive();
    status = copy.ReadFrom(source);
    if (status == STATUS_NEED_DATA) ++waits;
  }
  ASSERT_EQ(status, STATUS_OK);
  EXPECT_TRUE(copy.IsComplete());
  EXPECT_EQ(waits, 12);
  EXPECT_EQ(copy.Tag(), 0x01020304u);
  EXPECT_EQ(copy_first.Value(), 0xBEEFu);
  EXPECT_EQ(Collect(copy_rest), (Bytes{'x', 'y', 'z'}));
}

TEST(TaggedRecordTest, PartsMoveBetweenRecordsAndLeaveWhenDeleted) {
  TaggedRecord first(1, TaggedRecord::MakeFlags(1, 1));
  TaggedRecord second(2, TaggedRecord::MakeFlags(1, 1));
  RecordIntField kept(1, 7);
  Own<RecordIntField> owned_part = MakeOwn<RecordIntField>(1, 8);
  Own<RecordIntField> dropped_part = MakeOwn<RecordIntField>(1, 9);
  ASSERT_TRUE(owned_part && dropped_part);
  RecordIntField* owned = owned_part.get();
  RecordIntField* dropped = dropped_part.get();
  first.AddPart(&kept);
  first.AddOwnedPart(std::move(owned_part));
  first.AddOwnedPart(std::move(dropped_part));
  second.AddPart(&kept);  // taken out of the first record
  EXPECT_EQ(kept.Owner(), &second);
  delete dropped;  // an owned part deleted by hand leaves the first record
  EXPECT_EQ(first.FirstPart(), owned);
  EXPECT_EQ(TaggedRecord::NextPart(owned), nullptr);
  VectorSink sink;
  ASSERT_EQ(first.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  ASSERT_EQ(second.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  EXPECT_EQ(sink.data, (Bytes{1, 1, 8, 2, 1, 7}));
  // Clearing deletes the owned part and keeps the other one.
  first.Clear();
  EXPECT_EQ(first.FirstPart(), nullptr);
  second.Clear();
  EXPECT_EQ(second.FirstPart(), &kept);
}

TEST(TaggedRecordTest, RefusesValuesThatDoNotFitTheirFields) {
  TaggedRecord record(0x100, TaggedRecord::MakeFlags(1, 1));
  VectorSink sink;
  EXPECT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OUT_OF_RANGE);  // tag
  record.SetTag(0x80);
  EXPECT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OUT_OF_RANGE);  // top bit
  record.SetTag(1);
  Bytes big(256, 0);
  ASSERT_EQ(record.Payload().Write(big.data(), big.size()), STATUS_OK);
  EXPECT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OUT_OF_RANGE);  // length
  EXPECT_TRUE(sink.data.empty());
}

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
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
            (Bytes{0, 0, 0x10, 0, 0x05, 0x05, 0x00, 0x31, 0, 1, 0, 4}));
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
  EXPECT_EQ(field.Value(), uint32_t(-5));
  ByteArray raw;
  EXPECT_EQ(site->GetChildInto(raw, 0x04, true), TaggedRecord::CHILD_FOUND);
  EXPECT_EQ(raw.Length(), 11u);
  EXPECT_EQ(site->GetChildInto(raw, 0x09, true), STATUS_NO_CHILD);
  EXPECT_EQ(site->GetChildInt(0x09), 0);
  ASSERT_EQ(site->GetChildString(0x09, text), STATUS_OK);
  EXPECT_EQ(text.Length(), 0u);

  // The nested record parses one level further down.
  ByteArray nested_bytes;
  ASSERT_EQ(site->GetChildInto(nested_bytes, 0x05, true), TaggedRecord::CHILD_FOUND);
  TaggedRecord nested(0, file.RecordFlags());
  ASSERT_EQ(nested.Payload().Write(nested_bytes.Data(), nested_bytes.Length()), STATUS_OK);
  ASSERT_EQ(nested.ReadChildren(), STATUS_OK);
  EXPECT_EQ(nested.GetChildInt(0x06), 77);

  Own<TaggedRecord> second;
  ASSERT_EQ(file.ReadNextChild(&second), READ);
  EXPECT_EQ(second->Tag(), 7u);
  EXPECT_EQ(file.ReadNextChild(&second), STATUS_OK);
  EXPECT_EQ(second, nullptr);
}

// The statuses met while reading every record and its children, kept
// without allocating so that allocation sweeps see only the reader's own.
struct ReadTrace {
  Status statuses[16];
  size_t count = 0;
  void Add(Status status) {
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
  oversized[13] = 0x7F;
  EXPECT_EQ(ReadAll(oversized), (std::vector<Status>{STATUS_OK, STATUS_BAD_FORMAT}));

  // A child of the first record claims too much: that record is lost, the
  // next one still reads.
  Bytes bad_child = bytes;
  ASSERT_EQ(bad_child[17], 0x02);
  bad_child[20] = 0x40;
  EXPECT_EQ(ReadAll(bad_child),
            (std::vector<Status>{STATUS_OK, READ, STATUS_BAD_FORMAT, READ, STATUS_OK, STATUS_OK}));
}

TEST(RecordFileTest, OutOfMemoryWhileWritingAndReading) {
  Bytes bytes = SecurityFile();
  SweepAllocationFailures([&] {
    ReadTrace trace = TraceReading(bytes.data(), bytes.size());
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

Bytes Written(const RecordElement& element, Status* status = nullptr) {
  VectorSink sink;
  Status result = element.WriteTo(sink, RecordElement::WRITE_WHOLE);
  if (status) *status = result;
  return sink.data;
}

TEST(ByteArrayRecordTest, TwoBlobsRoundTripInsideARecord) {
  TaggedRecord blob(0x42, TaggedRecord::MakeFlags(1, 4));
  ByteArrayRecord user;
  ByteArrayRecord secret(2);
  ASSERT_EQ(user.Write(reinterpret_cast<const uint8_t*>("ann"), 3), STATUS_OK);
  blob.AddPart(&user);
  blob.AddPart(&secret);  // empty
  EXPECT_EQ(user.Flags(), ByteArray::HEAP_ONLY | ByteArray::EXACT_GROWTH);
  EXPECT_EQ(user.MaxLength(), 65535u);
  const Bytes bytes = Written(blob);
  EXPECT_EQ(bytes, (Bytes{0x42, 0, 0, 0, 9, 0, 0, 0, 3, 'a', 'n', 'n', 0, 0}));

  TaggedRecord copy(0, TaggedRecord::MakeFlags(1, 4));
  ByteArrayRecord copy_user;
  ByteArrayRecord copy_secret(2);
  copy.AddPart(&copy_user);
  copy.AddPart(&copy_secret);
  TrickleSource source(bytes);
  Status status = STATUS_NEED_DATA;
  while (status == STATUS_NEED_DATA) {
    source.Arrive();
    status = copy.ReadFrom(source);
  }
  ASSERT_EQ(status, STATUS_OK);
  EXPECT_TRUE(copy_user.IsComplete() && copy_secret.IsComplete());
  EXPECT_EQ(Collect(copy_user), (Bytes{'a', 'n', 'n'}));
  EXPECT_EQ(copy_secret.Length(), 0u);
  // Read bytes stay appendable.
  EXPECT_EQ(copy_user.Write(reinterpret_cast<const uint8_t*>("e"), 1), STATUS_OK);

  SweepAllocationFailures([&] {
    ByteArrayRecord again;
    MemoryRecordSource from(bytes.data() + 5, 7);
    const Status read = again.ReadFrom(from);
    if (read == STATUS_NO_MEMORY) {
      EXPECT_FALSE(again.IsComplete());
    } else {
      EXPECT_EQ(read, STATUS_OK);
      ASSERT_EQ(again.Length(), 3u);  // compared without allocating
      EXPECT_EQ(std::memcmp(again.Data(), "ann", 3), 0);
    }
  });
}

TEST(ByteArrayRecordTest, LengthsBeyondTheMaximumOrTheFieldAreRefused) {
  // The constructor clamps; SetMaxLength takes a value the field can hold.
  ByteArrayRecord small(1, 1u << 20);
  EXPECT_EQ(small.MaxLength(), 65535u);
  small.SetMaxLength(300);
  EXPECT_EQ(small.MaxLength(), 65535u);  // ignored: above a 1-byte field
  small.SetMaxLength(2);
  EXPECT_EQ(small.MaxLength(), 2u);
  ByteArrayRecord wide;
  wide.SetMaxLength(1u << 20);
  EXPECT_EQ(wide.MaxLength(), 1u << 20);
  wide.SetLengthField(1, 1000);  // unchecked
  EXPECT_EQ(wide.LengthFieldSize(), 1u);

  const Bytes too_long = {3, 'a', 'b', 'c'};
  MemoryRecordSource source(too_long.data(), too_long.size());
  EXPECT_EQ(small.ReadFrom(source), STATUS_BAD_FORMAT);
  EXPECT_EQ(small.Length(), 0u);
  const Bytes cut = {0, 0, 0, 9, 'a'};
  MemoryRecordSource cut_source(cut.data(), cut.size());
  ByteArrayRecord reader;
  EXPECT_EQ(reader.ReadFrom(cut_source), STATUS_BAD_FORMAT);

  ASSERT_EQ(small.Write(reinterpret_cast<const uint8_t*>("abc"), 3), STATUS_OK);
  Status status;
  EXPECT_TRUE(Written(small, &status).empty());
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
  small.SetLengthField(1, 1000);
  Bytes big(256, 1);
  ASSERT_EQ(small.Write(big.data(), big.size()), STATUS_OK);
  EXPECT_TRUE(Written(small, &status).empty());  // 259 bytes do not fit one byte
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
}

TEST(ByteArrayRecordTest, RawModeDropsTheLengthFieldAndFixesTheSize) {
  ByteArrayRecord version;
  ASSERT_EQ(version.Write(reinterpret_cast<const uint8_t*>("\x03\x01"), 2), STATUS_OK);
  version.SetRaw(true);
  EXPECT_EQ(version.Size(RecordElement::WRITE_WHOLE), 2u);
  EXPECT_EQ(Written(version), (Bytes{3, 1}));
  EXPECT_EQ(version.Write(reinterpret_cast<const uint8_t*>("x"), 1), STATUS_OUT_OF_RANGE);

  const Bytes input = {3, 3, 0xFF};
  MemoryRecordSource source(input.data(), input.size());
  ASSERT_EQ(version.ReadFrom(source), STATUS_OK);
  EXPECT_EQ(Collect(version), (Bytes{3, 3}));  // exactly the fixed size
  EXPECT_EQ(source.Position(), 2u);

  version.SetRaw(false);
  EXPECT_EQ(version.FixedSize(), 0u);
  EXPECT_EQ(Written(version), (Bytes{0, 0, 0, 2, 3, 3}));
}

TEST(ByteArrayTest, GrowsResizesConsumesAndFixes) {
  ByteArray array;
  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(array.Write(abc, 3), STATUS_OK);
  ASSERT_EQ(array.Write(array.Data(), array.Length()), STATUS_OK);  // its own bytes
  EXPECT_EQ(Collect(array), (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));
  array.Consume(2);
  EXPECT_EQ(Collect(array), (Bytes{'c', 'a', 'b', 'c'}));
  array.RewindReading();
  EXPECT_EQ(array.Length(), 6u);
  array.Consume(4);
  array.Compact();
  EXPECT_EQ(Collect(array), (Bytes{'b', 'c'}));
  ASSERT_EQ(array.Resize(4), STATUS_OK);
  EXPECT_EQ(Collect(array), (Bytes{'b', 'c', 0, 0}));

  array.SetFlags(ByteArray::FIXED_SIZE | ByteArray::EXACT_GROWTH);
  ASSERT_EQ(array.Resize(5), STATUS_OK);
  EXPECT_EQ(array.FixedSize(), 5u);
  EXPECT_EQ(array.Write(abc, 1), STATUS_OUT_OF_RANGE);
  ASSERT_EQ(array.Resize(3), STATUS_OK);
  EXPECT_EQ(array.Write(abc, 1), STATUS_OUT_OF_RANGE);

  const uint8_t shared[] = {1, 2};
  ByteArray view;
  view.Borrow(shared, 2);
  EXPECT_EQ(view.BufferKind(), ByteArray::Kind::BORROWED_VIEW);
  ASSERT_EQ(view.Write(abc, 1), STATUS_OK);
  EXPECT_EQ(view.BufferKind(), ByteArray::Kind::HEAP);
  EXPECT_EQ(Collect(view), (Bytes{1, 2, 'a'}));
  EXPECT_EQ(shared[1], 2);

  uint8_t version[2] = {3, 1};
  ByteArray two;
  two.ConstructOn(version, 2);
  EXPECT_EQ(Collect(two), (Bytes{3, 1}));

  SweepAllocationFailures([&] {
    ByteArray grown;
    Status written = grown.Write(abc, 3);
    bool ok = written.IsOk() ? grown.Length() == 3 : written == STATUS_NO_MEMORY && grown.Length() == 0;
    Status resized = grown.Resize(5000);
    size_t expected = resized.IsOk() ? 5000 : written.IsOk() ? 3 : 0;
    EXPECT_TRUE(ok && grown.Length() == expected);
  });
}

std::vector<Bytes>* g_wiped = nullptr;
void RecordWipe(const uint8_t* data, size_t size) {
  if (g_wiped) g_wiped->emplace_back(data, data + size);
}

TEST(SecureByteArrayTest, WipesEveryBufferItLeaves) {
  std::vector<Bytes> wiped;
  g_wiped = &wiped;
  SetByteWipeObserver(RecordWipe);
  {
    SecureByteArray secret;
    const uint8_t key[] = {0xAA, 0xBB, 0xCC};
    ASSERT_EQ(secret.Write(key, 3), STATUS_OK);
    EXPECT_EQ(secret.BufferKind(), ByteArray::Kind::INLINE);
    Bytes big(40, 0x55);
    ASSERT_EQ(secret.Write(big.data(), big.size()), STATUS_OK);  // leaves the inline buffer
    ASSERT_EQ(wiped.size(), 1u);
    EXPECT_EQ(wiped[0], Bytes(SecureByteArray::INLINE_SIZE, 0));
    EXPECT_EQ(secret.BufferKind(), ByteArray::Kind::HEAP);
  }
  ASSERT_EQ(wiped.size(), 2u);  // the heap buffer, wiped before it was freed
  EXPECT_GE(wiped[1].size(), 43u);
  EXPECT_EQ(wiped[1], Bytes(wiped[1].size(), 0));
  {
    SecureByteArray small;
    const uint8_t pin[] = {1, 2, 3, 4};
    ASSERT_EQ(small.Write(pin, 4), STATUS_OK);
  }
  ASSERT_EQ(wiped.size(), 3u);
  EXPECT_EQ(wiped[2], Bytes(SecureByteArray::INLINE_SIZE, 0));
  SetByteWipeObserver(nullptr);
  g_wiped = nullptr;
}

}  // namespace
