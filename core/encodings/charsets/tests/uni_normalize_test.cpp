/*
 * Checks UniNormalize and its lookup helpers against hand-picked texts, the Unicode conformance
 * file and simulated allocation failures. Normalize turns a Form into the two flags of the call,
 * copies the result and frees it, so that the tests compare plain strings. AppendCode and
 * FromCodes build UTF-16 input from code points, the latter from the hex fields of the conformance
 * file. That test needs bzcat and the compressed data file on the machine.
 */
#include "core/encodings/charsets/uni_normalize.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"

namespace {

enum Form { NFD, NFC, NFKD, NFKC };

std::u16string Normalize(const std::u16string& text, Form form) {
  uni_char* out = UniNormalize(text.data(), static_cast<int>(text.size()), form == NFC || form == NFKC,
                               form == NFKD || form == NFKC);
  EXPECT_NE(out, nullptr);
  if (!out) return u"(null)";
  // The copy ends at the first zero unit, so a text holding U+0000 would come back cut.
  std::u16string result(out);
  CoreFree(out);
  return result;
}

void AppendCode(std::u16string* text, uint32_t code) {
  if (code > 0xFFFF) {
    // A code point above U+FFFF becomes a surrogate pair. For U+1F600 the offset is 0xF600: its
    // top ten bits, 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00.
    text->push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
    text->push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
  } else {
    text->push_back(static_cast<char16_t>(code));
  }
}

std::u16string FromCodes(const std::string& field) {
  std::u16string text;
  std::istringstream in(field);
  std::string hex;
  while (in >> hex) AppendCode(&text, static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
  return text;
}

TEST(UniNormalize, EdgeCases) {
  struct Case {
    std::u16string text;
    Form form;
    std::u16string expected;
  };
  // The Hangul rows sit on the edges of the arithmetic: trailing consonants run from U+11A8 to
  // U+11C2, so U+11A7 and U+11C3 must stay apart from U+AC00. Marks are sorted by combining class,
  // which moves U+0328 (202) before U+0301 (230), while an order that is already right is kept.
  const Case cases[] = {
      {u"e\u0301", NFC, u"\u00E9"},
      {u"\u00E9", NFD, u"e\u0301"},
      {u"\u2474", NFKC, u"(1)"},
      {u"\u2474", NFC, u"\u2474"},
      {u"\u2474", NFKD, u"(1)"},
      {u"\uAC01", NFD, u"\u1100\u1161\u11A8"},
      {u"\u1100\u1161\u11A8", NFC, u"\uAC01"},
      {u"\uAC00\u11C3", NFC, u"\uAC00\u11C3"},
      {u"\uAC00\u11A7", NFC, u"\uAC00\u11A7"},
      {std::u16string(1, u'\xD800'), NFC, u"\uFFFD"},
      {std::u16string(u"a\xDC00" "b"), NFD, u"a\uFFFDb"},
      {u"\uE000\uF300", NFKC, u"\uE000\uF300"},
      {u"a\u0328\u0301", NFD, u"a\u0328\u0301"},
      {u"a\u0301\u0328", NFD, u"a\u0328\u0301"},
      // A starter between blocks composition; a mark of the same class too.
      {u"a\u0301\u0301", NFC, u"\u00E1\u0301"},
      {u"\u0301e", NFC, u"\u0301e"},
      // Excluded from composition.
      {u"\u0958", NFC, u"\u0915\u093C"},
      // Latin-1 only comes back as it is.
      {u"plain \u009F", NFKC, u"plain \u009F"},
      {u"", NFC, u""},
      // Supplementary composites.
      {u"\U00011099\U000110BA", NFC, u"\U0001109A"},
      {u"\U0001D15E", NFC, u"\U0001D157\U0001D165"},
      // The longest compatibility decomposition.
      {u"\uFDFA", NFKD,
       u"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Normalize(c.text, c.form), c.expected) << static_cast<int>(c.form);
  }
  // A null text gives null, unlike the empty text in the table, whose result must be an allocated
  // empty string.
  EXPECT_EQ(UniNormalize(nullptr, 0, true, false), nullptr);
  uni_char* terminated = UniNormalize(u"e\u0301", -1, true, false);
  ASSERT_NE(terminated, nullptr);
  EXPECT_EQ(std::u16string(terminated), u"\u00E9");
  CoreFree(terminated);
}

TEST(UniNormalize, ClassesAndPairs) {
  EXPECT_EQ(UniCombiningClass(0x0301), 230);
  EXPECT_EQ(UniCombiningClass(0x0328), 202);
  EXPECT_EQ(UniCombiningClass(0xA806), 9);
  EXPECT_EQ(UniCombiningClass(0xFB1E), 26);
  EXPECT_EQ(UniCombiningClass('a'), 0);
  EXPECT_EQ(UniCombiningClassPair(0xD834, 0xDD65), 216);  // U+1D165
  EXPECT_EQ(UniCombiningClassPair(0xD834, 0x0041), 0);
  EXPECT_EQ(UniComposePair('e', 0x0301), 0x00E9u);
  EXPECT_EQ(UniComposePair(0x1100, 0x1161), 0xAC00u);
  EXPECT_EQ(UniComposePair(0xAC00, 0x11A8), 0xAC01u);
  // U+AC01 already has its trailing consonant, so a second one does not combine; zero means no
  // composite.
  EXPECT_EQ(UniComposePair(0xAC01, 0x11A8), 0u);
  EXPECT_EQ(UniComposePair(0x0915, 0x093C), 0u);
}

// The character database's own conformance file, all four forms, and every
// character it does not list stays as it is.
TEST(UniNormalize, ConformanceFile) {
  FILE* pipe = popen("bzcat /usr/share/unicode/NormalizationTest.txt.bz2", "r");
  ASSERT_NE(pipe, nullptr);
  std::string all;
  char block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) all.append(block, got);
  // popen only starts a shell, so it succeeds even without bzcat or the data file. Their absence
  // shows here, in the exit status.
  ASSERT_EQ(pclose(pipe), 0);
  std::istringstream lines(all);
  std::string line;
  bool part1 = false;
  std::set<uint32_t> listed;
  int checked = 0, failures = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '@') {
      part1 = line.rfind("@Part1", 0) == 0;
      continue;
    }
    std::vector<std::u16string> c;
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && std::getline(fields, field, ';'); ++i) c.push_back(FromCodes(field));
    ASSERT_EQ(c.size(), 5u) << line;
    // In part 1 the first field is a single code point. stoul stops at the semicolon after it, so
    // the whole line can be passed.
    if (part1) listed.insert(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    // The five columns are source, NFC, NFD, NFKC and NFKD. The first three share their canonical
    // forms, c[1] and c[2]; the last two are compatibility texts, whose canonical forms are c[3]
    // and c[4].
    const bool ok = Normalize(c[0], NFC) == c[1] && Normalize(c[1], NFC) == c[1] && Normalize(c[2], NFC) == c[1] &&
                    Normalize(c[3], NFC) == c[3] && Normalize(c[4], NFC) == c[3] && Normalize(c[0], NFD) == c[2] &&
                    Normalize(c[1], NFD) == c[2] && Normalize(c[2], NFD) == c[2] && Normalize(c[3], NFD) == c[4] &&
                    Normalize(c[4], NFD) == c[4] && Normalize(c[0], NFKC) == c[3] &&
                    Normalize(c[2], NFKC) == c[3] && Normalize(c[4], NFKC) == c[3] &&
                    Normalize(c[0], NFKD) == c[4] && Normalize(c[2], NFKD) == c[4] && Normalize(c[4], NFKD) == c[4];
    ++checked;
    if (!ok && ++failures <= 10) ADD_FAILURE() << line;
  }
  // Without a lower bound, an empty or cut file would pass with no failures.
  EXPECT_GT(checked, 15000);
  EXPECT_EQ(failures, 0);
  int unlisted_failures = 0;
  // From 1: the answer is a terminated text.
  for (uint32_t code = 1; code <= 0x10FFFF; ++code) {
    // Lone surrogates are left out because they turn into U+FFFD, and the listed characters were
    // compared with their columns above.
    if ((code >= 0xD800 && code <= 0xDFFF) || listed.count(code)) continue;
    std::u16string text;
    AppendCode(&text, code);
    for (Form form : {NFD, NFC, NFKD, NFKC}) {
      if (Normalize(text, form) != text && ++unlisted_failures <= 10) ADD_FAILURE() << std::hex << code;
    }
  }
  EXPECT_EQ(unlisted_failures, 0);
}

TEST(UniNormalize, OutOfMemoryGivesNull) {
  const std::u16string text = u"\uFDFA\uAC01e\u0301\U0001D15E" + std::u16string(300, u'\u00E9');
  const uint64_t runs = SweepAllocationFailures([&] {
    uni_char* out = UniNormalize(text.data(), static_cast<int>(text.size()), true, true);
    CoreFree(out);
  });
  // A sweep that ran nothing would prove nothing, so at least one run is required.
  EXPECT_GT(runs, 0u);
}

}  // namespace
