/*
 * Checks what an encoder does with characters its charset lacks: write a replacement, write a
 * numeric reference, or stop. A Latin1Encoder limited to US-ASCII serves as the subject, so even
 * U+00E9 has no code. The tests set the switches first, convert, and then read the error count and
 * the list of unconvertible units, both of which count UTF-16 units and not characters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/encodings/charsets/tests/converter_test_support.h"
#include "core/encodings/charsets/unicode_converters.h"

using charsets_test::Encode;

namespace {

struct FallbackCase {
  const char* name;
  bool entities;
  std::u16string text;
  std::string bytes;
  int errors;
  std::u16string kept;
};

TEST(EncoderFallback, WritesReplacementOrReference) {
  const std::u16string lone_high(1, char16_t(0xD800));
  const std::u16string lone_low(1, char16_t(0xDC00));
  // A surrogate pair gives one "?" but two errors and two kept units. With references on, the pair
  // is joined first, so U+1F600 becomes 128512, and nothing is counted or kept. A lone surrogate
  // is no character to refer to, so it falls back to "?" even then.
  const FallbackCase cases[] = {
      {"euro", false, u"\u20AC", "?", 1, u"\u20AC"},
      {"pair", false, u"\U0001F600", "?", 2, u"\U0001F600"},
      {"euro as reference", true, u"\u20AC", "&#8364;", 0, u""},
      {"pair as reference", true, u"\U0001F600", "&#128512;", 0, u""},
      {"highest as reference", true, u"\U0010FFFF", "&#1114111;", 0, u""},
      {"lone low is no reference", true, lone_low, "?", 1, lone_low},
      {"lone high before text", true, lone_high + u"x", "?x", 1, lone_high},
      {"lone high before another", false, lone_high + u"\u20AC", "??", 2, lone_high + u"\u20AC"},
  };
  for (const FallbackCase& c : cases) {
    // Ten bytes is the length of "&#1114111;", the longest reference in the table; with less room
    // Encode would make no progress and give up early.
    for (int room : {10, 11, 64}) {
      SCOPED_TRACE(testing::Message() << c.name << " room " << room);
      Latin1Encoder encoder(Latin1Encoder::US_ASCII_LIMIT);
      encoder.SetEntityFallback(c.entities);
      EXPECT_EQ(Encode(encoder, c.text, room), c.bytes);
      EXPECT_EQ(encoder.ErrorCount(), c.errors);
      std::u16string kept;
      for (int i = 0; i < encoder.UnconvertibleCount(); ++i) kept.push_back(encoder.UnconvertibleAt(i));
      EXPECT_EQ(kept, c.kept);
    }
  }
}

TEST(EncoderFallback, ReferenceThatDoesNotFitStopsBeforeTheCharacter) {
  Latin1Encoder encoder(Latin1Encoder::US_ASCII_LIMIT);
  encoder.SetEntityFallback(true);
  const std::u16string text = u"ab\u20AC";
  char out[8];
  int consumed = 0;
  // "ab" takes 2 of the 8 bytes, and the 7 of "&#8364;" don't fit in the 6 left. The reference is
  // not split: the call ends with 4 input bytes, two units, consumed.
  EXPECT_EQ(encoder.Convert(text.data(), 6, out, 8, &consumed), 2);
  EXPECT_EQ(consumed, 4);
  EXPECT_GE(encoder.LongestCharBytes(), 7);
}

TEST(EncoderFallback, KeepsTheFirstSixteenUnitsAndAPairStartingInTheLast) {
  Latin1Encoder encoder(Latin1Encoder::US_ASCII_LIMIT);
  std::u16string text(15, u'\u0100');
  text += u"\U0001F600\u0101\u0102";
  // Fifteen single units, one pair and two more units make 18 marks but 15 + 2 + 2 = 19 errors.
  // The pair falls on indexes 15 and 16, so its second half takes the one extra slot, and U+0101
  // and U+0102 are not kept.
  EXPECT_EQ(Encode(encoder, text), std::string(18, '?'));
  EXPECT_EQ(encoder.ErrorCount(), 19);
  ASSERT_EQ(encoder.UnconvertibleCount(), CharsetEncoder::UNCONVERTIBLE_SLOTS);
  EXPECT_EQ(encoder.UnconvertibleAt(15), 0xD83D);
  EXPECT_EQ(encoder.UnconvertibleAt(16), 0xDE00);

  Latin1Encoder other(Latin1Encoder::US_ASCII_LIMIT);
  Encode(other, std::u16string(20, u'\u0100'));
  EXPECT_EQ(other.ErrorCount(), 20);
  EXPECT_EQ(other.UnconvertibleCount(), CharsetEncoder::UNCONVERTIBLE_KEPT);
}

TEST(EncoderFallback, ResetClearsCountsAndListButKeepsTheSettings) {
  Latin1Encoder encoder(Latin1Encoder::US_ASCII_LIMIT);
  encoder.SetEntityFallback(true);
  encoder.SetStopAtUnconvertible(true);
  const std::u16string text = u"\u0100";
  char out[16];
  int consumed = 0;
  // With both settings on, stopping wins over writing a reference.
  encoder.Convert(text.data(), 2, out, 16, &consumed);
  ASSERT_TRUE(encoder.StoppedAtUnconvertible());
  encoder.Reset();
  EXPECT_FALSE(encoder.StoppedAtUnconvertible());
  EXPECT_EQ(encoder.ErrorCount(), 0);
  EXPECT_EQ(encoder.UnconvertibleCount(), 0);
  EXPECT_TRUE(encoder.EntityFallback());
  // With stopping off, the same unit now comes out as a reference, which shows that the entity
  // setting outlived Reset.
  encoder.SetStopAtUnconvertible(false);
  EXPECT_EQ(encoder.Convert(text.data(), 2, out, 16, &consumed), 6);
  EXPECT_EQ(std::string(out, 6), "&#256;");
}

TEST(EncoderFallback, StopAtUnconvertibleEndsTheRunBeforeTheUnit) {
  Latin1Encoder encoder(Latin1Encoder::US_ASCII_LIMIT);
  encoder.SetStopAtUnconvertible(true);
  const std::u16string text = u"ab\u00E9cd";
  char out[16];
  int consumed = 0;
  // The stop leaves U+00E9 out of the consumed count, 4 bytes for "ab", although the unit is
  // already in the list.
  EXPECT_EQ(encoder.Convert(text.data(), 10, out, 16, &consumed), 2);
  EXPECT_EQ(consumed, 4);
  EXPECT_TRUE(encoder.StoppedAtUnconvertible());
  ASSERT_EQ(encoder.UnconvertibleCount(), 1);
  EXPECT_EQ(encoder.UnconvertibleAt(0), 0x00E9);
}

}  // namespace
