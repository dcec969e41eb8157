/*
 * Checks growable byte arrays, the record element built on them that puts a length field before
 * its bytes, and the variant that wipes its buffers. Elements are written to a sink in memory and
 * compared byte for byte, then read back from sources that may run dry or end early. The wiping
 * test installs a global observer that copies each buffer as it is reported, and it removes the
 * observer at the end.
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

// Answers whatever reached the sink, even when WriteTo fails. An empty answer together with an
// error status therefore shows that the element was refused before any byte went out.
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
  // The tag takes one byte and the record length four. The length 9 is 4 + 3 for the first part,
  // whose own length field has four bytes, plus 2 + 0 for the empty second part with its 2-byte
  // field.
  EXPECT_EQ(bytes, (Bytes{0x42, 0, 0, 0, 9, 0, 0, 0, 3, 'a', 'n', 'n', 0, 0}));

  TaggedRecord copy(0, TaggedRecord::MakeFlags(1, 4));
  ByteArrayRecord copy_user;
  ByteArrayRecord copy_secret(2);
  copy.AddPart(&copy_user);
  copy.AddPart(&copy_secret);
  TrickleSource source(bytes);
  Status status = STATUS_NEED_DATA;
  // The source runs dry between arrivals, so ReadFrom has to keep its place in the record and
  // carry on from there when it is called again.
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
    // Skips the tag and the record length, 1 + 4 bytes, and covers the first part alone: its
    // 4-byte length and the three letters.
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
  // This sets the field's width and the maximum together, and a maximum of 1000 is taken although
  // one byte counts only to 255.
  wide.SetLengthField(1, 1000);  // unchecked
  EXPECT_EQ(wide.LengthFieldSize(), 1u);

  // The announced length 3 is above the maximum of 2, so the read is refused and the array stays
  // empty.
  const Bytes too_long = {3, 'a', 'b', 'c'};
  MemoryRecordSource source(too_long.data(), too_long.size());
  EXPECT_EQ(small.ReadFrom(source), STATUS_BAD_FORMAT);
  EXPECT_EQ(small.Length(), 0u);
  // Nine bytes are announced but the source ends after one. That is a format error, not a request
  // to wait for more data.
  const Bytes cut = {0, 0, 0, 9, 'a'};
  MemoryRecordSource cut_source(cut.data(), cut.size());
  ByteArrayRecord reader;
  EXPECT_EQ(reader.ReadFrom(cut_source), STATUS_BAD_FORMAT);

  // Write does not apply the maximum. The 3 bytes are accepted here and refused only when the
  // element is written out.
  ASSERT_EQ(small.Write(reinterpret_cast<const uint8_t*>("abc"), 3), STATUS_OK);
  Status status;
  EXPECT_TRUE(Written(small, &status).empty());
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
  small.SetLengthField(1, 1000);
  Bytes big(256, 1);
  // 3 + 256 = 259 bytes are within the new maximum of 1000, so it is the width of the field that
  // refuses them.
  ASSERT_EQ(small.Write(big.data(), big.size()), STATUS_OK);
  EXPECT_TRUE(Written(small, &status).empty());  // 259 bytes do not fit one byte
  EXPECT_EQ(status, STATUS_OUT_OF_RANGE);
}

TEST(ByteArrayRecordTest, RawModeDropsTheLengthFieldAndFixesTheSize) {
  ByteArrayRecord version;
  ASSERT_EQ(version.Write(reinterpret_cast<const uint8_t*>("\x03\x01"), 2), STATUS_OK);
  // Raw mode takes the current length, 2, as the fixed size. From here on a Write is refused, and
  // a read takes two bytes and leaves the third in the source.
  version.SetRaw(true);
  EXPECT_EQ(version.Size(RecordElement::WRITE_WHOLE), 2u);
  EXPECT_EQ(Written(version), (Bytes{3, 1}));
  EXPECT_EQ(version.Write(reinterpret_cast<const uint8_t*>("x"), 1), STATUS_OUT_OF_RANGE);

  const Bytes input = {3, 3, 0xFF};
  MemoryRecordSource source(input.data(), input.size());
  ASSERT_EQ(version.ReadFrom(source), STATUS_OK);
  EXPECT_EQ(Collect(version), (Bytes{3, 3}));  // exactly the fixed size
  EXPECT_EQ(source.Position(), 2u);

  // Leaving raw mode drops the fixed size and brings back the 4-byte length field.
  version.SetRaw(false);
  EXPECT_EQ(version.FixedSize(), 0u);
  EXPECT_EQ(Written(version), (Bytes{0, 0, 0, 2, 3, 3}));
}

TEST(ByteArrayTest, GrowsResizesConsumesAndFixes) {
  ByteArray array;
  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(array.Write(abc, 3), STATUS_OK);
  // The source lies inside the array's own buffer, which may move when it grows, so the bytes must
  // still be readable while they are copied.
  ASSERT_EQ(array.Write(array.Data(), array.Length()), STATUS_OK);  // its own bytes
  EXPECT_EQ(Collect(array), (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));
  // Consuming only moves the reading position, which is why rewinding brings all 6 bytes back
  // until Compact is called.
  array.Consume(2);
  EXPECT_EQ(Collect(array), (Bytes{'c', 'a', 'b', 'c'}));
  array.RewindReading();
  EXPECT_EQ(array.Length(), 6u);
  array.Consume(4);
  array.Compact();
  EXPECT_EQ(Collect(array), (Bytes{'b', 'c'}));
  ASSERT_EQ(array.Resize(4), STATUS_OK);
  EXPECT_EQ(Collect(array), (Bytes{'b', 'c', 0, 0}));

  // With a fixed size, Resize still works and sets the new fixed size, while Write is refused.
  // Shrinking from 5 to 3 does not open room for writing either.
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
  // The first write to a borrowed view moves it to a heap buffer of its own, so the lender's bytes
  // stay as they were.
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
    // A failed call leaves the length alone: 5000 if the resize worked, otherwise 3 or 0 depending
    // on the write before it.
    size_t expected = resized.IsOk() ? 5000 : written.IsOk() ? 3 : 0;
    EXPECT_TRUE(ok && grown.Length() == expected);
  });
}

// Lets the plain observer function reach the vector of the running test. It is null outside that
// test, and the observer then records nothing.
std::vector<Bytes>* g_wiped = nullptr;
// Copies the bytes as they are at the moment of the call, so the buffer must already be zeroed and
// not yet freed.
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
    // 3 + 40 = 43 bytes no longer fit inline. The whole inline buffer is expected to be wiped, not
    // just the 3 bytes that were used.
    ASSERT_EQ(secret.Write(big.data(), big.size()), STATUS_OK);  // leaves the inline buffer
    ASSERT_EQ(wiped.size(), 1u);
    EXPECT_EQ(wiped[0], Bytes(SecureByteArray::INLINE_SIZE, 0));
    EXPECT_EQ(secret.BufferKind(), ByteArray::Kind::HEAP);
  }
  ASSERT_EQ(wiped.size(), 2u);  // the heap buffer, wiped before it was freed
  // The heap buffer may be larger than its 43 bytes of content, and its full size has to be wiped.
  EXPECT_GE(wiped[1].size(), 43u);
  EXPECT_EQ(wiped[1], Bytes(wiped[1].size(), 0));
  {
    // This one never leaves the inline buffer, so its destructor reports exactly one more wipe.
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
