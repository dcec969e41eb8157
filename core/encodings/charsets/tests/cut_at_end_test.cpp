// A sequence cut off by the end of the data is one replacement and one
// error, whole and in pieces, as python3's codecs read the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/encodings/charsets/tests/shipped_tables_fixture.h"

namespace {

using namespace charsets_test;

class CutAtEndTest : public ShippedTablesTest {};

struct CutCase {
  const char* charset;  // ours
  const char* codec;    // python's
  const char* bytes;    // hex
};

const CutCase CASES[] = {
    {"shift_jis", "shift_jis", "6182"},
    {"shift_jis", "shift_jis", "61e0"},
    {"euc-jp", "euc_jp", "61a4"},
    {"euc-jp", "euc_jp", "618e"},
    {"euc-jp", "euc_jp", "618f"},
    {"euc-jp", "euc_jp", "618fb0"},
    {"iso-2022-jp", "iso2022_jp", "611b"},
    {"iso-2022-jp", "iso2022_jp", "611b24"},
    {"iso-2022-jp", "iso2022_jp", "611b2428"},
    {"iso-2022-jp", "iso2022_jp", "611b244230"},
    {"iso-2022-kr", "iso2022_kr", "1b2429430e30"},
    {"iso-2022-kr", "iso2022_kr", "1b2429431b24"},
    {"euc-kr", "cp949", "61b0"},
    {"gbk", "gbk", "6181"},
    {"gb18030", "gb18030", "6181"},
    {"gb18030", "gb18030", "618130"},
    {"gb18030", "gb18030", "61813081"},
    {"big5", "big5", "61a4"},
    {"big5-hkscs", "big5hkscs", "6188"},
    {"hz-gb-2312", "hz", "617e"},
    {"hz-gb-2312", "hz", "7e7b30"},
    {"utf-8", "utf-8", "61c3"},
    {"utf-8", "utf-8", "61e381"},
    {"utf-8", "utf-8", "61f09f98"},
    {"utf-16le", "utf-16-le", "610062"},
    {"utf-16be", "utf-16-be", "006100"},
    {"utf-16le", "utf-16-le", "61003dd8"},
    {"utf-16be", "utf-16-be", "0061d83d"},
    {"utf-16le", "utf-16-le", "61003dd800"},
    {"utf-32le", "utf-32-le", "610000006200"},
    {"utf-32be", "utf-32-be", "000000610000"},
    {"utf-7", "utf-7", "612b41"},
    {"utf-7", "utf-7", "612b4147"},
    {"utf-7", "utf-7", "612b414f6c"},
    {"utf-7", "utf-7", "612b414f6b41"},
};

// Python's text for each row, as UTF-16LE hex, in the rows' order.
std::vector<std::string> PeerTexts() {
  std::string script = "import sys\nrows = [";
  for (const CutCase& c : CASES) script += std::string("('") + c.codec + "', '" + c.bytes + "'),";
  script +=
      "]\nfor codec, data in rows:\n"
      "    print(bytes.fromhex(data).decode(codec, 'replace').encode('utf-16-le').hex())\n";
  const std::string path = testing::TempDir() + "cut_at_end_peer.py";
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs(script.c_str(), file);
    std::fclose(file);
  }
  std::string out;
  FILE* pipe = popen(("/usr/bin/python3 " + path).c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  std::vector<std::string> texts;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) texts.push_back(line);
  return texts;
}

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

TEST_F(CutAtEndTest, OneReplacementAsThePeerGives) {
  const std::vector<std::string> texts = PeerTexts();
  ASSERT_EQ(texts.size(), std::size(CASES));
  for (size_t i = 0; i < texts.size(); ++i) {
    const CutCase& c = CASES[i];
    SCOPED_TRACE(testing::Message() << c.charset << " " << c.bytes);
    const std::u16string text = FromUtf16Le(FromHex(texts[i]));
    // Every row is cut once and holds nothing else that is bad.
    ASSERT_EQ(std::count(text.begin(), text.end(), u'\uFFFD'), 1);
    ASSERT_EQ(text.back(), u'\uFFFD');
    Own<CharsetDecoder> decoder;
    ASSERT_EQ(CharsetDecoder::Create(c.charset, &decoder, true), STATUS_OK);
    ExpectDecodes(*decoder, FromHex(c.bytes), text, 1);
  }
}

// The charsets python3 has no codec for end the same way.
TEST_F(CutAtEndTest, CharsetsWithoutAPeerEndTheSameWay) {
  const DecodeCase cases[] = {
      {"euc-tw", "a\xC4", u"a\uFFFD", 1},
      {"euc-tw", "a\x8E", u"a\uFFFD", 1},
      {"euc-tw", "a\x8E\xA2", u"a\uFFFD", 1},
      {"euc-tw", "a\x8E\xA2\xC4", u"a\uFFFD", 1},
      {"iso-2022-cn", "a\x1B$", u"a\uFFFD", 1},
      {"iso-2022-cn", "\x1B$)A\x0E\x30", u"\uFFFD", 1},
      {"iso-2022-cn", "\x1B$*H\x1BN\x21", u"\uFFFD", 1},
  };
  ExpectDecodeCases(cases);
}

// Without the end step the cut bytes are held, not lost: more data
// completes them.
TEST_F(CutAtEndTest, HeldSequenceCompletesWhenMoreComes) {
  Own<CharsetDecoder> decoder = DecoderFor("shift_jis");
  ASSERT_NE(decoder, nullptr);
  uni_char out[4];
  int consumed = 0;
  EXPECT_EQ(decoder->Convert("a\x82", 2, out, sizeof out, &consumed), 2);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(decoder->Convert("\xA0", 1, out, sizeof out, &consumed), 2);
  EXPECT_EQ(out[0], 0x3042);
  // Nothing is held now, so the end adds nothing.
  EXPECT_EQ(decoder->EndOfData(0, out, sizeof out), 0);
  EXPECT_EQ(decoder->ErrorCount(), 0);
}

// Too small a destination takes nothing, and the cut waits for room.
TEST_F(CutAtEndTest, EndNeedsRoomForOneUnit) {
  Own<CharsetDecoder> decoder = DecoderFor("euc-jp");
  ASSERT_NE(decoder, nullptr);
  uni_char out[2] = {};
  int consumed = 0;
  EXPECT_EQ(decoder->Convert("\xA4", 1, out, sizeof out, &consumed), 0);
  EXPECT_EQ(decoder->EndOfData(0, out, 1), 0);
  EXPECT_EQ(decoder->ErrorCount(), 0);
  EXPECT_EQ(decoder->EndOfData(0, out, sizeof out), 2);
  EXPECT_EQ(out[0], 0xFFFD);
  EXPECT_EQ(decoder->ErrorCount(), 1);
  EXPECT_EQ(decoder->EndOfData(0, out, sizeof out), 0);
}

}  // namespace
