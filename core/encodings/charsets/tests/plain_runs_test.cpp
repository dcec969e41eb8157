// The converters read plain runs (ASCII, whole multi-byte characters) on a
// quicker path than the byte-by-byte one; both must give the same text,
// errors and bytes wherever a run is cut.
#include <gtest/gtest.h>

#include <string>

#include "core/encodings/charsets/tests/shipped_tables_fixture.h"

namespace {

using namespace charsets_test;

class PlainRunsTest : public ShippedTablesTest {};

// Long runs of each kind with bad sequences among and between them.
std::string Mixed(const std::string& character, const std::string& bad) {
  std::string text;
  for (int round = 0; round < 5; ++round) {
    text += "plain ascii text longer than a word <a href=\"x\">";
    for (int k = 0; k < 9 + round; ++k) text += character;
    text += bad + "<" + character + bad + character + " ";
    for (int k = 0; k < round; ++k) text += character + "x";
  }
  return text + character.substr(0, 1);
}

TEST_F(PlainRunsTest, DecodersGiveTheSameTextWholeAndByteByByte) {
  struct Case {
    const char* charset;
    std::string character;
    std::string bad;
  };
  const Case cases[] = {
      {"utf-8", "\xd0\x96", "\xd0<\xc0\x80\xe0\x80\x80\xed\xa0\x80"},
      // Overlong two-byte forms right after a run, where four are read at once.
      {"utf-8", "\xd0\x96", "\xc1\xbf\xd0\x96\xc0\x80\xd0\x96\xd0\x96"},
      {"utf-8", "\xe6\x97\xa5", "\xe6\x97<\xf0\x9f\x98\x80\xff"},
      {"shift_jis", "\x93\xfa", "\x82\x20\x85\x40\xa0\xfd"},
      {"shift_jis", "\x82\xa0", "\x81"},
      {"gbk", "\xc8\xd5", "\xc8\x20\x80\xff\xa1\x7f"},
      {"gb18030", "\xc8\xd5", "\x81\x30\x81\x30\x84\x31\xa4\x39\x81\x30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    Own<CharsetDecoder> decoder = DecoderFor(c.charset);
    ASSERT_NE(decoder, nullptr);
    const std::string bytes = Mixed(c.character, c.bad);
    const Decoded slow = Decode(*decoder, bytes, 1, 1);
    EXPECT_GT(slow.errors, 0);
    for (int chunk : {0, 2, 5, 13}) {
      for (int room : {1, 3, 9, 4096}) {
        SCOPED_TRACE(testing::Message() << "chunk " << chunk << " room " << room);
        const Decoded quick = Decode(*decoder, bytes, chunk, room);
        EXPECT_EQ(quick.text, slow.text);
        EXPECT_EQ(quick.errors, slow.errors);
      }
    }
  }
}

// Feeds one unit a call, which leaves no run to take.
std::string EncodeUnitByUnit(CharsetEncoder& encoder, const std::u16string& text) {
  std::u16string one;
  std::string out;
  for (char16_t unit : text) {
    char buffer[32];
    int consumed = 0;
    const int written = encoder.Convert(&unit, 2, buffer, sizeof buffer, &consumed);
    EXPECT_EQ(consumed, 2);
    out.append(buffer, written);
  }
  char tail[16];
  out.append(tail, encoder.Finish(tail));
  return out;
}

TEST_F(PlainRunsTest, EncodersGiveTheSameBytesWholeAndUnitByUnit) {
  // Han, kana, full-width and general punctuation, a supplementary pair,
  // lone surrogates, characters neither charset has.
  std::u16string text;
  for (int round = 0; round < 4; ++round) {
    text += u"plain ascii longer than a word ";
    text += u"\u65e5\u672c\u8a9e\u6587\u5b57\u3001\u3002\uff01\u2026\u201c\u201d";
    text += u"\u00e9\U0001F600";
    text += char16_t{0xD800};
    text += u"x";
    text += char16_t{0xDC00};
    text += u"\u0416\u3042\u30a2\uff76";
    if (round % 2) text += char16_t{0xD800};
  }
  for (const char* charset : {"shift_jis", "euc-jp", "gbk", "big5", "euc-kr"}) {
    for (bool entities : {false, true}) {
      SCOPED_TRACE(testing::Message() << charset << " entities " << entities);
      Own<CharsetEncoder> encoder = EncoderFor(charset);
      ASSERT_NE(encoder, nullptr);
      encoder->SetEntityFallback(entities);
      const std::string slow = EncodeUnitByUnit(*encoder, text);
      const int slow_errors = encoder->ErrorCount();
      EXPECT_GT(slow_errors, 0);
      for (int room : {encoder->LongestCharBytes(), encoder->LongestCharBytes() + 5, 4096}) {
        SCOPED_TRACE(room);
        encoder->Reset();
        EXPECT_EQ(Encode(*encoder, text, room), slow);
        EXPECT_EQ(encoder->ErrorCount(), slow_errors);
      }
    }
  }
}

}  // namespace
