#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/base/unicode/text_shaping.h"

namespace {

// Copies the result out before returning, because the next call reuses the same buffer. A failed
// call records a test failure and yields an empty string, so it cannot pass for the empty case
// unnoticed.
std::u16string Shape(TextShapingBuffer& buffer, const std::u16string& text) {
  const uni_char* shaped = nullptr;
  size_t length = 0;
  Status status = ShapeTextRun(buffer, text.data(), text.size(), &shaped, &length);
  EXPECT_EQ(status, STATUS_OK);
  return status.IsOk() ? std::u16string(shaped, length) : std::u16string();
}

struct ShapingCase {
  const char* what;
  std::u16string text;
  std::u16string shaped;
};

// The output may be shorter than the input or in another order. Beh, yeh, teh become initial,
// medial and final forms, while lam and alef merge into one unit and a mark between them ends up
// after the ligature. In the ksha case the sign U+093F passes the whole conjunct of three units,
// not just the nearest consonant.
TEST(ShapeTextRunTest, ArabicAndDevanagariRuns) {
  const ShapingCase cases[] = {
      {"beh yeh teh", u"\u0628\u064A\u062A", u"\uFE91\uFEF4\uFE96"},
      {"lone letters", u"\u0628 \u0628", u"\uFE8F \uFE8F"},
      {"alef joins only back", u"\u0628\u0627\u0628\u0627", u"\uFE91\uFE8E\uFE91\uFE8E"},
      {"marks are transparent", u"\u0628\u064E\u064A\u062A", u"\uFE91\u064E\uFEF4\uFE96"},
      {"isolated lam alef", u"\u0644\u0627", u"\uFEFB"},
      {"joined lam alef", u"\u0628\u0644\u0627", u"\uFE91\uFEFC"},
      {"lam alef with madda", u"\u0644\u0622", u"\uFEF5"},
      {"mark between lam and alef", u"\u0644\u064E\u0627", u"\uFEFB\u064E"},
      {"lam alone at the end", u"\u0628\u0644", u"\uFE91\uFEDE"},
      {"zwnj breaks the join", u"\u0628\u200C\u064A", u"\uFE8F\u200C\uFEF1"},
      {"zwj asks for a join", u"\u0628\u200D", u"\uFE91\u200D"},
      {"tatweel joins", u"\u0640\u0628", u"\u0640\uFE90"},
      {"latin passes", u"abc", u"abc"},
      {"ka i", u"\u0915\u093F", u"\u093F\u0915"},
      {"conjunct ksha i", u"\u0915\u094D\u0937\u093F", u"\u093F\u0915\u094D\u0937"},
      {"hindi", u"\u0939\u093F\u0928\u094D\u0926\u0940", u"\u093F\u0939\u0928\u094D\u0926\u0940"},
      {"nukta stays with its consonant", u"\u0915\u093C\u093F", u"\u093F\u0915\u093C"},
      {"sign after another vowel stays", u"\u0915\u093E\u093F", u"\u0915\u093E\u093F"},
      {"sign at the start stays", u"\u093F\u0915", u"\u093F\u0915"},
      {"after a ligature", u"\u0644\u0627\u0915\u093F", u"\uFEFB\u093F\u0915"},
      {"empty", u"", u""},
  };
  // One buffer serves all the cases, so text left over from an earlier run would show up in a
  // later comparison.
  TextShapingBuffer buffer;
  for (const ShapingCase& test : cases) {
    EXPECT_EQ(Shape(buffer, test.text), test.shaped) << test.what;
  }
}

TEST(ShapeTextRunTest, BadArgumentsAndEmptyRuns) {
  TextShapingBuffer buffer;
  // Stale values prove that the failing call itself resets both outputs.
  const uni_char* shaped = u"stale";
  size_t length = 9;
  EXPECT_EQ(ShapeTextRun(buffer, nullptr, 3, &shaped, &length), STATUS_ERROR);
  EXPECT_EQ(shaped, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(ShapeTextRun(buffer, u"a", 1, nullptr, &length), STATUS_ERROR);
  EXPECT_EQ(ShapeTextRun(buffer, u"a", 1, &shaped, nullptr), STATUS_ERROR);
  // A null text is acceptable when its length is zero, and the result pointer is still not null.
  ASSERT_EQ(ShapeTextRun(buffer, nullptr, 0, &shaped, &length), STATUS_OK);
  EXPECT_NE(shaped, nullptr);
  EXPECT_EQ(length, 0u);
}

TEST(ShapeTextRunTest, OutOfMemoryAnswersMinusTwoAndLeavesNothing) {
  const std::u16string text = u"\u0628\u0644\u0627 \u0915\u094D\u0937\u093F";
  uint64_t failures = SweepAllocationFailures([&] {
    // The buffer is created inside the lambda so that each run starts without storage and has to
    // allocate.
    TextShapingBuffer buffer;
    const uni_char* shaped = nullptr;
    size_t length = 0;
    Status status = ShapeTextRun(buffer, text.data(), text.size(), &shaped, &length);
    if (status.IsOk()) {
      EXPECT_EQ(std::u16string(shaped, length), u"\uFE91\uFEFC \u093F\u0915\u094D\u0937");
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(shaped, nullptr);
      EXPECT_EQ(length, 0u);
      // A failed run must leave no half-shaped text in the buffer.
      EXPECT_EQ(buffer.Length(), 0u);
    }
  });
  // At least one run has to fail, otherwise the error branch above was not tested.
  EXPECT_GE(failures, 1u);
}

TEST(TextShapingBufferTest, GrowsKeepsTextAndRefusesImpossibleSizes) {
  TextShapingBuffer buffer;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(buffer.Append(static_cast<uni_char>(u'a' + i % 26)), STATUS_OK);
  ASSERT_EQ(buffer.Insert(0, u'#'), STATUS_OK);
  EXPECT_EQ(buffer.Insert(buffer.Length() + 1, u'!'), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(buffer.Length(), 1001u);
  EXPECT_EQ(buffer.Data()[0], u'#');
  // The insertion at the front moved each letter up by one, so index 1000 holds the letter
  // appended for i = 999. 999 % 26 is 11, which is the letter l.
  EXPECT_EQ(buffer.Data()[1000], static_cast<uni_char>(u'a' + 999 % 26));

  size_t capacity = buffer.Capacity();
  // With two-byte units, SIZE_MAX / 2 units still have a byte count that fits size_t but can't be
  // allocated, while SIZE_MAX units would wrap in the multiplication. Both must fail and leave
  // capacity and text as they were.
  EXPECT_EQ(buffer.Reserve(SIZE_MAX / 2), STATUS_NO_MEMORY);
  EXPECT_EQ(buffer.Reserve(SIZE_MAX), STATUS_NO_MEMORY);
  EXPECT_EQ(buffer.Capacity(), capacity);
  EXPECT_EQ(buffer.Data()[0], u'#');

  // The failure is armed before the spare capacity is filled. Those appends must not allocate, so
  // the failure waits for the append that has to grow the buffer, and that one must leave length
  // and text unchanged.
  CoreAllocator::FailNthAllocation(1);
  while (buffer.Length() < buffer.Capacity()) ASSERT_EQ(buffer.Append(u'x'), STATUS_OK);
  EXPECT_EQ(buffer.Append(u'y'), STATUS_NO_MEMORY);
  CoreAllocator::FailNthAllocation(0);
  EXPECT_EQ(buffer.Length(), buffer.Capacity());
  EXPECT_EQ(buffer.Data()[buffer.Length() - 1], u'x');

  buffer.Release();
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_EQ(buffer.Capacity(), 0u);
}

TEST(NeedsTextShapingTest, ShapingBlocksAndJoiners) {
  const struct {
    uni_char c;
    bool needs;
  } cases[] = {
      {u'a', false},   {0x05FF, false}, {0x0600, true},  {0x06FF, true},  {0x0700, true},
      {0x074F, true},  {0x0750, true},  {0x077F, true},  {0x0780, false}, {0x089F, false},
      {0x08A0, true},  {0x08FF, true},  {0x0900, true},  {0x097F, true},  {0x0980, false},
      {0x200B, false}, {0x200C, true},  {0x200D, true},  {0x200E, false}, {0xFE91, false},
  };
  for (const auto& test : cases) {
    // The tested character stands between two plain letters, so the scan must look past the first
    // unit and the answer depends on the middle one alone.
    uni_char text[3] = {u'x', test.c, u'y'};
    EXPECT_EQ(NeedsTextShaping(text, 3), test.needs) << std::hex << "U+" << int(test.c);
  }
  const uni_char arabic[] = {0x0628};
  // The length decides, not the content: an Arabic letter beyond a length of zero is not looked
  // at. A null text needs no shaping whatever its length.
  EXPECT_FALSE(NeedsTextShaping(arabic, 0));
  EXPECT_FALSE(NeedsTextShaping(nullptr, 5));
}

}  // namespace
