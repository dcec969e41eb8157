/*
 * Tests how records turn into bytes and back without a file around them. Integers are written at a
 * chosen width and byte order, a TaggedRecord writes its tag, its length and then its parts in
 * order, and reading fills the same arrangement of parts again. The tests also cover who owns a
 * part and which values are refused because their field is too narrow. VectorSink keeps the output
 * for comparison, and TrickleSource feeds it back one byte at a time.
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

TEST(RecordElementTest, WriteIntegerByteOrderAndWidths) {
  struct Case {
    uint64_t value;
    // The width decides what is kept: 0x01020304 in two bytes leaves the low bytes 3, 4, while
    // 0x0102 in ten bytes is padded with eight leading zeros.
    size_t n;
    bool big_endian;
    // Sets the highest bit of the first byte written, turning 0x30 into 0xB0.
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
  // Widths from 1 to 8190 are the accepted range. The same sink serves all three calls, so the
  // size check below also shows that the refused ones wrote nothing.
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
  // A part that is not included adds neither to the length nor to the output, so the payload is 2
  // + 3 = 5 bytes.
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
  // This part has no width of its own and takes what the first one leaves: 5 - 2 = 3 bytes.
  copy.AddPart(&copy_rest);
  TrickleSource source(sink.data);
  int waits = 0;
  Status status = STATUS_NEED_DATA;
  while (status == STATUS_NEED_DATA) {
    source.Arrive();
    // Each call continues where the last one ran out of bytes, so the same record must be passed
    // again. With 13 bytes arriving singly, the first 12 calls wait and the last one finishes.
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
  // The raw pointers are taken before ownership moves into the record, since the Own objects no
  // longer hold the parts afterwards.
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
  // Tag, length and value of each record. The 7 appears only under tag 2, and the deleted 9 not at
  // all.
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
  // 0x80 fits in a byte, but its top bit marks a record that is only a tag, so it cannot be part
  // of the number.
  EXPECT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OUT_OF_RANGE);  // top bit
  record.SetTag(1);
  Bytes big(256, 0);
  ASSERT_EQ(record.Payload().Write(big.data(), big.size()), STATUS_OK);
  // A 1-byte length reaches 255 at most, and the payload has 256 bytes. The empty sink below shows
  // that each refusal comes before any output.
  EXPECT_EQ(record.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OUT_OF_RANGE);  // length
  EXPECT_TRUE(sink.data.empty());
}

}  // namespace
