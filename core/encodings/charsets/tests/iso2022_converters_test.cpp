/*
 * Checks the converters for iso-2022-kr, iso-2022-cn and hz-gb-2312, seven-bit encodings in which
 * a byte's meaning depends on the escapes and shifts before it. Two tables pin down that state:
 * what a line end, a broken escape or an unconvertible character does to it. A round trip then
 * feeds what an encoder wrote to the decoder of the same charset. The last test asks a factory
 * that has no tables for the same converters.
 */
#include "core/encodings/charsets/iso2022_converters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encodings/charsets/tests/converter_test_support.h"
#include "core/encodings/charsets/tests/shipped_tables_fixture.h"

namespace {

using charsets_test::Decode;
using charsets_test::Encode;

using Iso2022Test = charsets_test::ShippedTablesTest;

TEST_F(Iso2022Test, DecoderEdges) {
  // A line end inside two-byte text drops a pending first byte, counts one error without a U+FFFD,
  // and returns to ASCII. So in "~{\x30\n\x30\x21" the first 0x30 is lost and the last two bytes
  // read as "0!". ESC N covers just the one character after it, which is why the x that follows is
  // plain ASCII.
  const charsets_test::DecodeCase cases[] = {
      // Written by Python's iso2022_kr and hz codecs.
      {"iso-2022-kr",
       "\x1B\x24\x29\x43\x0E\x47\x51\x31\x39\x3E\x6E\x0F\x20\x0E\x45\x58\x3D\x3A\x46\x2E\x0F\x20\x41\x42\x43\x0A\x0E"
       "\x35\x4E\x0F\x20\x0E\x39\x78\x42\x30\x0F\x20\x0E\x41\x59\x0F",
       u"한국어 텍스트 ABC\n두 번째 줄", 0},
      {"hz-gb-2312",
       "\x7E\x7B\x56\x50\x4E\x44\x32\x62\x4A\x54\x7E\x7D\x20\x41\x42\x43\x20\x7E\x7E\x20\x7E\x7B\x35\x5A\x36\x7E\x50"
       "\x50\x7E\x7D\x0A\x7E\x7B\x3D\x61\x4A\x78\x7E\x7D",
       u"中文测试 ABC ~ 第二行\n结束", 0},
      {"hz-gb-2312", "a~\nb", u"ab", 0},
      {"hz-gb-2312", "a~\r\n\r\nb", u"ab", 0},
      {"hz-gb-2312", "~{\x30\x21~}", u"\u554A", 0},
      {"hz-gb-2312", "~x~{~~~}", u"", 0},
      // A line end inside GB text ends it.
      {"hz-gb-2312", "~{\x30\n\x30\x21", u"\n0!", 1},
      {"hz-gb-2312", "~{\n", u"\n", 1},
      {"hz-gb-2312", "~{\x7F", u"\uFFFD", 1},
      {"iso-2022-kr", "\x1B$)C\x0E\x30\x21\n\x30\x21", u"\uAC00\n0!", 1},
      {"iso-2022-kr", "\x1B$)C\x0E\x30\n", u"\n", 1},
      {"iso-2022-kr", "\x1B$)C\x0E\x0E\x30\x21\x0F\x0F" "a", u"\uAC00a", 0},
      {"iso-2022-kr", "\x1BNab", u"\uFFFDab", 1},
      {"iso-2022-kr", "\x1B$)Xa", u"\uFFFDa", 1},
      // Without a designation nothing is read shifted out.
      {"iso-2022-kr", "\x0E\x30\x21", u"\uFFFD", 1},
      {"iso-2022-cn", "\x1B$)A\x0E\x56\x50\x4E\x44\x0F ABC", u"中文 ABC", 0},
      {"iso-2022-cn", "\x1B$*H\x1BN\x21\x21x", u"\u4E42x", 0},
      {"iso-2022-cn", "\x1BN\x21\x21x", u"\uFFFDx", 1},
      {"iso-2022-cn", "\x1B$)G\x0E\x44\x63\x0F", u"中", 0},
      {"iso-2022-cn", "\x1B$)A\x0E\x1B$*H\x1BN\x21\x21\x56\x50", u"\u4E42中", 0},
  };
  ExpectDecodeCases(cases);
}

TEST_F(Iso2022Test, EncoderEdges) {
  // The third field turns references on. While shifted out, iso-2022-kr and hz-gb-2312 write the
  // replacement as the two-byte "#?", so no shift is needed; a reference is ASCII and has to shift
  // in first. ESC and shift bytes in the text itself become "?", or a decoder would obey them.
  // Literals such as "\x0F" "b" are split because a hex escape would swallow the letter.
  const charsets_test::EncodeCase cases[] = {
      {"iso-2022-kr", u"a\uAC00b", false, "\x1B$)Ca\x0E\x30\x21\x0F" "b", 0},
      // The run ends shifted in and the header comes again after it.
      {"iso-2022-kr", u"\uAC00", false, "\x1B$)C\x0E\x30\x21\x0F", 0},
      {"iso-2022-kr", u"\uAC00\u0E01", false, "\x1B$)C\x0E\x30\x21#?\x0F", 1},
      {"iso-2022-kr", u"\uAC00\u0E01", true, "\x1B$)C\x0E\x30\x21\x0F&#3585;", 0},
      {"hz-gb-2312", u"~", false, "~~", 0},
      {"hz-gb-2312", u"中文~", false, "~{\x56\x50\x4E\x44~}~~", 0},
      {"hz-gb-2312", u"中\u20AC", false, "~{\x56\x50#?~}", 1},
      {"hz-gb-2312", u"\xD800中", false, "?~{\x56\x50~}", 1},
      {"iso-2022-cn", u"中\n中", false, "\x1B$)A\x0E\x56\x50\x0F\n\x1B$)A\x0E\x56\x50\x0F", 0},
      {"iso-2022-cn", u"乂x乂", false, "\x1B$*H\x1BN\x21\x21x\x1BN\x21\x21", 0},
      // Designations survive the shift in, not the line end.
      {"iso-2022-cn", u"中a中", false, "\x1B$)A\x0E\x56\x50\x0F" "a\x0E\x56\x50\x0F", 0},
      {"iso-2022-cn", u"\x1B\x0E" "a", false, "??a", 2},
      {"iso-2022-cn", u"中\u20AC", false, "\x1B$)A\x0E\x56\x50\x0F?", 1},
  };
  ExpectEncodeCases(cases);
}

// What each encoder writes, its decoder reads back, at any room the
// encoder asks for.
TEST_F(Iso2022Test, RoundTrips) {
  const std::u16string texts[] = {u"한국어 텍스트 ABC\n두 번째 줄~", u"中文测试 ~ 第二行\n结束 乂 中"};
  for (const char* charset : {"iso-2022-kr", "hz-gb-2312", "iso-2022-cn"}) {
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(charset);
      Own<CharsetEncoder> encoder = EncoderFor(charset);
      Own<CharsetDecoder> decoder = DecoderFor(charset);
      ASSERT_NE(encoder, nullptr);
      ASSERT_NE(decoder, nullptr);
      std::string out;
      size_t at = 0;
      while (at < text.size()) {
        // Gives the encoder no more than it says one character can need, so each call has to get
        // at least one character through.
        const int room = encoder->LongestCharBytes();
        std::vector<char> buffer(room);
        int consumed = 0;
        int written = encoder->Convert(text.data() + at, static_cast<int>(2 * (text.size() - at)), buffer.data(),
                                       room, &consumed);
        // A call that consumed nothing would repeat forever, so the test ends here.
        ASSERT_GT(consumed, 0);
        out.append(buffer.data(), written);
        at += consumed / 2;
      }
      // Finish(nullptr) only tells the size, and the second call writes the closing bytes, such as
      // the shift in. The extra byte keeps data() from being null when there is nothing to write,
      // which would look like another size query.
      std::vector<char> tail(encoder->Finish(nullptr) + 1);
      out.append(tail.data(), encoder->Finish(tail.data()));
      charsets_test::Decoded back = Decode(*decoder, out);
      // Characters a charset lacks come back as "?".
      ASSERT_EQ(back.text.size(), text.size());
      for (size_t i = 0; i < text.size(); ++i) {
        // The mark comes back as U+FF1F when it was written in a two-byte set.
        if (back.text[i] != u'?' && back.text[i] != u'\uFF1F') {
          EXPECT_EQ(back.text[i], text[i]) << i;
        }
      }
      // Replacements are valid codes in the output, so the decoder finds nothing wrong even where
      // the encoder counted errors.
      EXPECT_EQ(back.errors, 0);
    }
  }
}

TEST_F(Iso2022Test, MissingTablesFailInit) {
  // The names are still known to this factory, so the failure is STATUS_ERROR from the absent
  // tables and not an unknown charset.
  CharsetFactory bare(nullptr);
  SetCharsetConverterFactory(&bare);
  for (const char* charset : {"iso-2022-cn", "iso-2022-kr", "hz-gb-2312"}) {
    SCOPED_TRACE(charset);
    Own<CharsetDecoder> decoder;
    EXPECT_EQ(CharsetDecoder::Create(charset, &decoder), STATUS_ERROR);
    Own<CharsetEncoder> encoder;
    EXPECT_EQ(CharsetEncoder::Create(charset, &encoder, true), STATUS_ERROR);
  }
}

}  // namespace
