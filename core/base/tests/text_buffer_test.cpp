/*
 * Exercises a growing UTF-16 text buffer, then the pool that lends such buffers and the shared
 * scratch memory behind a few free functions. The buffer cases append or write directly and
 * compare text, length and capacity with worked values. The failure cases arm CoreAllocator to
 * refuse memory, and RecoveryFrame::Run turns a raise into a status that can be compared. The
 * allocator's settings and the shared scratch pointer are process-wide, so a case that changes one
 * puts it back before it ends.
 */
#include "core/base/strings/text_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/memory/scratch_buffers.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

std::u16string Text(const TextBuffer& b) { return b.CStr(); }

TEST(TextBufferTest, NoStorageUntilTheFirstAppendEvenAnEmptyOne) {
  TextBuffer b;
  EXPECT_EQ(b.Storage(), nullptr);
  EXPECT_EQ(b.Length(), 0);
  ASSERT_EQ(b.Append(u""), STATUS_OK);
  ASSERT_NE(b.Storage(), nullptr);
  // Capacity counts units with the terminator among them, so 16 units hold at most 15 characters.
  EXPECT_EQ(b.Capacity(), 16);
  b.Free();
  EXPECT_EQ(b.Storage(), nullptr);
  ASSERT_EQ(b.AppendNarrow(nullptr), STATUS_OK);
  EXPECT_NE(b.Storage(), nullptr);
}

TEST(TextBufferTest, AppendsOfEveryKind) {
  TextBuffer b;
  ASSERT_EQ(b.Append(u"ab\0cd", 5), STATUS_OK);  // stops at the terminator
  ASSERT_EQ(b.Append(u"xyz", 2), STATUS_OK);
  ASSERT_EQ(b.AppendNarrow("caf\xE9!", 4), STATUS_OK);
  ASSERT_EQ(b.AppendChar(u'\u20AC'), STATUS_OK);
  ASSERT_EQ(b.AppendUnsigned(0), STATUS_OK);
  ASSERT_EQ(b.AppendUnsigned(4294967295u), STATUS_OK);
  EXPECT_EQ(Text(b), u"abxycaf\u00E9\u20AC04294967295");
  // The text is 20 characters here and becomes 40, which needs 41 units with the terminator. The
  // source lies in the storage being replaced, so the old block has to stay readable until its
  // text has been copied.
  ASSERT_EQ(b.Append(b.CStr()), STATUS_OK);  // its own text, across a growth
  EXPECT_EQ(Text(b), u"abxycaf\u00E9\u20AC04294967295abxycaf\u00E9\u20AC04294967295");
  uni_char* storage = b.Storage();
  b.Clear();
  EXPECT_EQ(b.Length(), 0);
  EXPECT_EQ(b.Storage(), storage);
}

TEST(TextBufferTest, GrowsInMultiplesOf16OrByDoubling) {
  struct Step {
    int total_length;
    int capacity;
  };
  // In these steps the capacity is the length plus one for the terminator, rounded up to a
  // multiple of 16: 15 needs 16 units and fits, 16 needs 17 and gets 32, 100 needs 101 and gets
  // 112.
  const Step steps[] = {{1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 48}, {100, 112}};
  TextBuffer b;
  int length = 0;
  for (const Step& step : steps) {
    std::u16string more(static_cast<size_t>(step.total_length - length), u'x');
    ASSERT_EQ(b.Append(more.c_str()), STATUS_OK);
    length = step.total_length;
    EXPECT_EQ(b.Capacity(), step.capacity) << "at length " << length;
  }

  TextBuffer doubling;
  // The setter answers the previous setting: false here, true at the end.
  EXPECT_FALSE(doubling.SetDoublingGrowth(true));
  // Going from 128 units to a length of 300, doubling gives only 256, so the need wins: 301
  // rounded up to 304.
  const Step doubled[] = {{1, 16}, {16, 32}, {32, 64}, {64, 128}, {300, 304}};
  length = 0;
  for (const Step& step : doubled) {
    std::u16string more(static_cast<size_t>(step.total_length - length), u'x');
    ASSERT_EQ(doubling.Append(more.c_str()), STATUS_OK);
    length = step.total_length;
    EXPECT_EQ(doubling.Capacity(), step.capacity) << "at length " << length;
  }
  EXPECT_TRUE(doubling.SetDoublingGrowth(false));

  TextBuffer reserved;
  ASSERT_EQ(reserved.Reserve(40), STATUS_OK);
  EXPECT_EQ(reserved.Capacity(), 48);
  EXPECT_EQ(reserved.Length(), 0);
}

TEST(TextBufferTest, CachedLengthAndDirectWrites) {
  TextBuffer b;
  ASSERT_EQ(b.Append(u"abc"), STATUS_OK);
  b.Storage()[1] = 0;  // a direct write is seen by the measured length
  EXPECT_EQ(b.Length(), 1);
  EXPECT_FALSE(b.SetCachedLength(true));
  EXPECT_EQ(b.Length(), 1);
  ASSERT_EQ(b.Reserve(20), STATUS_OK);
  // These writes leave no terminator, and the cached count still says 1. SetLength(10) has to
  // follow them, otherwise the next append would land at index 1 instead of 10.
  for (int i = 1; i < 10; ++i) b.Storage()[i] = u'z';
  b.SetLength(10);
  EXPECT_EQ(b.Length(), 10);
  ASSERT_EQ(b.Append(u"!"), STATUS_OK);
  EXPECT_EQ(Text(b), u"azzzzzzzzz!");
  EXPECT_EQ(b.Length(), 11);
  b.SetLength(1000);  // cut to the storage
  EXPECT_EQ(b.Length(), b.Capacity() - 1);
  EXPECT_TRUE(b.SetCachedLength(false));
}

// Past the small sizes an append grows the storage by half again at least,
// so a long run of them reallocates logarithmically often; a reservation
// still gets the multiple of 16 it asked for.
TEST(TextBufferTest, LongRunsOfAppendsGrowGeometrically) {
  TextBuffer b;
  uint64_t before = CoreAllocator::AllocationCount();
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(b.AppendChar(u'a' + i % 26), STATUS_OK);
  // Growth by half from 16 units passes 100001 in about 22 steps, while fixed steps of 16 would
  // take over 6000. The bound of 40 tells the two apart.
  EXPECT_LT(CoreAllocator::AllocationCount() - before, 40u);
  EXPECT_EQ(b.Length(), 100000);
  EXPECT_EQ(b.Capacity() % TextBuffer::GROWTH_UNITS, 0);
  EXPECT_EQ(b.CStr()[99999], u'a' + 99999 % 26);

  TextBuffer reserved;
  ASSERT_EQ(reserved.Append(u"x"), STATUS_OK);
  ASSERT_EQ(reserved.Reserve(1000), STATUS_OK);
  // 1000 characters and the terminator need 1001 units, and the next multiple of 16 is 1008.
  EXPECT_EQ(reserved.Capacity(), 1008);
}

// Outside cached mode the kept count is dropped whenever the storage is
// handed out, so a write made through it is still measured.
TEST(TextBufferTest, MeasuredLengthSeesWritesThroughTheStorage) {
  TextBuffer b;
  ASSERT_EQ(b.Append(u"abcdef"), STATUS_OK);
  EXPECT_EQ(b.Length(), 6);
  b.Storage()[2] = 0;
  EXPECT_EQ(b.Length(), 2);
  ASSERT_EQ(b.Append(u"Z"), STATUS_OK);
  EXPECT_EQ(Text(b), u"abZ");
  b.SetLength(1);
  EXPECT_EQ(b.Length(), 1);

  // Writes made in cached mode without SetLength count once the mode is off.
  EXPECT_FALSE(b.SetCachedLength(true));
  b.Storage()[1] = u'y';
  b.Storage()[2] = 0;
  EXPECT_EQ(b.Length(), 1);
  EXPECT_TRUE(b.SetCachedLength(false));
  EXPECT_EQ(b.Length(), 2);
}

TEST(TextBufferTest, FailedGrowthKeepsTheTextAndRaisingTwinsRaise) {
  const std::u16string longer(40, u'y');
  size_t before = CoreAllocator::BytesInUse();
  SweepAllocationFailures([&] {
    TextBuffer b;
    if (b.Append(u"old").IsError()) return;
    // Three characters plus 40 and a terminator need 44 units, more than the first 16, so this
    // append must allocate and can fail.
    Status status = b.Append(longer.c_str());
    if (status.IsError()) {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(b.Length(), 3);
      EXPECT_EQ(b.Storage()[0], u'o');
    }
  });
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);

  TextBuffer b;
  ASSERT_EQ(b.Append(u"0123456789abcde"), STATUS_OK);  // storage full
  std::function<void()> raisers[] = {
      [&] { b.AppendOrRaise(u"x"); },        [&] { b.AppendNarrowOrRaise("x"); },
      [&] { b.AppendCharOrRaise(u'x'); },    [&] { b.AppendUnsignedOrRaise(7); },
      [&] { b.ReserveOrRaise(100); },
  };
  for (auto& raiser : raisers) {
    CoreAllocator::FailNthAllocation(1, true);
    Status status = RecoveryFrame::Run(raiser);
    CoreAllocator::FailNthAllocation(0);
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(Text(b), u"0123456789abcde");
  }
}

TEST(TextBufferPoolTest, FirstFreeClearedAndTheFirstReusedWhenAllAreTaken) {
  TextBufferPool pool;
  TextBuffer* first = pool.Borrow();
  ASSERT_EQ(first->Append(u"one"), STATUS_OK);
  TextBuffer* second = pool.Borrow();
  TextBuffer* third = pool.Borrow();
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_NE(first, third);
  // With its three buffers out, the pool hands the first one over again, cleared. The text of the
  // earlier borrower is lost, so a borrower cannot count on keeping its text across further
  // borrows.
  TextBuffer* again = pool.Borrow();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Length(), 0);
  ASSERT_EQ(second->Append(u"two"), STATUS_OK);
  pool.Return(second);
  TextBuffer* reused = pool.Borrow();
  EXPECT_EQ(reused, second);
  EXPECT_EQ(reused->Length(), 0);
  pool.Free();
}

TEST(CoreScratchBuffersTest, SharedWidenCopyBorrowAndWipe) {
  EXPECT_EQ(WidenToSharedBuffer("x", -1), nullptr);
  EXPECT_EQ(BorrowTextBuffer(), nullptr);
  EXPECT_EQ(CoreNumberTextBuffer(), nullptr);
  EXPECT_EQ(CoreScratchText(), nullptr);
  auto scratch = std::make_unique<CoreScratchBuffers>();
  CoreScratchBuffers::SetShared(scratch.get());
  EXPECT_EQ(CoreNumberTextBuffer(), scratch->Text());
  EXPECT_EQ(CoreScratchText(), scratch->LargeText());

  std::string long_text(5000, 'a');
  // A count of -1 reads up to the terminator, and the 5000 characters are cut to 4096.
  uni_char* widened = WidenToSharedBuffer(long_text.c_str(), -1);
  ASSERT_EQ(widened, scratch->Text());
  EXPECT_EQ(std::u16string(widened).size(), 4096u);
  widened = WidenToSharedBuffer("path\\file", 4);
  EXPECT_EQ(std::u16string(widened), u"path");

  std::u16string wide(9000, u'b');
  uni_char* copied = UniCopyToSharedBuffer(wide.c_str());
  ASSERT_EQ(copied, scratch->LargeText());
  EXPECT_EQ(std::u16string(copied).size(), 8191u);
  EXPECT_EQ(std::u16string(UniCopyToSharedBuffer(u"prefix uri", 6)), u"prefix");

  TextBuffer* borrowed = BorrowTextBuffer();
  ASSERT_NE(borrowed, nullptr);
  ASSERT_EQ(borrowed->Append(u"text"), STATUS_OK);
  ReturnTextBuffer(borrowed);

  // The 14 bytes include the terminator. Three different buffers now hold data, the shared text
  // still having the widened path, so the wipe is checked on each kind.
  memcpy(scratch->ByteBuffer(1), "user:password", 14);
  scratch->KeyBytes()[31] = 0x5A;
  scratch->Wipe();
  EXPECT_EQ(scratch->ByteBuffer(1)[0], 0);
  EXPECT_EQ(scratch->KeyBytes()[31], 0);
  EXPECT_EQ(scratch->Text()[0], 0);

  scratch->Destroy();
  scratch.reset();
  // No SetShared(nullptr) comes before this, so tearing the object down has itself withdrawn the
  // shared pointer, and later callers get null instead of a dangling pointer.
  EXPECT_EQ(CoreScratchBuffers::Shared(), nullptr);
}

}  // namespace
