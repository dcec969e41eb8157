// The line-break pair rule against ICU's line breaking over Latin letters,
// digits, ASCII punctuation and CJK: both agree except on the class pairs
// listed, where the pair table keeps its older rules.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/unicode/line_break_rule.h"
#include "core/base/unicode/uni_line_break.h"

namespace {

const char* const CLASS_NAMES[] = {"XX", "BK", "CR", "LF", "CM", "NL", "SG", "WJ", "ZW",
                                   "GL", "SP", "B2", "BA", "BB", "HY", "CB", "CL", "EX",
                                   "IN", "NS", "OP", "QU", "IS", "NU", "PO", "PR", "SY",
                                   "AI", "AL", "H2", "H3", "ID", "JL", "JV", "JT", "SA"};

std::vector<char16_t> Samples() {
  std::vector<char16_t> samples;
  for (char16_t c = 0x21; c < 0x7F; ++c) samples.push_back(c);
  for (char16_t c : {u'\u4E00', u'\u4E8C', u'\u3042', u'\u30A2', u'\u3001', u'\u3002', u'\u300C',
                     u'\u300D', u'\uFF08', u'\uFF09', u'\uFF01'}) {
    samples.push_back(c);
  }
  return samples;
}

TEST(LineBreakIcuTest, AgreesWithIcuExceptOnTheOlderPairs) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> icu(
      icu::BreakIterator::createLineInstance(icu::Locale("en"), status));
  ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

  // Before, after, whether a space came between, and our answer.
  std::set<std::string> differences;
  int compared = 0;
  const std::vector<char16_t> samples = Samples();
  for (char16_t before : samples) {
    for (char16_t after : samples) {
      for (bool spaces : {false, true}) {
        const int ours = LineBreakBetween(before, after, spaces);
        ASSERT_NE(ours, LINE_BREAK_CONTEXT) << int(before) << " " << int(after);
        const char16_t text[3] = {before, spaces ? u' ' : after, after};
        const int length = spaces ? 3 : 2;
        icu::UnicodeString string(text, length);
        icu->setText(string);
        const bool icu_breaks = icu->isBoundary(length - 1);
        ++compared;
        if (icu_breaks == (ours == LINE_BREAK_ALLOWED)) continue;
        differences.insert(std::string(CLASS_NAMES[UniLineBreakClass(before)]) + " " +
                           CLASS_NAMES[UniLineBreakClass(after)] + (spaces ? " spaced" : "") +
                           (ours == LINE_BREAK_ALLOWED ? " breaks" : " holds"));
      }
    }
  }
  EXPECT_GT(compared, 20000);
  // The pair table breaks a letter from an opening bracket or a currency
  // sign and a hyphen from a letter, and holds a closing bracket or a
  // solidus to what follows and digits and currency signs to an opening
  // bracket, where the current rules do the opposite.
  const std::set<std::string> expected = {
      "AL OP breaks", "AL PO breaks", "AL PR breaks", "HY AL breaks", "CL AL holds", "CL NU holds",
      "CL PO holds",  "CL PR holds",  "NU OP holds",  "PO OP holds",  "PR OP holds", "SY NU holds",
  };
  EXPECT_EQ(differences, expected);
}

}  // namespace
