/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, with most of the weight on
 * malformed, cut and bounded input. The unbounded conversions work in two passes, one that
 * measures the output and one that writes it, and the tests require both to give the same count.
 * Bad input is replaced by U+FFFD and never makes a conversion fail. The remaining tests cover the
 * single code point reader, the fixed-size decoder and the duplicating forms, whose results the
 * caller frees.
 */
#include "core/base/strings/utf_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

// The output is sized by the measuring pass alone, so the decoder must produce exactly that many
// units. More would overrun the string, fewer would leave zeros at its end.
std::u16string Decode(const std::string& bytes) {
  int units = Utf16LengthOfUtf8(bytes.data(), static_cast<int>(bytes.size()));
  std::u16string out(static_cast<size_t>(units), u'\0');
  EXPECT_EQ(DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), out.data()), units);
  return out;
}

// A cut sequence whose bytes were valid so far gives one U+FFFD for all of them: E2 82 becomes a
// single one. When the second byte cannot follow the lead, as in E0 80 AF or ED A0 80, the lead is
// replaced alone and each remaining byte is judged afresh, which gives three.
TEST(Utf8DecodeTest, WellFormedAndMalformedSequences) {
  struct Case {
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\x80", u"\uFFFD"},                         // lone continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},               // overlong lead
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},     // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},     // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF5\x80", u"\uFFFD\uFFFD"},
      {"\xFF", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},           // cut at the end: one U+FFFD, no over-read
      {"\xE2\x82x", u"\uFFFDx"},         // cut before a new character
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},
      {std::string("\xC3\0b", 3), u"\uFFFD"},  // the text ends at a terminator
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.expected) << c.bytes;
}

TEST(Utf8DecodeTest, AsciiRunsAroundASequenceAtEveryOffset) {
  // The wide ASCII paths must hand over to the careful one exactly where a
  // sequence, a cut sequence or the terminator starts.
  for (const std::string& odd : {std::string("\xC3\xA9"), std::string("\xE2\x82\xAC"), std::string("\x80"),
                                 std::string("\xF0\x9F\x98\x80"), std::string(1, '\0')}) {
    // A zero byte ends the text, so nothing is expected for it or for the letters after it.
    std::u16string odd_units = odd[0] ? Decode(odd) : u"";
    // Moving the sequence through 40 offsets places it at each position within a wide step and
    // after differing numbers of whole steps.
    for (size_t at = 0; at < 40; ++at) {
      std::string bytes(at, 'a');
      bytes += odd;
      bytes += std::string(40 - at, 'b');
      std::u16string expected = std::u16string(at, u'a') + odd_units;
      if (odd[0]) expected += std::u16string(40 - at, u'b');
      EXPECT_EQ(Decode(bytes), expected) << "at " << at;
    }
  }
}

TEST(Utf8DecodeTest, LengthBoundIsNeverOverread) {
  // The last byte of each probe sits at the end of a heap block, so any read
  // past the given length trips AddressSanitizer.
  for (const char* probe : {"\xF0", "\xF0\x9F", "\xF0\x9F\x98", "\xE2", "\xC3"}) {
    size_t n = strlen(probe);
    char* exact = static_cast<char*>(CoreAlloc(n));
    memcpy(exact, probe, n);
    uni_char out[4];
    // Each probe is the valid start of a single sequence, so F0 9F 98 counts as one replacement
    // and not three.
    EXPECT_EQ(DecodeUtf8(exact, static_cast<int>(n), out), 1);
    EXPECT_EQ(out[0], u'\uFFFD');
    CoreFree(exact);
  }
}

// In the last row the first D83D is followed by another high surrogate, so it is replaced alone.
// The second one must still pair with DE00 and give the four bytes of U+1F600.
TEST(Utf8EncodeTest, RoundTripAndLoneSurrogates) {
  struct Case {
    std::u16string text;
    std::string expected;
  } cases[] = {
      {u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {u"\xD800", "\xEF\xBF\xBD"},        // lone high surrogate
      {u"\xDC00x", "\xEF\xBF\xBDx"},      // lone low surrogate
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    int n = static_cast<int>(c.text.size());
    int bytes = Utf8LengthOfUtf16(c.text.data(), n);
    std::string out(static_cast<size_t>(bytes), '\0');
    EXPECT_EQ(EncodeUtf8(c.text.data(), n, out.data()), bytes);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(ReadUtf16CodePointTest, JoinsPairsAndAdvances) {
  const uni_char text[] = {u'a', 0xD83D, 0xDE00, 0xDC00, 0xD800};
  const uni_char* p = text;
  int remaining = 5;
  EXPECT_EQ(ReadUtf16CodePoint(&p, &remaining), 0x61u);
  // The pair D83D DE00 joins as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and uses up two units,
  // which takes the remaining count from 4 to 2.
  EXPECT_EQ(ReadUtf16CodePoint(&p, &remaining), 0x1F600u);
  EXPECT_EQ(remaining, 2);
  EXPECT_EQ(ReadUtf16CodePoint(&p, &remaining), 0xFFFDu);
  // A high surrogate at the end of the given length is not joined with what
  // lies beyond it.
  EXPECT_EQ(ReadUtf16CodePoint(&p, &remaining), 0xFFFDu);
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(p, text + 5);
  // With nothing left the reader answers zero and moves neither the pointer nor the count.
  EXPECT_EQ(ReadUtf16CodePoint(&p, &remaining), 0u);
  EXPECT_EQ(p, text + 5);
}

TEST(Utf8DecodeToBufferTest, BoundedNeverSplitsAPair) {
  struct Case {
    const char* text;
    // The size counts units and includes the terminator. With size 3, the letter a leaves room for
    // one more unit, so a surrogate pair is dropped whole and the status reports the cut.
    int size;
    std::u16string expected;
    int written;
    Status status;
  } cases[] = {
      {"abc", 4, u"abc", 3, STATUS_OK},
      {"abcd", 4, u"abc", 3, STATUS_OUT_OF_RANGE},
      {"a\xF0\x9F\x98\x80", 3, u"a", 1, STATUS_OUT_OF_RANGE},  // the pair does not fit
      {"a\xF0\x9F\x98\x80", 4, u"a\U0001F600", 3, STATUS_OK},
      {"", 1, u"", 0, STATUS_OK},
      {nullptr, 2, u"", 0, STATUS_OK},
      {"\xC3(", 8, u"\uFFFD(", 2, STATUS_OK},
  };
  for (const Case& c : cases) {
    // One unit more than the largest size in the table, so that the guard unit at index size
    // exists in every case.
    uni_char buffer[9];
    for (auto& u : buffer) u = u'#';
    // Preset to an error so that a call which forgets to write the status is noticed.
    Status status = STATUS_ERROR;
    EXPECT_EQ(Utf8DecodeToBuffer(c.text, buffer, c.size, &status), c.written);
    EXPECT_EQ(std::u16string(buffer), c.expected);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(buffer[c.size], u'#') << "wrote past the size";
  }
  uni_char untouched = u'#';
  // A size of zero leaves no room even for the terminator, so nothing may be written. The status
  // pointer may be null.
  EXPECT_EQ(Utf8DecodeToBuffer("a", &untouched, 0, nullptr), 0);
  EXPECT_EQ(untouched, u'#');
}

// Null gives null, but an empty text gives a real block holding only a terminator. The caller can
// thus tell failure or null input from empty text, and must free the block with CoreFree.
TEST(UtfDupTest, NullEmptyAndOutOfMemory) {
  EXPECT_EQ(Utf8ToUtf16Dup(nullptr), nullptr);
  EXPECT_EQ(Utf16ToUtf8Dup(nullptr), nullptr);
  uni_char* empty = Utf8ToUtf16Dup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  CoreFree(empty);
  char* empty8 = Utf16ToUtf8Dup(u"");
  ASSERT_NE(empty8, nullptr);
  EXPECT_EQ(empty8[0], 0);
  CoreFree(empty8);

  size_t before = CoreAllocator::BytesInUse();
  uint64_t failures = SweepAllocationFailures([] {
    uni_char* wide = Utf8ToUtf16Dup("\xC3\xA9t\xC3\xA9");
    if (wide) {
      EXPECT_EQ(std::u16string(wide), u"\u00E9t\u00E9");
    }
    char* narrow = Utf16ToUtf8Dup(u"\u00E9t\u00E9");
    if (narrow) {
      EXPECT_STREQ(narrow, "\xC3\xA9t\xC3\xA9");
    }
    // Either pointer may be null here, since one conversion can fail while the other succeeds.
    CoreFree(wide);
    CoreFree(narrow);
  });
  // Two failing runs fit one allocation in each of the two conversions. The byte count below shows
  // that a failure in one does not leak the other's block.
  EXPECT_EQ(failures, 2u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
