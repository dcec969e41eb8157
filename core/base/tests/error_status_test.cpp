/*
 * Checks how an error moves through ErrorStatus objects, and how ByteArrayRecord stores its
 * payload and reports its failures. A raised error is stored as a level and a description, then
 * passed from listener to listener until a filter keeps it or the root is reached, while Reset
 * runs the other way, down to the descendants. The record tests cover payload editing, reading and
 * writing with and without a length prefix, and encoding through callbacks. They query the record
 * itself for pending errors, so the first half explains what the second half relies on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/base/records/byte_array_record.h"
#include "core/base/records/error_status.h"
#include "core/base/records/tagged_record.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/tests/records_test_support.h"

namespace {

struct Expected {
  uint32_t level;
  uint32_t description;
};

// Reads the stored pair whether or not it was raised, so the tests check IsRaised separately.
Expected Pending(const ErrorStatus& status) {
  return {status.Error().Level(), status.Error().Description()};
}

bool operator==(const Expected& a, const Expected& b) {
  return a.level == b.level && a.description == b.description;
}

// GoogleTest finds this through the argument's namespace and prints the pair when a comparison
// fails.
void PrintTo(const Expected& e, std::ostream* out) { *out << "(" << e.level << ", " << e.description << ")"; }

// What a fresh or reset status holds: level 0, and 511, which the description table does not
// accept as a code.
const Expected CLEAN{0, 511};

TEST(ErrorStatusTest, SettersKeepValidValuesAndReplaceTheRest) {
  // Level and description are judged independently: 3/40 keeps its 40 but stores level 511, while
  // 2/113 keeps its level and stores 80. The pair 511/511 is kept as it is, although 511 is no
  // table entry.
  struct Case {
    uint32_t level, description;
    Expected stored;
  } cases[] = {
      {2, 40, {2, 40}},    {1, 0, {1, 0}},        {2, 113, {2, 80}},   {3, 40, {511, 40}},
      {511, 511, {511, 511}}, {2, 2128, {2, 2128}}, {2, 255, {2, 80}}, {0, 554, {0, 554}},
      {2, 61, {2, 80}},    {70000, 1 << 20, {511, 80}},
  };
  for (const Case& c : cases) {
    ErrorStatus status;
    status.RaiseError(c.level, c.description);
    EXPECT_EQ(Pending(status), c.stored) << c.level << "/" << c.description;
    // Replaced values still count as a raise, and so does level 0.
    EXPECT_TRUE(status.IsRaised());
  }
}

// Counting distinct accepted codes and comparing with COUNT catches a repeated entry: it would be
// counted in COUNT but accepted once here, leaving listed one short.
TEST(ErrorStatusTest, TheDescriptionTableHasEveryCodeOnce) {
  size_t listed = 0;
  for (uint32_t code = 0; code < 4096; ++code) {
    if (IsValidAlertDescription(code)) ++listed;
  }
  EXPECT_EQ(listed, AlertDescriptionTable::COUNT);
  // A rejected code fills the record with the substitute 511/80.
  ErrorFields info;
  EXPECT_FALSE(IsValidAlertDescription(511, &info));  // the end marker is no description
  EXPECT_EQ(info.Level(), 511u);
  EXPECT_EQ(info.Description(), 80u);
  // An accepted value leaves the record alone, so its level stays at the initial 0 and does not
  // become 2.
  ErrorFields untouched;
  EXPECT_TRUE(IsValidAlertLevel(2, &untouched));
  EXPECT_FALSE(IsValidAlertLevel(3));
  EXPECT_EQ(untouched.Level(), 0u);
}

// The conversion loses detail. Out of memory has its own description, 336, and survives the round
// trip; the other two failures are stored as 511/80 and come back as plain STATUS_ERROR.
TEST(ErrorStatusTest, StatusesConvertBothWays) {
  struct Case {
    Status raised;
    Expected stored;
    Status back;
  } cases[] = {
      {STATUS_NO_MEMORY, {511, 336}, STATUS_NO_MEMORY},
      {STATUS_FILE_NOT_FOUND, {511, 80}, STATUS_ERROR},
      {STATUS_BAD_FORMAT, {511, 80}, STATUS_ERROR},
  };
  for (const Case& c : cases) {
    ErrorStatus status;
    EXPECT_EQ(status.ToStatus(), STATUS_OK);
    status.RaiseStatus(c.raised);
    EXPECT_EQ(Pending(status), c.stored);
    EXPECT_EQ(status.ToStatus(), c.back);
  }
  // ToStatus goes by the stored description, not by the raised flag, so an error that was merely
  // set converts too.
  ErrorStatus set_only;
  set_only.SetError(2, 336);
  EXPECT_FALSE(set_only.IsRaised());
  EXPECT_EQ(set_only.ToStatus(), STATUS_NO_MEMORY);
}

TEST(ErrorStatusTest, ARaiseTravelsToTheRootUnlessFiltered) {
  struct Keeper : ErrorStatus {
    // Returning true stops the error here. It has already been stored by then, which is why the
    // middle shows 2/42 below while the root stays clean.
    bool FilterError(const ErrorFields& fields) override { return fields.Description() == 42; }
  };
  ErrorStatus root;
  Keeper middle;
  ErrorStatus leaf;
  middle.ForwardAndCheck(&root);
  leaf.ForwardAndCheck(&middle);

  leaf.RaiseError(2, 20);
  EXPECT_EQ(Pending(middle), (Expected{2, 20}));
  EXPECT_EQ(Pending(root), (Expected{2, 20}));

  // Reset also reaches the middle and the leaf, so the second raise starts from a clean chain.
  root.Reset();
  leaf.RaiseError(2, 42);
  EXPECT_EQ(Pending(middle), (Expected{2, 42}));
  EXPECT_EQ(Pending(root), CLEAN);  // kept by the middle
  EXPECT_TRUE(middle.IsRaised());

  // The text travels with the error.
  root.Reset();
  ErrorFields info;
  // Description 0 is not the filtered 42, so this error passes the middle and reaches the root.
  info.Set(1, 0);
  ASSERT_EQ(info.text.Write(reinterpret_cast<const uint8_t*>("bye"), 3), STATUS_OK);
  leaf.RaiseFromInfo(info);
  ErrorFields out;
  ASSERT_TRUE(root.GetError(&out));
  EXPECT_EQ(Collect(out.text), (Bytes{'b', 'y', 'e'}));
}

TEST(ErrorStatusTest, AttachingAfterARaiseDeliversAtOnce) {
  ErrorStatus child;
  child.RaiseError(2, 47);
  ErrorStatus listener;
  // The child was raised before it had a listener. Attaching has to deliver the waiting error, or
  // a failure during setup would go unnoticed.
  child.ForwardAndCheck(&listener);
  EXPECT_TRUE(listener.IsRaised());
  EXPECT_EQ(Pending(listener), (Expected{2, 47}));

  // A merely set error is not raised and is not delivered.
  ErrorStatus quiet;
  quiet.SetError(2, 47);
  ErrorStatus other;
  quiet.ForwardAndCheck(&other);
  EXPECT_EQ(Pending(other), CLEAN);

  // Moving to another listener leaves the first one's list.
  ErrorStatus second;
  // The first listener still holds 2/47 from its own attach, so it is reset before the new raise.
  // If the old link had survived, 1/0 would show up there.
  child.ForwardAndCheck(&second);
  listener.Reset();
  child.Reset();
  child.RaiseError(1, 0);
  EXPECT_EQ(Pending(listener), CLEAN);
  EXPECT_EQ(Pending(second), (Expected{1, 0}));
}

TEST(ErrorStatusTest, ResetReachesEveryDescendantAndDestructionDetaches) {
  ErrorStatus parent;
  ErrorStatus child_a, child_b, grandchild;
  ErrorStatus::ForwardBothAndCheck(&parent, &child_a, &child_b);
  // Makes the tree two levels deep, so the reset has to recurse and not stop at the direct
  // children.
  grandchild.ForwardAndCheck(&child_a);
  grandchild.RaiseError(2, 50);
  // Set without a raise, to show that Reset clears this kind of error as well.
  child_b.SetError(1, 100);
  parent.Reset();
  for (const ErrorStatus* s : {&parent, &child_a, &child_b, &grandchild}) {
    EXPECT_EQ(Pending(*s), CLEAN);
    EXPECT_FALSE(s->IsRaised());
  }
  {
    // Attaching moves child_a away from parent, and the scope then ends with the link in place.
    // The destructor has to clear child_a's listener, or the next raise would call into a dead
    // object.
    ErrorStatus gone;
    child_a.ForwardAndCheck(&gone);
  }
  EXPECT_EQ(child_a.Listener(), nullptr);
  grandchild.RaiseError(2, 50);  // reaches child_a, which now has no listener
  EXPECT_EQ(Pending(child_a), (Expected{2, 50}));
}

TEST(ErrorStatusTest, ARecordThatCannotBeRecordedIsTold) {
  ErrorStatus status;
  ErrorFields info;
  // Neither 9 nor 99 is accepted. The caller's record receives the values as stored, not the ones
  // passed in.
  status.RaiseErrorAndRecord(9, 99, &info);
  EXPECT_EQ(Pending(status), (Expected{511, 80}));
  EXPECT_EQ(info.Level(), 511u);
  EXPECT_EQ(info.Description(), 80u);
}

TEST(ErrorStatusTest, TrappedReportsARaiseAndAReturnedFailure) {
  ErrorStatus status;
  // Trapped turns a raise inside the callback into a returned status and stores it as well.
  EXPECT_EQ(status.Trapped([] { RaiseNoMemory(); }), STATUS_NO_MEMORY);
  EXPECT_EQ(Pending(status), (Expected{511, 336}));
  status.Reset();
  // The returned status stays exact, while the stored pair is the general 511/80. A caller that
  // needs the precise reason must use the return value.
  EXPECT_EQ(status.Trapped([] { return STATUS_OUT_OF_RANGE; }), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(Pending(status), (Expected{511, 80}));
}

const uint8_t* B(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// The maximum is capped at 65535 even where the length field could hold more: three bytes could
// count to 16777215, yet 65535 is kept.
TEST(ByteArrayRecordMethodsTest, MaximaOfTheLengthForms) {
  struct Case {
    size_t field;
    uint64_t max;
    uint64_t kept;
  } cases[] = {{1, 255, 255}, {2, 65535, 65535}, {3, 16777215, 65535}, {4, 4294967291u, 65535}};
  for (const Case& c : cases) {
    ByteArrayRecord record(c.field, c.max);
    EXPECT_EQ(record.MaxLength(), c.kept);
    EXPECT_EQ(record.ChunkSize(), 16u);
  }
}

TEST(ByteArrayRecordMethodsTest, SetAppendFillEquals) {
  ByteArrayRecord a(2), b(2), empty1, empty2;
  EXPECT_TRUE(empty1.Equals(empty2));
  // The answer points at the first character not taken, here the terminator because the whole text
  // fitted.
  const char* rest = a.SetCString("abc");
  EXPECT_EQ(*rest, '\0');
  a.AppendCString(nullptr);
  a.AppendCString("de");
  EXPECT_EQ(Collect(a), (Bytes{'a', 'b', 'c', 'd', 'e'}));
  b.SetTrapped(B("abcdX"), 5);
  EXPECT_FALSE(a.Equals(b));  // same length, other bytes
  b.CopyFrom(a);
  EXPECT_TRUE(a.Equals(b));
  b.Fill(0x5A);
  EXPECT_EQ(Collect(b), Bytes(5, 0x5A));
  // Growing keeps the five old bytes and fills the two new ones with zero.
  b.ResizeTrapped(7);
  EXPECT_EQ(Collect(b), (Bytes{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0, 0}));
  // The target is also both sources, so the old five bytes must still be readable while the ten
  // are put together.
  a.ConcatenateTrapped(a, a);
  EXPECT_EQ(Collect(a).size(), 10u);
  EXPECT_FALSE(a.IsPending());
}

TEST(ByteArrayRecordMethodsTest, ARawRecordTakesTheBytesItIsGiven) {
  ByteArrayRecord raw(2);
  raw.SetRaw(true);
  raw.SetTrapped(B("xyz"), 3);
  raw.AppendTrapped(B("!"), 1);
  EXPECT_FALSE(raw.IsPending());
  // The four bytes come out without the two length bytes a non-raw record of this kind would write
  // first.
  VectorSink sink;
  ASSERT_EQ(raw.WriteTo(sink, RecordElement::WRITE_WHOLE), STATUS_OK);
  EXPECT_EQ(sink.data, (Bytes{'x', 'y', 'z', '!'}));

  // Sized 4 now: a read takes exactly four bytes.
  Bytes wire{1, 2, 3, 4, 5};
  MemoryRecordSource source(wire.data(), wire.size());
  ASSERT_EQ(raw.ReadFrom(source), STATUS_OK);
  EXPECT_EQ(Collect(raw), (Bytes{1, 2, 3, 4}));

  // Sized 0: a read takes everything left, every time.
  ByteArrayRecord rest(2);
  rest.SetRaw(true);
  // The first round reads 5 bytes and the second 4. If the length of the first had become a fixed
  // size, the second would ask for 5 and fail.
  for (int round = 0; round < 2; ++round) {
    MemoryRecordSource again(wire.data() + round, wire.size() - round);
    ASSERT_EQ(rest.ReadFrom(again), STATUS_OK);
    EXPECT_EQ(rest.Length(), wire.size() - round);
  }
}

TEST(ByteArrayRecordMethodsTest, SetFromElementTakesThePayloadOnly) {
  TaggedRecord record(7, TaggedRecord::MakeFlags(1, 2));
  ByteArrayRecord part(1);
  part.SetCString("pq");
  record.AddPart(&part);
  ByteArrayRecord copy;
  copy.SetFromElement(&record);
  EXPECT_EQ(Collect(copy), (Bytes{2, 'p', 'q'}));  // the part with its length, not the record's
  copy.SetFromElement(nullptr);
  EXPECT_EQ(copy.Length(), 0u);
}

// DER-style callbacks standing in for the crypto library's.
struct Blob {
  int size;
  int lie;  // the size answered on the second call
};
// Follows the two-call protocol: a null out asks for the size, a second call writes the bytes,
// moves the cursor past them and answers the size again.
int EncodeBlob(const Blob* blob, unsigned char** out) {
  if (out == nullptr) return blob->size;
  std::memset(*out, 0xEE, static_cast<size_t>(blob->size));
  *out += blob->size;
  return blob->lie;
}
// Keeps the length and the first byte so the test can see what arrived. It reads that byte
// unconditionally and so needs a length of at least 1.
Blob* DecodeBlob(Blob** target, const unsigned char** cursor, long length) {
  (*target)->size = static_cast<int>(length);
  (*target)->lie = (*cursor)[0];
  *cursor += length;
  return *target;
}

TEST(ByteArrayRecordMethodsTest, EncodeAndDecodeThroughCallbacks) {
  ByteArrayRecord record;
  Blob good{3, 3}, liar{3, 2}, none{0, 0};
  EXPECT_TRUE(record.EncodeWith(EncodeBlob, &good));
  EXPECT_EQ(Collect(record), Bytes(3, 0xEE));
  // The size call answers 3 and the writing call 2. The mismatch fails the encoding and empties
  // the record, so no half-trusted bytes remain.
  EXPECT_FALSE(record.EncodeWith(EncodeBlob, &liar));
  EXPECT_EQ(record.Length(), 0u);
  EXPECT_FALSE(record.EncodeWith(EncodeBlob, &none));
  // A null object succeeds with an empty payload. EncodeBlob would dereference it, so EncodeWith
  // must not call it here.
  EXPECT_TRUE(record.EncodeWith(EncodeBlob, static_cast<Blob*>(nullptr)));

  Blob decoded{0, 0};
  Blob* target = &decoded;
  EXPECT_EQ(record.DecodeWith(DecodeBlob, &target), nullptr);  // empty payload
  ASSERT_TRUE(record.EncodeWith(EncodeBlob, &good));
  EXPECT_EQ(record.DecodeWith(DecodeBlob, &target), &decoded);
  EXPECT_EQ(decoded.size, 3);
  EXPECT_EQ(decoded.lie, 0xEE);
}

TEST(ByteArrayRecordMethodsTest, AFailedReadIsReported) {
  ByteArrayRecord record(1);
  Bytes wire{5, 'a'};  // five promised, one there
  MemoryRecordSource source(wire.data(), wire.size());
  EXPECT_EQ(record.ReadFrom(source), STATUS_BAD_FORMAT);
  EXPECT_EQ(record.Error().Description(), 80u);

  ByteArrayRecord waiting(1);
  // The same short bytes from a source that may still deliver more mean waiting, not failure, so
  // no error becomes pending.
  TrickleSource trickle(wire);
  trickle.Arrive();
  EXPECT_EQ(waiting.ReadFrom(trickle), STATUS_NEED_DATA);
  EXPECT_FALSE(waiting.IsPending());
}

TEST(ByteArrayRecordMethodsTest, OutOfMemoryIsRecordedNotRaised) {
  // Static, so the captureless lambda can use it, and built before the sweep starts, so its own
  // allocation is not among those made to fail.
  static const Bytes big(300, 7);
  uint64_t runs = SweepAllocationFailures([] {
    ByteArrayRecord a, b;
    a.SetTrapped(big.data(), big.size());
    b.ConcatenateTrapped(a, a);
    bool failed = a.IsPending() || b.IsPending();
    if (failed) {
      // Whichever record failed must carry the reason; a is asked first because b is built from
      // it.
      EXPECT_EQ((a.IsPending() ? a : b).ToStatus(), STATUS_NO_MEMORY);
    } else {
      EXPECT_EQ(b.Length(), 600u);
    }
  });
  EXPECT_GT(runs, 0u);
}

}  // namespace
