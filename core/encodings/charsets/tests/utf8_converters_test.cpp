/*
 * Tests the UTF-8 decoder and encoder, above all on malformed input and on buffers that end in the
 * middle of a character. The tables run through the shared Decode and Encode helpers at several
 * sizes; the other tests call Convert directly and check both its result and the consumed count,
 * in bytes. Both converters carry an unfinished character from one call to the next, so the order
 * of calls on one object matters.
 */
#include "core/encodings/charsets/utf8_converters.h"

#include <gtest/gtest.h>

#include "core/encodings/charsets/tests/converter_test_support.h"

using charsets_test::Bytes;
using charsets_test::Decode;
using charsets_test::Encode;

namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
  int errors;
};

TEST(Utf8Decoder, DecodesAndReplacesBadSequencesWhateverTheSplit) {
  // An overlong, surrogate or out-of-range form gives one U+FFFD for the whole sequence, not one
  // per byte. A byte that breaks a sequence is read again on its own: in C3 28 the 28 still comes
  // out as "(".
  const DecodeCase cases[] = {
      {"ascii and two to four bytes", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600", 0},
      {"second byte read again", Bytes({0xC3, 0x28}), u"\uFFFD(", 1},
      {"overlong three bytes", Bytes({0xE0, 0x80, 0x80}), u"\uFFFD", 1},
      {"overlong two bytes from C0", Bytes({0xC0, 0xAF}), u"\uFFFD", 1},
      {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), u"\uFFFD", 1},
      {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD", 1},
      {"five-byte form is one replacement", Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), u"\uFFFD", 1},
      {"six-byte form is one replacement", Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), u"\uFFFD", 1},
      {"stray continuation, FE and FF", Bytes({0x80, 0xFE, 0xFF, 'x'}), u"\uFFFD\uFFFD\uFFFDx", 3},
      {"cut sequence before a quote", Bytes({0xE2, 0x82, '"'}), u"\uFFFD\"", 1},
      {"lead after a lead", Bytes({0xE2, 0xC3, 0xA9}), u"\uFFFD\u00E9", 1},
      {"highest character", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF", 0},
  };
  // Shared by all cases and sizes, so a sequence or error count surviving the end of one run would
  // show in the next.
  Utf8Decoder decoder;
  for (const DecodeCase& c : cases) {
    for (int piece : {0, 1, 2, 3}) {
      for (int room : {1, 2, 64}) {
        SCOPED_TRACE(testing::Message() << c.name << " piece " << piece << " room " << room);
        charsets_test::Decoded decoded = Decode(decoder, c.bytes, piece, room);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.errors, c.errors);
      }
    }
  }
}

TEST(Utf8Decoder, PairWithRoomForOneUnitLeavesTheLowHalfForTheNextCall) {
  Utf8Decoder decoder;
  const std::string bytes = Bytes({0xF0, 0x9F, 0x98, 0x80, 'z'});
  uni_char out[2] = {};
  int consumed = 0;
  // The four bytes are used up although only D83D fits. DE00 waits in the decoder and is written
  // before the "z" of the next call.
  EXPECT_EQ(decoder.Convert(bytes.data(), 5, out, 2, &consumed), 2);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(out[0], 0xD83D);
  EXPECT_EQ(decoder.Convert(bytes.data() + 4, 1, out, 4, &consumed), 4);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(out[0], 0xDE00);
  EXPECT_EQ(out[1], 'z');
}

TEST(Utf8Decoder, TooSmallDestinationConsumesNothing) {
  Utf8Decoder decoder;
  int consumed = -1;
  uni_char out[1];
  // One byte of room is half a unit, so nothing is written and the input stays with the caller.
  EXPECT_EQ(decoder.Convert("ab", 2, out, 1, &consumed), 0);
  EXPECT_EQ(consumed, 0);
}

TEST(Utf8Decoder, MeasuringAnswersWhatConvertingWrites) {
  const std::string bytes = Bytes({'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80, 0xC3, 0x28, 0xE2});
  Utf8Decoder measuring;
  int consumed = 0;
  // Six units make twelve bytes: "a", U+00E9, the two halves of the pair, U+FFFD for the broken
  // C3, and "(". The final E2 is consumed but adds nothing yet.
  EXPECT_EQ(measuring.Convert(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0, &consumed), 12);
  EXPECT_EQ(consumed, static_cast<int>(bytes.size()));
  EXPECT_EQ(measuring.ErrorCount(), 1);
  // The cut sequence at the end is held by both alike.
  EXPECT_EQ(measuring.Convert("\x82\xAC", 2, nullptr, 0, &consumed), 2);
}

TEST(Utf8Decoder, ResetForgetsAHeldSequenceAndTheErrors) {
  Utf8Decoder decoder;
  uni_char out[4];
  int consumed = 0;
  decoder.Convert("\xFF\xE2\x82", 3, out, 8, &consumed);
  ASSERT_EQ(decoder.ErrorCount(), 1);
  decoder.Reset();
  EXPECT_EQ(decoder.ErrorCount(), 0);
  // Two bytes mean that only the "A" was written; a surviving E2 82 would have put U+FFFD in front
  // of it.
  EXPECT_EQ(decoder.Convert("A", 1, out, 8, &consumed), 2);
  EXPECT_EQ(out[0], 'A');
}

struct EncodeCase {
  const char* name;
  std::u16string text;
  std::string bytes;
  int errors;
};

TEST(Utf8Encoder, EncodesAndReplacesLoneSurrogates) {
  const EncodeCase cases[] = {
      {"one to four bytes", u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0},
      {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD", 1},
      // The unit after a lone high surrogate is kept.
      {"high surrogate then A", std::u16string{char16_t(0xD800), u'A'}, "\xEF\xBF\xBD" "A", 1},
      {"two high surrogates then a low", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80", 1},
      {"trailing high surrogate dropped", std::u16string{u'x', char16_t(0xD800)}, "x", 0},
  };
  for (const EncodeCase& c : cases) {
    for (int room : {4, 5, 64}) {
      SCOPED_TRACE(testing::Message() << c.name << " room " << room);
      Utf8Encoder encoder;
      EXPECT_EQ(Encode(encoder, c.text, room), c.bytes);
      EXPECT_EQ(encoder.ErrorCount(), c.errors);
      // A trailing high surrogate is held for a low half that may still come, so the encoder
      // writes nothing for it and the measured size is not compared.
      if (c.text.back() != 0xD800) {
        EXPECT_EQ(Utf8Encoder::BytesNeeded(reinterpret_cast<const uni_char*>(c.text.data()),
                                           static_cast<int>(2 * c.text.size())),
                  static_cast<int>(c.bytes.size()));
      }
    }
  }
}

TEST(Utf8Encoder, CharacterThatDoesNotFitStopsBeforeIt) {
  Utf8Encoder encoder;
  const std::u16string text = u"a\u20AC";
  char out[3];
  int consumed = 0;
  // After the "a" two bytes are left, but U+20AC needs three. The encoder writes no part of it and
  // leaves the unit unconsumed, to be offered again.
  EXPECT_EQ(encoder.Convert(text.data(), 4, out, 3, &consumed), 1);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(encoder.Convert(text.data() + 1, 2, out, 2, &consumed), 0);
  EXPECT_EQ(consumed, 0);
}

TEST(Utf8Encoder, LongestCharBytesCoversAPendingPair) {
  Utf8Encoder encoder;
  EXPECT_EQ(encoder.LongestCharBytes(), 3);
  const char16_t high = 0xD83D;
  char out[4];
  int consumed = 0;
  encoder.Convert(&high, 2, out, 4, &consumed);
  // A single unit takes at most three bytes, but a held high surrogate may become a four-byte
  // character. The answer changes with the state, so it has to be asked again after a call.
  EXPECT_EQ(encoder.LongestCharBytes(), 4);
  const char16_t low = 0xDE00;
  EXPECT_EQ(encoder.Convert(&low, 2, out, 4, &consumed), 4);
}

}  // namespace
