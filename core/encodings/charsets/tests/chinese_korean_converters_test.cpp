#include "core/encodings/charsets/chinese_korean_converters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/encodings/charsets/charset_factory.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/encodings/charsets/tests/converter_test_support.h"
#include "core/encodings/charsets/tests/shipped_tables_fixture.h"

namespace {

using charsets_test::Decode;
using charsets_test::Encode;

using DoubleByteTest = charsets_test::ShippedTablesTest;

bool OneCharacter(const std::u16string& text) {
  if (text.size() == 1) return text[0] < 0xD800 || text[0] > 0xDFFF;
  return text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF;
}

std::vector<std::pair<unsigned, unsigned>> Ranges(const std::string& text) {
  std::vector<std::pair<unsigned, unsigned>> ranges;
  std::istringstream in(text);
  for (std::string range; std::getline(in, range, ':');) {
    ranges.emplace_back(std::stoul(range.substr(0, 2), nullptr, 16), std::stoul(range.substr(3, 2), nullptr, 16));
  }
  return ranges;
}

// Every code of each row decodes to what the source codec reads, and the
// characters encode as it writes them: every lead and trail, the GB18030
// four-byte range and the EUC-TW planes.
TEST_F(DoubleByteTest, EveryCodeAgreesWithTheSourceCodec) {
  std::ifstream rows(std::string(NIMBO_TEST_DATA) + "/double_byte_rows.txt");
  std::string line;
  int checked = 0;
  while (std::getline(rows, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, prefix_hex, ranges_text, decoded_hash, encoded_hash;
    fields >> name >> prefix_hex >> ranges_text >> decoded_hash >> encoded_hash;
    SCOPED_TRACE(name + " " + prefix_hex);
    const std::string prefix = charsets_test::FromHex(prefix_hex);
    std::vector<std::string> sequences;
    auto ranges = Ranges(ranges_text);
    for (unsigned a = ranges[0].first; a <= ranges[0].second; ++a) {
      if (ranges.size() == 1) {
        sequences.push_back(prefix + static_cast<char>(a));
        continue;
      }
      for (unsigned b = ranges[1].first; b <= ranges[1].second; ++b) {
        sequences.push_back(prefix + static_cast<char>(a) + static_cast<char>(b));
      }
    }
    Own<CharsetDecoder> decoder = DecoderFor(name.c_str());
    Own<CharsetEncoder> encoder = EncoderFor(name.c_str());
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(encoder, nullptr);
    std::u16string characters;
    std::string encoded;
    for (const std::string& sequence : sequences) {
      std::u16string text = Decode(*decoder, sequence).text;
      if (!OneCharacter(text)) text = u"\uFFFD";
      characters += text;
      if (text == u"\uFFFD") continue;
      encoder->Reset();
      encoded += Encode(*encoder, text);
    }
    EXPECT_EQ(charsets_test::HashText(charsets_test::Utf16Le(characters)), decoded_hash);
    EXPECT_EQ(charsets_test::HashText(encoded), encoded_hash);
    ++checked;
  }
  EXPECT_EQ(checked, 824);
}

TEST_F(DoubleByteTest, DecoderEdges) {
  const charsets_test::DecodeCase cases[] = {
      // The euro sign of GBK; GB18030 writes it otherwise.
      {"gbk", "\x80", u"\u20AC", 0},
      {"gb18030", "\x80", u"\uFFFD", 1},
      // Two-byte cells GB18030 has and GBK lacks.
      {"gb18030", "\xA2\xE3", u"\u20AC", 0},
      {"gbk", "\xA2\xE3", u"\uFFFD", 1},
      {"gb18030", "\xFE\x80", u"\u4723", 0},
      {"gb18030", "\xAA\xA1", u"\uE000", 0},
      // 0x7F is ASCII, alone and between characters.
      {"gbk", "\x7F\xFF", u"\x7F\uFFFD", 1},
      {"gbk", "a\x7F\xB0\xA1\x7F", u"a\x7F\u554A\x7F", 0},
      {"gb18030", "\x7F\xB0\xA1\x7F", u"\x7F\u554A\x7F", 0},
      {"gb18030", "\x90\x30\x81\x30", u"\U00010000", 0},
      {"gb18030", "\x81\x30\x81\x30", u"\u0080", 0},
      {"gb18030", "\x84\x31\xA4\x39", u"\uFFFF", 0},
      {"gb18030", "\x84\x31\xA5\x30", u"\uFFFD", 1},
      {"gb18030", "\xE3\x32\x9A\x35", u"\U0010FFFF", 0},
      {"gb18030", "\xE3\x32\x9A\x36", u"\uFFFD", 1},
      // A bad four-byte form is one U+FFFD; the byte that ends it early is
      // read again.
      {"gb18030", "\x81\x30\x20", u"\uFFFD ", 1},
      {"gb18030", "\x81\x30\x81<", u"\uFFFD<", 1},
      {"gbk", "\x81\x30", u"\uFFFD0", 1},
      {"gbk", "\xB0\"", u"\uFFFD\"", 1},
      {"euc-kr", "\x81\x41", u"\uAC02", 0},
      {"euc-kr", "\xC7\xA1", u"\uD408", 0},
      {"euc-kr", "\x81\x5B", u"\uFFFD[", 1},
      {"euc-kr", "\xB0\xA1", u"\uAC00", 0},
      {"euc-kr", "\x80\xFF", u"\uFFFD\uFFFD", 2},
      {"euc-tw", "\x8E\xA2\xA1\xA1", u"\u4E42", 0},
      {"euc-tw", "\x8E\xA5\xA1\xA1", u"\uFFFD", 1},
      {"euc-tw", "\xA1\x81", u"\uFFFD", 1},
      {"euc-tw", "\x8E\xA0\xA2\xA1\xA1", u"\u4E42", 0},
      {"euc-tw", "\x8E<", u"\uFFFD<", 1},
      {"euc-tw", "\xA4\xA1", u"\uFF10", 0},
      {"big5", "\xA4\x40", u"\u4E00", 0},
      {"big5", "\xA4\x7F", u"\uFFFD\x7F", 1},
      {"big5", "\x87\x40", u"\uFFFD@", 1},
      // Outside standard Big5: only through the HKSCS tables.
      {"big5-hkscs", "\x87\x40", u"\u43F0", 0},
      {"big5-hkscs", "\x88\x40", u"\u31C0", 0},
      {"big5-hkscs", "\x87\x45", u"\U00027267", 0},
      // A code read as two characters has no place in the tables.
      {"big5-hkscs", "\x88\x62", u"\uFFFDb", 1},
      {"big5-hkscs", "\x86\x40", u"\uFFFD@", 1},
      {"big5-hkscs", "\xA4\x40", u"\u4E00", 0},
  };
  ExpectDecodeCases(cases);
}

TEST_F(DoubleByteTest, EncoderEdges) {
  const charsets_test::EncodeCase cases[] = {
      {"gb18030", u"\U00010000", false, "\x90\x30\x81\x30", 0},
      {"gb18030", u"\u0080\uFFFF", false, "\x81\x30\x81\x30\x84\x31\xA4\x39", 0},
      // Private use has no four-byte form; the two-byte area holds some.
      {"gb18030", u"\uE76C", false, "?", 1},
      {"gb18030", u"\uE000\u20AC\u4723", false, "\xAA\xA1\xA2\xE3\xFE\x80", 0},
      {"gb18030", u"\u4E00\u00E9", false, "\xD2\xBB\xA8\xA6", 0},
      // A lone high surrogate is replaced alone; what follows converts.
      {"gb18030", u"\xD800" "a", false, "?a", 1},
      {"gb18030", u"\xDC00\u4E00", false, "?\xD2\xBB", 1},
      {"gbk", u"\U0001F600\u4E00", false, "?\xD2\xBB", 2},
      {"euc-kr", u"\uAC02\uAC00", false, "\x81\x41\xB0\xA1", 0},
      {"euc-tw", u"\u4E42\uFF10", false, "\x8E\xA2\xA1\xA1\xA4\xA1", 0},
      {"big5", u"\u4E00\u20AC", false, "\xA4\x40?", 1},
      {"big5-hkscs", u"\u43F0\U00027267", false, "\x87\x40\x87\x45", 0},
      {"big5-hkscs", u"\U0001F600", false, "?", 2},
  };
  ExpectEncodeCases(cases);
}

TEST_F(DoubleByteTest, MissingTablesFailInit) {
  CharsetFactory bare(nullptr);
  SetCharsetConverterFactory(&bare);
  for (const char* charset : {"big5", "big5-hkscs", "gbk", "gb18030", "euc-tw", "euc-kr"}) {
    SCOPED_TRACE(charset);
    Own<CharsetDecoder> decoder;
    EXPECT_EQ(CharsetDecoder::Create(charset, &decoder), STATUS_ERROR);
    Own<CharsetEncoder> encoder;
    EXPECT_EQ(CharsetEncoder::Create(charset, &encoder, true), STATUS_ERROR);
  }
}

TEST_F(DoubleByteTest, OutOfMemoryGivesNoConverter) {
  uint64_t runs = SweepAllocationFailures([&] {
    store_.FlushReleasedTables();
    for (const char* charset : {"big5-hkscs", "gb18030"}) {
      Own<CharsetDecoder> decoder;
      Status status = CharsetDecoder::Create(charset, &decoder);
      EXPECT_EQ(status == STATUS_OK, decoder != nullptr);
      Own<CharsetEncoder> encoder;
      status = CharsetEncoder::Create(charset, &encoder, true);
      EXPECT_EQ(status == STATUS_OK, encoder != nullptr);
    }
  });
  EXPECT_GT(runs, 2u);
}

}  // namespace

namespace {

using StringConversionTest = charsets_test::ShippedTablesTest;

// The core's strings convert through the installed factory by label.
TEST_F(StringConversionTest, CoreStringsUseTheTableConverters) {
  UniString text;
  ASSERT_EQ(text.SetDecodedByCharset("Shift_JIS", "\x93\xFA\x96\x7B abc", 9), STATUS_OK);
  EXPECT_EQ(std::u16string(text.CStr()), u"日本 abc");
  ByteString bytes;
  ASSERT_EQ(bytes.SetEncodedByCharset("GB2312", u"中文 x"), STATUS_OK);
  EXPECT_EQ(std::string(bytes.CStr()), "\xD6\xD0\xCE\xC4 x");
}

}  // namespace
