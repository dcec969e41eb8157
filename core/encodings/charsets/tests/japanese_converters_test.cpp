/*
 * Checks the decoders and encoders for shift_jis, euc-jp, iso-2022-jp and iso-2022-jp-1 against
 * the shipped tables. The first test walks rows of codes listed in a data file and compares hashes
 * of what is decoded and encoded again. Tables of short cases then fix how broken sequences,
 * escapes and unconvertible characters are treated. The last two make sure that an encoder gets on
 * with the least room it asks for, and that creation fails without tables.
 */
#include "core/encodings/charsets/japanese_converters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/tests/converter_test_support.h"
#include "core/encodings/charsets/tests/shipped_tables_fixture.h"

namespace {

using charsets_test::Decode;
using charsets_test::Encode;

using JapaneseTest = charsets_test::ShippedTablesTest;

// Every two-byte code, row by row, decodes to the character the source
// codec reads, and that character encodes as the codec writes it.
TEST_F(JapaneseTest, EveryCodeAgreesWithTheSourceCodec) {
  // If the file can't be opened the loop doesn't run at all, and the count of rows at the end
  // fails the test.
  std::ifstream rows(std::string(NIMBO_TEST_DATA) + "/japanese_rows.txt");
  std::string line;
  int checked = 0;
  while (std::getline(rows, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, prefix_hex, decoded_hash, encoded_hash;
    // A row holds the charset, the hex of all bytes that come before the last byte of a code, and
    // the hashes of the decoded and of the encoded row.
    fields >> name >> prefix_hex >> decoded_hash >> encoded_hash;
    SCOPED_TRACE(name + " " + prefix_hex);
    const std::string prefix = charsets_test::FromHex(prefix_hex);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    const bool iso = name.rfind("iso-2022", 0) == 0;
    // The last byte runs from 0x40 to 0xFC in Shift_JIS, 189 values; the other charsets have 94,
    // from 0x21 in the seven-bit ones and from 0xA1 in EUC-JP.
    unsigned first = name == "shift_jis" ? 0x40 : iso ? 0x21 : 0xA1;
    unsigned last = name == "shift_jis" ? 0xFC : iso ? 0x7E : 0xFE;
    Own<CharsetDecoder> decoder = DecoderFor(name.c_str());
    Own<CharsetEncoder> encoder = EncoderFor(name.c_str());
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(encoder, nullptr);
    std::u16string characters;
    std::string encoded;
    for (unsigned trail = first; trail <= last; ++trail) {
      // The seven-bit sequence is closed with the escape back to ASCII.
      std::string sequence = prefix + static_cast<char>(trail) + (iso ? "\x1B(B" : "");
      std::u16string text = Decode(*decoder, sequence).text;
      char16_t character = text.empty() ? u'\uFFFD' : text[0];
      // Codes without a character stay in this string as U+FFFD, so the hash also covers where the
      // gaps are; the skip below leaves them out of the encoded bytes alone.
      characters.push_back(character);
      if (character == u'\uFFFD') continue;
      // Encode doesn't reset the encoder, unlike Decode, which resets its decoder itself; without
      // this, state could carry over from one character to the next.
      encoder->Reset();
      encoded += Encode(*encoder, std::u16string(1, character));
    }
    EXPECT_EQ(charsets_test::HashText(charsets_test::Utf16Le(characters)), decoded_hash);
    EXPECT_EQ(charsets_test::HashText(encoded), encoded_hash);
    ++checked;
  }
  // Adds up to 436 rows. Without this check a missing or shortened file would pass with little or
  // nothing compared.
  EXPECT_EQ(checked, 60 + 94 + 94 + 94 + 94);
}

TEST_F(JapaneseTest, DecoderEdges) {
  // A stray lead byte must not swallow a quote or "<" after it: "\x82\"<" gives U+FFFD and then
  // both characters, while the high byte in "\x82\xFD" goes into the one replacement. After a
  // broken escape only the ESC is replaced, so in "\x1B(\x1B(Jx" the "(" is text and the second
  // escape still takes effect. A half character cut by a line feed is an error without a U+FFFD;
  // cut by an escape, it gives one.
  const charsets_test::DecodeCase cases[] = {
      {"shift_jis", "\x82\xA0", u"\u3042", 0},
      // A bad second byte below 0x80 is read again.
      {"shift_jis", "\x82\x20", u"\uFFFD ", 1},
      {"shift_jis", "\x82\"<", u"\uFFFD\"<", 1},
      {"shift_jis", "\x82\xFD", u"\uFFFD", 1},
      {"shift_jis", "\x7F\x80\xA0\xFD", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"shift_jis", "\xB1\x5C", u"\uFF71\\", 0},
      {"shift_jis", "\xF0\x40", u"\uFFFD@", 1},
      // A lead byte cut off by the end of the data is one replacement.
      {"shift_jis", "\x82", u"\uFFFD", 1},
      {"euc-jp", "\xA4\xA2\x8E\xB1", u"\u3042\uFF71", 0},
      // Unlike Shift_JIS, 0x7F is ASCII here.
      {"euc-jp", "\x7F\xA4\xA2\x7F", u"\x7F\u3042\x7F", 0},
      {"euc-jp", "\xA4<", u"\uFFFD<", 1},
      {"euc-jp", "\x8E\xE0", u"\uFFFD", 1},
      {"euc-jp", "\x8F\xB0\xA1", u"\u4E02", 0},
      {"euc-jp", "\x8F" "A", u"\uFFFD" "A", 1},
      {"euc-jp", "\x8F\xB0\"", u"\uFFFD\"", 1},
      {"iso-2022-jp", "A\x1B$B$\"\x1B(BB", u"A\u3042B", 0},
      // A line feed ends the two-byte set.
      {"iso-2022-jp", "\x1B$B$\"\n$\"", u"\u3042\n$\"", 1},
      {"iso-2022-jp", "\x1B$B$\n", u"\n", 1},
      // An escape that names no set is one replacement, and what followed
      // the ESC is read again.
      {"iso-2022-jp", "\x1B$Ab", u"\uFFFD$Ab", 1},
      {"iso-2022-jp", "\x1B$(Xb", u"\uFFFD$(Xb", 1},
      {"iso-2022-jp", "<p>a\x1B<p>b</p>", u"<p>a\uFFFD<p>b</p>", 1},
      {"iso-2022-jp", "\x1B(\x1B(Jx", u"\uFFFD(x", 1},
      {"iso-2022-jp", "\x1B$B$\"\x1B$\"", u"\u3042\uFFFD\u3042", 1},
      {"iso-2022-jp", "\x1B$B$\x1B(Bx", u"\uFFFDx", 1},
      {"iso-2022-jp", "\x1B\x1B(Jx", u"\uFFFDx", 1},
      {"iso-2022-jp", "\x1B(J\x5C\x7E\x1B(I\x31\x60", u"\u00A5\u203E\uFF71\uFFFD", 0},
      {"iso-2022-jp", "\x1B$@$\"", u"\u3042", 0},
      {"iso-2022-jp-1", "\x1B$(D\x30\x21", u"\u4E02", 0},
      {"iso-2022-jp", "\x1B$B\x7D\x21", u"\uFFFD", 1},
  };
  ExpectDecodeCases(cases);
}

TEST_F(JapaneseTest, EncoderEdges) {
  // The same character takes a different form in each charset. U+FF71 is one byte in shift_jis and
  // two in euc-jp, but iso-2022-jp writes the full-width letter instead. U+00A5 is 0x5C in
  // shift_jis, a two-byte code in euc-jp, and needs the switch to JIS-Roman in the ISO forms.
  // Those forms end with ESC ( B whenever another set was in use. U+1F600 gives one "!)", the
  // full-width mark, but counts as two errors.
  const charsets_test::EncodeCase cases[] = {
      {"iso-2022-jp", u"A\u3042B", false, "A\x1B$B$\"\x1B(BB", 0},
      {"iso-2022-jp", u"\u3042", false, "\x1B$B$\"\x1B(B", 0},
      {"iso-2022-jp", u"\uFF71", false, "\x1B$B%\"\x1B(B", 0},
      {"euc-jp", u"\uFF71", false, "\x8E\xB1", 0},
      {"shift_jis", u"\uFF71", false, "\xB1", 0},
      {"iso-2022-jp", u"\u00A5", false, "\x1B(J\x5C\x1B(B", 0},
      {"iso-2022-jp-1", u"\u00A5\u203E", false, "\x1B(J\x5C\x7E\x1B(B", 0},
      {"shift_jis", u"\u00A5", false, "\x5C", 0},
      {"euc-jp", u"\u00A5", false, "\xA1\xEF", 0},
      {"shift_jis", u"\u3042\u4E9C", false, "\x82\xA0\x88\x9F", 0},
      {"euc-jp", u"\u4E02", false, "\x8F\xB0\xA1", 0},
      {"iso-2022-jp-1", u"\u4E02\u3042", false, "\x1B$(D\x30\x21\x1B$B$\"\x1B(B", 0},
      // Without JIS X 0212 the character has no code.
      {"iso-2022-jp", u"\u4E02", false, "?", 1},
      {"shift_jis", u"\u4E02", false, "?", 1},
      // In JIS X 0208 the replacement is the full-width question mark; a
      // reference is written in ASCII.
      {"iso-2022-jp", u"\u3042\u20AC", false, "\x1B$B$\"!)\x1B(B", 1},
      {"iso-2022-jp", u"\u3042\u20AC", true, "\x1B$B$\"\x1B(B&#8364;", 0},
      {"iso-2022-jp", u"\u3042\U0001F600\u3042", false, "\x1B$B$\"!)$\"\x1B(B", 2},
      // From JIS-Roman the fallback returns to ASCII first.
      {"iso-2022-jp", u"\u00A5\u20AC", false, "\x1B(J\x5C\x1B(B?", 1},
      // A lone high surrogate is replaced alone; the next unit converts.
      {"euc-jp", u"\xD800\u3042", false, "?\xA4\xA2", 1},
      {"shift_jis", u"\uFFFD", false, "?", 1},
  };
  ExpectEncodeCases(cases);
}

TEST_F(JapaneseTest, EncoderNeverStallsAtItsLongestCharBytes) {
  // Neighbouring characters belong to different sets, so the ISO encoders must keep switching, and
  // the euro sign and the surrogate pair force the fallback in between.
  const std::u16string text = u"a\u3042\u00A5\u4E02\u20AC\xD83D\xDE00\uFF71b\u203E\u3042";
  for (const char* charset : {"iso-2022-jp", "iso-2022-jp-1", "euc-jp", "shift_jis"}) {
    for (bool entities : {false, true}) {
      SCOPED_TRACE(testing::Message() << charset << " entities " << entities);
      Own<CharsetEncoder> encoder = EncoderFor(charset);
      ASSERT_NE(encoder, nullptr);
      encoder->SetEntityFallback(entities);
      size_t at = 0;
      std::string out;
      while (at < text.size()) {
        // Asked after the fallback is set, since a reference, with the escape back to ASCII before
        // it, can need more room than a character's own code.
        const int room = encoder->LongestCharBytes();
        std::vector<char> buffer(room);
        int consumed = 0;
        int written = encoder->Convert(text.data() + at, static_cast<int>(2 * (text.size() - at)), buffer.data(),
                                       room, &consumed);
        ASSERT_GT(consumed, 0) << "stalled at " << at;
        out.append(buffer.data(), written);
        at += consumed / 2;
      }
      // Finish is not called here, so the ISO output may end in a two-byte set. Just U+3042 is
      // looked for, because other characters may come back replaced or in another width.
      Own<CharsetDecoder> decoder = DecoderFor(charset);
      std::u16string back = Decode(*decoder, out).text;
      EXPECT_NE(back.find(u"\u3042"), std::u16string::npos);
    }
  }
}

TEST_F(JapaneseTest, MissingTablesFailInit) {
  CharsetFactory bare(nullptr);
  SetCharsetConverterFactory(&bare);
  for (const char* charset : {"shift_jis", "euc-jp", "iso-2022-jp", "iso-2022-jp-1"}) {
    SCOPED_TRACE(charset);
    Own<CharsetDecoder> decoder;
    EXPECT_EQ(CharsetDecoder::Create(charset, &decoder), STATUS_ERROR);
    // The failed call must also leave the out value null, not a converter that was made but could
    // not be set up.
    EXPECT_EQ(decoder, nullptr);
    Own<CharsetEncoder> encoder;
    EXPECT_EQ(CharsetEncoder::Create(charset, &encoder, true), STATUS_ERROR);
    EXPECT_EQ(encoder, nullptr);
  }
}

}  // namespace
