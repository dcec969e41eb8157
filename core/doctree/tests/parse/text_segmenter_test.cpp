/*
 * Checks the text segmenter against the break test files of the Unicode data and against one
 * string worked out by hand. ReadBreakTest turns each line of a file into a text and its expected
 * boundary offsets, Segment steps through the same text by calling NextBoundary on what is left,
 * and CheckBreakTest compares the two lists. The files have to be installed on the machine, or the
 * word and sentence tests fail.
 */
#include "core/doctree/parse/text_segmenter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* UNICODE_AUXILIARY = "/usr/share/unicode/auxiliary/";

struct BreakCase {
  std::u16string text;
  std::vector<int32_t> boundaries;  // unit offsets after the start
  std::string line;
};

// The lines of a break test of the Unicode data: "÷ 0041 × 0308 ÷ ...".
std::vector<BreakCase> ReadBreakTest(const std::string& name) {
  std::ifstream file(std::string(UNICODE_AUXILIARY) + name);
  EXPECT_TRUE(file.is_open()) << name << " (the unicode-data package)";
  std::vector<BreakCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    // Cuts off the trailing remark. Without a '#', find gives npos and the whole line is kept.
    const std::string rule = line.substr(0, line.find('#'));
    std::istringstream words(rule);
    std::string word;
    BreakCase c;
    c.line = rule;
    bool any = false;
    while (words >> word) {
      // The first sign on a line stands before any character and is skipped, since offset 0 is not
      // listed as a boundary.
      if (word == "\xC3\xB7") {  // ÷
        if (any) c.boundaries.push_back(static_cast<int32_t>(c.text.size()));
      } else if (word != "\xC3\x97") {  // ×
        const uint32_t code = std::stoul(word, nullptr, 16);
        if (code >= 0x10000) {
          // Codes above the first plane become a surrogate pair. For 1F600 the remainder is F600,
          // giving D83D from its upper bits and DE00 from its lower ten.
          c.text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
          c.text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
          c.text += static_cast<char16_t>(code);
        }
        any = true;
      }
    }
    if (any) cases.push_back(c);
  }
  return cases;
}

std::vector<int32_t> Segment(TextSegmenter::Mode mode, const std::u16string& text) {
  TextSegmenter segmenter(mode);
  std::vector<int32_t> boundaries;
  int32_t position = 0;
  const int32_t length = static_cast<int32_t>(text.size());
  while (position < length) {
    const int32_t step = segmenter.NextBoundary(text.data() + position, length - position);
    // A step of 0 or less would loop forever; stopping leaves the list short and the comparison
    // fails instead.
    if (step <= 0) break;
    position += step;
    boundaries.push_back(position);
  }
  return boundaries;
}

void CheckBreakTest(TextSegmenter::Mode mode, const std::string& name, size_t at_least) {
  const std::vector<BreakCase> cases = ReadBreakTest(name);
  // A file that is absent or cut short gives too few cases, which would otherwise pass unseen.
  EXPECT_GE(cases.size(), at_least);
  int failures = 0;
  for (const BreakCase& c : cases) {
    // All mismatches are counted, but only the first ten are printed.
    if (Segment(mode, c.text) != c.boundaries && ++failures <= 10) ADD_FAILURE() << name << ": " << c.line;
  }
  EXPECT_EQ(failures, 0);
}

TEST(TextSegmenterTest, WordsFollowTheWordBreakTest) {
  CheckBreakTest(TextSegmenter::WORDS, "WordBreakTest.txt", 1800);
}

TEST(TextSegmenterTest, SentencesFollowTheSentenceBreakTest) {
  CheckBreakTest(TextSegmenter::SENTENCES, "SentenceBreakTest.txt", 500);
}

TEST(TextSegmenterTest, GraphemesKeepMarksCrLfAndSurrogatePairsTogether) {
  const std::u16string text = u"a\u0301\r\nb\U0001F600c";
  // The offsets follow 'a' with its mark (2), CR LF (4), 'b' (5), the surrogate pair (7) and 'c'
  // (8).
  EXPECT_EQ(Segment(TextSegmenter::GRAPHEMES, text), (std::vector<int32_t>{2, 4, 5, 7, 8}));
  TextSegmenter segmenter(TextSegmenter::WORDS);
  EXPECT_EQ(segmenter.NextBoundary(text.data(), 0), 0);
}

}  // namespace
