/*
 * Checks the tokenizer by printing token streams and comparing them, both with stored streams from
 * a data file and with streams of the same text cut into several source segments, which must come
 * out the same. Dump does the cutting and printing for both random-cut tests. The other tests
 * drive a StyleTokenizer over one segment or none to look at numbers, the end of input, recovery
 * and line text. The generators have fixed seeds, so a failing cut list comes back on the next
 * run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_source_buffer.h"
#include "core/style/parser/style_tokenizer.h"
#include "core/style/testing/style_token_dump.h"

namespace {

struct TokenCase {
  std::string name;
  bool media = false;
  std::u16string input;
  std::string expected;
};

// The "=== name", input, "---", expected blocks of a data file.
std::vector<TokenCase> ReadCases(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::vector<TokenCase> cases;
  std::string line;
  std::string input;
  int part = 0;  // 1 input, 2 expected
  auto close = [&] {
    if (part == 0) return;
    cases.back().input = StyleTextFromDump(input);
  };
  while (std::getline(file, line)) {
    if (line.rfind("=== ", 0) == 0) {
      if (part == 1) close();
      cases.push_back({});
      std::string name = line.substr(4);
      // The name "foo media" becomes "foo" with media set; the size test leaves a name of only the
      // suffix as it is.
      if (name.size() > 6 && name.compare(name.size() - 6, 6, " media") == 0) {
        cases.back().media = true;
        name.resize(name.size() - 6);
      }
      cases.back().name = name;
      input.clear();
      part = 1;
    } else if (part == 1 && line == "---") {
      close();
      part = 2;
    } else if (part == 1) {
      // Lines are joined by newlines with none at the end, so a blank first line adds nothing.
      if (!input.empty()) input += "\n";
      input += line;
    } else if (part == 2 && !line.empty()) {
      cases.back().expected += line + "\n";
    }
  }
  return cases;
}

// The cuts must ascend and stay within the text: "abcd" with cuts 1 and 3 gives "a", "bc" and "d".
// Equal cuts, or one at either end, give an empty segment.
std::string Dump(const std::u16string& text, const std::vector<size_t>& cuts, bool media) {
  // Filled completely before the first AddSegment, as a growing vector could move the strings
  // whose data pointers are handed over.
  std::vector<std::u16string> pieces;
  size_t from = 0;
  for (size_t cut : cuts) {
    pieces.push_back(text.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(text.substr(from));
  StyleSourceBuffer source;
  EXPECT_TRUE(source.AllocSegments(static_cast<int32_t>(pieces.size())));
  for (const std::u16string& piece : pieces) source.AddSegment(piece.data(), static_cast<int32_t>(piece.size()));
  return DumpStyleTokens(&source, media);
}

// The data file's streams, for the whole text and for the text cut into up
// to 20 segments at random points.
TEST(StyleTokenizerTest, DataFileStreamsHoldWhereverTheTextIsCut) {
  const std::vector<TokenCase> cases = ReadCases(std::string(NIMBO_TEST_DATA) + "/tokens.txt");
  ASSERT_FALSE(cases.empty());
  std::mt19937 random(53);
  for (const TokenCase& c : cases) {
    const std::string whole = Dump(c.input, {}, c.media);
    EXPECT_EQ(whole, c.expected) << "=== " << c.name;
    for (int round = 0; round < 20 && !c.input.empty(); ++round) {
      std::vector<size_t> cuts;
      const size_t count = random() % 20;
      for (size_t i = 0; i < count; ++i) cuts.push_back(random() % (c.input.size() + 1));
      // Dump subtracts neighbouring cuts, so they must ascend; duplicates stay in as empty
      // segments.
      std::sort(cuts.begin(), cuts.end());
      ASSERT_EQ(Dump(c.input, cuts, c.media), whole) << "=== " << c.name << " cut " << testing::PrintToString(cuts);
    }
  }
}

// Real sheets cut into 1 to 20 segments at random give the stream of the
// whole text.
TEST(StyleTokenizerTest, CorpusStreamsHoldWhereverTheTextIsCut) {
  std::ifstream list(std::string(NIMBO_TEST_DATA) + "/corpus.txt");
  std::string path;
  std::mt19937 random(7);
  int files = 0;
  while (std::getline(list, path)) {
    if (path.empty() || path[0] == '#') continue;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << path << " is missing: tools/setup installs it";
    const std::string& utf8 = bytes.str();
    std::u16string text(Utf16LengthOfUtf8(utf8.data(), static_cast<int>(utf8.size())), u' ');
    text.resize(DecodeUtf8(utf8.data(), static_cast<int>(utf8.size()), text.data()));
    const std::string whole = Dump(text, {}, false);
    std::vector<size_t> cuts;
    const size_t count = random() % 20;
    for (size_t i = 0; i < count; ++i) cuts.push_back(random() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    EXPECT_EQ(Dump(text, cuts, false), whole) << path;
    ++files;
  }
  // Fails when the list is missing or short, which would otherwise pass with few or no sheets
  // checked.
  EXPECT_GT(files, 50);
}

StyleTokenValue FirstToken(const std::u16string& text, int32_t* code) {
  StyleSourceBuffer source;
  EXPECT_TRUE(source.AllocSegments(1));
  source.AddSegment(text.data(), static_cast<int32_t>(text.size()));
  StyleTokenizer tokenizer(&source);
  StyleTokenValue value{};
  tokenizer.SetTokenValue(&value);
  *code = tokenizer.NextToken();
  return value;
}

// Units are brought to a base: 90 degrees to pi/2 radians, 2 kHz to 2000 Hz, 1500 ms to 1.5 s. The
// long number has 41 digits, and the 31 that count are a 1 and 30 zeros, hence 1e30.
TEST(StyleTokenizerTest, UnitsScaleTheirValues) {
  int32_t code = 0;
  EXPECT_EQ(FirstToken(u"90deg", &code).number, static_cast<float>(M_PI / 2));
  EXPECT_EQ(code, CSS_TOKEN_ANGLE);
  EXPECT_EQ(FirstToken(u"2khz", &code).number, 2000.0f);
  EXPECT_EQ(FirstToken(u"1500ms", &code).number, 1.5f);
  EXPECT_EQ(code, CSS_TOKEN_TIME);
  // Digits past the 31st are read but not counted.
  EXPECT_EQ(FirstToken(u"1" + std::u16string(40, u'0') + u"px", &code).number, 1e30f);
  EXPECT_EQ(code, CSS_TOKEN_PX);
}

// The end is reported once as CSS_TOKEN_EOF and as 0 from then on, so a reading loop has to stop
// at either.
TEST(StyleTokenizerTest, EmptyInputEndsAtOnce) {
  StyleSourceBuffer source;
  StyleTokenizer tokenizer(&source);
  EXPECT_EQ(tokenizer.NextToken(), CSS_TOKEN_EOF);
  EXPECT_EQ(tokenizer.NextToken(), 0);
  EXPECT_EQ(tokenizer.NextToken(), 0);
}

// Recovery inside a declaration block: skipping stops at the ";" of the
// block's own level, or at the "}" that leaves it.
TEST(StyleTokenizerTest, RecoverySkipsToTheBlocksLevel) {
  const std::u16string text = u"a{b:(c;d);e:f}g";
  StyleSourceBuffer source;
  ASSERT_TRUE(source.AllocSegments(1));
  source.AddSegment(text.data(), static_cast<int32_t>(text.size()));
  StyleTokenizer tokenizer(&source);
  for (int i = 0; i < 4; ++i) (void)tokenizer.NextToken();  // a { b :
  tokenizer.BeginRecovery(u'(');
  // The cursor is at offset 4, before "(". The ";" at offset 6 lies inside the parentheses and is
  // passed over; the one at 9 ends the skip.
  EXPECT_EQ(tokenizer.SkipToRecoveryPoint(tokenizer.NextToken(), true), ';');
  EXPECT_EQ(source.Offset(), 10);  // past "(c;d);"
  tokenizer.BeginRecovery(u'{');
  // The rest of the block, "e:f}", holds no ";", so the "}" at offset 13 ends the skip with 0 and
  // "g" stays unread.
  EXPECT_EQ(tokenizer.SkipToRecoveryPoint(tokenizer.NextToken(), false), 0);
  EXPECT_EQ(tokenizer.BracketDepth(), 0);
  EXPECT_EQ(source.Offset(), 14);
}

TEST(StyleTokenizerTest, LineTextIsTheCurrentLineUpToTheCursor) {
  const std::u16string text = u"a{}\n  bb cc dd\nee";
  StyleSourceBuffer source;
  ASSERT_TRUE(source.AllocSegments(1));
  source.AddSegment(text.data(), static_cast<int32_t>(text.size()));
  StyleTokenizer tokenizer(&source);
  for (int i = 0; i < 7; ++i) (void)tokenizer.NextToken();  // a { } space bb space cc
  EXPECT_EQ(tokenizer.Line(), 2);
  auto line = [&](int32_t max) {
    uni_char* copy = tokenizer.GetLineText(max);
    std::u16string out(copy ? copy : u"(null)");
    CoreFree(copy);
    return out;
  };
  // With room for it the whole line comes back, even "dd" past the cursor.
  EXPECT_EQ(line(80), u"  bb cc dd");
  // The cursor is at offset 11, after "cc"; the 4 units before it, offsets 7 to 10, are "b cc".
  EXPECT_EQ(line(4), u"b cc");
}

}  // namespace
