// Bad, cut and split sequences against the source codecs: the same text
// and errors whole and in chunks, and the codec's text except where a rule
// of ours (named in the row) gives another.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/encodings/charsets/tests/shipped_tables_fixture.h"

namespace {

using namespace charsets_test;

class BadSequencesTest : public ShippedTablesTest {};

std::u16string FromUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return text;
}

std::string Hex(const std::u16string& text) {
  std::string hex;
  char unit[8];
  for (char16_t c : text) {
    snprintf(unit, sizeof unit, "%04x ", static_cast<unsigned>(c));
    hex += unit;
  }
  return hex;
}

TEST_F(BadSequencesTest, AgreeWithTheSourceCodecWholeAndSplit) {
  std::ifstream rows(std::string(NIMBO_TEST_DATA) + "/bad_sequences.txt");
  ASSERT_TRUE(rows.good());
  std::string line;
  int checked = 0;
  std::map<std::string, int> by_rule;
  while (std::getline(rows, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string charset, input, codec_text, ours, rule;
    fields >> charset >> input >> codec_text >> ours >> rule;
    SCOPED_TRACE(line);
    Own<CharsetDecoder> decoder = DecoderFor(charset.c_str());
    ASSERT_NE(decoder, nullptr);
    const std::string bytes = FromHex(input);
    const Decoded whole = Decode(*decoder, bytes);
    for (int chunk : {1, 2}) {
      const Decoded split = Decode(*decoder, bytes, chunk, 3);
      EXPECT_EQ(split.text, whole.text) << "chunk " << chunk;
      EXPECT_EQ(split.errors, whole.errors) << "chunk " << chunk;
    }
    const std::string& want = rule.empty() ? codec_text : ours;
    const std::u16string expected = want == "-" ? u"" : FromUtf16Le(FromHex(want));
    EXPECT_EQ(Hex(whole.text), Hex(expected)) << (rule.empty() ? "as the codec" : rule);
    ++checked;
    ++by_rule[rule];
  }
  EXPECT_GT(checked, 300);
  // Most rows agree with the codec; each rule of ours is seen.
  EXPECT_GT(by_rule[""], checked / 2);
  for (const char* rule : {"high", "low", "del"}) EXPECT_GT(by_rule[rule], 0) << rule;
}

}  // namespace
