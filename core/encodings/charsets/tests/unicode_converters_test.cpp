/*
 * Tests the Latin-1, UTF-16, UTF-32 and UTF-7 converters in both directions. Tables of cases go
 * through the shared Decode and Encode helpers with varying input pieces and output room, since
 * the result must not depend on where a buffer ends. Separate tests call Convert, Finish and Reset
 * directly to pin down what a converter holds between calls: byte order, half a surrogate pair,
 * unwritten bits or a pending mark. Sizes passed to Convert, its result and the consumed count are
 * in bytes, also on the UTF-16 side.
 */
#include "core/encodings/charsets/unicode_converters.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/encodings/charsets/tests/converter_test_support.h"

using charsets_test::Bytes;
using charsets_test::Decode;
using charsets_test::Encode;

namespace {

const std::u16string LONE_HIGH(1, char16_t(0xD800));

enum Kind { LATIN1, UTF16, UTF16BE, UTF16LE, UTF32, UTF32BE, UTF32LE, UTF7 };

Own<CharsetDecoder> MakeDecoder(Kind kind) {
  switch (kind) {
    case LATIN1:
      return MakeOwn<Latin1Decoder>();
    case UTF16:
      return MakeOwn<Utf16Decoder>();
    case UTF16BE:
      return MakeOwn<Utf16BeDecoder>();
    case UTF16LE:
      return MakeOwn<Utf16LeDecoder>();
    case UTF32:
      return MakeOwn<Utf32Decoder>();
    case UTF32BE:
      return MakeOwn<Utf32BeDecoder>();
    case UTF32LE:
      return MakeOwn<Utf32LeDecoder>();
    case UTF7:
      return MakeOwn<Utf7Decoder>();
  }
  // Reached only for a value outside the enum; the switch has no default.
  return nullptr;
}

struct DecodeCase {
  const char* name;
  Kind kind;
  std::string bytes;
  std::u16string text;
  int errors;
};

TEST(UnicodeDecoders, DecodeWhateverTheSplit) {
  // Without a mark, UTF-16 is taken as big-endian unless the start looks like little-endian ASCII:
  // 68 00 gives "h", but E9 00 gives U+E900. In UTF-7, "AOk" carries 18 bits, U+00E9 and two zero
  // bits. "AOl" ends in 01 instead, and those non-zero leftover bits count as an error; they yield
  // U+FFFD when a hyphen closes the run, but no character before "!".
  const DecodeCase cases[] = {
      {"latin-1 high half", LATIN1, Bytes({'a', 0x80, 0xE9, 0xFF}), u"a\u0080\u00E9\u00FF", 0},
      {"utf-16 without a mark, little-endian ascii", UTF16, Bytes({0x68, 0, 0x69, 0}), u"hi", 0},
      {"utf-16 without a mark, big-endian", UTF16, Bytes({0, 0x68, 0, 0x69}), u"hi", 0},
      {"utf-16 little-endian mark", UTF16, Bytes({0xFF, 0xFE, 0x68, 0}), u"h", 0},
      {"utf-16 big-endian mark", UTF16, Bytes({0xFE, 0xFF, 0x20, 0xAC}), u"\u20AC", 0},
      {"utf-16 non-ascii without a mark is big-endian", UTF16, Bytes({0xE9, 0x00, 0x41, 0x00}), u"\uE900\u4100",
       0},
      {"utf-16be pair", UTF16BE, Bytes({0xD8, 0x3D, 0xDE, 0x00}), u"\U0001F600", 0},
      {"utf-16le odd byte at the end", UTF16LE, Bytes({0x41, 0, 0x42, 0, 0x43}), u"AB\uFFFD", 1},
      // Lone surrogates as python's "replace" decodes them.
      {"utf-16be lone high before text", UTF16BE, Bytes({0xD8, 0x00, 0, 0x41}), u"\uFFFDA", 1},
      {"utf-16le lone low", UTF16LE, Bytes({0x41, 0, 0x00, 0xDC, 0x42, 0}), u"A\uFFFDB", 1},
      {"utf-16le two highs then a low", UTF16LE, Bytes({0x00, 0xD8, 0x3D, 0xD8, 0x00, 0xDE}),
       u"\uFFFD\U0001F600", 1},
      {"utf-16be high at the end", UTF16BE, Bytes({0, 0x41, 0xD8, 0x3D}), u"A\uFFFD", 1},
      {"utf-16 pair after a mark", UTF16, Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xDC}),
       u"\U0001F600\uFFFD", 1},
      {"utf-32 without a mark, big-endian", UTF32, Bytes({0, 1, 0xF6, 0}), u"\U0001F600", 0},
      {"utf-32 without a mark, little-endian", UTF32, Bytes({0x41, 0, 0, 0, 0x42, 0, 0, 0}), u"AB", 0},
      {"utf-32 big-endian mark", UTF32, Bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 0x41}), u"A", 0},
      {"utf-32 little-endian mark", UTF32, Bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}), u"A", 0},
      {"utf-32 beyond U+10FFFF and a surrogate", UTF32BE, Bytes({0, 0x11, 0, 0, 0, 0, 0xD8, 0, 0, 0, 0, 0x41}),
       u"\uFFFD\uFFFDA", 2},
      {"utf-32le pair", UTF32LE, Bytes({0x00, 0xF6, 0x01, 0x00}), u"\U0001F600", 0},
      {"utf-32 cut group at the end", UTF32LE, Bytes({0x41, 0, 0, 0, 0x42, 0}), u"A\uFFFD", 1},
      {"utf-7 character", UTF7, "+AOk-", u"\u00E9", 0},
      {"utf-7 plus sign", UTF7, "1+-1", u"1+1", 0},
      {"utf-7 ended by a full stop", UTF7, "+AOk.", u"\u00E9.", 0},
      {"utf-7 pair passes through", UTF7, "+2D3eAA-", u"\U0001F600", 0},
      {"utf-7 leftover bits", UTF7, "+AOl-", u"\u00E9\uFFFD", 1},
      {"utf-7 leftover bits before text", UTF7, "+AOl!", u"\u00E9!", 1},
      {"utf-7 eight-bit byte", UTF7, Bytes({'+', 'A', 0xE9, 'O', 'k', '-'}), u"\uFFFD\u00E9", 1},
      {"utf-7 direct text", UTF7, "Hi, Mom -\n", u"Hi, Mom -\n", 0},
  };
  for (const DecodeCase& c : cases) {
    // One decoder serves all the piece and room combinations of a case, so anything left over from
    // one run would spoil the text or error count of the next.
    Own<CharsetDecoder> decoder = MakeDecoder(c.kind);
    for (int piece : {0, 1, 3}) {
      for (int room : {1, 64}) {
        SCOPED_TRACE(testing::Message() << c.name << " piece " << piece << " room " << room);
        charsets_test::Decoded decoded = Decode(*decoder, c.bytes, piece, room);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.errors, c.errors);
      }
    }
  }
}

TEST(UnicodeDecoders, Utf16LeLeavesAnOddByteUnconsumed) {
  Utf16LeDecoder decoder;
  uni_char out[8];
  int consumed = 0;
  // Five bytes hold two whole units. The fifth is not counted as consumed, so the caller has to
  // pass it again together with what follows.
  EXPECT_EQ(decoder.Convert("A\0B\0C", 5, out, 16, &consumed), 4);
  EXPECT_EQ(consumed, 4);
}

TEST(UnicodeDecoders, Utf16MarkIsConsumedWithTheFirstUnit) {
  Utf16Decoder decoder;
  uni_char out[8];
  int consumed = 0;
  EXPECT_EQ(decoder.Convert("\xFF\xFEh\0", 4, out, 16, &consumed), 2);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(out[0], 'h');
}

TEST(UnicodeDecoders, ByteOrderIsChosenAgainAfterReset) {
  Utf16Decoder decoder;
  EXPECT_EQ(Decode(decoder, Bytes({0xFE, 0xFF, 0, 0x41})).text, u"A");
  // If the big-endian order of the first text stuck, 41 00 42 00 would come out as U+4100 U+4200.
  EXPECT_EQ(Decode(decoder, Bytes({0x41, 0, 0x42, 0})).text, u"AB");
  Utf32Decoder wide;
  EXPECT_EQ(Decode(wide, Bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0})).text, u"A");
  EXPECT_EQ(Decode(wide, Bytes({0, 0, 0, 0x42})).text, u"B");
}

TEST(UnicodeDecoders, Utf32PairWithRoomForOneUnitLeavesTheLowHalf) {
  Utf32BeDecoder decoder;
  const std::string bytes = Bytes({0, 1, 0xF6, 0, 0, 0, 0, 0x41});
  uni_char out[2];
  int consumed = 0;
  // The room is two bytes, one unit, but 00 01 F6 00 needs the pair D83D DE00. All four bytes
  // count as consumed and the decoder keeps DE00, which must come first in the next call, ahead of
  // the "A".
  EXPECT_EQ(decoder.Convert(bytes.data(), 8, out, 2, &consumed), 2);
  EXPECT_EQ(consumed, 4);
  EXPECT_EQ(decoder.Convert(bytes.data() + 4, 4, out, 4, &consumed), 4);
  EXPECT_EQ(out[0], 0xDE00);
  EXPECT_EQ(out[1], 'A');
}

struct EncodeCase {
  const char* name;
  // A factory rather than an encoder: the error count and the opening mark are state, so each
  // destination size needs a fresh object.
  std::function<Own<CharsetEncoder>()> make;
  std::u16string text;
  std::string bytes;
  int errors;
};

Own<CharsetEncoder> Ascii() { return MakeOwn<Latin1Encoder>(Latin1Encoder::US_ASCII_LIMIT); }
Own<CharsetEncoder> Latin1() { return MakeOwn<Latin1Encoder>(Latin1Encoder::ISO_8859_1_LIMIT); }
Own<CharsetEncoder> Utf16() { return MakeOwn<Utf16Encoder>(); }
Own<CharsetEncoder> Utf32() { return MakeOwn<Utf32Encoder>(); }
Own<CharsetEncoder> Utf7() { return MakeOwn<Utf7Encoder>(); }
Own<CharsetEncoder> Utf7Narrow() { return MakeOwn<Utf7Encoder>(1); }

TEST(UnicodeEncoders, EncodeAtEveryDestinationSize) {
  // Full-width forms fold by a fixed distance: U+FF21 less 0xFEE0 is 0x41, "A". A surrogate pair
  // that ASCII cannot hold gives one question mark but raises the error count by two. In UTF-7,
  // three units are 48 bits and fill eight characters exactly, while the single unit U+0021 needs
  // three, "ACE", the last one padded with two zero bits.
  const EncodeCase cases[] = {
      {"ascii folds full-width forms", Ascii, u"\uFF21\uFF5E\u00E9", "A~?", 1},
      {"latin-1 keeps the high half", Latin1, u"\u00E9\u00FF\u0100", "\xE9\xFF?", 1},
      {"ascii pair is one replacement", Ascii, u"a\U0001F600b", "a?b", 2},
      {"ascii lone high surrogate replaced alone", Ascii, std::u16string{char16_t(0xD800), u'A'}, "?A", 1},
      {"utf-16 starts with a mark", Utf16, u"A", Bytes({0xFF, 0xFE, 0x41, 0}), 0},
      {"utf-32 mark, pair and character", Utf32, u"\U0001F600A",
       Bytes({0xFF, 0xFE, 0, 0, 0x00, 0xF6, 0x01, 0, 0x41, 0, 0, 0}), 0},
      {"utf-32 lone surrogates", Utf32, std::u16string{char16_t(0xDC00), char16_t(0xD800), u'A'},
       Bytes({0xFF, 0xFE, 0, 0, 0xFD, 0xFF, 0, 0, 0xFD, 0xFF, 0, 0, 0x41, 0, 0, 0}), 2},
      {"utf-7 plus sign", Utf7, u"A+B", "A+-B", 0},
      {"utf-7 closes before a full stop", Utf7, u"\u00E9.", "+AOk-.", 0},
      {"utf-7 closes at the end", Utf7, u"\u00E9", "+AOk-", 0},
      {"utf-7 three units fill whole characters", Utf7, u"\u65E5\u672C\u8A9E", "+ZeVnLIqe-", 0},
      {"utf-7 pair", Utf7, u"\U0001F600", "+2D3eAA-", 0},
      {"utf-7 narrow set encodes the optional ones", Utf7Narrow, u"a!", "a+ACE-", 0},
  };
  for (const EncodeCase& c : cases) {
    for (int room : {1, 2, 3, 4, 5, 7, 64}) {
      SCOPED_TRACE(testing::Message() << c.name << " room " << room);
      Own<CharsetEncoder> encoder = c.make();
      // With less room than this, the encoder might not be able to write even one character, so
      // the size is skipped.
      if (room < encoder->LongestCharBytes()) continue;
      EXPECT_EQ(Encode(*encoder, c.text, room), c.bytes);
      // Read after the whole text has been encoded, so the count has to outlast the end of the
      // output.
      EXPECT_EQ(encoder->ErrorCount(), c.errors);
    }
  }
}

TEST(UnicodeEncoders, Utf16MarkComesAgainAfterFinish) {
  Utf16Encoder encoder;
  EXPECT_EQ(Encode(encoder, u"A"), Bytes({0xFF, 0xFE, 0x41, 0}));
  EXPECT_EQ(Encode(encoder, u"B"), Bytes({0xFF, 0xFE, 0x42, 0}));
}

TEST(UnicodeEncoders, Utf32MarkComesAgainOnlyAfterReset) {
  Utf32Encoder encoder;
  EXPECT_EQ(Encode(encoder, u"A"), Bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}));
  // Unlike UTF-16 above, a second text from the same encoder gets no mark until Reset is called.
  EXPECT_EQ(Encode(encoder, u"B"), Bytes({0x42, 0, 0, 0}));
  encoder.Reset();
  EXPECT_EQ(Encode(encoder, u"C"), Bytes({0xFF, 0xFE, 0, 0, 0x43, 0, 0, 0}));
}

TEST(UnicodeEncoders, Utf7FinishClosesCutOutput) {
  Utf7Encoder encoder;
  const std::u16string text = u"\u00E9";
  char out[8];
  int consumed = 0;
  // Room for "+AO" only: the unit is taken, its last bits wait.
  EXPECT_EQ(encoder.Convert(text.data(), 2, out, 3, &consumed), 3);
  EXPECT_EQ(consumed, 2);
  // Of the 16 bits of U+00E9, "AO" has carried twelve. The last four, 1001, are padded to 100100,
  // which is "k", and a hyphen closes the run. Finish with null only measures and leaves the state
  // alone; the call with a buffer writes and clears it, so the third call answers 0.
  const int needed = encoder.Finish(nullptr);
  EXPECT_EQ(encoder.Finish(out), needed);
  EXPECT_EQ(std::string(out, needed), "k-");
  EXPECT_EQ(encoder.Finish(nullptr), 0);
}

TEST(UnicodeEncoders, Utf7RoundTripsThroughItsDecoder) {
  const std::u16string text = u"a+b \u00E9\u20AC~\\ \U0001F600.\t\n\u0001x+";
  // The variant changes which characters are written directly, not how the escaped ones are read,
  // so one kind of decoder must restore all three outputs.
  for (int variant : {0, 1, 2}) {
    Utf7Encoder encoder(variant);
    Utf7Decoder decoder;
    charsets_test::Decoded back = Decode(decoder, Encode(encoder, text, 7));
    EXPECT_EQ(back.text, text) << variant;
    EXPECT_EQ(back.errors, 0);
  }
}

}  // namespace
