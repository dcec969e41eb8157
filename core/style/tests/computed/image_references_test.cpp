/*
 * Checks the table that numbers image address texts and gives them back from a 32-bit word. The
 * upper bits pick the text and bit zero carries the sheet mark. The table is shared by the tests,
 * so they compare words with each other instead of expecting fixed numbers.
 */
#include "core/style/computed/image_references.h"

#include <gtest/gtest.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

TEST(ImageReferencesTest, EqualTextsShareAWordAndTheSheetMarkRidesInBitZero) {
  const uint32_t first = ImageReferenceWord(u"http://a.test/tile.png", false);
  const uint32_t again = ImageReferenceWord(u"http://a.test/tile.png", true);
  const uint32_t other = ImageReferenceWord(u"data:image/png;base64,AAAA", false);
  // Words 0 and 1 both mean no image, so the first real word is 2.
  ASSERT_GE(first, 2u);
  EXPECT_EQ(first & 1u, 0u);
  EXPECT_EQ(again, first | 1u);
  EXPECT_NE(other & ~1u, first);
  EXPECT_EQ(ImageReferenceText(first), u"http://a.test/tile.png");
  EXPECT_EQ(ImageReferenceText(again), u"http://a.test/tile.png");
  EXPECT_EQ(ImageReferenceText(other), u"data:image/png;base64,AAAA");
}

TEST(ImageReferencesTest, NoTextAndUnknownWordsMeanNoImage) {
  EXPECT_EQ(ImageReferenceWord(nullptr, true), 0u);
  EXPECT_EQ(ImageReferenceWord(u"", false), 0u);
  for (uint32_t word : {0u, 1u, 0x7FFFFFFEu, 0xFFFFFFFFu}) {
    EXPECT_TRUE(ImageReferenceText(word).empty()) << word;
  }
}

TEST(ImageReferencesTest, ForgettingTheTextsGivesTheirMemoryBackAndNumbersAnew) {
  // Emptying the table first makes the byte count below a baseline without stored texts.
  ForgetImageReferences();
  const size_t in_use = CoreAllocator::BytesInUse();
  const uint32_t first = ImageReferenceWord(u"http://a.test/forgotten.png", false);
  ASSERT_GE(first, 2u);
  EXPECT_NE(ImageReferenceWord(u"http://a.test/second.png", false), first);
  ForgetImageReferences();
  EXPECT_EQ(CoreAllocator::BytesInUse(), in_use);
  EXPECT_TRUE(ImageReferenceText(first).empty());
  // Numbers are reused after forgetting, so a word kept across that call can come to name another
  // text.
  EXPECT_EQ(ImageReferenceWord(u"http://a.test/again.png", true), first | 1u);
  EXPECT_EQ(ImageReferenceText(first), u"http://a.test/again.png");
  ForgetImageReferences();
}

TEST(ImageReferencesTest, OutOfMemoryGivesNoImageAndKeepsNothingHalfMade) {
  // The text must be new to the table: one already held could be found without allocating, leaving
  // the sweep nothing to fail.
  const char16_t* text = u"http://a.test/only-after-failures.png";
  const uint64_t failed = SweepAllocationFailures([&] {
    const uint32_t word = ImageReferenceWord(text, false);
    if (CoreAllocator::InjectedFailureHit()) {
      EXPECT_EQ(word, 0u);
    } else {
      EXPECT_EQ(ImageReferenceText(word), text);
    }
  });
  EXPECT_GE(failed, 1u);
  EXPECT_EQ(ImageReferenceText(ImageReferenceWord(text, false)), text);
}

}  // namespace
